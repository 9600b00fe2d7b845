// What the scheme draws, as X shows it: every frame type, menu items in their
// states, progress bars and marks are read back with XGetImage and compared
// with pictures made here from the drawing rules (lines leave out their end
// pixel; right and bottom edges are excluded). Text is checked where it may
// lie and in which colour, not pixel for pixel. Runs on Xvfb, not in test mode.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDelegatingScheme.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/URubberBand.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/FrameControl.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace schemedrawing {

// Canvas paints this before the test's own painting and Picture starts out filled with it, so
// pixels that neither touches compare equal.
constexpr uint32_t kBack = 0x303030;

// Every entry a colour of its own, so a wrong entry shows.
uint32_t entryColor(int32_t i) { return uint32_t((i * 53 + 17) & 0xFF) << 16 | uint32_t((i * 97 + 29) & 0xFF) << 8 | uint32_t((i * 31 + 101) & 0xFF); }

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// Keeps the drawing code of Base, including its overrides, and replaces only the colour table.
// Metrics are the system's, so tests must read them with getMetric instead of assuming numbers.
template <typename Base>
class Marked : public Base
{
public:
    Marked()
    {
        Base::loadSystemMetrics();
        for (int32_t i = 0; i < UScheme::kColorCount; ++i)
            Base::setEntryColor(i, rgb(entryColor(i)));
    }
};
using MarkedScheme = Marked<UScheme>;

// The picture a drawing should give, made from the rules.
struct Picture
{
    Picture(int32_t w, int32_t h) : w(w), h(h), px(size_t(w) * size_t(h), kBack) {}
    void set(int32_t x, int32_t y, uint32_t c)
    {
        // Points outside are dropped, because some frame rules run a pixel past their rectangle.
        // Reading with at has no such check.
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
    void fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c)
    {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                set(x, y, c);
    }
    // As the draw device draws width-1 lines: a horizontal or vertical line
    // sets both end pixels; a diagonal runs from its left end to its right
    // end and leaves the right end out.
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c)
    {
        const int32_t dx = x1 - x0, dy = y1 - y0;
        EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << "the reference draws no other slope";
        // One of the two loops runs a single time here, and a line whose ends coincide sets one
        // pixel.
        if (dx == 0 || dy == 0) {
            for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
                for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
                    set(x, y, c);
            return;
        }
        // Swapping makes the excluded end the right one whichever way the line was given: (12, 10)
        // to (10, 12) becomes (10, 12) to (12, 10) and sets (10, 12) and (11, 11).
        if (dx < 0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int32_t step = y1 > y0 ? 1 : -1;
        for (int32_t i = 0; i < std::abs(dx); ++i)
            set(x0 + i, y0 + step * i, c);
    }
    // Joins the points in turn without closing the figure; the list must not be empty. The pixel a
    // diagonal leaves out at its right end is set by the next segment when that one starts there.
    void path(std::initializer_list<std::pair<int32_t, int32_t>> points, uint32_t c)
    {
        auto it = points.begin();
        auto previous = *it;
        for (++it; it != points.end(); ++it) {
            line(previous.first, previous.second, it->first, it->second, c);
            previous = *it;
        }
    }
    void frame(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c)
    {
        // r and b are exclusive, so the last column and row are r - 1 and b - 1; the first point
        // is repeated to close the outline.
        path({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}}, c);
    }
    int32_t w, h;
    std::vector<uint32_t> px;
};

// A view that hands its painting to a closure. The closure runs again on each redraw, so whatever
// it captures by reference must live as long as the window may still draw.
class Canvas : public UView
{
public:
    Canvas(const URect& r, std::function<void(UDrawPort&, UScheme&)> paint) : UView(r, FString("canvas")), paint(paint) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(rgb(kBack)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        // The scheme is looked up at drawing time, so a test that changes the default scheme
        // before showing its window paints with the new one.
        paint(port, *getScheme());
        return UView::draw(update);
    }
    std::function<void(UDrawPort&, UScheme&)> paint;
};

