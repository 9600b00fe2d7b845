#include "framework/gui/draw/UScreen.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

UColorSpace* theColorSpace = nullptr;

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void screenPut32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

UPalette::UPalette()
{
    native.entries.assign(kSize, 0);
}

void UPalette::setEntry(int32_t index, uint32_t colorRef, int32_t useCount)
{
    if (index < 0 || index >= kSize)
        return;
    native.entries[size_t(index)] = colorRef & 0xFFFFFF;
    useCounts[size_t(index)] = useCount;
}

uint32_t UPalette::getEntry(int32_t index) const
{
    return index >= 0 && index < kSize ? native.entries[size_t(index)] : 0;
}

int32_t UPalette::getUseCount(int32_t index) const
{
    return index >= 0 && index < kSize ? useCounts[size_t(index)] : 0;
}

int32_t UPalette::findExact(uint32_t colorRef)
{
    colorRef &= 0xFFFFFF;
    for (int32_t i = 0; i < kSize; ++i)
        if (useCounts[size_t(i)] > 0 && native.entries[size_t(i)] == colorRef) {
            ++useCounts[size_t(i)];
            return i;
        }
    return -1;
}

int32_t UPalette::allocateOrNearest(uint32_t colorRef)
{
    colorRef &= 0xFFFFFF;
    int32_t exact = findExact(colorRef);
    if (exact >= 0)
        return exact;
    for (int32_t i = kFirstFree; i <= kLastFree; ++i)
        if (useCounts[size_t(i)] == 0) {
            native.entries[size_t(i)] = colorRef;
            useCounts[size_t(i)] = 1;
            return i;
        }
    int32_t best = 0, bestDistance = 1 << 30;
    for (int32_t i = 0; i < kSize; ++i) {
        if (useCounts[size_t(i)] <= 0)
            continue;
        uint32_t e = native.entries[size_t(i)];
        int32_t d = std::abs(int32_t(e & 0xFF) - int32_t(colorRef & 0xFF)) +
                    std::abs(int32_t(e >> 8 & 0xFF) - int32_t(colorRef >> 8 & 0xFF)) +
                    std::abs(int32_t(e >> 16 & 0xFF) - int32_t(colorRef >> 16 & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void UPalette::release(uint32_t colorRef)
{
    colorRef &= 0xFFFFFF;
    for (int32_t i = 0; i < kSize; ++i)
        if (useCounts[size_t(i)] > 0 && native.entries[size_t(i)] == colorRef) {
            --useCounts[size_t(i)];
            return;
        }
}

UColorSpace::UColorSpace() : instance(true)
{
    theColorSpace = this;
    platform::DisplayInfo display = platform::getDisplayInfo();
    if (display.hasPalette) {
        colorCount = 256;
    } else {
        bitsPerPixel = display.bitsPerPixel;
        colorCount = bitsPerPixel < 32 ? 1 << bitsPerPixel : -1;
    }
    if (uint32_t(colorCount) <= 256) {
        palette = new UPalette();
        const auto& system = platform::systemPaletteEntries();
        for (int32_t i = 0; i < UPalette::kSize; ++i) {
            bool fixed = i < UPalette::kFirstFree || i > UPalette::kLastFree;
            palette->setEntry(i, system[size_t(i)], fixed ? 1 : 0);
        }
        UColor::mapStandardColorsToPalette();
    }
}

UColorSpace::UColorSpace(const UColorSpace& other)
    : CmObject(), palette(other.palette), colorCount(other.colorCount), bitsPerPixel(other.bitsPerPixel)
{
    if (palette)
        palette->addReference();
}

UColorSpace::~UColorSpace()
{
    if (palette)
        palette->removeReference();
    if (instance && theColorSpace == this)
        theColorSpace = nullptr;
}

UColorSpace* UColorSpace::getInstance()
{
    return theColorSpace;
}

int32_t UColorSpace::getNearestIndex(uint32_t colorRef)
{
    return palette ? palette->allocateOrNearest(colorRef) : -1;
}

void UColorSpace::releaseColor(uint32_t colorRef)
{
    if (palette)
        palette->release(colorRef);
}

uint8_t* UColorSpace::mapDIBToPalette(const uint8_t* dib, size_t size, size_t* resultSize)
{
    if (resultSize)
        *resultSize = 0;
    if (!dib || !palette || size < 40)
        return nullptr;
    uint32_t headerSize = le32(dib);
    if (headerSize < 40 || headerSize > size)
        return nullptr;
    int32_t width = int32_t(le32(dib + 4)), height = int32_t(le32(dib + 8));
    uint16_t bits = uint16_t(dib[14] | dib[15] << 8);
    uint32_t imageSize = le32(dib + 20), colorsUsed = le32(dib + 32);
    if (bits != 8 || width <= 0 || height == 0)
        return nullptr;
    uint64_t stride = (uint64_t(width) * 8 + 31) / 32 * 4;
    uint64_t computed = stride * uint64_t(std::abs(int64_t(height)));
    if (imageSize == 0)
        imageSize = uint32_t(std::min<uint64_t>(computed, 0xFFFFFFFF));
    uint32_t n = colorsUsed ? colorsUsed : 256;
    if (n > 256)
        return nullptr;
    if (uint64_t(headerSize) + uint64_t(n) * 4 + imageSize > size)
        return nullptr;
    const uint8_t* table = dib + headerSize;
    const uint8_t* pixels = table + size_t(n) * 4;
    uint32_t outCount = uint32_t(UPalette::kSize);
    size_t total = headerSize + size_t(outCount) * 4 + imageSize;
    uint8_t* out = new (std::nothrow) uint8_t[total];
    if (!out)
        return nullptr;
    // A pixel naming an index beyond the colour table stays out of the map.
    uint8_t used[256] = {};
    for (uint32_t i = 0; i < imageSize; ++i)
        if (pixels[i] < n)
            used[pixels[i]] = 1;
    uint8_t map[256] = {};
    for (uint32_t i = 0; i < n; ++i) {
        if (!used[i])
            continue;
        // Table entries are blue, green, red; the palette holds COLORREF values.
        uint32_t colorRef = uint32_t(table[4 * i + 2]) | uint32_t(table[4 * i + 1]) << 8 | uint32_t(table[4 * i]) << 16;
        int32_t index = palette->findExact(colorRef);
        if (index < 0)
            index = getNearestIndex(colorRef);
        map[i] = uint8_t(index);
    }
    std::memcpy(out, dib, headerSize);
    screenPut32(out + 32, outCount);
    uint8_t* indexTable = out + headerSize;
    for (uint32_t i = 0; i < outCount; ++i) {
        indexTable[2 * i] = uint8_t(i);
        indexTable[2 * i + 1] = uint8_t(i >> 8);
    }
    std::memset(indexTable + outCount * 2, 0, outCount * 2);
    uint8_t* outPixels = out + headerSize + size_t(outCount) * 4;
    for (uint32_t i = 0; i < imageSize; ++i)
        outPixels[i] = map[pixels[i]];
    if (resultSize)
        *resultSize = total;
    return out;
}

UScreen::UScreen(UDrawDeviceOwner* o, platform::DeviceContext* context)
{
    owner = o;
    if (context) {
        dc = context;
    } else if (owner) {
        dc = owner->getDeviceContext();
        ownsContext = dc != nullptr;
    }
    if (owner)
        owner->setOwnDevice(this);
}

UScreen::UScreen(const UScreen& other) : UPhysicalDrawDevice(other)
{
    // A copy shares the context but never gives it back.
    ownsContext = false;
}

UScreen::~UScreen()
{
    if (ownsContext && owner && dc)
        owner->releaseDeviceContext(dc);
    ownsContext = false;
    if (owner && owner->getOwnDevice() == this)
        owner->setOwnDevice(nullptr);
}
