/*
 * Shows a value's text in a field, with an optional frame, units and a label beside it. The style
 * bits steer nearly every step: applyScheme() derives fonts and text width from them, and
 * updateClientRect() then splits the control into the field (client) and the room for the label.
 * drawFrame() paints the frame and label in frame coordinates, draw() the background and text
 * inside the client. Text flows from the value through getDisplayText() to drawText(), and back
 * into the value through setText(), which a text drop uses as well. The font for painting is one
 * static object that getTextFont() rebuilds at each call.
 */
#include "framework/gui/controls/UTextDisplay.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

CM_REGISTER_CLASS(UTextDisplay);

namespace textdisplay {

// Kept for the life of the program; made on first use, after a skin may have named it.
const UColor& namedColor(UColor*& slot, const char* name)
{
    // The first call fixes the colour; later calls return the same object without looking at the
    // name.
    if (!slot)
        slot = new UColor(name, 1);
    return *slot;
}

} // namespace textdisplay

UTextDisplay::UTextDisplay() = default;

UTextDisplay::UTextDisplay(const URect& size, int32_t style, UValue* v, const FString& name, int32_t textWidth)
    : UControl(size, name, v), style(style), textWidth(textWidth)
{
    if (!v) {
        auto* own = new UStringValue("");
        UControl::setValue(own);
        // Drops the creating reference, so that the control's hold on the value is the one that
        // remains.
        own->release();
    }
    // Inside a constructor the virtual updateClientRect() runs in this class's version, even if a
    // subclass overrides it.
    applyScheme();
}

UTextDisplay::UTextDisplay(const UTextDisplay& other)
    : UControl(other), font(other.font), brush(other.brush), alignment(other.alignment), ownFlags(other.ownFlags),
      style(other.style), textWidth(other.textWidth), units(other.units)
{
}

UTextDisplay::~UTextDisplay() = default;

// The control's own scheme wins over the default one. The result can be null, which callers have
// to test.
UScheme* UTextDisplay::scheme()
{
    UScheme* s = getScheme();
    return s ? s : UScheme::getDefault();
}

int32_t UTextDisplay::dataFieldBorder()
{
    UScheme* s = scheme();
    return s ? s->getMetric(kMetricDataFieldBorder) : 0;
}

int32_t UTextDisplay::nameWidth(int32_t fontIndex)
{
    UScheme* s = scheme();
    if (!s || getName().isEmpty())
        return 0;
    return UOffscreen::measureStringWidth(s->getFont(fontIndex), getName().text());
}

void UTextDisplay::applyScheme()
{
    if (UScheme* s = scheme()) {
        brush = s->getBrush(isLedLook() ? kBrushDataFieldLed : kBrushDataField);
        font = s->getFont(isLedLook() ? kFontSmallLabel : kFontSmallData);
        font.setColor(s->getColor(kColorDataFore));
        font.setTextMode(1);
    }
    // A negative text width asks for an automatic split between field and label.
    if (!getName().isEmpty() && textWidth < 0 && !(style & kNoLabelLayout)) {
        if (style & kLabelFitsName) {
            // The label gets what its name needs and the field the rest. In a control 200 wide
            // with a 46 pixel name, the field gets 150 without a frame, 146 with a border of 2 on
            // both sides, and 149 in the LED look.
            const int32_t w = nameWidth(labelFontIndex());
            int32_t needed = w + 4;
            if (style & kFramed)
                needed = isLedLook() ? w + 5 : w + 2 * dataFieldBorder() + 4;
            textWidth = size.getWidth() - needed;
        } else {
            textWidth = 100;
        }
        // Leaves the label at least 20 pixels: in a control 110 wide the standard 100 shrinks to
        // 90.
        if (textWidth > size.getWidth() - 20)
            textWidth = size.getWidth() - 20;
        alignment = 1;
    }
    // Has to come last, since the client rectangle is cut from the text width settled above.
    updateClientRect();
}

// ---- Added operations ----

