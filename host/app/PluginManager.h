#pragma once
// Finds the plug-in module that belongs to the program (its own file name
// plus ".so", beside it), loads it, opens the plug-in, keeps the loaded
// instances and answers the plug-in's host callback.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/vst/Vst2.h"

class PluginInstance;

// The loaded module of one plug-in.
class PluginModule
{
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // With `append`, ".so" is added unless the path ends with ".opt".
    bool open(const std::string& path, bool append);
    void close();
    void* getFunction(const char* name) const;
    bool isLoaded() const { return loaded; }
    const std::string& getPath() const { return path; }
    // Why the last open failed (the file and the loader's reason).
    const std::string& getError() const { return error; }

private:
    std::string path;
    std::string error;
    void* handle = nullptr;
    bool loaded = false;
};

class PluginManager
{
public:
    static constexpr int32_t kMaxModules = 1024;
    static constexpr int32_t kMaxLoaded = 1024;
    static constexpr int32_t kVersion = 2400;
    // The maker Kestrel names as its own vendor (audioMasterGetVendorString).
    static constexpr char kVendor[] = "Quillmark";

    explicit PluginManager(bool search);
    ~PluginManager();
    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

    void findPlugins(bool search);
    // The module file the search looks for (also when it is missing).
    std::string getDefaultModuleName() const;
    // The file a missing module names: the end of the link that stands for
    // the module when the link leads nowhere, else the module's own name.
    std::string getMissingModuleName() const;
    // Why the last loadPlugin found no plug-in in a module that is there;
    // empty when the module was not found at all.
    const std::string& getLoadError() const { return loadError; }
    // Entry `index` of the module table; `destination` unchanged when there is none.
    void getModuleName(std::string& destination, int32_t index) const;
    int32_t getModuleCount() const { return moduleCount; }
    int32_t getLoadedCount() const { return loadedCount; }
    PluginInstance* getLoaded(int32_t position) const;

    PluginInstance* loadPlugin(int32_t moduleIndex);
    bool unloadPlugin(PluginInstance* instance);
    void unloadAll();

    // GUI thread. Taken by the audio thread at its next block.
    void setTimeInfoDefaults(double sampleRate, double tempo, int32_t numerator, int32_t denominator);
    // Audio thread, once per block, before the plug-in runs.
    void updateTimeInfo(double samplePosition, double nanoSeconds, double ppqPosition, bool playing);
    // What audioMasterGetTime answers on the calling thread: the block's own
    // record on the audio thread, a record made from the defaults elsewhere.
    vst::VstTimeInfo* getTimeInfo();

    void setCurrentFile(const std::string* path) { currentFile = path; }
    void setHybridRewireMode(bool on) { hybridRewireMode = on; }
    bool isHybridRewireMode() const { return hybridRewireMode; }

    static intptr_t hostAudioMaster(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
    intptr_t handleHostOpcode(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt);

    // Called when the plug-in asks the host for idle time (its modal loops):
    // the program pumps its own window events there.
    void (*idleHook)() = nullptr;

private:
    std::string programPath() const;

    int32_t moduleCount = 0;
    int32_t loadedCount = 0;
    std::array<std::string, kMaxModules> moduleTable;
    std::string baseFolder;
    std::string loadError;
    const std::string* currentFile = nullptr;
    std::array<PluginInstance*, kMaxLoaded> loaded{};
    bool needIdleSeen = false;
    bool hybridRewireMode = false;

    // The defaults, written by the GUI thread and read by the audio thread as
    // one set: the sequence is odd while a write is under way.
    struct Defaults
    {
        double rate, tempo;
        int32_t numerator, denominator;
    };
    // False when a write was under way (the values may be torn).
    bool tryReadDefaults(Defaults& out) const;
    std::atomic<uint32_t> defaultsSequence{0};
    std::atomic<double> defaultRate{48000.0};
    std::atomic<double> defaultTempo{120.0};
    std::atomic<int32_t> defaultNumerator{4};
    std::atomic<int32_t> defaultDenominator{4};
    // The audio thread's record, written and read only on that thread.
    vst::VstTimeInfo blockTime{};
    std::atomic<std::thread::id> audioThread{};
    // Other threads get this one, refreshed from the defaults on each ask.
    vst::VstTimeInfo otherTime{};
};

// The one manager; null before it is made and after it is gone.
PluginManager* getPluginManager();
