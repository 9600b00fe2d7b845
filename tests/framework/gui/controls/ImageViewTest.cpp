// Image views as X shows them, each kind against the picture its rule gives:
// natural size at the corner, stretched and fitted, repeated in rows and
// columns, cut at margins with the centre filled or open, and a film strip
// stepping on the virtual clock. Then the bitmap list, the factory and the
// mouse listener.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace imageviewtest {

constexpr uint32_t kBack = 0x203040;
// Nine region colours (row by row); none is the default transparent key.
constexpr uint32_t kRegion[9] = {0xE01010, 0x10E010, 0x1010E0, 0xE0E010, 0x10E0E0,
                                 0x808080, 0xF08000, 0x0080F0, 0x80F000};

// Calls colour with each pixel's position and the bitmap's size, and forces the alpha byte to
// opaque. The caller owns the one reference of the result and must release it.
UBitmap* makeBitmap(int32_t w, int32_t h, uint32_t (*colour)(int32_t, int32_t, int32_t, int32_t))
{
    platform::Bitmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.at(x, y) = 0xFF000000u | colour(x, y, w, h);
    return new UBitmap(std::move(p));
}

// Every pixel its own colour, so a shifted or scaled copy shows.
uint32_t gradient(int32_t x, int32_t y, int32_t, int32_t) { return uint32_t(x * 20 + 10) << 16 | uint32_t(y * 30 + 10) << 8 | 0x40; }
// Four quadrants.
uint32_t quadrants(int32_t x, int32_t y, int32_t w, int32_t h) { return kRegion[(y * 2 / h) * 3 + x * 2 / w]; }
// Nine regions of a third each.
uint32_t ninths(int32_t x, int32_t y, int32_t w, int32_t h) { return kRegion[(y * 3 / h) * 3 + x * 3 / w]; }

// Opens a window of W by H pixels with a known background, so that a rule can state each pixel of
// an area, including those an image must leave alone.
class ImageViews : public controllertest::ControllerFixture
{
protected:
    static constexpr int32_t W = 240, H = 120;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        window = new UWindow(URect(30, 30, 30 + W, 30 + H), 0, FString("images"));
        UColor back;
        back.setRGB(int32_t(kBack));
        window->setBackgroundColor(UBrush(back));
    }
    // Closing the window and pumping come before the base class takes the controller down. Images
    // still in the window go with it, so most tests do not release them.
    void TearDown() override
    {
        window->close();
        pump();
        ControllerFixture::TearDown();
    }
    platform::Bitmap shown()
    {
        return xscreenshot::shown(window->getHandle(), {0, 0, W, H}, [this] { pump(); });
    }
    // Compares the area of the screen with the picture the rule gives (in
    // area coordinates); the first difference is reported.
    template <typename Rule>
    ::testing::AssertionResult matches(const platform::Bitmap& px, const URect& area, Rule rule)
    {
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x) {
                // The rule counts from the area's corner while the screenshot counts from the
                // window's; the mask drops the alpha byte, which the rules do not give.
                const uint32_t want = rule(x - area.left, y - area.top), got = px.at(x, y) & 0xFFFFFF;
                if (want != got) {
                    std::ostringstream s;
                    // std::hex stays in force once set, so it comes after the coordinates: those
                    // print in decimal, the colours in hex.
                    s << "at " << x << "," << y << std::hex << ": X shows " << got << ", the rule gives " << want;
                    return ::testing::AssertionFailure() << s.str();
                }
            }
        return ::testing::AssertionSuccess();
    }

    UWindow* window = nullptr;
};

