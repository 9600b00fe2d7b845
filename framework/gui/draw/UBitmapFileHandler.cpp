/*
 * Reads and writes uncompressed BMP data and registers the handler and its detector for that file
 * type. Loading checks the header fields and, where the stream can tell its length, the promised
 * amount of data before the palette and pixels are allocated, then reads rows straight into the
 * bitmap's memory. Saving builds the whole header and colour table in one buffer, writes it, then
 * writes row by row from the bottom. Both directions convert between the straight colours of files
 * and the premultiplied ones of 32-bit memory. Registration happens through a pre-initializer and
 * takes effect once.
 */
#include "framework/gui/draw/UBitmapFileHandler.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/core/FInitializer.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/draw/UDIBitmap.h"

namespace {

// Values are put together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of the buffer matters.
uint32_t get16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v), put16(b, v >> 16);
}

// A short read counts as failure; a count of 0 or less succeeds without touching the stream.
bool readExact(FStream& stream, void* buffer, int64_t count)
{
    return count <= 0 || stream.read(buffer, count) == count;
}

constexpr const char* kNoSignature = "'BM' signature not found!";
constexpr const char* kBadHeaderSize = "Invalid info header size!";
constexpr const char* kCompressed = "Bitmap decompression not supported!";
constexpr const char* kBadDepth = "Bit depth not supported!";
constexpr const char* kBadSize = "Invalid bitmap size!";
constexpr const char* kBadColorTable = "Invalid color table size!";
constexpr const char* kTruncated = "Bitmap data incomplete!";

} // namespace

const FFileType& UBitmapFileHandler::getFileType()
{
    static FFileType type("Bitmap File", "BMP", "bmp", "bmp", "image/bitmap");
    return type;
}

// Returns false so that load can record the text and leave in one statement.
bool UBitmapFileHandler::fail(const char* text)
{
    errorText.assign(text);
    return false;
}

