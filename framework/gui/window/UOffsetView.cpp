/*
 * Pans all sub-views together by moving their common bounding box to the place the two values ask
 * for. The view registers as a dependent of both values, so a change arrives in update and leads
 * to placeSubViews, which also runs on attaching and removal. Offsets are measured from where the
 * block is now, so repeated calls do not add up.
 */
#include "framework/gui/window/UOffsetView.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "framework/gui/value/UValue.h"

namespace {

UValue* followValue(UValue* v, CmObject* dependent)
{
    if (v) {
        v->addRef();
        v->addDependent(dependent);
    }
    return v;
}

// Unregisters first, since the release may destroy the value.
void leaveValue(UValue* v, CmObject* dependent)
{
    if (v) {
        v->removeDependent(dependent);
        v->release();
    }
}

// The shift that brings the block's near edge to (view − block) × t.
int32_t shift(UValue* v, bool inverted, int32_t viewExtent, int32_t blockExtent, int32_t blockStart)
{
    if (!v)
        return 0;
    float t = v->getIValue2()->getNormalized();
    if (inverted)
        t = 1.0f - t;
    // A 500 wide block at 0 in a 200 wide view with t = 0.5 gives (200 - 500) × 0.5 - 0 = -150.
    // Once it sits at -150 the result is 0.
    return int32_t(float(viewExtent - blockExtent) * t - float(blockStart));
}

} // namespace

UOffsetView::UOffsetView(const URect& size, UValue* h, UValue* v, int32_t style)
    : UControl(size, FString(), nullptr), horizontal(followValue(h, this)), vertical(followValue(v, this)), style(style)
{
    placeSubViews();
}

UOffsetView::UOffsetView(const UOffsetView& other)
    : UControl(other), horizontal(followValue(other.horizontal, this)), vertical(followValue(other.vertical, this)),
      style(other.style)
{
}

UOffsetView::~UOffsetView()
{
    leaveValue(horizontal, this);
    leaveValue(vertical, this);
}

void UOffsetView::update(CmObject* sender, int32_t code)
{
    if (code == kChanged && sender && (sender == horizontal || sender == vertical))
        placeSubViews();
}

bool UOffsetView::attached(UView* parent)
{
    const bool result = UControl::attached(parent);
    placeSubViews();
    return result;
}

bool UOffsetView::removed(UView* parent)
{
    const bool result = UView::removed(parent);
    placeSubViews();
    return result;
}

void UOffsetView::placeSubViews()
{
    if (subViews.empty())
        return;
    // Starts inside out, so the first sub-view sets all four edges.
    URect block(INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX);
    for (UView* sub : subViews) {
        const URect& r = sub->getSize();
        block.left = std::min(block.left, r.left);
        block.top = std::min(block.top, r.top);
        block.right = std::max(block.right, r.right);
        block.bottom = std::max(block.bottom, r.bottom);
    }
    const int32_t dx = shift(horizontal, style & kInvertX, size.getWidth(), block.right - block.left, block.left);
    const int32_t dy = shift(vertical, style & kInvertY, size.getHeight(), block.bottom - block.top, block.top);
    if (dx == 0 && dy == 0)
        return;
    // Loops over a copy, so a setSize that alters subViews cannot upset the iteration.
    for (UView* sub : std::vector<UView*>(subViews)) {
        URect r = sub->getSize();
        r.offset(dx, dy);
        sub->setSize(r, true);
    }
}
