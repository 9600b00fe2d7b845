#include "framework/gui/controls/UScrollDisplay.h"

#include <algorithm>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBitmapTextDisplay.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace scrolldisplay_detail {

constexpr int32_t kTextTransparent = 0x200;
constexpr int32_t kScrollViewStyle = 0x880; // transparent, no screen copy
constexpr int32_t kScrollBarWidth = 16;

// A text display that draws only its text, aligned, over whatever lies below.
class ScrollText : public UTextDisplay
{
public:
    ScrollText(const URect& r, UValue* value) : UTextDisplay(r, kTextTransparent, value, FString(), 0) {}
    void drawText(UDrawDevice& port, const URect& r) override
    {
        FString text;
        getDisplayText(text);
        if ((value->isEnabled() || !(style & kHideDisabledText)) && !units.isEmpty()) {
            text.append(" ");
            text.append(units.text());
        }
        port.setBrush(getBrush());
        UFont transparent(getTextFont());
        transparent.setTextMode(0);
        port.setFont(transparent);
        port.drawStringAligned(text.text() ? text.text() : "", r, alignment, getTextMargin());
    }
};

} // namespace scrolldisplay_detail

// ---- UScrollDisplayDef ----

UTextDisplay* UScrollDisplayDef::createTextDisplay(const URect& r, UValue* value)
{
    return new scrolldisplay_detail::ScrollText(r, value);
}

namespace scrolldisplay_detail {

// The display's text with its unit after a blank, as the texts are measured.
FString measuredText(UTextDisplay* text)
{
    FString shown;
    text->getDisplayText(shown);
    if (!text->getUnits().isEmpty()) {
        shown.append(" ");
        shown.append(text->getUnits().text());
    }
    return shown;
}

} // namespace scrolldisplay_detail

int32_t UScrollDisplayDef::measureText(UView* display)
{
    if (!display || !display->isTypeOf("UTextDisplay"))
        return 0;
    auto* text = static_cast<UTextDisplay*>(display);
    const FString shown = scrolldisplay_detail::measuredText(text);
    return UOffscreen::measureStringWidth(text->getTextFont(), shown.text() ? shown.text() : "");
}

// ---- UBitmapScrollDisplayDef ----

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(UBitmapFont* font) : bitmapFont(font)
{
    if (bitmapFont)
        bitmapFont->addRef();
}

UBitmapScrollDisplayDef::UBitmapScrollDisplayDef(const UBitmapScrollDisplayDef& other)
    : UScrollDisplayDef(other), bitmapFont(other.bitmapFont)
{
    if (bitmapFont)
        bitmapFont->addRef();
}

UBitmapScrollDisplayDef::~UBitmapScrollDisplayDef()
{
    if (bitmapFont)
        bitmapFont->release();
}

UTextDisplay* UBitmapScrollDisplayDef::createTextDisplay(const URect& r, UValue* value)
{
    return new UBitmapTextDisplay(r, 0, value, bitmapFont, FString(), 0);
}

int32_t UBitmapScrollDisplayDef::measureText(UView* display)
{
    if (!display || !bitmapFont || !display->isTypeOf("UBitmapTextDisplay"))
        return 0;
    const FString shown = scrolldisplay_detail::measuredText(static_cast<UTextDisplay*>(display));
    return bitmapFont->getStringWidth(shown.text() ? shown.text() : "");
}

// ---- UScrollDisplay ----

namespace scrolldisplay_detail {
UValue* textValueOr(UValue* v) { return v ? v : new UStringValue; }
} // namespace scrolldisplay_detail

UScrollDisplay::UScrollDisplay(const URect& r, UValue* text, int32_t style, UScrollDisplayDef* def, UValue* mode,
                               const FString& name)
    : UControl(r, name, scrolldisplay_detail::textValueOr(text)), displayStyle(style), definition(def)
{
    if (!text)
        value->release(); // ours alone now
    if (!definition)
        definition = new UScrollDisplayDef;
    if (mode)
        mode->addRef();
    else
        mode = new UIntValue(0, 1);
    modeValue = mode;
    modeValue->addDependent(this);
    build();
}

UScrollDisplay::UScrollDisplay(const UScrollDisplay& other)
    : UControl(other), distance(other.distance), step(other.step), speed(other.speed),
      displayStyle(other.displayStyle), modeValue(other.modeValue), definition(other.definition)
{
    subViews.clear();
    definition->addRef();
    modeValue->addRef();
    modeValue->addDependent(this);
    build();
}

void UScrollDisplay::build()
{
    const URect r(0, 0, size.getWidth(), size.getHeight());
    firstText = definition->createTextDisplay(r, value);
    secondText = definition->createTextDisplay(r, value);
    auto* strip = new UView(r, FString());
    strip->addView(firstText);
    strip->addView(secondText);
    positionValue = new UIntValue(0, 0x7FFFFFFF);
    scrollView = new UScrollView(r, displayStyle | scrolldisplay_detail::kScrollViewStyle, strip,
                                 scrolldisplay_detail::kScrollBarWidth);
    scrollView->setHorizontalValue(positionValue);
    addView(scrollView);
    layout();
    running = true;
    restartTimer();
    if (getMode() == 1)
        toFastRunStart();
}

