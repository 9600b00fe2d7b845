/*
 * Joins self-drawing peers and the framework's view tree in both directions. UPlugView creates a
 * native child window when attached, passes it to its peer and keeps the two sizes in step: tree
 * changes reach the peer through resizeSubViews, while the peer's requests and the window's own
 * size messages come back through resizeView. UHostPlugView does the reverse, putting a framework
 * view into a UChildWindow under a host's handle and passing the host's calls to that window. Both
 * hold counted references, and attached and removed must be paired to keep those and the native
 * windows balanced.
 */
#include "framework/gui/skin/UPlugView.h"

#include <new>

#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/IGuiServices.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"

namespace {

// The view is found through the window's user data, which is null until attached has stored it and
// again once teardown begins. Messages sent while the window is being created or destroyed
// therefore meet a null view and must be handled without one.
platform::LResult plugViewWindowProc(platform::WindowHandle w, uint32_t message, platform::WParam wParam,
                                     platform::LParam lParam)
{
    UController* controller = UController::getInstance();
    // Keys typed into the native window go to the framework's controller first; those it does not
    // handle fall through to the default procedure.
    if (message >= platform::WM_KEYFIRST && message <= platform::WM_KEYLAST && controller) {
        platform::Message m;
        m.window = w;
        m.message = message;
        m.wParam = wParam;
        m.lParam = lParam;
        if (controller->handleKeyMessage(m))
            return 0;
    }
    auto* view = static_cast<UPlugView*>(platform::getUserData(w));
    switch (message) {
    case platform::WM_MOVE:
        return 0;
    case platform::WM_SIZE:
        if (view) {
            const FTypes::Rect r{0, 0, platform::loWord(lParam), platform::hiWord(lParam)};
            // Passing the view's own peer satisfies the sender check in resizeView. When the size
            // came from placeChildWindow it already equals the view's, and resizeView returns
            // early, which ends the round trip.
            view->resizeView(view->getPeer(), &r);
        }
        return 0;
    case platform::WM_PARENTNOTIFY: {
        // The low word holds the child's event. A button press inside a window the peer created
        // does not reach the framework as a click, so this is where the view takes the focus and a
        // running mouse capture ends.
        const uint32_t event = uint32_t(wParam & 0xFFFF);
        if (view && controller &&
            (event == platform::WM_LBUTTONDOWN || event == platform::WM_RBUTTONDOWN ||
             event == platform::WM_MBUTTONDOWN)) {
            controller->releaseCaptureView(view->getWindow());
            controller->setFocusView(view);
        }
        return 0;
    }
    default:
        return platform::defWindowProc(w, message, wParam, lParam);
    }
}

// Without a GUI controller neither does anything; a view entering a window registers the class itself.
bool registerPlugViewClass()
{
    // The result is dropped, so the initializer sees success even when no controller exists yet;
    // attached registers the class again when it needs it.
    UPlugView::registerWindowClass();
    return true;
}

bool unregisterPlugViewClass()
{
    UPlugView::unregisterWindowClass();
    return true;
}

[[maybe_unused]] FInitializer plugViewInitializer(&registerPlugViewClass, "UPlugView");
[[maybe_unused]] FTerminator plugViewTerminator(&unregisterPlugViewClass, "UPlugView");

} // namespace

bool UPlugView::registerWindowClass()
{
    if (!UController::getInstance())
        return false;
    // Makes repeated calls harmless: attached comes here for every child window it creates.
    if (platform::isClassRegistered(kWindowClass))
        return true;
    // A real X window, for the peer to draw in.
    return platform::registerClass({kWindowClass, &plugViewWindowProc, platform::CS_NATIVECHILD,
                                    platform::getSysColor(platform::COLOR_BTNFACE)});
}

bool UPlugView::unregisterWindowClass()
{
    if (!UController::getInstance())
        return false;
    return platform::unregisterClass(kWindowClass);
}

// ---- UPlugView ---------------------------------------------------------------------------------

UPlugView::UPlugView(const URect& r, const FString& n, IPlugViewPeer* p) : UView(r, n), peer(p)
{
    setFocusable(true);
}

