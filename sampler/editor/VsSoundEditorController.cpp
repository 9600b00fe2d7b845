/*
 * Shows the edited zone's envelopes, filter, play mode, voice, legato and send settings as editor
 * values and writes the user's changes back to the zone and its program. updateFromZone and
 * showZoneSettings carry data from the zone to the values; update and onValue carry it the other
 * way, and the showingZone flag keeps the first path from triggering the second. Envelope edits go
 * through onEnvelopeEdited, which copies the envelope to further zones and reports changed
 * parameters to the host. The sampler's select edit mode is shared state, so code that changes it
 * for a copy saves it first and restores it afterwards.
 */
#include "sampler/editor/VsSoundEditorController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/editor/StepEnvelopeEditor.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsSyncValue.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Zone parameters the page writes.
constexpr int32_t kFilterTypeParameter = 11;
constexpr int32_t kFilterDbParameter = 12;
constexpr int32_t kVoiceGroupParameter = 20;
constexpr int32_t kRawPlayParameter = 23;
constexpr int32_t kFilterVendorParameter = 211;
constexpr int32_t kControllerInReleaseParameter = 233;

// The envelopes' parameters: filter, amplifier.
constexpr int32_t kAttack[2] = {138, 154};
// Decay is the second duration of the envelope, one past attack, which shares its number with the
// first duration. Sustain and release have numbers of their own outside the point tables and are
// mapped to a point's parameter in hostUpdate.
constexpr int32_t kDecay[2] = {139, 155};
// Durations, levels and curves come in runs of eight: the filter envelope owns 138 to 145, 146 to
// 153 and 194 to 201, the amplifier 154 to 161, 162 to 169 and 202 to 209.
constexpr int32_t kFirstDuration[2] = {138, 154};
constexpr int32_t kFirstLevel[2] = {146, 162};
constexpr int32_t kFirstCurve[2] = {194, 202};
constexpr int32_t kSustain[2] = {241, 239};
constexpr int32_t kRelease[2] = {242, 240};

// The "~-~" entries are separators. They count in menu positions but not in the values onValue
// receives: "Vintage LP 12dB" sits at position 6 and has the value 5. Inserting or moving an entry
// shifts the numbers used in showZoneSettings and onValue.
const char* const kFilterTypes[] = {"LowPass 12dB",    "LowPass 24dB",    "HighPass",        "BandPass",
                                    "Notch",           "~-~",             "Vintage LP 12dB", "Vintage LP 24dB",
                                    "Vintage HP 12dB", "Vintage HP 24dB", "Vintage BandPass", "Vintage Notch"};
const char* const kPlayModes[] = {"Normal",
                                  "Play Raw",
                                  "Drum Mode",
                                  "~-~",
                                  "Enable Controller in Release",
                                  "~-~",
                                  "Group: First In First Out",
                                  "Group: Steal Lowest Amplitude",
                                  "~-~",
                                  "Legato: From Range Start"};
// The play mode items' menu positions (separators counted).
constexpr int32_t kControllerInReleasePosition = 4;
constexpr int32_t kFirstInFirstOutPosition = 6;
constexpr int32_t kStealLowestPosition = 7;
constexpr int32_t kLegatoFromStartPosition = 9;
constexpr int32_t kOneShotLoopMode = 3;

const char* const kFillPoints[] = {"2", "4", "8", "16", nullptr};
// Runs parallel to kFillPoints, entry for entry, since the chosen text's index picks the count
// here.
constexpr int32_t kFillCounts[] = {2, 4, 8, 16};

// Maps 0 to maximum onto 0 to 1, and intOf reverses it. Voice group index 3 of 15 becomes 0.2 and
// comes back as 3; an empty range gives 0.
float normalizedOf(int32_t n, int32_t maximum) { return maximum > 0 ? float(n) / float(maximum) : 0.0f; }
int32_t intOf(float x, int32_t maximum)
{
    // NaN and infinity have to be caught before rounding, because std::lround has no defined
    // result for them.
    if (!std::isfinite(x))
        return 0;
    // Rounds to the nearest step instead of truncating, so a quotient a little below a whole step,
    // such as 2.9999, still gives 3.
    return std::clamp(int32_t(std::lround(double(x) * maximum)), 0, maximum);
}

void checkAt(UMenu* menu, int32_t position, bool on)
{
    if (UMenuItem* item = menu ? menu->getItemAtPosition(position) : nullptr)
        item->setChecked(on);
}

} // namespace

VsSoundEditorController::VsSoundEditorController(TesselEditor* owner) : VsEditorController(owner)
{
    // The values have to exist before updateFromZone, which looks them up by tag and writes the
    // zone's state into them.
    registerValues();
    presets = new (std::nothrow) CPresetController(PresetTable::instance(), kEnvelopePresets, this, 0);
    updateFromZone();
}

VsSoundEditorController::VsSoundEditorController(const VsSoundEditorController& other)
    : VsEditorController(other), IPresetCallback(other), activator(other.activator), presets(other.presets),
      currentEnvelope(other.currentEnvelope), fxGroup(other.fxGroup), envGroup(other.envGroup),
      soundGroup(other.soundGroup), modulationGroup(other.modulationGroup), filterMenu(other.filterMenu),
      playModeMenu(other.playModeMenu), showDCXEnvelope(other.showDCXEnvelope), stepDenom(other.stepDenom),
      gridDenom(other.gridDenom)
{
    // The copy points to the same preset controller and radio groups, so it takes one reference on
    // each. The destructor releases the same five objects, and the two lists must stay in step.
    for (CmObject* shared : {static_cast<CmObject*>(presets), static_cast<CmObject*>(fxGroup),
                             static_cast<CmObject*>(envGroup), static_cast<CmObject*>(soundGroup),
                             static_cast<CmObject*>(modulationGroup)})
        if (shared)
            shared->addReference();
}

