/*
 * Draws one line of text in the label's own font and, with kSizeToText, fits the view to it. New
 * text and new fonts then go through autoSize(), which measures the text and moves the edges that
 * the alignment leaves free. The blinking label adds the controller's idle messages, each of which
 * shows or hides the view by the tick count.
 */
#include "framework/gui/controls/ULabel.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Window.h"

namespace {
constexpr int32_t kLabelFontIndex = 1;
constexpr int32_t kLabelColorIndex = 20;

UScheme* labelScheme() { return UScheme::getCurrent() ? UScheme::getCurrent() : UScheme::getDefault(); }
} // namespace

ULabel::ULabel() = default;

ULabel::ULabel(const URect& rect, const FString& text, int32_t alignment, int32_t flags)
    : UView(rect, text), alignment(alignment), labelFlags(flags)
{
    // The font has to be in place before autoSize() measures with it; without a scheme it stays
    // the default one.
    if (UScheme* scheme = labelScheme()) {
        font = scheme->getFont(kLabelFontIndex);
        font.setColor(scheme->getColor(kLabelColorIndex));
    }
    if (labelFlags & kSizeToText)
        autoSize(0, 0);
}

ULabel::ULabel(const ULabel& other)
    : UView(other), font(other.font), alignment(other.alignment), labelFlags(other.labelFlags)
{
}

bool ULabel::draw(const URect&)
{
    UDrawPort port(this);
    const URect textRect(1, 0, getWidth() - 1, getHeight());
    port.setFont(font);
    // Opaque text is laid on the background, not on whatever brush the port had.
    if (font.getTextMode() == 1)
        port.setBrush(UBrush(getBackground()));
    port.drawStringAligned(getName().text(), textRect, alignment, 0);
    return true;
}

void ULabel::setName(const FString& text)
{
    if (getName().compareString(text) == 0)
        return;
    UView::setName(text);
    if (labelFlags & kSizeToText)
        autoSize(0, 0);
    invalidate();
}

void ULabel::setFont(const UFont& newFont)
{
    font = newFont;
    if (labelFlags & kSizeToText)
        autoSize(0, 0);
}

void ULabel::autoSize(int32_t, int32_t)
{
    const char* text = getName().text();
    // An empty text keeps the old size, so the label does not shrink to nothing.
    if (!text || !*text)
        return;
    URect bounds;
    UOffscreen::measureStringBounds(font, text, bounds);
    // The two extra pixels are the margin of one that draw() leaves at either side; the margin
    // arguments are not used.
    const int32_t w = bounds.right - bounds.left + 2, h = bounds.bottom - bounds.top;
    if (size.right - size.left == w && size.bottom - size.top == h)
        return;
    URect r = size;
    switch (alignment & 0xF) {
    case kLeft:
        r.right = r.left + w;
        break;
    case kRight:
        r.left = r.right - w;
        break;
    default:
        // A view from 10 to 110 and a width of 40 give 40 to 80, about the same centre. Both side
        // bits set at once end up here too.
        r.left = r.left + (r.right - r.left - w) / 2;
        r.right = r.left + w;
        break;
    }
    switch (alignment & 0xF0) {
    case kTop:
        r.bottom = r.top + h;
        break;
    case kBottom:
        r.top = r.bottom - h;
        break;
    default:
        r.top = (r.top + r.bottom - h) / 2;
        r.bottom = r.top + h;
        break;
    }
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, isVisible());
}

bool ULabel::resizeSubViews(const URect& oldSize)
{
    const bool widthChanged = oldSize.getWidth() != getWidth();
    const bool heightChanged = oldSize.getHeight() != getHeight();
    // A new width shifts text that is right-aligned or centred across, a new height text that is
    // bottom-aligned or centred down. Text with kLeft and kTop stays put and is not invalidated
    // here.
    if (widthChanged && ((alignment & kRight) || alignment == kTop || alignment == kBottom))
        invalidate();
    else if (heightChanged && ((alignment & kBottom) || alignment == kLeft || alignment == kRight))
        invalidate();
    else if (alignment == 0)
        invalidate();
    return UView::resizeSubViews(oldSize);
}

UBlinkingLabel::UBlinkingLabel(const URect& rect, const FString& text, int32_t alignment, int32_t flags)
    : ULabel(rect, text, alignment, flags)
{
}

UBlinkingLabel::~UBlinkingLabel()
{
    if (blinking)
        if (UController* controller = UController::getInstance())
            controller->removeIdleReceiver(this);
}

void UBlinkingLabel::setBlinking(bool on)
{
    // Setting the same state again must not register the label twice.
    if (on == blinking)
        return;
    blinking = on;
    UController* controller = UController::getInstance();
    if (on) {
        if (controller)
            controller->addIdleReceiver(this);
    } else {
        if (controller)
            controller->removeIdleReceiver(this);
        // The last idle message may have left the label hidden.
        show();
    }
}

int32_t UBlinkingLabel::notify(FMessage& message)
{
    if (!message.isNamed("Idle"))
        return 0;
    const int32_t t = int32_t(platform::tickCount());
    // With a period of 500, remainders 251 to 499 show the label and 0 to 250 hide it.
    if (t % period > period / 2)
        show();
    else
        hide();
    return 1;
}
