#include "framework/gui/window/UDrawPort.h"

#include "framework/gui/draw/UScreen.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"

UDrawPort::UDrawPort(UView* v) : view(v)
{
    UPoint offset;
    device = view ? view->getPort(offset) : nullptr;
    if (!device)
        return;
    if (device->isA("UOffscreen")) {
        // Offscreens are addressed in window coordinates.
        offset = UPoint();
        view->addWindowOffset(offset);
    }
    begin(offset);
}

UDrawPort::UDrawPort(UView* v, UOffscreen* offscreen, URect* updateRect, int16_t mode)
    : view(v), update(updateRect), copyMode(mode)
{
    UPoint offset;
    if (view)
        view->addWindowOffset(offset);
    if (offscreen && offscreen->prepare()) {
        device = offscreen;
        doubleBuffer = true;
        begin(offset);
        return;
    }
    // Without the buffer the view draws straight to its device, clipped to what the buffer would have covered.
    URect bounds = offscreen ? offscreen->getBounds() : URect();
    if (offscreen)
        offscreen->release();
    offset = UPoint();
    device = view ? view->getPort(offset) : nullptr;
    if (!device)
        return;
    device->setClipRect(bounds);
    begin(offset);
}

UDrawPort::UDrawPort(UDrawDevice* d, const URect& clip) : device(d)
{
    if (!device)
        return;
    device->addRef();
    if (UPhysicalDrawDevice* p = physical())
        p->preparePort();
    device->getClipRect(savedClip);
    visible = clip;
    setClipRect(visible);
}

UDrawPort::UDrawPort(const UDrawPort& other)
    : UDrawDevice(other), view(other.view), frameCoordinates(other.frameCoordinates), doubleBuffer(false),
      savedClip(other.savedClip), visible(other.visible), transform(other.transform), device(other.device),
      update(other.update), copyMode(other.copyMode)
{
    if (device)
        device->addRef();
}

void UDrawPort::begin(const UPoint& offset)
{
    transform.translate(offset);
    if (UPhysicalDrawDevice* p = physical())
        p->preparePort();
    device->getClipRect(savedClip);
    URect clipInPort = savedClip;
    clipInPort.offset(-offset.x, -offset.y);
    view->getVisibleRect(visible);
    visible.intersect(clipInPort);
    setClipRect(visible);
}

UDrawPort::~UDrawPort()
{
    if (!device)
        return;
    device->setClipRect(savedClip);
    if (doubleBuffer) {
        auto* offscreen = static_cast<UOffscreen*>(device);
        UView* parent = view->getParent();
        UPoint offset;
        UDrawDevice* target = parent ? parent->getPort(offset) : nullptr;
        // A window copies to a screen over its own device context. So does a
        // view whose parent answers the buffer itself (the buffer stands for
        // the window's device while it is prepared).
        UDrawDeviceOwner* owner = parent ? nullptr : dynamic_cast<UDrawDeviceOwner*>(view);
        if (target == offscreen) {
            target->release();
            target = nullptr;
            owner = dynamic_cast<UDrawDeviceOwner*>(view->getWindow());
        }
        platform::DeviceContext* context = owner ? owner->getDeviceContext() : nullptr;
        if (context)
            target = new UScreen(nullptr, context);
        auto* screen = target ? static_cast<UPhysicalDrawDevice*>(target) : nullptr;
        if (screen) {
            URect area = visible;
            transform.transformRect(area);
            URect kept;
            screen->getClipRect(kept);
            if (update) {
                URect u = *update;
                transform.transformRect(u);
                offscreen->copyTo(screen, &u, copyMode);
            } else {
                screen->setClipRect(area);
                screen->applyClip();
                offscreen->copyTo(screen, nullptr, copyMode);
            }
            screen->setClipRect(kept);
            screen->release();
        }
        if (context)
            owner->releaseDeviceContext(context);
    }
    if (UPhysicalDrawDevice* p = physical())
        p->finishPort();
    device->release();
    device = nullptr;
}