bool UBitmapFileHandler::load(UDIBitmap* bitmap, FStream* stream, int32_t, int32_t flags, UGraphicMetaInfo* metaInfo)
{
    if (!stream)
        return fail(kNoSignature);
    // What the stream holds from here on, when it can tell.
    const int64_t start = stream->tell();
    const int64_t end = start >= 0 ? stream->seek(0, FStreamer::kSeekEnd) : -1;
    // -1 stands for an unknown length and switches off the size check further down; truncation is
    // then noticed only by the reads themselves.
    const int64_t available = end >= start && start >= 0 ? end - start : -1;
    if (start >= 0)
        stream->seek(start, FStreamer::kSeekSet);

    uint8_t fileHeader[14] = {};
    if (!readExact(*stream, fileHeader, 14) || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        return fail(kNoSignature);
    const uint32_t dataOffset = get32(fileHeader + 10);
    uint8_t header[64] = {};
    if (!readExact(*stream, header, 4))
        return fail(kBadHeaderSize);
    const uint32_t headerSize = get32(header);
    // This check also bounds the next read: the largest accepted size, 64, exactly fills the
    // header buffer.
    if (headerSize != 12 && headerSize != 40 && headerSize != 64)
        return fail(kBadHeaderSize);
    if (!readExact(*stream, header + 4, headerSize - 4))
        return fail(kTruncated);

    int32_t width, height, bitCount, xResolution = 72, yResolution = 72;
    uint32_t colorsUsed = 0;
    // The 12-byte header has 16-bit unsigned sizes and no resolution, compression or colour count,
    // so the defaults above stay; its height can't be negative and its rows are bottom-up.
    if (headerSize == 12) {
        width = int32_t(get16(header + 4));
        height = int32_t(get16(header + 6));
        bitCount = int32_t(get16(header + 10));
    } else {
        width = int32_t(get32(header + 4));
        height = int32_t(get32(header + 8));
        bitCount = int32_t(get16(header + 14));
        if (get32(header + 16) != 0)
            return fail(kCompressed);
        xResolution = int32_t(get32(header + 24));
        yResolution = int32_t(get32(header + 28));
        colorsUsed = get32(header + 32);
    }
    const int64_t rowBytes = UDIBitmap::rowBytesFor(width, bitCount);
    if (rowBytes == 0)
        return fail(kBadDepth);
    // A negative height stores the rows top-down.
    const bool topDown = height < 0;
    // Negating in 64 bits keeps the lowest 32-bit height from overflowing; it becomes 2147483648
    // and is refused by the INT32_MAX test. The pixel count is multiplied in 64 bits for the same
    // reason.
    const int64_t rows = topDown ? -int64_t(height) : int64_t(height);
    if (rows == 0 || rows > INT32_MAX || int64_t(width) * rows > platform::Bitmap::kMaxPixels)
        return fail(kBadSize);

    int64_t entries = 0;
    const int64_t entrySize = headerSize == 12 ? 3 : 4;
    if (bitCount <= 8) {
        // A colour count of 0 means a full table, 256 entries at 8 bits. A smaller count is taken
        // as given, a larger one than the depth can index is refused.
        entries = headerSize == 12 || colorsUsed == 0 ? int64_t(1) << bitCount : int64_t(colorsUsed);
        if (entries > int64_t(1) << bitCount)
            return fail(kBadColorTable);
    }
    // For an 8-bit file with the 40-byte header and a full table this is 14 + 40 + 4 * 256 = 1078.
    // A data offset beyond it leaves a gap to skip; a smaller one is ignored and the pixels are
    // read right after the table.
    const int64_t tableEnd = 14 + int64_t(headerSize) + entrySize * entries;
    const int64_t skip = int64_t(dataOffset) - tableEnd;
    const int64_t dataStart = tableEnd + std::max<int64_t>(skip, 0);
    // Everything the header promises must be there before any memory is taken.
    if (available >= 0 && dataStart + rowBytes * rows > available)
        return fail(kTruncated);

    UDibPalette* palette = nullptr;
    if (bitCount <= 8) {
        palette = new (std::nothrow) UDibPalette(int32_t(entries));
        std::vector<uint8_t> table(size_t(entries * entrySize));
        if (!palette || !readExact(*stream, table.data(), int64_t(table.size()))) {
            if (palette)
                palette->release();
            return fail(kTruncated);
        }
        for (int64_t i = 0; i < entries; ++i) {
            const uint8_t* e = &table[size_t(i * entrySize)];
            // Entries are stored blue, green, red: the bytes 10, 20, 30 (hex) become 0x302010. A
            // fourth byte, where there is one, is ignored.
            palette->setEntry(uint32_t(i), int32_t(e[2]) << 16 | int32_t(e[1]) << 8 | e[0]);
        }
    }
    if (skip > 0 && stream->seek(skip, FStreamer::kSeekCurrent) < 0) {
        if (palette)
            palette->release();
        return fail(kTruncated);
    }

    // The format is recorded before any pixels are read, so a caller asking for meta information
    // only gets it without a bitmap; bitmap may be null in that case.
    if (metaInfo) {
        if (auto* format = new (std::nothrow) UGraphicFormat) {
            format->size = UPoint(width, int32_t(rows));
            format->xResolution = xResolution;
            format->yResolution = yResolution;
            format->depth = bitCount;
            format->colorModel = bitCount < 24 ? UGraphicFormat::kPalette : UGraphicFormat::kRGB;
            FIntIDAttribute::addTo(metaInfo->getList(), UGraphicMetaInfo::kFormatId, format, 1, 0);
        }
    }
    if (flags & kMetaInfoOnly) {
        if (palette)
            palette->release();
        return true;
    }

    bool made = bitmap && bitmap->create(UPoint(width, int32_t(rows)), bitCount, palette);
    // The creation reference is given up whether or not create succeeded, so from here on no exit
    // has to care for the palette.
    if (palette)
        palette->release();
    if (!made)
        return false;
    for (int64_t i = 0; i < rows; ++i) {
        // Memory holds the bottom row first, like a bottom-up file, so such rows go in unchanged.
        // For a top-down file of 10 rows the first one read goes to memory row 9.
        uint8_t* row = bitmap->getMemoryRow(int32_t(topDown ? rows - 1 - i : i));
        if (!row || !readExact(*stream, row, rowBytes))
            return false;
    }
    if (bitCount == 32) {
        // Many writers leave the fourth byte 0: such a picture is opaque.
        const uint8_t* memory = bitmap->getPixels();
        size_t total = size_t(rowBytes * rows);
        bool anyAlpha = false;
        // Starts at 3 and steps by 4 to look at the fourth byte of each pixel, stopping at the
        // first one that is not 0.
        for (size_t i = 3; i < total && !anyAlpha; i += 4)
            anyAlpha = memory[i] != 0;
        if (anyAlpha)
            bitmap->premultiplyAlpha();
        else
            bitmap->setAlpha(255);
    }
    return true;
}

bool UBitmapFileHandler::save(UDIBitmap* bitmap, FStream* stream, UGraphicMetaInfo*)
{
    if (!bitmap || !stream || !bitmap->hasPixels())
        return false;
    const int32_t depth = bitmap->getDepth(), width = bitmap->getWidth(), height = bitmap->getHeight();
    // 32-bit pictures lose their alpha on saving; the other depths keep their bit count.
    const int32_t bitCount = depth == 32 ? 24 : depth;
    const uint32_t rowBytes = uint32_t(UDIBitmap::rowBytesFor(width, bitCount));
    const uint32_t colors = uint32_t(bitmap->getPaletteSize());
    // 54 is the 14-byte file header plus the 40-byte info header; each colour takes 4 bytes, so
    // 256 colours put the pixels at 1078.
    const uint32_t dataOffset = colors * 4 + 54;
    const uint64_t imageBytes = uint64_t(rowBytes) * uint64_t(height);
    // The file size field has 32 bits, so the sum is formed in 64 bits and a larger file is
    // refused before anything is written.
    if (imageBytes + dataOffset > UINT32_MAX)
        return false;

    std::vector<uint8_t> head;
    head.reserve(dataOffset);
    head.push_back('B'), head.push_back('M');
    put32(head, uint32_t(imageBytes) + dataOffset);
    put16(head, 0), put16(head, 0);
    put32(head, dataOffset);
    put32(head, 40);
    // The height is written positive, which marks the rows as bottom-up and matches the order of
    // the loop below.
    put32(head, uint32_t(width)), put32(head, uint32_t(height));
    put16(head, 1), put16(head, uint32_t(bitCount));
    put32(head, 0);
    put32(head, uint32_t(imageBytes));
    put32(head, 0), put32(head, 0);
    put32(head, colors);
    put32(head, 0);
    if (colors > 0) {
        UDibPalette* palette = bitmap->getPalette();
        // The table must hold exactly the number of entries announced in the header and counted in
        // the data offset, so a missing palette is written as black entries.
        for (uint32_t i = 0; i < colors; ++i)
            put32(head, palette ? uint32_t(palette->getEntry(i)) & 0xFFFFFF : 0);
        if (palette)
            palette->release();
    }
    if (stream->write(head.data(), int64_t(head.size())) != int64_t(head.size()))
        return false;

    // Starts zeroed, so any padding after the last 24-bit pixel is written as 0; the conversion
    // loop touches only 3 * width bytes.
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* memory = bitmap->getMemoryRow(r);
        if (!memory)
            return false;
        if (depth == 32) {
            // Files hold straight colours; the memory holds them premultiplied.
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = memory + 4 * x;
                uint32_t a = p[3];
                // Undoes the premultiplication: a stored 64 at alpha 128 gives 64 * 256 / 128 =
                // 128. A stored 128 at alpha 128 would give 256, hence the limit of 255. Alpha 0
                // is passed through, which also avoids dividing by zero.
                for (int c = 0; c < 3; ++c)
                    row[size_t(3 * x + c)] = a == 0 || a == 255 ? p[c] : uint8_t(std::min<uint32_t>(p[c] * 256 / a, 255));
            }
        } else {
            std::copy(memory, memory + rowBytes, row.begin());
        }
        if (stream->write(row.data(), rowBytes) != int64_t(rowBytes))
            return false;
    }
    return true;
}

const FFileType* detectBitmapFile(const uint8_t* data, int32_t count)
{
    // The count is tested before the bytes, so data shorter than two bytes is never read past its
    // end.
    return data && count >= 2 && data[0] == 'B' && data[1] == 'M' ? &UBitmapFileHandler::getFileType() : nullptr;
}

void registerBitmapFileHandler()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // getFileType hands out one shared static object, so the translated description set here is
    // seen by everyone who asks for the type, the detector's callers included.
    auto& type = const_cast<FFileType&>(UBitmapFileHandler::getFileType());
    type.setDescription(translateText("Bitmap File"));
    registerFileType(&type);
    registerFileTypeDetector(&detectBitmapFile);
    if (auto* handler = new (std::nothrow) UBitmapFileHandler)
        UGraphicFileHandler::registerHandler(type, handler);
}

namespace {

bool preInitializeBitmapFileHandler()
{
    registerBitmapFileHandler();
    return true;
}

// Constructing this static object hands the function over for pre-initialization; a direct call to
// registerBitmapFileHandler before or after it does no harm because of the flag there.
FPreInitializer bitmapFileHandlerHook(&preInitializeBitmapFileHandler, "UBitmapFileHandler");

} // namespace
