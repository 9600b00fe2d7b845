// What X shows of tabs, frames and panel strips, read back with XGetImage.
// The scheme gives every colour entry a colour of its own, so that a wrong
// entry shows; fonts come from the test's own fontconfig setup.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UPanel.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/Bitmap.h"
#include "platform/gui/NonClient.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace controlsscreen {

// Each channel is a linear step of the index, cut to eight bits. The multipliers are odd, so for
// any two different indexes below 256 the channels differ and no two entries can share a colour.
// Entry 20 gives 0x35, 0xB1 and 0xD1, so 0x35B1D1, and entry 38 gives 0xEF83FF.
uint32_t entryColor(int32_t i)
{
    return uint32_t((i * 53 + 17) & 0xFF) << 16 | uint32_t((i * 97 + 29) & 0xFF) << 8 | uint32_t((i * 31 + 101) & 0xFF);
}

// Takes 0xRRGGBB, the same form the captured pixels are compared in, so one constant can serve
// both for painting and for checking.
UColor rgbColor(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class DistinctScheme : public UScheme
{
public:
    DistinctScheme()
    {
        // The metrics are loaded first and the colours set last, so nothing the load sets can
        // replace a test colour.
        loadSystemMetrics();
        for (int32_t i = 0; i < kColorCount; ++i)
            setEntryColor(i, rgbColor(entryColor(i)));
    }
};

// Draws whatever the test asks on its whole area.
class Canvas : public UView
{
public:
    // The function object is stored by value, but the tests' lambdas capture their locals by
    // reference. The painting therefore has to happen while those locals are still alive, which is
    // why the tests wait for the picture inside their own bodies.
    Canvas(const URect& r, std::function<void(UDrawPort&)> paint) : UView(r, FString("canvas")), paint(paint) {}
    bool draw(const URect&) override
    {
        // A new port on this view for each draw, so the painter works in the view's coordinates.
        // The canvases here start at 0,0 of their window, which makes these equal to the window's
        // client coordinates.
        UDrawPort port(this);
        paint(port);
        return true;
    }
    std::function<void(UDrawPort&)> paint;
};

using Image = std::vector<uint32_t>;

// Paints through the framework but reads the result over an X connection of its own, so a test
// sees what the server holds and not just what the framework believes it drew. Most tests open a
// second window with a hand-painted reference and compare the two pixel by pixel.
class ControlsScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        controller = new UController(1);
        scheme = new DistinctScheme();
        UScheme::setDefault(scheme);
        // Gives up the creator's reference. The tests go on using the pointer, so it relies on the
        // scheme staying installed as the default until TearDown clears it.
        scheme->release();
    }
    // The order matters: windows close first, the messages this causes are handled while the
    // controller still exists, and the scheme and window system go only after that. gtest runs
    // this even when SetUp stopped at a fatal failure, so display can be null here.
    void TearDown() override
    {
        for (UWindow* w : windows)
            w->close();
        pump();
        delete controller;
        UScheme::setDefault(nullptr);
        platform::resetWindowSystem();
        if (display)
            XCloseDisplay(display);
    }
    void pump()
    {
        // The peek leaves the message in the queue, and processMessage is what takes it out and
        // handles it. The loop ends when the queue is empty, so it doesn't block waiting for
        // input.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // The window comes back still hidden, so the caller can add its views before show(). It is
    // also entered in the list that TearDown closes; a test that builds its own window has to do
    // that itself.
    UWindow* openWindow(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        auto* window = new UWindow(URect(x, y, x + w, y + h), UWindow::kTitle, FString("screen"));
        window->setBackgroundColor(UBrush(rgbColor(kBack)));
        windows.push_back(window);
        return window;
    }
    // The X window's pixels, once they stop changing and the predicate holds.
    Image grab(platform::WindowHandle h, int32_t w, int32_t height, std::function<bool(const Image&)> ready)
    {
        const Window xwin = Window(platform::nativeWindow(h));
        // last starts empty and so can't equal the first capture: at least two captures are needed
        // before a picture is accepted.
        Image out(size_t(w) * size_t(height)), last;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Painting is driven by messages handled on this same thread, so without pumping on
            // each turn the awaited picture might never be drawn.
            pump();
            XSync(display, False);
            // XGetImage on a window that isn't viewable is an X protocol error, and Xlib's default
            // handler ends the process on one.
            if (!xscreenshot::viewable(display, xwin))
                continue;
            XImage* image = XGetImage(display, xwin, 0, 0, unsigned(w), unsigned(height), AllPlanes, ZPixmap);
            if (image) {
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        out[size_t(y * w + x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                XDestroyImage(image);
                // Two equal captures in a row show that the picture has settled, and the predicate
                // shows that it is the right one. Either alone could accept a half-painted or a
                // still empty window.
                if (out == last && ready(out))
                    return out;
                last = out;
            }
            usleep(10000);
        }
        // A timeout is a non-fatal failure. The last capture is still returned at full size, so
        // the caller's pixel lookups stay within the image and its own checks can report more.
        ADD_FAILURE() << "X never showed what was asked";
        return out;
    }
    // A window's client area as X shows it once it agrees with the backing store.
    Image shown(UWindow* window, int32_t w, int32_t h)
    {
        return grab(window->getHandle(), w, h, [&](const Image& img) {
            // Read again for each capture, because the pump before it may have painted more. The
            // top byte is masked off, as grab() does with the X pixels.
            const platform::Bitmap stored = platform::readPixels(window->getHandle());
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    if (img[size_t(y * w + x)] != (stored.at(x, y) & 0xFFFFFF))
                        return false;
            return true;
        });
    }
    // There is no range check, and w must be the width the image was grabbed with, or the rows
    // shift against each other.
    static uint32_t at(const Image& img, int32_t w, int32_t x, int32_t y) { return img[size_t(y * w + x)]; }
    static int32_t countColor(const Image& img, int32_t w, const URect& r, uint32_t color)
    {
        // Right and bottom are exclusive, so a fully covered rectangle counts width times height:
        // 10,10,60,60 gives 2500.
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += at(img, w, x, y) == color;
        return n;
    }

    // Pixels within a few steps of the colour on every channel: the cores of antialiased glyphs.
    static int32_t countNear(const Image& img, int32_t w, const URect& r, uint32_t color)
    {
        int32_t n = 0;
        // Compares the one channel the shift selects, with a tolerance of 24 steps. Label colour
        // 0x35B1D1 against the background 0x303030 passes on red (5 apart) but fails on green (129
        // apart), so plain background isn't counted as text.
        auto close = [](uint32_t a, uint32_t b, int shift) {
            return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) <= 0x18;
        };
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) {
                const uint32_t p = at(img, w, x, y);
                n += close(p, color, 16) && close(p, color, 8) && close(p, color, 0);
            }
        return n;
    }

    // Differs from all the fill colours the tests use, so a pixel of this value inside a tested
    // area means nothing was painted there.
    static constexpr uint32_t kBack = 0x303030;
    Display* display = nullptr;
    UController* controller = nullptr;
    DistinctScheme* scheme = nullptr;
    std::vector<UWindow*> windows;
};

