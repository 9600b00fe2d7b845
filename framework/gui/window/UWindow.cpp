/*
 * Binds the toolkit's window object to a native window and keeps the two in step. Native messages
 * enter through windowProc, find their object through the pointer stored with the handle, and are
 * turned into handler calls, messages to the controller, and calls on the views. The cached
 * rectangles size and client follow the native window through readNativeSize, so code that moves
 * the window has to end there. Painting runs through paintNow, which opens a paint, chooses direct
 * or buffered drawing and calls paint; a few module-wide flags can hold it back. Closing goes from
 * close, which may be refused, to destroy, which gives up the window's own reference. A variant
 * hosted in a foreign window and an outside interface checked against the live windows rest on the
 * same machinery.
 */
#include "framework/gui/window/UWindow.h"

#include "framework/gui/window/IWindowTracker.h"
#include "framework/gui/window/UMenuBar.h"

#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/foundation/FTranslationHook.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "framework/core/CmArray.h"
#include "framework/gui/window/UControl.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SystemMetrics.h"

#include <algorithm>
#include <unordered_set>
#include <cstdio>
#include <cstring>

namespace {

// Windows and hosted child windows share this one native class, so whichever is created first
// registers it and the others find it registered.
constexpr const char* kNativeClass = "UWindow";
// A list longer than this is refused as a whole by tiling and cascading, not cut short: 128
// entries pass, 129 do not. The count is taken before minimized or left-out windows are dropped.
constexpr size_t kMaxArranged = 128;

// While this is set, invalidateRect and paintNow turn every other window away. It holds no
// reference, so the destructor clears it when the window named here goes.
UWindow* exclusiveDrawWindow = nullptr;
// While on, show uses the non-activating show commands for normal and minimized windows and skips
// activate, and setActiveState posts nothing.
bool layoutRestoring = false;
// The four hooks below are shared by all windows and tested for null before each call, so a
// program that installs none of them still runs.
UWindow::ContextMenuHook contextMenuHook = nullptr;
UWindow::DropTargetFactory dropTargetFactory = nullptr;
UWindow::HelpKeyFunction helpKeyFunction = nullptr;
UWindow::EditColorHook editColorHook = nullptr;
constexpr uint8_t kHelpKey = 40; // F1
// The key code of the context-menu key.
constexpr uint8_t kContextMenuKey = 58;
// Set for the span of a size message when Shift was held: children follow their parent's minimizing.
bool allChildren = false;
// Set while a dialog lets windows close from within a modal loop.
bool closeOverride = false;
// Set while a paint message is handled.
bool painting = false;
// Set while a window is placed freely (the tracker moving it): setFrame leaves the position as it is.
bool freePlacement = false;

// Caption and popup exclude each other here: kTitle together with kSizable gives WS_CLIPCHILDREN,
// WS_CAPTION and WS_THICKFRAME, while kSizable alone gives WS_POPUP in place of the caption.
// WS_CLIPCHILDREN is always in, so drawing the window does not run over native controls placed in
// it.
uint32_t nativeStyle(int32_t style)
{
    uint32_t s = platform::WS_CLIPCHILDREN;
    if (style & UWindow::kTitle)
        s |= platform::WS_CAPTION;
    else
        s |= platform::WS_POPUP;
    if (style & UWindow::kSizable)
        s |= platform::WS_THICKFRAME;
    if (style & UWindow::kMenu)
        s |= platform::WS_SYSMENU;
    return s;
}

// The result can be null, for instance while the program shuts down, so callers test it before
// use.
UController* controllerInstance() { return UController::getInstance(); }

// A null list contains nothing, which lets callers leave out an exclusion list by passing null.
bool inList(const std::vector<UWindow*>* list, UWindow* w)
{
    return list && std::find(list->begin(), list->end(), w) != list->end();
}

} // namespace

UWindow::UWindow(const URect& r, int32_t s, const FString& n) : UView(r, n), style(s)
{
    // A window starts hidden. show returns early when kVisible is already set, so a window that
    // began with the flag would never get its native window shown.
    flags &= ~kVisible;
}

UWindow::UWindow() : windowFlags(0)
{
    flags &= ~kVisible;
}

// The native handle, menu bar, shape and tool tip control are not taken over, so a copy has to
// create its own native window. The child list is copied, but those children still name the
// original as their parent.
UWindow::UWindow(const UWindow& other)
    : UView(other), UDrawDeviceOwner(other), controller(other.controller), controllerObject(other.controllerObject),
      style(other.style), windowFlags(other.windowFlags), opacity(other.opacity), focus(other.focus),
      background(other.background), sizeLimits(other.sizeLimits), normalRect(other.normalRect),
      identifier(other.identifier), settingsName(other.settingsName), childWindows(other.childWindows),
      parentWindow(other.parentWindow), ownerObject(other.ownerObject), closeNotifications(other.closeNotifications),
      toolTips(other.toolTips), toolTipsActive(other.toolTipsActive)
{
    // The destructor releases the controller and the owner object, so the copy needs references of
    // its own. controllerObject is held without a reference and therefore gets none here.
    if (controller)
        controller->addRef();
    if (ownerObject)
        ownerObject->addRef();
}