// Gives each test a controller, a marked default scheme and a second connection to the X server.
// The platform layer draws through its own connection; this one only reads the result back.
class SchemeScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        controller = new UController(1);
        scheme = new MarkedScheme();
        UScheme::setDefault(scheme);
        // The default slot holds the scheme from here on; the field is a borrowed pointer and is
        // valid only while this scheme is kept alive elsewhere.
        scheme->release();
    }
    // Runs even when the display assertion in SetUp failed, so controller and display may both be
    // null here. Deleting a null controller does nothing, but the display needs its check.
    void TearDown() override
    {
        delete controller;
        UScheme::setDefault(nullptr);
        platform::resetWindowSystem();
        if (display)
            XCloseDisplay(display);
    }
    void pump()
    {
        platform::Message m;
        // Only peeks, since processMessage takes the message off the queue itself; the loop ends
        // when nothing is left.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // A window showing the painting at the top-left of its client area.
    UWindow* show(int32_t w, int32_t h, std::function<void(UDrawPort&, UScheme&)> paint, uint32_t style = 0)
    {
        auto* window = new UWindow(URect(40, 40, 40 + w, 40 + h), UWindow::kTitle | style, FString("scheme"));
        window->addView(new Canvas(URect(0, 0, w, h), paint));
        EXPECT_TRUE(window->show());
        return window;
    }
    // What X shows of the window, once it agrees with the backing store.
    std::vector<uint32_t> shown(UWindow* window, int32_t w, int32_t h)
    {
        Window xwin = Window(platform::nativeWindow(window->getHandle()));
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        // The server maps and paints in its own time, so the picture is polled until it agrees
        // with the backing store instead of being read once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            XSync(display, False);
            // XGetImage on a window that is not viewable raises a BadMatch error, which by default
            // ends the process.
            if (!xscreenshot::viewable(display, xwin))
                continue;
            platform::Bitmap stored = platform::readPixels(window->getHandle());
            XImage* image = XGetImage(display, xwin, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            if (!image)
                continue;
            // The copy goes on after a mismatch, so out is a complete picture even when the wait
            // runs out. The top byte is masked off on both sides because it carries no colour.
            bool same = true;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    out[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    same = same && out[size_t(y) * size_t(w) + size_t(x)] == (stored.at(x, y) & 0xFFFFFF);
                }
            XDestroyImage(image);
            if (same)
                return out;
            usleep(5000);
        }
        // A non-fatal failure: the last picture read is still returned, so the caller's comparison
        // can show where it differs.
        ADD_FAILURE() << "X never showed the backing store";
        return out;
    }
    ::testing::AssertionResult matches(const std::vector<uint32_t>& got, const Picture& want, const URect& area)
    {
        // Stops at the first difference, row by row. got is indexed with the width of want, so
        // both must have been made for the same width, and area must lie inside them.
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) {
                const uint32_t g = got[size_t(y) * size_t(want.w) + size_t(x)], e = want.at(x, y);
                if (g != e) {
                    std::ostringstream s;
                    s << std::hex << "at " << std::dec << x << "," << y << std::hex << ": X shows " << g
                      << ", the rules give " << e;
                    return ::testing::AssertionFailure() << s.str();
                }
            }
        return ::testing::AssertionSuccess();
    }

    Display* display = nullptr;
    UController* controller = nullptr;
    MarkedScheme* scheme = nullptr;
    testsupport::TempHome home;
};

// Entry colours as a scheme's drawing asks for them; a test may remap one.
int32_t (*remap)(int32_t) = nullptr;
// Looks the colour up through remap, so expectedFrame can describe a scheme that asks for other
// entries without a second set of rules.
uint32_t c(int32_t entry) { return entryColor(remap ? remap(entry) : entry); }

