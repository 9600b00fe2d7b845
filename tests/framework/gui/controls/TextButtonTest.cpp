// Text and help buttons: presses set the value to its maximum every time,
// Return presses too, a disabled value does nothing; the scheme makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Button.h"
#include "platform/gui/Menu.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace {

// Presses buttons by direct event calls and by a native click message, then checks the value
// behind them, the messages its target recorded, or the pixels on screen. Scheme tests create
// controls through the scheme's factory and compare class, name and size. Several tests change
// process-wide state: the current or default scheme, the alert function, the loaded help. Each of
// those puts it back to null or unloaded before it ends, since later tests in the same process
// would otherwise inherit it.
class TextButtons : public controllertest::ControllerFixture
{
};

// The value's range is 0 to 1, so the second press leaves it at 1 and still has to send an update.
// Return adds the third event, while the space key is refused. Once the value is disabled, a press
// is still reported as handled, but the value stays 0 and the count stays at three.
TEST_F(TextButtons, EveryPressReachesTheTargetUnlessTheValueIsDisabled)
{
    valuetest::RecordingTarget target;
    auto* value = new UIntValue(0, 1);
    value->setTarget(&target, 0, false);
    auto* button = new UTextButton(URect(0, 0, 60, 20), 0, value, "OK");
    EXPECT_TRUE(button->onMouseDown(UPoint(5, 5)));
    EXPECT_TRUE(button->onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(1, value->getValue());
    EXPECT_EQ("update update", target.joined());
    EXPECT_TRUE(button->onKeyDown(UKeyCode(13, 4, 0)));
    EXPECT_FALSE(button->onKeyDown(UKeyCode(' ', 7, 0)));
    EXPECT_EQ(3u, target.events.size());
    FMessage wheel("Wheel");
    EXPECT_EQ(0, button->notify(wheel));

    value->setEnabled(false);
    value->setValue(0);
    EXPECT_TRUE(button->onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(0, value->getValue());
    EXPECT_EQ(3u, target.events.size());

    button->setDefaultButton(true);
    // A clone keeps the default-button state and points at the same value object, so both buttons
    // would act on one value.
    auto* copy = static_cast<UTextButton*>(button->clone());
    EXPECT_TRUE(copy->isDefaultButton());
    EXPECT_EQ(value, copy->getValue());
    copy->release();
    button->release();
    value->release();
}

// An empty rectangle makes the scheme supply the size, 80 by 22. For kind 1 the title becomes the
// help topic and the name is "Help" instead.
TEST_F(TextButtons, SchemeMakesItsStandardButtonsAndBoxes)
{
    auto* scheme = new UScheme();
    UScheme::setCurrent(scheme);
    UControl* push = scheme->createControl(0, URect(), 0, nullptr, "Go");
    ASSERT_NE(nullptr, push);
    EXPECT_STREQ("UTextButton", push->getClassName());
    EXPECT_STREQ("Go", push->getName().text());
    EXPECT_EQ(80, push->getSize().getWidth()); // the scheme's button size
    EXPECT_EQ(22, push->getSize().getHeight());
    UControl* help = scheme->createControl(1, URect(0, 0, 50, 20), 0, nullptr, "Mixer");
    ASSERT_NE(nullptr, help);
    EXPECT_STREQ("UHelpButton", help->getClassName());
    EXPECT_STREQ("Mixer", static_cast<UHelpButton*>(help)->getHelpTopic().text());
    EXPECT_STREQ("Help", help->getName().text());
    for (int32_t kind : {2, 3}) {
        UControl* box = scheme->createControl(kind, URect(0, 0, 80, 16), 0, nullptr, "Loop");
        ASSERT_NE(nullptr, box) << kind;
        EXPECT_STREQ(kind == 2 ? "UCheckBox" : "URadioButton", box->getClassName());
        EXPECT_STREQ("Loop", box->getName().text());
        box->release();
    }
    EXPECT_EQ(nullptr, scheme->createControl(6, URect(), 0, nullptr, nullptr));
    push->release();
    help->release();
    UScheme::setCurrent(nullptr);
    scheme->release();
}

// The attachment picks the edge that stays put while the button grows to the title's width plus
// 25. If that came to 150, a button at 100 to 110 would become 100 to 250 when attached left, -40
// to 110 when attached right, and 30 to 180 around its centre when attached to neither. The last
// row is already 40 wider than needed and must keep its size.
TEST_F(TextButtons, AutoSizeNeverNarrowsAndGrowsAwayFromItsEdge)
{
    auto* scheme = new UScheme();
    UScheme::setCurrent(scheme);
    const std::string title = "A rather long button title";
    const int32_t needed =
        UOffscreen::measureStringWidth(scheme->getFont(UScheme::findFontIndex("label")), title.c_str()) + 25;
    struct Case
    {
        uint32_t attachment;
        URect start, expected;
    };
    const Case cases[] = {
        {UView::kAttachLeft, URect(100, 0, 110, 20), URect(100, 0, 100 + needed, 20)},
        {UView::kAttachRight, URect(100, 0, 110, 20), URect(110 - needed, 0, 110, 20)},
        {0, URect(100, 0, 110, 20), URect((210 - needed) / 2, 0, (210 - needed) / 2 + needed, 20)},
        {0, URect(0, 0, needed + 40, 20), URect(0, 0, needed + 40, 20)},
    };
    for (const Case& c : cases) {
        UTextButton button(c.start, 0, nullptr, title.c_str());
        button.setAttachment(c.attachment);
        button.autoSize(0, 0);
        EXPECT_EQ(c.expected, button.getSize()) << c.attachment;
    }
    UScheme::setCurrent(nullptr);
    scheme->release();
}

TEST_F(TextButtons, ANativeControlsClickReachesItsButton)
{
    valuetest::RecordingTarget target;
    auto* value = new UIntValue(0, 1);
    value->setTarget(&target, 0, false);
    // Disabled before the native control exists, so the control has to pick up the state when it
    // is created.
    value->setEnabled(false);
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("w"));
    auto* button = new UTextButton(URect(10, 10, 70, 30), 0, value, "OK");
    window->addView(button);
    window->show();
    platform::WindowHandle native = button->getNativeWindow();
    ASSERT_TRUE(native != nullptr);
    EXPECT_FALSE(platform::isEnabled(native));
    EXPECT_FALSE(button->isFocusable());

    // Enabling has to reach the value as well as the native control, because a press on a disabled
    // value changes nothing. It sends the target no message: the click's single update is all that
    // is recorded.
    button->setControlEnabled(true);
    EXPECT_TRUE(platform::isEnabled(native));
    platform::sendMessage(native, platform::BM_CLICK, 0, 0); // reported to the window as BN_CLICKED
    EXPECT_EQ(1, value->getValue());
    EXPECT_EQ("update", target.joined());
    window->close();
    value->release();
}

// Global because the alert hook is a plain function pointer and can carry no state of its own.
std::vector<std::string> buttonAlerts;
int32_t recordButtonAlert(const char* message, const char*, const char*, const char*, bool*)
{
    // A null message is stored as an empty string, since building a std::string from null is
    // undefined.
    buttonAlerts.emplace_back(message ? message : "");
    return 1;
}

TEST_F(TextButtons, HelpButtonShowsItsTopicAndGivesItToItsWindow)
{
    setQuestionAlertFunction(&recordButtonAlert);
    buttonAlerts.clear();
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("w"));
    auto* button = new UHelpButton(URect(10, 10, 70, 30), 0, nullptr, "Mixer");
    window->addView(button);
    window->show();
    EXPECT_STREQ("Mixer", window->getIdentifier().text());
    button->onMouseDown(UPoint(5, 5)); // no help loaded: nothing shown
    EXPECT_TRUE(buttonAlerts.empty());
    // The path need not exist: after this call a press raises the alert, where the press before it
    // stayed silent.
    UOnlineHelp::loadFrom("/nonexistent/help map.txt");
    button->getValue()->setValue(0);
    button->onMouseDown(UPoint(5, 5));
    EXPECT_EQ(std::vector<std::string>{"Could not find the manual !\n"}, buttonAlerts);
    // The window's identifier follows the new topic at once, without showing the window again.
    button->setHelpTopic("Other");
    EXPECT_STREQ("Other", window->getIdentifier().text());
    UOnlineHelp::unload();
    setQuestionAlertFunction(nullptr);
    window->close();
}

} // namespace

