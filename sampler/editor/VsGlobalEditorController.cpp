/*
 * Keeps a table of sixteen channel rows in step with the sampler, with nine buttons acting on
 * whole columns. The constructor registers a named value for every cell, and views built from row
 * templates find those values through getParameter while rowNumber says which row is being built.
 * State flows out of the sampler through refreshRow and refreshAll; an edit comes back through
 * update, which hands it to onButton or onRowValue by its tag. The two mode buttons decide which
 * range and which gain a row reads and writes, so reading and writing must use the same mode. The
 * puttingBack flag keeps corrections made here from being handled as edits.
 */
#include "sampler/editor/VsGlobalEditorController.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UView.h"
#include "platform/Text.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "sampler/plugin/ZoneInfo.h"

namespace {

// Names that begin with this are looked up in the editor instead of among this controller's
// values.
constexpr const char* kEditorPrefix = "editor:";
// The number of characters in kEditorPrefix without the terminator; the two must change together.
constexpr int32_t kEditorPrefixLength = 7;
// A row's curve number is handed to the sampler and read back from its record unchanged, so the
// order here is part of the stored meaning. The menu is made with a literal count of 4, which has
// to follow the array.
constexpr const char* const kCurveNames[] = {"Linear", "Logarithmic", "Exponential", "Constant 127"};
// The program itself is depth 0; zones and children of patches deeper than 64 are not counted,
// which also bounds the recursion.
constexpr int32_t kMaxDepth = 64;

// Totals over a whole patch tree. The program at the root is not counted as a folder.
struct ProgramCounts
{
    int32_t folders = 0;
    int32_t samples = 0;
};

// Adds to the counts it is given, so the caller starts with a fresh pair. A program with two
// children, one of which has a child of its own, gives 3 folders.
void countProgram(const VstSamplerPatch* patch, ProgramCounts& counts, int32_t depth)
{
    if (!patch || depth > kMaxDepth)
        return;
    for (int32_t z = 0; z < patch->getSampleCount(); ++z) {
        VstSample* zone = patch->getSample(z);
        if (!zone)
            continue;
        ++counts.samples;
    }
    for (int32_t c = 0; c < patch->getChildCount(); ++c) {
        // Counted before descending, so a child just past the depth limit still counts as a folder
        // although its contents do not.
        ++counts.folders;
        countProgram(patch->getChild(c), counts, depth + 1);
    }
}

// The skin's names with the row's number in place of the first "%d"; the
// rest of the name stays as it is, another "%" included.
FString rowName(const char* name, int32_t row)
{
    // Row 0 means that no row is being built and leaves the name alone. With row 3, "PatchSolo%d"
    // becomes "PatchSolo3", the name the constructor registered.
    FString text(name);
    if (row != 0)
        VsEditorController::replaceWithNumber(text, "%d", row);
    return text;
}

} // namespace

