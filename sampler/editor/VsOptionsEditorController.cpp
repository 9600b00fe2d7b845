/*
 * Holds the values of the options page and keeps them in step with the stored settings, the
 * plug-in and the GUI classes. makeValues creates the values and already puts several stored
 * settings into force, and refreshValues then overwrites what the plug-in, its voices and the
 * editor know better. A change by the user comes through update to onValue, which passes it to its
 * owner and stores it where it is a setting. The idle pass in notify takes learned controllers and
 * refreshes the memory and voice figures. Sampler, voices, editor and GUI controller may be null,
 * so they are tested before use.
 */
#include "sampler/editor/VsOptionsEditorController.h"

#include <chrono>
#include <cstring>
#include <new>

#include "framework/app/GCommandManager.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "platform/IdlePath.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsMidiControllerDef.h"
#include "sampler/engine/Voicer.h"
#include "sampler/files/MemoryStatus.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* const kKnobModes[] = {"Circular", "Relative Circular", "Linear", nullptr};
constexpr const char* const kSliderModes[] = {"Jump", "Touch", "Ramp", "Relative", nullptr};
constexpr const char* const kValueBoxModes[] = {"Text Input on Left-Click", "Increment/Decrement on Left/Right-Click",
                                                "Increment/Decrement on Left-Click and Drag", nullptr};
constexpr const char* const kResamplingNames[] = {"Fast", "Good", "Best"};
constexpr int32_t kDefaultValueBoxMode = 2;
constexpr int32_t kValueOption = 0x8000;

// The questions a user told not to ask again, by settings group and key.
constexpr const char* const kAlertKeys[][2] = {{"import", "DontAskForSearch"},   {"import", "DontAskForBankLoading"},
                                               {"browser", "DontAskForMove"},    {"edit", "DontAskForDelete"},
                                               {"search", "DontAskForExtensionSwap"},
                                               {"DiskStreaming", "DontWarnForMemoryOverload"}};

// Gives the fallback when there is no settings pool or the key is not found. The value is set back
// after a failed search, so nothing depends on what findInt leaves in it.
int32_t readSetting(const char* group, const char* key, int32_t fallback)
{
    int32_t value = fallback;
    if (FDefaultPool* pool = getDefaultPool())
        if (!pool->findInt(group, key, value))
            value = fallback;
    return value;
}

void writeSetting(const char* group, const char* key, int32_t value)
{
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(group, key, value);
}

// A stored mode outside its list stands for the mode in force.
int32_t limitMode(int32_t stored, int32_t count, int32_t current)
{
    return stored >= 0 && stored < count ? stored : current;
}

// The inverse of the mapping in onValue: modes 0 to 2 are their own index and mode 4 has index 3.
// Other modes give -1, on which refreshValues leaves the menu value alone. Both places must change
// together.
int32_t resamplingIndexOf(int32_t mode) { return mode == 4 ? 3 : mode >= 0 && mode <= 2 ? mode : -1; }

} // namespace

// ---- Construction ----------------------------------------------------------------------------

VsOptionsEditorController::VsOptionsEditorController(TesselEditor* owner) : VsEditorController(owner)
{
    // Both helpers may stay null when memory runs out, which is why their later uses test the
    // pointers.
    presets = new (std::nothrow) CPresetController(PresetTable::instance(), kPresetSection, this, 0);
    diskStreaming = new (std::nothrow)
        DiskStreamingOptionsController(sampler() ? sampler()->getSamplesPool() : nullptr);
    // The order matters: setInt silently skips a tag without a value, so refreshing first would
    // lose what the plug-in reports.
    makeValues();
    refreshValues();
    // A stored voice buffer size is taken by the plug-in's own next suspend
    // and resume: suspending from here would stop the voices under a host
    // that is processing.
}

