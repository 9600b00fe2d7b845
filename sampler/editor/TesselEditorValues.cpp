// The editor's own values: the status read-outs, the names of the current
// program and zone, the choosers and the pedal lamps, how they are filled and
// what a user's change of one does.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/FString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "platform/Text.h"
#include "platform/gui/Menu.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/editor/VsQuickControlsEditor.h"
#include "sampler/editor/VstSamplerParameter.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesseleditor {
UIWizard* wizard();
} // namespace tesseleditor

namespace {

// The disk overload level, shared by every editor of the process.
int32_t diskOverloadLevel = 0;

constexpr const char* kNoProgram = "No Program";
constexpr const char* kNoSample = "No Sample";
// Number of the output among the zone parameters. onSpecialParameter counts from another start,
// hence the kFirstZoneParameter added there.
constexpr int32_t kZoneOutputParameter = 5;
// Bytes, not characters, and without a terminator.
constexpr std::size_t kFavouriteNameBytes = 127;
// Favourite slots 0 to 4 are stored as "Fav1" to "Fav5" and appear as subcategories 2 to 6 of
// category 1.
constexpr int32_t kFavouriteSlots = 5;

// Null gives an empty string. The limit is in bytes, and truncatedUtf8Length chooses the place of
// the cut.
std::string cutUtf8(const char* text, std::size_t maxBytes)
{
    const std::string_view view = text ? text : "";
    return std::string(view.substr(0, platform::truncatedUtf8Length(view, maxBytes)));
}

} // namespace

bool TesselEditor::createEditorValues()
{
    // Later calls do nothing, so values and controllers are not registered twice.
    if (valuesCreated)
        return true;
    values.addValue(this, kAboutTag, "about");
    // The names count MIDI channels from 1, the tags from 0: "midiActivity1" has the tag
    // kMidiActivityTag itself.
    for (int32_t i = 1; i <= 16; ++i) {
        values.addValue(this, kMidiActivityTag + i - 1, platform::formatText("midiActivity%d", i).c_str());
        values.addValue(this, kMidiSelectedTag + i - 1, platform::formatText("midiSelected%d", i).c_str());
    }
    values.addIntValue(this, kVoicesTag, "VoicesAllocated", 0, 1024);
    values.addFloatRangeValue(this, kPerformanceTag, "PerformancePeak", 0.0f, 100.0f);
    values.addValue(this, kKeyzoneLockedTag, "KeyzoneLocked");
    values.addIntValue(this, kDiskStatusTag, "diskStatus", 0, 4);
    values.addValue(this, kFxUsedTag, "FxUsed");
    values.addValue(this, kDiskStatusResetTag, "diskStatusReset");
    // Placeholder until refreshEditorValues puts in the real name; the sample name below works the
    // same way.
    values.addStringValue(this, kProgramNameTag, "currentProgramName")->setTextNotify(kNoProgram, false);
    values.addStringValue(this, kSampleNameTag, "currentSampleName")->setTextNotify(kNoSample, false);
    values.addValue(this, kProgramListTag, "programList");
    values.addValue(this, kSampleListTag, "sampleList");

    // Filled for zones (kind 0) with base 0, so the commands begin at -9 for the program effects.
    // showZoneOutput counts on this when it subtracts 9.
    auto* outputs = new UMenu;
    fillOutputMenu(outputs, 0, 0, nullptr);
    values.addExistingValue(this, kSampleOutputTag, "sampleOutput", new VsMenuValue(outputs, true));
    // Gives up the reference from new; the menu value keeps the menu in use. The other menus and
    // the controllers below are handled the same way.
    outputs->release();

    auto* categories = new UMenu;
    // The index is asked for names until it returns null, so the number of categories is not fixed
    // here. A separator sets the first two entries apart.
    for (int32_t i = 0; const char* name = VsPatchCategoryIndex::getCategoryName({int16_t(i), 0}, false); ++i) {
        if (i == 2)
            categories->addItem(UMenuItem::kSeparatorTitle);
        categories->addItem(name, i);
    }
    values.addExistingValue(this, kCategoryTag, "progCategory", new VsMenuValue(categories, true));
    categories->release();
    // Left empty: refreshEditorValues or a change of category fills it, since the entries depend
    // on the category.
    auto* subCategories = new UMenu;
    values.addExistingValue(this, kSubCategoryTag, "progSubCategory", new VsMenuValue(subCategories, true))->setValue(0);
    subCategories->release();

    // The effect panels, in the order insert, send, program.
    static const std::pair<const char*, int32_t> panels[] = {{"insertFx", VsEffectsController::kInsertEffects},
                                                             {"sendFx", VsEffectsController::kSendEffects},
                                                             {"programFx", VsEffectsController::kProgramEffects}};
    for (const auto& [name, kind] : panels) {
        auto* panel = new VsEffectsController(this, kind);
        controllers.addController(name, panel);
        panel->release();
    }
    auto* quick = new VsQuickControlsEditor(this);
    controllers.addController("quickControls", quick);
    quick->release();

    values.addValue(this, kSostenutoPedalTag, "sustenutoPedal");
    values.addValue(this, kSoftPedalTag, "softPedal");
    values.addValue(this, kSustainPedalTag, "sustainPedal");
    values.addValue(this, kLearnTag, "Learn");
    // The counterpart of "Learn": 1 while not learning, 0 while learning. onEditorValueChanged
    // keeps the two opposite.
    values.addValue(this, kLearningTag, "Learning")->setValue(1);
    valuesCreated = true;
    // Needs the values created above, because it brings them in line with the channel being
    // edited.
    followEditChannel();
    return true;
}