VsGlobalEditorController::VsGlobalEditorController(TesselEditor* owner) : VsEditorController(owner)
{
    // Made before the rows, since all sixteen program values are built on this one menu. The
    // reference from new is kept as a member and given back in the destructor.
    programList = new UMenu;
    // Indexed by tag, from 0 to kResetCurveTag: a new button tag needs its name at the same
    // position.
    static const char* const buttons[] = {"clearAll",  "clearSelect", "rangeMode",      "resetProgram", "resetMidiChannel",
                                          "volumeMode", "resetPan",   "resetTranspose", "resetCurve"};
    for (int32_t t = 0; t <= kResetCurveTag; ++t)
        addValue(this, t, buttons[t]);

    auto* outputs = new UMenu;
    if (editor)
        editor->fillOutputMenu(outputs, 1, 0, nullptr);
    UMenu* curves = makeTextMenu(kCurveNames, 4);
    // Filled before the rows exist, so the slot number each row gets in refreshRow already has its
    // entry.
    refreshProgramList();

    // Names count from 1 and tags from 0: the first row is "PatchSelect1" under kSelectTag + 0.
    for (int32_t n = 1; n <= kRows; ++n) {
        const int32_t i = n - 1;
        auto name = [n](const char* stem) { return platform::formatText("%s%d", stem, n); };
        addValue(this, kSelectTag + i, name("PatchSelect").c_str());
        addValue(this, kSoloTag + i, name("PatchSolo").c_str());
        // The default of row n is MIDI channel n, the same layout the MIDI channel reset button
        // restores.
        addExistingValue(this, kMidiChannelTag + i, name("MidiChannel").c_str(), new UIntDefValue(1, 16, n));
        addStringValue(this, kNameTag + i, name("PatchName").c_str());
        addExistingValue(this, kProgramTag + i, name("PatchMenu").c_str(), new VsMenuValue(programList, false));
        addExistingValue(this, kOutputTag + i, name("Output").c_str(), new VsMenuValue(outputs, true));
        addExistingValue(this, kVolumeTag + i, name("ChannelVolume").c_str(), new VsDbValue(kMaxGain));
        addExistingValue(this, kPanTag + i, name("ChannelPan").c_str(), new VsPanValue);
        addExistingValue(this, kLowRangeTag + i, name("ChannelLoRange").c_str(), new VsKeyValue(0));
        addExistingValue(this, kHighRangeTag + i, name("ChannelHiRange").c_str(), new VsKeyValue(127));
        addExistingValue(this, kTransposeTag + i, name("ChannelTranspose").c_str(), new UIntDefValue(-64, 64, 0));
        addExistingValue(this, kCurveTag + i, name("VeloCurve").c_str(), new VsMenuValue(curves, true));
        // Needs the whole row registered, because it sets every one of the row's values.
        refreshRow(i);
    }
    // The constructor gives up its own references to these two menus; only programList is kept,
    // because it is refilled later.
    outputs->release();
    curves->release();
}

// A copy shares the program list instead of making its own. It also takes over the row number, so
// one made while a row is being built still resolves "%d" to that row.
VsGlobalEditorController::VsGlobalEditorController(const VsGlobalEditorController& other)
    : VsEditorController(other), rowNumber(other.rowNumber), programList(other.programList)
{
    // Each controller holds one reference, matched by the release in its destructor.
    if (programList)
        programList->addReference();
}

VsGlobalEditorController::~VsGlobalEditorController()
{
    // The values go first: the program values listen to the list.
    removeAll();
    if (programList)
        programList->release();
}

// Null without an editor, so callers check before using it.
VstSampler* VsGlobalEditorController::sampler() const { return editor ? editor->getSampler() : nullptr; }

// ---- Names and views ----------------------------------------------------------------------

UValue* VsGlobalEditorController::getParameter(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // The number goes in before the prefix is tested, so "editor:" names may contain "%d" too.
    const FString full = rowName(name, rowNumber);
    const char* text = full.text();
    // The editor gets the name without the prefix: "editor:abc" asks it for "abc".
    if (std::strncmp(text, kEditorPrefix, kEditorPrefixLength) == 0)
        return editor ? editor->getParameter(text + kEditorPrefixLength) : nullptr;
    return getValue(text);
}

// Builds one row from a template and puts it into the container with its top left corner at x, y.
// Null when there is no wizard or the template yields no view; nothing is added then.
UView* VsGlobalEditorController::buildRow(const char* templateName, int32_t number, UView* container, int32_t x,
                                          int32_t y)
{
    UIWizard* wizard = UIWizard::getCurrent();
    if (!wizard)
        return nullptr;
    // While the wizard builds the view it asks this controller for values by template name, and
    // this number tells getParameter which row is meant. It goes back to 0 right afterwards, even
    // on failure, so later lookups are not tied to a row.
    rowNumber = number;
    UView* row = wizard->createViewFromTemplate(templateName, this, nullptr);
    rowNumber = 0;
    if (!row)
        return nullptr;
    // Moves the row but keeps its size: a template rectangle of 10, 10, 210, 30 placed at 0, 40
    // becomes 0, 40, 200, 60.
    const URect& r = row->getSize();
    row->setSize(URect(x, y, x + (r.right - r.left), y + (r.bottom - r.top)), false);
    container->addView(row);
    return row;
}

