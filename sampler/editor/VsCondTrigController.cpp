/*
 * Keeps the values that describe when the edited zone plays in step with that zone's parameters. A
 * user's change enters through update, goes to onValue by tag and is written to the zone under the
 * parameter that parameterOf gives; the formula text, the bounds' display or the key marks are
 * then renewed where the change affects them. In the other direction refresh reads the zone back
 * into the values, at construction, when the edited zone changes and after a preset is applied.
 * Presets bypass the values: they are stored from and applied to the zone parameters directly.
 */
#include "sampler/editor/VsCondTrigController.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsMidiControllerDef.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VsCondTrigPreset.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Zone parameters and their ranges.
constexpr int32_t kLowerParameter = 212;
// The lower, upper, condition and play-if numbers are each the first of a consecutive run, one
// parameter per row. Row 2 of the upper bounds is 215 + 2 = 217, just below the first condition at
// 218.
constexpr int32_t kUpperParameter = 215;
constexpr int32_t kConditionParameter = 218;
constexpr int32_t kPlayIfParameter = 221;
// These three are not consecutive, so an operator's parameter must be looked up here and not
// computed from the first.
constexpr int32_t kOperatorParameters[3] = {225, 226, 230};
constexpr int32_t kLayoutParameter = 255;
// Equals kSecondStrike, the highest item tag in the condition menu. A condition added above it
// needs a larger maximum here, which also changes the scale on which the parameter is stored.
constexpr int32_t kConditionMax = 123;
constexpr int32_t kKeyMax = 127;
constexpr int32_t kPlayIfMax = 7;
constexpr int32_t kOperatorMax = 2;
constexpr int32_t kLayoutMax = 4;

// The first term has no OFF item, so its menu tags run from 0 to 2 while the zone uses 1 to 3.
// onValue adds the 1 and refresh takes it away; the result is the numbering that the kTerms menu
// gives the same events.
const char* const kEvents[] = {"Note On", "Note Off", "Pedal On"};
// An item's position sets its stored number, with the separator not counted: OFF is 0, "Note On"
// is 1, "Pedal Off" is 4 and "Condition 3" is 7, which is kPlayIfMax. Reordering the texts would
// change the meaning of stored zones.
const char* const kTerms[] = {" -- OFF -- ", UMenuItem::kSeparatorTitle, "Note On", "Note Off", "Pedal On",
                              "Pedal Off", "Condition 1", "Condition 2", "Condition 3"};
const char* const kOperators[] = {"AND", "OR", "AND NOT"};
const char* const kLayoutTitles[VsCondTrigController::kLayouts] = {
    "((A %  B) %  C) % D", " (A % (B  %  C))% D", "  A %((B  %  C) % D)", "  A % (B  % (C  % D))",
    " (A %  B) % (C  % D)"};

// The formula of each grouping by the terms present: B C D, B C, B D, C D,
// B, C, D, none. Letters are the terms, digits the operators.
const char* const kFormulas[VsCondTrigController::kLayouts][8] = {
    {"((A 1 B) 2 C) 3 D", "(A 1 B) 2 C", "(A 1 B) 3 D", "(A 2 C) 3 D", "(A 1 B)", "A 2 C", "A 3 D", "A"},
    {"(A 1 (B 2 C)) 3 D", "A 1 (B 2 C)", "(A 1 B) 3 D", "(A 1 C) 3 D", "A 1 B", "A 1 C", "(A) 3 D", "A"},
    {"A 1 ((B 2 C) 3 D)", "A 1 (B 2 C)", "A 1 (B 3 D)", "A 1 (C 3 D)", "A 1 B", "A 1 C", "A 1 D", "A"},
    {"A 1 (B 2 (C 3 D))", "A 1 (B 2 C)", "A 1 (B 2 D)", "A 1 (C 3 D)", "A 1 B", "A 1 C", "A 1 D", "A"},
    {"(A 1 B) 2 (C 3 D)", "(A 1 B) 2 C", "(A 1 B) 2 D", "A 2 (C 3 D)", "(A 1 B)", "A 2 C", "A 2 D", "A"},
};

