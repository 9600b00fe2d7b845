#include "framework/gui/draw/UDIBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "framework/foundation/FPath.h"
#include "framework/gui/draw/GDIGraphicHandler.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/draw/UResourceRef.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"

namespace {

void dibPut16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}

void dibPut32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t dibGet16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t dibGet32(const uint8_t* p) { return dibGet16(p) | dibGet16(p + 2) << 16; }

bool isLayoutDepth(int32_t depth)
{
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Premultiplied colour bytes from the straight ones, and back.
uint32_t premultiplied(uint32_t p)
{
    uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    return a << 24 | ((p >> 16 & 0xFF) * a >> 8) << 16 | ((p >> 8 & 0xFF) * a >> 8) << 8 | ((p & 0xFF) * a >> 8);
}

uint32_t unpremultiplied(uint32_t p)
{
    uint32_t a = p >> 24;
    if (a == 0)
        return p;
    auto channel = [a](uint32_t c) { return std::min<uint32_t>(c * 256 / a, 255); };
    return a << 24 | channel(p >> 16 & 0xFF) << 16 | channel(p >> 8 & 0xFF) << 8 | channel(p & 0xFF);
}

} // namespace

// ---- Construction ----

void UDIBitmap::initEmpty(int16_t alpha)
{
    size = UPoint(1, 1);
    blendAlpha = alpha;
}

UDIBitmap::UDIBitmap() { initEmpty(-1); }

UDIBitmap::UDIBitmap(const UPoint& newSize, int32_t depth, UDibPalette* palette)
{
    initEmpty(255);
    size = newSize;
    allocate(depth, palette);
}

UDIBitmap::UDIBitmap(const UDIBitmap& src) : UBitmap()
{
    auto& source = const_cast<UDIBitmap&>(src);
    initEmpty(255);
    size = source.size;
    if (allocate(32, nullptr)) {
        URect all(0, 0, size.x, size.y);
        copyFrom(&source, all, all, kModePlainCopy);
        blendAlpha = source.blendAlpha;
    }
}

UDIBitmap::UDIBitmap(FPath* path, int32_t depth)
{
    initEmpty(-1);
    registerImageFileHandlers();
    if (!path)
        return;
    UGraphicFileHandler* handler = UGraphicFileHandler::findHandlerOrGeneric(&path->getFileType());
    FNFileSystem* files = FNFileSystem::instance();
    FStream* stream = files->openStream(path, kOpenReadShared, nullptr);
    if (handler && stream)
        handler->load(this, stream, depth, 0, nullptr);
    if (stream)
        files->closeStream(stream);
}

UDIBitmap::UDIBitmap(FStream* stream, int32_t depth)
{
    initEmpty(-1);
    loadFrom(stream, depth);
}

UDIBitmap::UDIBitmap(int32_t resourceId, platform::ModuleHandle module, int32_t depth)
{
    initEmpty(255);
    UResourceRef ref(UResourceRef::kData, resourceId, module);
    if (FMemoryStream* stream = ref.openResourceStream()) {
        loadFrom(stream, depth);
        stream->release();
    }
}

void UDIBitmap::loadFrom(FStream* stream, int32_t depth)
{
    registerImageFileHandlers();
    if (!stream)
        return;
    int64_t start = stream->tell();
    const FFileType* detected = detectFileType(*stream);
    stream->seek(start, FStreamer::kSeekSet);
    stream->setFileType(detected ? *detected : UGraphicFileHandler::getGenericImageType());
    UGraphicFileHandler* handler = UGraphicFileHandler::findHandlerOrGeneric(detected);
    if (handler)
        handler->load(this, stream, depth, 0, nullptr);
}

UDIBitmap::~UDIBitmap() = default;

// ---- Memory and header ----

int64_t UDIBitmap::rowBytesFor(int64_t width, int32_t depth)
{
    if (width <= 0 || width > INT32_MAX)
        return 0;
    int64_t bytes;
    if (depth == 1)
        bytes = (width + 7) / 8;
    else if (depth == 4)
        bytes = (width + 1) / 2;
    else
        bytes = width * (depth / 8);
    return (bytes + 3) & ~int64_t(3);
}

int32_t UDIBitmap::getRowBytes()
{
    return int32_t(rowBytesFor(size.x, getDepth()));
}

int32_t UDIBitmap::getDepth()
{
    return info.size() >= kHeaderSize ? int32_t(dibGet16(info.data() + 14)) : 0;
}

int32_t UDIBitmap::colorTableEntries() const
{
    return info.size() > kHeaderSize ? int32_t((info.size() - kHeaderSize) / 4) : 0;
}