// The rules of each frame type, for a rectangle (l, t, r, b).
void expectedFrame(Picture& p, int32_t type, int32_t l, int32_t t, int32_t r, int32_t b, int32_t m)
{
    // The last column and row inside the rectangle; most paths below are written in terms of them.
    int32_t r1 = r - 1, b1 = b - 1;
    // Two nested rings, each a top-left path and then a bottom-right one. The order matters at the
    // shared corner: (r1, t) is set by both outer paths and ends up in entry 7.
    auto bevel = [&](bool corner) {
        auto light = [&](int32_t L, int32_t T, int32_t R1, int32_t B1, uint32_t color) {
            // With corner set, the line steps around an m x m square at the bottom right. For R1 =
            // 100, B1 = 50 and m = 16 it turns at (84, 50), (84, 34) and (100, 34).
            if (corner)
                p.path({{L, B1}, {R1 - m, B1}, {R1 - m, B1 - m}, {R1, B1 - m}, {R1, T}}, color);
            else
                p.path({{L, B1}, {R1, B1}, {R1, T}}, color);
        };
        p.path({{l, b1 - 1}, {l, t}, {r1, t}}, c(8));
        light(l, t, r1, b1, c(7));
        p.path({{l + 1, b1 - 2}, {l + 1, t + 1}, {r1 - 1, t + 1}}, c(6));
        light(l + 1, t + 1, r1 - 1, b1 - 1, c(8));
    };
    // The top line stops one short of the right edge and the right line starts one below the top,
    // so the corner pixel (r1, t) keeps the background.
    auto group = [&] {
        p.path({{l, b1}, {l, t}, {r1 - 1, t}}, c(7));
        p.path({{l + 1, b1}, {r1, b1}, {r1, t + 1}}, c(8));
    };
    switch (type) {
    // Types -3 and -1 use the port's current pen and brush, not scheme entries; the two fixed
    // colours are those the test sets before each drawFrame.
    case -3: p.frame(l, t, r, b, 0x10E010); break;
    case -1: p.fill(l, t, r, b, 0xE01010); break;
    case 0: bevel(false); break;
    case 1: bevel(true); break;
    case 2: case 11: case 12: group(); break;
    case 3:
        // Two outlines shifted by one pixel. They cross at (l + 1, b - 2) and (r - 2, t + 1),
        // where the second one drawn wins.
        p.frame(l + 1, t + 1, r, b, c(7));
        p.frame(l, t, r - 1, b - 1, c(8));
        break;
    case 4:
        p.fill(l, t, r, b, c(0));
        p.path({{l, b1 - 1}, {l, t}, {r1 - 1, t}}, c(4));
        p.path({{l, b1}, {r1, b1}, {r1, t}}, c(5));
        p.path({{l + 1, b1 - 2}, {l + 1, t + 1}, {r1 - 2, t + 1}, {r1 - 1, t + 1}}, c(2));
        p.path({{l + 1, b1 - 1}, {r1 - 1, b1 - 1}, {r1 - 1, t + 1}}, c(3));
        break;
    case 5: case 6:
        // Types 5 and 6 share their edges and differ only in the entry of the fill.
        p.fill(l, t, r, b, c(type == 6 ? 1 : 0));
        p.path({{l, b1 - 1}, {l, t}, {r1, t}}, c(3));
        p.path({{l, b1}, {r1, b1}, {r1, t}}, c(4));
        p.path({{l + 1, b1 - 2}, {l + 1, t + 1}, {r1 - 1, t + 1}}, c(5));
        p.path({{l + 1, b1 - 1}, {r1 - 1, b1 - 1}, {r1 - 1, t + 1}}, c(2));
        break;
    case 7: case 8:
        // The fill comes first because it covers the whole rectangle, and the bevel then replaces
        // its outer two pixels.
        p.fill(l, t, r, b, c(type == 7 ? 12 : 18));
        bevel(false);
        break;
    case 9:
        // Leaves out the last column and row, which the entry 5 path below covers.
        p.fill(l, t, r1, b1, c(0));
        p.path({{l, b1 - 1}, {l, t}, {r1, t}}, c(2));
        // Ends at t - 1, one pixel above the rectangle; the gaps between the test's cells leave
        // room for it.
        p.path({{l, b1}, {r1, b1}, {r1, t - 1}}, c(5));
        p.path({{l + 1, b1 - 2}, {l + 1, t + 1}, {r1 - 1, t + 1}}, c(4));
        p.path({{l + 1, b1 - 1}, {r1 - 1, b1 - 1}, {r1 - 1, t}}, c(3));
        break;
    case 10:
        p.fill(l, t, r, b, c(0));
        p.frame(l, t, r, b, c(5));
        break;
    case 13: case 14:
        p.fill(l, t, r, b, c(17));
        // The diagonal sets (l, t + 2) and (l + 1, t + 1), and the top line supplies (l + 2, t).
        // The three pixels outside this cut corner show the fill.
        p.path({{l, b1 - 1}, {l, t + 2}, {l + 2, t}, {r1 - 2, t}}, c(4));
        p.path({{r1 - 2, t + 1}, {r1 - 1, t + 2}, {r1 - 1, b1 - 1}}, c(3));
        p.path({{r1, t + 3}, {r1, b1 - 1}}, c(5));
        // Type 14 only adds a bottom line, which runs one pixel past the right edge.
        if (type == 14)
            p.path({{l, b1 - 1}, {r1 + 1, b1 - 1}}, c(4));
        break;
    case 15: case 16:
        p.fill(l, t, r, b, c(17));
        p.path({{l, b1 - 2}, {l, t + 1}}, c(4));
        // The diagonal sets (r1 - 2, b1) and (r1 - 1, b1 - 1); its excluded end (r1, b1 - 2) is
        // the first pixel of the right side.
        p.path({{l + 2, b1}, {r1 - 2, b1}, {r1, b1 - 2}, {r1, t}}, c(5));
        // The closing diagonal leaves out (r1 - 1, b1 - 2), which the next path sets.
        p.path({{l + 1, b1 - 2}, {l + 1, b1 - 1}, {r1 - 2, b1 - 1}, {r1 - 1, b1 - 2}}, c(3));
        p.path({{r1 - 2, b1 - 2}, {r1 - 1, b1 - 2}, {r1 - 1, t + 1}}, c(3));
        // Type 16 adds two lines at the top, the upper one reaching a pixel beyond the rectangle
        // on both sides.
        if (type == 16) {
            p.path({{l - 1, t}, {r1 + 1, t}}, c(3));
            p.path({{l, t + 1}, {r1, t + 1}}, c(5));
        }
        break;
    case 17:
        // The direction follows the shape, and a square counts as horizontal. Lines include both
        // ends, so a divider in (460, 10, 462, 40) covers rows 10 to 40, one more than the
        // rectangle has.
        if (r - l < b - t) {
            p.path({{l, t}, {l, b}}, c(7));
            p.path({{l + 1, t}, {l + 1, b}}, c(8));
        } else {
            p.path({{l, t}, {r, t}}, c(7));
            p.path({{l, t + 1}, {r, t + 1}}, c(8));
        }
        break;
    default: break;
    }
}

