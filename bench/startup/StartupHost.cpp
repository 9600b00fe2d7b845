// The smallest host a start-up can be timed in: a fresh process that links
// nothing but the C and C++ runtimes, so the loader meets every library of
// the measured module anew, as a host that starts meets the plug-in. Times
// from main through dlopen, the entry, effOpen and the host's start-up calls
// to the end of the first processReplacing (or, for libfluidsynth, through
// dlopen, new settings, new synth, sfload to the first write) and prints
// "seconds resident-kB-added" on stdout.
//
//   startup-host tessel MODULE RATE BLOCK
//   startup-host fluidsynth LIBRARY SOUNDFONT RATE BLOCK
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/vst/Vst2.h"

namespace {

double residentKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1.0;
    char line[256];
    double kb = -1.0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atof(line + 6);
    std::fclose(status);
    return kb;
}

intptr_t hostCallback(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

int fail(const char* what)
{
    const char* why = dlerror();
    std::fprintf(stderr, "startup-host: %s%s%s\n", what, why ? ": " : "", why ? why : "");
    return 1;
}

template <class F>
F symbol(void* module, const char* name)
{
    return reinterpret_cast<F>(dlsym(module, name));
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    const double before = residentKb();
    if (argc == 5 && std::strcmp(argv[1], "tessel") == 0) {
        const float rate = float(std::atof(argv[3]));
        const int32_t block = std::atoi(argv[4]);
        void* module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return fail("the module does not load");
        auto entry = symbol<vst::PluginEntry>(module, "VSTPluginMain");
        vst::AEffect* effect = entry ? entry(&hostCallback) : nullptr;
        if (!effect || effect->magic != vst::kEffectMagic)
            return fail("the entry gives no effect");
        effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, rate);
        effect->dispatcher(effect, vst::effSetBlockSize, 0, block, nullptr, 0.0f);
        effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);
        std::vector<std::vector<float>> buffers(size_t(effect->numInputs + effect->numOutputs),
                                                std::vector<float>(size_t(block)));
        std::vector<float*> pointers;
        for (auto& b : buffers)
            pointers.push_back(b.data());
        effect->processReplacing(effect, pointers.data(), pointers.data() + effect->numInputs, block);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.9f %.0f\n", seconds, residentKb() - before);
        std::fflush(stdout);
        // As a host closes it; not timed.
        effect->dispatcher(effect, vst::effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "fluidsynth") == 0) {
        const double rate = std::atof(argv[4]);
        const int block = std::atoi(argv[5]);
        void* library = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return fail("libfluidsynth does not load");
        using Settings = void*;
        using Synth = void*;
        auto setLog = symbol<void* (*)(int, void*, void*)>(library, "fluid_set_log_function");
        auto newSettings = symbol<Settings (*)()>(library, "new_fluid_settings");
        auto setNumber = symbol<int (*)(Settings, const char*, double)>(library, "fluid_settings_setnum");
        auto newSynth = symbol<Synth (*)(Settings)>(library, "new_fluid_synth");
        auto load = symbol<int (*)(Synth, const char*, int)>(library, "fluid_synth_sfload");
        auto write = symbol<int (*)(Synth, int, void*, int, int, void*, int, int)>(library, "fluid_synth_write_float");
        if (!setLog || !newSettings || !setNumber || !newSynth || !load || !write)
            return fail("libfluidsynth lacks a function");
        for (int level = 0; level < 5; ++level)
            setLog(level, nullptr, nullptr);
        Settings settings = newSettings();
        setNumber(settings, "synth.sample-rate", rate);
        Synth synth = newSynth(settings);
        if (!synth || load(synth, argv[3], 1) < 0)
            return fail("FluidSynth does not load the SoundFont");
        std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        write(synth, block, left.data(), 0, 1, right.data(), 0, 1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.9f %.0f\n", seconds, residentKb() - before);
        return 0;
    }
    std::fprintf(stderr, "usage: startup-host tessel MODULE RATE BLOCK | fluidsynth LIBRARY SOUNDFONT RATE BLOCK\n");
    return 2;
}