VsOptionsEditorController::VsOptionsEditorController(const VsOptionsEditorController& other)
    : VsEditorController(other), IPresetCallback(other), IIdleTimerInstaller(other), matrix(other.matrix),
      presets(other.presets), diskStreaming(other.diskStreaming), displayVirtualMemory(other.displayVirtualMemory)
{
    // The two helpers are shared with the page copied from, and the destructor releases them, so
    // the copy needs a reference of its own to each.
    if (presets)
        presets->addRef();
    if (diskStreaming)
        diskStreaming->addRef();
    // The matrix pointer is not counted. The copy has to watch the view itself to have the pointer
    // cleared when the view goes.
    if (matrix)
        watch(matrix);
    // Shared values would report to the page they were made for, which may
    // go first: the copy makes its own and takes over what they show.
    removeAll();
    // This also puts the stored settings into force once more, as it does for a first page.
    makeValues();
    // Walks the tags from 0 to kValueCount and skips those without a value on either side. The
    // free memory value is a text, which a float cannot carry; updateMemoryDisplay fills it below.
    for (int32_t tag = 0; tag < kValueCount; ++tag) {
        UValue* mine = getValueByTag(tag);
        UValue* theirs = const_cast<VsOptionsEditorController&>(other).getValueByTag(tag);
        if (mine && theirs && tag != kTotalMemoryFree) {
            mine->setValueFloat(theirs->getValueFloat(), false);
            mine->setEnabled(theirs->isEnabled());
        }
    }
    updateMemoryDisplay();
}

VsOptionsEditorController::~VsOptionsEditorController()
{
    // Comes first, so that no idle pass can reach a page whose values and helpers are already
    // gone. The flag is true only for a page that installed the timer itself.
    if (idleInstalled)
        removeIdleTimer();
    removeAll();
    if (presets)
        presets->release();
    if (diskStreaming)
        diskStreaming->release();
}

