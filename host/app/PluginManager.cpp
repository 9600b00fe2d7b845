/*
 * Finds the plug-in module that lies beside the program under the same base name, loads it, and
 * answers the calls the plug-in makes back to the host. findPlugins fills moduleTable, loadPlugin
 * turns an entry into a PluginInstance in loaded, and unloadPlugin takes it out again. Plug-ins
 * call the static hostAudioMaster, which reaches the manager through theManager. Time information
 * is kept twice, one copy for the audio thread and one for other threads, both fed from defaults
 * that a sequence counter guards.
 */
#include "host/app/PluginManager.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "host/app/VstPlugEditorWind.h"
#include "host/app/PluginInstance.h"
#include "platform/Module.h"

namespace {

PluginManager* theManager = nullptr;

// The rate and the time signature's denominator must not be zero, because updateTimeInfo divides
// by both.
vst::VstTimeInfo initialTimeInfo()
{
    vst::VstTimeInfo info{};
    info.sampleRate = 48000.0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.smpteFrameRate = 30;
    return info;
}

} // namespace

PluginManager* getPluginManager()
{
    return theManager;
}

// ---- PluginModule ----

PluginModule::~PluginModule()
{
    close();
}

// With append, "synth" becomes "synth.so", while a name ending in ".opt" in either case stays as
// it is. loadPlugin passes false because its table entries already carry their suffix.
bool PluginModule::open(const std::string& modulePath, bool append)
{
    path = modulePath;
    if (append && (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".opt") != 0))
        path += ".so";
    handle = platform::loadModule(path, &error);
    // After a failed open, loaded is false, so close unloads nothing and getFunction gives null.
    loaded = handle != nullptr;
    return loaded;
}

void PluginModule::close()
{
    if (loaded)
        platform::unloadModule(handle);
    handle = nullptr;
    loaded = false;
}

void* PluginModule::getFunction(const char* name) const
{
    return loaded ? platform::findSymbol(handle, name) : nullptr;
}

// ---- PluginManager ----

PluginManager::PluginManager(bool search)
    : blockTime(initialTimeInfo()), otherTime(initialTimeInfo())
{
    theManager = this;
    findPlugins(search);
}

// theManager is cleared only after unloading, since a plug-in may still call the host while it
// handles effClose, and hostAudioMaster answers 0 without a manager.
PluginManager::~PluginManager()
{
    unloadAll();
    if (theManager == this)
        theManager = nullptr;
}

std::string PluginManager::programPath() const
{
    return platform::programPath();
}

std::string PluginManager::getDefaultModuleName() const
{
    return std::filesystem::path(programPath()).filename().replace_extension(".so").string();
}

// Names the file to report when the module cannot be found. If the expected module is a link, the
// answer is the full path at the end of the chain; otherwise it is just the default file name.
std::string PluginManager::getMissingModuleName() const
{
    std::filesystem::path file = std::filesystem::path(programPath()).replace_extension(".so");
    std::error_code error;
    bool followed = false;
    // Links may lead on to links: the name that is missing is the last one.
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)); ++hop) {
        // A relative target counts from the link's own folder: /a/host.so pointing to ../b/x.so
        // gives /b/x.so. The limit of 40 hops ends the walk when links form a circle.
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error)
            break;
        file = (target.is_absolute() ? target : file.parent_path() / target).lexically_normal();
        followed = true;
    }
    return followed ? file.string() : getDefaultModuleName();
}

void PluginManager::findPlugins(bool search)
{
    if (!search)
        return;
    std::filesystem::path module = std::filesystem::path(programPath()).replace_extension(".so");
    std::error_code error;
    // exists follows links, so a link whose target is gone counts as no module.
    if (!std::filesystem::exists(module, error))
        return;
    const std::string name = module.filename().string();
    if (name.size() > 63 || moduleCount >= kMaxModules)
        return;
    moduleTable[size_t(moduleCount++)] = name;
    // The slash at the end matters, because loadPlugin joins baseFolder and the entry name
    // directly.
    baseFolder = module.parent_path().string() + "/";
}

void PluginManager::getModuleName(std::string& destination, int32_t index) const
{
    if (index >= 0 && index < moduleCount)
        destination = moduleTable[size_t(index)];
}

PluginInstance* PluginManager::getLoaded(int32_t position) const
{
    return position >= 0 && position < loadedCount ? loaded[size_t(position)] : nullptr;
}

