// The offset view pans its sub-views as one block by two normalised positions.

#include <gtest/gtest.h>

#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/window/UOffsetView.h"

namespace {

UFloatValue* position(float t)
{
    auto* v = new UFloatValue(0, 1);
    v->setImmediateNotify(true);
    v->setFloatNotify(t);
    return v;
}

TEST(OffsetView, PlacesTheBlockByItsPositions)
{
    struct Case
    {
        float x, y;
        int32_t style;
        URect expected; // of the first sub-view, 400 x 50 at (0, 0); the second sits 10 below it
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0, URect(-100, 0, 300, 50)},                     // view 200 wide: half the overhang
        {0.0f, 0.0f, 0, URect(0, 0, 400, 50)},
        {1.0f, 0.0f, 0, URect(-200, 0, 200, 50)},                     // right edge at the view's right
        {0.0f, 0.0f, UOffsetView::kInvertX, URect(-200, 0, 200, 50)}, // inverted: 0 is the right
        {0.0f, 1.0f, 0, URect(0, 40, 400, 90)},                       // 150 high block of 110: 40 down
        {0.0f, 1.0f, UOffsetView::kInvertY, URect(0, 0, 400, 50)},
        {0.25f, 0.5f, 0, URect(-50, 20, 350, 70)},
    };
    for (const Case& c : cases) {
        UFloatValue* h = position(c.x);
        UFloatValue* v = position(c.y);
        UOffsetView* placed = new UOffsetView(URect(0, 0, 200, 150), h, v, c.style);
        placed->addView(new UView(URect(0, 0, 400, 50), FString("wide")));
        placed->addView(new UView(URect(0, 60, 100, 110), FString("below")));
        placed->placeSubViews();
        const URect& r = placed->getSubViews()[0]->getSize();
        EXPECT_EQ(r, c.expected) << c.x << " " << c.y << " style " << c.style;
        const URect& below = placed->getSubViews()[1]->getSize();
        EXPECT_EQ(below.top - r.top, 60);
        // A copy holds its own references: both go independently.
        auto* copy = static_cast<UOffsetView*>(placed->clone());
        EXPECT_EQ(copy->getHorizontalValue(), h);
        placed->release();
        copy->release();
        h->release();
        v->release();
    }
}

TEST(OffsetView, FollowsItsValuesButNotItsOwnOrLaterViews)
{
    UFloatValue* h = position(0);
    auto* view = new UOffsetView(URect(0, 0, 200, 100), h, nullptr, 0);
    auto* wide = new UView(URect(0, 0, 400, 50), FString("wide"));
    view->addView(wide);
    h->setFloatNotify(0.5f);
    EXPECT_EQ(wide->getSize().left, -100);
    h->setFloatNotify(0.5f); // same position again: nothing moves
    EXPECT_EQ(wide->getSize().left, -100);

    // A view added later stays put until the next change.
    auto* late = new UView(URect(0, 60, 50, 80), FString("late"));
    view->addView(late);
    EXPECT_EQ(late->getSize().left, 0);
    view->getValue()->setImmediateNotify(true);
    view->setIntValue(50); // the control's own value plays no part
    EXPECT_EQ(late->getSize().left, 0);
    h->setFloatNotify(0.0f);
    // The block now spans -100..300; placing it at 0 moves both by 100.
    EXPECT_EQ(wide->getSize().left, 0);
    EXPECT_EQ(late->getSize().left, 100);

    // Without values nothing moves.
    UOffsetView still(URect(0, 0, 200, 100));
    auto* sub = new UView(URect(30, 40, 500, 60), FString("sub"));
    still.addView(sub);
    still.placeSubViews();
    EXPECT_EQ(sub->getSize(), URect(30, 40, 500, 60));
    view->release();
    h->release();
}

} // namespace
