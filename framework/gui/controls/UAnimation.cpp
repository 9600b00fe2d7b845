/*
 * Plays an animation from timer messages. The base class owns the timer: start calls prepare and
 * asks the controller for a timer, notify calls step for each of its messages, and step changes
 * the state and invalidates the target, whose drawing comes back through draw. A step that answers
 * false ends the run and is reported to the target and dependents, while stop ends it silently. A
 * requested stop is only a flag, which each kind reads at the points where it can end.
 */
#include "framework/gui/controls/UAnimation.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

// ---- UAnimation ------------------------------------------------------------------------------

UAnimation::UAnimation(CmObject* target, int32_t period) : period(period), target(target) {}

// The timer stays null, so a copy of a running animation does not run until it is started itself.
UAnimation::UAnimation(const UAnimation& other)
    : CmObject(other), period(other.period), target(other.target), flags(other.flags)
{
}

UAnimation::~UAnimation() { stop(); }

bool UAnimation::draw(UDrawDevice*, const URect&, const URect&) { return false; }

void UAnimation::start()
{
    // Cleared before the timer is checked, so calling start on a running animation withdraws a
    // pending stop request without going back to the first state.
    flags = int16_t(flags & ~kStopped);
    if (timer || !prepare())
        return;
    if (UController* controller = UController::getInstance())
        timer = controller->startTimer(this, 0, period);
}

void UAnimation::requestStop() { flags = int16_t(flags | kStopped); }

void UAnimation::stop()
{
    flags = int16_t(flags | kStopped);
    UTimer::stopHeld(timer);
}

void UAnimation::invalidateView(bool redrawNow)
{
    if (!target || !target->isTypeOf("UView"))
        return;
    auto* view = static_cast<UView*>(target);
    view->invalidate();
    if (redrawNow)
        if (UWindow* window = view->getWindow())
            window->redraw(true);
}

int32_t UAnimation::notify(FMessage& message)
{
    // Answers only to its own timer, since the same message name may carry another one.
    if (!message.isNamed("Timer") || !timer || message.getObjectAttribute("Timer") != timer)
        return 0;
    if (step())
        return 1;
    // The end of a run, not a stop: start may run it again.
    UTimer::stopHeld(timer);
    addRef(); // the target may let go of it when told
    if (target) {
        FMessage done("AnimationDone");
        done.setObjectAttribute("Animation", this, false);
        target->notify(done);
    }
    changed(kChanged);
    // Comes last because it may drop the final reference; no member may be touched after it.
    release();
    return 1;
}

UAnimation* UAnimation::createForAnimatedBitmap(const char* name, CmObject* target, UBitmap* bitmap)
{
    if (!name || !bitmap || !bitmap->isTypeOf("UAnimatedBitmap"))
        return nullptr;
    auto* animated = static_cast<UAnimatedBitmap*>(bitmap);
    UAnimation* animation = nullptr;
    if (std::strcmp(name, "blend") == 0) {
        animation = new UBlendAnimation(target, animated);
        // No repeat bit is set, but back-and-forth fades without a hold time do not check for one:
        // they alternate until a stop is requested.
        animation->setMode(kBackAndForth);
    } else if (std::strcmp(name, "rotate") == 0) {
        animation = new URotateAnimation(target, animated);
        animation->setMode(0);
    }
    return animation;
}

// ---- UFilmStripAnimation ----------------------------------------------------------------------

UFilmStripAnimation::UFilmStripAnimation() : UAnimation(nullptr, 1000) {}

// The strip's fourth setting is its frame interval, and the frame it was made
// showing is its default frame.
UFilmStripAnimation::UFilmStripAnimation(CmObject* target, UFilmStrip* strip)
    : UAnimation(target, strip ? strip->getExtra() : 1000), strip(strip), frame(strip ? strip->getFrame() : 0)
{
    if (strip)
        strip->addRef();
}

UFilmStripAnimation::UFilmStripAnimation(const UFilmStripAnimation& other)
    : UAnimation(other), strip(other.strip), frame(other.frame), direction(other.direction)
{
    // Each copy holds its own reference, which its destructor gives back.
    if (strip)
        strip->addRef();
}

