#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VsParamCurve.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VsCondTrigPreset.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/plugin/VstSampler.h"

namespace {

std::atomic<int32_t> gInstanceCount{0};
std::atomic<bool> gInitialized{false};
const Tessel::GlobalsHooks* gGlobalsHooks = nullptr;

// At process exit the C++ objects of the framework are destroyed before the
// module's own unload function runs; this handler, registered at load, runs
// between the two (at an unload it runs after that function), so the unload
// knows to leave those objects alone.
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* module);
extern "C" void* __dso_handle;
std::atomic<bool> gProcessExiting{false};
void markProcessExiting(void*)
{
    gProcessExiting.store(true);
}
[[maybe_unused]] const bool exitMarkRegistered = (__cxa_atexit(&markProcessExiting, nullptr, &__dso_handle), true);
// The controller file is read once per process, at the first open of any instance.
std::atomic<bool> gControllersRead{false};

// The preset table lives from the first open of a process's instances to the
// last instance's end, under gLifeLock; its user file is written back then.
bool gPresetsRead = false;
VstPath* gUserPresetsFile = nullptr;
constexpr const char* kPresetsFile = "Tessel Presets.xml";

CPresetObject* makeControllerPreset(const char*)
{
    return new (std::nothrow) VsMidiControllerPreset;
}

CPresetObject* makeCurvePreset(const char*)
{
    return new (std::nothrow) VsParamCurve;
}

void readPresets(const char* moduleDirectory)
{
    PresetTable& table = PresetTable::instance();
    table.setRootName("Tessel_Presets");
    const std::pair<const char*, PresetFactory> sections[] = {
        {"Envelopes", &MultiPointEnvelope::createPreset}, {"Modulation", &VsModulationPreset::createPreset},
        {"StepEnvelopes", &StepEnvelope::createPreset},   {"CondTrig", &VsCondTrigPreset::createPreset},
        {"Effects", &VsEffectPreset::create},             {"MidiController", &makeControllerPreset},
        {"QuickControls", &VsUserParamSet::createPreset}, {"QuickControlCurves", &makeCurvePreset}};
    for (int32_t i = 0; i < int32_t(std::size(sections)); ++i)
        table.registerSection(i, sections[i].first, sections[i].second);
    if (VstPath* factory = fromPlugInDirectory(moduleDirectory)) {
        if (factory->append(kPresetsFile))
            table.loadFactory(*factory);
        factory->removeReference();
    }
    if (VstPath* folder = getAppDataFolder("Tessel 1", "Tessel 1")) {
        if (folder->appendFolderAndCreate("Tessel Presets")) {
            table.loadFolder(*folder, kPresetsFile);
            gUserPresetsFile = new VstPath(*folder);
            if (!gUserPresetsFile->append(kPresetsFile)) {
                gUserPresetsFile->removeReference();
                gUserPresetsFile = nullptr;
            }
        }
        folder->removeReference();
    }
    VsEffectRegistry::registerAll();
    VsEffectRegistry::setPresetRow(&table, 4);
}

void writeBackPresets()
{
    PresetTable& table = PresetTable::instance();
    if (gUserPresetsFile) {
        // A preset the user stored must not be lost in silence.
        if (table.isModified() && !table.save(*gUserPresetsFile)) {
            FString message;
            message.printf("%s\n%s", translateText("The file could not be saved."),
                           gUserPresetsFile->getTextPointer());
            showQuestionAlert(message.text(), translateText("OK"), nullptr);
        }
        gUserPresetsFile->removeReference();
        gUserPresetsFile = nullptr;
    }
    VsEffectRegistry::setPresetRow(nullptr, 4);
    table.clear();
    gPresetsRead = false;
}

// The framework's start-up hooks, once per process: its registries (the
// chunk compression engine among them) are filled here.
void runGlobalInitialisation()
{
    if (gInitialized.exchange(true))
        return;
    FPreInitializer::runAll();
    FInitializer::runAll();
    FPostInitializer::runAll();
    // Links and help pages open through the module's one browser; its
    // terminator deletes it with the other hooks.
    GHTMLBrowser::createInstance();
}

