/*
 * Paints a switch as one frame of its bitmap and picks the way a repaint reaches the screen:
 * directly when the frame covers its background, through the window when it doesn't. The press
 * handling and the choice of frame come from the base, whose redraws come back here through
 * drawRect and end in the draw of the subclass. On that path one subclass adds a centred icon, one
 * flips the pressed look on idle messages, and one calls a drawing function after the frame.
 * Bitmaps are held by reference, while the second value of the blinking switch is only observed.
 */
#include "framework/gui/controls/USwitch.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

constexpr int32_t kMetricButtonHeight = 1, kMetricButtonWidth = 2;

} // namespace

// ---- USwitch ----

USwitch::USwitch(const URect& size, UBitmap* b, int32_t s) : USwitchBase(size, b, s) { fitToBitmap(); }

USwitch::USwitch(const URect& size, UValue* v, UBitmap* b, int32_t s) : USwitchBase(size, v, b, s) { fitToBitmap(); }

// The height comes from getFrameHeight, so kind and rollover option must be set before this runs.
// A strip 120 high for an on/off switch without rollover gives 120 / (2 * 2) = 30.
void USwitch::fitToBitmap()
{
    if (bitmap) {
        size = URect(size.left, size.top, size.left + bitmap->getWidth(), size.top + getFrameHeight());
        updateClientRect();
    } else if (size.isEmpty()) {
        if (UScheme* scheme = getScheme()) {
            // Only an empty switch gets here, and its origin moves to 0, 0 as well. Without a
            // scheme it stays empty.
            size = URect(0, 0, scheme->getMetric(kMetricButtonWidth), scheme->getMetric(kMetricButtonHeight));
            updateClientRect();
        }
    }
}

bool USwitch::draw(const URect&)
{
    const bool enabled = value->isEnabled();
    {
        // The block ends the port's life before showFocus opens its own port on the same view.
        UDrawPort port(this);
        drawBitmapFrame(port, enabled ? UBitmap::kModePlainCopy : UBitmap::kModeDisabled);
    }
    if (enabled && isFocusView())
        showFocus(true);
    return true;
}

void USwitch::redrawThroughWindow(const URect& r)
{
    invalidateRect(r);
    if (!isOffscreenDrawn())
        if (UWindow* w = getWindow())
            w->redrawInvalid(true);
}

bool USwitch::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    // A view drawn offscreen is only marked invalid here, not painted directly.
    if (isOffscreenDrawn())
        return invalidateRect(r);
    // Parts the bitmap leaves see-through, and the blended disabled look,
    // need the parent's background painted first.
    if (hasTransparency(bitmap) || !value->isEnabled())
        redrawThroughWindow(r);
    else
        draw(r);
    return true;
}

bool USwitch::onMouseDown(const UPoint& p)
{
    if ((style & kShaped) && hasTransparency(bitmap) && bitmap->isTypeOf("UDIBitmap")) {
        // Maps the point from the view to the strip: with frames 30 high and frame 2 showing, y =
        // 5 reads row 65. The 64-bit product can't overflow.
        const int64_t y = int64_t(p.y) + int64_t(getFrameHeight()) * getFrameIndex();
        // A point outside the bitmap (a switch wider than it, a frame past the
        // strip) has no pixel: it counts as see-through.
        if (p.x < 0 || p.x >= bitmap->getWidth() || y < 0 || y >= bitmap->getHeight())
            return false;
        int32_t pixel = 0;
        // Only a top byte of exactly 0 lets the click pass through. A pixel that can't be read
        // counts as part of the switch.
        if (static_cast<UDIBitmap*>(bitmap)->getPixel(UPoint(p.x, int32_t(y)), pixel) && (uint32_t(pixel) >> 24) == 0)
            return false;
    }
    return USwitchBase::onMouseDown(p);
}

int32_t USwitch::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return 0;
    return USwitchBase::notify(message);
}

// ---- UIconSwitch ----

UIconSwitch::UIconSwitch(const URect& size, UBitmap* b, UBitmap* i, int32_t s) : UIconSwitch(size, nullptr, b, i, s)
{
}

UIconSwitch::UIconSwitch(const URect& size, UValue* v, UBitmap* b, UBitmap* i, int32_t s)
    : USwitch(size, v, b, s), icon(i)
{
    // This reference is given back by the destructor, or by setIcon when the icon is replaced.
    if (icon)
        icon->addReference();
}

UIconSwitch::UIconSwitch(const UIconSwitch& other) : USwitch(other), iconOffset(other.iconOffset), icon(other.icon)
{
    // The copy shares the icon, and both destructors release it, so each switch needs its own
    // reference.
    if (icon)
        icon->addReference();
}

UIconSwitch::~UIconSwitch()
{
    if (icon)
        icon->release();
}

void UIconSwitch::setIcon(UBitmap* i)
{
    // Referencing the new icon first matters when it is the current one: releasing it first could
    // destroy it before it is stored again.
    if (i)
        i->addReference();
    if (icon)
        icon->release();
    icon = i;
    if (isAttached() && isVisible())
        redrawNow();
}

