// Host MIDI event lists into the voice allocator, with blocks rendered in
// between: no input may break the voice lists or index past a table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/vst/Vst2.h"
#include "sampler/engine/Voicer.h"

namespace midieventsfuzz {

namespace {

// A voice whose answers come from the input, so releases, steals and
// finished voices all happen.
class FuzzVoice : public Voice
{
public:
    explicit FuzzVoice(const uint8_t*& cursor, const uint8_t* end) : Voice(nullptr, 0), cursor(cursor), end(end) {}
    void renderBlock(float**, float** outputs, int32_t frames, int32_t offset) override
    {
        if (frames < 0 || offset < 0 || offset + frames > 4096)
            std::abort();
        if (outputs)
            for (int32_t i = 0; i < frames; ++i)
                outputs[0][i] += 0.0f;
        if (next() & 1)
            state = kFinished;
        level = double(next()) / 255.0;
    }
    bool release(double) override { return next() & 1; }
    bool steal() override { return next() & 2; }

private:
    uint8_t next() { return cursor < end ? *cursor++ : 0; }
    const uint8_t*& cursor;
    const uint8_t* end;
};

void checkLists(Voicer& voicer)
{
    int32_t active = 0, free = 0;
    for (Voice* v = voicer.getActiveHead(); v; v = v->getNext())
        if (++active > voicer.getVoiceCount() || (v->getNext() && v->getNext()->getPrev() != v))
            std::abort();
    for (Voice* v = voicer.getFreeHead(); v; v = v->getNext())
        if (++free > voicer.getVoiceCount())
            std::abort();
    if (active != voicer.getActiveCount() || active + free != voicer.getVoiceCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t* cursor = data + 2;
    const uint8_t* end = data + size;
    vst::AEffect record{};
    record.numOutputs = 2;
    Voicer voicer(nullptr, &record, 0);
    for (int i = 0; i < 8; ++i)
        voicer.addVoice(new FuzzVoice(cursor, end));
    voicer.setStealMode(data[0] & 3);
    voicer.setStacking(data[0] & 4);
    voicer.setMultiChannel(!(data[0] & 8));
    voicer.setMonoMode(0, data[0] & 16);
    voicer.setPolyphony(data[1] & 7);
    for (int c = 0; c < 16; ++c)
        voicer.enablePedals(c, true, data[0] & 32, data[0] & 64);
    voicer.setVelocityCurve(0, data[1] >> 4, nullptr);

    std::vector<float> left(4096), right(4096);
    float* outputs[2] = {left.data(), right.data()};
    // Records of 6 bytes: frame (2), three MIDI bytes, detune; a record whose
    // first byte is 0xFF renders a block of the size in its second byte x 16.
    while (end - cursor >= 6) {
        const uint8_t* r = cursor;
        cursor += 6;
        if (r[0] == 0xFF) {
            voicer.process(nullptr, outputs, int32_t(r[1]) * 16);
        } else {
            vst::VstMidiEvent event{};
            event.type = vst::kVstMidiType;
            event.deltaFrames = int16_t(r[0] | r[1] << 8);
            event.midiData[0] = char(r[2]);
            event.midiData[1] = char(r[3]);
            event.midiData[2] = char(r[4]);
            event.detune = int8_t(r[5]);
            vst::VstEvent* pointer = reinterpret_cast<vst::VstEvent*>(&event);
            struct
            {
                int32_t numEvents;
                intptr_t reserved;
                vst::VstEvent* events[1];
            } list{1, 0, {pointer}};
            voicer.processEvents(reinterpret_cast<vst::VstEvents*>(&list));
        }
        checkLists(voicer);
    }
    voicer.killAllVoices();
    checkLists(voicer);
    return 0;
}

} // namespace midieventsfuzz
