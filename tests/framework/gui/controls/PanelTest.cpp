// Panels: floating tool windows owned by the frame, kept in the panels plane,
// never maximized; with side strips in place of the usual frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/NonClient.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

namespace paneltest {

// Checks tool panels through two views of the same window: what the panel object reports, and the
// style bits, rectangles, owner and focus the platform layer holds for its handle. The fixture
// builds an application in test mode before each test, and the tests reach the frame and desktop
// through the controller fetched after it. Panels are made with new and given up with close(); no
// test deletes one or uses it afterwards. Expected sizes are derived from system metrics, so they
// follow the metrics in force.
class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // The process id separates test runs going on side by side, the counter separates tests
        // within one process.
        name = "PanelTest" + std::to_string(getpid()) + "x" + std::to_string(++runs);
        app = new UApplication(UController::kWindowMode, name.c_str(), false);
        controller = UController::getInstance();
    }
    void TearDown() override
    {
        // Queued messages are handled while the application still exists; the window system is
        // reset only after the application is gone.
        pump();
        delete app;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    static void pump()
    {
        platform::Message m;
        // No window or message filter is set and peekMessage does not wait, so the loop also takes
        // messages posted by the handlers it runs and ends once the queue is empty.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::translateMessage(m);
            platform::dispatchMessage(m);
        }
    }
    static int32_t stripWidth()
    {
        using namespace platform;
        // The halving is an integer division: a caption of 19, a frame of 4 and a border of 1 give
        // 9 + 4 + 1 = 14.
        return getSystemMetrics(SM_CYCAPTION) / 2 + getSystemMetrics(SM_CYFRAME) + getSystemMetrics(SM_CYBORDER);
    }
    testsupport::TempHome home;
    std::string name;
    UApplication* app = nullptr;
    UController* controller = nullptr;
    // Static because googletest makes a new fixture object for each test; an ordinary member would
    // start at 0 every time.
    static inline int runs = 0;
};

TEST_F(PanelFixture, APanelIsAToolWindowOfTheFrameInThePanelsPlane)
{
    auto* panel = new UPanel(URect(40, 50, 240, 150), UWindow::kTitle, FString());
    platform::WindowHandle h = panel->getHandle();
    ASSERT_TRUE(h);
    EXPECT_STREQ(panel->getName().text(), "Panel") << "an empty name gives the standard title";
    EXPECT_EQ(platform::getWindowText(h), "Panel");
    EXPECT_EQ(platform::getClassName(h), "QuillmarkPanelWindowClass");
    auto* target = static_cast<UDropTarget*>(platform::getDropTarget(h));
    ASSERT_NE(target, nullptr) << "things dragged onto a panel reach its views";
    EXPECT_EQ(target->getWindow(), panel);
    EXPECT_EQ(platform::getOwner(h), controller->getFrameWindowHandle());
    EXPECT_TRUE(platform::getExStyle(h) & platform::WS_EX_TOOLWINDOW);
    EXPECT_TRUE(platform::getStyle(h) & platform::WS_POPUP);
    // WS_CAPTION covers more than one bit, WS_BORDER among them, so the masked value is compared
    // whole; a border alone would pass a plain truth test.
    EXPECT_EQ(platform::getStyle(h) & platform::WS_CAPTION, platform::WS_CAPTION) << "\"title\" gives the caption";
    EXPECT_FALSE(platform::hasOwnFrame(h));
    EXPECT_EQ(panel->getTitleBarHeight(), 20);
    // The rectangle given to the constructor measures the client area, not the outer window: 240 -
    // 40 = 200 wide, 150 - 50 = 100 high.
    EXPECT_EQ(platform::getClientRect(h).right, 200);
    EXPECT_EQ(platform::getClientRect(h).bottom, 100);
    EXPECT_EQ(controller->getDesktop()->getFrontPanel(), panel);
    EXPECT_EQ(panel->getScheme(), UScheme::getDefault());

    auto* second = new UPanel(URect(300, 50, 400, 150), UWindow::kTitle | UWindow::kNoFrame, FString("Second"));
    EXPECT_FALSE(platform::getStyle(second->getHandle()) & platform::WS_BORDER) << "\"noframe\"";
    second->show();
    panel->show();
    platform::sendMessage(second->getHandle(), platform::WM_NCACTIVATE, 1, 0);
    EXPECT_EQ(controller->getDesktop()->getFrontPanel(), second) << "activation brings it forward";
    panel->activate();
    EXPECT_EQ(controller->getDesktop()->getFrontPanel(), panel);
    second->close();
    panel->close();
}

