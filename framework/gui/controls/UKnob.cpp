/*
 * Maps a value to an angle and back, and lets the mouse drag that angle. valueToPoint() and
 * pointToValue() are inverse to each other apart from rounding and the gap, both around the point
 * (radius, radius). A press resets the value, opens the popup slider or runs track(), a loop of
 * its own that yields to the controller until the buttons are up and writes each changed value as
 * it comes.
 */
#include "framework/gui/controls/UKnob.h"

#include <cmath>
#include <numbers>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Shared by every knob; 16 bits wide like the settings that feed it.
int16_t processKnobMode = UKnob::kModeCircular;

constexpr double kKnobPi = std::numbers::pi;
constexpr float kKnobPiFloat = 3.1415927f;
constexpr float kKnobLinearFactor = 0.005f;      // 200 pixels cover the range
constexpr float kKnobFineFactor = 0.0028571428f; // 350 pixels
// A larger step between two mouse positions is taken for a crossing of the gap, not for turning.
constexpr float kKnobJumpLimit = 0.5f;
constexpr int32_t kKnobGray = 9;
constexpr int32_t kKnobPenWidth = 3;

int32_t knobModifiers()
{
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

// Without a controller no button counts as held, so track() ends on its first pass instead of
// looping on.
bool knobButtonsHeld()
{
    UController* c = UController::getInstance();
    return c && c->getMouseButtons() != 0;
}

void knobTrackingStep()
{
    if (UController* c = UController::getInstance())
        c->yield();
}

UPen knobPen()
{
    UPen pen(kKnobGray);
    pen.width = kKnobPenWidth;
    pen.antialias = true;
    return pen;
}

} // namespace

int32_t UKnob::getKnobMode() { return processKnobMode; }

bool UKnob::setKnobMode(int32_t mode)
{
    // Checked before the cast: 65536 narrowed to 16 bits would become 0 and pass for the circular
    // mode.
    if (mode < kModeCircular || mode > kModeLinear)
        return false;
    processKnobMode = int16_t(mode);
    return true;
}

// ---- construction ----

UKnob::UKnob() = default;

UKnob::UKnob(const URect& size, int16_t s, int32_t initial, int32_t minimum, int32_t maximum)
    : UControl(size, FString(), initial, minimum, maximum), radius((size.right - size.left) / 2),
      lastHandlePoint(-1, -1), style(s)
{
}

UKnob::UKnob(const URect& size, int16_t s, UValue* v)
    : UControl(size, FString(), v), radius((size.right - size.left) / 2), lastHandlePoint(-1, -1), style(s)
{
}

UKnob::UKnob(const UKnob& other)
    : UControl(other), radius(other.radius), lastHandlePoint(other.lastHandlePoint), style(other.style)
{
}

// ---- geometry ----

void UKnob::valueToPoint(UPoint& out)
{
    const float v = value->getIValue2()->getNormalized();
    // theta runs clockwise from the top, hence sine for x and minus cosine for y. On a dial of
    // radius 20 the value 0 gives 225 degrees and the point (6, 34), 0.5 gives the top, (20, 0).
    const float theta = isFullCircle() ? float(double(v) * (2.0 * kKnobPi)) + kKnobPiFloat
                                       : float(double(v) * (1.5 * kKnobPi)) + kDialStart;
    const double r = radius;
    out.x = int32_t(std::trunc(r + r * double(std::sin(theta)) + 0.5));
    out.y = int32_t(std::trunc(r - r * double(std::cos(theta)) + 0.5));
}

float UKnob::pointToValue(const UPoint& p)
{
    const double dx = double(p.x - radius), dy = double(radius - p.y);
    // Counter-clockwise from the right-hand horizontal, as a fraction of a turn.
    double a;
    // The quotient needs a dy other than 0; on the horizontal through the centre only the side
    // matters, and the centre itself counts as left.
    if (dy != 0) {
        a = kKnobPi / 2 - std::atan(dx / dy);
        if (dy < 0)
            a += kKnobPi;
    } else {
        a = dx > 0 ? 0.0 : kKnobPi;
    }
    double d = a / (2 * kKnobPi);
    if (isFullCircle()) {
        // Moves the zero to the bottom: the top, d = 0.25, becomes 0.5. The bottom itself gives 1,
        // a point just left of it nearly 0.
        d = d >= 0.75 ? d - 0.75 : d + 0.25;
        return float(1 - d);
    }
    if (d > 0.625 && d < 0.875)
        return d < 0.75 ? 0.0f : 1.0f; // the gap at the bottom
    // Here the zero moves to the lower right, and the 3/4 turn is stretched to the whole range:
    // the top, 0.25, becomes 0.375 and then 0.5.
    d = d >= 0.875 ? d - 0.875 : d + 0.125;
    d = d * 4 / 3;
    return float(1 - d);
}

bool UKnob::hitTest(const UPoint& p)
{
    // 64 bits keep the squares of far-off points from overflowing; points on the rim are hits.
    const int64_t half = getWidth() / 2;
    const int64_t dx = p.x - half, dy = p.y - getHeight() / 2;
    return dx * dx + dy * dy <= half * half;
}

// ---- drawing ----

bool UKnob::draw(const URect&)
{
    UDrawPort port(this);
    UPoint handle;
    valueToPoint(handle);
    drawBackground(port, false);
    drawHandle(port, handle);
    return true;
}

bool UKnob::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    invalidateRect(r);
    if (!isOffscreenDrawn())
        if (UWindow* window = getWindow())
            window->redrawInvalid(true);
    return true;
}

