#include "sampler/editor/VsModulationController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VstSamplerParameter.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/plugin/VsCondTrigPreset.h"
#include "sampler/plugin/VstSampler.h"

namespace {

const char* const kSources[] = {
    " -- OFF -- ",      "~-~",          "LFO 1",           "LFO 2",           "NoteOn Velocity",
    "Pitch Wheel (1)",  "Mod. Wheel (1)", "Aftertouch",    "Midi Contr. 1",   "Midi Contr. 2",
    "Midi Contr. 3",    "Midi Contr. 4", "Output",         "DCF Envelope",    "DCA Envelope",
    "NoteOn (1)",       "NoteOff Velocity", "Glide",       "Noise",           "NoteOn (2)",
    "NoteOn Velocity (2)", "Pitch Wheel (2)", "Mod. Wheel (2)", "~-~",       "Amount 1",
    "Amount 2",         "Amount 3",     "Amount 4",        "Amount 5",        "Amount 6",
    "Amount 7",         "Amount 8",     "Amount 9",        "Amount 10",       "Amount 11",
    "Amount 12",        "~-~",          "Step Envelope"};
const char* const kDestinations[] = {
    " -- NONE -- ", "~-~",       "Cutoff",    "Resonance", "Volume",     "Pan",        "Pitch",
    "~-~",          "Amount 1",  "Amount 2",  "Amount 3",  "Amount 4",   "Amount 5",   "Amount 6",
    "Amount 7",     "Amount 8",  "Amount 9",  "Amount 10", "Amount 11",  "Amount 12",  "~-~",
    "Volume (2)",   "Envelope Attack", "Envelope Release", "Sample Start"};

// Zone parameters of the rows, the amount slots and the MIDI controllers.
constexpr int32_t kSourceParameter = 78, kAmountParameter = 90, kDestinationParameter = 102;
constexpr int32_t kSourceValueParameter = 114, kAmountValueParameter = 126;
constexpr int32_t kSlotOffsetParameter = 44, kSlotRangeParameter = 56;
constexpr int32_t kControllerParameter = 68;

constexpr int32_t kMidiController1 = 7, kFirstAmountSource = 22, kLastAmountSource = 33;
constexpr int32_t kFirstAmountDestination = 6, kLastAmountDestination = 17, kPitch = 5;

// The standard sources in the preset's order; their parameters are offset
// 170 + 3i, range 171 + 3i and function 172 + 3i.
constexpr int32_t kStandardSources[8] = {14, 18, 3, 19, 4, 20, 5, 21};
constexpr int32_t kNoteOffVelocity = 15;
// The source each of the zone's thirteen curves shapes: the four MIDI
// controllers, then note, note 2, velocity, velocity 2, the pitch wheels,
// the mod wheels and the note-off velocity.
constexpr int32_t kCurveSources[13] = {7, 8, 9, 10, 14, 18, 3, 19, 4, 20, 5, 21, 15};
constexpr int32_t kStandardCurves[8] = {kCurveNote,  kCurveNote2,  kCurveVelocity, kCurveVelocity2,
                                        kCurvePitch, kCurvePitch2, kCurveMod,      kCurveMod2};
constexpr int32_t kNoteOffCurve = kCurveNoteOffVelocity, kFirstControllerCurve = kCurveController1;

int32_t sourceOfCurve(int32_t curve) { return kCurveSources[std::clamp(curve, 0, 12)]; }

bool hasNoPanel(int32_t source)
{
    switch (source) {
    case 0: case 1: case 2: case 6: case 11: case 12: case 13: case 16: case 17: case 34: return true;
    default: return false;
    }
}

float codeOf(int32_t n, int32_t maximum) { return float(std::clamp(n, 0, maximum)) / float(maximum); }

// An amount slot a row names (0..11), or -1.
int32_t slotOfSource(int32_t code)
{
    return code >= kFirstAmountSource && code <= kLastAmountSource ? code - kFirstAmountSource : -1;
}
int32_t slotOfDestination(int32_t code)
{
    return code >= kFirstAmountDestination && code <= kLastAmountDestination ? code - kFirstAmountDestination : -1;
}

} // namespace