const char* const kConditionNames[3] = {"condition1", "condition2", "condition3"};
const char* const kMinNames[3] = {"minCond1", "minCond2", "minCond3"};
const char* const kMaxNames[3] = {"maxCond1", "maxCond2", "maxCond3"};
const char* const kPlayIfNames[4] = {"playif1", "playif2", "playif3", "playif4"};
const char* const kBoolNames[3] = {"bool1", "bool2", "bool3"};

// A name only for what the sampler has: its zone parameters and the quick
// controls. The assignments come from a file the user edits.
bool isNamedTarget(int32_t target)
{
    return (target >= 0 && target < VstSampleParameters::kParameterCount) ||
           (target >= MidiControllerMap::kQuickControlBase &&
            target < MidiControllerMap::kQuickControlBase + MidiControllerMap::kQuickControls);
}

template <size_t N>
UMenu* textMenu(const char* const (&texts)[N])
{
    return VsEditorController::makeTextMenu(texts, int32_t(N));
}

FString shown(UValue* value)
{
    // A missing value gives an empty text, so rebuildFormula can ask for each tag without testing
    // it.
    FString text;
    if (value)
        value->toString(text);
    return text;
}

} // namespace

VsCondTrigController::VsCondTrigController(TesselEditor* e) : VsEditorController(e)
{
    // The allocation may fail and leave null, which is why the later uses of presets test it
    // first.
    presets = new (std::nothrow) CPresetController(PresetTable::instance(), kPresetSection, this, 0);

    // The three special conditions come first in the menu although their tags, 121 to 123, follow
    // those of the controllers. retitleConditions counts on exactly these three items standing
    // before controller 0.
    conditionMenu = new UMenu();
    conditionMenu->addItem("Keyboard Range", kKeyboardRange);
    conditionMenu->addItem("Key Switch", kKeySwitch);
    conditionMenu->addItem("Second Strike", kSecondStrike);
    for (int32_t c = 0; c <= kLastController; ++c)
        conditionMenu->addItem(conditionTitle(c, -1, nullptr).text(), c);
    // At this point the controller items carry plain titles; this adds the names of the parameters
    // they drive.
    retitleConditions();
    UMenu* events = textMenu(kEvents);
    UMenu* terms = textMenu(kTerms);
    UMenu* operators = textMenu(kOperators);
    auto* layouts = new UMenu();
    for (int32_t i = 0; i < kLayouts; ++i)
        layouts->addItem(kLayoutTitles[i], kFirstLayout + i);

    // The menu values work with item tags, not positions, so the value of a condition is the
    // controller number or one of 121 to 123 and can be written to the zone as it is.
    for (int32_t i = 0; i < 3; ++i)
        addExistingValue(this, kCondition1 + i, kConditionNames[i], new VsMenuValue(conditionMenu, true));
    for (int32_t i = 0; i < 3; ++i)
        addExistingValue(this, kMinCond1 + i, kMinNames[i], new VsKeyValue(0));
    for (int32_t i = 0; i < 3; ++i)
        addExistingValue(this, kMaxCond1 + i, kMaxNames[i], new VsKeyValue(kKeyMax));
    addExistingValue(this, kPlayIf1, kPlayIfNames[0], new VsMenuValue(events, true));
    for (int32_t i = 1; i < 4; ++i)
        addExistingValue(this, kPlayIf2 + i - 1, kPlayIfNames[i], new VsMenuValue(terms, true));
    for (int32_t i = 0; i < 3; ++i)
        addExistingValue(this, kBool1 + i, kBoolNames[i], new VsMenuValue(operators, true));
    addExistingValue(this, kFormula, "condFormula", new UStringValue(""));
    addExistingValue(this, kLogic, "logic", new VsMenuValue(layouts, true));
    // Gives up the references from creating these four menus, which from here on belong to the
    // values that use them. conditionMenu is left out because the page keeps using it and releases
    // it in the destructor.
    for (UMenu* menu : {events, terms, operators, layouts})
        menu->release();
    refresh();
}