VstSamplerPatch* TesselEditor::currentProgram() const
{
    // The patch being edited may lie inside a program; the step to its program patch makes names,
    // locks and menus refer to the whole program. Null when there is no sampler or nothing is
    // edited.
    VstSamplerPatch* edited = sampler ? sampler->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

// ---- menus --------------------------------------------------------------------------------

void TesselEditor::fillOutputMenu(UMenu* menu, int32_t kind, int32_t base, CmObject* target)
{
    // Kind 0 puts the effect inputs before the outputs, kind 1 a "Program" entry, and any other
    // kind lists the outputs alone. The commands of the real outputs start at base; the special
    // entries lie below it.
    if (!menu)
        return;
    if (kind == 1) {
        menu->addItem("Program", base - 1, target);
        menu->addItem(UMenuItem::kSeparatorTitle);
    } else if (kind == 0) {
        // With base 0 the four inserts get -1, -3, -5 and -7, and the program effects get -9.
        for (int32_t i = 0; i < 4; ++i)
            menu->addItem(platform::formatText("Ins.%d FX", i + 1).c_str(), base - 1 - 2 * i, target);
        menu->addItem(UMenuItem::kSeparatorTitle);
        menu->addItem("Prog. FX", base - 9, target);
        menu->addItem(UMenuItem::kSeparatorTitle);
    }
    const int32_t stereo = sampler ? sampler->getOutputCount(1) : 0;
    const int32_t mono = sampler ? sampler->getOutputCount(0) : 0;
    const int32_t surround = sampler ? sampler->getOutputCount(2) : 0;
    // First channel of the next entry: stereo pairs come first, then mono, then surround. Two
    // stereo, one mono and one surround output with base 0 give Stereo 1 = 0, Stereo 2 = 2, Mono 1
    // = 4 and 5.1 = 5.
    int32_t channel = base;
    for (int32_t n = 1; n <= stereo; ++n, channel += 2)
        menu->addItem(platform::formatText("Stereo %d", n).c_str(), channel, target);
    // Separators appear only between groups that both have entries.
    if (stereo > 0 && mono > 0)
        menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t m = 1; m <= mono; ++m, ++channel)
        menu->addItem(platform::formatText("Mono %d", m).c_str(), channel, target);
    if ((stereo > 0 || mono > 0) && surround > 0)
        menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t s = 1; s <= surround; ++s, channel += 6) {
        const bool one = surround == 1;
        // A single surround output needs no number. With several, the bare "5.1", whose character
        // 3 is the terminator, gets a space before the number, as in "5.1 2", while "5.1 C"
        // becomes "5.1 C2".
        auto title = [&](const char* stem) {
            return one ? std::string(stem) : platform::formatText("%s%s%d", stem, stem[3] ? "" : " ", s);
        };
        // The surround output is listed again inside its own submenu, next to its parts: for an
        // output at channel 5 the centre is 7, the LFE 8 and the rear pair 9.
        auto* sub = new UMenu(title("5.1").c_str());
        sub->addItem(title("5.1").c_str(), channel, target);
        sub->addItem(title("5.1 C").c_str(), channel + 2, target);
        sub->addItem(title("5.1 LFE").c_str(), channel + 3, target);
        sub->addItem(title("5.1 LsRs").c_str(), channel + 4, target);
        menu->addItemObject(sub);
    }
}

