// What X shows of our windows, read back with XGetImage, against the backing
// store the window system keeps: after every kind of drawing the two agree
// pixel for pixel. Runs on a real display (Xvfb), not in test mode.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/StateDeadline.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

namespace {

using platform::WindowHandle;

// The constructor takes its rectangle in the parent's coordinates, while draw() works in the
// view's own, starting at 0,0. To find a point in the window, add the view's origin: a swatch
// placed at 20,20 has its dark bar at window x 23 to 26, because the bar's right edge 7 is
// exclusive.
class Swatch : public UView
{
public:
    UColor color;
    Swatch(const URect& r, const char* name, UColor c) : UView(r, FString(name)), color(c) {}
    bool draw(const URect& update) override
    {
        // The whole view is filled whatever the update rectangle says; that rectangle is just
        // handed on to the base class.
        UDrawPort port(this);
        port.setBrush(UBrush(color));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        // A detail inside, so that a shift by a pixel shows.
        port.setBrush(UBrush(UColor(0, 0, 0)));
        port.fillRect(URect(3, 3, 7, getHeight() - 3));
        return UView::draw(update);
    }
};

// A platform child window that paints itself in one colour.
platform::LResult tileProc(WindowHandle w, uint32_t message, platform::WParam wParam, platform::LParam lParam)
{
    // Messages other than painting take the default path, so the tile's look depends on its user
    // data alone.
    if (message != platform::WM_PAINT)
        return platform::defWindowProc(w, message, wParam, lParam);
    platform::PaintStruct ps;
    platform::DeviceContext* dc = platform::beginPaint(w, ps);
    platform::Brush b;
    // The colour itself is packed into the user data pointer. It is never dereferenced and nothing
    // has to be freed, but it must be set before the paint that is meant to show it.
    b.color = platform::ColorRef(reinterpret_cast<uintptr_t>(platform::getUserData(w)));
    dc->fillRect(platform::getClientRect(w), b);
    platform::endPaint(w, ps);
    return 0;
}

class Screen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is the test's own connection to the X server, apart from the one the window system
        // draws through. Requests on the two are not ordered against each other, hence the waiting
        // further down.
        display = XOpenDisplay(nullptr);
        // A fatal failure here skips the test body but not TearDown(), which therefore has to cope
        // with a null display and a null controller.
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        ASSERT_TRUE(platform::hasDisplay());
        controller = new UController(1);
    }
    void TearDown() override
    {
        delete controller;
        platform::resetWindowSystem();
        // A test that stops at an ASSERT may leave the shared bitmap behind; releasing it here
        // keeps it from the next test.
        UOffscreen::releaseSharedOffscreenBitmap();
        if (display)
            XCloseDisplay(display);
    }
    void pump()
    {
        // The peek leaves the message in the queue and processMessage() is what takes it out, so
        // the loop runs until nothing is waiting, including messages posted while others are
        // handled.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // The first pixel where X and the backing store differ, or success. X is
    // given time: its answers to mapping and our images come asynchronously.
    ::testing::AssertionResult showsBackingStore(WindowHandle handle, const char* step)
    {
        Window xwin = Window(platform::nativeWindow(handle));
        if (!xwin)
            return ::testing::AssertionFailure() << step << ": no X window";
        std::string difference;
        // The steady clock is not moved by changes of the system time. With do-while, at least one
        // comparison is tried.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            // Pending paints are handled on each round; without this the window would never get
            // drawn while we wait for it.
            pump();
            if (hostedRoot)
                UChildWindow::idle();
            // Waits until the server has worked through this connection's requests. False keeps
            // any events in the queue.
            XSync(display, False);
            // XGetImage on a window that is not viewable raises a BadMatch error, which Xlib's
            // default handler answers by ending the process. The continue jumps to the deadline
            // test below, so the wait stays bounded.
            if (!xscreenshot::viewable(display, xwin)) {
                difference = "not shown yet";
                continue;
            }
            // The stored bitmap gives the size of the area asked from X, so both sides cover the
            // same pixels.
            platform::Bitmap stored = platform::readPixels(handle);
            XImage* image = XGetImage(display, xwin, 0, 0, unsigned(stored.width()), unsigned(stored.height()),
                                      AllPlanes, ZPixmap);
            if (!image) {
                difference = "no image";
                continue;
            }
            difference.clear();
            // The break further down leaves just the inner loop; the test for an empty difference
            // is what stops the rows, so the first differing pixel is the one reported.
            for (int32_t y = 0; y < stored.height() && difference.empty(); ++y)
                for (int32_t x = 0; x < stored.width(); ++x) {
                    // Only the low 24 bits hold colour; the top byte may differ between the two
                    // sides and is masked off.
                    uint32_t shown = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    uint32_t kept = stored.at(x, y) & 0xFFFFFF;
                    if (shown != kept) {
                        std::ostringstream s;
                        // Coordinates are written in decimal and colours in hex, so the stream is
                        // switched back and forth.
                        s << std::hex << "at " << std::dec << x << "," << y << std::hex << " X shows " << shown
                          << ", the backing store holds " << kept;
                        difference = s.str();
                        break;
                    }
                }
            // The image belongs to us and is freed before either outcome, as a retry fetches a new
            // one.
            XDestroyImage(image);
            if (difference.empty())
                return ::testing::AssertionSuccess();
            usleep(5000);
        } while (std::chrono::steady_clock::now() < deadline);
        // After the deadline the message tells what the last round found, not the first.
        return ::testing::AssertionFailure() << step << ": " << difference;
    }
    UWindow* makeWindow(int32_t x, int32_t y)
    {
        auto* w = new UWindow(URect(x, y, x + 320, y + 220), UWindow::kTitle, FString("screen"));
        w->setBackgroundColor(UBrush(UColor(0xC000, 0xC000, 0xC000)));
        return w;
    }

    Display* display = nullptr;
    UController* controller = nullptr;
    // Non-null while a test has a root window open inside a foreign one. It is merely tested as a
    // flag, to have showsBackingStore() call idle(), and is not deleted by the fixture.
    UChildWindow* hostedRoot = nullptr;
    testsupport::TempHome home;
};