VsCondTrigController::VsCondTrigController(const VsCondTrigController& other)
    : VsEditorController(other), IPresetCallback(other), presets(other.presets), conditionMenu(other.conditionMenu)
{
    // The copy holds references of its own, matching the releases in the destructor, so either
    // page can go first.
    if (presets)
        presets->addReference();
    if (conditionMenu)
        conditionMenu->addReference();
}

VsCondTrigController::~VsCondTrigController()
{
    if (presets)
        presets->release();
    if (conditionMenu)
        conditionMenu->release();
}

VstSampler* VsCondTrigController::sampler() const { return editor ? editor->getSampler() : nullptr; }

bool VsCondTrigController::hasZone() const
{
    VstSampler* s = sampler();
    return s && s->getEditSample();
}

IController* VsCondTrigController::getController(const char* name)
{
    return name && std::strcmp(name, "presets") == 0 ? presets : nullptr;
}

FString VsCondTrigController::conditionTitle(int32_t controller, int32_t target, IMidiControllerReceiver* names)
{
    const char* name = VsMidiControllerDef::controllerName(controller);
    // The target is checked before the name is asked for, so a number outside the known ranges
    // never reaches getParameterName. Such a controller, or one whose parameter has no name, gets
    // the short title.
    const char* parameter = names && isNamedTarget(target) ? names->getParameterName(target) : nullptr;
    if (parameter)
        return FString(platform::formatText("%d. %s (%s)", controller, name ? name : "", parameter).c_str());
    return FString(platform::formatText("%d. %s", controller, name ? name : "").c_str());
}

void VsCondTrigController::retitleConditions()
{
    VstSampler* s = sampler();
    if (!conditionMenu || !s)
        return;
    VsMidiControllerReceiver names(*s);
    const MidiControllerMap& map = MidiControllerMap::instance();
    for (int32_t c = 0; c <= kLastController; ++c) {
        // Skips the three special conditions: controller 7 is item 10.
        UMenuItem* item = conditionMenu->getItem(3 + c);
        const FString title = conditionTitle(c, map.getTarget(c), &names);
        if (item && std::strcmp(item->getTitle(), title.text()) != 0)
            item->setTitle(title.text());
    }
}

// ---- Zone parameters ----------------------------------------------------------------------

int32_t VsCondTrigController::read(int32_t parameter, int32_t maximum) const
{
    VstSampler* s = sampler();
    // Without an edited zone every parameter reads as 0. The clamp keeps a stored number beyond
    // the maximum from selecting an item that does not exist.
    if (!s || !s->getEditSample())
        return 0;
    return std::clamp(normalizedToInt(s->getZoneParameter(parameter), 0, maximum), 0, maximum);
}

void VsCondTrigController::write(int32_t parameter, int32_t n, int32_t maximum)
{
    // The number is scaled by the same 0 to maximum range that read uses. A parameter written with
    // one maximum and read with another would come back as a different number.
    if (VstSampler* s = sampler())
        s->setZoneParameter(parameter, intToNormalized(n, 0, maximum), false);
}

// Maps each block of tags onto its run of parameters. Tag 7, the second upper bound, gives 215 + 7
// - 6 = 216, and tag 14, the second operator, gives 226. The formula's tag gives -1, as it is only
// derived text.
int32_t VsCondTrigController::parameterOf(int32_t tag)
{
    if (tag >= kCondition1 && tag < kCondition1 + 3)
        return kConditionParameter + tag - kCondition1;
    if (tag >= kMinCond1 && tag < kMinCond1 + 3)
        return kLowerParameter + tag - kMinCond1;
    if (tag >= kMaxCond1 && tag < kMaxCond1 + 3)
        return kUpperParameter + tag - kMaxCond1;
    if (tag >= kPlayIf1 && tag < kPlayIf1 + 4)
        return kPlayIfParameter + tag - kPlayIf1;
    if (tag >= kBool1 && tag < kBool1 + 3)
        return kOperatorParameters[tag - kBool1];
    return tag == kLogic ? kLayoutParameter : -1;
}