// Creates the values under the names the skin asks for. This is more than construction: tooltips,
// mouse modes, volume curve and controller learning are read from the settings and put into force
// here, so each call has effects outside the page.
void VsOptionsEditorController::makeValues()
{
    UController* gui = UController::getInstance();
    addValue(this, kKeyActivatesSample, "keyActivatesSample");
    addValue(this, kPatternFill, "keyzonePatternFill");
    addValue(this, kMoveOnlyWithShift, "moveOnlyWithShift");
    addValue(this, kReceiveMidiController, "receiveMidiController");
    addValue(this, kReceiveProgramChange, "receiveMidiProgramChange");
    addValue(this, kNoteOffVeloToNoteOn, "noteOffVeloToNoteOne");
    addValue(this, kResetAlertMsg, "resetAlertMsg");
    addValue(this, kShowSampleKeyboard, "showSampleKeyboard");

    // Without a stored setting the present state of the GUI is kept, and without a GUI controller
    // the tooltips count as off.
    const bool tips = readSetting(kGeneral, "ShowToolTips", gui && gui->areTooltipsEnabled() ? 1 : 0) != 0;
    if (gui)
        gui->setTooltipsEnabled(tips);
    addValue(this, kShowToolTips, "showToolTips")->setValue(tips ? 1 : 0);

    // A stored mode must be 0 to 2 here. A stored 7, for example, is replaced by the mode the
    // knobs are using now, so the list value never gets an index past its texts.
    const int32_t knob = limitMode(readSetting(kGeneral, "Knob Mode", UKnob::getKnobMode()), 3, UKnob::getKnobMode());
    UKnob::setKnobMode(knob);
    addExistingValue(this, kKnobMode, "knobMode", new UStringListValue(kKnobModes))->setValue(knob);
    const int32_t slider =
        limitMode(readSetting(kGeneral, "Slider Mode", USlider::getSliderMode()), 4, USlider::getSliderMode());
    USlider::setSliderMode(slider);
    addExistingValue(this, kSliderMode, "sliderMode", new UStringListValue(kSliderModes))->setValue(slider);
    // Unlike knobs and sliders, value boxes fall back to a fixed mode, 2, which is clicking and
    // dragging, and not to the mode in force.
    UValueBox::setMouseMode(kDefaultValueBoxMode);
    const int32_t box = limitMode(readSetting(kGeneral, "ValueBox Mode", kDefaultValueBoxMode), 3, kDefaultValueBoxMode);
    UValueBox::setMouseMode(box);
    addExistingValue(this, kValueBoxMode, "valueboxMode", new UStringListValue(kValueBoxModes))->setValue(box);

    addExistingValue(this, kResetKeySwitchKey, "resetKeySwitchKey", new VsKeyValue(0))->setNotifyOnEdit(true);
    addValue(this, kRouteToProgFx, "routeAutomaticallyToProgFX")
        ->setValue(readSetting(kGeneral, "Route automatically to Prog-FX", 1));
    // Only a stored 3 ticks the box, and so does a missing setting. Any other number is treated as
    // curve 1, which is also what onValue stores for the unticked box.
    const bool cubic = readSetting(kGeneral, "Midi Volume Curve", 3) == 3;
    addValue(this, kMidiVolumeCurve, "midiVolumeCurve")->setValue(cubic ? 1 : 0);
    if (VstSampler* s = sampler())
        if (Voicer* voicer = s->getVoicer())
            voicer->postVolumeCurve(cubic ? 3 : 1);

    // A percentage: onValue multiplies it by 0.01 for the plug-in's rate factor, so 10 to 100
    // becomes 0.1 to 1.0, and refreshValues multiplies by 100 on the way back.
    UValue* quality = addIntDefValue(this, kQuality, "quality", 10, 100, 100);
    quality->setValue(100);
    quality->setOption(kValueOption, true);
    addValue(this, kFullQualityExport, "fullQualityExport");
    UMenu* resampling = makeTextMenu(kResamplingNames, 3);
    addExistingValue(this, kResamplingQuality, "resamplingQuality", new UMenuValue(resampling, false));
    // The value has been given the menu by now, so the reference held here is dropped. The menu
    // may be null if it could not be made.
    if (resampling)
        resampling->release();
    // Counted in thousandths of the plug-in's unit: 5 to 200 here is 0.005 to 0.2 there.
    addIntDefValue(this, kSmoothVolume, "smoothVolume", 5, 200, 5);
    addStringValue(this, kTotalMemoryFree, "totalMemoryFree");
    // Read before the value is made, because updateMemoryDisplay goes by the field and not by the
    // value. The field's present state is the fallback.
    displayVirtualMemory = readSetting(kGeneral, "displayVirtualMemory", displayVirtualMemory ? 1 : 0) == 1;
    addValue(this, kPhysVirtMemory, "physVirtMemory")->setValue(displayVirtualMemory ? 1 : 0);
    // Gets no listener, unlike the values around it: the meter is only written by
    // updateMemoryDisplay, and a change of it has nothing to set.
    addFloatRangeValue(nullptr, kMemoryMeter, "memoryMeter", 0.0f, 100.0f);
    addIntDefValue(this, kVoicesAllocatedMax, "VoicesAllocatedMax", 0, 1024, 0);
    addValue(this, kVoicesAllocatedMaxReset, "VoicesAllocatedMaxReset");

    // The loop below runs over the tags from kOutputsMono to kOutputsCancel and uses each value
    // without a test, so a tag put between them needs its value made before the loop.
    addIntValue(this, kOutputsMono, "outputsMono", 0, 64)->setOption(kValueOption, true);
    addIntValue(this, kOutputsStereo, "outputsStereo", 0, 64)->setOption(kValueOption, true);
    addIntValue(this, kOutputs51, "outputs51", 0, 12)->setOption(kValueOption, true);
    addValue(this, kOutputsApply, "outputsApply");
    addValue(this, kOutputsReset, "outputsReset");
    addValue(this, kOutputsCancel, "outputsCancel");
    // Under a host that never creates the plug-in again the numbers cannot take effect.
    if (!sampler() || !sampler()->canClose())
        for (int32_t tag = kOutputsMono; tag <= kOutputsCancel; ++tag)
            getValueByTag(tag)->setEnabled(false);

    addValue(this, kMixdown, "Mixdown");
    addValue(this, kOpenKeyCommand, "openKeyCommand");
    addValue(this, kResetMidiControllers, "resetMidiControllers");
    // The learn state lives in the settings and is handed to the plug-in here; refreshValues does
    // not read it back.
    const int32_t learn = readSetting("Midi", "midiLearn", 0);
    addValue(this, kMidiLearn, "midiLearn")->setValue(learn != 0 ? 1 : 0);
    if (VstSampler* s = sampler())
        s->setMidiLearn(learn != 0);
    addValue(this, kUseGlobalTempo, "useGlobalTempo");
    auto* tempo = new UFloatValue(1.0f, 300.0f);
    tempo->setPrecision(1);
    addExistingValue(this, kGlobalTempo, "globalTempo", tempo)->setOption(kValueOption, true);
    // The split key is limited to 21 to 72. The start value is set again after the limits are in
    // place.
    auto* split = new VsKeyValue(60);
    split->setMin(21);
    split->setMax(72);
    split->setValue(60);
    addExistingValue(this, kStealKeySplit, "stealModeKeySplit", split)->setNotifyOnEdit(true);
    addIntDefValue(this, kStealKeyCount, "stealModeKeyCount", 0, 8, 3)->setValue(3);
}