TEST_F(SchemeScreen, EveryFrameTypeDrawsByItsRules)
{
    // -4 and 18 have no rule in expectedFrame: drawFrame must still return true for them and leave
    // the cell as it was.
    const std::vector<int32_t> types = {-4, -3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    const int32_t W = 480, H = 260;
    // Six cells of 64 x 44 to a row, 76 and 60 apart: cell 8 is column 2, row 1, at (162, 70, 226,
    // 114). The gaps catch the pixels some types draw outside their rectangle.
    auto cell = [](size_t i) { return URect(10 + int32_t(i % 6) * 76, 10 + int32_t(i / 6) * 60, 10 + int32_t(i % 6) * 76 + 64, 10 + int32_t(i / 6) * 60 + 44); };
    // The side of the square that type 1 leaves open at its bottom right, read from the scheme
    // because the system decides it.
    const int32_t m = scheme->getMetric(6);
    UWindow* w = show(W, H, [&](UDrawPort& port, UScheme& s) {
        for (size_t i = 0; i < types.size(); ++i) {
            UPen pen(rgb(0x10E010));
            port.setPen(pen);
            port.setBrush(UBrush(rgb(0xE01010)));
            EXPECT_TRUE(s.drawFrame(port, cell(i), types[i], nullptr));
        }
        // A divider taller than wide, and both separators.
        s.drawDivider(port, URect(460, 10, 462, 40));
        // The separators overlap the cells of types 15 and 16, which span y 190 to 234. They come
        // after the frames here and in the expected picture, or the two would stack differently.
        s.drawSeparator(port, URect(10, 200, 90, 220), false);
        s.drawSeparator(port, URect(100, 200, 180, 220), true);
    });
    Picture want(W, H);
    for (size_t i = 0; i < types.size(); ++i) {
        const URect r = cell(i);
        expectedFrame(want, types[i], r.left, r.top, r.right, r.bottom, m);
    }
    expectedFrame(want, 17, 460, 10, 462, 40, m);
    want.fill(10, 200, 90, 220, c(17));
    // The top line includes its end x = 90, one column past the rectangle; the next path starts
    // its right side below that line.
    want.path({{10, 218}, {10, 200}, {90, 200}}, c(16));
    want.path({{10, 219}, {89, 219}, {89, 201}}, c(15));
    // With the last argument true only the left and right edges are drawn; the right one is a
    // pixel shorter at both ends.
    want.fill(100, 200, 180, 220, c(17));
    want.path({{100, 200}, {100, 219}}, c(16));
    want.path({{179, 218}, {179, 201}}, c(15));
    EXPECT_TRUE(matches(shown(w, W, H), want, URect(0, 0, W, H)));
    w->close();
}

// expectedFrame gets 0 for m throughout, since none of the types used here has the open corner.
TEST_F(SchemeScreen, SubclassesRemapWhatTheirOwnDrawingAsksFor)
{
    // A dialog scheme forwards the tab to its delegate, which fills with its own window background.
    UDialogScheme dialog(scheme);
    // The system scheme's bevel draws its "framebottom" paths in the window background.
    auto* system = new Marked<USystemScheme>();
    // Canvas now paints with the system scheme, while the dialog scheme goes on forwarding to the
    // fixture's marked one. Both use the same entry colours, so c serves for either.
    UScheme::setDefault(system);
    system->release();
    const int32_t W = 200, H = 60;
    UWindow* w = show(W, H, [&](UDrawPort& port, UScheme& s) {
        s.drawBevel(port, URect(10, 10, 90, 50), false);
        s.drawDataField(port, URect(100, 10, 140, 50)); // reaches the bevel virtually
        dialog.drawTab(port, URect(150, 10, 190, 50), true);
    });
    Picture want(W, H);
    // Has no captures, because remap is a plain function pointer. Entry 8 is read as 17 for both
    // bevels, the one drawn directly and the one inside the data field.
    remap = [](int32_t i) { return i == 8 ? 17 : i; };
    expectedFrame(want, 0, 10, 10, 90, 50, 0);
    expectedFrame(want, 7, 100, 10, 140, 50, 0);
    // remap is a global and would otherwise change the expected colours of later tests too.
    remap = nullptr;
    expectedFrame(want, 13, 150, 10, 190, 50, 0);
    EXPECT_TRUE(matches(shown(w, W, H), want, URect(0, 0, W, H)));
    // The dialog scheme itself answers 17 with entry 18, yet the tab above is expected in the real
    // entry 17: the remapping does not reach what the delegate draws.
    EXPECT_EQ(dialog.getColor(17), rgb(entryColor(18)));
    w->close();
}

TEST_F(SchemeScreen, AGroupFrameTitleMovesTheTopLineAndSitsOnTheDialogBackground)
{
    const int32_t W = 200, H = 80;
    const URect frame(10, 10, 190, 70);
    UWindow* w = show(W, H, [&](UDrawPort& port, UScheme& s) { s.drawGroupFrame(port, frame, "Title"); });
    const std::vector<uint32_t> got = shown(w, W, H);
    URect title;
    UOffscreen::measureStringBounds(scheme->getFont(1), "Title", title);
    const int32_t margin = scheme->getMetric(0);
    // The top line runs through the middle of the title box's height, 4 pixels more than the text.
    // A title 13 high gives 10 + 17 / 2 = 18.
    const int32_t top = frame.top + (title.getHeight() + 4) / 2;
    // The title's box is measured at (0, 0) and moved right only.
    const URect titleRect(frame.left + margin, 0, frame.left + margin + title.getWidth() + margin,
                          title.getHeight() + 4);
    Picture want(W, H);
    // The same two paths as frame type 2, with the top edge moved down to the title's middle.
    want.path({{10, 69}, {10, top}, {188, top}}, c(7));
    want.path({{11, 69}, {189, 69}, {189, top + 1}}, c(8));
    want.fill(titleRect.left, titleRect.top, titleRect.right, titleRect.bottom, c(18));
    // Outside the title box exactly; inside it only the background and ink.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t g = got[size_t(y * W + x)];
            if (titleRect.contains(UPoint(x, y)))
                continue;
            // Stops at the first wrong pixel; otherwise one misplaced frame could report
            // thousands.
            ASSERT_EQ(g, want.at(x, y)) << x << "," << y;
        }
    // Counts whatever is not background in the box, so the test fails when the box is filled but
    // the text is missing.
    int32_t ink = 0;
    for (int32_t y = titleRect.top; y < titleRect.bottom; ++y)
        for (int32_t x = titleRect.left; x < titleRect.right; ++x)
            ink += got[size_t(y * W + x)] != c(18);
    EXPECT_GT(ink, 10);
    w->close();
}