TEST_F(ControlsScreen, TabsShowShortenedNamesInsideTheirTabs)
{
    // The width is chosen narrow: five tabs get 40 pixels each, too little for any of the names,
    // so every label has to be shortened.
    const int32_t W = 200, H = 110;
    const char* names[] = {"Oscillators", "Envelopes", "Filter Section", "Modulation", "Effects Rack"};
    UWindow* window = openWindow(40, 40, W, H);
    auto* panes = new UMultiPane(URect(0, 0, W, H), UPaneTabs::kTabsTop);
    for (const char* n : names) {
        auto* page = new UFrame(URect(10, 10, 60, 40), UFrame::kSolidRect, FString(n));
        page->setBrush(UBrush(rgbColor(0x10A040)));
        panes->addView(page);
    }
    panes->setActivePane(1);
    window->addView(panes);
    window->show();

    // The same picture, made from the scheme's tab frames and the names shortened by the rule.
    const int32_t th = scheme->getMetric(12), overlap = scheme->getMetric(14);
    ASSERT_EQ(panes->getTabWidth(), W / 5) << "five tabs share the view's width";
    const int32_t tw = panes->getTabWidth();
    UWindow* reference = openWindow(300, 40, W, H);
    reference->addView(new Canvas(URect(0, 0, W, H), [&](UDrawPort& port) {
        port.setBrush(UBrush(rgbColor(kBack)));
        port.fillRect(URect(0, 0, W, H));
        // The group frame goes first. The tabs reach overlap pixels below th and are painted
        // afterwards, so they cover its top edge where they meet.
        scheme->drawFrame(port, URect(0, th, W, H), UScheme::kFramePlainGroup, nullptr);
        UFont font = scheme->getFont(10);
        font.setColor(scheme->getColor(20));
        for (int32_t i = 0; i < 5; ++i) {
            // The tabs start 6 pixels in. With a width of 40, tab 1 spans x 46 to 86 and its text
            // 48 to 84.
            URect t(6 + i * tw, 0, 6 + (i + 1) * tw, th + overlap);
            port.setClipRect(t);
            scheme->drawFrame(port, t, i == 1 ? UScheme::kFrameTabSelected : UScheme::kFrameTab, nullptr);
            // The same font object serves all tabs, so bold must be taken off again after the
            // selected one. This comes before both setFont and the shortening, since bold text is
            // measured differently.
            i == 1 ? font.addStyle(UFont::kBold) : font.removeStyle(UFont::kBold);
            port.setFont(font);
            URect text(t.left + 2, t.top, t.right - 2, t.bottom);
            FString label(names[i]);
            // Shortens label in place. The two checks below make sure the reference really holds a
            // shortened name, so the comparison can't pass on full names.
            ASSERT_TRUE(abbreviateText(port, label, text, 1));
            EXPECT_NE(std::string(label.text()), names[i]);
            EXPECT_NE(std::string(label.text()).find("..."), std::string::npos);
            port.drawStringAligned(label.text(), text, 1, 0);
        }
        // The clip is still that of the last tab, from x 166 on, and would cut away the page at x
        // 10 to 60.
        port.setClipRect(URect(0, 0, W, H));
        // The shown page, drawn after the frame.
        port.setBrush(UBrush(rgbColor(0x10A040)));
        // The page was given y 10 to 40; it appears th lower because pages are placed relative to
        // the area under the tabs.
        port.fillRect(URect(10, th + 10, 60, th + 40));
    }));
    reference->show();

    const Image got = shown(window, W, H), want = shown(reference, W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(at(got, W, x, y), at(want, W, x, y)) << "at " << x << "," << y;
    // The names are there, in the label colour (antialiased), and each stays within its tab less 2 pixels.
    const uint32_t label = entryColor(20);
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t left = 6 + i * tw;
        EXPECT_GT(countNear(got, W, URect(left + 2, 0, left + tw - 2, th), label), 5) << "tab " << i;
        EXPECT_EQ(countNear(got, W, URect(left, 0, left + 2, th), label), 0) << "tab " << i;
        EXPECT_EQ(countNear(got, W, URect(left + tw - 2, 0, left + tw, th), label), 0) << "tab " << i;
    }
}