VsSoundEditorController::~VsSoundEditorController()
{
    // Gives back the references taken by the constructor or the copy constructor; an entry is null
    // when its allocation failed.
    for (CmObject* shared : {static_cast<CmObject*>(presets), static_cast<CmObject*>(fxGroup),
                             static_cast<CmObject*>(envGroup), static_cast<CmObject*>(soundGroup),
                             static_cast<CmObject*>(modulationGroup)})
        if (shared)
            shared->release();
    detachViews();
    // The sample display is freed through the destroy function of the peak source, and stays
    // untouched when the source supplies none.
    if (sampleDisplay && peakSource().destroy)
        peakSource().destroy(sampleDisplay);
    rememberSamplePath(nullptr);
}

void VsSoundEditorController::registerValues()
{
    auto onOff = [this](int32_t tag, const char* name) { return addValue(this, tag, name); };
    auto group = [&onOff](URadioValueGroup*& into, std::initializer_list<std::pair<int32_t, const char*>> members,
                                const char* on) {
        // A failed allocation leaves the group null. The values are still registered under their
        // names, they are just not tied together.
        into = new (std::nothrow) URadioValueGroup;
        int32_t position = 0;
        for (const auto& [tag, name] : members) {
            UValue* v = onOff(tag, name);
            if (!v)
                continue;
            if (into)
                into->addValue(v, nullptr);
            // The member whose name equals `on` starts switched on, and the group's index is set
            // to that member's position. For soundGroup that is "showEnvelope" at position 0, for
            // fxGroup "showProgramFX" at position 1.
            if (std::strcmp(name, on) == 0) {
                v->setValue(1);
                // The group hears of it later; its selection is right at once.
                if (into && into->getIndexValue())
                    into->getIndexValue()->setValue(position);
            }
            // Reached only for values that were really added, so position matches the order inside
            // the group.
            ++position;
        }
    };
    group(modulationGroup, {{kViewSwitch, "showModulation"}, {kViewSwitch, "showCondTrig"}, {kViewSwitch, "showAlternate"}},
          "showModulation");
    group(soundGroup, {{kViewSwitch, "showEnvelope"}, {kViewSwitch, "showModulationFrame"}, {kViewSwitch, "showFX"}},
          "showEnvelope");
    group(envGroup, {{kViewSwitch, "showDCXEnvelope"}, {kShowStepEnvelope, "showStepEnvelope"}}, "showDCXEnvelope");
    showDCXEnvelope = getValue("showDCXEnvelope");
    group(fxGroup, {{kViewSwitch, "showInsertFX"}, {kViewSwitch, "showProgramFX"}, {kViewSwitch, "showSendFX"}},
          "showProgramFX");

    // Collects the values that make sense only with a zone; the activator later switches them
    // together. The view switches and the two envelope selectors are left out, so they don't
    // depend on a zone being there.
    std::vector<UValue*> zoneValues;
    auto keep = [&](UValue* v) {
        if (v)
            zoneValues.push_back(v);
        return v;
    };
    keep(addIntValue(this, kStepPoints, "stepPoints", 2, StepEnvelope::kMaxSteps));
    keep(onOff(kStepSnap, "stepSnap"));
    keep(onOff(kStepAbs, "stepAbs"));
    keep(onOff(kStepSync, "stepSync"));
    keep(onOff(kStepTriplet, "stepTriplet"));
    stepDenom = new VsSyncValue(256);
    keep(addExistingValue(this, kStepDenom, "stepDenom", stepDenom));
    if (UValue* freq = keep(addFloatValue(this, kStepFreq, "stepFreq", 0.01f, 30.0f, 1.0f)))
        if (auto* f = cmCast<UFloatValue>(freq))
            f->setPrecision(2);
    keep(onOff(kMpeSync, "mpeSync"));
    gridDenom = new VsSyncValue(256);
    keep(addExistingValue(this, kMpeGridDenom, "mpeGridDenom", gridDenom));
    keep(onOff(kMpeTriplet, "mpeTriplet"));
    keep(onOff(kMpeLoop, "mpeLoop"));
    keep(onOff(kMpeEditMode, "mpeEditMode"));
    keep(onOff(kMpeFill, "mpeFill"));
    keep(addExistingValue(this, kMpeFillPoints, "mpeFillPoints", new UStringListValue(kFillPoints)));
    if (UValue* vca = onOff(kVcaSelect, "vcaSelect"))
        vca->setValue(1);
    onOff(kVcfSelect, "vcfSelect");
    filterMenu = makeTextMenu(kFilterTypes, int32_t(std::size(kFilterTypes)));
    keep(addExistingValue(this, kFilterType, "filterType", new VsMenuValue(filterMenu, true)));
    keep(addIntDefValue(this, kVoiceGroup, "voiceGroup", 1, 16, 1));
    playModeMenu = makeTextMenu(kPlayModes, int32_t(std::size(kPlayModes)));
    keep(addExistingValue(this, kPlayMode, "playMode", new VsMenuValue(playModeMenu, true)));
    for (int32_t i = 0; i < 4; ++i) {
        char name[16] = "sendLevel1";
        name[9] = char('1' + i);
        keep(addIntDefValue(this, kSendLevel1 + i, name, 0, 100, 0));
    }
    keep(onOff(kLegato, "legato"));
    keep(addIntValue(this, kOverlapCounter, "overlapCounter", 0, 16));
    // From here on, setActive in updateFromZone enables or disables the whole collection with one
    // call.
    for (UValue* v : zoneValues)
        activator.addValue(v);
    // The menus are held by their values.
    if (filterMenu)
        filterMenu->release();
    if (playModeMenu)
        playModeMenu->release();
}

