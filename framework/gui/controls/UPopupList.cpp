#include "framework/gui/controls/UPopupList.h"

#include <algorithm>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"

namespace upopuplist {

constexpr int32_t kScreenMargin = 8;
constexpr int32_t kRowHeightMetric = 7; // "listrowheight"
constexpr uint8_t kReturnKey = 4, kEscKey = 6;

UPopupListWindow* current = nullptr;

// The one scroll view among the content's subviews, else the content itself when it is one.
UScrollView* findScroller(UView* content)
{
    UScrollView* found = nullptr;
    int32_t count = 0;
    for (UView* v : content->getSubViews())
        if (v->isTypeOf("UScrollView")) {
            found = static_cast<UScrollView*>(v);
            ++count;
        }
    if (count == 1)
        return found;
    return content->isTypeOf("UScrollView") ? static_cast<UScrollView*>(content) : nullptr;
}

} // namespace upopuplist

// ---- UPopupClient ----

bool UPopupClient::runPopup(const URect& anchor, int32_t& item, int32_t& subItem, int32_t windowStyle)
{
    UController* c = UController::getInstance();
    if (upopuplist::current || !c || !listView)
        return false;
    const int32_t w = listView->getWidth(), h = listView->getHeight();
    listView->setSize(URect(0, 0, w, h), false);
    URect r(anchor.left, anchor.top, anchor.left + w, anchor.top + h);
    if (UDesktop* desktop = c->getDesktop())
        desktop->fitToMonitorAt(UPoint(anchor.left, anchor.top), r, upopuplist::kScreenMargin);
    c->releaseCaptureView();
    bool result = false;
    auto* window = new UPopupListWindow(this, windowStyle, listView, r, &item, &subItem, &result);
    if (!window->hasNativeWindow()) {
        window->deactivate();
        return false;
    }
    upopuplist::current = window;
    window->show();
    c->setFocusView(window);
    const bool wasSuspended = c->suspendMouseOver(true);
    c->setWheelWindow(window);
    while (upopuplist::current && !c->isQuitting())
        if (!c->processMessage())
            break;
    if (upopuplist::current == window) {
        // The loop ended without the window going: it goes now, unanswered.
        result = false;
        window->deactivate();
    }
    if (c->getWheelWindow() == window)
        c->setWheelWindow(nullptr);
    c->suspendMouseOver(wasSuspended);
    return result;
}

// ---- UMatrixPopupClient ----

UMatrixPopupClient::UMatrixPopupClient(UMatrixView* view) : UPopupClient(view), matrix(view) {}

bool UMatrixPopupClient::findItemAt(const UPoint& p, int32_t& item, int32_t& subItem)
{
    return matrix && matrix->findCellAt(p, subItem, item);
}

bool UMatrixPopupClient::setItemHighlighted(int32_t item, int32_t, bool on)
{
    if (!matrix)
        return false;
    if (on)
        matrix->selectRow(item);
    else
        matrix->deselectRow(item);
    return true;
}

bool UMatrixPopupClient::getSelectedItem(int32_t& item, int32_t&)
{
    if (!matrix)
        return false;
    item = matrix->getFirstSelectedRow();
    return item >= 0;
}

// ---- UPopupListWindow ----

UPopupListWindow::UPopupListWindow(UPopupClient* client, int32_t style, UView* content, const URect& rect,
                                   int32_t* item, int32_t* subItem, bool* result)
    : UPopupWindow(rect, style, nullptr), client(client), content(content), item(item), subItem(subItem),
      result(result)
{
    scroller = upopuplist::findScroller(content);
    if (FUnknown* owner = client->getOwnerObject()) {
        void* face = nullptr;
        if (owner->queryInterface(IWindowShape::kIID, &face) == kResultOk && face) {
            auto* outline = static_cast<IWindowShape*>(face);
            setShape(outline);
            outline->release();
        } else {
            setOwnerObject(dynamic_cast<CmObject*>(owner));
        }
    }
    // The caller keeps its own reference: the window gives this one back when it goes.
    content->addReference();
    addView(content);
    *result = false;
    setFocusable(true);
    client->getSelectedItem(*item, *subItem);
}

