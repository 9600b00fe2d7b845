#include "framework/gui/controls/UScrollView.h"

#include <algorithm>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace scrollview_detail {

constexpr int32_t kBarControl = 4;
constexpr int32_t kScrollCursor = 5;
constexpr int32_t kMiddleButton = 2;
// Automatic bars show only when the client overhangs by more than this.
constexpr int32_t kAutoBarSlack = 16;

UScheme* applicationScheme() { return UScheme::getCurrent() ? UScheme::getCurrent() : UScheme::getDefault(); }

int32_t metricOf(UScheme* scheme, const char* name)
{
    return scheme ? scheme->getMetric(UScheme::findMetricIndex(name)) : 0;
}

UScrollValue* asScrollValue(UValue* v) { return UScrollValue::cast(v); }

// Invalidates the rectangle of the view and paints the window's pending region now.
void paintNow(UView* view, const URect& r)
{
    view->invalidateRect(r);
    if (UWindow* w = view->getWindow())
        if (w->getHandle() && !w->isOffscreenDrawn())
            platform::updateWindow(w->getHandle());
}

void paintPending(UWindow* w)
{
    if (w && w->getHandle() && !w->isOffscreenDrawn())
        platform::updateWindow(w->getHandle());
}

} // namespace scrollview_detail


// ---- UScrollValue ----

UScrollValue* UScrollValue::cast(UValue* v)
{
    return v && v->isTypeOf("UScrollValue") ? static_cast<UScrollValue*>(v) : nullptr;
}

void UScrollValue::setVisibleSize(int32_t size)
{
    if (size == visibleSize)
        return;
    visibleSize = size;
    changed(kChanged);
}

// ---- UScrollClient ----

UScrollView* UScrollClient::scrollView()
{
    return parent && parent->isTypeOf("UScrollView") ? static_cast<UScrollView*>(parent) : nullptr;
}

int32_t UScrollClient::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu") && message.getObjectAttribute("BaseView") == this && !subViews.empty())
        return subViews.front()->notify(message);
    return 0;
}

bool UScrollClient::draw(const URect& update)
{
    UScrollView* owner = scrollView();
    const int32_t style = owner ? owner->getStyle() : 0;
    UDrawPort port(this);
    port.setBrush(brush);
    if (style & UScrollView::kFillBands) {
        URect c = subViews.empty() ? URect() : subViews.front()->getSize();
        const int32_t w = getWidth(), h = getHeight();
        const URect bands[] = {URect(0, 0, c.left, h), URect(0, 0, w, c.top), URect(c.right, 0, w, h),
                               URect(0, c.bottom, w, h)};
        for (const URect& b : bands)
            if (!b.isEmpty())
                port.fillRect(b);
    } else if (!(style & UScrollView::kTransparent)) {
        port.fillRect(update);
    }
    return UView::draw(update);
}

bool UScrollClient::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    UScrollView* owner = scrollView();
    UWindow* w = getWindow();
    if (owner && (owner->getStyle() & UScrollView::kTransparent) && w) {
        // What lies beneath shows through: the window paints it all again.
        const bool was = w->isOffscreenDrawn();
        w->setOffscreenDrawn(true);
        invalidateRect(r);
        w->setOffscreenDrawn(was);
        if (!was)
            w->redraw(true);
        return true;
    }
    scrollview_detail::paintNow(this, r);
    return true;
}

bool UScrollClient::resizeSubViews(const URect& oldClient)
{
    if (!subViews.empty()) {
        FMessage m("UpdateSize");
        subViews.front()->notify(m);
    }
    return UView::resizeSubViews(oldClient);
}

bool UScrollClient::resizeChild(UView* child, const URect& r, bool invalidate)
{
    UView::resizeChild(child, r, invalidate);
    if (UScrollView* owner = scrollView())
        owner->checkScrollBars();
    return true;
}

// ---- UScrollView ----

UScrollView::UScrollView() = default;

UScrollView::UScrollView(const URect& r, int32_t s, UView* newClient, int32_t height)
    : UView(r, FString()), style(s), headerHeight(height)
{
    if (headerHeight == -1)
        headerHeight = scrollview_detail::metricOf(scrollview_detail::applicationScheme(), "columnheaderheight");
    init(newClient);
}

UScrollView::UScrollView(const UScrollView& other)
    : UView(other), style(other.style), headerHeight(other.headerHeight), hUnit(other.hUnit), vUnit(other.vUnit),
      hWheel(other.hWheel), vWheel(other.vWheel)
{
    init(nullptr);
}

