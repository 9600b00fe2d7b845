#pragma once
// The brightness rule of the colour selector: a brightness value 0 .. 255
// scales a reference colour's proportions, so the largest channel takes the
// brightness and the others keep their share of it.

#include <cstdint>

class UColor;

struct UColorChannels
{
    int32_t red = 0, green = 0, blue = 0;
};

// 8-bit channels: each 16-bit channel of the reference times brightness /
// (its largest 16-bit channel), rounded; all 0 for a black reference.
UColorChannels scaleToBrightness(const UColor& reference, int32_t brightness);
