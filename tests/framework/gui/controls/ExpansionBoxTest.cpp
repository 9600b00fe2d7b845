// Expansion boxes as X shows them: read back with XGetImage and compared with
// pictures made here from the drawing rules (a 9-pixel box centred in the
// control, its sign drawn from 2 pixels inside to 3 pixels before the far
// edge). Runs on the X server, not in test mode.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/framework/gui/controls/TemplateTestSupport.h"
#include "tests/support/TempHome.h"

#include "framework/gui/controls/UExpandView.h"
#include "framework/gui/controls/UExpansionBox.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace expansionbox {

// The five colours all differ, so a pixel painted with the wrong one of them fails the exact
// comparison in matches().
constexpr uint32_t kWindowBack = 0x405060, kFill = 0x2040C0, kSign = 0xF0F000;
constexpr uint32_t kLight = 0xE8D0B0, kShadow = 0x102030; // scheme entries 7 and 8

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// The two frame entries are set after loadSystemMetrics(), so these colours stand whatever the
// load put there. Picture::box() draws its transparent frames with the same two.
class FrameScheme : public UScheme
{
public:
    FrameScheme()
    {
        loadSystemMetrics();
        setEntryColor(7, rgb(kLight));
        setEntryColor(8, rgb(kShadow));
    }
};

struct Picture
{
    // Each pixel starts as window background, so whatever a test leaves undrawn is checked to be
    // bare background, including the margin of a control around its box.
    Picture(int32_t w, int32_t h) : w(w), h(h), px(size_t(w) * size_t(h), kWindowBack) {}
    // Right and bottom are exclusive: fill(3, 3, 12, 12) sets 9 x 9 pixels. Nothing is clipped, so
    // the rectangle must lie inside the picture.
    void fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c)
    {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x)
                px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    // Width-1 horizontal and vertical lines: both end pixels set.
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c)
    {
        // Either end may come first. The + 1 turns the inclusive end into the exclusive one of
        // fill(): a line from (5, 7) to (9, 7) becomes fill(5, 7, 10, 8), five pixels.
        fill(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1, c);
    }
    // A box of 9 at (l, t): its frame, then the sign.
    void box(int32_t l, int32_t t, bool transparent, bool plus, uint32_t fillColour, uint32_t pen)
    {
        const int32_t r1 = l + 8, b1 = t + 8;
        if (transparent) {
            // The light lines own both left corners, the shadow lines both right ones. Nothing is
            // filled, so fillColour has no effect here and the window's background stays inside
            // the frame.
            line(l, t, l, b1, kLight);
            line(l, t, r1 - 1, t, kLight);
            line(l + 1, b1, r1, b1, kShadow);
            line(r1, t, r1, b1, kShadow);
        } else {
            fill(l, t, l + 9, t + 9, fillColour);
            line(l, t, r1, t, pen);
            line(l, b1, r1, b1, pen);
            line(l, t, l, b1, pen);
            line(r1, t, r1, b1, pen);
        }
        // For a box at (3, 3) the bar covers x 5 to 9 on row 7; a plus adds y 5 to 9 in column 7,
        // crossing at the centre pixel (7, 7).
        line(l + 2, t + 4, l + 6, t + 4, pen);
        if (plus)
            line(l + 4, t + 2, l + 4, t + 6, pen);
    }
    int32_t w, h;
    std::vector<uint32_t> px;
};