VsModulationController::VsModulationController(TesselEditor* owner) : VsEditorController(owner)
{
    presets = new (std::nothrow) CPresetController(PresetTable::instance(), kPresetSection, this, 0);
    adjust = new (std::nothrow) VsModAdjustController(owner);
    sourceMenu = makeTextMenu(kSources, int32_t(std::size(kSources)));
    destinationMenu = makeTextMenu(kDestinations, int32_t(std::size(kDestinations)));
    for (int32_t n = 1; n <= kRows; ++n) {
        char name[32];
        auto named = [&name, n](const char* pattern) {
            std::snprintf(name, sizeof name, pattern, n);
            return name;
        };
        if (UValue* index = addStringValue(this, kIndex, named("Index%d"))) {
            std::snprintf(name, sizeof name, "%d", n);
            index->setText(name);
        }
        addExistingValue(this, kSource1 + n - 1, named("Source%d"), new VsMenuValue(sourceMenu, true));
        sourceValues[n - 1] = cmCast<UValueProxy>(addValueProxy(this, kSourceValue1 + n - 1, named("Source Value%d")));
        addValue(this, kEditSource1 + n - 1, named("editSource%d"));
        addValue(nullptr, kShowEditSource1 + n - 1, named("showEditSource%d"));
        addExistingValue(this, kAmount1 + n - 1, named("Amount%d"), new VsMenuValue(sourceMenu, true));
        amountValues[n - 1] = cmCast<UValueProxy>(addValueProxy(this, kAmountValue1 + n - 1, named("Amount Value%d")));
        addValue(this, kEditAmount1 + n - 1, named("editAmount%d"));
        addValue(nullptr, kShowEditAmount1 + n - 1, named("showEditAmount%d"));
        addExistingValue(this, kDestination1 + n - 1, named("Destination%d"), new VsMenuValue(destinationMenu, true));
    }
    addStringValue(this, kAdjustTitle, "adjustTitle");
    addValue(nullptr, kModWheelUsed, "modWheelUsed");
    addValue(nullptr, kPitchWheelUsed, "pitchWheelUsed");
    refresh();
}

VsModulationController::VsModulationController(const VsModulationController& other)
    : VsEditorController(other), IPresetCallback(other), presets(other.presets), adjust(other.adjust),
      sourceMenu(other.sourceMenu), destinationMenu(other.destinationMenu), adjustedSource(other.adjustedSource)
{
    for (CmObject* shared : {static_cast<CmObject*>(presets), static_cast<CmObject*>(adjust),
                             static_cast<CmObject*>(sourceMenu), static_cast<CmObject*>(destinationMenu)})
        if (shared)
            shared->addReference();
    std::copy(std::begin(other.sourceValues), std::end(other.sourceValues), sourceValues);
    std::copy(std::begin(other.amountValues), std::end(other.amountValues), amountValues);
}

VsModulationController::~VsModulationController()
{
    // The values go first: the row menus' values hold the menus.
    removeAll();
    for (CmObject* shared : {static_cast<CmObject*>(presets), static_cast<CmObject*>(adjust),
                             static_cast<CmObject*>(sourceMenu), static_cast<CmObject*>(destinationMenu)})
        if (shared)
            shared->release();
}

VstSampler* VsModulationController::sampler() const { return editor ? editor->getSampler() : nullptr; }

VstSample* VsModulationController::editedZone() const
{
    VstSampler* s = sampler();
    return s ? s->getEditSample() : nullptr;
}

// ---- The skin's questions ------------------------------------------------------------------

UValue* VsModulationController::getParameter(const char* name)
{
    if (!name || !*name)
        return nullptr;
    FString full(name);
    if (templateNumber != 0)
        replaceWithNumber(full, "%d", templateNumber);
    if (std::strncmp(full.text(), "param:", 6) == 0)
        return editor ? editor->getParameter(full.text()) : nullptr;
    return getValue(full.text());
}

IController* VsModulationController::getController(const char* name)
{
    if (name && std::strcmp(name, "presets") == 0)
        return presets;
    if (name && std::strcmp(name, "adjust") == 0)
        return adjust;
    return nullptr;
}

UView* VsModulationController::makeRowsColumn()
{
    UIWizard* wizard = UIWizard::getCurrent();
    auto* column = new (std::nothrow) URowColumn(URect(0, 0, 0, 0), URowColumnLayout::kVertical);
    if (!column)
        return nullptr;
    for (int32_t n = 1; wizard && n <= kRows; ++n) {
        templateNumber = n;
        UView* row = wizard->createViewFromTemplate("modulation:slot", this, nullptr);
        templateNumber = 0;
        if (row)
            column->addView(row);
    }
    column->autoSize(0, 0);
    return column;
}