uint32_t UDIBitmap::tableColor(uint32_t index) const
{
    if (index >= uint32_t(colorTableEntries()))
        return 0;
    const uint8_t* e = info.data() + kHeaderSize + 4 * index;
    return uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
}

int32_t UDIBitmap::getPaletteSize()
{
    int32_t depth = getDepth();
    if (depth == 0 || depth > 8)
        return 0;
    int32_t used = int32_t(dibGet32(info.data() + 32));
    return used ? used : 1 << depth;
}

UDibPalette* UDIBitmap::getPalette()
{
    int32_t depth = getDepth();
    if (depth == 0 || depth > 8)
        return nullptr;
    int32_t n = getPaletteSize();
    auto* palette = new (std::nothrow) UDibPalette(n);
    if (!palette)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        palette->setEntry(uint32_t(i), int32_t(tableColor(uint32_t(i))));
    return palette;
}

bool UDIBitmap::allocate(int32_t depth, UDibPalette* palette)
{
    if (depth < 16 && !palette)
        return false;
    // The layouts the section knows, at a size whose pixels can be had.
    if (!isLayoutDepth(depth) || size.x <= 0 || size.y <= 0 ||
        int64_t(size.x) * size.y > platform::Bitmap::kMaxPixels)
        return false;
    int64_t rowBytes = rowBytesFor(size.x, depth);
    int32_t entries = depth < 16 ? palette->getCount() : 0;
    std::vector<uint8_t> header, memory;
    try {
        header.assign(entries ? kHeaderSize + 4 * size_t(entries) : kHeaderSize + 4, 0);
        memory.assign(size_t(rowBytes) * size_t(size.y), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint8_t* h = header.data();
    dibPut32(h, kHeaderSize);
    dibPut32(h + 4, uint32_t(size.x));
    dibPut32(h + 8, uint32_t(size.y));
    dibPut16(h + 12, 1);
    dibPut16(h + 14, uint32_t(depth));
    if (depth < 16)
        dibPut32(h + 32, uint32_t(entries));
    for (int32_t i = 0; i < entries; ++i) {
        uint32_t e = uint32_t(palette->getEntry(uint32_t(i)));
        dibPut32(h + kHeaderSize + 4 * i, (e & 0xFF) | (e & 0xFF00) | (e & 0xFF0000));
    }
    info.swap(header);
    bits.swap(memory);
    pixels.clear();
    alpha = depth == 32;
    monochrome = false;
    nativeOutdated = true;
    memoryOutdated = false;
    return true;
}

bool UDIBitmap::create(const UPoint& newSize, int32_t depth, UDibPalette* palette)
{
    size = newSize;
    return allocate(depth, palette);
}

uint8_t* UDIBitmap::getPixels()
{
    if (!syncMemory(true))
        return nullptr;
    return bits.data();
}

uint8_t* UDIBitmap::getMemoryRow(int32_t row)
{
    if (row < 0 || row >= size.y || !syncMemory(true))
        return nullptr;
    return bits.data() + size_t(row) * size_t(getRowBytes());
}

// ---- Keeping the native bitmap and the memory in step ----

uint64_t UDIBitmap::nativeHash() const
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (int32_t y = 0; y < pixels.height(); ++y)
        for (const platform::Pixel *p = pixels.row(y), *end = p + pixels.width(); p < end; ++p)
            h = (h ^ *p) * 0x100000001B3ull;
    return h;
}

void UDIBitmap::memoryToNative()
{
    const int32_t w = size.x, h = size.y, depth = getDepth();
    const size_t rowBytes = size_t(getRowBytes());
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = bits.data() + size_t(h - 1 - y) * rowBytes;
        platform::Pixel* d = pixels.row(y);
        switch (depth) {
        case 32:
            std::memcpy(d, s, size_t(w) * 4);
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, s += 3)
                d[x] = 0xFF000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x) {
                uint32_t v = dibGet16(s + 2 * x);
                auto c = [](uint32_t five) { return five << 3 | five >> 2; };
                d[x] = 0xFF000000u | c(v >> 10 & 31) << 16 | c(v >> 5 & 31) << 8 | c(v & 31);
            }
            break;
        default: // palette indexes, leftmost pixel in the high bits
            for (int32_t x = 0; x < w; ++x) {
                uint32_t index = depth == 8   ? s[x]
                                 : depth == 4 ? (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF
                                              : (s[x >> 3] >> (7 - (x & 7))) & 1;
                d[x] = 0xFF000000u | tableColor(index);
            }
            break;
        }
    }
    if (depth < 16)
        handedOutHash = nativeHash();
}