class ExpansionBoxes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here skips the test body but not TearDown(), which therefore has to
        // cope with a null display and a null controller.
        display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        controller = new UController(1);
        auto* scheme = new FrameScheme;
        UScheme::setDefault(scheme);
        scheme->release();
    }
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
        // Peeking leaves the message in the queue for processMessage() to take. The loop ends once
        // the queue is empty, so it relies on processMessage() consuming what was peeked.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    UWindow* open(int32_t w, int32_t h)
    {
        auto* window = new UWindow(URect(40, 40, 40 + w, 40 + h), UWindow::kTitle, FString("boxes"));
        window->setBackgroundColor(UBrush(rgb(kWindowBack)));
        return window;
    }
    // With ownColours false the box keeps the colours it was constructed with. Tests release their
    // values but not the returned box, which goes with the window.
    UExpansionBox* add(UWindow* window, const URect& r, UValue* value, int32_t style, bool ownColours = true)
    {
        auto* box = new UExpansionBox(r, value, style);
        if (ownColours) {
            box->setBackgroundColor(rgb(kFill));
            box->setPenColor(rgb(kSign));
        }
        window->addView(box);
        return box;
    }
    // What X shows of the window once it agrees with the backing store.
    std::vector<uint32_t> shown(UWindow* window, int32_t w, int32_t h)
    {
        Window xwin = Window(platform::nativeWindow(window->getHandle()));
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Painting happens while messages are processed on this same thread, so waiting
            // without pumping would never bring the picture up to date.
            pump();
            XSync(display, False);
            // XGetImage on a window that is not viewable raises BadMatch, and Xlib's default error
            // handler then ends the process.
            if (!xscreenshot::viewable(display, xwin))
                continue;
            platform::Bitmap stored = platform::readPixels(window->getHandle());
            XImage* image = XGetImage(display, xwin, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
            if (!image)
                continue;
            bool same = true;
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Copying goes on after a mismatch, so that a timeout returns the whole last
                    // picture. The mask drops the top byte, which is no part of the colour.
                    out[size_t(y) * size_t(w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    same = same && out[size_t(y) * size_t(w) + size_t(x)] == (stored.at(x, y) & 0xFFFFFF);
                }
            XDestroyImage(image);
            if (same)
                return out;
            usleep(5000);
        }
        // This failure does not stop the test: the caller still gets the last picture read, or all
        // zeros if none was, and matches() can name a differing pixel.
        ADD_FAILURE() << "X never showed the backing store";
        return out;
    }
    ::testing::AssertionResult matches(const std::vector<uint32_t>& got, const Picture& want)
    {
        // The scan goes row by row and reports just the first difference. It indexes with the
        // width of want, so got must have been read at the same size.
        for (int32_t y = 0; y < want.h; ++y)
            for (int32_t x = 0; x < want.w; ++x) {
                const uint32_t g = got[size_t(y) * size_t(want.w) + size_t(x)], e = want.px[size_t(y) * size_t(want.w) + size_t(x)];
                if (g != e) {
                    std::ostringstream s;
                    s << "at " << x << "," << y << std::hex << ": X shows " << g << ", the rules give " << e;
                    return ::testing::AssertionFailure() << s.str();
                }
            }
        return ::testing::AssertionSuccess();
    }

    Display* display = nullptr;
    UController* controller = nullptr;
    testsupport::TempHome home;
};

TEST_F(ExpansionBoxes, TheSignFollowsTheValueOrTheStyle)
{
    constexpr int32_t W = 120, H = 40;
    UWindow* window = open(W, H);
    auto* closed = new UIntValue(0, 1);
    // From here on this variable hides the fixture's open(), so the window has to be opened before
    // it.
    auto* open = new UIntValue(0, 1);
    open->setValue(1);
    // Boxes of 15 x 15 put their 9-pixel square 3 pixels in; 16 x 12 puts it at (3, 1).
    add(window, URect(0, 0, 15, 15), closed, UExpansionBox::kOpaque);
    add(window, URect(20, 0, 35, 15), open, UExpansionBox::kOpaque);
    add(window, URect(40, 0, 55, 15), open, UExpansionBox::kOpaque | UExpansionBox::kPlus);
    add(window, URect(60, 0, 75, 15), closed, UExpansionBox::kOpaque | UExpansionBox::kMinus);
    add(window, URect(80, 0, 95, 15), closed, UExpansionBox::kTransparent);
    // An uneven margin is rounded down: (16 - 9) / 2 gives 3 and (12 - 9) / 2 gives 1, hence the
    // box at (103, 1) below.
    add(window, URect(100, 0, 116, 12), open, UExpansionBox::kTransparent);
    ASSERT_TRUE(window->show());

    Picture want(W, H);
    want.box(3, 3, false, true, kFill, kSign);
    want.box(23, 3, false, false, kFill, kSign);
    want.box(43, 3, false, true, kFill, kSign);
    want.box(63, 3, false, false, kFill, kSign);
    want.box(83, 3, true, true, 0, kSign);
    want.box(103, 1, true, false, 0, kSign);
    EXPECT_TRUE(matches(shown(window, W, H), want));

    // The value changes: the boxes that follow it show at once.
    closed->setImmediateNotify(true);
    open->setImmediateNotify(true);
    closed->setValue(1);
    open->setValue(0);
    // The boxes at 43 and 63 keep their signs, since kPlus and kMinus fix them whatever the value;
    // the other four turn.
    Picture turned(W, H);
    turned.box(3, 3, false, false, kFill, kSign);
    turned.box(23, 3, false, true, kFill, kSign);
    turned.box(43, 3, false, true, kFill, kSign);
    turned.box(63, 3, false, false, kFill, kSign);
    turned.box(83, 3, true, false, 0, kSign);
    turned.box(103, 1, true, true, 0, kSign);
    EXPECT_TRUE(matches(shown(window, W, H), turned));

    window->close();
    pump();
    closed->release();
    open->release();
}