VstSampler* VsOptionsEditorController::sampler() const { return editor ? editor->getSampler() : nullptr; }

VstSamplerVoices* VsOptionsEditorController::voices() const
{
    VstSampler* s = sampler();
    return s ? s->getVoices() : nullptr;
}

// A tag without a value is ignored, so callers need not know which values were made.
void VsOptionsEditorController::setInt(int32_t tag, int32_t v)
{
    if (UValue* value = getValueByTag(tag))
        value->setValue(v);
}

// A missing value reads as 0, the same as an unticked box or an empty count.
int32_t VsOptionsEditorController::intOf(int32_t tag)
{
    UValue* value = getValueByTag(tag);
    return value ? value->getValue() : 0;
}

// ---- The skin's questions ----------------------------------------------------------------------

UValue* VsOptionsEditorController::getParameter(const char* name)
{
    // The first owner that knows the name wins: the page's own values, then the editor's, then
    // those of the disk streaming panel. A new value here therefore hides one of the same name in
    // the other two.
    if (UValue* own = VsEditorController::getParameter(name))
        return own;
    if (editor)
        if (UValue* shared = editor->getParameter(name))
            return shared;
    return diskStreaming ? diskStreaming->getParameter(name) : nullptr;
}

IController* VsOptionsEditorController::getController(const char* name)
{
    if (!name)
        return nullptr;
    // Returned without an added reference; the page keeps its own until it is destroyed.
    if (std::strcmp(name, "presets") == 0)
        return presets;
    if (std::strcmp(name, "diskStreaming") == 0)
        return diskStreaming;
    return nullptr;
}

bool VsOptionsEditorController::checkCondition(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "DiskStreaming_V2") == 0)
        return true;
    // Asks the plug-in and not the page's value, so the answer is right even before the values
    // have been refreshed.
    if (std::strcmp(name, "IsReceiveMidiCC") == 0)
        return sampler() && sampler()->receivesMidiControllers();
    return editor && editor->checkCondition(name);
}

UView* VsOptionsEditorController::createView(UIViewElement* element, UIDescription*)
{
    // One matrix at a time: while the first one exists, a second request gets no view. After the
    // view has gone, update clears the pointer and a new one can be made.
    if (!element || matrix || !element->getName().equals("midiControllers") || !sampler())
        return nullptr;
    auto* receiver = new (std::nothrow) VsMidiControllerReceiver(*sampler());
    if (!receiver)
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    matrix = makeMidiControllerMatrix(URect(r.left, r.top, r.right, r.bottom), receiver);
    if (!matrix)
        return nullptr;
    // Without this, the pointer would outlive the view, and the next redraw or learned controller
    // would use freed memory.
    watch(matrix);
    refreshValues();
    return matrix;
}

