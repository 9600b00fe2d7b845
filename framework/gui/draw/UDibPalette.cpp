/*
 * Keeps colours in a heap array whose count is raised only once the array exists. After a failed
 * allocation the palette is therefore simply empty, and the index checks hold without a separate
 * null test.
 */
#include "framework/gui/draw/UDibPalette.h"

#include <algorithm>
#include <new>

#include "framework/gui/draw/UColor.h"

UDibPalette::UDibPalette(int32_t n)
{
    if (n > 0) {
        entries = new (std::nothrow) int32_t[size_t(n)]();
        count = entries ? n : 0;
    }
}

UDibPalette::UDibPalette(const UDibPalette& other) : UAbstractPalette()
{
    if (other.count > 0) {
        entries = new (std::nothrow) int32_t[size_t(other.count)];
        if (entries) {
            std::copy(other.entries, other.entries + other.count, entries);
            count = other.count;
        }
    }
}

UDibPalette::~UDibPalette() { delete[] entries; }

void UDibPalette::setEntry(uint32_t index, int32_t rgb)
{
    // No negative count is ever stored, so the cast keeps its value; with 16 entries, index 16 is
    // ignored.
    if (index < uint32_t(count))
        entries[index] = rgb;
}

bool UDibPalette::getColor(int32_t index, UColor& color)
{
    if (index < 0 || index >= count)
        return false;
    color.setRGB(entries[index]);
    return true;
}

// A linear search that compares all 32 bits.
int32_t UDibPalette::findEntry(int32_t rgb)
{
    for (int32_t i = 0; i < count; ++i)
        if (entries[i] == rgb)
            return i;
    return -1;
}