// Fills the menu recursively and returns the command of the marked zone, or -1 if it is not below
// this patch. The number is passed by reference and runs on through all submenus, so no two zones
// share a command. The caller sets its start, and findZoneByCommand counts from 0.
int32_t TesselEditor::fillSampleMenu(VstSamplerPatch* patch, UMenu* menu, VstSample* marked, int32_t& number)
{
    if (!patch || !menu)
        return -1;
    int32_t markedCommand = -1;
    for (int32_t i = 0; i < patch->getChildCount(); ++i) {
        VstSamplerPatch* child = patch->getChild(i);
        if (!child)
            continue;
        auto* sub = new UMenu(child->getName().c_str());
        // A submenu without the marked zone returns -1 and must not wipe out an earlier hit.
        const int32_t found = fillSampleMenu(child, sub, marked, number);
        if (found >= 0)
            markedCommand = found;
        menu->addItemObject(sub);
    }
    char name[64];
    for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        if (!zone)
            continue;
        zone->getName(name);
        // The label shows the place within this patch, the command the running number. With a
        // child patch of two zones and one zone of its own, the child's zones get commands 0 and
        // 1, and the patch's own zone is labelled "1." but gets command 2.
        UMenuItem* item = menu->addItem(platform::formatText("%d. %s", i + 1, name).c_str(), number);
        if (zone == marked) {
            item->setChecked(true);
            markedCommand = number;
        }
        // Null zones are skipped before this point and use up no number; findZoneByCommand has to
        // skip them in the same way.
        ++number;
    }
    return markedCommand;
}

void TesselEditor::fillSubCategoryMenu(UMenu* menu, int32_t category, CmObject* target, int32_t base, bool withAll)
{
    if (!menu)
        return;
    // The menu is refilled whenever the category changes, so the old entries must go first.
    menu->removeAllItems();
    // Starts at -1 when the entry for "all" is wanted, and ends at the first index without a name.
    // An entry's command is base plus its index.
    for (int32_t i = withAll ? -1 : 0;
         const char* name = VsPatchCategoryIndex::getSubCategoryName({int16_t(category), int16_t(i)}, false); ++i) {
        if (i == 2)
            menu->addItem(UMenuItem::kSeparatorTitle);
        menu->addItem(name, base + i, target);
    }
}

void TesselEditor::fillCategoryMenu(UMenu* menu, CmObject* target, bool withSubMenus, bool withAll)
{
    if (!menu)
        return;
    // Adds to the menu without emptying it, unlike fillSubCategoryMenu. With withAll the first
    // index is -1.
    for (int32_t i = withAll ? -1 : 0; const char* name = VsPatchCategoryIndex::getCategoryName({int16_t(i), 0}, false);
         ++i) {
        if (i == 2)
            menu->addItem(UMenuItem::kSeparatorTitle);
        if (!withSubMenus) {
            menu->addItem(name, i, target);
            continue;
        }
        auto* sub = new UMenu(name);
        // The command holds the category in the upper 16 bits and the subcategory in the lower
        // ones: category 3 with subcategory 2 gives 3 * 65536 + 2 = 196610.
        fillSubCategoryMenu(sub, i, target, i * 65536, false);
        menu->addItemObject(sub);
    }
}

std::string TesselEditor::programChooserText(int32_t number, const char* name, int32_t midiChannel)
{
    // Pads to two digits: number 7 named "Piano" on MIDI channel 3 gives "07. Piano [3]", number
    // 12 without a channel gives "12. Piano". A channel of 0 means none.
    const char* zero = number > 9 ? "" : "0";
    if (midiChannel > 0)
        return platform::formatText("%s%d. %s [%d]", zero, number, name ? name : "", midiChannel);
    return platform::formatText("%s%d. %s", zero, number, name ? name : "");
}

