#include "framework/gui/controls/USlider.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UKeyCode.h"

namespace {

// Shared by every slider; 16 bits wide like the settings that feed it.
int16_t processSliderMode = USlider::kModeJump;

constexpr int32_t kSliderWhite = 1, kSliderBlack = 0, kSliderGray80 = 10, kSliderGreen = 15;
constexpr int32_t kSliderOutlineColor = 12;
constexpr int32_t kSliderPenFrameTop = 7, kSliderPenFrameBottom = 8, kSliderPenGripDark = 3, kSliderPenGripLight = 4;

int32_t sliderModifiers()
{
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

bool sliderButtonsHeld()
{
    UController* c = UController::getInstance();
    return c && c->getMouseButtons() != 0;
}

void sliderTrackingStep()
{
    if (UController* c = UController::getInstance())
        c->yield();
}

UColor sliderNamedColor(UScheme* scheme, const char* name, int32_t standard)
{
    UColor color = UColor::standard(standard);
    if (scheme)
        scheme->getNamedColor(name, standard, color);
    return color;
}

// A one-pixel sunken frame: shadow on top and left, light on bottom and right.
void drawSliderGroove(UDrawPort& port, UScheme* scheme, const URect& r)
{
    if (!scheme || r.isEmpty())
        return;
    port.setPen(scheme->getPen(kSliderPenFrameBottom));
    port.moveTo(UPoint(r.left, r.bottom - 1));
    port.lineTo(UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right - 1, r.top));
    port.setPen(scheme->getPen(kSliderPenFrameTop));
    port.lineTo(UPoint(r.right - 1, r.bottom - 1));
    port.lineTo(UPoint(r.left - 1, r.bottom - 1));
}

void drawSliderArrow(UDrawPort& port, const UPoint& a, const UPoint& b, const UPoint& c)
{
    UPolygon triangle;
    triangle.addPoint(a);
    triangle.addPoint(b);
    triangle.addPoint(c);
    port.fillPolygon(triangle);
    port.framePolygon(triangle);
}

} // namespace

const USlider::StyleKeyword USlider::kStyleKeywords[] = {
    {"vertical", kVertical},
    {"vertical-small", kVerticalSmall},
    {"vertical-small-reversed", kVerticalSmallReversed},
    {"verticalsmallreverse", kVerticalSmallReversed},
    {"horizontal", kHorizontal},
    {"horizontal-small", kHorizontalSmall},
    {"horizontal-small-reversed", kHorizontalSmallReversed},
    {"horizontalsmallreverse", kHorizontalSmallReversed},
    {"no-reverse", kNoReverse},
    {"jump", kJump},
    {"touch", kTouch},
    {"ramp", kRamp},
    {"border", kBorder},
    {"popup", kPopup},
    {"volume", kVolume},
    {"mousetransparent", kMouseTransparent},
    {"lightstriplinear", kLightStripLinear},
    {"lightstriplinearmax", kLightStripLinearMax},
    {"lightstripbilinear", kLightStripBilinear},
    {"scale", kScale},
    {"tiled", kTiled},
    {"segments", kSegments},
    {"showvalue", kShowValue},
    {"split", kSplit},
    {"split-centered", kSplitCentered},
    {"split-reversed", kSplitReversed},
    {nullptr, 0},
};

int32_t USlider::getSliderMode() { return processSliderMode; }

bool USlider::setSliderMode(int32_t mode)
{
    if (mode < kModeJump || mode > kModeRelative)
        return false;
    processSliderMode = int16_t(mode);
    return true;
}

// ---- construction ----

USlider::USlider() { initGeometry(); }

USlider::USlider(const URect& size, int32_t s, int32_t initial, int32_t minimum, int32_t maximum)
    : UControl(size, FString(), initial, minimum, maximum), style(s)
{
    initGeometry();
}

USlider::USlider(const URect& size, int32_t s, int32_t initial, int32_t minimum, int32_t maximum,
                 int32_t defaultValue)
    : UControl(size, FString(), initial, minimum, maximum, defaultValue), style(s)
{
    initGeometry();
}

