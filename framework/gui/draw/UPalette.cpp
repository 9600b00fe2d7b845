#include "framework/gui/draw/UPalette.h"

#include <cstdlib>

#include "framework/gui/draw/UColor.h"

namespace {

// 0x00RRGGBB and COLORREF (red lowest) into each other; the top byte stays.
uint32_t swapRedAndBlue(uint32_t value)
{
    return (value & 0xFF00FF00u) | (value & 0xFFu) << 16 | (value >> 16 & 0xFFu);
}

int32_t channelDistance(uint32_t a, uint32_t b)
{
    return std::abs(int32_t(a >> 16 & 0xFF) - int32_t(b >> 16 & 0xFF)) +
           std::abs(int32_t(a >> 8 & 0xFF) - int32_t(b >> 8 & 0xFF)) + std::abs(int32_t(a & 0xFF) - int32_t(b & 0xFF));
}

} // namespace

UPalette::UPalette(uint32_t count) : count(count)
{
    fillTables();
    realize();
}

UPalette::UPalette(const UPalette& other)
    : UAbstractPalette(), entries(other.entries), usage(other.usage), count(other.count), dirty(other.dirty)
{
}

UPalette::~UPalette() = default;

void UPalette::fillTables()
{
    entries.assign(count, 0xFFFFFFFFu);
    usage.assign(count, 0);
    if (count >= 2)
        entries[1] = 0;
    dirty = true;
}

void UPalette::reset()
{
    fillTables();
    hasNative = false;
    native.entries.clear();
    realize();
}

void UPalette::realize()
{
    if (!dirty)
        return;
    // The native palette keeps red, green and blue only.
    native.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        native.entries[i] = swapRedAndBlue(entries[i]) & 0xFFFFFFu;
    hasNative = count > 0;
    dirty = false;
}

NativePalette UPalette::getNativePalette()
{
    realize();
    return hasNative ? &native : nullptr;
}

const platform::Palette& UPalette::getPlatformPalette()
{
    realize();
    return native;
}

int32_t UPalette::getUsedCount()
{
    int32_t used = 0;
    for (uint32_t use : usage)
        if (use != 0)
            ++used;
    return used;
}

bool UPalette::getColor(int32_t index, UColor& color)
{
    if (index < 0 || uint32_t(index) >= count)
        return false;
    color.setRGB(int32_t(entries[size_t(index)] & 0xFFFFFF));
    return true;
}

int32_t UPalette::getEntry(uint32_t index)
{
    return index < count ? int32_t(entries[index]) : 0;
}

int32_t UPalette::findEntry(int32_t rgb)
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i] == uint32_t(rgb))
            return int32_t(i);
    return -1;
}

int32_t UPalette::allocateColor(int32_t rgb)
{
    const int32_t found = findEntry(rgb);
    if (found >= 0) {
        addUse(uint32_t(found));
        return found;
    }
    for (uint32_t i = kFirstFree; i <= kLastFree && i < count; ++i)
        if (usage[i] == 0) {
            setEntryAndUse(rgb, i);
            return int32_t(i);
        }
    // No room: the nearest colour in use, without a use of its own.
    int32_t nearest = 0;
    int32_t best = -1;
    for (uint32_t i = 0; i < count; ++i) {
        if (usage[i] == 0)
            continue;
        const int32_t distance = channelDistance(entries[i], uint32_t(rgb));
        if (best < 0 || distance < best) {
            best = distance;
            nearest = int32_t(i);
        }
    }
    return nearest;
}

int32_t UPalette::releaseColor(int32_t rgb)
{
    const int32_t index = findEntry(rgb);
    return index >= 0 ? releaseUse(uint32_t(index)) : 0;
}

void UPalette::setEntryAndUse(int32_t rgb, uint32_t index)
{
    if (index < count && entries[index] != uint32_t(rgb)) {
        entries[index] = uint32_t(rgb);
        dirty = true;
    }
    addUse(index);
}

void UPalette::setEntryWithUseCount(int32_t rgb, uint32_t index, int32_t use)
{
    if (index >= count)
        return;
    if (entries[index] != uint32_t(rgb)) {
        entries[index] = uint32_t(rgb);
        dirty = true;
    }
    usage[index] = uint32_t(use);
}

void UPalette::setColor(int32_t rgb, uint32_t index)
{
    if (index < count && entries[index] != uint32_t(rgb)) {
        entries[index] = uint32_t(rgb);
        dirty = true;
    }
}

void UPalette::setUsage(uint32_t index, int32_t use)
{
    if (index < count)
        usage[index] = uint32_t(use);
}

int32_t UPalette::getUseCount(uint32_t index)
{
    return index < count ? int32_t(usage[index]) : 0;
}

int32_t UPalette::addUse(uint32_t index)
{
    return index < count ? int32_t(++usage[index]) : 0;
}

int32_t UPalette::releaseUse(uint32_t index)
{
    if (index >= count || usage[index] == 0)
        return 0;
    if (--usage[index] == 0)
        dirty = true;
    return int32_t(usage[index]);
}

bool URgbPalette::getColor(int32_t index, UColor& color)
{
    if (index < 0 || index >= kColorCount)
        return false;
    color.setRGB(index);
    return true;
}
