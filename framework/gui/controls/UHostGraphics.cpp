#include "framework/gui/controls/UHostGraphics.h"

#include "framework/gui/controls/UHostPolygon.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"

namespace {

UColor colorOf(int32_t rgb)
{
    UColor c;
    c.setRGB(rgb);
    return c;
}

// The framework object behind an interface, when it is of the class.
template <class T>
T* objectOf(FUnknown* unknown)
{
    return unknown ? cmCast<T>(cmObjectOf(unknown)) : nullptr;
}

URect rectOf(const FTypes::Rect* r) { return r ? URect(*r) : URect(); }

// Mode 0 frames, 1 fills, 2 fills then frames.
template <class Fill, class Frame>
void fillOrFrame(int32_t mode, Fill fill, Frame frame)
{
    if (mode == 1 || mode == 2)
        fill();
    if (mode == 0 || mode == 2)
        frame();
}

} // namespace

tresult UHostGraphics::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IHostGraphics::kIID) {
        addRef();
        *object = static_cast<IHostGraphics*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

tresult UHostGraphics::setPen(int32_t color, int32_t width, float alpha)
{
    if (port) {
        UPen pen(colorOf(color));
        pen.width = width;
        pen.alpha = alpha;
        port->setPen(pen);
    }
    return kResultOk;
}

tresult UHostGraphics::setBrush(int32_t color, float alpha)
{
    if (port) {
        UBrush brush(colorOf(color));
        brush.alpha = alpha;
        port->setBrush(brush);
    }
    return kResultOk;
}

tresult UHostGraphics::setFont(const char* face, int32_t size, int32_t style, float scale)
{
    if (!port)
        return kResultOk;
    UFont font = port->getFont();
    if (face && *face) {
        UFontTable* table = UFontTable::getInstance();
        if (UFont* installed = table ? table->findFont(face) : nullptr)
            font = *installed;
    }
    font.setSize(size);
    font.setStyle(int16_t(style));
    font.scale = scale;
    port->setFont(font);
    port->selectFont();
    return kResultOk;
}

tresult UHostGraphics::setFontObject(FUnknown* object)
{
    if (UFont* font = objectOf<UFont>(object); font && port)
        port->setFont(*font);
    return kResultOk;
}

tresult UHostGraphics::setTextColor(int32_t color)
{
    if (port) {
        UFont font = port->getFont();
        font.setColor(colorOf(color));
        port->setFont(font);
    }
    return kResultOk;
}

tresult UHostGraphics::drawLine(const FTypes::Point* from, const FTypes::Point* to)
{
    if (port && from && to) {
        port->moveTo(UPoint(*from));
        port->lineTo(UPoint(*to));
    }
    return kResultOk;
}

tresult UHostGraphics::drawRect(const FTypes::Rect* rect, int32_t mode)
{
    if (port && rect) {
        const URect r = rectOf(rect);
        fillOrFrame(mode, [&] { port->fillRect(r); }, [&] { port->frameRect(r); });
    }
    return kResultOk;
}

tresult UHostGraphics::drawEllipse(const FTypes::Rect* rect, int32_t mode)
{
    if (port && rect) {
        const URect r = rectOf(rect);
        fillOrFrame(mode, [&] { port->fillEllipse(r); }, [&] { port->frameEllipse(r); });
    }
    return kResultOk;
}

tresult UHostGraphics::drawPolygon(FUnknown* object, int32_t mode)
{
    if (UHostPolygon* polygon = objectOf<UHostPolygon>(object); polygon && port) {
        const UPolygon& shape = polygon->getPolygon();
        fillOrFrame(mode, [&] { port->fillPolygon(shape); }, [&] { port->framePolygon(shape); });
    }
    return kResultOk;
}

tresult UHostGraphics::drawPolyline(FUnknown* object)
{
    if (UHostPolygon* polygon = objectOf<UHostPolygon>(object); polygon && port)
        port->drawPolyline(polygon->getPolygon());
    return kResultOk;
}

tresult UHostGraphics::drawText(const char* text, const FTypes::Rect* rect, int32_t alignment, int32_t margin)
{
    if (port && text && rect)
        port->drawStringAligned(text, rectOf(rect), alignment, margin);
    return kResultOk;
}

tresult UHostGraphics::getTextWidth(const char* text, int32_t* width)
{
    if (width)
        *width = port && text ? port->getStringWidth(text) : 0;
    return kResultOk;
}

tresult UHostGraphics::drawBitmap(FUnknown* object, const FTypes::Rect* destination, const FTypes::Rect* source)
{
    if (UBitmap* bitmap = objectOf<UBitmap>(object); bitmap && port && destination && source)
        port->drawBitmap(bitmap, rectOf(source), rectOf(destination), 3);
    return kResultOk;
}

tresult UHostGraphics::drawBitmapAt(FUnknown* object, const FTypes::Point* point)
{
    if (UBitmap* bitmap = objectOf<UBitmap>(object); bitmap && port && point)
        port->drawBitmapAt(bitmap, UPoint(*point), 3);
    return kResultOk;
}

tresult UHostGraphics::setClip(const FTypes::Rect* rect)
{
    if (port && rect)
        port->setClipRect(rectOf(rect));
    return kResultOk;
}

tresult UHostGraphics::getClip(FTypes::Rect* rect)
{
    if (rect) {
        URect r;
        if (port)
            port->getClipRect(r);
        *rect = r;
    }
    return kResultOk;
}

tresult UHostGraphics::scroll(const FTypes::Rect* rect, int32_t distance, int32_t vertical)
{
    if (port && rect)
        port->scrollRect(rectOf(rect), vertical ? UPoint(0, distance) : UPoint(distance, 0));
    return kResultOk;
}

tresult UHostGraphics::drawBlendedBitmap(FUnknown* object, const FTypes::Rect* destination,
                                         const FTypes::Rect* source, uint8_t alpha)
{
    if (UBitmap* bitmap = objectOf<UBitmap>(object); bitmap && port && destination && source)
        port->drawBitmapBlended(bitmap, rectOf(source), rectOf(destination), alpha, 6);
    return kResultOk;
}