USlider::USlider(const URect& size, int32_t s, UValue* v) : UControl(size, FString(), v), style(s)
{
    initGeometry();
}

USlider::USlider(const USlider& other)
    : UControl(other), style(other.style), thickness(other.thickness), lastDrawn(other.lastDrawn)
{
}

void USlider::initGeometry()
{
    if (style & kPopup)
        thickness = std::min(getWidth(), getHeight());
    else if (style & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall | kHorizontalSmallReversed))
        thickness = 10;
    else
        thickness = 16;
    updateClientRect();
    lastDrawn = 0.0f;
}

void USlider::updateClientRect()
{
    const int32_t b = (style & kBorder) ? 2 : 0;
    client = URect(b, b, size.getWidth() - b, size.getHeight() - b);
}

bool USlider::attached(UView* parent)
{
    lastDrawn = value->isEnabled() ? normalized() : -1.0f;
    return UControl::attached(parent);
}

// ---- geometry ----

float USlider::normalized() const { return value->getIValue2()->getNormalized(); }

bool USlider::isReversed() const
{
    const bool reversedValue = (value->getKind() & UValue::kKindReversed) && !(style & kNoReverse);
    return isVertical() ? ((style & kVerticalSmallReversed) || reversedValue)
                        : ((style & kHorizontalSmallReversed) || reversedValue);
}

bool USlider::isDragReversed() const
{
    return (style & (kVerticalSmallReversed | kHorizontalSmallReversed)) ||
           ((value->getKind() & UValue::kKindReversed) && !(style & kNoReverse));
}

int32_t USlider::getHandleRect(URect& out, float v, int32_t* trackLength)
{
    const int32_t zones = hasStepZones() ? 2 * kStepZone : 0;
    const int32_t start = hasStepZones() ? kStepZone : 0;
    const bool reversed = isReversed();
    if (isVertical()) {
        const int32_t length = getHeight() - thickness - zones;
        const float d = reversed ? float(length) * v : float(length) - float(length) * v;
        out.left = 0;
        out.right = getWidth();
        out.top = int32_t(std::floor(d)) + start;
        out.bottom = out.top + thickness;
        if (trackLength)
            *trackLength = length;
        return out.bottom;
    }
    const int32_t length = getWidth() - thickness - zones;
    const float d = reversed ? float(length) - float(length) * v : float(length) * v;
    out.top = 0;
    out.bottom = getHeight();
    out.left = int32_t(std::floor(d)) + start;
    out.right = out.left + thickness;
    if (trackLength)
        *trackLength = length;
    return out.right;
}

// ---- drawing ----

bool USlider::draw(const URect& update)
{
    UDrawPort port(this);
    drawBackground(port, update, false);
    if (value->isEnabled()) {
        URect handle;
        getHandleRect(handle, lastDrawn, nullptr);
        drawHandle(port, handle, false);
    }
    return true;
}

bool USlider::drawFrame(const URect&)
{
    if (!(style & kBorder))
        return true;
    UDrawPort port(this);
    port.useFrameCoordinates();
    const URect outer(0, 0, size.getWidth(), size.getHeight());
    port.setBrush(getBackground());
    port.fillRect(outer);
    if (UScheme* scheme = getScheme())
        scheme->drawBevel(port, outer, false);
    return true;
}