TEST_F(ImageViews, EachKindShowsItsPictureAsTheRulesGive)
{
    UBitmap* grad = makeBitmap(10, 6, gradient);
    UBitmap* quads = makeBitmap(20, 12, quadrants);
    UBitmap* nine = makeBitmap(9, 9, ninths);

    // Natural size: an empty rectangle takes the bitmap's size; a larger view
    // shows the bitmap at its corner and the background beside it.
    UImage* natural = new UImage(URect(2, 2, 2, 2), grad);
    UImage* larger = new UImage(URect(16, 2, 30, 12), grad);
    // Stretched to twice the size, and fitted into a narrow view (scaled to
    // 10 x 6, centred vertically) and a roomy one (centred at its own size).
    UScaledImage* stretched = new UScaledImage(URect(34, 2, 74, 26), quads, 0);
    // 20 x 12 into 10 x 30: the width allows half size, giving 10 x 6, and the space left over
    // puts the top at (30 - 6) / 2 = 12.
    UScaledImage* squeezed = new UScaledImage(URect(78, 2, 88, 32), quads, UScaledImage::kFitted);
    // 40 x 30 has room for the full 20 x 12, which is not enlarged; its corner is at (40 - 20) / 2
    // = 10 and (30 - 12) / 2 = 9.
    UScaledImage* roomy = new UScaledImage(URect(92, 2, 132, 32), quads, UScaledImage::kFitted);
    // Repeated in both directions, in rows only, in columns only.
    URepeatedImage* both = new URepeatedImage(URect(2, 40, 27, 55), grad, 6);
    // Option 2 repeats along x and 4 along y; the 6 above is both. The 25 x 15 views hold two and
    // a half copies each way, so a copy cut off at the edge is checked as well.
    URepeatedImage* rows = new URepeatedImage(URect(32, 40, 57, 55), grad, 2);
    URepeatedImage* columns = new URepeatedImage(URect(62, 40, 77, 55), grad, 4);
    // Cut at margins of 3: corners as they are, edges repeated, the centre
    // repeated or left open.
    UTiledMarginImage* margin = new UTiledMarginImage(URect(2, 70, 17, 82), nine, 0, 3);
    UTiledBorderImage* border = new UTiledBorderImage(URect(22, 70, 37, 82), nine, 0, 3);
    // The window takes over each view, while the three bitmaps remain the test's to release at the
    // end.
    for (UView* v : std::vector<UView*>{natural, larger, stretched, squeezed, roomy, both, rows, columns, margin, border})
        window->addView(v);
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shown();

    // The empty rectangle kept its corner (2, 2) and grew by the bitmap's 10 x 6.
    EXPECT_EQ(natural->getSize(), URect(2, 2, 12, 8));
    // Rules for the images call the same colour functions that filled the bitmaps, with the
    // bitmap's size and not the view's.
    auto g = [](int32_t x, int32_t y) { return gradient(x, y, 10, 6); };
    // The quadrants use entries 0, 1, 3 and 4 of the region table, as its rows are three long:
    // pixel (10, 6) gives 1 * 3 + 1 = 4.
    auto q = [](int32_t x, int32_t y) { return quadrants(x, y, 20, 12); };
    EXPECT_TRUE(matches(px, URect(2, 2, 12, 8), g)) << "natural";
    EXPECT_TRUE(matches(px, URect(16, 2, 30, 12),
                        [&](int32_t x, int32_t y) { return x < 10 && y < 6 ? g(x, y) : kBack; }))
        << "at the corner of a larger view";
    // The view is 40 x 24, twice the bitmap each way, so each bitmap pixel covers a 2 x 2 block:
    // view pixels (20, 12) and (21, 13) both come from (10, 6).
    EXPECT_TRUE(matches(px, URect(34, 2, 74, 26), [&](int32_t x, int32_t y) { return q(x / 2, y / 2); }))
        << "stretched";
    EXPECT_TRUE(matches(px, URect(78, 2, 88, 32), [&](int32_t x, int32_t y) {
        // At half size each shown pixel stands for two bitmap pixels each way: (5, 15) comes from
        // (10, 6). Rows 0 to 11 and 18 to 29 must stay background.
        return y >= 12 && y < 18 ? q(x * 2, (y - 12) * 2) : kBack;
    })) << "fitted by scaling";
    EXPECT_TRUE(matches(px, URect(92, 2, 132, 32), [&](int32_t x, int32_t y) {
        return x >= 10 && x < 30 && y >= 9 && y < 21 ? q(x - 10, y - 9) : kBack;
    })) << "fitted at its size";
    EXPECT_TRUE(matches(px, URect(2, 40, 27, 55), [&](int32_t x, int32_t y) { return g(x % 10, y % 6); }))
        << "rows and columns";
    EXPECT_TRUE(matches(px, URect(32, 40, 57, 55), [&](int32_t x, int32_t y) { return y < 6 ? g(x % 10, y) : kBack; }))
        << "one row";
    EXPECT_TRUE(matches(px, URect(62, 40, 77, 55), [&](int32_t x, int32_t y) { return x < 10 ? g(x, y % 6) : kBack; }))
        << "one column";
    // 15 x 12 from a 9 x 9 bitmap cut at 3: corners at 0 and 12 (x), 0 and 9
    // (y); edges and centre repeat their 3-pixel pieces.
    const auto cut = [&](int32_t x, int32_t y, bool centre) -> uint32_t {
        // Column and row number 0, 1 and 2 mean first corner, middle and last corner. View pixel
        // (7, 5) gives column 1 and row 1, the centre; (13, 5) gives column 2 and row 1, the right
        // edge, which is region 5.
        const int32_t col = x < 3 ? 0 : x >= 12 ? 2 : 1, row = y < 3 ? 0 : y >= 9 ? 2 : 1;
        if (col == 1 && row == 1 && !centre)
            return kBack;
        return kRegion[row * 3 + col];
    };
    EXPECT_TRUE(matches(px, URect(2, 70, 17, 82), [&](int32_t x, int32_t y) { return cut(x, y, true); })) << "margin";
    EXPECT_TRUE(matches(px, URect(22, 70, 37, 82), [&](int32_t x, int32_t y) { return cut(x, y, false); }))
        << "border";

    // Resizing a stretched image redraws all of it at the new scale.
    stretched->setSize(URect(34, 2, 54, 14), true);
    const platform::Bitmap after = shown();
    EXPECT_TRUE(matches(after, URect(34, 2, 54, 14), q)) << "stretched after resizing";
    EXPECT_TRUE(matches(after, URect(34, 14, 74, 26), [](int32_t, int32_t) { return kBack; }));

    // Widening the cut images moves their right corners: all of them redraws.
    margin->setSize(URect(2, 70, 20, 82), true);
    border->setSize(URect(22, 70, 40, 82), true);
    const auto wider = [&](int32_t x, int32_t y, bool centre) -> uint32_t {
        const int32_t col = x < 3 ? 0 : x >= 15 ? 2 : 1, row = y < 3 ? 0 : y >= 9 ? 2 : 1;
        return col == 1 && row == 1 && !centre ? kBack : kRegion[row * 3 + col];
    };
    const platform::Bitmap widened = shown();
    EXPECT_TRUE(matches(widened, URect(2, 70, 20, 82), [&](int32_t x, int32_t y) { return wider(x, y, true); }));
    EXPECT_TRUE(matches(widened, URect(22, 70, 40, 82), [&](int32_t x, int32_t y) { return wider(x, y, false); }));

    // These are the test's own references; the images in the window still hold theirs.
    grad->release();
    quads->release();
    nine->release();
}