// Much of this repeats destroy, because a window can also be deleted without it. After a destroy
// the handle is already null, so that step is passed over.
UWindow::~UWindow()
{
    if (controller)
        controller->release();
    controller = nullptr;
    if (shape)
        shape->release();
    shape = nullptr;
    if (ownerObject)
        ownerObject->release();
    ownerObject = nullptr;
    // Left in place, the pointer would keep all other windows from painting on behalf of a window
    // that no longer exists.
    if (exclusiveDrawWindow == this)
        exclusiveDrawWindow = nullptr;
    // The native bar is taken off while the native window still exists; the handle is destroyed
    // further down.
    if (menuBar) {
        menuBar->detachNative();
        menuBar->release();
        menuBar = nullptr;
    }
    // Only children that name this window as their parent are cut loose. A copied window lists
    // children that belong to the original, and their link must stay.
    for (UWindow* child : childWindows)
        if (child->parentWindow == this)
            child->parentWindow = nullptr;
    if (parentWindow) {
        // No window menu may keep an entry that names a window gone.
        for (UMenuBar* bar : parentWindow->listingMenuBars())
            bar->removeWindow(this);
        auto& list = parentWindow->childWindows;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (UController* c = controllerInstance())
        c->windowDestroyed(this);
    // Nothing posted to a window may reach it once it is gone (the desktop goes without destroy).
    if (FMessenger* m = FMessenger::getInstance())
        m->cancelMessages(this);
    platform::destroyToolTip(toolTipControl);
    toolTipControl = nullptr;
    // The stored pointer is cleared first: destroyWindow sends messages before it returns, and
    // with no pointer they go to the default procedure instead of a half-destroyed object.
    if (handle) {
        platform::setUserData(handle, nullptr);
        platform::destroyWindow(handle);
        handle = nullptr;
    }
}

// The pointer is stored when WM_NCCREATE arrives and cleared before the native window is
// destroyed. Outside that span the result is null, and viewWindowProc then leaves the message to
// default handling.
UWindow* UWindow::fromHandle(platform::WindowHandle h) { return static_cast<UWindow*>(platform::getUserData(h)); }

// Searches the window's dialog controls anew on each call, so there is no table of native handles
// to keep current as controls come and go. The result is null when none of them owns the handle.
UDialogControl* UWindow::controlOfNative(platform::WindowHandle native)
{
    CmArray controls;
    collectViewsOfClass("UDialogControl", &controls, true);
    for (int32_t i = 0; i < controls.count(); ++i) {
        auto* control = static_cast<UDialogControl*>(controls.at(i));
        if (control && control->getNativeWindow() == native)
            return control;
    }
    return nullptr;
}

bool UWindow::createNativeWindow()
{
    // Calling this again is harmless, and show relies on that. The result is false only when the
    // platform refuses the window.
    if (handle)
        return true;
    if (!platform::isClassRegistered(kNativeClass))
        platform::registerClass({kNativeClass, &UWindow::windowProc, 0, 0xFFFFFFFF});
    uint32_t ns = nativeStyle(style);
    // size is taken as the wanted client area and the frame is added around it. A size of 400 by
    // 300 with 8 pixels at the left, right and bottom and 31 at the top becomes an outer window of
    // 416 by 339, and readNativeSize below then stores that outer rectangle in size.
    platform::IRect outer = platform::adjustWindowRect(
        {size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()}, ns, menuBar != nullptr);
    // The object itself goes along as creation parameter and comes back in WM_NCCREATE. Further
    // messages can arrive before this call returns, while handle is still null; readNativeSize and
    // updateClientRect do nothing then.
    handle = platform::createWindow(kNativeClass, name.text(), ns, 0, outer, nullptr, this);
    if (!handle)
        return false;
    // A bar set before there was a native window gets its native bar now.
    if (menuBar)
        menuBar->attach(this);
    // Needs the new handle. Without an installed factory it does nothing, and its result does not
    // matter to the creation.
    registerDropTarget();
    toolTipControl = platform::createToolTip(handle);
    // Tool tips may have been switched on or off before there was a control, so the remembered
    // state is applied to the new one.
    platform::activateToolTip(toolTipControl, toolTipsActive);
    addOpacityMenu();
    // Reads back what the platform really made, which can differ from the rectangle asked for.
    readNativeSize();
    // A plain top-level window lives among the documents.
    if (UController* c = controllerInstance())
        if (c->getDesktop() && c->getDesktop()->findPlaneOf(this) < 0)
            c->addDocWindow(this);
    return true;
}

// Refreshes both cached rectangles: size, the outer one, and client, the inner one relative to it.
// Code that moves or restyles the native window must call this before anyone reads the window's
// width or height again.
void UWindow::readNativeSize()
{
    if (!handle)
        return;
    platform::IRect outer = platform::getWindowRect(handle);
    if (platform::WindowHandle parent = platform::getParent(handle)) {
        // A child frame (a document window in the frame's client area) counts from its parent's client.
        const platform::IPoint o = platform::clientToScreen(parent, {0, 0});
        // With the parent's client origin at screen position (200, 150), a window whose rectangle
        // starts at (260, 200) gets size.left 60 and size.top 50.
        outer = {outer.left - o.x, outer.top - o.y, outer.right - o.x, outer.bottom - o.y};
    }
    size = FTypes::fromNative(outer);
    updateClientRect();
}

void UWindow::updateClientRect()
{
    if (!handle)
        return;
    // The live rectangles of a minimized window describe the icon, not the window, so the views'
    // layout area has to be worked out another way.
    if (platform::isMinimized(handle)) {
        // From the restored placement and the frame the window's styles add.
        platform::IRect restored = platform::getRestoredRect(handle);
        platform::IRect probe =
            platform::adjustWindowRect({100, 100, 200, 200}, platform::getStyle(handle), menuBar != nullptr);
        // The probe wraps the frame around a client area from 100 to 200. With a frame of 8 left,
        // 31 top, 8 right and 8 bottom it is (92, 69, 208, 208), so left is 8 and top is 31. A
        // restored window of 416 by 339 then gives the client rectangle (8, 31, 408, 331).
        const int32_t left = 100 - probe.left, top = 100 - probe.top;
        client = URect(left, top, restored.right - restored.left - (probe.right - 200),
                       restored.bottom - restored.top - (probe.bottom - 200));
        return;
    }
    platform::IRect outer = platform::getWindowRect(handle);
    platform::IRect c = platform::getClientRect(handle);
    platform::IPoint origin = platform::clientToScreen(handle, {0, 0});
    // The client area is kept relative to the outer corner. An outer corner at (100, 100), a
    // client origin at (108, 131) and a client area of 400 by 300 give (8, 31, 408, 331).
    client = URect(origin.x - outer.left, origin.y - outer.top, origin.x - outer.left + c.right,
                   origin.y - outer.top + c.bottom);
}

void UWindow::onSizeStart()
{
    // Sent on WM_ENTERSIZEMOVE, so the controller hears it at the start of a plain move as well as
    // of a resize.
    FMessage m("MsgWindowSizeStart");
    tellController(m);
}

void UWindow::onSizeEnd()
{
    FMessage m("MsgWindowSizeEnd");
    tellController(m);
}

// Asked while the user drags the frame. A false answer makes the window procedure write the
// rectangle, as changed by this method, back over the proposed one; accepting leaves the proposal
// to the default procedure.
bool UWindow::acceptsSize(URect&) { return true; }

void UWindow::updateSize() { readNativeSize(); }

// ---- controller and messages -------------------------------------------------------

void UWindow::setController(IController* c)
{
    if (c == controller)
        return;
    // The new controller is counted before the old one is released, in case the old one holds the
    // last reference to the new.
    if (c)
        c->addRef();
    if (controller)
        controller->release();
    controller = c;
}

void UWindow::setControllerObject(IController* object)
{
    // The window's own controller is stored as null, because notify asks controllerObject first
    // and controller second and would otherwise ask the same object twice.
    if (object == controller)
        object = nullptr;
    if (object == controllerObject)
        return;
    // The old object hears of its loss before the new one hears of its gain, so the two do not
    // both believe they have the focus. No reference is taken, so the object must stay alive until
    // it is replaced here.
    if (controllerObject) {
        FMessage reset("ResetControllerFocus");
        controllerObject->notify(reset);
    }
    controllerObject = object;
    FMessage set("SetControllerFocus");
    // Without a special object the focus falls back to the window's own controller.
    if (controllerObject)
        controllerObject->notify(set);
    else if (controller)
        controller->notify(set);
}

// Without a controller the answer is 0, the same as for a message nobody handled. Callers attach
// meaning to other values: close takes -1 as a veto, and the menu and system commands take 1 as
// done.
int32_t UWindow::tellController(FMessage& message) { return controller ? controller->notify(message) : 0; }

// Answers only when the window holds exactly one view and that is a UBaseView; keys and unanswered
// messages are then passed straight to it. With no view or with two the result is null and the
// window handles them itself.
UView* UWindow::onlyBaseView()
{
    return subViews.size() == 1 && subViews.front()->isTypeOf("UBaseView") ? subViews.front() : nullptr;
}

int32_t UWindow::notify(FMessage& message)
{
    // Works down a chain: the window's own commands, then controllerObject, whose nonzero answer
    // ends it, then the controller, whose answer is final even when it is 0. The base view is
    // therefore only reached in a window without a controller, and not for ContextMenu.
    if (message.isNamed("MenuSelect")) {
        // Only an entry of a window menu that names this window (menus bring it to the front).
        CmObject* item = message.getObjectAttribute("MenuItem");
        if (!item || !item->isTypeOf("UMenuItem") || static_cast<UMenuItem*>(item)->getTag() != UWindowMenu::kWindowEntry ||
            static_cast<UMenuItem*>(item)->getTarget() != this)
            return -1;
        toFront();
        return 1;
    }
    if (message.isNamed("Activate")) {
        toFront();
        return 1;
    }
    if (message.isNamed("closeWindow")) {
        close();
        return 1;
    }
    if (message.isNamed("redrawWindow")) {
        redraw(true);
        return 1;
    }
    if (controllerObject)
        if (int32_t answer = controllerObject->notify(message))
            return answer;
    if (controller)
        return controller->notify(message);
    if (!message.isNamed("ContextMenu"))
        if (UView* only = onlyBaseView())
            return only->notify(message);
    return 0;
}

void UWindow::postCloseMessage(UWindow* window)
{
    // Posting lets the caller finish before the window goes. If the window is destroyed in
    // between, destroy cancels the message with all others posted to it.
    if (window && FMessenger::getInstance())
        FMessenger::getInstance()->postMessage(window, new FMessage("closeWindow"));
}

// ---- showing, closing, activation ----------------------------------------------------

bool UWindow::show()
{
    // The native window is made at the latest on the first show. The rest of the method needs it,
    // because remembered size, position and opacity are applied to the handle.
    if (!handle && !createNativeWindow())
        return false;
    const bool shownBefore = windowFlags & kShownOnce;
    // This mark also decides what destroy does: only a window that was shown once saves its state
    // and gives up focus and capture.
    windowFlags |= kShownOnce;
    if (flags & kVisible)
        return true;
    // Remembered settings are applied once. After a hide, a later show keeps whatever size and
    // place the window has by then.
    if (!(windowFlags & kStateApplied) && remembersState()) {
        FDefaultPool* pool = getDefaultPool();
        FDefaults* group = pool ? pool->getDefaults(getSettingsName().text(), getSettingsVersion(), true) : nullptr;
        if (group && (style & kRememberSize))
            if (auto* p = static_cast<UPoint*>(group->getObject("Size", "UPoint")))
                setWindowSize(*p);
        // The position comes after the size, because setFrame measures the window's rectangle
        // against the screen and needs the final width and height.
        if (group && (style & kRememberPos))
            if (auto* p = static_cast<UPoint*>(group->getObject("Location", "UPoint")))
                setFrame(*p);
        // With no stored value the variable keeps 1.0 and the window becomes fully opaque.
        if (group && (style & kTransparent) && (style & kMenu)) {
            double value = 1.0;
            group->findFloat("Opacity", value);
            setTransparency(float(value));
        }
        if (group && (style & kRememberViews) && !subViews.empty())
            if (auto* state = static_cast<FAttributes*>(group->getObject("Subviews", "FAttributes")))
                restoreViewState(*state);
    }
    // Holds painting until the first WM_PAINT clears the flag, so a redraw asked for by the
    // handlers below does not draw a window that is not on screen yet.
    windowFlags |= kOffscreenDrawn | kStateApplied;
    FMessage before("Before Open");
    tellController(before);
    // The visible state is set before the native call below, because messages handled inside that
    // call may already ask whether the window is visible.
    if (shownBefore)
        flags |= kVisible;
    else
        UView::show();
    // A window that cannot be minimized opens in its normal state; a pending maximized state is
    // dropped along with the minimized one.
    if (!(style & kMinimize))
        windowFlags &= ~(kMinimized | kMaximized);
    const bool minimized = windowFlags & kMinimized, maximized = windowFlags & kMaximized;
    // When a layout is being restored, normal and minimized windows appear without taking the
    // activation, so a row of windows does not become active one after the other.
    if (layoutRestoring) {
        platform::showWindow(handle, minimized   ? platform::SW_SHOWMINNOACTIVE
                                     : maximized ? platform::SW_SHOWMAXIMIZED
                                                 : platform::SW_SHOWNOACTIVATE);
        readNativeSize();
    } else {
        if (!minimized && !maximized) {
            platform::bringToTop(handle);
            platform::sendMessage(handle, platform::WM_NCACTIVATE, 1, 0);
        }
        platform::showWindow(handle, minimized   ? platform::SW_SHOWMINIMIZED
                                     : maximized ? platform::SW_SHOWMAXIMIZED
                                                 : platform::SW_SHOW);
        readNativeSize();
    }
    UController* c = controllerInstance();
    // A window that is already active is not announced a second time.
    if (c && c->getActiveWindow() != this && !layoutRestoring)
        activate();
    if (c && c->getMode() == UController::kFrameMode && menuBar)
        c->queueMenuTidy(menuBar);
    return true;
}

bool UWindow::hide()
{
    // False only means there is no native window; hiding a window that is already hidden succeeds.
    if (!handle)
        return false;
    if (flags & kVisible) {
        // Clearing kPainted lets activateOnFirstPaint work again at the next show, and the hold
        // set below keeps paintNow away while the window is hidden.
        windowFlags &= ~kPainted;
        windowFlags |= kOffscreenDrawn;
        platform::showWindow(handle, platform::SW_HIDE);
        readNativeSize();
        flags &= ~kVisible;
    }
    return true;
}

bool UWindow::canClose()
{
    // Two gates. In a modal loop without the override, only a UModalDialog or the desktop's modal
    // window passes. After that, if the controller has a modal window, only that one passes. The
    // override lifts the first gate but not the second.
    UController* c = controllerInstance();
    if (c && c->isInModalLoop() && !closeOverride && !isTypeOf("UModalDialog") && c->getDesktop() &&
        c->getDesktop()->getModalWindow() != this)
        return false;
    return !(c && c->getModalWindow() && c->getModalWindow() != this);
}

bool UWindow::setCloseOverride(bool on)
{
    // The former value goes back to the caller, who can restore it afterwards; that keeps nested
    // uses from switching the override off too early.
    const bool was = closeOverride;
    closeOverride = on;
    return was;
}

bool UWindow::hasCloseOverride() { return closeOverride; }

bool UWindow::setCascadeChildren(bool on)
{
    // Returns the former value for the caller to put back, as setCloseOverride does.
    const bool was = allChildren;
    allChildren = on;
    return was;
}

bool UWindow::hasCascadeChildren() { return allChildren; }

bool UWindow::canCloseAll()
{
    // Asks the window and the whole tree below it without closing anything, so a caller can learn
    // of a refusal before any window is gone. Only canClose is asked; a controller's veto shows up
    // first in close.
    if (!canClose())
        return false;
    for (UWindow* child : std::vector<UWindow*>(childWindows))
        if (!child->canCloseAll())
            return false;
    return true;
}

bool UWindow::close()
{
    // The order is: may this window close, does the controller object, do all children close, and
    // then destroy. Children that closed before a sibling refused stay closed. After a true result
    // the window may no longer exist.
    if (!canClose())
        return false;
    FMessage request("MsgCloseRequest");
    // Objects that live on elsewhere are attached with false as the last argument, and objects
    // made with new just for the message with true; the other messages sent from here follow the
    // same pattern.
    request.setObjectAttribute("Window", this, false);
    if (tellController(request) == -1)
        return false;
    while (!childWindows.empty()) {
        UWindow* child = childWindows.front();
        // A child that reports success but still stands at the front of the list would make this
        // loop run forever, so it counts as a refusal.
        if (!child->close() || (!childWindows.empty() && childWindows.front() == child))
            return false;
    }
    destroy();
    return true;
}

void UWindow::removeCloseNotification(ICloseWindowNotification* n)
{
    // Removes every entry for the listener and does nothing for an unknown one. It may be called
    // from within windowClosed, since destroy walks a copy of the list.
    closeNotifications.erase(std::remove(closeNotifications.begin(), closeNotifications.end(), n),
                             closeNotifications.end());
}

bool UWindow::destroy()
{
    // Listeners, children and views called below can come back here; the flag turns the second
    // call into a plain false.
    if (destroying)
        return false;
    destroying = true;
    // The flags are kept as they were on entry, since the hold against painting is added on the
    // next line and later calls can change more.
    const int32_t before = windowFlags;
    windowFlags |= kOffscreenDrawn;
    // Walks a copy, because a listener may take itself off the list while it is being told.
    for (ICloseWindowNotification* n : std::vector<ICloseWindowNotification*>(closeNotifications))
        n->windowClosed(&windowFace);
    closeNotifications.clear();
    // Must happen while the handle and the views still exist: the restored size and position are
    // read from the native window, and the view state from the views.
    if (before & kShownOnce)
        saveWindowState();
    if (parentWindow)
        parentWindow->removeChildWindow(this);
    // A child's destroy removes it from this list through its parentWindow, and that is what moves
    // the loop forward.
    while (!childWindows.empty()) {
        UWindow* child = childWindows.front();
        child->destroy();
        if (!childWindows.empty() && childWindows.front() == child)
            removeChildWindow(child); // a child already on its way out
    }
    if (flags & kVisible) {
        for (UView* v : std::vector<UView*>(subViews))
            if (v->isVisible())
                v->removed(this);
        flags &= ~kVisible;
    }
    UController* c = controllerInstance();
    if (before & kShownOnce) {
        // Deferred updates are delivered while the views and the native window are still there to
        // receive them.
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
        focusOut();
        // A capture held by this window or by a view inside it is given up; otherwise the
        // controller would go on sending input to a view that is going away.
        if (c && c->getCaptureView() && (c->getCaptureView() == this || c->getCaptureView()->isDescendantOf(this)))
            c->releaseFocus();
    }
    // The controller takes the window off its lists before the native window goes and is told of
    // the destruction itself afterwards.
    if (c)
        c->removeWindow(this);
    // Covers a close request still waiting from postCloseMessage, among others.
    if (FMessenger* m = FMessenger::getInstance())
        m->cancelMessages(this);
    if (handle) {
        platform::WindowHandle h = handle;
        // The member is emptied and the stored pointer cleared before the native call, so messages
        // sent during it no longer reach this object and the destructor finds nothing left to
        // destroy.
        handle = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
    if (c)
        c->windowDestroyed(this);
    // This can be the last reference, so no member may be touched after it.
    release(); // the window's own reference
    return true;
}

bool UWindow::activate()
{
    // Flags, messages and child windows are dealt with first; only then is the controller asked to
    // make the window the active one.
    onActivate(true);
    if (UController* c = controllerInstance())
        c->activateWindow(this);
    return true;
}

bool UWindow::deactivate()
{
    onActivate(false);
    return true;
}

bool UWindow::onActivate(bool active)
{
    if (UController* c = controllerInstance())
        c->setActiveWindow(this, active);
    FMessage m("MsgWindowOnActivate");
    m.setIntAttribute("State", active ? 1 : 0);
    tellController(m);
    // Children marked kShowWithParent appear when their parent becomes active and vanish when it
    // stops being so. The copy keeps the walk valid if showing or hiding a child changes the list.
    for (UWindow* child : std::vector<UWindow*>(childWindows))
        if (child->style & kShowWithParent)
            active ? child->show() : child->hide();
    return UView::onActivate(active);
}

void UWindow::setLayoutRestoring(bool on) { layoutRestoring = on; }

bool UWindow::isLayoutRestoring() { return layoutRestoring; }

bool UWindow::setActiveState(bool state)
{
    // Only the look of the title bar changes, not the real activation. The message is posted, so
    // it is handled after the one now in progress.
    if (handle && !layoutRestoring)
        platform::postMessage(handle, platform::WM_NCACTIVATE, state ? 1 : 0, 0);
    return state;
}

void UWindow::toFront()
{
    // A window without kMinimize is minimized by hiding it, so it has to be shown again before it
    // can come to the front. One with kMinimize stays minimized here.
    if (!(style & kMinimize) && isMinimized())
        setMinimized(false);
    if (UController* c = controllerInstance())
        c->bringWindowToFront(this);
}

bool UWindow::isInFront()
{
    UController* c = controllerInstance();
    return c && c->isWindowInFront(this);
}

// ---- minimizing and maximizing ---------------------------------------------------------

void UWindow::setMinimized(bool state)
{
    // Two ways to minimize. With kMinimize the native window does it; without it, hide and show
    // stand in for it. A request for the present state ends here without any message.
    if (!handle || isMinimized() == state)
        return;
    if (style & kMinimize) {
        // For a visible window the native change comes back as WM_SIZE, which calls onMinimized.
        // For a hidden one onMinimized is called directly, and show later picks its command from
        // the flag.
        if (isVisible())
            platform::showWindow(handle, state ? platform::SW_SHOWMINIMIZED : platform::SW_RESTORE);
        else
            onMinimized(state);
        return;
    }
    if (state)
        hide();
    else {
        windowFlags &= ~kMinimized;
        show();
    }
    onMinimized(state);
}

void UWindow::setMaximized(bool state)
{
    if (!handle || isMaximized() == state)
        return;
    // A hidden window only notes the wish; show reads the flag and opens it maximized.
    if (!isVisible()) {
        windowFlags = state ? (windowFlags | kMaximized) : (windowFlags & ~kMaximized);
        return;
    }
    // SW_RESTORE would also bring a minimized window up, so leaving the maximized state is skipped
    // for one.
    if (state)
        platform::showWindow(handle, platform::SW_SHOWMAXIMIZED);
    else if (!isMinimized())
        platform::showWindow(handle, platform::SW_RESTORE);
}

bool UWindow::onMinimized(bool state)
{
    if (state) {
        // Minimized and maximized exclude each other in the flags; onMaximized keeps the same rule
        // from its side.
        windowFlags = (windowFlags | kMinimized) & ~kMaximized;
        UDesktop* desktop = UDesktop::getInstance();
        // A minimized front document goes to the back of its plane, so that another document can
        // count as the front one.
        if (desktop && desktop->getFrontDocWindow() == this)
            desktop->getPlane(UDesktop::kDocPlane)->sendViewToBack(this);
    } else {
        windowFlags &= ~kMinimized;
        // The rectangles kept while minimized were partly calculated, so they are read from the
        // native window again.
        readNativeSize();
    }
    if (isVisible()) {
        // With Shift held every child follows; otherwise only a restore reaches the children that cannot minimize.
        for (UWindow* child : std::vector<UWindow*>(childWindows)) {
            if (allChildren)
                child->setMinimized(state);
            else if (!state && !(child->style & kMinimize))
                child->setMinimized(false);
        }
    }
    return true;
}

bool UWindow::onMaximized(bool state)
{
    // Leaving the maximized state clears only that one bit; entering it clears the minimized bit
    // as well.
    windowFlags = state ? ((windowFlags | kMaximized) & ~kMinimized) : (windowFlags & ~kMaximized);
    FMessage m("MsgWindowMaximized");
    m.setObjectAttribute("Window", this, false);
    m.setIntAttribute("state", state ? 1 : 0);
    tellController(m);
    return true;
}

// Only the style bit changes. The window procedure looks at it on SIZE_MAXIMIZED and restores a
// window that lacks it.
void UWindow::setMaximizable(bool state) { style = state ? (style | kMaximize) : (style & ~kMaximize); }

void UWindow::setTopmost(bool state)
{
    // The flag is kept even without a native window; an existing one is changed at once.
    windowFlags = state ? (windowFlags | kTopmost) : (windowFlags & ~kTopmost);
    if (handle)
        platform::setTopmost(handle, state);
}

// ---- painting ----------------------------------------------------------------------------

bool UWindow::invalidateRect(const URect& r)
{
    // While another window draws alone, the request is dropped, not kept for later;
    // setExclusiveDrawWindow makes up for it by invalidating the views when that span ends.
    if (!handle || (exclusiveDrawWindow && exclusiveDrawWindow != this))
        return false;
    platform::IRect ir = FTypes::toNative(r);
    // The request to erase ends in WM_ERASEBKGND, which the window procedure answers without
    // drawing. The real erasing is done in paintNow.
    return platform::invalidateRect(handle, &ir, true);
}

bool UWindow::validateRect(const URect& r)
{
    if (!handle)
        return false;
    platform::IRect ir = FTypes::toNative(r);
    return platform::validateRect(handle, &ir);
}

void UWindow::setOffscreenDrawn(bool state)
{
    // A set flag holds painting back: paintNow returns false until it is cleared here or by the
    // next WM_PAINT.
    windowFlags = state ? (windowFlags | kOffscreenDrawn) : (windowFlags & ~kOffscreenDrawn);
}

UDrawDevice* UWindow::getPort(UPoint&)
{
    // Either way the caller receives a reference of its own and has to release it. paintNow
    // empties ownDevice for a while, so ports opened during a paint get a screen on the open paint
    // context.
    if (ownDevice) {
        ownDevice->addRef();
        return ownDevice;
    }
    if (!handle)
        return nullptr;
    return new UScreen(this); // the caller's reference; it gives the device context back when released
}

const UBrush& UWindow::getBackground()
{
    // A brush set through setBackgroundColor wins over the scheme's, and the base view's brush is
    // the last resort.
    if (windowFlags & kOwnBackground)
        return background;
    if (UScheme* scheme = getScheme())
        return scheme->getBrush(17);
    return UView::getBackground();
}

UScheme* UWindow::getScheme() { return UScheme::getCurrent(); }

bool UWindow::drawFrame(const URect& update)
{
    if (!handle)
        return false;
    UScheme* scheme = getScheme();
    // Both style bits are needed, which is why the masked value is compared with the pair and not
    // merely tested for being nonzero.
    if (!scheme || (style & (kSizable | kSizeGrip)) != (kSizable | kSizeGrip))
        return true;
    const int32_t grip = scheme->getMetric(6);
    if (grip <= platform::getSystemMetrics(platform::SM_CXVSCROLL))
        return true;
    const platform::IRect client = platform::getClientRect(handle);
    // The square sits in the lower right corner of the client area: with a grip of 20 and a client
    // area of 400 by 300 it runs from (380, 280) to (400, 300). An update area that does not touch
    // it leaves it alone.
    URect square(client.right - grip, client.bottom - grip, client.right, client.bottom);
    if (!square.intersect(update))
        return true;
    // Through a port: during a buffered paint it draws into the offscreen like the views.
    UColor face;
    face.setColorRef(platform::getSysColor(platform::COLOR_BTNFACE));
    UDrawPort port(this);
    port.setBrush(UBrush(face));
    port.fillRect(square);
    return true;
}

void UWindow::setBackgroundColor(const UBrush& brush)
{
    background = brush;
    windowFlags |= kOwnBackground;
}

void UWindow::setName(const FString& text)
{
    UView::setName(text);
    if (handle)
        platform::setWindowText(handle, text.text());
    if (UController* c = controllerInstance()) {
        // In window mode the parent's bar carries the entry for this window, and a window without
        // a parent has none to update. In the other modes it is the controller's shared bar.
        UMenuBar* bar = c->getMode() == UController::kWindowMode ? (parentWindow ? parentWindow->menuBar : nullptr)
                                                                 : c->getMenuBar();
        if (bar)
            bar->updateWindowTitle(this);
    }
    FMessage m("MsgWindowTitle");
    m.setObjectAttribute("Window", this, false);
    tellController(m);
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->changed(kChanged);
}

bool UWindow::paint(const URect& update)
{
    // Marks the first paint as done, so activateOnFirstPaint stays quiet until hide clears the
    // mark.
    windowFlags |= kPainted;
    // The grip square is drawn before the views, so a view lying there covers it.
    drawFrame(update);
    draw(update);
    return true;
}

bool UWindow::beginPaint(URect& update)
{
    update = URect();
    // An open paintContext means a paint is in progress. A nested call gets false and an empty
    // rectangle, and must not call endPaint.
    if (!handle || paintContext)
        return false;
    paintContext = platform::beginPaint(handle, paintStruct);
    if (!paintContext)
        return false;
    // A copy of the clip area, owned by the window until endPaint deletes it; without a clip it is
    // an empty region.
    updateRegion = new platform::Region(paintStruct.dc->getClip() ? *paintStruct.dc->getClip() : platform::Region());
    update = FTypes::fromNative(paintStruct.paint);
    paintScreen = new UScreen(this, paintContext);
    return true;
}

bool UWindow::endPaint()
{
    if (!paintContext)
        return false;
    // The screen device draws into the context that platform::endPaint gives back, so it is
    // released first.
    if (paintScreen)
        paintScreen->release();
    paintScreen = nullptr;
    paintContext = nullptr;
    platform::endPaint(handle, paintStruct);
    paintStruct = platform::PaintStruct{};
    delete updateRegion;
    updateRegion = nullptr;
    return true;
}

// Differs from redrawInvalid in what gets painted: this one first marks the whole window as
// needing paint, the other paints only what is already marked.
bool UWindow::redraw(bool throughOffscreen) { return paintNow(throughOffscreen, true); }

bool UWindow::redrawInvalid(bool throughOffscreen) { return paintNow(throughOffscreen, false); }

bool UWindow::paintNow(bool throughOffscreen, bool whole)
{
    // False means nothing was drawn: the window is hidden or held, has no native window, another
    // window draws alone, or a paint is already open.
    if (!isVisible() || (exclusiveDrawWindow && exclusiveDrawWindow != this))
        return false;
    activateOnFirstPaint();
    if ((windowFlags & kOffscreenDrawn) || !handle)
        return false;
    // Outside a paint message a redraw draws the whole window anew.
    if (whole && !inPaintMessage)
        platform::invalidateRect(handle, nullptr, false);
    // The window's own device is put aside so that drawing goes to the paint's context, and it is
    // put back on both ways out.
    UDrawDevice* setAside = ownDevice;
    ownDevice = nullptr;
    URect update;
    if (!beginPaint(update)) {
        ownDevice = setAside;
        return false;
    }
    // Nothing needs drawing, but the paint still counts as the window's first, and endPaint is
    // still due.
    if (update.isEmpty()) {
        windowFlags |= kPainted;
    } else if (throughOffscreen && !(style & kNoOffscreen) && UOffscreen::getSharedBitmap()) {
        URect u = update;
        // The port lives only in this block. It is gone, and the buffered picture copied to the
        // window, before endPaint closes the context the copy needs.
        UDrawPort port(this, new UOffscreen(this, update), &u, 0);
        port.setClipRect(update);
        // With kNoErase the drawing code has to cover the whole area itself; resizeSubViews lifts
        // the style for one redraw when views may have uncovered ground.
        if (!(style & kNoErase))
            port.eraseRect(update);
        paint(update);
    } else {
        UDrawPort port(this);
        port.setClipRect(update);
        if (!(style & kNoErase))
            port.eraseRect(update);
        paint(update);
    }
    endPaint();
    ownDevice = setAside;
    return true;
}

void UWindow::activateOnFirstPaint()
{
    if ((windowFlags & kPainted) || (style & kNoFocusOnFront))
        return;
    // A window painted first in front gets the focus on its first focusable view.
    UDesktop* desktop = UDesktop::getInstance();
    UController* c = controllerInstance();
    if (c && desktop && desktop->getFrontDocWindow() == this) {
        // A view that already has the focus keeps it; the first focusable one is only the
        // fallback.
        if (!getFocusView())
            setFocusView(getFirstFocusable());
        c->activateWindow(this);
    }
}

void UWindow::setExclusiveDrawWindow(UWindow* window)
{
    if (window == exclusiveDrawWindow)
        return;
    UWindow* was = exclusiveDrawWindow;
    // Must change before the views are invalidated below, because invalidateRect refuses as long
    // as another window draws alone.
    exclusiveDrawWindow = window;
    if (window)
        return;
    UDesktop* desktop = UDesktop::getInstance();
    if (!desktop)
        return;
    // The views' requests were dropped during the exclusive span, so everything in the desktop's
    // planes is marked again, except the window that was drawing all along.
    for (int32_t i = 0; i < 5; ++i)
        for (UView* v : desktop->getPlane(i)->getSubViews())
            if (v != was)
                v->invalidate();
    if (FMessenger* m = FMessenger::getInstance())
        m->postMessage(desktop, new FMessage("redrawWindow"), true);
}

UWindow* UWindow::getExclusiveDrawWindow() { return exclusiveDrawWindow; }

UView* UWindow::getFocusView()
{
    // The pointer is checked when it is asked for, not when a view leaves, so code should come
    // through here instead of reading focus directly.
    if (focus && focus != this && !containsView(focus))
        focus = nullptr; // it left the window
    return focus;
}

// While a paint is open, drawing (an offscreen's copy too) goes into its context.
platform::DeviceContext* UWindow::getDeviceContext()
{
    if (paintContext)
        return paintContext;
    return handle ? platform::getDC(handle) : nullptr;
}

void UWindow::releaseDeviceContext(platform::DeviceContext* dc)
{
    // The paint's context did not come from getDC; it ends with endPaint and must not be released
    // here.
    if (dc != paintContext)
        platform::releaseDC(handle, dc);
}

void UWindow::invalidateAndRedraw(const platform::Region& region)
{
    if (handle) {
        // updateWindow delivers the paint message before it returns, so the region is redrawn by
        // the time the caller goes on. That message also lifts a hold set with setOffscreenDrawn.
        platform::invalidateRegion(handle, region, false);
        platform::updateWindow(handle);
    }
}

// Holds a window's painting for the life of the object and redraws once at its end. Holds can
// nest: the inner one finds the flag set, leaves it set and draws nothing, and only the outermost
// one redraws. The reference keeps the window alive until then.
UWindowDrawHold::UWindowDrawHold(UWindow* w) : window(w)
{
    if (window) {
        window->addRef();
        wasHeld = window->isOffscreenDrawn();
        window->setOffscreenDrawn(true);
    }
}

// A null view, or one that is in no window, makes a hold that does nothing.
UWindowDrawHold::UWindowDrawHold(UView* view) : UWindowDrawHold(view ? view->getWindow() : static_cast<UWindow*>(nullptr))
{
}

UWindowDrawHold::~UWindowDrawHold()
{
    if (!window)
        return;
    // The flag goes back before the redraw, since paintNow refuses while it is set.
    window->setOffscreenDrawn(wasHeld);
    if (!wasHeld)
        window->redraw(true);
    window->release();
}

// ---- input -------------------------------------------------------------------------------

bool UWindow::onMouseDown(const UPoint& p)
{
    if (mouseEventHooks.pressed)
        mouseEventHooks.pressed(this, p);
    UController* c = controllerInstance();
    addRef(); // a handler may close the window
    // The call returns the former state. If mouse-over handling was already suspended, a mouse
    // loop is running and the press is left to it.
    const bool wasTracking = c ? c->suspendMouseOver(true) : false;
    bool handled = false;
    if (c && wasTracking) {
        // A press inside a running mouse loop: that loop owns the mouse.
        release();
        return false;
    }
    // A press in this window but outside the view that holds the capture ends that capture. The
    // yield lets the consequences run before the press itself is handled.
    if (c && c->getCaptureView() && c->getCaptureView()->getWindow() == this &&
        getViewAt(p, true) != c->getCaptureView()) {
        c->releaseFocus();
        c->yield();
        c->takeMessageModifiers(); // the press's own, not those the yield read
    }
    // The value 4 is the secondary button alone. With the primary button held as well it is 5, and
    // the press goes the ordinary way through UView.
    if (UController::getLastMouseButtons() == 4) {
        // The deepest view under the point that wants the secondary button, else the one found there.
        UView* found = this;
        UPoint local = p;
        for (UView* level = this;;) {
            UView* hit = nullptr;
            const auto& subs = level->getSubViews();
            // Sub views later in the list lie on top, so the search runs from the end and stops at
            // the first visible hit.
            for (auto it = subs.rbegin(); it != subs.rend(); ++it)
                if ((*it)->isVisible() && (*it)->getSize().contains(local)) {
                    hit = *it;
                    break;
                }
            if (!hit)
                break;
            found = hit;
            // Moves the point into the hit view's own coordinates: (50, 40) in the parent, with
            // the view at (10, 10) and its client area 2 in from each edge, becomes (38, 28).
            local = UPoint(local.x - hit->getSize().left - hit->getClientRect().left,
                           local.y - hit->getSize().top - hit->getClientRect().top);
            if ((hit->getFlags() & 0x8) && hit->onMouseDown(local)) {
                handled = true;
                break;
            }
            level = hit;
        }
        // When no view takes the press, the controller is asked next, and the context menu hook
        // last, with the deepest view found.
        if (!handled) {
            FMessage m("RightMouseClick");
            m.setObjectAttribute("Window", this, false);
            m.setObjectAttribute("MouseView", found, false);
            m.setObjectAttribute("Position", new UPoint(size.left, size.top), true);
            handled = tellController(m) == 1;
            if (!handled)
                handled = popupContextMenu(found, true);
        }
    } else
        handled = UView::onMouseDown(p);
    // A press no view took moves or sizes a frameless window.
    if (!handled && c && c->getMouseButtonsNow())
        if (IWindowTracker* tracker = c->getWindowTracker())
            handled = tracker->onMouseDown(this);
    if (c)
        c->suspendMouseOver(wasTracking);
    // The window may be deleted here; only the local result is used afterwards.
    release();
    return handled;
}

bool UWindow::onMouseUp(const UPoint& p)
{
    if (mouseEventHooks.released)
        mouseEventHooks.released(this, p);
    UController* c = controllerInstance();
    // A move started by a press on the client area ends with the release, before the views are
    // asked.
    if (c && (style & kClientMovable))
        if (IWindowTracker* tracker = c->getWindowTracker())
            tracker->endMove(this);
    // A running tracking loop handles the release itself, so it is not passed on to the views.
    if (c && c->isTracking())
        return false;
    const bool was = c ? c->suspendMouseOver(true) : false;
    bool handled = UView::onMouseUp(p);
    if (c)
        c->suspendMouseOver(was);
    return handled;
}

bool UWindow::onMouseMove(const UPoint& p)
{
    if (mouseEventHooks.moved)
        mouseEventHooks.moved(this, p);
    UController* c = controllerInstance();
    // With kClientMovable and a tracker, mouse moves never reach the views: a held button drags
    // the window, and a move without one makes sure the drag has ended.
    if (c && (style & kClientMovable))
        if (IWindowTracker* tracker = c->getWindowTracker()) {
            if (c->getMouseButtonsNow()) {
                tracker->moveStep(this);
                return true;
            }
            tracker->endMove(this);
            return false;
        }
    return UView::onMouseMove(p);
}

bool UWindow::onMouseWheel(int32_t delta, const UPoint& screen)
{
    FMessage m("Wheel");
    // Wheel distances come in steps of 120 and are passed on as whole notches: 240 becomes 2, -120
    // becomes -1, and 60 becomes 0.
    m.setIntAttribute("Distance", delta / 120);
    UController* c = controllerInstance();
    // A view holding the capture is asked first, wherever the mouse is; only if it declines is the
    // target looked for under the point.
    if (c && c->getCaptureView() && c->getCaptureView()->notify(m))
        return true;
    UDesktop* desktop = UDesktop::getInstance();
    UWindow* target = desktop ? desktop->findWindowAtPoint(screen) : this;
    // An open popup takes the wheel even when the mouse is over another window.
    if (UWindow* popup = desktop ? desktop->getPlane(UDesktop::kPopupPlane)->getFront() : nullptr)
        target = popup;
    // While a wheel window is set, turns meant for any other window are not handled here.
    if (c && c->getWheelWindow() && target != c->getWheelWindow())
        return false;
    if (!target)
        return false;
    // The views under the point, the deepest first, then the window.
    std::vector<UView*> chain{target};
    UPoint local(screen.x, screen.y);
    // A target without a native window gets the screen position unchanged.
    if (target->handle) {
        platform::IPoint cp = platform::screenToClient(target->handle, {screen.x, screen.y});
        local = UPoint(cp.x, cp.y);
    }
    for (UView* level = target;;) {
        UView* hit = nullptr;
        const auto& subs = level->getSubViews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if ((*it)->isVisible() && (*it)->getSize().contains(local)) {
                hit = *it;
                break;
            }
        if (!hit)
            break;
        chain.push_back(hit);
        local = UPoint(local.x - hit->getSize().left - hit->getClientRect().left,
                       local.y - hit->getSize().top - hit->getClientRect().top);
        level = hit;
    }
    // The chain was built from the window inward and is walked backwards, so the deepest view is
    // asked first and the first nonzero answer ends it. The window's controller is asked directly,
    // because UWindow::notify could hand the message to a base view that has already declined it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it == target ? target->tellController(m) : (*it)->notify(m))
            return true;
    return false;
}

void UWindow::setContextMenuHook(ContextMenuHook hook) { contextMenuHook = hook; }

// One set of hooks serves all windows. Each is called before the window's own handling of the
// event and cannot stop it.
UWindow::MouseEventHooks UWindow::mouseEventHooks;

void UWindow::setDropTargetFactory(DropTargetFactory factory) { dropTargetFactory = factory; }

bool UWindow::registerDropTarget(platform::WindowHandle native)
{
    // Without an argument the window's own handle is used; a native control inside the window can
    // be registered by passing its handle.
    if (!native)
        native = handle;
    if (!native || !dropTargetFactory)
        return false;
    platform::IDropTarget* target = dropTargetFactory(this);
    if (!target)
        return false;
    target->addRef();
    const bool ok = platform::registerDragDrop(native, target) == platform::kSOk;
    target->release(); // the registration holds it now, or nobody does
    return ok;
}

void UWindow::setHelpKeyFunction(HelpKeyFunction function) { helpKeyFunction = function; }

void UWindow::setEditColorHook(EditColorHook hook) { editColorHook = hook; }

bool UWindow::popupContextMenu(UView* view, bool atMouse)
{
    // Both a missing hook and a null view count as a request nobody handled.
    return contextMenuHook && view ? contextMenuHook(this, view, atMouse) : false;
}

bool UWindow::onKeyDown(const UKeyCode& key)
{
    if (key.code == kContextMenuKey) {
        // The menu key opens the menu for the focused view, or for the window itself if none has
        // the focus, and not at the mouse position.
        UView* f = getFocusView();
        return popupContextMenu(f ? f : this, false);
    }
    // Shift, Alt and Ctrl together ask for the topic's name instead of the help.
    const int32_t all = kModifierShift | kModifierAlt | kModifierCtrl;
    // Help is asked for with no modifier at all or with all three held; Shift and F1 alone go on
    // as an ordinary key. The key also goes on when the help function answers false.
    if (key.code == kHelpKey && (key.modifiers == 0 || (key.modifiers & all) == all) && helpKeyFunction &&
        !identifier.isEmpty() && helpKeyFunction(identifier))
        return true;
    if (UView* only = onlyBaseView())
        return only->onKeyDown(key);
    return UView::onKeyDown(key);
}

bool UWindow::onKeyUp(const UKeyCode& key)
{
    if (UView* only = onlyBaseView())
        return only->onKeyUp(key);
    return UView::onKeyUp(key);
}

void UWindow::getMousePosition(UPoint& out)
{
    // Without a native window the result stays in screen coordinates.
    platform::IPoint p = platform::getCursorPos();
    if (handle)
        p = platform::screenToClient(handle, p);
    out = UPoint(p.x, p.y);
}

// ---- the window procedure ------------------------------------------------------------------

platform::LResult UWindow::windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                      platform::LParam lParam)
{
    // A result of -1 stands for not handled and brings in the default procedure, so no handler can
    // return -1 as an answer of its own.
    const platform::LResult result = viewWindowProc(hwnd, message, wParam, lParam);
    return result == -1 ? platform::defWindowProc(hwnd, message, wParam, lParam) : result;
}

platform::LResult UWindow::viewWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam)
{
    using namespace platform;
    if (message == WM_NCCREATE) {
        // The first step in a window's life here: the object passed at creation is stored with the
        // handle, and all later messages find their window through it.
        setUserData(hwnd, reinterpret_cast<void*>(lParam));
        return 1;
    }
    UController* controller = controllerInstance();
    // Keys go to the controller before any window sees them. Character messages are left out and
    // take the normal way.
    if (controller && message >= WM_KEYDOWN && message <= WM_SYSKEYUP && message != WM_CHAR &&
        message != WM_DEADCHAR && message != WM_SYSCHAR) {
        Message m = currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        if (controller->handleKeyMessage(m))
            return 0;
    }
    // Null before WM_NCCREATE and after a destroy has cleared the pointer; such messages get
    // default handling.
    UWindow* w = fromHandle(hwnd);
    if (!w)
        return -1;
    UDesktop* desktop = UDesktop::getInstance();
    // A handler may close the window. A window already being destroyed (its
    // views closing their native fields) is not revived and deleted again.
    const bool alive = w->getRefCount() > 0;
    if (alive)
        w->addRef();
    // The tool tip control is shown each mouse message before it is handled, since it follows the
    // mouse only through what is relayed to it. The wheel is left out.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL && w->toolTipControl) {
        Message m = currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        w->relayToolTipEvent(m);
    }
    LResult result = -1;
    switch (message) {
    case WM_COMMAND:
        // A native control of one of our views reports a click.
        if (lParam && (wParam >> 16) == 0)
            if (UDialogControl* control = w->controlOfNative(reinterpret_cast<WindowHandle>(lParam))) {
                // A click on the native control is passed on as a press at the origin, as the
                // command message carries no position.
                control->onMouseDown(UPoint());
                result = 0;
            }
        // A menu's command (no control sends it): the window's own bar performs the entry.
        if (lParam == 0 && w->menuBar) {
            // Activating runs foreign code that may change the bar, so menuBar is tested once more
            // before it is used.
            w->activate();
            if (w->menuBar && w->menuBar->onCommand(0, int32_t(wParam & 0xFFFF)))
                result = 0;
        }
        break;
    case platform::WM_DRAWITEM:
        // An owner-drawn native control of one of our views.
        if (auto* item = reinterpret_cast<const platform::DrawItem*>(lParam))
            if (UDialogControl* control = w->controlOfNative(reinterpret_cast<WindowHandle>(item->data)))
                if (control->drawNativeItem(*item))
                    result = 1;
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A native scroll bar of one of our views asks to move.
        if (lParam) {
            CmArray controls;
            w->collectViewsOfClass("UDialogControl", &controls, true);
            for (int32_t i = 0; i < controls.count(); ++i) {
                auto* control = static_cast<UDialogControl*>(controls.at(i));
                if (control && control->getNativeWindow() == reinterpret_cast<WindowHandle>(lParam)) {
                    // The low word is the kind of scrolling, the high word the position. Reading
                    // it as unsigned keeps 40000 from turning negative; the field carries at most
                    // 65535.
                    control->handleScroll(int32_t(wParam & 0xFFFF), int32_t(uint16_t(wParam >> 16)));
                    result = 0;
                    break;
                }
            }
        }
        break;
    case WM_DESTROY:
        // The drop target is taken back while the handle is still valid, and emptying the member
        // keeps the destructor from destroying the native window a second time.
        platform::revokeDragDrop(hwnd);
        w->handle = nullptr;
        result = 0;
        break;
    case WM_SIZING: {
        auto* proposed = reinterpret_cast<platform::IRect*>(lParam);
        URect r = proposed ? FTypes::fromNative(*proposed) : URect();
        if (proposed && !w->acceptsSize(r)) {
            *proposed = FTypes::toNative(r);
            result = 1;
        } else
            result = defWindowProc(hwnd, message, wParam, lParam);
        break;
    }
    case WM_ENTERSIZEMOVE:
        w->onSizeStart();
        result = defWindowProc(hwnd, message, wParam, lParam);
        break;
    case WM_EXITSIZEMOVE:
        w->onSizeEnd();
        result = defWindowProc(hwnd, message, wParam, lParam);
        break;
    case WM_MOVE:
        w->updateSize();
        w->positionChanged();
        break;
    case WM_SIZE: {
        // The former value is restored on each way out, the early breaks included. If the flag was
        // already set, by a parent's size message or a caller, it stays set for the children too.
        const bool was = allChildren;
        if (!allChildren && controller && (controller->updateModifiers() & kModifierShift))
            allChildren = true;
        if (wParam == SIZE_MINIMIZED) {
            // A window that lacks the style is put straight back, and the early break keeps the
            // flags and the views from seeing the minimized state.
            if (!(w->style & kMinimize)) {
                showWindow(hwnd, SW_RESTORE);
                allChildren = was;
                result = 0;
                break;
            }
            // The present state is compared first, so a change the flags already show is not
            // announced twice.
            if (!w->isMinimized())
                w->onMinimized(true);
        } else if (wParam == SIZE_RESTORED) {
            if (w->isMinimized())
                w->onMinimized(false);
            if (w->isMaximized())
                w->onMaximized(false);
        } else if (wParam == SIZE_MAXIMIZED) {
            if (!(w->style & kMaximize)) {
                showWindow(hwnd, SW_RESTORE);
                allChildren = was;
                result = 0;
                break;
            }
            if (!w->isMaximized())
                w->onMaximized(true);
        }
        if (wParam != SIZE_MINIMIZED) {
            IRect c = platform::getClientRect(hwnd);
            // The views are laid out only when the client area really changed. A copy of client is
            // passed, because resizeSubViews refreshes client from the native window while it
            // still needs the old rectangle.
            if (c.right != w->getWidth() || c.bottom != w->getHeight())
                w->resizeSubViews(URect(w->client));
        }
        allChildren = was;
        break;
    }
    case WM_ACTIVATE: {
        const int32_t state = int32_t(wParam & 0xFFFF);
        UWindow* modal = desktop ? desktop->getModalWindow() : nullptr;
        if (state == WA_ACTIVE) {
            // Outside frame mode a window behind the modal one may not become active: the
            // documents' title bars are drawn inactive and the modal window is activated instead.
            // Popups are exempt.
            if (modal && modal != w && !w->isTypeOf("UPopupWindow") && controller &&
                controller->getMode() != UController::kFrameMode) {
                for (UView* v : desktop->getPlane(UDesktop::kDocPlane)->getSubViews())
                    if (auto* doc = static_cast<UWindow*>(v); doc->handle)
                        postMessage(doc->handle, WM_NCACTIVATE, 0, 0);
                if (modal->handle)
                    setActiveWindow(modal->handle);
            } else
                w->activate();
            result = 0;
        } else if (state == WA_CLICKACTIVE) {
            // A click only updates the state and tells the controller; the default procedure then
            // runs because result is still -1.
            w->onActivate(true);
        } else {
            w->deactivate();
            result = 0;
        }
        if (result == -1)
            result = defWindowProc(hwnd, message, wParam, lParam);
        break;
    }
    case WM_PAINT: {
        platform::IRect pending;
        if (getUpdateRect(hwnd, pending)) {
            painting = true;
            // A paint message lifts any hold, since the system would otherwise keep asking for the
            // same area.
            w->windowFlags &= ~kOffscreenDrawn;
            w->inPaintMessage = true;
            // With inPaintMessage set, redraw keeps the update area the system chose instead of
            // marking the whole window, and it draws straight to the window without the offscreen.
            w->redraw(false);
            w->inPaintMessage = false;
            painting = false;
        }
        result = 0;
        break;
    }
    case WM_CLOSE:
        // The window decides for itself. Returning 0 either way keeps the default procedure from
        // destroying a window that refused.
        w->close();
        result = 0;
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased without drawing. paintNow erases as part of painting,
        // so no blank state shows in between.
        result = 1;
        break;
    case WM_MOUSEACTIVATE: {
        UWindow* modal = desktop ? desktop->getModalWindow() : nullptr;
        if (modal && modal != w && controller && controller->getModalWindow() != w) {
            // The front popup belongs to what the modal window is doing, so a click on it is let
            // through.
            if (desktop->getPlane(UDesktop::kPopupPlane)->getFront() == w)
                break;
            // A click behind the modal window is swallowed; the modal window comes forward instead.
            if (modal->handle)
                setActiveWindow(modal->handle);
            result = MA_NOACTIVATEANDEAT;
        }
        break;
    }
    case WM_MENUSELECT:
        // Only entries that open a submenu are of interest. The low word is then the entry's
        // position, and the bar gets the submenu that belongs to it.
        if (w->menuBar && lParam && ((wParam >> 16) & MF_POPUP)) {
            MenuItemInfo info;
            auto* menu = reinterpret_cast<MenuHandle>(lParam);
            if (getMenuItemInfo(menu, int32_t(wParam & 0xFFFF), info) && info.subMenu)
                w->menuBar->onMenuSelect(menu, info.subMenu);
        }
        break;
    case WM_SYSCOMMAND: {
        const uint32_t command = uint32_t(wParam & 0xFFF0);
        // These are the entries addOpacityMenu puts into the system menu. The unmasked value has
        // to be compared, because masking with 0xFFF0 would turn 105 into 96.
        if (wParam >= 100 && wParam <= 109) {
            w->setTransparency(opacityOfCommand(int32_t(wParam)));
            result = 0;
        } else if (command == SC_MINIMIZE || command == SC_MAXIMIZE) {
            FMessage m(command == SC_MINIMIZE ? "MsgWindowWillMinimize" : "MsgWindowWillMaximize");
            // An answer of 1 from the controller cancels the command; anything else lets the
            // default procedure carry it out.
            if (w->tellController(m) == 1)
                result = 0;
        }
        break;
    }
    case WM_MOUSEMOVE:
        w->onMouseMove(UPoint(loWord(lParam), hiWord(lParam)));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
        // With a menu or system key held, the press is left to default handling.
        if ((getKeyState(VK_APPS) | getKeyState(VK_LWIN) | getKeyState(VK_RWIN)) & 0x8000)
            break;
        if (controller)
            controller->takeMessageModifiers();
        // Builds a value from 1 for left, 2 for middle and 4 for right: left and right together
        // give 5, left and middle give 3. If the message carries no button state, its own kind
        // tells which button it was.
        int32_t buttons = 0;
        if (wParam & MK_LBUTTON)
            buttons |= 1;
        if (wParam & MK_RBUTTON)
            buttons = (buttons & 1) ? 5 : 4;
        if (wParam & MK_MBUTTON)
            buttons |= 2;
        if (!buttons)
            buttons = message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK   ? 4
                      : message == WM_MBUTTONDOWN || message == WM_MBUTTONDBLCLK ? 2
                                                                                 : 1;
        // Must be stored before onMouseDown, which reads it to tell a secondary press from the
        // others.
        UController::setLastMouseButtons(buttons);
        UController::judgePress();
        UController::setLastClickPosition(UPoint(currentMessage().point.x, currentMessage().point.y));
        w->onMouseDown(UPoint(loWord(lParam), hiWord(lParam)));
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (controller)
            controller->takeMessageModifiers();
        UWindow* modal = desktop ? desktop->getModalWindow() : nullptr;
        // A release outside the modal window is dropped, unless a modal loop is running that may
        // be waiting for it.
        if (modal && modal != w && !(controller && controller->isInModalLoop()))
            break;
        UController::setLastMouseButtons(message == WM_LBUTTONUP ? 1 : message == WM_RBUTTONUP ? 4 : 2);
        UController::setLastClickPosition(UPoint(currentMessage().point.x, currentMessage().point.y));
        w->onMouseUp(UPoint(loWord(lParam), hiWord(lParam)));
        break;
    }
    case WM_MOUSEWHEEL:
        // Wheel messages carry screen coordinates, unlike the other mouse messages here. A turn
        // nobody used stays at -1 and goes to the default procedure.
        if (w->onMouseWheel(hiWord(LParam(wParam)), UPoint(loWord(lParam), hiWord(lParam))))
            result = 0;
        break;
    case platform::WM_CTLCOLOREDIT:
        // The hook's value becomes the result of the message, so returning -1 leaves the colours
        // to the default procedure.
        if (editColorHook)
            result = editColorHook(reinterpret_cast<WindowHandle>(lParam), reinterpret_cast<DeviceContext*>(wParam));
        break;
    case platform::WM_SYSCOLORCHANGE:
        // Without a frame window (a hosted GUI) the windows take the change themselves.
        if (!controller || !controller->getFrameWindowHandle()) {
            UScheme::systemColorsChanged();
            w->invalidate();
        }
        break;
    default:
        break;
    }
    // Matches the reference taken before the switch and may delete the window, so only result is
    // used after it.
    if (alive)
        w->release();
    return result;
}

