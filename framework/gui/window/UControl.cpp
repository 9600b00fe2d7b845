/*
 * Binds a view to one value object and keeps the two in step: the control registers as a dependent
 * of its value, and update turns the value's announcements into enabled state and redraws. The
 * reference held on the value and the dependent registration are taken and given up together, so
 * the value pointer can be used without a null test. Wheel messages become complete edits, while
 * tooltips and clicks are offered to the window's controller or the value's target. The second
 * class carries a native window along with the view and does nothing native while it has no
 * handle.
 */
#include "framework/gui/window/UControl.h"

#include <algorithm>

#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace {

// With no defaults pool nothing is registered, and getResetModifiers then answers the same
// constant by itself.
bool registerControlSettings()
{
    if (FDefaultPool* pool = getDefaultPool())
        if (FDefaults* group = pool->getDefaults(UControl::kSettingsGroup))
            group->initInt(UControl::kResetSetting, UControl::kDefaultResetModifiers);
    return true;
}

[[maybe_unused]] FInitializer controlSettingsInitializer(&registerControlSettings, "UControl");

int32_t currentModifiers()
{
    UController* c = UController::getInstance();
    return c ? c->getModifiers() : 0;
}

} // namespace

UControl::UControl() : value(new UIntValue(0, 100)) {}

UControl::UControl(const URect& size, const FString& name, UValue* v) : UView(size, name)
{
    // The control ends up with exactly one reference of its own: a caller's value gets an extra
    // one, a fresh value is kept with the one it was created with.
    if (v)
        v->addRef();
    else
        v = new UIntValue(0, 100);
    value = v;
    value->addDependent(this);
    UView::setEnabled(value->isEnabled());
}

UControl::UControl(const URect& size, const FString& name, int32_t initial, int32_t minimum, int32_t maximum)
    : UView(size, name), value(new UIntValue(minimum, maximum))
{
    // The initial value is set before the control registers as a dependent, so this change is not
    // reported to a view that is still being built.
    value->setValue(initial);
    value->addDependent(this);
    UView::setEnabled(value->isEnabled());
}

UControl::UControl(const URect& size, const FString& name, int32_t initial, int32_t minimum, int32_t maximum,
                   int32_t defaultValue)
    : UView(size, name), value(new UIntDefValue(minimum, maximum, defaultValue))
{
    value->setValue(initial);
    value->addDependent(this);
    UView::setEnabled(value->isEnabled());
}

// The copy shares the original's value, so both views show and edit the same number; each has its
// own reference and its own registration.
UControl::UControl(const UControl& other) : UView(other), value(other.value)
{
    value->addRef();
    value->addDependent(this);
}

UControl::~UControl()
{
    // Unregister first: the release may destroy the value.
    value->removeDependent(this);
    value->release();
}

// Takes over a reference the caller already holds. It adds none and does not let go of the former
// value, so callers deal with that before.
void UControl::follow(UValue* v)
{
    value = v;
    value->addDependent(this);
}

void UControl::bindFreshValue() { follow(new UIntValue(0, 100)); }

void UControl::update(CmObject* sender, int32_t code)
{
    if (sender != value)
        return;
    if (code == kChanged) {
        const bool enabled = value->isEnabled();
        setEnabled(enabled);
        // A disabled control must not keep the keyboard focus. Without a controller only the
        // window's own focus can be cleared.
        if (!enabled && isFocusView()) {
            if (UController* c = UController::getInstance())
                c->releaseFocus();
            else if (UWindow* w = getWindow())
                w->setFocusView(nullptr);
        }
        drawRect(URect(0, 0, getWidth(), getHeight()));
    } else if (code == kDestroyed) {
        UValue* old = value;
        old->removeDependent(this);
        // A value that is going away while only we hold it is being released by us already.
        if (old->getRefCount() > 1)
            old->release();
        // A fresh value takes the place of the destroyed one, because the other methods use the
        // pointer untested.
        bindFreshValue();
    }
}

int32_t UControl::notify(FMessage& message)
{
    if (!message.isNamed("Wheel"))
        return 0;
    // A turn on axis 2 counts as handled but changes nothing, even on a disabled control.
    if (message.hasAttribute("Axis") && message.getIntAttribute("Axis") == 2)
        return 1;
    if (!value->isEnabled() || value->getKind() == UValue::kKindPlain)
        return 0;
    value->beginEdit();
    int64_t d = message.getIntAttribute("Distance");
    if (value->getKind() == UValue::kKindReversed)
        d = -d;
    // Stepped values and ranges under 150 move one step per message, whatever the distance: on
    // 0..100 a distance of 3 is still one increment. A distance of 0 counts as up.
    if (value->isStepped() || value->getMax() - value->getMin() < 150) {
        if (d < 0)
            value->decrement();
        else
            value->increment();
    } else {
        // Larger ranges move on the 0..1 scale: a distance of 2 adds 0.02, or 0.004 while modifier
        // bit 1 is held.
        const float step = (currentModifiers() & 1) ? 0.002f : 0.01f;
        float x = value->getIValue2()->getNormalized() + float(d) * step;
        x = std::clamp(x, 0.0f, 1.0f);
        value->setNormalized(x);
        value->notifyTarget();
    }
    // A wheel step is a whole edit of its own: no end-of-edit report follows.
    value->setEditing(false);
    return 1;
}