TEST_F(ImageViews, AnAnimatedImagePlaysItsFilmStripAndStopsWhenHidden)
{
    // Three frames of 6 rows stacked in one 10 x 18 bitmap, each in a single colour: rows 0 to 5
    // are frame 0, 6 to 11 frame 1 and 12 to 17 frame 2.
    UBitmap* frames = makeBitmap(10, 18, [](int32_t, int32_t y, int32_t, int32_t) { return kRegion[y / 6]; });
    auto* strip = new UFilmStrip(frames, 3, UFilmStrip::kStacked, 40, 0);
    UImage* made = createImageView(URect(4, 4, 14, 10), strip, 8);
    // The class name is checked first because the cast that follows does not check.
    ASSERT_TRUE(made && made->isTypeOf("UAnimatedImage"));
    auto* animated = static_cast<UAnimatedImage*>(made);
    ASSERT_TRUE(animated->getAnimation());
    EXPECT_TRUE(animated->isAutoStart());
    // The mode is in the low four bits of the animation's flags, so the rest is masked off.
    EXPECT_EQ(animated->getAnimation()->getFlags() & 0xF, 1) << "the factory's mode";
    window->addView(animated);
    ASSERT_TRUE(window->show());
    pump();
    EXPECT_TRUE(animated->getAnimation()->isRunning()) << "auto-start when attached and visible";
    // Finds the frame by its colour at one pixel: window (8, 7) is (4, 3) in the view, well
    // inside. With no match it returns -1, which the trace shows as '/', the character before '0'.
    const auto frameShown = [&] {
        const uint32_t c = xscreenshot::pixel(window->getHandle(), 8, 7, [this] { pump(); });
        for (int32_t f = 0; f < 3; ++f)
            if (c == kRegion[f])
                return f;
        return -1;
    };
    // One frame per period; mode 1 repeats.
    std::string trace;
    for (int32_t i = 0; i < 5; ++i) {
        // The clock moves only when told to, and the pump after it lets the due step run; the
        // trace does not depend on how fast the test runs.
        platform::advanceClock(40);
        pump();
        trace += char('0' + frameShown());
    }
    // The first period shows frame 0, so five periods reach frame 2 and then wrap round to 0 and
    // 1.
    EXPECT_EQ(trace, "01201");

    animated->hide();
    EXPECT_FALSE(animated->getAnimation()->isRunning());
    // Turned off while hidden, so that the next show() finds it off; an animation already running
    // would prove nothing.
    animated->setAutoStart(false);
    animated->show();
    EXPECT_FALSE(animated->getAnimation()->isRunning()) << "no restart without auto-start";
    animated->setAutoStart(true);
    animated->hide();
    animated->show();
    EXPECT_TRUE(animated->getAnimation()->isRunning());

    // A trigger value starts and stops it.
    auto* trigger = new UIntValue(0, 1);
    // The value tells its dependents within setValue(), so isRunning() can be checked right after
    // it without a pump.
    trigger->setImmediateNotify(true);
    animated->setTriggerValue(trigger);
    window->removeView(animated);
    EXPECT_FALSE(animated->getAnimation()->isRunning()) << "removed: stopped";
    // With auto-start off, attaching does not start the animation, and a start seen below can only
    // come from the trigger.
    animated->setAutoStart(false);
    window->addView(animated);
    EXPECT_FALSE(animated->getAnimation()->isRunning());
    trigger->setValue(1);
    EXPECT_TRUE(animated->getAnimation()->isRunning()) << "the trigger turned on";
    trigger->setValue(0);
    EXPECT_FALSE(animated->getAnimation()->isRunning()) << "the trigger turned off";
    window->removeView(animated);
    // The value does change here, from 0 to 1, so an image that was still a dependent would be
    // told and would start.
    trigger->setValue(1);
    EXPECT_FALSE(animated->getAnimation()->isRunning()) << "no longer a dependent once removed";
    // removeView() gave the image's reference back, so the test must release it.
    animated->release();
    trigger->release();
    strip->release();
    frames->release();
}

