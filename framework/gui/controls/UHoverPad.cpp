#include "framework/gui/controls/UHoverPad.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

CM_REGISTER_CLASS(UHoverPad);

UHoverPad* UHoverPad::currentPad = nullptr;
UView* UHoverPad::heldTextEdit = nullptr;
UHoverPad* UHoverPad::heldTextEditPad = nullptr;

namespace {

constexpr int32_t kAnyModifier = kModifierShift | kModifierAlt | kModifierCtrl;

bool modifierHeld()
{
    UController* c = UController::getInstance();
    return c && (c->getModifiers() & kAnyModifier);
}

void setPadValue(UValue* value, int32_t number)
{
    if (value)
        value->getIValue2()->setValue(number);
}

} // namespace

UHoverPad::UHoverPad(const URect& r, UValue* v, int32_t s) : UControl(r, FString(), v), style(s) {}

UHoverPad::UHoverPad(const UHoverPad& other) : UControl(other), style(other.style) {}

UHoverPad::~UHoverPad()
{
    if (heldTextEditPad == this)
        dropHeldTextEdit();
    if (currentPad == this)
        currentPad = nullptr; // only an extra release gets here
    else
        setCurrentPad(nullptr);
    stopOwnTimer();
}

void UHoverPad::setCurrentPad(UHoverPad* pad)
{
    if (pad == currentPad)
        return;
    if (UHoverPad* old = currentPad) {
        currentPad = nullptr;
        setPadValue(old->getValue(), 0);
        old->release();
    }
    if (pad) {
        currentPad = pad;
        pad->addRef();
        setPadValue(pad->getValue(), 1);
    }
}

void UHoverPad::dropHeldTextEdit()
{
    UView* edit = heldTextEdit;
    UHoverPad* pad = heldTextEditPad;
    heldTextEdit = nullptr;
    heldTextEditPad = nullptr;
    if (edit) {
        edit->removeDependent(pad);
        edit->release();
    }
}

void UHoverPad::stopOwnTimer()
{
    if (!timer)
        return;
    UTimer* t = timer;
    timer = nullptr;
    if (UController* c = UController::getInstance())
        c->stopTimer(t);
}

void UHoverPad::followModifiers() { setCurrentPad(modifierHeld() ? this : nullptr); }

bool UHoverPad::onMouseEnter(const UPoint&)
{
    if ((style & kModified) && !modifierHeld())
        return true;
    if (style & kHesitate) {
        stopOwnTimer();
        if (UController* c = UController::getInstance())
            timer = c->startTimer(this, 1, kHesitation);
    } else {
        setCurrentPad(this);
    }
    return true;
}

int32_t UHoverPad::notify(FMessage& message)
{
    // The wheel goes on to the views below.
    if (message.isNamed("Wheel"))
        return 0;
    if (message.isNamed("Timer")) {
        UController* c = UController::getInstance();
        UWindow* window = getWindow();
        if (c && window && window->getHandle()) {
            UPoint screen;
            c->getMousePosition(screen);
            const platform::IPoint p = platform::screenToClient(window->getHandle(), {screen.x, screen.y});
            UPoint local(p.x, p.y);
            windowToLocal(local);
            if (hitTest(local))
                setCurrentPad(this);
        }
        auto* fired = static_cast<UTimer*>(message.getObjectAttribute("Timer"));
        if (fired == timer)
            timer = nullptr;
        if (c && fired)
            c->stopTimer(fired);
        return 1;
    }
    return UControl::notify(message);
}

bool UHoverPad::onMouseDown(const UPoint& p)
{
    if (style & kModified)
        followModifiers();
    return UView::onMouseDown(p);
}

bool UHoverPad::onMouseMove(const UPoint&)
{
    UController* c = UController::getInstance();
    if (!(style & kModified) || (c && c->getCaptureView()))
        return true;
    followModifiers();
    return true;
}

bool UHoverPad::onMouseExit()
{
    UController* c = UController::getInstance();
    UView* capture = c ? c->getCaptureView() : nullptr;
    if (capture && capture->isTypeOf("UTextEdit")) {
        // The pad stays current until that edit changes or goes.
        if (heldTextEdit != capture || heldTextEditPad != this) {
            dropHeldTextEdit();
            heldTextEdit = capture;
            heldTextEditPad = this;
            capture->addRef();
            capture->addDependent(this);
        }
        return true;
    }
    setCurrentPad(nullptr);
    stopOwnTimer();
    return true;
}

void UHoverPad::update(CmObject* sender, int32_t code)
{
    if (sender && sender == heldTextEdit && heldTextEditPad == this) {
        dropHeldTextEdit();
        setCurrentPad(nullptr);
    }
    UControl::update(sender, code);
}

bool UHoverPad::drawRect(const URect& r)
{
    if (!isVisible())
        return false;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    draw(r);
    return true;
}
