// Nine-part bitmaps, tiling, film-strip frames and bitmap-font glyphs as X
// shows them (read back with XGetImage), against pictures worked out from the
// drawing rules pixel by pixel. Runs on a real display (Xvfb).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "tests/framework/gui/window/XScreenshot.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UIconBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

namespace bitmapscreen {

constexpr uint32_t kBackground = 0x102030;

// A picture whose every pixel differs from the others and from the background.
uint32_t uniqueColor(int32_t x, int32_t y) { return uint32_t(x * 13 + 7) << 16 | uint32_t(y * 11 + 5) << 8 | 0x90; }

UBitmap* makeBitmap(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& color)
{
    platform::Bitmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.at(x, y) = 0xFF000000u | color(x, y);
    return new UBitmap(std::move(p));
}

// The picture a view should show: the background where the function answers
// -1, some other colour where it answers kAnyButBackground.
constexpr int64_t kAnyButBackground = -2;
using Expected = std::function<int64_t(int32_t x, int32_t y)>;

class Scene : public UView
{
public:
    std::function<void(UDrawPort&)> paint;
    Scene(const URect& r, std::function<void(UDrawPort&)> f) : UView(r, FString("scene")), paint(std::move(f)) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(kBackground)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        paint(port);
        return UView::draw(update);
    }
};

class BitmapScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        controller = new UController(1);
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
    }
    void TearDown() override
    {
        delete controller;
        platform::resetWindowSystem();
        UOffscreen::releaseSharedOffscreenBitmap();
        if (display)
            XCloseDisplay(display);
    }
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // Shows the scene in a window of its own and compares what X shows of it
    // with the expected picture; X is given time to catch up.
    ::testing::AssertionResult shows(int32_t w, int32_t h, std::function<void(UDrawPort&)> paint,
                                     const Expected& expected)
    {
        const int32_t left = 7, top = 5;
        auto* window = new UWindow(URect(30, 30, 30 + w + 20, 30 + h + 20), 0, FString("bitmaps"));
        window->setBackgroundColor(UBrush(UColor(0xFFFFFF)));
        window->addView(new Scene(URect(left, top, left + w, top + h), std::move(paint)));
        if (!window->show())
            return ::testing::AssertionFailure() << "no window";
        Window xwin = Window(platform::nativeWindow(window->getHandle()));
        std::string difference = "no X window";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (xwin && std::chrono::steady_clock::now() < deadline) {
            pump();
            XSync(display, False);
            if (!xscreenshot::viewable(display, xwin)) {
                difference = "not shown yet";
                continue;
            }
            XImage* image = XGetImage(display, xwin, left, top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            if (!image) {
                difference = "no image";
                continue;
            }
            difference.clear();
            for (int32_t y = 0; y < h && difference.empty(); ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int64_t e = expected(x, y);
                    uint32_t want = e < 0 ? kBackground : uint32_t(e);
                    uint32_t shown = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    if (e == kAnyButBackground ? shown == kBackground : shown != want) {
                        std::ostringstream s;
                        s << "at " << x << "," << y << std::hex << " X shows " << shown << ", the rules give " << want;
                        difference = s.str();
                        break;
                    }
                }
            XDestroyImage(image);
            if (difference.empty())
                break;
            usleep(5000);
        }
        window->close();
        pump();
        if (difference.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << difference;
    }

    Display* display = nullptr;
    UController* controller = nullptr;
    testsupport::TempHome home;
};

// Where a destination pixel of a nine-part drawing comes from along one axis:
// the first margin and the last one unscaled, the middle repeated or stretched
// (an enlargement takes source pixel floor(i * part / extent)).
int32_t nineSource(int32_t i, int32_t extent, int32_t size, int32_t first, int32_t last, bool repeat)
{
    int32_t end = size - last;
    if (i < first)
        return i;
    if (i >= extent - end)
        return i - (extent - size);
    int32_t middle = extent - first - end, part = last - first, m = i - first;
    return first + (repeat ? m % part : m * part / middle);
}

TEST_F(BitmapScreen, NinePartBitmapsInEveryFlagMode)
{
    UBitmap* source = makeBitmap(12, 9, uniqueColor);
    const URect centre(3, 2, 8, 6);
    struct Case
    {
        int32_t w, h;
    } sizes[] = {{12, 9}, {31, 23}};
    for (int32_t flags : {0, 1, 2, 3})
        for (const Case& size : sizes) {
            SCOPED_TRACE(::testing::Message() << "flags " << flags << ", " << size.w << "x" << size.h);
            auto* nine = new UDynamicBitmap(source, flags, centre);
            bool repeatX = flags & UDynamicBitmap::kRepeatHorizontally, repeatY = flags & UDynamicBitmap::kRepeatVertically;
            EXPECT_TRUE(shows(
                size.w + 4, size.h + 4,
                [&](UDrawPort& port) {
                    port.drawBitmap(nine, URect(0, 0, 12, 9), URect(2, 2, 2 + size.w, 2 + size.h), 4);
                },
                [&](int32_t x, int32_t y) -> int64_t {
                    x -= 2, y -= 2;
                    if (x < 0 || y < 0 || x >= size.w || y >= size.h)
                        return -1;
                    // Top and bottom edges follow the horizontal bit, left and
                    // right edges the vertical one, the centre both.
                    return uniqueColor(nineSource(x, size.w, 12, centre.left, centre.right, repeatX),
                                       nineSource(y, size.h, 9, centre.top, centre.bottom, repeatY));
                }));
            nine->release();
        }
    EXPECT_EQ(source->getRefCount(), 1);
    source->release();
}

TEST_F(BitmapScreen, TilingAndMarginDrawing)
{
    UBitmap* tile = makeBitmap(10, 7, uniqueColor);
    // Rows of whole copies, each cut at the area's right and bottom.
    EXPECT_TRUE(shows(
        25, 17, [&](UDrawPort& port) { tileBitmap(&port, tile, URect(0, 0, 25, 17), URect(0, 0, 25, 17)); },
        [](int32_t x, int32_t y) -> int64_t { return uniqueColor(x % 10, y % 7); }));

    // Corners in place, edges and centre repeated from their starts.
    const int32_t ml = 2, mt = 3, mr = 3, mb = 1, w = 29, h = 19;
    auto along = [](int32_t i, int32_t extent, int32_t size, int32_t first, int32_t last) {
        if (i < first)
            return i;
        if (i >= extent - last)
            return i - (extent - size);
        return first + (i - first) % (size - first - last);
    };
    EXPECT_TRUE(shows(
        w + 2, h + 2, [&](UDrawPort& port) { drawTiledMarginBitmap(&port, URect(1, 1, 1 + w, 1 + h), tile, URect(ml, mt, mr, mb)); },
        [&](int32_t x, int32_t y) -> int64_t {
            if (x < 1 || y < 1 || x > w || y > h)
                return -1;
            return uniqueColor(along(x - 1, w, 10, ml, mr), along(y - 1, h, 7, mt, mb));
        }));
    tile->release();
}

TEST_F(BitmapScreen, FilmStripFrames)
{
    // Four frames of 6 x 5 one above the other; frame n is tinted by n.
    UBitmap* strip = makeBitmap(6, 20, uniqueColor);
    auto* film = new UFilmStrip(strip, 4, UFilmStrip::kStacked, 0, 0);
    film->setFrame(2);
    EXPECT_TRUE(shows(
        30, 12,
        [&](UDrawPort& port) {
            port.drawBitmapAt(film, UPoint(0, 0), 4);                 // the current frame, as a bitmap
            film->drawFrameForValue(&port, UPoint(8, 0), 1.0f, 4);    // the last frame
            film->drawFrames(&port, UPoint(16, 0), 0.5f);             // the first two as a bar
            film->drawFrame(&port, UPoint(24, 0), 7, 4);              // past the end: the last one
        },
        [](int32_t x, int32_t y) -> int64_t {
            if (x < 6 && y < 5)
                return uniqueColor(x, y + 10);
            if (x >= 8 && x < 14 && y < 5)
                return uniqueColor(x - 8, y + 15);
            if (x >= 16 && x < 22 && y < 10)
                return uniqueColor(x - 16, y);
            if (x >= 24 && y < 5)
                return uniqueColor(x - 24, y + 15);
            return -1;
        }));
    film->release();
    EXPECT_EQ(strip->getRefCount(), 1);
    strip->release();
}

TEST_F(BitmapScreen, BitmapFontGlyphsScaledToTheDisplaySize)
{
    // Cells of 4 x 5 for "A", "B" and "Ä"; drawn at twice the height.
    UBitmap* glyphs = makeBitmap(12, 5, uniqueColor);
    UBitmapFont* font = UBitmapFont::create(glyphs, "AB\xC3\x84", 3, 0);
    font->setGlyphWidth('A', 3);
    ASSERT_EQ(font->setSize(10), 8);
    const char* text = "BA?\xC3\x84"; // "?" has no glyph: a blank cell
    EXPECT_TRUE(shows(
        40, 14, [&](UDrawPort& port) { font->drawString(text, &port, URect(0, 0, 40, 14), 0x11, 3, 4); },
        [](int32_t x, int32_t y) -> int64_t {
            x -= 3;
            if (x < 0 || y >= 10)
                return -1;
            // B: 8 wide from cell 1; A: 6 wide from cell 0; a blank of 8; Ä: 8 wide from cell 2.
            if (x < 8)
                return uniqueColor(4 + x / 2, y / 2);
            if (x < 14)
                return uniqueColor((x - 8) / 2, y / 2);
            if (x < 22)
                return -1;
            if (x < 30)
                return uniqueColor(8 + (x - 22) / 2, y / 2);
            return -1;
        }));
    font->release();
    glyphs->release();
}

TEST_F(BitmapScreen, BitmapFontLinesStandOneBelowTheOther)
{
    // Cells of 4 x 5 for "A" and "B"; "AB" is the glyph bitmap itself.
    UBitmap* glyphs = makeBitmap(8, 5, uniqueColor);
    UBitmapFont* font = UBitmapFont::create(glyphs, "AB", 2, 0);
    const char* text = "AB\nB";
    // The lines are as high as the system font's at size 12 makes them.
    const int32_t lh = UTextLayout(text, URect(0, 0, 40, 100), UFont(0, 12)).getLineHeight();
    ASSERT_GE(lh, 5);
    const int32_t h = 2 * lh + 3, y0 = (lh - 5) / 2;
    EXPECT_TRUE(shows(
        40, h, [&](UDrawPort& port) { font->drawString(text, &port, URect(0, 0, 40, h), 0x40 | 0x11, 6, 4); },
        [&](int32_t x, int32_t y) -> int64_t {
            // Each line from the block's margin of 1, in the middle of its height.
            const int32_t line = y / lh, gy = y % lh - y0, gx = x - 1;
            if (gy < 0 || gy >= 5 || gx < 0)
                return -1;
            if (line == 0 && gx < 8)
                return uniqueColor(gx, gy);
            if (line == 1 && gx < 4)
                return uniqueColor(4 + gx, gy);
            return -1;
        }));
    font->release();
    glyphs->release();
}

TEST_F(BitmapScreen, IconBitmapsDrawTheirIconClippedToTheDestination)
{
    // Left half opaque, right half clear.
    platform::Icon given;
    given.image.create(6, 6);
    given.alpha = true;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x)
            given.image.at(x, y) = x < 3 ? 0xFF000000u | uniqueColor(x, y) : 0;
    auto* icon = new UIconBitmap(&given);
    EXPECT_TRUE(shows(
        30, 10,
        [&](UDrawPort& port) {
            port.drawBitmapAt(icon, UPoint(0, 0), 4);
            // Only the destination shows, and the icon keeps its place for the source part.
            port.drawBitmap(icon, URect(1, 1, 3, 3), URect(10, 2, 12, 4), 4);
            port.drawBitmap(icon, URect(0, 0, 6, 6), URect(20, 0, 26, 6), UBitmap::kModeDisabled);
        },
        [](int32_t x, int32_t y) -> int64_t {
            if (x < 3 && y < 6)
                return uniqueColor(x, y);
            if (x >= 10 && x < 12 && y >= 2 && y < 4)
                return uniqueColor(x - 9, y - 1);
            if (x >= 20 && x < 23 && y < 6)
                return kAnyButBackground; // greyed and faded over it
            return -1; // the green key is clear, disabled or not
        }));
    icon->release();
}

} // namespace bitmapscreen
