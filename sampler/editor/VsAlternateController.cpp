/*
 * Shows and edits the current program's alternate, a list of key-switch steps, through fixed page
 * values and values made for each row. A change arrives in update, goes by its tag to onPageValue
 * or onRowValue, and is applied inside edit; then the views are refreshed, with the rows rebuilt
 * first when steps were added, removed or moved. createView makes up to two scroll lists that
 * share the row values, and idle messages keep the lit row and the stop flag in line with the
 * playing copy. The row table holds plain pointers to values kept in stepValues, so both are
 * dropped together.
 */
#include "sampler/editor/VsAlternateController.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace vsalternate {

constexpr int32_t kKeySwitchSource = 122;
// Bounds the folder recursion: the program's direct children are depth 1, and a folder at depth 65
// is skipped with all below it.
constexpr int32_t kMaxDepth = 64;
// The position of a name is its tag, so this order must match the Tag enum: "minTime" is entry 8
// and kMinTimeTag is 8.
constexpr const char* const kPageValueNames[] = {
    "addAutomatic", "add",    "remove",   "moveUp",  "moveDown", "downMode", "upMode", "randomMode", "minTime",
    "resetKey",     "stopKey", "startKey", "enable",  "stop",     "modeKey",  "mode",   "test"};
constexpr int32_t kPageValueCount = int32_t(sizeof(kPageValueNames) / sizeof(kPageValueNames[0]));

// The alternate's control key that a key value of the page edits; null for other tags.
template <class A>
auto controlKey(A& a, int32_t tag) -> decltype(&a.resetKey)
{
    // The return type follows the constness of the alternate: refreshFrom reads through a const
    // one, while onPageValue writes through the one that edit hands it.
    switch (tag) {
    case VsAlternateController::kResetKeyTag:
        return &a.resetKey;
    case VsAlternateController::kStopKeyTag:
        return &a.stopKey;
    case VsAlternateController::kStartKeyTag:
        return &a.startKey;
    case VsAlternateController::kModeKeyTag:
        return &a.modeKey;
    default:
        return nullptr;
    }
}

bool isKeyTag(int32_t tag)
{
    return tag == VsAlternateController::kResetKeyTag || tag == VsAlternateController::kStopKeyTag ||
           tag == VsAlternateController::kStartKeyTag || tag == VsAlternateController::kModeKeyTag;
}

// The key of the zone's first trigger condition on a key switch, -1 without one.
int32_t keySwitchOf(const VstSample* zone)
{
    if (!zone)
        return -1;
    // The lower bound of the condition is stored normalized and is turned into a key from 0 to
    // 127; the upper bound plays no part.
    for (int32_t r = 0; r < 3; ++r)
        if (zone->triggerController[r] == kKeySwitchSource)
            return normalizedToInt(zone->triggerLow[r], 0, 127);
    return -1;
}

int32_t indexOfKey(const Alternate& alternate, int32_t key)
{
    for (int32_t i = 0; i < alternate.getCount(); ++i)
        if (alternate.getStep(i)->keyswitch == key)
            return i;
    return -1;
}

// Each folder's own zones before its sub-folders; the first new key of a
// folder takes the folder's name, further new keys their zone's.
bool addFromFolder(Alternate& alternate, const VstSamplerPatch* folder, int32_t depth)
{
    // A null or too deep folder counts as nothing found, which leaves the result of its siblings
    // as it is.
    if (!folder || depth > kMaxDepth)
        return false;
    bool found = false, named = false;
    for (int32_t z = 0; z < folder->getSampleCount(); ++z) {
        const VstSample* zone = folder->getSample(z);
        const int32_t key = keySwitchOf(zone);
        if (key < 0)
            continue;
        // Set before the duplicate and row limit checks, so a scan that meets only known keys
        // still counts as a success and raises no alert.
        found = true;
        if (indexOfKey(alternate, key) >= 0) {
            alternate.setCurrentStep(int16_t(key));
            continue;
        }
        // A full list takes no more steps, but the scan goes on, since later zones may carry keys
        // that are already listed.
        if (alternate.getCount() >= VsAlternateController::kMaxRows)
            continue;
        // For new keys 24, 24, 25 in one folder, the first zone adds a step with the folder's
        // name, the second is a duplicate and adds none, and the third adds a step with its own
        // zone name.
        if (!named) {
            alternate.appendStep(folder->getName().c_str(), int16_t(key));
            named = true;
        } else {
            // The length is bounded by the array, so a zone name that fills it without a
            // terminator is still read correctly.
            const std::string name(zone->name, strnlen(zone->name, sizeof(zone->name)));
            alternate.appendStep(name.c_str(), int16_t(key));
        }
    }
    // The recursive call stands left of the ||, so each sub-folder is visited even after one has
    // been found.
    for (int32_t c = 0; c < folder->getChildCount(); ++c)
        found = addFromFolder(alternate, folder->getChild(c), depth + 1) || found;
    return found;
}

} // namespace vsalternate