TEST_F(Screen, OverlappingViewsAndDirectDrawingReachX)
{
    // Through the shared offscreen and straight into the window.
    for (bool offscreen : {true, false}) {
        SCOPED_TRACE(offscreen ? "through the offscreen" : "without the offscreen");
        if (offscreen)
            ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
        else
            UOffscreen::releaseSharedOffscreenBitmap();
        UWindow* window = makeWindow(offscreen ? 10 : 360, 10);
        // The views overlap in window coordinates: red and green at x 80 to 120, y 60 to 120,
        // green and blue at x 150 to 200, y 100 to 160. A wrong drawing order or clip would touch
        // these areas.
        auto* red = new Swatch(URect(20, 20, 120, 120), "red", UColor(0xFFFF, 0, 0));
        auto* green = new Swatch(URect(80, 60, 200, 160), "green", UColor(0, 0xFFFF, 0));
        auto* blue = new Swatch(URect(150, 100, 300, 200), "blue", UColor(0, 0, 0xFFFF));
        window->addView(red);
        window->addView(green);
        window->addView(blue);
        ASSERT_TRUE(window->show());
        EXPECT_TRUE(showsBackingStore(window->getHandle(), "first paint"));
        // Agreement alone would also hold if both sides were blank, so one pixel is checked by
        // value. The point 40,40 lies in red, right of its dark bar and left of green; the 16-bit
        // channel 0xFFFF is kept as 0xFF.
        EXPECT_EQ(platform::readPixels(window->getHandle()).at(40, 40) & 0xFFFFFF, 0xFF0000u);

        // Drawing outside any paint shows at once.
        {
            UDrawPort port(green);
            port.setBrush(UBrush(UColor(0xFFFF, 0xFFFF, 0)));
            port.fillRect(URect(10, 10, 60, 40));
        }
        {
            UDrawPort port(red);
            port.setBrush(UBrush(UColor(0xFFFF, 0, 0xFFFF)));
            // In window coordinates this square covers 70 to 110 both ways, so it runs under
            // green, which begins at 80,60.
            port.fillRect(URect(50, 50, 90, 90));
        }
        EXPECT_TRUE(showsBackingStore(window->getHandle(), "direct drawing"));

        // A view invalidated alone, and a whole redraw.
        green->invalidate();
        pump();
        EXPECT_TRUE(showsBackingStore(window->getHandle(), "one view again"));
        window->redraw(offscreen);
        EXPECT_TRUE(showsBackingStore(window->getHandle(), "redraw"));

        // Scrolling a view's pixels, and the strip it uncovers drawn anew.
        {
            UDrawPort port(blue);
            port.scrollRect(URect(0, 0, 150, 100), UPoint(0, 15));
        }
        pump();
        EXPECT_TRUE(showsBackingStore(window->getHandle(), "scroll"));
        window->close();
    }
}

