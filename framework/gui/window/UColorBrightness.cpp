/*
 * Finds one factor from the largest channel and applies it to all three, which keeps their
 * proportions.
 */
#include "framework/gui/window/UColorBrightness.h"

#include <algorithm>

#include "framework/gui/draw/UColor.h"

UColorChannels scaleToBrightness(const UColor& reference, int32_t brightness)
{
    const int32_t largest = std::max({int32_t(reference.getRed()), int32_t(reference.getGreen()),
                                      int32_t(reference.getBlue())});
    // Black would divide by zero. Channels 65535, 32768, 0 at brightness 200 give 200, 100, 0.
    const double factor = largest == 0 ? 0.0 : double(brightness) / double(largest);
    UColorChannels out;
    out.red = int32_t(reference.getRed() * factor + 0.5);
    out.green = int32_t(reference.getGreen() * factor + 0.5);
    out.blue = int32_t(reference.getBlue() * factor + 0.5);
    return out;
}
