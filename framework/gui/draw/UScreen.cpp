/*
 * Sets up the display's colour space, with a palette where there are few colours, and manages the
 * device contexts that screens draw through. The colour space constructed last is the one
 * getInstance returns; copies share its palette by reference count but never take that place. A
 * screen registers itself with its owner when built, and on destruction gives back only a context
 * it took from that owner itself.
 */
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

// A COLORREF (red lowest) as the palette's 0x00RRGGBB.
int32_t paletteColorOf(uint32_t colorRef)
{
    // For example 0x00112233 has red 0x33, green 0x22 and blue 0x11, and becomes 0x00332211.
    return int32_t((colorRef & 0xFFu) << 16 | (colorRef & 0xFF00u) | (colorRef >> 16 & 0xFFu));
}

// Writes the lowest byte first whatever the machine's own byte order, matching le32.
void screenPut32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

UColorSpace::UColorSpace() : instance(true)
{
    theColorSpace = this;
    platform::DisplayInfo display = platform::getDisplayInfo();
    if (display.hasPalette) {
        colorCount = 256;
    } else {
        bitsPerPixel = display.bitsPerPixel;
        // The count has to fit an int32_t, so 8 bits give 256 and 16 bits give 65536, but 32 bits
        // or more give -1 for no usable count.
        colorCount = bitsPerPixel < 32 ? 1 << bitsPerPixel : -1;
    }
    // The cast turns -1 into 4294967295, so a display without a count gets no palette.
    if (uint32_t(colorCount) <= 256) {
        palette = new UPalette();
        const auto& system = platform::systemPaletteEntries();
        // The system's static colours are in use from the start, so allocation never takes them.
        for (uint32_t i = 0; i < UPalette::kDefaultCount; ++i) {
            bool fixed = i < UPalette::kFirstFree || i > UPalette::kLastFree;
            palette->setEntryWithUseCount(paletteColorOf(system[i]), i, fixed ? 1 : 0);
        }
        UColor::mapStandardColorsToPalette();
    }
}

UColorSpace::UColorSpace(const UColorSpace& other)
    : CmObject(), palette(other.palette), colorCount(other.colorCount), bitsPerPixel(other.bitsPerPixel)
{
    // The destructor drops one reference for each object, so a copy needs its own.
    if (palette)
        palette->addReference();
}

UColorSpace::~UColorSpace()
{
    if (palette)
        palette->removeReference();
    // An older colour space that dies after a newer one was built must not clear the newer one's
    // registration.
    if (instance && theColorSpace == this)
        theColorSpace = nullptr;
}

UColorSpace* UColorSpace::getInstance()
{
    return theColorSpace;
}

int32_t UColorSpace::getNearestIndex(uint32_t colorRef)
{
    return palette ? palette->allocateColor(paletteColorOf(colorRef)) : -1;
}

void UColorSpace::releaseColor(uint32_t colorRef)
{
    if (palette)
        palette->releaseColor(paletteColorOf(colorRef));
}

// Works in three passes: mark the colours that pixels use, get a palette index for each of them,
// then rewrite the pixels through that map. The result comes from new[] and belongs to the caller.
uint8_t* UColorSpace::mapDIBToPalette(const uint8_t* dib, size_t size, size_t* resultSize)
{
    if (resultSize)
        *resultSize = 0;
    // The fields read below reach up to byte 35, within the 40 bytes required here.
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
    // Rows are padded to whole groups of 4 bytes: a width of 5 gives (40 + 31) / 32 * 4 = 8.
    uint64_t stride = (uint64_t(width) * 8 + 31) / 32 * 4;
    // A negative height marks a top-down image. Widening before abs keeps the lowest int32_t value
    // from overflowing.
    uint64_t computed = stride * uint64_t(std::abs(int64_t(height)));
    if (imageSize == 0)
        imageSize = uint32_t(std::min<uint64_t>(computed, 0xFFFFFFFF));
    uint32_t n = colorsUsed ? colorsUsed : 256;
    if (n > 256)
        return nullptr;
    // The sum is made in 64 bits so that it cannot wrap; the table and pixel reads below rely on
    // this test.
    if (uint64_t(headerSize) + uint64_t(n) * 4 + imageSize > size)
        return nullptr;
    const uint8_t* table = dib + headerSize;
    const uint8_t* pixels = table + size_t(n) * 4;
    uint32_t outCount = UPalette::kDefaultCount;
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
        // Unused colours ask for no palette entry, and their map value stays 0.
        if (!used[i])
            continue;
        // Table entries are blue, green, red; the colour space takes COLORREF values.
        uint32_t colorRef = uint32_t(table[4 * i + 2]) | uint32_t(table[4 * i + 1]) << 8 | uint32_t(table[4 * i]) << 16;
        map[i] = uint8_t(getNearestIndex(colorRef));
    }
    std::memcpy(out, dib, headerSize);
    // Offset 32 holds the number of colours used, which must now match the new table and not the
    // old one.
    screenPut32(out + 32, outCount);
    uint8_t* indexTable = out + headerSize;
    for (uint32_t i = 0; i < outCount; ++i) {
        indexTable[2 * i] = uint8_t(i);
        indexTable[2 * i + 1] = uint8_t(i >> 8);
    }
    // The 2-byte indices fill only the first half of the 4 bytes reserved per entry; new[] left
    // the rest uninitialised. The pixels start after the whole reserved space.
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
        // An owner that has no context to give leaves nothing to release later.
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
    // Another screen may have registered with the same owner since, and its registration must
    // stay.
    if (owner && owner->getOwnDevice() == this)
        owner->setOwnDevice(nullptr);
}