void UKnob::eraseHandle(UDrawPort& port, bool) { drawBackground(port, true); }

void UKnob::drawBackground(UDrawPort& port, bool)
{
    port.setPen(knobPen());
    port.frameEllipse(URect(1, 1, getWidth() - 1, getHeight() - 1));
}

void UKnob::drawHandle(UDrawPort& port, const UPoint& point)
{
    port.setPen(knobPen());
    port.moveTo(UPoint(getWidth() / 2, getHeight() / 2));
    port.lineTo(point);
    lastHandlePoint = point;
}

// ---- input ----

int32_t UKnob::notify(FMessage& message)
{
    if (message.isNamed("Wheel") && message.hasAttribute("Axis") && message.getIntAttribute("Axis") == 2) {
        // The new message takes only the distance along, so UControl sees a first-axis wheel and
        // the caller's message stays as it was.
        FMessage wheel("Wheel");
        wheel.setIntAttribute("Distance", message.getIntAttribute("Distance"));
        wheel.setIntAttribute("Axis", 1);
        return UControl::notify(wheel);
    }
    return UControl::notify(message);
}

bool UKnob::onMouseDown(const UPoint& press)
{
    if (resetToDefault())
        return true;
    const int32_t modifiers = knobModifiers();
    // Alt has to be the only modifier here; Alt with Shift goes on to track().
    if (((style & kPopupSlider) && UController::getLastMouseButtons() == 1) || modifiers == kModifierAlt) {
        // The popup frames its own edit.
        UPoint at(getWidth() + 1, getHeight() / 2 + getClientRect().top);
        getScreenPosition(at);
        openPopupSlider(this, at, value, UPopupSlider::kVerticalPopup);
        return true;
    }
    addRef(); // the drag may outlive the knob's place in its window
    value->beginEdit();
    track(press, modifiers);
    value->endEdit();
    release();
    return true;
}

void UKnob::track(const UPoint& press, int32_t modifiers)
{
    IValue2* face = value->getIValue2();
    const int32_t mode = getKnobMode();
    bool linear = mode == kModeLinear;
    bool relative = mode == kModeRelativeCircular;
    bool fine = (modifiers & kModifierShift) != 0;
    // Alt swaps linear and circular turning. Shift without Alt swaps the circular ways: mode 0
    // becomes relative, mode 1 plain circular, while mode 2 stays linear but fine.
    if (modifiers & kModifierAlt)
        linear = !linear;
    else if (modifiers & kModifierShift)
        relative = mode == kModeCircular;
    const bool fullCircle = isFullCircle();
    if (fullCircle)
        linear = false;

    const float start = face->getNormalized();
    float lastSet = start, base = start;
    float factor = fine ? kKnobFineFactor : kKnobLinearFactor;
    UPoint anchor = press;
    UPoint last(-1, -1);
    // The last value the jump guard let through.
    float previous = 0.0f;
    // Plain circular dragging compares with the pressed point, not the old value, so a press far
    // from the handle is not taken for a jump over the gap.
    if (!linear)
        previous = relative ? start : pointToValue(press);
    bool turned = false; // relative: the angle between handle and mouse is known
    double cosDelta = 1.0, sinDelta = 0.0;
    const double r = radius;

    for (;;) {
        knobTrackingStep();
        if (!knobButtonsHeld())
            break;
        UPoint q;
        getMousePosition(q);
        if (q.x == last.x && q.y == last.y)
            continue;
        last = q;
        float v = 0.0f;
        if (linear) {
            const bool shift = (knobModifiers() & kModifierShift) != 0;
            if (shift != fine) {
                // A change of speed starts from where the value stands: no jump.
                fine = shift;
                factor = fine ? kKnobFineFactor : kKnobLinearFactor;
                base = lastSet;
                anchor = q;
            }
            // Right and up both raise the value: from 0.3, 40 pixels right and 10 up add 50 *
            // 0.005 and give 0.55.
            v = base + float((q.x - anchor.x) + (anchor.y - q.y)) * factor;
        } else {
            if (relative) {
                // The first pass only measures the angle from mouse to handle. Later points are
                // rotated by it, so grabbing the knob beside its handle does not move the value.
                if (!turned) {
                    const float mouse = std::atan2(float(r - q.y), float(q.x - r));
                    UPoint h;
                    valueToPoint(h);
                    const float delta = std::atan2(float(r - h.y), float(h.x - r)) - mouse;
                    cosDelta = std::cos(double(delta));
                    sinDelta = std::sin(double(delta));
                    turned = true;
                    continue; // the value stays until the mouse turns
                }
                const double dx = q.x - r, dy = r - q.y;
                const UPoint rotated(int32_t(std::trunc(r + dx * cosDelta - dy * sinDelta)),
                                     int32_t(std::trunc(r - (dx * sinDelta + dy * cosDelta))));
                v = pointToValue(rotated);
            } else {
                v = pointToValue(q);
            }
            // A stopped step leaves previous alone, so the end holds until the mouse is back
            // within half the range: from 0.9 through the gap to 0.1 is a drop of 0.8 and gives 1,
            // and so does 0.3 after it.
            if (!fullCircle) {
                // Through the gap the value stops at the end it reached.
                if (previous - v > kKnobJumpLimit)
                    v = 1.0f;
                else if (v - previous > kKnobJumpLimit)
                    v = 0.0f;
                else
                    previous = v;
            }
        }
        if (v != lastSet) {
            face->setNormalized(v, true);
            lastSet = v;
        }
    }
}