namespace {

// The button shows in its scheme's colours ("buttonface"), with the
// default button's frame, as X shows it.
TEST_F(TextButtons, TheNativeButtonIsDrawnInTheSchemesButtonFace)
{
    // A skin's scheme sets its colours by entry.
    struct SkinScheme : UScheme
    {
        void face(const UColor& c) { setEntryColor(findColorIndex("buttonface"), c); }
    };
    auto* scheme = new SkinScheme();
    scheme->loadSystemColors();
    scheme->loadSystemMetrics();
    // Channels are 16 bits wide with the byte repeated, so 0xC0C0, 0x8080 and 0x4040 appear on
    // screen as 0xC08040.
    scheme->face(UColor(uint16_t(0xC0C0), uint16_t(0x8080), uint16_t(0x4040)));
    UScheme::setDefault(scheme);
    // The test gives up its own reference here and later reaches the scheme through getDefault().
    scheme->release();
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("w"));
    auto* button = new UTextButton(URect(10, 10, 90, 40), 0, nullptr, "OK");
    window->addView(button);
    window->show();
    pump();
    ASSERT_NE(nullptr, button->getNativeWindow());
    // Takes coordinates relative to the button, which sits at 10,10 in the window, and masks off
    // the top byte.
    const auto at = [&](int32_t x, int32_t y) {
        return xscreenshot::pixel(window->getHandle(), 10 + x, 10 + y, [this] { pump(); }) & 0xFFFFFF;
    };
    EXPECT_EQ(0xC08040u, at(8, 8)) << "the face, away from edges and title";
    const uint32_t frameBefore = at(0, 15);
    button->setDefaultButton(true);
    pump();
    const uint32_t frame = at(0, 15);
    EXPECT_NE(frameBefore, frame) << "the default button's frame";
    const UColor pen = UScheme::getDefault()->getColor(6);
    // The colour reference has red in its low byte and the screen pixel has it in the high one, so
    // the outer bytes are swapped: 0x332211 becomes 0x112233.
    EXPECT_EQ(uint32_t(pen.getColorRef() & 0xFF) << 16 | (pen.getColorRef() & 0xFF00) | (pen.getColorRef() >> 16 & 0xFF),
              frame);
    window->close();
    pump();
    UScheme::setDefault(nullptr);
}

} // namespace
