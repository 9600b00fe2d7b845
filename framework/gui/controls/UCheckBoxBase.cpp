/*
 * Implements check boxes and radio buttons. The base class handles title, mouse, keyboard and
 * focus, and each subclass paints its box in drawBox. Whether a box is on is not stored but read
 * from the value by isOn. A mouse press sets the pressed look, which the boxes show, and follows
 * the pointer in a loop until the buttons are released; only then does the value change. Width
 * comes from autoSize, which depends on getBoxWidth and the title, so it has to run again when the
 * bitmap changes.
 */
#include "framework/gui/controls/UCheckBoxBase.h"

#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

constexpr uint8_t kSpaceKey = 7;
using namespace schemeslot;
constexpr int32_t kEntryDataBack = 12, kEntryDataFore = 13, kEntryFrameTop = 7, kEntryFrameBottom = 8;

UController* controllerOf() { return UController::getInstance(); }

// Asks for the cursor's present position, since the tracking loop in onMouseDown needs it without
// a mouse event. Without a window handle the screen coordinates come back unconverted.
UPoint pointerIn(UView* view)
{
    platform::IPoint screen = platform::getCursorPos();
    UPoint p(screen.x, screen.y);
    if (UWindow* w = view->getWindow())
        if (w->getHandle()) {
            const platform::IPoint c = platform::screenToClient(w->getHandle(), screen);
            p = UPoint(c.x, c.y);
            view->windowToLocal(p);
        }
    return p;
}

} // namespace

// ---- UCheckBoxBase ----

UCheckBoxBase::UCheckBoxBase(const URect& size, UValue* v, const char* title) : UControl(size, FString(title), v)
{
    setFocusable(true);
    updateClientRect();
    autoSize(0, 0);
}

// Any value other than the minimum counts as on: in a range from 0 to 10 a 3 is on, and the next
// click sets 0.
bool UCheckBoxBase::isOn() const { return value->getValue() != value->getMin(); }

URect UCheckBoxBase::getBoxRect() const
{
    const int32_t top = (getHeight() - kBoxSize) / 2;
    return URect(0, top, kBoxSize, top + kBoxSize);
}

void UCheckBoxBase::setFont(const UFont& f)
{
    font = f;
    setOption(kOwnFont, true);
}

// Works on a copy, so the stored font keeps its colour. A font set through setFont keeps its own
// colour while the value is enabled, but a disabled title takes the inactive colour either way.
UFont UCheckBoxBase::titleFont()
{
    UScheme* scheme = getScheme();
    UFont f = hasOwnFont() || !scheme ? font : scheme->getFont(kFontLabel);
    if (scheme) {
        if (!value->isEnabled())
            f.setColor(scheme->getColor(kColorLabelInactive));
        else if (!hasOwnFont())
            f.setColor(scheme->getColor(kColorLabel));
    }
    return f;
}

bool UCheckBoxBase::draw(const URect&)
{
    UDrawPort port(this);
    drawBox(port);
    port.setFont(titleFont());
    UFontMetrics m;
    port.getFontMetrics(m);
    // Centres the line of text and gives its baseline: with a height of 20, ascent 10 and descent
    // 4 that is 10 + 6 / 2 = 13.
    const UPoint at(getBoxWidth() + 5, m.ascent + (getHeight() - m.ascent - m.descent) / 2);
    port.drawString(name.text() ? name.text() : "", at);
    return true;
}

void UCheckBoxBase::repaintThroughWindow(const URect& r, bool throughOffscreen)
{
    invalidateRect(r);
    if (UWindow* w = getWindow())
        w->redraw(throughOffscreen);
}

bool UCheckBoxBase::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    repaintThroughWindow(r, false);
    return true;
}

bool UCheckBoxBase::onMouseDown(const UPoint&)
{
    if (!value->isEnabled())
        return true;
    const URect all(0, 0, getWidth(), getHeight());
    setFlag(kPressedLook, true);
    drawRect(all);
    UController* c = controllerOf();
    // Holds the call until the buttons are up, with yield letting other work run meanwhile; a
    // false result from it ends the tracking early. Without a controller the loop is skipped and
    // the click counts at once.
    while (c && c->getMouseButtons()) {
        const bool in = hitTest(pointerIn(this));
        // Redraws only when the pointer crosses the edge, so the box pops up outside and goes down
        // again on return.
        if (in != isPressedLook()) {
            setFlag(kPressedLook, in);
            drawRect(all);
        }
        if (!c->yield())
            break;
    }
    // The pointer may have moved since the last round, so the place of release is read afresh.
    const bool releasedInside = hitTest(pointerIn(this));
    setFlag(kPressedLook, false);
    if ((isSwitchOnOnly() && isOn()) || !releasedInside) {
        drawRect(all);
        return true;
    }
    IValue2* face = value->getIValue2();
    if (isPulse()) {
        // A pulse passes through the maximum and ends at the minimum, so the box is off again
        // afterwards.
        face->setValue(value->getMax());
        face->setValue(value->getMin());
    } else {
        face->setValue(isOn() ? value->getMin() : value->getMax());
    }
    drawRect(all);
    return true;
}