UScrollDisplay::~UScrollDisplay()
{
    running = false;
    stopTimer();
    if (definition)
        definition->release();
    if (positionValue)
        positionValue->release();
    modeValue->removeDependent(this);
    modeValue->release();
}

void UScrollDisplay::layout()
{
    if (!firstText || !secondText)
        return;
    const int32_t h = getHeight();
    const int32_t w = definition->measureText(firstText);
    firstText->setSize(URect(0, 0, w, h), true);
    const int32_t o = std::max(w + distance, getWidth());
    secondText->setSize(URect(o, 0, o + w, h), true);
    if (UView* strip = scrollView->getClient())
        strip->setSize(URect(0, 0, o + w, h), true);
    positionValue->setMax(o + w);
}

int32_t UScrollDisplay::getPosition() const { return positionValue ? positionValue->getValue() : 0; }
int32_t UScrollDisplay::getSecondTextLeft() const { return secondText ? secondText->getSize().left : 0; }

void UScrollDisplay::setPosition(int32_t p) { positionValue->setValue(p); }

void UScrollDisplay::toFastRunStart()
{
    const int64_t start = int64_t(distance) - getWidth() + definition->measureText(firstText);
    setPosition(int32_t(std::clamp<int64_t>(start, 0, INT32_MAX)));
}

int32_t UScrollDisplay::getMode() const { return modeValue->getValue(); }
int32_t UScrollDisplay::getInterval() const { return getMode() == 1 ? speed / 10 : speed; }

void UScrollDisplay::stopTimer()
{
    if (!timer)
        return;
    if (UController* c = UController::getInstance())
        c->stopTimer(timer);
    timer = nullptr;
}

void UScrollDisplay::restartTimer()
{
    stopTimer();
    if (UController* c = UController::getInstance())
        timer = c->startTimer(this, 0, getInterval());
}

void UScrollDisplay::setRunning(bool state)
{
    running = state;
    if (running)
        restartTimer();
    else
        stopTimer();
}

void UScrollDisplay::setSpeed(int32_t ms)
{
    speed = ms;
    if (running)
        restartTimer();
}

void UScrollDisplay::setMode(int32_t mode)
{
    if (mode == modeValue->getValue())
        return;
    modeValue->setValue(mode);
    if (timer)
        restartTimer();
}

void UScrollDisplay::setFont(const UFont& font)
{
    firstText->setFont(font);
    secondText->setFont(font);
    layout();
}

void UScrollDisplay::setBackground(const UBrush& brush)
{
    scrollView->setBackground(brush);
    firstText->setBrush(brush);
    secondText->setBrush(brush);
}

int32_t UScrollDisplay::notify(FMessage& message)
{
    if (!message.isNamed("Timer"))
        return 0;
    int64_t p = int64_t(getPosition()) + step;
    if (getMode() == 1)
        p += 2 * int64_t(step);
    if (p < getSecondTextLeft()) {
        setPosition(int32_t(p));
    } else {
        setPosition(0);
        if (getMode() == 1)
            setRunning(false);
    }
    return 1;
}

void UScrollDisplay::update(CmObject* sender, int32_t code)
{
    if (sender == value && code == kChanged) {
        layout();
        setPosition(0);
        running = true;
        restartTimer();
    } else if (sender == modeValue && code == kChanged) {
        if (getMode() == 1)
            toFastRunStart();
        running = true;
        restartTimer();
        return;
    }
    UControl::update(sender, code);
}

bool UScrollDisplay::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    invalidate();
    if (UWindow* w = getWindow())
        w->redrawInvalid(true);
    return true;
}

bool UScrollDisplay::onMouseDown(const UPoint& p)
{
    UController* controller = UController::getInstance();
    if (!controller)
        return true;
    if (!controller->waitForDrag()) {
        setRunning(!running);
        return true;
    }
    const bool wasRunning = running;
    stopTimer();
    const int32_t x0 = p.x, p0 = getPosition(), o = std::max(getSecondTextLeft(), 1);
    positionValue->beginEdit();
    while (controller->getMouseButtons() != 0) {
        UPoint m;
        getMousePosition(m);
        int64_t next = int64_t(p0) - (int64_t(m.x) - x0);
        if (next >= o)
            next %= o;
        if (next < 0)
            next = (int64_t(o) * 1000 + next) % o;
        if (next != getPosition())
            positionValue->getIValue2()->setValue(int32_t(next));
        controller->yield();
    }
    positionValue->endEdit();
    setRunning(wasRunning);
    return true;
}
