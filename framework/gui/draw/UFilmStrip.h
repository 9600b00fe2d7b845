#pragma once
// Bitmaps that show a part of another bitmap while behaving as whole bitmaps:
// a fixed section of it, or one frame of a strip of equal frames (side by
// side or one above the other). Rectangles of this bitmap are moved into the
// underlying one and the call is handed on.

#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UTransform2D.h"

class UDrawDevice;

class UBitmapSection : public UDelegatedBitmap
{
    CM_DECLARE_CLASS(UBitmapSection, UDelegatedBitmap)
public:
    UBitmapSection(UBitmap* bitmap, const URect& section);
    UBitmapSection(const UBitmapSection& other) = default;

    const URect& getSection() const { return section; }

    using UBitmap::getBounds;
    void getBounds(URect& r) override { r = URect(0, 0, section.getWidth(), section.getHeight()); }
    int32_t getWidth() override { return section.getWidth(); }
    int32_t getHeight() override { return section.getHeight(); }
    bool copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                        int16_t mode) override;
    bool copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode) override;
    UBitmap* createPart(const URect& part) override;
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;

private:
    URect inside(const URect& r) const;

    URect section;
};

class UFilmStrip : public UBitmap
{
    CM_DECLARE_CLASS(UFilmStrip, UBitmap)
public:
    static constexpr int32_t kStacked = 0;    // frames one above the other
    static constexpr int32_t kSideBySide = 1; // frames side by side

    // A frame count below 1 counts as 1.
    UFilmStrip(UBitmap* strip, int32_t frameCount, int32_t orientation, int32_t extra, int32_t currentFrame);
    UFilmStrip(const UFilmStrip& other);
    ~UFilmStrip() override;

    UBitmap* getStrip() const { return strip; }
    int32_t getFrameCount() const { return frameCount; }
    int32_t getOrientation() const { return orientation; }
    int32_t getExtra() const { return extra; }
    int32_t getFrame() const { return currentFrame; }
    const UTransform2D& getTransform() const { return transform; }

    // Shows that frame, kept within the strip.
    void setFrame(int32_t frame);
    // The frame's rectangle inside the strip; frames outside count as the nearest one.
    void getFrameRect(URect& out, int32_t frame);
    // The frame for a value clamped to 0..1.
    void getFrameRectForValue(URect& out, float value);
    // The first frames covering the fraction of the strip (0..1).
    void getFramesRect(URect& out, float fraction);
    void drawFrame(UDrawDevice* port, const UPoint& where, int32_t frame, int16_t mode);
    void drawFrameForValue(UDrawDevice* port, const UPoint& where, float value, int16_t mode);
    // The first frames as a bar, a plain copy.
    void drawFrames(UDrawDevice* port, const UPoint& where, float fraction);

    platform::Bitmap* getNativeBitmap() override { return strip->getNativeBitmap(); }
    void getBounds(URect& r) override { r = URect(0, 0, getWidth(), getHeight()); }
    int32_t getWidth() override;
    int32_t getHeight() override;
    int32_t getDepth() override { return strip->getDepth(); }
    void setTransparentColor(const UColor& color) override { strip->setTransparentColor(color); }
    void clearTransparentColor() override { strip->clearTransparentColor(); }
    bool hasTransparentColor() override { return strip->hasTransparentColor(); }
    UColor* getTransparentColor() override { return strip->getTransparentColor(); }
    bool createNative() override { return true; }
    bool copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                        int16_t mode) override;
    bool copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode) override;
    UBitmap* createPart(const URect& part) override;
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;
    bool resize(UPoint) override { return false; }

private:
    bool sideBySide() const { return orientation == kSideBySide; }
    int32_t frameWidth() { return sideBySide() ? strip->getWidth() / frameCount : strip->getWidth(); }
    int32_t frameHeight() { return sideBySide() ? strip->getHeight() : strip->getHeight() / frameCount; }
    int32_t clampFrame(int32_t frame) const;
    URect inStrip(const URect& r) const;

    UBitmap* strip;
    int32_t frameCount;
    int32_t orientation;
    int32_t currentFrame = 0;
    int32_t extra;
    UTransform2D transform;
};