// ---- Neighbours ----------------------------------------------------------------------------

VstSampler* VsSoundEditorController::sampler() const { return editor ? editor->getSampler() : nullptr; }

VstSample* VsSoundEditorController::editedZone() const
{
    VstSampler* s = sampler();
    return s ? s->getEditSample() : nullptr;
}

VstSamplerPatch* VsSoundEditorController::editedPatch() const
{
    VstSampler* s = sampler();
    return s ? s->getEditPatch() : nullptr;
}

void VsSoundEditorController::set(int32_t tag, int32_t v)
{
    if (UValue* target = getValueByTag(tag))
        target->setValue(v);
}

// True when the multi-point view is switched off. If its value could not be created the answer is
// false, so the page falls back to the multi-point envelope.
bool VsSoundEditorController::stepEnvelopeShown() { return showDCXEnvelope && showDCXEnvelope->getValue() == 0; }

// Decides whether an edit is limited to the selected zones. A missing "SelectEditMode" parameter
// counts as limited, which is the narrower choice.
bool VsSoundEditorController::selectedOnly()
{
    UValue* mode = editor ? editor->getParameter("SelectEditMode") : nullptr;
    return !mode || mode->getValue() == 1;
}

// Index 1 is the amplifier envelope; any other index, and a missing envelope editor, gives the
// filter envelope. The result is null without a zone, so a non-null envelope implies a non-null
// zone for callers.
MultiPointEnvelope* VsSoundEditorController::currentEnvelopeOf(VstSample* zone)
{
    if (!zone)
        return nullptr;
    return envelopeEditor && envelopeEditor->getCurrentEnvelope() == 1 ? zone->ampEnvelope : zone->filterEnvelope;
}

// ---- The skin's questions ------------------------------------------------------------------

UValue* VsSoundEditorController::getParameter(const char* name)
{
    // The four group names answer with the group's index value, which selects a view by its
    // position. Any other name, or a group that could not be made, falls through to the registered
    // values.
    if (!name)
        return nullptr;
    const std::pair<const char*, URadioValueGroup*> groups[] = {{"selectModulationView", modulationGroup},
                                                                {"selectSoundView", soundGroup},
                                                                {"selectFxView", fxGroup},
                                                                {"selectEnvView", envGroup}};
    for (const auto& [groupName, group] : groups)
        if (std::strcmp(name, groupName) == 0 && group && group->getIndexValue())
            return group->getIndexValue();
    return getValue(name);
}

bool VsSoundEditorController::checkCondition(const char* name) { return editor && editor->checkCondition(name); }

IController* VsSoundEditorController::getController(const char* name)
{
    if (name && std::strcmp(name, "presets") == 0)
        return presets;
    return editor ? editor->getController(name) : nullptr;
}

// Returns 1 for a message handled here and 0 for one it doesn't know. A handled message returns 1
// even when the editor view it concerns is absent.
int32_t VsSoundEditorController::notify(FMessage& message)
{
    if (message.isNamed("updateZoneSettings")) {
        showZoneSettings();
        return 1;
    }
    if (message.isNamed("updateEnvelopes")) {
        if (envelopeEditor)
            envelopeEditor->setDirty(true);
        return 1;
    }
    if (message.isNamed("Select Envelope")) {
        // The index is stored before the refresh, so the selection buttons updated below follow
        // the envelope that was just picked.
        if (envelopeEditor)
            currentEnvelope = envelopeEditor->getCurrentEnvelope();
        updateFromZone();
        updateEnvelopeSelection();
        return 1;
    }
    if (message.isNamed("Grid Changed")) {
        if (gridDenom)
            gridDenom->setDenominator(envelopeEditor ? envelopeEditor->getGrid().denominator : 1);
        return 1;
    }
    return 0;
}

// ---- Reading the zone ----------------------------------------------------------------------