VsAlternateController::VsAlternateController(TesselEditor* owner) : VsEditorController(owner)
{
    // The loop index is used as the tag, which lets update find the page value again by number.
    for (int32_t t = 0; t < vsalternate::kPageValueCount; ++t) {
        if (t == kMinTimeTag)
            addIntValue(this, t, vsalternate::kPageValueNames[t], 0, 5000);
        else if (vsalternate::isKeyTag(t))
            addExistingValue(this, t, vsalternate::kPageValueNames[t], new VsKeyValue(0));
        else
            addValue(this, t, vsalternate::kPageValueNames[t]);
    }
    // With no alternate given, this disables all page values but the two that add steps.
    refreshFrom(nullptr);
}

// The copied rows and name map point at the same value objects as the other controller's.
// idleInstalled is not copied and stays false, because this object has not registered itself as an
// idle receiver.
VsAlternateController::VsAlternateController(const VsAlternateController& other)
    : VsEditorController(other), stepValueNames(other.stepValueNames), rows(other.rows), stepListA(other.stepListA),
      stepListB(other.stepListB), buildingStep(other.buildingStep), currentStep(other.currentStep)
{
    for (int32_t i = 0; i < other.stepValues.countValues(); ++i)
        if (CmObject* value = other.stepValues.getValueAt(i)) {
            // The copy's own container needs its own reference, or the values would be released
            // once too often when both controllers have gone.
            value->addReference();
            stepValues.addObject(value, other.stepValues.getNameAt(i));
        }
    // The lists have to be watched by this object too, so that its copied pointers are cleared
    // when they go.
    for (UScrollView* list : {stepListA, stepListB})
        if (list)
            watch(list);
}

VsAlternateController::~VsAlternateController()
{
    // The idle list must not keep a pointer to a destroyed controller.
    if (idleInstalled)
        if (UController* gui = UController::getInstance())
            gui->removeIdleReceiver(this);
    forgetRows();
}

