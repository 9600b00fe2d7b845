#include "framework/gui/controls/UHostView.h"

#include <new>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IPlugViewPeer.h"
#include "framework/gui/controls/UHostGraphics.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

[[maybe_unused]] const bool kHostViewClass = registerHostClass(IHostView::kIID, &UHostView::create);

} // namespace

UHostView::UHostView() { setFlag(kTakesSecondaryPress, true); }

UHostView::UHostView(const UHostView& other) : UView(other), client(other.client)
{
    if (client) {
        client->addRef();
        followIdle(true);
    }
}

UHostView::~UHostView()
{
    followIdle(false);
    if (client)
        client->release();
    client = nullptr;
}

FUnknown* UHostView::create()
{
    auto* view = new (std::nothrow) UHostView;
    return view ? view->getHostViewFace() : nullptr;
}

tresult UHostView::queryInterface(const FUID& iid, void** object)
{
    void* face = nullptr;
    if (iid == IHostView::kIID)
        face = &hostFace;
    else if (iid == IHostCoordinates::kIID)
        face = &coordinatesFace;
    else if (iid == IHostScheme::kIID)
        face = &schemeFace;
    if (object && face) {
        addRef();
        *object = face;
        return kResultOk;
    }
    return UView::queryInterface(iid, object);
}

void UHostView::followIdle(bool on)
{
    if (UController* controller = UController::getInstance()) {
        if (on)
            controller->addIdleView(this);
        else
            controller->removeIdleView(this);
    }
}

// Asks the client for the peer face, calls it and lets the face go again;
// kNoInterface without a client or face.
template <class Peer, class Call>
tresult UHostView::callPeer(Call call)
{
    void* face = nullptr;
    if (!client || client->queryInterface(Peer::kIID, &face) != kResultOk || !face)
        return kNoInterface;
    auto* peer = static_cast<Peer*>(face);
    const tresult result = call(peer);
    peer->release();
    return result;
}

void UHostView::setClient(FUnknown* viewObject)
{
    if (viewObject == client)
        return;
    if (client)
        client->release();
    client = viewObject;
    if (!client) {
        followIdle(false);
        return;
    }
    client->addRef();
    followIdle(true);
    FTypes::Rect r;
    if (callPeer<IPlugViewPeer2>([&](IPlugViewPeer2* p) { return p->getSize(&r); }) == kResultOk) {
        size = URect(r);
        updateClientRect();
    }
}

int32_t UHostView::notify(FMessage& message)
{
    if (!client)
        return UView::notify(message);
    if (message.isNamed("Wheel")) {
        const int32_t distance = int32_t(message.getIntAttribute("Distance"));
        return callPeer<IPlugViewPeer>([&](IPlugViewPeer* p) { return p->onWheel(distance); }) == kResultOk;
    }
    return 0;
}

bool UHostView::draw(const URect& update)
{
    if (client) {
        UDrawPort* port = new UDrawPort(this);
        UHostGraphics graphics(port);
        const FTypes::Rect r = update;
        static_cast<IHostViewClient*>(client)->draw(&graphics, &r);
        port->release();
    }
    return UView::draw(update);
}

bool UHostView::drawRect(const URect& r)
{
    invalidateRect(r);
    if (UWindow* window = getWindow())
        window->redraw(true);
    return true;
}

bool UHostView::onMouseDown(const UPoint& p)
{
    // A sub-view under the press takes it first.
    if (UView::onMouseDown(p))
        return true;
    if (!client)
        return false;
    UController* controller = UController::getInstance();
    const int32_t modifiers = controller ? controller->getModifiers() : 0;
    return static_cast<IHostViewClient*>(client)->onMouseDown(p.x, p.y, modifiers) == kResultOk;
}

bool UHostView::onKeyDown(const UKeyCode& key)
{
    if (!client)
        return UView::onKeyDown(key);
    return callPeer<IPlugViewPeer>(
               [&](IPlugViewPeer* p) { return p->onKeyDown(key.character, key.code, key.modifiers); }) == kResultOk;
}

bool UHostView::onKeyUp(const UKeyCode& key)
{
    if (!client)
        return UView::onKeyUp(key);
    return callPeer<IPlugViewPeer2>(
               [&](IPlugViewPeer2* p) { return p->onKeyUp(key.character, key.code, key.modifiers); }) == kResultOk;
}