TEST_F(ControlsScreen, FramesDrawTheirKind)
{
    const int32_t W = 320, H = 100;
    UWindow* window = openWindow(40, 200, W, H);
    struct Placed
    {
        int32_t style;
        URect r;
        const char* name;
    };
    const Placed frames[] = {
        {UFrame::kSolidRect, URect(10, 10, 60, 60), ""},
        {UFrame::kFrameRect, URect(70, 10, 120, 60), ""},
        {UFrame::kInvisible, URect(130, 10, 180, 60), ""},
        {UFrame::kGroupFrame, URect(190, 10, 310, 90), "Group"},
    };
    std::vector<UFrame*> made;
    for (const Placed& p : frames) {
        auto* f = new UFrame(p.r, p.style, FString(p.name));
        f->setBrush(UBrush(rgbColor(0xC02020)));
        window->addView(f);
        made.push_back(f);
    }
    // Inside the group: a filler on the whole client area shows where it starts.
    UFrame* group = made.back();
    const URect gc = group->getClientRect();
    // Placed at 0,0 with the client area's size, so its top left pixel marks where the group puts
    // its children.
    auto* filler = new UFrame(URect(0, 0, gc.getWidth(), gc.getHeight()), UFrame::kSolidRect, FString());
    filler->setBrush(UBrush(rgbColor(0x2060E0)));
    group->addView(filler);
    window->show();
    const Image img = shown(window, W, H);

    const uint32_t red = 0xC02020;
    EXPECT_EQ(countColor(img, W, URect(10, 10, 60, 60), red), 50 * 50) << "solidrect fills";
    // A one-pixel outline of a 50 by 50 square: 2500 less the inner 48 by 48, 2304, leaves 196,
    // which is 4 * 49.
    EXPECT_EQ(countColor(img, W, URect(70, 10, 120, 60), red), 4 * 49) << "framerect outlines";
    EXPECT_EQ(countColor(img, W, URect(71, 11, 119, 59), kBack), 48 * 48) << "with the background inside";
    EXPECT_EQ(countColor(img, W, URect(130, 10, 180, 60), kBack), 50 * 50) << "invisible draws nothing";
    // The group's caption in the label font, above the client area that starts below it.
    URect text;
    UOffscreen::measureStringBounds(scheme->getFont(1), "Group", text);
    const int32_t top = text.bottom - text.top + 4;
    EXPECT_EQ(gc.top, top);
    // gc is in the group's coordinates, so the group's origin 190,10 is added to reach window
    // pixels. This pixel must be the filler and the one right above it must not, which pins the
    // edge to a single row.
    EXPECT_EQ(at(img, W, 190 + gc.left, 10 + top), 0x2060E0u);
    EXPECT_NE(at(img, W, 190 + gc.left, 10 + top - 1), 0x2060E0u);
    EXPECT_EQ(countColor(img, W, URect(190, 10, 310, 10 + top), 0x2060E0), 0);
}