UFilmStripAnimation::~UFilmStripAnimation()
{
    // The timer must go before the strip is released, or a later step could use a strip that is
    // gone.
    stop();
    if (strip)
        strip->release();
}

int32_t UFilmStripAnimation::frameCount() const { return strip ? strip->getFrameCount() : 0; }

bool UFilmStripAnimation::prepare()
{
    // Without frames there is nothing to play.
    if (!strip)
        return false;
    // Back-and-forth has both direction bits set, so it does not equal kBackward and starts
    // forward from frame 0.
    direction = (flags & kDirectionMask) == kBackward ? kBackward : kForward;
    frame = direction == kBackward ? frameCount() - 1 : 0;
    return true;
}

bool UFilmStripAnimation::draw(UDrawDevice* port, const URect&, const URect& destination)
{
    if (!strip || frame < 0 || frame >= frameCount())
        return false;
    // Answers true although nothing is drawn, unlike the false above for a missing strip or a
    // frame out of range.
    if (isStopRequested() || (flags & kDoneDrawNothing) || !port)
        return true;
    URect frameRect;
    strip->getFrameRect(frameRect, frame);
    // Centres the frame: one 40 wide in a destination 100 wide starts 30 from its left edge.
    const UPoint where(destination.left + (destination.getWidth() - frameRect.getWidth()) / 2,
                       destination.top + (destination.getHeight() - frameRect.getHeight()) / 2);
    strip->drawFrame(port, where, frame, (flags & kDoneDrawDisable) ? kDisabledDrawMode : kDrawMode);
    return true;
}

bool UFilmStripAnimation::step()
{
    if (interrupted())
        return false;
    // Between steps the frame may stand one past either end, and the turn or wrap happens here
    // before it is drawn. Three frames played back and forth show 0, 1, 2, 1, 0, and only then
    // does endCheck decide whether to go on.
    const int32_t n = frameCount();
    if (direction == kForward && frame >= n) {
        if (backAndForth()) {
            // Turns at the top without ending: the last frame is not drawn twice.
            direction = kBackward;
            frame = n - 2;
        } else {
            // Set before the end check, so that a finished forward run rests on the first frame; a
            // backward run rests on the last.
            frame = 0;
            if (!endCheck())
                return false;
        }
    } else if (direction == kBackward && frame < 0) {
        if (backAndForth()) {
            direction = kForward;
            frame = 0;
        } else {
            frame = n - 1;
        }
        if (!endCheck())
            return false;
    }
    invalidateView(true);
    // Must follow the redraw, which happens at once and draws the current frame.
    frame += direction == kForward ? 1 : -1;
    return true;
}

// ---- UBlendAnimation --------------------------------------------------------------------------

UBlendAnimation::UBlendAnimation(CmObject* target, UAnimatedBitmap* bitmap) : UAnimation(target, 20), bitmap(bitmap) {}

bool UBlendAnimation::prepare()
{
    targetAlpha = 255;
    UBitmap* image = bitmap ? bitmap->getBitmap() : nullptr;
    if (image && image->isTypeOf("UDIBitmap")) {
        const int16_t own = static_cast<UDIBitmap*>(image)->getBlendAlpha();
        // A negative alpha counts as opaque, 255.
        targetAlpha = own < 0 ? 255 : own;
    }
    alpha = targetAlpha;
    // A translucent image starts by brightening from its own alpha, an opaque one by fading out.
    phase = targetAlpha < 255 ? kFadingIn : kFadingOut;
    return true;
}

bool UBlendAnimation::draw(UDrawDevice* port, const URect& source, const URect& destination)
{
    if (port && bitmap)
        port->drawBitmapBlended(bitmap->getBitmap(), source, destination, uint8_t(alpha), kDrawMode);
    return true;
}

bool UBlendAnimation::drawAnimated(UPhysicalDrawDevice& device, const URect& source, const URect& destination)
{
    return draw(&device, source, destination);
}

