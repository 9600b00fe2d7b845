#pragma once
// Animations: a view's picture changed in steps by a controller timer. Each
// timer message advances the animation and has its target redrawn; when it
// ends, the timer goes, the target hears "AnimationDone" and dependents a
// change. The kinds: the frames of a film strip, an animated bitmap faded
// out and in, and an animated bitmap turned once around its centre.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/URect.h"

class UAnimatedBitmap;
class UBitmap;
class UDIBitmap;
class UDrawDevice;
class UFilmStrip;
class UTimer;

class UAnimation : public CmObject
{
    CM_DECLARE_CLASS(UAnimation, CmObject)

public:
    // Mode flags (the skin's "mode" words) and the stop flag.
    enum Flags : int16_t
    {
        kRepeatMask = 0x0F,      // "repeat": any bit; none plays once ("once")
        kForward = 0x10,         // "forward"
        kBackward = 0x20,        // "backward"
        kBackAndForth = 0x30,    // both words
        kDirectionMask = 0x30,
        kInterrupt = 0x40,       // "interrupt": a stop request ends at the next step
        kDoneDrawDisable = 0x100, // "done-draw-disable"
        kDoneDrawNothing = 0x200, // "done-draw-nothing"
        kModeMask = 0x3FF,
        kStopped = 0x1000,
    };

    UAnimation(CmObject* target, int32_t period);
    // Period, target, flags and the kind's state; no timer.
    UAnimation(const UAnimation& other);
    ~UAnimation() override;

    // Steps on its own timer's message; true when it was that message.
    int32_t notify(FMessage& message) override;

    // Draws the current state; false when there is nothing to draw.
    virtual bool draw(UDrawDevice* port, const URect& source, const URect& destination);
    // Back to the first state; false refuses the start.
    virtual bool prepare() { return true; }
    // One step; false ends the animation.
    virtual bool step() { return false; }

    // Runs it from its first state unless it runs already.
    void start();
    // Asks the kind to end at its next natural end; the timer keeps running.
    void requestStop();
    // Ends it at once, without telling the target.
    void stop();
    // Invalidates a target view; with `redrawNow` its window draws at once.
    void invalidateView(bool redrawNow);

    // "blend" (back and forth, once) or "rotate" for an animated bitmap;
    // null for other bitmaps and names.
    static UAnimation* createForAnimatedBitmap(const char* name, CmObject* target, UBitmap* bitmap);

    int32_t getPeriod() const { return period; }
    CmObject* getTarget() const { return target; }
    int16_t getFlags() const { return flags; }
    // The mode bits; the stop flag is kept.
    void setMode(int32_t mode) { flags = int16_t((flags & ~kModeMask) | (mode & kModeMask)); }
    bool isRunning() const { return timer != nullptr; }
    bool isStopRequested() const { return flags & kStopped; }

protected:
    bool repeats() const { return flags & kRepeatMask; }
    bool backAndForth() const { return (flags & kDirectionMask) == kBackAndForth; }
    // The end of a pass: false when it plays once or a stop was asked for.
    bool endCheck() const { return repeats() && !isStopRequested(); }
    bool interrupted() const { return (flags & kInterrupt) && isStopRequested(); }

    int32_t period;
    CmObject* target; // not counted: its owner stops the animation before it goes
    UTimer* timer = nullptr;
    int16_t flags = 0;
};

class UFilmStripAnimation : public UAnimation
{
    CM_DECLARE_CLASS(UFilmStripAnimation, UAnimation)

public:
    static constexpr int16_t kDrawMode = 4;
    static constexpr int16_t kDisabledDrawMode = 0x100;

    UFilmStripAnimation();
    // Takes a reference on the strip; runs at its frame interval from its default frame.
    UFilmStripAnimation(CmObject* target, UFilmStrip* strip);
    UFilmStripAnimation(const UFilmStripAnimation& other);
    ~UFilmStripAnimation() override;

    bool draw(UDrawDevice* port, const URect& source, const URect& destination) override;
    bool prepare() override;
    bool step() override;

    UFilmStrip* getFilmStrip() const { return strip; }
    int32_t getFrame() const { return frame; }
    bool isBackward() const { return direction == kBackward; }

private:
    int32_t frameCount() const;

    UFilmStrip* strip = nullptr;
    int32_t frame = 0;
    uint8_t direction = kForward;
};

class UBlendAnimation : public UAnimation, public IBitmapAnimation
{
    CM_DECLARE_CLASS(UBlendAnimation, UAnimation)

public:
    static constexpr int16_t kDrawMode = 6;
    static constexpr int32_t kAlphaStep = 8;

    UBlendAnimation(CmObject* target, UAnimatedBitmap* bitmap);
    UBlendAnimation(const UBlendAnimation& other) = default;

    bool draw(UDrawDevice* port, const URect& source, const URect& destination) override;
    bool prepare() override;
    bool step() override;
    bool drawAnimated(UPhysicalDrawDevice& device, const URect& source, const URect& destination) override;

    int32_t getAlpha() const { return alpha; }
    int32_t getTargetAlpha() const { return targetAlpha; }
    int32_t getPhase() const { return phase; }

private:
    enum Phase : int32_t
    {
        kFadingOut = 0,
        kHeldOut = 1,
        kFadingIn = 2,
        kHeldIn = 3,
    };

    UAnimatedBitmap* bitmap; // not counted
    int32_t alpha = 255;
    int32_t targetAlpha = 255;
    int32_t holdTime = 0;
    uint32_t wakeTick = 0;
    int32_t phase = kFadingOut;
};

class URotateAnimation : public UAnimation, public IBitmapAnimation
{
    CM_DECLARE_CLASS(URotateAnimation, UAnimation)

public:
    static constexpr float kAngleStep = 0.1f;

    URotateAnimation(CmObject* target, UAnimatedBitmap* bitmap);
    // Makes its own images on its first draw.
    URotateAnimation(const URotateAnimation& other);
    ~URotateAnimation() override;

    bool draw(UDrawDevice* port, const URect& source, const URect& destination) override;
    bool prepare() override;
    bool step() override;
    bool drawAnimated(UPhysicalDrawDevice& device, const URect& source, const URect& destination) override;

    float getAngle() const { return angle; }

private:
    void releaseImages();

    UAnimatedBitmap* bitmap; // not counted
    UDIBitmap* sourceImage = nullptr;
    UDIBitmap* rotatedImage = nullptr;
    float angle = 0;
    bool sourceDrawn = false;
};