bool UCheckBoxBase::onKeyDown(const UKeyCode& key)
{
    if (key.code != kSpaceKey || !value)
        return false;
    // A disabled box still uses up the key, whereas outside a modal dialog the key is reported as
    // not handled.
    if (!value->isEnabled())
        return true;
    UWindow* w = getWindow();
    if (!w || !w->isTypeOf("UModalDialog"))
        return false;
    if (isSwitchOnOnly() && isOn())
        return true;
    value->getIValue2()->setValue(isOn() ? value->getMin() : value->getMax());
    return true;
}

void UCheckBoxBase::focusIn() { invalidate(); }

// The focus frame from showFocus is painted directly over the view, so it takes a repaint to
// remove it.
void UCheckBoxBase::focusOut()
{
    invalidate();
    if (!isOffscreenDrawn())
        if (UWindow* w = getWindow())
            w->redraw(false);
}

void UCheckBoxBase::showFocus(bool focused)
{
    if (!focused || !value->isEnabled())
        return;
    UDrawPort port(this);
    port.setFont(titleFont());
    URect r;
    port.getStringBounds(name.text() ? name.text() : "", r);
    // The same distance of 5 from the box as in draw, so that the frame surrounds the title.
    r.offset(getBoxWidth() + 5, (getHeight() - r.getHeight()) / 2);
    UPen pen(UColor::standard(0));
    pen.dotted = 10;
    pen.antialias = true;
    port.setPen(pen);
    port.frameRect(r);
}

// Ignores both margins and changes only the width, keeping the left edge. A box 20 wide with a 60
// pixel title needs 20 + 60 + 26 = 106; without a title it needs 21.
void UCheckBoxBase::autoSize(int32_t, int32_t)
{
    int32_t needed = getBoxWidth() + 1;
    if (!name.isEmpty()) {
        UScheme* scheme = UScheme::getDefault() ? UScheme::getDefault() : getScheme();
        const UFont f = scheme ? scheme->getFont(kFontLabel) : UFont();
        needed = getBoxWidth() + UOffscreen::measureStringWidth(f, name.text()) + 26;
    }
    if (getWidth() == needed)
        return;
    URect r = size;
    r.right = r.left + needed;
    // An attached view is resized through its parent; before attachment there is none, and the
    // size is set directly.
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, true);
}

// ---- scheme-drawn boxes ----

UCustomCheckBox::UCustomCheckBox(const URect& size, UValue* v, const char* title) : UCheckBoxBase(size, v, title)
{
    autoSize(0, 0);
}

namespace {

// Disabled and pressed boxes share the same frame, so only the released, enabled state looks
// different.
void drawCheckFrame(UCheckBoxBase& box, UScheme& scheme, UDrawPort& port, UValue* value)
{
    const bool sunken = !value->isEnabled() || box.isPressedLook();
    scheme.drawFrame(port, box.getBoxRect(), sunken ? UScheme::kFrameDialogField : UScheme::kFrameDataField, nullptr);
}

} // namespace

void UCustomCheckBox::drawBox(UDrawPort& port)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    drawCheckFrame(*this, *scheme, port, value);
    if (!isOn())
        return;
    URect r = getBoxRect();
    r.inset(3);
    const int32_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
    // The tick's low point lies a quarter of the way across. For an inner box from 3 to 11 both
    // ways, xc and ym are both 5, and the stroke runs from (11, 2) to (5, 8) to (3, 5). Three
    // passes, each a pixel lower, make it thicker.
    const int32_t xc = int32_t((3 * l + rr) * 0.25 + 0.5);
    const int32_t ym = int32_t(((b - 3) + (t - 1)) * 0.5 + 0.5);
    port.setPen(scheme->getPen(kEntryDataFore));
    for (int32_t i = 0; i < 3; ++i) {
        port.moveTo(UPoint(rr, t - 1 + i));
        port.lineTo(UPoint(xc, b - 3 + i));
        port.lineTo(UPoint(l, ym + i));
    }
}

