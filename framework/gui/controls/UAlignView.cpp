/*
 * Lays out sub-views again after one is added, this view is resized or a child takes a new size,
 * each path ending in align. Without an adjust flag the base class's own layout is skipped and the
 * first sub-view moves at unchanged size; with one, the second of exactly two sub-views is
 * stretched.
 */
#include "framework/gui/controls/UAlignView.h"

UAlignView::UAlignView(const URect& size, int32_t alignment) : UView(size, FString()), alignment(alignment) {}

bool UAlignView::addView(UView* view)
{
    bool added = UView::addView(view);
    align();
    return added;
}

bool UAlignView::resizeSubViews(const URect& oldClient)
{
    if (isAdjusting())
        UView::resizeSubViews(oldClient);
    align();
    return true;
}

bool UAlignView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    if (!child || !child->setSize(r, invalidate))
        return false;
    align();
    return true;
}

void UAlignView::align()
{
    const auto& views = getSubViews();
    if (views.empty())
        return;
    if (!isAdjusting()) {
        UView* first = views[0];
        const URect& s = first->getSize();
        const int32_t w = s.right - s.left, h = s.bottom - s.top;
        int32_t x = s.left, y = s.top;
        // In a view 200 wide, a child 50 wide goes to x = 75 when centred and to x = 150 at the
        // right; centring wins if both bits are set.
        if (alignment & kHCenter)
            x = (getWidth() - w) / 2;
        else if (alignment & kRight)
            x = getWidth() - w;
        if (alignment & kVCenter)
            y = (getHeight() - h) / 2;
        else if (alignment & kBottom)
            y = getHeight() - h;
        first->setSize(URect(x, y, x + w, y + h), true);
        return;
    }
    if (views.size() != 2)
        return;
    const URect& s = views[0]->getSize();
    URect r(0, 0, getWidth(), getHeight());
    if (alignment & kVAdjust)
        r.top = s.bottom - s.top;
    if (alignment & kHAdjust)
        r.left = s.right - s.left;
    views[1]->setSize(r, true);
}
