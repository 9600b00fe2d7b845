// A value's choices as a pop-up menu, chosen with the keys as a user would;
// the option menu control that shows them, steps through them and measures
// itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TimerSteps.h"

namespace optionmenutest {

// Its numbers read as words.
class LevelValue : public UIntValue
{
public:
    LevelValue(int32_t minimum, int32_t maximum) : UIntValue(minimum, maximum) {}
    void toString(FString& out) const override
    {
        static const char* words[] = {"Off", "Low", "Mid", "High", "Max"};
        // A number outside the table reads as "?" instead of indexing past its end.
        out.assign(getValue() >= 0 && getValue() <= 4 ? words[getValue()] : "?");
    }
};

class OptionMenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        // The scheme is in place before the window and the controls are made, since they take
        // their metrics, fonts and colours from it.
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        // Keys go to the active window while the menu runs.
        window = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
        window->show();
    }
    void TearDown() override
    {
        window->close();
        // Closing leaves messages behind that the controller has to handle, so they are pumped
        // before it is deleted. The scheme in turn is withdrawn as current and default before the
        // fixture gives up its reference.
        pump();
        delete controller;
        platform::resetWindowSystem();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
        platform::setTestMode(false);
    }
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    static void key(int32_t vk)
    {
        // Both events are only queued here. They can be injected before a menu exists, and the
        // loop that reads the queue next receives them.
        platform::injectKey(vk, true);
        platform::injectKey(vk, false);
    }
    // No entry is highlighted when a menu opens, so the first Down lands on the first entry:
    // choose(4) takes the entry at position 3. The count is therefore the position plus one.
    static void choose(int32_t downs)
    {
        for (int32_t i = 0; i < downs; ++i)
            key(platform::VK_DOWN);
        key(platform::VK_RETURN);
    }
    static std::vector<std::string> titles(UMenu* menu)
    {
        std::vector<std::string> out;
        // Each entry is written as title, "*" if checked, ":" and tag, so the second entry of a
        // range from 0 with 1 as its value reads "Low*:1".
        for (int32_t i = 0; i < menu->countEntries(); ++i)
            out.push_back(std::string(menu->getItem(i)->getTitle()) + (menu->getItem(i)->isChecked() ? "*" : "") +
                          ":" + std::to_string(menu->getItem(i)->getTag()));
        return out;
    }
    UScheme* scheme = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
};

TEST_F(OptionMenuFixture, AMenuIsBuiltFromTheRangeWithTheValuesTexts)
{
    // The expected tags are the numbers of the range and not positions: for 1 to 3 the first entry
    // is "Low:1". In command mode the current number has an entry but carries no mark.
    struct Case
    {
        int32_t minimum, maximum, current;
        bool commandMode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, 3, 1, false, {"Off:0", "Low*:1", "Mid:2", "High:3"}},
        {1, 3, 3, false, {"Low:1", "Mid:2", "High*:3"}},
        {0, 2, 0, true, {"Off:0", "Low:1", "Mid:2"}}, // a command marks nothing
        {2, 2, 2, false, {"Mid*:2"}},
    };
    // Declared outside the loop, so the target outlives the menus whose items point to it.
    valuetest::RecordingTarget target;
    for (const Case& c : cases) {
        LevelValue value(c.minimum, c.maximum);
        value.setValue(c.current);
        valuetest::RecordingDependent dependent;
        value.addDependent(&dependent);
        // Notification is made immediate so that a stray change during the building would be
        // recorded at once, and not arrive after the check for an empty record.
        value.setImmediateNotify(true);
        UMenu* menu = UOptionMenu::buildMenuFromValue(&value, &target, true, c.commandMode);
        EXPECT_EQ(titles(menu), c.expected) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(menu->getFlags() & (UMenuItem::kMenuBreak | UMenuItem::kNoMnemonics),
                  UMenuItem::kMenuBreak | UMenuItem::kNoMnemonics);
        EXPECT_EQ(menu->getItem(0)->getTarget(), &target);
        // The texts come from the value itself, which is stepped through its range with
        // notification off. Afterwards both the number and the notification flag must be as they
        // were.
        EXPECT_EQ(value.getValue(), c.current) << "the value is set back";
        EXPECT_TRUE(dependent.codes.empty()) << "nobody hears of the walk";
        EXPECT_FALSE(value.getFlags() & UValue::kNotifyOff);
        // The dependent was declared after the value and is destroyed before it, so the value must
        // forget it first.
        value.removeDependent(&dependent);
        // The built menu belongs to the caller, who has to release it.
        menu->release();
    }
}