// Where text ink lies in a row band: the first and last column that differ from the background.
struct Ink
{
    // Stays -1 when the area holds nothing but background; callers check for that before comparing
    // positions.
    int32_t first = -1, last = -1;
    bool hasColor = false;
};

// A single pixel of the exact colour is enough for hasColor, so blended pixels at the edges of the
// glyphs do no harm.
Ink inkIn(const std::vector<uint32_t>& got, int32_t W, const URect& area, uint32_t background, uint32_t color)
{
    Ink ink;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint32_t g = got[size_t(y * W + x)];
            if (g == background)
                continue;
            ink.first = ink.first < 0 ? x : std::min(ink.first, x);
            ink.last = std::max(ink.last, x);
            ink.hasColor = ink.hasColor || g == color;
        }
    return ink;
}

TEST_F(SchemeScreen, MenuItemsInTheirStates)
{
    const int32_t W = 240, H = 200, rowH = 20;
    auto* icon = new UBitmap(platform::Bitmap(10, 8));
    icon->fill(rgb(0xFF0000));
    auto* menu = new UMenu();
    UCommandMenuItem* plain = menu->addItem("Open");
    UCommandMenuItem* shortcut = menu->addItem("Save");
    shortcut->setKey(UKeyCode('S', 0, uint8_t(kModifierCtrl)));
    UCommandMenuItem* withIcon = menu->addItem("Paste", 0, nullptr, icon);
    UCommandMenuItem* separator = menu->addItem(UMenuItem::kSeparatorTitle);
    struct Row
    {
        UMenuItem* item;
        int32_t state;
    } rows[] = {
        {plain, 0},
        {plain, UScheme::kMenuChecked},
        {plain, UScheme::kMenuSelected},
        {plain, UScheme::kMenuSelected | UScheme::kMenuDisabled},
        {plain, UScheme::kMenuGrayed},
        {shortcut, 0},
        {withIcon, 0},
        {withIcon, UScheme::kMenuSelected},
        {separator, 0},
    };
    // Rows follow each other without gaps: row 2 is (10, 50, 210, 70), and the ninth ends at 190,
    // inside the 200 high canvas.
    auto rowRect = [&](int32_t i) { return URect(10, 10 + i * rowH, 210, 10 + (i + 1) * rowH); };
    UWindow* w = show(W, H, [&](UDrawPort& port, UScheme& s) {
        for (int32_t i = 0; i < int32_t(std::size(rows)); ++i)
            s.drawMenuItem(*rows[i].item, port, rowRect(i), rows[i].state);
    });
    const std::vector<uint32_t> got = shown(w, W, H);
    auto pixel = [&](int32_t x, int32_t y) { return got[size_t(y * W + x)]; };

    for (int32_t i = 0; i < int32_t(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        const URect r = rowRect(i);
        const int32_t state = rows[i].state;
        // An entry both selected and disabled is not highlighted: row 3 is expected on the normal
        // menu background with black text.
        const bool highlighted = (state & UScheme::kMenuSelected) && !(state & UScheme::kMenuDisabled);
        const uint32_t back = highlighted ? c(25) : c(34);
        URect work = r;
        // Content keeps a two-pixel margin: for row 0 the work area is (12, 12, 208, 28).
        work.inset(2);
        if (rows[i].item == separator) {
            // The line lies at half the row's height, 170 + 10 = 180 for the last row, and spans
            // the full row, not the inset area. The pixel above it must still be background.
            const int32_t y = r.top + r.getHeight() / 2;
            for (int32_t x = r.left; x < r.right; ++x) {
                EXPECT_EQ(pixel(x, y), 0xA0A0A0u) << x;
                EXPECT_EQ(pixel(x, y - 1), back) << x;
            }
            continue;
        }
        // The row's corners show the background.
        EXPECT_EQ(pixel(r.left, r.top), back);
        EXPECT_EQ(pixel(r.right - 1, r.bottom - 1), back);
        // The text colours are fixed values, not entries of the marked scheme. Highlighting is
        // tested before graying, so it decides when both are set.
        uint32_t ink = 0x000000;
        if (highlighted)
            ink = 0xFFFFFF;
        else if (state & UScheme::kMenuGrayed)
            ink = 0xA0A0A0;
        // Without an icon 14 columns stay free left of the title, which is where the check mark
        // goes.
        int32_t textLeft = work.left + 14;
        if (rows[i].item == withIcon) {
            // The icon's box is its 10 columns plus 4, and the title starts 2 further right.
            textLeft = work.left + 14 + 2;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 10; ++x)
                    EXPECT_EQ(pixel(work.left + x, work.top + y), 0xFF0000u) << x << "," << y;
            if (highlighted) {
                // The raised box around the icon.
                const int32_t l = work.left, t = work.top, b = work.bottom;
                // The icon covers the box's first 10 columns and 8 rows, left and top edges
                // included, so the edges are probed beyond it. Between icon and right edge the box
                // shows the normal menu background, not the highlight.
                EXPECT_EQ(pixel(l, t + 9), c(7));
                EXPECT_EQ(pixel(l + 11, t), c(7));
                EXPECT_EQ(pixel(l + 13, b - 1), c(8));
                EXPECT_EQ(pixel(l + 13, t + 9), c(8));
                EXPECT_EQ(pixel(l + 12, t + 9), c(34));
            }
        }
        if (state & UScheme::kMenuChecked) {
            // The system's tick, black, in the box left of the title.
            Picture tick(14, work.getHeight());
            // The reference comes from the platform's own frame control, drawn on white at the
            // size of the tick's box, so no glyph shape is written down here.
            platform::Bitmap mark(14, work.getHeight());
            mark.fill(0xFFFFFFFF);
            platform::drawFrameControl(mark, {0, 0, 14, work.getHeight()}, platform::DFC_MENU, platform::DFCS_MENUCHECK);
            int32_t black = 0;
            for (int32_t y = 0; y < work.getHeight(); ++y)
                for (int32_t x = 0; x < 14; ++x) {
                    // The tick sits 2 below the work area's top. With 20 high rows its 16 lines
                    // end at r.top + 19, the row's last line; anything lower would be skipped.
                    const int32_t sy = work.top + 2 + y;
                    if (sy >= r.bottom)
                        continue;
                    // Only pure black counts as tick. Everywhere else the row's background must
                    // show, so the mark's white must not be copied along.
                    const bool dark = (mark.at(x, y) & 0xFFFFFF) == 0;
                    black += dark;
                    EXPECT_EQ(pixel(work.left + x, sy), dark ? 0u : back) << x << "," << y;
                }
            // An empty reference would match an empty box, so it must contain a real mark.
            EXPECT_GT(black, 10);
        }
        // Begins one column early so that a title starting too far left is noticed, and ends at 60
        // so that the shortcut at the right is left out.
        const Ink title = inkIn(got, W, URect(textLeft - 1, work.top, work.left + 60, work.bottom), back, ink);
        ASSERT_GE(title.first, 0) << "no title";
        EXPECT_GE(title.first, textLeft);
        EXPECT_LE(title.first, textLeft + 2);
        EXPECT_TRUE(title.hasColor);
        if (rows[i].item == shortcut) {
            // The shortcut is aligned to the right: its last ink must fall in the final 6 columns
            // of the work area.
            const Ink key = inkIn(got, W, URect(work.left + 100, work.top, work.right, work.bottom), back, ink);
            ASSERT_GE(key.last, 0) << "no shortcut";
            EXPECT_LE(key.last, work.right - 1);
            EXPECT_GE(key.last, work.right - 6);
        }
    }
    icon->release();
    menu->release();
    w->close();
}