void TesselEditor::fillProgramMenu(UMenu* menu)
{
    if (!sampler || !menu)
        return;
    const VstSamplerPatch* current = currentProgram();
    // Program numbers without a program get an entry as well, so all 128 can be chosen and the
    // command equals the program number.
    for (int32_t p = 0; p < 128; ++p) {
        VstSamplerPatch* program = sampler->getProgramPatch(p);
        int32_t midiChannel = 0;
        // Finds the first slot that plays this program and has a listening channel; later slots
        // with the same program are not shown.
        for (int32_t slot = 0; slot < 16 && program; ++slot)
            if (sampler->getChannelProgram(slot) == p)
                if (const int32_t listening = slotMidiChannel(slot); listening >= 0) {
                    // slotMidiChannel counts from 0, the display from 1, which leaves 0 free for
                    // "nobody listens".
                    midiChannel = listening + 1;
                    break;
                }
        const std::string name = platform::menuItemText(program ? program->getName().c_str() : nullptr);
        UMenuItem* item = menu->addItem(programChooserText(p + 1, name.c_str(), midiChannel).c_str(), p);
        // The test for null keeps empty entries unchecked when there is no current program either,
        // since two null pointers would compare equal.
        if (program && program == current)
            item->setChecked(true);
    }
}

// ---- reactions ----------------------------------------------------------------------------

