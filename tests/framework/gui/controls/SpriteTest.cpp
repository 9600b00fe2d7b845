// The drag sprite over a patterned view, read back from X: while shown, only
// its rectangle differs from the view; after it goes, every pixel is the
// view's again, whichever way it moved and with either move method.

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/gui/controls/PictureTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/USprite.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace spritetest {

// paintSprite() paints with this number and firstWrongPixel() compares against it once the top
// byte is masked off, so it has to fit in 24 bits.
constexpr uint32_t kSpriteColor = 0xE01020;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

using picturetest::PatternView;

// Kept at namespace level because the sprite takes paintSprite() as a plain function pointer,
// which can carry no state. SetUp() zeroes it for each test.
int32_t drawCount = 0;

// Fills whatever rectangle the sprite reports at the time of the call, so the same function serves
// every position along a path.
void paintSprite(UDrawPort& port, USprite& sprite)
{
    ++drawCount;
    port.setBrush(UBrush(rgb(kSpriteColor)));
    port.fillRect(sprite.getRect());
}

class Sprites : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        window = new UWindow(URect(40, 40, 300, 240), 0, FString("sprites"));
        view = new PatternView(URect(10, 10, 210, 160));
        window->addView(view);
        window->show();
        pump();
        UPoint origin;
        view->localToWindow(origin);
        // The area is 200 by 150, the size of the view (210 - 10 by 160 - 10), and starts at the
        // view's origin. Pixel (x, y) of a screenshot is therefore point (x, y) of the view.
        area = platform::IRect{origin.x, origin.y, origin.x + 200, origin.y + 150};
        // This reference has to be taken before a test shows a sprite, since every later
        // comparison relies on it holding the bare pattern.
        original = shown();
        drawCount = 0;
    }
    void TearDown() override
    {
        window->close();
        pump();
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    platform::Bitmap shown()
    {
        return xscreenshot::shown(window->getHandle(), area, [this] { pump(); });
    }
    // The first pixel that is not what it should be: the sprite's colour
    // inside the rectangle, the view's own outside it.
    std::string firstWrongPixel(const URect& sprite, bool spriteShown)
    {
        // The loops visit only pixels of the view, so parts of the sprite's rectangle beyond its
        // edges are not checked. An empty string means that all pixels matched; otherwise the
        // result reads like "35,20".
        const platform::Bitmap now = shown();
        for (int32_t y = 0; y < now.height(); ++y)
            for (int32_t x = 0; x < now.width(); ++x) {
                const bool inside = spriteShown && sprite.contains(UPoint(x, y));
                const uint32_t want = inside ? kSpriteColor : original.at(x, y) & 0xFFFFFF;
                if ((now.at(x, y) & 0xFFFFFF) != want)
                    return std::to_string(x) + "," + std::to_string(y);
            }
        return "";
    }

    UWindow* window = nullptr;
    PatternView* view = nullptr;
    platform::IRect area{};
    platform::Bitmap original;
};

TEST_F(Sprites, EveryMoveLeavesTheViewAsItWasAndHidingRestoresItExactly)
{
    // Overlapping steps in every direction, a touching one and a jump away.
    const UPoint path[] = {{35, 33}, {28, 35}, {32, 29}, {29, 26}, {29, 26}, {69, 26},
                           {69, 56}, {150, 120}, {-10, -5}, {195, 145}, {40, 40}};
    // Both passes compare with the same original, so the second also depends on the first having
    // restored the view.
    for (int32_t flags : {0, USprite::kTwoBitmaps}) {
        auto* sprite = new USprite(window, URect(20, 20, 60, 50), flags, &paintSprite, UPoint(30, 30));
        {
            UDrawPort port(view);
            sprite->show(port, sprite->getRect());
        }
        EXPECT_EQ("", firstWrongPixel(sprite->getRect(), true)) << "flags " << flags;
        // Going from (29, 26) to (69, 26) is 40 across, the sprite's width, and on to (69, 56) is
        // 30 down, its height: old and new places share an edge without overlapping. The repeated
        // (29, 26) is a move by nothing.
        for (const UPoint& p : path) {
            {
                UDrawPort port(view);
                sprite->moveTo(port, p);
            }
            EXPECT_EQ("", firstWrongPixel(sprite->getRect(), true)) << "flags " << flags << " at " << p.x << "," << p.y;
        }
        {
            UDrawPort port(view);
            sprite->hide(port);
        }
        EXPECT_TRUE(shown() == original) << "flags " << flags;
        sprite->release();
    }
}

TEST_F(Sprites, TheSamePointDrawsNothingAndHidingTwiceRestoresOnce)
{
    USprite sprite(window, URect(20, 20, 60, 50), 0, &paintSprite, UPoint(30, 30));
    {
        UDrawPort port(view);
        sprite.show(port, sprite.getRect());
        sprite.moveTo(port, UPoint(40, 40));
        // Read after the first move to (40, 40), so the number of paints that show() and a real
        // move need does not matter; the repeated point must add none.
        const int32_t draws = drawCount;
        sprite.moveTo(port, UPoint(40, 40));
        EXPECT_EQ(draws, drawCount);
        sprite.hide(port);
        // What is drawn after the sprite went stays through a second hide.
        port.setBrush(UBrush(rgb(0x000000)));
        port.fillRect(URect(0, 0, 200, 150));
        sprite.hide(port);
    }
    const platform::Bitmap now = shown();
    // (35, 35) lies in the starting rectangle, 20 to 60 by 20 to 50, and in the same rectangle
    // moved by (10, 10). A second restore at the sprite's last place would replace the black here.
    EXPECT_EQ(0u, now.at(35, 35) & 0xFFFFFF);
}

TEST_F(Sprites, WithoutADrawFunctionTheBackgroundStillComesBack)
{
    USprite sprite(window, URect(20, 20, 60, 50), 0, nullptr, UPoint(30, 30));
    {
        UDrawPort port(view);
        sprite.show(port, sprite.getRect());
        port.setBrush(UBrush(rgb(0x000000)));
        // The test paints in the sprite's place, since there is no function to do it.
        port.fillRect(sprite.getRect());
    }
    // Shows that the black really reached the window; without this check the final comparison
    // could pass with nothing to restore.
    EXPECT_EQ(0u, shown().at(35, 35) & 0xFFFFFF);
    {
        UDrawPort port(view);
        sprite.hide(port);
    }
    EXPECT_TRUE(shown() == original);
}

TEST_F(Sprites, OutsideTheClipNothingIsSavedOrDrawn)
{
    // The view is 200 wide and this rectangle starts at x = 300, so no part of it can be visible.
    USprite sprite(window, URect(300, 20, 340, 50), 0, &paintSprite, UPoint(310, 30));
    {
        UDrawPort port(view);
        sprite.show(port, sprite.getRect());
        EXPECT_EQ(0, drawCount);
        sprite.hide(port);
    }
    EXPECT_TRUE(shown() == original);
}

} // namespace spritetest