UView* VsGlobalEditorController::createView(UIViewElement* element, UIDescription* description)
{
    if (!element)
        return nullptr;
    // Only these two element names are built here; null for any other name.
    const FString& name = element->getName();
    const bool full = name.equals("programsView");
    if (!full && !name.equals("macroProgramsView"))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    auto* container = new UView(URect(r.left, r.top, r.right, r.bottom), FString(name.text()));
    if (full) {
        // Advances by the real height of each row, so a row that could not be built leaves no gap.
        int32_t y = 0;
        for (int32_t n = 1; n <= kRows; ++n)
            if (UView* row = buildRow(kRowTemplate, n, container, 0, y))
                y += row->getSize().bottom - row->getSize().top;
        return container;
    }
    // Eight lines, each row k beside row k + 8.
    int32_t y = 0;
    for (int32_t k = 1; k <= kRows / 2; ++k) {
        // Starts without a size, as width and height are known only after both of its rows are
        // built.
        auto* holder = new UView(URect(0, y, 0, y), FString());
        int32_t width = 0, height = 0;
        // The first pass takes rows 1 and 9, the last 8 and 16. The second row starts where the
        // first one ends, and the taller one sets the height of the line.
        for (int32_t n : {k, k + kRows / 2})
            if (UView* row = buildRow(kMacroRowTemplate, n, holder, width, 0)) {
                width += row->getSize().right - row->getSize().left;
                height = std::max(height, int32_t(row->getSize().bottom - row->getSize().top));
            }
        holder->setSize(URect(0, y, width, y + height), false);
        container->addView(holder);
        y += height;
    }
    return container;
}

// ---- Refresh ------------------------------------------------------------------------------

FString VsGlobalEditorController::programListText(int32_t slot, VstSamplerPatch* program)
{
    // A slot without a program still gets a text, so the list keeps one entry per slot.
    if (!program)
        return FString("?");
    // Slots count from 0 and the list from 1, with at least two digits: slot 0 gives "01. ", slot
    // 98 "99. " and slot 99 "100. ".
    const std::string number = platform::formatText(slot + 1 < 100 ? "%.2d. " : "%.3d. ", slot + 1);
    FString text(number.c_str());
    text.append(program->getName().c_str());
    return text;
}

// Refills the shared menu in place, which serves every row and every copy of this controller. An
// entry's position is its slot number, so no slot may be skipped.
void VsGlobalEditorController::refreshProgramList()
{
    if (!programList)
        return;
    VstSampler* s = sampler();
    programList->removeAllItems();
    for (int32_t slot = 0; slot < VstSampler::kNumPrograms; ++slot)
        programList->addItem(programListText(slot, s ? s->getProgramPatch(slot) : nullptr).text(), 0);
    programList->changed(kChanged);
}

// Reads the range the row currently shows, keys or velocities, depending on the range mode button.
// Without a record the full range 0 to 127 stands.
void VsGlobalEditorController::channelRange(int32_t i, int32_t& low, int32_t& high)
{
    low = 0;
    high = 127;
    VstSampler* s = sampler();
    const int16_t* record = s ? s->getChannelRecord(i) : nullptr;
    if (!record)
        return;
    // The record holds low and high side by side: keys at 2 and 3, velocities at 4 and 5.
    const int32_t at = getIntValueOf(kRangeModeTag) > 0 ? 4 : 2;
    low = record[at];
    high = record[at + 1];
}