TEST_F(PanelFixture, APanelIsNeverMaximized)
{
    auto* panel = new UPanel(URect(40, 50, 240, 150), UWindow::kTitle | UWindow::kMaximize, FString("Tools"));
    panel->show();
    platform::WindowHandle h = panel->getHandle();
    // The button is present, so the refusal below comes from handling the command. The low four
    // bits of a system command are reserved, hence the added 2: a handler must mask them off
    // before comparing.
    EXPECT_TRUE(platform::getStyle(h) & platform::WS_MAXIMIZEBOX);
    // What a double click on the caption asks for.
    EXPECT_EQ(platform::sendMessage(h, platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE | 2, 0), -1);
    EXPECT_FALSE(platform::isMaximized(h));
    EXPECT_EQ(platform::getClientRect(h).right, 200);
    panel->close();
}

TEST_F(PanelFixture, SideStripsReplaceTheFrame)
{
    using namespace platform;
    auto* panel = new UPanel(URect(40, 50, 240, 150), UWindow::kSideStrips, FString("Strips"));
    WindowHandle h = panel->getHandle();
    const int32_t side = stripWidth();
    EXPECT_EQ(panel->getTitleBarHeight(), side);
    EXPECT_TRUE(hasOwnFrame(h));
    const IRect outer = getWindowRect(h), client = getClientRect(h);
    const int32_t edge = getSystemMetrics(SM_CXFRAME) - 2 * getSystemMetrics(SM_CXBORDER);
    EXPECT_EQ((outer.right - outer.left) - client.right, 2 * side) << "a strip on each side";
    EXPECT_EQ((outer.bottom - outer.top) - client.bottom, 2 * edge) << "no caption on top";
    EXPECT_EQ(clientToScreen(h, {0, 0}).x - outer.left, side);
    // The platform's client rectangle starts at 0, 0; the panel's own is shifted by the strip and
    // the edge, in window coordinates.
    EXPECT_EQ(panel->getClientRect(), URect(side, edge, side + client.right, edge + client.bottom));

    // Sizing keeps the outer top-left corner.
    UPoint before;
    panel->getWindowPosition(before);
    panel->setWindowSize(UPoint(150, 80));
    UPoint after;
    panel->getWindowPosition(after);
    EXPECT_EQ(after, before);
    const IRect grown = getWindowRect(h);
    // With the metrics 19, 4 and 1 a strip is 14, so the outer width is 150 + 28 + 20 = 198.
    EXPECT_EQ(grown.right - grown.left, 150 + 2 * side + 2 * (getSystemMetrics(SM_CYCAPTION) / 2 + 1));
    EXPECT_EQ(grown.bottom - grown.top, 80 + 2 * edge - 2);
    panel->close();
}

TEST_F(PanelFixture, InAFrameThePositionCountsFromTheDocumentArea)
{
    // SetUp has already made a window-mode application. It goes before the reset, as in TearDown,
    // and app must then point to the replacement, which TearDown deletes.
    delete app;
    platform::resetWindowSystem();
    app = new UApplication(UController::kFrameMode, (name + "f").c_str(), false);
    // Fetched again, since the earlier pointer belongs to the deleted application.
    controller = UController::getInstance();
    platform::WindowHandle area = controller->getClientWindowHandle();
    ASSERT_TRUE(area);
    const platform::IPoint origin = platform::clientToScreen(area, {0, 0});
    // With an origin of 0, a position counted from the screen's corner would give the same x and
    // prove nothing.
    ASSERT_NE(origin.x, 0);
    auto* panel = new UPanel(URect(40, 50, 240, 150), UWindow::kTitle, FString("Placed"));
    UPoint corner;
    panel->getWindowPosition(corner);
    EXPECT_EQ(corner, UPoint(origin.x + 40, origin.y + 50));
    EXPECT_EQ(platform::getParent(panel->getHandle()), nullptr) << "a top-level window, not a child frame";
    panel->close();
}

TEST_F(PanelFixture, ClosingAFocusedPanelGivesTheKeysToTheFrame)
{
    auto* panel = new UPanel(URect(40, 50, 240, 150), UWindow::kTitle, FString("Keys"));
    panel->show();
    platform::setFocus(panel->getHandle());
    // Establishes that the panel really held the focus; otherwise the final check could pass
    // without close() moving it.
    ASSERT_EQ(platform::getFocus(), panel->getHandle());
    panel->close();
    pump();
    EXPECT_EQ(platform::getFocus(), controller->getFrameWindowHandle());
}

} // namespace paneltest