TEST_F(Screen, ChildWindowsMovedHiddenAndScrolledReachX)
{
    platform::registerClass({"ScreenTile", tileProc, 0, 0xFFFFFFFF});
    UWindow* window = makeWindow(10, 260);
    window->addView(new Swatch(URect(10, 10, 300, 200), "under", UColor(0x8000, 0x4000, 0)));
    ASSERT_TRUE(window->show());
    // The two tiles share x 90 to 130 and y 70 to 110, so what is painted there depends on sibling
    // clipping.
    const uint32_t childStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS;
    WindowHandle one = platform::createWindow("ScreenTile", "", childStyle, 0, {30, 30, 130, 110}, window->getHandle());
    WindowHandle two = platform::createWindow("ScreenTile", "", childStyle, 0, {90, 70, 210, 170}, window->getHandle());
    ASSERT_TRUE(one && two);
    // The colours can be set only once the windows exist, so both tiles are invalidated afterwards
    // to be painted with them.
    platform::setUserData(one, reinterpret_cast<void*>(uintptr_t(platform::makeColorRef(0, 200, 200))));
    platform::setUserData(two, reinterpret_cast<void*>(uintptr_t(platform::makeColorRef(200, 0, 200))));
    platform::invalidateRect(one, nullptr, true);
    platform::invalidateRect(two, nullptr, true);
    EXPECT_TRUE(showsBackingStore(window->getHandle(), "children"));

    // The tile leaves its old place, where the swatch must reappear, and still overlaps the second
    // tile at x 150 to 210, y 70 to 100.
    platform::moveWindow(one, {150, 20, 250, 100});
    EXPECT_TRUE(showsBackingStore(window->getHandle(), "moved child"));
    platform::showWindow(two, platform::SW_HIDE);
    EXPECT_TRUE(showsBackingStore(window->getHandle(), "hidden child"));
    // The null rectangles mean the whole client area, and the children travel along: the first
    // tile goes from 150,20 to 130,32.
    platform::scrollWindow(window->getHandle(), -20, 12, nullptr, nullptr, nullptr,
                           platform::SW_INVALIDATE | platform::SW_ERASE | platform::SW_SCROLLCHILDREN);
    EXPECT_TRUE(showsBackingStore(window->getHandle(), "scrolled window"));
    window->close();
}