void UScrollView::init(UView* newClient)
{
    scrolled = newClient;
    updateClientRect();
    URect c;
    getClipRect(c);
    UScheme* scheme = getScheme();
    UBrush brush = scheme ? scheme->getBrush(UScheme::findColorIndex("workarea")) : UBrush();
    clip = new UScrollClient(c, brush);
    clip->setAttachment(kAttachMask);
    if (scrolled)
        clip->addView(scrolled);
    addView(clip);
    hValue = new UScrollValue;
    vValue = new UScrollValue;
    hValue->addDependent(this);
    vValue->addDependent(this);
    if (style & kHScroll)
        hBar = createBar(false);
    if (style & kVScroll)
        vBar = createBar(true);
    checkScrollBars();
}

UScrollView::~UScrollView()
{
    for (UValue* v : {hValue, vValue})
        if (v) {
            v->removeDependent(this);
            v->release();
        }
    hValue = vValue = nullptr;
}

void UScrollView::updateClientRect()
{
    const int32_t b = borderWidth();
    client = URect(b, b, size.getWidth() - b, size.getHeight() - b);
}

int32_t UScrollView::borderWidth() const { return (style & kBorder) ? 2 : (style & kGroupFrame) ? 1 : 0; }

int32_t UScrollView::barWidth() { return scrollview_detail::metricOf(getScheme(), "scrollbarwidth"); }

void UScrollView::getClipRect(URect& out)
{
    const int32_t b = barWidth();
    out = URect(0, (style & kTitle) ? headerHeight : 0, getWidth() - ((style & kVScroll) ? b : 0),
                getHeight() - ((style & kHScroll) ? b : 0));
}

void UScrollView::computeCorner()
{
    corner = false;
    UWindow* w = getWindow();
    if (!w || !(w->getStyle() & UWindow::kSizeGrip))
        return;
    const int32_t b = barWidth();
    UPoint p(getWidth(), getHeight());
    localToWindow(p);
    corner = p.x > w->getWidth() - b && p.y > w->getHeight() - b;
}

void UScrollView::horizontalBarRect(URect& out)
{
    computeCorner();
    const int32_t b = barWidth();
    out = URect(0, getHeight() - b, getWidth(), getHeight());
    if ((style & kVScroll) || corner)
        out.right -= b;
}

void UScrollView::verticalBarRect(URect& out)
{
    computeCorner();
    const int32_t b = barWidth();
    out = URect(getWidth() - b, (style & kTitle) ? headerHeight : 0, getWidth(), getHeight());
    if ((style & kHScroll) || corner)
        out.bottom -= b;
}

UControl* UScrollView::createBar(bool vertical)
{
    UValue* value = vertical ? vValue : hValue;
    value->setMax(10);
    URect r;
    vertical ? verticalBarRect(r) : horizontalBarRect(r);
    UScheme* scheme = getScheme();
    UControl* bar = scheme ? scheme->createControl(scrollview_detail::kBarControl, r, vertical ? 1 : 0, value, nullptr) : nullptr;
    if (!bar)
        return nullptr;
    bar->setAttachment(vertical ? (kAttachTop | kAttachRight | kAttachBottom) : (kAttachLeft | kAttachRight | kAttachBottom));
    addView(bar);
    return bar;
}

void UScrollView::placeBar(UControl* bar, bool vertical)
{
    if (!bar)
        return;
    URect r;
    vertical ? verticalBarRect(r) : horizontalBarRect(r);
    bar->setSize(r, true);
}

void UScrollView::rebindBar(UControl* bar, UValue* value)
{
    if (bar)
        bar->setValue(value);
}

void UScrollView::placeClip()
{
    URect c;
    getClipRect(c);
    clip->setSize(c, true);
}

bool UScrollView::setClient(UView* view)
{
    if (scrolled)
        clip->removeView(scrolled);
    scrolled = view;
    if (scrolled)
        clip->addView(scrolled);
    checkScrollBars();
    return true;
}

bool UScrollView::setHeaderView(UView* view)
{
    if (!(style & kTitle))
        return false;
    if (header) {
        removeView(header);
        header->release();
    }
    header = view;
    if (header)
        addView(header);
    return true;
}

void UScrollView::setHeaderHeight(int32_t height)
{
    headerHeight = height;
    placeClip();
    checkScrollBars();
    placeBar(vBar, true);
}