UPhysicalDrawDevice* UDrawPort::physical() const
{
    return device && device->isTypeOf("UPhysicalDrawDevice") ? static_cast<UPhysicalDrawDevice*>(device) : nullptr;
}

#define PORT_POINT(op)                                                                                                \
    void UDrawPort::op(const UPoint& p)                                                                               \
    {                                                                                                                 \
        if (!device)                                                                                                  \
            return;                                                                                                   \
        UPoint q = p;                                                                                                 \
        transform.transformPoint(q);                                                                                  \
        device->op(q);                                                                                                \
    }
PORT_POINT(lineTo)
PORT_POINT(moveTo)
#undef PORT_POINT

#define PORT_RECT(op)                                                                                                 \
    void UDrawPort::op(const URect& r)                                                                                \
    {                                                                                                                 \
        if (!device)                                                                                                  \
            return;                                                                                                   \
        URect q = r;                                                                                                  \
        transform.transformRect(q);                                                                                   \
        device->op(q);                                                                                                \
    }
PORT_RECT(frameRect)
PORT_RECT(fillRect)
PORT_RECT(invertRect)
PORT_RECT(frameEllipse)
PORT_RECT(fillEllipse)
#undef PORT_RECT

#define PORT_POLYGON(op)                                                                                              \
    void UDrawPort::op(const UPolygon& polygon)                                                                       \
    {                                                                                                                 \
        if (!device)                                                                                                  \
            return;                                                                                                   \
        UPolygon copy(polygon);                                                                                       \
        int32_t* c = copy.getCoordinates();                                                                           \
        for (int32_t i = 0; i + 1 < copy.getCount(); i += 2) {                                                        \
            UPoint p(c[i], c[i + 1]);                                                                                 \
            transform.transformPoint(p);                                                                              \
            c[i] = p.x, c[i + 1] = p.y;                                                                               \
        }                                                                                                             \
        device->op(copy);                                                                                             \
    }
PORT_POLYGON(framePolygon)
PORT_POLYGON(fillPolygon)
PORT_POLYGON(drawPolyline)
#undef PORT_POLYGON

void UDrawPort::moveBy(const UPoint& d)
{
    if (device)
        device->moveBy(UPoint(d.x * transform.zoomX, d.y * transform.zoomY));
}

void UDrawPort::drawLines(int32_t* c, int32_t count)
{
    if (!device || !c)
        return;
    for (int32_t i = 0; i + 1 < count; i += 2) {
        UPoint p(c[i], c[i + 1]);
        transform.transformPoint(p);
        c[i] = p.x, c[i + 1] = p.y;
    }
    device->drawLines(c, count);
}

void UDrawPort::eraseRect(const URect& r)
{
    if (!device || !view)
        return;
    device->setBrush(view->getBackground());
    fillRect(r);
}

void UDrawPort::fillRoundRect(const URect& r, int32_t corner)
{
    if (!device)
        return;
    URect q = r;
    transform.transformRect(q);
    device->fillRoundRect(q, corner);
}

void UDrawPort::setPenColor(int32_t i)
{
    if (device)
        device->setPenColor(i);
}
void UDrawPort::setPen(const UPen& p)
{
    if (device)
        device->setPen(p);
}
UPen& UDrawPort::getPen()
{
    static UPen none;
    return device ? device->getPen() : none;
}
void UDrawPort::setBrushColor(int32_t i)
{
    if (device)
        device->setBrushColor(i);
}
void UDrawPort::setBrush(const UBrush& b)
{
    if (device)
        device->setBrush(b);
}
UBrush& UDrawPort::getBrush()
{
    static UBrush none;
    return device ? device->getBrush() : none;
}
void UDrawPort::setFont(const UFont& f)
{
    if (!device)
        return;
    UFont copy(f);
    if (transform.zoomY != 1)
        copy.setSize(f.getSize() * transform.zoomY);
    device->setFont(copy);
}
UFont& UDrawPort::getFont()
{
    static UFont none;
    return device ? device->getFont() : none;
}

void UDrawPort::drawString(const char* text, const UPoint& p)
{
    if (!device)
        return;
    UPoint q = p;
    transform.transformPoint(q);
    device->drawString(text, q);
}