void VsSoundEditorController::updateFromZone()
{
    // Refreshes the whole page and also runs without a zone: the peaks are asked for with null,
    // the zone values are deactivated, and the values fall back to fixed defaults such as 16
    // steps.
    VstSample* zone = editedZone();
    loadPeaks(zone);
    activator.setActive(zone != nullptr);
    if (envelopeEditor) {
        // Slot 0 is the filter and slot 1 the amplifier, the same order as getCurrentEnvelope and
        // the parameter tables. The slots point into the zone, so they have to be replaced
        // whenever the edited zone changes.
        envelopeEditor->envelopes[0] = zone ? zone->filterEnvelope : nullptr;
        envelopeEditor->envelopes[1] = zone ? zone->ampEnvelope : nullptr;
        envelopeEditor->setEnvelope(envelopeEditor->envelopes[envelopeEditor->getCurrentEnvelope() == 1 ? 1 : 0]);
        envelopeEditor->invalidate();
        envelopeEditor->setDirty(true);
    }
    // Without an envelope editor no envelope counts as current, so the sync, triplet and loop
    // buttons show off even if the zone's filter envelope has those flags.
    MultiPointEnvelope* current = envelopeEditor ? currentEnvelopeOf(zone) : nullptr;
    const int32_t flags = current ? current->getFlags() : 0;
    set(kMpeSync, (flags & MultiPointEnvelope::kFlagSync) ? 1 : 0);
    set(kMpeTriplet, (flags & MultiPointEnvelope::kFlagTriplet) ? 1 : 0);
    set(kMpeLoop, (flags & MultiPointEnvelope::kFlagLoop) ? 1 : 0);
    if (gridDenom)
        gridDenom->setValue(envelopeEditor ? VsSyncValue::indexOfDenominator(envelopeEditor->getGrid().denominator) : 0);
    // The editor keeps the mode the value gave it.
    if (!envelopeEditor)
        set(kMpeEditMode, 0);

    StepEnvelope* steps = zone ? zone->stepEnvelope : nullptr;
    if (stepEditor) {
        stepEditor->setEnvelope(steps);
        stepEditor->invalidate();
        stepEditor->setDirty(true);
    }
    set(kStepPoints, steps ? std::clamp(steps->stepCount, 2, StepEnvelope::kMaxSteps) : 16);
    set(kStepAbs, steps && (steps->mode & StepEnvelope::kModeAbsolute) ? 1 : 0);
    set(kStepSync, steps && (steps->mode & StepEnvelope::kModeSync) ? 1 : 0);
    set(kStepTriplet, steps && (steps->mode & StepEnvelope::kModeTriplet) ? 1 : 0);
    if (UValue* freq = getValueByTag(kStepFreq)) {
        // The envelope stores its frequency as a fraction from 0 to 1, which is spread linearly
        // over 0.01 to 30: 0 shows 0.01, 0.5 shows 15.005 and 1 shows 30. A non-finite fraction
        // counts as 0.
        const double r = steps && std::isfinite(steps->frequency) ? std::clamp(steps->frequency, 0.0, 1.0) : 0.0;
        freq->setValueFloat(float(r * 29.99 + 0.01), true);
    }
    if (stepDenom)
        stepDenom->setValue(steps ? VsSyncValue::indexOfDenominator(steps->denominator) : 0);
    showZoneSettings();
}

void VsSoundEditorController::showZoneSettings()
{
    // Shown from the edit zone, never written back: that would tell the host
    // of a change nobody made and, with more zones selected, copy the edit
    // zone's settings onto them all.
    const bool wasShowing = std::exchange(showingZone, true);
    VstSample* zone = editedZone();
    int32_t filterItem = 0;
    if (zone) {
        set(kVoiceGroup, intOf(zone->getParameter(kVoiceGroupParameter), 15) + 1);
        // The vendor parameter has the steps 0, 1 and 2, stored as 0, 0.5 and 1. Step 1 marks the
        // vintage filters.
        const bool vintage = intOf(zone->getParameter(kFilterVendorParameter), 2) == 1;
        const bool steep = zone->getParameter(kFilterDbParameter) >= 0.5f;
        // Turns type, slope and vendor into the item value without separators, the reverse of the
        // kFilterType case in onValue. Type 1 with a steep vintage filter gives 8, "Vintage HP
        // 24dB". Slope is ignored where the menu offers no choice of it, and an unknown type shows
        // item 0.
        switch (loadShared(zone->filterType)) {
        case 0: filterItem = vintage ? (steep ? 6 : 5) : (steep ? 1 : 0); break;
        case 1: filterItem = vintage ? (steep ? 8 : 7) : 2; break;
        case 2: filterItem = vintage ? 9 : 3; break;
        case 3: filterItem = vintage ? 10 : 4; break;
        default: break;
        }
    }
    if (UValue* type = getValueByTag(kFilterType)) {
        type->setValue(filterItem);
        type->changed();
    }
    set(kLegato, zone && zone->legato > 0 ? 1 : 0);
    set(kOverlapCounter, zone ? std::clamp(zone->keyVoiceLimit, 0, 16) : 0);
    for (int32_t i = 0; i < 4; ++i)
        if (UValue* send = getValueByTag(kSendLevel1 + i)) {
            // The stored level is limited to 0 to 1 before it is shown, and a non-finite one shows
            // as 0.
            const float level = zone ? zone->getSendLevel(i) : 0.0f;
            send->setNormalized(std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f);
        }
    // Has to run while showingZone is set, because it also sets and announces a value of the page.
    updatePlayModeMenu();
    // Restores the earlier state rather than plain false, so a nested call can't lift the guard of
    // the call around it.
    showingZone = wasShowing;
}

void VsSoundEditorController::updatePlayModeMenu()
{
    UValue* mode = getValueByTag(kPlayMode);
    VstSample* zone = editedZone();
    int32_t item = 0;
    if (zone) {
        // Drum Mode is raw play plus a one-shot first loop. It has to be tested before plain raw
        // play, because a drum zone has raw play on too and would otherwise show as item 1.
        if ((zone->flagsNow() & VstSampleParameters::kRawPlay) && zone->loops[0].mode == kOneShotLoopMode)
            item = 2;
        else if (zone->getParameter(kRawPlayParameter) != 0.0f)
            item = 1;
    }
    // Items 0 to 2 come before the first separator, so here the value and the menu position are
    // the same number.
    if (UMenuItem* radio = playModeMenu ? playModeMenu->getItemAtPosition(item) : nullptr)
        radio->checkExclusive();
    // The value goes back to the radio item 0 to 2. After a toggle such as item 3 it therefore
    // shows the play mode again and not the toggle that was clicked.
    if (mode)
        mode->setValue(item);
    if (zone) {
        checkAt(playModeMenu, kControllerInReleasePosition, zone->getParameter(kControllerInReleaseParameter) != 0.0f);
        // The steal mode belongs to the voice group in the program, so this mark can change when
        // the zone moves to another group.
        const bool steal = stealModeOf(zone) == 1;
        checkAt(playModeMenu, steal ? kStealLowestPosition : kFirstInFirstOutPosition, true);
        // Legato is 0 for off, 1 for plain legato and 2 for legato from the range start; only 2
        // sets this mark.
        checkAt(playModeMenu, kLegatoFromStartPosition, zone->legato == 2);
    }
    if (mode)
        mode->changed();
}