TEST_F(OptionMenuFixture, ChoosingSetsTheValueOnceBetweenBeginAndEndEdit)
{
    struct Case
    {
        int32_t minimum, maximum, current;
        int32_t downs; // -1: Escape
        int32_t answer, after;
        std::string events;
    };
    const Case cases[] = {
        {0, 3, 1, 4, 3, 3, "BeginEdit update EndEdit"},  // High
        {1, 3, 2, 1, 1, 1, "BeginEdit update EndEdit"},  // the first entry is the minimum
        {0, 3, 1, -1, -1, 1, ""},                        // closed without a choice
    };
    for (const Case& c : cases) {
        LevelValue value(c.minimum, c.maximum);
        value.setValue(c.current);
        // With this flag the target also hears BeginEdit and EndEdit around a change; the expected
        // strings depend on it.
        value.setFlag(UValue::kEditMessages, true);
        valuetest::RecordingTarget target;
        value.setTarget(&target, 7, false);
        // The keys are queued before the menu opens, because popupValue returns only after the
        // menu has closed and leaves no later moment to press them.
        if (c.downs < 0)
            key(platform::VK_ESCAPE);
        else
            choose(c.downs);
        // For a plain range the answer is the new number: in the second case one Down takes the
        // first entry, at position 0, and the answer is the minimum 1. Closing without a choice
        // answers -1 and leaves the value alone.
        EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), &value, false, false), c.answer) << c.downs;
        EXPECT_EQ(value.getValue(), c.after);
        EXPECT_EQ(target.joined(), c.events);
        // The target is destroyed before the value, being declared later, so the value must not
        // keep pointing to it.
        value.setTarget(nullptr, 0, false);
    }
}

TEST_F(OptionMenuFixture, AMenuValueOffersItsOwnMenu)
{
    auto* menu = new UMenu("levels");
    menu->addItem("Soft", 10);
    menu->addItem("Medium", 20);
    menu->addItem("Loud", 30);
    // Tag mode: the tag becomes the value, the answer is the position.
    auto* tagged = new UMenuValue(menu, true);
    tagged->updateRange();
    tagged->setValue(20);
    // Three Downs reach "Loud", at position 2 with tag 30; the two checks below tell the answer
    // from the value by these numbers.
    choose(3);
    EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), tagged, false, false), 2);
    EXPECT_EQ(tagged->getValue(), 30);
    EXPECT_TRUE(menu->getItem(1)->isChecked()) << "the current entry was marked";
    EXPECT_EQ(menu->countEntries(), 3) << "the menu is the value's own, unchanged";
    // The value goes but the menu stays, held by the test's own reference, and is used again for
    // the second mode.
    tagged->release();

    // Position mode: the position is the value.
    auto* positioned = new UMenuValue(menu, false);
    positioned->updateRange();
    positioned->setValue(0);
    // The second entry is at position 1, and in this mode the answer and the value are the same
    // number.
    choose(2);
    EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), positioned, false, false), 1);
    EXPECT_EQ(positioned->getValue(), 1);
    positioned->release();
    menu->release();
}

// ---- The control ----

struct OpenSteps;
using Steps = testsupport::TimerSteps<OpenSteps>;

// What the tracked menu shows: each entry's text, "*" when checked, "/" when greyed.
std::vector<std::string> shownEntries()
{
    // With no menu being tracked the list stays empty, and tests take an empty list to mean that
    // no menu was up. When an entry carries both marks, the star comes before the slash.
    std::vector<std::string> out;
    platform::MenuHandle menu = platform::trackedMenu();
    for (int32_t i = 0; menu && i < platform::getMenuItemCount(menu); ++i) {
        platform::MenuItemInfo info;
        platform::getMenuItemInfo(menu, i, info);
        std::string entry = info.separator ? std::string("-") : info.text;
        if (info.state & platform::MFS_CHECKED)
            entry += "*";
        if (info.state & platform::MFS_GRAYED)
            entry += "/";
        out.push_back(entry);
    }
    return out;
}

// Its numbers read as words, with a separator's text at 1.
class DividedValue : public UIntValue
{
public:
    // The text at 1 turns that number into a divider in the menu, so stepping should pass from 0
    // to 2 and from 2 back to 0.
    DividedValue() : UIntValue(0, 3) {}
    void toString(FString& out) const override
    {
        static const char* words[] = {"Soft", "~-~", "Hard", "Loud"};
        out.assign(words[getValue() & 3]);
    }
};

// A menu value that fills its menu when it is about to show.
class FillingMenuValue : public UMenuValue
{
public:
    explicit FillingMenuValue(UMenu* menu) : UMenuValue(menu, true) {}
    void beginMenu() override
    {
        ++begun;
        // The entry is looked up by its tag first, so a menu that is opened twice gets it once.
        if (!getMenu()->findItem(40))
            getMenu()->addItem("Late", 40);
    }
    void endMenu() override { ++ended; }
    int32_t begun = 0, ended = 0;
};

// Refuses the entries with one tag when asked whether they may be chosen.
class RefusingTarget : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        // An answer of 0 refuses the entry whose tag equals refused, and 1 allows the others.
        // Messages of other names are answered with 0 as not handled.
        if (message.isNamed("MenuCanSelect"))
            return message.getIntAttribute("Tag") == refused ? 0 : 1;
        return 0;
    }
    int32_t refused = 20;
};