void UControl::getTooltip(FString& out, const UPoint& where)
{
    // The window's controller is asked first, then the value's target. The view's own tooltip
    // serves when neither exists or the receiver does not answer 1.
    CmObject* receiver = nullptr;
    if (UWindow* w = getWindow())
        if (IController* c = w->getController())
            receiver = c->getObject();
    if (!receiver)
        receiver = value->getTarget();
    if (!receiver) {
        UView::getTooltip(out, where);
        return;
    }
    FMessage m("GetToolTip");
    auto* result = new CmString();
    m.setObjectAttribute("control", this, false);
    m.setObjectAttribute("result", result, true);
    m.setObjectAttribute("where", new UPoint(where), true);
    if (receiver->notify(m) == 1)
        out = FString(result->text());
    else
        UView::getTooltip(out, where);
}

bool UControl::attached(UView* parent) { return UView::attached(parent); }

void UControl::setValue(UValue* v)
{
    value->removeDependent(this);
    value->release();
    if (v)
        v->addRef();
    else
        v = new UIntValue(0, 100);
    follow(v);
    // The announcement goes through the value, so its other dependents hear it too.
    if (isAttached())
        value->changed(kChanged);
}

void UControl::setIntValue(int32_t v) { value->setValue(v); }
int32_t UControl::getIntValue() { return value->getValue(); }
int32_t UControl::getMin() { return value->getMin(); }
void UControl::setMin(int32_t v) { value->setMin(v); }
int32_t UControl::getMax() { return value->getMax(); }
void UControl::setMax(int32_t v) { value->setMax(v); }
int32_t UControl::bound(int32_t v) { return value->bound(v); }

void UControl::enable(bool state)
{
    // Both states are set because update copies the value's state to the view at the next change;
    // a view switched alone would be switched back.
    value->getIValue2()->setEnabled(state);
    setEnabled(state);
}

bool UControl::isValueEnabled() { return value->getIValue2()->isEnabled(); }
void UControl::setTarget(CmObject* target, int32_t tag) { value->setTarget(target, tag, false); }
void UControl::setTag(int32_t tag) { value->setTag(tag); }
int32_t UControl::getTag() { return value->getIValue2()->getTag(); }

int32_t UControl::getResetModifiers()
{
    int32_t bits = kDefaultResetModifiers;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt(kSettingsGroup, kResetSetting, bits);
    return bits;
}

bool UControl::resetToDefault()
{
    // The modifiers must match exactly: with the setting at 4, a click with bit 4 alone resets,
    // one with a further modifier does not.
    if (UController::getLastMouseButtons() != 1 || currentModifiers() != getResetModifiers())
        return false;
    return value->getIValue2()->resetToDefault();
}

void UControl::offerClickToTarget()
{
    CmObject* target = value->getTarget();
    if (!target)
        return;
    IValueClickHandler* handler = nullptr;
    if (target->queryInterface(IValueClickHandler::kIID, reinterpret_cast<void**>(&handler)) == kResultOk &&
        handler) {
        handler->onValueClick(value->getIValue2(), currentModifiers());
        // Balances the reference that queryInterface handed out.
        handler->release();
    }
}

// ---- UDialogControl ----------------------------------------------------------------------------

namespace {
UDialogControl::BaseViewActivator baseViewActivator = nullptr;
} // namespace

void UDialogControl::setBaseViewActivator(BaseViewActivator activator) { baseViewActivator = activator; }

bool UDialogControl::activateBaseView()
{
    if (!baseViewActivator)
        return false;
    // A base view that declines does not end the search; one further out may still answer.
    for (UView* v = getParent(); v; v = v->getParent())
        if (v->isTypeOf("UBaseView") && baseViewActivator(v))
            return true;
    return false;
}

bool UDialogControl::invalidateRect(const URect&)
{
    // The rectangle is ignored, the native window is repainted as a whole.
    if (nativeWindow)
        platform::invalidateRect(nativeWindow, nullptr, true);
    return true;
}

void UDialogControl::focusIn()
{
    if (nativeWindow && value->isEnabled())
        platform::setFocus(nativeWindow);
}

void UDialogControl::focusOut()
{
    if (!nativeWindow)
        return;
    UWindow* w = getWindow();
    // The focus returns to the framework window around the control, or to none when that has no
    // handle.
    platform::setFocus(w && w->getHandle() ? w->getHandle() : nullptr);
}

void UDialogControl::setName(const FString& text)
{
    UControl::setName(text);
    if (nativeWindow)
        platform::setWindowText(nativeWindow, text.text());
}

void UDialogControl::followClip()
{
    if (!nativeWindow)
        return;
    URect visible;
    getVisibleRect(visible);
    const bool show = !visible.isEmpty();
    // The call is made only when the visibility really changes, and SW_SHOWNA shows the window
    // without activating it.
    if (show != platform::isVisible(nativeWindow))
        platform::showWindow(nativeWindow, show ? platform::SW_SHOWNA : platform::SW_HIDE);
}

bool UDialogControl::positionChanged()
{
    if (!nativeWindow)
        return true;
    UPoint origin(0, 0);
    localToWindow(origin);
    const bool shown = platform::isVisible(nativeWindow);
    // The native window takes window coordinates with right and bottom edges: origin 10, 20 and
    // size 100 by 30 give {10, 20, 110, 50}.
    platform::moveWindow(nativeWindow, {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()}, shown);
    UWindow* w = getWindow();
    if (shown && w && (w->getWindowFlags() & UWindow::kPainted)) {
        platform::invalidateRect(nativeWindow, nullptr, true);
        if (!isOffscreenDrawn())
            platform::updateWindow(nativeWindow);
    }
    followClip();
    return true;
}

bool UDialogControl::resizeSubViews(const URect& oldClient)
{
    // With an unchanged client area only the clip can differ, so the native window need not be
    // moved.
    if (oldClient == getClientRect())
        followClip();
    else
        positionChanged();
    return true;
}

void UDialogControl::enable(bool state)
{
    UControl::enable(state);
    if (nativeWindow)
        platform::enableWindow(nativeWindow, state);
}