// The content archives' file system, from the first instance to the last:
// samples inside installed archives play through it. Instances come and go
// under gLifeLock, so a first and a last instance never overlap.
std::recursive_mutex gLifeLock;
FVstFileSystem* gFileSystem = nullptr;
VsPatchCategoryCache* gCategoryCache = nullptr;
bool gOwnStandardFolders = false;

// The settings, and the settings and cache files of the archives, go to the
// plug-in's own folder. With the editor layer's start-up it stays until the
// module goes, as the application saves the settings then.
void registerOwnFolders()
{
    FString folder;
    if (!gOwnStandardFolders && !getStandardFolderText(kFolderUserData, folder))
        gOwnStandardFolders = registerStandardFolders("Tessel");
}

void unregisterOwnFolders()
{
    if (gOwnStandardFolders) {
        unregisterStandardFolders();
        gOwnStandardFolders = false;
    }
}

void startFileSystem()
{
    gFileSystem = new (std::nothrow) FVstFileSystem();
    if (!gFileSystem)
        return;
    gFileSystem->setFlags(gFileSystem->getFlags() | FVstFileSystem::kReadDescriptions);
    FVstFileSystem::setInstance(gFileSystem);
    setVstFileSystem(gFileSystem);
    gCategoryCache = new (std::nothrow) VsPatchCategoryCache();
    if (gCategoryCache) {
        VsPatchCategoryCache::setInstance(gCategoryCache);
        gFileSystem->addListener(gCategoryCache);
    }
    gFileSystem->mountAll();
}

void stopFileSystem()
{
    if (gFileSystem) {
        // Streams still open on an archive keep their mount alive until they close.
        setVstFileSystem(nullptr);
        delete gFileSystem;
        gFileSystem = nullptr;
    }
    if (gCategoryCache) {
        gCategoryCache->removeReference();
        gCategoryCache = nullptr;
    }
}

// After the host's effClose, once the instance is gone: with none left, no
// thread of the module runs and none of its files stays open while the host
// keeps the module loaded (a scan, a project closed). The next instance
// starts them again: its samples pool configures the streaming, its editor
// connects to X.
void afterInstanceClosed()
{
    std::lock_guard<std::recursive_mutex> hold(gLifeLock);
    if (gInstanceCount.load() != 0)
        return;
    // The instance's pool gave its files back: the streaming threads end
    // with nothing of it queued or read.
    SampleAudioFileNewDs::Manager::instance().stop();
    if (gGlobalsHooks && gGlobalsHooks->lastClosed)
        gGlobalsHooks->lastClosed();
    // Last: what went before may still have read or stored a setting.
    platform::Registry::closeConnection();
}
[[maybe_unused]] const bool closedHookInstalled = (AudioEffect::setClosedHook(&afterInstanceClosed), true);

void putText(char* buffer, int capacity, std::string_view text)
{
    if (buffer)
        platform::copyUtf8Field(buffer, size_t(capacity), text);
}

bool readNumber(const char* text, double& value)
{
    return platform::parseDouble(text, value).consumed > 0 && std::isfinite(value);
}

float clampUnit(double value)
{
    return float(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value);
}

} // namespace

Tessel::Tessel(vst::HostCallback host) : VstSampler(host)
{
    std::lock_guard<std::recursive_mutex> hold(gLifeLock);
    const bool first = gInstanceCount.fetch_add(1) == 0;
    if (first)
        registerOwnFolders();
    if (gGlobalsHooks)
        gGlobalsHooks->startInstance(this);
    else
        runGlobalInitialisation();
    if (first)
        startFileSystem();
    programsAreChunks(true);
}