UPopupListWindow::~UPopupListWindow()
{
    if (upopuplist::current == this)
        upopuplist::current = nullptr;
}

UPopupListWindow* UPopupListWindow::getCurrent() { return upopuplist::current; }

bool UPopupListWindow::toContent(UPoint& p)
{
    if (!content)
        return false;
    content->windowToLocal(p);
    return p.x >= 0 && p.y >= 0 && p.x < content->getWidth() && p.y < content->getHeight();
}

bool UPopupListWindow::onMouseDown(const UPoint& p)
{
    UPoint q = p;
    if (!toContent(q))
        return true;
    if (client->onPress(q))
        return true;
    UView* hit = content->getViewAt(q, true);
    if (hit && hit->isTypeOf("UControl"))
        return content->onMouseDown(q);
    trackPress();
    return true;
}

void UPopupListWindow::trackPress()
{
    UController* c = UController::getInstance();
    if (!c)
        return;
    addReference(); // Esc closes the window inside the loop
    uint32_t lastScroll = 0;
    bool scrolled = false;
    bool closed = false;
    while (c->getMouseButtonsNow() != 0) {
        UPoint m;
        getMousePosition(m);
        UPoint q = m;
        if (content)
            content->windowToLocal(q);
        if (scroller && content && (q.y < 0 || q.y >= content->getHeight())) {
            const bool up = q.y < 0;
            const int32_t d = up ? -q.y : q.y - content->getHeight();
            const int32_t unit = scroller->getScrollUnit(true);
            int32_t step = 1;
            if (unit <= 1) {
                UScheme* scheme = getScheme();
                step = scheme ? scheme->getMetric(upopuplist::kRowHeightMetric) : 1;
            }
            const int32_t interval = std::max((7 - d / 10) * 15, 5);
            const uint32_t now = platform::tickCount();
            if (!scrolled || int32_t(now - lastScroll) > interval) {
                scroller->setScrollY(scroller->getScrollY() + (up ? -step : step));
                lastScroll = now;
                scrolled = true;
            }
        }
        onMouseMove(m);
        c->yield();
        if (c->isEscapePressed()) {
            *result = false;
            closed = true;
            deactivate();
            break;
        }
    }
    if (!closed && upopuplist::current == this) {
        UPoint m;
        getMousePosition(m);
        if (toContent(m)) {
            *result = *item >= 0 || *subItem >= 0;
            deactivate();
        }
    }
    removeReference();
}

bool UPopupListWindow::onMouseMove(const UPoint& p)
{
    UPoint q = p;
    int32_t newItem = -1, newSub = -1;
    if (toContent(q) && !client->findItemAt(q, newItem, newSub)) {
        newItem = -1;
        newSub = -1;
    }
    if (newItem == *item && newSub == *subItem)
        return true;
    if (*item != -1 || *subItem != -1)
        client->setItemHighlighted(*item, *subItem, false);
    *item = newItem;
    *subItem = newSub;
    if (newItem != -1 || newSub != -1)
        client->setItemHighlighted(newItem, newSub, true);
    return true;
}

bool UPopupListWindow::offerKey(UView* view, const UKeyCode& key)
{
    for (UView* v : std::vector<UView*>(view->getSubViews()))
        if (v->onKeyDown(key) || offerKey(v, key))
            return true;
    return false;
}

bool UPopupListWindow::onKeyDown(const UKeyCode& key)
{
    if (key.code == upopuplist::kEscKey) {
        *result = false;
        deactivate();
    } else if (key.code == upopuplist::kReturnKey) {
        if (client->getSelectedItem(*item, *subItem)) {
            *result = *item >= 0 || *subItem >= 0;
            deactivate();
        }
    } else if (content && !content->onKeyDown(key)) {
        offerKey(content, key);
    }
    return true;
}

bool UPopupListWindow::deactivate()
{
    if (upopuplist::current == this)
        upopuplist::current = nullptr;
    if (content) {
        UView* list = content;
        content = nullptr;
        removeView(list);
        list->release();
    }
    destroy();
    return true;
}

void UPopupListWindow::finish(bool chosen)
{
    *result = (*item < 0 && *subItem < 0) ? false : chosen;
    deactivate();
}