class OptionMenuControl : public OptionMenuFixture
{
protected:
    void TearDown() override
    {
        // Cleared ahead of the base class, which pumps messages: the steps refer to locals of the
        // finished test.
        Steps::steps.clear();
        Steps::next = 0;
        OptionMenuFixture::TearDown();
    }
    // The value stays the caller's to release; the returned control is owned by the window until
    // drop() takes it out. Pumping here lets the window settle before the test acts on the
    // control.
    UOptionMenu* add(UValue* v, int32_t style, const URect& r = URect(10, 10, 110, 30))
    {
        auto* menu = new UOptionMenu(r, style, v, FString(), 0);
        window->addView(menu); // the window takes our reference
        pump();
        return menu;
    }
    // Removing the view hands back the reference that addView took, and the release gives it up.
    // The pointer is not to be used afterwards.
    void drop(UOptionMenu* menu)
    {
        window->removeView(menu);
        menu->release();
    }
    // Clicks the box as a user would; the steps run one per tick while the choices are open.
    void clickOpen(UOptionMenu* menu, std::vector<std::function<void()>> steps)
    {
        // One of the steps has to close what the click opens. The choices are tracked in a loop
        // inside the pump below, and that pump does not return while they are up.
        Steps::steps = std::move(steps);
        Steps::next = 0;
        // Started before the press for the same reason: once the menu is up, only the timer gives
        // the test a turn.
        platform::setTimer(nullptr, 0, 10, &Steps::run);
        UPoint p(5, 5);
        // The point lies 5 pixels inside the box and is turned into screen coordinates, as the
        // injected events expect them.
        menu->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectButton(1, true, {p.x, p.y});
        pump();
        platform::injectButton(1, false, {p.x, p.y});
        pump();
    }
    // Each step sees the open choices, then the keys choose.
    std::function<void()> chooseWith(std::vector<std::string>& seen, bool& open, UOptionMenu* menu, int32_t downs)
    {
        // The step writes through references to the caller's seen and open, which must still exist
        // when it runs; menu and downs are copied. Both readings are taken before the keys, while
        // the choices are still up. A negative count closes with Escape.
        return [&seen, &open, menu, downs] {
            seen = shownEntries();
            open = menu->isOpen();
            if (downs < 0)
                key(platform::VK_ESCAPE);
            else
                choose(downs);
        };
    }
};

