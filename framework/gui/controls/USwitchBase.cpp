/*
 * Turns clicks and Return into changes of the bound value, as the kind in the low byte of the
 * style demands, and works out which frame of the strip shows the result. A click enters
 * onMouseDown, which may first follow the pointer until release and then acts by kind, leaving the
 * stepping kinds to clickStepping; Return takes a parallel path with short sleeps in place of a
 * held button. The looks are view flags, so a flag has to be set before redrawNow is called.
 * Commands leave from update, when the value reports a change, and not from the click code.
 */
#include "framework/gui/controls/USwitchBase.h"

#include <algorithm>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UIEventHandler.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

// Shared by all switches. Each pointer is tested before its call, so a switch also works while
// they are null.
USwitchBase::Hooks USwitchBase::hooks;

namespace {

constexpr uint8_t kReturnKey = 4;
// Return has no release to wait for, so the pressed look is held this long to be seen.
constexpr uint32_t kKeyPulseMs = 130;
// The first repeat waits longer than the later ones: a held button repeats after about 650, 700
// and 750 ms.
constexpr uint32_t kRepeatDelayMs = 650;
constexpr uint32_t kRepeatIntervalMs = 50;

int32_t modifiersNow()
{
    // Without a controller no modifier counts as held, so a switch with kModifiedClick declines
    // the click.
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

} // namespace

USwitchBase::USwitchBase() = default;

USwitchBase::USwitchBase(const URect& size, UBitmap* b, int32_t s) : USwitchBase(size, nullptr, b, s) {}

USwitchBase::USwitchBase(const URect& size, UValue* v, UBitmap* b, int32_t s)
    : UControl(size, FString(), v ? v : new UValue()), style(s), bitmap(b)
{
    if (!v)
        value->release(); // the control's reference is the only one
    if (bitmap)
        bitmap->addReference();
}

// Bitmap and command are shared with the original, each with a reference of its own. As setCommand
// renames an existing action in place, a rename through one switch shows in both.
USwitchBase::USwitchBase(const USwitchBase& other)
    : UControl(other), style(other.style), bitmap(other.bitmap), command(other.command)
{
    if (bitmap)
        bitmap->addReference();
    if (command)
        command->addReference();
}

USwitchBase::~USwitchBase()
{
    if (bitmap)
        bitmap->release();
    if (command)
        command->release();
}

void USwitchBase::setBitmap(UBitmap* b)
{
    // The new reference is taken first, so setting the current bitmap again can't destroy it in
    // between.
    if (b)
        b->addReference();
    if (bitmap)
        bitmap->release();
    bitmap = b;
    invalidate();
}

CmObject* USwitchBase::setCommand(const char* category, const char* name)
{
    // An existing action is renamed rather than replaced, so pointers returned earlier stay valid.
    if (command) {
        if (hooks.renameAction)
            hooks.renameAction(command, category, name);
    } else if (hooks.newAction) {
        command = hooks.newAction(category, name);
    }
    return command;
}

void USwitchBase::update(CmObject* sender, int32_t code)
{
    // Reacts to the value's report, so a change made elsewhere in the program fires the command
    // just as a click does.
    if (sender == value && code == kChanged && (style & kAction) && command && hooks.sendInterpret)
        hooks.sendInterpret(command);
    UControl::update(sender, code);
}

bool USwitchBase::onMouseEnter(const UPoint&)
{
    if (!(style & kRollover))
        return false;
    setStateFlag(true);
    return true;
}

bool USwitchBase::onMouseExit()
{
    if (style & kRollover)
        setStateFlag(false);
    return true;
}

// ---- helpers of the press loops ----

void USwitchBase::redrawNow() { drawRect(URect(0, 0, getWidth(), getHeight())); }

bool USwitchBase::mouseButtonsHeld()
{
    // No controller reads as no button held, which ends the press loops at once.
    UController* c = UController::getInstance();
    return c && c->getMouseButtons() != 0;
}

bool USwitchBase::trackStep()
{
    UController* c = UController::getInstance();
    return c && c->yield();
}

UPoint USwitchBase::pointerPosition()
{
    // Goes from screen to window client to local coordinates. Without a window handle the screen
    // position is returned unchanged.
    platform::IPoint screen = platform::getCursorPos();
    UPoint p(screen.x, screen.y);
    if (UWindow* w = getWindow())
        if (w->getHandle()) {
            const platform::IPoint c = platform::screenToClient(w->getHandle(), screen);
            p = UPoint(c.x, c.y);
            windowToLocal(p);
        }
    return p;
}

void USwitchBase::fireEvent(int32_t event)
{
    if (hooks.fireSwitchEvent)
        hooks.fireSwitchEvent(this, event);
}

// Push, button, repeat and multiple: true when the value was stepped (it then stays).
bool USwitchBase::clickStepping(bool notifyOnEdit, bool tracked)
{
    const int32_t kind = getKind();
    setPressedLook(true);
    redrawNow();
    offerClickToTarget();
    if (notifyOnEdit)
        value->beginEdit();
    IValue2* face = value->getIValue2();
    // A range of more than two values is stepped and wraps: with 0 to 3, a click at 3 gives 0. A
    // range of 0 to 1 is momentary: maximum now, minimum after the release. The 64-bit subtraction
    // keeps very wide ranges from overflowing.
    const bool stepped = kind != kRepeat && int64_t(value->getMax()) - value->getMin() > 1;
    if (stepped) {
        if (value->getValue() == value->getMax())
            face->setValue(value->getMin());
        else
            value->increment();
    } else {
        face->setValue(value->getMax());
    }
    // When tracked is true, onMouseDown has already waited for the release, so there is nothing
    // left to hold for.
    if (!tracked && mouseButtonsHeld()) {
        uint32_t last = platform::tickCount();
        uint32_t wait = kRepeatDelayMs;
        while (mouseButtonsHeld()) {
            // The unsigned difference stays right when the tick counter wraps around.
            if (kind == kRepeat && platform::tickCount() - last > wait) {
                // Sets the maximum again without going back to the minimum in between; that
                // happens once, after the loop.
                face->setValue(value->getMax());
                last = platform::tickCount();
                wait = kRepeatIntervalMs;
            }
            if (!trackStep())
                break;
        }
    }
    if (!stepped) {
        if (kind == kButton)
            value->setValue(value->getMin());
        else
            face->setValue(value->getMin());
    }
    // Closed only after the return to the minimum, so the whole press lies within one edit.
    if (notifyOnEdit)
        value->endEdit();
    setPressedLook(false);
    redrawNow();
    return stepped;
}

bool USwitchBase::onMouseDown(const UPoint&)
{
    // A disabled switch swallows the click, while a missing modifier below returns false and
    // leaves the click unhandled.
    if (!value->isEnabled())
        return true;
    if ((style & kModifiedClick) && !(modifiersNow() & (kModifierShift | kModifierAlt | kModifierCtrl)))
        return false;
    const int32_t kind = getKind();
    const bool notifyOnEdit = value->isNotifyOnEdit();
    // Tracked kinds act on release, and only if the pointer is still inside. The others act on the
    // press: an on/off switch with kImmediate toggles at once, and so does one whose value
    // notifies on edit, which then keeps the edit open until release.
    bool tracked = !(style & (kImmediate | kClickThrough)) && !notifyOnEdit && kind != kOff && kind != kMenu &&
                   kind != kCommandMenu && kind != kRepeat && kind != kNotify;
    if (tracked) {
        setPressedLook(true);
        redrawNow();
        if (!mouseButtonsHeld()) {
            tracked = false; // released before we looked: a click inside
        } else {
            while (mouseButtonsHeld()) {
                const bool in = hitTest(pointerPosition());
                if (in != isPressedLook()) {
                    setPressedLook(in);
                    redrawNow();
                }
                if (!trackStep())
                    break;
            }
            // Tested once more because the pointer may have moved since the last step. A release
            // outside leaves the value untouched.
            const bool in = hitTest(pointerPosition());
            setPressedLook(false);
            if (!in) {
                redrawNow();
                return true;
            }
        }
        // Cleared before the value changes, so a redraw caused by the change doesn't pick the
        // pressed frame.
        setPressedLook(false);
    }

    IValue2* face = value->getIValue2();
    switch (kind) {
    case kOnOff:
        offerClickToTarget();
        if (notifyOnEdit)
            value->beginEdit();
        if (value->getValue() == value->getMin()) {
            // The event goes out before the value is set, so a handler still sees the old value.
            fireEvent(UIEventEntry::kSwitchOn);
            face->setValue(value->getMax());
        } else {
            fireEvent(UIEventEntry::kSwitchOff);
            face->setValue(value->getMin());
        }
        if (notifyOnEdit) {
            redrawNow();
            // The body is empty because trackStep does the work: it yields to the controller until
            // the button is up.
            while (mouseButtonsHeld() && trackStep()) {
            }
            value->endEdit();
        }
        break;
    case kOn:
        offerClickToTarget();
        fireEvent(UIEventEntry::kSwitchOn);
        face->setValue(value->getMax());
        redrawNow();
        break;
    case kOff:
        offerClickToTarget();
        fireEvent(UIEventEntry::kSwitchOff);
        face->setValue(value->getMin());
        redrawNow();
        break;
    case kMenu:
    case kCommandMenu: {
        setPressedLook(true);
        redrawNow();
        offerClickToTarget();
        // The menu opens at the lower left corner, converted from local to window to screen
        // coordinates.
        UPoint corner(0, getHeight());
        localToWindow(corner);
        if (UWindow* w = getWindow())
            if (w->getHandle()) {
                const platform::IPoint s = platform::clientToScreen(w->getHandle(), {corner.x, corner.y});
                corner = UPoint(s.x, s.y);
            }
        // Keeps the switch while the menu's loop runs.
        addReference();
        UOptionMenu::popupValue(corner, value, false, kind == kCommandMenu);
        redrawNow();
        // A command menu keeps no choice: the value goes back to 0 after each use.
        if (kind == kCommandMenu)
            value->setValue(0);
        setPressedLook(false);
        redrawNow();
        // Comes last, since this may be the final reference and no member may be touched after it.
        release();
        break;
    }
    case kNotify:
        // The target's handler can run code that drops the switch; this reference keeps it alive
        // until the look is restored.
        addReference();
        setPressedLook(true);
        redrawNow();
        offerClickToTarget();
        sendMouseDownMessage();
        while (mouseButtonsHeld() && trackStep()) {
        }
        setPressedLook(false);
        redrawNow();
        release();
        break;
    case kPush:
    case kButton:
    case kRepeat:
    case kMultiple:
        clickStepping(notifyOnEdit, tracked);
        break;
    default:
        break;
    }
    // With kClickThrough the click is reported as unhandled even though the switch has acted on
    // it.
    return !(style & kClickThrough);
}

bool USwitchBase::onKeyDown(const UKeyCode& key)
{
    if (key.code != kReturnKey || !value)
        return false;
    if (!value->isEnabled())
        return true;
    const bool notifyOnEdit = value->isNotifyOnEdit();
    const int32_t kind = getKind();
    IValue2* face = value->getIValue2();
    switch (kind) {
    case kOnOff:
        offerClickToTarget();
        if (notifyOnEdit)
            value->beginEdit();
        // Toggles as a click does, but fires no switch event.
        face->setValue(value->getValue() == value->getMin() ? value->getMax() : value->getMin());
        if (notifyOnEdit) {
            redrawNow();
            platform::sleepMilliseconds(kKeyPulseMs);
            value->endEdit();
        }
        break;
    case kPush:
    case kOn:
    case kButton:
    case kRepeat: {
        setPressedLook(true);
        redrawNow();
        if (notifyOnEdit)
            value->beginEdit();
        const bool stepped =
            (kind == kPush || kind == kButton) && int64_t(value->getMax()) - value->getMin() > 1;
        if (stepped) {
            if (value->getValue() == value->getMax())
                face->setValue(value->getMin());
            else
                value->increment();
        } else {
            face->setValue(value->getMax());
        }
        // The value stays changed and the look pressed for the length of the pulse; this blocks
        // the calling thread.
        platform::sleepMilliseconds(kKeyPulseMs);
        if (!stepped) {
            if (kind == kButton)
                value->setValue(value->getMin());
            else
                face->setValue(value->getMin());
        }
        if (notifyOnEdit)
            value->endEdit();
        setPressedLook(false);
        redrawNow();
        break;
    }
    case kNotify: {
        setPressedLook(true);
        redrawNow();
        const uint32_t start = platform::tickCount();
        sendMouseDownMessage();
        const uint32_t took = platform::tickCount() - start;
        // Time spent in the handler counts towards the pulse: after 50 ms another 80 are slept,
        // after 200 none.
        if (took < kKeyPulseMs)
            platform::sleepMilliseconds(kKeyPulseMs - took);
        setPressedLook(false);
        redrawNow();
        break;
    }
    default:
        break;
    }
    return true;
}

void USwitchBase::showFocus(bool focused)
{
    if (!value->isEnabled())
        return;
    if (!focused) {
        // The mark is painted straight onto the face, so repainting the switch is what removes it.
        redrawNow();
        return;
    }
    UDrawPort port(this);
    URect r(3, 3, getWidth() - 4, getHeight() - 4);
    // The mark moves by one pixel while pressed or non-zero: a 40 x 20 switch has it at 3, 3, 36,
    // 16, and then at 4, 4, 37, 17.
    if (isPressedLook() || value->getValue() != 0)
        r.offset(1, 1);
    UPen pen(UColor::standard(0));
    pen.dotted = 10;
    port.setPen(pen);
    port.frameRect(r);
}

bool USwitchBase::sendMouseDownMessage()
{
    // Without a target, or while disabled, nothing is sent and the press counts as not handled.
    CmObject* target = value->getTarget();
    if (!target || !value->isEnabled())
        return false;
    FMessage message("Switch Mouse Down");
    message.setIntAttribute("Tag", value->getTag());
    message.setObjectAttribute("Control", this, false);
    return target->notify(message) != 0;
}

// ---- frames ----

int32_t USwitchBase::getStateCount()
{
    switch (getKind()) {
    case kOnOff:
    case kOn:
    case kMenu:
    case kCommandMenu:
        return 2;
    case kMultiple:
        // Skins divide the strip into as many groups as the maximum; a
        // maximum of 0 or less still makes one group, so nothing divides by 0.
        return std::max(1, value->getMax());
    default:
        return 1;
    }
}

// Each state's group holds the normal and the pressed frame, plus a hover frame with rollover, in
// the order of getSubFrame's results 0, 1 and 2.
int32_t USwitchBase::getFramesPerState() { return (style & kRollover) ? 3 : 2; }

int32_t USwitchBase::getStateIndex()
{
    // A disabled switch shows the first group whatever its value is.
    if (!value->isEnabled())
        return 0;
    switch (getKind()) {
    case kOnOff:
    case kOn:
        return value->getValue() != value->getMin() ? 1 : 0;
    case kMultiple:
        // The value itself is the group number, not its distance from the minimum.
        return value->getValue();
    default:
        return 0;
    }
}

int32_t USwitchBase::getSubFrame()
{
    // The order sets the priority: pressed wins over hover, and hover over a look taken from the
    // value.
    if (isPressedLook())
        return 1;
    if ((style & kRollover) && isHovered())
        return 2;
    const int32_t kind = getKind();
    if (kind == kPush && (style & kToggle))
        return value->getValue() != value->getMin() ? 1 : 0;
    if (kind == kOff || kind == kMenu)
        return value->getValue() > value->getMin() ? 1 : 0;
    return 0;
}

// An on/off switch with rollover that is on and hovered shows frame 2 + 1 * 3 = 5, the last of its
// six.
int32_t USwitchBase::getFrameIndex() { return getSubFrame() + getStateIndex() * getFramesPerState(); }

int32_t USwitchBase::getFrameHeight()
{
    if (!bitmap)
        return getHeight();
    // The divisor is at least 2, as there is at least one state with two frames. A remainder is
    // dropped: a strip 103 high with four frames gives 25.
    return bitmap->getHeight() / (getStateCount() * getFramesPerState());
}

void USwitchBase::drawBitmapFrame(UDrawPort& port, int16_t mode)
{
    if (!bitmap)
        return;
    const int64_t h = getFrameHeight();
    const int64_t top = h * getFrameIndex();
    const int64_t bitmapHeight = bitmap->getHeight();
    // A frame past either end of the strip (a "multiple" value without a
    // group of its own) draws nothing; the part past the strip's end is left out.
    if (top < 0 || top >= bitmapHeight)
        return;
    // The view's height, not the frame's, sets how many rows are copied. The two should match, as
    // fitToBitmap makes them; a taller view would also show rows of the next frame.
    const int64_t bottom = std::min<int64_t>(top + getHeight(), bitmapHeight);
    const int32_t shown = int32_t(bottom - top);
    port.drawBitmap(bitmap, URect(0, int32_t(top), getWidth(), int32_t(bottom)), URect(0, 0, getWidth(), shown),
                    mode);
}

bool USwitchBase::hasTransparency(UBitmap* b)
{
    // A null bitmap counts as having no transparency, so callers need no check of their own.
    return b && (b->hasTransparentColor() || (b->isTypeOf("UDIBitmap") && b->getDepth() == 32));
}
