#pragma once
// A small VST 2.4 host for tests: loads a plug-in module with dlopen
// (RTLD_LOCAL), answers the host callback (version 2400, time information,
// its names), sends MIDI and renders blocks.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"

class VstTestHost
{
public:
    VstTestHost();
    ~VstTestHost();
    VstTestHost(const VstTestHost&) = delete;
    VstTestHost& operator=(const VstTestHost&) = delete;

    // The built Tessel.so: $TESSEL_MODULE, else dist/Tessel.so found upwards from the test program.
    static std::string defaultModulePath();

    // Loads the module and calls its entry; false with the reason in error().
    bool load(const std::string& path = defaultModulePath());
    // effClose (when still open) and dlclose.
    void unload();
    vst::AEffect* effect() const { return effect_; }
    const std::string& error() const { return error_; }

    // The callback for a plug-in object made in the test's own process; adopt
    // makes this host the one its calls reach.
    static vst::HostCallback hostCallback() { return &VstTestHost::callback; }
    void adopt(vst::AEffect* effect) { effect->user = this; }
    // Adopts it and drives it through dispatch and the editor side; the test
    // keeps it (unload never closes it).
    void attach(vst::AEffect* effect)
    {
        adopt(effect);
        effect_ = effect;
        owned_ = false;
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // effOpen, sample rate, block size, mains on.
    void start(float sampleRate = 44100.0f, int32_t blockSize = 512);
    // Mains off, the new rate, mains on: a host changing its rate while it runs.
    void changeSampleRate(float sampleRate);
    std::string text(int32_t opcode, int32_t index = 0, std::size_t bufferSize = 256);

    // One block of MIDI (status, data1, data2 at a frame) sent through effProcessEvents.
    struct Midi
    {
        int32_t frame;
        uint8_t status, data1, data2;
    };
    intptr_t sendMidi(const std::vector<Midi>& events);
    // Renders one block into `outputs` (numOutputs buffers of `frames`).
    void render(int32_t frames);
    const std::vector<std::vector<float>>& outputs() const { return outputs_; }

    // ---- The editor side: a window of the host's own on its own X connection ----
    // effEditGetRect first (the window takes that size), then effEditOpen with
    // the window's id; without a display effEditOpen gets 0. effEditOpen's answer.
    intptr_t openEditor();
    // effEditIdle, then the host's own X events.
    void idleEditor();
    // effEditClose; the window goes.
    void closeEditor();
    // The host's window (0 without one) and its size as X has it.
    uintptr_t editorWindow() const { return window_; }
    bool editorWindowSize(int32_t& width, int32_t& height) const;
    // What X shows of the host's window, 0xRRGGBB row by row (empty without one).
    std::vector<uint32_t> captureEditor(int32_t& width, int32_t& height) const;
    vst::ERect editorRect{};
    // audioMasterSizeWindow requests (width, height); each resizes the host's window.
    std::vector<std::pair<int32_t, int32_t>> sizeRequests;
    // Runs inside audioMasterIdle (a plug-in's modal loop asks for it).
    std::function<void()> onMasterIdle;
    int32_t masterIdles = 0;

    // What the host answers and what it saw.
    int32_t version = 2400;
    std::string vendor = "Tessel Tests";
    std::string product = "TestHost";
    vst::VstTimeInfo timeInfo{};
    // audioMasterGetCurrentProcessLevel (4: rendering offline).
    int32_t processLevel = 0;
    // The file a chunk is read from or written to; empty answers 0.
    std::string chunkFile;
    // The texts of audioMasterEditFile requests.
    std::vector<std::string> editFileTexts;
    std::vector<int32_t> opcodesSeen;
    // How often the plug-in has called `opcode` so far; from any thread.
    size_t timesSeen(int32_t opcode);
    // The capabilities answered 1 (audioMasterCanDo).
    std::vector<std::string> canDos;
    // The host's file selector: the paths it answers (the first for one
    // file), a refusal, or a damaged answer.
    std::vector<std::string> selectorPaths;
    bool selectorRefuses = false;
    bool selectorFillsWholeBuffer = false; // the path fills returnPath without terminator
    int32_t selectorCountOverride = 0;     // answered instead of the paths' number when not 0
    bool selectorNullArray = false;
    // What the host read of the record at open and again at close (the
    // plug-in's buffers must still be there).
    std::vector<std::string> selectorSeen;
    int32_t selectorCloses = 0;
    std::vector<std::pair<int32_t, float>> automated;
    // Begin edit, automate and end edit in the order they came: 'b', 'a', 'e' with the index.
    std::vector<std::pair<char, int32_t>> editLog;

private:
    static intptr_t callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    void describeSelector(const char* when, const vst::VstFileSelect& select);

    // A plug-in's own threads call back too (its idle timer beside our audio calls).
    std::mutex seenLock_;
    std::vector<std::string> selectorPathStore_;
    std::vector<char*> selectorArray_;
    void closeWindow();
    void* display_ = nullptr;
    uintptr_t window_ = 0;
    bool owned_ = true;
    void* module_ = nullptr;
    vst::AEffect* effect_ = nullptr;
    std::string error_;
    std::vector<std::vector<float>> outputs_;
};

#include <algorithm>
#include <cmath>

#include "tests/support/Signal.h"

// The pitch a note on the first channel renders in the host's first output
// (0 for silence), from its third block to its eighth. Its release is let end
// first (within `quietSeconds`), so that the next note starts from silence.
inline double heardHertz(VstTestHost& host, int32_t key, int32_t velocity, int32_t block, double rate,
                         double quietSeconds = 3.0)
{
    auto peak = [](const std::vector<float>& v) {
        float p = 0.0f;
        for (float s : v)
            p = std::max(p, std::fabs(s));
        return p;
    };
    host.sendMidi({{0, 0x90, uint8_t(key), uint8_t(velocity)}});
    std::vector<float> heard;
    for (int32_t b = 0; b < 8; ++b) {
        host.render(block);
        if (b >= 2)
            heard.insert(heard.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
    host.sendMidi({{0, 0x80, uint8_t(key), 0}});
    for (int32_t b = 0; b < int32_t(quietSeconds * rate / block) && peak(host.outputs()[0]) > 1e-7f; ++b)
        host.render(block);
    if (peak(heard) < 1e-4f)
        return 0.0;
    const double period = testsupport::measurePeriod(heard);
    return period > 0.0 ? rate / period : 0.0;
}

// The largest magnitude of a block.
inline float peakOf(const std::vector<float>& block)
{
    float peak = 0.0f;
    for (float v : block)
        peak = std::max(peak, std::fabs(v));
    return peak;
}

struct HeardNote
{
    double hertz = 0.0; // 0 for silence
    float peak = 0.0f;
};

// What the host's first output plays after `start` (a note-on with whatever
// goes before it in its event list): its peak over eight blocks and its pitch
// from the third on. Then `stop` is sent and the release let end (within
// three seconds), so that the next note starts from silence.
inline HeardNote hearNote(VstTestHost& host, const std::vector<VstTestHost::Midi>& start,
                          const std::vector<VstTestHost::Midi>& stop, int32_t block, double rate,
                          const std::function<void()>& betweenBlocks = {})
{
    host.sendMidi(start);
    std::vector<float> heard;
    HeardNote result;
    for (int32_t b = 0; b < 8; ++b) {
        host.render(block);
        result.peak = std::max(result.peak, peakOf(host.outputs()[0]));
        if (b >= 2)
            heard.insert(heard.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        if (betweenBlocks)
            betweenBlocks();
    }
    host.sendMidi(stop);
    for (int32_t b = 0; b < int32_t(3.0 * rate / block); ++b) {
        host.render(block);
        if (peakOf(host.outputs()[0]) < 1e-7f)
            break;
    }
    if (result.peak >= 1e-4f) {
        const double period = testsupport::measurePeriod(heard);
        result.hertz = period > 0.0 ? rate / period : 0.0;
    }
    return result;
}
