/*
 * Draws a value as a filled bar, or as a moving block while the animated mode bit is set. draw()
 * reads the mode each time and creates or drops the animation to suit, so a mode change needs no
 * more than a redraw. The animation moves its block on each step and invalidates the bar; the
 * bar's draw() then hands the painting back to it. drawRect() is the immediate path, which
 * setLabel() uses on an attached bar.
 */
#include "framework/gui/controls/UProgressBar.h"

#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UProgressIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

// The busy block: 100 pixels that sweep out past either edge of the bar by
// their own width before they turn.
class UProgressBusyAnimation : public UAnimation
{
public:
    explicit UProgressBusyAnimation(UProgressBar* bar) : UAnimation(bar, UProgressBar::kBusyPeriod) {}
    UProgressBusyAnimation(const UProgressBusyAnimation& other) = default;

    CmObject* clone() const override { return new UProgressBusyAnimation(*this); }

    bool draw(UDrawDevice* device, const URect&, const URect& destination) override
    {
        // position is the block's leading edge: its right side going forward, its left side going
        // back. Shifting it by one block at the turn keeps the block where it is. On a bar from 0
        // to 200, position 300 becomes 200 and the block still covers 200 to 300, just outside the
        // bar.
        if (position >= destination.right + UProgressBar::kBusyBlock) {
            forward = false;
            position -= UProgressBar::kBusyBlock;
        } else if (position <= destination.left - UProgressBar::kBusyBlock) {
            forward = true;
            position += UProgressBar::kBusyBlock;
        }
        const int32_t left = forward ? position - UProgressBar::kBusyBlock : position;
        const URect block(left, destination.top, left + UProgressBar::kBusyBlock, destination.bottom);
        // The cast holds because the constructor accepts only a UProgressBar as target.
        auto* bar = static_cast<UProgressBar*>(target);
        UScheme* scheme = bar->getScheme();
        if (!scheme || !device || !device->isTypeOf("UDrawPort"))
            return false;
        auto& port = *static_cast<UDrawPort*>(device);
        // The empty bar is painted first, which wipes the block's previous place.
        scheme->drawProgressBar(port, destination, 0.0f, nullptr);
        scheme->drawProgressBar(port, block, 1.0f, nullptr);
        return true;
    }

    bool step() override
    {
        // Only moves the block; the direction changes in draw(), where the bar's edges are known.
        position += forward ? step_ : -step_;
        invalidateView(true);
        return true;
    }

    int32_t getPosition() const { return position; }

private:
    int32_t position = 0;
    int32_t step_ = UProgressBar::kBusyStep;
    bool forward = true;
};

} // namespace

UProgressBar::UProgressBar(const URect& size, UValue* value, int32_t mode)
    : UControl(size, FString(), value), mode(mode)
{
    updateClientRect();
}

UProgressBar::UProgressBar(const URect& size, int32_t mode) : UControl(size, FString(), nullptr), mode(mode)
{
    auto* own = new UProgressIntValue();
    setValue(own);
    // The control keeps its own reference from setValue(); this gives up the one from new.
    own->release();
    updateClientRect();
}

UProgressBar::UProgressBar(const UProgressBar& other) : UControl(other), mode(other.mode), label(other.label) {}

UProgressBar::~UProgressBar() { releaseBusyAnimation(); }

void UProgressBar::releaseBusyAnimation()
{
    if (!busyAnimation)
        return;
    // Stopped before the reference goes, so that no further step reaches a bar that is being
    // destroyed. The null pointer lets a later animated draw() start afresh.
    busyAnimation->stop();
    busyAnimation->release();
    busyAnimation = nullptr;
}

void UProgressBar::updateClientRect()
{
    // Relative to the control's own corner. With a border, a bar of 100 by 20 gets the client area
    // 2, 2, 98, 18.
    client = URect(0, 0, size.getWidth(), size.getHeight());
    if (mode & kBorder) {
        client.left += kFrameWidth;
        client.top += kFrameWidth;
        client.right -= kFrameWidth;
        client.bottom -= kFrameWidth;
    }
}

bool UProgressBar::draw(const URect&)
{
    URect bounds;
    getBounds(bounds);
    UDrawPort port(this);
    if (mode & kAnimated) {
        // Created on the first animated draw, not when the mode is set.
        if (!busyAnimation) {
            busyAnimation = new UProgressBusyAnimation(this);
            busyAnimation->start();
        }
        busyAnimation->draw(&port, bounds, bounds);
        return true;
    }
    releaseBusyAnimation();
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    IValue2* face = value->getIValue2();
    // An empty range has no meaningful fraction, and a disabled value shouldn't show one; the
    // scheme gets -1 in place of 0 to 1.
    if (face->getMaxFloat() == face->getMinFloat() || !face->isEnabled()) {
        scheme->drawProgressBar(port, bounds, -1.0f, nullptr);
        return true;
    }
    const float fraction = face->getNormalized();
    // Label and percentage are joined without a fixed-size buffer: a label of any length shows whole.
    FString text = label;
    if (!(mode & kNoDigits)) {
        FString percent;
        // The percentage is cut, not rounded: a fraction of 0.426 gives "42 %" alone, or "Copy (42
        // %)" after the label "Copy".
        percent.printf(label.isEmpty() ? "%d %%" : " (%d %%)", int32_t(fraction * 100.0f));
        text.appendString(percent);
    }
    scheme->drawProgressBar(port, bounds, fraction, text.isEmpty() ? nullptr : text.text());
    return true;
}

bool UProgressBar::drawFrame(const URect&)
{
    if (!(mode & kBorder))
        return true;
    UScheme* scheme = getScheme();
    if (!scheme)
        return true;
    UDrawPort port(this);
    port.useFrameCoordinates();
    // Grows the client area back by what updateClientRect() took off, so both must use the same
    // width.
    URect frame = client;
    frame.left -= kFrameWidth;
    frame.top -= kFrameWidth;
    frame.right += kFrameWidth;
    frame.bottom += kFrameWidth;
    scheme->drawPanelFrame(port, frame, false);
    return true;
}

bool UProgressBar::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    // Here the bar can't be drawn on its own, so the rectangle is only marked for a later redraw.
    if (isOffscreenDrawn())
        return invalidateRect(r);
    UWindow* window = getWindow();
    if (!window)
        return true;
    // Drawn at once into a buffer of the rectangle and copied in one go, so
    // the bar never shows half drawn. Inside another buffered drawing the
    // buffer is taken: then the bar draws into that one.
    URect inWindow = r;
    UPoint offset;
    addWindowOffset(offset);
    inWindow.offset(offset.x, offset.y);
    auto* buffer = new UOffscreen(window, inWindow);
    const bool buffered = buffer->prepare();
    {
        // The port has a block of its own so that it is gone before the buffer is copied to the
        // screen.
        UDrawPort port(this);
        port.setClipRect(r);
        draw(r);
    }
    if (buffered) {
        auto* screen = new UScreen(window);
        buffer->copyTo(screen, &inWindow, 0);
        screen->release();
    }
    buffer->release();
    return true;
}

void UProgressBar::setLabel(const char* text)
{
    if (!text) {
        label = FString();
        return;
    }
    label = FString(text);
    if (isAttached()) {
        URect bounds;
        getBounds(bounds);
        drawRect(bounds);
    }
}

void UProgressBar::setMode(int32_t newMode)
{
    // Leaving the animated mode doesn't stop the animation here; the next plain draw() does.
    mode = newMode;
    invalidate();
}