// Returns null on failure. loadError gets a text only when the module does not open or has no
// entry point; for other failures it stays empty.
PluginInstance* PluginManager::loadPlugin(int32_t moduleIndex)
{
    loadError.clear();
    if (moduleIndex < 0 || moduleIndex >= moduleCount || loadedCount >= kMaxLoaded)
        return nullptr;
    auto* instance = new PluginInstance;
    const std::string& entryName = moduleTable[size_t(moduleIndex)];
    instance->name = entryName.substr(0, entryName.rfind('.'));
    auto module = std::make_unique<PluginModule>();
    if (!module->open(baseFolder + entryName, false)) {
        loadError = module->getError();
        delete instance;
        return nullptr;
    }
    // The entry point is looked up under three names, and the first one found is used.
    void* entry = module->getFunction("VSTPluginMain");
    if (!entry)
        entry = module->getFunction("MAIN");
    if (!entry)
        entry = module->getFunction("main");
    if (!entry) {
        loadError = baseFolder + entryName + ": no plug-in entry point";
        delete instance;
        return nullptr;
    }
    instance->module = std::move(module);
    instance->moduleIndex = moduleIndex;
    vst::AEffect* effect = nullptr;
    try {
        effect = reinterpret_cast<vst::PluginEntry>(entry)(&PluginManager::hostAudioMaster);
    } catch (...) {
        delete instance;
        return nullptr;
    }
    // Must be set before the dispatch calls below, which would otherwise do nothing and answer 0.
    instance->effect = effect;
    // During the entry call the instance is not yet in loaded, so audioMasterNeedIdle could only
    // set needIdleSeen. The wish is carried over here.
    if (needIdleSeen)
        instance->needsIdle = true;
    if (!effect) {
        delete instance;
        return nullptr;
    }
    try {
        instance->dispatch(vst::effOpen);
        instance->dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        instance->dispatch(vst::effSetBlockSize, 0, 1024);
        instance->receivesMidi
            = instance->dispatch(vst::effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")) == 1;
        // position equals the instance's index in loaded; unloadPlugin keeps this true when it
        // closes a gap.
        instance->position = loadedCount;
        loaded[size_t(loadedCount++)] = instance;
        return instance;
    } catch (...) {
        delete instance;
        return nullptr;
    }
}

bool PluginManager::unloadPlugin(PluginInstance* instance)
{
    int32_t at = -1;
    for (int32_t i = 0; i < loadedCount; ++i)
        if (loaded[size_t(i)] == instance)
            at = i;
    if (at < 0)
        return false;
    // The order matters: the editor closes while the plug-in is still open, then effClose runs,
    // and only then does the delete unload the module's code.
    closePluginEditor(instance);
    // A throw from effClose is swallowed so that the instance still leaves the list; unloadAll
    // relies on the count going down.
    try {
        instance->dispatch(vst::effClose);
    } catch (...) {
    }
    delete instance;
    // Closes the gap: removing B from A, B, C leaves A, C, and C's position goes from 2 to 1.
    for (int32_t i = at; i + 1 < loadedCount; ++i) {
        loaded[size_t(i)] = loaded[size_t(i + 1)];
        loaded[size_t(i)]->position = i;
    }
    loaded[size_t(--loadedCount)] = nullptr;
    return true;
}

void PluginManager::unloadAll()
{
    while (loadedCount > 0)
        unloadPlugin(loaded[0]);
}

void PluginManager::setTimeInfoDefaults(double sampleRate, double tempo, int32_t numerator, int32_t denominator)
{
    // The counter is odd while the values change and even again afterwards, which is how
    // tryReadDefaults notices a half-written set. This works for one writer at a time, as two at
    // once could make the counter even in mid-write.
    defaultsSequence.fetch_add(1);
    // A rate below 16000 or a tempo below 10 is ignored and the earlier value stays.
    if (sampleRate >= 16000.0)
        defaultRate.store(sampleRate);
    if (tempo >= 10.0)
        defaultTempo.store(tempo);
    defaultNumerator.store(numerator);
    defaultDenominator.store(denominator);
    defaultsSequence.fetch_add(1);
}

// Makes a single attempt and never waits. On false, out is untouched: the audio thread then keeps
// its last values, and getTimeInfo tries again.
bool PluginManager::tryReadDefaults(Defaults& out) const
{
    const uint32_t before = defaultsSequence.load();
    const Defaults d{defaultRate.load(), defaultTempo.load(), defaultNumerator.load(), defaultDenominator.load()};
    if ((before & 1) || defaultsSequence.load() != before)
        return false;
    out = d;
    return true;
}

void PluginManager::updateTimeInfo(double samplePosition, double nanoSeconds, double ppqPosition, bool playing)
{
    // Marks the calling thread as the audio thread. getTimeInfo uses this to choose the copy, and
    // audioMasterIdle to keep idleHook off this thread.
    audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    vst::VstTimeInfo& t = blockTime;
    // One consistent copy of the defaults for the whole block; while the GUI
    // thread is writing them the block keeps the last set it had.
    if (Defaults d{}; tryReadDefaults(d)) {
        t.sampleRate = d.rate;
        t.tempo = d.tempo;
        t.timeSigNumerator = d.numerator;
        t.timeSigDenominator = d.denominator;
    }
    t.samplePos = samplePosition;
    int32_t flags = vst::kVstTempoValid | vst::kVstTimeSigValid;
    if (nanoSeconds != -1.0) {
        t.nanoSeconds = nanoSeconds;
        flags |= vst::kVstNanosValid;
    }
    // -1.0 means that no position was given, so it is worked out in quarter notes: 120000 samples
    // at 48000 and tempo 120 are 2.5 seconds, which gives 5.0.
    if (ppqPosition == -1.0)
        ppqPosition = t.samplePos / t.sampleRate * (t.tempo / 60.0);
    t.ppqPos = ppqPosition;
    // Bar length in quarter notes: 4/4 gives 4.0 and 6/8 gives 3.0. At position 5.0 in 4/4 the bar
    // started at 4.0.
    const double barLength = double(t.timeSigNumerator) / double(t.timeSigDenominator) * 4.0;
    t.barStartPos = t.ppqPos - std::fmod(t.ppqPos, barLength);
    flags |= vst::kVstBarsValid | vst::kVstPpqPosValid;
    if (playing)
        flags |= vst::kVstTransportPlaying;
    t.flags = flags;
}

// The audio thread gets the block's full data without waiting. Other threads get a separate
// struct, so they never write to blockTime; only rate, tempo and time signature are refreshed in
// it.
vst::VstTimeInfo* PluginManager::getTimeInfo()
{
    if (audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
        return &blockTime;
    Defaults d{};
    while (!tryReadDefaults(d))
        std::this_thread::yield();
    otherTime.sampleRate = d.rate;
    otherTime.tempo = d.tempo;
    otherTime.timeSigNumerator = d.numerator;
    otherTime.timeSigDenominator = d.denominator;
    return &otherTime;
}

intptr_t PluginManager::hostAudioMaster(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                        void* ptr, float opt)
{
    PluginManager* manager = theManager;
    return manager ? manager->handleHostOpcode(effect, opcode, index, value, ptr, opt) : 0;
}

intptr_t PluginManager::handleHostOpcode(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                         void* ptr, float opt)
{
    // Stays null for a null effect or one not in loaded, as during loading, so the cases that use
    // it check first.
    PluginInstance* instance = nullptr;
    for (int32_t i = 0; i < loadedCount && effect; ++i)
        if (loaded[size_t(i)]->effect == effect)
            instance = loaded[size_t(i)];
    switch (opcode) {
    case vst::audioMasterVersion:
        return kVersion;
    case vst::audioMasterIdle:
        // Nothing the plug-in sees; our windows repaint during its modal loops.
        if (idleHook && std::this_thread::get_id() != audioThread.load(std::memory_order_relaxed))
            idleHook();
        return 0;
    case vst::audioMasterWantMidi:
        if (instance)
            instance->receivesMidi = value != 0;
        return 0;
    case vst::audioMasterSizeWindow:
        // Stored for the editor window's idle: the call may come from any thread.
        if (!instance || index <= 0 || value <= 0)
            return 0;
        // index is the width and value the height. The 1 returned means that the request was
        // stored, not that the window has changed.
        instance->requestEditorSize(index, int32_t(value));
        return 1;
    case vst::audioMasterGetTime:
        return intptr_t(getTimeInfo());
    case vst::audioMasterNeedIdle:
        needIdleSeen = true;
        if (instance)
            instance->needsIdle = true;
        return 0;
    case vst::audioMasterGetAutomationState:
        return 1;
    case vst::audioMasterGetVendorString:
        if (!ptr)
            return 0;
        std::memcpy(ptr, kVendor, sizeof kVendor);
        return 1;
    case vst::audioMasterGetProductString:
        if (!ptr)
            return 0;
        // 13 bytes are the 12 characters and the terminator.
        std::memcpy(ptr, "VST QX Slave", 13);
        return 1;
    case vst::audioMasterGetVendorVersion:
        return 1000;
    case vst::audioMasterCanDo: {
        if (!ptr)
            return 0;
        const char* text = static_cast<const char*>(ptr);
        // "sizeWindow": the editor window follows the editor's size on its idle
        // (a page of the full layout would otherwise be cut off).
        for (const char* yes :
             {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent", "sizeWindow", ""})
            if (std::strcmp(text, yes) == 0)
                return 1;
        return hybridRewireMode && std::strcmp(text, "QuillmarkRewireSlaveMode") == 0 ? 1 : 0;
    }
    case vst::audioMasterGetLanguage:
        return 1;
    // Answers only while a current file is set, which CurrentFile does around a program or bank
    // read or write. A path of 3000 bytes is cut to at most 2047 and the terminator.
    case vst::audioMasterGetChunkFile: {
        if (!ptr || !currentFile)
            return 0;
        // The plug-in's buffer may be smaller than the 2048 bytes a path may
        // take: only the path and its terminator are written, at most 2048.
        constexpr size_t kLimit = 2048;
        size_t length = std::min(currentFile->size(), kLimit - 1);
        while (length < currentFile->size() && length > 0 && (uint8_t((*currentFile)[length]) & 0xC0) == 0x80)
            --length; // never inside a character
        std::memcpy(ptr, currentFile->data(), length);
        static_cast<char*>(ptr)[length] = 0;
        return 1;
    }
    default:
        return 0;
    }
}