// ---- Changes ------------------------------------------------------------------------------------

void VsOptionsEditorController::update(CmObject* sender, int32_t code)
{
    // Code 2 tells that the sender is going away. The pointer is dropped before the base class
    // handles the same message, and nothing may be asked of the sender as a value.
    if (code == 2) {
        if (sender && sender == matrix)
            matrix = nullptr;
        VsEditorController::update(sender, code);
        return;
    }
    if (code == kVsProgramChanged) {
        refreshValues();
        return;
    }
    // Other senders are ignored, because tags are unique only within this page: a foreign value
    // with the same number would otherwise change an option here.
    if (auto* value = cmCast<UValue>(sender))
        if (indexOfValue(value) >= 0)
            onValue(value);
}

void VsOptionsEditorController::onValue(UValue* value)
{
    VstSampler* s = sampler();
    VstSamplerVoices* v = voices();
    // Switches and push buttons both arrive as this number. The push buttons for outputs and key
    // commands act only from 1 up, so their return to 0 has no effect.
    const int32_t n = value->getValue();
    switch (value->getTag()) {
    case kKeyActivatesSample:
        if (s)
            s->setKeyActivatesSample(n != 0);
        break;
    case kPatternFill:
        if (editor)
            editor->setPatternFill(n != 0);
        break;
    case kMoveOnlyWithShift:
        if (s)
            s->setMoveOnlyWithShift(n != 0);
        break;
    case kReceiveMidiController:
        if (s)
            s->setReceiveMidiControllers(n != 0);
        break;
    case kReceiveProgramChange:
        // The page shows "receive" while voices and setting hold "ignore", so the sense is turned
        // round: a ticked box stores 0. refreshValues turns it back.
        if (v)
            v->setIgnoreProgramChange(n == 0);
        writeSetting(kGeneral, "Ignore Midi Program Change", n == 0 ? 1 : 0);
        break;
    case kNoteOffVeloToNoteOn:
        if (v)
            v->setNoteOffVeloToNoteOn(n != 0);
        break;
    // Writes 0 for each of the listed keys, whatever the button's value; doing it twice changes
    // nothing.
    case kResetAlertMsg:
        for (const auto& key : kAlertKeys)
            writeSetting(key[0], key[1], 0);
        break;
    case kResetKeySwitchKey:
        if (v)
            v->setResetKeySwitchKey(n);
        break;
    case kShowSampleKeyboard:
        if (editor)
            editor->setShowSampleRange(n > 0);
        break;
    case kRouteToProgFx:
        writeSetting(kGeneral, "Route automatically to Prog-FX", n);
        break;
    case kMidiVolumeCurve:
        // The settings and the voicer use the same numbers, 3 for the ticked box and 1 for the
        // other, and makeValues reads them back by the same rule.
        writeSetting(kGeneral, "Midi Volume Curve", n != 0 ? 3 : 1);
        if (s && s->getVoicer())
            s->getVoicer()->postVolumeCurve(n != 0 ? 3 : 1);
        break;
    case kKnobMode:
        // A mode is stored only when the knobs accept it, so a refused one does not come back at
        // the next start. Sliders and value boxes follow the same rule.
        if (UKnob::setKnobMode(n))
            writeSetting(kGeneral, "Knob Mode", n);
        break;
    case kSliderMode:
        if (USlider::setSliderMode(n))
            writeSetting(kGeneral, "Slider Mode", n);
        break;
    case kValueBoxMode:
        if (UValueBox::setMouseMode(n))
            writeSetting(kGeneral, "ValueBox Mode", n);
        break;
    case kShowToolTips:
        writeSetting(kGeneral, "ShowToolTips", n);
        if (UController* gui = UController::getInstance())
            gui->setTooltipsEnabled(n != 0);
        break;
    case kQuality:
        if (s)
            s->setRateFactor(float(n) * 0.01f);
        break;
    case kFullQualityExport:
        if (s)
            s->setFullQualityExport(n != 0);
        break;
    case kResamplingQuality:
        // Index 3 stands for mode 4; the lower ones are passed as they are. An index outside 0 to
        // 3 changes nothing.
        if (s && n >= 0 && n <= 3)
            s->setResamplingQuality(n == 3 ? 4 : n);
        break;
    case kSmoothVolume:
        if (s)
            s->setSmoothVolume(float(n) / 1000.0f);
        break;
    case kStealKeySplit:
        if (s)
            s->setStealKeySplit(int16_t(n));
        break;
    case kStealKeyCount:
        if (s)
            s->setStealKeyCount(int16_t(n));
        break;
    case kPhysVirtMemory:
        // The field has to be set before the display is updated, as it decides between the
        // physical and the virtual figures.
        displayVirtualMemory = n == 1;
        writeSetting(kGeneral, "displayVirtualMemory", n);
        updateMemoryDisplay();
        break;
    case kVoicesAllocatedMaxReset:
        if (s && s->getVoicer())
            s->getVoicer()->postPeakReset();
        break;
    // The three counts take effect only here; editing them alone reaches no case of this switch.
    // If the editor refuses the layout, the refresh puts the counts in force back into the boxes.
    case kOutputsApply:
        if (n >= 1 && s && s->canClose() && editor &&
            !editor->configureOutputs(intOf(kOutputsMono), intOf(kOutputsStereo), intOf(kOutputs51)))
            refreshValues();
        break;
    // Asks for 4 mono, 4 stereo and 1 surround output, in the order Apply passes its boxes.
    case kOutputsReset:
        if (n >= 1 && s && s->canClose() && editor && !editor->configureOutputs(4, 4, 1))
            refreshValues();
        break;
    // Drops edited counts by reading the page again from the plug-in, which also refreshes the
    // other values it knows.
    case kOutputsCancel:
        if (n >= 1)
            refreshValues();
        break;
    case kOpenKeyCommand:
        if (n >= 1)
            if (GCommandManager* commands = GCommandManager::getGlobal())
                commands->openKeyCommandsDialog();
        break;
    case kResetMidiControllers:
        if (n != 0) {
            MidiControllerMap& map = MidiControllerMap::instance();
            // The map is one instance shared beyond this page. It is marked as changed after the
            // defaults are in, and the matrix must be redrawn because no value of the page reports
            // the new assignments.
            map.setDefaults();
            map.setDirty(true);
            redrawControllerMatrix();
        }
        break;
    case kMidiLearn:
        writeSetting("Midi", "midiLearn", n);
        if (s)
            s->setMidiLearn(n != 0);
        break;
    case kGlobalTempo:
        if (s)
            s->setGlobalTempo(value->getValueFloat());
        break;
    case kUseGlobalTempo:
        if (s)
            s->setUseGlobalTempo(n > 0);
        break;
    case kMixdown:
        // Level 4 is forced while the box is ticked, and 0 is passed when it is cleared.
        if (s)
            s->setForcedProcessLevel(n > 0 ? 4 : 0);
        break;
    default:
        break;
    }
}