UPlugView::~UPlugView()
{
    // Covers a view destroyed without a call to removed: idle messages must stop before the peer
    // goes away.
    if (UController* controller = UController::getInstance())
        controller->removeIdleReceiver(this);
    if (childWindow) {
        // Cleared first, so that messages sent during the destruction do not reach a
        // half-destroyed view.
        platform::setUserData(childWindow, nullptr);
        platform::destroyWindow(childWindow);
        childWindow = nullptr;
    }
    if (peer)
        peer->release();
    peer = nullptr;
}

UView* UPlugView::makePlugView(IPlugViewPeer* peer)
{
    if (!peer)
        return nullptr;
    // A peer that is really our own wrapper is undone instead of being nested in a native window.
    // takeView moves the view's reference out, and releasing the host then uses up the peer
    // reference passed in.
    if (auto* host = cmCast<UHostPlugView>(cmObjectOf(peer))) {
        UView* inside = host->takeView();
        host->release();
        return inside;
    }
    URect r;
    void* face = nullptr;
    if (peer->queryInterface(IPlugViewPeer2::kIID, &face) == kResultOk && face) {
        auto* p2 = static_cast<IPlugViewPeer2*>(face);
        FTypes::Rect size{};
        // Only the extent counts: a peer size of {10, 10, 210, 110} becomes 0, 0, 200, 100.
        // Without IPlugViewPeer2, or if getSize fails, the rectangle stays as constructed.
        if (p2->getSize(&size) == kResultOk)
            r = URect(0, 0, size.right - size.left, size.bottom - size.top);
        p2->release();
    }
    auto* view = new (std::nothrow) UPlugView(r, FString(), peer);
    // The caller has given its reference away, so it must be dropped even when no view could be
    // made.
    if (!view)
        peer->release();
    return view;
}

tresult UPlugView::queryInterface(const FUID& iid, void** object)
{
    // The frame has no count of its own; a reference on it is a reference on the view, which it is
    // a member of.
    if (object && iid == IPlugViewFrame::kIID) {
        addRef();
        *object = &frame;
        return kResultOk;
    }
    return UView::queryInterface(iid, object);
}

IPlugViewPeer2* UPlugView::peer2() const
{
    void* face = nullptr;
    if (!peer || peer->queryInterface(IPlugViewPeer2::kIID, &face) != kResultOk || !face)
        return nullptr;
    // The peer lives as long as this view holds it: the face needs no reference of its own.
    auto* p2 = static_cast<IPlugViewPeer2*>(face);
    p2->release();
    return p2;
}

bool UPlugView::attached(UView* parentView)
{
    // The frame is set before the peer is attached, so the peer can already ask for another size
    // from within its attached call.
    if (IPlugViewPeer2* p2 = peer2())
        p2->setFrame(&frame);
    UWindow* window = getWindow();
    if (window && !window->getFocusView())
        window->setFocusView(this);
    UPoint origin(0, 0);
    // The child window is placed in window coordinates, so the view's origin is converted through
    // its parents.
    localToWindow(origin);
    const platform::WindowHandle parentHandle = window ? window->getHandle() : nullptr;
    if (!childWindow && parentHandle) {
        registerWindowClass();
        childWindow = platform::createWindow(
            kWindowClass, "Plugin View", platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPCHILDREN, 0,
            {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()}, parentHandle);
        if (childWindow)
            platform::setUserData(childWindow, this);
    }
    // The peer is told even when no child window could be made; it then gets 0 as its parent
    // handle.
    if (peer)
        peer->attached(childWindow ? platform::nativeWindow(childWindow) : 0);
    if (UController* controller = UController::getInstance())
        controller->addIdleReceiver(this);
    return UView::attached(parentView);
}

