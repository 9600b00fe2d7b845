/*
 * Splits a control into a bar, its background and an optional marker and passes each rectangle to
 * the drawing function. A change of the second value arrives through update and leads by way of
 * drawRect to draw, which normalizes both values, lets layoutPieces compute the rectangles and
 * hands them out in that order. The control is registered as a dependent of the second value, so
 * each change of that pointer has to go together with adding or removing the dependency.
 */
#include "host/framework/UBarScale.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"

namespace {

// A value without a range, or one whose normalized form is not a number,
// counts as 0; the rest is held to 0..1 so that the pieces stay inside.
float bounded(float v)
{
    // Written as a negated comparison because every comparison with NaN is false: NaN ends here as
    // 0 along with the negative values.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

float normalizedOf(UValue* value)
{
    if (!value || value->getMinFloat() == value->getMaxFloat())
        return 0.0f;
    return bounded(value->getNormalized());
}

bool isEmpty(const URect& r) { return r.left >= r.right || r.top >= r.bottom; }

} // namespace

UBarScale::UBarScale() = default;

UBarScale::UBarScale(const URect& size, int32_t flags, DrawFunction function, UValue* value, UValue* second)
    : UControl(size, FString(), value), flags(flags), drawFunction(function)
{
    setSecondValue(second);
}

UBarScale::UBarScale(const UBarScale& other)
    : UControl(other), flags(other.flags), drawFunction(other.drawFunction)
{
    // The copy registers itself with the shared second value; copying the bare pointer would leave
    // it without change or destruction messages.
    setSecondValue(other.secondValue);
}

UBarScale::~UBarScale() { setSecondValue(nullptr); }

void UBarScale::setSecondValue(UValue* value)
{
    // The old value is left before the new one is entered, so the control never listens to two.
    // Nothing is redrawn here; a new marker shows with the next draw.
    if (secondValue)
        secondValue->removeDependent(this);
    secondValue = value;
    if (secondValue)
        secondValue->addDependent(this);
}

void UBarScale::update(CmObject* sender, int32_t code)
{
    UControl::update(sender, code);
    if (!secondValue || sender != secondValue)
        return;
    // The main value is the base class's business. A change of the second one redraws the whole
    // control, since the marker's old place must be painted over too.
    if (code == kChanged) {
        drawRect(URect(0, 0, getWidth(), getHeight()));
    } else if (code == kDestroyed) {
        // The pointer must go with the value, or the next draw and the destructor would use a dead
        // object. From then on the control draws no marker.
        secondValue->removeDependent(this);
        secondValue = nullptr;
    }
}

int32_t UBarScale::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return 1;
    return UControl::notify(message);
}

bool UBarScale::drawRect(const URect& r)
{
    if (!isVisible())
        return false;
    // An offscreen-drawn control only marks the area for repainting; otherwise it is painted at
    // once.
    if (isOffscreenDrawn())
        return invalidateRect(r);
    return draw(URect(r));
}

bool UBarScale::drawFrame(const URect&)
{
    if (drawFunction) {
        UDrawPort port(this);
        drawFunction(kPieceFrame, this, port, URect(0, 0, getWidth(), getHeight()));
    }
    return true;
}

float UBarScale::getBarValue() { return normalizedOf(getValue()); }

float UBarScale::getMarkerValue() { return normalizedOf(secondValue); }

int32_t UBarScale::layoutPieces(int32_t flags, int32_t w, int32_t h, float bar, bool reversed, bool withMarker,
                                float marker, Piece (&out)[3])
{
    // No path adds more than three pieces, which is the size of the array. Empty rectangles are
    // dropped, so the result can be smaller than three.
    int32_t n = 0;
    auto add = [&](int32_t code, const URect& r, bool always) {
        if (always || !isEmpty(r))
            out[n++] = {code, r};
    };
    const bool vertical = flags & kVertical;
    if (!(flags & kCentred)) {
        if (vertical) {
            // Bar and background share this edge, leaving neither gap nor overlap. With h = 100
            // and bar = 0.25 the edge is 75: the bar covers 75 to 100, the background 0 to 75.
            const int32_t top = int32_t(float(h) - bar * float(h));
            add(kPieceBar, URect(0, top, w, h), false);
            add(kPieceBackground, URect(0, 0, w, top), false);
            // The marker comes last so that it lies over the other pieces; with h = 100 and marker
            // = 0.5 it covers 50 to 52. A marker of 0 is not drawn, and centred scales have none.
            if (withMarker && marker > 0.0f) {
                const int32_t t = int32_t(float(h) - float(h) * marker);
                add(kPieceBar, URect(0, t, w, t + 2), true);
            }
        } else {
            const int32_t right = int32_t(bar * float(w));
            add(kPieceBar, URect(0, 0, right, h), false);
            add(kPieceBackground, URect(right, 0, w, h), false);
            if (withMarker && marker > 0.0f) {
                const int32_t r = int32_t(float(w) * marker);
                add(kPieceBar, URect(r - 2, 0, r, h), true);
            }
        }
        return n;
    }
    // Only centred scales heed the reversed flag. After the shift c runs from -0.5 to 0.5, its
    // sign choosing the side of the middle.
    float c = reversed ? 1.0f - bar : bar;
    c -= 0.5f;
    if (vertical) {
        const int32_t mid = int32_t(0.5f * float(h));
        // With h = 100 and bar = 0.75, c is 0.25, mid 50 and e 25: the bar covers 25 to 50, with
        // background above and below. With bar = 0.25, e is 75 and the bar covers 50 to 75.
        const int32_t e = int32_t(float(mid) - float(h) * c);
        if (c >= 0.0f) {
            add(kPieceBar, URect(0, e, w, mid), false);
            add(kPieceBackground, URect(0, 0, w, e), false);
            add(kPieceBackground, URect(0, mid, w, h), false);
        } else {
            add(kPieceBar, URect(0, mid, w, e), false);
            add(kPieceBackground, URect(0, 0, w, mid), false);
            add(kPieceBackground, URect(0, e, w, h), false);
        }
    } else {
        const int32_t mid = int32_t(0.5f * float(w));
        const int32_t e = int32_t(float(w) * c + float(mid));
        if (c >= 0.0f) {
            add(kPieceBar, URect(mid, 0, e, h), false);
            add(kPieceBackground, URect(0, 0, mid, h), false);
            add(kPieceBackground, URect(e, 0, w, h), false);
        } else {
            add(kPieceBar, URect(e, 0, mid, h), false);
            add(kPieceBackground, URect(0, 0, e, h), false);
            add(kPieceBackground, URect(mid, 0, w, h), false);
        }
    }
    return n;
}

bool UBarScale::draw(const URect&)
{
    if (!drawFunction)
        return true;
    UDrawPort port(this);
    Piece pieces[3];
    UValue* value = getValue();
    const bool reversed = value && value->getKind() == UValue::kKindReversed;
    // Whatever a subclass answers, the pieces stay inside the control.
    const int32_t n = layoutPieces(flags, getWidth(), getHeight(), bounded(getBarValue()), reversed,
                                   secondValue != nullptr, bounded(getMarkerValue()), pieces);
    for (int32_t i = 0; i < n; ++i)
        drawFunction(pieces[i].code, this, port, pieces[i].rect);
    return true;
}