void VsSoundEditorController::updateEnvelopeSelection()
{
    // While the step envelope is shown, both selectors are off. Otherwise exactly the one for the
    // current index is on, 1 for the amplifier and 0 for the filter.
    const int32_t index = getCurrentEnvelope();
    const bool shown = envelopeEditor && showDCXEnvelope && showDCXEnvelope->getValue() != 0;
    set(kVcaSelect, shown && index == 1 ? 1 : 0);
    set(kVcfSelect, shown && index == 0 ? 1 : 0);
}

// ---- Reacting to values --------------------------------------------------------------------

void VsSoundEditorController::update(CmObject* sender, int32_t code)
{
    updatePage(sender, code, presets, [this] { updateFromZone(); }, [this](UValue* value) { onValue(value); });
}

// Changes a mode of the sampler itself, not of this page. Callers read isSelectEditMode first and
// put it back when their copy is done.
void VsSoundEditorController::setSelectedOnly(bool on)
{
    if (VstSampler* s = sampler())
        s->setSelectEditMode(on);
}

void VsSoundEditorController::onValue(UValue* changed)
{
    VstSampler* s = sampler();
    VstSamplerPatch* patch = editedPatch();
    VstSample* zone = editedZone();
    const int32_t tag = changed->getTag();
    const int32_t v = changed->getValue();
    // Tags up to 219 act on the zone and are dropped when there is none; higher tags pass without
    // one, so their cases must cope with a null zone. Changes that arrive while showZoneSettings
    // fills the page are dropped as well.
    if (!s || (!zone && tag <= 219) || showingZone)
        return;
    const bool limited = selectedOnly();
    MultiPointEnvelope* envelope = currentEnvelopeOf(zone);
    StepEnvelope* steps = zone ? zone->stepEnvelope : nullptr;

    // The step cases change only the edited zone's envelope. The block after the second switch
    // then copies the result to other zones.
    switch (tag) {
    case kStepPoints:
        if (steps)
            steps->setStepCount(v);
        break;
    case kStepSnap:
        if (stepEditor)
            stepEditor->setSnap(v != 0);
        break;
    case kStepAbs:
    case kStepSync:
        if (steps) {
            const int32_t bit = tag == kStepAbs ? StepEnvelope::kModeAbsolute : StepEnvelope::kModeSync;
            steps->mode = v ? (steps->mode | bit) : (steps->mode & ~bit);
        }
        break;
    case kStepTriplet:
        // Switching triplet on also switches sync on, while switching it off leaves sync as it is.
        // The multi-point triplet flag follows the same rule.
        if (steps)
            steps->mode = v ? (steps->mode | StepEnvelope::kModeSync | StepEnvelope::kModeTriplet)
                            : (steps->mode & ~StepEnvelope::kModeTriplet);
        break;
    case kStepFreq:
        if (steps) {
            // Takes the normalized position, not the shown frequency, because the envelope stores
            // the fraction that updateFromZone expands.
            const float r = changed->getNormalized();
            steps->frequency = std::isfinite(r) ? std::clamp(double(r), 0.0, 1.0) : 0.0;
        }
        break;
    case kStepDenom:
        if (steps && stepDenom)
            steps->setDenominator(stepDenom->getDenominator());
        break;
    default: break;
    }
    switch (tag) {
    case kMpeSync:
        if (envelope)
            envelope->setFlags(v ? (envelope->getFlags() | MultiPointEnvelope::kFlagSync)
                                 : (envelope->getFlags() & ~MultiPointEnvelope::kFlagSync));
        break;
    case kMpeTriplet:
        if (envelope)
            envelope->setFlags(v ? (envelope->getFlags() | MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagTriplet)
                                 : (envelope->getFlags() & ~MultiPointEnvelope::kFlagTriplet));
        break;
    case kMpeLoop:
        if (!envelope)
            break;
        // A loop needs a sustain index of at least 2. With index 1 the button goes back to off,
        // and the return skips the copy to other zones because nothing has changed.
        if (v && envelope->getSustainIndex() < 2) {
            changed->setValue(0);
            return;
        }
        envelope->setFlags(v ? (envelope->getFlags() | MultiPointEnvelope::kFlagLoop)
                             : (envelope->getFlags() & ~MultiPointEnvelope::kFlagLoop));
        break;
    case kMpeFill:
        // Acts on the press only. The index of the chosen text picks the count, so index 2 fills
        // with 8 points; the clamp keeps the index inside the four-entry table.
        if (v && envelopeEditor)
            envelopeEditor->fillPoints(kFillCounts[std::clamp(getIntValueOf(kMpeFillPoints), 0, 3)]);
        syncZoomControl();
        break;
    case kMpeGridDenom:
        if (envelopeEditor && gridDenom) {
            envelopeEditor->setGridDenominator(gridDenom->getDenominator());
            // Reads the denominator back from the grid, so the value shows what the editor really
            // holds after the request.
            gridDenom->setValue(VsSyncValue::indexOfDenominator(envelopeEditor->getGrid().denominator));
            syncZoomControl();
        }
        break;
    case kMpeEditMode:
        if (envelopeEditor)
            envelopeEditor->setEditMode(v);
        break;
    case kFilterType: {
        // Splits the item value into three zone parameters. For 8, "Vintage HP 24dB", the type is
        // 1, written as 1/3, the slope is 1 and the vendor is 0.5. Values above 4 are the vintage
        // filters; the separator has no value of its own.
        const int32_t type = (v == 2 || v == 7 || v == 8) ? 1 : (v == 3 || v == 9) ? 2 : (v == 4 || v == 10) ? 3 : 0;
        s->setZoneParameter(kFilterTypeParameter, normalizedOf(type, 3), false);
        if (v > 4) {
            s->setZoneParameter(kFilterDbParameter, (v == 6 || v == 8) ? 1.0f : 0.0f, false);
            s->setZoneParameter(kFilterVendorParameter, normalizedOf(1, 2), false);
        } else {
            s->setZoneParameter(kFilterDbParameter, v == 1 ? 1.0f : 0.0f, false);
            s->setZoneParameter(kFilterVendorParameter, normalizedOf(0, 2), false);
        }
        break;
    }
    case kPlayMode: {
        // The sampler's mode is switched for the calls below and restored after the inner switch,
        // so each case has to leave by break and not by return.
        const bool savedMode = s->isSelectEditMode();
        setSelectedOnly(limited);
        // Raw play and one-shot together encode the first three modes: both off is Normal, raw
        // alone is Play Raw, both on is Drum Mode. updatePlayModeMenu reads the same combination
        // back.
        switch (v) {
        case 0:
            s->setZoneParameter(kRawPlayParameter, 0.0f, false);
            s->setOneShotOnSelected(patch, false);
            break;
        case 1:
            s->setOneShotOnSelected(patch, false);
            s->setZoneParameter(kRawPlayParameter, 1.0f, false);
            break;
        case 2:
            s->setZoneParameter(kRawPlayParameter, 1.0f, false);
            s->setOneShotOnSelected(patch, true);
            break;
        case 3:
            // Toggles from the edited zone's state, and that zone alone decides the new value.
            s->setZoneParameter(kControllerInReleaseParameter,
                                zone->getParameter(kControllerInReleaseParameter) == 0.0f ? 1.0f : 0.0f, false);
            break;
        case 4:
        // Values 4 and 5 become steal modes 0, first in first out, and 1, steal the lowest
        // amplitude.
        case 5: setStealModeOf(zone, v - 4); break;
        case 6:
            // Swaps between legato 1 and 2. With legato off the item does nothing, so it can't
            // switch legato on by itself.
            if (zone->legato > 0 && patch)
                patch->setLegatoOfZones(zone->legato == 1 ? 2 : 1, limited);
            break;
        default: break;
        }
        setSelectedOnly(savedMode);
        updatePlayModeMenu();
        break;
    }
    case kVoiceGroup:
        // The shown groups 1 to 16 are stored as 0 to 15 over 15: group 4 becomes 3/15 = 0.2,
        // which showZoneSettings turns back into 4.
        s->setZoneParameter(kVoiceGroupParameter, normalizedOf(std::clamp(v - 1, 0, 15), 15), false);
        updatePlayModeMenu();
        if (UValue* voices = editor ? editor->getParameter("param:Voices") : nullptr)
            voices->changed();
        break;
    case kLegato:
        // Switching legato on sets mode 1, even if the zones were at 2 before; the range start
        // variant is chosen again from the play mode menu.
        if (patch)
            patch->setLegatoOfZones(v ? 1 : 0, limited);
        updatePlayModeMenu();
        break;
    case kOverlapCounter:
        if (patch)
            patch->setOverlapCounterOfZones(v, limited);
        break;
    case kSendLevel1:
    case kSendLevel1 + 1:
    case kSendLevel1 + 2:
    case kSendLevel1 + 3:
        if (patch) {
            const float level = changed->getNormalized();
            patch->setSendLevelOfZones(tag - kSendLevel1, std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f,
                                       limited);
            s->updateEffectFlags();
        }
        break;
    case kVcaSelect:
    case kVcfSelect:
        // The preset list follows the envelope kind being edited. Its section is changed only when
        // it differs, so an unneeded reload is avoided.
        if (presets && presets->getList() && presets->getList()->getSection() != kEnvelopePresets)
            presets->setSection(kEnvelopePresets);
        // A selector can't be switched off by clicking it again: it is put back to on and the
        // envelope stays selected.
        if (!v) {
            changed->setValue(1);
            break;
        }
        if (showDCXEnvelope)
            showDCXEnvelope->updateValue(1);
        currentEnvelope = tag == kVcaSelect ? 1 : 0;
        if (envelopeEditor)
            envelopeEditor->selectEnvelope(currentEnvelope);
        updateEnvelopeSelection();
        break;
    case kShowStepEnvelope:
        if (presets && presets->getList() && presets->getList()->getSection() != kStepPresets)
            presets->setSection(kStepPresets);
        if (showDCXEnvelope && v)
            showDCXEnvelope->setValue(0);
        updateEnvelopeSelection();
        if (!v)
            changed->setValue(1);
        break;
    case kViewSwitch:
        // View switches act as radio buttons, so switching one off puts it back on. The active
        // view is left by choosing another one.
        if (!v)
            changed->setValue(1);
        else if (changed == showDCXEnvelope && presets && presets->getList() &&
                 presets->getList()->getSection() != kEnvelopePresets) {
            presets->setSection(kEnvelopePresets);
            updateEnvelopeSelection();
        }
        break;
    default: break;
    }

    // Copies the edited step envelope to the other zones, with the mode set from the page's choice
    // for this one call.
    if (tag >= kStepPoints && tag <= kStepDenom && steps) {
        const bool savedMode = s->isSelectEditMode();
        setSelectedOnly(limited);
        s->copyStepEnvelopeToSelected(steps);
        setSelectedOnly(savedMode);
    }
    // Covers the multi-point envelope's tags up to the fill button. The zone is read without a
    // check because a non-null envelope can only have come from one.
    if (tag >= 200 && tag <= kMpeFill && envelope) {
        const bool savedMode = s->isSelectEditMode();
        setSelectedOnly(limited);
        s->copyEnvelopeToSelected(envelope, envelope == zone->ampEnvelope ? 1 : 0);
        setSelectedOnly(savedMode);
        if (envelopeEditor)
            envelopeEditor->setDirty(true);
    }
}

