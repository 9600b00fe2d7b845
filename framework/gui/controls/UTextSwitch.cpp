#include "framework/gui/controls/UTextSwitch.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace {

using namespace schemeslot;

bool isBlack(const UColor& c) { return c == UColor::standard(0); }

} // namespace

// ---- UTextSwitch ----

UTextSwitch::UTextSwitch() : textValue(new UStringValue()) { initFont(false); }

UTextSwitch::UTextSwitch(const URect& size, UBitmap* b, const char* title, int32_t s)
    : USwitch(size, nullptr, b, s), textValue(new UStringValue(title))
{
    initFont((s & 3) != 0);
    takeTitle(FString(title));
}

UTextSwitch::UTextSwitch(const URect& size, UValue* v, UBitmap* b, const char* title, int32_t s)
    : USwitch(size, v, b, s), textValue(new UStringValue(title))
{
    initFont(false);
    takeTitle(FString(title));
}

UTextSwitch::UTextSwitch(const URect& size, UBitmap* b, int32_t s, UValue* v, UValue* text)
    : USwitch(size, v, b, s), textValue(text ? text : new UStringValue())
{
    if (text)
        textValue->addReference();
    initFont(false);
    FString title;
    textValue->toString(title);
    takeTitle(title);
}

UTextSwitch::UTextSwitch(const UTextSwitch& other)
    : USwitch(other), font(other.font), textOffset(other.textOffset), textValue(other.textValue),
      alignment(other.alignment)
{
    textValue->addReference();
}

UTextSwitch::~UTextSwitch()
{
    if (editField)
        editField->removeDependent(this); // the sub-view list releases it
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    textValue->release();
}

void UTextSwitch::initFont(bool labelColour)
{
    if (UScheme* scheme = getScheme()) {
        font = scheme->getFont(kFontLabel);
        if (labelColour)
            font.setColor(scheme->getColor(kColorLabel));
    }
}

void UTextSwitch::takeTitle(const FString& title) { setName(title); }

void UTextSwitch::setName(const FString& text)
{
    if (text.equals(name.text() ? name.text() : ""))
        return;
    USwitch::setName(text);
    drawRect(URect(0, 0, getWidth(), getHeight()));
}

void UTextSwitch::autoSize(int32_t, int32_t)
{
    if (bitmap || name.isEmpty())
        return;
    const int32_t needed = UOffscreen::measureStringWidth(font, name.text()) + 25;
    if (getWidth() >= needed)
        return;
    URect r = size;
    const uint32_t sides = getAttachment() & (kAttachLeft | kAttachRight);
    if (sides == kAttachLeft) {
        r.right = r.left + needed;
    } else if (sides == kAttachRight) {
        r.left = r.right - needed;
    } else {
        r.left = (r.left + r.right - needed) / 2;
        r.right = r.left + needed;
    }
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, true);
}

bool UTextSwitch::isOnLook()
{
    const int32_t kind = getKind();
    const bool atMax = value->getValue() == value->getMax();
    if (kind == kOnOff || kind == kOn)
        return atMax != isPressedLook();
    return atMax || isPressedLook();
}

bool UTextSwitch::draw(const URect&)
{
    const int32_t kind = getKind();
    const bool enabled = value->isEnabled();
    const bool on = isOnLook();
    UScheme* scheme = getScheme();
    UColor textColour = UColor::standard(0);
    URect bounds;
    getBounds(bounds);
    if (bitmap) {
        {
            UDrawPort port(this);
            drawBitmapFrame(port, enabled ? UBitmap::kModePlainCopy : UBitmap::kModeDisabled);
        }
        if (enabled && isFocusView())
            showFocus(true);
    } else if (scheme) {
        UDrawPort port(this);
        if (style & kRollover) {
            if (isHovered() || on) {
                UColor face;
                UScheme* application = UScheme::getDefault() ? UScheme::getDefault() : scheme;
                if (!application->findNamedColor("rolloverButton", face))
                    face = scheme->getColor(kColorButtonFace);
                port.setBrush(UBrush(face));
                port.fillRect(bounds);
                scheme->drawButtonBorder(port, URect(0, 0, getWidth() - 1, getHeight() - 1), on);
            } else {
                textColour = scheme->getColor(kColorLabel);
            }
            if (!isBlack(font.getColor()))
                textColour = font.getColor();
        } else if (!(style & kNoDraw)) {
            int32_t type = UScheme::kFrameButton + (on ? 1 : 0);
            if (kind == kOnOff)
                type = on ? UScheme::kFramePressedHighlighted : UScheme::kFrameButton;
            else if (kind == kOff)
                type = UScheme::kFrameButton;
            scheme->drawFrame(port, bounds, type, nullptr);
        }
    }
    if (!bitmap && !(style & (kRollover | kNoDraw)) && isFocusView())
        showFocus(true);

    if (!enabled && (style & kHideDisabledTitle))
        return true;
    UDrawPort port(this);
    URect r(0, 0, getWidth(), getHeight());
    r.offset(textOffset.x, textOffset.y);
    if (style & kRollover)
        r.left += 3;
    if ((kind == kPush || kind == kButton) && on)
        r.offset(1, 1);
    UColor colour;
    if (!enabled)
        colour = scheme ? scheme->getColor(kColorLabelInactive) : UColor::standard(0);
    else
        colour = isBlack(font.getColor()) ? textColour : font.getColor();
    UFont f(font);
    f.setColor(colour);
    f.setTextMode(0);
    port.setFont(f);
    if (textOffset.x != 0)
        alignment |= 1;
    if (textOffset.y != 0)
        alignment |= 0x10;
    port.drawStringAligned(name.text() ? name.text() : "", r, alignment, 0);
    return true;
}