// ---- geometry ---------------------------------------------------------------------------

void UWindow::setWindowSize(const UPoint& clientSize)
{
    // Takes the size of the client area, not the outer one, and needs a native window; without one
    // nothing is stored.
    if (!handle)
        return;
    // In sizeLimits, left and top are the smallest width and height, right and bottom the largest.
    // With widths from 200 to 800, 1000 becomes 800 and 100 becomes 200. Should the two contradict
    // each other, the minimum wins because it is applied last.
    int32_t w = std::max(std::min(clientSize.x, sizeLimits.right), sizeLimits.left);
    int32_t h = std::max(std::min(clientSize.y, sizeLimits.bottom), sizeLimits.top);
    if (w == getWidth() && h == getHeight())
        return;
    platform::IRect outer = platform::getWindowRect(handle);
    // A menu bar takes its strip off the client.
    platform::IRect frame = platform::adjustWindowRect({0, 0, w, h}, platform::getStyle(handle),
                                                       platform::getMenu(handle) != nullptr);
    // A child window is placed in its parent's client coordinates.
    platform::IPoint origin{outer.left, outer.top};
    if (platform::getStyle(handle) & platform::WS_CHILD)
        if (platform::WindowHandle parent = platform::getParent(handle))
            origin = platform::screenToClient(parent, origin);
    // The upper left corner stays put and the window grows to the right and down. Only the
    // differences of frame are used, which make the outer size: 400 by 300 with 16 and 39 pixels
    // of frame gives 416 by 339.
    platform::moveWindow(handle, {origin.x, origin.y, origin.x + frame.right - frame.left,
                                  origin.y + frame.bottom - frame.top});
    readNativeSize();
}

