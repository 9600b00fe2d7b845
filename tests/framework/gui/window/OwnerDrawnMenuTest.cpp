// Native menu entries with a picture are measured and drawn by the menu scheme.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ControllerTestSupport.h"

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Menu.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace ownerdrawn {

// runStep gets no context argument, so the work to do while the menu is open reaches it through
// this global. The closure refers to locals of the test, which is why it is cleared once popup
// returns.
std::function<void()> step;

void runStep(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    // A timer repeats until it is killed; ending it first lets the step run once.
    platform::killTimer(nullptr, id);
    if (step)
        step();
}

class OwnerDrawnMenus : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        controllertest::ControllerFixture::SetUp();
        scheme = new UScheme();
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setMenu(scheme);
        // The menu slot keeps the scheme alive after this release, so the field stays usable until
        // TearDown clears the slot.
        scheme->release();
    }
    void TearDown() override
    {
        UScheme::setMenu(nullptr);
        controllertest::ControllerFixture::TearDown();
    }
    UScheme* scheme = nullptr;
    testsupport::TempHome home;
};

TEST_F(OwnerDrawnMenus, AnEntryWithAPictureIsDrawnByTheMenuScheme)
{
    // The frame window owns the menus; it comes with the controller's start.
    ASSERT_TRUE(controller->startup(""));
    ASSERT_NE(controller->getFrameWindowHandle(), nullptr);
    auto* icon = new UBitmap(platform::Bitmap(10, 8));
    icon->fill(UColor(0xFFFF, 0, 0));
    auto* menu = new UMenu();
    menu->addItem("Plain", 1);
    menu->addItem("Pictured", 2, nullptr, icon);
    icon->release();

    platform::Bitmap shot;
    platform::IRect pictured{};
    step = [&] {
        platform::WindowHandle w = platform::trackedMenuWindow();
        if (w)
            shot = platform::readPixels(w);
        platform::IRect first{};
        platform::getMenuItemRect(static_cast<UWin32Menu*>(menu->getNativeMenu())->getHandle(), 1, pictured);
        platform::getMenuItemRect(static_cast<UWin32Menu*>(menu->getNativeMenu())->getHandle(), 0, first);
        // Item rectangles are in screen coordinates, the shot is in the menu window's. With the
        // first entry at (102, 102) the origin is (100, 100), and subtracting it turns the
        // rectangle into positions in the shot.
        const platform::IPoint origin{first.left - 2, first.top - 2}; // the menu's border
        pictured = {pictured.left - origin.x, pictured.top - origin.y, pictured.right - origin.x,
                    pictured.bottom - origin.y};
        // A click outside dismisses the menu (no window has the keyboard here).
        platform::injectButton(1, true, {5, 700});
        platform::injectButton(1, false, {5, 700});
    };
    // Set before popup, which does not return until the menu is dismissed; the timer fires inside
    // its message loop.
    platform::setTimer(nullptr, 0, 10, runStep);
    menu->popup(UPoint(100, 100));
    step = nullptr;
    // The shot stays empty if the step found no menu window.
    ASSERT_GT(shot.width(), 0);
    ASSERT_FALSE(pictured.empty());
    UPoint size;
    scheme->measureMenuItem(*menu->getItem(1), size);
    EXPECT_EQ(pictured.bottom - pictured.top, size.y);
    // The picture at the entry's top left, inside the two-pixel margin, on the menu background.
    EXPECT_EQ(shot.at(pictured.left + 2, pictured.top + 2) & 0xFFFFFF, 0xFF0000u);
    // The last pixel of the 10 x 8 picture: 2 + 9 across and 2 + 7 down.
    EXPECT_EQ(shot.at(pictured.left + 11, pictured.top + 9) & 0xFFFFFF, 0xFF0000u);
    UColor back = scheme->getColor(34);
    EXPECT_EQ(shot.at(pictured.left, pictured.top) & 0xFFFFFF, platform::pixelFromRgb(back.getColorRef()) & 0xFFFFFF);
    menu->release();
}

} // namespace ownerdrawn