TEST_F(SchemeScreen, MenuItemsMeasureTitleShortcutAndIcon)
{
    auto* icon = new UBitmap(platform::Bitmap(10, 30));
    auto* menu = new UMenu();
    UCommandMenuItem* plain = menu->addItem("Open");
    UCommandMenuItem* tall = menu->addItem("Open", 0, nullptr, icon);
    UCommandMenuItem* separator = menu->addItem(UMenuItem::kSeparatorTitle);
    URect bounds;
    UOffscreen::measureStringBounds(scheme->getFont(1), "Open", bounds);
    UPoint size;
    scheme->measureMenuItem(*plain, size);
    // 18 is the 14 wide box before the title plus a margin of 2 on either side; the height adds
    // only the margins.
    EXPECT_EQ(size, UPoint(bounds.getWidth() + 18, bounds.getHeight() + 4));
    scheme->measureMenuItem(*tall, size);
    // The 30 high icon is taller than the text and sets the height: 30 + 4 = 34.
    EXPECT_EQ(size, UPoint(bounds.getWidth() + 4 + 10 + 4, 34));
    scheme->measureMenuItem(*separator, size);
    EXPECT_EQ(size, UPoint(1, 5));
    icon->release();
    menu->release();
}

TEST_F(SchemeScreen, ProgressBarsAndMarks)
{
    const int32_t W = 240, H = 160;
    UWindow* w = show(W, H, [&](UDrawPort& port, UScheme& s) {
        const UBrush fill(rgb(0x00C000));
        const UFont font(s.getFont(4));
        // A negative fraction is a case of its own: it clears the bar to the window background and
        // draws no text.
        const float fractions[] = {-1.0f, 0.0f, 0.5f, 1.0f};
        // Callers pass rectangles whose left is 0: the split is the right edge times the fraction.
        for (int32_t i = 0; i < 4; ++i)
            s.drawProgressBarWith(port, URect(0, 10 + i * 14, 100, 20 + i * 14), fractions[i], "ignored", fill, font);
        s.drawCheckMark(port, URect(120, 10, 127, 17), rgb(0xFFFF00));
        s.drawCheckMark(port, URect(140, 10, 160, 30), rgb(0xFFFF00));
        s.drawCheckBox(port, URect(120, 40, 140, 60), false, rgb(0xFF00FF), 9);
        s.drawCheckBox(port, URect(150, 40, 170, 60), true, rgb(0xFF00FF), 9);
        s.drawPanelFrame(port, URect(120, 70, 160, 90), false);
        s.drawRaisedPanelFrame(port, URect(170, 70, 210, 90));
        s.drawCross(port, URect(10, 100, 40, 110), rgb(0x00FFFF));
    });
    const std::vector<uint32_t> got = shown(w, W, H);
    Picture want(W, H);
    // -1: window background, no text; 0: all data field; 0.5: half each; 1: all fill.
    want.fill(0, 10, 100, 20, c(17));
    want.fill(0, 24, 100, 34, c(12));
    want.fill(0, 38, 50, 48, 0x00C000);
    want.fill(50, 38, 100, 48, c(12));
    want.fill(0, 52, 100, 62, 0x00C000);
    // Three copies of one polyline, each a pixel lower, make the stroke 3 thick. The second
    // diagonal leaves out its right end, so the mark is 7 columns wide, x to x + 6.
    auto tick = [&](int32_t x, int32_t y) {
        for (int32_t k = 0; k < 3; ++k)
            want.path({{x, y + 3 + k}, {x + 2, y + 5 + k}, {x + 7, y + k}}, 0xFFFF00);
    };
    tick(120, 9);       // in (120, 10, 127, 17): x = 120, y = 10 - 1
    tick(146, 15);      // centred in a 20 x 20 square
    // A 9 x 9 box centred in 20 x 20: (20 - 9) / 2 = 5 from the left and the top.
    want.fill(125, 45, 134, 54, c(28));
    want.frame(125, 45, 134, 54, 0x505050);
    want.fill(155, 45, 164, 54, c(28));
    want.frame(155, 45, 164, 54, 0x505050);
    // The two panel frames differ only in swapping entries 7 and 8. The first path stops at x =
    // 158, so the top right corner belongs to the second.
    want.path({{120, 89}, {120, 70}, {158, 70}}, c(8));
    want.path({{121, 89}, {159, 89}, {159, 70}}, c(7));
    want.path({{170, 89}, {170, 70}, {208, 70}}, c(7));
    want.path({{171, 89}, {209, 89}, {209, 70}}, c(8));
    // The bars' text ("ignored") is drawn over the fills of 0, 0.5 and 1: compare their ends only.
    EXPECT_TRUE(matches(got, want, URect(0, 10, 100, 20)));
    // y and y + 9 are the first and last rows of each 10 high bar; the five columns keep clear of
    // the centred text.
    for (int32_t y : {24, 38, 52})
        for (int32_t x : {0, 1, 2, 98, 99}) {
            EXPECT_EQ(got[size_t(y * W + x)], want.at(x, y)) << x << "," << y;
            EXPECT_EQ(got[size_t((y + 9) * W + x)], want.at(x, y + 9)) << x << "," << y + 9;
        }
    // Marks and frames: exact except the checked box's cross, which must stay inside (158, 48, 161, 51) made even.
    for (int32_t y = 0; y < 95; ++y)
        for (int32_t x = 110; x < 240; ++x) {
            if (x >= 156 && x < 163 && y >= 46 && y < 53)
                continue;
            ASSERT_EQ(got[size_t(y * W + x)], want.at(x, y)) << x << "," << y;
        }
    // The cross was skipped above, so its colour is counted here to show that it was drawn at all.
    int32_t cross = 0;
    for (int32_t y = 46; y < 53; ++y)
        for (int32_t x = 156; x < 163; ++x)
            cross += got[size_t(y * W + x)] == 0xFF00FFu;
    EXPECT_GT(cross, 3);
    // The cross in (10, 100, 40, 110) is drawn in the centred square (20, 100, 30, 110).
    for (int32_t y = 95; y < 115; ++y)
        for (int32_t x = 0; x < 50; ++x) {
            const uint32_t g = got[size_t(y * W + x)];
            if (g != kBack) {
                // Allows one pixel around the centred square, as the exact ends of the strokes are
                // not fixed here.
                EXPECT_TRUE(x >= 19 && x <= 31 && y >= 99 && y <= 111) << x << "," << y;
            }
        }
    w->close();
}