void USlider::drawBackground(UDrawPort& port, const URect& r, bool)
{
    UScheme* scheme = getScheme();
    URect bounds;
    getBounds(bounds);
    if (style & kPopup) {
        port.useFrameCoordinates();
        port.setPen(scheme ? scheme->getPen(kSliderOutlineColor) : UPen(kSliderBlack));
        port.frameRect(URect(0, 0, size.getWidth(), size.getHeight()));
        port.useClientCoordinates();
        port.setBrush(UBrush(sliderNamedColor(scheme, "valuebarback", kSliderGreen)));
        port.fillRect(bounds);
        return;
    }
    port.setBrush(getBackground());
    port.fillRect(r);
    if (style & kVolume) {
        URect wedge = bounds;
        wedge.insetBy(3, 2);
        wedge.offset(0, -1);
        port.setPenColor(kSliderWhite);
        port.moveTo(UPoint(wedge.left, wedge.bottom));
        port.lineTo(UPoint(wedge.right, wedge.bottom));
        port.lineTo(UPoint(wedge.right, wedge.top));
        port.setPenColor(kSliderGray80);
        port.lineTo(UPoint(wedge.left, wedge.bottom));
        return;
    }
    port.setClipRect(r);
    URect groove = bounds;
    const int32_t w = getWidth(), h = getHeight();
    const bool zones = hasStepZones();
    if (isVertical()) {
        groove.insetBy(w / 2 - 1, thickness / 2);
        if (zones) {
            groove.insetBy(0, 6);
            groove.bottom -= 1;
        }
    } else {
        groove.insetBy(thickness / 2, h / 2 - 1);
        if (zones) {
            groove.insetBy(6, 0);
            groove.right -= 1;
        }
    }
    drawSliderGroove(port, scheme, groove);
    port.setClipRect(bounds);
    if (!zones)
        return;
    int32_t hue = 0, lightness = 0, saturation = 0;
    UColor back = getBackground().getColor();
    back.toHLS(hue, lightness, saturation);
    const int32_t mark = lightness < 128 ? kSliderWhite : kSliderBlack;
    port.setPenColor(mark);
    port.setBrushColor(mark);
    if (isVertical()) {
        const int32_t a = w / 5, cx = w / 2 - 1;
        drawSliderArrow(port, UPoint(cx, 2), UPoint(cx - a, 2 + a), UPoint(cx + a, 2 + a));
        drawSliderArrow(port, UPoint(cx, h - 4), UPoint(cx - a, h - 4 - a), UPoint(cx + a, h - 4 - a));
    } else {
        const int32_t a = h / 5, cy = h / 2 - 1;
        drawSliderArrow(port, UPoint(3, cy), UPoint(3 + a, cy - a), UPoint(3 + a, cy + a));
        drawSliderArrow(port, UPoint(w - 4, cy), UPoint(w - 4 - a, cy - a), UPoint(w - 4 - a, cy + a));
    }
}

void USlider::drawHandle(UDrawPort& port, const URect& handle, bool)
{
    UScheme* scheme = getScheme();
    if (style & kPopup) {
        URect bar;
        getBounds(bar);
        if (isVertical())
            bar.top = handle.bottom;
        else
            bar.right = handle.left;
        if (!bar.isEmpty()) {
            port.setBrush(UBrush(sliderNamedColor(scheme, "valuebar", kSliderGreen)));
            port.fillRect(bar);
        }
        port.setBrush(UBrush(sliderNamedColor(scheme, "valuebarhandle", kSliderGreen)));
        port.fillRect(handle);
        return;
    }
    if (scheme) {
        port.setBrush(scheme->getBrush(schemeslot::kBrushButtonFace));
        port.fillRect(handle);
        scheme->drawFrame(port, handle, UScheme::kFrameButton, nullptr);
    }
    if ((style & kVolume) || !scheme)
        return;
    URect grip = handle;
    grip.inset(2);
    grip.right -= 1;
    grip.bottom -= 1;
    const int32_t ridges = (thickness - 2) / 3;
    for (int32_t i = 0; i < ridges; ++i) {
        for (int32_t k = 0; k < 2; ++k) {
            port.setPen(scheme->getPen(k == 0 ? kSliderPenGripDark : kSliderPenGripLight));
            if (isVertical()) {
                const int32_t y = grip.top + 3 * i + k;
                port.moveTo(UPoint(grip.left, y));
                port.lineTo(UPoint(grip.right, y));
            } else {
                const int32_t x = grip.left + 3 * i + k;
                port.moveTo(UPoint(x, grip.top));
                port.lineTo(UPoint(x, grip.bottom));
            }
        }
    }
}