UView* VsModulationController::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const FString& name = element->getName();
    FTypes::Rect r;
    element->getRect(r);
    const URect place(r.left, r.top, r.right, r.bottom);
    if (name.equals("modulationSlots")) {
        UView* column = makeRowsColumn();
        auto* scroller = column ? new (std::nothrow) UScrollView(place, 2, column) : nullptr;
        if (!scroller)
            return nullptr;
        rowsViews.push_back(scroller);
        watch(scroller);
        refresh();
        return scroller;
    }
    if (name.equals("modulationAdjust")) {
        auto* holder = new (std::nothrow) UView(place, FString(name.text()));
        if (!holder)
            return nullptr;
        adjustViews.push_back(holder);
        watch(holder);
        selectAdjustSource(adjustedSource, false);
        return holder;
    }
    if (name.equals("modulationFullView")) {
        // Its own column: one view that two parents would free twice is none.
        if (fullView)
            return nullptr;
        auto* holder = new (std::nothrow) UView(place, FString(name.text()));
        if (!holder)
            return nullptr;
        if (UView* column = makeRowsColumn())
            holder->addView(column);
        fullView = holder;
        watch(holder);
        refresh();
        return holder;
    }
    return nullptr;
}

void VsModulationController::onWatchedGone(CmObject* object)
{
    const auto drop = [object](std::vector<UView*>& views) {
        const auto gone = std::find(views.begin(), views.end(), object);
        if (gone == views.end())
            return false;
        views.erase(gone);
        return true;
    };
    if (drop(rowsViews) && rowsViews.empty())
        adjustedSource = -1;
    drop(adjustViews);
    if (object == fullView)
        fullView = nullptr;
}

// ---- Rows ----------------------------------------------------------------------------------

void VsModulationController::updateRow(int32_t r)
{
    if (r < 0 || r >= kRows)
        return;
    VstSample* zone = editedZone();
    const int32_t source = zone ? zone->routeSource[r] : 0;
    const int32_t amount = zone ? zone->routeAmount[r] : 0;
    const int32_t destination = zone ? zone->routeTarget[r] : 0;
    // By pointer: an alias takes on the tag of the value it points at.
    auto alias = [this, zone](UValueProxy* proxy, int32_t code, bool pitch) {
        if (!proxy)
            return;
        const int32_t slot = slotOfSource(code);
        UValue* target = zone && slot >= 0 && editor ? editor->getParameterValue(VstSampler::kFirstZoneParameter + 32 + slot)
                                                     : nullptr;
        if (auto* semitones = dynamic_cast<VstAmountParameter*>(target))
            semitones->setShowsSemitones(pitch);
        proxy->setProxiedValue(target);
    };
    alias(sourceValues[r], source, false);
    alias(amountValues[r], amount, destination == kPitch);
    setValueEnabled(kEditSource1 + r, zone && !hasNoPanel(source));
    setValueEnabled(kEditAmount1 + r, zone && !hasNoPanel(amount));
    setIntValueOf(kShowEditSource1 + r, !hasNoPanel(source) ? 1 : 0);
    setIntValueOf(kShowEditAmount1 + r, !hasNoPanel(amount) ? 1 : 0);
}

void VsModulationController::enableRowMenus(int32_t r)
{
    const bool zone = editedZone() != nullptr;
    for (int32_t tag : {kSource1 + r, kAmount1 + r, kDestination1 + r})
        setValueEnabled(tag, zone);
}

void VsModulationController::updateWheelFlags()
{
    VstSample* zone = editedZone();
    bool mod = false, pitch = false;
    for (int32_t r = 0; zone && r < kRows; ++r) {
        if (zone->routeTarget[r] == 0)
            continue;
        for (int32_t code : {int32_t(zone->routeSource[r]), int32_t(zone->routeAmount[r])}) {
            mod = mod || code == 5 || code == 21;
            pitch = pitch || code == 4 || code == 20;
        }
    }
    setIntValueOf(kModWheelUsed, mod ? 1 : 0);
    setIntValueOf(kPitchWheelUsed, pitch ? 1 : 0);
}