bool UScrollView::setScrollUnits(int32_t h, int32_t v)
{
    hUnit = h;
    vUnit = v;
    checkScrollBars();
    return true;
}

void UScrollView::setValue(UValue*& slot, UValue* value, UControl* bar)
{
    if (value == slot)
        return;
    if (slot) {
        slot->removeDependent(this);
        slot->release();
    }
    slot = value;
    if (slot) {
        slot->addRef();
        slot->addDependent(this);
    }
    if (bar && slot)
        rebindBar(bar, slot);
    checkScrollBars();
}

void UScrollView::setHorizontalValue(UValue* value) { setValue(hValue, value, hBar); }
void UScrollView::setVerticalValue(UValue* value) { setValue(vValue, value, vBar); }

void UScrollView::setScrollX(int32_t x)
{
    if (hValue)
        hValue->setValue(x);
}

void UScrollView::setScrollY(int32_t y)
{
    if (vValue)
        vValue->setValue(y);
}

bool UScrollView::scrollByPage(int32_t direction)
{
    UValue* v = (direction == 1 || direction == -1) ? hValue : (direction == 2 || direction == -2) ? vValue : nullptr;
    UScrollValue* s = scrollview_detail::asScrollValue(v);
    if (!s)
        return false;
    s->setValue(s->getValue() + (direction > 0 ? s->getPageStep() : -s->getPageStep()));
    return true;
}

void UScrollView::setBackground(const UBrush& brush)
{
    if (clip)
        clip->setBrush(brush);
}

const UBrush& UScrollView::getClipBackground() { return clip ? clip->getBrush() : getBackground(); }

bool UScrollView::clientPointFromView(UPoint& p)
{
    if (!scrolled)
        return false;
    clip->parentToLocal(p);
    scrolled->parentToLocal(p);
    return scrolled->hitTest(p);
}

bool UScrollView::addStyle(int32_t flags)
{
    style |= flags;
    bool made = false;
    // A new bar starts with the range of 0..10; the position it had comes back
    // once the real range is known.
    const int32_t keptX = hValue ? hValue->getValue() : 0, keptY = vValue ? vValue->getValue() : 0;
    if ((flags & kHScroll) && !hBar) {
        hBar = createBar(false);
        placeBar(vBar, true);
        made = hBar != nullptr;
    }
    if ((flags & kVScroll) && !vBar) {
        vBar = createBar(true);
        placeBar(hBar, false);
        made = made || vBar != nullptr;
    }
    if (made) {
        placeClip();
        updateScrollRanges();
        if (hValue && (flags & kHScroll))
            hValue->setValue(keptX);
        if (vValue && (flags & kVScroll))
            vValue->setValue(keptY);
    }
    return made;
}

bool UScrollView::removeStyle(int32_t flags)
{
    style &= ~flags;
    bool removed = false;
    if ((flags & kHScroll) && hBar) {
        if (hValue)
            hValue->setValue(0);
        if (scrolled) {
            URect r = scrolled->getSize();
            r.offset(-r.left, 0);
            scrolled->setSize(r, true);
        }
        lastX = 0;
        removeView(hBar);
        hBar->release();
        hBar = nullptr;
        placeBar(vBar, true);
        removed = true;
    }
    if ((flags & kVScroll) && vBar) {
        if (vValue)
            vValue->setValue(0);
        if (scrolled) {
            URect r = scrolled->getSize();
            r.offset(0, -r.top);
            scrolled->setSize(r, true);
        }
        lastY = 0;
        removeView(vBar);
        vBar->release();
        vBar = nullptr;
        placeBar(hBar, false);
        removed = true;
    }
    if (!removed)
        return false;
    placeClip();
    if (scrolled) {
        URect r = scrolled->getSize();
        if (r.getWidth() < clip->getWidth())
            r.right = r.left + clip->getWidth();
        if (r.getHeight() < clip->getHeight())
            r.bottom = r.top + clip->getHeight();
        scrolled->setSize(r, true);
    }
    updateScrollRanges();
    return true;
}