// Reads the page's values from their owners. A null owner leaves its values as they are. The mouse
// modes, tooltips, routing, volume curve and learn state are not covered; they are set when the
// values are made and then by the user.
void VsOptionsEditorController::refreshValues()
{
    VstSampler* s = sampler();
    VstSamplerVoices* v = voices();
    if (s) {
        setInt(kKeyActivatesSample, s->isKeyActivatingSample() ? 1 : 0);
        setInt(kMoveOnlyWithShift, s->isMoveOnlyWithShift() ? 1 : 0);
        setInt(kReceiveMidiController, s->receivesMidiControllers() ? 1 : 0);
        setInt(kFullQualityExport, s->isFullQualityExport() ? 1 : 0);
        setInt(kUseGlobalTempo, s->usesGlobalTempo() ? 1 : 0);
    }
    if (v) {
        setInt(kNoteOffVeloToNoteOn, v->isNoteOffVeloToNoteOn() ? 1 : 0);
        setInt(kReceiveProgramChange, v->isIgnoringProgramChange() ? 0 : 1);
        setInt(kResetKeySwitchKey, v->getResetKeySwitchKey());
    }
    if (editor)
        setInt(kShowSampleKeyboard, editor->getShowSampleRange() ? 1 : 0);
    // Taken from the settings and not from the editor; without an entry the fill counts as on.
    setInt(kPatternFill, readSetting("keyzone", "PatternFill", 1) > 0 ? 1 : 0);
    if (s) {
        setInt(kQuality, int32_t(s->getRateFactor() * 100.0f));
        const int32_t index = resamplingIndexOf(s->getResamplingQuality());
        // A mode the menu has no index for leaves the shown choice unchanged.
        if (index >= 0)
            setInt(kResamplingQuality, index);
        setInt(kSmoothVolume, int32_t(s->getSmoothVolume() * 1000.0f));
        if (UValue* tempo = getValueByTag(kGlobalTempo))
            tempo->setValue(int32_t(s->getGlobalTempo()));
        setInt(kOutputsMono, s->getOutputCount(0));
        setInt(kOutputsStereo, s->getOutputCount(1));
        setInt(kOutputs51, s->getOutputCount(2));
        int32_t keySplit = 0, keyCount = 0;
        // The two numbers mean something only when the call succeeds. Otherwise the zeros above
        // must not reach the page, so the values stay.
        if (s->getVoiceStealSettings(keySplit, keyCount)) {
            setInt(kStealKeySplit, keySplit);
            setInt(kStealKeyCount, keyCount);
        }
    }
    updateMemoryDisplay();
    if (s && s->getVoicer()) {
        // Remembered together with the value, so that the next idle pass finds no difference and
        // does not set it again.
        shownPeak = s->getVoicer()->getPeakCount();
        setInt(kVoicesAllocatedMax, shownPeak);
    }
}

