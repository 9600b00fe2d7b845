/*
 * Keeps one current tip for the process and passes it on. For a mouse position over a root view,
 * updateTip() looks up the frontmost view with a tip and remembers that view and its text, so a
 * move that changes neither ends there. A change first clears the old native tip, then sets the
 * new one and calls the displays. UToolTipDisplay is such a display: it registers itself on
 * construction, follows its view as a dependent and rereads the text on idle messages.
 */
#include "framework/gui/window/UToolTipCollection.h"

#include <algorithm>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

UToolTipCollection& UToolTipCollection::instance()
{
    // Never destroyed: views that outlive the program's statics still tell it they go.
    static auto* collection = new UToolTipCollection;
    return *collection;
}

UView* UToolTipCollection::findTipView(UView* root, const UPoint& where)
{
    if (!root)
        return nullptr;
    CmArray views(10);
    // collectViewsAt() adds a parent before its children and a rear sibling before a front one. A
    // root with A (holding A1) and B in front of A gives root, A, A1, B, so the walk from the end
    // tries B, A1, A, root.
    root->collectViewsAt(where, &views, true);
    // The deepest and frontmost first.
    for (int32_t i = views.count(); i-- > 0;) {
        auto* v = static_cast<UView*>(views.at(i));
        if (v->hasTooltip())
            return v;
    }
    return nullptr;
}

void UToolTipCollection::getTipText(UView* view, const UPoint& where, FString& out)
{
    out.assign("");
    if (!view)
        return;
    UPoint local = where;
    view->windowToLocal(local);
    view->getTooltip(out, local);
}

bool UToolTipCollection::updateTip(UView* root, const UPoint& where)
{
    UView* tipView = findTipView(root, where);
    UController* controller = UController::getInstance();
    // While the view under the mouse holds the capture, the tip and the displays stay as they are.
    if (tipView && controller && tipView == controller->getCaptureView())
        return true;
    FString text;
    getTipText(tipView, where, text);
    if (!tipView) {
        hideTip();
        return true;
    }
    // The text is asked for a point, so the same view with another text still counts as a change.
    if (tipView == current && text.compare(currentText.text(), kCompareExact) == 0)
        return true;
    // hideTip() finds the old tool through current, so it must run before current is overwritten.
    hideTip();
    if ((options & kShowNative) && !text.isEmpty()) {
        // The native tip is one line.
        std::string line = text.text();
        std::replace(line.begin(), line.end(), '\n', ',');
        UWindow* window = root->getWindow();
        if (window && window == tipView->getWindow())
            window->addToolTip(tipView, FString(line.c_str()));
    }
    current = tipView;
    currentText = text;
    // Walks a copy, so a display may register or unregister displays while it is called.
    if (options & kTellDisplays)
        for (IToolTipDisplay* d : std::vector<IToolTipDisplay*>(displays))
            d->showToolTip(root, where, tipView);
    return true;
}

void UToolTipCollection::refreshDisplays(UView* view)
{
    if (displays.empty() || !view)
        return;
    UWindow* window = view->getWindow();
    if (!window || !window->getHandle())
        return;
    // The cursor goes from screen to client to the view's own coordinates, because here the view
    // itself is the root of the search.
    platform::IPoint c = platform::screenToClient(window->getHandle(), platform::getCursorPos());
    UPoint local(c.x, c.y);
    view->windowToLocal(local);
    if (UView* tipView = findTipView(view, local))
        for (IToolTipDisplay* d : std::vector<IToolTipDisplay*>(displays))
            d->showToolTip(view, local, tipView);
}

bool UToolTipCollection::hideTip()
{
    // A view already cut off from its window gives no window to remove the tool from. That is why
    // viewGone() has to come before the parent link is cleared.
    if (current)
        if (UWindow* window = current->getWindow())
            window->removeToolTip(current);
    current = nullptr;
    currentText.assign("");
    return true;
}

void UToolTipCollection::viewGone(UView* view)
{
    if (view && view == current)
        hideTip();
}

void UToolTipCollection::addDisplay(IToolTipDisplay* display)
{
    if (display)
        displays.push_back(display);
}

void UToolTipCollection::removeDisplay(IToolTipDisplay* display)
{
    auto it = std::find(displays.begin(), displays.end(), display);
    if (it != displays.end())
        displays.erase(it);
}

