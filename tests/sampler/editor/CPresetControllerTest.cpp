// The preset controller of an editor page over a section of the preset
// table: what the page's callback hears when presets are stored, chosen and
// removed through the four values, what factory presets refuse, and that a
// name field stores only the text the user typed.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/files/PresetTable.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

// Fontconfig and Pango keep their caches for the life of the process (the name field's text).
namespace cpresetcontrollertest {

// Exercises a preset controller through its named values, much as a page's buttons and menu would,
// with a real preset table behind it and a scripted page as the callback. An action starts at a
// value, passes through the controller to the page, and is checked in three places: the page's
// log, the table's entries and the controller's own menu and shown name. One fixture drives the
// values from code; the other puts a text field over the name value and types into it. Both create
// the controller over a table and page they own, and release it before those go.
class Envelope : public CPresetObject
{
public:
    explicit Envelope(int32_t level) : level(level) {}
    const char* getClassName() const override { return "Envelope"; }
    bool restore(IPresetRestoreCallback&) override { return true; }
    bool store(IPresetStoreCallback&) override { return true; }
    int32_t level;
};

// The page: a target level, every action heard, answers chosen by the test.
class Page : public IPresetCallback
{
public:
    // The action is logged before the answer is considered, so refused actions are heard too. Each
    // entry reads "action name userValue": storing Slow with the user value 42 gives "1 Slow 42".
    bool onPresetAction(int32_t action, PresetEntry* entry, int32_t userValue) override
    {
        heard.push_back(std::to_string(action) + " " + entry->getName() + " " + std::to_string(userValue));
        if (action == kApply && answer) {
            // The cast is unchecked: an object put into a table used with this page must be an
            // Envelope. An entry without an object leaves the level as it was.
            if (auto* e = static_cast<Envelope*>(entry->getObject()))
                level = e->level;
        }
        // Storing is the page's part: the controller supplies the entry and the page fills it with
        // a snapshot of its present level. With answer false the entry gets no object.
        if (action == kStore && answer)
            entry->setObject(new Envelope(level));
        return answer;
    }
    std::vector<std::string> heard;
    bool answer = true;
    int32_t level = 0;
};

class PresetControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.registerSection(3, "Envelopes", nullptr);
        PresetEntry* factory = table.addEntry(3, "Init", new Envelope(1));
        factory->setFlags(PresetEntry::kFactoryPreset);
        // Adding the factory entry is set-up, so the flag is cleared here; a later isModified()
        // then speaks for what the test did.
        table.setModified(false);
        controller = new CPresetController(table, 3, &page, 42);
    }
    void TearDown() override { controller->release(); }

    UValue* value(const char* name) { return controller->getValue(name); }
    std::vector<std::string> menu()
    {
        std::vector<std::string> names;
        auto* list = static_cast<UStringListValue*>(value("presetList"));
        for (int32_t i = 0; i < list->getCount(); ++i)
            names.push_back(list->getString(i));
        return names;
    }
    std::string shown()
    {
        // The size passed on includes the terminating zero, so at most 255 bytes of name fit.
        char name[256];
        controller->getShownName(name, int32_t(sizeof name));
        return name;
    }
    // What a button does: on, then off again.
    void click(const char* name)
    {
        value(name)->updateValue(1);
        // Back to 0, so that the next click is again a change from 0 to 1. The expected logs hold
        // one action for each click: the way back triggers nothing.
        value(name)->updateValue(0);
    }
    void storeAs(const char* name)
    {
        // The name goes first, because the store takes whatever name is shown at the moment of the
        // click.
        controller->showName(name);
        click("addPreset");
    }

    PresetTable table;
    Page page;
    CPresetController* controller = nullptr;
};

TEST_F(PresetControllerTest, StoreChooseAndRemoveReachThePage)
{
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init"}));
    EXPECT_EQ(shown(), "-");
    EXPECT_EQ(value("presetList")->getValue(), -1) << "nothing chosen, not the first name";

    page.level = 7;
    storeAs("Slow");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init", "Slow"}));
    EXPECT_EQ(controller->getCurrent(), 1);
    EXPECT_EQ(value("presetList")->getValue(), 1);
    EXPECT_TRUE(table.isModified());

    // Cleared so that the levels below can come only from the entries: 1 from Init's object, 7
    // from the one stored as Slow.
    page.level = 0;
    value("presetList")->updateValue(0);
    EXPECT_EQ(page.level, 1);
    EXPECT_EQ(shown(), "Init");
    value("presetList")->updateValue(1);
    EXPECT_EQ(page.level, 7);

    click("removePreset");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init"}));
    EXPECT_EQ(shown(), "-");
    EXPECT_EQ(controller->getCurrent(), -1);
    // The whole log in order: 1 is a store, 0 an apply, 2 a removal. Storing Slow makes it current
    // without an apply, as no "0 Slow 42" follows directly on the first entry.
    EXPECT_EQ(page.heard, (std::vector<std::string>{"1 Slow 42", "0 Init 42", "0 Slow 42", "2 Slow 42"}));
}

TEST_F(PresetControllerTest, StoringAgainUnderANameReusesItsEntry)
{
    page.level = 3;
    storeAs("Slow");
    page.level = 5;
    storeAs("Slow");
    ASSERT_EQ(menu(), (std::vector<std::string>{"Init", "Slow"}));
    // Entry 1 is Slow, after Init at 0. Its level went from 3 to 5, so the second store replaced
    // the object and added no second entry.
    EXPECT_EQ(static_cast<Envelope*>(table.getEntry(3, 1)->getObject())->level, 5);
}