void TesselEditor::onEditorValueChanged(UValue* value)
{
    const int32_t tag = value->getTag();
    const int32_t v = value->getValue();
    if (tag >= kMidiActivityTag && tag < kMidiActivityTag + 16) {
        // A click on an activity lamp selects that slot. The lamps also change with incoming MIDI,
        // through showChannelActivity, and the flag keeps those changes from moving the edit
        // channel.
        if (sampler && !showingActivity)
            sampler->setEditChannel(tag - kMidiActivityTag);
        return;
    }
    if (tag >= kMidiSelectedTag && tag < kMidiSelectedTag + 16) {
        if (v <= 0) {
            value->setValue(1); // one lamp always stays lit
            return;
        }
        const int32_t wanted = tag - kMidiSelectedTag;
        // The lamp stands for a MIDI channel, not a slot, so the slot whose part listens on it is
        // looked up. If several do, the first one is taken.
        for (int32_t slot = 0; sampler && slot < 16; ++slot)
            if (slotMidiChannel(slot) == wanted) {
                sampler->setEditChannel(slot);
                return;
            }
        value->setValue(0); // nobody listens on that channel
        return;
    }
    switch (tag) {
    case kLearnTag: {
        // Set while the code below switches the button back itself; without it, that change would
        // be taken for the user ending a learn run.
        if (settingLearnBack)
            break;
        UValue* learning = values.getValueByTag(kLearningTag);
        UController* c = UController::getInstance();
        // Ctrl on the switch while not learning: the samples RAMTrim unloaded come back instead.
        if (v > 0 && learning && learning->getValue() == 1 && c && (c->getModifiers() & kModifierCtrl)) {
            // The switch goes back before the question opens, so it does not look like learning
            // while the user decides.
            settingLearnBack = true;
            value->setValue(0);
            settingLearnBack = false;
            if (showQuestionAlert(translatedText("Do you want to reload all samples (unloaded by the RAMTrim)?"),
                                  translatedText("Reload"), translatedText("Cancel")) == 1) {
                reloadRamTrimmedChannels();
                changed(kVsProgramChanged);
            }
            break;
        }
        // Set before the recording is switched, because ending it may open a question and the lamp
        // should already be right then.
        if (learning)
            learning->setValue(v > 0 ? 0 : 1);
        setRamTrimRecording(v > 0);
        // Ending a run may have unloaded samples, so the program's display is refreshed. Starting
        // one changes no samples.
        if (v <= 0)
            onProgramChanged(kVsProgramChanged);
        break;
    }
    case kKeyzoneLockedTag:
        // The lock belongs to the program; the key-zone view, if there is one, is told separately.
        if (VstSamplerPatch* program = currentProgram())
            program->setLocked(v > 0, true);
        if (auto* keyzones = static_cast<VsKeyZonesController*>(findController("keyzones", "VsKeyZonesController")))
            keyzones->setLocked(v > 0);
        break;
    case kFxUsedTag:
        if (v > 0 && sampler)
            sampler->updateEffectFlags();
        break;
    case kDiskStatusResetTag:
        // Acts as a push button: it clears the overload level that updateStatusDisplay holds, for
        // all editors of the process, and springs back.
        if (v > 0) {
            diskOverloadLevel = 0;
            value->setValue(0);
        }
        break;
    case kProgramNameTag:
        if (VstSamplerPatch* program = currentProgram()) {
            FString text;
            value->toString(text);
            // Cut to the length that a patch name may have, in bytes, since the text field may
            // return more.
            sampler->setPatchName(program, cutUtf8(text.text(), VstSamplerPatch::kMaxNameLength).c_str());
            onProgramChanged(kVsProgramChanged);
        }
        break;
    case kSampleNameTag:
        if (VstSample* zone = sampler ? sampler->getEditSample() : nullptr) {
            FString text;
            value->toString(text);
            // 63 bytes and a terminator fill the 64-byte buffers into which zone names are read in
            // fillSampleMenu and refreshEditorValues.
            sampler->setSampleName(zone, cutUtf8(text.text(), 63).c_str());
            onProgramChanged(kVsEditZoneChanged);
        }
        break;
    case kSostenutoPedalTag:
    case kSoftPedalTag:
    case kSustainPedalTag:
        // The pedal numbers are 0 for sustain, 1 for sostenuto and 2 for soft. The pedal goes to
        // the channel being edited.
        if (sampler)
            sampler->queuePedal(tag == kSostenutoPedalTag ? 1 : tag == kSoftPedalTag ? 2 : 0,
                                sampler->getEditChannel(), v > 0);
        break;
    case kAboutTag:
        if (v > 0) {
            // Switched back before the modal box opens, so the button is not stuck down meanwhile.
            // A change to 0 does nothing in this case, so the reset opens no second box.
            value->setValue(0);
            showVersionInfo();
        }
        break;
    case kProgramListTag:
        if (v > 0) {
            value->setValue(0);
            if (UController* c = UController::getInstance()) {
                auto* menu = new UMenu;
                fillProgramMenu(menu);
                UPoint where;
                c->getMousePosition(where);
                // Stays -1 when the menu is closed without a choice, and the program is then left
                // alone.
                int32_t chosen = -1;
                if (menu->popup(where, -1, &chosen) >= 0 && chosen >= 0 && sampler)
                    sampler->setProgramSlot(chosen, false);
                menu->release();
            }
        }
        break;
    case kSampleListTag:
        if (v > 0) {
            value->setValue(0);
            VstSamplerPatch* program = currentProgram();
            UController* c = UController::getInstance();
            if (program && c) {
                // The flag's former state is put back at the end, so an enclosing batch is not
                // ended early.
                const bool old = setBatchFlag(true);
                auto* menu = new UMenu;
                // Must start at 0, since findZoneByCommand counts from there to turn the chosen
                // command back into a zone.
                int32_t number = 0;
                fillSampleMenu(program, menu, sampler->getEditSample(), number);
                UPoint where;
                c->getMousePosition(where);
                UMenuItem* chosen = nullptr;
                if (menu->popup(where, -1, nullptr, UMenu::kNoReveal, &chosen) >= 0 && chosen)
                    sampler->setEditSample(findZoneByCommand(program, chosen->getTag()));
                menu->release();
                setBatchFlag(old);
            }
        }
        break;
    case kSampleOutputTag:
        if (sampler && sampler->getEditSample()) {
            // The parameter is the entry's place from 0 to 1, counted from the menu's lowest
            // command. With one stereo output the span is 2 + 8 = 10; with a minimum of -9,
            // "Stereo 1" (command 0) is at place 9, which gives 0.9. showZoneOutput reverses this,
            // so the two must change together.
            const int32_t span = totalOutputChannels() + 8;
            const int32_t position = std::clamp(v - value->getMin(), 0, span);
            const float output = span > 0 ? float(position) / float(span) : 0.0f;
            sampler->setZoneParameter(kZoneOutputParameter, output, false);
            onSpecialParameter(VstSampler::kFirstZoneParameter + kZoneOutputParameter, output);
        }
        break;
    case kCategoryTag:
        if (auto* sub = cmCast<UMenuValue>(values.getValueByTag(kSubCategoryTag))) {
            // The old subcategories belong to the former category, so the list is rebuilt and the
            // choice goes back to the first entry, in the menu and in the program.
            fillSubCategoryMenu(sub->getMenu(), v, nullptr, 0, false);
            sub->getMenu()->changed(kChanged);
            sub->setValue(0);
        }
        if (VstSamplerPatch* program = currentProgram()) {
            program->category = int16_t(v);
            program->subCategory = 0;
        }
        break;
    case kSubCategoryTag: {
        VstSamplerPatch* program = currentProgram();
        if (program)
            program->subCategory = int16_t(v);
        // Category 1 holds the favourites; its subcategories 2 to 6 are the slots 0 to 4 that
        // renameFavourite takes.
        UController* c = UController::getInstance();
        // Ctrl on a favourite renames it; there are five of them.
        if (program && program->category == 1 && v >= 2 && v <= 6 && c && (c->getModifiers() & kModifierCtrl))
            renameFavourite(v - 2);
        break;
    }
    default: // read-outs and the buttons of later work
        break;
    }
}