TEST_F(ImageViews, AnAnimatedImageOverAPlainBitmapDrawsLikeAnImage)
{
    UBitmap* grad = makeBitmap(10, 6, gradient);
    // The bitmap is no film strip, so there is nothing to animate even though auto-start is asked
    // for.
    auto* plain = new UAnimatedImage(URect(0, 0, 0, 0), grad, UAnimatedImage::kAutoStart, nullptr, 1);
    EXPECT_FALSE(plain->getAnimation());
    window->addView(plain);
    ASSERT_TRUE(window->show());
    // Hiding and showing pass through the stop and start steps, which must cope with having no
    // animation.
    plain->hide();
    plain->show();
    EXPECT_TRUE(matches(shown(), URect(0, 0, 10, 6), [](int32_t x, int32_t y) { return gradient(x, y, 10, 6); }));
    grad->release();
}

TEST_F(ImageViews, TheBitmapListSelectsReplacesAndAppends)
{
    // Only sizes, pointers and reference counts are compared in this test, never the pixels.
    UBitmap* a = makeBitmap(32, 16, gradient);
    UBitmap* b = makeBitmap(8, 8, quadrants);
    auto* image = new UImage(URect(10, 20, 10, 20), a);
    EXPECT_EQ(image->getSize(), URect(10, 20, 42, 36));
    EXPECT_EQ(image->getCurrentBitmap(), a);

    image->addBitmap(b);
    EXPECT_EQ(image->countBitmaps(), 2);
    EXPECT_EQ(image->getCurrentBitmap(), a) << "appending keeps the current bitmap";
    EXPECT_TRUE(image->selectBitmap(1));
    EXPECT_EQ(image->getCurrentBitmap(), b);
    // An index past the end is accepted and returns true; it leaves the image with no current
    // bitmap until a valid one is selected.
    EXPECT_TRUE(image->selectBitmap(5));
    EXPECT_EQ(image->getCurrentBitmap(), nullptr) << "beyond the list: nothing";
    EXPECT_FALSE(image->drawFrame(URect(0, 0, 32, 16))) << "nothing to draw";

    // setBitmap replaces the current one: with none current, it only appends.
    image->selectBitmap(0);
    image->setBitmap(b);
    EXPECT_EQ(image->countBitmaps(), 2) << "the old current bitmap left the list";
    // Bitmap a left entry 0, the old b moved up and the new b was added behind it. The same bitmap
    // may stand in the list twice.
    EXPECT_EQ(image->getBitmapAt(0), b);
    EXPECT_EQ(image->getBitmapAt(1), b);
    EXPECT_EQ(image->getCurrentBitmap(), b);
    image->release();

    // The current bitmap given again, with the image holding the only reference.
    UBitmap* own = makeBitmap(4, 4, gradient);
    auto* again = new UImage(URect(0, 0, 0, 0), own);
    // From here the image holds the only reference, so setBitmap() must take the new one before it
    // drops the old one, or the bitmap would be destroyed in between.
    own->release();
    again->setBitmap(own);
    EXPECT_EQ(again->getCurrentBitmap(), own);
    EXPECT_EQ(own->getRefCount(), 1);
    again->release();

    auto* single = new UImage(URect(0, 0, 0, 0), a);
    // Null removes the current bitmap and adds nothing, so the list ends up empty.
    single->setBitmap(nullptr);
    EXPECT_EQ(single->countBitmaps(), 0);
    EXPECT_EQ(single->getCurrentBitmap(), nullptr);
    // A copy shares the bitmaps with references of its own.
    single->addBitmap(b);
    auto* copy = static_cast<UImage*>(single->clone());
    single->release();
    EXPECT_EQ(copy->getCurrentBitmap(), b);
    // One reference is the test's and one the copy's; the original gave its own back when it went.
    EXPECT_EQ(b->getRefCount(), 2);
    copy->release();
    // Back to the test's own reference: the list kept none for a bitmap that was replaced or whose
    // image is gone.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
    a->release();
    b->release();
}

