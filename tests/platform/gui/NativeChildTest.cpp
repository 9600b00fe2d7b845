// Native child windows: a real X window inside the top-level's X window that
// another client draws in. What X shows is read back over a second
// connection, which also plays the other client.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/MessagePump.h"

namespace nativechildtest {

using namespace platform;

std::vector<std::pair<WindowHandle, uint32_t>> seen;
std::vector<std::pair<WParam, LParam>> parentNotes;

LResult recorder(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    seen.push_back({w, msg});
    if (msg == WM_PARENTNOTIFY)
        parentNotes.push_back({wp, lp});
    return defWindowProc(w, msg, wp, lp);
}

using guitest::pump;

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

class NativeChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        other = XOpenDisplay(nullptr);
        ASSERT_TRUE(other) << "needs an X display (xvfb-run)";
        setTestMode(true);
        seen.clear();
        parentNotes.clear();
        registerClass({"Page", recorder, 0, makeColorRef(255, 255, 255)});
        registerClass({"Foreign", recorder, CS_NATIVECHILD, makeColorRef(0, 0, 255)});
        top = createWindow("Page", "top", WS_VISIBLE | WS_CAPTION | WS_CLIPCHILDREN, 0, {60, 60, 420, 300},
                           nullptr);
        ASSERT_TRUE(top);
        pump();
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
        if (other)
            XCloseDisplay(other);
    }

    // The other client fills its window, as a plug-in draws its view.
    void drawInto(WindowHandle w, uint32_t color)
    {
        const Window x = Window(nativeWindow(w));
        GC gc = XCreateGC(other, x, 0, nullptr);
        XSetForeground(other, gc, color);
        XFillRectangle(other, x, gc, 0, 0, 1000, 1000);
        XFreeGC(other, gc);
        XSync(other, False);
    }

    // The pixel of the top-level's X window, once it is the expected one (X
    // takes our images and requests asynchronously); the last one read when
    // it never becomes it.
    uint32_t pixelAt(int32_t x, int32_t y, uint32_t expected)
    {
        return xscreenshot::pixelOnceShown(other, Window(nativeWindow(top)), x, y, expected, pump);
    }

    bool waitFor(const std::function<bool()>& done)
    {
        for (const statedeadline::Deadline limit; !limit.passed() && !done();) {
            pump();
            XSync(other, False);
            usleep(5000);
        }
        return done();
    }

    IPoint placeInTop(WindowHandle w)
    {
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(other, Window(nativeWindow(w)), Window(nativeWindow(top)), 0, 0, &x, &y, &child);
        return {x, y};
    }

    Display* other = nullptr;
    WindowHandle top = nullptr;
};

TEST_F(NativeChild, OtherClientsPixelsFollowTheWindowAndOurPaintingLeavesThem)
{
    WindowHandle child = createWindow("Foreign", "", WS_CHILD | WS_VISIBLE, 0, {20, 30, 80, 70}, top);
    ASSERT_TRUE(child);
    ASSERT_NE(nativeWindow(child), 0u);
    EXPECT_EQ(placeInTop(child).x, 20);
    EXPECT_EQ(placeInTop(child).y, 30);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(40, 50, kRed), kRed);
    EXPECT_EQ(pixelAt(10, 10, kWhite), kWhite);

    // Our own repaint of the whole window draws around it, not over it.
    invalidateRect(top, nullptr, true);
    updateWindow(top);
    EXPECT_EQ(pixelAt(40, 50, kRed), kRed);

    moveWindow(child, {150, 40, 210, 80});
    pump();
    EXPECT_EQ(placeInTop(child).x, 150);
    EXPECT_EQ(placeInTop(child).y, 40);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(160, 50, kRed), kRed);
    EXPECT_EQ(pixelAt(40, 50, kWhite), kWhite); // our page again where it was

    showWindow(child, SW_HIDE);
    EXPECT_EQ(pixelAt(160, 50, kWhite), kWhite);
    showWindow(child, SW_SHOWNA);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(160, 50, kRed), kRed);

    destroyWindow(child);
    EXPECT_EQ(pixelAt(160, 50, kWhite), kWhite);
}

TEST_F(NativeChild, ParentsAndSiblingsInFrontCutIt)
{
    WindowHandle holder = createWindow("Page", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, {200, 100, 260, 160},
                                       top);
    WindowHandle child = createWindow("Foreign", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, {30, 30, 100, 100},
                                      holder);
    ASSERT_TRUE(child);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(250, 150, kRed), kRed);
    EXPECT_EQ(pixelAt(270, 170, kWhite), kWhite); // beyond its parent

    // A sibling in front of the holder hides what it covers.
    WindowHandle cover = createWindow("Page", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, {240, 140, 300, 200},
                                      top);
    ASSERT_TRUE(cover);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(235, 135, kRed), kRed);
    EXPECT_EQ(pixelAt(250, 150, kWhite), kWhite);
    destroyWindow(cover);
    drawInto(child, kRed);
    EXPECT_EQ(pixelAt(250, 150, kRed), kRed);
}

TEST_F(NativeChild, OtherClientsResizeArrivesAsSizeAndPressesAsParentNotes)
{
    WindowHandle child = createWindow("Foreign", "", WS_CHILD | WS_VISIBLE, 0, {20, 30, 80, 70}, top);
    ASSERT_TRUE(child);
    seen.clear();
    XResizeWindow(other, Window(nativeWindow(child)), 90, 50);
    XSync(other, False);
    ASSERT_TRUE(waitFor([&] { return getClientRect(child).right == 90; }));
    EXPECT_EQ(getClientRect(child).bottom, 50);
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(child, WM_SIZE)), seen.end());

    // A size of our own is not taken back by the server's late answers.
    moveWindow(child, {20, 30, 60, 60});
    moveWindow(child, {20, 30, 70, 65});
    for (int i = 0; i < 10; ++i) {
        pump();
        XSync(other, False);
        usleep(2000);
    }
    EXPECT_EQ(getClientRect(child).right, 50);
    EXPECT_EQ(getClientRect(child).bottom, 35);

    seen.clear();
    const IPoint screen = clientToScreen(child, {5, 6});
    injectButton(1, true, screen);
    injectButton(1, false, screen);
    pump();
    ASSERT_EQ(parentNotes.size(), 1u);
    EXPECT_EQ(parentNotes[0].first, WParam(WM_LBUTTONDOWN));
    EXPECT_EQ(loWord(parentNotes[0].second), 5);
    EXPECT_EQ(hiWord(parentNotes[0].second), 6);
    auto note = std::find(seen.begin(), seen.end(), std::make_pair(child, WM_PARENTNOTIFY));
    auto press = std::find(seen.begin(), seen.end(), std::make_pair(child, WM_LBUTTONDOWN));
    ASSERT_NE(press, seen.end());
    EXPECT_LT(note, press);
}

} // namespace nativechildtest