void VsModulationController::refresh()
{
    VstSample* zone = editedZone();
    for (int32_t r = 0; r < kRows; ++r) {
        setIntValueOf(kSource1 + r, zone ? zone->routeSource[r] : 0);
        setIntValueOf(kAmount1 + r, zone ? zone->routeAmount[r] : 0);
        setIntValueOf(kDestination1 + r, zone ? zone->routeTarget[r] : 0);
        updateRow(r);
        enableRowMenus(r);
    }
    int32_t source = 0;
    if (zone) {
        bool used = false;
        for (int32_t r = 0; r < kRows && adjustedSource >= 1; ++r)
            used = used || zone->routeSource[r] == adjustedSource || zone->routeAmount[r] == adjustedSource;
        source = used ? adjustedSource : zone->routeSource[0];
    }
    selectAdjustSource(source, true);
    updateWheelFlags();
}

void VsModulationController::sourceText(int32_t source, FString& out)
{
    out = FString();
    UMenuItem* item = sourceMenu ? sourceMenu->findItem(source) : nullptr;
    if (item)
        out = FString(item->getTitle());
}

bool VsModulationController::adjustRecordOf(int32_t source, VsModAdjustController::Source& record)
{
    record = VsModAdjustController::Source();
    record.code = source;
    if (source >= kMidiController1 && source < kMidiController1 + 4) {
        const int32_t k = source - kMidiController1;
        record.controllerParameter = kControllerParameter + k;
        record.offsetParameter = 243 + 3 * k;
        record.rangeParameter = 244 + 3 * k;
        record.functionParameter = 245 + 3 * k;
        record.curve = kFirstControllerCurve + k;
        return true;
    }
    if (source == kNoteOffVelocity) {
        record.offsetParameter = 235;
        record.rangeParameter = 236;
        record.functionParameter = 237;
        record.curve = kNoteOffCurve;
        return true;
    }
    for (int32_t i = 0; i < 8; ++i)
        if (kStandardSources[i] == source) {
            record.offsetParameter = 170 + 3 * i;
            record.rangeParameter = 171 + 3 * i;
            record.functionParameter = 172 + 3 * i;
            record.curve = kStandardCurves[i];
            return true;
        }
    return false;
}

void VsModulationController::selectAdjustSource(int32_t source, bool force)
{
    const bool anEmptyOne = std::any_of(adjustViews.begin(), adjustViews.end(),
                                        [](UView* holder) { return holder->getSubViews().empty(); });
    if (!force && source == adjustedSource && !anEmptyOne)
        return;
    adjustedSource = source;
    FString title;
    sourceText(source, title);
    setStringValueOf(kAdjustTitle, title.text());
    VsModAdjustController::Source record;
    const bool adjustable = adjustRecordOf(source, record);
    if (adjust && adjustable)
        adjust->setSource(record);
    UIWizard* wizard = UIWizard::getCurrent();
    for (UView* holder : adjustViews) {
        holder->removeAllViews();
        if (!wizard)
            continue;
        UView* panel = nullptr;
        if (slotOfSource(source) >= 0) {
            templateNumber = source - 21;
            panel = wizard->createViewFromTemplate("modulation:amountView", this, nullptr);
            templateNumber = 0;
        } else if (adjustable) {
            panel = wizard->createViewFromTemplate(
                record.controllerParameter > 0 ? "modulation:midiCtrlView" : "modulation:stdCtrlView", this, nullptr);
        }
        if (panel) {
            holder->addView(panel);
            holder->invalidate();
        }
    }
}

// ---- Edits ---------------------------------------------------------------------------------

void VsModulationController::update(CmObject* sender, int32_t code)
{
    updatePage(sender, code, presets, [this] { refresh(); }, [this](UValue* value) { onValue(value); });
}

void VsModulationController::onValue(UValue* value)
{
    VstSampler* s = sampler();
    if (!s || !editedZone())
        return;
    const int32_t tag = value->getTag();
    const int32_t v = value->getValue();
    auto rowOf = [tag](int32_t first) { return tag >= first && tag < first + kRows ? tag - first : -1; };
    if (int32_t r = rowOf(kSource1); r >= 0) {
        s->setZoneParameter(kSourceParameter + r, codeOf(v, kSourceCount - 1), false);
        updateRow(r);
        selectAdjustSource(v, false);
        updateWheelFlags();
    } else if (int32_t r = rowOf(kAmount1); r >= 0) {
        s->setZoneParameter(kAmountParameter + r, codeOf(v, kSourceCount - 1), false);
        updateRow(r);
        selectAdjustSource(v, false);
        updateWheelFlags();
    } else if (int32_t r = rowOf(kDestination1); r >= 0) {
        s->setZoneParameter(kDestinationParameter + r, codeOf(v, kDestinationCount - 1), false);
        updateRow(r);
        enableRowMenus(r);
        updateWheelFlags();
    } else if (int32_t r = rowOf(kEditSource1); r >= 0) {
        if (v)
            selectAdjustSource(editedZone()->routeSource[r], false);
    } else if (int32_t r = rowOf(kEditAmount1); r >= 0) {
        if (v)
            selectAdjustSource(editedZone()->routeAmount[r], false);
    }
}

