#pragma once
// Blending a bitmap into a device in software: the device's pixels under the
// destination are read into a buffer, the source is mixed in with a constant
// alpha (and its own premultiplied alpha when it has one) and the result is
// drawn back. The two buffers stay from call to call and only grow.

#include "framework/gui/draw/UPhysicalDrawDevice.h"

class UBitmap;

class UAlphaBlend
{
public:
    // False for an empty destination; the mode is not used.
    static bool blend(UPhysicalDrawDevice& device, const URect& destination, UBitmap* source, const URect& sourceRect,
                      uint8_t alpha, int16_t mode);
    static void releaseBuffers();
    // Buffer sizes, for checking that small blends reuse them.
    static int32_t getBackgroundWidth();
    static int32_t getBackgroundHeight();
};