TEST_F(OptionMenuControl, ARangeOpensItsTextsWithTheCurrentCheckedAndAChoiceIsOneEdit)
{
    // Choosing the entry that is already current still brackets an edit but sends no update, and
    // leaving with Escape starts no edit at all. So the string of events separates three outcomes
    // where the value alone would show two.
    struct Case
    {
        const char* what;
        int32_t minimum, current, downs;
        std::vector<std::string> shown;
        int32_t after;
        std::string events;
    } cases[] = {
        {"High", 0, 1, 4, {"Off", "Low*", "Mid", "High"}, 3, "BeginEdit update EndEdit"},
        {"the first entry is the minimum", 1, 2, 1, {"Low", "Mid*", "High"}, 1, "BeginEdit update EndEdit"},
        {"the current entry again: no change", 0, 2, 3, {"Off", "Low", "Mid*", "High"}, 2, "BeginEdit EndEdit"},
        {"closed without a choice", 0, 1, -1, {"Off", "Low*", "Mid", "High"}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* value = new LevelValue(c.minimum, 3);
        value->setValue(c.current);
        value->setFlag(UValue::kEditMessages, true);
        valuetest::RecordingTarget target;
        value->setTarget(&target, 7, false);
        UOptionMenu* menu = add(value, 0);
        std::vector<std::string> seen;
        bool open = false;
        clickOpen(menu, {chooseWith(seen, open, menu, c.downs)});
        EXPECT_EQ(seen, c.shown);
        // isOpen() was read by the step from inside the menu's loop; the check after it reads the
        // state once the click has been dealt with.
        EXPECT_TRUE(open) << "open while the menu shows";
        EXPECT_FALSE(menu->isOpen());
        EXPECT_EQ(value->getValue(), c.after);
        EXPECT_EQ(target.joined(), c.events);
        // The target is a local of this pass of the loop, so it is unbound before the control and
        // the value are let go.
        value->setTarget(nullptr, 0, false);
        drop(menu);
        value->release();
    }
}

// A value that shows its choices its own way.
class PopupValue : public UMenuValue, public IMenuPopup
{
public:
    // No menu is passed in; the test adds its entry to the one that getMenu() then returns.
    PopupValue() : UMenuValue(nullptr, true) {}
    tresult queryInterface(const FUID& iid, void** object) override
    {
        // The cast picks the IMenuPopup part of the object, whose address can differ from that of
        // the UMenuValue part. The caller receives a reference of its own and has to release it. A
        // null object pointer is left to the base class.
        if (object && iid == IMenuPopup::kIID) {
            addRef();
            *object = static_cast<IMenuPopup*>(this);
            return kResultOk;
        }
        return UMenuValue::queryInterface(iid, object);
    }
    // Both bases are reached through one count: a reference taken as IMenuPopup and one taken as
    // UMenuValue keep the same object alive.
    uint32_t addRef() override { return UMenuValue::addRef(); }
    uint32_t release() override { return UMenuValue::release(); }
    bool showPopup(const URect& screenRect) override
    {
        // Records the rectangle and whether the control counts as open during the call, then
        // reports the choices as shown, so no menu should follow. The owner may be unset, in which
        // case the state reads as closed.
        shown.push_back(screenRect);
        openWhileShown = owner && owner->isOpen();
        return true;
    }
    std::vector<URect> shown;
    UOptionMenu* owner = nullptr;
    bool openWhileShown = false;
};

TEST_F(OptionMenuControl, AValueWithAPopupOfItsOwnShowsItOverTheControlInsteadOfTheMenu)
{
    auto* value = new PopupValue;
    // Gives the value a menu that could open, so that the absence of a menu below means something.
    value->getMenu()->addItem("Not offered", 1);
    UOptionMenu* menu = add(value, 0);
    value->owner = menu;
    bool menuShown = false;
    // Should a menu open after all, this step notes it and closes it with Escape, so the test
    // fails instead of waiting for ever.
    clickOpen(menu, {[&menuShown] {
        menuShown = !shownEntries().empty();
        key(platform::VK_ESCAPE);
    }});
    ASSERT_EQ(value->shown.size(), 1u);
    UPoint topLeft(0, 0);
    menu->getScreenPosition(topLeft);
    // The popup is given the control's whole bounds on the screen, not just its client area or its
    // lower edge.
    EXPECT_EQ(value->shown[0],
              URect(topLeft.x, topLeft.y, topLeft.x + menu->getWidth(), topLeft.y + menu->getHeight()));
    EXPECT_TRUE(value->openWhileShown);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(menuShown);
    drop(menu);
    value->release();
}

TEST_F(OptionMenuControl, AMenuValueBehindAProxyShowsItsOwnMenuBetweenItsHooks)
{
    auto* own = new UMenu("Curves");
    own->addItem("Linear", 10);
    own->addItem("Square", 20);
    own->addItem("Cubic", 30);
    // Holds 10, 20 and 30 to begin with; the tag 40 comes into the menu only when beginMenu runs.
    auto* menuValue = new FillingMenuValue(own);
    menuValue->setValue(20);
    auto* proxy = new UValueProxy(menuValue);
    UOptionMenu* menu = add(proxy, 0);
    EXPECT_EQ(menu->getMenu(), own) << "found through the proxy";
    std::vector<std::string> seen;
    bool open = false;
    // Four Downs reach "Late" at position 3, an entry that did not exist before the click. Its tag
    // 40 becomes the value, so the range has to have grown from 30 before the value is set.
    clickOpen(menu, {chooseWith(seen, open, menu, 4)});
    EXPECT_EQ(seen, (std::vector<std::string>{"Linear", "Square*", "Cubic", "Late"})) << "filled by the hook";
    EXPECT_EQ(menuValue->getValue(), 40) << "the tag of the chosen entry";
    EXPECT_EQ(menuValue->getMax(), 40) << "the range follows the filled menu";
    // The menu is shared with its owner, so the check mark set for showing must be gone once the
    // choices have closed.
    EXPECT_FALSE(own->getItem(1)->isChecked()) << "the mark goes with the menu";
    EXPECT_EQ(menuValue->begun, 1);
    EXPECT_EQ(menuValue->ended, 1);

    // Position mode: the leaf position becomes the value.
    menu->setMenu(own);
    menu->getValue()->setValue(1);
    clickOpen(menu, {chooseWith(seen, open, menu, 1)});
    EXPECT_EQ(seen, (std::vector<std::string>{"Linear", "Square*", "Cubic", "Late"}));
    EXPECT_EQ(menu->getValue()->getValue(), 0);
    drop(menu);
    proxy->release();
    menuValue->release();
    own->release();
}

TEST_F(OptionMenuControl, EntriesAreAskedBeforeTheyShowOnlyWithTheStyle)
{
    RefusingTarget refusing;
    // The target refuses tag 20 in both passes. Without the style nobody asks it and "Two" shows
    // as usual; with the style it is asked and the entry is greyed.
    for (int32_t style : {0, int32_t(UOptionMenu::kCanSelect)}) {
        SCOPED_TRACE(style);
        auto* own = new UMenu("Modes");
        own->addItem("One", 10, &refusing);
        own->addItem("Two", 20, &refusing);
        auto* menuValue = new UMenuValue(own, true);
        menuValue->setValue(10);
        UOptionMenu* menu = add(menuValue, style);
        std::vector<std::string> seen;
        bool open = false;
        // Closed with Escape, as this test is about how the entries look and chooses none of them.
        clickOpen(menu, {chooseWith(seen, open, menu, -1)});
        EXPECT_EQ(seen, (std::vector<std::string>{"One*", style ? "Two/" : "Two"}));
        drop(menu);
        menuValue->release();
        own->release();
    }
}

TEST_F(OptionMenuControl, ACommandMenuShowsItsTitleAndSetsEveryChoice)
{
    auto* own = new UMenu("Actions");
    own->addItem("Copy", 1);
    own->addItem("Paste", 2);
    // The same menu serves both modes: "Paste" is 2 by its tag and 1 by its position.
    for (bool tagMode : {true, false}) {
        SCOPED_TRACE(tagMode);
        // Built from a menu instead of a value, the control makes the value itself, and the last
        // argument says whether that value holds tags or positions.
        UOptionMenu* menu = new UOptionMenu(URect(10, 10, 110, 30), UOptionMenu::kCommandMenu, own, FString("Edit"),
                                            0, tagMode);
        window->addView(menu);
        UValue* value = menu->getValue();
        EXPECT_EQ(value->getRefCount(), 1u) << "the control holds the only reference";
        value->setValue(tagMode ? 2 : 1); // Paste is current
        valuetest::RecordingTarget target;
        value->setTarget(&target, 3, false);
        FString shown;
        menu->getDisplayText(shown);
        // The menu's title wins over the name "Edit" that was given to the control.
        EXPECT_STREQ(shown.text(), "Actions");
        std::vector<std::string> seen;
        bool open = false;
        clickOpen(menu, {chooseWith(seen, open, menu, 2)});
        EXPECT_EQ(seen, (std::vector<std::string>{"Copy", "Paste"})) << "no entry is marked";
        // Two Downs choose "Paste", which is current already. A command is carried out each time,
        // so unlike in an ordinary option menu the target hears an update without a change.
        EXPECT_EQ(target.joined(), "update") << "the current entry is set again";
        EXPECT_EQ(value->getValue(), tagMode ? 2 : 1);
        // Keys and the wheel do nothing.
        EXPECT_FALSE(menu->onKeyDown(UKeyCode(0, 14, 0)));
        FMessage wheel("Wheel");
        wheel.setIntAttribute("Distance", -1);
        // The wheel message is answered with 1, as taken, although it moves nothing; the record of
        // the target still holds the one update from before.
        EXPECT_EQ(menu->notify(wheel), 1);
        EXPECT_EQ(target.joined(), "update");
        value->setTarget(nullptr, 0, false);
        drop(menu);
    }
    own->release();

    // Without a menu value the title is the name, and a range is a menu of commands.
    auto* level = new LevelValue(0, 3);
    level->setValue(2);
    valuetest::RecordingTarget target;
    level->setTarget(&target, 3, false);
    auto* menu = new UOptionMenu(URect(10, 10, 110, 30), UOptionMenu::kCommandMenu, level, FString("Level"), 0);
    window->addView(menu);
    FString shown;
    menu->getDisplayText(shown);
    EXPECT_STREQ(shown.text(), "Level");
    std::vector<std::string> seen;
    bool open = false;
    // Three Downs choose "Mid", the number 2 that is set already, and again the target must hear
    // of it.
    clickOpen(menu, {chooseWith(seen, open, menu, 3)});
    EXPECT_EQ(seen, (std::vector<std::string>{"Off", "Low", "Mid", "High"}));
    EXPECT_EQ(target.joined(), "update");
    level->setTarget(nullptr, 0, false);
    drop(menu);
    level->release();
}

TEST_F(OptionMenuControl, KeysStepWithinTheRange)
{
    constexpr uint8_t kShift = 1;
    // Handled and changed are separate: Down Arrow at the maximum is taken, so the key goes no
    // further, yet the value stays 3 and nothing is reported.
    struct Case
    {
        const char* what;
        int32_t style, current;
        UKeyCode key;
        bool handled;
        int32_t after;
    } cases[] = {
        {"Down Arrow at the maximum", 0, 3, UKeyCode(0, 14, 0), true, 3},
        {"Shift + Down Arrow", 0, 1, UKeyCode(0, 14, kShift), false, 1},
        {"Down Arrow", 0, 1, UKeyCode(0, 14, 0), true, 2},
        {"Up Arrow", 0, 1, UKeyCode(0, 12, 0), true, 0},
        {"Up Arrow at the minimum", 0, 0, UKeyCode(0, 12, 0), true, 0},
        {"PgUp", 0, 2, UKeyCode(0, 15, 0), true, 1},
        {"PgDown", 0, 2, UKeyCode(0, 16, 0), true, 3},
        {"Pad +", 0, 0, UKeyCode('+', 35, 0), true, 1},
        {"Pad -", 0, 2, UKeyCode('-', 37, 0), true, 1},
        {"Home", 0, 2, UKeyCode(0, 10, 0), true, 0},
        {"End", 0, 1, UKeyCode(0, 9, 0), true, 3},
        {"Left Arrow is not one of them", 0, 1, UKeyCode(0, 11, 0), false, 1},
        {"Space opens nothing without keyboard access", 0, 1, UKeyCode(' ', 7, 0), false, 1},
        {"a command menu takes no key", UOptionMenu::kCommandMenu, 1, UKeyCode(0, 9, 0), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* value = new LevelValue(0, 3);
        value->setValue(c.current);
        valuetest::RecordingTarget target;
        value->setTarget(&target, 1, false);
        UOptionMenu* menu = add(value, c.style);
        EXPECT_EQ(menu->onKeyDown(c.key), c.handled);
        EXPECT_EQ(value->getValue(), c.after);
        // The comparison turns into a count: one event when the value moved, none when it did not.
        EXPECT_EQ(target.events.size(), size_t(c.after != c.current)) << "reported once when changed";
        value->setTarget(nullptr, 0, false);
        drop(menu);
        value->release();
    }
    // A disabled value takes no key.
    auto* value = new LevelValue(0, 3);
    UOptionMenu* menu = add(value, 0);
    value->setEnabled(false);
    EXPECT_FALSE(menu->onKeyDown(UKeyCode(0, 14, 0)));
    EXPECT_EQ(value->getValue(), 0);
    drop(menu);
    value->release();
}

TEST_F(OptionMenuControl, SpaceAndAClickBesideTheBoxOpenWithKeyboardAccess)
{
    auto* value = new LevelValue(0, 3);
    UOptionMenu* menu = add(value, 0);
    menu->setKeyboardAccess(true);
    std::vector<std::string> seen;
    bool open = false;
    // Space opens the menu from within onKeyDown, so the steps and the timer are prepared by hand
    // instead of through clickOpen.
    Steps::steps = {chooseWith(seen, open, menu, 2)};
    Steps::next = 0;
    platform::setTimer(nullptr, 0, 10, &Steps::run);
    EXPECT_TRUE(menu->onKeyDown(UKeyCode(' ', 7, 0)));
    // Two Downs take the second entry, the number 1.
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_EQ(seen.size(), 4u);

    Steps::steps = {chooseWith(seen, open, menu, 3)};
    // The first opening used up the list of steps, so the position goes back to the start for the
    // second one.
    Steps::next = 0;
    platform::setTimer(nullptr, 0, 10, &Steps::run);
    // The point is 3 pixels left of the box. Besides opening the choices, of which the third is
    // taken, this click gives the control the focus.
    EXPECT_TRUE(menu->onFrameMouseDown(UPoint(-3, 2), 1));
    EXPECT_EQ(value->getValue(), 2);
    EXPECT_EQ(controller->getFocusView(), menu);
    drop(menu);
    value->release();
}

TEST_F(OptionMenuControl, AWheelStepOntoASeparatorMovesOneMore)
{
    // One notch down adds 1. From 0 that lands on the divider at 1, so the value moves on to 2,
    // while from 2 it reaches 3 in a single step. A reversed value adds for a notch up instead.
    struct Case
    {
        const char* what;
        int32_t kind, current, notches, after;
    } cases[] = {
        {"down onto the separator", UValue::kKindPlain, 0, -1, 2},
        {"up onto the separator", UValue::kKindPlain, 2, 1, 0},
        {"down to a word", UValue::kKindPlain, 2, -1, 3},
        {"a reversed value turns the other way", UValue::kKindReversed, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* value = new DividedValue;
        value->setKind(c.kind);
        value->setValue(c.current);
        UOptionMenu* menu = add(value, 0);
        UPoint p(5, 5);
        menu->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        platform::injectWheel(c.notches, {p.x, p.y});
        pump();
        EXPECT_EQ(value->getValue(), c.after);
        drop(menu);
        value->release();
    }
    // Sideways the wheel does nothing, but it is taken.
    auto* value = new DividedValue;
    UOptionMenu* menu = add(value, 0);
    FMessage sideways("Wheel");
    // On the other axis the same notch is still answered with 1, and the value stays at 0.
    sideways.setIntAttribute("Distance", -1);
    sideways.setIntAttribute("Axis", 2);
    EXPECT_EQ(menu->notify(sideways), 1);
    EXPECT_EQ(value->getValue(), 0);
    drop(menu);
    value->release();
}

TEST_F(OptionMenuControl, HoverMarksOnlyARolloverBox)
{
    for (int32_t style : {0, int32_t(UOptionMenu::kRollover)}) {
        auto* value = new LevelValue(0, 3);
        UOptionMenu* menu = add(value, style);
        const bool rollover = style != 0;
        // The answer to entering and the flag go together: a plain box declines both, whereas
        // leaving is accepted by either style and must end with the flag clear.
        EXPECT_EQ(menu->onMouseEnter(UPoint(2, 2)), rollover);
        EXPECT_EQ((menu->getFlags() & UView::kStateFlag) != 0, rollover);
        EXPECT_TRUE(menu->onMouseExit());
        EXPECT_FALSE(menu->getFlags() & UView::kStateFlag);
        // The plain box takes this click even without keyboard access. No steps are prepared here,
        // so this check relies on no menu opening.
        EXPECT_EQ(menu->onFrameMouseDown(UPoint(-2, 2), 1), !rollover) << "a rollover box has nothing beside it";
        drop(menu);
        value->release();
    }
}

// ---- Layout ----

TEST_F(OptionMenuControl, TheArrowBoxTakesTheRightEdgeOfTheField)
{
    const int32_t b = scheme->getMetric(UTextDisplay::kMetricDataFieldBorder);
    // The arrow box is 12 wide, or 7 in the LED look, and is cut from the right of a view 100
    // wide: 100 - 12 = 88 and 100 - 7 = 93. A border takes b from each side as well; the LED
    // border takes 1 at the right and bottom, giving 99 - 7 = 92. Without a drop arrow the full
    // width stays.
    struct Case
    {
        const char* what;
        int32_t style;
        URect client;
    } cases[] = {
        {"plain", 0, URect(0, 0, 88, 20)},
        {"led", UOptionMenu::kLed, URect(0, 0, 93, 20)},
        {"border", UOptionMenu::kBorder, URect(b, b, 100 - b - 12, 20 - b)},
        {"led border", UOptionMenu::kBorder | UOptionMenu::kLed, URect(0, 0, 99 - 7, 19)},
        {"nodropdown", UOptionMenu::kNoDropDown, URect(0, 0, 100, 20)},
        {"rollover: the whole view", UOptionMenu::kRollover | UOptionMenu::kBorder, URect(0, 0, 100, 20)},
        {"invisible: the whole view", UOptionMenu::kHidden | UOptionMenu::kBorder, URect(0, 0, 100, 20)},
    };
    for (const Case& c : cases) {
        UOptionMenu menu(URect(0, 0, 100, 20), c.style, nullptr, FString(), 0);
        EXPECT_EQ(menu.getClientRect(), c.client) << c.what;
        EXPECT_EQ(menu.getTextAlignment(), 1);
    }
}

TEST_F(OptionMenuControl, AutomaticWidthIsFieldNameGapAndArrowBox)
{
    const int32_t b = scheme->getMetric(UTextDisplay::kMetricDataFieldBorder);
    const int32_t name = UOffscreen::measureStringWidth(scheme->getFont(UTextDisplay::kFontLabel), "Shape");
    // The LED look sets its name in the smaller font, so its expected width needs a measurement of
    // its own.
    const int32_t small = UOffscreen::measureStringWidth(scheme->getFont(UTextDisplay::kFontSmallLabel), "Shape");
    ASSERT_GT(name, 0);
    // Field beside the arrow box, name, gap of 4 and arrow box. The given text width of 52
    // includes the box, which leaves 52 - 12 = 40 for the field; in the LED look 48 - 7 = 41.
    const int32_t plain = 40 + name + 4 + 12;
    // built is the width right after construction and sized the one after an explicit autoSize. An
    // unchanged width shows as 200 in the first, from 10 to 210, and as 290 in the second, from 10
    // to 300.
    struct Case
    {
        const char* what;
        int32_t style, textWidth, built, sized;
        bool focusable;
    } cases[] = {
        // A field of 52 leaves 40 beside the box.
        {"plain", 0, 52, plain, plain, true},
        {"border", UOptionMenu::kBorder, 52, plain + 2 * b, plain + 2 * b, true},
        {"led border", UOptionMenu::kLed | UOptionMenu::kBorder, 48, 41 + small + 4 + 7 + 1, 41 + small + 4 + 7 + 1,
         true},
        {"size-display: not at construction", UOptionMenu::kSizeDisplay, 52, 200, plain, true},
        {"no-title: neither sized nor focusable", UOptionMenu::kNoTitle, 52, 200, plain, false},
        {"commandmenu: never", UOptionMenu::kCommandMenu, 52, 200, 290, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* menu = new UOptionMenu(URect(10, 10, 210, 30), c.style, nullptr, FString("Shape"), c.textWidth);
        EXPECT_EQ(menu->getSize(), URect(10, 10, 10 + c.built, 30));
        EXPECT_EQ(menu->isFocusable(), c.focusable);
        // Inside a parent the parent resizes it.
        window->addView(menu);
        // Widened on purpose, so that a width equal to the one from construction can only come
        // from autoSize working again.
        menu->setSize(URect(10, 10, 300, 30), false);
        menu->setTextWidth(c.textWidth);
        menu->autoSize(0, 0);
        EXPECT_EQ(menu->getSize(), URect(10, 10, 10 + c.sized, 30));
        drop(menu);
    }
    // An unnamed control is never sized.
    UOptionMenu unnamed(URect(0, 0, 70, 20), 0, nullptr, FString(), 30);
    // A text width of 30 is given, but without a name the control keeps its 70.
    unnamed.autoSize(0, 0);
    EXPECT_EQ(unnamed.getSize().getWidth(), 70);
}

TEST_F(OptionMenuControl, MenusAreSetAndCopiedWithTheirBinding)
{
    valuetest::RecordingTarget target;
    auto* value = new LevelValue(0, 3);
    value->setTarget(&target, 9, false);
    UOptionMenu menu(URect(0, 0, 100, 20), UOptionMenu::kMenuBreak, value, FString(), 0);
    EXPECT_EQ(menu.getMenu(), nullptr);
    auto* own = new UMenu("Shapes");
    own->addItem("Sine", 1);
    // Setting a menu replaces the control's value with one for that menu and carries the target
    // and the tag 9 over to it, so the owner keeps hearing from the control.
    menu.setMenu(own);
    EXPECT_EQ(menu.getMenu(), own);
    EXPECT_EQ(menu.getValue()->getTarget(), &target);
    EXPECT_EQ(menu.getValue()->getTag(), 9);
    EXPECT_FALSE(static_cast<UMenuValue*>(menu.getValue())->getUseTags()) << "a set menu counts positions";
    menu.setPopupSize(URect(2, 3, 150, 80));
    // The clone is a reference of the caller's own, released below. It shares the menu with the
    // original, as the same pointer shows, and does not duplicate it.
    auto* copy = static_cast<UOptionMenu*>(menu.clone());
    EXPECT_EQ(copy->getPopupSize(), URect(2, 3, 150, 80));
    EXPECT_EQ(copy->getMenu(), own);
    EXPECT_STREQ(copy->getClassName(), "UOptionMenu");
    for (const char* name : {"UOptionMenu", "UTextDisplay", "UControl", "UView", "CmObject"})
        EXPECT_TRUE(copy->isTypeOf(name)) << name;
    EXPECT_TRUE(copy->isValueEditor());
    copy->release();
    // A menu adopted with "menubreak" breaks its columns.
    UOptionMenu adopting(URect(0, 0, 100, 20), UOptionMenu::kMenuBreak, own, FString(), 0, true);
    EXPECT_TRUE(own->getFlags() & UMenuItem::kMenuBreak);
    // After setMenu two values point to the target, the control's new one and the original held by
    // the test, so both are unbound.
    menu.getValue()->setTarget(nullptr, 0, false);
    value->setTarget(nullptr, 0, false);
    value->release();
    // The controls on the stack live until the end of the function, past this release; they keep
    // the menu through references of their own.
    own->release();
}

// The rows of the list that pops up, the selected one starred.
std::vector<std::string> shownRows()
{
    std::vector<std::string> rows;
    UPopupListWindow* open = UPopupListWindow::getCurrent();
    // No open window, a window without views, or a first view that is not a string list each lead
    // to a null list and so to no rows, which a test sees as a difference instead of a crash.
    auto* list = open && !open->getSubViews().empty() ? cmCast<UStringList>(open->getSubViews().front()) : nullptr;
    for (int32_t i = 0; list && i < list->getStringCount(); ++i)
        rows.push_back(std::string(list->getStringAt(i)) + (list->isRowSelected(i) ? "*" : ""));
    return rows;
}

TEST_F(OptionMenuControl, PopupSelectOffersTheChoicesInAListWithTheCurrentRowSelected)
{
    // The typed letters begin exactly one row each: 'H' finds "High", the number 3, and 'L' finds
    // "Loud", whose tag 30 becomes the value.
    struct Case
    {
        const char* what;
        bool menuValue;
        std::vector<std::string> shown;
        int32_t typed, after;
    } cases[] = {
        {"a range", false, {"Low", "Mid*", "High"}, 'H', 3},
        {"a menu value in tag mode", true, {"Soft", "Medium*", "Loud"}, 'L', 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UValue* value = nullptr;
        if (c.menuValue) {
            auto* menu = new UMenu();
            menu->addItem("Soft", 10);
            menu->addItem("Medium", 20);
            menu->addItem("Loud", 30);
            value = new UMenuValue(menu, true);
            // The value holds the menu from here on, so the test has just the value to release at
            // the end.
            menu->release();
            value->setValue(20);
        } else {
            value = new LevelValue(1, 3);
            value->setValue(2);
        }
        UOptionMenu* menu = add(value, UOptionMenu::kPopupSelect);
        std::vector<std::string> seen;
        // A typed letter selects the row that begins with it, Return takes it.
        clickOpen(menu, {[&seen] { seen = shownRows(); }, [&c] { key(c.typed); },
                         [] { key(platform::VK_RETURN); },
                         [] {
                             // A last resort: by this tick Return should have closed the list. If
                             // it is still up, the step records a failure and closes it, because
                             // the click would otherwise not come back.
                             if (UPopupListWindow* open = UPopupListWindow::getCurrent()) {
                                 ADD_FAILURE() << "the list was left open";
                                 open->deactivate();
                             }
                         }});
        EXPECT_EQ(c.shown, seen);
        // Checked from outside the steps too, so the list must be gone by the time the click has
        // been handled.
        EXPECT_EQ(nullptr, UPopupListWindow::getCurrent());
        EXPECT_EQ(c.after, value->getValue());
        drop(menu);
        value->release();
    }
}

} // namespace optionmenutest
