/*
 * Tests bitmap files from the raw bytes up to the objects that load and cache them. bmp() builds
 * files in memory, over() wraps them in a stream, the handlers decode them into a UDIBitmap, and
 * shown() reads a pixel as drawing would see it, so file layout and visible result are checked
 * against each other. Further tests cover the bitmap's own memory, the handler registry, PNG and
 * JPEG through the imaging library, ImageFile and the access component. Handlers are registered
 * for the whole process, and streams, handlers' results and palettes made with new are reference
 * counted and released by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/PZlibEngine.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FNPath.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/draw/ImageFile.h"
#include "framework/gui/draw/UBitmapAccess.h"
#include "framework/gui/draw/GDIGraphicHandler.h"
#include "framework/gui/draw/UBitmapFileHandler.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UGraphicFileHandler.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/TempHome.h"

namespace imagefiletest {

using Bytes = std::vector<uint8_t>;

// Writes the lowest bytes of v, least significant first, so 54 in four bytes becomes 54, 0, 0, 0.
// There is no bounds check: at + width must lie within the vector.
void put(Bytes& b, size_t at, uint32_t v, int width)
{
    for (int i = 0; i < width; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// A BMP file: the 14-byte file header, an info header of the given size,
// the palette (3-byte entries with the 12-byte header, else 4) and the rows
// as given (already padded).
Bytes bmp(int32_t w, int32_t h, int bits, const std::vector<uint32_t>& palette, const Bytes& rows,
          uint32_t headerSize = 40, uint32_t colorsUsed = 0)
{
    // Also decides the data offset below. With a 40-byte header and 256 entries it is 14 + 40 + 4
    // * 256 = 1078.
    const size_t entrySize = headerSize == 12 ? 3 : 4;
    Bytes f(14 + headerSize, 0);
    f[0] = 'B', f[1] = 'M';
    put(f, 10, uint32_t(14 + headerSize + entrySize * palette.size()), 4);
    put(f, 14, headerSize, 4);
    // The 12-byte header has 16-bit width and height and ends after the bit count, so it has no
    // room for a colour count. With the longer header the casts let a negative height through,
    // which marks rows stored from the top.
    if (headerSize == 12) {
        put(f, 18, uint32_t(w), 2), put(f, 20, uint32_t(h), 2), put(f, 22, 1, 2), put(f, 24, uint32_t(bits), 2);
    } else {
        put(f, 18, uint32_t(w), 4), put(f, 22, uint32_t(h), 4), put(f, 26, 1, 2), put(f, 28, uint32_t(bits), 2);
        put(f, 38, 2835, 4), put(f, 42, 2835, 4), put(f, 46, colorsUsed, 4);
    }
    // Entries are given as 0xRRGGBB and written blue first; four-byte entries get a zero as the
    // last byte.
    for (uint32_t e : palette) {
        f.push_back(uint8_t(e)), f.push_back(uint8_t(e >> 8)), f.push_back(uint8_t(e >> 16));
        if (entrySize == 4)
            f.push_back(0);
    }
    f.insert(f.end(), rows.begin(), rows.end());
    // The total size is filled in last, when palette and rows have been appended.
    put(f, 2, uint32_t(f.size()), 4);
    return f;
}

// A read-only stream over the bytes (they must outlive it).
FMemoryStream* over(Bytes& bytes) { return new FMemoryStream(bytes.data(), int32_t(bytes.size())); }

// Registers before each lookup, so a test does not depend on another having run first. The
// registry keeps the first handler for a type, which makes the repeated call harmless and lets the
// tests share one handler along with its error text.
UBitmapFileHandler* bmpHandler()
{
    registerBitmapFileHandler();
    return static_cast<UBitmapFileHandler*>(UGraphicFileHandler::findHandler(&UBitmapFileHandler::getFileType()));
}

// 0xAARRGGBB of the pixel as drawing sees it (y from the top).
uint32_t shown(UDIBitmap& b, int32_t x, int32_t y) { return b.getNativeBitmap()->at(x, y); }

// A copy, so it stays usable after the stream has been released.
Bytes contentOf(FMemoryStream& s) { return Bytes(s.getData(), s.getData() + s.getSize()); }

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BmpHandler, ReadsEveryDepthAndHeader)
{
    struct Case
    {
        const char* what;
        Bytes file;
        int32_t depth, width, height;
        // Pixels as drawn: x, y from the top, 0xAARRGGBB.
        std::vector<std::array<uint32_t, 3>> pixels;
    };
    // 33 pixels of one bit need 5 bytes, padded to a multiple of 4 this makes 8 bytes a row. The
    // first row in the file is the bottom one.
    Bytes oneBit(8 * 2, 0);
    oneBit[0] = 0x80, oneBit[3] = 0x01; // bottom row: x 0 and x 31 white
    oneBit[8 + 4] = 0x80;               // top row: x 32, the last, white
    // Worked values: in the 4-bit row the high half of 0x12 comes first, giving entries 1, 2 and
    // then 0. The 16-bit value 0x7C00 has its five red bits set and becomes full red. In the
    // 32-bit row red 200 at alpha 128 is stored as about 200 * 128 / 255 = 100, which is 0x64, and
    // a pixel with alpha 0 loses its colour. If no pixel has any alpha, the channel is ignored and
    // the picture is opaque.
    const Case cases[] = {
        {"1 bit, width 33: 8-byte rows", bmp(33, 2, 1, {0x000000, 0xFFFFFF}, oneBit), 1, 33, 2,
         {{0, 1, 0xFFFFFFFF}, {31, 1, 0xFFFFFFFF}, {1, 1, 0xFF000000}, {32, 0, 0xFFFFFFFF}, {0, 0, 0xFF000000}}},
        {"4 bits", bmp(3, 1, 4, {0x000000, 0x112233, 0x445566}, {0x12, 0x00, 0, 0}, 40, 3), 4, 3, 1,
         {{0, 0, 0xFF112233}, {1, 0, 0xFF445566}, {2, 0, 0xFF000000}}},
        {"8 bits", bmp(2, 1, 8, {0x102030, 0x405060}, {1, 0, 0, 0}, 40, 2), 8, 2, 1,
         {{0, 0, 0xFF405060}, {1, 0, 0xFF102030}}},
        {"8 bits, core header: 256 entries of 3 bytes",
         [] {
             // The short header cannot state a colour count, so the file must carry all 256
             // entries; using the last one shows that they were read as three bytes each.
             std::vector<uint32_t> palette(256, 0);
             palette[255] = 0xABCDEF;
             return bmp(1, 1, 8, palette, {255, 0, 0, 0}, 12);
         }(),
         8, 1, 1, {{0, 0, 0xFFABCDEF}}},
        {"16 bits, 5-5-5", bmp(2, 1, 16, {}, {0x00, 0x7C, 0x1F, 0x00}), 16, 2, 1,
         {{0, 0, 0xFFFF0000}, {1, 0, 0xFF0000FF}}},
        {"24 bits, 64-byte header, bottom row first",
         bmp(1, 2, 24, {}, {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}, 64), 24, 1, 2,
         {{0, 1, 0xFF030201}, {0, 0, 0xFF060504}}},
        {"24 bits, top-down reads upright", bmp(1, -2, 24, {}, {0x01, 0x02, 0x03, 0, 0x04, 0x05, 0x06, 0}), 24, 1, 2,
         {{0, 0, 0xFF030201}, {0, 1, 0xFF060504}}},
        {"32 bits premultiplied", bmp(2, 1, 32, {}, {0, 0, 200, 128, 9, 9, 9, 0}), 32, 2, 1,
         {{0, 0, 0x80640000}, {1, 0, 0x00000000}}},
        {"32 bits, all alpha 0: opaque", bmp(1, 1, 32, {}, {1, 2, 3, 0}), 32, 1, 1, {{0, 0, 0xFF030201}}},
    };
    UBitmapFileHandler* handler = bmpHandler();
    ASSERT_NE(handler, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream needs bytes that can be written to and that outlive it, while the table is
        // const.
        Bytes file = c.file;
        FMemoryStream* stream = over(file);
        UDIBitmap bitmap;
        ASSERT_TRUE(handler->load(&bitmap, stream, 0, 0, nullptr));
        EXPECT_EQ(bitmap.getDepth(), c.depth);
        EXPECT_EQ(bitmap.getWidth(), c.width);
        EXPECT_EQ(bitmap.getHeight(), c.height);
        for (auto& p : c.pixels)
            EXPECT_EQ(shown(bitmap, int32_t(p[0]), int32_t(p[1])), p[2]) << p[0] << "," << p[1];
        stream->release();
        // The same through the stream constructor, which finds the type by content.
        stream = over(file);
        // The 32 is a request that BMP files do not follow: the bitmap keeps the depth of the
        // file.
        UDIBitmap detected(stream, 32);
        EXPECT_EQ(detected.getDepth(), c.depth);
        // Looking for the type leaves it on the stream, where it can be read afterwards.
        EXPECT_STREQ(stream->getFileType().getMimeType().text(), "image/bitmap");
        stream->release();
    }
}

TEST(BmpHandler, RefusesDamageBeforeTakingMemory)
{
    UBitmapFileHandler* handler = bmpHandler();
    // Two pixels of three bytes are padded to 8 bytes, so two rows take 16. This file loads; each
    // case below breaks it in one respect.
    const Bytes good = bmp(2, 2, 24, {}, Bytes(16, 7));
    // Patches one field in a copy. The offsets used are 10 for the data offset, 14 for the header
    // size, 18 for the width, 22 for the height, 28 for the bit count and 30 for the compression.
    auto with = [&](size_t at, uint32_t v, int width) {
        Bytes f = good;
        put(f, at, v, width);
        return f;
    };
    struct Case
    {
        const char* what;
        Bytes file;
        const char* text;
    };
    // The texts also fix which check answers: a width of 0 or less is reported as a bad depth, a
    // height of 0 as a bad size. The most negative height has no positive counterpart in 32 bits,
    // and 100000 * 100000 pixels overflow them. In the last case a colour count of 0 at 8 bits
    // means 256 entries, none of which are there.
    const Case cases[] = {
        {"no signature", with(0, 'X', 1), "'BM' signature not found!"},
        {"empty", Bytes(), "'BM' signature not found!"},
        {"108-byte header", with(14, 108, 4), "Invalid info header size!"},
        {"bit fields", with(30, 3, 4), "Bitmap decompression not supported!"},
        {"2 bits", with(28, 2, 2), "Bit depth not supported!"},
        {"width 0", with(18, 0, 4), "Bit depth not supported!"},
        {"negative width", with(18, uint32_t(-5), 4), "Bit depth not supported!"},
        {"height 0", with(22, 0, 4), "Invalid bitmap size!"},
        {"most negative height", with(22, 0x80000000u, 4), "Invalid bitmap size!"},
        {"ten billion pixels",
         [&] {
             Bytes f = with(18, 100000, 4);
             put(f, 22, 100000, 4);
             return f;
         }(),
         "Invalid bitmap size!"},
        {"rows missing", with(22, 10000, 4), "Bitmap data incomplete!"},
        {"data offset past the end", with(10, 0x7FFFFFF0, 4), "Bitmap data incomplete!"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30), "Bitmap data incomplete!"},
        {"more colours than 8 bits have", bmp(1, 1, 8, std::vector<uint32_t>(257, 0), {0, 0, 0, 0}, 40, 257),
         "Invalid color table size!"},
        {"palette cut", bmp(1, 1, 8, {}, {}, 40, 0), "Bitmap data incomplete!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = c.file;
        FMemoryStream* stream = over(file);
        UDIBitmap bitmap;
        EXPECT_FALSE(handler->load(&bitmap, stream, 0, 0, nullptr));
        EXPECT_STREQ(handler->getErrorText(), c.text);
        // A refused file must leave the bitmap without pixels, not with a half-filled picture.
        EXPECT_FALSE(bitmap.hasPixels());
        stream->release();
    }
    // 48 bits pass the header checks but no memory has that layout: the text stays.
    const std::string before = handler->getErrorText();
    // One pixel of 6 bytes, padded to 8, so the row is complete and the depth alone is to blame.
    Bytes deep = bmp(1, 1, 48, {}, Bytes(8, 0));
    FMemoryStream* stream = over(deep);
    UDIBitmap bitmap;
    EXPECT_FALSE(handler->load(&bitmap, stream, 0, 0, nullptr));
    EXPECT_EQ(handler->getErrorText(), before);
    stream->release();
    // A later success leaves the last failure's text.
    Bytes fine = good;
    stream = over(fine);
    // The bitmap that failed to load just before is used again; a failure does not make it
    // unusable.
    EXPECT_TRUE(handler->load(&bitmap, stream, 0, 0, nullptr));
    EXPECT_EQ(handler->getErrorText(), before);
    stream->release();
}

TEST(BmpHandler, MetaInformationOnlyLeavesThePixels)
{
    // Three one-byte pixels are padded to 4, so two rows need 8 bytes.
    Bytes file = bmp(3, 2, 8, {0x1, 0x2}, Bytes(8, 0), 40, 2);
    FMemoryStream* stream = over(file);
    auto* info = new UGraphicMetaInfo;
    UDIBitmap bitmap;
    ASSERT_TRUE(bmpHandler()->load(&bitmap, stream, 0, UGraphicFileHandler::kMetaInfoOnly, info));
    EXPECT_FALSE(bitmap.hasPixels());
    // The width is still that of an empty bitmap and not the file's 3, which is found in the
    // format object.
    EXPECT_EQ(bitmap.getWidth(), 1);
    UGraphicFormat* format = info->getFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->size, UPoint(3, 2));
    // The resolution is passed on as the number in the file, without conversion.
    EXPECT_EQ(format->xResolution, 2835);
    EXPECT_EQ(format->depth, 8);
    EXPECT_EQ(format->colorModel, UGraphicFormat::kPalette);
    info->release();
    stream->release();
}

TEST(BmpHandler, SavesGoldenBytes)
{
    UBitmapFileHandler* handler = bmpHandler();
    // 32 bits: written as 24 with straight colours.
    UDIBitmap wide(UPoint(3, 2), 32, nullptr);
    ASSERT_TRUE(wide.setPixel(UPoint(0, 0), int32_t(0xFF102030)));
    ASSERT_TRUE(wide.setPixel(UPoint(2, 0), int32_t(0x80400000))); // premultiplied red 0x40 at alpha 128
    ASSERT_TRUE(wide.setPixel(UPoint(1, 1), int32_t(0xFFA0B0C0)));
    auto* out = new FMemoryStream;
    ASSERT_TRUE(handler->save(&wide, out, nullptr));
    // The total of 78 is 54 bytes of headers plus two rows of 12, each holding 9 bytes of colour
    // and 3 of padding. Rows run from the bottom up and pixels are blue first, so 0xA0B0C0 is
    // written as C0, B0, A0.
    const Bytes expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                   // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,     // size, width, height, planes, bits
        24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      // image size, resolution, colours
        0, 0, 0, 0xC0, 0xB0, 0xA0, 0, 0, 0, 0, 0, 0,                      // bottom row, padded to 12
        0x30, 0x20, 0x10, 0, 0, 0, 0, 0, 0x80, 0, 0, 0,                   // top row: red 0x40 * 256 / 128
    };
    EXPECT_EQ(contentOf(*out), expected);
    out->release();

    // 8 bits with 256 entries: the data at 1078.
    auto* palette = new UDibPalette(256);
    palette->setEntry(1, 0x123456);
    UDIBitmap indexed(UPoint(2, 1), 8, palette);
    palette->release();
    // Pixel 0 of the only row uses entry 1; the other pixel keeps entry 0.
    indexed.getMemoryRow(0)[0] = 1;
    out = new FMemoryStream;
    ASSERT_TRUE(handler->save(&indexed, out, nullptr));
    Bytes bytes = contentOf(*out);
    ASSERT_EQ(bytes.size(), 1078u + 4);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 1078);
    EXPECT_EQ(bytes[46] | bytes[47] << 8, 256);
    // Entry 1 follows the 54 bytes of headers and one four-byte entry, hence 58. The two pixels at
    // 1078 are padded to 4 bytes.
    EXPECT_EQ(Bytes(bytes.begin() + 58, bytes.begin() + 62), (Bytes{0x56, 0x34, 0x12, 0}));
    EXPECT_EQ(Bytes(bytes.begin() + 1078, bytes.end()), (Bytes{1, 0, 0, 0}));
    out->release();

    // A stream that takes no more than 20 bytes: the save fails.
    uint8_t small[20];
    // A stream over a fixed array cannot grow, so writing the 78 bytes has to fail part way, and
    // save() must pass that on.
    auto* full = new FMemoryStream(small, sizeof small);
    EXPECT_FALSE(handler->save(&wide, full, nullptr));
    full->release();
}

TEST(BmpHandler, SavedFilesReadBackAtEveryDepth)
{
    for (int32_t depth : {1, 4, 8, 16, 24}) {
        SCOPED_TRACE(depth);
        auto* palette = new UDibPalette(depth == 1 ? 2 : 16);
        palette->setEntry(1, 0xFF8000);
        // A palette is handed over only for depths that use one. Releasing it right afterwards is
        // fine because the bitmap still shows its colours.
        UDIBitmap source(UPoint(5, 3), depth, depth < 16 ? palette : nullptr);
        palette->release();
        // Fills whole rows, padding included: 0xA5 alternates one-bit entries, 0x10 alternates
        // entries 1 and 0, and the other depths get values that change with column and row.
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t i = 0; i < source.getRowBytes(); ++i)
                source.getMemoryRow(row)[i] = uint8_t(depth == 1 ? 0xA5 : depth == 4 ? 0x10 : 0x7 * (i + row));
        auto* out = new FMemoryStream;
        ASSERT_TRUE(bmpHandler()->save(&source, out, nullptr));
        // Saving leaves the position at the end, and detection by content has to start at the
        // signature.
        out->rewind();
        UDIBitmap back(out, 0);
        ASSERT_EQ(back.getDepth(), depth);
        // Compares drawn colours, not raw bytes, so the padding of the rows has no influence.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x)
                EXPECT_EQ(shown(back, x, y), shown(source, x, y)) << x << "," << y;
        out->release();
    }
}

// ---- Device-independent bitmaps ----

TEST(DIBitmap, RowBytesAndMemory)
{
    UDIBitmap b(UPoint(33, 1), 32, nullptr);
    // Rows are rounded up to 32 bits: at 4 bits, 33 pixels take 132 bits, so 5 words or 20 bytes;
    // at 24 bits, 792 bits make 25 words or 100 bytes. Depths without a layout, such as 2 and 7,
    // give 0.
    for (auto [depth, bytes] : {std::pair{1, 8}, {4, 20}, {8, 36}, {16, 68}, {24, 100}, {32, 132}, {2, 0}, {7, 0}})
        EXPECT_EQ(UDIBitmap::rowBytesFor(33, depth), bytes) << depth;

    UDIBitmap empty;
    EXPECT_EQ(empty.getDepth(), 0);
    EXPECT_EQ(empty.getRowBytes(), 0);
    EXPECT_FALSE(empty.hasPixels());
    // Asking an empty bitmap for its native form allocates it: from here on it is one pixel wide
    // at 32 bits.
    ASSERT_NE(empty.getNativeBitmap(), nullptr);
    EXPECT_EQ(empty.getDepth(), 32);
    EXPECT_EQ(empty.getWidth(), 1);

    UDIBitmap sized;
    // Eight bits without a colour table are refused and leave no pixels. The same object then
    // accepts 16 bits, which need no table.
    EXPECT_FALSE(sized.create(UPoint(4, 4), 8, nullptr));
    EXPECT_FALSE(sized.hasPixels());
    ASSERT_TRUE(sized.allocate(16, nullptr));
    EXPECT_EQ(sized.getPaletteSize(), 0);
    EXPECT_EQ(sized.getPalette(), nullptr);
    const uint8_t* header = sized.getBitmapInfo();
    EXPECT_EQ(header[32], 0); // colours used
    auto* palette = new UDibPalette(3);
    ASSERT_TRUE(sized.allocate(8, palette));
    // The caller's reference can go at once; the size still reads 3 afterwards.
    palette->release();
    EXPECT_EQ(sized.getPaletteSize(), 3);
    UDIBitmap copy(sized);
    // A copy does not keep the source's depth: it comes out at 32 bits even from 8.
    EXPECT_EQ(copy.getDepth(), 32);
}

TEST(DIBitmap, FillAlphaAndTransparentColor)
{
    UDIBitmap b(UPoint(2, 1), 32, nullptr);
    UColor color;
    // Channels have 16 bits here, and fill() keeps the high byte of each: 0x1234 becomes 0x12. The
    // alpha is set to opaque.
    color.setRGB16(0x1234, 0x5678, 0x9ABC);
    b.fill(color);
    int32_t v = 0;
    ASSERT_TRUE(b.getPixel(UPoint(1, 0), v));
    EXPECT_EQ(uint32_t(v), 0xFF12569Au);

    // Full white is the edge case: scaling 255 by 256 / 255 gives 256, which no longer fits a
    // byte, yet the result must still be 0xFF.
    ASSERT_TRUE(b.setPixel(UPoint(0, 0), int32_t(0xFFFFFFFF)));
    b.premultiplyAlpha();
    b.unpremultiplyAlpha();
    b.getPixel(UPoint(0, 0), v);
    EXPECT_EQ(uint32_t(v), 0xFFFFFFFFu);

    // With blend alpha -1 the colour is only stored.
    UDIBitmap keyed;
    keyed.allocate(32, nullptr);
    keyed.setPixel(UPoint(0, 0), int32_t(0xFF00FF00));
    keyed.setTransparentColor(UColor(0x00FF00));
    keyed.getPixel(UPoint(0, 0), v);
    EXPECT_EQ(uint32_t(v), 0xFF00FF00u);
    // With a blend alpha set, the same call clears matching pixels to 0 altogether, alpha
    // included.
    keyed.setBlendAlpha(255);
    keyed.setTransparentColor(UColor(0x00FF00));
    keyed.getPixel(UPoint(0, 0), v);
    EXPECT_EQ(uint32_t(v), 0u);
    EXPECT_TRUE(keyed.hasTransparentColor());
    // Keyed again, by the same or another colour, the hole stays a hole.
    keyed.setTransparentColor(UColor(0xFFFFFF));
    keyed.getPixel(UPoint(0, 0), v);
    EXPECT_EQ(uint32_t(v), 0u);
}

TEST(DIBitmap, TurnsStayInsideAndRefuseMismatches)
{
    // 3 wide, 2 high; value = 10 * y + x.
    UDIBitmap source(UPoint(3, 2), 32, nullptr);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            source.setPixel(UPoint(x, y), 10 * y + x);
    // Starts from -1, a value that no pixel of the source has, so a read that fails is not
    // mistaken for pixel (0, 0).
    auto at = [](UDIBitmap& b, int32_t x, int32_t y) {
        int32_t v = -1;
        b.getPixel(UPoint(x, y), v);
        return v;
    };
    // Quarter turns exchange width and height, so their targets are 2 by 3; the target must have
    // the right size and depth beforehand, as nothing is resized.
    UDIBitmap left(UPoint(2, 3), 32, nullptr), right(UPoint(2, 3), 32, nullptr), half(UPoint(3, 2), 32, nullptr);
    ASSERT_TRUE(left.rotateLeft(&source));
    ASSERT_TRUE(right.rotateRight(&source));
    ASSERT_TRUE(half.rotateHalf(&source));
    // Pixel (0, 0) goes to column 0, row 3 - 1 - 0 = 2. Turned the other way it goes to column 2 -
    // 1 - 0 = 1, row 0.
    EXPECT_EQ(at(left, 0, 2), 0);  // (0,0) -> column y, row W-1-x
    EXPECT_EQ(at(left, 1, 0), 12); // (2,1)
    EXPECT_EQ(at(right, 1, 0), 0); // (0,0) -> column H-1-y, row x
    EXPECT_EQ(at(right, 0, 2), 12);
    EXPECT_EQ(at(half, 2, 1), 0);
    EXPECT_EQ(at(half, 0, 0), 12);
    // A bitmap turns itself half-way.
    ASSERT_TRUE(half.rotateHalf(&half));
    EXPECT_EQ(at(half, 0, 0), 0);

    // Each target breaks one condition: the first has the wrong size, the second the right size
    // but another depth.
    UDIBitmap wrongSize(UPoint(3, 3), 32, nullptr), wrongDepth(UPoint(2, 3), 24, nullptr);
    EXPECT_FALSE(wrongSize.rotateLeft(&source));
    EXPECT_FALSE(wrongDepth.rotateRight(&source));
    EXPECT_FALSE(wrongSize.rotateHalf(&source));
    EXPECT_FALSE(source.rotateHalf(nullptr));

    int32_t v = 0;
    // Includes the first column and the first row past the end, 3 and 2, where an off-by-one would
    // show.
    for (UPoint outside : {UPoint(-1, 0), UPoint(3, 0), UPoint(0, 2), UPoint(0, -1)}) {
        EXPECT_FALSE(source.getPixel(outside, v));
        EXPECT_FALSE(source.setPixel(outside, 1));
    }
    // Pixel access works at 32 bits; at other depths both calls return false even for a valid
    // position.
    UDIBitmap shallow(UPoint(1, 1), 24, nullptr);
    EXPECT_FALSE(shallow.getPixel(UPoint(0, 0), v));
    EXPECT_FALSE(shallow.setPixel(UPoint(0, 0), 1));

    // Turned by 0, the picture lands centred; the rest keeps its pixels.
    UDIBitmap wide(UPoint(5, 4), 32, nullptr);
    // Marks the background: a pixel that drawRotated() does not touch still reads 7 << 24.
    wide.setAlpha(7);
    // The 3 by 2 source in a 5 by 4 target leaves a margin of (5 - 3) / 2 = 1 and (4 - 2) / 2 = 1,
    // so (0, 0) lands on (1, 1) and (2, 1), with value 12, on (3, 2).
    ASSERT_TRUE(wide.drawRotated(&source, 0.0f));
    EXPECT_EQ(at(wide, 1, 1), 0);
    EXPECT_EQ(at(wide, 3, 2), 12);
    EXPECT_EQ(at(wide, 0, 0), 0); // -0.5 truncates toward zero, onto column 0
    EXPECT_EQ(at(wide, 4, 3), 7 << 24);
    EXPECT_EQ(at(wide, 0, 3), 7 << 24);
    EXPECT_FALSE(wide.drawRotated(&shallow, 0.5f));
}

TEST(DIBitmap, PartsAreClippedAndKeepTheDepth)
{
    UDIBitmap source(UPoint(4, 3), 32, nullptr);
    source.setPixel(UPoint(3, 2), 0x11223344);
    // The rectangle is cut to the bitmap, (2, 1, 4, 3), which leaves 2 by 2 pixels, and source
    // pixel (3, 2) becomes (1, 1). The part belongs to the caller, who releases it.
    UBitmap* part = source.createPart(URect(2, 1, 9, 9));
    ASSERT_NE(part, nullptr);
    auto* dib = static_cast<UDIBitmap*>(part);
    EXPECT_EQ(dib->getWidth(), 2);
    EXPECT_EQ(dib->getHeight(), 2);
    int32_t v = 0;
    ASSERT_TRUE(dib->getPixel(UPoint(1, 1), v));
    EXPECT_EQ(v, 0x11223344);
    part->release();
    EXPECT_EQ(source.createPart(URect(10, 10, 20, 20)), nullptr);
    // This one ends exactly at the origin. The right and bottom edges are exclusive, so nothing is
    // left and the result is null, not an empty bitmap.
    EXPECT_EQ(source.createPart(URect(-5, -5, 0, 0)), nullptr);
}

TEST(DIBitmap, DrawingIntoTheNativeBitmapReachesTheMemory)
{
    // A 24-bit bitmap filled through an offscreen, then saved: the file shows the fill.
    UDIBitmap b(UPoint(2, 2), 24, nullptr);
    {
        // The inner block ends the offscreen before the memory is read.
        UOffscreen offscreen(&b);
        offscreen.setBrush(UBrush(UColor(0x336699)));
        offscreen.fillRect(URect(0, 0, 1, 2));
    }
    const uint8_t* bottom = b.getMemoryRow(0);
    // The first pixel is written blue first, and the fourth byte, the blue of the pixel beside it,
    // is untouched because the rectangle is one column wide.
    EXPECT_EQ((Bytes{bottom[0], bottom[1], bottom[2], bottom[3]}), (Bytes{0x99, 0x66, 0x33, 0}));
    // And memory written directly shows when drawn.
    b.getMemoryRow(1)[3] = 0xFF;
    // Memory row 1 is the top row of the two, and its byte 3 is the blue of pixel 1, so opaque
    // blue appears at (1, 0).
    EXPECT_EQ(shown(b, 1, 0), 0xFF0000FFu);
    // An 8-bit one maps what is drawn to its table.
    auto* palette = new UDibPalette(2);
    palette->setEntry(1, 0xFFFFFF);
    UDIBitmap indexed(UPoint(2, 1), 8, palette);
    palette->release();
    {
        UOffscreen offscreen(&indexed);
        offscreen.setBrush(UBrush(UColor(0xF0F0F0)));
        offscreen.fillRect(URect(1, 0, 2, 1));
    }
    EXPECT_EQ(indexed.getMemoryRow(0)[0], 0);
    EXPECT_EQ(indexed.getMemoryRow(0)[1], 1);
    // The fill colour 0xF0F0F0 is not in the table, so the nearest entry, white, is stored and
    // shown.
    EXPECT_EQ(shown(indexed, 1, 0), 0xFFFFFFFFu);
}

TEST(DIBitmap, BlendAlphaDecidesHowItDraws)
{
    struct Case
    {
        int16_t blendAlpha;
        uint32_t shownOverGrey;
    };
    // Opaque red over grey 0x808080.
    for (const Case& c : {Case{-1, 0xFF0000}, Case{255, 0xFF0000}, Case{128, 0xBF4040}, Case{0, 0x808080}}) {
        SCOPED_TRACE(c.blendAlpha);
        platform::Bitmap canvas(4, 1);
        canvas.fill(0xFF808080);
        platform::DeviceContext dc(&canvas);
        // Without a window the screen draws into the context it was given, and the canvas can be
        // read directly.
        auto* screen = new UScreen(nullptr, &dc);
        UDIBitmap red(UPoint(2, 1), 32, nullptr);
        red.fill(UColor(0xFF0000));
        red.setBlendAlpha(c.blendAlpha);
        // The target covers columns 1 and 2 of 4, so columns 0 and 3 must keep their grey.
        EXPECT_TRUE(red.draw(*screen, URect(0, 0, 2, 1), URect(1, 0, 3, 1), UBitmap::kModePlainCopy));
        // At 128, about half, red becomes 128 + (255 - 128) / 2, roughly 0xBF, and blue 128 / 2 =
        // 0x40. One step of tolerance allows for rounding. A value of -1 draws opaquely, just as
        // 255 does.
        EXPECT_NEAR(int(canvas.at(1, 0) >> 16 & 0xFF), int(c.shownOverGrey >> 16), 1);
        EXPECT_NEAR(int(canvas.at(2, 0) & 0xFF), int(c.shownOverGrey & 0xFF), 1);
        EXPECT_EQ(canvas.at(0, 0) & 0xFFFFFF, 0x808080u);
        EXPECT_EQ(canvas.at(3, 0) & 0xFFFFFF, 0x808080u);
        screen->release();
    }
}

TEST(DIBitmap, ReadsModuleResources)
{
    UDIBitmap png(11, nullptr, 0);
    EXPECT_EQ(png.getDepth(), 32);
    EXPECT_EQ(png.getWidth(), 4);
    // A picture decoded from PNG arrives ready for blending, unlike a fresh bitmap, which has to
    // be given a blend alpha first.
    EXPECT_EQ(png.getBlendAlpha(), 255);
    UDIBitmap bmpResource(12, nullptr, 0);
    EXPECT_EQ(bmpResource.getDepth(), 24);
    EXPECT_EQ(shown(bmpResource, 0, 2), 0xFF204060u);
    UDIBitmap missing(99, nullptr, 0);
    // A constructor cannot return an error, so callers have to ask hasPixels() to learn that a
    // resource was not found.
    EXPECT_FALSE(missing.hasPixels());
}

// ---- Handlers, registry and meta information ----

TEST(GraphicFileHandlers, RegistryFindsByEqualTypes)
{
    UBitmapFileHandler* bmp = bmpHandler();
    startGdiPlusHandlers();
    // A second BMP registration fails and leaves the first.
    EXPECT_FALSE(UGraphicFileHandler::registerHandler(UBitmapFileHandler::getFileType(), new UBitmapFileHandler));
    EXPECT_EQ(UGraphicFileHandler::findHandler(&UBitmapFileHandler::getFileType()), bmp);
    // Another extension, the same MIME type.
    FFileType byMime("x", nullptr, "dib", nullptr, "image/bitmap");
    // The lookup compares types by content and not by address: an equal MIME type is enough.
    EXPECT_EQ(UGraphicFileHandler::findHandler(&byMime), bmp);
    EXPECT_EQ(UGraphicFileHandler::findHandler(nullptr), nullptr);

    struct Case
    {
        const char* extension;
        bool found, canSave;
    };
    for (const Case& c : {Case{"png", true, true}, Case{"jpg", true, true}, Case{"jpeg", false, false}}) {
        FFileType type(nullptr, nullptr, c.extension, c.extension);
        UGraphicFileHandler* h = UGraphicFileHandler::findHandler(&type);
        EXPECT_EQ(h != nullptr, c.found) << c.extension;
        if (h)
            EXPECT_EQ(h->canSave(), c.canSave);
    }
    UGraphicFileHandler* generic = UGraphicFileHandler::findHandler(&UGraphicFileHandler::getGenericImageType());
    ASSERT_NE(generic, nullptr);
    // The handler for generic images can only read, so code that saves has to ask canSave() first.
    EXPECT_FALSE(generic->canSave());
    EXPECT_EQ(generic->getErrorText(), nullptr);
}

TEST(GraphicFileHandlers, MetaInformationCopiesAndColourModels)
{
    auto* info = new UGraphicMetaInfo;
    // The list makes its container on first use. Adding null is reported as success and creates
    // the container, but stores no entry.
    EXPECT_EQ(info->getList().getContainer(), nullptr);
    EXPECT_TRUE(FIntIDAttribute::addTo(info->getList(), 9, nullptr, 1, 0));
    EXPECT_NE(info->getList().getContainer(), nullptr);
    EXPECT_EQ(info->getList().count(), 0);
    UGraphicFormat format;
    format.size = UPoint(7, 8);
    ASSERT_TRUE(UGraphicMetaInfo::setFormat(info, format));
    auto* dropped = new UGraphicFormat;
    FIntIDAttribute::addTo(info->getList(), 0x80000000u, dropped, 1, 2); // not copied
    FIntIDAttribute::addTo(info->getList(), 5, new UGraphicFormat, 1, 0);
    // The keys are sorted as unsigned numbers. Taken as signed, 0x80000000 would be negative and
    // come first instead of last.
    EXPECT_EQ(info->getList().at(2)->getKey(), 0x80000000u); // unsigned order
    auto* copy = static_cast<UGraphicMetaInfo*>(info->clone());
    // Of the three entries the clone has two: the one added with a last argument of 2 is left out.
    EXPECT_EQ(copy->getList().count(), 2);
    EXPECT_EQ(copy->getList().find(0x80000000u), nullptr);
    ASSERT_NE(copy->getFormat(), nullptr);
    // The clone gets a format object of its own, so changing one side does not alter the other.
    EXPECT_NE(copy->getFormat(), info->getFormat());
    EXPECT_EQ(copy->getFormat()->size, UPoint(7, 8));
    // The entry exists but is not of the class asked for, so the result is null.
    EXPECT_EQ(FIntIDAttribute::getObject(info->getList(), 5, "UView"), nullptr);
    copy->release();
    info->release();

    for (auto [model, text] : {std::pair{0, "Monochrome"}, {2, "R G B"}, {6, "Y C C K"}, {7, "(Unknown)"}, {-1, "(Unknown)"}})
        EXPECT_STREQ(UGraphicFormat::getColorModelName(model), text);
}

TEST(GraphicFileHandlers, PngAndJpegRoundTripThroughFiles)
{
    testsupport::TempDir dir;
    UDIBitmap picture(UPoint(4, 2), 32, nullptr);
    for (int32_t x = 0; x < 4; ++x) {
        // The top row holds opaque greys from 0x60 to 0x78 in steps of 8, and the bottom row a
        // half-transparent grey, so both kinds of pixel take the round trip.
        picture.setPixel(UPoint(x, 0), int32_t(0xFF606060u + uint32_t(x) * 0x080808u));
        picture.setPixel(UPoint(x, 1), int32_t(0x80404040u)); // premultiplied grey at alpha 128
    }
    startGdiPlusHandlers();
    struct Case
    {
        const char* name;
        // PNG loses at most a rounding step when colours are divided and multiplied by alpha; JPEG
        // is lossy and needs far more room.
        int32_t tolerance;
        bool keepsAlpha;
    };
    for (const Case& c : {Case{"a.png", 1, true}, Case{"a.jpg", 16, false}}) {
        SCOPED_TRACE(c.name);
        FNPath path((dir.path() + "/" + c.name).c_str(), kPathFile);
        UGraphicFileHandler* handler = UGraphicFileHandler::findHandler(&path.getFileType());
        ASSERT_NE(handler, nullptr);
        FStream* out = FNFileSystem::instance()->createStream(&path, 2, nullptr);
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(handler->save(&picture, out, nullptr));
        // Closed before the file is opened again, so that everything written has reached it.
        FNFileSystem::instance()->closeStream(out);

        UDIBitmap back(&path, 32);
        ASSERT_EQ(back.getDepth(), 32);
        ASSERT_EQ(back.getWidth(), 4);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                uint32_t want = shown(picture, x, y), got = shown(back, x, y);
                // JPEG drops the alpha, and the stored colour is the straight one: 0x40 at alpha
                // 128 becomes 0x80, opaque.
                if (!c.keepsAlpha) // no alpha: the straight colour, opaque
                    want = y == 1 ? 0xFF808080u : want;
                // Goes through blue, green, red and alpha in turn, since a tolerance means nothing
                // on the packed value.
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), c.tolerance) << x << "," << y;
            }
        // At 24 bits the picture arrives at that depth.
        UDIBitmap shallow(&path, 24);
        EXPECT_EQ(shallow.getDepth(), 24);
    }
}

TEST(GraphicFileHandlers, GenericHandlerDecodesByContentAndAfterShutDown)
{
    testsupport::TempDir dir;
    platform::Bitmap pixels(3, 2);
    pixels.fill(0xFF336699);
    Bytes png;
    ASSERT_TRUE(platform::encodePng(pixels, png, false));
    std::string unclaimed = dir.path() + "/picture.dat";
    writeFile(unclaimed, png);
    // The imaging library shut down (the plug-in's last instance ended): it starts again.
    stopGdiPlus();
    FNPath unclaimedPath(unclaimed.c_str(), kPathFile);
    // The extension has no handler of its own, so the content decides. The file is opened while
    // the library is shut down, and a requested depth of 0 gives 32.
    UDIBitmap fromFile(&unclaimedPath, 0);
    EXPECT_EQ(fromFile.getDepth(), 32);
    EXPECT_EQ(shown(fromFile, 2, 1), 0xFF336699u);
    // Shut down again, so that the stream constructor is also shown to restart the library.
    stopGdiPlus();
    FMemoryStream* stream = over(png);
    UDIBitmap fromStream(stream, 24);
    EXPECT_EQ(fromStream.getDepth(), 24);
    stream->release();

    // Only a decoder's first extension is registered: ".jpeg" is read by content.
    Bytes jpeg;
    ASSERT_TRUE(platform::encodeJpeg(pixels, 90, jpeg));
    std::string otherExtension = dir.path() + "/photo.jpeg";
    writeFile(otherExtension, jpeg);
    FNPath jpegPath(otherExtension.c_str(), kPathFile);
    EXPECT_EQ(UGraphicFileHandler::findHandler(&jpegPath.getFileType()), nullptr);
    UDIBitmap photo(&jpegPath, 8);
    // The 8 bits asked for are not delivered: a decoded picture arrives at 32 bits here.
    EXPECT_EQ(photo.getDepth(), 32);
    EXPECT_EQ(photo.getWidth(), 3);

    // BMP data reaching the generic handler goes to the one BMP reader.
    Bytes file = bmp(1, 1, 24, {}, {1, 2, 3, 0});
    stream = over(file);
    UDIBitmap read;
    ASSERT_TRUE(UGraphicFileHandler::findHandler(&UGraphicFileHandler::getGenericImageType())
                    ->load(&read, stream, 0, 0, nullptr));
    EXPECT_EQ(read.getDepth(), 24);
    EXPECT_EQ(shown(read, 0, 0), 0xFF030201u);
    stream->release();

    // A compressed stream is read whole, from its start again after the type was sought.
    registerZlibEngine();
    auto* packed = new FMemoryStream;
    {
        auto* writer = new FCompressionStream(packed, nullptr);
        ASSERT_TRUE(writer->openForWriting(0.5f));
        ASSERT_EQ(writer->write(png.data(), int64_t(png.size())), int64_t(png.size()));
        // Finishing comes before the rewind, because the compressor may hold back data until then.
        ASSERT_TRUE(writer->finishWriting());
        writer->release();
    }
    packed->rewind();
    auto* reader = new FCompressionStream(packed, nullptr);
    // The reader is told the uncompressed size, which the bitmap needs in order to unpack the data
    // completely before decoding.
    ASSERT_TRUE(reader->openForReading(int32_t(png.size())));
    UDIBitmap unpacked(reader, 24);
    EXPECT_EQ(unpacked.getDepth(), 24);
    EXPECT_EQ(shown(unpacked, 0, 0), 0xFF336699u);
    reader->release();
    // Without the uncompressed size there is no copy to decode from.
    packed->rewind();
    reader = new FCompressionStream(packed, nullptr);
    // A size of -1 means unknown; the same data then gives a bitmap without pixels.
    ASSERT_TRUE(reader->openForReading(-1));
    UDIBitmap unsized(reader, 24);
    EXPECT_FALSE(unsized.hasPixels());
    reader->release();
    packed->release();

    // Not an image at all.
    Bytes junk = {'G', 'I', 'F', '8', '9', 'a'};
    stream = over(junk);
    UDIBitmap none(stream, 0);
    EXPECT_FALSE(none.hasPixels());
    stream->release();
}

// Counts what it hands out: the largest piece and the sum.
class CountingStream : public FMemoryStream
{
public:
    using FMemoryStream::FMemoryStream;
    // Passes each read on and records its result. A negative result, meaning failure, is kept out
    // of the sum by the max with 0, so it cannot hide bytes already read.
    int64_t read(void* buffer, int64_t count) override
    {
        const int64_t n = FMemoryStream::read(buffer, count);
        largest = std::max(largest, n);
        total += std::max<int64_t>(n, 0);
        return n;
    }
    int64_t largest = 0;
    int64_t total = 0;
};

// An image inside a larger stream (an archive's entry, say) is decoded as it
// is read, a piece at a time; what follows it is never read.
TEST(GraphicFileHandlers, TheImagingLibraryReadsTheStreamAPieceAtATime)
{
    platform::Bitmap pixels(300, 200);
    // A fixed start value makes the same noise in every run. Noise hardly compresses, which keeps
    // the PNG close to its 300 * 200 * 3 = 180000 raw bytes.
    uint32_t noise = 12345;
    for (int32_t y = 0; y < pixels.height(); ++y)
        for (int32_t x = 0; x < pixels.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            pixels.at(x, y) = 0xFF000000u | (noise >> 8);
        }
    Bytes png, jpeg;
    ASSERT_TRUE(platform::encodePng(pixels, png, false));
    ASSERT_TRUE(platform::encodeJpeg(pixels, 90, jpeg));
    // More than two pieces of 65536 bytes; a small image would pass the limits below even if it
    // were read in one go.
    ASSERT_GT(png.size(), size_t(150000));
    for (const Bytes* image : {&png, &jpeg}) {
        SCOPED_TRACE(image == &png ? "png" : "jpeg");
        // One megabyte of zeros behind the image makes any reading past its end stand out in the
        // total.
        Bytes data(size_t(1) << 20, 0); // the rest of the archive
        data.insert(data.begin(), image->begin(), image->end());
        auto* stream = new CountingStream(data.data(), int32_t(data.size()));
        UDIBitmap bitmap(stream, 32);
        ASSERT_TRUE(bitmap.hasPixels());
        EXPECT_EQ(bitmap.getWidth(), 300);
        EXPECT_EQ(bitmap.getHeight(), 200);
        // Only PNG gives the exact pixel back; for JPEG the size has to do.
        if (image == &png)
            EXPECT_EQ(shown(bitmap, 299, 199), pixels.at(299, 199));
        EXPECT_LE(stream->largest, 65536);
        // The last piece may reach past the end of the image, but by less than one full piece.
        EXPECT_LT(stream->total, int64_t(image->size()) + 65536);
        stream->release();
    }
}

// ---- Image files ----

TEST(ImageFile, LoadsOnceAndKeepsWhatItRead)
{
    testsupport::TempDir dir;
    std::string name = dir.path() + "/picture.bmp";
    // Three pixels take 9 bytes, padded to 12, so two rows need 24.
    writeFile(name, bmp(3, 2, 24, {}, Bytes(24, 0x40)));
    auto* path = new FNPath(name.c_str(), kPathFile);
    auto* file = new ImageFile(path, 0);
    // The test's reference to the path can go as soon as the object is made; the loads below still
    // find the file.
    path->removeReference();

    EXPECT_EQ(file->getWidth(), 0);
    ASSERT_TRUE(file->loadMetaInfo());
    // Meta information alone fills in the format and creates no bitmap.
    EXPECT_EQ(file->getBitmap(), nullptr);
    EXPECT_EQ(file->getFormat()->size, UPoint(3, 2));
    // Kept purely to compare addresses later; it must not be read through after load(), which
    // replaces the format.
    UGraphicFormat* metaFormat = file->getFormat();

    ASSERT_TRUE(file->load());
    EXPECT_EQ(file->getWidth(), 3);
    EXPECT_EQ(file->getBitmap()->getDepth(), 24);
    // Read once: the file gone, the bitmap stays; meta information untouched.
    std::remove(name.c_str());
    UDIBitmap* first = file->getBitmap();
    // Returns true although the file has been removed, so an existing bitmap is enough and the
    // file is not opened again.
    EXPECT_TRUE(file->load());
    EXPECT_EQ(file->getBitmap(), first);
    EXPECT_TRUE(file->loadMetaInfo());
    EXPECT_NE(file->getFormat(), metaFormat); // the load stored its own format
    UGraphicFormat* loaded = file->getFormat();
    EXPECT_TRUE(file->loadMetaInfo());
    EXPECT_EQ(file->getFormat(), loaded);

    // The scaled copy is made once, at the first size asked.
    UDIBitmap* scaled = file->getScaledBitmap(UPoint(100, 50));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->getDepth(), 24);
    EXPECT_EQ(shown(*scaled, 99, 49), 0xFF404040u);
    // A second request with another size gets the first copy; callers cannot rely on the size they
    // ask for.
    EXPECT_EQ(file->getScaledBitmap(UPoint(20, 20)), scaled);
    EXPECT_EQ(scaled->getWidth(), 100);
    // A copy shares it all.
    auto* copy = static_cast<ImageFile*>(file->clone());
    EXPECT_EQ(copy->getBitmap(), first);
    EXPECT_EQ(copy->getScaledBitmap(UPoint(1, 1)), scaled);
    // Replaces the bitmap by a copy at 32 bits and drops the scaled one, so the next request
    // scales afresh at its own size. The clone still shares the old bitmaps, which keeps the
    // comparison of addresses meaningful.
    ASSERT_TRUE(file->setBitmapCopy(first));
    EXPECT_EQ(file->getBitmap()->getDepth(), 32);
    EXPECT_NE(file->getScaledBitmap(UPoint(20, 20)), scaled);
    EXPECT_EQ(file->getScaledBitmap(UPoint(20, 20))->getWidth(), 20);
    // Null is refused.
    EXPECT_FALSE(file->setBitmapCopy(nullptr));
    copy->release();
    file->release();
}

TEST(ImageFile, FailuresLeaveNoBitmapAndTryAgain)
{
    testsupport::TempDir dir;
    // A fresh object: a default format is made and kept.
    auto* blank = static_cast<ImageFile*>(CmClassRegistry::getInstance()->createObject("ImageFile"));
    ASSERT_NE(blank, nullptr);
    UGraphicFormat* format = blank->getFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->size, UPoint(0, 0));
    EXPECT_EQ(format->depth, 24);
    EXPECT_EQ(format->xResolution, 72);
    // Asking again returns the same object, so the default format is not made anew each time.
    EXPECT_EQ(blank->getFormat(), format);
    // Without a path there is nothing to load, and no file type either.
    EXPECT_FALSE(blank->load());
    EXPECT_EQ(blank->getFileType(), nullptr);
    blank->release();

    // No handler for the type: nothing is opened.
    std::string unknown = dir.path() + "/notes.txt";
    writeFile(unknown, Bytes{'n', 'o', 't', 'e', 's'});
    FNPath text(unknown.c_str(), kPathFile);
    ImageFile noHandler(&text, 0);
    UGraphicFileHandler* handler = nullptr;
    FStream* stream = nullptr;
    // On failure both outputs stay null, so the caller has nothing to close.
    EXPECT_FALSE(noHandler.openStream(kOpenReadShared, handler, stream));
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(stream, nullptr);
    EXPECT_FALSE(noHandler.load());

    // A damaged file: no bitmap; once mended, the next load reads it.
    std::string name = dir.path() + "/broken.bmp";
    // The signature is right, so the BMP handler is chosen, and the load fails only later, in the
    // header.
    writeFile(name, Bytes{'B', 'M', 0});
    FNPath broken(name.c_str(), kPathFile);
    ImageFile damaged(&broken, 0);
    EXPECT_FALSE(damaged.load());
    EXPECT_EQ(damaged.getBitmap(), nullptr);
    writeFile(name, bmp(2, 1, 24, {}, Bytes(8, 1)));
    // The failure is not remembered: the same object reads the mended file on the next call.
    EXPECT_TRUE(damaged.load());
    EXPECT_EQ(damaged.getHeight(), 1);
}

// ---- Bitmap access component ----

TEST(BitmapAccess, LoadsFilesAndHandsOutRows)
{
    // Runs before the class is requested by its id.
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IBitmapAccess::kClassId2);
    ASSERT_NE(made, nullptr);
    IBitmapAccess* access = nullptr;
    // queryInterface adds a reference of its own, so made can be released while access stays
    // valid.
    ASSERT_EQ(made->queryInterface(IBitmapAccess::kIID, reinterpret_cast<void**>(&access)), kResultOk);
    made->release();
    // Starts out pointing at itself, not null, so the check below proves that a refused query
    // clears the output.
    void* other = &other;
    EXPECT_EQ(access->queryInterface(IPath::kIID, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(access->reserved(), kNotImplemented);

    BitmapAccessInfo info;
    // A pattern other than zero shows which bytes getInfo() really writes; with no picture loaded,
    // the first 40 must become 0.
    std::memset(&info, 0xAA, sizeof info);
    EXPECT_EQ(access->getInfo(&info), kResultOk);
    EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(&info), reinterpret_cast<uint8_t*>(&info) + 40), Bytes(40, 0));
    UDIBitmap* held = nullptr;
    // Having no bitmap is reported as kResultFalse and not as an invalid argument, which is kept
    // for null pointers.
    EXPECT_EQ(access->getBitmap(&held), kResultFalse);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(access->getRowAddress(0), nullptr);
    EXPECT_EQ(access->loadFile(nullptr, 0), kInvalidArgument);
    EXPECT_EQ(access->getInfo(nullptr), kInvalidArgument);

    testsupport::TempDir dir;
    std::string name = dir.path() + "/rows.bmp";
    // Each row is 6 bytes of pixels and 2 of padding, filled with its own number, so the value
    // read tells which row it is; 1 is the bottom row.
    writeFile(name, bmp(2, 3, 24, {}, {1, 1, 1, 1, 1, 1, 0, 0, /**/ 2, 2, 2, 2, 2, 2, 0, 0, /**/ 3, 3, 3, 3, 3, 3, 0, 0}));
    FNPath path(name.c_str(), kPathFile);
    IPath* face = nullptr;
    ASSERT_EQ(path.queryInterface(IPath::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_EQ(access->loadFile(face, 0), kResultOk);
    std::memset(&info, 0xAA, sizeof info);
    ASSERT_EQ(access->getInfo(&info), kResultOk);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.depth, 24);
    EXPECT_EQ(info.rowBytes, 8);
    EXPECT_NE(info.nativeBitmap, 0u);
    EXPECT_EQ(info.notWritten1[0], 0xAA);
    EXPECT_EQ(info.notWritten2[3], 0xAA);
    auto* memory = reinterpret_cast<uint8_t*>(uintptr_t(info.pixels));
    // Rows are numbered from the top while memory starts at the bottom, so row 0 of 3 lies at (3 -
    // 1 - 0) * 8 = 16.
    EXPECT_EQ(access->getRowAddress(0), memory + 16); // the top row lies last
    EXPECT_EQ(access->getRowAddress(0)[0], 3);
    EXPECT_EQ(access->getRowAddress(2)[0], 1);
    EXPECT_EQ(access->getRowAddress(3), nullptr);
    EXPECT_EQ(access->getRowAddress(-1), nullptr);
    // Written through the row, shown when drawn.
    access->getRowAddress(0)[2] = 0xFF;
    ASSERT_EQ(access->getBitmap(&held), kResultOk);
    // The byte written at index 2 is the red of the first pixel; blue and green keep their 3.
    EXPECT_EQ(shown(*held, 0, 0), 0xFFFF0303u);

    // A failing load keeps the first picture; so does a path longer than the buffer.
    FNPath missing((dir.path() + "/missing.bmp").c_str(), kPathFile);
    IPath* missingFace = nullptr;
    missing.queryInterface(IPath::kIID, reinterpret_cast<void**>(&missingFace));
    EXPECT_EQ(access->loadFile(missingFace, 0), kResultFalse);
    // Builds a path of more than 1200 characters from parts of at most 200, so it is the total
    // length that is too much.
    std::string longName = dir.path() + "/" + std::string(200, 'a');
    for (int i = 0; i < 5; ++i)
        longName += "/" + std::string(200, 'b');
    FNPath longPath((longName + "/x.bmp").c_str(), kPathFile);
    IPath* longFace = nullptr;
    longPath.queryInterface(IPath::kIID, reinterpret_cast<void**>(&longFace));
    EXPECT_EQ(access->loadFile(longFace, 0), kResultFalse);
    UDIBitmap* still = nullptr;
    ASSERT_EQ(access->getBitmap(&still), kResultOk);
    // Both failed loads left the very same object in place. Each successful getBitmap() added a
    // reference, so still and held are both released although they are equal.
    EXPECT_EQ(still, held);
    still->release();
    held->release();
    longFace->release();
    missingFace->release();
    face->release();
    access->release();
}

} // namespace imagefiletest