UCrossCheckBox::UCrossCheckBox(const URect& size, UValue* v, const char* title) : UCheckBoxBase(size, v, title)
{
    autoSize(0, 0);
}

void UCrossCheckBox::drawBox(UDrawPort& port)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    drawCheckFrame(*this, *scheme, port, value);
    if (!isOn())
        return;
    URect r = getBoxRect();
    r.inset(3);
    scheme->drawCross(port, r, scheme->getColor(kEntryDataFore));
}

UCustomRadioButton::UCustomRadioButton(const URect& size, UValue* v, const char* title)
    : UCheckBoxBase(size, v, title)
{
    // Clicking a button that is already on leaves it on; it goes off only when its value is set
    // elsewhere.
    setOption(kSwitchOnOnly, true);
    autoSize(0, 0);
}

void UCustomRadioButton::drawBox(UDrawPort& port)
{
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    // Filled ellipses keep the current pen as their outline while this is on.
    UPhysicalDrawDevice::ellipseOutlineWithPen = true;
    const URect box = getBoxRect();
    const bool enabled = value->isEnabled();
    port.setBrush(enabled && !isPressedLook() ? scheme->getBrush(kEntryDataBack) : getBackground());
    port.setPen(scheme->getPen(kEntryFrameBottom));
    port.fillEllipse(box);
    URect saved;
    port.getClipRect(saved);
    // The circle gets a two-tone rim: the full outline is drawn first, then drawn over with a
    // second pen inside a clip moved 3 pixels right and down, which leaves the upper left arc in
    // the first colour.
    URect lower = box;
    lower.offset(3, 3);
    port.setClipRect(lower);
    port.setPen(scheme->getPen(kEntryFrameTop));
    port.frameEllipse(box);
    port.setClipRect(saved);
    if (isOn()) {
        URect dot = box;
        dot.inset(4);
        port.setPen(scheme->getPen(kEntryFrameBottom));
        port.setBrush(scheme->getBrush(isPressedLook() ? kEntryDataBack : kEntryDataFore));
        port.fillEllipse(dot);
    }
    // The flag is static and thus shared with all other drawing, so every way out after it is set
    // must pass here.
    UPhysicalDrawDevice::ellipseOutlineWithPen = false;
}

// ---- bitmap boxes ----

UBitmapCheckBox::UBitmapCheckBox(const URect& size, UValue* v, const char* title, UBitmap* b)
    : UCheckBoxBase(size, v, title)
{
    setBitmap(b);
}

UBitmapCheckBox::UBitmapCheckBox(const UBitmapCheckBox& other) : UCheckBoxBase(other), bitmap(other.bitmap)
{
    if (bitmap)
        bitmap->addReference();
}

UBitmapCheckBox::~UBitmapCheckBox()
{
    if (bitmap)
        bitmap->release();
}

void UBitmapCheckBox::setBitmap(UBitmap* b)
{
    // The new reference is taken before the old one is released, so setting the same bitmap again
    // cannot destroy it.
    if (b)
        b->addReference();
    if (bitmap)
        bitmap->release();
    bitmap = b;
    // The base constructor could not yet reach this class's getBoxWidth, so the bitmap's width
    // enters the size only here.
    autoSize(0, 0);
}

int32_t UBitmapCheckBox::getBoxWidth() { return bitmap ? bitmap->getWidth() : 0; }

void UBitmapCheckBox::drawBox(UDrawPort& port)
{
    if (!bitmap)
        return;
    // The bitmap stacks six pictures: off, off pressed, off disabled, then the same three for on.
    // In a bitmap 78 high each is 13, and a pressed box that is on uses index 4, rows 52 to 65.
    const int32_t h = bitmap->getHeight() / 6;
    const int32_t top = (getHeight() - h) / 2;
    int32_t index = isOn() ? 3 : 0;
    if (!value->isEnabled())
        index += 2;
    else if (isPressedLook())
        index += 1;
    port.drawBitmap(bitmap, URect(0, index * h, bitmap->getWidth(), index * h + h),
                    URect(0, top, bitmap->getWidth(), top + h), UBitmap::kModePlainCopy);
}

bool UBitmapCheckBox::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    // With a transparent bitmap the old picture would show through the new one, so the window
    // repaints what lies beneath as well.
    if (USwitchBase::hasTransparency(bitmap))
        repaintThroughWindow(r, true);
    else
        draw(r);
    return true;
}

UBitmapRadioButton::UBitmapRadioButton(const URect& size, UValue* v, const char* title, UBitmap* b)
    : UBitmapCheckBox(size, v, title, b)
{
    setOption(kSwitchOnOnly, true);
}
