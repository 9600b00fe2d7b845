#pragma once
// Voices that record what the allocator asks of them, and an allocator that
// holds them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"
#include "sampler/engine/Voicer.h"

struct RenderCall
{
    int32_t frames;
    int32_t offset;
    // How far the output pointer the voice got lies past the block's start.
    int64_t advance;
};

class RecordingVoice : public Voice
{
public:
    RecordingVoice() : Voice(nullptr, 0) {}

    void renderBlock(float** inputs, float** outputs, int32_t frames, int32_t offset) override
    {
        const int64_t advance = outputs && outputs[0] && base ? outputs[0] - base : -1;
        renders.push_back({frames, offset, advance});
        (void)inputs;
    }
    bool release(double value) override
    {
        ++releases;
        return keepsReleasing;
    }
    bool steal() override
    {
        ++steals;
        return fadesWhenStolen;
    }
    void stop() override { ++stops; }

    std::vector<RenderCall> renders;
    const float* base = nullptr;
    int32_t releases = 0;
    int32_t steals = 0;
    int32_t stops = 0;
    bool keepsReleasing = true;
    bool fadesWhenStolen = true;
};

// An allocator of recording voices, with the plug-in record it reads its
// bus counts from.
class TestVoicer : public Voicer
{
public:
    explicit TestVoicer(int32_t voices, int32_t outputs = 2) : Voicer(nullptr, &record, 0)
    {
        record.numInputs = 0;
        record.numOutputs = outputs;
        for (int32_t i = 0; i < voices; ++i) {
            auto* voice = new RecordingVoice();
            all.push_back(voice);
            addVoice(voice);
        }
    }
    ~TestVoicer() override { killAllVoices(); }

    // Active voices from the newest to the oldest.
    std::vector<RecordingVoice*> active() const
    {
        std::vector<RecordingVoice*> list;
        for (Voice* v = getActiveHead(); v; v = v->getNext())
            list.push_back(static_cast<RecordingVoice*>(v));
        return list;
    }
    RecordingVoice* newest() const { return static_cast<RecordingVoice*>(getActiveHead()); }
    int32_t freeCount() const
    {
        int32_t n = 0;
        for (Voice* v = getFreeHead(); v; v = v->getNext())
            ++n;
        return n;
    }
    // A note-on or note-off through the MIDI parser at a frame of the block.
    void midi(uint8_t status, uint8_t data1, uint8_t data2, int32_t frame = 0)
    {
        parseMidiByte(status, frame, -1);
        parseMidiByte(data1, 0, -1);
        parseMidiByte(data2, 0, -1);
    }

    vst::AEffect record{};
    std::vector<RecordingVoice*> all;
};