int32_t VsSoundEditorController::stealModeOf(VstSample* zone) const
{
    // The steal mode is kept by the program per voice group and is reached through the zone's
    // owner. A zone without an owner, or with a program of another type, reports mode 1.
    auto* program = zone && zone->owner ? dynamic_cast<VstSamplerPatch*>(zone->owner->getProgram()) : nullptr;
    return program ? program->getStealModeNow(zone->voiceGroup) : 1;
}

void VsSoundEditorController::setStealModeOf(VstSample* zone, int32_t mode)
{
    // Sets the mode for the zone's whole voice group, so other zones in that group are affected
    // too. Without a program nothing happens.
    if (auto* program = zone && zone->owner ? dynamic_cast<VstSamplerPatch*>(zone->owner->getProgram()) : nullptr)
        program->setStealMode(zone->voiceGroup, mode);
}

// ---- Host edits ----------------------------------------------------------------------------

// The host hears an edit under the index of the parameter that changes: a
// sustain or release alias under its point's.
int32_t VsSoundEditorController::hostIndexOfEdit(int32_t parameter)
{
    VstSampler* s = sampler();
    // Gives -1 without a sampler or an edited zone; hostUpdate reports only indexes from 0 up.
    return s && editedZone() ? s->getZoneHostIndex(parameter) : -1;
}