bool UIconSwitch::draw(const URect&)
{
    UDrawPort port(this);
    // The frame is copied plainly even while disabled; only the icon changes its drawing mode
    // then.
    drawBitmapFrame(port, UBitmap::kModePlainCopy);
    if (icon) {
        URect bounds;
        getBounds(bounds);
        URect r(0, 0, icon->getWidth(), icon->getHeight());
        // A 16 x 16 icon in bounds of 40 x 30 starting at 0, 0 lands at 12, 7; an offset of 2, 1
        // then moves it to 14, 8.
        r.centerIn(bounds);
        r.offset(iconOffset.x, iconOffset.y);
        port.drawBitmapAt(icon, UPoint(r.left, r.top), value->isEnabled() ? UBitmap::kModeTransparent : UBitmap::kModeDisabledDefaultKey);
    }
    return true;
}

// ---- UBlinkSwitch ----

UBlinkSwitch::UBlinkSwitch(const URect& size, UBitmap* b, UValue* v, UValue* source)
    : USwitch(size, v, b, kOnOff | kImmediate), blinkSource(source)
{
    if (blinkSource) {
        blinkSource->addDependent(this);
        evaluate();
    }
}

UBlinkSwitch::UBlinkSwitch(const UBlinkSwitch& other) : USwitch(other), blinkSource(other.blinkSource)
{
    // The copy is not an idle receiver yet. With the flag set, evaluate would take it as already
    // blinking and never register it.
    setFlag(kBlinking, false);
    setPressedLook(false);
    if (blinkSource) {
        blinkSource->addDependent(this);
        evaluate();
    }
}

UBlinkSwitch::~UBlinkSwitch()
{
    // Deregisters directly, because stopBlinking would also redraw a switch that is being
    // destroyed.
    if (isBlinking())
        if (UController* c = UController::getInstance())
            c->removeIdleReceiver(this);
    if (blinkSource)
        blinkSource->removeDependent(this);
}

void UBlinkSwitch::stopBlinking()
{
    if (!isBlinking())
        return;
    if (UController* c = UController::getInstance())
        c->removeIdleReceiver(this);
    setFlag(kBlinking, false);
    setPressedLook(false);
    redrawNow();
}

// Starts or stops blinking to fit both values, and does nothing when the state already fits. With
// both minimums at 0, value 1 and source 0 blink; source 1 or value 0 ends it. Without a
// controller the flag stays clear, so the next change tries again.
void UBlinkSwitch::evaluate()
{
    if (!blinkSource)
        return;
    const bool on = value->getValue() != value->getMin();
    const bool sourceOff = blinkSource->getValue() == blinkSource->getMin();
    if (!isBlinking()) {
        if (on && sourceOff)
            if (UController* c = UController::getInstance()) {
                c->addIdleReceiver(this);
                setFlag(kBlinking, true);
            }
    } else if (!on || !sourceOff) {
        stopBlinking();
    }
}

void UBlinkSwitch::update(CmObject* sender, int32_t code)
{
    if (blinkSource && sender == blinkSource) {
        if (code == kDestroyed) {
            // Blinking has to end while the source is still known, since evaluate does nothing
            // once the pointer is null.
            stopBlinking();
            blinkSource->removeDependent(this);
            blinkSource = nullptr;
            return;
        }
        if (code == kChanged) {
            evaluate();
            // Changes of the source return before the base's update, so the command has to be sent
            // from here.
            if ((style & kAction) && command && hooks.sendInterpret)
                hooks.sendInterpret(command);
            redrawNow();
        }
        return;
    }
    if (sender == value && code == kChanged)
        evaluate();
    USwitch::update(sender, code);
}

int32_t UBlinkSwitch::notify(FMessage& message)
{
    if (message.isNamed("Idle")) {
        // Lit for the second half of every 500 ms.
        const bool lit = int32_t(platform::tickCount()) % 500 > 250;
        // Many idle messages can arrive within one phase; comparing first limits the repaints to
        // the moments when the look flips.
        if (lit != isPressedLook()) {
            setPressedLook(lit);
            redrawNow();
        }
        return 1;
    }
    return USwitch::notify(message);
}

// ---- UCustomSwitch ----

UCustomSwitch::UCustomSwitch(const URect& size, DrawFunction f, int32_t s, UBitmap* b)
    : UCustomSwitch(size, nullptr, f, s, b)
{
}

UCustomSwitch::UCustomSwitch(const URect& size, UValue* v, DrawFunction f, int32_t s, UBitmap* b)
    : USwitch(size, v, b, s), drawFunction(f)
{
}

bool UCustomSwitch::draw(const URect& update)
{
    if (bitmap)
        USwitch::draw(update);
    if (drawFunction) {
        UDrawPort port(this);
        URect bounds;
        getBounds(bounds);
        // The function paints over the frame, or alone without a bitmap. Its pressed argument is
        // also true for a push switch with the toggle option whose value is off its minimum,
        // unless the hover look takes precedence.
        drawFunction(port, bounds, getSubFrame() == 1, value);
    }
    return true;
}