void UDIBitmap::nativeToMemory()
{
    const int32_t w = size.x, h = size.y, depth = getDepth();
    const size_t rowBytes = size_t(getRowBytes());
    std::unordered_map<uint32_t, uint32_t> nearest;
    const int32_t entries = std::min(getPaletteSize(), colorTableEntries());
    auto indexOf = [&](uint32_t rgb) {
        auto found = nearest.find(rgb);
        if (found != nearest.end())
            return found->second;
        uint32_t best = 0;
        int64_t bestDistance = INT64_MAX;
        for (int32_t i = 0; i < entries && bestDistance; ++i) {
            uint32_t e = tableColor(uint32_t(i));
            int64_t dr = int64_t(e >> 16 & 0xFF) - (rgb >> 16 & 0xFF), dg = int64_t(e >> 8 & 0xFF) - (rgb >> 8 & 0xFF),
                    db = int64_t(e & 0xFF) - (rgb & 0xFF);
            int64_t distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance)
                best = uint32_t(i), bestDistance = distance;
        }
        nearest.emplace(rgb, best);
        return best;
    };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = bits.data() + size_t(h - 1 - y) * rowBytes;
        const platform::Pixel* s = pixels.row(y);
        switch (depth) {
        case 32:
            std::memcpy(d, s, size_t(w) * 4);
            break;
        case 24:
            for (int32_t x = 0; x < w; ++x, d += 3)
                d[0] = uint8_t(s[x]), d[1] = uint8_t(s[x] >> 8), d[2] = uint8_t(s[x] >> 16);
            break;
        case 16:
            for (int32_t x = 0; x < w; ++x)
                dibPut16(d + 2 * x, (s[x] >> 19 & 31) << 10 | (s[x] >> 11 & 31) << 5 | (s[x] >> 3 & 31));
            break;
        default:
            std::memset(d, 0, rowBytes);
            for (int32_t x = 0; x < w; ++x) {
                uint32_t index = indexOf(s[x] & 0xFFFFFF);
                if (depth == 8)
                    d[x] = uint8_t(index);
                else if (depth == 4)
                    d[x >> 1] |= uint8_t(index << ((x & 1) ? 0 : 4));
                else
                    d[x >> 3] |= uint8_t(index << (7 - (x & 7)));
            }
            break;
        }
    }
}

bool UDIBitmap::syncMemory(bool forWriting)
{
    if (bits.empty())
        return false;
    if (memoryOutdated && !nativeOutdated && pixels.width() == size.x && pixels.height() == size.y) {
        if (getDepth() >= 16) {
            nativeToMemory();
        } else if (nativeHash() != handedOutHash) {
            // Drawn into: the colours map to the table, and the native
            // bitmap shows the mapped picture from now on.
            nativeToMemory();
            nativeOutdated = true;
        }
    }
    memoryOutdated = false;
    if (forWriting)
        nativeOutdated = true;
    return true;
}

platform::Bitmap* UDIBitmap::getNativeBitmap()
{
    if (bits.empty() && !createNative())
        return nullptr;
    if (bits.empty())
        return nullptr;
    if (pixels.width() != size.x || pixels.height() != size.y) {
        if (!pixels.create(size.x, size.y))
            return nullptr;
        nativeOutdated = true;
    }
    if (nativeOutdated) {
        memoryToNative();
        nativeOutdated = false;
    }
    // The caller may draw into it.
    memoryOutdated = true;
    return &pixels;
}

bool UDIBitmap::takePicture(platform::Bitmap& out, bool& translucent)
{
    platform::Bitmap* native = hasPixels() ? getNativeBitmap() : nullptr;
    if (!native)
        return false;
    translucent = false;
    if (getDepth() == 32)
        for (int32_t y = 0; y < native->height() && !translucent; ++y)
            for (int32_t x = 0; x < native->width(); ++x)
                if ((native->at(x, y) >> 24) != 255) {
                    translucent = true;
                    break;
                }
    out = std::move(*native);
    pixels.clear();
    nativeOutdated = true;
    memoryOutdated = false;
    return true;
}

bool UDIBitmap::createNative() { return allocate(32, nullptr); }

void UDIBitmap::getBounds(URect& r) { r = URect(0, 0, size.x, size.y); }

