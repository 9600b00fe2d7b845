#include <gtest/gtest.h>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UPalette.h"

namespace palettetest {

// A 256-entry palette as the screen fills it: the static colours 0-9 and
// 246-255 in use, the rest free.
void fillAsScreen(UPalette& palette)
{
    for (uint32_t i = 0; i < 256; ++i) {
        const bool fixed = i < UPalette::kFirstFree || i > UPalette::kLastFree;
        palette.setEntryWithUseCount(fixed ? int32_t(0x010101 * i) : 0, i, fixed ? 1 : 0);
    }
}

TEST(UPalette, AllocationTable)
{
    UPalette palette;
    fillAsScreen(palette);
    struct Step
    {
        int32_t color;
        int32_t index;
        int32_t usage;
    };
    // Static colours are found where they are; new colours take the free
    // entries from 10 on; a repeated colour gets its entry again.
    const Step steps[] = {
        {0x050505, 5, 2},   {0xFAFAFA, 250, 2}, {0x123456, 10, 1},
        {0x654321, 11, 1},  {0x123456, 10, 2},  {0x000000, 0, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.color);
        EXPECT_EQ(palette.allocateColor(step.color), step.index);
        EXPECT_EQ(palette.getUseCount(uint32_t(step.index)), step.usage);
    }
    EXPECT_TRUE(palette.isDirty());
    EXPECT_EQ(palette.getUsedCount(), 22);
}

TEST(UPalette, AFullTableAnswersTheNearestEntryInUse)
{
    UPalette palette;
    fillAsScreen(palette);
    for (uint32_t i = UPalette::kFirstFree; i <= UPalette::kLastFree; ++i)
        EXPECT_EQ(palette.allocateColor(int32_t(0x100000 + i)), int32_t(i));
    EXPECT_EQ(palette.getUsedCount(), 256);
    // Nearest by the sum of channel differences, without a use: the static
    // 0xFDFDFD, and 0x1000F5 at the end of the free range.
    EXPECT_EQ(palette.allocateColor(0xFCFDFE), 253);
    EXPECT_EQ(palette.getUseCount(253), 1);
    EXPECT_EQ(palette.allocateColor(0x1000FF), 245);
    EXPECT_EQ(palette.getUseCount(245), 1);
    // A colour that is there still gets its entry and a use.
    EXPECT_EQ(palette.allocateColor(0x100021), 33);
    EXPECT_EQ(palette.getUseCount(33), 2);
}

TEST(UPalette, ReleaseAndRealise)
{
    UPalette palette;
    fillAsScreen(palette);
    const int32_t index = palette.allocateColor(0x123456);
    palette.allocateColor(0x123456);
    palette.getNativePalette();
    EXPECT_FALSE(palette.isDirty());
    EXPECT_EQ(palette.getPlatformPalette().entries[size_t(index)], 0x563412u);
    EXPECT_EQ(palette.releaseColor(0x123456), 1);
    EXPECT_FALSE(palette.isDirty());
    EXPECT_EQ(palette.releaseColor(0x123456), 0);
    EXPECT_TRUE(palette.isDirty());
    // The colour stays until an allocation reuses the entry.
    EXPECT_EQ(palette.getEntry(uint32_t(index)), 0x123456);
    EXPECT_EQ(palette.releaseColor(0xABCDEF), 0);
    EXPECT_EQ(palette.releaseUse(uint32_t(index)), 0);
}

TEST(UPalette, FirstValuesAndEmptyPalettes)
{
    UPalette palette(4);
    EXPECT_EQ(palette.getEntry(0), int32_t(0xFFFFFFFF));
    EXPECT_EQ(palette.getEntry(1), 0);
    // White allocated is not the unused 0xFFFFFFFF entries; no free range fits in 4 entries.
    EXPECT_EQ(palette.findEntry(0xFFFFFF), -1);
    EXPECT_EQ(palette.allocateColor(0x000000), 1);
    UColor color;
    EXPECT_TRUE(palette.getColor(1, color));
    EXPECT_EQ(color.getRGB(), 0);
    EXPECT_FALSE(palette.getColor(4, color));

    UPalette none(0);
    EXPECT_EQ(none.getCount(), 0);
    EXPECT_EQ(none.getNativePalette(), nullptr);
    EXPECT_EQ(none.allocateColor(0x123456), 0);
    EXPECT_EQ(none.addUse(0), 0);
    EXPECT_EQ(none.getEntry(0), 0);
    none.setEntryAndUse(1, 0);
    EXPECT_EQ(none.getUsedCount(), 0);

    palette.setUsage(1, 5);
    UPalette copy(palette);
    EXPECT_EQ(copy.getUseCount(1), 5);
    palette.reset();
    EXPECT_EQ(palette.getUseCount(1), 0);
    EXPECT_EQ(copy.getUseCount(1), 5);
}

TEST(URgbPalette, EveryColourIsItsOwnIndex)
{
    URgbPalette palette;
    EXPECT_EQ(palette.getCount(), 0x1000000);
    EXPECT_EQ(palette.allocateColor(0x123456), 0x123456);
    EXPECT_EQ(palette.findEntry(0x654321), 0x654321);
    EXPECT_EQ(palette.getEntry(0xABCDEF), 0xABCDEF);
    EXPECT_EQ(palette.releaseColor(7), 1);
    EXPECT_EQ(palette.getNativePalette(), nullptr);
    UColor color;
    EXPECT_TRUE(palette.getColor(0xFF8000, color));
    EXPECT_EQ(color.getRGB(), 0xFF8000);
    EXPECT_FALSE(palette.getColor(0x1000000, color));
}

} // namespace palettetest