TEST_F(ExpansionBoxes, DefaultColoursAreTheStandardOnes)
{
    constexpr int32_t W = 40, H = 15;
    UWindow* window = open(W, H);
    auto* value = new UIntValue(0, 1);
    add(window, URect(0, 0, 15, 15), value, UExpansionBox::kOpaque, false);
    UExpansionBox* set = add(window, URect(20, 0, 35, 15), value, UExpansionBox::kOpaque, false);
    set->setBackgroundColor(UColor::standard(1));
    set->setPenColor(UColor::standard(0));
    EXPECT_EQ(set->getBoxSize(), 9);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> got = shown(window, W, H);
    // The untouched box and the one with explicit colours lie 20 pixels apart, so columns 0 to 14
    // must equal columns 20 to 34.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < 15; ++x)
            ASSERT_EQ(got[size_t(y * W + x)], got[size_t(y * W + x + 20)]) << x << "," << y;
    // Two blank boxes would pass the loop above. Pixel (4, 4) is fill just inside the frame at 3,
    // and (7, 7) is the middle of the sign.
    EXPECT_NE(got[size_t(4 * W + 4)], got[size_t(7 * W + 7)]) << "the sign stands out from the fill";
    window->close();
    pump();
    value->release();
}

// A section and a box on one value: what opens the section turns the box.
TEST_F(ExpansionBoxes, ABoxShowsItsSectionOpen)
{
    templatetest::FakeBuilder builder;
    builder.sizes["rows"] = UPoint(100, 40);
    auto* controllerObject = new templatetest::RecordingController;
    constexpr int32_t W = 120, H = 80;
    UWindow* window = open(W, H);
    auto* value = new UIntValue(0, 1);
    value->setImmediateNotify(true);
    auto* section = new UExpandView(URect(0, 0, 120, 20), 0, FString(), value);
    window->addView(section);
    section->setTemplate(FString("rows"), controllerObject);
    add(window, URect(2, 2, 17, 17), value, UExpansionBox::kOpaque);
    ASSERT_TRUE(window->show());

    Picture closedPicture(W, H);
    closedPicture.box(5, 5, false, true, kFill, kSign);
    EXPECT_TRUE(matches(shown(window, W, H), closedPicture));

    value->getIValue2()->setValue(1);
    EXPECT_TRUE(section->isExpanded());
    // The section's own 20 pixels plus the 40 of the "rows" template.
    EXPECT_EQ(section->getSize().getHeight(), 60);
    // Only the sign differs from the closed picture, so the opened section must also leave the
    // window's background as it was.
    Picture openPicture(W, H);
    openPicture.box(5, 5, false, false, kFill, kSign);
    EXPECT_TRUE(matches(shown(window, W, H), openPicture));

    window->close();
    pump();
    value->release();
    controllerObject->release();
}

} // namespace expansionbox
