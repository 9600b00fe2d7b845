// The preset list value: global addressing through sub-lists, what it shows,
// and traces of storing, removing and renaming with the questions it asks
// answered by script, in owner mode and on a target in a folder list.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FPreset.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FPresetPool.h"
#include "tests/support/TempHome.h"

namespace presetlistvaluetest {

// A preset's data reduced to one number, which makes it easy to tell in a trace which preset was
// applied. It can be compared, copied, and written to and read from attributes, as the folder list
// test needs for its two modes.
class PlSetting : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PlSetting, CmObject)

public:
    explicit PlSetting(int32_t value = 0) : value(value) {}
    // The base is built anew and not copied, so the number is all that carries over.
    PlSetting(const PlSetting& other) : CmObject(), value(other.value) {}
    bool isEqual(const CmObject* other) const override
    {
        // cmCast takes a pointer that is not const, hence the const_cast; nothing is changed
        // through it. An object of another class fails the cast and counts as unequal.
        auto* setting = cmCast<PlSetting>(const_cast<CmObject*>(other));
        return setting && setting->value == value;
    }
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("Value", value); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("Value", value); }
    int32_t value;
};
CM_REGISTER_CLASS(PlSetting);

// What the user does and sees, in order.
std::vector<std::string> trace;
std::deque<std::string> typedNames; // "" at the front cancels the prompt
// Button 1 is the first label in the traced pair and 2 the second; with nothing queued the alert
// answers 0.
std::deque<int32_t> pressedButtons;

// Traces the question before it answers, so that cancelled prompts show up too. A null initial
// name is traced as an empty one.
bool scriptedPrompt(const char* title, const char* prompt, const char* initial, FString& result)
{
    trace.push_back(std::string("ask ") + title + "/" + prompt + " [" + (initial ? initial : "") + "]");
    // An exhausted queue cancels just like "<cancel>" does, so a question too many ends the
    // operation instead of looping. An empty string is passed on as a typed name.
    if (typedNames.empty() || typedNames.front() == "<cancel>") {
        if (!typedNames.empty())
            typedNames.pop_front();
        return false;
    }
    result = typedNames.front().c_str();
    typedNames.pop_front();
    return true;
}

int32_t scriptedAlert(const char* message, const char* first, const char* second, const char*, bool*)
{
    trace.push_back(std::string("alert ") + message + " (" + (first ? first : "") + "|" + (second ? second : "") + ")");
    int32_t button = pressedButtons.empty() ? 0 : pressedButtons.front();
    if (!pressedButtons.empty())
        pressedButtons.pop_front();
    return button;
}

// Makes the data of a preset from a counter and applies it by recording it.
class TraceOwner : public IPresetListOwner
{
public:
    // Starts far above the 1 to 6 used by the fixture, so newly stored data cannot be mistaken for
    // what was there before.
    int32_t next = 100;
    CmObject* createPresetData(CmObject* context) override
    {
        trace.push_back("create");
        (void)context;
        return new PlSetting(next++);
    }
    void applyPresetData(CmObject*, CmObject* data) override
    {
        auto* setting = cmCast<PlSetting>(data);
        // Data of another class, or none, is traced as -1.
        trace.push_back("apply " + std::to_string(setting ? setting->value : -1));
    }
};

std::vector<std::string> names(FPresetList& list)
{
    std::vector<std::string> out;
    // A preset without a name may give null, which std::string must not be built from, so it
    // becomes an empty string.
    for (int32_t i = 0; i < list.getPresetCount(); ++i)
        out.push_back(list.getPresetName(i) ? list.getPresetName(i) : "");
    return out;
}

std::string shown(const UValue& value)
{
    FString text;
    value.toString(text);
    return text.text();
}

class PresetListValue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trace and the scripted answers are globals shared by the tests, so what an earlier
        // test left over is dropped first.
        trace.clear();
        typedNames.clear();
        pressedButtons.clear();
        setQuestionAlertFunction(&scriptedAlert);
        UPresetListValue::setNamePrompt(&scriptedPrompt);
        // Top: "Init" (factory), "Mine" (user); sub-lists "Bass" {"Deep", ""} and "Keys" {"EP"};
        // "Bass" holds "Sub" {"Low"}.
        top.addPreset(new PlSetting(1), "Init", false, -1);
        top.addPreset(new PlSetting(2), "Mine", true, -1);
        FPresetList* bass = top.addSubList("Bass");
        bass->addPreset(new PlSetting(3), "Deep", true, -1);
        bass->addPreset(new PlSetting(4), "", true, -1);
        top.addSubList("Keys")->addPreset(new PlSetting(5), "EP", true, -1);
        // Added last and one level deeper, so it also comes last in the global count: 0 and 1 are
        // in the top list, 2 and 3 in "Bass", 4 in "Keys" and 5 here.
        bass->addSubList("Sub")->addPreset(new PlSetting(6), "Low", true, -1);
    }
    void TearDown() override
    {
        // The prompt and the alert function are set globally, so they are taken out again after
        // each test.
        UPresetListValue::setNamePrompt(nullptr);
        setQuestionAlertFunction(nullptr);
    }

    FPresetList top{"Synth"};
    TraceOwner owner;
};