TEST_F(ImageViews, ResourceBitmapsFillTheListWithoutFittingTheSize)
{
    // Resources 7 and 8: the same 4 x 3 tile as PNG and BMP.
    UImage* image = UImage::UImageFromResources(URect(2, 2, 22, 12), 7, 2, nullptr);
    ASSERT_TRUE(image);
    // The view keeps its 20 x 10 although the tile is 4 x 3; bitmaps from resources do not set the
    // size.
    EXPECT_EQ(image->getSize(), URect(2, 2, 22, 12));
    EXPECT_EQ(image->countBitmaps(), 2);
    ASSERT_EQ(image->getCurrentBitmap(), image->getBitmapAt(0));
    EXPECT_EQ(image->getCurrentBitmap()->getWidth(), 4);
    // A count of zero is allowed and gives an image with an empty list, not a null pointer.
    UImage* none = UImage::UImageFromResources(URect(30, 2, 40, 12), 7, 0, nullptr);
    EXPECT_EQ(none->countBitmaps(), 0);
    none->addResourceBitmap(8, nullptr);
    EXPECT_EQ(none->getCurrentBitmap(), none->getBitmapAt(0)) << "the first entry is selected";
    window->addView(image);
    window->addView(none);
    ASSERT_TRUE(window->show());
    // The tile's first two rows. The areas compared are two rows high as well, so y stays within
    // the table.
    const uint32_t tile[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF}, {0xFFFFFF, 0x000000, 0x808080, 0x102030}};
    const auto tileOrBack = [&](int32_t x, int32_t y) { return x < 4 && y < 2 ? tile[y][x] : kBack; };
    platform::Bitmap px = shown();
    EXPECT_TRUE(matches(px, URect(2, 2, 22, 4), tileOrBack));
    EXPECT_TRUE(matches(px, URect(30, 2, 40, 4), tileOrBack));
    // Entry 1 is the BMP form of the tile. It must look the same as the PNG, and shown() pumps so
    // that the new choice is drawn first.
    image->selectBitmap(1);
    EXPECT_TRUE(matches(shown(), URect(2, 2, 22, 4), tileOrBack));
}

