// Switches, buttons and check boxes as X shows them, read back with XGetImage
// and checked against the drawing rules: frames of a strip, an icon centred
// and moved by its offset, titles moved when pressed, rollover faces and
// bevels, the tick, cross, dot and bitmap frames of check boxes. Runs on the
// X server, not in test mode.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/USwitch.h"
#include "framework/gui/controls/UTextSwitch.h"
#include "framework/gui/controls/UTransparentButton.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace switchscreen {

// Builds switches, buttons and check boxes with known colours in one window and compares single
// pixels, filled rectangles and bounding boxes with what the drawing rules give. The fixture opens
// its own X connection next to the framework's window. shown() pumps messages until the X image
// equals the backing store, and the helpers then work on that copy. A changed look flag needs
// redraw() before the next shown(); a value with immediate notification updates its controls by
// itself.
constexpr uint32_t kBack = 0x405060;
// Scheme entries: 3 "buttonbottom", 4 "buttontop2", 12 "datafieldback",
// 13 "datafieldfore", 20 "labelcolor", 0 "buttonface".
constexpr uint32_t kBottom = 0x102030, kTop = 0xE8D0B0, kFieldBack = 0xF0F0E0, kFieldFore = 0x800000,
                   kLabel = 0x000080, kFace = 0xC0C0C0, kRollover = 0x30A030;
