#pragma once
// Offscreens: a device over a bitmap's pixels, or over the one screen-sized
// buffer that a window's paint or a buffered redraw of a view draws into
// before the result goes to the screen in one copy.

#include <algorithm>
#include <memory>

#include "framework/gui/draw/UPhysicalDrawDevice.h"

class UBitmap;

class UOffscreen : public UPhysicalDrawDevice
{
    CM_DECLARE_CLASS(UOffscreen, UPhysicalDrawDevice)
public:
    // With empty bounds, no bitmap, no view and no device context.
    UOffscreen() = default;
    // Draws into the bitmap; without pixels there is no device context and isValid() is false.
    explicit UOffscreen(UBitmap* bitmap);
    // For a view: bounds in window coordinates; prepare() makes it usable.
    UOffscreen(UDrawDeviceOwner* view, const URect& boundsInWindow);
    UOffscreen(const UOffscreen& other);
    ~UOffscreen() override;

    // False when the shared buffer is missing or too small, or another view
    // offscreen is prepared; the first one is then left as it was.
    bool prepare();
    bool isValid() const { return dc != nullptr; }
    const URect& getBounds() const { return bounds; }
    // Copies the bounds to the target at the same coordinates; copy mode 2 XNORs.
    bool copyTo(UPhysicalDrawDevice* target, const URect* clipRect, int16_t copyMode);
    bool copyFromWindow();

    int32_t getLowLimit() override { return -5; }
    int32_t getHighLimit() override { return std::max(bounds.right, bounds.bottom) + 10; }

    // The screen-sized buffer all view offscreens share, made when first
    // used; false for a size it cannot have.
    static bool createSharedOffscreenBitmap(int32_t width, int32_t height);
    static void releaseSharedOffscreenBitmap();
    static const platform::Bitmap* getSharedBitmap();
    static int32_t getLiveViewOffscreens();

    // Text measures without a window.
    static int32_t measureStringWidth(const UFont& font, const char* text);
    static void measureStringBounds(const UFont& font, const char* text, URect& bounds);
    static void measureFontMetrics(const UFont& font, UFontMetrics& metrics);
    static void releaseMeasuringOffscreen();

private:
    URect bounds;
    UBitmap* bitmap = nullptr;
    bool viewOffscreen = false;
    bool ownsContext = false;
};