void VsSoundEditorController::beginParameterEdit(int32_t parameter)
{
    if (VstSampler* s = sampler())
        s->beginZoneParameterEdit(parameter);
}

void VsSoundEditorController::endParameterEdit(int32_t parameter)
{
    if (VstSampler* s = sampler())
        s->endZoneParameterEdit(parameter);
}

void VsSoundEditorController::hostUpdate(int32_t parameter)
{
    VstSampler* s = sampler();
    VstSample* zone = editedZone();
    if (!s || !zone)
        return;
    const int32_t index = hostIndexOfEdit(parameter);
    // The host gets the value of the point's parameter, matching the index it is reported under,
    // while the zone parameter below is written under its own number. During a relative edit the
    // host report is skipped.
    if (index >= 0 && !s->isRelativeEditActive())
        s->setParameterAutomated(index, zone->getParameter(zone->pointParameterOf(parameter)));
    s->setZoneParameter(parameter, zone->getParameter(parameter));
}

namespace {
// Slot k of an envelope's host-visible values: durations, then levels, then curves.
int32_t gestureParameter(int32_t index, int32_t slot)
{
    // Slots 0 to 7 are durations, 8 to 15 levels and 16 to 23 curves. Slot 10 of the amplifier is
    // 162 + 2 = 164, slot 17 of the filter 194 + 1 = 195.
    return slot < 8 ? kFirstDuration[index] + slot : slot < 16 ? kFirstLevel[index] + slot - 8
                                                               : kFirstCurve[index] + slot - 16;
}
} // namespace

void VsSoundEditorController::takeGestureValues(VstSample* zone, int32_t index)
{
    // Records the values at the start of a drag. bracketChangedValues compares against them, and
    // gestureEnvelope tells which envelope they belong to.
    for (int32_t slot = 0; slot < kGestureValues; ++slot)
        gestureValues[slot] = zone->getParameter(gestureParameter(index, slot));
    gestureEnvelope = index;
}

void VsSoundEditorController::bracketChangedValues(VstSample* zone, int32_t index)
{
    for (int32_t slot = 0; slot < kGestureValues; ++slot) {
        const int32_t parameter = gestureParameter(index, slot);
        const float value = zone->getParameter(parameter);
        // Compares exactly on purpose, since both sides come from the same getter and an untouched
        // parameter gives the same number. Dragging the filter's third point in time and level
        // reports 140 and 148, each in its own begin and end.
        if (value == gestureValues[slot])
            continue;
        // The record is moved forward with each report, so the next call in the same drag sends
        // only what has changed since this one.
        gestureValues[slot] = value;
        beginParameterEdit(parameter);
        hostUpdate(parameter);
        endParameterEdit(parameter);
    }
}