TEST_F(PresetListValue, GlobalIndexesRunBreadthFirstThroughSubLists)
{
    // Counts through all levels: 2 in the top list, 2 in "Bass", 1 in "Keys" and 1 in "Sub".
    EXPECT_EQ(UPresetListValue::countPresets(&top), 6);
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    // Index 3 skips the two top presets and lands on local 1 of "Bass". That preset has no name
    // and is shown by its global index plus one, "Preset 4". The prefix names the preset's own
    // list alone: "Sub - Low", without "Bass".
    struct Case {
        int32_t index;
        const char* list;
        int32_t local;
        const char* text;
    } cases[] = {
        {0, "Synth", 0, "Init"},       {1, "Synth", 1, "Mine"},     {2, "Bass", 0, "Bass - Deep"},
        {3, "Bass", 1, "Bass - Preset 4"}, {4, "Keys", 0, "Keys - EP"}, {5, "Sub", 0, "Sub - Low"},
    };
    for (const Case& c : cases) {
        FPresetList* found = nullptr;
        int32_t local = -1;
        ASSERT_TRUE(UPresetListValue::locatePreset(&top, c.index, found, local)) << c.index;
        EXPECT_STREQ(found->getName().text(), c.list);
        EXPECT_EQ(local, c.local);
        // The way back from list to index: index 3 is local 1 in "Bass", so "Bass" starts at 2.
        EXPECT_EQ(UPresetListValue::firstIndexOf(&top, found), c.index - c.local);
        value->setValue(c.index);
        EXPECT_EQ(shown(*value), c.text);
    }
    FPresetList* found = nullptr;
    int32_t local = 0;
    // The last valid index is 5, so 6 is the first one past the end.
    EXPECT_FALSE(UPresetListValue::locatePreset(&top, 6, found, local));
    EXPECT_FALSE(UPresetListValue::locatePreset(&top, -1, found, local));
    FPresetList stranger("Other");
    EXPECT_EQ(UPresetListValue::firstIndexOf(&top, &stranger), -1);
    value->setValue(-1);
    EXPECT_EQ(shown(*value), "-");
    // The data values are one above the indexes, so choosing 0 to 5 applies 1 to 6. Setting -1
    // applied nothing and left no entry.
    EXPECT_EQ(trace, (std::vector<std::string>{"apply 1", "apply 2", "apply 3", "apply 4", "apply 5", "apply 6"}));

    // The menu: sub-lists as submenus first, then the presets, the current one checked.
    value->setValue(4);
    releaseObjectPointer menu(value->createPresetMenu());
    auto* root = static_cast<UMenu*>(menu.get());
    ASSERT_EQ(root->countEntries(), 4);
    EXPECT_STREQ(root->getItem(0)->getTitle(), "Bass");
    EXPECT_STREQ(root->getItem(1)->getTitle(), "Keys");
    EXPECT_STREQ(root->getItem(3)->getTitle(), "Mine");
    // The tag carries the global index and not the place in the menu: "Mine" stands fourth, after
    // two submenus and "Init", but is preset 1.
    EXPECT_EQ(root->getItem(3)->getTag(), 1);
    UMenu* keys = root->getItem(1)->getSubMenu();
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->getItem(0)->getTag(), 4);
    EXPECT_TRUE(keys->getItem(0)->isChecked());
    EXPECT_FALSE(root->getItem(3)->isChecked());
    value->release();
}