// ---- Presets -------------------------------------------------------------------------------

bool VsModulationController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    if (!editedZone() || !entry)
        return false;
    if (action == kStore) {
        storePreset(entry);
        return true;
    }
    if (action != kApply)
        return true;
    auto* preset = dynamic_cast<VsModulationPreset*>(entry->getObject());
    if (!preset)
        return true;
    UController* c = UController::getInstance();
    return applyPreset(*preset, c && (c->updateModifiers() & kModifierShift));
}

void VsModulationController::storePreset(PresetEntry* entry)
{
    VstSample* zone = editedZone();
    auto* preset = new (std::nothrow) VsModulationPreset();
    if (!preset)
        return;
    auto parameter = [zone](int32_t j) { return zone->getParameter(j); };
    auto function = [&](int32_t j) { return std::clamp(int32_t(std::lround(parameter(j) * 9.0f)), 0, 9); };
    for (int32_t r = 0; r < kRows; ++r) {
        VsModulationPreset::Entry& e = preset->entries[r];
        e.src = zone->routeSource[r];
        e.srcVal = parameter(kSourceValueParameter + r);
        e.mod = zone->routeAmount[r];
        e.modVal = parameter(kAmountValueParameter + r);
        e.dst = zone->routeTarget[r];
        e.rangeLo = parameter(kSlotOffsetParameter + r);
        e.rangeHi = parameter(kSlotRangeParameter + r);
    }
    for (int32_t k = 0; k < 4; ++k) {
        preset->controllers[k] = loadShared(zone->controllerNumber[k]);
        preset->controllerTriples[k] = {parameter(244 + 3 * k), parameter(243 + 3 * k), function(245 + 3 * k)};
    }
    for (int32_t i = 0; i < 8; ++i)
        preset->triples[i] = {parameter(171 + 3 * i), parameter(170 + 3 * i), function(172 + 3 * i)};
    for (int32_t curve = 0; curve < VsModAdjustController::kCurveCount; ++curve) {
        XFadeEnvelope* own = zone->isModulationTableSet(curve) ? zone->getModulationCurve(curve, false) : nullptr;
        if (own)
            preset->takeEnvelope(curve, new (std::nothrow) XFadeEnvelope(*own));
    }
    entry->setObject(preset);
}