bool UBlendAnimation::step()
{
    if (interrupted())
        return false;
    const uint32_t now = platform::tickCount();
    bool goOn = true;
    switch (phase) {
    case kFadingOut:
        // From 255 in steps of 8, the 32nd step gives -1, which is clamped to 0.
        alpha -= kAlphaStep;
        if (alpha > 0)
            break;
        alpha = 0;
        if (holdTime) {
            phase = kHeldOut;
            wakeTick = now + uint32_t(holdTime);
        } else {
            phase = kFadingIn;
        }
        // A one-way run may end here, fully faded out; back and forth goes on to the fade-in.
        if (!backAndForth() && !endCheck())
            return false;
        break;
    case kHeldOut:
    case kHeldIn:
        // The signed difference survives the tick counter wrapping: now = 5 and wakeTick =
        // 0xFFFFFFFB give 10, so the hold is over.
        if (int32_t(now - wakeTick) >= 0)
            phase = phase == kHeldIn ? kFadingOut : kFadingIn;
        // Checked on every step of a hold, so a stop request need not wait for wakeTick.
        if (!endCheck())
            return false;
        break;
    case kFadingIn:
        alpha += kAlphaStep;
        if (alpha >= 255) {
            alpha = 255;
            if (holdTime) {
                phase = kHeldIn;
                wakeTick = now + uint32_t(holdTime);
            } else {
                phase = kFadingOut;
            }
        }
        // A stop request ends the fade-in where the image's own alpha is reached.
        if (isStopRequested() && std::abs(alpha - targetAlpha) <= kAlphaStep) {
            alpha = targetAlpha;
            goOn = false;
        }
        break;
    default:
        break;
    }
    invalidateView(false);
    return goOn;
}

// ---- URotateAnimation -------------------------------------------------------------------------

URotateAnimation::URotateAnimation(CmObject* target, UAnimatedBitmap* bitmap) : UAnimation(target, 10), bitmap(bitmap)
{
}

URotateAnimation::URotateAnimation(const URotateAnimation& other)
    : UAnimation(other), bitmap(other.bitmap), angle(other.angle)
{
}

URotateAnimation::~URotateAnimation()
{
    stop();
    releaseImages();
}

void URotateAnimation::releaseImages()
{
    if (sourceImage)
        sourceImage->release();
    if (rotatedImage)
        rotatedImage->release();
    // Null pointers make the next draw create both images again.
    sourceImage = rotatedImage = nullptr;
}

bool URotateAnimation::prepare()
{
    angle = 0;
    // Makes the next draw copy the bitmap again, so a restart picks up a changed picture; the two
    // images themselves are kept.
    sourceDrawn = false;
    return true;
}

bool URotateAnimation::draw(UDrawDevice* port, const URect& source, const URect& destination)
{
    const UPoint size(destination.getWidth(), destination.getHeight());
    // Both images are made together on the first draw, when the destination size is known, and are
    // reused for every later angle.
    if (!sourceImage) {
        sourceImage = new UDIBitmap(size, 32, nullptr);
        rotatedImage = new UDIBitmap(size, 32, nullptr);
    }
    if (!sourceDrawn && bitmap) {
        UOffscreen into(sourceImage);
        into.drawBitmap(bitmap->getBitmap(), source, URect(0, 0, size.x, size.y), UBitmap::kModePlainCopy);
        sourceDrawn = true;
    }
    // The same image is reused for each angle, so its alpha is zeroed before the source is drawn
    // turned.
    rotatedImage->setAlpha(0);
    rotatedImage->drawRotated(sourceImage, angle);
    if (port)
        port->drawBitmap(rotatedImage, URect(0, 0, size.x, size.y), destination, UBitmap::kModePlainCopy);
    return true;
}

bool URotateAnimation::drawAnimated(UPhysicalDrawDevice& device, const URect& source, const URect& destination)
{
    return draw(&device, source, destination);
}

bool URotateAnimation::step()
{
    // Tested before the angle advances. In steps of 0.1 a full turn of about 6.283 takes 63
    // redrawn steps, up to 6.3, and the 64th ends the run without a redraw.
    const bool done = double(angle) >= 2 * std::numbers::pi;
    angle += kAngleStep;
    if (!done)
        invalidateView(true);
    return !done;
}