int32_t VsCondTrigController::valueOf(int32_t tag)
{
    UValue* v = getValueByTag(tag);
    return v ? v->getValue() : 0;
}

void VsCondTrigController::set(int32_t tag, int32_t v)
{
    if (UValue* value = getValueByTag(tag))
        value->setValue(v);
}

void VsCondTrigController::showBoundsAs(int32_t row, int32_t condition)
{
    // Bounds are keys for the keyboard range and the key switch, and plain numbers for controllers
    // and the second strike. The same 60 is therefore shown as a note name or as "60".
    const int32_t mode = condition == kKeyboardRange || condition == kKeySwitch ? VsKeyValue::kNoteNames
                                                                                 : VsKeyValue::kNumbers;
    for (int32_t tag : {kMinCond1 + row, kMaxCond1 + row})
        if (auto* key = dynamic_cast<VsKeyValue*>(getValueByTag(tag))) {
            key->setMode(mode);
            // setMode only stores the mode and the number itself stays the same, so the change
            // must be announced for the text to be drawn again.
            key->changed();
        }
}

// The key-switch keys and the keyboard's marks follow the zone's conditions.
void VsCondTrigController::keysChanged()
{
    if (editor)
        editor->onProgramChanged(kVsKeyMarksChanged);
    VstSampler* s = sampler();
    VstSamplerPatch* patch = s ? s->getEditPatch() : nullptr;
    if (patch && s->getVoices())
        s->getVoices()->updateLowestKey(patch->getProgram());
}

// ---- Values -------------------------------------------------------------------------------

void VsCondTrigController::update(CmObject* sender, int32_t code)
{
    // A different zone is being edited: its settings replace the values, and the preset choice is
    // cleared because it described the previous zone.
    if (code == kVsEditZoneChanged) {
        refresh();
        if (presets)
            presets->selectByIndex(-1);
        return;
    }
    UValue* value = cmCast<UValue>(sender);
    // Tags are only unique within a page, so the sender must be the very object this page holds
    // under that tag. Anything else goes to the base, which handles watched objects that go away.
    if (value && getValueByTag(value->getTag()) == value) {
        onValue(value);
        return;
    }
    VsEditorController::update(sender, code);
}

// Keeps the lower bound at or below the upper one; equal bounds are allowed. With the upper bound
// at 80, moving the lower to 90 puts it back to 80, or with Alt raises the upper to 90. Only the
// other bound is written here; the moved one is left to onValue.
void VsCondTrigController::orderBounds(int32_t row, bool lowerMoved, int32_t v)
{
    const int32_t movedTag = (lowerMoved ? kMinCond1 : kMaxCond1) + row;
    const int32_t otherTag = (lowerMoved ? kMaxCond1 : kMinCond1) + row;
    const int32_t other = valueOf(otherTag);
    if (lowerMoved ? other >= v : other <= v)
        return;
    UController* gui = UController::getInstance();
    // With Alt the other bound follows; else the moved one goes back to it.
    if (gui && (gui->updateModifiers() & kModifierAlt)) {
        set(otherTag, v);
        const int32_t parameter = parameterOf(otherTag);
        if (read(parameter, kKeyMax) != v)
            write(parameter, v, kKeyMax);
    } else {
        set(movedTag, other);
    }
}