void UDrawPort::drawStringAligned(const char* text, const URect& r, int32_t f, int32_t margin)
{
    if (!device)
        return;
    URect q = r;
    transform.transformRect(q);
    device->drawStringAligned(text, q, f, margin);
}

void UDrawPort::drawChar(char c, const UPoint& p)
{
    if (!device)
        return;
    UPoint q = p;
    transform.transformPoint(q);
    device->drawChar(c, q);
}

int32_t UDrawPort::getStringWidth(const char* text) { return device ? device->getStringWidth(text) : 0; }
void UDrawPort::getStringBounds(const char* text, URect& b)
{
    if (device)
        device->getStringBounds(text, b);
    else
        b = URect();
}
void UDrawPort::getFontMetrics(UFontMetrics& m)
{
    if (device)
        device->getFontMetrics(m);
    else
        m = UFontMetrics();
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode)
{
    if (!device)
        return;
    URect d = destination;
    transform.transformRect(d);
    device->drawBitmap(bitmap, source, d, mode);
}

void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPoint& p, int16_t mode)
{
    if (!device)
        return;
    UPoint q = p;
    transform.transformPoint(q);
    device->drawBitmapAt(bitmap, q, mode);
}

void UDrawPort::scrollRect(const URect& r, const UPoint& delta)
{
    if (!device)
        return;
    URect q = r;
    transform.transformRect(q);
    device->scrollRect(q, delta);
}

void UDrawPort::drawBitmapBlended(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t alpha,
                                  int16_t mode)
{
    if (!device)
        return;
    URect d = destination;
    transform.transformRect(d);
    device->drawBitmapBlended(bitmap, source, d, alpha, mode);
}

#define PORT_PATH(op)                                                                                                 \
    void UDrawPort::op(UPath* path, bool build)                                                                       \
    {                                                                                                                 \
        if (!device || !path)                                                                                         \
            return;                                                                                                   \
        path->originX = transform.originX, path->originY = transform.originY;                                         \
        path->zoomX = transform.zoomX, path->zoomY = transform.zoomY;                                                 \
        device->op(path, build);                                                                                      \
    }
PORT_PATH(strokePath)
PORT_PATH(fillPath)
PORT_PATH(clipPath)
#undef PORT_PATH

void UDrawPort::reservedOperation(void* a, void* b, void* c)
{
    if (device)
        device->reservedOperation(a, b, c);
}

void UDrawPort::setClipRect(const URect& r)
{
    if (!device)
        return;
    URect q = r;
    if (!q.intersect(visible))
        q = URect(visible.left, visible.top, visible.left, visible.top); // nothing drawn
    transform.transformRect(q);
    device->setClipRect(q);
}

void UDrawPort::getClipRect(URect& r)
{
    if (!device) {
        r = URect();
        return;
    }
    device->getClipRect(r);
    transform.inverseTransformRect(r);
}

void UDrawPort::useFrameCoordinates()
{
    if (frameCoordinates || !view)
        return;
    frameCoordinates = true;
    const URect& c = view->getClientRect();
    transform.translate(UPoint(-c.left, -c.top));
    view->getVisibleFrame(visible);
    UPoint o;
    view->windowToFrame(o);
    URect clip = savedClip;
    clip.offset(o.x, o.y);
    visible.intersect(clip);
    setClipRect(visible);
}

void UDrawPort::useClientCoordinates()
{
    if (!frameCoordinates || !view)
        return;
    frameCoordinates = false;
    const URect& c = view->getClientRect();
    transform.translate(UPoint(c.left, c.top));
    view->getVisibleRect(visible);
    UPoint o;
    view->windowToLocal(o);
    URect clip = savedClip;
    clip.offset(o.x, o.y);
    visible.intersect(clip);
    setClipRect(visible);
}

bool UDrawPort::selectFont()
{
    UPhysicalDrawDevice* p = physical();
    return p && p->selectFont();
}

bool UDrawPort::selectBrush()
{
    UPhysicalDrawDevice* p = physical();
    return p && p->selectBrush();
}
