#pragma once
// Small helpers of the plug-in tests that build the sampler in-process.

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "framework/persistence/PZlibEngine.h"
#include "platform/vst/Vst2.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"

namespace plugintest {

// Polls for what the streaming thread reads into memory. How long that takes
// is the machine's: the bound only ends a wait for a read that never comes.
inline bool pollUntil(const std::function<bool()>& state, int32_t pauseMs = 50)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!state()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// A host's event list of three-byte MIDI messages, all at frame 0.
class MidiList
{
public:
    explicit MidiList(const std::vector<std::array<uint8_t, 3>>& bytes)
        : midi(bytes.size()), list(sizeof(vst::VstEvents) + bytes.size() * sizeof(vst::VstEvent*))
    {
        events()->numEvents = int32_t(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) {
            midi[i].type = vst::kVstMidiType;
            midi[i].byteSize = 24;
            for (size_t b = 0; b < 3; ++b)
                midi[i].midiData[b] = char(bytes[i][b]);
            events()->at(i) = reinterpret_cast<vst::VstEvent*>(&midi[i]);
        }
    }
    vst::VstEvents* events() { return reinterpret_cast<vst::VstEvents*>(list.data()); }

private:
    std::vector<vst::VstMidiEvent> midi;
    std::vector<char> list;
};

// An editor that records what the sampler tells it. The audio-thread calls
// are written as text, read by the test only once the blocks are rendered.
class RecordingEditor : public IVsEditor
{
public:
    void onProgramChanged(int32_t code) override { codes.push_back(code); }
    bool setBatchFlag(bool flag) override { return std::exchange(batch, flag); }
    bool getBatchFlag() override { return batch; }
    bool searchInDirectories(const char*, bool) override { return false; }
    int32_t confirmOutputConfiguration(int32_t, int32_t, int32_t) override { return 0; }
    int32_t getMarkedKey() override { return key; }
    void onChunkLoaded() override { ++refreshes; }
    void onParameterChanged(int32_t index, float value) override
    {
        parameters.emplace_back(index, value);
        if (onParameter)
            onParameter(index, value);
    }
    void setControlValue(int32_t target, float value) override { controls.emplace_back(target, value); }
    void showVersionInfo() override { ++about; }
    bool openManual() override { return ++help > 0; }

    void onKeyEvent(int32_t channel, int32_t k, int32_t velocity, int32_t state) override
    {
        events.push_back("key " + std::to_string(channel) + " " + std::to_string(k) + " " + std::to_string(velocity) +
                         " " + std::to_string(state));
    }
    void onNoteOff(int32_t channel, int32_t k, int32_t, int32_t state) override
    {
        events.push_back("off " + std::to_string(channel) + " " + std::to_string(k) + " " + std::to_string(state));
    }
    void setTrackBallX(int32_t channel, float value) override
    {
        events.push_back("x " + std::to_string(channel) + " " + std::to_string(value));
    }
    void setTrackBallY(int32_t channel, float value) override
    {
        events.push_back("y " + std::to_string(channel) + " " + std::to_string(value));
    }
    void onPedal(int32_t channel, int32_t type, bool on) override
    {
        events.push_back("pedal " + std::to_string(channel) + " " + std::to_string(type) + " " + std::to_string(on));
    }
    void onAllNotesOff() override { events.push_back("all off"); }
    void onControllerLearned(int32_t channel, int32_t controller, float value) override
    {
        events.push_back("learn " + std::to_string(channel) + " " + std::to_string(controller) + " " +
                         std::to_string(value));
    }

    std::vector<int32_t> codes;
    std::vector<std::string> events;
    std::vector<std::pair<int32_t, float>> parameters, controls;
    std::function<void(int32_t, float)> onParameter;
    int32_t about = 0, help = 0;
    int32_t key = -1;
    int32_t refreshes = 0;
    bool batch = false;
};

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

inline uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void putBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The content of a chunk as the sampler hands it out (inside its envelope);
// empty when the envelope cannot be read.
inline std::vector<uint8_t> decodeChunk(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> copy = chunk;
    registerZlibEngine();
    VstMemoryStream stream(copy.data(), int64_t(copy.size()));
    stream.setByteSwapped(true);
    VstChunkReader reader(stream);
    if (!reader.isComplete())
        return {};
    VstFileStream* content = reader.getStream();
    std::vector<uint8_t> bytes(size_t(content->getSize()));
    content->rewind();
    content->readAll(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

// A mono 16-bit WAVE file's bytes: `frames` frames, each from `sample`.
inline std::string waveBytes(int32_t frames, int32_t rate, const std::function<int16_t(int32_t)>& sample)
{
    std::string out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    out += "RIFF";
    put(uint32_t(36 + frames * 2), 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(uint32_t(rate), 4);
    put(uint32_t(rate * 2), 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(uint32_t(frames * 2), 4);
    for (int32_t f = 0; f < frames; ++f)
        put(uint16_t(sample(f)), 2);
    return out;
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A mono 16-bit WAVE file of `frames` frames at a constant level.
inline void writeWave(const std::filesystem::path& path, int32_t frames, int32_t rate = 44100)
{
    writeBytes(path, waveBytes(frames, rate, [](int32_t) { return int16_t(8192); }));
}

// The test sine: a period of 100 frames at about half of full scale, as the
// voices read it from a 16-bit file.
constexpr double kSinePeriod = 100.0;
inline double sineAt(int64_t frame)
{
    return std::lround(std::sin(2.0 * M_PI * double(frame) / kSinePeriod) * 16000.0) / 32768.0;
}

inline std::string sineWave(int32_t frames)
{
    return waveBytes(frames, 44100, [](int32_t f) { return int16_t(std::lround(sineAt(f) * 32768.0)); });
}

// The audio thread of a stress test: one MIDI event and one 64-frame block per
// pass until done; fill(n, bytes) sets pass n's three event bytes.
template <class Sampler, class Fill>
std::thread renderUntil(Sampler& sampler, const std::atomic<bool>& done, Fill fill)
{
    return std::thread([&sampler, &done, fill] {
        std::vector<std::vector<float>> buffers(18, std::vector<float>(64));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        note.byteSize = sizeof note;
        vst::VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
        for (uint32_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
            fill(n, note.midiData);
            sampler.processEvents(&events);
            sampler.processReplacing(nullptr, outputs.data(), 64);
        }
    });
}

} // namespace plugintest