void UTextDisplay::setFont(const UFont& f)
{
    font = f;
    font.setTextMode(1);
    // From here on getTextFont() starts from this font instead of the scheme's.
    ownFlags |= kOwnFont;
    if (style & kOwnFontDataColor)
        if (UScheme* s = scheme())
            font.setColor(s->getColor(kColorDataFore));
}

void UTextDisplay::setTextAlignment(int32_t code) { alignment = uint8_t(code); }

void UTextDisplay::setBrush(const UBrush& b)
{
    brush = b;
    ownFlags |= kOwnBrush;
}

// Only stores the bits; the layout follows at the next updateClientRect(), the look at the next
// painting.
void UTextDisplay::setStyle(int32_t s) { style = s; }

int32_t UTextDisplay::getStyle() { return style; }

void UTextDisplay::setTextWidth(int32_t width)
{
    textWidth = std::min(width, size.getWidth());
    updateClientRect();
}

// Both drawText() and the tooltip read the text here, so an override changes the two together.
void UTextDisplay::getDisplayText(FString& out)
{
    if (!value->isEnabled() && (style & kHideDisabledText)) {
        out = FString();
        return;
    }
    value->toString(out);
}

// True says that the value was enabled and got the text, not that the text changed it.
bool UTextDisplay::setText(const char* text)
{
    if (!value->isEnabled())
        return false;
    value->getIValue2()->setText(text);
    return true;
}

void UTextDisplay::setUnits(const char* text) { units = FString(text); }

UFont& UTextDisplay::getTextFont()
{
    // Each path below assigns the whole font first, so nothing set for one display carries over to
    // the next.
    static UFont shared;
    UScheme* s = scheme();
    // The LED look counts as an own font because applyScheme() has put its font into the member.
    const bool own = (ownFlags & kOwnFont) || isLedLook();
    if (value->isEnabled()) {
        if (own) {
            shared = font;
        } else if (s) {
            shared = s->getFont(kFontSmallData);
            shared.setColor(s->getColor((style & kFlatLook) ? kColorLabel : kColorDataFore));
            shared.setTextMode(1);
        } else {
            shared = font;
        }
    } else {
        shared = own || !s ? font : s->getFont(kFontSmallData);
        if (s)
            shared.setColor(s->getColor(kColorDataForeInactive));
        shared.setTextMode(1);
    }
    // The flat look has no painted field, so its text must not paint a background either.
    if (style & kFlatLook)
        shared.setTextMode(0);
    // Comes last and so also overrides the colour of a disabled value.
    if (style & kDefaultColor) {
        int32_t defaultValue = 0;
        if (value->getDefault(&defaultValue) && value->getValue() == defaultValue)
            shared.setColor(getDefaultValueColor());
    }
    return shared;
}

void UTextDisplay::drawText(UDrawDevice& port, const URect& r)
{
    FString text;
    getDisplayText(text);
    // Gives "12 dB" for the text "12" and the units "dB". When the value's text is hidden the
    // units go too, or they would stand alone in the field.
    if ((value->isEnabled() || !(style & kHideDisabledText)) && !units.isEmpty()) {
        text.append(" ");
        text.append(units.text());
    }
    port.setBrush(getBrush());
    // Must be selected before the text is abbreviated, because what fits depends on the font in
    // the port.
    port.setFont(getTextFont());
    const int32_t margin = getTextMargin();
    if (style & kAbbreviate) {
        // The middle goes: both the start and the end of a name stay readable.
        URect fit = r;
        fit.right -= margin;
        abbreviateText(port, text, fit, 1);
    }
    // The field is painted already: the text never paints its own background.
    UFont transparent(port.getFont());
    transparent.setTextMode(0);
    port.setFont(transparent);
    port.drawStringAligned(text.text() ? text.text() : "", r, alignment, margin);
}

// ---- Helpers ----

const UBrush& UTextDisplay::getBrush()
{
    // The scheme is asked at each call, so a changed scheme shows without a new applyScheme(). The
    // stored brush serves as an own brush or when there is no scheme.
    if (ownFlags & kOwnBrush)
        return brush;
    UScheme* s = scheme();
    if (!s)
        return brush;
    return s->getBrush(isLedLook() ? kBrushDataFieldLed : kBrushDataField);
}