TEST_F(Screen, HostedRootInsideAForeignWindowReachesXWithItsBackground)
{
    // The host is a bare X window made on the test's connection, unknown to the window system
    // under test.
    Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 300, 320, 240, 0, 0, 0xFFFFFF);
    XMapWindow(display, host);
    // The host must exist on the server before its id is used over the other connection.
    XSync(display, False);
    auto* editor = new UChildWindow(URect(0, 0, 240, 160), uintptr_t(host));
    hostedRoot = editor;
    // The 16-bit channels 0x2000, 0x6000 and 0xA000 are kept as 0x20, 0x60 and 0xA0, which gives
    // the 0x2060A0 expected below at 230,10, right of both views.
    editor->setBackgroundColor(UBrush(UColor(0x2000, 0x6000, 0xA000)));
    editor->addView(new Swatch(URect(20, 20, 100, 80), "knob", UColor(0xFFFF, 0, 0)));
    editor->addView(new Swatch(URect(60, 50, 200, 140), "fader", UColor(0, 0xFFFF, 0)));
    ASSERT_TRUE(editor->show());
    EXPECT_TRUE(showsBackingStore(editor->getHandle(), "hosted paint"));
    // Where no view draws, the root's own background shows.
    EXPECT_EQ(platform::readPixels(editor->getHandle()).at(230, 10) & 0xFFFFFF, 0x2060A0u);
    editor->invalidateRect(URect(0, 0, 240, 160));
    EXPECT_TRUE(showsBackingStore(editor->getHandle(), "hosted repaint"));
    hostedRoot = nullptr;
    // The editor is closed before its host, because destroying an X window also destroys the
    // windows inside it.
    editor->close();
    XDestroyWindow(display, host);
    XSync(display, False);
}

} // namespace

#include <X11/extensions/shape.h>

namespace {

// The server describes the bounding shape as a list of rectangles, and a point is inside if one of
// them holds it. Right and bottom edges are exclusive: x 10 with width 5 covers 10 to 14. With no
// rectangles the answer is false.
bool inShapeNow(Display* d, Window w, int x, int y)
{
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, w, ShapeBounding, &count, &ordering);
    bool inside = false;
    for (int i = 0; i < count && !inside; ++i)
        inside = x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y && y < rects[i].y + rects[i].height;
    if (rects)
        XFree(rects);
    return inside;
}

// Our own connection's requests reach the server on their own time: wait a
// little for the shape asked for.
bool inShape(Display* d, Window w, int x, int y, bool expected)
{
    // Polls until the point is in the expected state. On a timeout the opposite of what was
    // expected is returned, so the caller's EXPECT_TRUE or EXPECT_FALSE must match the last
    // argument in order to fail then.
    for (const statedeadline::Deadline limit; !limit.passed();) {
        XSync(d, False);
        if (inShapeNow(d, w, x, y) == expected)
            return expected;
        usleep(5000);
    }
    return !expected;
}

TEST_F(Screen, TheTransparentColourIsCutOutOfTheWindow)
{
    UWindow* window = makeWindow(700, 10);
    window->addView(new Swatch(URect(20, 20, 120, 120), "hole", UColor(0xFF00, 0, 0xFF00)));
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(showsBackingStore(window->getHandle(), "before the key"));
    Window xwin = Window(platform::nativeWindow(window->getHandle()));
    // The point 50,50 lies in the swatch's fill, right of its dark bar, and must be inside before
    // the key is set; otherwise the later check would prove nothing.
    EXPECT_TRUE(inShape(display, xwin, 50, 50, true));
    window->setTransparentColor(UColor(0xFF00, 0, 0xFF00));
    // This wait has to come first. The two points checked next were inside before the key as well,
    // so they tell something only once the new shape has arrived.
    EXPECT_FALSE(inShape(display, xwin, 50, 50, false));
    EXPECT_TRUE(inShape(display, xwin, 21 + 3, 50, true)); // the swatch's dark detail stays
    EXPECT_TRUE(inShape(display, xwin, 200, 150, true));   // the background stays
    // With this colour as the key, the hole is expected to close again.
    window->setTransparentColor(UColor::standard(1));
    EXPECT_TRUE(inShape(display, xwin, 50, 50, true));
    window->close();
}

} // namespace
