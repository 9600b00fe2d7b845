#include "framework/gui/controls/UPopupSlider.h"

#include <cmath>
#include <cstring>

#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"

namespace {

constexpr int32_t kPopupSliderControlType = 5;
constexpr int32_t kPopupLength = 150, kPopupBreadth = 20, kPopupInset = 3;

URect popupSliderRect(bool vertical)
{
    return vertical ? URect(0, 0, kPopupBreadth, kPopupLength) : URect(0, 0, kPopupLength, kPopupBreadth);
}

} // namespace

// ---- the controller interface the template is built with ----

UValue* UPopupSlider::ControllerInterface::getParameter(const char* name)
{
    return name && std::strcmp(name, kSliderName) == 0 ? owner->value : nullptr;
}

UView* UPopupSlider::ControllerInterface::verifyView(UView* view, UIViewElement*)
{
    // Only a slider can run the drag; another view of that name is left as it is.
    if (view && view->getName().equals(kSliderName) && view->isTypeOf(USlider::kClassName))
        owner->slider = static_cast<USlider*>(view);
    return view;
}

// ---- UPopupSlider ----

UPopupSlider::UPopupSlider(UValue* v, int32_t style)
    : UPopupWindow(popupSliderRect(style & kVerticalPopup), 0, nullptr), value(v)
{
    if (value)
        value->addRef();
    setSizeLimits(URect(kPopupBreadth, kPopupBreadth, 0, 0));
    buildContent(style);
}

UPopupSlider::UPopupSlider(const UPopupSlider& other)
    : UPopupWindow(other), slider(other.slider), value(other.value), savedCursor(other.savedCursor),
      cursorSaved(other.cursorSaved)
{
    if (value)
        value->addRef();
}

UPopupSlider::~UPopupSlider()
{
    // A template's views hold the controller interface, a member that goes
    // before the base classes would release them.
    removeAllViews();
    slider = nullptr;
    if (value)
        value->release();
    if (cursorSaved)
        if (UController* c = UController::getInstance())
            c->setCursorPos(savedCursor);
}

void UPopupSlider::buildContent(int32_t style)
{
    const bool vertical = style & kVerticalPopup;
    const int32_t across = kPopupBreadth - kPopupInset, along = kPopupLength - kPopupInset;
    const URect sliderRect = vertical ? URect(kPopupInset, kPopupInset, across, along)
                                      : URect(kPopupInset, kPopupInset, along, across);
    UView* content = IViewTemplateBuilder::build(vertical ? "PopupSliderVertical" : "PopupSliderHorizontal",
                                                 &controllerInterface, nullptr);
    if (content && slider) {
        setWindowSize(UPoint(content->getSize().getWidth(), content->getSize().getHeight()));
        addView(content); // takes the builder's reference
        return;
    }
    if (content)
        content->release();
    slider = nullptr;

    const int32_t sliderStyle = vertical ? style : (style | USlider::kNoReverse);
    UControl* made = nullptr;
    if (UScheme* scheme = UScheme::getCurrent())
        made = scheme->createControl(kPopupSliderControlType, sliderRect, sliderStyle, value, nullptr);
    if (made && !made->isTypeOf(USlider::kClassName)) {
        made->release();
        made = nullptr;
    }
    auto* own = made ? static_cast<USlider*>(made) : new USlider(sliderRect, sliderStyle, value);
    slider = own;
    addView(own);
    addView(new UFrame(URect(0, 0, getWidth(), getHeight()), UFrame::kDialogFrame, FString()));
}

void UPopupSlider::update(CmObject* sender, int32_t code)
{
    if (sender && sender->isTypeOf(UValue::kClassName) && static_cast<UValue*>(sender)->getIValue2()->getTag() == 1) {
        changed(kDestroyed);
        destroy();
        return;
    }
    UPopupWindow::update(sender, code);
}

bool UPopupSlider::destroy()
{
    if (destroyed)
        return false;
    destroyed = true;
    return UPopupWindow::destroy();
}

void UPopupSlider::placeCursor(int32_t style)
{
    UController* c = UController::getInstance();
    if (!c || !slider)
        return;
    c->getMousePosition(savedCursor);
    cursorSaved = true;
    float v = value ? value->getIValue2()->getNormalized() : 0.0f;
    if (value && (value->getKind() & UValue::kKindReversed) && !(slider->getStyle() & USlider::kNoReverse))
        v = 1.0f - v;
    const URect& s = slider->getSize();
    const int32_t t = slider->getThickness();
    UPoint at;
    if (style & kVerticalPopup) {
        const int32_t e = slider->getHeight();
        at = UPoint(s.left + getWidth() / 2, s.bottom - int32_t(std::trunc(float(e - t) * v)) - t / 2 - 1);
    } else {
        const int32_t e = slider->getWidth();
        at = UPoint(s.left + int32_t(std::trunc(float(e - t) * v)) + t / 2 - 1, s.top + getHeight() / 2);
    }
    getScreenPosition(at);
    c->setCursorPos(at);
}

UPoint UPopupSlider::placeAt(const UPoint& point, int32_t w, int32_t h, bool vertical, const URect& monitor)
{
    int32_t x, y;
    if (vertical) {
        x = point.x;
        y = point.y - h / 2;
        if (y + h > monitor.bottom)
            y = monitor.bottom - h;
        else if (y < monitor.top)
            y = monitor.top;
    } else {
        y = point.y;
        x = point.x - w / 2;
        if (x + w > monitor.right)
            x = monitor.right - w;
        else if (x < monitor.left)
            x = monitor.left;
    }
    return UPoint(x, y);
}

// ---- opening ----

void openPopupSlider(UView* owner, const UPoint& screenPoint, UValue* value, int32_t style)
{
    if (!value)
        return;
    if (owner)
        owner->addRef();
    UController* controller = UController::getInstance();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    if (desktop)
        desktop->closeWindowsOfClass(UPopupSlider::kClassName);

    // The window's own reference goes with its destruction; ours keeps it
    // readable until the drag is over, however it ends.
    auto* popup = new UPopupSlider(value, style);
    popup->addRef();
    if (popup->hasNativeWindow() && popup->getSlider()) {
        // The point's own monitor: a popup never spills onto the next one.
        URect monitor(0, 0, 1024, 768);
        if (desktop)
            desktop->getMonitorRect(desktop->getMonitorIndexOfPoint(screenPoint), monitor, false);
        popup->setFrame(UPopupSlider::placeAt(screenPoint, popup->getWidth(), popup->getHeight(),
                                              style & UPopupSlider::kVerticalPopup, monitor));
        popup->placeCursor(style);
        popup->show();
        if (controller)
            controller->yield();
        USlider* slider = popup->getSlider();
        slider->addRef();
        UPoint at;
        slider->getMousePosition(at);
        slider->onMouseDown(at);
        slider->release();
    }
    popup->destroy();
    popup->release();

    if (owner) {
        if (UWindow* window = owner->getWindow(); window && window->getFocusView() == owner)
            window->setFocusView(nullptr);
        if (controller && controller->getFocusView() == owner)
            controller->releaseFocus();
        owner->release();
    }
}