FString VsOptionsEditorController::memoryText(uint64_t bytes)
{
    char text[64] = {};
    formatByteSize(text, bytes);
    return FString(text);
}

void VsOptionsEditorController::updateMemoryDisplay()
{
    // One object serves the pages of all instances, and its figures are read anew on each call, so
    // nothing may rely on them between calls.
    static MemoryStatus status;
    status.update();
    // Free bytes and used share must come from the same kind of memory, so both follow the one
    // flag.
    const uint64_t bytes = displayVirtualMemory ? status.availableVirtual : status.availablePhysical;
    const float used = displayVirtualMemory ? status.virtualUsed : status.memoryLoad;
    if (auto* text = cmCast<UStringValue>(getValueByTag(kTotalMemoryFree))) {
        // The text is compared first and set only when it differs, since this runs several times a
        // second and the rounded figure often stays the same.
        const FString shown = memoryText(bytes);
        if (!text->getString().equals(shown.text()))
            text->setString(shown.text());
    }
    // The used share goes in as a normalised number: 0.5 puts the meter, which runs from 0 to 100,
    // at 50.
    if (UValue* meter = getValueByTag(kMemoryMeter))
        meter->setNormalized(used);
}

// ---- Idle, learn and the matrix ----------------------------------------------------------------

TESSEL_IDLE_PATH int32_t VsOptionsEditorController::notify(FMessage& message)
{
    if (message.isNamed("Idle")) {
        // Learned controllers are taken before the assignments are stored, so one learned in this
        // pass is stored in this pass. The answer -1 means that none is waiting.
        const int32_t learned = editor ? editor->takeLearnedController() : -1;
        if (learned != -1)
            assignLearnedController(learned);
        // An assignment made here is kept at once, not only when the last instance goes.
        if (VstSampler* s = sampler())
            s->storeControllerAssignments();
        // Each idle pass (up to 100 a second) could show the memory figures;
        // reading them costs two file reads, and they are for a person's eye:
        // four times a second, while the page shows them.
        const bool shown = editor && editor->getCurrentPageIndex() == TesselEditor::kOptionsPage;
        memoryShown = memoryShown && shown; // fresh figures as soon as the page shows
        // The steady clock does not jump when the system time is set, so the quarter of a second
        // can neither stall nor be cut short.
        if (shown)
            if (const auto now = std::chrono::steady_clock::now();
                !memoryShown || now - memoryShownAt >= std::chrono::milliseconds(250)) {
                memoryShownAt = now;
                memoryShown = true;
                updateMemoryDisplay();
            }
        if (VstSampler* s = sampler())
            if (Voicer* voicer = s->getVoicer())
                if (const int32_t peak = voicer->getPeakCount(); peak != shownPeak) {
                    // Set before the value, so any pass that follows compares with the new peak.
                    shownPeak = peak;
                    setInt(kVoicesAllocatedMax, peak);
                }
        // The panel hears it from here rather than as a receiver of its own:
        // one receiver fewer for every pass to call.
        if (diskStreaming && idleInstalled) {
            // The panel learns whether it is visible before it gets the idle message. The
            // qualified call below runs exactly that class's version, without virtual dispatch.
            diskStreaming->setShown(shown);
            diskStreaming->DiskStreamingOptionsController::notify(message);
        }
    }
    return 0;
}

