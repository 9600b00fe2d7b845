// An option menu clicked with the real pointer opens its choices right below
// itself on the screen: where the window manager placed the window, and
// again after the user moved it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <utility>

#include "tests/platform/gui/StateDeadline.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/XTestInput.h"

namespace optionmenurealinput {

// Runs while the menu loop runs, until it answers true.
std::function<bool()> probe;
// Timer callback, ticking inside whatever loop runs at the time, the menu's own included. A tick
// whose probe answers false changes nothing, so the next one asks again; a true answer kills the
// timer and clears the probe. With an empty probe, as after TearDown, a tick does nothing.
void runProbe(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (probe && probe()) {
        platform::killTimer(nullptr, id);
        probe = nullptr;
    }
}

class OptionMenuRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here leaves SetUp at once, yet TearDown still runs. The pointers stay
        // null then, which is why TearDown checks window, scheme and value before using them.
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        // Off, because the clicks here come through the X server from XTest instead of being
        // injected.
        platform::setTestMode(false);
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        window = new UWindow(URect(200, 150, 500, 350), UWindow::kTitle, FString("choices"));
        value = new UIntValue(0, 3);
        menu = new UOptionMenu(URect(30, 40, 130, 60), 0, value, FString(), 0);
        window->addView(menu); // the window takes our reference
        window->show();
        pump();
        wmtest::waitManaged(x, xwin(), [this] { pump(); });
    }
    void TearDown() override
    {
        // The probe refers to locals of the test body, so a test that left early must not leave it
        // behind for a later tick.
        probe = nullptr;
        if (window)
            window->close();
        pump();
        delete controller;
        platform::resetWindowSystem();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        if (scheme)
            scheme->release();
        if (value)
            value->release();
    }
    void pump()
    {
        // The peek leaves the message queued; processMessage takes it out, which is what ends this
        // loop.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    Window xwin() { return Window(platform::nativeWindow(window->getHandle())); }

    testsupport::XTestInput x;
    UScheme* scheme = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
    UIntValue* value = nullptr;
    UOptionMenu* menu = nullptr;
};

TEST_F(OptionMenuRealInput, ItsChoicesOpenRightBelowItWhereverTheWindowIs)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round)
            ASSERT_TRUE(wmtest::moveByUser(x, xwin(), 90, 70, [this] { pump(); }));
        // Where X shows the control: the window's X origin plus the control's place in it.
        ASSERT_TRUE(statedeadline::pumpUntil(
            [&] {
                x.sync();
                const platform::IPoint ours = platform::clientToScreen(window->getHandle(), {0, 0});
                return x.rootOrigin(xwin()) == std::pair<int, int>{ours.x, ours.y};
            },
            [this] { pump(); }));
        const auto [wx, wy] = x.rootOrigin(xwin());
        UPoint inWindow(0, 0);
        menu->localToWindow(inWindow);
        // Stays at -1 until the probe has seen the menu; the wait after the click tests for that.
        std::pair<int, int> opened{-1, -1};
        probe = [&] {
            platform::WindowHandle shown = platform::trackedMenuWindow();
            if (!shown)
                return false;
            opened = x.rootOrigin(Window(platform::nativeWindow(shown)));
            x.moveTo(5, 1000); // a click off the menu closes it
            x.click();
            return true;
        };
        // Set before the click, since the menu runs a loop of its own and the probe has to click
        // it shut from within.
        platform::setTimer(nullptr, 0, 20, &runProbe);
        x.moveTo(wx + inWindow.x + 10, wy + inWindow.y + 5);
        x.click();
        // Waiting for the tracking to end as well keeps the second round from moving the window
        // with a menu still up.
        ASSERT_TRUE(statedeadline::pumpUntil([&] { return opened.first >= 0 && !platform::isTrackingMenu(); },
                                           [this] { pump(); }));
        EXPECT_EQ(wx + inWindow.x, opened.first);
        // The box is 20 high, so the menu's top edge is due 20 pixels below the top of the box.
        EXPECT_EQ(wy + inWindow.y + menu->getHeight(), opened.second);
    }
}

} // namespace optionmenurealinput
