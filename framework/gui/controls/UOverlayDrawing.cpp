#include "framework/gui/controls/UOverlayDrawing.h"

#include "framework/gui/controls/UTransparentWindow.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

namespace {

// The scheme font of the labels ("smalldata").
constexpr int32_t kOverlayLabelFont = 5;

void joinInto(URect& area, const URect& r)
{
    if (area.isEmpty())
        area = r;
    else
        area.join(r);
}

} // namespace

UOverlayDrawing::UOverlayDrawing(const UOverlayDrawing& other) : CmObject(), mode(other.mode), dirty(other.dirty)
{
    setTarget(other.target);
}

UOverlayDrawing::~UOverlayDrawing() { setTarget(nullptr); }

void UOverlayDrawing::setTarget(UTransparentWindow* window)
{
    if (window == target)
        return;
    if (target) {
        target->removeDependent(this);
        target->release();
    }
    target = window;
    if (target) {
        target->addRef();
        target->addDependent(this);
    }
}

void UOverlayDrawing::update(CmObject* sender, int32_t code)
{
    // A target being destroyed holds no reference of ours any more. Our pair
    // goes with it: a later object at its address must not call us.
    if (code == kDestroyed && sender && sender == target) {
        target->removeDependent(this);
        target = nullptr;
    }
}

UDrawPort* UOverlayDrawing::createPort(UView* view) { return view ? new UDrawPort(view) : nullptr; }

void UOverlayDrawing::addToDirty(UDrawPort* port, const URect& rect)
{
    URect r = rect;
    if (mode == kModeWindow && port) {
        const UTransform2D& t = port->getTransform();
        if (t.zoomX != 1) {
            r.left *= t.zoomX;
            r.right *= t.zoomX;
        }
        if (t.zoomY != 1) {
            r.top *= t.zoomY;
            r.bottom *= t.zoomY;
        }
        r.offset(t.originX, t.originY);
    }
    joinInto(dirty, r);
}

void UOverlayDrawing::drawRect(UDrawPort* port, const URect& r)
{
    if (!port)
        return;
    if (mode == kModeWindow)
        port->frameRect(r);
    else
        port->invertRect(r);
    addToDirty(port, r);
}

void UOverlayDrawing::drawBar(UDrawPort* port, const URect& r)
{
    if (!port)
        return;
    if (mode != kModeWindow) {
        port->invertRect(r);
        addToDirty(port, r);
        return;
    }
    URect wide = r;
    wide.insetBy(-1, 0);
    UBrush white(UColor::standard(1));
    white.alpha = 0.8f;
    port->setBrush(white);
    port->fillRect(wide);
    UBrush black(UColor::standard(0));
    black.alpha = 0.7f;
    port->setBrush(black);
    port->fillRect(r);
    addToDirty(port, wide);
}

void UOverlayDrawing::drawLabel(UDrawPort* port, const char* text, const UPoint& point, UScheme* scheme, URect* drawn)
{
    if (!port || !text)
        return;
    if (!scheme)
        scheme = port->getView() ? port->getView()->getScheme() : UScheme::getCurrent();
    UFont font = scheme ? scheme->getFont(kOverlayLabelFont) : UFont();
    font.setTextMode(0); // transparent
    font.setColor(UColor::standard(0));
    port->setFont(font);
    URect box;
    port->getStringBounds(text, box);
    box.insetSides(-5, 0, -5, 0);
    box.offset(point.x + 15 - box.left, point.y + box.getHeight() + 2 - box.top);
    port->setBrush(UBrush(UColor::standard(1)));
    port->fillRect(box);
    port->setPen(UPen(UColor::standard(0)));
    port->frameRect(box);
    port->drawStringAligned(text, box, 0, 0);
    addToDirty(port, box);
    if (drawn)
        *drawn = box;
}

void UOverlayDrawing::flush(const URect& r, UView* view, bool redrawNow)
{
    if (!view)
        return;
    switch (mode) {
    case kModeWindow:
        if (target)
            if (UDrawPort* port = createPort(view)) {
                target->drawOverlay(port, r);
                port->release();
            }
        break;
    case kModeInvalidate:
        view->invalidateRect(r);
        if (redrawNow)
            if (UWindow* window = view->getWindow())
                window->redraw(true);
        break;
    case kModeRedraw:
        if (redrawNow)
            view->drawRect(r);
        else
            view->invalidateRect(r);
        break;
    case kModeInvert:
        if (UDrawPort* port = createPort(view)) {
            port->invertRect(r);
            port->release();
        }
        break;
    default:
        break;
    }
}

void UOverlayDrawing::end(UView* view, bool redrawNow)
{
    if (dirty.isEmpty())
        return;
    URect area = dirty;
    if (mode == kModeWindow && view) {
        UPoint origin;
        view->localToWindow(origin);
        area.offset(-origin.x, -origin.y);
    }
    flush(area, view, redrawNow);
    dirty = URect();
}
