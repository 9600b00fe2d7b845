/*
 * Finds the scroll view around a view and turns the mouse's nearness to the visible edge into
 * steps for its two position values. check() stores the scroll view and the steps, scroll()
 * applies them and reset() drops both, so check() has to come before each scroll().
 */
#include "framework/gui/controls/UScroller.h"

#include <algorithm>

#include "framework/core/FDependencies.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UView.h"

namespace {

bool isScrollView(UView* v) { return v && v->isTypeOf("UScrollView") && dynamic_cast<IScrollViewAccess*>(v); }

// The pending step of one axis in value units: the zone [z0, z1] against the visible [v0, v1].
int32_t axisStep(IScrollViewAccess& access, bool vertical, int32_t z0, int32_t z1, int32_t v0, int32_t v1)
{
    if (z0 >= v0 && z1 <= v1)
        return 0;
    UValue* value = access.getScrollValue(vertical);
    if (!value)
        return 0;
    const int32_t unit = access.getScrollUnit(vertical);
    const int32_t position = value->getValue();
    const int64_t c = int64_t(position) * (unit > 0 ? unit : 1);
    // The overshoot is added in pixels, then rounded to whole units: position 3, unit 16 and 10
    // pixels past the far edge give 58, then 66 / 16 = 4, a step of 1. Seven pixels give 55 and no
    // step.
    int64_t g = z0 < v0 ? c - (v0 - z0) : c + (z1 - v1);
    if (unit > 0)
        g = (g + unit / 2) / unit;
    // At the end of the range the clamp brings the step down to 0, which is how check() comes to
    // answer false there.
    g = std::clamp<int64_t>(g, value->getMin(), value->getMax());
    return int32_t(g - position);
}

} // namespace

bool UScroller::check(UView* view)
{
    stepX = stepY = 0;
    scrollView = nullptr;
    // The parent, then the grandparent; past them the grandparent stands for the view.
    while (view) {
        UView* parent = view->getParent();
        if (isScrollView(parent)) {
            scrollView = parent;
            break;
        }
        UView* grandparent = parent ? parent->getParent() : nullptr;
        if (isScrollView(grandparent)) {
            scrollView = grandparent;
            break;
        }
        view = grandparent;
    }
    if (!scrollView)
        return false;
    auto& access = *dynamic_cast<IScrollViewAccess*>(scrollView);
    URect v;
    // The view the loop stopped at, not always the one passed in, supplies both the visible
    // rectangle and the mouse position.
    view->getVisibleRect(v);
    UPoint m;
    view->getMousePosition(m);
    stepY = axisStep(access, true, m.y - margin, m.y + margin, v.top, v.bottom);
    stepX = axisStep(access, false, m.x - margin, m.x + margin, v.left, v.right);
    return stepX != 0 || stepY != 0;
}

void UScroller::scroll()
{
    auto* access = dynamic_cast<IScrollViewAccess*>(scrollView);
    if (!access)
        return;
    if (UValue* value = stepX ? access->getScrollValue(false) : nullptr)
        value->getIValue2()->setValue(value->getValue() + stepX);
    if (UValue* value = stepY ? access->getScrollValue(true) : nullptr)
        value->getIValue2()->setValue(value->getValue() + stepY);
    if (FDependencies* dependencies = FDependencies::getInstance())
        dependencies->flushDeferred();
}

void UScroller::reset()
{
    scrollView = nullptr;
    stepX = stepY = 0;
}