void UWindow::setFrame(const UPoint& position)
{
    // Places the outer upper left corner and keeps the size. Unless freePlacement is on, a
    // position that would put the window out of reach is corrected first.
    URect r = size;
    r.offset(position.x - size.left, position.y - size.top);
    URect screen;
    UDesktop* desktop = freePlacement ? nullptr : UDesktop::getInstance();
    if (desktop) {
        screen = desktop->getScreenRect();
        URect target = screen;
        const bool outside = !(r.left >= screen.left && r.left < screen.right && r.top >= screen.top &&
                               r.top < screen.bottom);
        // A minimized window whose corner lies on the screen skips this correction. For the others
        // the target is the screen less 50 pixels on each side, so a strip of the window has to
        // reach into view.
        if (!isMinimized() || outside) {
            if (!isMinimized())
                target.inset(50);
            bool near = r.left <= target.right && r.right >= target.left && r.top <= target.bottom &&
                        r.bottom >= target.top;
            if (!near) {
                // Grown by the window's own size: moved the least distance into it, it ends touching the target.
                URect grown(target.left - r.getWidth(), target.top - r.getHeight(), target.right + r.getWidth(),
                            target.bottom + r.getHeight());
                // On a 1920 by 1080 screen the target runs from (50, 50) to (1870, 1030). A window
                // of 400 by 300 asked for at (1900, 100) misses it; grown.right is 2270, so left
                // becomes 1870 and top stays 100, which leaves 50 pixels in view.
                int32_t w = r.getWidth(), h = r.getHeight();
                int32_t left = std::max(grown.left, std::min(r.left, grown.right - w));
                int32_t top = std::max(grown.top, std::min(r.top, grown.bottom - h));
                r = URect(left, top, left + w, top + h);
            }
        }
        // The corner itself may not lie left of or above the screen, which keeps the title bar in
        // reach; hanging over the right or bottom edge is allowed.
        if (r.left < screen.left)
            r.offset(screen.left - r.left, 0);
        if (r.top < screen.top)
            r.offset(0, screen.top - r.top);
    }
    // Without a native window the place is only noted, and createNativeWindow starts from it.
    if (!handle) {
        size = r;
        return;
    }
    platform::moveWindow(handle, FTypes::toNative(r));
    updateSize();
    positionChanged();
}

