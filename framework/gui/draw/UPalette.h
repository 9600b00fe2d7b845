#pragma once
// Palettes of the display. UPalette is the application palette of displays
// with 256 colours or fewer: 0x00RRGGBB entries with a use count each, from
// which colours are allocated and released, realised as the native palette
// that device contexts draw through. URgbPalette stands for true-colour
// displays, where every colour is its own index.

#include <cstdint>
#include <vector>

#include "framework/gui/draw/UDibPalette.h"
#include "platform/draw/DeviceContext.h"

class UPalette : public UAbstractPalette
{
    CM_DECLARE_CLASS(UPalette, UAbstractPalette)
public:
    static constexpr uint32_t kDefaultCount = 256;
    // Allocation hands out entries of this range only; the others are the
    // system's static colours on a 256-entry palette.
    static constexpr uint32_t kFirstFree = 10, kLastFree = 245;

    // Every entry 0xFFFFFFFF but entry 1 black, no uses; realised at once.
    explicit UPalette(uint32_t count = kDefaultCount);
    // Own tables; the native palette is made by the copy's own realisation.
    UPalette(const UPalette& other);
    UPalette& operator=(const UPalette&) = delete;
    ~UPalette() override;

    void realize() override;
    NativePalette getNativePalette() override;
    int32_t getCount() override { return int32_t(count); }
    int32_t getUsedCount() override;
    // The entry, and whether the index is valid.
    bool getColor(int32_t index, UColor& color) override;
    int32_t getEntry(uint32_t index) override;
    int32_t findEntry(int32_t rgb) override;
    int32_t allocateColor(int32_t rgb) override;
    int32_t releaseColor(int32_t rgb) override;
    void setEntryAndUse(int32_t rgb, uint32_t index) override;
    void setEntryWithUseCount(int32_t rgb, uint32_t index, int32_t usage) override;
    int32_t getUseCount(uint32_t index) override;
    int32_t addUse(uint32_t index) override;
    int32_t releaseUse(uint32_t index) override;

    // The entry or the use count alone.
    void setColor(int32_t rgb, uint32_t index);
    void setUsage(uint32_t index, int32_t usage);
    // New tables with the first values; the native palette is made again.
    void reset();
    bool isDirty() const { return dirty; }
    // The realised native palette (entries in COLORREF order, red lowest).
    const platform::Palette& getPlatformPalette();

private:
    void fillTables();

    std::vector<uint32_t> entries;
    std::vector<uint32_t> usage;
    uint32_t count = 0;
    bool dirty = true;
    bool hasNative = false;
    platform::Palette native;
};

class URgbPalette : public UAbstractPalette
{
    CM_DECLARE_CLASS(URgbPalette, UAbstractPalette)
public:
    static constexpr int32_t kColorCount = 0x1000000;

    URgbPalette() = default;
    URgbPalette(const URgbPalette&) = default;

    void realize() override {}
    NativePalette getNativePalette() override { return nullptr; }
    int32_t getCount() override { return kColorCount; }
    int32_t getUsedCount() override { return kColorCount; }
    // The index taken as 0xRRGGBB; false beyond the colours.
    bool getColor(int32_t index, UColor& color) override;
    int32_t getEntry(uint32_t index) override { return int32_t(index); }
    int32_t findEntry(int32_t rgb) override { return rgb; }
    int32_t allocateColor(int32_t rgb) override { return rgb; }
    int32_t releaseColor(int32_t) override { return 1; }
    void setEntryAndUse(int32_t, uint32_t) override {}
    void setEntryWithUseCount(int32_t, uint32_t, int32_t) override {}
    int32_t getUseCount(uint32_t) override { return 1; }
    int32_t addUse(uint32_t) override { return 1; }
    int32_t releaseUse(uint32_t) override { return 1; }
};