void VsSoundEditorController::onEnvelopeEdited(VstSample* zone, int32_t index, int32_t kind)
{
    VstSampler* s = sampler();
    // The index selects from two-entry tables, so anything but 0 and 1 has to be turned away here.
    if (!s || !zone || index < 0 || index > 1)
        return;
    MultiPointEnvelope* envelope = index == 1 ? zone->ampEnvelope : zone->filterEnvelope;
    const bool savedMode = s->isSelectEditMode();
    // Applies the page's choice of zones to the copies below. The mode is restored at the end of
    // the method, so no case may return early.
    setSelectedOnly(selectedOnly());
    auto bracketed = [this](int32_t parameter) {
        beginParameterEdit(parameter);
        hostUpdate(parameter);
        endParameterEdit(parameter);
    };
    auto hostUpdates = [this](int32_t first, int32_t count) {
        for (int32_t p = first; p < first + count; ++p)
            hostUpdate(p);
    };
    // A point drag tells the host each value it changed (a spread, the edit
    // mode or a selection move several), never the others.
    const bool dragging = gestureEnvelope == index;
    switch (kind) {
    case 1:
        // Kind 1 opens a drag: attack is written with its own current value, and then the starting
        // values are recorded for later comparison.
        s->setZoneParameter(kAttack[index], zone->getParameter(kAttack[index]));
        takeGestureValues(zone, index);
        break;
    case 2:
    case 3: s->copyEnvelopeToSelected(envelope, index); break;
    case 4: {
        // Codes 2 and 3 stand for a curve edit of the filter and the amplifier; the other calls
        // pass 0 or 1.
        s->copyEnvelopeToSelected(envelope, 2 + index);
        // The host hears the one curve that was bent.
        const int32_t segment = envelopeEditor ? envelopeEditor->getBentSegment() : -1;
        // Only eight curves per envelope have parameters. Segment 3 of the amplifier is reported
        // as 202 + 3 = 205, while a segment outside 0 to 7 is copied to the zones without a host
        // report.
        if (segment >= 0 && segment < 8)
            bracketed(kFirstCurve[index] + segment);
        break;
    }
    case 5:
    case 6:
    case 7:
    case 8:
        // During a drag the recorded values show what moved. Otherwise the kind names the one
        // parameter: 5 attack, 6 decay, 7 release, 8 sustain, so kind 7 on the filter envelope
        // reports 242.
        if (dragging)
            bracketChangedValues(zone, index);
        else
            bracketed(kind == 5 ? kAttack[index] : kind == 6 ? kDecay[index] : kind == 7 ? kRelease[index]
                                                                                        : kSustain[index]);
        break;
    default:
        // Any other kind, such as the 0 passed when a preset is applied, counts as a change of the
        // whole envelope.
        s->copyEnvelopeToSelected(envelope, index);
        if (dragging) {
            bracketChangedValues(zone, index);
        } else {
            // With no drag to compare against, all 24 values are sent, without begin and end calls
            // around them.
            hostUpdates(kFirstDuration[index], 8);
            hostUpdates(kFirstLevel[index], 8);
            hostUpdates(kFirstCurve[index], 8);
        }
        break;
    }
    setSelectedOnly(savedMode);
}

// ---- Presets -------------------------------------------------------------------------------

bool VsSoundEditorController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    VstSample* zone = editedZone();
    // False means there was no zone or no entry to work with. Past this point the answer is true,
    // even when the action changes nothing.
    if (!zone || !entry)
        return false;
    const bool multiPoint = !stepEnvelopeShown();
    if (action == kApply) {
        CPresetObject* object = entry->getObject();
        if (!object)
            return true;
        if (multiPoint) {
            // The cast turns away a preset of the other envelope kind, which then leaves the zone
            // unchanged.
            auto* preset = dynamic_cast<MultiPointEnvelope*>(object);
            MultiPointEnvelope* target = getCurrentEnvelope() == 1 ? zone->ampEnvelope : zone->filterEnvelope;
            if (!preset || !target)
                return true;
            // Cut to what the zone's envelope holds.
            target->copyFrom(*preset);
            // The page is refreshed from the new envelope first; after that the change is copied
            // to other zones and reported to the host as a full edit.
            updateFromZone();
            onEnvelopeEdited(zone, getCurrentEnvelope(), 0);
        } else {
            auto* preset = dynamic_cast<StepEnvelope*>(object);
            if (!preset || !zone->stepEnvelope)
                return true;
            zone->stepEnvelope->copyFrom(*preset);
            zone->stepEnvelope->setStepCount(zone->stepEnvelope->stepCount);
            updateFromZone();
            if (VstSampler* s = sampler()) {
                const bool savedMode = s->isSelectEditMode();
                // This path doesn't pass through onValue, so it has to set and restore the mode
                // itself around the copy.
                setSelectedOnly(selectedOnly());
                s->copyStepEnvelopeToSelected(zone->stepEnvelope);
                setSelectedOnly(savedMode);
            }
        }
        return true;
    }
    if (action == kStore) {
        if (multiPoint) {
            MultiPointEnvelope* source = getCurrentEnvelope() == 1 ? zone->ampEnvelope : zone->filterEnvelope;
            if (!source)
                return true;
            // The copy is made with the source's capacity, so storing doesn't cut off points. The
            // entry gets an object of its own, and later edits of the zone don't alter the preset.
            auto* copy = new (std::nothrow) MultiPointEnvelope(source->getCapacity());
            if (!copy)
                return true;
            copy->copyFrom(*source);
            entry->setObject(copy);
        } else {
            if (!zone->stepEnvelope)
                return true;
            auto* copy = new (std::nothrow) StepEnvelope(16, StepEnvelope::kModeAbsolute | StepEnvelope::kModeSync);
            if (!copy)
                return true;
            copy->copyFrom(*zone->stepEnvelope);
            copy->setStepCount(copy->stepCount);
            entry->setObject(copy);
        }
    }
    return true;
}
