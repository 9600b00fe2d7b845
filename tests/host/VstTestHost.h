#pragma once
// A small VST 2.4 host for tests: loads a plug-in module with dlopen
// (RTLD_LOCAL), answers the host callback (version 2400, time information,
// its names), sends MIDI and renders blocks.

#include <cstdint>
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

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    // effOpen, sample rate, block size, mains on.
    void start(float sampleRate = 44100.0f, int32_t blockSize = 512);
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

    // What the host answers and what it saw.
    int32_t version = 2400;
    std::string vendor = "Tessel Tests";
    std::string product = "TestHost";
    vst::VstTimeInfo timeInfo{};
    // audioMasterGetCurrentProcessLevel (4: rendering offline).
    int32_t processLevel = 0;
    // The file a chunk is read from or written to; empty answers 0.
    std::string chunkFile;
    std::vector<int32_t> opcodesSeen;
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

private:
    static intptr_t callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    void describeSelector(const char* when, const vst::VstFileSelect& select);

    std::vector<std::string> selectorPathStore_;
    std::vector<char*> selectorArray_;
    void* module_ = nullptr;
    vst::AEffect* effect_ = nullptr;
    std::string error_;
    std::vector<std::vector<float>> outputs_;
};