bool UPlugView::removed(UView* parentView)
{
    // The reverse of attached: idle time stops, the peer leaves the window while that still
    // exists, the frame is withdrawn, and only then is the window destroyed.
    if (UController* controller = UController::getInstance())
        controller->removeIdleReceiver(this);
    if (peer)
        peer->removed();
    if (IPlugViewPeer2* p2 = peer2())
        p2->setFrame(nullptr);
    if (childWindow) {
        platform::WindowHandle h = childWindow;
        // The member is emptied before the window is destroyed, so a placeChildWindow call
        // arriving meanwhile does nothing.
        childWindow = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
    return UView::removed(parentView);
}

void UPlugView::placeChildWindow()
{
    if (!childWindow)
        return;
    UPoint origin(0, 0);
    localToWindow(origin);
    // The rectangle is given by its edges: an origin of 30, 40 with a 200 by 100 view gives {30,
    // 40, 230, 140}.
    platform::moveWindow(childWindow, {origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight()}, true);
}

bool UPlugView::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    if (childWindow) {
        // The window gets its new size before the peer hears of it, and the peer's rectangle
        // starts at 0, 0 because it draws relative to the child window.
        placeChildWindow();
        const FTypes::Rect r{0, 0, getWidth(), getHeight()};
        if (peer)
            peer->onSize(&r);
    }
    return true;
}

// A move of the view or of one of its parents takes the child window along.
bool UPlugView::positionChanged()
{
    placeChildWindow();
    return UView::positionChanged();
}

bool UPlugView::onKeyDown(const UKeyCode& key)
{
    // Only kResultOk counts as handled; any other answer, or no peer, returns false and leaves the
    // key to the caller.
    return peer && peer->onKeyDown(key.character, key.code, key.modifiers) == kResultOk;
}

bool UPlugView::onKeyUp(const UKeyCode& key)
{
    IPlugViewPeer2* p2 = peer2();
    return p2 && p2->onKeyUp(key.character, key.code, key.modifiers) == kResultOk;
}

void UPlugView::focusIn()
{
    if (IPlugViewPeer2* p2 = peer2())
        p2->onFocus(true);
}

void UPlugView::focusOut()
{
    if (IPlugViewPeer2* p2 = peer2())
        p2->onFocus(false);
}

int32_t UPlugView::notify(FMessage& message)
{
    // Idle messages arrive because attached registered the view as an idle receiver; they count as
    // handled with or without a peer. A wheel message counts only if the peer accepts it.
    if (message.isNamed("Idle")) {
        if (peer)
            peer->idle();
        return 1;
    }
    if (message.isNamed("Wheel"))
        return peer && peer->onWheel(int32_t(message.getIntAttribute("Distance"))) == kResultOk ? 1 : 0;
    return 0;
}

// Changes the view's extent but keeps its top left corner, then passes the difference on to every
// parent. A view at 10, 10, 110, 60 asked for 150 by 80 becomes 10, 10, 160, 90, and each parent
// grows by 50 and 30; a smaller request makes them shrink likewise.
tresult UPlugView::resizeView(IPlugViewPeer* from, const FTypes::Rect* rect)
{
    if (!from || from != peer || !rect)
        return kResultFalse;
    const URect old = getSize();
    const URect r(old.left, old.top, old.left + (rect->right - rect->left), old.top + (rect->bottom - rect->top));
    if (r == old)
        return kResultOk;
    const int32_t dw = r.getWidth() - old.getWidth(), dh = r.getHeight() - old.getHeight();
    setSize(r, true);
    for (UView* p = getParent(); p; p = p->getParent()) {
        URect s = p->getSize();
        s.right += dw;
        s.bottom += dh;
        // Automatic layout is off while a parent changes, since it could resize the children that
        // already have their new size. The earlier state is restored, so a parent that had it off
        // keeps it off.
        const bool wasOff = p->getFlags() & kNoAutoLayout;
        p->setFlag(kNoAutoLayout, true);
        p->setSize(s, true);
        p->setFlag(kNoAutoLayout, wasOff);
    }
    return kResultOk;
}

// ---- UHostPlugView -----------------------------------------------------------------------------

UHostPlugView::UHostPlugView(UView* v) : view(v) {}

UHostPlugView::~UHostPlugView()
{
    // removed still needs the view to take it out of the window, so it runs before the view's
    // reference is dropped.
    if (window)
        removed();
    if (view)
        view->release();
    view = nullptr;
    if (frame)
        frame->release();
    frame = nullptr;
}

