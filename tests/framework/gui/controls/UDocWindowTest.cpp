/*
 * Drives document windows with sent messages and injected input in the platform layer's test mode,
 * then compares handles, styles, rectangles and pixels. Each test first calls start() with a mode:
 * in frame mode document windows become MDI children of the controller's client area, in window
 * mode they are top-level windows. Activation is tracked twice, by the native client and by the
 * desktop's document plane, and the tests check that both agree. Injected input takes effect only
 * once the message queue is pumped, whereas sent messages have done their work when the call
 * returns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

// Fontconfig and Pango keep their caches for the life of the process (the child frames' titles).
namespace {

// Shared by all recording windows, so the entries show the order of calls across windows and not
// just within one. SetUp empties it for each test.
std::vector<std::string> docSteps;

// Records what activation does to it.
class RecordingDoc : public UDocWindow
{
public:
    RecordingDoc(const URect& r, int32_t style, const char* title) : UDocWindow(r, style, FString(title)), title(title) {}
    bool activate() override
    {
        // Logged before the base class runs, so entries that its work causes in other windows come
        // after this one.
        docSteps.push_back(title + " activate");
        return UDocWindow::activate();
    }
    bool deactivate() override
    {
        docSteps.push_back(title + " deactivate");
        return UDocWindow::deactivate();
    }
    std::string title;
};

// Fixture that owns the application. SetUp creates no application, because the mode differs from
// test to test and one test needs two applications in turn.
class DocWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        docSteps.clear();
        // Process id and run counter together keep names apart, both between test processes
        // running side by side and between tests of one process. Process 4711 gets "DocTest4711x1"
        // for its first test and "DocTest4711x2" for its second.
        name = "DocTest" + std::to_string(getpid()) + "x" + std::to_string(++runs);
    }
    void TearDown() override
    {
        // The application goes while the window system it uses is still there; the reset comes
        // after it. If a test never called start(), app is null and the delete does nothing.
        delete app;
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    void start(int32_t mode) { app = new UApplication(mode, name.c_str(), false); }
    // Empties the queue and returns without waiting. Messages posted by a handler during the loop
    // are dispatched in the same call, so a test sees the settled state afterwards.
    static void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::translateMessage(m);
            platform::dispatchMessage(m);
        }
    }
    testsupport::TempHome home;
    std::string name;
    UApplication* app = nullptr;
    // Static because googletest builds a new fixture object for each test; an ordinary member
    // would start at zero every time.
    static inline int runs = 0;
};

TEST_F(DocWindow, FrameModeMakesChildFramesOfTheClientArea)
{
    start(UController::kFrameMode);
    UController* c = UController::getInstance();
    platform::WindowHandle client = c->getClientWindowHandle();
    ASSERT_TRUE(client);
    EXPECT_EQ(platform::getParent(client), c->getFrameWindowHandle());
    EXPECT_TRUE(platform::isMdiClient(client));

    // An empty rectangle opens at 50, 50 with 450 by 350.
    auto* a = new RecordingDoc(URect(), UWindow::kWindowStyle, "A");
    ASSERT_TRUE(a->getHandle());
    a->show();
    EXPECT_EQ(platform::getParent(a->getHandle()), client);
    EXPECT_TRUE(platform::getExStyle(a->getHandle()) & platform::WS_EX_MDICHILD);
    EXPECT_EQ(platform::getClassName(a->getHandle()), "QuillmarkDocWindowClass");
    platform::IRect cr = platform::getClientRect(a->getHandle());
    // 450 by 350 is the size of the client area; the frame lies outside it. In the same way the
    // 50, 50 below is where the client area starts, measured from the origin of the MDI client.
    EXPECT_EQ(cr.right, 450);
    EXPECT_EQ(cr.bottom, 350);
    platform::IPoint at = platform::clientToScreen(a->getHandle(), {0, 0});
    platform::IPoint origin = platform::clientToScreen(client, {0, 0});
    EXPECT_EQ(at.x - origin.x, 50);
    EXPECT_EQ(at.y - origin.y, 50);
    EXPECT_EQ(c->getDesktop()->getFrontDocWindow(), a);
    // Its size rectangle counts from the client area's origin.
    EXPECT_EQ(a->getSize().left, 50 - platform::getSystemMetrics(platform::SM_CXFRAME));

    auto* b = new RecordingDoc(URect(300, 40, 600, 300), UWindow::kWindowStyle, "B");
    b->show();
    EXPECT_EQ(platform::sendMessage(client, platform::WM_MDIGETACTIVE, 0, 0), platform::LResult(b->getHandle()));
    EXPECT_EQ(c->getDesktop()->getFrontDocWindow(), b);

    // Activation through the client: the window left is deactivated, then the new one activated.
    docSteps.clear();
    // Sent and not posted, so both steps are in the log when the call returns and no pump is
    // needed.
    platform::sendMessage(client, platform::WM_MDIACTIVATE, platform::WParam(a->getHandle()), 0);
    EXPECT_EQ(docSteps, (std::vector<std::string>{"B deactivate", "A activate"}));
    EXPECT_EQ(c->getDesktop()->getFrontDocWindow(), a);
    EXPECT_EQ(c->getActiveWindow(), a);
    // The controller brings a document window forward through the client too.
    c->bringWindowToFront(b);
    EXPECT_EQ(platform::sendMessage(client, platform::WM_MDIGETACTIVE, 0, 0), platform::LResult(b->getHandle()));
    EXPECT_EQ(c->getDesktop()->getFrontDocWindow(), b);

    // Already in front: the plane keeps its order.
    std::vector<UView*> before = c->getDesktop()->getPlane(UDesktop::kDocPlane)->getSubViews();
    // The list taken above is a copy, so a reordering by this call would show in the comparison.
    b->activate();
    EXPECT_EQ(c->getDesktop()->getPlane(UDesktop::kDocPlane)->getSubViews(), before);

    // Closing with Ctrl+F4 hands activation to the one behind.
    platform::injectKey(platform::VK_CONTROL, true);
    // Function key codes follow one another, so F1 plus 3 is F4. Control goes down before it and
    // comes up after it, which makes the pair Ctrl+F4.
    platform::injectKey(platform::VK_F1 + 3, true);
    platform::injectKey(platform::VK_F1 + 3, false);
    platform::injectKey(platform::VK_CONTROL, false);
    platform::Message m;
    // A loop of its own in place of pump(), because each message must first be offered to the MDI
    // accelerator translation. That call consumes Ctrl+F4; dispatched as an ordinary key it would
    // not reach the client as a command to close.
    while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_REMOVE))
        if (!platform::translateMdiSysAccel(client, m)) {
            platform::translateMessage(m);
            platform::dispatchMessage(m);
        }
    EXPECT_EQ(platform::getMdiChildren(client).size(), 1u);
    EXPECT_EQ(platform::sendMessage(client, platform::WM_MDIGETACTIVE, 0, 0), platform::LResult(a->getHandle()));
    EXPECT_EQ(c->getDesktop()->getFrontDocWindow(), a);

    // The last one goes while it has the focus: the keys go to the frame (which hands them to its client area).
    platform::setFocus(a->getHandle());
    a->close();
    pump();
    EXPECT_TRUE(platform::getMdiChildren(client).empty());
    ASSERT_TRUE(platform::getFocus());
    EXPECT_EQ(platform::getTopLevel(platform::getFocus()), c->getFrameWindowHandle());
}

TEST_F(DocWindow, ClientAreaTakesItsOwnBackgroundInFrameModeOnly)
{
    start(UController::kFrameMode);
    UController* c = UController::getInstance();
    platform::WindowHandle client = c->getClientWindowHandle();
    ASSERT_TRUE(client);
    platform::showWindow(c->getFrameWindowHandle(), platform::SW_SHOW);
    // Repaints at once and then reads one pixel near the client area's corner, so the result
    // reflects the background set just before. The mask keeps the 24 colour bits and drops the top
    // byte.
    auto shown = [&] {
        platform::updateWindow(c->getFrameWindowHandle());
        return platform::readPixels(client).at(5, 5) & 0xFFFFFF;
    };
    UColor red;
    // A colour reference holds red in its lowest byte, so 0x0000FF is red and not blue. The
    // expected value goes through pixelFromRgb because pixels may order the channels differently.
    red.setColorRef(0x0000FF);
    EXPECT_TRUE(c->setClientBackground(red));
    EXPECT_EQ(shown(), platform::pixelFromRgb(0x0000FF) & 0xFFFFFF);
    c->clearClientBackground();
    EXPECT_EQ(shown(), platform::pixelFromRgb(platform::getSysColor(platform::COLOR_APPWORKSPACE)) & 0xFFFFFF);
    // Repeats the steps of TearDown, since the second application needs a fresh window system. The
    // pointer is cleared so that TearDown cannot delete the old application again if start() does
    // not get as far as assigning a new one.
    delete app;
    app = nullptr;
    platform::resetWindowSystem();
    start(UController::kWindowMode);
    // Window mode has no client area, so there is nothing to colour: the call reports false and
    // the handle is null.
    EXPECT_FALSE(UController::getInstance()->setClientBackground(red));
    EXPECT_EQ(UController::getInstance()->getClientWindowHandle(), nullptr);
}

TEST_F(DocWindow, NativeStylesFollowTheWindowStyle)
{
    start(UController::kWindowMode);
    using namespace platform;
    // One window style with the native bits it must set (has) and must leave clear (hasNot), and
    // whether a size grip is expected. The last rows show that styles act together: kSizeGrip
    // gives a grip only along with kSizable, and kNoFrame keeps the system menu of kMenu but
    // removes the caption.
    struct Case
    {
        int32_t style;
        uint32_t has, hasNot;
        bool grip;
    };
    const Case cases[] = {
        {0, WS_CLIPCHILDREN, WS_CAPTION | WS_SYSMENU | WS_POPUP, false},
        {UWindow::kTitle, WS_CAPTION, WS_SYSMENU, false},
        {UWindow::kMenu, WS_CAPTION | WS_SYSMENU, 0, false}, // a menu without title still has a caption
        {0x10, WS_CAPTION | WS_SYSMENU, 0, false},
        {UWindow::kSizable | UWindow::kMaximize | UWindow::kMinimize, WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX,
         0, false},
        {UWindow::kSizable | UWindow::kSizeGrip | UWindow::kTitle, WS_THICKFRAME | WS_CAPTION, 0, true},
        {UWindow::kSizeGrip | UWindow::kTitle, WS_CAPTION, WS_THICKFRAME, false},
        {UWindow::kNoFrame | UWindow::kMenu, WS_POPUP | WS_SYSMENU, WS_CAPTION, false},
    };
    for (const Case& k : cases) {
        auto* w = new UDocWindow(URect(10, 10, 210, 160), k.style, FString("styled"));
        ASSERT_TRUE(w->getHandle());
        // Top-level windows of their own outside a frame.
        EXPECT_EQ(getParent(w->getHandle()), nullptr);
        EXPECT_FALSE(getExStyle(w->getHandle()) & WS_EX_MDICHILD);
        const uint32_t s = getStyle(w->getHandle());
        // Compared with the whole mask, because a test for nonzero would pass as soon as one of
        // several wanted bits is set.
        EXPECT_EQ(s & k.has, k.has) << std::hex << k.style;
        EXPECT_EQ(s & k.hasNot, 0u) << std::hex << k.style;
        EXPECT_EQ(w->getSizeGrip() != nullptr, k.grip) << std::hex << k.style;
        if (k.grip) {
            IRect cr = getClientRect(w->getHandle());
            // The right and bottom edges lie one past the last pixel in both rectangles, so the
            // grip's edges can be compared with this corner without an offset.
            IPoint corner = clientToScreen(w->getHandle(), {cr.right, cr.bottom});
            IRect g = getWindowRect(w->getSizeGrip());
            EXPECT_EQ(g.right, corner.x);
            EXPECT_EQ(g.bottom, corner.y);
            EXPECT_EQ(g.right - g.left, getSystemMetrics(SM_CYHSCROLL));
        }
        w->close();
    }
    URect insets;
    EXPECT_TRUE(UDocWindow::getFrameInsets(insets));
    EXPECT_EQ(insets.left, getSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(insets.top, getSystemMetrics(SM_CYFRAME) + getSystemMetrics(SM_CYCAPTION));
}

TEST_F(DocWindow, GripSizesTheDocumentWindowInTheFrame)
{
    start(UController::kFrameMode);
    auto* w = new UDocWindow(URect(20, 20, 320, 220), UWindow::kWindowStyle | UWindow::kSizeGrip, FString("gripped"));
    ASSERT_TRUE(w->getSizeGrip());
    platform::showWindow(UController::getInstance()->getFrameWindowHandle(), platform::SW_SHOW);
    w->show();
    pump();
    // Measured after the pump, so that anything showing the window still had queued cannot be
    // mistaken for an effect of the drag.
    const platform::IRect before = platform::getWindowRect(w->getHandle());
    platform::IPoint at = platform::clientToScreen(w->getSizeGrip(), {8, 8});
    platform::injectMouseMove(at);
    platform::injectButton(1, true, at);
    pump();
    platform::injectMouseMove({at.x + 40, at.y + 25});
    // The move is handled while the button is still down. The release then comes at the same point
    // and adds no further change.
    pump();
    platform::injectButton(1, false, {at.x + 40, at.y + 25});
    pump();
    const platform::IRect after = platform::getWindowRect(w->getHandle());
    EXPECT_EQ(after.left, before.left);
    // The right and bottom edges follow the pointer by exactly its 40 and 25 pixels, while the
    // left edge stays where it was.
    EXPECT_EQ(after.right - before.right, 40);
    EXPECT_EQ(after.bottom - before.bottom, 25);
    // The grip followed the corner.
    platform::IRect cr = platform::getClientRect(w->getHandle());
    platform::IPoint corner = platform::clientToScreen(w->getHandle(), {cr.right, cr.bottom});
    EXPECT_EQ(platform::getWindowRect(w->getSizeGrip()).right, corner.x);
    EXPECT_EQ(platform::getWindowRect(w->getSizeGrip()).bottom, corner.y);
    // Maximized, the grip hides.
    platform::sendMessage(w->getHandle(), platform::WM_SYSCOMMAND, platform::SC_MAXIMIZE, 0);
    // The grip's handle is still there to be asked; only its visibility has changed.
    EXPECT_FALSE(platform::isVisible(w->getSizeGrip()));
    w->close();
}

} // namespace