bool UWindow::setFreePlacement(bool on)
{
    // Returns the former value, so whoever moves the window can put the flag back afterwards.
    const bool was = freePlacement;
    freePlacement = on;
    return was;
}

void UWindow::getRestoredPosition(UPoint& out)
{
    // For a minimized or maximized window, size describes that state, so the place it would return
    // to is asked from the platform.
    if (handle && (platform::isMaximized(handle) || platform::isMinimized(handle))) {
        const platform::IRect r = platform::getRestoredRect(handle);
        out = UPoint(r.left, r.top);
        return;
    }
    out = UPoint(size.left, size.top);
}

void UWindow::getRestoredSize(UPoint& out)
{
    if (handle && (platform::isMaximized(handle) || platform::isMinimized(handle))) {
        // The restored outer size less the frame around the client area.
        const platform::IRect r = platform::getRestoredRect(handle);
        const platform::IRect outer = platform::getWindowRect(handle);
        const platform::IRect c = platform::getClientRect(handle);
        // The live frame is taken off the restored outer size. A maximized window of 1936 by 1056
        // with a client area of 1920 by 1017 has a frame of 16 by 39, so a restored size of 416 by
        // 339 gives 400 by 300.
        out = UPoint(r.right - r.left - (outer.right - outer.left - c.right),
                     r.bottom - r.top - (outer.bottom - outer.top - c.bottom));
        return;
    }
    out = UPoint(getWidth(), getHeight());
}