void TesselEditor::readStoredEditorSettings()
{
    // Done before the test for the pool, because the skin's choice counts even without stored
    // settings.
    readSampleRangeChoice();
    FDefaultPool* pool = getDefaultPool();
    if (!pool)
        return;
    // Favourites without a stored name keep the one they have. The keys count from 1, the slots
    // from 0.
    if (FDefaults* favourites = pool->getDefaults("Favorites"))
        for (int32_t n = 1; n <= kFavouriteSlots; ++n)
            if (const char* name = favourites->getString(platform::formatText("Fav%d", n).c_str()))
                setUserSubCategoryName(n - 1, cutUtf8(name, kFavouriteNameBytes).c_str());
}

void TesselEditor::readSampleRangeChoice()
{
    // Read only from a loaded skin: asking the wizard would load it.
    int32_t shown = 1;
    if (skinLoaded)
        if (UIDescription* description = tesseleditor::wizard()->getDescription())
            description->findDefine("ShowSampleRangeKeyboard", shown);
    showSampleRange = shown != 0;
    // A stored choice overrides the skin's define.
    if (FDefaultPool* pool = getDefaultPool(); pool && pool->findInt("General", "Show Samples Range on Keyboard", shown))
        showSampleRange = shown > 0;
}

// Sets the choice, stores it for later editors and redraws the keyboard. Without a keyboard view
// the choice is still kept and stored.
void TesselEditor::setShowSampleRange(bool on)
{
    showSampleRange = on;
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt("General", "Show Samples Range on Keyboard", on ? 1 : 0);
    if (keyboardView) {
        // The zones drawn under the former choice are cleared before refreshKeyboardMarks puts in
        // the new ones.
        keyboardView->clearKeyZones();
        keyboardView->setDirty(true);
    }
    refreshKeyboardMarks(false);
}

void TesselEditor::renameFavourite(int32_t slot)
{
    // Favourites start at subcategory 2, so slot 0 is read as {1, 2}. The present name is offered
    // for editing.
    const char* current = VsPatchCategoryIndex::getSubCategoryName({1, int16_t(slot + 2)}, false);
    FString typed;
    if (!UCommonDialog::askText("Rename", "Favorites SubCategory", current ? current : "", typed))
        return;
    // Trimmed before the cut, so blanks at the start do not use up the bytes allowed.
    typed.trim();
    const std::string name = cutUtf8(typed.text(), kFavouriteNameBytes);
    // Changes the name used now; the settings below keep it for the next time, under the key that
    // readStoredEditorSettings reads.
    setUserSubCategoryName(slot, name.c_str());
    if (FDefaultPool* pool = getDefaultPool())
        if (FDefaults* favourites = pool->getDefaults("Favorites"))
            favourites->setString(platform::formatText("Fav%d", slot + 1).c_str(), name.c_str());
    if (auto* sub = cmCast<UMenuValue>(values.getValueByTag(kSubCategoryTag))) {
        // The menu is showing category 1 when a favourite is renamed, so that category is filled
        // in again with the new name.
        fillSubCategoryMenu(sub->getMenu(), 1, nullptr, 0, false);
        sub->getMenu()->changed(kChanged);
    }
}

VstSample* TesselEditor::findZoneByCommand(VstSamplerPatch* patch, int32_t command)
{
    // The running numbers of fillSampleMenu: children first, then the zones.
    int32_t number = 0;
    // Doubles as the stop sign: once it is set, the loops at all levels end. It stays null for a
    // command that no zone has, such as a negative one.
    VstSample* found = nullptr;
    auto walk = [&](auto& self, VstSamplerPatch* p) -> void {
        for (int32_t i = 0; i < p->getChildCount() && !found; ++i)
            if (VstSamplerPatch* child = p->getChild(i))
                self(self, child);
        for (int32_t i = 0; i < p->getSampleCount() && !found; ++i)
            if (VstSample* zone = p->getSample(i)) {
                // Counts non-null zones alone, exactly as fillSampleMenu does. Any change to the
                // order or counting there has to be made here too, or a menu choice selects
                // another zone.
                if (number == command)
                    found = zone;
                ++number;
            }
    };
    if (patch)
        walk(walk, patch);
    return found;
}

