#pragma once
// Sliders that keep all of the slider's behaviour and change its look: one
// drawn from a skin's background and handle bitmaps (stretched, tiled, split
// into "on" and "off" pictures, in segments, with a light strip or the value
// on the handle), one whose background is a film strip scrolling with the
// value, and the thin volume slider with its wedge.

#include "framework/gui/controls/USlider.h"
#include "framework/gui/draw/UColor.h"

class UBitmap;
class UFilmStrip;

class UBitmapSlider : public USlider
{
    CM_DECLARE_CLASS(UBitmapSlider, USlider)

public:
    UBitmapSlider();
    // The skin builder's: bound to the value.
    UBitmapSlider(const URect& size, int32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                  const UPoint& offset);
    UBitmapSlider(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                  UBitmap* handle, UBitmap* background, const UPoint& offset);
    UBitmapSlider(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum,
                  int32_t defaultValue, UBitmap* handle, UBitmap* background, const UPoint& offset);
    UBitmapSlider(const UBitmapSlider& other);
    ~UBitmapSlider() override;

    // Bitmaps with see-through parts are redrawn through the whole window.
    bool drawRect(const URect& r) override;
    bool resizeSubViews(const URect& oldClient) override;
    void drawBackground(UDrawPort& port, const URect& r, bool force) override;
    void drawHandle(UDrawPort& port, const URect& handle, bool force) override;

    void setStripColor(const UColor& color) { stripColor = color; }
    const UColor& getStripColor() const { return stripColor; }
    UBitmap* getHandleBitmap() const { return handle; }
    UBitmap* getBackgroundBitmap() const { return background; }

private:
    void initBitmaps(UBitmap* handleBitmap, UBitmap* backgroundBitmap);
    void drawTiled(UDrawPort& port);
    void drawSplit(UDrawPort& port, float v);
    void drawSegments(UDrawPort& port, float v);
    void drawLightStrip(UDrawPort& port, const URect& handleRect);
    // Copies a part of the background, both rectangles cut to the bitmap's picture.
    void copyPart(UDrawPort& port, URect source, URect destination);

    UBitmap* background = nullptr; // one reference
    UPoint offset;
    UBitmap* handle = nullptr; // one reference
    UColor stripColor;
};

class URibbonSlider : public USlider
{
    CM_DECLARE_CLASS(URibbonSlider, USlider)

public:
    URibbonSlider() = default;
    // The style is a 16-bit word; the film strip runs `repeatCount` times over the range (0: once).
    URibbonSlider(const URect& size, int16_t style, UValue* value, UFilmStrip* filmStrip, int32_t repeatCount,
                  UBitmap* handle);
    URibbonSlider(const URibbonSlider& other);
    ~URibbonSlider() override;

    void drawBackground(UDrawPort& port, const URect& r, bool force) override;
    void drawHandle(UDrawPort& port, const URect& handle, bool force) override;

    UFilmStrip* getFilmStrip() const { return filmStrip; }
    int32_t getRepeatCount() const { return repeatCount; }

private:
    UFilmStrip* filmStrip = nullptr; // one reference
    UBitmap* handle = nullptr;       // one reference
    int32_t repeatCount = 0;
};

// Horizontal, thin, always jumping, drawn as a wedge.
class UVolumeSlider : public USlider
{
    CM_DECLARE_CLASS(UVolumeSlider, USlider)

public:
    static constexpr int32_t kVolumeStyle = kVolume | kJump | kHorizontalSmall | kHorizontal;

    UVolumeSlider();
    UVolumeSlider(const URect& size, UValue* value);
    UVolumeSlider(const UVolumeSlider& other) = default;
};
