#pragma once
// The bitmap whose pixels the program addresses directly: a 40-byte bitmap
// header with a colour table for 1, 4 and 8 bits, and the pixel memory in
// the device-independent layout (rows bottom-up, each padded to 4 bytes;
// 32-bit pixels blue, green, red, alpha, premultiplied). Images read from
// files, streams and resources become one through the graphic file handlers.
//
// Drawing needs 32-bit pixels top-down, so the native bitmap is a second
// buffer kept in step with the memory: whichever of the two was handed out
// last is the current one, and the other is brought up to date when it is
// asked for. A pointer to the pixel memory stays valid, but what it shows is
// current only until the native bitmap is handed out again.

#include <cstdint>
#include <vector>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDibPalette.h"
#include "platform/Resources.h"

class FPath;
class FStream;
class UGraphicMetaInfo;

class UDIBitmap : public UBitmap
{
    CM_DECLARE_CLASS(UDIBitmap, UBitmap)
public:
    static constexpr int32_t kHeaderSize = 40;

    // 1 by 1, no pixels.
    UDIBitmap();
    UDIBitmap(const UPoint& size, int32_t depth, UDibPalette* palette);
    // Always 32 bits deep; takes the source's blend alpha.
    UDIBitmap(const UDIBitmap& source);
    // Read through the handler of the path's type, else the generic one.
    UDIBitmap(FPath* path, int32_t depth);
    // Read through the handler of the type found in the first bytes, else the
    // generic one; the stream stays the caller's.
    UDIBitmap(FStream* stream, int32_t depth);
    // A data resource of the module (null: the GUI's resource module).
    UDIBitmap(int32_t resourceId, platform::ModuleHandle module, int32_t depth);
    ~UDIBitmap() override;
    UDIBitmap& operator=(const UDIBitmap&) = delete;

    // Writes the bitmap through the handler of the stream's file type (the
    // BMP handler when the type has none). Interactive: the handler's
    // options are asked first (a refusal saves nothing) and its error text
    // is shown when the save fails.
    static bool saveToStream(UDIBitmap* bitmap, FStream* stream, bool interactive, UGraphicMetaInfo* metaInfo);
    // Writes the file of the path whole or not at all: a failed save keeps
    // the old file. False for a path whose type no handler claims.
    static bool saveToFile(UDIBitmap* bitmap, FPath* path, bool interactive, UGraphicMetaInfo* metaInfo);

    // ---- UBitmap ----
    platform::Bitmap* getNativeBitmap() override;
    void getBounds(URect& r) override;
    using UBitmap::getBounds;
    int32_t getWidth() override { return size.x; }
    int32_t getHeight() override { return size.y; }
    // The header's bit count; 0 without pixels.
    int32_t getDepth() override;
    void setTransparentColor(const UColor& color) override;
    void clearTransparentColor() override;
    bool hasTransparentColor() override;
    bool createNative() override;
    void fill(const UColor& color) override;
    UBitmap* createPart(const URect& part) override;
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;
    // Keeps the depth (and palette) at the new size.
    bool resize(UPoint newSize) override;

    // ---- Pixel memory ----
    // False without a palette below 16 bits, for a depth the layout does not
    // have, or when the memory cannot be had; the bitmap is then unchanged.
    bool allocate(int32_t depth, UDibPalette* palette);
    bool create(const UPoint& newSize, int32_t depth, UDibPalette* palette);
    bool hasPixels() const { return !bits.empty(); }
    // The pixel memory, current and open for writing; null without pixels.
    uint8_t* getPixels();
    // Memory row `row` (0 = bottom), as getPixels; null outside.
    uint8_t* getMemoryRow(int32_t row);
    // The header and colour table; null without pixels.
    const uint8_t* getBitmapInfo() const { return info.empty() ? nullptr : info.data(); }
    int32_t getRowBytes();
    // Row bytes of the layout: 0 for depths it does not have or sizes out of range.
    static int64_t rowBytesFor(int64_t width, int32_t depth);
    int32_t getPaletteSize();
    // A new palette (the caller releases it); null above 8 bits.
    UDibPalette* getPalette();

    // Hands the picture over as premultiplied 32-bit pixels (for bitmaps
    // that keep no memory of their own) and leaves this one without them;
    // `translucent` when 32 bits deep and some pixel is not opaque.
    bool takePicture(platform::Bitmap& out, bool& translucent);

    int16_t getBlendAlpha() const { return blendAlpha; }
    void setBlendAlpha(int16_t alpha) { blendAlpha = alpha; }

    // ---- Alpha, 32 bits only (other depths are left alone) ----
    void premultiplyAlpha();
    void unpremultiplyAlpha();
    void setAlpha(int32_t alpha);

    // ---- Pixels of 32-bit bitmaps, y from the top ----
    // False outside the bitmap, without pixels or at another depth.
    bool getPixel(const UPoint& point, int32_t& value);
    bool setPixel(const UPoint& point, int32_t value);

    // ---- Turns of a 32-bit source into this 32-bit bitmap ----
    // False (nothing written) when the depths or sizes do not fit.
    bool rotateLeft(UDIBitmap* source);
    bool rotateHalf(UDIBitmap* source);
    bool rotateRight(UDIBitmap* source);
    // Nearest-neighbour turn by the angle (radians, clockwise on the screen)
    // around both centres; destination pixels that no source pixel reaches
    // keep their value. 8, 24 and 32 bits, the source at the same depth.
    bool drawRotated(UDIBitmap* source, float angle);

private:
    void initEmpty(int16_t alpha);
    void loadFrom(FStream* stream, int32_t depth);
    int32_t colorTableEntries() const;
    uint32_t tableColor(uint32_t index) const;
    // Brings the memory up to date; with `forWriting` the native bitmap
    // becomes the out-of-date one.
    bool syncMemory(bool forWriting);
    void memoryToNative();
    void nativeToMemory();
    uint64_t nativeHash() const;

    int16_t blendAlpha = -1;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> info;
    bool nativeOutdated = false; // the memory changed since the native bitmap was made from it
    bool memoryOutdated = false; // the native bitmap was handed out since
    uint64_t handedOutHash = 0;  // of the native bitmap when it matched the memory (palette depths)
};
