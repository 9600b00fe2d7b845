/*
 * Turns two values into the edges of the first sub-view, one value per axis. The constructors take
 * a reference to each given value and register as its dependent. A change arrives in update, which
 * calls layout, and layout hands each axis to stretch. An axis without a value or without stretch
 * bits in the style keeps its edges.
 */
#include "framework/gui/controls/UStretchView.h"

#include "framework/gui/value/UValue.h"

namespace {

UValue* followValue(UValue* v, CmObject* dependent)
{
    if (v) {
        v->addRef();
        v->addDependent(dependent);
        // Laid out again once the deferred changes are delivered.
        v->deferChanged(kChanged);
    }
    return v;
}

void leaveValue(UValue* v, CmObject* dependent)
{
    if (v) {
        // The registration ends first, while the reference still keeps the value alive.
        v->removeDependent(dependent);
        v->release();
    }
}

int32_t times(int32_t a, float b) { return int32_t(float(a) * b); }

// One axis: `low` and `high` are the sub-view's edges, `extent` the view's.
void stretch(UValue* v, bool inverted, float minimum, bool moveLow, bool moveHigh, int32_t extent, int32_t& low,
             int32_t& high)
{
    if (!v || (!moveLow && !moveHigh))
        return;
    IValue2* face = v->getIValue2();
    float t = face->getNormalized();
    if (inverted)
        t = 1.0f - t;
    float m = minimum;
    // A minimum of 0 is replaced by the ratio of the value's own range: 20 to 100 gives 0.2. The
    // test for a maximum of 0 avoids a division by zero.
    if (m == 0) {
        const float max = face->getMaxFloat();
        m = max == 0 ? 0.0f : face->getMinFloat() / max;
    }
    // Both edges mirror each other around the centre. Extent 100, m 0.2 and t 0.5 give half 50, k
    // 10, high 20 + 50 + 10 = 80 and low 20.
    if (moveLow && moveHigh) {
        const int32_t half = extent / 2;
        const int32_t k = times(half, m);
        high = times(half - k, t) + half + k;
        low = 2 * half - high;
    } else if (moveLow) {
        // k is the length left at t = 0. With high 100 and m 0.2, low runs from 80 down to 0.
        const int32_t k = times(high, m);
        low = (high - k) - times(high - k, t);
    } else {
        const int32_t a = extent - low;
        const int32_t k = times(a, m);
        high = times(a - k, t) + low + k;
    }
}

} // namespace

UStretchView::UStretchView(const URect& size, UValue* h, UValue* v, int32_t style, float hMin, float vMin)
    : UControl(size, FString(), nullptr), horizontal(followValue(h, this)), vertical(followValue(v, this)),
      horizontalMinimum(hMin), verticalMinimum(vMin), style(style)
{
    layout();
}

UStretchView::UStretchView(const UStretchView& other)
    : UControl(other), horizontal(followValue(other.horizontal, this)), vertical(followValue(other.vertical, this)),
      horizontalMinimum(other.horizontalMinimum), verticalMinimum(other.verticalMinimum), style(other.style)
{
}

UStretchView::~UStretchView()
{
    leaveValue(horizontal, this);
    leaveValue(vertical, this);
}

void UStretchView::update(CmObject* sender, int32_t code)
{
    if (code == kChanged && sender && (sender == horizontal || sender == vertical))
        layout();
}

bool UStretchView::attached(UView* parent)
{
    const bool result = UControl::attached(parent);
    layout();
    return result;
}

bool UStretchView::removed(UView* parent)
{
    const bool result = UView::removed(parent);
    layout();
    return result;
}

void UStretchView::layout()
{
    if (subViews.empty())
        return;
    UView* first = subViews.front();
    URect r = first->getSize();
    stretch(horizontal, style & kInvertX, horizontalMinimum, style & kStretchLeft, style & kStretchRight,
            size.getWidth(), r.left, r.right);
    stretch(vertical, style & kInvertY, verticalMinimum, style & kStretchTop, style & kStretchBottom,
            size.getHeight(), r.top, r.bottom);
    first->setSize(r, true);
}