bool UTextSwitch::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if ((style & kRollover) && !isOffscreenDrawn()) {
        redrawThroughWindow(r);
        return true;
    }
    return USwitch::drawRect(r);
}

bool UTextSwitch::onMouseDown(const UPoint& p)
{
    if (!value->isEnabled())
        return true;
    UController* controller = UController::getInstance();
    if ((style & kClickThrough) && !editField && controller && controller->isDoubleClick()) {
        editField = new UTextEdit(URect(0, 0, getWidth(), getHeight()), UTextDisplay::kLedLook, textValue, FString(),
                                  0);
        editField->setFont(font);
        editField->setBrush(UBrush(1));
        editField->setTextAlignment(1);
        editField->addDependent(this);
        addView(editField); // the sub-view list holds our reference until the field is removed
        controller->setFocusView(editField);
        return true;
    }
    return USwitch::onMouseDown(p);
}

void UTextSwitch::update(CmObject* sender, int32_t code)
{
    if (editField && sender == editField) {
        // The field is still inside its own handling: it goes once that is over.
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->postMessage(this, new FMessage("Remove EditControl"), true);
        return;
    }
    USwitch::update(sender, code);
}

int32_t UTextSwitch::notify(FMessage& message)
{
    if (message.isNamed("Remove EditControl")) {
        if (UTextEdit* field = editField) {
            editField = nullptr;
            field->removeDependent(this);
            removeView(field); // gives the sub-view list's reference back
            field->release();
            FString title;
            textValue->toString(title);
            setName(title);
        }
        return 1;
    }
    return USwitch::notify(message);
}

// ---- UStateTextSwitch ----

UStateTextSwitch::UStateTextSwitch(const URect& size, UBitmap* b, const char* inactive, const char* active, int32_t s)
    : USwitch(size, b, s)
{
    init(inactive, active);
}

UStateTextSwitch::UStateTextSwitch(const URect& size, UBitmap* b, const char* inactive, const char* active,
                                   UValue* v, int32_t s)
    : USwitch(size, v, b, s)
{
    init(inactive, active);
}

void UStateTextSwitch::init(const char* inactive, const char* active)
{
    if (UScheme* scheme = getScheme())
        activeFont = scheme->getFont(kFontLargeData);
    activeFont.setColor(UColor::standard(0));
    activeFont.setTextMode(0);
    inactiveFont = activeFont;
    activeText = FString(active ? active : "");
    inactiveText = FString(inactive ? inactive : "");
    textRect = URect(0, 0, getWidth(), getHeight());
}

bool UStateTextSwitch::draw(const URect& update)
{
    USwitch::draw(update);
    if (!value->isEnabled())
        return true;
    bool active = false;
    if (style == kPush || style == kButton)
        active = getSubFrame() != 0;
    else if (style == kOnOff || style == kOn)
        active = getFrameIndex() == 1 || getFrameIndex() == 2;
    else
        return true; // option bits in the style: no text
    UDrawPort port(this);
    port.setFont(active ? activeFont : inactiveFont);
    const FString& text = active ? activeText : inactiveText;
    port.drawStringAligned(text.text() ? text.text() : "", textRect, 0, 0);
    return true;
}