TEST_F(SchemeScreen, ASizeGripLargerThanTheSystemsShowsTheButtonFace)
{
    // Set before the window is created, so that the grip is laid out with the larger size.
    scheme->setMetric(6, 24);
    const int32_t W = 120, H = 90;
    auto* window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle | UWindow::kSizable | UWindow::kSizeGrip,
                               FString("grip"));
    window->setBackgroundColor(UBrush(rgb(kBack)));
    ASSERT_TRUE(window->show());
    const std::vector<uint32_t> got = shown(window, W, H);
    const uint32_t face = platform::rgbFromPixel(platform::getSysColor(platform::COLOR_BTNFACE)) ;
    // Swaps the first and third byte to match the order of the pixels read from X: 0xC8D0D4
    // becomes 0xD4D0C8.
    const uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
    // The grip is the 24 x 24 square at the bottom right. Its last and first pixels, (119, 89) and
    // (96, 66), show the face; the neighbours above and left of the first still show the window.
    EXPECT_EQ(got[size_t((H - 1) * W + W - 1)], faceRgb);
    EXPECT_EQ(got[size_t((H - 24) * W + W - 24)], faceRgb);
    EXPECT_EQ(got[size_t((H - 25) * W + W - 24)], kBack);
    EXPECT_EQ(got[size_t((H - 24) * W + W - 25)], kBack);
    window->close();
}