Tessel::~Tessel()
{
    stopIdleTimer();
    std::lock_guard<std::recursive_mutex> hold(gLifeLock);
    if (gGlobalsHooks)
        gGlobalsHooks->stopInstance(this);
    if (gInstanceCount.fetch_sub(1) != 1)
        return;
    if (MidiControllerMap::instance().isDirty()) {
        const std::string path = controllerFilePath();
        VsMidiControllerReceiver receiver(*this);
        if (!path.empty())
            MidiControllerMap::instance().writeFile(path, receiver);
    }
    if (gPresetsRead)
        writeBackPresets();
    stopFileSystem();
    if (!gGlobalsHooks)
        unregisterOwnFolders();
}

int32_t Tessel::getInstanceCount()
{
    return gInstanceCount.load();
}

void Tessel::open()
{
    const bool wasFirstOpen = firstOpen;
    VstSampler::open();
    {
        std::lock_guard<std::recursive_mutex> hold(gLifeLock);
        // The first open in the process, whatever other instances were made
        // before it: a host that makes two and then opens them still gets presets.
        if (wasFirstOpen && !gPresetsRead) {
            gPresetsRead = true;
            readPresets(static_cast<const char*>(getDirectory()));
        }
    }
    if (!gControllersRead.exchange(true)) {
        // Nothing read (no file, or none of it usable): the factory assignments, saved at once.
        MidiControllerMap& map = MidiControllerMap::instance();
        const std::string path = controllerFilePath();
        VsMidiControllerReceiver receiver(*this);
        if (path.empty() || !map.readFile(path, receiver)) {
            map.setDefaults();
            if (!path.empty())
                map.writeFile(path, receiver);
        }
    }
    if (IVsEditor* controller = getEditorController())
        controller->onPluginOpened(wasFirstOpen);
    if (wasFirstOpen)
        loadDefaultBank();
}

bool Tessel::getEffectName(char* name)
{
    putText(name, vst::kMaxEffectNameLen, "Tessel 1");
    return true;
}

bool Tessel::getProductString(char* text)
{
    putText(text, vst::kMaxProductStrLen, "Tessel 1");
    return true;
}

int32_t Tessel::canDo(char* text)
{
    return std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0 ||
                   std::strcmp(text, "midiProgramNames") == 0
               ? 1
               : -1;
}

bool Tessel::getEditorParameterName(int32_t index, std::string& name)
{
    switch (index) {
    case 0: name = "M. Volume"; return true;
    case 1: name = "M. Tune"; return true;
    case 2: name = "Volume Sensitivity"; return true;
    default:
        if (index >= 0 && index < kFirstZoneParameter) {
            name = "not Used";
            return true;
        }
        return VstSampler::getEditorParameterName(index, name);
    }
}

void Tessel::getParameterName(int32_t index, char* text)
{
    if (index < 0 || index >= kNumParameters)
        return;
    // The host's blocks of zone parameters repeat per channel.
    const int32_t own = index < kFirstZoneParameter ? index
                                                    : kFirstZoneParameter + (index - kFirstZoneParameter) % kZoneParametersPerChannel;
    std::string name;
    if (getEditorParameterName(own, name))
        putText(text, vst::kMaxParamStrLen, name);
}

void Tessel::getParameterLabel(int32_t index, char* text)
{
    switch (index) {
    case 0: putText(text, vst::kMaxParamStrLen, "dB"); return;
    case 1: putText(text, vst::kMaxParamStrLen, "Cent"); return;
    case 2: putText(text, vst::kMaxParamStrLen, "%"); return;
    default: break;
    }
    char label[128] = {};
    if (index >= kFirstZoneParameter && index < kNumParameters && getTemplateZone())
        getTemplateZone()->getParameterLabel((index - kFirstZoneParameter) % kZoneParametersPerChannel, label);
    putText(text, vst::kMaxParamStrLen, label);
}