void UTextDisplay::selectBrush(UDrawDevice& port) { port.setBrush(getBrush()); }

void UTextDisplay::selectTextFont(UDrawDevice& port) { port.setFont(getTextFont()); }

int32_t UTextDisplay::getTextMargin() const
{
    // Without a field or frame around it, the text starts flush with the edge.
    if ((style & kFlatLook) && !(style & kFramed))
        return 0;
    return (alignment & 1) ? 3 : 1;
}

const UColor& UTextDisplay::getDefaultValueColor()
{
    static UColor* colour = nullptr;
    return textdisplay::namedColor(colour, "datafielddefault");
}

const UColor& UTextDisplay::getLedGadgetColor()
{
    static UColor* colour = nullptr;
    return textdisplay::namedColor(colour, "datafieldledgadget");
}

void UTextDisplay::drawLabel(UDrawDevice& port, const URect& frame)
{
    UScheme* s = scheme();
    if (!s)
        return;
    UFont labelFont = s->getFont(labelFontIndex());
    if (isLedLook()) {
        UColor c;
        if (!s->findNamedColor("ledLabelColor", c))
            c = UColor::standard(3);
        labelFont.setColor(c);
    } else {
        // The colour follows the value's enabled state, not the control's flag.
        labelFont.setColor(s->getColor(value->isEnabled() ? kColorLabel : kColorLabelInactive));
    }
    port.setFont(labelFont);
    const char* text = getName().text() ? getName().text() : "";
    const int32_t w = port.getStringWidth(text);
    if (style & kLabelLeft) {
        // Adding the border undoes the widening in drawFrame(). With a border of 2, a 46 pixel
        // name and the client at 52, the frame starts at 50 and the label runs from 3 to 49.
        const int32_t x = frame.left + dataFieldBorder() - w - 3;
        port.drawStringAligned(text, URect(x, 0, x + w, frame.getHeight()), 2, 0);
    } else {
        const int32_t x = frame.right;
        port.drawStringAligned(text, URect(x, 0, x + w, frame.getHeight()), 1, 3);
    }
}

// ---- Overrides ----

int32_t UTextDisplay::notify(FMessage& message)
{
    // Stops the wheel here, before the base class could act on it.
    if (message.isNamed("Wheel"))
        return 0;
    return UControl::notify(message);
}

bool UTextDisplay::draw(const URect&)
{
    if (style & kInvisible)
        return true;
    UDrawPort port(this);
    // Starts at zero because this port draws in client coordinates; the label lies outside and
    // belongs to drawFrame().
    const URect r(0, 0, getWidth(), getHeight());
    if (!(style & kFlatLook)) {
        port.setBrush(getBrush());
        port.fillRect(r);
    }
    drawText(port, r);
    return true;
}

bool UTextDisplay::drawFrame(const URect&)
{
    if (style & kInvisible)
        return true;
    UDrawPort port(this);
    // The border and the label lie outside the client, where client coordinates would not start at
    // the control's corner.
    port.useFrameCoordinates();
    URect r = client;
    if (style & kFramed) {
        if (isLedLook()) {
            // Lines through the corners: the right and bottom ones lie just outside the field.
            drawLedFrame(port, r);
        } else if (UScheme* s = scheme()) {
            // Grows the client by the border that updateClientRect() took off, so the frame
            // surrounds the field. The label below is then placed beside the frame.
            const int32_t border = dataFieldBorder();
            r.left -= border;
            r.top -= border;
            r.right += border;
            r.bottom += border;
            if (style & kFlatLook)
                s->drawBevel(port, r, false);
            else
                s->drawFrame(port, r, value->isEnabled() ? UScheme::kFrameDataField : UScheme::kFrameDialogField,
                             nullptr);
        }
    }
    if (!getName().isEmpty())
        drawLabel(port, r);
    return true;
}

bool UTextDisplay::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    invalidateRect(r);
    // With offscreen drawing the area is only marked; otherwise the window is told to repaint what
    // is invalid.
    if (!isOffscreenDrawn())
        if (UWindow* w = getWindow())
            w->redrawInvalid(true);
    return true;
}