bool VsModulationController::applyPreset(const VsModulationPreset& preset, bool merge)
{
    VstSampler* s = sampler();
    VstSample* zone = editedZone();
    if (!s || !zone)
        return false;
    // The preset is a file the user (or anyone) may have edited: every code
    // is kept inside what the zone knows.
    auto source = [](int32_t code) { return std::clamp(code, 0, kSourceCount - 1); };
    auto destination = [](int32_t code) { return std::clamp(code, 0, kDestinationCount - 1); };
    auto set = [s](int32_t j, float x) { s->setZoneParameter(j, x, false); };

    bool zoneSlots[12], presetSlots[12];
    VsModulationPreset::Entry rows[VsModulationPreset::kEntries];
    for (int32_t r = 0; r < kRows; ++r)
        rows[r] = {zone->routeSource[r], 0.0f, zone->routeAmount[r], 0.0f, zone->routeTarget[r]};
    const int32_t zoneCount = VsModulationPreset::countAmountSlots(rows, zoneSlots);
    const int32_t presetCount = preset.countAmountSlots(presetSlots);
    bool sourceUsed[kSourceCount] = {};
    for (int32_t r = 0; merge && r < kRows; ++r)
        if (zone->routeTarget[r] != 0) {
            sourceUsed[std::clamp(int32_t(zone->routeSource[r]), 0, kSourceCount - 1)] = true;
            sourceUsed[std::clamp(int32_t(zone->routeAmount[r]), 0, kSourceCount - 1)] = true;
        }
    if (merge && zoneCount + presetCount > 12 &&
        showQuestionAlert(translatedText("Not enough free amount slots! Incremental load would overwrite some of "
                                         "your amount settings. Do you want to continue?"),
                          translatedText("Continue"), translatedText("Cancel")) != 1)
        return false;

    int32_t slotMap[12];
    for (int32_t k = 0; k < 12; ++k)
        slotMap[k] = k;
    if (merge) {
        std::vector<int32_t> free;
        for (int32_t k = 0; k < 12; ++k)
            if (!zoneSlots[k])
                free.push_back(k);
        for (int32_t k = 0; k < 12; ++k) {
            if (!presetSlots[k])
                continue;
            auto own = std::find(free.begin(), free.end(), k);
            if (own != free.end()) {
                free.erase(own);
            } else if (!free.empty()) {
                slotMap[k] = free.front();
                free.erase(free.begin());
            }
        }
    }

    {
        // Notes starting meanwhile take the zone's rows before or after the preset, not a mix.
        ModulationEdit edit(s);
        if (!merge) {
            for (int32_t r = 0; r < kRows; ++r) {
                const VsModulationPreset::Entry& e = preset.entries[r];
                set(kSourceParameter + r, codeOf(source(e.src), kSourceCount - 1));
                set(kAmountParameter + r, codeOf(source(e.mod), kSourceCount - 1));
                set(kDestinationParameter + r, codeOf(destination(e.dst), kDestinationCount - 1));
                set(kSourceValueParameter + r, e.srcVal);
                set(kAmountValueParameter + r, e.modVal);
            }
        }
        for (int32_t k = 0; k < 12; ++k)
            if (!merge || presetSlots[k]) {
                set(kSlotOffsetParameter + slotMap[k], preset.entries[k].rangeLo);
                set(kSlotRangeParameter + slotMap[k], preset.entries[k].rangeHi);
            }
        for (int32_t k = 0; k < 4; ++k) {
            if (sourceUsed[kMidiController1 + k])
                continue;
            const VsModulationPreset::Triple& t = preset.controllerTriples[k];
            set(kControllerParameter + k, codeOf(preset.controllers[k], 127));
            set(243 + 3 * k, t.offset);
            set(244 + 3 * k, t.range);
            set(245 + 3 * k, codeOf(t.func, 9));
        }
        for (int32_t i = 0; i < 8; ++i) {
            if (sourceUsed[kStandardSources[i]])
                continue;
            const VsModulationPreset::Triple& t = preset.triples[i];
            set(170 + 3 * i, t.offset);
            set(171 + 3 * i, t.range);
            set(172 + 3 * i, codeOf(t.func, 9));
        }
        for (int32_t curve = 0; curve < VsModAdjustController::kCurveCount; ++curve) {
            if (sourceUsed[sourceOfCurve(curve)])
                continue;
            XFadeEnvelope* target = zone->getModulationCurve(curve, true);
            if (!target)
                continue;
            const XFadeEnvelope* stored = preset.getEnvelope(curve);
            if (stored)
                target->assign(*stored);
            else
                *target = XFadeEnvelope(4);
            zone->setModulationCurveTable(curve, stored != nullptr);
            s->copyModulationCurveToSelected(target, curve, stored != nullptr);
        }

        if (merge) {
            auto renumberSource = [&](int32_t code) {
                const int32_t slot = slotOfSource(code);
                return slot >= 0 ? kFirstAmountSource + slotMap[slot] : code;
            };
            int32_t row = 0;
            for (const VsModulationPreset::Entry& e : preset.entries) {
                const int32_t dst = destination(e.dst);
                if (dst == 0)
                    continue;
                while (row < kRows && zone->routeTarget[row] != 0)
                    ++row;
                if (row >= kRows)
                    break;
                const int32_t slot = slotOfDestination(dst);
                set(kSourceParameter + row, codeOf(renumberSource(source(e.src)), kSourceCount - 1));
                set(kAmountParameter + row, codeOf(renumberSource(source(e.mod)), kSourceCount - 1));
                set(kDestinationParameter + row,
                    codeOf(slot >= 0 ? kFirstAmountDestination + slotMap[slot] : dst, kDestinationCount - 1));
                set(kSourceValueParameter + row, e.srcVal);
                set(kAmountValueParameter + row, e.modVal);
                ++row;
            }
        }
    }
    refresh();
    return true;
}