// The counterpart of channelRange. Both look at the same button, so a pair read, changed and
// written back stays in the same range as long as the mode does not change in between.
void VsGlobalEditorController::setChannelRange(int32_t i, int32_t low, int32_t high)
{
    if (VstSampler* s = sampler()) {
        if (getIntValueOf(kRangeModeTag) > 0)
            s->setChannelVelocityRange(i, low, high);
        else
            s->setChannelKeyRange(i, low, high);
    }
}

// Copies one channel's state from the sampler into the row's values; an index outside the table is
// ignored.
void VsGlobalEditorController::refreshRow(int32_t i)
{
    VstSampler* s = sampler();
    if (!s || i < 0 || i >= kRows)
        return;
    const int16_t* record = s->getChannelRecord(i);
    setIntValueOf(kSelectTag + i, s->getEditChannel() == i ? 1 : 0);
    setIntValueOf(kSoloTag + i, s->isChannelSoloed(i) ? 1 : 0);
    // The record counts MIDI channels from 0 and the row from 1: a stored 9 shows as 10.
    // onRowValue takes the 1 off again.
    setIntValueOf(kMidiChannelTag + i, record[6] + 1);
    const int32_t slot = s->getChannelProgram(i);
    VstSamplerPatch* program = s->getProgramPatch(slot);
    if (UValue* name = rowValue(kNameTag, i))
        name->setTextNotify(program ? program->getName().c_str() : "", false);
    setIntValueOf(kProgramTag + i, slot);
    // With the volume mode off the fader shows the channel's level, with it on the gain of the
    // program in the slot. An empty slot shows 1.0.
    const float gain = getIntValueOf(kVolumeModeTag) <= 0 ? s->getChannelLevel(i) : program ? program->getGainNow() : 1.0f;
    // The fader spans 0 to kMaxGain, so unity gain stands at 1 / kMaxGain; larger gains are held
    // at the top.
    if (UValue* volume = rowValue(kVolumeTag, i))
        volume->setNormalized(std::clamp(gain / kMaxGain, 0.0f, 1.0f));
    if (UValue* pan = rowValue(kPanTag, i))
        pan->setNormalized(std::clamp(s->getChannelPan(i), 0.0f, 1.0f));
    int32_t low = 0, high = 127;
    channelRange(i, low, high);
    setIntValueOf(kLowRangeTag + i, low);
    setIntValueOf(kHighRangeTag + i, high);
    setIntValueOf(kTransposeTag + i, s->getChannelTranspose(i));
    setIntValueOf(kCurveTag + i, record[7]);
    setIntValueOf(kOutputTag + i, s->getChannelOutput(i));
}

void VsGlobalEditorController::refreshAll()
{
    refreshProgramList();
    refreshTipDisplay();
    for (int32_t i = 0; i < kRows; ++i)
        refreshRow(i);
}

// Builds the tip text for a program: a category line, then its contents and size. Empty for null,
// and either part may be left out.
FString VsGlobalEditorController::programFacts(VstSamplerPatch* program)
{
    FString text;
    if (!program)
        return text;
    const VsPatchCategory category{program->category, program->subCategory};
    const char* main = VsPatchCategoryIndex::getCategoryName(category, false);
    const char* sub = VsPatchCategoryIndex::getSubCategoryName(category, false);
    // The category line appears only when both names are known.
    if (main && sub) {
        text.append(fillPlaceholders(translateText("Category: %s - %s"), main, sub).text());
        text.append("\n");
    }
    ProgramCounts counts;
    countProgram(program, counts, 0);
    // Without sample bytes the contents line is dropped as a whole, whatever was counted.
    if (const uint64_t bytes = getProgramSampleBytes(program); bytes != 0) {
        char size[64] = {};
        formatByteSize(size, bytes);
        // Translated texts are filled, never used as formats: a translator's
        // stray "%" must not read arguments nobody passed.
        const std::string folders = platform::formatInt(counts.folders);
        const std::string samples = platform::formatInt(counts.samples);
        if (counts.folders < 1) {
            const FPlaceholderValue values[] = {{"%d", samples.c_str()}, {"%s", size}};
            text.append(fillPlaceholders(translateText("Contains %d Samples\n%s"), values, 2).text());
        } else {
            // Two entries share "%d", so their order matters: with 3 folders and 40 samples the
            // text reads "Contains 3 Folders (40 Samples)".
            const FPlaceholderValue values[] = {{"%d", folders.c_str()}, {"%d", samples.c_str()}, {"%s", size}};
            text.append(fillPlaceholders(translateText("Contains %d Folders (%d Samples)\n%s"), values, 3).text());
        }
    }
    return text;
}