bool UDIBitmap::resize(UPoint newSize)
{
    int32_t depth = getDepth();
    UDibPalette* palette = getPalette();
    bool done = UBitmap::resize(newSize);
    if (done) {
        platform::Bitmap stretched = std::move(pixels);
        UPoint oldSize = size;
        if (allocate(depth, palette)) {
            pixels = std::move(stretched);
            nativeOutdated = false;
            memoryOutdated = true;
            handedOutHash = ~nativeHash();
        } else {
            size = oldSize;
            pixels = std::move(stretched);
            done = false;
        }
    }
    if (palette)
        palette->release();
    return done;
}

// ---- Colours and alpha ----

void UDIBitmap::premultiplyAlpha()
{
    if (getDepth() != 32 || !syncMemory(true))
        return;
    for (size_t i = 0; i + 4 <= bits.size(); i += 4)
        dibPut32(&bits[i], premultiplied(dibGet32(&bits[i])));
    changed(kChanged);
}

void UDIBitmap::unpremultiplyAlpha()
{
    if (getDepth() != 32 || !syncMemory(true))
        return;
    for (size_t i = 0; i + 4 <= bits.size(); i += 4)
        dibPut32(&bits[i], unpremultiplied(dibGet32(&bits[i])));
    changed(kChanged);
}

void UDIBitmap::setAlpha(int32_t value)
{
    if (getDepth() == 32 && syncMemory(true))
        for (size_t i = 3; i < bits.size(); i += 4)
            bits[i] = uint8_t(value);
    changed(kChanged);
}

void UDIBitmap::setTransparentColor(const UColor& color)
{
    UBitmap::setTransparentColor(color);
    if (getDepth() != 32 || blendAlpha < 0 || blendAlpha > 255 || !syncMemory(true))
        return;
    uint32_t key = uint32_t(color.getRed() >> 8) << 16 | uint32_t(color.getGreen() >> 8) << 8 | (color.getBlue() >> 8);
    // A pixel that an earlier key made transparent (premultiplied to nothing)
    // stays so: keying a copy, or a bitmap read back from its pixels, again
    // must not turn its holes black.
    for (size_t i = 0; i + 4 <= bits.size(); i += 4) {
        uint32_t p = dibGet32(&bits[i]);
        const bool clear = (p & 0xFFFFFF) == key || (p >> 24) == 0;
        dibPut32(&bits[i], (p & 0xFFFFFF) | (clear ? 0u : 0xFF000000u));
    }
    premultiplyAlpha();
}

void UDIBitmap::clearTransparentColor()
{
    UBitmap::clearTransparentColor();
    if (getDepth() == 32)
        setAlpha(255);
}

bool UDIBitmap::hasTransparentColor() { return transparentColor != nullptr || getDepth() == 32; }

void UDIBitmap::fill(const UColor& color)
{
    int32_t depth = getDepth();
    if (depth != 32 && depth != 24) {
        UBitmap::fill(color);
        return;
    }
    if (!syncMemory(true))
        return;
    uint8_t r = uint8_t(color.getRed() >> 8), g = uint8_t(color.getGreen() >> 8), b = uint8_t(color.getBlue() >> 8);
    const size_t rowBytes = size_t(getRowBytes());
    for (int32_t y = 0; y < size.y; ++y) {
        uint8_t* d = bits.data() + size_t(y) * rowBytes;
        for (int32_t x = 0; x < size.x; ++x) {
            *d++ = b, *d++ = g, *d++ = r;
            if (depth == 32)
                *d++ = 0xFF;
        }
    }
    changed(kChanged);
}

// ---- Parts, pixels and turns ----

UBitmap* UDIBitmap::createPart(const URect& part)
{
    int32_t depth = getDepth();
    if (depth < 8)
        return UBitmap::createPart(part);
    URect clipped = part;
    if (!clipped.intersect(URect(0, 0, size.x, size.y)) || clipped.isEmpty() || !syncMemory(false))
        return nullptr;
    UDibPalette* palette = getPalette();
    auto* result = new (std::nothrow) UDIBitmap(UPoint(clipped.getWidth(), clipped.getHeight()), depth, palette);
    if (palette)
        palette->release();
    if (!result)
        return nullptr;
    if (!result->hasPixels()) {
        result->release();
        return nullptr;
    }
    result->blendAlpha = blendAlpha;
    const size_t bytes = size_t(depth / 8), rowBytes = size_t(getRowBytes());
    for (int32_t i = 0; i < clipped.getHeight(); ++i) {
        const uint8_t* s = bits.data() + size_t(size.y - 1 - (clipped.top + i)) * rowBytes + bytes * size_t(clipped.left);
        uint8_t* d = result->getMemoryRow(clipped.getHeight() - 1 - i);
        std::memcpy(d, s, bytes * size_t(clipped.getWidth()));
    }
    if (transparentColor)
        result->setTransparentColor(*transparentColor);
    return result;
}