void UWindow::setSizeLimits(const URect& limits)
{
    // Zero or a negative number leaves that limit as it was, so a caller can change one and keep
    // the other three.
    if (limits.left > 0)
        sizeLimits.left = limits.left;
    if (limits.top > 0)
        sizeLimits.top = limits.top;
    if (limits.right > 0)
        sizeLimits.right = limits.right;
    if (limits.bottom > 0)
        sizeLimits.bottom = limits.bottom;
    UPoint current;
    // Running the present size through setWindowSize applies the new limits at once.
    getRestoredSize(current);
    setWindowSize(current);
}

bool UWindow::setSize(const URect& outer, bool)
{
    if (outer == size)
        return true;
    if (!handle) {
        size = outer;
        return true;
    }
    // setWindowSize wants a client size, so the change of the outer size is added to the present
    // client size: a client width of 400 and an outer width going from 416 to 516 give 500. It is
    // worked out before setFrame, which changes size.
    UPoint clientSize(getWidth() + outer.getWidth() - size.getWidth(), getHeight() + outer.getHeight() - size.getHeight());
    if (outer.left != size.left || outer.top != size.top)
        setFrame(UPoint(outer.left, outer.top));
    setWindowSize(clientSize);
    return true;
}

void UWindow::centreOver(platform::WindowHandle over)
{
    const platform::IPoint origin = platform::clientToScreen(over, {0, 0});
    const platform::IRect area = platform::getClientRect(over);
    const platform::IPoint ours = platform::clientToScreen(getHandle(), {0, 0});
    const platform::IRect outer = platform::getWindowRect(getHandle());
    // The client areas are centred on each other, not the frames. An area 800 wide starting at 100
    // puts a client area of 400 at 300; if ours starts at 108, dx is 192, and the outer rectangle
    // moves by that without changing size.
    const int32_t dx = origin.x + (area.right - getWidth()) / 2 - ours.x;
    const int32_t dy = origin.y + (area.bottom - getHeight()) / 2 - ours.y;
    platform::moveWindow(getHandle(), {outer.left + dx, outer.top + dy, outer.right + dx, outer.bottom + dy});
    // Starts from size, which the move above has brought up to date through WM_MOVE.
    moveOnScreen();
}

void UWindow::moveOnScreen()
{
    URect r = size;
    // The monitor under the window's corner is tried first. If the corner lies on none, the
    // primary monitor is used. Only the resulting position is applied, not a changed size.
    if (UDesktop* desktop = UDesktop::getInstance())
        if (!desktop->fitToMonitorAt(UPoint(r.left, r.top), r, 0)) {
            URect main;
            if (desktop->getMonitorRect(desktop->getPrimaryMonitorIndex(), main, false))
                desktop->fitToMonitorAt(UPoint(main.left, main.top), r, 0);
        }
    setFrame(UPoint(r.left, r.top));
}

void UWindow::setOwnerObject(CmObject* object)
{
    if (object == ownerObject)
        return;
    // The new object is counted before the old one is let go, as in setController.
    if (object)
        object->addRef();
    if (ownerObject)
        ownerObject->release();
    ownerObject = object;
}

void UWindow::centerOnScreen()
{
    URect r = size;
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->centerOnMainScreen(r);
    setFrame(UPoint(r.left, r.top));
}

bool UWindow::positionChanged()
{
    updateSize();
    return true;
}

bool UWindow::resizeSubViews(const URect& oldClient)
{
    UController* c = controllerInstance();
    // A capture taken under the old layout is given up before the views move.
    if (c)
        c->releaseCaptureView(nullptr);
    // Overwrites client, so oldClient must not refer to that member.
    readNativeSize();
    // Painting is held while the views move, so the half-finished layout is not drawn. Afterwards
    // only this one bit is put back, because other flags may have changed in the meantime.
    const int32_t held = windowFlags & kOffscreenDrawn;
    windowFlags |= kOffscreenDrawn;
    UView::resizeSubViews(oldClient);
    windowFlags = (windowFlags & ~kOffscreenDrawn) | held;
    // The shape depends on the window's size and is worked out again for the new one.
    if (shape)
        shape->windowResized(this);
    FMessage m("MsgWindowSized");
    m.setObjectAttribute("Window", this, false);
    m.setObjectAttribute("OldSize", new URect(oldClient), true);
    tellController(m);
    // If painting was already held, whoever holds it takes care of the redraw.
    if (!held) {
        const int32_t saved = style;
        // Moved views can leave old picture behind, so this one redraw erases even where the style
        // normally forbids it; the style is put back right after.
        style &= ~kNoErase;
        redraw(true);
        style = saved;
    }
    return true;
}

void UWindow::setShape(IWindowShape* newShape)
{
    // The window keeps a reference of its own, and the new shape is counted before the old one is
    // released, so passing the present shape again only applies it anew.
    if (newShape)
        newShape->addRef();
    if (shape)
        shape->release();
    shape = newShape;
    if (shape)
        shape->applyTo(this);
    else if (handle)
        platform::setWindowRegion(handle, nullptr, true); // the rectangle again
}

// ---- the window tree ------------------------------------------------------------------------

bool UWindow::addChildWindow(UWindow* window)
{
    // False for null, for the window itself and for one that is already a child. Callers that take
    // the last case as success have to test for it themselves.
    if (!window || window == this || window->parentWindow == this)
        return false;
    // Leaving the old parent first also takes the window's entry off the menu bars that listed it
    // there.
    if (window->parentWindow)
        window->parentWindow->removeChildWindow(window);
    if (std::find(childWindows.begin(), childWindows.end(), window) == childWindows.end())
        childWindows.push_back(window);
    window->parentWindow = this;
    for (UMenuBar* bar : listingMenuBars())
        bar->addWindow(window);
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->changed(kChanged);
    return true;
}