int32_t TesselEditor::slotMidiChannel(int32_t slot) const
{
    // The voices route MIDI by their parts' channels: they say who listens.
    VstSamplerVoices* voices = sampler ? sampler->getVoices() : nullptr;
    // Without voices or without a part in the slot the result is -1, which callers read as "nobody
    // listens". Channels count from 0.
    const VstSamplerChannel* part = voices ? voices->getPart(slot) : nullptr;
    return part ? part->getMidiChannel() : -1;
}

int32_t TesselEditor::totalOutputChannels() const
{
    if (!sampler)
        return 0;
    // A stereo output has two channels, a mono one has one and a surround one has six. Two stereo,
    // one mono and one surround output make 4 + 1 + 6 = 11.
    return 2 * sampler->getOutputCount(1) + sampler->getOutputCount(0) + 6 * sampler->getOutputCount(2);
}

// ---- refreshes ----------------------------------------------------------------------------

void TesselEditor::updateStatusDisplay()
{
    // Everything below reads the sampler, so without one the display stays as it is.
    if (!sampler)
        return;
    if (Voicer* voicer = sampler->getVoicer())
        values.setIntValueOf(kVoicesTag, voicer->getActiveCount());
    values.setIntValueOf(kFxUsedTag, sampler->isAnyEffectInUse() || sampler->areSendEffectsInUse() ? 1 : 0);
    if (auto* peak = cmCast<UFloatValue>(values.getValueByTag(kPerformanceTag)))
        peak->setFloat(sampler->takePerformancePeak());
    // One bit for each MIDI channel: a value of 5 lights the lamps of the first and third channel
    // and puts out the others.
    const uint32_t activity = sampler->takeChannelActivity();
    for (int32_t channel = 0; channel < 16; ++channel)
        showChannelActivity(channel, (activity >> channel) & 1);
    auto& streaming = SampleAudioFileNewDs::Manager::instance();
    // Holds the activity light for two passes, so that a short read can be seen.
    if (streaming.takePagesRead())
        diskActivityHold = 2;
    // Starts the countdown below; a new overload starts it again.
    if (streaming.takeOverload() != 0)
        diskOverloadLevel = 4;
    // 0 is idle and 2 means disk activity. An overload shows 4 for three passes while the level
    // falls from 4 to 1. It then stays at 1, which shows as 1 when idle and 3 with activity, until
    // the user resets it.
    int32_t status = 0;
    if (diskActivityHold > 0) {
        --diskActivityHold;
        status = 2;
    }
    if (diskOverloadLevel != 0) {
        ++status;
        if (diskOverloadLevel > 1) {
            --diskOverloadLevel;
            status = 4;
        }
    }
    values.setIntValueOf(kDiskStatusTag, status);
    // These two may open an alert that waits for the user, so they come after all read-outs are up
    // to date.
    askToSearchMissingSamples();
    showOutOfRamWarning();
}

void TesselEditor::showChannelActivity(int32_t channel, bool on)
{
    // While this is set, onEditorValueChanged takes the lamp's change as display and does not
    // select the channel.
    showingActivity = true;
    values.setIntValueOf(kMidiActivityTag + channel, on ? 1 : 0);
    showingActivity = false;
}

void TesselEditor::updateSelectionStatus()
{
    // 2 means that selection editing is off. When it is on, 3 stands for no selected zone, 0 for
    // exactly one and 1 for several.
    int32_t status = 2;
    if (sampler && sampler->isSelectEditMode()) {
        VstSamplerPatch* program = currentProgram();
        const int32_t selected = program ? program->countSelectedSamples() : 0;
        status = selected == 0 ? 3 : selected == 1 ? 0 : 1;
    }
    values.setIntValueOf(kSelectionStatusTag, status);
}