TEST_F(ControlsScreen, PanelStripsAreDrawnOnBothSides)
{
    using namespace platform;
    auto* panel = new UPanel(URect(500, 300, 660, 400), UWindow::kSideStrips, FString("Strips"));
    panel->setBackgroundColor(UBrush(rgbColor(kBack)));
    // Built here and not by openWindow because of its style, so it has to be listed by hand for
    // TearDown to close it.
    windows.push_back(panel);
    panel->show();
    const IRect outer = getWindowRect(panel->getHandle());
    const int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
    const int32_t side = panel->getTitleBarHeight();
    const uint32_t strip = entryColor(38);
    // System colours go through pixelFromRgb to get the channel order of the captured pixels
    // before they are compared.
    const uint32_t light = pixelFromRgb(getSysColor(COLOR_3DLIGHT)) & 0xFFFFFF;
    const uint32_t highlight = pixelFromRgb(getSysColor(COLOR_BTNHIGHLIGHT)) & 0xFFFFFF;
    const uint32_t shadow = pixelFromRgb(getSysColor(COLOR_BTNSHADOW)) & 0xFFFFFF;
    const uint32_t dark = pixelFromRgb(getSysColor(COLOR_3DDKSHADOW)) & 0xFFFFFF;
    // The strips lie outside the client area, so shown() can't wait for them. One pixel in the
    // middle of the left strip and one in the middle of the window tell that both parts have been
    // painted.
    const Image img = grab(panel->getHandle(), w, h, [&](const Image& i) {
        return at(i, w, side / 2, h / 2) == strip && at(i, w, w / 2, h / 2) == kBack;
    });
    // The strips in the scheme's colour, full height inside the edge, on both sides.
    EXPECT_EQ(countColor(img, w, URect(2, 2, side, h - 2), strip), (side - 2) * (h - 4));
    // The edge takes 2 pixels on each outer side, so a strip is side - 2 wide and h - 4 high. With
    // side 20 and h 100 that would be 18 * 96 = 1728 pixels.
    EXPECT_EQ(countColor(img, w, URect(w - side, 2, w - 2, h - 2), strip), (side - 2) * (h - 4));
    // The raised edge around the whole window.
    EXPECT_EQ(at(img, w, 0, h / 2), light);
    EXPECT_EQ(at(img, w, w / 2, 0), light);
    EXPECT_EQ(at(img, w, 1, h / 2), highlight);
    EXPECT_EQ(at(img, w, w - 1, h / 2), dark);
    EXPECT_EQ(at(img, w, w / 2, h - 1), dark);
    EXPECT_EQ(at(img, w, w - 2, h / 2), shadow);
    // The client area between the strips, no caption above it.
    const IRect client = getClientRect(panel->getHandle());
    // Client coordinates start at 0, so right is the client width: the window less one strip on
    // each side.
    EXPECT_EQ(client.right, w - 2 * side);
    EXPECT_EQ(countColor(img, w, URect(side, h / 2 - 5, w - side, h / 2 + 5), kBack), (w - 2 * side) * 10);
}