bool UWindow::removeChildWindow(UWindow* window)
{
    auto it = std::find(childWindows.begin(), childWindows.end(), window);
    if (it == childWindows.end())
        return false;
    // The child is only cut loose, neither hidden nor destroyed, and it can be added to another
    // parent afterwards.
    childWindows.erase(it);
    window->parentWindow = nullptr;
    for (UMenuBar* bar : listingMenuBars())
        bar->removeWindow(window);
    if (UDesktop* desktop = UDesktop::getInstance())
        desktop->changed(kChanged);
    return true;
}

std::vector<UMenuBar*> UWindow::listingMenuBars()
{
    // Collects the bars whose window menus have to show this window's children. Adding, removing
    // and the destructor all go through it, so an entry is taken out of the bars that the present
    // mode and tree name.
    std::vector<UMenuBar*> bars;
    UController* c = controllerInstance();
    if (!c)
        return bars;
    if (c->getMode() != UController::kWindowMode) {
        if (c->getMenuBar())
            bars.push_back(c->getMenuBar());
        return bars;
    }
    // Separate windows: this window's own bar, and the bars of the windows above that list all below them.
    if (menuBar)
        bars.push_back(menuBar);
    // Climbs the parents and takes only bars of windows that list all their descendants. The
    // search in bars keeps a bar that serves two windows from being told twice.
    for (UWindow* w = parentWindow; w; w = w->parentWindow)
        if (w->menuBar && (w->windowFlags & kListsDescendants) &&
            std::find(bars.begin(), bars.end(), w->menuBar) == bars.end())
            bars.push_back(w->menuBar);
    return bars;
}

void UWindow::setMenu(UMenuBar* bar)
{
    if (bar == menuBar)
        return;
    if (menuBar) {
        // The old bar comes off the native window before its reference is given up, as that may be
        // the last one.
        menuBar->detachNative();
        menuBar->release();
    }
    menuBar = bar;
    // A bar set before there is a native window is attached again by createNativeWindow.
    if (menuBar) {
        menuBar->addRef();
        menuBar->attach(this);
    }
    if (handle)
        readNativeSize(); // the bar's strip came off the client or went back to it
}

namespace {

std::vector<UWindow*> arranged(const std::vector<UWindow*>& from, const std::vector<UWindow*>* leaveOut)
{
    // Keeps the order of the list and drops windows without a native window, since there would be
    // nothing to move.
    std::vector<UWindow*> out;
    for (UWindow* w : from)
        if (!inList(leaveOut, w) && w->getHandle())
            out.push_back(w);
    return out;
}

} // namespace

URect UWindow::arrangeArea()
{
    // An ordinary window arranges its children over its own rectangle; only the desktop looks
    // further.
    if (this != UDesktop::getInstance())
        return size;
    // In frame mode the document windows live in the client area.
    UController* c = controllerInstance();
    if (platform::WindowHandle client = c && c->getMode() == UController::kFrameMode ? c->getClientWindowHandle() : nullptr) {
        const platform::IRect r = platform::getClientRect(client);
        return URect(r.left, r.top, r.right, r.bottom);
    }
    return UDesktop::getInstance()->getScreenRect();
}

bool UWindow::tileWindows(bool across, const std::vector<UWindow*>* list, const std::vector<UWindow*>* leaveOut)
{
    // Without a list the window's own children are tiled. False means too many windows or none
    // left to tile.
    const std::vector<UWindow*>& from = list ? *list : childWindows;
    if (from.size() > kMaxArranged)
        return false;
    // Minimized windows keep their place, as the system's tiling leaves them.
    std::vector<UWindow*> windows;
    for (UWindow* w : arranged(from, leaveOut))
        if (!w->isMinimized())
            windows.push_back(w);
    if (windows.empty())
        return false;
    const URect area = arrangeArea();
    // As the system tiles: as many lines as the square root of the count, the
    // last lines taking one more window each. Horizontally the lines are
    // columns of windows one above the other; vertically rows side by side.
    const int32_t n = int32_t(windows.size());
    // Finds the whole part of the square root: with 7 windows, 4 fits and 9 does not, so there are
    // 2 lines.
    int32_t lines = 1;
    while ((lines + 1) * (lines + 1) <= n)
        ++lines;
    const int32_t width = area.getWidth(), height = area.getHeight();
    int32_t placed = 0;
    for (int32_t line = 0; line < lines; ++line) {
        // The remainder goes to the last lines, one window each: 7 windows in 2 lines give 3 in
        // the first and 4 in the second.
        const int32_t inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
        for (int32_t k = 0; k < inLine; ++k, ++placed) {
            platform::IRect r;
            // Multiplying before dividing makes neighbours share an edge, with no gap from
            // rounding: a width of 1000 in 3 columns has its edges at 0, 333, 666 and 1000.
            if (across)
                r = {area.left + width * line / lines, area.top + height * k / inLine,
                     area.left + width * (line + 1) / lines, area.top + height * (k + 1) / inLine};
            else
                r = {area.left + width * k / inLine, area.top + height * line / lines,
                     area.left + width * (k + 1) / inLine, area.top + height * (line + 1) / lines};
            UWindow* w = windows[size_t(placed)];
            // Brought back to normal first, so that the tile does not go to a window still marked
            // as maximized.
            if (w->isMaximized())
                w->setMaximized(false);
            platform::moveWindow(w->handle, r);
            w->readNativeSize();
        }
    }
    return true;
}

int32_t UWindow::cascadeWindows(const std::vector<UWindow*>* list, const std::vector<UWindow*>* leaveOut)
{
    const std::vector<UWindow*>& from = list ? *list : childWindows;
    if (from.size() > kMaxArranged)
        return 0;
    std::vector<UWindow*> windows;
    // Windows that are disabled, in the toolkit or natively, stay where they are and are not
    // counted in the result.
    for (UWindow* w : arranged(from, leaveOut))
        if (!(w->getFlags() & kDisabled) && platform::isEnabled(w->handle))
            windows.push_back(w);
    URect area = arrangeArea();
    const int32_t step = getTitleBarHeight() + 4;
    const int32_t w = area.getWidth() * 3 / 4, h = area.getHeight() * 3 / 4;
    int32_t i = 0;
    for (UWindow* window : windows) {
        // The offset wraps before a window would leave the area. In an area of 1600 by 900 the
        // windows are 1200 by 675, leaving 225 pixels, so the divisor is 226: with a step of 30
        // the eighth window sits at 210 and the ninth at 14. Taking at least step keeps the
        // divisor above zero in a small area.
        int32_t offset = (i * step) % std::max(step, std::min(area.getWidth() - w, area.getHeight() - h) + 1);
        platform::moveWindow(window->handle, {area.left + offset, area.top + offset, area.left + offset + w,
                                              area.top + offset + h});
        window->readNativeSize();
        ++i;
    }
    return i;
}

// ---- transparency and tooltips ---------------------------------------------------------------

void UWindow::setTransparency(float value)
{
    // Only the value given to the platform is capped at 1; the member keeps what was passed, and
    // that is what gets stored with the window's state.
    opacity = value;
    if (handle)
        platform::setWindowOpacity(handle, value >= 1.0f ? 1.0f : value);
}