void VsCondTrigController::onValue(UValue* value)
{
    const int32_t tag = value->getTag();
    const int32_t v = value->getValue();
    if (tag == kFormula || parameterOf(tag) < 0)
        return;
    if (tag >= kCondition1 && tag < kCondition1 + 3) {
        const int32_t row = tag - kCondition1;
        write(kConditionParameter + row, v, kConditionMax);
        showBoundsAs(row, v);
        keysChanged();
    } else if (tag >= kMinCond1 && tag < kMaxCond1 + 3) {
        const bool lower = tag < kMaxCond1;
        const int32_t row = tag - (lower ? kMinCond1 : kMaxCond1);
        orderBounds(row, lower, v);
        // Read again instead of using v, since orderBounds may have put the value back. The write
        // is skipped when the zone already holds the bound.
        const int32_t bound = valueOf(tag);
        const int32_t parameter = parameterOf(tag);
        if (read(parameter, kKeyMax) != bound)
            write(parameter, bound, kKeyMax);
        // Bounds change the marked keys only when the row's condition is a key switch; the other
        // conditions leave them alone.
        if (valueOf(kCondition1 + row) == kKeySwitch)
            keysChanged();
    } else if (tag == kPlayIf1) {
        // Shifts the menu's 0 to 2 to the zone's 1 to 3, as 0 stands for OFF in the other terms.
        write(kPlayIfParameter, v + 1, kPlayIfMax);
        rebuildFormula();
        VstSampler* s = sampler();
        VstSamplerPatch* patch = s ? s->getEditPatch() : nullptr;
        if (patch && s->getVoices())
            s->getVoices()->programChanged(patch->getProgram());
    } else if (tag >= kPlayIf2 && tag < kPlayIf2 + 3) {
        write(parameterOf(tag), v, kPlayIfMax);
        rebuildFormula();
        keysChanged();
    } else if (tag >= kBool1 && tag < kBool1 + 3) {
        write(parameterOf(tag), v, kOperatorMax);
        rebuildFormula();
    } else if (tag == kLogic) {
        // The grouping items are tagged 124 to 128, while the zone stores 0 to 4.
        write(kLayoutParameter, v - kFirstLayout, kLayoutMax);
        rebuildFormula();
    }
}

// The host records the edit under the parameter that changes.
int32_t VsCondTrigController::notify(FMessage& message)
{
    const bool begin = message.isNamed("BeginEdit");
    if (!begin && !message.isNamed("EndEdit"))
        return 0;
    auto* value = cmCast<UValue>(message.getObjectAttribute("Value"));
    if (!value)
        return 0;
    const int32_t parameter = parameterOf(value->getTag());
    VstSampler* s = sampler();
    // Only a value of this page with a parameter behind it opens or closes an edit, so begin and
    // end reach the sampler under the same number. The message counts as handled either way.
    if (s && parameter >= 0 && getValueByTag(value->getTag()) == value) {
        if (begin)
            s->beginZoneParameterEdit(parameter);
        else
            s->endZoneParameterEdit(parameter);
    }
    return 1;
}

void VsCondTrigController::refresh()
{
    retitleConditions();
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t condition = read(kConditionParameter + i, kConditionMax);
        set(kCondition1 + i, condition);
        set(kMinCond1 + i, read(kLowerParameter + i, kKeyMax));
        set(kMaxCond1 + i, read(kUpperParameter + i, kKeyMax));
        // Follows the condition just read, so that the bounds of the new zone are not shown in the
        // mode of the previous one.
        showBoundsAs(i, condition);
    }
    set(kPlayIf1, read(kPlayIfParameter, kPlayIfMax) - 1);
    for (int32_t i = 0; i < 3; ++i)
        set(kPlayIf2 + i, read(kPlayIfParameter + 1 + i, kPlayIfMax));
    for (int32_t i = 0; i < 3; ++i)
        set(kBool1 + i, read(kOperatorParameters[i], kOperatorMax));
    set(kLogic, read(kLayoutParameter, kLayoutMax) + kFirstLayout);
    // Comes last because the formula is built from the texts of the terms, operators and grouping
    // set above.
    rebuildFormula();
}