void UScrollView::checkScrollBars()
{
    if (!scrolled || !clip)
        return;
    int32_t show = 0, hide = 0;
    const URect c = scrolled->getSize();
    if (style & kAutoHScroll) {
        if (clip->getWidth() < c.getWidth() - scrollview_detail::kAutoBarSlack && !hBar)
            show |= kHScroll;
        else if (clip->getWidth() >= c.getWidth() && hBar)
            hide |= kHScroll;
    }
    if (style & kAutoVScroll) {
        if (clip->getHeight() < c.getHeight() - scrollview_detail::kAutoBarSlack && !vBar)
            show |= kVScroll;
        else if (clip->getHeight() >= c.getHeight() && vBar)
            hide |= kVScroll;
    }
    if (show && addStyle(show))
        return;
    if (hide && removeStyle(hide))
        return;
    updateScrollRanges();
}

void UScrollView::updateScrollRanges()
{
    if (!scrolled || !clip)
        return;
    const auto axis = [](UValue* value, int32_t v, int32_t c, int32_t unit) {
        if (!value)
            return;
        if (unit > 0) {
            v = v / unit;
            c = int32_t((int64_t(c) + unit - 1) / unit);
        }
        v = std::max(v, 1);
        c = std::max(c, 1);
        const int32_t visible = std::min(v, c);
        if (UScrollValue* s = scrollview_detail::asScrollValue(value)) {
            s->setLineStep(unit > 0 ? 1 : std::max(v / 5, 1));
            s->setPageStep(v - v / 10);
            s->setVisibleSize(visible);
        }
        value->setMax(c - visible);
    };
    const URect c = scrolled->getSize();
    if (!(style & kFixedHRange))
        axis(hValue, clip->getWidth(), c.getWidth(), hUnit);
    if (!(style & kFixedVRange))
        axis(vValue, clip->getHeight(), c.getHeight(), vUnit);
}

void UScrollView::update(CmObject* sender, int32_t code)
{
    if (sender != hValue && sender != vValue) {
        UView::update(sender, code);
        return;
    }
    if (!scrolled || !clip)
        return;
    const URect r = scrolled->getSize();
    int32_t dx = 0, dy = 0;
    if (hValue) {
        const int32_t p = hUnit > 0 ? hValue->getValue() * hUnit : hValue->getValue();
        if (p != lastX) {
            lastX = p;
            dx = p + r.left;
        }
    }
    if (vValue) {
        const int32_t p = vUnit > 0 ? vValue->getValue() * vUnit : vValue->getValue();
        if (p != lastY) {
            lastY = p;
            dy = p + r.top;
        }
    }
    if (dx != 0 || dy != 0) {
        UWindow* w = getWindow();
        const bool shown = isVisible();
        const bool held = w && w->isOffscreenDrawn();
        if (dx != 0 && header && (style & kHeaderFollows)) {
            if (w && !held && shown)
                scrollview_detail::paintPending(w);
            URect h = header->getSize();
            h.left -= dx;
            header->setSize(h, false);
            if (!shown || held || (style & kNoScreenCopy))
                header->invalidate();
            else
                header->drawNow();
        }
        UController* controller = UController::getInstance();
        UView* capture = controller ? controller->getCaptureView() : nullptr;
        if (capture && capture->isDescendantOf(this) && !(style & kKeepCapture)) {
            controller->releaseCaptureView();
            if (w && !held)
                scrollview_detail::paintPending(w);
        }
        scrolled->setSize(URect(r.left - dx, r.top - dy, r.right - dx, r.bottom - dy), false);
        if (w && shown) {
            const URect whole(0, 0, clip->getWidth(), clip->getHeight());
            URect shifted = whole;
            shifted.offset(dx, dy);
            if (held) {
                clip->invalidate();
            } else if (style & kNoScreenCopy) {
                clip->invalidate();
                scrollview_detail::paintPending(w);
            } else if (shifted.intersect(whole) && !shifted.isEmpty()) {
                URect visible;
                if (clip->getVisibleRect(visible)) {
                    UDrawPort port(clip);
                    port.scrollRect(visible, UPoint(-dx, -dy));
                }
            } else if (style & kTransparent) {
                clip->invalidate();
                scrollview_detail::paintPending(w);
            } else {
                scrollview_detail::paintNow(clip, whole);
            }
        }
    }
    if (getWindow())
        if (UController* controller = UController::getInstance())
            if (FMessenger* messenger = FMessenger::getInstance())
                messenger->postMessage(controller, new FMessage("triggerMouseMove"), true);
}

