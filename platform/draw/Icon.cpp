/*
 * Reads icon directories and their images from bytes, picks the image that suits a wanted size,
 * and draws it onto a device context. Resources and files both end in the same path:
 * readIconForSize scores the directory entries, readIconImage checks one entry's range and hands
 * its bytes to the PNG decoder or to readDib. The resulting Icon either has alpha and an empty
 * mask, or has opaque colours and a mask of one byte per pixel; drawIcon relies on that split. The
 * readers fill their output only after an image has been read in full.
 */
#include "platform/draw/Icon.h"

#include <cstring>
#include <fstream>

#include "platform/Resources.h"
#include "platform/draw/ImageCodecs.h"

namespace platform {

namespace {

constexpr size_t kHeaderSize = 6, kEntrySize = 16, kInfoSize = 40;
// Limit for each side of DIB and PNG images alike; it also keeps the size arithmetic in readDib
// small.
constexpr int32_t kMaxIconSide = 1024;

// These build the value byte by byte, so the data may start at any address. They check no length:
// the caller must have done so.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool fail(std::string* error, const char* text)
{
    // The text is optional, and the fixed false result lets callers report and return in one
    // statement.
    if (error)
        *error = text;
    return false;
}

// A DIB image of an icon: a 40-byte header whose height counts colours and mask, a
// palette for up to 8 bits, the colour rows and the 1-bit mask rows, both bottom-up.
bool readDib(const uint8_t* data, size_t size, Icon& out, std::string* error)
{
    // Two separate conditions: 40 bytes must be there, and the header must claim at least 40,
    // since the fields below are read at fixed offsets. A longer header is accepted; the palette
    // then starts after its full length.
    if (size < kInfoSize || le32(data) < kInfoSize)
        return fail(error, "icon image header truncated");
    const uint32_t headerSize = le32(data);
    const int32_t width = int32_t(le32(data + 4));
    const int32_t doubled = int32_t(le32(data + 8));
    const uint16_t bits = le16(data + 14);
    const uint32_t compression = le32(data + 16);
    uint32_t used = le32(data + 32);
    // The stored height covers colours and mask, so 64 means 32 rows. A stored height of 1 would
    // halve to 0 and is refused, as are negative heights.
    if (width <= 0 || width > kMaxIconSide || doubled <= 0 || doubled / 2 <= 0 || doubled / 2 > kMaxIconSide)
        return fail(error, "icon image size out of range");
    if (compression != 0)
        return fail(error, "compressed icon images are not read");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return fail(error, "icon image bit count not supported");
    const int32_t height = doubled / 2;
    const uint32_t maxColors = bits <= 8 ? (1u << bits) : 0;
    // A colour count of 0 stands for the full palette, for example 256 entries at 8 bits.
    if (bits <= 8 && (used == 0 || used > maxColors))
        used = used == 0 ? maxColors : used;
    if (bits <= 8 && used > maxColors)
        return fail(error, "icon palette larger than its bit count allows");
    if (headerSize > size)
        return fail(error, "icon image header truncated");
    const size_t paletteBytes = bits <= 8 ? size_t(used) * 4 : 0;
    // Rows are padded to whole 4-byte units: 17 pixels of 4 bits are 68 bits, which take 3 units
    // or 12 bytes. The mask uses the same rule with 1 bit per pixel.
    const size_t colorStride = (size_t(width) * bits + 31) / 32 * 4;
    const size_t maskStride = (size_t(width) + 31) / 32 * 4;
    const size_t colorOffset = headerSize + paletteBytes;
    const size_t maskOffset = colorOffset + colorStride * size_t(height);
    if (colorOffset > size || maskOffset > size)
        return fail(error, "icon image data truncated");
    // Some 32-bit images leave their mask out; every other image has one.
    const bool hasMask = maskOffset + maskStride * size_t(height) <= size;
    if (!hasMask && bits != 32)
        return fail(error, "icon mask truncated");
    const uint8_t* palette = data + headerSize;
    Icon icon;
    if (!icon.image.create(width, height))
        return fail(error, "icon image too large");
    icon.alpha = bits == 32;
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        // Row 0 of the bitmap is the last one stored, because the file runs bottom-up.
        const uint8_t* row = data + colorOffset + colorStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bits <= 8) {
                const int32_t perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with
                // a shift of 0, its low half.
                const uint32_t index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1u << bits) - 1);
                // The palette may be shorter than the bit count allows. An index past its end
                // stays black, which also keeps the read inside the palette.
                if (index < used) {
                    b = palette[index * 4], g = palette[index * 4 + 1], r = palette[index * 4 + 2];
                }
            } else {
                const uint8_t* p = row + size_t(x) * (bits / 8);
                b = p[0], g = p[1], r = p[2];
                if (bits == 32) {
                    a = p[3];
                    anyAlpha = anyAlpha || a != 0;
                }
            }
            icon.image.at(x, y) = a << 24 | r << 16 | g << 8 | b;
        }
    }
    std::vector<uint8_t> mask;
    if (hasMask) {
        mask.resize(size_t(width) * size_t(height));
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = data + maskOffset + maskStride * size_t(height - 1 - y);
            for (int32_t x = 0; x < width; ++x)
                mask[size_t(y) * size_t(width) + size_t(x)] = row[x / 8] >> (7 - x % 8) & 1;
        }
    }
    if (icon.alpha && !anyAlpha) {
        // A 32-bit image whose alpha is all 0 is drawn through its mask.
        icon.alpha = false;
        // Without alpha the picture must be opaque, so the zero alpha bytes are replaced.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                icon.image.at(x, y) |= 0xFF000000;
    }
    // An image without alpha must leave here with a full mask, as drawIcon indexes it for each
    // pixel. If the file had none, zeros make every pixel opaque.
    if (!icon.alpha)
        icon.mask = hasMask ? std::move(mask) : std::vector<uint8_t>(size_t(width) * size_t(height), 0);
    out = std::move(icon);
    return true;
}

