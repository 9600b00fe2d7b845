/*
 * Turns a change of the value into a change of page. Adding a sub-view, attaching the view and a
 * change message from the value all lead to switchPage, which walks the sub-views once, shows the
 * match and hides the rest. Depending on the options it then resizes this view and refits its
 * ancestors, before the window is asked to redraw.
 */
#include "framework/gui/controls/UAlternateView.h"

#include "framework/core/CmArray.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

#include <cstring>

UAlternateView::UAlternateView(const URect& size, UValue* v, int32_t options)
    : UControl(size, FString(), v), options(options)
{
    if (options & kAlwaysActive)
        setEnabled(true);
}

UAlternateView::UAlternateView(const UAlternateView& other) : UControl(other), options(other.options) {}

bool UAlternateView::isTypeOf(const char* name) const
{
    return cmNameEquals(name, kClassName) || UView::isTypeOf(name);
}

void UAlternateView::update(CmObject* sender, int32_t code)
{
    // A message from any other sender is dropped here and does not reach the base class.
    if (sender != value)
        return;
    if (code == kChanged)
        switchPage();
    else
        UControl::update(sender, code);
}

int32_t UAlternateView::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return 0;
    // Messages go by position from 0, whatever the value's minimum.
    const int32_t v = value->getValue();
    const auto& views = getSubViews();
    if (v >= 0 && size_t(v) < views.size())
        return views[size_t(v)]->notify(message);
    return UControl::notify(message);
}

bool UAlternateView::addView(UView* view)
{
    // A page added later must be hidden at once if the value does not choose it, and with
    // kLimitLast it may become the new last page.
    bool added = UView::addView(view);
    switchPage();
    return added;
}

bool UAlternateView::attached(UView* parent)
{
    switchPage();
    return UControl::attached(parent);
}

void UAlternateView::switchPage()
{
    // Unless kAlwaysActive is set, the view is enabled exactly when its value is.
    if (!(options & kAlwaysActive))
        setEnabled(value->getIValue2()->isEnabled());
    const auto& views = getSubViews();
    if (views.empty())
        return;
    const int32_t v = value->getValue();
    // With a minimum of 2 and a value of 4, k runs 2, 3, 4, so the third page is shown.
    int32_t k = value->getMin();
    UView* shown = nullptr;
    UController* controller = UController::getInstance();
    for (UView* page : views) {
        if (k++ == v) {
            page->show();
            page->setEnabled(true);
            shown = page;
            continue;
        }
        // A focus anywhere inside may sit on a page about to go.
        UView* focus = controller ? controller->getFocusView() : nullptr;
        if (focus && focus->isDescendantOf(this)) {
            UWindow* window = focus->getWindow();
            controller->setFocusView(reinterpret_cast<UView*>(intptr_t(-1))); // tells the view it lost the focus
            if (window)
                window->setFocusView(nullptr);
        }
        page->hide();
        page->setEnabled(false);
    }
    // No page matched, as with a value past the last page; without this option all pages stay
    // hidden.
    if ((options & kLimitLast) && !shown) {
        shown = views.back();
        shown->show();
        shown->setEnabled(true);
    }
    if (options & kResizeToChild) {
        // Right and bottom are taken instead of width and height, so a page's offset counts: a
        // page at (5, 5, 105, 55) makes this view 105 by 55. With no page shown the size becomes
        // zero.
        const int32_t w = shown ? shown->getSize().right : 0;
        const int32_t h = shown ? shown->getSize().bottom : 0;
        const URect& s = getSize();
        setFlag(kNoAutoLayout, true);
        setSize(URect(s.left, s.top, s.left + w, s.top + h), true);
        setFlag(kNoAutoLayout, false);
        if (options & kResizeParents)
            resizeAncestors();
    }
    if (UWindow* window = getWindow())
        window->redraw(false);
}

void UAlternateView::resizeAncestors()
{
    // Goes from the inside out, because each fit measures sizes that the fit before it may have
    // changed.
    for (UView* up = getParent(); up; up = up->getParent()) {
        up->setFlag(kNoAutoLayout, true);
        fitToSubviews(up, 0, 0);
        up->invalidate();
        up->setFlag(kNoAutoLayout, false);
    }
    UWindow* window = getWindow();
    if (!window)
        return;
    // Native controls follow the new positions of their views.
    CmArray controls;
    window->collectViewsOfClass("UDialogControl", &controls, true);
    for (int32_t i = 0; i < controls.count(); ++i)
        if (auto* control = static_cast<UView*>(controls.at(i)))
            control->resizeSubViews(control->getClientRect());
}

void UAlternateView::fitToSubviews(UView* view, int32_t horizontalMargin, int32_t verticalMargin)
{
    if (!view || view->getSubViews().empty())
        return;
    // Inverted start values, so that the first sub-view's edges replace them.
    URect u(30000, 30000, -30000, -30000);
    for (UView* sub : view->getSubViews()) {
        const URect& r = sub->getSize();
        u.left = std::min(u.left, r.left);
        u.top = std::min(u.top, r.top);
        u.right = std::max(u.right, r.right);
        u.bottom = std::max(u.bottom, r.bottom);
    }
    const URect s = view->getSize();
    const URect& c = view->getClientRect();
    URect n = s;
    // Keeps what the view has around its client area: 110 wide with a client width of 100,
    // sub-views reaching 150 and no margin give 110 - 100 + 150 = 160.
    if (horizontalMargin >= 0)
        n.right = s.right - (c.right - c.left) + u.right + horizontalMargin;
    if (verticalMargin >= 0)
        n.bottom = s.bottom - (c.bottom - c.top) + u.bottom + verticalMargin;
    if (n.left != s.left || n.top != s.top || n.right != s.right || n.bottom != s.bottom)
        view->setSize(n, false);
}