// Goes from the patch being edited to the program it belongs to, so every folder of a program
// leads to the same alternate. Null as soon as the sampler, the edited patch or the program is
// missing.
VstSamplerPatch* VsAlternateController::program() const
{
    VstSampler* s = editor ? editor->getSampler() : nullptr;
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

// Passes false so that merely looking does not make an alternate; null means the program has none
// yet.
Alternate* VsAlternateController::alternate() const
{
    VstSamplerPatch* p = program();
    return p ? p->getAlternate(false) : nullptr;
}

// Without a program the change is not run at all. Otherwise callers rely on it having run when
// this returns: they read their captured results, and alternate() without a null check, straight
// afterwards.
void VsAlternateController::edit(const std::function<void(Alternate&)>& change)
{
    VstSamplerPatch* p = program();
    if (!p)
        return;
    const Alternate* playing = p->getPlayingAlternate();
    p->editAlternate([&](Alternate& own) {
        // The voices have moved on since the last edit; the copy they get
        // next goes on from there.
        if (playing && playing->getCount() == own.getCount()) {
            // Taken over only when the step counts agree, as an index from a list of another
            // length could name the wrong step. If the voices are at step 4 of 6 and the own copy
            // says 0, the change starts from 4, so removing or moving acts on the step now
            // playing.
            own.current = playing->getCurrentNow();
            own.next = playing->getNextNow();
        }
        change(own);
    });
}

// ---- Names and views ----------------------------------------------------------------------

UValue* VsAlternateController::makeRowValue(const std::string& name, int32_t step)
{
    // The kind of value is chosen by the part its name contains; a name with none of the four
    // parts gives null and is not remembered.
    const auto contains = [&name](const char* part) { return name.find(part) != std::string::npos; };
    // Steps count from 1 here and rows from 0, so step must be at least 1; getParameter ensures
    // this by coming here only while a row is being built. Growing happens before the reference to
    // the row is taken, since a resize may move the rows.
    if (step > int32_t(rows.size()))
        rows.resize(size_t(step));
    Row& row = rows[size_t(step - 1)];
    UValue* value = nullptr;
    if (contains("stepIndex")) {
        // The index is display only: it has no listener and no tag, and its text is set once, as a
        // step's number is fixed until the rows are rebuilt.
        value = stepValues.addStringValue(nullptr, 0, name.c_str());
        if (value)
            value->setTextNotify(platform::formatText("%d", step).c_str(), false);
    } else if (contains("stepSelect")) {
        // Tags are base plus step, so step 3 has 1002 for select, 5002 for name and 10002 for key;
        // onRowValue does the reverse.
        value = row.select = stepValues.addValue(this, kSelectTagBase + step, name.c_str());
    } else if (contains("stepName")) {
        value = row.name = stepValues.addStringValue(this, kNameTagBase + step, name.c_str());
    } else if (contains("stepKeyswitch")) {
        value = row.key = stepValues.addExistingValue(this, kKeyTagBase + step, name.c_str(), new VsKeyValue(0));
    }
    if (value)
        stepValueNames[name] = value;
    return value;
}

UValue* VsAlternateController::getParameter(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // Outside the building of a row the name means a page value; inside it, the row number is put
    // in place of "%d" to tell the rows apart.
    if (buildingStep == 0)
        return getValue(name);
    FString full(name);
    replaceWithNumber(full, "%d", buildingStep);
    const std::string text(full.text());
    // The second list's rows ask for the same names and get the values made for the first, so both
    // lists show and edit the same thing.
    if (auto it = stepValueNames.find(text); it != stepValueNames.end())
        return it->second;
    return makeRowValue(text, buildingStep);
}

UView* VsAlternateController::createView(UIViewElement* element, UIDescription*)
{
    // Only the element named "alternateSlots" is handled here, and no more than two lists can
    // exist at once.
    if (!element || !element->getName().equals("alternateSlots") || (stepListA && stepListB))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    auto* column = new (std::nothrow) URowColumn(URect(0, 0, r.right - r.left, 0), URowColumnLayout::kVertical);
    if (!column)
        return nullptr;
    auto* list = new (std::nothrow) UScrollView(URect(r.left, r.top, r.right, r.bottom), UScrollView::kVScroll, column);
    if (!list) {
        // No list has taken the column over yet, so it must be released here.
        column->release();
        return nullptr;
    }
    list->setBackground(UBrush(0));
    // Watching clears the stored pointer through onWatchedGone when the view goes, which also
    // frees the slot for a later list.
    watch(list);
    (stepListA ? stepListB : stepListA) = list;
    // One registration serves both lists; a second one would deliver each idle message twice.
    if (!idleInstalled)
        if (UController* gui = UController::getInstance()) {
            gui->addIdleReceiver(this);
            idleInstalled = true;
        }
    // This rebuilds the rows of both lists, since making new row values drops the ones an existing
    // list uses.
    rebuildRows();
    refreshValues();
    return list;
}

void VsAlternateController::onWatchedGone(CmObject* object)
{
    if (object == stepListA)
        stepListA = nullptr;
    else if (object == stepListB)
        stepListB = nullptr;
    else
        return;
    // The row values are shared, so they and the idle messages stay until the last list has gone.
    if (stepListA || stepListB)
        return;
    forgetRows();
    if (idleInstalled)
        if (UController* gui = UController::getInstance())
            gui->removeIdleReceiver(this);
    idleInstalled = false;
}

// ---- Rows ---------------------------------------------------------------------------------

void VsAlternateController::forgetRows()
{
    // The plain pointers go first, so neither the rows nor the name map is left pointing at a
    // value the container has let go.
    rows.clear();
    stepValueNames.clear();
    stepValues.removeAll();
}

void VsAlternateController::rebuildRows()
{
    // Both columns are emptied before forgetRows, because the old row views were built on the
    // values it drops.
    for (UScrollView* list : {stepListA, stepListB})
        if (auto* column = list ? cmCast<URowColumn>(list->getClient()) : nullptr) {
            // Arranged once when the new rows are in, not after each removal.
            column->getLayout().suspended = true;
            column->removeAllViews();
        }
    forgetRows();
    const Alternate* a = alternate();
    UIWizard* wizard = UIWizard::getCurrent();
    // The tag bases leave room for kMaxRows rows, so steps beyond that are not shown.
    const int32_t count = a ? std::min(a->getCount(), kMaxRows) : 0;
    for (UScrollView* list : {stepListA, stepListB}) {
        auto* column = list ? cmCast<URowColumn>(list->getClient()) : nullptr;
        if (!column)
            continue;
        int32_t rowHeight = 0;
        for (int32_t n = 1; n <= count && wizard; ++n) {
            // Set just around the template call, in which the row's views ask getParameter for
            // their values; back at 0, the same call finds page values again.
            buildingStep = n;
            UView* row = wizard->createViewFromTemplate(kRowTemplate, this, nullptr);
            buildingStep = 0;
            if (!row)
                break;
            rowHeight = row->getHeight();
            column->addView(row);
        }
        buildingStep = 0;
        column->getLayout().suspended = false;
        column->arrange();
        // No row was made, so the column is shrunk to zero height and the list scrolled to the
        // top, or it would keep the extent of the former rows.
        if (rowHeight <= 0) {
            URect empty = column->getSize();
            empty.bottom = empty.top;
            column->setSize(empty, false);
            list->updateScrollRanges();
            list->setScrollY(0);
            continue;
        }
        column->getLayout().fitSize(column);
        list->setScrollUnits(-1, rowHeight);
        list->updateScrollRanges();
        // Brings the current step to the top: with rows 20 high and step 5 current the offset is
        // 100. Callers that change the current step therefore set currentStep before rebuilding,
        // and a negative one counts as 0.
        list->setScrollY(rowHeight * std::max(currentStep, 0));
    }
}

void VsAlternateController::refreshValues() { refreshFrom(alternate()); }

void VsAlternateController::refreshFrom(const Alternate* a)
{
    const bool steps = a && a->getCount() > 0;
    // With an empty or missing list there is nothing to edit, so just the two ways of adding steps
    // stay enabled.
    for (int32_t t = 0; t < vsalternate::kPageValueCount; ++t)
        setValueEnabled(t, steps || t == kAddAutomaticTag || t == kAddTag);
    if (!a)
        return;
    const int32_t mode = a->getMode();
    setIntValueOf(kDownModeTag, mode == 0 ? 1 : 0);
    setIntValueOf(kUpModeTag, mode == 1 ? 1 : 0);
    setIntValueOf(kRandomModeTag, mode == 2 ? 1 : 0);
    setIntValueOf(kMinTimeTag, a->minTime);
    for (int32_t t : {kResetKeyTag, kStopKeyTag, kStartKeyTag, kModeKeyTag})
        setIntValueOf(t, *vsalternate::controlKey(*a, t));
    setIntValueOf(kEnableTag, a->enabled ? 1 : 0);
    setIntValueOf(kStopTag, a->stopped ? 1 : 0);
    setIntValueOf(kPerKeyTag, a->isPerKey() ? 1 : 0);
    // Rows and steps can differ in number, for instance when more than kMaxRows steps exist or a
    // row could not be built.
    const int32_t shown = std::min(int32_t(rows.size()), a->getCount());
    for (int32_t i = 0; i < shown; ++i) {
        const Alternate::Step* step = a->getStep(i);
        const Row& row = rows[size_t(i)];
        if (row.name)
            row.name->setTextNotify(step->name.c_str(), false);
        if (row.key)
            row.key->setValue(step->keyswitch);
        if (row.select)
            row.select->setValue(i == currentStep ? 1 : 0);
    }
}

// ---- Messages and changes -----------------------------------------------------------------

int32_t VsAlternateController::notify(FMessage& message)
{
    if (!message.isNamed("Idle"))
        return 0;
    VstSamplerPatch* p = program();
    const Alternate* own = p ? p->getAlternate(false) : nullptr;
    if (!(stepListA || stepListB) || !own)
        return 0;
    // The audio thread moves the playing copy; without one nothing plays.
    const Alternate* playing = p->getPlayingAlternate();
    // Just the stop flag and the lit row are refreshed here, as these are what playback changes;
    // names and keys are left alone, also while being typed.
    setIntValueOf(kStopTag, (playing ? playing->isStoppedNow() : own->stopped) ? 1 : 0);
    currentStep = playing ? playing->getCurrentNow() : own->current;
    for (int32_t i = 0; i < int32_t(rows.size()); ++i)
        if (UValue* select = rows[size_t(i)].select)
            select->setValue(i == currentStep ? 1 : 0);
    return 0;
}

void VsAlternateController::update(CmObject* sender, int32_t code)
{
    // The rows belong to the former program's steps, so they are rebuilt before the values are
    // filled in.
    if (code == kVsProgramChanged) {
        rebuildRows();
        refreshValues();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value || code != kChanged) {
        VsEditorController::update(sender, code);
        return;
    }
    const int32_t tag = value->getTag();
    // Page tags end at kTestTag and row tags start at 1000. A page value must also be the very
    // object held under its tag, which shuts out a foreign value with the same number.
    if (tag > kTestTag)
        onRowValue(value, tag);
    else if (getValueByTag(tag) == value)
        onPageValue(value, tag);
}

void VsAlternateController::onRowValue(UValue* value, int32_t tag)
{
    // Which step the value stands for, and what it changes there.
    int32_t step = -1;
    const Row* row = nullptr;
    if (tag > kSelectTagBase && tag <= kSelectTagBase + kMaxRows) {
        // The tag gives the step counted from 0: 1002 - 999 - 1 is 2.
        step = tag - kSelectTagBase - 1;
        // Switching a select off is no choice of a step; it falls through to the refresh below,
        // which lights the current row again.
        if (step >= int32_t(rows.size()) || rows[size_t(step)].select != value || value->getValue() == 0)
            step = -1;
    } else if (tag > kNameTagBase && tag <= kNameTagBase + kMaxRows) {
        step = tag - kNameTagBase - 1;
    } else if (tag > kKeyTagBase && tag <= kKeyTagBase + kMaxRows) {
        step = tag - kKeyTagBase - 1;
    }
    if (step >= 0 && step < int32_t(rows.size()))
        row = &rows[size_t(step)];
    const bool isName = row && row->name == value, isKey = row && row->key == value;
    const Alternate* a = alternate();
    // The value must be the one the row holds now and the step must still exist. Otherwise nothing
    // is edited and the page is set back to the real state.
    if (!a || !row || (!isName && !isKey && row->select != value) || step >= a->getCount()) {
        refreshFrom(a);
        return;
    }
    FString text;
    if (isName)
        value->toString(text);
    const int32_t key = std::clamp(value->getValue(), 0, 127);
    edit([&](Alternate& own) {
        if (step >= own.getCount())
            return;
        Alternate::Step* chosen = own.getStep(step);
        if (isName)
            chosen->name = text.text();
        else if (isKey)
            chosen->keyswitch = int16_t(key);
        // Changing a name or key also selects that step, as current and as next, so the rotation
        // goes on from the step being edited.
        own.current = own.next = step;
    });
    currentStep = alternate()->current;
    refreshValues();
}

void VsAlternateController::addStep()
{
    VstSamplerPatch* p = program();
    if (!p)
        return;
    const Alternate* a = p->getAlternate(false);
    const int32_t count = a ? a->getCount() : 0;
    if (count >= kMaxRows) {
        refreshFrom(a);
        return;
    }
    // Proposes the key after the last step's, stopping at 127: after 36 comes 37, and an empty
    // list starts at 0.
    int32_t key = count > 0 ? std::min(a->getStep(count - 1)->keyswitch + 1, 127) : 0;
    std::string name;
    if (const VstSamplerPatch* folder = p->getFirstSelectedChild()) {
        name = folder->getName();
        // A key switch on the folder's first zone replaces the proposed key; without one the
        // proposal stands. Other zones are not looked at here, unlike in the automatic scan.
        for (int32_t r = 0; r < 3 && folder->getSampleCount() > 0; ++r) {
            const VstSample* first = folder->getSample(0);
            if (first && first->triggerController[r] == vsalternate::kKeySwitchSource) {
                key = normalizedToInt(first->triggerLow[r], 0, 127);
                break;
            }
        }
    } else {
        // Numbered by position, so the fourth step is "Default_4".
        name = platform::formatText("Default_%d", count + 1);
    }
    edit([&](Alternate& own) { own.appendStep(name.c_str(), int16_t(key)); });
    currentStep = alternate()->current;
    rebuildRows();
    refreshValues();
}

void VsAlternateController::onPageValue(UValue* value, int32_t tag)
{
    const int32_t v = value->getValue();
    const bool pressed = v > 0;
    UController* gui = UController::getInstance();
    const bool ctrl = gui && (gui->getModifiers() & kModifierCtrl);
    const Alternate* a = alternate();
    switch (tag) {
    case kAddAutomaticTag: {
        if (!pressed || !program())
            return;
        bool found = false;
        edit([&](Alternate& own) { found = addFromFolders(own); });
        if (!found) {
            showAlert(kNothingFound);
            return;
        }
        currentStep = alternate()->current;
        // Set with notification, so that switching on goes through update and the enable case
        // below, as a click does.
        if (UValue* enable = getValueByTag(kEnableTag))
            enable->setValueNotify(1, true);
        rebuildRows();
        refreshValues();
        return;
    }
    case kAddTag:
        if (pressed)
            addStep();
        return;
    case kRemoveTag:
        if (!pressed || !a)
            return;
        // With control held the whole list is emptied, otherwise the current step goes; edit has
        // just brought that step up to date with the voices.
        edit([&](Alternate& own) { ctrl ? own.removeAllSteps() : (void)own.removeStep(own.current); });
        currentStep = alternate()->current;
        rebuildRows();
        refreshValues();
        return;
    case kMoveUpTag:
    case kMoveDownTag: {
        if (!pressed || !a)
            return;
        const bool up = tag == kMoveUpTag;
        bool moved = false;
        edit([&](Alternate& own) {
            const int32_t from = own.current, last = own.getCount() - 1;
            // An empty list, a current step out of range or one already at the end it would move
            // to leaves the order as it is, and the rows are then not rebuilt.
            if (from < 0 || from > last || (up ? from == 0 : from == last))
                return;
            // In a list of five with step 3 current, up goes to 2 and down to 4; with control held
            // they go to 0 and 4, the ends of the list.
            own.moveStep(from, up ? (ctrl ? 0 : from - 1) : (ctrl ? last : from + 1));
            moved = true;
        });
        currentStep = alternate()->current;
        if (moved)
            rebuildRows();
        refreshValues();
        return;
    }
    case kDownModeTag:
    case kUpModeTag:
    case kRandomModeTag:
        if (!pressed || !a)
            return;
        // The three tags follow one another, so the difference is the mode that refreshFrom reads
        // back: 0 down, 1 up, 2 random.
        edit([&](Alternate& own) { own.setMode(tag - kDownModeTag); });
        currentStep = alternate()->current;
        refreshValues();
        value->setValue(1);
        return;
    case kTestTag:
        if (!pressed || !a)
            return;
        edit([](Alternate& own) { own.nextStep(0); });
        currentStep = alternate()->current;
        refreshValues();
        // Returns the button to its released state, ready for the next press.
        value->setValue(0);
        return;
    default:
        break;
    }
    // The settings below apply to an existing alternate; changing one does not create it, as
    // adding a step does.
    if (!a)
        return;
    edit([&](Alternate& own) {
        switch (tag) {
        case kMinTimeTag:
            own.minTime = std::clamp(v, 0, 5000);
            break;
        // These labels must be tags that controlKey knows, since its result is written through
        // without a null check.
        case kResetKeyTag:
        case kStopKeyTag:
        case kStartKeyTag:
        case kModeKeyTag:
            *vsalternate::controlKey(own, tag) = int16_t(std::clamp(v, 0, 127));
            break;
        case kEnableTag:
            own.enabled = v != 0;
            break;
        case kStopTag:
            own.stopped = v != 0;
            break;
        case kPerKeyTag:
            own.setPerKey(v != 0);
            break;
        default:
            break;
        }
    });
    if (tag == kPerKeyTag) {
        currentStep = alternate()->current;
        refreshValues();
    }
}

bool VsAlternateController::addFromFolders(Alternate& own)
{
    VstSamplerPatch* p = program();
    if (!p)
        return false;
    // The program's own zones are left out: only folders name steps.
    bool found = false;
    // As in the recursion, the call comes before found, so one folder's success does not keep the
    // following ones from being scanned.
    for (int32_t c = 0; c < p->getChildCount(); ++c)
        found = vsalternate::addFromFolder(own, p->getChild(c), 1) || found;
    return found;
}