FString VsCondTrigController::buildFormula(int32_t layout, const char* a, const char* b, const char* c, const char* d,
                                           const char* op1, const char* op2, const char* op3)
{
    // A number outside the grouping items falls back to the nearest one, so the table is never
    // indexed beyond its rows.
    const int32_t row = std::clamp(layout - kFirstLayout, 0, kLayouts - 1);
    static constexpr int32_t kColumns[8] = {7, 6, 5, 3, 4, 2, 1, 0}; // by D + 2 C + 4 B present
    // Picks the formula without the missing terms. With b and d but no c the sum is 1 + 4 = 5,
    // which leads to column 2; under grouping 124 that is "(A 1 B) 3 D", so D keeps its third
    // operator and the second is not shown.
    const int32_t column = kColumns[(d ? 1 : 0) + (c ? 2 : 0) + (b ? 4 : 0)];
    std::string text;
    // One pass, so that a term's own letters and digits stay as they are.
    for (const char* p = kFormulas[row][column]; *p; ++p) {
        const char* part = nullptr;
        switch (*p) {
        case 'A': part = a; break;
        case 'B': part = b; break;
        case 'C': part = c; break;
        case 'D': part = d; break;
        case '1': part = op1; break;
        case '2': part = op2; break;
        case '3': part = op3; break;
        default: text += *p; continue;
        }
        text += part ? part : "";
    }
    return FString(text.c_str());
}

void VsCondTrigController::rebuildFormula()
{
    // These strings must live until buildFormula returns, because it receives pointers to their
    // text.
    FString terms[4], ops[3];
    for (int32_t i = 0; i < 4; ++i)
        terms[i] = shown(getValueByTag(kPlayIf1 + i));
    for (int32_t i = 0; i < 3; ++i)
        ops[i] = shown(getValueByTag(kBool1 + i));
    // A term set to OFF has the value 0 and is passed as null, which drops it from the formula.
    // The first term has no OFF and is always passed.
    const auto term = [&](int32_t i) { return valueOf(kPlayIf1 + i) != 0 ? terms[i].text() : nullptr; };
    const FString formula = buildFormula(valueOf(kLogic), terms[0].text(), term(1), term(2), term(3), ops[0].text(),
                                         ops[1].text(), ops[2].text());
    if (auto* text = dynamic_cast<UStringValue*>(getValueByTag(kFormula)))
        text->setString(formula.text());
}

// ---- Presets ------------------------------------------------------------------------------

bool VsCondTrigController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    if (!hasZone() || !entry)
        return false;
    if (action == kApply) {
        auto* preset = dynamic_cast<VsCondTrigPreset*>(entry->getObject());
        // An entry holding another kind of object leaves the zone untouched but still counts as
        // handled.
        if (!preset)
            return true;
        // The upper bound opens first, so the lower never meets an old upper one.
        for (int32_t i = 0; i < 3; ++i) {
            const VsCondTrigPreset::Condition& c = preset->conditions[i];
            write(kConditionParameter + i, c.cond, kConditionMax);
            // Going from 0..40 to 60..80 passes through 0..127 and 60..127, so the bounds are in
            // order after each write.
            write(kUpperParameter + i, kKeyMax, kKeyMax);
            write(kLowerParameter + i, c.min, kKeyMax);
            write(kUpperParameter + i, c.max, kKeyMax);
        }
        for (int32_t i = 0; i < 4; ++i)
            write(kPlayIfParameter + i, preset->playIf[i], kPlayIfMax);
        for (int32_t i = 0; i < 3; ++i)
            write(kOperatorParameters[i], preset->booleans[i], kOperatorMax);
        write(kLayoutParameter, preset->logic, kLayoutMax);
        // The writes above went to the zone and not to the page's values, so these are read back
        // here.
        refresh();
        return true;
    }
    if (action == kStore) {
        auto* preset = new (std::nothrow) VsCondTrigPreset;
        if (!preset)
            return true;
        for (int32_t i = 0; i < 3; ++i) {
            preset->conditions[i].cond = read(kConditionParameter + i, kConditionMax);
            preset->conditions[i].min = read(kLowerParameter + i, kKeyMax);
            preset->conditions[i].max = read(kUpperParameter + i, kKeyMax);
        }
        // Taken in the zone's own numbering, first term included, so applying the preset needs no
        // shift by 1.
        for (int32_t i = 0; i < 4; ++i)
            preset->playIf[i] = read(kPlayIfParameter + i, kPlayIfMax);
        for (int32_t i = 0; i < 3; ++i)
            preset->booleans[i] = read(kOperatorParameters[i], kOperatorMax);
        preset->logic = read(kLayoutParameter, kLayoutMax);
        entry->setObject(preset);
    }
    return true;
}