TEST_F(PresetListValue, StoreAsksForANameAndOverwritesOnlyUserPresets)
{
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    // New name: appended to the top list and chosen.
    typedNames = {"Fresh"};
    EXPECT_TRUE(value->storePreset(nullptr));
    EXPECT_EQ(names(top), (std::vector<std::string>{"Init", "Mine", "Fresh"}));
    // The new preset comes after "Init" and "Mine" in the top list, which moves every preset in
    // the sub-lists up by one.
    EXPECT_EQ(value->getValue(), 2);

    // The user preset's name is proposed; "Overwrite" replaces it where it was.
    trace.clear();
    value->setValue(1);
    typedNames = {"Mine"};
    pressedButtons = {1};
    EXPECT_TRUE(value->storePreset("Save As"));
    EXPECT_EQ(names(top), (std::vector<std::string>{"Init", "Mine", "Fresh"}));
    // "Fresh" took 100, so this second stored preset holds 101, at the same position as before.
    EXPECT_EQ(cmCast<PlSetting>(top.getPresetObject(1))->value, 101);
    EXPECT_EQ(value->getValue(), 1);
    // The data is made before the name is asked for. "apply 2" comes from setValue(1) above;
    // storing does not apply the new data.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "apply 2", "create", "ask Save As/Name [Mine]",
                         "alert There already is a preset named\n\"Mine\"!\nDo you want to overwrite it? (Overwrite|Cancel)"}));

    // A factory name: read only; "OK" asks again, an empty name asks again, Cancel ends.
    trace.clear();
    // "Init" raises the read-only alert, whose OK leads back to the prompt with "Init" proposed.
    // The empty name leads back without an alert, so one button is enough, and the third answer
    // cancels. The data was created once for all three questions.
    typedNames = {"Init", "", "<cancel>"};
    pressedButtons = {1};
    EXPECT_FALSE(value->storePreset(nullptr));
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "create", "ask Type In Preset Name/Name [Mine]",
                         "alert There already is a preset named\n\"Init\"!\nIt is read only. You can not overwrite it! (OK|Cancel)",
                         "ask Type In Preset Name/Name [Init]", "ask Type In Preset Name/Name []"}));
    EXPECT_EQ(top.getPresetCount(), 3);

    // Storing while a sub-list's preset is current adds to that sub-list.
    value->setValue(5);
    EXPECT_EQ(shown(*value), "Keys - EP");
    typedNames = {"Rhodes"};
    EXPECT_TRUE(value->storePreset(nullptr));
    EXPECT_EQ(names(*top.findSubList("Keys")), (std::vector<std::string>{"EP", "Rhodes"}));
    // "Keys" starts at 5 and the new preset is its second, which gives 6.
    EXPECT_EQ(value->getValue(), 6);
    EXPECT_EQ(shown(*value), "Keys - Rhodes");
    value->release();
}

TEST_F(PresetListValue, RemoveAnswersWhetherAPresetWent)
{
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    // No preset has been chosen yet, so there is nothing to remove.
    EXPECT_FALSE(value->removePreset());
    EXPECT_EQ(top.getPresetCount(), 2);

    // A factory preset stays, and the answer says so.
    value->setValue(0);
    EXPECT_FALSE(value->removePreset());
    // The choice is dropped even though the factory preset was kept.
    EXPECT_EQ(value->getValue(), -1);
    EXPECT_EQ(top.getPresetCount(), 2);

    // Index 2 is "Deep", the first in "Bass". Afterwards the unnamed preset is alone there, and no
    // neighbour is chosen in place of the removed one.
    value->setValue(2);
    EXPECT_TRUE(value->removePreset());
    EXPECT_EQ(value->getValue(), -1);
    EXPECT_EQ(names(*top.findSubList("Bass")), (std::vector<std::string>{""}));
    value->release();
}

TEST_F(PresetListValue, RenameTakesOnlyANameNoOtherPresetHas)
{
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    value->setValue(0);
    EXPECT_FALSE(value->canRenamePreset());
    EXPECT_FALSE(value->renamePreset());

    value->setValue(1);
    ASSERT_TRUE(value->canRenamePreset());
    trace.clear();
    // Keeping the preset's own name is accepted without an alert, since only other presets count
    // as duplicates.
    typedNames = {"Mine"};
    EXPECT_TRUE(value->renamePreset());
    // "Init" belongs to another preset and raises the alert, OK asks again, the empty name asks
    // once more, and "Lead" is taken.
    typedNames = {"Init", "", "Lead"};
    pressedButtons = {1};
    EXPECT_TRUE(value->renamePreset());
    EXPECT_EQ(names(top), (std::vector<std::string>{"Init", "Lead"}));
    // The first line belongs to the earlier rename to the same name, as the trace was not cleared
    // in between.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "ask Type In Preset Name/Name [Mine]", "ask Type In Preset Name/Name [Mine]",
                         "alert There already is a preset named\n\"Init\"!\nIt is read only. You can not overwrite it! (OK|Cancel)",
                         "ask Type In Preset Name/Name [Init]", "ask Type In Preset Name/Name []"}));
    typedNames = {"Init"};
    // The second button, Cancel, ends the renaming at the alert without another prompt.
    pressedButtons = {2};
    EXPECT_FALSE(value->renamePreset());
    EXPECT_EQ(names(top), (std::vector<std::string>{"Init", "Lead"}));

    // Through the text of the value: no duplicate check, the list decides.
    value->getIValue2()->setText("Solo");
    EXPECT_STREQ(top.getPresetName(1), "Solo");
    value->release();
}