// Brings the displayed values in line with the sampler after a change of the kind given by code;
// codes not listed change nothing here.
void TesselEditor::refreshEditorValues(int32_t code)
{
    VstSamplerPatch* program = currentProgram();
    switch (code) {
    case kVsEditZoneChanged: {
        VstSample* zone = sampler ? sampler->getEditSample() : nullptr;
        // Goes through the parameter values with tags above 127. One that the user is just moving
        // is left alone, so the refresh does not pull it out of their hand.
        for (int32_t i = 0; i < parameterValues.countValues(); ++i)
            if (auto* shown = cmCast<UValue>(parameterValues.getValueAt(i)))
                if (shown->getTag() > 127 && !shown->isEditing()) {
                    shown->setEnabled(zone != nullptr);
                    // Dropped before changed() below, so that the views do not get the former
                    // zone's value.
                    if (auto* parameter = cmCast<VstSamplerParameter>(shown))
                        parameter->forgetCachedValue();
                    shown->changed();
                }
        updateSelectionStatus();
        char name[64] = {};
        if (zone)
            zone->getName(name);
        // The buffer is read only if there is a zone; otherwise the placeholder is shown.
        values.setValueTextNotifyOf(kSampleNameTag, zone ? name : kNoSample, false);
        showZoneOutput();
        refreshKeyboardMarks(false);
        break;
    }
    case kVsProgramChanged:
        values.setValueTextNotifyOf(kProgramNameTag, program ? program->getName().c_str() : kNoProgram, false);
        values.setIntValueOf(kCategoryTag, program ? program->category : 0);
        // The entries depend on the category, so the menu is filled before the subcategory is
        // chosen in it.
        if (auto* sub = cmCast<UMenuValue>(values.getValueByTag(kSubCategoryTag))) {
            fillSubCategoryMenu(sub->getMenu(), program ? program->category : 0, nullptr, 0, false);
            sub->getMenu()->changed(kChanged);
            sub->setValue(program ? program->subCategory : 0);
        }
        refreshKeyboardMarks(true);
        refreshKeyboardMarks(false);
        values.setIntValueOf(kKeyzoneLockedTag, program && program->isLocked() ? 1 : 0);
        break;
    case kVsEditChannelChanged: {
        followEditChannel();
        const int32_t slot = sampler ? sampler->getEditChannel() : 0;
        const int32_t listening = slotMidiChannel(slot);
        // If nobody listens through this slot, the slot's own number is used, so that a lamp is
        // lit all the same.
        const int32_t midiChannel = listening >= 0 ? listening : slot;
        // Writes all sixteen lamps, which also puts out the one of the former channel.
        for (int32_t i = 0; i < 16; ++i)
            values.setIntValueOf(kMidiSelectedTag + i, i == midiChannel ? 1 : 0);
        break;
    }
    case kVsSelectionChanged:
        updateSelectionStatus();
        break;
    default:
        break;
    }
}

void TesselEditor::showZoneOutput()
{
    UValue* output = values.getValueByTag(kSampleOutputTag);
    if (!output)
        return;
    // Without a zone the chooser shows 0 and is disabled.
    VstSample* zone = sampler ? sampler->getEditSample() : nullptr;
    const int32_t span = totalOutputChannels() + 8;
    const float x = zone ? sampler->getZoneParameter(kZoneOutputParameter) : 0.0f;
    // The reverse of the calculation in onEditorValueChanged; 0.5 is added because the cast cuts
    // off the fraction. With two stereo outputs the span is 12 and "Stereo 2" is stored as 11/12:
    // 11/12 * 12 + 0.5 cuts to 11, less 9 gives command 2.
    output->setValue(zone ? int32_t(x * float(span) + 0.5f) - 9 : 0);
    output->setEnabled(zone != nullptr);
}

// Starts or ends the record of the zones that are played. Ending it offers to unload the samples
// of all other zones; without voices neither does anything.
void TesselEditor::setRamTrimRecording(bool on)
{
    VstSamplerVoices* voices = sampler ? sampler->getVoices() : nullptr;
    if (!voices)
        return;
    if (on) {
        // A run left unapplied keeps its record; a new one starts empty.
        if (!voices->isRecordingUsedZones())
            voices->clearUsedZones();
        voices->startRecordingUsedZones();
        return;
    }
    // Switching off without a running record asks nothing and unloads nothing.
    if (!voices->isRecordingUsedZones())
        return;
    // Stopped before the question opens, so the record does not go on growing while the user
    // decides. A refusal leaves the samples loaded.
    voices->stopRecordingUsedZones();
    static const char kQuestion[] =
        "Are you sure you want to apply the RAMTrim process?\n (This will unload any unused samples from "
        "RAM.\nYou can reload these samples using the \"Reload Samples (from RAMTrim)\" option in the context "
        "menu.)";
    if (showQuestionAlert(translatedText(kQuestion), translatedText("Apply"), translatedText("Cancel")) == 1)
        voices->unloadUnusedZones();
}