int32_t UScrollView::notify(FMessage& message)
{
    if (message.isNamed("Wheel")) {
        const int64_t distance = message.getIntAttribute("Distance");
        UController* controller = UController::getInstance();
        const int32_t modifiers = controller ? controller->getModifiers() : 0;
        const bool horizontal = (modifiers & (1 | 4)) || (style & kWheelHorizontal) ||
                                (message.hasAttribute("Axis") && message.getIntAttribute("Axis") == 2);
        UValue* value = nullptr;
        int32_t step = 0;
        if (!horizontal && vValue) {
            value = vValue;
            if (vWheel > 0)
                step = vUnit > 0 ? vWheel / vUnit : vWheel;
            else
                step = (vUnit > 0 ? clip->getHeight() / vUnit : clip->getHeight()) / 5;
        } else {
            if (!hValue)
                return 1;
            value = hValue;
            if (hWheel > 0)
                step = hUnit > 0 ? hWheel / hUnit : hWheel;
            else
                step = -((hUnit > 0 ? clip->getWidth() / hUnit : clip->getWidth()) / 5);
        }
        const int64_t next = int64_t(value->getValue()) - int64_t(step) * distance;
        value->getIValue2()->setValue(int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
        return 1;
    }
    if (message.isNamed("ContextMenu"))
        return 0;
    return scrolled ? scrolled->notify(message) : 0;
}

bool UScrollView::drawFrame(const URect&)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    if (style & kBorder) {
        UDrawPort port(this);
        port.useFrameCoordinates();
        scheme->drawBevel(port, URect(0, 0, size.getWidth(), size.getHeight()), corner || (hBar && vBar));
    } else if (style & kGroupFrame) {
        UDrawPort port(this);
        port.useFrameCoordinates();
        scheme->drawGroupFrame(port, URect(0, 0, size.getWidth(), size.getHeight()), nullptr);
    }
    return true;
}

bool UScrollView::drawRect(const URect& r)
{
    URect visible;
    if (!getVisibleRect(visible) || !isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    scrollview_detail::paintNow(this, r);
    return true;
}

bool UScrollView::onMouseDown(const UPoint& p)
{
    if (!(UController::getLastMouseButtons() & scrollview_detail::kMiddleButton))
        return UView::onMouseDown(p);
    UWindow* w = getWindow();
    UController* controller = UController::getInstance();
    if (!w || !controller)
        return false;
    FMessage will("WillScroll");
    w->notify(will);
    const UPoint press = p;
    const int32_t startX = hValue ? hValue->getValue() : 0, startY = vValue ? vValue->getValue() : 0;
    const int32_t previousCursor = controller->getCursor();
    controller->setCursor(scrollview_detail::kScrollCursor, this);
    UPoint last = press;
    while (controller->getMouseButtons() != 0 && controller->yield()) {
        UPoint m;
        getMousePosition(m);
        if (m == last)
            continue;
        last = m;
        if (vValue)
            vValue->getIValue2()->setValue(startY + press.y - m.y);
        if (hValue)
            hValue->getIValue2()->setValue(startX + press.x - m.x);
    }
    controller->setCursor(previousCursor, this);
    FMessage done("ScrollDone");
    w->notify(done);
    return true;
}

bool UScrollView::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    UWindow* w = getWindow();
    if (!w) {
        checkScrollBars();
        return true;
    }
    UWindowDrawHold hold(w);
    checkScrollBars();
    placeBar(hBar, false);
    placeBar(vBar, true);
    if (hBar && vBar) {
        const int32_t b = barWidth();
        const int32_t extra = (style & kBorder) ? 2 : 0;
        const int32_t grewX = std::max(0, getWidth() - oldClient.getWidth());
        const int32_t grewY = std::max(0, getHeight() - oldClient.getHeight());
        URect square(getWidth() - b - (extra ? grewX : 0), getHeight() - b - (extra ? grewY : 0), getWidth() + extra,
                     getHeight() + extra);
        invalidateRect(square);
    }
    return true;
}

// ---- UDrawLock ----

UDrawLock::UDrawLock(UView* view, bool invalidate)
{
    window = view ? view->getWindow() : nullptr;
    if (window) {
        window->addRef();
        wasDrawn = window->isOffscreenDrawn();
        window->setOffscreenDrawn(true);
    }
    if (view && invalidate)
        view->invalidate();
}

UDrawLock::~UDrawLock()
{
    if (!window)
        return;
    window->setOffscreenDrawn(wasDrawn);
    if (!wasDrawn)
        window->redraw(true);
    window->release();
}
