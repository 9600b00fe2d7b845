/*
 * Blends small bitmaps onto a 16 by 16 bitmap in memory and checks the resulting pixels, the
 * limits of the destination and the reuse of the background buffer. The buffers belong to
 * UAlphaBlend as a whole and outlive a single call, so the test that looks at their width releases
 * them before and after.
 */
#include <gtest/gtest.h>

#include "framework/gui/draw/UAlphaBlend.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UScreen.h"

namespace {

struct Canvas
{
    platform::Bitmap pixels{16, 16};
    platform::DeviceContext dc{&pixels};
    UScreen* screen = new UScreen(nullptr, &dc);
    // Runs before the members are destroyed, so the screen goes while the device context and the
    // pixels it draws on still exist.
    ~Canvas() { screen->release(); }
};

TEST(AlphaBlend, ConstantAlphaOverOpaqueSource)
{
    struct Case
    {
        uint8_t alpha;
        uint32_t background, source, expected;
    };
    const Case cases[] = {
        {255, 0xFF102030, 0xFFAABBCC, 0xAABBCC}, // copied exactly
        {0, 0xFFFFFFFF, 0xFF000000, 0xFEFEFE},   // (b * 255) >> 8
        {0, 0xFF000000, 0xFFFFFFFF, 0x000000},
        {128, 0xFF000000, 0xFFFFFFFF, 0x7F7F7F}, // (0 * 127 + 128 * 255) >> 8
    };
    for (const Case& c : cases) {
        Canvas canvas;
        canvas.pixels.fill(c.background);
        UBitmap source(4, 4);
        source.getNativeBitmap()->fill(c.source);
        EXPECT_TRUE(UAlphaBlend::blend(*canvas.screen, URect(2, 2, 6, 6), &source, URect(0, 0, 4, 4), c.alpha, 4));
        // The mask leaves the alpha byte out of the comparison. For alpha 128 each channel is 128
        // * 255 = 32640, and shifted right by 8 that is 127, or 0x7F.
        EXPECT_EQ(canvas.pixels.at(3, 3) & 0xFFFFFF, c.expected) << int(c.alpha);
        EXPECT_EQ(canvas.pixels.at(1, 1), c.background); // outside the destination
    }
}

TEST(AlphaBlend, PremultipliedSourceAndBufferReuse)
{
    Canvas canvas;
    canvas.pixels.fill(0xFF808080);
    UBitmap clear(4, 4);
    clear.getNativeBitmap()->fill(0x00000000); // alpha 0, colour 0
    clear.setHasAlpha(true);
    UAlphaBlend::releaseBuffers();
    EXPECT_TRUE(UAlphaBlend::blend(*canvas.screen, URect(0, 0, 8, 8), &clear, URect(0, 0, 4, 4), 255, 4));
    EXPECT_EQ(canvas.pixels.at(0, 0) & 0xFFFFFF, 0x7F7F7Fu); // (128 * 255) >> 8, stretched source
    EXPECT_EQ(UAlphaBlend::getBackgroundWidth(), 8);
    EXPECT_TRUE(UAlphaBlend::blend(*canvas.screen, URect(0, 0, 4, 4), &clear, URect(0, 0, 4, 4), 255, 4));
    EXPECT_EQ(UAlphaBlend::getBackgroundWidth(), 8); // a smaller blend reuses it
    EXPECT_TRUE(UAlphaBlend::blend(*canvas.screen, URect(0, 0, 12, 2), &clear, URect(0, 0, 4, 4), 255, 4));
    EXPECT_EQ(UAlphaBlend::getBackgroundWidth(), 12);
    // Left and right are both 3, so there is nothing to blend, and the call reports false.
    EXPECT_FALSE(UAlphaBlend::blend(*canvas.screen, URect(3, 3, 3, 9), &clear, URect(0, 0, 4, 4), 255, 4));
    UAlphaBlend::releaseBuffers();
}

} // namespace