const UBrush& UTextDisplay::getBackground() { return brush; }

bool UTextDisplay::onMouseDown(const UPoint& p)
{
    // Sub-views come first; the value's target hears only of clicks they leave over, and its
    // answer decides the result.
    if (UView::onMouseDown(p))
        return true;
    CmObject* target = value->getTarget();
    if (!target || !value->isEnabled())
        return false;
    FMessage message("TD Mouse Down");
    message.setIntAttribute("Tag", value->getIValue2()->getTag());
    message.setObjectAttribute("Control", this, false);
    return target->notify(message) != 0;
}

bool UTextDisplay::onMouseEnter(const UPoint&)
{
    // Refreshed each time the mouse enters, so the tooltip follows the current text.
    if (style & kTextTooltip) {
        FString text;
        getDisplayText(text);
        setTooltip(text);
    }
    return false;
}

void UTextDisplay::setEnabled(bool enable)
{
    // Read before the base call, since the old state could not be told afterwards.
    const bool was = !(flags & kDisabled);
    UControl::setEnabled(enable);
    // The label changes colour, and it lies outside the field.
    if (was != enable && isVisible() && !getName().isEmpty())
        invalidateInParent();
}

void UTextDisplay::drawLedFrame(UDrawDevice& port, const URect& r)
{
    // Takes the stored font's colour, so the disabled and default-value colours of getTextFont()
    // do not reach the frame.
    port.setPen(UPen(font.getColor()));
    port.moveTo(UPoint(r.left, r.top));
    port.lineTo(UPoint(r.right, r.top));
    port.lineTo(UPoint(r.right, r.bottom));
    port.lineTo(UPoint(r.left, r.bottom));
    port.lineTo(UPoint(r.left, r.top));
}

void UTextDisplay::showFocus(bool show)
{
    // The mark goes around the name, so a nameless display has none.
    if (isLedLook() || getName().isEmpty())
        return;
    const int32_t border = dataFieldBorder();
    URect r = client;
    r.left -= border;
    r.top -= border;
    r.right += border;
    r.bottom += border;
    drawFocusMark(r, 2, show);
}

void UTextDisplay::drawFocusMark(const URect& field, int32_t leftGap, bool show)
{
    UScheme* s = scheme();
    if (!s)
        return;
    UDrawPort port(this);
    port.useFrameCoordinates();
    port.setFont(s->getFont(kFontLabel));
    const int32_t w = port.getStringWidth(getName().text());
    // Runs one pixel outside the name on either side. With the field ending at 150 and a 46 pixel
    // name on its right, the mark spans 152..200 around text at 153..199.
    URect mark(-1, 0, w + 1, size.getHeight() - 1);
    mark.offset((style & kLabelLeft) ? field.left - w - leftGap : field.right + 3, 0);
    // An earlier mark is erased in the parent's background first.
    const UBrush& back = parent ? parent->getBackground() : getBackground();
    port.setPen(UPen(back.getColor()));
    port.frameRect(mark);
    // With show false, only the erasing above takes place.
    if (show) {
        UPen dotted(UColor::standard(0));
        dotted.dotted = 1;
        port.setPen(dotted);
        port.frameRect(mark);
    }
}

bool UTextDisplay::onDragEnter(const UPoint&, UDragPack* pack)
{
    if (!(style & kAcceptTextDrop) || !pack || !pack->get(0, "CmString"))
        return false;
    if (UController* c = UController::getInstance())
        c->setCursor(UCursor::createStandard(kDropCursor), this);
    return true;
}

bool UTextDisplay::onDragLeave(const UPoint&, UDragPack*)
{
    if (style & kAcceptTextDrop)
        if (UController* c = UController::getInstance())
            c->setCursor(static_cast<UCursor*>(nullptr), nullptr);
    return true;
}

bool UTextDisplay::onDragOver(const UPoint&, UDragPack*) { return (style & kAcceptTextDrop) != 0; }

