#pragma once
// Screens: the device over a window's or the whole display's device context;
// and the colour space of the display with its application palette on
// displays of at most 256 colours.

#include <array>

#include "framework/gui/draw/UPalette.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"

class UColorSpace : public CmObject
{
    CM_DECLARE_CLASS(UColorSpace, CmObject)
public:
    // Measures the display; on a palette display builds the palette and maps
    // the standard colours to it. It becomes the process-wide colour space.
    UColorSpace();
    UColorSpace(const UColorSpace& other);
    ~UColorSpace() override;

    static UColorSpace* getInstance();

    int32_t getColorCount() const { return colorCount; }
    int32_t getBitsPerPixel() const { return bitsPerPixel; }
    UPalette* getPalette() const { return palette; }
    // The palette index for a COLORREF value; -1 without a palette.
    int32_t getNearestIndex(uint32_t colorRef);
    void releaseColor(uint32_t colorRef);
    // A new packed DIB (header, 16-bit palette-index table, pixels) whose
    // 8-bit pixels index the application palette; null when the input is not
    // an 8-bit packed DIB of the given size, or there is no palette.
    uint8_t* mapDIBToPalette(const uint8_t* dib, size_t size, size_t* resultSize = nullptr);
    void releaseBitmapColors(const void*) {}
    void displayChanged() {}

private:
    UPalette* palette = nullptr;
    int32_t colorCount = -1;
    int32_t bitsPerPixel = 32;
    bool instance = false;
};

class UScreen : public UPhysicalDrawDevice
{
    CM_DECLARE_CLASS(UScreen, UPhysicalDrawDevice)
public:
    // With a device context (a paint, an owner-drawn item) the screen uses it;
    // without one it takes the owner's and gives it back at the end.
    explicit UScreen(UDrawDeviceOwner* owner, platform::DeviceContext* context = nullptr);
    UScreen(const UScreen& other);
    ~UScreen() override;

    bool ownsDeviceContext() const { return ownsContext; }

private:
    bool ownsContext = false;
};