// One directory record. Size and offset are the file's own claims; readIconImage checks them
// before use.
struct Entry
{
    int32_t width, height, colors, bits;
    uint32_t size, offset;
};

bool readEntry(const uint8_t* data, size_t size, int32_t index, Entry& e)
{
    const int32_t count = countIconImages(data, size);
    // A valid count also proves that the whole directory lies within the bytes, so the record can
    // be read without another length check.
    if (count < 0 || index < 0 || index >= count)
        return false;
    const uint8_t* p = data + kHeaderSize + kEntrySize * size_t(index);
    // A side is stored in one byte, where 0 means 256.
    e.width = p[0] ? p[0] : 256;
    e.height = p[1] ? p[1] : 256;
    e.colors = p[2];
    e.bits = le16(p + 6);
    e.size = le32(p + 8);
    e.offset = le32(p + 12);
    return true;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Refuses a failed position query (negative) and files above 64 MiB before memory is reserved
    // for them.
    if (length < 0 || length > (int64_t(64) << 20))
        return false;
    in.seekg(0);
    bytes.resize(size_t(length));
    return bool(in.read(reinterpret_cast<char*>(bytes.data()), length));
}

} // namespace

int32_t countIconImages(const uint8_t* data, size_t size)
{
    if (!data || size < kHeaderSize)
        return -1;
    const uint16_t type = le16(data + 2);
    if (le16(data) != 0 || (type != 1 && type != 2))
        return -1;
    const uint16_t count = le16(data + 4);
    if (kHeaderSize + kEntrySize * size_t(count) > size)
        return -1;
    return count;
}

bool readIconImage(const uint8_t* data, size_t size, int32_t index, Icon& out, std::string* error)
{
    Entry e;
    if (!readEntry(data, size, index, e))
        return fail(error, "no such icon in the directory");
    // Subtracting after the offset test avoids adding two 32-bit values, whose sum could wrap
    // around and look small enough.
    if (e.offset > size || e.size > size - e.offset || e.size == 0)
        return fail(error, "icon image outside the file");
    const uint8_t* image = data + e.offset;
    if (detectImageFormat(image, e.size) == ImageFormat::Png) {
        Icon icon;
        if (!decodePng(image, e.size, icon.image, error))
            return false;
        if (icon.image.width() > kMaxIconSide || icon.image.height() > kMaxIconSide)
            return fail(error, "icon image size out of range");
        icon.alpha = true;
        out = std::move(icon);
        return true;
    }
    return readDib(image, e.size, out, error);
}