tresult UHostPlugView::queryInterface(const FUID& iid, void** object)
{
    // One pointer answers both interface ids. The cast matters: the object has two bases, and a
    // plain this would point to the CmObject part.
    if (object && (iid == IPlugViewPeer::kIID || iid == IPlugViewPeer2::kIID)) {
        addRef();
        *object = static_cast<IPlugViewPeer2*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

UView* UHostPlugView::takeView()
{
    // The reference moves to the caller. With the member null, the destructor releases nothing and
    // a later attached fails.
    UView* v = view;
    view = nullptr;
    return v;
}

tresult UHostPlugView::attached(uintptr_t parent)
{
    // A second attach without removed between fails, as does one after takeView.
    if (window || !view)
        return kResultFailed;
    view->setAttachment(UView::kAttachMask);
    auto* w = new (std::nothrow) UChildWindow(view->getSize(), parent);
    if (!w)
        return kResultFailed;
    window = w;
    view->addRef(); // the window's reference; the host view keeps its own
    window->addView(view);
    window->show();
    return kResultOk;
}

tresult UHostPlugView::removed()
{
    if (!window)
        return kResultFailed;
    UChildWindow* w = window;
    // Emptied first, so calls that come in during the teardown, and a second removed, find no
    // window.
    window = nullptr;
    // Drops the reference that attached added for the window, but only if the window really gave
    // the view up; the host view's own reference remains.
    if (view && w->removeView(view))
        view->release();
    w->destroy();
    return kResultOk;
}

namespace {

// A key the host forwards: the window's focus view and its parents first,
// as the controller offers keys, then the window itself.
bool offerKey(UWindow* window, int32_t character, int32_t keyCode, int32_t modifiers, bool down)
{
    UKeyCode key;
    // The host's integers are cut to their low 8 bits: 0x141 arrives as 0x41.
    key.character = uint8_t(character);
    key.code = uint8_t(keyCode);
    key.modifiers = uint8_t(modifiers);
    // The walk stops before the window, which is asked last and so sees a key once. Without a
    // focus view the window is asked at once.
    for (UView* v = window->getFocusView(); v && v != window; v = v->getParent())
        if (down ? v->onKeyDown(key) : v->onKeyUp(key))
            return true;
    return down ? window->onKeyDown(key) : window->onKeyUp(key);
}

} // namespace

tresult UHostPlugView::onKeyDown(int32_t character, int32_t keyCode, int32_t modifiers)
{
    return window && offerKey(window, character, keyCode, modifiers, true) ? kResultOk : kResultFalse;
}

tresult UHostPlugView::onKeyUp(int32_t character, int32_t keyCode, int32_t modifiers)
{
    return window && offerKey(window, character, keyCode, modifiers, false) ? kResultOk : kResultFalse;
}

tresult UHostPlugView::onSize(const FTypes::Rect* size)
{
    if (!window)
        return kResultFailed;
    if (!size)
        return kInvalidArgument;
    // Left and top are used too, so the host can move the child window within its parent as well
    // as resize it.
    window->setSize(URect(size->left, size->top, size->right, size->bottom), true);
    return kResultOk;
}

tresult UHostPlugView::onFocus(bool on)
{
    if (!window)
        return kResultFailed;
    if (on)
        window->focusIn();
    else
        window->focusOut();
    return kResultOk;
}

tresult UHostPlugView::getSize(FTypes::Rect* size)
{
    if (!window && !view)
        return kResultFailed;
    if (!size)
        return kInvalidArgument;
    // Before attaching, the view's own size is reported, so a host can size its window first.
    // Either way the result starts at 0, 0.
    const URect r = window ? window->getSize() : view->getSize();
    *size = FTypes::Rect{0, 0, r.getWidth(), r.getHeight()};
    return kResultOk;
}

tresult UHostPlugView::setFrame(IPlugViewFrame* f)
{
    // The new frame is referenced before the old one is released, so setting the same frame again
    // cannot destroy it in between. Null just lets go of the old one.
    if (f)
        f->addRef();
    if (frame)
        frame->release();
    frame = f;
    return kResultOk;
}
