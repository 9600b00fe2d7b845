// A value's choices as a pop-up menu, chosen with the keys as a user would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/value/ValueTestSupport.h"

namespace optionmenutest {

// Its numbers read as words.
class LevelValue : public UIntValue
{
public:
    LevelValue(int32_t minimum, int32_t maximum) : UIntValue(minimum, maximum) {}
    void toString(FString& out) const override
    {
        static const char* words[] = {"Off", "Low", "Mid", "High", "Max"};
        out.assign(getValue() >= 0 && getValue() <= 4 ? words[getValue()] : "?");
    }
};

class OptionMenuFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        controller = new UController(1);
        // Keys go to the active window while the menu runs.
        window = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
        window->show();
    }
    void TearDown() override
    {
        window->close();
        delete controller;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    static void key(int32_t vk)
    {
        platform::injectKey(vk, true);
        platform::injectKey(vk, false);
    }
    static void choose(int32_t downs)
    {
        for (int32_t i = 0; i < downs; ++i)
            key(platform::VK_DOWN);
        key(platform::VK_RETURN);
    }
    static std::vector<std::string> titles(UMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->countEntries(); ++i)
            out.push_back(std::string(menu->getItem(i)->getTitle()) + (menu->getItem(i)->isChecked() ? "*" : "") +
                          ":" + std::to_string(menu->getItem(i)->getTag()));
        return out;
    }
    UController* controller = nullptr;
    UWindow* window = nullptr;
};

TEST_F(OptionMenuFixture, AMenuIsBuiltFromTheRangeWithTheValuesTexts)
{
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
    valuetest::RecordingTarget target;
    for (const Case& c : cases) {
        LevelValue value(c.minimum, c.maximum);
        value.setValue(c.current);
        valuetest::RecordingDependent dependent;
        value.addDependent(&dependent);
        value.setImmediateNotify(true);
        UMenu* menu = UOptionMenu::buildMenuFromValue(&value, &target, true, c.commandMode);
        EXPECT_EQ(titles(menu), c.expected) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(menu->getFlags() & (UMenuItem::kMenuBreak | UMenuItem::kNoMnemonics),
                  UMenuItem::kMenuBreak | UMenuItem::kNoMnemonics);
        EXPECT_EQ(menu->getItem(0)->getTarget(), &target);
        EXPECT_EQ(value.getValue(), c.current) << "the value is set back";
        EXPECT_TRUE(dependent.codes.empty()) << "nobody hears of the walk";
        EXPECT_FALSE(value.getFlags() & UValue::kNotifyOff);
        value.removeDependent(&dependent);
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
        value.setFlag(UValue::kEditMessages, true);
        valuetest::RecordingTarget target;
        value.setTarget(&target, 7, false);
        if (c.downs < 0)
            key(platform::VK_ESCAPE);
        else
            choose(c.downs);
        EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), &value, false, false), c.answer) << c.downs;
        EXPECT_EQ(value.getValue(), c.after);
        EXPECT_EQ(target.joined(), c.events);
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
    choose(3);
    EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), tagged, false, false), 2);
    EXPECT_EQ(tagged->getValue(), 30);
    EXPECT_TRUE(menu->getItem(1)->isChecked()) << "the current entry was marked";
    EXPECT_EQ(menu->countEntries(), 3) << "the menu is the value's own, unchanged";
    tagged->release();

    // Position mode: the position is the value.
    auto* positioned = new UMenuValue(menu, false);
    positioned->updateRange();
    positioned->setValue(0);
    choose(2);
    EXPECT_EQ(UOptionMenu::popupValue(UPoint(100, 100), positioned, false, false), 1);
    EXPECT_EQ(positioned->getValue(), 1);
    positioned->release();
    menu->release();
}

} // namespace optionmenutest