void UToolTipCollection::relayFromControl(platform::WindowHandle control, uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam)
{
    if (message < platform::WM_MOUSEFIRST || message > platform::WM_MOUSELAST || message == platform::WM_MOUSEWHEEL)
        return;
    // The nearest parent window that belongs to a UWindow gets the message and ends the climb;
    // without one the message is dropped.
    for (platform::WindowHandle h = platform::getParent(control); h; h = platform::getParent(h))
        if (UWindow* window = UWindow::fromHandle(h)) {
            platform::Message m = platform::currentMessage();
            m.window = control, m.message = message, m.wParam = wParam, m.lParam = lParam;
            window->relayToolTipEvent(m);
            return;
        }
}

// ---- UToolTipDisplay -------------------------------------------------------------------------

namespace {

// A point in a view's window coordinates made local to the view; false without a native window.
bool screenToView(UView* view, UPoint& p)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!window || !window->getHandle())
        return false;
    platform::IPoint c = platform::screenToClient(window->getHandle(), {p.x, p.y});
    p = UPoint(c.x, c.y);
    view->windowToLocal(p);
    return true;
}

} // namespace

UToolTipDisplay::UToolTipDisplay() : tipValue(new UStringValue) { UToolTipCollection::instance().addDisplay(this); }

UToolTipDisplay::~UToolTipDisplay()
{
    UToolTipCollection::instance().removeDisplay(this);
    setIdleTracking(false);
    if (trackedView)
        trackedView->removeDependent(this);
    trackedView = nullptr;
    tipValue->release();
}

UValue* UToolTipDisplay::getParameter(const char* name)
{
    // The value is lent: no reference is added for the caller.
    return name && std::string(name) == "tipValue" ? tipValue : nullptr;
}

void UToolTipDisplay::describeView(const UPoint& local)
{
    FString text;
    if (trackedView)
        trackedView->getTooltip(text, local);
    tipValue->setString(text.text());
}

void UToolTipDisplay::setIdleTracking(bool state)
{
    if (state == idleRegistered)
        return;
    if (UController* c = UController::getInstance()) {
        if (state)
            c->addIdleReceiver(this);
        else
            c->removeIdleReceiver(this);
    }
    idleRegistered = state;
}

void UToolTipDisplay::update(CmObject* sender, int32_t code)
{
    // The tracked view announces its end from its destructor, so the pointer has to be dropped
    // now, before it goes stale.
    if (sender && sender == trackedView && code == kDestroyed)
        hideToolTip();
    FController::update(sender, code);
}

int32_t UToolTipDisplay::notify(FMessage& message)
{
    if (!message.isNamed("Idle"))
        return 0;
    UController* c = UController::getInstance();
    if (!c)
        return 1;
    UPoint now;
    c->getMousePosition(now);
    mousePosition = now;
    // Also under a pointer that stays put: a wheel notch or a key changes the
    // value the tip shows, and the tip follows in the same pass (an unchanged
    // text changes nothing).
    UPoint local = now;
    // The controller's position is used as a screen point. Without a native window it can't be
    // converted, and the text stays as it was.
    if (trackedView && screenToView(trackedView, local))
        describeView(local);
    return 1;
}

void UToolTipDisplay::showToolTip(UView* root, const UPoint& where, UView* view)
{
    if (rootFilter && root != rootFilter)
        return;
    // hideToolTip() also ends idle tracking, so tracking may be switched on only after it.
    hideToolTip();
    trackedView = view;
    if (view)
        view->addDependent(this);
    setIdleTracking(true);
    // The point in screen coordinates, through the root's window.
    UPoint screen = where;
    // The point comes in the root's coordinates; a root that is not the window itself is shifted
    // into the window first.
    if (UWindow* window = root ? root->getWindow() : nullptr; window && window->getHandle()) {
        UPoint inWindow = where;
        if (root != window)
            root->localToWindow(inWindow);
        platform::IPoint s = platform::clientToScreen(window->getHandle(), {inWindow.x, inWindow.y});
        screen = UPoint(s.x, s.y);
    }
    mousePosition = screen;
    UPoint local = screen;
    if (view && screenToView(view, local))
        describeView(local);
}

void UToolTipDisplay::hideToolTip()
{
    if (!trackedView)
        return;
    trackedView->removeDependent(this);
    trackedView = nullptr;
    setIdleTracking(false);
    tipValue->setString("");
}