TEST_F(PresetControllerTest, FactoryPresetsAreAppliedButNeverOverwrittenOrRemoved)
{
    storeAs("Init");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init"}));
    EXPECT_TRUE(page.heard.empty()) << "nothing was stored into the factory preset";
    // The page's level is 0 here, so a store that had got through would have left 0 instead of 1.
    EXPECT_EQ(static_cast<Envelope*>(table.getEntry(3, 0)->getObject())->level, 1);

    value("presetList")->updateValue(0);
    click("removePreset");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init"}));
    EXPECT_EQ(page.heard, (std::vector<std::string>{"0 Init 42"}));
    EXPECT_EQ(controller->getCurrent(), 0);
}

TEST_F(PresetControllerTest, NamesAreSanitizedAndEmptyOrDashNamesStoreNothing)
{
    // Each of the three characters <, > and " becomes one underscore, which is why two stand
    // together before the c.
    storeAs("a<b>\"c");
    storeAs("");
    // The dash is what the controller shows when nothing is chosen, so it cannot serve as a
    // preset's name.
    storeAs("-");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init", "a_b__c"}));
}

TEST_F(PresetControllerTest, ARefusedStoreLeavesNoEntryAndARefusedChoiceKeepsThePreviousOne)
{
    storeAs("Kept");
    page.answer = false;
    storeAs("Refused");
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init", "Kept"}));
    EXPECT_EQ(controller->getCurrent(), 1);

    value("presetList")->updateValue(0);
    EXPECT_EQ(value("presetList")->getValue(), 1) << "the menu goes back to the preset still applied";
    EXPECT_EQ(controller->getCurrent(), 1);
}

TEST_F(PresetControllerTest, SwitchingTheSectionForgetsTheChoice)
{
    table.registerSection(4, "Filters", nullptr);
    table.addEntry(4, "Low", new Envelope(2));
    table.addEntry(4, "High", new Envelope(3));
    // Makes Init the choice at index 0. That index exists in the new section too, as Low, so a
    // choice carried over would point at an unrelated preset.
    value("presetList")->updateValue(0);
    controller->setSection(4);
    EXPECT_EQ(menu(), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(controller->getCurrent(), -1);
    EXPECT_EQ(shown(), "-");
}

TEST_F(PresetControllerTest, TheShownNameIsCutAtACharacterBoundary)
{
    controller->showName("\xC3\x84\xC3\x96x"); // "ÄÖx"
    // The name takes five bytes, two for each umlaut and one for x. Four bytes leave room for
    // three and the zero; the third would be half of the second umlaut, so the cut falls after
    // two.
    char small[4];
    controller->getShownName(small, int32_t(sizeof small));
    EXPECT_STREQ(small, "\xC3\x84");
    // Room for the zero alone: the result is an empty string, still terminated.
    controller->getShownName(small, 1);
    EXPECT_STREQ(small, "");
}

TEST_F(PresetControllerTest, CopiesShareTheListAndCallback)
{
    storeAs("Slow");
    auto* copy = static_cast<CPresetController*>(controller->clone());
    ASSERT_NE(copy, nullptr);
    // The original goes before the copy is used, so the checks below show that the copy works
    // without it. The copy takes its place in the fixture, and TearDown releases it.
    controller->release();
    controller = copy;
    EXPECT_EQ(menu(), (std::vector<std::string>{"Init", "Slow"}));
    value("presetList")->updateValue(1);
    EXPECT_EQ(page.heard.back(), "0 Slow 42");
}

// The name field of a page: only a name the user typed and committed stores.
class PresetNameField : public controllertest::EmptySchemeFixture
{
protected:
    void SetUp() override
    {
        EmptySchemeFixture::SetUp();
        table.registerSection(0, "Envelopes", nullptr);
        presets = new CPresetController(table, 0, &page, 0);
        window = new UWindow(URect(40, 40, 240, 100), 0, FString("presets"));
        window->show();
        UValue* name = presets->getValue("presetName");
        field = new UTextEdit(URect(10, 10, 150, 30), UTextDisplay::kLabelFitsName, name, FString(), 0);
        window->addView(field);
        pump();
    }
    void TearDown() override
    {
        // The window with the field goes first, and the pump lets its closing finish, while the
        // controller whose value the field shows still exists.
        window->close();
        pump();
        presets->release();
        EmptySchemeFixture::TearDown();
    }
    void type(const std::string& text)
    {
        // key() takes key codes, and those of letters are the upper-case characters; without Shift
        // the field receives "pad" in lower case. The cast keeps toupper from being given a
        // negative char.
        for (char c : text)
            key(std::toupper(static_cast<unsigned char>(c)));
        pump();
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        // Read from the table itself, not from the controller's menu, so a name counts only once
        // it has an entry.
        for (int32_t i = 0; i < table.getCount(0); ++i)
            out.push_back(table.getEntry(0, i)->getName());
        return out;
    }

    PresetTable table;
    Page page;
    CPresetController* presets = nullptr;
    UWindow* window = nullptr;
    UTextEdit* field = nullptr;
};

TEST_F(PresetNameField, ATypedNameStoresWhenTheFieldCommits)
{
    presets->getValue("presetName")->setText("shown");
    EXPECT_TRUE(names().empty()) << "a name set by code is shown, not stored";
    // Emptied again, so that the field starts blank and the typed "pad" is the whole name.
    presets->getValue("presetName")->setText("");

    controller->setFocusView(field);
    pump();
    ASSERT_TRUE(field->getCell().isOpen());
    type("pad");
    // Typing alone stores nothing; Return commits the field, and that makes the single store heard
    // below.
    EXPECT_TRUE(names().empty());
    key(platform::VK_RETURN);
    pump();
    EXPECT_EQ(names(), (std::vector<std::string>{"pad"}));
    EXPECT_EQ(page.heard, (std::vector<std::string>{"1 pad 0"}));
}

} // namespace cpresetcontrollertest
