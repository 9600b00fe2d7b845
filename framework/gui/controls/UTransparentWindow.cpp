/*
 * Keeps a window without a native handle aligned with an owner view and lends it the owner
 * window's drawing device. It registers as the owner's dependent, so size changes and destruction
 * arrive in update; checkSize then takes the new screen rectangle and lays out the sub-views.
 * Drawing enters through drawFrame, which opens a port and passes it to drawOverlay.
 */
#include "framework/gui/controls/UTransparentWindow.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UDrawPort.h"

namespace {

// The owner's frame in its window coordinates.
URect frameInWindow(UView* owner)
{
    // The local origin is the client's corner, so the client offset is taken off to reach the
    // frame's corner: a local origin at (50, 40) with a client at (4, 6) gives a frame at (46,
    // 34).
    UPoint origin;
    owner->localToWindow(origin);
    const URect& client = owner->getClientRect();
    origin.x -= client.left;
    origin.y -= client.top;
    const URect& size = owner->getSize();
    return URect(origin.x, origin.y, origin.x + size.getWidth(), origin.y + size.getHeight());
}

} // namespace

UTransparentWindow::UTransparentWindow(const URect& size, int32_t style, bool) : UWindow(size, style, FString()) {}

UTransparentWindow::UTransparentWindow(UView* ownerView, int32_t style)
    : UWindow(ownerView ? URect(0, 0, ownerView->getWidth(), ownerView->getHeight()) : URect(), style, FString()),
      owner(ownerView)
{
    if (!owner)
        return;
    // The owner's size notices reach us as its dependent.
    owner->addDependent(this);
    const URect frame = frameInWindow(owner);
    UPoint position;
    // A plain view starts at its visible part, while an owner that is itself a window starts at
    // its own (0, 0).
    if (!owner->isTypeOf("UWindow")) {
        URect visible;
        owner->getVisibleRect(visible);
        position = UPoint(visible.left, visible.top);
    }
    owner->getScreenPosition(position);
    size = URect(position.x, position.y, position.x + frame.getWidth(), position.y + frame.getHeight());
    client = URect(0, 0, frame.getWidth(), frame.getHeight());
}

UTransparentWindow::UTransparentWindow(const UTransparentWindow& other) : UWindow(other), owner(other.owner)
{
    // Registration belongs to each object, so a copied owner pointer alone would bring this window
    // no notices.
    if (owner)
        owner->addDependent(this);
}

UTransparentWindow::~UTransparentWindow()
{
    if (owner)
        owner->removeDependent(this);
    // Posted size checks may still be queued for this window and must not reach it after
    // destruction.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
}

bool UTransparentWindow::ownerScreenRect(URect& out)
{
    if (!owner)
        return false;
    out = frameInWindow(owner);
    UPoint screen;
    if (UWindow* window = owner->getWindow())
        window->getScreenPosition(screen);
    // The frame is relative to the owner's window, so that window's screen position is added;
    // without a window the offset stays zero.
    out.offset(screen.x, screen.y);
    return true;
}

void UTransparentWindow::checkSize(bool)
{
    URect r;
    // The comparison makes repeated checks cheap, which matters because one size change leads to
    // two of them.
    if (!ownerScreenRect(r) || r == size)
        return;
    // Saved before setSize, because the sub-views are laid out from the difference between the old
    // and new client.
    const URect oldClient = client;
    setSize(r, true);
    // With no native window the client is set by hand to the new size, starting at (0, 0).
    if (!handle)
        client = URect(0, 0, r.getWidth(), r.getHeight());
    resizeSubViews(oldClient);
}

void UTransparentWindow::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed && sender && sender == owner) {
        // The manager keeps a relation until it is removed: left behind, it
        // would hand this window to whatever object is made at the owner's address.
        owner->removeDependent(this);
        owner = nullptr;
        return;
    }
    if (code == kSizeChanged) {
        // One check is queued and one runs now; the queued one catches a position that settles
        // after this notice.
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->postMessage(this, new FMessage(kSizeCheckMessage));
        checkSize(false);
        return;
    }
    UWindow::update(sender, code);
}

int32_t UTransparentWindow::notify(FMessage& message)
{
    if (message.isNamed("Idle"))
        return 1;
    if (message.isNamed(kSizeCheckMessage)) {
        checkSize(false);
        return 1;
    }
    return 0;
}

bool UTransparentWindow::drawFrame(const URect& update)
{
    UDrawPort port(this);
    drawOverlay(&port, update);
    return true;
}

void UTransparentWindow::drawOverlay(UDrawPort*, const URect&) {}

UDrawDevice* UTransparentWindow::getPort(UPoint& offset)
{
    if (ownDevice) {
        // The caller receives a reference of its own to the device.
        ownDevice->addRef();
        return ownDevice;
    }
    // An owner equal to this window would lead the request back to itself.
    if (!owner || owner == this)
        return nullptr;
    // Our (0, 0) lies at the owner's frame corner in its window.
    const URect frame = frameInWindow(owner);
    UDrawDevice* device = owner->getWindow() ? owner->getWindow()->getPort(offset) : nullptr;
    if (device) {
        // The window may already have put its own offset here, so the frame corner is added and
        // not assigned.
        offset.x += frame.left;
        offset.y += frame.top;
    }
    return device;
}