bool UDIBitmap::getPixel(const UPoint& p, int32_t& value)
{
    if (getDepth() != 32 || p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y || !syncMemory(false))
        return false;
    value = int32_t(dibGet32(bits.data() + (size_t(size.y - 1 - p.y) * size_t(size.x) + size_t(p.x)) * 4));
    return true;
}

bool UDIBitmap::setPixel(const UPoint& p, int32_t value)
{
    if (getDepth() != 32 || p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y || !syncMemory(true))
        return false;
    dibPut32(bits.data() + (size_t(size.y - 1 - p.y) * size_t(size.x) + size_t(p.x)) * 4, uint32_t(value));
    return true;
}

namespace {

// Source pixel (x, y from the top) -> destination column and row.
template <class Map>
bool turn(UDIBitmap& destination, UDIBitmap* source, bool quarter, Map map)
{
    if (!source || source->getDepth() != 32 || destination.getDepth() != 32)
        return false;
    const int32_t w = source->getWidth(), h = source->getHeight();
    const int32_t dw = quarter ? h : w, dh = quarter ? w : h;
    if (destination.getWidth() != dw || destination.getHeight() != dh)
        return false;
    // A copy, so that a bitmap may turn itself.
    const uint8_t* memory = source->getPixels();
    std::vector<uint8_t> from(memory, memory + size_t(w) * size_t(h) * 4);
    uint8_t* to = destination.getPixels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            auto [tx, ty] = map(x, y, w, h);
            std::memcpy(to + (size_t(dh - 1 - ty) * size_t(dw) + size_t(tx)) * 4,
                        from.data() + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4, 4);
        }
    destination.changed(kChanged);
    return true;
}

} // namespace

bool UDIBitmap::rotateLeft(UDIBitmap* source)
{
    return turn(*this, source, true, [](int32_t x, int32_t y, int32_t w, int32_t) {
        return std::pair<int32_t, int32_t>(y, w - 1 - x);
    });
}

bool UDIBitmap::rotateHalf(UDIBitmap* source)
{
    return turn(*this, source, false, [](int32_t x, int32_t y, int32_t w, int32_t h) {
        return std::pair<int32_t, int32_t>(w - 1 - x, h - 1 - y);
    });
}

bool UDIBitmap::rotateRight(UDIBitmap* source)
{
    return turn(*this, source, true, [](int32_t x, int32_t y, int32_t, int32_t h) {
        return std::pair<int32_t, int32_t>(h - 1 - y, x);
    });
}

bool UDIBitmap::drawRotated(UDIBitmap* source, float angle)
{
    const int32_t depth = getDepth();
    if (!source || (depth != 8 && depth != 24 && depth != 32) || source->getDepth() != depth)
        return false;
    const int32_t sw = source->getWidth(), sh = source->getHeight();
    const uint8_t* memory = source->getPixels();
    const size_t sourceRow = size_t(source->getRowBytes());
    std::vector<uint8_t> from(memory, memory + sourceRow * size_t(sh));
    uint8_t* to = getPixels();
    if (!to)
        return false;
    const size_t rowBytes = size_t(getRowBytes()), bytes = size_t(depth / 8);
    const int32_t cx = size.x / 2, cy = size.y / 2, sx0 = sw / 2, sy0 = sh / 2;
    const float c = std::cos(angle), s = std::sin(angle);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            float dx = float(x - cx), dy = float(y - cy);
            float fu = dx * c + dy * s + float(sx0);
            float fv = dy * c - dx * s + float(sy0);
            double u = std::trunc(double(fu) + 0.5), v = std::trunc(double(fv) + 0.5);
            // Truncation toward zero: -0.4 lands on column 0. NaN fails both tests.
            if (!(u >= 0 && v >= 0 && u < sw && v < sh))
                continue;
            int32_t iu = int32_t(u), iv = int32_t(v);
            std::memcpy(to + size_t(size.y - 1 - y) * rowBytes + size_t(x) * bytes,
                        from.data() + size_t(sh - 1 - iv) * sourceRow + size_t(iu) * bytes, bytes);
        }
    changed(kChanged);
    return true;
}

// ---- Drawing ----

bool UDIBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    if (mode == kModeDisabled || mode == kModeDisabledDefaultKey)
        return drawDisabled(device, source, destination, mode == kModeDisabledDefaultKey);
    if (blendAlpha >= 0 && blendAlpha <= 255)
        return drawBlended(device, source, destination, uint8_t(blendAlpha), 6);
    return UBitmap::draw(device, source, destination, mode);
}
