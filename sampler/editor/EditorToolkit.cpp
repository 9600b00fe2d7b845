/*
 * Builds a small view toolkit (drawing contexts, bitmaps, views, controls and a frame) on the
 * framework's views, draw devices and controller. Framework calls for painting, mouse, wheel, keys
 * and drops arrive at CView, which translates them and hands them to the toolkit's own virtual
 * handlers, with a short-lived CDrawContext where one is needed. Those handlers work in the
 * parent's coordinates, while the framework reports positions local to the view. Attached views
 * register with their enclosing CFrame, whose idle pass invalidates the dirty ones and has the
 * window redraw. Mouse loops run inside a single event handler, so they pump events themselves and
 * must check after each pump that their view is still attached.
 */
#include "sampler/editor/EditorToolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/IdlePath.h"
#include "platform/gui/Window.h"

namespace editortoolkit {

// The framework's channels are 16 bits wide.
UColor toUColor(CColor c)
{
    // 257 spreads 0..255 exactly over 0..65535: 255 gives 65535, and 128 gives 32896, whose high
    // byte is 128 again, so toCColor gets the same value back. Alpha has no place here; the colour
    // setters carry it separately.
    return UColor(uint16_t(c.red * 257), uint16_t(c.green * 257), uint16_t(c.blue * 257));
}

CColor toCColor(const UColor& c)
{
    // The result is opaque whatever alpha was set, so the colour getters of CDrawContext do not
    // return the alpha given to the setters.
    return CColor{uint8_t(c.getRed() >> 8), uint8_t(c.getGreen() >> 8), uint8_t(c.getBlue() >> 8), 255};
}

struct FontEntry
{
    int32_t id;
    const char* family;
    int32_t size;
};
// Ids missing here are allowed: setFont then leaves the family as it is.
constexpr FontEntry kFonts[] = {{0, "Arial", 12},  {7, "Arial", 18},  {8, "Arial", 14},  {9, "Arial", 12},
                                {10, "Arial", 11}, {11, "Arial", 10}, {12, "Arial", 9}, {5, "Symbol", 13}};

// The framework's family word of the face names the table uses.
int16_t familyWordOf(const char* face) { return std::string(face) == "Symbol" ? int16_t(0x0250) : int16_t(0x0022); }

UController* gui() { return UController::getInstance(); }

// A mouse loop's wait: the moves so far bring the cursor up to date; then the
// next event or 10 ms. Other input stays queued for after the loop, so it
// must not end the wait at once (the loop would spin a core).
void waitForNextEvent()
{
    platform::Message m;
    while (platform::peekMessage(m, nullptr, platform::WM_MOUSEMOVE, platform::WM_MOUSEMOVE, platform::PM_REMOVE))
        platform::dispatchMessage(m);
    if (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
        platform::sleepMilliseconds(10);
    else
        platform::waitMessage(10);
}

// The part of `source` that lies in a bitmap of that size, and `destination` cut alike.
bool clipToBitmap(URect& source, URect& destination, int32_t width, int32_t height)
{
    // Both rectangles lose the same amount on each side, so the picture is cut and never scaled. A
    // source of 30..80 in a bitmap 60 wide has 20 cut from its right, and the destination becomes
    // 20 narrower too.
    const int32_t cutLeft = std::max(0, -source.left), cutTop = std::max(0, -source.top);
    const int32_t cutRight = std::max(0, source.right - width), cutBottom = std::max(0, source.bottom - height);
    source = URect(source.left + cutLeft, source.top + cutTop, source.right - cutRight, source.bottom - cutBottom);
    destination = URect(destination.left + cutLeft, destination.top + cutTop, destination.right - cutRight,
                        destination.bottom - cutBottom);
    // False means that nothing of the source lies in the bitmap; the rectangles may then be
    // inverted and must not be drawn with.
    return source.getWidth() > 0 && source.getHeight() > 0;
}

void drawBitmapPart(UDrawDevice* port, UBitmap* bitmap, const CRect& rect, const UPoint* offset)
{
    if (!port || !bitmap)
        return;
    // The source has the size of the target, and the offset picks the part: with pictures 40 high
    // stacked in one bitmap, an offset of y = 40 shows the second.
    URect source(0, 0, rect.getWidth(), rect.getHeight());
    if (offset)
        source.offset(offset->x, offset->y);
    URect destination = rect;
    if (clipToBitmap(source, destination, bitmap->getWidth(), bitmap->getHeight()))
        port->drawBitmap(bitmap, source, destination, 4);
}

} // namespace editortoolkit

using namespace editortoolkit;

// ---- CDrawContext -----------------------------------------------------------------------------

CDrawContext::CDrawContext(UView* v) : view(v)
{
    // Without a view there is no port, and the drawing calls below then do nothing.
    if (!view)
        return;
    auto* drawPort = new (std::nothrow) UDrawPort(view);
    if (!drawPort)
        return;
    // Shifts the origin so that callers draw in the parent's coordinates: in a view whose left
    // edge is at 100, x = 100 lands on its first column.
    const URect& r = view->getSize();
    drawPort->getTransform().translate(UPoint(-r.left, -r.top));
    // Kept so that resetClip can return to the clip the device had when this context was made.
    if (UDrawDevice* device = drawPort->getDevice())
        device->getClipRect(foundClip);
    port = drawPort;
}

CDrawContext::CDrawContext() = default;

CDrawContext::~CDrawContext()
{
    // The context owns its port. A derived class that releases the port itself must set it to null
    // first, as COffscreenContext does.
    if (port)
        port->release();
}

void CDrawContext::moveTo(const UPoint& p)
{
    if (port)
        port->moveTo(p);
}

void CDrawContext::lineTo(const UPoint& p)
{
    if (port)
        port->lineTo(p);
}

namespace editortoolkit {
URect ordered(const CRect& r)
{
    // Lets callers pass a rectangle with its corners swapped, as when one is dragged out up or to
    // the left.
    return URect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}
} // namespace editortoolkit

void CDrawContext::drawRect(const CRect& r)
{
    if (port)
        port->frameRect(ordered(r));
}

void CDrawContext::fillRect(const CRect& r)
{
    if (port)
        port->fillRect(ordered(r));
}

void CDrawContext::drawEllipse(const CRect& r)
{
    if (port)
        port->frameEllipse(r);
}

void CDrawContext::fillEllipse(const CRect& r)
{
    if (port)
        port->fillEllipse(r);
}

namespace editortoolkit {
bool makePolygon(UPolygon& polygon, const UPoint* points, int32_t count)
{
    // Refuses a null array or an empty count before points[0] is read.
    if (!points || count < 1)
        return false;
    polygon.setStart(points[0]);
    for (int32_t i = 1; i < count; ++i)
        polygon.addPoint(points[i]);
    return true;
}
} // namespace editortoolkit

void CDrawContext::drawPolygon(const UPoint* points, int32_t count)
{
    // The constructor takes 16 bits, so the count is clamped before the cast. A count of 0 or less
    // still constructs a polygon here, and makePolygon then refuses to fill it.
    UPolygon polygon(int16_t(std::clamp(count, 1, 32767)));
    if (port && makePolygon(polygon, points, count))
        port->framePolygon(polygon);
}

void CDrawContext::fillPolygon(const UPoint* points, int32_t count)
{
    UPolygon polygon(int16_t(std::clamp(count, 1, 32767)));
    if (port && makePolygon(polygon, points, count))
        port->fillPolygon(polygon);
}

void CDrawContext::drawPoint(const UPoint& p, CColor color)
{
    if (!port)
        return;
    // The pixel is a filled 1 by 1 rectangle, so it borrows the brush; the earlier one is put back
    // so that the caller's fill colour stays in force.
    const UBrush previous = port->getBrush();
    port->setBrush(UBrush(toUColor(color)));
    port->fillRect(URect(p.x, p.y, p.x + 1, p.y + 1));
    port->setBrush(previous);
}

void CDrawContext::setLineStyle(int32_t style)
{
    // Style 1 is dotted and any other value is solid. getLineStyle maps back by testing for
    // non-zero, so it returns 1 or 0.
    if (port)
        port->getPen().dotted = style == 1 ? 2 : 0;
}

int32_t CDrawContext::getLineStyle() { return port && port->getPen().dotted != 0 ? 1 : 0; }

void CDrawContext::setLineWidth(int32_t width)
{
    if (port)
        port->getPen().width = width;
}

// Without a port, this and the other getters answer with a fixed default.
int32_t CDrawContext::getLineWidth() { return port ? port->getPen().width : 1; }

void CDrawContext::setDrawMode(int32_t mode)
{
    if (!port)
        return;
    // The brush is changed through a copy and the pen in place. Both get the same mode, which is
    // why getDrawMode need only read the pen.
    UBrush brush = port->getBrush();
    brush.mode = int16_t(mode);
    port->setBrush(brush);
    port->getPen().mode = int16_t(mode);
}

int32_t CDrawContext::getDrawMode() { return port ? port->getPen().mode : 0; }

void CDrawContext::setFrameColor(CColor color)
{
    if (!port)
        return;
    UPen pen = port->getPen();
    pen.color = toUColor(color);
    // The pen takes alpha as a fraction: 255 gives 1.0 and 51 gives 0.2.
    pen.alpha = float(color.alpha) / 255.0f;
    port->setPen(pen);
}

CColor CDrawContext::getFrameColor() { return port ? toCColor(port->getPen().color) : kBlackCColor; }

void CDrawContext::setFillColor(CColor color)
{
    if (!port)
        return;
    UBrush brush = port->getBrush(); // a copy starts opaque, without antialiasing
    brush.color = toUColor(color);
    brush.alpha = float(color.alpha) / 255.0f;
    port->setBrush(brush);
}

CColor CDrawContext::getFillColor() { return port ? toCColor(port->getBrush().color) : kWhiteCColor; }

void CDrawContext::setFontColor(CColor color)
{
    if (!port)
        return;
    UFont font = port->getFont();
    font.setColor(toUColor(color));
    // For text, the alpha fraction is passed in the font's scale field.
    font.scale = float(color.alpha) / 255.0f;
    port->setFont(font);
}

CColor CDrawContext::getFontColor() { return port ? toCColor(port->getFont().getColor()) : kBlackCColor; }

void CDrawContext::setFont(int32_t id, int32_t size, int32_t style)
{
    // Remembered even when there is no port to set the font on.
    fontId = id;
    if (!port)
        return;
    UFont font = port->getFont();
    // Saved before the family and size change and set again afterwards, so that choosing a font
    // leaves the text colour alone.
    const UColor colour = font.getColor();
    const FontEntry* found = nullptr;
    for (const FontEntry& entry : kFonts)
        if (entry.id == id) {
            found = &entry;
            break;
        }
    // A size of 0 means the table's own: id 7 with size 0 gives Arial 18, with size 20 Arial 20.
    // For an unknown id only a non-zero size has an effect.
    if (found) {
        font.setFamily(familyWordOf(found->family), found->family);
        font.setSize(size ? size : found->size);
    } else if (size) {
        font.setSize(size);
    }
    // Only the low four style bits reach the font.
    font.setStyle(int16_t(style & 15));
    font.setColor(colour);
    port->setFont(font);
}

int32_t CDrawContext::getStringWidth(const char* text) { return port && text ? port->getStringWidth(text) : 0; }

void CDrawContext::drawString(const char* text, const CRect& r, bool opaque, int32_t alignment)
{
    if (!port || !text)
        return;
    // The text mode is part of the port's font, so it stays as set here after the call.
    UFont font = port->getFont();
    font.setTextMode(opaque ? 1 : 0);
    port->setFont(font);
    port->drawStringAligned(text, r, alignment, 0);
}

int32_t CDrawContext::getMouseButtons()
{
    UController* c = gui();
    if (!c)
        return 0;
    // The buttons of the press that opened this context are added once, then forgotten. A click
    // already released when its handler runs is thus still seen by the first call, while later
    // calls report the live state and let a tracking loop end.
    int32_t buttons = c->getMouseButtonsNow() | pressButtons;
    pressButtons = 0;
    // The framework's modifier bits 1, 2, 4 and 8 become the toolkit's shift, alt, control and
    // apple flags, so one result holds buttons and modifiers together.
    const int32_t modifiers = c->updateModifiers();
    if (modifiers & 1)
        buttons |= kShift;
    if (modifiers & 2)
        buttons |= kAlt;
    if (modifiers & 4)
        buttons |= kControl;
    if (modifiers & 8)
        buttons |= kApple;
    return buttons;
}

void CDrawContext::getMouseLocation(UPoint& out)
{
    // With a view the position is in its parent's coordinates, the same space as drawing. Without
    // one it is the controller's own position, and with neither the output is left unchanged.
    if (view) {
        view->getMousePosition(out);
        out.x += view->getSize().left;
        out.y += view->getSize().top;
    } else if (UController* c = gui()) {
        c->getMousePosition(out);
    }
}

bool CDrawContext::isDoubleClick()
{
    UController* c = gui();
    return c && c->isDoubleClick();
}

// Blocks until the press proves to be a drag or a click. True needs the pointer to have left a
// small box around the click and the drag delay to have passed; letting go of the button or
// detaching the view gives false.
bool CDrawContext::detectDrag()
{
    UController* c = gui();
    if (!c)
        return false;
    // The delay counts from this call, not from the moment the pointer leaves the box.
    const uint32_t start = platform::tickCount();
    const UPoint click = UController::getLastClickPosition();
    // Five units each way around the click: a click at x = 50 gives 48 to 53.
    const URect box(click.x - 2, click.y - 2, click.x + 3, click.y + 3);
    bool left = false;
    for (;;) {
        // Must come before the button test: a release that went to another client would otherwise
        // leave the button down here, and the loop would go on.
        platform::releaseButtonsUpOnServer();
        if (!c->getMouseButtonsNow())
            return false;
        CFrame::pollEvents();
        UPoint now;
        c->getMousePosition(now);
        // Leaving the box is remembered, so moving back into it before the delay is over does not
        // turn the drag into a click.
        if (!left && !box.contains(now)) {
            left = true;
            if (c->getDragDelay() < 1)
                return true;
        }
        if (left && platform::tickCount() - start > c->getDragDelay())
            return true;
        // The events just pumped may have taken the view out of its window.
        if (view && !view->isAttached())
            return false;
        waitForNextEvent();
    }
}

uint32_t CDrawContext::getTicks() { return platform::tickCount(); }

void CDrawContext::resetClip()
{
    // The clip was read from a UDrawPort's device, so it is only put back on that kind of port;
    // the type test also makes the cast valid.
    if (port && port->isA("UDrawPort"))
        if (UDrawDevice* device = static_cast<UDrawPort*>(port)->getDevice())
            device->setClipRect(foundClip);
}

UDrawDevice* CDrawContext::getDrawDevice()
{
    if (!port)
        return nullptr;
    // These ports are themselves devices; a UDrawPort only leads to one.
    if (port->isA("UPhysicalDrawDevice") || port->isA("UOffscreen"))
        return port;
    if (port->isA("UDrawPort"))
        return static_cast<UDrawPort*>(port)->getDevice();
    return nullptr;
}

// ---- COffscreenContext ------------------------------------------------------------------------

COffscreenContext::COffscreenContext(CFrame*, int32_t width, int32_t height, CColor background)
{
    // At least 1 by 1, so a zero or negative size still gives a bitmap.
    bitmap = new (std::nothrow) UBitmap(std::max(1, width), std::max(1, height));
    if (!bitmap)
        return;
    bitmap->createNative();
    port = new (std::nothrow) UOffscreen(bitmap);
    if (!port)
        return;
    port->setBrush(UBrush(toUColor(background)));
    port->fillRect(URect(0, 0, width, height));
}

COffscreenContext::~COffscreenContext()
{
    // The device goes before the bitmap it draws into, and the pointer is cleared because the base
    // destructor would release it a second time.
    if (port) {
        port->release();
        port = nullptr;
    }
    if (bitmap)
        bitmap->release();
}

int32_t COffscreenContext::getWidth() const { return bitmap ? bitmap->getWidth() : 0; }

int32_t COffscreenContext::getHeight() const { return bitmap ? bitmap->getHeight() : 0; }

void COffscreenContext::copyTo(CDrawContext* destination, const CRect& rect, const UPoint* offset)
{
    if (!bitmap || !destination)
        return;
    // What was drawn so far is in the bitmap once the device is gone.
    const UPen pen = port ? port->getPen() : UPen();
    // Pen, brush and font belong to the device and would be lost with it, so they are read before
    // the release and set on its successor.
    const UBrush brush = port ? port->getBrush() : UBrush();
    const UFont font = port ? port->getFont() : UFont();
    if (port)
        port->release();
    port = nullptr;
    drawBitmapPart(destination->getPort(), bitmap, rect, offset);
    // A new device on the same bitmap lets drawing continue over what is already there.
    port = new (std::nothrow) UOffscreen(bitmap);
    if (port) {
        port->setPen(pen);
        port->setBrush(brush);
        port->setFont(font);
    }
}

// ---- CBitmap ----------------------------------------------------------------------------------

CBitmap::CBitmap(UBitmap* b) : bitmap(b)
{
    if (bitmap)
        bitmap->addRef();
}

CBitmap::~CBitmap()
{
    if (bitmap)
        bitmap->release();
}

CBitmap* CBitmap::createFromNumber(int32_t number)
{
    char name[16];
    // The skin knows numbered pictures by their decimal text, 128 as "128". Sixteen characters
    // hold the longest 32-bit number with its sign and terminator.
    std::snprintf(name, sizeof name, "%d", number);
    USkinSource* skin = USkinSource::getCurrent();
    // A picture that is not found still gives an object, one of size 0 that draws nothing, whereas
    // createFromName returns null in that case.
    return new (std::nothrow) CBitmap(skin ? skin->getBitmap(name, 0) : nullptr);
}

CBitmap* CBitmap::createFromName(const char* name)
{
    USkinSource* skin = USkinSource::getCurrent();
    UBitmap* found = skin && name ? skin->getBitmap(name, 0) : nullptr;
    return found ? new (std::nothrow) CBitmap(found) : nullptr;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const UPoint* offset)
{
    if (context)
        drawBitmapPart(context->getPort(), bitmap, rect, offset);
}

int32_t CBitmap::getWidth() const { return bitmap ? bitmap->getWidth() : 0; }

int32_t CBitmap::getHeight() const { return bitmap ? bitmap->getHeight() : 0; }

// ---- CView ------------------------------------------------------------------------------------

CView::CView(const CRect& r) : UView(r, FString()) {}

// The registration is not copied: the copy enters a frame's list only when it is attached itself.
CView::CView(const CView& other) : UView(other), dirty(other.dirty) {}

CView::~CView()
{
    // A view destroyed while attached must not stay in its frame's list.
    if (registeredIn)
        registeredIn->unregisterView(this);
}

CFrame* CView::getFrame() const
{
    // Starts at the parent, so a frame never finds itself. The class name must match exactly; the
    // nearest match wins, and null means the view is in no frame.
    for (UView* v = getParent(); v; v = v->getParent())
        if (std::string(v->getClassName()) == CFrame::kClassName)
            return static_cast<CFrame*>(v);
    return nullptr;
}

// An override must clear the dirty flag too, or call this; otherwise the frame's idle pass
// invalidates the view again every time.
void CView::draw(CDrawContext*) { setDirty(false); }

bool CView::draw(const URect& update)
{
    CDrawContext context(this);
    context.setDefaultFont();
    draw(&context);
    // Runs last, so what the framework draws for this view lies on top of the toolkit's drawing.
    return UView::draw(update);
}

namespace editortoolkit {
// The type test guards the cast; null and plain framework views give null.
CView* asToolkitView(UView* v) { return v && v->isTypeOf(CView::kClassName) ? static_cast<CView*>(v) : nullptr; }

// In a view at left 100, top 20, the local point (5, 5) becomes (105, 25).
UPoint toParent(const UView& v, const UPoint& p) { return UPoint(p.x + v.getSize().left, p.y + v.getSize().top); }
} // namespace editortoolkit

bool CView::onMouseDown(const UPoint& p)
{
    // The framework has the first say; the toolkit's handler runs only for a press it left
    // unhandled. After a hit the press counts as handled, whatever mouse() did with it.
    if (UView::onMouseDown(p))
        return true;
    UPoint where = toParent(*this, p);
    if (!isHit(where, -1))
        return false;
    CDrawContext context(this);
    context.setDefaultFont();
    context.resetClip();
    // Seeds the buttons that getMouseButtons reports once, with everything but the three mouse
    // buttons masked out.
    context.setPressButtons(UController::getLastMouseButtons() & (kLButton | kMButton | kRButton));
    mouse(&context, where);
    return true;
}

TESSEL_IDLE_PATH int32_t CView::notify(FMessage& message)
{
    if (message.isNamed("Wheel")) {
        const float distance = float(message.getIntAttribute("Distance"));
        UPoint where;
        // The pointer's present position is used; only the distance comes from the message.
        getMousePosition(where);
        where = toParent(*this, where);
        CDrawContext context(this);
        context.setDefaultFont();
        context.resetClip();
        if (onWheel(&context, where, distance))
            return 1;
    }
    return CmObject::notify(message);
}

bool CView::onKeyDown(const UKeyCode& key)
{
    // The character is narrowed to a signed byte, so codes from 128 up arrive negative: 233
    // becomes -23.
    VstKeyCode code{int32_t(int8_t(key.character)), key.code, 0};
    // The two lowest modifier bits keep their places, while 4 and 8 change places: framework
    // modifiers 5 (shift and control) become 9.
    code.modifier = uint8_t(key.modifiers & 3);
    if (key.modifiers & 4)
        code.modifier |= 8;
    if (key.modifiers & 8)
        code.modifier |= 4;
    if (onKeyCode(code) >= 1)
        return true;
    return UView::onKeyDown(key);
}

int32_t CView::onDrop(const UPoint& p, UDragPack* pack)
{
    if (!pack)
        return 0;
    // Whole paths: a path cut short would open another file or none.
    std::vector<std::string> texts;
    // Entries of the pack that are not paths are passed over; if no path remains, the drop is
    // refused with 0.
    for (int32_t i = 0, n = pack->count(); i < n; ++i)
        if (auto* path = static_cast<FPath*>(pack->get(i, "FPath"))) {
            FString full;
            path->getFullPath(full);
            texts.emplace_back(full.text());
        }
    if (texts.empty())
        return 0;
    // The pointers are taken only once the list of texts is complete, since a growing vector could
    // move the strings. They are valid only during the onDropFiles call.
    std::vector<char*> pointers;
    for (std::string& t : texts)
        pointers.push_back(t.data());
    return onDropFiles(pointers.data(), int32_t(pointers.size()), 0, toParent(*this, p)) ? 2 : 0;
}

bool CView::setSize(const URect& r, bool invalidate) { return UView::setSize(r, invalidate); }

bool CView::attached(UView* parent)
{
    // The hook runs before the view is registered or the framework informed. It gets null if the
    // parent is not a toolkit view.
    attachedTo(asToolkitView(parent));
    if (CFrame* frame = getFrame(); frame && frame != this)
        frame->registerView(this);
    return UView::attached(parent);
}

bool CView::removed(UView* parent)
{
    removedFrom(asToolkitView(parent));
    // Uses the remembered frame instead of searching the parents, so it does not depend on the
    // parent chain at this point.
    if (registeredIn)
        registeredIn->unregisterView(this);
    return UView::removed(parent);
}

// One turn of a mouse loop, meant as the loop's condition: it pumps events, waits a little and
// returns true while a button is held. False also comes when the view leaves its window or another
// view takes the capture.
bool CView::trackStep(CDrawContext* context)
{
    UController* c = gui();
    if (!c || !context || !isAttached() || !getWindow())
        return false;
    // A capture held by this view or by one of its ancestors does not end the loop.
    if (UView* capture = c->getCaptureView(); capture && capture != this && !isDescendantOf(capture))
        return false;
    CFrame::pollEvents();
    // Tested again because handlers run by the pump may have removed the view.
    if (!isAttached() || !getWindow())
        return false;
    // A release that never reaches us (another client's grab) must end the loop too.
    platform::releaseButtonsUpOnServer();
    if (!(context->getMouseButtons() & (kLButton | kMButton | kRButton)))
        return false;
    waitForNextEvent();
    return true;
}

// ---- CControl ---------------------------------------------------------------------------------

CControl::CControl(const CRect& r, CControlListener* l, int32_t t, CBitmap* bitmap)
    : CView(r), listener(l), tag(t), background(bitmap)
{
    if (background)
        background->addRef();
}

CControl::CControl(const CControl& other)
    : CView(other), listener(other.listener), tag(other.tag), value(other.value), min(other.min), max(other.max),
      wheelStep(other.wheelStep), background(other.background), backgroundOffset(other.backgroundOffset)
{
    // The copy shares the bitmap and needs a reference of its own, since each control releases one
    // when destroyed.
    if (background)
        background->addRef();
}

CControl::~CControl()
{
    if (background)
        background->release();
}

void CControl::doIdle() { CFrame::pollEvents(); }

void CControl::clampValue()
{
    // Values within the range stay as they are: for 0 to 1, 1.3 becomes 1 and -0.2 becomes 0.
    if (value > max)
        value = max;
    else if (value < min)
        value = min;
}

void CControl::setBackground(CBitmap* bitmap)
{
    // The new bitmap is referenced before the old one is released, so setting the same bitmap
    // again cannot destroy it in between. Null removes the background.
    if (bitmap)
        bitmap->addRef();
    if (background)
        background->release();
    background = bitmap;
}

// ---- CFrame -----------------------------------------------------------------------------------

CFrame::CFrame(const CRect& r) : CView(r)
{
    // Subscribes to the "Idle" messages that notify uses to redraw dirty views; the destructor
    // must cancel this.
    if (UController* c = gui())
        c->addIdleReceiver(this);
}

CFrame::CFrame(const CFrame& other) : CView(other), views(other.views)
{
    if (UController* c = gui())
        c->addIdleReceiver(this);
}

CFrame::~CFrame()
{
    if (UController* c = gui())
        c->removeIdleReceiver(this);
    // A view that outlives the frame would otherwise call unregisterView on a destroyed object
    // from its own destructor.
    for (CView* v : views)
        if (v->registeredIn == this)
            v->registeredIn = nullptr;
}

void CFrame::registerView(CView* view)
{
    if (!view || isRegistered(view))
        return;
    // A view has one back pointer, so it leaves its former frame before joining this one.
    if (view->registeredIn && view->registeredIn != this)
        view->registeredIn->unregisterView(view);
    views.push_back(view);
    view->registeredIn = this;
    knownClean = false; // it may come dirty
}

void CFrame::unregisterView(CView* view)
{
    // A view that is not in the list is ignored, so a second call does nothing.
    const auto found = std::find(views.begin(), views.end(), view);
    if (found == views.end())
        return;
    views.erase(found);
    if (view->registeredIn == this)
        view->registeredIn = nullptr;
}

bool CFrame::isRegistered(const CView* view) const
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

CView* CFrame::getFocusView()
{
    UController* c = gui();
    // Here the focus view is whichever view holds the mouse capture, or null if that is not a
    // toolkit view.
    return c ? asToolkitView(c->getCaptureView()) : nullptr;
}

TESSEL_IDLE_PATH int32_t CFrame::notify(FMessage& message)
{
    if (message.isNamed("Idle")) {
        bool any = false;
        // A dirty frame is invalidated as a whole, so the single views are not looked at in this
        // pass.
        if (isDirty()) {
            invalidate();
            any = true;
        } else if (const uint32_t marks = dirtyMarks.load(std::memory_order_acquire); !knownClean || marks != cleanAsOf) {
            // Most passes nothing was marked: the walk over every view is
            // the most memory an idle pass would touch.
            bool dirtyLeft = false;
            for (CView* v : views)
                if (v->isDirty()) {
                    // A hidden dirty view is not invalidated but still counts, so the walk is
                    // repeated until it has been shown and drawn.
                    dirtyLeft = true;
                    if (v->isVisible()) {
                        v->invalidate();
                        any = true;
                    }
                }
            // Invalidating does not clear the flags, drawing does; so a pass that found dirty
            // views is followed by another that confirms they are clean.
            knownClean = !dirtyLeft;
            // The count stored is the one read before the walk. A mark made during the walk makes
            // the next comparison differ and is not lost.
            cleanAsOf = marks;
        }
        if (any)
            if (UWindow* window = getWindow(); window && !window->isOffscreenDrawn())
                window->redrawInvalid(false);
    }
    return CView::notify(message);
}

void CFrame::pollEvents()
{
    UController* c = gui();
    if (!c)
        return;
    // Handlers of any kind can run in here, so callers must recheck their view afterwards.
    c->yield();
    // Our loop holds the host's GUI thread: its idle runs here as in a waiting modal loop.
    if (c->getMode() == UController::kHostedMode)
        platform::runWaitHook();
}

void CFrame::setCursor(int32_t cursor)
{
    if (UController* c = gui())
        c->setCursor(cursor, this);
}

void CFrame::redrawNow(CView* view)
{
    // With a null view, only the areas already invalid are redrawn. Either way it happens now,
    // without waiting for the idle pass.
    if (view)
        view->invalidate();
    if (UWindow* window = getWindow())
        window->redrawInvalid(false);
}

uintptr_t CFrame::getNativeWindow()
{
    UWindow* window = getWindow();
    // Zero while the frame is in no window.
    return window ? platform::nativeWindow(window->getHandle()) : 0;
}

uint32_t CFrame::getTicks() { return platform::tickCount(); }

// ---- CDelegatingControl -----------------------------------------------------------------------

CDelegatingControl::CDelegatingControl(const CRect& r, IController* d) : CView(r), delegate(d) {}

int32_t CDelegatingControl::onMessage(CView* sender, const char* text)
{
    if (!delegate)
        return 0;
    // The text becomes the message's name, which the delegate can test with isNamed. The message
    // lives only for this call; with no delegate the answer is 0.
    FMessage message(text);
    message.setObjectAttribute("Sender", sender, false);
    return delegate->notify(message);
}

// ---- skin classes -----------------------------------------------------------------------------

namespace editortoolkit {

CRect rectOf(UIElement* element)
{
    // Null, or an element that is not a view, leaves this at its default value.
    FTypes::Rect r;
    if (element && element->isTag(UITag::kView))
        static_cast<UIViewElement*>(element)->getRect(r);
    return CRect(r.left, r.top, r.right, r.bottom);
}

UView* makeFrame(UIElement* element, IController*) { return new (std::nothrow) CFrame(rectOf(element)); }

UView* makeDelegate(UIElement* element, IController* controller)
{
    // The controller the skin supplies becomes the delegate that onMessage reports to.
    return new (std::nothrow) CDelegatingControl(rectOf(element), controller);
}

bool registerSkinClasses()
{
    // The skin names them as views ("view" elements by name).
    if (!UViewClass::find("CFrame"))
        UViewClass::registerClass("CFrame", &makeFrame);
    // A class already registered under the name is kept.
    if (!UViewClass::find("delegate"))
        UViewClass::registerClass("delegate", &makeDelegate);
    return true;
}

// Exists for its initialiser, which registers both classes during static initialisation, without a
// call from elsewhere.
[[maybe_unused]] const bool registered = registerSkinClasses();

} // namespace editortoolkit