// Goes from the edited patch up to its program and writes into a value that belongs to the
// editor's tip controller. When any link is absent, the old tip stays.
void VsGlobalEditorController::refreshTipDisplay()
{
    VstSampler* s = sampler();
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    VstSamplerPatch* program = edited ? edited->getProgramPatch() : nullptr;
    IController* tips = editor ? editor->getController("tipDisplay") : nullptr;
    UValue* tip = tips ? tips->getParameter("tipValue") : nullptr;
    if (!program || !tip)
        return;
    tip->setTextNotify(programFacts(program).text(), false);
}

// ---- Changes ------------------------------------------------------------------------------

void VsGlobalEditorController::update(CmObject* sender, int32_t code)
{
    // Editor messages are handled first: a change of edit channel affects the whole table, a
    // program change one row, the list and the tip.
    if (sender == editor && (code == kVsEditChannelChanged || code == kVsProgramChanged)) {
        if (code == kVsEditChannelChanged) {
            refreshAll();
            return;
        }
        VstSampler* s = sampler();
        // A negative number means that no channel was announced; the edit channel's row is
        // refreshed then.
        const int32_t announced = s ? s->getAnnouncedChannel() : -1;
        refreshRow(announced >= 0 ? announced : s ? s->getEditChannel() : 0);
        refreshProgramList();
        refreshTipDisplay();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    // Only values registered here and targeted at this controller are edits; everything else goes
    // to the base class.
    if (!value || code != kChanged || value->getTarget() != this || indexOfValue(value) < 0) {
        VsEditorController::update(sender, code);
        return;
    }
    // Set while a handler corrects a value itself. Without it the correction would come back here
    // and run as a second edit.
    if (puttingBack)
        return;
    UController* c = UController::getInstance();
    const int32_t modifiers = c ? c->getModifiers() : 0;
    const int32_t tag = value->getTag();
    // Button tags lie below all row tags, so one comparison separates them.
    if (tag <= kResetCurveTag)
        onButton(value, tag, modifiers);
    else
        onRowValue(value, tag, modifiers);
}

void VsGlobalEditorController::onSolo(int32_t i, bool on, int32_t modifiers)
{
    VstSampler* s = sampler();
    if (!s)
        return;
    // Alt counts only when switching on and wins over Ctrl; it is the one case that passes true.
    if (on && (modifiers & kModifierAlt)) {
        s->setChannelSolo(i, true);
    } else if (modifiers & kModifierCtrl) {
        if (s->isChannelSoloed(i)) {
            // This channel is handled first; the loop then calls the sampler only for the other
            // channels that are not soloed at their turn.
            s->setChannelSolo(i, false);
            for (int32_t j = 0; j < kRows; ++j)
                if (j != i && !s->isChannelSoloed(j))
                    s->setChannelSolo(j, false);
        } else {
            s->setChannelSolo(i, false);
        }
    } else {
        s->setChannelSolo(i, false);
    }
    // One click can affect several channels, so all solo buttons are set again from the sampler's
    // state.
    refreshAll();
}

void VsGlobalEditorController::onRowValue(UValue* value, int32_t tag, int32_t modifiers)
{
    VstSampler* s = sampler();
    if (!s || tag < kSelectTag || tag >= kCurveTag + kRows)
        return;
    // Splits a tag into column and row, which requires every column to own exactly kRows
    // consecutive tags. With 16 rows, kSelectTag + 37 gives the column at kSelectTag + 32 and row
    // 5.
    const int32_t base = kSelectTag + (tag - kSelectTag) / kRows * kRows;
    const int32_t i = tag - base;
    const int32_t v = value->getValue();
    switch (base) {
    case kSelectTag:
        if (v > 0) {
            s->setEditChannel(i);
        } else if (s->getEditChannel() == i) {
            // Some channel is always the edited one, so a click that switches the current one off
            // is undone.
            puttingBack = true;
            value->setValue(1);
            puttingBack = false;
            refreshTipDisplay();
        }
        break;
    case kSoloTag:
        onSolo(i, v > 0, modifiers);
        break;
    case kMidiChannelTag:
        s->setChannelMidiChannel(i, v - 1);
        if (editor)
            editor->onProgramChanged(kVsEditChannelChanged);
        break;
    case kNameTag: {
        // The name belongs to the program in the slot, not to the channel; with no program there,
        // nothing is renamed.
        const int32_t slot = s->getChannelProgram(i);
        if (slot >= 0 && slot < VstSampler::kNumPrograms)
            if (VstSamplerPatch* program = s->getProgramPatch(slot)) {
                FString text;
                value->toString(text);
                s->setPatchName(program, text.text());
            }
        if (editor)
            editor->onProgramChanged(kVsProgramChanged);
        break;
    }
    case kProgramTag:
        // Lets pending painting happen before the program is changed.
        if (UController* c = UController::getInstance())
            c->dispatchPaintMessages();
        s->setChannelProgram(i, v, false, i == s->getEditChannel());
        // The new program brings its own name and, in program volume mode, its own gain.
        refreshRow(i);
        break;
    case kOutputTag:
        s->setChannelOutputRouting(i, v);
        break;
    case kVolumeTag: {
        // The inverse of the scaling in refreshRow.
        const float gain = value->getNormalized() * kMaxGain;
        if (getIntValueOf(kVolumeModeTag) > 0) {
            // The gain is stored as a relaxed atomic, so a thread that loads it atomically sees
            // either the old or the new number, with no order promised for other data.
            if (VstSamplerPatch* program = s->getProgramPatch(s->getChannelProgram(i)))
                std::atomic_ref<float>(program->gain).store(gain, std::memory_order_relaxed);
            else
                refreshRow(i); // an empty slot keeps showing unity gain
        } else {
            s->setChannelLevel(i, gain);
        }
        break;
    }
    case kPanTag:
        s->setChannelPan(i, value->getNormalized());
        break;
    case kLowRangeTag: {
        int32_t low = 0, high = 127;
        channelRange(i, low, high);
        low = v;
        // The low end stops at the high end: with 40 to 60 stored, a low of 72 becomes 60, and the
        // display is corrected to match.
        if (low > high) {
            low = high;
            puttingBack = true;
            value->setValue(low);
            puttingBack = false;
        }
        setChannelRange(i, low, high);
        break;
    }
    case kHighRangeTag: {
        int32_t low = 0, high = 127;
        channelRange(i, low, high);
        high = v;
        // The mirror case: with 40 to 60 stored, a high of 30 becomes 40.
        if (high < low) {
            high = low;
            puttingBack = true;
            value->setValue(high);
            puttingBack = false;
        }
        setChannelRange(i, low, high);
        break;
    }
    case kTransposeTag:
        s->setChannelTranspose(i, v);
        break;
    case kCurveTag:
        s->setChannelVelocityCurve(i, v);
        break;
    default:
        break;
    }
}

void VsGlobalEditorController::onButton(UValue* value, int32_t tag, int32_t modifiers)
{
    const bool ctrl = (modifiers & kModifierCtrl) != 0;
    const int32_t v = value->getValue();
    // The click has already flipped the mode when this runs. A Ctrl click is a reset and not a
    // mode change, so the flip is taken back.
    auto putBack = [&] {
        puttingBack = true;
        value->setValue(v > 0 ? 0 : 1);
        puttingBack = false;
    };
    // Runs an action on one column's value in every row, passing the row index from 0.
    auto eachRow = [this](int32_t base, auto&& action) {
        for (int32_t i = 0; i < kRows; ++i)
            if (UValue* row = rowValue(base, i))
                action(row, i);
    };
    switch (tag) {
    case kClearAllTag:
        // Acts on switching on only; the work itself is left to the editor's command.
        if (v > 0 && editor)
            editor->interpretCommand("Global", "Clear All");
        return;
    case kClearSelectTag:
        if (v > 0 && editor)
            editor->interpretCommand("Global", "Clear Current Program");
        return;
    case kRangeModeTag:
        if (ctrl) {
            // Must come before the resets: they reach setChannelRange, which reads the mode, and
            // are meant for the range that was showing.
            putBack();
            // Low goes first, then high: 40 to 60 becomes 0 to 60 and then 0 to 127, so neither
            // step meets the limit of the other end.
            eachRow(kLowRangeTag, [](UValue* row, int32_t) { row->updateValue(0); });
            eachRow(kHighRangeTag, [](UValue* row, int32_t) { row->updateValue(127); });
            return;
        }
        for (int32_t base : {kLowRangeTag, kHighRangeTag})
            eachRow(base, [v](UValue* row, int32_t) {
                // The cast holds because the constructor puts a VsKeyValue under both range tags.
                static_cast<VsKeyValue*>(row)->setMode(v > 0 ? VsKeyValue::kNumbers : VsKeyValue::kNoteNames);
                row->changed(kChanged);
            });
        for (int32_t i = 0; i < kRows; ++i)
            refreshRow(i);
        return;
    case kVolumeModeTag:
        if (ctrl) {
            putBack();
            // Unity gain for every row, written to channel levels or program gains according to
            // the restored mode.
            eachRow(kVolumeTag, [](UValue* row, int32_t) { row->setNormalizedNotify(1.0f / kMaxGain, true); });
        }
        // The faders change their meaning with the mode, so each row reads its gain again.
        for (int32_t i = 0; i < kRows; ++i)
            refreshRow(i);
        return;
    default:
        break;
    }
    // The column resets act only with Ctrl held: a plain click changes nothing.
    if (!ctrl || v <= 0)
        return;
    switch (tag) {
    case kResetProgramTag: {
        UController* c = UController::getInstance();
        // The wait cursor is switched only if nobody had set it before, so an outer operation
        // keeps its own.
        const bool wasWaiting = c && c->isWaitCursor();
        if (c && !wasWaiting)
            c->setWaitCursor(true);
        // Row i gets slot i. The values are changed like a user's edit, so the sampler is reached
        // through onRowValue.
        eachRow(kProgramTag, [](UValue* row, int32_t i) { row->updateValue(i); });
        if (c && !wasWaiting)
            c->setWaitCursor(false);
        break;
    }
    case kResetMidiChannelTag:
        // These values count from 1, so row 0 gets channel 1.
        eachRow(kMidiChannelTag, [](UValue* row, int32_t i) { row->updateValue(i + 1); });
        break;
    case kResetPanTag:
        // The middle of the normalized range from 0 to 1.
        eachRow(kPanTag, [](UValue* row, int32_t) { row->setNormalizedNotify(0.5f, true); });
        break;
    case kResetTransposeTag:
        eachRow(kTransposeTag, [](UValue* row, int32_t) { row->updateValue(0); });
        break;
    case kResetCurveTag:
        // Curve 0 is the first entry of kCurveNames, "Linear".
        eachRow(kCurveTag, [](UValue* row, int32_t) { row->updateValue(0); });
        break;
    default:
        break;
    }
}