bool readIconForSize(const uint8_t* data, size_t size, int32_t wanted, Icon& out)
{
    const int32_t count = countIconImages(data, size);
    if (count <= 0)
        return false;
    if (wanted <= 0)
        wanted = 32;
    // Exact size with the most colours, else the smallest larger, else the largest.
    int32_t best = -1;
    auto score = [&](const Entry& e) {
        // An entry without a bit count is taken as 8 bits if it gives a colour count, else as 32.
        const int64_t depth = e.bits ? e.bits : (e.colors ? 8 : 32);
        if (e.width == wanted)
            return (int64_t(3) << 40) + depth;
        // The three bands are 2^40 apart, and 64 points per pixel of width let width outweigh
        // usual depths. For a wanted 24, a 32-pixel entry of 4 bits loses 2044 points and a
        // 48-pixel one of 32 bits loses 3040, so the smaller wins. Height is not compared.
        if (e.width > wanted)
            return (int64_t(2) << 40) - int64_t(e.width) * 64 + depth;
        return (int64_t(1) << 40) + int64_t(e.width) * 64 + depth;
    };
    int64_t bestScore = -1;
    for (int32_t i = 0; i < count; ++i) {
        Entry e;
        Icon probe;
        if (!readEntry(data, size, i, e))
            continue;
        const int64_t s = score(e);
        // Only an entry that beats the best so far is decoded, and a damaged one leaves the
        // earlier choice in place. On a tie the first entry stays.
        if (s > bestScore && readIconImage(data, size, i, probe)) {
            bestScore = s;
            best = i;
            out = std::move(probe);
        }
    }
    return best >= 0;
}

bool loadSystemIcon(int32_t id, int32_t wanted, Icon& out)
{
    if (id != IDI_QUESTION && id != IDI_WARNING && id != IDI_INFORMATION)
        return false;
    const EmbeddedResource* r = findResource(nullptr, kResourceIconGroup, id);
    return r && readIconForSize(r->data, r->size, wanted, out);
}

bool extractIcon(const std::string& path, int32_t index, int32_t wanted, Icon& out)
{
    std::vector<uint8_t> bytes;
    if (index < 0)
        return false;
    // Icon resources are tried first, with the index counted from 1. Only if that finds nothing is
    // the file itself read as an icon file.
    if (readResourceFromFile(path.c_str(), kResourceIconGroup, index + 1, bytes))
        return readIconForSize(bytes.data(), bytes.size(), wanted, out);
    if (index != 0 || !readFile(path, bytes))
        return false;
    // The count must come first: it proves that the header bytes exist before the type is read.
    // Type 2, a cursor file, is refused here.
    if (countIconImages(bytes.data(), bytes.size()) < 0 || le16(bytes.data() + 2) != 1)
        return false;
    return readIconForSize(bytes.data(), bytes.size(), wanted, out);
}

bool drawIcon(DeviceContext& dc, int32_t x, int32_t y, const Icon& icon, int32_t width, int32_t height)
{
    Bitmap* target = dc.getTarget();
    if (!target || icon.empty())
        return false;
    if (width <= 0)
        width = icon.width();
    if (height <= 0)
        height = icon.height();
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) {
            // Nearest pixel without smoothing: drawing 32 pixels at width 16 takes source column
            // 10 for i = 5.
            const int32_t sx = i * icon.width() / width, sy = j * icon.height() / height;
            const int32_t tx = x + i, ty = y + j;
            const ColorRef below = dc.getPixel(tx, ty);
            if (below == DeviceContext::kInvalidColor)
                continue; // outside the target or the clip
            const Pixel p = icon.image.at(sx, sy);
            const Pixel dst = pixelFromRgb(below);
            Pixel result;
            if (icon.alpha) {
                const uint32_t a = p >> 24;
                // Adding 127 rounds the division: s = 255, d = 0, a = 128 gives 32767 / 255 = 128.
                auto mix = [a](uint32_t s, uint32_t d) { return (s * a + d * (255 - a) + 127) / 255; };
                result = 0xFF000000 | mix(p >> 16 & 0xFF, dst >> 16 & 0xFF) << 16 |
                         mix(p >> 8 & 0xFF, dst >> 8 & 0xFF) << 8 | mix(p & 0xFF, dst & 0xFF);
            } else {
                const bool keep = icon.mask[size_t(sy) * size_t(icon.width()) + size_t(sx)];
                // Where the mask is 0 the icon's colour replaces the screen. Where it is 1 the
                // colour is XORed with it, so black leaves the screen as it is and white inverts
                // it.
                result = 0xFF000000 | (((keep ? dst : 0) ^ p) & 0xFFFFFF);
            }
            dc.setPixel(tx, ty, rgbFromPixel(result));
        }
    return true;
}

} // namespace platform
