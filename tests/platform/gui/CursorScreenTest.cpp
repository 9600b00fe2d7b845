// The cursor X shows over our windows (XFixes reads it back): a cursor made
// from masks with its inverting pixels in black, a hidden cursor, and a
// standard shape. Runs on a real display (Xvfb), not in test mode.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/draw/Cursor.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/Window.h"

namespace cursorscreentest {

using namespace platform;

namespace cursorscreen {

class CursorScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        int event = 0, error = 0;
        if (!XFixesQueryExtension(display, &event, &error))
            GTEST_SKIP() << "the display has no XFixes";
        registerClass({"CursorScreen", defWindowProc, 0, makeColorRef(200, 200, 200)});
        window = createWindow("CursorScreen", "cursor", WS_VISIBLE | WS_CAPTION, 0, {50, 50, 250, 200}, nullptr);
        ASSERT_TRUE(window);
        pumpPending();
        const IPoint inside = clientToScreen(window, {40, 40});
        XSync(display, False);
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, inside.x, inside.y);
        XSync(display, False);
    }
    void TearDown() override
    {
        setCursor(loadSystemCursor(IDC_ARROW));
        resetWindowSystem();
        if (display)
            XCloseDisplay(display);
    }
    // The cursor image X shows now (32-bit ARGB, premultiplied), once it has the expected size.
    std::vector<uint32_t> shownImage(int32_t& width, int32_t& height)
    {
        std::vector<uint32_t> pixels;
        for (int attempt = 0; attempt < 100; ++attempt) {
            pumpPending();
            XSync(display, False);
            XFixesCursorImage* image = XFixesGetCursorImage(display);
            if (!image)
                continue;
            width = image->width;
            height = image->height;
            pixels.assign(image->pixels, image->pixels + size_t(width) * size_t(height));
            XFree(image);
            if (width == wantedWidth)
                break;
            usleep(10000);
        }
        return pixels;
    }
    Display* display = nullptr;
    WindowHandle window = nullptr;
    int32_t wantedWidth = 32;
};

TEST_F(CursorScreen, AMaskCursorShowsBlackWhiteTransparentAndInvertingAsBlack)
{
    uint8_t andMask[32 * 4], xorMask[32 * 4];
    std::fill(std::begin(andMask), std::end(andMask), 0xFF);
    std::fill(std::begin(xorMask), std::end(xorMask), 0x00);
    andMask[0] = 0x3F; // row 0: pixels 0 and 1 opaque
    xorMask[0] = 0x60; // pixel 1 white, pixel 2 inverting
    CursorHandle made = createCursor(0, 0, 32, 32, andMask, xorMask);
    ASSERT_TRUE(made);
    setCursor(made);
    int32_t w = 0, h = 0;
    std::vector<uint32_t> shown = shownImage(w, h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    EXPECT_EQ(shown[0], 0xFF000000u);        // black
    EXPECT_EQ(shown[1], 0xFFFFFFFFu);        // white
    EXPECT_EQ(shown[2], 0xFF000000u);        // inverting: black
    EXPECT_EQ(shown[3] >> 24, 0u);           // transparent
    EXPECT_EQ(shown[size_t(31 * 32 + 31)] >> 24, 0u);

    // Hidden: X shows an empty cursor.
    showCursor(false);
    wantedWidth = 1;
    shown = shownImage(w, h);
    for (uint32_t p : shown)
        EXPECT_EQ(p >> 24, 0u);
    showCursor(true);
    destroyCursor(made);
}

// The connection closed while no window shows and opened again by the next
// window: the cursors shown before (made, hidden) show again, made anew on it.
TEST_F(CursorScreen, CursorsShowAgainOnAConnectionOpenedAnew)
{
    uint8_t andMask[32 * 4], xorMask[32 * 4];
    std::fill(std::begin(andMask), std::end(andMask), 0xFF);
    std::fill(std::begin(xorMask), std::end(xorMask), 0x00);
    andMask[0] = 0x3F;
    xorMask[0] = 0x40; // pixel 0 black, pixel 1 white
    CursorHandle made = createCursor(0, 0, 32, 32, andMask, xorMask);
    ASSERT_TRUE(made);
    setCursor(made);
    int32_t w = 0, h = 0;
    ASSERT_EQ(shownImage(w, h)[1], 0xFFFFFFFFu);
    showCursor(false);
    showCursor(true);

    destroyWindow(window);
    closeDisplayConnection();
    window = createWindow("CursorScreen", "again", WS_VISIBLE | WS_CAPTION, 0, {50, 50, 250, 200}, nullptr);
    ASSERT_TRUE(window);
    pumpPending();
    const IPoint inside = clientToScreen(window, {40, 40});
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, inside.x, inside.y);
    XSync(display, False);
    setCursor(made);
    std::vector<uint32_t> shown = shownImage(w, h);
    ASSERT_EQ(w, 32);
    EXPECT_EQ(shown[0], 0xFF000000u);
    EXPECT_EQ(shown[1], 0xFFFFFFFFu);
    showCursor(false);
    wantedWidth = 1;
    shown = shownImage(w, h);
    for (uint32_t p : shown)
        EXPECT_EQ(p >> 24, 0u);
    showCursor(true);
    setCursor(loadSystemCursor(IDC_ARROW));
    destroyCursor(made);
}

} // namespace cursorscreen

} // namespace cursorscreentest