bool USlider::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    const bool enabled = value->isEnabled();
    if (isOffscreenDrawn()) {
        if (enabled)
            lastDrawn = normalized();
        invalidateRect(r);
        return true;
    }
    if (style & kPopup) {
        lastDrawn = normalized();
        draw(r);
        return true;
    }
    UDrawPort port(this);
    if (!enabled) {
        lastDrawn = -1.0f;
        drawBackground(port, r, true);
        return true;
    }
    const float now = normalized();
    URect next;
    getHandleRect(next, now, nullptr);
    if (lastDrawn == -1.0f) {
        drawHandle(port, next, true);
    } else {
        URect old;
        getHandleRect(old, lastDrawn, nullptr);
        if (old != next) {
            // What the new handle covers need not be erased first.
            if (isVertical()) {
                if (old.top < next.top && next.top < old.bottom)
                    old.bottom = next.top;
            } else if (old.left < next.left && next.left < old.right) {
                old.right = next.left;
            }
            if (!old.isEmpty()) {
                drawBackground(port, old, true);
                drawHandle(port, next, true);
            }
        }
    }
    lastDrawn = now;
    return true;
}

// ---- input ----

int32_t USlider::notify(FMessage& message)
{
    if (message.isNamed("Wheel") && isHorizontal() && message.hasAttribute("Axis") &&
        message.getIntAttribute("Axis") == 2) {
        FMessage wheel("Wheel");
        wheel.setIntAttribute("Distance", message.getIntAttribute("Distance"));
        wheel.setIntAttribute("Axis", 1);
        return UControl::notify(wheel);
    }
    return UControl::notify(message);
}

bool USlider::onKeyDown(const UKeyCode& key)
{
    if (value && !value->isEnabled())
        return true;
    if (!(flags & kFocusable) || key.modifiers != 0)
        return false;
    IValue2* face = value->getIValue2();
    switch (key.code) {
    case UKeyCode::kSpace:
        face->resetToDefault();
        return true;
    case UKeyCode::kEnd:
        face->setValue(face->getMin());
        return true;
    case UKeyCode::kHome:
        face->setValue(face->getMax());
        return true;
    case UKeyCode::kLeft:
    case UKeyCode::kDown:
        value->decrement();
        return true;
    case UKeyCode::kUp:
    case UKeyCode::kRight:
        value->increment();
        return true;
    case UKeyCode::kPageUp:
        for (int32_t i = 0; i < 10; ++i)
            value->increment();
        return true;
    case UKeyCode::kPageDown:
        for (int32_t i = 0; i < 10; ++i)
            value->decrement();
        return true;
    default:
        return false;
    }
}

bool USlider::onMouseDown(const UPoint& press)
{
    if (!value->isEnabled())
        return true;
    if (resetToDefault())
        return true;
    const int32_t modifiers = sliderModifiers();
    const bool vertical = isVertical();
    if (style & kPopup) {
        const URect& c = getClientRect();
        UPoint at = vertical ? UPoint(c.right + 10, getHeight() / 2 + c.top)
                             : UPoint(getWidth() / 2 + c.left, c.bottom + 5);
        getScreenPosition(at);
        openPopupSlider(this, at, value, vertical ? 1 : 8);
        return true;
    }
    URect handle;
    int32_t length = 0;
    getHandleRect(handle, normalized(), &length);
    const bool onHandle = handle.contains(press);
    if ((style & kMouseTransparent) && !onHandle)
        return false;
    // A slider no longer than its handle has no track to set a value along.
    if (length <= 0)
        return true;

    int32_t mode = getSliderMode();
    if (style & kJump)
        mode = kModeJump;
    else if (style & kTouch)
        mode = kModeTouch;
    else if (style & kRamp)
        mode = kModeRamp;
    if ((style & kRamp) && hasStepZones()) {
        URect inner;
        getBounds(inner);
        if (vertical)
            inner.insetBy(0, kStepZone);
        else
            inner.insetBy(kStepZone, 0);
        if (inner.contains(press))
            mode = kModeJump; // only the step zones ramp
    }
    const bool alt = (modifiers & kModifierAlt) != 0;
    if (!alt && mode == kModeTouch && !onHandle)
        return true;

    int32_t grab = thickness / 2;
    int32_t l = 0;
    if (vertical) {
        l = press.y - handle.top;
        if (onHandle)
            grab = l;
    } else {
        l = press.x - handle.left;
        grab = onHandle ? l : thickness / 2 - 1;
    }
    UPoint shift(0, 0);
    bool pressOnHandle = onHandle;
    if (mode == kModeRelative) {
        if (onHandle) {
            mode = kModeTouch;
        } else {
            // Every position is moved so that the handle follows the mouse's movement from where it stands.
            l -= thickness / 2;
            shift = UPoint(-l, -l);
            pressOnHandle = true;
        }
    }
    if (hasStepZones())
        grab += kStepZone;

    addRef(); // the drag may outlive the view's place in its window
    value->beginEdit();
    if (!alt && mode == kModeRamp && !onHandle)
        ramp(press, handle, grab, vertical);
    else
        drag(press, shift, pressOnHandle, grab, length);
    value->endEdit();
    release();
    return true;
}