// Gives the controller to the parameter of the first selected matrix row. Without a matrix, a
// selection or a parameter for the row it does nothing, and the controller is lost, as the caller
// has already taken it from the editor.
void VsOptionsEditorController::assignLearnedController(int32_t controller)
{
    if (!matrix || !matrix->isTypeOf("UMatrixView") || !sampler())
        return;
    const int32_t row = matrix->getFirstSelectedRow();
    if (row < 0)
        return;
    // A short-lived receiver, used only to turn the row into a parameter number by the same rule
    // the matrix's own receiver applies.
    VsMidiControllerReceiver receiver(*sampler());
    const int32_t parameter = receiver.mapListIndex(row);
    if (parameter < 0)
        return;
    MidiControllerMap& map = MidiControllerMap::instance();
    // Already assigned this way: the map is not marked as changed and nothing is redrawn, even if
    // the control keeps sending.
    if (map.getTarget(controller) == parameter)
        return;
    map.assign(parameter, controller);
    map.setDirty(true);
    redrawControllerMatrix();
}

void VsOptionsEditorController::redrawControllerMatrix()
{
    if (!matrix)
        return;
    // Only marks the area; the window then redraws it at once. A matrix not yet in a window is
    // left marked.
    matrix->invalidate();
    if (UWindow* window = matrix->getWindow())
        window->redrawInvalid(false);
}

bool VsOptionsEditorController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    if (!entry)
        return true;
    MidiControllerMap& map = MidiControllerMap::instance();
    if (action == kApply) {
        // The cast gives null for an empty entry or an object of another kind, and the map then
        // stays as it is.
        if (auto* stored = dynamic_cast<VsMidiControllerPreset*>(entry->getObject())) {
            map.loadFrom(*stored);
            map.setDirty(true);
            redrawControllerMatrix();
        }
    } else if (action == kStore) {
        if (auto* preset = new (std::nothrow) VsMidiControllerPreset) {
            // The map is copied into the preset before the entry gets it. The preset is not
            // released here, and when it cannot be allocated the entry keeps its old content.
            map.saveTo(*preset);
            entry->setObject(preset);
        }
    }
    return true;
}

// The flag is set only when the page was really added. Besides steering the destructor, it lets
// notify pass idle messages on to the disk streaming panel.
void VsOptionsEditorController::installIdleTimer()
{
    if (UController* gui = UController::getInstance()) {
        gui->addIdleReceiver(this);
        idleInstalled = true;
    }
}

void VsOptionsEditorController::removeIdleTimer()
{
    if (UController* gui = UController::getInstance())
        gui->removeIdleReceiver(this);
    // Cleared even when the GUI controller is already gone, so the destructor does not try a
    // second time.
    idleInstalled = false;
}
