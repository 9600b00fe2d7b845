/*
 * Draws trees of coloured views into a bitmap in memory and reads pixels back to check order,
 * clipping, coordinates and double buffering; other tests follow presses, focus and size changes
 * through such trees. TestWindow is the top and supplies the device: getPort hands out the screen
 * unless another device was put in place through setOwnDevice. Patch gives each view one colour
 * and a count of the presses it took. A port finishes its work when it leaves its scope, so pixels
 * and the clip are checked after that.
 */
#include <gtest/gtest.h>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UView.h"

namespace {

// The top of a tree: draws into its own backing store through a screen and
// records what is invalidated.
class TestWindow : public UView, public UDrawDeviceOwner
{
public:
    platform::Bitmap store;
    // Declared after store, because members are built in this order and the context takes the
    // bitmap's address.
    platform::DeviceContext context;
    UScreen* screen;
    std::vector<URect> invalid;
    UDrawDevice* own = nullptr;

    explicit TestWindow(int32_t w = 100, int32_t h = 80)
        : UView(URect(0, 0, w, h), FString("window")), store(w, h), context(&store)
    {
        screen = new UScreen(this, &context);
        // Whatever building the screen has set, the window starts without a device of its own, so
        // getPort gives out the screen.
        own = nullptr;
    }
    ~TestWindow() override { screen->release(); }
    UView* getWindowView() override { return this; }
    bool isVisible() override { return flags & kVisible; }
    bool isAttached() override { return true; }
    bool isOffscreenDrawn() override { return false; }
    bool invalidateRect(const URect& r) override
    {
        invalid.push_back(r);
        return true;
    }
    // The caller gets a reference and must release it. The point is left alone, since the window's
    // corner is also the corner of the bitmap and no offset is needed.
    UDrawDevice* getPort(UPoint&) override
    {
        UDrawDevice* d = own ? own : screen;
        d->addRef();
        return d;
    }
    platform::DeviceContext* getDeviceContext() override { return &context; }
    void releaseDeviceContext(platform::DeviceContext*) override {}
    // Setting the screen itself counts as having no own device. The pointer is kept without a
    // reference, so a device has to be unset before it is freed.
    void setOwnDevice(UDrawDevice* device) override { own = device == screen ? nullptr : device; }
    UDrawDevice* getOwnDevice() const override { return own; }
    void invalidateAndRedraw(const platform::Region&) override {}
};

// Fills its client area, and reports presses it takes.
class Patch : public UView
{
public:
    UColor color;
    bool takes = true;
    int presses = 0;
    Patch(const URect& r, UColor c) : UView(r, FString("patch")), color(c) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setBrush(UBrush(color));
        port.fillRect(URect(-50, -50, 500, 500)); // the port keeps it inside the view
        // Sub-views come after the fill, or the fill would paint over them.
        UView::draw(update);
        return true;
    }
    bool onMouseDown(const UPoint& p) override
    {
        // Sub-views get the press first, and this view counts it only if none of them took it.
        // Adding the bool counts a taken press as 1 and a declined one as 0.
        if (UView::onMouseDown(p))
            return true;
        presses += takes;
        return takes;
    }
};

const UColor kRed(0xFFFF, 0, 0), kGreen(0, 0xFFFF, 0), kBlue(0, 0, 0xFFFF);
platform::Pixel px(const UColor& c) { return platform::pixelFromRgb(c.getColorRef()); }

TEST(ViewTree, SubViewsDrawBackToFrontClippedToTheirParents)
{
    TestWindow w;
    auto* back = new Patch(URect(10, 10, 60, 60), kRed);
    auto* front = new Patch(URect(40, 40, 90, 70), kGreen);
    auto* inner = new Patch(URect(-5, -5, 10, 10), kBlue); // reaches out of its parent
    w.addView(back);
    w.addView(front);
    back->addView(inner);
    w.drawRect(URect(0, 0, 100, 80));
    // inner spans 5 to 20 in the window, since back's corner at 10 is added to -5 and 10, and the
    // clip cuts off what lies before 10. So 10,10 is blue and 9,9 shows the background, while
    // 20,20 is red again because right and bottom edges lie outside a rectangle.
    EXPECT_EQ(w.store.at(10, 10), px(kBlue));
    EXPECT_EQ(w.store.at(9, 9), px(UColor::standard(17)));
    EXPECT_EQ(w.store.at(20, 20), px(kRed));
    EXPECT_EQ(w.store.at(45, 45), px(kGreen)); // front drawn last
    EXPECT_EQ(w.store.at(89, 69), px(kGreen));
    EXPECT_EQ(w.store.at(90, 69) & 0xFFFFFF, px(UColor::standard(17)) & 0xFFFFFF);
    URect clip;
    w.screen->getClipRect(clip);
    // Two answers pass: the window's rectangle or the wide open one. A clip still narrowed to a
    // patch would fail.
    EXPECT_EQ(clip, URect(0, 0, 100, 80) == clip ? clip : URect(-30000, -30000, 30000, 30000));

    // Inserting at 0 puts a view behind the others; an index beyond the list is refused.
    auto* behind = new Patch(URect(0, 0, 100, 80), kBlue);
    // A refused view stays with the caller, which is why the next line can insert it again.
    EXPECT_FALSE(w.insertView(5, behind));
    EXPECT_TRUE(w.insertView(0, behind));
    EXPECT_EQ(w.getViewAt(UPoint(45, 45), false), front);
    EXPECT_EQ(w.getViewAt(UPoint(12, 12), true), inner);
    EXPECT_EQ(w.getViewAt(UPoint(95, 5), false), behind);
}