// The six colours differ from one another and from the background, so one pixel tells which frame
// of a strip is drawn.
constexpr uint32_t kFrames[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
constexpr uint32_t kIcon = 0x804020;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

// Gives each scheme entry the tests look at a colour of its own, so a pixel shows which entry was
// used. The entries are set after loadSystemMetrics(), which could otherwise overwrite them.
class ScreenScheme : public UScheme
{
public:
    ScreenScheme()
    {
        loadSystemMetrics();
        setEntryColor(0, rgb(kFace));
        setEntryColor(3, rgb(kBottom));
        setEntryColor(4, rgb(kTop));
        setEntryColor(12, rgb(kFieldBack));
        setEntryColor(13, rgb(kFieldFore));
        setEntryColor(20, rgb(kLabel));
        setNamedColor("rolloverButton", rgb(kRollover));
    }
};

// A 32-bit strip of `count` solid frames of the given height.
UDIBitmap* strip(int32_t width, int32_t frameHeight, int32_t count)
{
    // Frames are stacked from top to bottom: with a frame height of 10, row 25 belongs to frame 25
    // / 10 = 2 and is blue. The count may not exceed the six colours. The caller owns the bitmap
    // and must release it.
    auto* b = new UDIBitmap(UPoint(width, frameHeight * count), 32, nullptr);
    for (int32_t y = 0; y < frameHeight * count; ++y)
        for (int32_t x = 0; x < width; ++x)
            b->setPixel(UPoint(x, y), int32_t(0xFF000000u | kFrames[y / frameHeight]));
    return b;
}

class SwitchScreens : public ::testing::Test
{
protected:
    // The size of the window's content and of each pixel copy. Controls must lie within it to be
    // checked.
    static constexpr int32_t W = 240, H = 120;

    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        // A failed assertion leaves SetUp here, yet googletest still runs TearDown, which is why
        // that one tests display and window for null.
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        controller = new UController(1);
        auto* scheme = new ScreenScheme;
        // Set before the window and its controls are made, so that they find these colours from
        // the start.
        UScheme::setDefault(scheme);
        scheme->release();
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle, FString("switches"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Lets the messages caused by closing be handled while the controller still exists.
        pump();
        delete controller;
        UScheme::setDefault(nullptr);
        platform::resetWindowSystem();
        if (display)
            XCloseDisplay(display);
    }
    void pump()
    {
        platform::Message m;
        // The message is only looked at, not removed; processMessage takes it from the queue.
        // Removing it here would lose it.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // What X shows of the window once it agrees with the backing store.
    std::vector<uint32_t> shown()
    {
        Window xwin = Window(platform::nativeWindow(window->getHandle()));
        // Starts as zeros at full size, so callers can index the result even if no image was ever
        // read.
        std::vector<uint32_t> out(size_t(W) * size_t(H));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            // Painting happens in message handling, so each round pumps first and then waits for
            // the X server to process the requests sent on this connection.
            pump();
            XSync(display, False);
            if (!xscreenshot::viewable(display, xwin))
                continue;
            // The backing store is the reference. X may still show an older picture or only part
            // of a new one, so a single XGetImage would make the tests depend on timing.
            platform::Bitmap stored = platform::readPixels(window->getHandle());
            XImage* image = XGetImage(display, xwin, 0, 0, unsigned(W), unsigned(H), AllPlanes, ZPixmap);
            if (!image)
                continue;
            bool same = true;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    out[size_t(y * W + x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
                    // The top byte is masked off on both sides, as it carries no visible colour.
                    // The loop goes on after a difference so that out is filled completely.
                    same = same && out[size_t(y * W + x)] == (stored.at(x, y) & 0xFFFFFF);
                }
            XDestroyImage(image);
            if (same)
                return out;
            usleep(5000);
        }
        // ADD_FAILURE does not leave the function: the test is marked failed, and the last picture
        // read is returned for the remaining checks.
        ADD_FAILURE() << "X never showed the backing store";
        return out;
    }
    void redraw()
    {
        window->redraw(true);
        pump();
    }
    // There is no range check: x must lie in 0..239 and y in 0..119.
    static uint32_t at(const std::vector<uint32_t>& px, int32_t x, int32_t y) { return px[size_t(y * W + x)]; }
    // Every pixel of the rectangle has the colour.
    static ::testing::AssertionResult filled(const std::vector<uint32_t>& px, const URect& r, uint32_t colour)
    {
        // Right and bottom are exclusive, as in the other helpers. The first wrong pixel ends the
        // search and is reported with both colours in hexadecimal. An empty rectangle counts as
        // filled.
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (at(px, x, y) != colour) {
                    std::ostringstream s;
                    s << "at " << x << "," << y << std::hex << ": X shows " << at(px, x, y) << ", the rules give " << colour;
                    return ::testing::AssertionFailure() << s.str();
                }
        return ::testing::AssertionSuccess();
    }
    // Compares the three colour bytes separately. With tolerance 8, 0x600060 and 0x580060 are
    // near, since 0x60 - 0x58 is exactly 8; 0x570060 is not.
    static bool near(uint32_t a, uint32_t b, int32_t tolerance)
    {
        for (int32_t shift = 0; shift < 24; shift += 8)
            if (std::abs(int32_t(a >> shift & 0xFF) - int32_t(b >> shift & 0xFF)) > tolerance)
                return false;
        return true;
    }
    // The bounding box of the pixels of a colour inside a rectangle (empty
    // when none); antialiased text gets a tolerance per channel.
    static URect boxOf(const std::vector<uint32_t>& px, const URect& r, uint32_t colour, int32_t tolerance = 0)
    {
        // Starts inside out, so the first hit sets all four edges. A single hit at (12, 8) gives
        // (12, 8, 13, 9), because right and bottom lie one past the pixel. If right is still -1 at
        // the end, nothing was found.
        URect box(10000, 10000, -1, -1);
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (near(at(px, x, y), colour, tolerance)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box.right < 0 ? URect() : box;
    }

    // The bounding box of the pixels that differ from a colour (antialiased text included).
    static URect boxOfOthers(const std::vector<uint32_t>& px, const URect& r, uint32_t colour)
    {
        // The same search with the test reversed. It finds a title whatever its colour, including
        // the blended pixels at the edges of its letters.
        URect box(10000, 10000, -1, -1);
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (at(px, x, y) != colour) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box.right < 0 ? URect() : box;
    }

    Display* display = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
    testsupport::TempHome home;
};

TEST_F(SwitchScreens, BitmapSwitchesShowTheFrameOfTheirState)
{
    // Four frames are two states by two looks, six are two states by three. The index is the state
    // times the looks per state plus the look, with pressed as 1 and hovered as 2: on and pressed
    // is 1 * 2 + 1 = 3, on and hovered with rollover 1 * 3 + 2 = 5.
    UDIBitmap* onOffStrip = strip(20, 10, 4);
    UDIBitmap* rolloverStrip = strip(20, 10, 6);
    auto* off = new UIntValue(0, 1);
    auto* on = new UIntValue(0, 1);
    on->setValue(1);
    // Bounds without width and height take the size of one frame: 20 wide and 40 / 4 = 10 high.
    USwitch* a = new USwitch(URect(0, 0, 0, 0), off, onOffStrip, USwitchBase::kOnOff);
    USwitch* b = new USwitch(URect(30, 0, 0, 0), on, onOffStrip, USwitchBase::kOnOff);
    USwitch* c = new USwitch(URect(60, 0, 0, 0), on, onOffStrip, USwitchBase::kOnOff);
    USwitch* d = new USwitch(URect(90, 0, 0, 0), off, rolloverStrip, USwitchBase::kOnOff | USwitchBase::kRollover);
    USwitch* e = new USwitch(URect(120, 0, 0, 0), on, rolloverStrip, USwitchBase::kOnOff | USwitchBase::kRollover);
    for (USwitch* s : {a, b, c, d, e})
        window->addView(s);
    // Set before the window is shown, so the first painting already includes these looks and no
    // redraw() is needed.
    c->setFlag(USwitchBase::kPressedLook, true);
    d->setFlag(USwitchBase::kHoverLook, true);
    e->setFlag(USwitchBase::kHoverLook, true);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    EXPECT_TRUE(filled(px, URect(0, 0, 20, 10), kFrames[0])) << "off";
    EXPECT_TRUE(filled(px, URect(30, 0, 50, 10), kFrames[2])) << "on";
    EXPECT_TRUE(filled(px, URect(60, 0, 80, 10), kFrames[3])) << "on, pressed";
    EXPECT_TRUE(filled(px, URect(90, 0, 110, 10), kFrames[2])) << "rollover off, hovered";
    EXPECT_TRUE(filled(px, URect(120, 0, 140, 10), kFrames[5])) << "rollover on, hovered";
    EXPECT_TRUE(filled(px, URect(0, 10, 240, 12), kBack)) << "each is one frame high";

    // The value turns: the switches that follow it show at once.
    off->setImmediateNotify(true);
    off->setValue(1);
    px = shown();
    // Both a and d follow this value: a goes from frame 0 to 2, and d, still hovered, from 2 to 5.
    EXPECT_TRUE(filled(px, URect(0, 0, 20, 10), kFrames[2]));
    EXPECT_TRUE(filled(px, URect(90, 0, 110, 10), kFrames[5]));
    off->release();
    on->release();
    onOffStrip->release();
    rolloverStrip->release();
}

TEST_F(SwitchScreens, IconsAreCentredOverTheFrameAndMovedByTheirOffset)
{
    UDIBitmap* frames = strip(30, 20, 2);
    auto* icon = new UDIBitmap(UPoint(6, 4), 32, nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            icon->setPixel(UPoint(x, y), int32_t(0xFF000000u | kIcon));
    auto* plain = new UIconSwitch(URect(0, 0, 0, 0), frames, icon, USwitchBase::kPush);
    auto* moved = new UIconSwitch(URect(40, 0, 0, 0), frames, icon, USwitchBase::kPush);
    moved->setIconOffset(UPoint(3, -2));
    window->addView(plain);
    window->addView(moved);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    // 30 x 20 with a 6 x 4 icon: at (12, 8).
    EXPECT_EQ(boxOf(px, URect(0, 0, 30, 20), kIcon), URect(12, 8, 18, 12));
    // The centred place plus the offset: 40 + 12 + 3 = 55 across and 8 - 2 = 6 down.
    EXPECT_EQ(boxOf(px, URect(40, 0, 70, 20), kIcon), URect(55, 6, 61, 10));
    // Beside the icon the frame must still show, so the icon is drawn over it and does not replace
    // it.
    EXPECT_EQ(at(px, 1, 1), kFrames[0]);
    EXPECT_EQ(at(px, 41, 1), kFrames[0]);
    frames->release();
    icon->release();
}

TEST_F(SwitchScreens, TextSwitchesMoveTheirTitleWhilePressedAndRolloverOnesShowAFaceWhenHovered)
{
    auto* push = new UTextSwitch(URect(0, 0, 100, 24), nullptr, "Play", USwitchBase::kPush);
    auto* flat = new UTextSwitch(URect(0, 40, 100, 64), nullptr, "Stop", USwitchBase::kPush | USwitchBase::kRollover);
    window->addView(push);
    window->addView(flat);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    // Inside the scheme's button frame only the title differs from the face.
    const URect up = boxOfOthers(px, URect(4, 4, 96, 20), kFace);
    ASSERT_FALSE(up.isEmpty());
    EXPECT_FALSE(boxOf(px, up, 0x000000).isEmpty()) << "the title is drawn in black";
    // Centred: as much room on either side, give or take the odd pixel.
    EXPECT_LE(std::abs((up.left - 0) - (100 - up.right)), 1);
    // The rollover switch is transparent until hovered: only its title, in the label colour.
    const URect flatTitle = boxOfOthers(px, URect(0, 40, 100, 64), kBack);
    EXPECT_FALSE(boxOf(px, flatTitle, kLabel).isEmpty());
    ASSERT_FALSE(flatTitle.isEmpty());
    // Each pixel outside the title's box must be window background; a face or bevel drawn without
    // hovering would fail here.
    for (int32_t y = 40; y < 64; ++y)
        for (int32_t x = 0; x < 100; ++x)
            if (!flatTitle.contains(UPoint(x, y)))
                ASSERT_EQ(at(px, x, y), kBack) << x << "," << y;

    push->setFlag(USwitchBase::kPressedLook, true);
    flat->setFlag(USwitchBase::kHoverLook, true);
    redraw();
    px = shown();
    URect down = boxOfOthers(px, URect(4, 4, 96, 20), kFace);
    // Moves the pressed box back by one pixel each way, so it must match the released one exactly,
    // in size as well as place.
    down.offset(-1, -1);
    EXPECT_EQ(down, up) << "pressed, the title moves by (1, 1)";
    // Hovered: the rollover face, a raised bevel inside the bounds less one
    // pixel at the right and bottom, the title in black.
    EXPECT_EQ(at(px, 50, 41), kRollover);
    EXPECT_EQ(at(px, 0, 40), kTop);
    // Row 62 still belongs to the light left edge; the bottom row 63 is dark. Together with (99,
    // 63) this fixes the corners of the bevel for the bounds (0, 40, 100, 64).
    EXPECT_EQ(at(px, 0, 62), kTop);
    EXPECT_EQ(at(px, 99, 63), kBottom) << "the bevel's rectangle names its last column and row";
    EXPECT_EQ(at(px, 99, 41), kBottom);
    EXPECT_EQ(at(px, 98, 62), kRollover);
    EXPECT_FALSE(boxOf(px, URect(0, 40, 100, 64), 0x000000).isEmpty());
}

TEST_F(SwitchScreens, TransparentButtonsDrawAFaceOrOnlyWhenHovered)
{
    auto* icon = new UDIBitmap(UPoint(8, 8), 32, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            icon->setPixel(UPoint(x, y), int32_t(0xFF000000u | kIcon));
    auto* faced = new UTransparentButton(URect(0, 0, 80, 20), nullptr, icon, USwitchBase::kPush, "Open");
    auto* rollover = new UTransparentButton(URect(0, 40, 80, 60), nullptr, icon,
                                            USwitchBase::kPush | USwitchBase::kRollover, nullptr);
    window->addView(faced);
    window->addView(rollover);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    // Face and raised bevel; the icon 3 from the left, vertically centred; the title 3 right of it.
    EXPECT_EQ(at(px, 40, 1), kFace);
    EXPECT_EQ(at(px, 0, 0), kTop);
    EXPECT_EQ(at(px, 79, 19), kBottom) << "the bevel's rectangle names its last column and row";
    EXPECT_EQ(at(px, 78, 18), kFace);
    // The left edge is 3 and the top (20 - 8) / 2 = 6, so the 8 x 8 icon covers 3 to 11 and 6 to
    // 14.
    EXPECT_EQ(boxOf(px, URect(0, 0, 80, 20), kIcon), URect(3, 6, 11, 14));
    // The search starts right of the icon and stays inside the bevel, so only the title can differ
    // from the face.
    const URect title = boxOfOthers(px, URect(11, 1, 78, 18), kFace);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GE(title.left, 14);
    // The text starts at 11 + 3 = 14; one pixel more is allowed because a letter need not touch
    // the left end of its cell.
    EXPECT_LE(title.left, 15);
    // The rollover button shows no face or bevel until hovered, only its icon.
    EXPECT_EQ(boxOfOthers(px, URect(0, 40, 80, 60), kBack), URect(36, 46, 44, 54));

    rollover->setFlag(USwitchBase::kHoverLook, true);
    redraw();
    px = shown();
    EXPECT_EQ(at(px, 1, 41), kRollover);
    EXPECT_EQ(at(px, 0, 40), kTop);
    EXPECT_EQ(at(px, 79, 59), kBottom);
    EXPECT_EQ(boxOf(px, URect(0, 40, 80, 60), kIcon), URect(36, 46, 44, 54)) << "centred without a title";

    // The hover look stays set, so the button is hovered and pressed at once; light and dark edges
    // change places.
    rollover->setFlag(USwitchBase::kPressedLook, true);
    redraw();
    px = shown();
    EXPECT_EQ(at(px, 0, 40), kBottom) << "pressed: the bevel turns";
    EXPECT_EQ(at(px, 79, 59), kTop);
    icon->release();
}

TEST_F(SwitchScreens, CheckBoxesDrawTheirBoxAndTitle)
{
    auto* on = new UIntValue(0, 1);
    on->setValue(1);
    auto* off = new UIntValue(0, 1);
    auto* tick = new UCustomCheckBox(URect(0, 0, 100, 20), on, "Loop");
    auto* empty = new UCustomCheckBox(URect(0, 20, 100, 40), off, "Loop");
    auto* cross = new UCrossCheckBox(URect(120, 0, 220, 20), on, "Mute");
    auto* radioOn = new UCustomRadioButton(URect(0, 50, 100, 70), on, "A");
    auto* radioOff = new UCustomRadioButton(URect(120, 50, 220, 70), off, "B");
    // Six frames are three for off and three for on, so each box here, its value being 1, takes
    // one of the last three.
    UDIBitmap* frames = strip(16, 16, 6);
    auto* bitmapOn = new UBitmapCheckBox(URect(0, 80, 100, 100), on, "", frames);
    // The three bounds overlap, but with empty titles each box shows only its 16-pixel frame at
    // its own left edge, at 0, 40 and 80.
    auto* bitmapPressed = new UBitmapCheckBox(URect(40, 80, 100, 100), on, "", frames);
    auto* disabled = new UIntValue(0, 1);
    disabled->setValue(1);
    disabled->setEnabled(false);
    auto* bitmapDisabled = new UBitmapCheckBox(URect(80, 80, 100, 100), disabled, "", frames);
    // The controls have different classes, so the list's element type must be written out; it
    // cannot be deduced from them.
    for (UView* v : std::initializer_list<UView*>{tick, empty, cross, radioOn, radioOff, bitmapOn, bitmapPressed, bitmapDisabled})
        window->addView(v);
    bitmapPressed->setFlag(UCheckBoxBase::kPressedLook, true);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();

    // The tick: for the box (0, 3, 13, 16) shrunk by 3, three polylines from
    // (10, 5 + i) to (5, 10 + i) to (3, 8 + i), each line leaving out its end
    // (the corner pixel at the start is the device's diagonal rule to decide).
    const int32_t tickPixels[][2] = {{9, 6}, {8, 7}, {7, 8}, {6, 9}, {5, 10}, {4, 9}};
    for (int32_t i = 0; i < 3; ++i)
        for (const auto& p : tickPixels) {
            EXPECT_EQ(at(px, p[0], p[1] + i), kFieldFore) << p[0] << "," << p[1] + i;
            // The unticked box is the same control 20 pixels lower, so the same places must not
            // have the tick's colour there.
            EXPECT_NE(at(px, p[0], 20 + p[1] + i), kFieldFore) << "off: no tick at " << p[0] << "," << p[1] + i;
        }
    // The lowest line ends at (3, 10) and leaves that pixel out, so (3, 11) shows the field
    // colour.
    EXPECT_EQ(at(px, 3, 11), kFieldBack) << "inside the box, off the tick";
    EXPECT_EQ(at(px, 3, 31), kFieldBack);
    // The title at x = box width + 5.
    const URect title = boxOfOthers(px, URect(13, 0, 100, 20), kBack);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_FALSE(boxOf(px, title, kLabel).isEmpty());
    EXPECT_GE(title.left, 18);
    EXPECT_LE(title.left, 19);

    // The cross: both diagonals through the middle of the shrunk box.
    EXPECT_EQ(at(px, 120 + 6, 9), kFieldFore);
    EXPECT_EQ(at(px, 120 + 4, 7), kFieldFore);
    EXPECT_EQ(at(px, 120 + 8, 7), kFieldFore);

    // Radio buttons: the dot in the field's text colour when on, the field colour when off.
    EXPECT_EQ(at(px, 6, 59), kFieldFore);
    EXPECT_EQ(at(px, 126, 59), kFieldBack);

    // Bitmap check boxes: 16-pixel frames at y = (20 - 16) / 2: 3 on, 4 on and pressed, 5 disabled.
    EXPECT_TRUE(filled(px, URect(0, 82, 16, 98), kFrames[3]));
    EXPECT_TRUE(filled(px, URect(40, 82, 56, 98), kFrames[4]));
    EXPECT_TRUE(filled(px, URect(80, 82, 96, 98), kFrames[5]));
    // One row above the frame, inside the control's bounds, the window background remains.
    EXPECT_EQ(at(px, 8, 81), kBack);

    on->release();
    off->release();
    disabled->release();
    frames->release();
}


TEST_F(SwitchScreens, StateTextSwitchesWriteTheTextOfTheirState)
{
    constexpr uint32_t kActive = 0x600060;
    UDIBitmap* frames = strip(60, 24, 4);
    auto* value = new UIntValue(0, 1);
    value->setImmediateNotify(true);
    auto* shows = new UStateTextSwitch(URect(0, 0, 0, 0), frames, "Off", "On", value, USwitchBase::kOnOff);
    // Differs from the first switch only by the rollover bit, so a missing text can only come from
    // that bit.
    auto* silent = new UStateTextSwitch(URect(80, 0, 0, 0), frames, "Off", "On", value,
                                        USwitchBase::kOnOff | USwitchBase::kRollover);
    for (UStateTextSwitch* s : {shows, silent})
        s->getActiveFont().setColor(rgb(kActive));
    window->addView(shows);
    window->addView(silent);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    // Up to 8 per channel is allowed for antialiased letters. That is far less than the distance
    // 0x60 between black and the active colour, so one text cannot pass for the other.
    EXPECT_FALSE(boxOf(px, URect(0, 0, 60, 24), 0x000000, 8).isEmpty()) << "off: the inactive text";
    EXPECT_TRUE(boxOf(px, URect(0, 0, 60, 24), kActive, 8).isEmpty());
    EXPECT_EQ(boxOfOthers(px, URect(80, 0, 140, 16), kFrames[0]), URect()) << "an option bit: no text";

    value->setValue(1);
    // No redraw() is needed: the value notifies at once and the switch repaints itself.
    px = shown();
    EXPECT_FALSE(boxOf(px, URect(0, 0, 60, 24), kActive, 8).isEmpty()) << "on: the active text";
    EXPECT_TRUE(boxOf(px, URect(0, 0, 60, 24), 0x000000, 8).isEmpty());
    value->release();
    frames->release();
}

TEST_F(SwitchScreens, AnOwnTitleFontKeepsItsColourUntilTheValueIsDisabled)
{
    constexpr uint32_t kRed = 0xFF0000;
    auto* value = new UIntValue(0, 1);
    value->setImmediateNotify(true);
    auto* box = new UCustomCheckBox(URect(0, 0, 100, 20), value, "Solo");
    UFont font(UScheme::getDefault()->getFont(1));
    // The colour is set on the local font before setFont hands it to the box.
    font.setColor(rgb(kRed));
    box->setFont(font);
    EXPECT_TRUE(box->hasOwnFont());
    window->addView(box);
    ASSERT_TRUE(window->show());
    std::vector<uint32_t> px = shown();
    // The title begins at 13 + 5 = 18, so the box and its tick stay outside the search.
    const URect titleArea(18, 0, 100, 20);
    EXPECT_FALSE(boxOf(px, titleArea, kRed).isEmpty());
    value->setEnabled(false);
    // The enabled state is set first and then announced, so the box finds the value disabled when
    // it reacts.
    value->changed();
    px = shown();
    // This entry is not set by ScreenScheme, so the expected colour is read from the scheme
    // instead of being written as a constant. The mask drops the top byte to match the pixels from
    // shown().
    const uint32_t inactive = uint32_t(UScheme::getDefault()->getColor(21).getRGB()) & 0xFFFFFF;
    // Once the value is disabled, the inactive colour wins over the font's own; no pixel of pure
    // red may remain.
    EXPECT_TRUE(boxOf(px, titleArea, kRed).isEmpty());
    EXPECT_FALSE(boxOf(px, titleArea, inactive).isEmpty()) << "labelcolorinactive";
    value->release();
}

} // namespace switchscreen