void UHostView::focusIn()
{
    if (!client)
        return UView::focusIn();
    callPeer<IPlugViewPeer2>([](IPlugViewPeer2* p) { return p->onFocus(true); });
}

void UHostView::focusOut()
{
    if (!client)
        return UView::focusOut();
    callPeer<IPlugViewPeer2>([](IPlugViewPeer2* p) { return p->onFocus(false); });
}

void UHostView::onIdle(uint32_t time)
{
    if (!client)
        return UView::onIdle(time);
    callPeer<IPlugViewPeer>([](IPlugViewPeer* p) { return p->idle(); });
}

bool UHostView::resizeSubViews(const URect& oldClient)
{
    const bool result = UView::resizeSubViews(oldClient);
    const FTypes::Rect r = size;
    callPeer<IPlugViewPeer>([&](IPlugViewPeer* p) { return p->onSize(&r); });
    return result;
}

bool UHostView::removed(UView* parent)
{
    const bool result = UView::removed(parent);
    callPeer<IPlugViewPeer>([](IPlugViewPeer* p) { return p->removed(); });
    return result;
}

bool UHostView::attached(UView* parent)
{
    UWindow* window = getWindow();
    const uintptr_t native = window && window->getHandle() ? platform::nativeWindow(window->getHandle()) : 0;
    callPeer<IPlugViewPeer>([&](IPlugViewPeer* p) { return p->attached(native); });
    return UView::attached(parent);
}

// ---- faces ---------------------------------------------------------------------------------

tresult UHostView::HostFace::setClient(FUnknown* viewObject)
{
    owner->setClient(viewObject);
    return kResultOk;
}

tresult UHostView::HostFace::invalidate(const FTypes::Rect* rect)
{
    URect r;
    if (rect)
        r = URect(*rect);
    else
        owner->getBounds(r);
    owner->invalidateRect(r);
    return kResultOk;
}

tresult UHostView::HostFace::redraw(const FTypes::Rect* rect)
{
    URect r;
    if (rect)
        r = URect(*rect);
    else
        owner->getBounds(r);
    owner->drawRect(r);
    return kResultOk;
}

tresult UHostView::HostFace::getMouseButtons(int32_t* buttons)
{
    if (!buttons)
        return kInvalidArgument;
    *buttons = UView::hooks.getMouseButtons ? UView::hooks.getMouseButtons() : 0;
    return kResultOk;
}

tresult UHostView::HostFace::getMousePosition(int32_t* x, int32_t* y)
{
    UPoint p;
    owner->getMousePosition(p);
    if (x)
        *x = p.x;
    if (y)
        *y = p.y;
    return kResultOk;
}

tresult UHostView::HostFace::getScheme(IHostScheme** scheme)
{
    if (!scheme)
        return kInvalidArgument;
    *scheme = &owner->schemeFace;
    return kResultOk;
}

tresult UHostView::CoordinatesFace::localToWindow(FTypes::Point* point)
{
    if (point) {
        UPoint p(*point);
        owner->UView::localToWindow(p);
        *point = p;
    }
    return kResultOk;
}

tresult UHostView::CoordinatesFace::localToScreen(FTypes::Point* point)
{
    if (point) {
        UPoint p(*point);
        owner->getScreenPosition(p);
        *point = p;
    }
    return kResultOk;
}

tresult UHostView::SchemeFace::getColor(const char* name, int32_t* color)
{
    UScheme* scheme = owner->getScheme();
    UColor c;
    if (!name || !scheme || !scheme->findNamedColor(name, c))
        return kResultFalse;
    if (color)
        *color = c.getRGB();
    return kResultOk;
}

tresult UHostView::SchemeFace::getMetric(const char* name, int32_t* value)
{
    UScheme* scheme = owner->getScheme();
    const int32_t index = UScheme::findMetricIndex(name);
    if (!scheme || index < 0)
        return kResultFalse;
    if (value)
        *value = scheme->getMetric(index);
    return kResultOk;
}

tresult UHostView::SchemeFace::getFont(const char* name, FUnknown** font)
{
    UScheme* scheme = owner->getScheme();
    const int32_t index = UScheme::findFontIndex(name);
    if (!scheme || index < 0) {
        if (font)
            *font = nullptr;
        return kResultFalse;
    }
    if (font)
        *font = const_cast<UFont*>(&scheme->getFont(index));
    return kResultOk;
}