int32_t UTextDisplay::onDrop(const UPoint&, UDragPack* pack)
{
    if (!(style & kAcceptTextDrop) || !pack)
        return 0;
    // This reference has to be released again, and only after setText(), because the characters
    // belong to the object.
    CmObject* object = pack->getObject(0, "CmString");
    if (!object)
        return 0;
    auto* text = static_cast<CmString*>(object);
    setText(text->text());
    object->release();
    invalidate();
    return 2;
}

void UTextDisplay::setName(const FString& text)
{
    // Invalidates twice: first where the old name stood, so that it is erased, then for the new
    // name. An empty name needs neither.
    if (!getName().isEmpty())
        invalidateInParent();
    UControl::setName(text);
    if (!text.isEmpty())
        invalidateInParent();
}

bool UTextDisplay::setSize(const URect& r, bool invalidate)
{
    // Must run before the base call replaces the old size. The field takes the whole difference
    // and the label keeps its room: going from 200 to 260 wide turns a text width of 150 into 210.
    if (style & kLabelFitsName)
        textWidth += r.getWidth() - size.getWidth();
    return UControl::setSize(r, invalidate);
}

bool UTextDisplay::resizeSubViews(const URect& oldClient)
{
    UControl::resizeSubViews(oldClient);
    if (oldClient == client)
        return true;
    // The label may have moved as well, and it lies outside the client, so the parent's area is
    // repainted.
    if (style & kLabelFitsName) {
        invalidateInParent();
        return true;
    }
    const bool widthChanged = oldClient.getWidth() != client.getWidth();
    const bool heightChanged = oldClient.getHeight() != client.getHeight();
    // Repaints only if the text's place depends on the side that changed. Left-aligned text (1)
    // stays put when the field gets wider, but right-aligned (2) or abbreviated text does not; a
    // new height matters to text at the bottom or centred vertically. Fully centred text (0)
    // depends on both.
    if ((widthChanged && ((alignment & 2) || alignment == 0x10 || alignment == 0x20 || (style & kAbbreviate))) ||
        (heightChanged && ((alignment & 0x20) || alignment == 1 || alignment == 2)) || alignment == 0)
        invalidate();
    return true;
}

void UTextDisplay::autoSize(int32_t, int32_t)
{
    if (getName().isEmpty())
        return;
    updateClientRect();
    // Keeps the field and fits the total to the name: a client of 146, a name of 46, the gap of 4
    // and two borders of 2 make 200. This mirrors the sum in applyScheme().
    int32_t d = client.getWidth() + nameWidth(labelFontIndex()) + 4;
    if (style & kFramed)
        d += isLedLook() ? 1 : 2 * dataFieldBorder();
    if (size.getWidth() == d)
        return;
    // The edge on the field's side stays put. For a new width of 240, 100..300 becomes 60..300
    // with the label on the left and 100..340 otherwise.
    URect r = size;
    if (style & kLabelLeft)
        r.left = r.right - d;
    else
        r.right = r.left + d;
    if (parent)
        parent->resizeChild(this, r, true);
    else
        setSize(r, false);
}

void UTextDisplay::updateClientRect()
{
    client = URect(0, 0, size.getWidth(), size.getHeight());
    if (style & kFramed) {
        if (isLedLook()) {
            // The LED lines on the right and bottom lie just outside the client, so one pixel is
            // kept free for them there.
            client.right -= 1;
            client.bottom -= 1;
        } else {
            const int32_t border = dataFieldBorder();
            client.left += border;
            client.top += border;
            client.right -= border;
            client.bottom -= border;
        }
    }
    // A set text width fixes the field and leaves the rest to the label. In a control 200 wide
    // with a border of 2, a text width of 146 gives 2..148, or 52..198 with the label on the left.
    if (textWidth > 0) {
        if (style & kLabelLeft)
            client.left = client.right - textWidth;
        else
            client.right = client.left + textWidth;
    } else if (style & kLabelLeft) {
        // Without a text width, a label on the left takes its name's width plus a gap of 4, and
        // the field gets the rest.
        client.left += nameWidth(labelFontIndex()) + 4;
    }
}