bool USlider::ramp(const UPoint& press, URect handle, int32_t grab, bool vertical)
{
    IValue2* face = value->getIValue2();
    float step = 1.0f / 300.0f;
    if (vertical ? press.y > handle.bottom : press.x < handle.left)
        step = -step;
    const float big = 3.0f * step;
    const bool mirrored = isDragReversed();
    float v = normalized();
    if (mirrored)
        v = 1.0f - v;
    UPoint mouse = press;
    int32_t steps = 0;
    uint32_t last = 0;
    for (;;) {
        const uint32_t now = platform::tickCount();
        const bool due = steps == 0 || (steps == 1 ? now - last > 500 : now - last > 50);
        if (due) {
            const bool reached = vertical ? ((step > 0) == (mouse.y > handle.bottom - grab))
                                          : ((step > 0) == (mouse.x < handle.left + grab));
            if (reached)
                break;
            v += (sliderModifiers() & kModifierShift) ? step : big;
            face->setNormalized(mirrored ? 1.0f - v : v, true);
            getMousePosition(mouse);
            getHandleRect(handle, normalized(), nullptr);
            last = now;
            ++steps;
        }
        sliderTrackingStep();
        if (!sliderButtonsHeld() || !isAttached())
            break;
    }
    return true;
}

void USlider::drag(UPoint press, const UPoint& shift, bool pressOnHandle, int32_t grab, int32_t length)
{
    IValue2* face = value->getIValue2();
    const bool vertical = isVertical();
    const bool mirrored = isDragReversed();
    press.x += shift.x;
    press.y += shift.y;
    float detent = -1.0f;
    float defaultValue = 0.0f;
    const float minimum = face->getMinFloat(), maximum = face->getMaxFloat();
    const bool hasDetent = face->getDefaultFloat(&defaultValue) && maximum > minimum;
    if (hasDetent)
        detent = (defaultValue - minimum) / (maximum - minimum);
    float reference = normalized();
    float lastSet = reference;
    auto positionAt = [&](const UPoint& q, bool fine) {
        float p = vertical ? 1.0f - float(q.y - grab) / float(length) : float(q.x - grab) / float(length);
        if (mirrored)
            p = 1.0f - p;
        if (fine)
            p = (p - reference) / 10.0f + reference;
        return std::clamp(p, 0.0f, 1.0f);
    };
    // The first pass runs even when the button went up before the press was
    // handled, and the last one reads where the mouse was let go.
    for (;;) {
        UPoint q;
        getMousePosition(q);
        q.x += shift.x;
        q.y += shift.y;
        const bool still = pressOnHandle && (vertical ? q.y == press.y : q.x == press.x);
        if (!still) {
            const bool fine = (sliderModifiers() & kModifierShift) != 0;
            float p = positionAt(q, fine);
            if (hasDetent) {
                const float next = positionAt(UPoint(q.x + 1, q.y + 1), fine);
                if (std::min(p, next) < detent && detent < std::max(p, next))
                    p = detent;
            }
            if (!fine)
                reference = p;
            if (p != lastSet) {
                face->setNormalized(p, true);
                lastSet = p;
            }
        }
        if (!sliderButtonsHeld() || !isAttached())
            break;
        sliderTrackingStep();
    }
}