TEST_F(ControlsScreen, LabelsDrawOneAlignedLineInFromTheirEdges)
{
    const int32_t W = 160, H = 60;
    UWindow* window = openWindow(40, 200, W, H);
    window->addView(new ULabel(URect(10, 5, 150, 25), FString("Volume"), 2, 0));
    window->addView(new ULabel(URect(10, 30, 150, 55), FString("Pan"), 0x11, 0));
    window->show();

    // The label's rule: its font is the scheme's label font in colour 20,
    // and the text sits in the view less one pixel at each side.
    UFont font = scheme->getFont(1);
    // Set before the lambda below captures the font, and applied to the port once for both labels.
    font.setColor(scheme->getColor(20));
    UWindow* reference = openWindow(300, 200, W, H);
    reference->addView(new Canvas(URect(0, 0, W, H), [&](UDrawPort& port) {
        port.setBrush(UBrush(rgbColor(kBack)));
        port.fillRect(URect(0, 0, W, H));
        port.setFont(font);
        // Each label draws inside its own view only.
        port.setClipRect(URect(10, 5, 150, 25));
        port.drawStringAligned("Volume", URect(11, 5, 149, 25), 2, 0);
        port.setClipRect(URect(10, 30, 150, 55));
        port.drawStringAligned("Pan", URect(11, 30, 149, 55), 0x11, 0);
    }));
    reference->show();

    const Image got = shown(window, W, H), want = shown(reference, W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(at(got, W, x, y), at(want, W, x, y)) << "at " << x << "," << y;
    // Text shows, and nothing of it in the pixel column kept free at the right edge.
    EXPECT_GT(countNear(got, W, URect(100, 5, 150, 25), entryColor(20)), 5);
    // The view ends at x 150 and its text at 149, so column 149 must be background on all 20 rows.
    EXPECT_EQ(countColor(got, W, URect(149, 5, 150, 25), kBack), 20);
}

TEST_F(ControlsScreen, RowsPlaceTheirViewsByMarginsAndSpacing)
{
    const int32_t W = 200, H = 120;
    UWindow* window = openWindow(40, 300, W, H);
    const uint32_t colors[] = {0xC02020, 0x20C020, 0x2020C0};
    const URect sizes[] = {URect(0, 0, 20, 10), URect(0, 0, 30, 25), URect(0, 0, 10, 15)};
    // The starting rectangle is just one pixel in size. Only its origin matters, since the
    // container is expected to grow to fit its cells.
    auto* row = new URowColumn(URect(5, 5, 6, 6), URowColumnLayout::kHorizontal | URowColumnLayout::kEqualSize);
    row->setInsets(4, 3, 6, 0);
    auto* column = new URowColumn(URect(5, 50, 6, 51), URowColumnLayout::kVertical);
    column->setInsets(2, 2, 0, 5);
    // The cells have different widths and heights, so equal sizing in the row and its absence in
    // the column both show. Each container gets frames of its own.
    for (int32_t i = 0; i < 3; ++i) {
        auto* a = new UFrame(sizes[i], UFrame::kSolidRect, FString("cell"));
        a->setBrush(UBrush(rgbColor(colors[i])));
        row->addView(a);
        auto* b = new UFrame(sizes[i], UFrame::kSolidRect, FString("cell"));
        b->setBrush(UBrush(rgbColor(colors[i])));
        column->addView(b);
    }
    window->addView(row);
    window->addView(column);
    window->show();
    // Width is 4 + 20 + 6 + 30 + 6 + 10 + 4 = 80 and height 3 + 25 + 3 = 31, with the margin
    // counted on both sides.
    EXPECT_EQ(row->getSize(), URect(5, 5, 5 + 4 + 76, 5 + 3 + 28));
    // Width is 2 + 30 + 2 = 34 from the widest cell, and height 2 + 10 + 5 + 25 + 5 + 15 + 2 = 64.
    EXPECT_EQ(column->getSize(), URect(5, 50, 5 + 2 + 32, 50 + 2 + 62));

    // Worked out by hand: the row from x 4 with gaps of 6, all as tall as the
    // tallest; the column from y 2 with gaps of 5, each its own size.
    const URect rowCells[] = {URect(9, 8, 29, 33), URect(35, 8, 65, 33), URect(71, 8, 81, 33)};
    // The second cell starts at 62 + 5 = 67 and ends 25 lower at 92, and the third follows at 97.
    const URect columnCells[] = {URect(7, 52, 27, 62), URect(7, 67, 37, 92), URect(7, 97, 17, 112)};
    UWindow* reference = openWindow(300, 300, W, H);
    reference->addView(new Canvas(URect(0, 0, W, H), [&](UDrawPort& port) {
        port.setBrush(UBrush(rgbColor(kBack)));
        port.fillRect(URect(0, 0, W, H));
        for (int32_t i = 0; i < 3; ++i) {
            port.setBrush(UBrush(rgbColor(colors[i])));
            port.fillRect(rowCells[i]);
            port.fillRect(columnCells[i]);
        }
    }));
    reference->show();

    const Image got = shown(window, W, H), want = shown(reference, W, H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            ASSERT_EQ(at(got, W, x, y), at(want, W, x, y)) << "at " << x << "," << y;
}

} // namespace controlsscreen