TEST(ViewTree, PressesGoFrontToBackUntilOneTakesIt)
{
    TestWindow w;
    auto* back = new Patch(URect(0, 0, 50, 50), kRed);
    auto* front = new Patch(URect(0, 0, 50, 50), kGreen);
    w.addView(back);
    w.addView(front);
    front->takes = false;
    // front covers back completely and is asked first; it declines, so the same press goes on to
    // back.
    EXPECT_TRUE(w.onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(back->presses, 1);
    back->takes = false;
    EXPECT_FALSE(w.onMouseDown(UPoint(5, 5)));
    front->setEnabled(false);
    back->takes = true;
    EXPECT_TRUE(w.onMouseDown(UPoint(5, 5)));
    EXPECT_EQ(back->presses, 2);
    UView leaf(URect(0, 0, 5, 5), FString());
    EXPECT_FALSE(leaf.onMouseDown(UPoint(1, 1)));
    EXPECT_EQ(leaf.getViewAt(UPoint(1, 1), true), &leaf);
}

TEST(ViewTree, PressMovesFocusUnlessTheFocusedDescendantIsHit)
{
    // Static, so that the hooks below can reach it without capturing anything. It outlives the
    // test and is therefore cleared before use.
    static UView* focus;
    focus = nullptr;
    UView::hooks.getFocusView = [] { return focus; };
    UView::hooks.setFocusView = [](UView* v) { focus = v; };
    TestWindow w;
    auto* outer = new Patch(URect(0, 0, 60, 60), kRed);
    auto* inner = new Patch(URect(10, 10, 30, 30), kGreen);
    outer->setFocusable(true);
    inner->setFocusable(true);
    w.addView(outer);
    outer->addView(inner);
    w.onMouseDown(UPoint(15, 15));
    EXPECT_EQ(focus, inner);
    w.onMouseDown(UPoint(15, 15)); // outer is focusable, but its focused child under the point keeps it
    EXPECT_EQ(focus, inner);
    w.onMouseDown(UPoint(50, 50));
    EXPECT_EQ(focus, outer);
    // The hooks are shared by all views, so later tests must find the default ones again.
    UView::hooks = UView::ControllerHooks();
}

TEST(ViewTree, AttachedSubViewsFollowTheParentsSize)
{
    struct Case
    {
        uint32_t attach;
        URect expected;
    };
    // The parent grows by 30 in width and 5 in height. With both edges attached the child
    // stretches, its right edge going from 20 to 50; with the right edge alone it moves from 10 to
    // 40 and keeps its width of 10. Downward the same holds with 5.
    const Case cases[] = {
        {0, URect(10, 10, 20, 20)},
        {UView::kAttachLeft | UView::kAttachRight, URect(10, 10, 50, 20)},
        {UView::kAttachRight, URect(40, 10, 50, 20)},
        {UView::kAttachTop | UView::kAttachBottom, URect(10, 10, 20, 25)},
        {UView::kAttachBottom, URect(10, 15, 20, 25)},
    };
    for (const Case& c : cases) {
        UView parent(URect(0, 0, 100, 50), FString());
        auto* child = new UView(URect(10, 10, 20, 20), FString());
        child->setAttachment(c.attach);
        parent.addView(child);
        parent.setSize(URect(0, 0, 130, 55), false);
        EXPECT_EQ(child->getSize(), c.expected) << c.attach;
    }
}

TEST(ViewTree, SetSizeInvalidatesOnlyTheChangedStripsAndAnnouncesIt)
{
    TestWindow w;
    auto* v = new UView(URect(10, 10, 50, 40), FString());
    w.addView(v);
    w.invalid.clear();
    v->setSize(URect(10, 10, 60, 40), true);
    ASSERT_EQ(w.invalid.size(), 1u);
    // The strip begins one pixel inside the old right edge of 50, so what was drawn along that
    // edge is painted anew.
    EXPECT_EQ(w.invalid[0], URect(49, 10, 60, 40));
    w.invalid.clear();
    v->setSize(URect(10, 10, 60, 40), true);
    EXPECT_TRUE(w.invalid.empty());
    v->setSize(URect(20, 10, 70, 40), true); // moved: old and new areas
    EXPECT_EQ(w.invalid.size(), 2u);

    // Fitting around the sub-views: only the height with a negative horizontal margin.
    UView box(URect(0, 0, 100, 20), FString());
    box.addView(new UView(URect(5, 5, 30, 33), FString()));
    // The sub-view ends at 33, and 33 + 10 gives a height of 43. The margin of -1 leaves the width
    // at 100 instead of fitting it to the sub-view.
    box.autoSize(-1, 10);
    EXPECT_EQ(box.getSize(), URect(0, 0, 100, 43));
}

TEST(ViewTree, PortMapsCoordinatesAndRestoresTheClip)
{
    TestWindow w;
    auto* v = new UView(URect(10, 20, 60, 70), FString());
    w.addView(v);
    URect before;
    w.screen->getClipRect(before);
    {
        UDrawPort port(v);
        URect clip;
        port.setClipRect(URect(0, 0, 5, 5));
        port.getClipRect(clip);
        EXPECT_EQ(clip, URect(0, 0, 5, 5));
        port.setClipRect(URect(200, 200, 300, 300)); // outside the view: nothing is drawn
        port.getClipRect(clip);
        EXPECT_TRUE(clip.isEmpty());
        port.setClipRect(URect(0, 0, 50, 50));
        int32_t lines[4] = {1, 2, 3, 4};
        // drawLines changes the caller's array: the points come back in window coordinates, 1 + 10
        // = 11 and 4 + 20 = 24. An array needed again has to be filled anew.
        port.drawLines(lines, 4);
        EXPECT_EQ(lines[0], 11);
        EXPECT_EQ(lines[3], 24);
        // The zoom turns the 5 by 5 square into 10 by 15 pixels, so from the view's corner at
        // 10,20 the last red pixel is 19,34.
        port.zoomBy(UPoint(2, 3));
        port.setBrush(UBrush(kRed));
        port.fillRect(URect(0, 0, 5, 5));
        port.useFrameCoordinates();
        port.useFrameCoordinates();
        // One call back to client coordinates has to undo two calls to frame coordinates; the
        // switch must not add up.
        port.useClientCoordinates();
        EXPECT_EQ(port.getTransform().originX, 10);
    }
    EXPECT_EQ(w.store.at(10 + 9, 20 + 14), px(kRed)); // zoomed 2 x 3
    EXPECT_NE(w.store.at(10 + 10, 20 + 14), px(kRed));
    URect after;
    w.screen->getClipRect(after);
    EXPECT_EQ(before, after);

    UView detached(URect(0, 0, 5, 5), FString());
    UDrawPort none(&detached);
    none.fillRect(URect(0, 0, 5, 5)); // ignored
    // Not empty to begin with, so the empty answer shows that getClipRect wrote to it although the
    // port has no device.
    URect r(1, 1, 2, 2);
    none.getClipRect(r);
    EXPECT_TRUE(r.isEmpty());
}

TEST(ViewTree, BufferedPaintEqualsUnbufferedPaint)
{
    ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(200, 200));
    auto build = [](TestWindow& w) {
        auto* a = new Patch(URect(5, 5, 70, 60), kRed);
        auto* b = new Patch(URect(30, 20, 95, 75), kGreen);
        a->addView(new Patch(URect(50, 40, 90, 90), kBlue));
        w.addView(a);
        w.addView(b);
    };
    TestWindow direct, buffered;
    build(direct);
    build(buffered);
    direct.drawRect(URect(0, 0, 100, 80));
    URect update(0, 0, 100, 80);
    {
        // The port takes over the offscreen: the test does not release it, and none is left alive
        // after the block. Leaving the block also brings the picture to the window's store, so the
        // comparison has to wait until then.
        UDrawPort port(&buffered, new UOffscreen(&buffered, update), &update, 0);
        ASSERT_TRUE(port.isDoubleBuffered());
        port.eraseRect(update);
        buffered.draw(update);
    }
    EXPECT_TRUE(direct.store == buffered.store);
    EXPECT_EQ(UOffscreen::getLiveViewOffscreens(), 0);
    EXPECT_EQ(buffered.getOwnDevice(), nullptr);

    // With the buffer busy, a second buffered port draws straight through, clipped to its area.
    TestWindow other;
    build(other);
    // holder becomes the device of direct and keeps the shared bitmap busy until it is released.
    // The pixels already in direct's store stay as they are and still serve as the reference.
    UOffscreen* holder = new UOffscreen(&direct, update);
    ASSERT_TRUE(holder->prepare());
    {
        URect part(0, 0, 50, 80);
        UDrawPort port(&other, new UOffscreen(&other, part), &part, 0);
        EXPECT_FALSE(port.isDoubleBuffered());
        // The whole area is erased and drawn, but the port lets through only x 0 to 49, so the
        // pixel at 60 keeps the value it started with.
        port.eraseRect(update);
        other.draw(update);
    }
    EXPECT_EQ(other.store.at(49, 10), direct.store.at(49, 10));
    EXPECT_EQ(other.store.at(60, 30), 0xFF000000u); // outside the area: untouched
    EXPECT_EQ(direct.getOwnDevice(), holder);        // the first is undisturbed
    // holder goes first, since it works on the shared bitmap released next.
    holder->release();
    UOffscreen::releaseSharedOffscreenBitmap();
}

} // namespace
