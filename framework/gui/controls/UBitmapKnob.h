#pragma once
// Knobs that take their look from a skin's bitmaps and keep all of the knob's
// tracking: one with a background (the part of a larger picture under the
// knob) and a handle that moves round the circle or turns in place, and one
// that shows the frame of a film strip for the value.

#include "framework/gui/controls/UKnob.h"

class UBitmap;
class UDIBitmap;
class UFilmStrip;

class UBitmapKnob : public UKnob
{
    CM_DECLARE_CLASS(UBitmapKnob, UKnob)

public:
    UBitmapKnob() = default;
    // A new integer value of that range, set to `initial`.
    UBitmapKnob(const URect& size, int16_t style, int32_t initial, int32_t minimum, int32_t maximum,
                UBitmap* handle, UBitmap* background, const UPoint& offset);
    // The skin builder's: bound to the value. Either bitmap may be missing.
    UBitmapKnob(const URect& size, int16_t style, UValue* value, UBitmap* handle, UBitmap* background,
                const UPoint& offset);
    UBitmapKnob(const UBitmapKnob& other);
    ~UBitmapKnob() override;

    // With the bottom-edge attachment only forced erases and backgrounds are drawn.
    void eraseHandle(UDrawPort& port, bool force) override;
    void drawBackground(UDrawPort& port, bool force) override;
    void drawHandle(UDrawPort& port, const UPoint& point) override;

    UBitmap* getHandleBitmap() const { return handle; }
    UBitmap* getBackgroundBitmap() const { return background; }
    const UPoint& getBackgroundOffset() const { return offset; }
    UDIBitmap* getRotationBuffer() const { return rotationBuffer; }

private:
    void initBitmaps(UBitmap* handleBitmap, UBitmap* backgroundBitmap);
    // Copies a part of the background, both rectangles cut to its picture.
    void copyBackground(UDrawPort& port, const URect& r);
    void drawRotatedHandle(UDrawPort& port, const UPoint& point);

    UDIBitmap* rotationBuffer = nullptr; // 24 bits, the handle's size; "rotate-handle" only
    UBitmap* handle = nullptr;           // one reference
    UBitmap* background = nullptr;       // one reference
    UPoint offset;                       // of the knob's top-left corner in the background
};

class UAnimatedKnob : public UKnob
{
    CM_DECLARE_CLASS(UAnimatedKnob, UKnob)

public:
    UAnimatedKnob() = default;
    UAnimatedKnob(const URect& size, int16_t style, UValue* value, UFilmStrip* filmStrip);
    UAnimatedKnob(const UAnimatedKnob& other);
    ~UAnimatedKnob() override;

    // The frame covers the whole knob: there is nothing beneath to draw.
    void eraseHandle(UDrawPort&, bool) override {}
    void drawBackground(UDrawPort&, bool) override {}
    void drawHandle(UDrawPort& port, const UPoint& point) override;

    UFilmStrip* getFilmStrip() const { return filmStrip; }

private:
    UFilmStrip* filmStrip = nullptr; // one reference
};
