// The stretch view sizes its first sub-view by two values.

#include <gtest/gtest.h>

#include "framework/gui/controls/UStretchView.h"
#include "framework/gui/value/UFloatValue.h"

namespace {

// Checks that a stretch view rewrites the bounds of its first sub-view from a horizontal or
// vertical float value and leaves a second sub-view alone. The first test runs a table in which
// style, range and least fraction vary, and calls layout() itself because the value is set before
// the view exists. The second drives the view through the value's notification, then lets a clone
// outlive the original while the value still changes.
TEST(StretchView, LaysOutTheFirstSubViewFromTheNumbers)
{
    struct Case
    {
        int32_t width;
        URect sub;
        float minimum, maximum, value;
        int32_t style;
        float minFraction;
        URect expected;
    };
    // With one edge free the opposite edge stays: 0.25 of 200 is 50, so the left edge goes to 200
    // - 50 = 150. With both free the bar is centred in the view, not around its old place: 0.1 of
    // 201 gives 20, so 10 on either side of 100.
    const Case cases[] = {
        {200, URect(0, 0, 50, 20), 0, 1, 0.5f, UStretchView::kStretchRight, 0, URect(0, 0, 100, 20)},
        {200, URect(150, 0, 200, 20), 0, 1, 0.25f, UStretchView::kStretchLeft, 0, URect(150, 0, 200, 20)},
        {200, URect(150, 0, 200, 20), 0, 1, 1.0f, UStretchView::kStretchLeft, 0, URect(0, 0, 200, 20)},
        {201, URect(50, 0, 60, 20), 0, 1, 1.0f, UStretchView::kStretchLeft | UStretchView::kStretchRight, 0,
         URect(0, 0, 200, 20)},
        {201, URect(50, 0, 60, 20), 0, 1, 0.0f, UStretchView::kStretchLeft | UStretchView::kStretchRight, 0.1f,
         URect(90, 0, 110, 20)},
        {200, URect(0, 0, 50, 20), 0, 1, 0.0f, UStretchView::kStretchRight, 0.2f, URect(0, 0, 40, 20)}, // 20 %
        {200, URect(0, 0, 50, 20), 20, 100, 20, UStretchView::kStretchRight, 0, URect(0, 0, 40, 20)},  // from the range
        {200, URect(0, 0, 50, 20), 0, 1, 0.25f, UStretchView::kStretchRight | UStretchView::kInvertX, 0,
         URect(0, 0, 150, 20)},
        {200, URect(0, 0, 50, 20), 0, 1, 0.5f, 0, 0, URect(0, 0, 50, 20)}, // no edge moves
    };
    for (const Case& c : cases) {
        auto* v = new UFloatValue(c.minimum, c.maximum);
        v->setImmediateNotify(true);
        v->setFloatNotify(c.value);
        auto* view = new UStretchView(URect(0, 0, c.width, 100), v, nullptr, c.style, c.minFraction, 0);
        auto* sub = new UView(c.sub, FString("bar"));
        view->addView(sub);
        auto* other = new UView(URect(1, 2, 3, 4), FString("other"));
        view->addView(other);
        view->layout();
        EXPECT_EQ(sub->getSize(), c.expected) << c.width << " " << c.value << " style " << c.style;
        EXPECT_EQ(other->getSize(), URect(1, 2, 3, 4));
        view->release();
        v->release();
    }
}

TEST(StretchView, FollowsItsVerticalValue)
{
    auto* v = new UFloatValue(0, 1);
    v->setImmediateNotify(true);
    auto* view = new UStretchView(URect(0, 0, 20, 100), nullptr, v, UStretchView::kStretchTop, 0, 0);
    auto* bar = new UView(URect(0, 90, 20, 100), FString("bar"));
    view->addView(bar);
    v->setFloatNotify(0.5f);
    // Only the top moves: 0.5 of the height 100 is 50, counted up from the bottom edge at 100.
    EXPECT_EQ(bar->getSize(), URect(0, 50, 20, 100));
    auto* copy = static_cast<UStretchView*>(view->clone());
    view->release();
    v->setFloatNotify(1.0f); // the copy has no sub-views; it only must not hold a dangling view
    copy->release();
    v->release();

    // Without values nothing changes.
    UStretchView still(URect(0, 0, 200, 100));
    auto* sub = new UView(URect(5, 6, 7, 8), FString("sub"));
    still.addView(sub);
    still.layout();
    EXPECT_EQ(sub->getSize(), URect(5, 6, 7, 8));
}

} // namespace