bool Tessel::string2parameter(int32_t index, char* text)
{
    if (index >= kFirstZoneParameter && index < kNumParameters) {
        const int32_t j = (index - kFirstZoneParameter) % kZoneParametersPerChannel;
        float value = 0.0f;
        VstSample* zone = getTemplateZone();
        if (zone && !text) // asks whether the parameter takes text
            return zone->stringToParameter(j, nullptr, value);
        if (!zone || !zone->stringToParameter(j, text, value) || !std::isfinite(value))
            return false;
        // Typed values go where the value texts come from: the edit zone and
        // the selection, reported to the host through the edit channel's block.
        setZoneParameter(j, value, false);
        return true;
    }
    if (index < 0 || index > 2)
        return false;
    if (!text)
        return true;
    double number = 0;
    if (!readNumber(text, number))
        return false;
    switch (index) {
    case 0: setParameter(0, clampUnit(std::pow(10.0, number * 0.05) * 0.5)); break;
    case 1: setParameter(1, clampUnit((number + 200.0) / 400.0)); break;
    default: setParameter(2, clampUnit(number / 100.0)); break;
    }
    return true;
}

bool Tessel::getOutputProperties(int32_t index, vst::VstPinProperties* properties)
{
    const int32_t total = 6 * surroundOutputs + 2 * stereoOutputs + monoOutputs;
    if (!properties || index < 0 || index >= total)
        return false;
    char label[vst::kMaxLabelLen];
    properties->flags = vst::kVstPinIsActive;
    if (index / 2 < stereoOutputs) {
        std::snprintf(label, sizeof label, "%s %1d+%1d", "Tes", (index & ~1) + 1, (index & ~1) + 2);
        properties->flags |= vst::kVstPinIsStereo;
        properties->arrangementType = vst::kSpeakerArrStereo;
    } else if (index < 2 * stereoOutputs + monoOutputs) {
        std::snprintf(label, sizeof label, "%s %1d", "Tes", index + 1);
        properties->arrangementType = vst::kSpeakerArrMono;
    } else {
        static const char* const speakers[6] = {"LR Front", "LR Front", "Center", "LFE", "LR Rear", "LR Rear"};
        const int32_t e = (index - 2 * stereoOutputs - monoOutputs) % 6;
        if (getMasterVersion() < 2300)
            std::snprintf(label, sizeof label, "%s %s", "Tes", speakers[e]);
        else
            std::snprintf(label, sizeof label, "%s %1d-%1d", "Tes", index + 1, index - e + 6);
        if (e == 0 || e == 1 || e == 4 || e == 5)
            properties->flags |= vst::kVstPinIsStereo;
        properties->flags |= vst::kVstPinUseSpeaker;
        properties->arrangementType = vst::kSpeakerArr51;
    }
    putText(properties->label, vst::kMaxLabelLen, label);
    return true;
}

bool Tessel::acceptsPlugInId(int32_t id)
{
    return id == vst::fourCC("Qz7k") || (uint32_t(id) & 0xFFFFFF00u) == 0x56735300u || VstSampler::acceptsPlugInId(id);
}

bool Tessel::acceptsProgramId(int32_t id)
{
    return id == vst::fourCC("Qz7k") || VstSampler::acceptsProgramId(id);
}

const Tessel::GlobalsHooks* Tessel::getGlobalsHooks() { return gGlobalsHooks; }

void Tessel::setGlobalsHooks(const GlobalsHooks* hooks)
{
    gGlobalsHooks = hooks;
}

void Tessel::runGlobalTeardown()
{
    // The process ends: what the teardown would release is gone already,
    // and the host and the X server may be too.
    if (gProcessExiting.load())
        return;
    if (gGlobalsHooks)
        gGlobalsHooks->release();
    else if (gInitialized.exchange(false))
        FTerminator::runAll();
    unregisterOwnFolders();
}

VstSamplerEdit::~VstSamplerEdit()
{
    // A host that deletes us without effClose: the idle timer's pass must not
    // run while this object is taken apart.
    stopIdleTimer();
    setEditorController(nullptr);
    AEffEditor* shown = editor;
    editor = nullptr;
    delete shown;
}