TEST_F(PresetListValue, HookEntriesFollowThePresets)
{
    auto* value = new UPresetListValue(nullptr, &top, &owner);
    auto* hook = new UPresetControllerHook(value);
    value->addHook(static_cast<IPresetMenuHook*>(hook));
    // The test gives up its own reference at once; the hook goes on working through the value.
    hook->release();
    // The six presets take 0 to 5 and the four hook entries follow as 6 to 9.
    EXPECT_EQ(value->getMax(), 6 - 1 + 4);
    const char* expected[] = {"~-~", "Store Preset", "Remove Preset", "Rename Preset"};
    // The hook entries stand for commands, and only their texts are wanted here, so notification
    // is off while the value steps over them.
    value->setNotify(false);
    EXPECT_EQ(value->getMin(), 0);
    for (int32_t i = 0; i < 4; ++i) {
        value->setValue(6 + i);
        EXPECT_EQ(shown(*value), expected[i]);
    }
    value->setNotify(true);
    // Makes "Mine" the current preset again, the one the rename command below works on.
    value->setValue(1);

    // Choosing "Rename Preset" from the menu renames the current preset.
    trace.clear();
    typedNames = {"Pad"};
    auto* select = new FMessage("MenuSelect");
    // 6 presets plus offset 3 is 9, the "Rename Preset" entry.
    select->setIntAttribute("Tag", 6 + 3);
    EXPECT_EQ(value->notify(*select), 1);
    select->release();
    EXPECT_EQ(trace, (std::vector<std::string>{"ask Type In Preset Name/Name [Mine]"}));
    EXPECT_STREQ(top.getPresetName(1), "Pad");
    // The separator does nothing.
    trace.clear();
    value->setValue(6);
    EXPECT_TRUE(trace.empty());
    // The value stays on the preset that was current and does not take on the separator's 6.
    EXPECT_EQ(value->getValue(), 1);
    value->release();
}

TEST_F(PresetListValue, TargetPresetsInAFolderList)
{
    testsupport::TempDir dir;
    FNPath base(dir.path().c_str(), kPathFolder);
    FPresetList* list = FPresetPool::getGlobal().getList("Looks", 2, &base);
    ASSERT_TRUE(list);
    // Mode 1 restores a stored state into the same target object; mode 0 puts another object in
    // the target's place.
    for (int16_t mode : {int16_t(1), int16_t(0)}) {
        auto* target = new PlSetting(7);
        auto* value = new UPresetListValue(target, list, mode);
        typedNames = {mode == 1 ? "Seven" : "Copy"};
        ASSERT_TRUE(value->storePreset(nullptr));
        const int32_t stored = value->getValue();
        FPresetList* found = nullptr;
        int32_t local = -1;
        ASSERT_TRUE(value->getCurrentPreset(found, local));
        EXPECT_EQ(found, list);
        // Changed after storing, so a 7 read back below can only come from the preset.
        target->value = 9;
        // The stored preset is already the current one; going to -1 first makes choosing it again
        // a change.
        value->setValue(-1);
        value->setValue(stored);
        // An attribute snapshot restores the target; a clone takes its place.
        CmObject* now = value->getPresetTarget();
        ASSERT_TRUE(cmCast<PlSetting>(now));
        EXPECT_EQ(cmCast<PlSetting>(now)->value, 7);
        EXPECT_EQ(now == target, mode == 1);
        // Leaves the list empty for the next mode, and for the count of 0 checked after the loop.
        EXPECT_TRUE(value->removePreset());
        value->release();
        target->release();
    }
    EXPECT_EQ(list->getPresetCount(), 0);
    list->releaseList();
}

} // namespace presetlistvaluetest