TEST_F(SchemeScreen, ABandDrawnTwiceRestoresThePixels)
{
    const int32_t W = 160, H = 120;
    UWindow* w = show(W, H, [](UDrawPort& port, UScheme&) {
        port.setBrush(UBrush(rgb(0x4080C0)));
        port.fillRect(URect(20, 20, 140, 100));
    });
    const std::vector<uint32_t> before = shown(w, W, H);
    UView* canvas = w->getSubViews().front();
    // Starts empty at its fixed point (30, 30); track then moves the opposite corner.
    URubberBand band(canvas, URect(30, 30, 30, 30), UPoint(30, 30), int16_t(0x8028));
    band.track(UPoint(90, 70));
    EXPECT_TRUE(band.isShown());
    // shown returns only when X and the backing store agree, so the band has to be present in
    // both.
    const std::vector<uint32_t> during = shown(w, W, H);
    // The frame (30, 30, 90, 70) is inverted, nothing else changed.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // Right and bottom are excluded, so the frame's last column is 89 and its last row 69.
            const bool onFrame = ((y == 30 || y == 69) && x >= 30 && x < 90) || ((x == 30 || x == 89) && y >= 30 && y < 70);
            const uint32_t b = before[size_t(y * W + x)];
            ASSERT_EQ(during[size_t(y * W + x)], onFrame ? (~b & 0xFFFFFF) : b) << x << "," << y;
        }
    band.hide();
    // Inverting the same pixels a second time gives back the old values, so the whole picture must
    // be equal, not just the frame.
    EXPECT_EQ(shown(w, W, H), before);
    w->close();
}

TEST_F(SchemeScreen, ABandWithoutViewInvertsTheScreenAndRestoresIt)
{
    const int32_t W = 160, H = 120;
    UWindow* w = show(W, H, [](UDrawPort& port, UScheme&) {
        port.setBrush(UBrush(rgb(0xC08040)));
        port.fillRect(URect(0, 0, 160, 120));
    });
    // Called only to wait until the window is really on the screen; the picture itself is not
    // needed.
    shown(w, W, H);
    // The band works in screen coordinates here, and so does the read-back from the root window.
    const platform::IPoint origin = platform::clientToScreen(w->getHandle(), {0, 0});
    // Reads the root window, whose image includes the windows on it. There is no backing store to
    // compare with, so XSync alone orders the read.
    auto root = [&] {
        XSync(display, False);
        XImage* image = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, W, H, AllPlanes, ZPixmap);
        std::vector<uint32_t> out(size_t(W * H));
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                out[size_t(y * W + x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return out;
    };
    const std::vector<uint32_t> before = root();
    // The band is reference counted, so the deleter calls release instead of delete.
    std::unique_ptr<URubberBand, void (*)(URubberBand*)> band(URubberBand::URubberBandNoView(URect(origin.x + 10, origin.y + 10, origin.x + 10, origin.y + 10),
                                                      UPoint(origin.x + 10, origin.y + 10), int16_t(0x0001)),
                                                      [](URubberBand* b) { b->release(); });
    band->track(UPoint(origin.x + 60, origin.y + 10)); // a line from the fixed end
    const std::vector<uint32_t> during = root();
    for (int32_t x = 0; x < W; ++x) {
        // Both ends belong to the line: columns 10 to 60, 51 pixels.
        const bool onLine = x >= 10 && x <= 60;
        ASSERT_EQ(during[size_t(10 * W + x)], onLine ? (~before[size_t(10 * W + x)] & 0xFFFFFF) : before[size_t(10 * W + x)]) << x;
    }
    band->hide();
    // Compares the whole area, so traces outside the one row checked above would show as well.
    EXPECT_EQ(root(), before);
    w->close();
}

} // namespace schemedrawing