void UWindow::setTransparentColor(const UColor& color)
{
    if (!handle)
        return;
    // This one colour stands for no transparent colour at all and removes the key.
    if (color == UColor::standard(1)) {
        platform::setWindowColorKey(handle, nullptr);
        return;
    }
    const int32_t rgb = color.getRGB();
    // The colour is packed as red, green, blue from the top: 0x336699 gives 0x33, 0x66 and 0x99,
    // which are then put in the platform's own order.
    const platform::ColorRef key = platform::makeColorRef(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    platform::setWindowColorKey(handle, &key);
}

void UWindow::setTransparentColorName(const char* name)
{
    UScheme* scheme = getScheme();
    UColor color;
    // An unknown name leaves the window as it was.
    if (scheme && scheme->findNamedColor(name, color))
        setTransparentColor(color);
}

bool UWindow::addOpacityMenu()
{
    // Needs the native window, because the entry goes into its system menu, and needs kMenu
    // because without it there is no such menu.
    if (!handle || !(style & kTransparent) || !(style & kMenu))
        return false;
    platform::MenuHandle system = platform::getSystemMenu(handle);
    platform::MenuHandle levels = platform::createPopupMenu();
    // The entries get the commands 100 to 109, the range WM_SYSCOMMAND looks for; entry 3 is
    // command 103 with the title 70 %. A change here has to be made there too.
    for (int32_t i = 0; i < 10; ++i) {
        char title[16];
        std::snprintf(title, sizeof title, "%d %%", 100 - i * 10);
        platform::appendMenuItem(levels, uint32_t(100 + i), title);
    }
    platform::MenuItemInfo entry;
    entry.text = translateText("Opacity");
    entry.subMenu = levels;
    platform::appendMenuSeparator(system);
    // Once inserted, the submenu belongs to the system menu; after a failure nobody owns it, so it
    // is destroyed here.
    if (!platform::insertMenuItem(system, -1, entry)) {
        platform::destroyMenu(levels);
        return false;
    }
    return true;
}

bool UWindow::addToolTip(UView* view, const FString& text)
{
    // Only the window itself or a view inside it can have a tip. A second call for the same view
    // replaces the text instead of adding another entry.
    if (!view || (view != this && !containsView(view)))
        return false;
    bool known = false;
    for (ToolTip& t : toolTips)
        if (t.view == view) {
            t.text = text;
            known = true;
        }
    if (!known)
        toolTips.push_back({view, text});
    if (toolTipControl) {
        // The tool is the view's visible part in window coordinates.
        URect visible;
        view->getVisibleRect(visible);
        // Only the corner is converted, and width and height are added to it: a visible part of 80
        // by 20 whose corner lands at (30, 40) gives the tool (30, 40, 110, 60).
        UPoint tl(visible.left, visible.top);
        if (view != this)
            view->localToWindow(tl);
        // The view's address serves as the tool's identity; removeToolTip has to pass the same
        // value.
        platform::addTool(toolTipControl, uintptr_t(view),
                          {tl.x, tl.y, tl.x + visible.getWidth(), tl.y + visible.getHeight()}, text.text());
        // Tips take the scheme's colours, so a skinned editor's tips match it.
        if (UScheme* scheme = getScheme()) {
            UColor back, fore;
            // Both colours have to be found; with only one, the control keeps the colours it has.
            if (scheme->findNamedColor("tooltipback", back) && scheme->findNamedColor("tooltipfore", fore)) {
                const auto native = [](const UColor& c) {
                    const int32_t rgb = c.getRGB();
                    return platform::makeColorRef(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
                };
                platform::setToolTipColors(toolTipControl, native(back), native(fore));
            }
        }
    }
    return true;
}

bool UWindow::removeToolTip(UView* view)
{
    // A view without a tip gives false, and the control is not touched.
    auto it = std::find_if(toolTips.begin(), toolTips.end(), [view](const ToolTip& t) { return t.view == view; });
    if (it == toolTips.end())
        return false;
    toolTips.erase(it);
    platform::removeTool(toolTipControl, uintptr_t(view));
    return true;
}

void UWindow::activateToolTips(bool state)
{
    toolTipsActive = state;
    platform::activateToolTip(toolTipControl, state);
}

void UWindow::relayToolTipEvent(const platform::Message& message)
{
    platform::relayToolTipEvent(toolTipControl, message);
}

const FString* UWindow::findToolTip(UView* view) const
{
    // While tips are off, none is found, though the texts are kept. The returned pointer refers
    // into toolTips and is good only until that list changes.
    if (!toolTipsActive)
        return nullptr;
    for (const ToolTip& t : toolTips)
        if (t.view == view)
            return &t.text;
    return nullptr;
}

// ---- state memory --------------------------------------------------------------------------

bool UWindow::remembersState() const
{
    // Opacity counts only with both styles, the same condition under which show and
    // saveWindowState read and write it.
    return (style & (kRememberSize | kRememberPos | kRememberViews)) || ((style & kTransparent) && (style & kMenu));
}

const FString& UWindow::getSettingsName()
{
    // The name is settled on first use and then kept, so saving goes to the group that was read,
    // even if the views have changed since.
    if (settingsName.isEmpty()) {
        UView* first = subViews.empty() ? nullptr : subViews.front();
        // A view of a class derived from UBaseView gives its own class name. A plain UBaseView
        // says nothing about its content, so the controller object's class is used. Anything else
        // falls back to the window's class.
        if (first && first->isTypeOf("UBaseView") && !first->isA("UBaseView"))
            settingsName = FString(first->getClassName());
        else if (first && first->isA("UBaseView") && controller && controller->getObject())
            settingsName = FString(controller->getObject()->getClassName());
        else
            settingsName = FString(getClassName());
    }
    return settingsName;
}

void UWindow::saveWindowState()
{
    // The message goes out even for a window that remembers nothing, so its receivers can store
    // their own things. The base view hears it only if the controller answers 0.
    FMessage before("Before Close");
    before.setObjectAttribute("Window", this, false);
    if (tellController(before) == 0)
        if (UView* only = onlyBaseView())
            only->notify(before);
    if (!remembersState())
        return; // no settings group for a window that keeps nothing
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(getSettingsName().text(), getSettingsVersion(), true) : nullptr;
    if (!group)
        return;
    // The names written here, Size, Location, Subviews and Opacity, are the ones show reads, so
    // both sides have to change together.
    if (style & kRememberSize) {
        UPoint s;
        // The restored size and place are stored, so a window closed while maximized opens again
        // at its normal size.
        getRestoredSize(s);
        group->setObject("Size", new UPoint(s));
    }
    if (style & kRememberPos) {
        UPoint p;
        getRestoredPosition(p);
        group->setObject("Location", new UPoint(p));
    }
    if ((style & kRememberViews) && !subViews.empty()) {
        auto* state = new FAttributes();
        storeViewState(*state);
        group->setObject("Subviews", state);
    }
    if ((style & kTransparent) && (style & kMenu))
        group->setFloat("Opacity", opacity);
}

bool UWindow::storeAttributes(FAttributes& a)
{
    // Writes the attributes that restoreAttributes reads. The place is called Position here, while
    // the remembered settings call it Location, so the two stores cannot be read for each other.
    UPoint p;
    getRestoredPosition(p);
    a.setObject("Position", new UPoint(p), true);
    if (style & kSizable) {
        UPoint s;
        getRestoredSize(s);
        a.setObject("Size", new UPoint(s), true);
    }
    // Written only when set. On reading, a missing entry leaves the window's state alone instead
    // of resetting it.
    if (windowFlags & kMinimized)
        a.setInt("Minimized", 1);
    if (windowFlags & kMaximized)
        a.setInt("Maximized", 1);
    if ((style & kTransparent) && (style & kMenu))
        a.setFloat("Opacity", opacity);
    if ((style & kRememberViews) && !subViews.empty()) {
        auto* state = new FAttributes();
        storeViewState(*state);
        a.setObject("Subviews", state, true);
    }
    return true;
}

bool UWindow::restoreAttributes(FAttributes& a)
{
    int32_t value = 0;
    // The state comes before the geometry, because the test below depends on it.
    if ((style & kMaximize) && a.getInt32("Maximized", value))
        setMaximized(value != 0);
    if ((style & kMinimize) && a.getInt32("Minimized", value))
        setMinimized(value != 0);
    // A hidden window waiting to open minimized or maximized keeps its geometry: the stored
    // position and size are skipped for it.
    if (isVisible() || (!isMinimized() && !isMaximized())) {
        // getObject hands out a reference of the caller's own.
        if (CmObject* o = a.getObject("Position", "UPoint")) {
            setFrame(*static_cast<UPoint*>(o));
            o->release();
        }
        if (style & kSizable)
            if (CmObject* o = a.getObject("Size", "UPoint")) {
                setWindowSize(*static_cast<UPoint*>(o));
                o->release();
            }
    }
    if ((style & kTransparent) && (style & kMenu)) {
        // A missing entry leaves 1.0, which makes the window opaque.
        float o = 1.0f;
        a.getFloat("Opacity", o);
        setTransparency(o);
    }
    if ((style & kRememberViews) && !subViews.empty())
        if (FAttributes* state = a.getAttributes("Subviews"))
            restoreViewState(*state);
    return true;
}

// ---- queries ---------------------------------------------------------------------------------

bool UWindow::isKindOfOrContent(const char* className)
{
    // True also when only the first view is of the class, so a caller can look for a window by its
    // content.
    return isTypeOf(className) || (!subViews.empty() && subViews.front()->isTypeOf(className));
}

bool UWindow::isVisibleRect(const URect& r) { return isVisible() && r.intersects(size); }

bool UWindow::hasName(const char* text) { return text && std::strcmp(name.text(), text) == 0; }

// ---- the hosted editor window ------------------------------------------------------------------

UChildWindow::UChildWindow(const URect& size, uintptr_t hostWindow, const FString& name, int32_t style)
    : UWindow(size, style, name), host(hostWindow), origin(size.left, size.top), storedSize(size.getWidth(), size.getHeight())
{
}

UChildWindow::~UChildWindow() = default;

void UChildWindow::setSize(int32_t width, int32_t height)
{
    // Compared with the last size asked for, not with the native window's, so repeating a request
    // does nothing.
    if (width == storedSize.x && height == storedSize.y)
        return;
    storedSize = UPoint(width, height);
    // Our root keeps the place in the host's window it was opened at; its
    // size message lays the views out anew.
    const URect old = client;
    // The corner stays at the origin given at construction; only width and height follow the host.
    size = URect(origin.x, origin.y, origin.x + width, origin.y + height);
    if (handle && platform::moveWindow(handle, {origin.x, origin.y, origin.x + width, origin.y + height}, true))
        return;
    // Reached without a native window or when the move fails. No size message lays out the views
    // then, so it is done by hand with the former client rectangle.
    client = URect(0, 0, width, height);
    resizeSubViews(old);
}

bool UChildWindow::createNativeWindow()
{
    if (handle)
        return true;
    if (!platform::isClassRegistered(kNativeClass))
        platform::registerClass({kNativeClass, &UWindow::windowProc, 0, 0xFFFFFFFF});
    // The native window is made inside the host's, and the object is passed along so that the
    // messages find it, as for an ordinary window.
    handle = platform::createHostedWindow(kNativeClass, host,
                                          {size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()},
                                          this);
    if (!handle)
        return false;
    registerDropTarget();
    platform::IRect c = platform::getClientRect(handle);
    // There is no frame around a hosted window, so its client area starts at (0, 0) and fills it.
    client = URect(0, 0, c.right, c.bottom);
    // Among the documents, so key and menu commands reach the editor's controller.
    if (UController* controller = controllerInstance())
        if (controller->getDesktop() && controller->getDesktop()->findPlaneOf(this) < 0)
            controller->addDocWindow(this);
    return true;
}

// Its style keeps painting from erasing, but nothing else paints beneath it:
// the host's window would show through wherever no view draws.
bool UChildWindow::paint(const URect& update)
{
    if (style & kNoErase) {
        // This runs inside the open paint, so the erasing goes to the same target as the views,
        // before they are drawn. Without kNoErase, paintNow has already erased.
        UDrawPort port(this);
        port.eraseRect(update);
    }
    return UWindow::paint(update);
}

void UChildWindow::idle()
{
    // Waiting messages are handled first and the controller's idle work comes after them.
    platform::pumpPending();
    if (UController* c = UController::getInstance())
        c->onIdle(false);
}

// ---- the window face -----------------------------------------------------------------------

namespace {

// The faces of this module's live windows. A face handed in from outside is
// trusted only when it is one of these: another module's windows (a second
// copy of the framework in the process) are no windows of ours.
std::unordered_set<const IWindow*>& liveWindowFaces()
{
    // Never destroyed: a window may go during the process's own shut-down.
    static auto* faces = new std::unordered_set<const IWindow*>;
    return *faces;
}

} // namespace

// Constructor and destructor keep the set exact: a face is in it just as long as its window object
// exists.
UWindow::WindowFace::WindowFace(UWindow* o) : owner(o) { liveWindowFaces().insert(this); }

UWindow::WindowFace::~WindowFace() { liveWindowFaces().erase(this); }

UWindow* UWindow::fromInterface(IWindow* face)
{
    // The pointer is only looked up by its address before the cast, and nothing is called on it,
    // so a face from elsewhere or one already gone gives null.
    if (!face || !liveWindowFaces().count(face))
        return nullptr;
    return static_cast<WindowFace*>(face)->owner;
}

tresult UWindow::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kIWindowIID) {
        // The face lives inside the window, so the reference is taken on the window itself and
        // keeps both alive.
        addRef();
        *object = static_cast<IWindow*>(&windowFace);
        return kResultOk;
    }
    return UView::queryInterface(iid, object);
}

tresult UWindow::WindowFace::attachToDesktop()
{
    UDesktop* desktop = UDesktop::getInstance();
    // A held reference can keep the object alive after destroy has begun, which is why the face's
    // methods test destroying first. The desktop cannot be attached to itself.
    if (owner->destroying || !desktop || desktop == owner)
        return kResultFalse;
    // Being there already counts as success and has to be tested first, because addChildWindow
    // returns false for it.
    return owner->parentWindow == desktop || desktop->addChildWindow(owner) ? kResultOk : kResultFalse;
}

tresult UWindow::WindowFace::setParentWindow(FUnknown* parent)
{
    if (!parent)
        return kInvalidArgument;
    if (owner->destroying)
        return kResultFalse;
    void* answer = nullptr;
    if (parent->queryInterface(kIWindowIID, &answer) != kResultOk || !answer)
        return kNoInterface;
    auto* face = static_cast<IWindow*>(answer);
    UWindow* window = fromInterface(face);
    // The reference from queryInterface was needed only for the lookup and is given back at once,
    // on the way to success as well as to failure.
    face->release();
    if (!window || window->destroying)
        return kResultFalse;
    // A window may not end up below itself: destroying the tree would never end.
    for (UWindow* w = window; w; w = w->parentWindow)
        if (w == owner)
            return kResultFalse;
    // If A is the parent of B, asking A to go below B meets A on the walk up from B and is refused
    // above. The present parent counts as success without any change.
    return window == owner->parentWindow || window->addChildWindow(owner) ? kResultOk : kResultFalse;
}

tresult UWindow::WindowFace::setVisible(bool state)
{
    if (owner->destroying)
        return kResultFalse;
    return (state ? owner->show() : owner->hide()) ? kResultOk : kResultFalse;
}

tresult UWindow::WindowFace::setState(int32_t state)
{
    if (owner->destroying)
        return kResultFalse;
    // 0 is normal, 1 minimized and 2 maximized; any other value is refused without touching the
    // window.
    switch (state) {
    case 0:
        // Each state is undone separately, because a window restored from its icon can come back
        // maximized.
        if (owner->isMinimized())
            owner->setMinimized(false);
        if (owner->isMaximized())
            owner->setMaximized(false);
        return kResultOk;
    case 1:
        owner->setMinimized(true);
        return kResultOk;
    case 2:
        owner->setMaximized(true);
        return kResultOk;
    default:
        return kInvalidArgument;
    }
}

tresult UWindow::WindowFace::bringToFront()
{
    if (owner->destroying)
        return kResultFalse;
    owner->toFront();
    return kResultOk;
}

// Never null: a window on its way out gives an empty text.
const char* UWindow::WindowFace::getTitle() { return owner->destroying ? "" : owner->getName().text(); }

tresult UWindow::WindowFace::setTitle(const char* title)
{
    if (owner->destroying)
        return kResultFalse;
    // A null title is taken as an empty one.
    owner->setTitle(FString(title ? title : ""));
    return kResultOk;
}

tresult UWindow::WindowFace::close()
{
    if (owner->destroying)
        return kResultFalse;
    // The window may be gone when close returns: nothing of it is read after.
    return owner->close() ? kResultOk : kResultFalse;
}

tresult UWindow::WindowFace::redraw()
{
    if (owner->destroying)
        return kResultFalse;
    // Paints before returning instead of only marking the window; a hidden or held window gives
    // kResultFalse.
    return owner->redraw(true) ? kResultOk : kResultFalse;
}

UValue* UWindow::WindowFace::getParameter(const char* name)
{
    // A window on its way out, one without a controller, and a null name all give null.
    return owner->destroying || !owner->controller || !name ? nullptr : owner->controller->getParameter(name);
}

IController* UWindow::WindowFace::getController(const char* name)
{
    return owner->destroying || !owner->controller || !name ? nullptr : owner->controller->getController(name);
}

IValue2* UWindow::WindowFace::getValue(const char* name)
{
    // Goes through getParameter, so the same cases end in null before the value is asked for its
    // interface.
    UValue* value = getParameter(name);
    return value ? value->getValueInterface() : nullptr;
}