TEST_F(ImageViews, TheFactoryChoosesTheKindByTheLowByte)
{
    UBitmap* bmp = makeBitmap(40, 40, quadrants);
    // Only the low byte of options picks the kind. 0x101 has low byte 1, a scaled image, and
    // passes the rest, 0x100, on as its mode; 0x1FF has low byte 0xFF, which names no kind and
    // gives a plain image.
    struct Case
    {
        int32_t options;
        const char* kind;
    } cases[] = {{0, "UImage"},          {3, "UImage"},          {0x101, "UScaledImage"}, {2, "URepeatedImage"},
                 {4, "URepeatedImage"},  {6, "URepeatedImage"},  {8, "UAnimatedImage"},   {32, "UTiledMarginImage"},
                 {64, "UTiledBorderImage"}, {0x1FF, "UImage"}};
    for (const Case& c : cases) {
        UImage* view = createImageView(URect(0, 0, 0, 0), bmp, c.options);
        ASSERT_TRUE(view);
        EXPECT_STREQ(view->getClassName(), c.kind) << c.options;
        EXPECT_TRUE(view->isTypeOf("UImage"));
        // dynamic_cast gives null for the other kinds, so each of these checks runs only for its
        // own class.
        if (auto* scaled = dynamic_cast<UScaledImage*>(view))
            EXPECT_EQ(scaled->getMode(), UScaledImage::kFitted) << "the low byte cleared";
        // Unlike the scaled image, a repeated one gets the options as its mode: 2, 4 or 6 as in
        // the table.
        if (auto* repeated = dynamic_cast<URepeatedImage*>(view))
            EXPECT_EQ(repeated->getMode(), c.options);
        // The options carry no margins, so the factory supplies 18 for each side.
        if (auto* tiled = dynamic_cast<UTiledMarginImage*>(view))
            EXPECT_EQ(tiled->getMargins(), URect(18, 18, 18, 18));
        if (auto* tiled = dynamic_cast<UTiledBorderImage*>(view))
            EXPECT_EQ(tiled->getMargins(), URect(18, 18, 18, 18));
        UView* copy = static_cast<UView*>(view->clone());
        EXPECT_STREQ(copy->getClassName(), c.kind) << "a clone is of the same class";
        copy->release();
        view->release();
    }
    // Ten views and ten clones have come and gone; a count above 1 would mean that one of them
    // kept its reference.
    EXPECT_EQ(bmp->getRefCount(), 1);
    bmp->release();
}

// Writes each message as its name and point, such as "MouseDown(3,4);", so a single string shows
// both what arrived and in which order.
class Listener : public CmObject
{
public:
    int32_t notify(FMessage& m) override
    {
        // A missing attribute gives null and the point is then written as -1,-1.
        auto* where = dynamic_cast<UPoint*>(m.getObjectAttribute("Where"));
        std::ostringstream s;
        s << m.getName() << "(" << (where ? where->x : -1) << "," << (where ? where->y : -1) << ")"
          << (m.getObjectAttribute("View") == view ? "" : "?") << ";";
        trace += s.str();
        return 1;
    }
    // Borrowed, and used only for comparing pointers.
    CmObject* view = nullptr;
    std::string trace;
};

TEST_F(ImageViews, AListenerHearsPressesReleasesAndMoves)
{
    UBitmap* bmp = makeBitmap(20, 20, quadrants);
    auto* image = new UImage(URect(0, 0, 0, 0), bmp);
    // Lives on the stack, so both images that are given it are released before the test returns.
    Listener listener;
    listener.view = image;
    EXPECT_FALSE(image->onMouseEnter(UPoint(1, 1))) << "without a listener";
    EXPECT_FALSE(image->onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(listener.trace.empty());
    image->setMouseListener(&listener);
    // Entering is taken once there is a listener but is not passed on: the trace below begins with
    // MouseDown.
    EXPECT_TRUE(image->onMouseEnter(UPoint(1, 1)));
    // The listener answers 1, yet the return value stays false: it hears the press without taking
    // it from the view's usual handling.
    EXPECT_FALSE(image->onMouseDown(UPoint(3, 4))) << "handled as a view does";
    EXPECT_FALSE(image->onMouseMove(UPoint(5, 6)));
    image->onMouseUp(UPoint(7, 8));
    EXPECT_EQ(listener.trace, "MouseDown(3,4);MouseMove(5,6);MouseUp(7,8);");

    // The animation's end reaches the listener through an animated image.
    auto* animated = new UAnimatedImage(URect(0, 0, 0, 0), bmp, 0, nullptr, 1);
    animated->setMouseListener(&listener);
    listener.trace.clear();
    FMessage done("AnimationDone");
    EXPECT_EQ(animated->notify(done), 1);
    FMessage other("Other");
    EXPECT_EQ(animated->notify(other), 0);
    // The message carries neither a point nor a view, hence the -1,-1 and the '?'. "Other" was
    // refused with 0 and never reached the listener.
    EXPECT_EQ(listener.trace, "AnimationDone(-1,-1)?;");
    animated->release();
    image->release();
    bmp->release();
}

} // namespace imageviewtest
