/*
 * Draws small bitmaps onto a grey in-memory canvas and compares the resulting pixels with values
 * worked out by hand. Pictures come from resources, files, encoder output or rowBitmap; a draw or
 * copy call then moves them onto a Canvas or into another bitmap, where single pixels and rows are
 * read back. Pixels just outside the destination are often read too, so a draw that spills over
 * fails as well. The choice of drawing path and the two hooks are static on UBitmap and outlive a
 * test, so tests that change them must put them back before they end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapResource.h"
#include "framework/gui/draw/UScreen.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace bitmaptest {

namespace {

// Every channel is 128, which is the background figure in the hand-computed blends below; another
// grey would change all those expected values.
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kRed = 0xFF0000, kMagenta = 0xFF00FF, kWhite = 0xFFFFFF, kBlue = 0x0000FF;

// A grey backing store with a device over it.
struct Canvas
{
    // Member order matters: dc takes the address of pixels and screen takes the address of dc, so
    // each must be constructed after the one it points to.
    platform::Bitmap pixels{16, 8};
    platform::DeviceContext dc{&pixels};
    UScreen* screen = new UScreen(nullptr, &dc);
    Canvas() { pixels.fill(0xFF000000u | kGrey); }
    // Runs before the members are destroyed, so the screen is released while its device and pixels
    // still exist.
    ~Canvas() { screen->release(); }
    // Drops the top byte, so results compare with plain 0xRRGGBB constants whatever a draw leaves
    // in the alpha byte.
    uint32_t at(int32_t x, int32_t y) const { return pixels.at(x, y) & 0xFFFFFF; }
    // Reads count pixels rightwards from x = from. There is no range check here, so from + count
    // has to stay within the 16 columns.
    std::vector<uint32_t> row(int32_t y, int32_t from, int32_t count) const
    {
        std::vector<uint32_t> out;
        for (int32_t x = from; x < from + count; ++x)
            out.push_back(at(x, y));
        return out;
    }
};

// A bitmap of one row of opaque colours (0xRRGGBB).
UBitmap* rowBitmap(const std::vector<uint32_t>& colors, bool withAlpha = false)
{
    // One column per colour, one row high: four colours give a 4 x 1 picture.
    platform::Bitmap p(int32_t(colors.size()), 1);
    for (size_t i = 0; i < colors.size(); ++i)
        p.at(int32_t(i), 0) = 0xFF000000u | colors[i];
    // The pixels are moved into the new bitmap, and the caller has to release() it.
    return new UBitmap(std::move(p), withAlpha);
}

// The fixture pictures' pixels, as the tests draw them.
const uint32_t kTile[3][4] = {
    {0xFF0000, 0x00FF00, 0x0000FF, 0xFF00FF},
    {0xFFFFFF, 0x000000, 0x808080, 0x102030},
    {0x204060, 0x405060, 0x00FFFF, 0xFFFF00},
};

// A file that can't be opened gives an empty vector rather than an error, so callers that index
// into the result depend on the fixture being there.
std::vector<uint8_t> readFixture(const char* name)
{
    std::ifstream in(testsupport::sourcePath(name), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The stream closes when the function returns, so the file is
// complete before a test loads it; an empty vector leaves a file of zero bytes.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Lowest byte first, the order BMP headers use: 8000 is 0x1F40 and is stored as 40 1F 00 00. The
// vector must already hold at + 4 bytes.
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// Highest byte first, the order PNG uses: 30000 is 0x7530 and is stored as 00 00 75 30. The vector
// must already hold at + 4 bytes.
void putBe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(Bitmap, LoadsFromResourcesAndFilesAndDrawsPixelExact)
{
    testsupport::TempDir dir;
    std::string pngCopy = dir.path() + "/tile.png";
    writeFile(pngCopy, readFixture("tests/fixtures/bitmaps/tile.png"));
    std::string bmpPath = testsupport::sourcePath("tests/fixtures/bitmaps/tile.bmp");

    struct Case
    {
        // Shown by SCOPED_TRACE, so a failure inside the shared loop names its case.
        const char* what;
        UBitmap* bitmap;
        int32_t depth;
        // The fixture's (0, 2) is 0x204060. With alpha 128 each channel is about halved when
        // premultiplied, giving 0x102030; the 24-bit BMP has no alpha and keeps the full colour.
        uint32_t translucentPixel; // what a plain copy leaves of pixel (0, 2)
    };
    const Case cases[] = {
        {"resource by id (PNG)", new UBitmapResource(7), 32, 0x102030}, // premultiplied by alpha 128
        {"resource by name (BMP)", new UBitmapResource("tile"), 24, 0x204060},
        {"PNG file", new UBitmapFile(FNPath(pngCopy.c_str(), kPathFile)), 32, 0x102030},
        {"BMP file", new UBitmapFile(FNPath(bmpPath.c_str(), kPathFile)), 24, 0x204060},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bitmap->getWidth(), 4);
        EXPECT_EQ(c.bitmap->getHeight(), 3);
        EXPECT_EQ(c.bitmap->getDepth(), c.depth);
        EXPECT_EQ(c.bitmap->getBounds(), URect(0, 0, 4, 3));
        Canvas canvas;
        // Same size on both sides, so picture pixel (x, y) must land on canvas pixel (2 + x, 1 +
        // y) with no scaling.
        EXPECT_TRUE(c.bitmap->draw(*canvas.screen, URect(0, 0, 4, 3), URect(2, 1, 6, 4), UBitmap::kModePlainCopy));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x)
                EXPECT_EQ(canvas.at(2 + x, 1 + y), x == 0 && y == 2 ? c.translucentPixel : kTile[y][x]) << x << "," << y;
        // Left, right and bottom neighbours of the drawn area. Columns 2 to 5 and rows 1 to 3 are
        // covered, so the right and bottom edges of a URect are exclusive.
        EXPECT_EQ(canvas.at(1, 1), kGrey);
        EXPECT_EQ(canvas.at(6, 1), kGrey);
        EXPECT_EQ(canvas.at(2, 4), kGrey);
        c.bitmap->release();
    }
}

TEST(Bitmap, JpegFileLoadsWithItsSize)
{
    testsupport::TempDir dir;
    platform::Bitmap picture(9, 5);
    picture.fill(0xFF3366CC);
    std::vector<uint8_t> jpeg;
    // ASSERT rather than EXPECT: without encoded bytes the checks below would say nothing about
    // loading.
    ASSERT_TRUE(platform::encodeJpeg(picture, 90, jpeg));
    std::string path = dir.path() + "/photo.jpg";
    writeFile(path, jpeg);
    UBitmapFile bitmap(FNPath(path.c_str(), kPathFile));
    // Just size and depth are compared, since JPEG is lossy and exact pixel values can't be relied
    // on.
    EXPECT_EQ(bitmap.getWidth(), 9);
    EXPECT_EQ(bitmap.getHeight(), 5);
    EXPECT_EQ(bitmap.getDepth(), 24);
}

// The CRC-32 that PNG chunks carry, computed one bit at a time without a table.
uint32_t crc32Of(const uint8_t* data, size_t size)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the constant is
        // mixed in exactly when a 1 bit is shifted out.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The tile PNG with a false size in its header. Width and height sit at bytes 16 and 20, after the
// 8-byte signature and the chunk's length and type.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> b = readFixture("tests/fixtures/bitmaps/tile.png");
    putBe32(b, 16, width);
    putBe32(b, 20, height);
    // The checksum covers the 4 type bytes and 13 data bytes from offset 12, and is stored right
    // behind them at 29. Left stale, it would let a decoder refuse the file for its checksum and
    // never look at the size.
    putBe32(b, 29, crc32Of(b.data() + 12, 17)); // the header chunk stays well-formed
    return b;
}

// The tile BMP with a false size at bytes 18 and 22. BMP headers have no checksum, so nothing else
// needs patching. A negative value keeps its bits through the cast: -4 is stored as FC FF FF FF.
std::vector<uint8_t> bmpClaiming(int32_t width, int32_t height)
{
    std::vector<uint8_t> b = readFixture("tests/fixtures/bitmaps/tile.bmp");
    putLe32(b, 18, uint32_t(width));
    putLe32(b, 22, uint32_t(height));
    return b;
}

TEST(Bitmap, DamagedTruncatedAndHugeImagesAreRefused)
{
    testsupport::TempDir dir;
    std::vector<uint8_t> png = readFixture("tests/fixtures/bitmaps/tile.png");
    std::vector<uint8_t> bmp = readFixture("tests/fixtures/bitmaps/tile.bmp");
    // These sizes are needed by the table below, which cuts at begin() + 50 and begin() + 60 and
    // patches header bytes. A BMP of 90 bytes is 54 of headers plus 3 rows of 12, so cutting at 60
    // leaves two of the twelve pixels.
    ASSERT_GT(png.size(), 60u);
    ASSERT_EQ(bmp.size(), 90u);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // False leaves the path without a file, which differs from the empty file of the next
        // case.
        bool write;
    };
    // The claimed sizes fail in different ways: 30000 x 30000 would need 3.6 GB at 4 bytes a
    // pixel, 100000 x 100000 has more pixels than 32 bits can count, and 8000 x 8000 needs
    // 192,000,000 bytes at 24 bits where 36 are present.
    const Case cases[] = {
        {"missing file", {}, false},
        {"empty file", {}, true},
        {"text", {'h', 'e', 'l', 'l', 'o'}, true},
        {"PNG cut inside its data", std::vector<uint8_t>(png.begin(), png.begin() + 50), true},
        {"PNG claiming 30000 x 30000", pngClaiming(30000, 30000), true},
        {"PNG with a zero width", pngClaiming(0, 3), true},
        {"BMP cut inside its pixels", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60), true},
        {"BMP claiming 100000 x 100000", bmpClaiming(100000, 100000), true},
        {"BMP claiming 8000 x 8000 with 36 pixel bytes", bmpClaiming(8000, 8000), true},
        {"BMP with a negative width", bmpClaiming(-4, 3), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives each case its own path, so no case can pick up a file written
        // by another.
        std::string path = dir.path() + "/image" + std::to_string(n++);
        if (c.write)
            writeFile(path, c.bytes);
        UBitmapFile bitmap(FNPath(path.c_str(), kPathFile));
        // A refused image must leave the bitmap wholly empty: no native pixels and zero for width,
        // height and depth.
        EXPECT_EQ(bitmap.getNativeBitmap(), nullptr);
        EXPECT_EQ(bitmap.getWidth(), 0);
        EXPECT_EQ(bitmap.getHeight(), 0);
        EXPECT_EQ(bitmap.getDepth(), 0);
        // Loading the same path again on the existing object must fail too, and a part of an empty
        // bitmap is null rather than an empty bitmap.
        EXPECT_FALSE(bitmap.load(FNPath(path.c_str(), kPathFile)));
        EXPECT_EQ(bitmap.createPart(URect(0, 0, 1, 1)), nullptr);
    }
    // A folder is no image either, and reading it must not hang or throw.
    UBitmapFile folder(FNPath(dir.path().c_str(), kPathFile));
    EXPECT_EQ(folder.getWidth(), 0);
}

TEST(Bitmap, WithoutPixelsDrawsAnOutlineAndReportsNothing)
{
    UBitmapResource missing(99), notAnImage(9);
    // 2^20 by 2^20 is 2^40 pixels, so creation is refused and the object exists without pixels.
    UBitmap tooLarge(1 << 20, 1 << 20);
    // The casts give the list a single element type; without them the differing pointer types
    // would stop the loop from compiling.
    for (UBitmap* b : {static_cast<UBitmap*>(&missing), static_cast<UBitmap*>(&notAnImage), &tooLarge}) {
        EXPECT_EQ(b->getWidth(), 0);
        EXPECT_EQ(b->getBounds(), URect());
        Canvas canvas;
        // Drawing without pixels still returns true. The destination spans columns 1 to 4 and rows
        // 1 to 3, so (4, 3) is the outline's last corner and (2, 2) lies inside it.
        EXPECT_TRUE(b->draw(*canvas.screen, URect(0, 0, 4, 3), URect(1, 1, 5, 4), UBitmap::kModePlainCopy));
        EXPECT_EQ(canvas.at(1, 1), 0u);     // the outline in black
        EXPECT_EQ(canvas.at(4, 3), 0u);     // its last pixel
        EXPECT_EQ(canvas.at(2, 2), kGrey);  // nothing inside
    }
    // The attempt stays recorded even though it produced no pixels.
    EXPECT_TRUE(missing.wasLoadTried());
    EXPECT_FALSE(tooLarge.createNative());
    EXPECT_FALSE(tooLarge.resize(UPoint(2, 2)));
    UBitmap small(2, 2);
    EXPECT_FALSE(small.resize(UPoint(1 << 20, 1 << 20))); // refused: the old pixels stay
    EXPECT_EQ(small.getWidth(), 2);
    // The target has pixels here, but the source has none, and that alone makes the copy fail.
    EXPECT_FALSE(small.copyFrom(&tooLarge, URect(0, 0, 2, 2), URect(0, 0, 2, 2), 4));
}

// cutToPicture trims a source rectangle to the picture and moves the destination edges by the same
// amounts, so the copy keeps its scale. It returns false when nothing is left.
TEST(Bitmap, ACopyIsCutToThePicture)
{
    UBitmap b(20, 10);
    struct Case
    {
        URect source, destination;
        bool left;
        // Not looked at when left is false, so the last case leaves them empty.
        URect cutSource, cutDestination;
    };
    // In the second case 25 is cut to 20 and 16 to 10, leaving 5 x 4 on both sides. In the third,
    // the source starts 4 left of and 2 above the picture, so the destination's corner moves from
    // (10, 10) to (14, 12).
    const Case cases[] = {
        {{0, 0, 20, 10}, {5, 5, 25, 15}, true, {0, 0, 20, 10}, {5, 5, 25, 15}},
        // Past the right and bottom edges: the destination loses the same part.
        {{15, 6, 25, 16}, {0, 0, 10, 10}, true, {15, 6, 20, 10}, {0, 0, 5, 4}},
        // Before the left and top edges: the destination starts later.
        {{-4, -2, 6, 8}, {10, 10, 20, 20}, true, {0, 0, 6, 8}, {14, 12, 20, 20}},
        {{30, 0, 40, 10}, {0, 0, 10, 10}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // Both rectangles are changed in place, so each case works on copies of the table's
        // values.
        URect source = c.source, destination = c.destination;
        EXPECT_EQ(b.cutToPicture(source, destination), c.left) << c.source.left;
        if (!c.left)
            continue;
        EXPECT_EQ(source, c.cutSource) << c.source.left;
        EXPECT_EQ(destination, c.cutDestination) << c.source.left;
    }
    UBitmap empty;
    URect source(0, 0, 1, 1), destination(0, 0, 1, 1);
    EXPECT_FALSE(empty.cutToPicture(source, destination));
}

TEST(Bitmap, TransparentAndPlainCopiesByModeAndKey)
{
    struct Case
    {
        const char* what;
        int16_t mode;
        // Gives the bitmap magenta as its own transparent colour. Without it, mode 3 falls back to
        // the default key, which the expected rows show to be white, and mode 4 copies everything.
        bool magentaKey;
        // False sends transparent draws through a mask; the outcome must match the direct path
        // pixel for pixel.
        bool transparentBlt;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"plain copy is opaque", 4, false, true, {kRed, kMagenta, kWhite, kBlue}},
        {"mode 3 keys on the default colour", 3, false, true, {kRed, kMagenta, kGrey, kBlue}},
        {"a transparent colour makes mode 4 transparent", 4, true, true, {kRed, kGrey, kWhite, kBlue}},
        {"mode 3 prefers the bitmap's colour", 3, true, true, {kRed, kGrey, kWhite, kBlue}},
        {"through the mask", 4, true, false, {kRed, kGrey, kWhite, kBlue}},
        {"through the mask, default colour", 3, false, false, {kRed, kMagenta, kGrey, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the draw, which picks its path by this setting.
        UBitmap::setImageLibrary(true, c.transparentBlt);
        UBitmap* b = rowBitmap({kRed, kMagenta, kWhite, kBlue});
        if (c.magentaKey)
            b->setTransparentColor(UColor(kMagenta));
        Canvas canvas;
        EXPECT_TRUE(b->draw(*canvas.screen, URect(0, 0, 4, 1), URect(3, 2, 7, 3), c.mode));
        EXPECT_EQ(canvas.row(2, 3, 4), c.expected);
        EXPECT_EQ(canvas.row(2, 2, 1)[0], kGrey);
        EXPECT_EQ(canvas.row(2, 7, 1)[0], kGrey);
        // A mask is built as a by-product of drawing on the mask path, and the direct path leaves
        // none behind.
        EXPECT_EQ(b->hasMask(), !c.transparentBlt);
        // The bitmap's own pixels are as they were, mask or not.
        EXPECT_EQ(b->getNativeBitmap()->at(1, 0) & 0xFFFFFF, kMagenta);
        b->release();
    }
    // The last cases switched the direct path off; the tests that follow expect it on.
    UBitmap::setImageLibrary(true, true);
}

TEST(Bitmap, DefaultKeyComesFromTheHook)
{
    // The hook writes the colour and returns true. Magenta then drops out and white is drawn, the
    // reverse of what the built-in default does in mode 3.
    UBitmap::defaultTransparentColorHook = [](UColor& out) {
        out = UColor(kMagenta);
        return true;
    };
    UBitmap* b = rowBitmap({kRed, kMagenta, kWhite});
    Canvas canvas;
    b->draw(*canvas.screen, URect(0, 0, 3, 1), URect(0, 0, 3, 1), UBitmap::kModeTransparent);
    EXPECT_EQ(canvas.row(0, 0, 3), (std::vector<uint32_t>{kRed, kGrey, kWhite}));
    // Left set, it would change the default key for later tests, such as the mode 8 cases that key
    // on white.
    UBitmap::defaultTransparentColorHook = nullptr;
    b->release();
}

TEST(Bitmap, TransparentBltStretchesTheMaskNeverDoesAndAnOldMaskStays)
{
    UBitmap* b = rowBitmap({kRed, kMagenta, kWhite, kBlue});
    b->setTransparentColor(UColor(kMagenta));
    Canvas stretched;
    // Four pixels into eight columns: each source pixel, including the transparent one, covers two
    // columns.
    b->draw(*stretched.screen, URect(0, 0, 4, 1), URect(0, 0, 8, 1), 4);
    EXPECT_EQ(stretched.row(0, 0, 8),
              (std::vector<uint32_t>{kRed, kRed, kGrey, kGrey, kWhite, kWhite, kBlue, kBlue}));

    // Once a mask exists the draw goes through it even though the direct path is enabled. The same
    // 8-wide destination then gets its pixels unscaled, one column each.
    b->updateMask(b, UColor(kMagenta));
    Canvas masked;
    b->draw(*masked.screen, URect(0, 0, 4, 1), URect(0, 0, 8, 1), 4);
    EXPECT_EQ(masked.row(0, 0, 4), (std::vector<uint32_t>{kRed, kGrey, kWhite, kBlue}));

    // Another colour leaves the mask of the old one in charge...
    b->setTransparentColor(UColor(kWhite));
    Canvas old;
    b->draw(*old.screen, URect(0, 0, 4, 1), URect(0, 0, 4, 1), 4);
    EXPECT_EQ(old.row(0, 0, 4), (std::vector<uint32_t>{kRed, kGrey, kWhite, kBlue}));
    // ...until the mask is rebuilt.
    b->updateMask(b, UColor(kWhite));
    Canvas rebuilt;
    b->draw(*rebuilt.screen, URect(0, 0, 4, 1), URect(0, 0, 4, 1), 4);
    EXPECT_EQ(rebuilt.row(0, 0, 4), (std::vector<uint32_t>{kRed, kMagenta, kGrey, kBlue}));
    // Removes the mask along with the colour, so later draws can't go on using a stale mask.
    b->clearTransparentColor();
    EXPECT_FALSE(b->hasMask());
    EXPECT_FALSE(b->hasTransparentColor());
    b->release();
}

TEST(Bitmap, BlendingAgainstHandComputedPixels)
{
    struct Case
    {
        const char* what;
        // Chooses between the library blend and the software blend, which round differently: for
        // the same red at alpha 128 they give 0xC04040 and 0xBF3F3F.
        bool alphaBlend;
        bool perPixel;
        uint8_t alpha;
        uint32_t source; // 0xAARRGGBB, straight: a bitmap with alpha premultiplies it
        uint32_t expected;
    };
    // First case: red is (255 * 128 + 127) / 255 = 128, the background (128 * 127 + 127) / 255 =
    // 64, together 192 or 0xC0. With its own alpha, 0x204060 premultiplies to 0x102030, and adding
    // 0x40 to each channel gives 0x506070.
    const Case cases[] = {
        // (c * a + 127) / 255 of the source plus the same of the background with 255 - a.
        {"constant alpha", true, false, 128, 0xFFFF0000, 0xC04040},
        {"alpha 255 copies", true, false, 255, 0xFF102030, 0x102030},
        {"alpha 0 draws nothing", true, false, 0, 0xFFFF0000, kGrey},
        {"own alpha of a 32-bit bitmap", true, true, 255, 0x80204060, 0x506070},
        {"24 bits ignore the alpha byte", true, false, 255, 0x80102030, 0x102030},
        // The software blend: (b * (255 - a) + s * a) >> 8.
        {"software, constant alpha", false, false, 128, 0xFFFF0000, 0xBF3F3F},
        {"software, alpha 0 draws nothing", false, false, 0, 0xFFFF0000, kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UBitmap::setImageLibrary(c.alphaBlend, true);
        platform::Bitmap p(2, 2);
        p.fill(c.source);
        UBitmap b(std::move(p), c.perPixel);
        Canvas canvas;
        EXPECT_TRUE(b.drawBlended(*canvas.screen, URect(0, 0, 2, 2), URect(4, 4, 6, 6), c.alpha, 4));
        // Opposite corners of the 2 x 2 destination, then the first pixel diagonally beyond it.
        EXPECT_EQ(canvas.at(4, 4), c.expected);
        EXPECT_EQ(canvas.at(5, 5), c.expected);
        EXPECT_EQ(canvas.at(6, 6), kGrey);
    }
    UBitmap::setImageLibrary(true, true);
}

// A decoded PNG keeps straight alpha; adopted as a bitmap with alpha it blends
// over what lies beneath as its alpha says.
TEST(Bitmap, PngWithTransparentPixelsBlendsOverTheBackground)
{
    platform::Bitmap picture(3, 1);
    picture.at(0, 0) = 0x80FF0000; // half red
    // White under alpha 0: if the colour were not premultiplied away, it would brighten the
    // background instead of leaving it grey.
    picture.at(1, 0) = 0x00FFFFFF; // nothing
    picture.at(2, 0) = 0xFF0000FF; // blue
    std::vector<uint8_t> png;
    ASSERT_TRUE(platform::encodePng(picture, png, true));
    platform::Bitmap decoded;
    ASSERT_TRUE(platform::decodePng(png.data(), png.size(), decoded));
    // The flag marks the pixels as carrying alpha, so the straight values from the decoder are
    // premultiplied on adoption.
    UBitmap b(std::move(decoded), true);
    Canvas canvas;
    EXPECT_TRUE(b.drawBlended(*canvas.screen, URect(0, 0, 3, 1), URect(2, 2, 5, 3), 255, 4));
    // Red 255 * 128 >> 8 = 127 plus the grey scaled by 127 / 255 (64).
    EXPECT_EQ(canvas.row(2, 1, 5), (std::vector<uint32_t>{kGrey, 0xBF4040, kGrey, kBlue, kGrey}));
}

TEST(Bitmap, DisabledRenderingGreysFadesAndKeys)
{
    // 0x306090 sums to 288: grey 288 / 11 = 26, or 26 / 3 = 8; white sums to
    // 765: 69, or 23. The background 128 under alpha 80 keeps 88, under 63 96.
    constexpr uint32_t kColour = 0x306090;
    struct Case
    {
        const char* what;
        bool withAlpha;
        int16_t mode;
        bool colourKey; // the transparent colour is kColour
        bool alphaBlend;
        uint32_t colourPixel, whitePixel;
    };
    // The grey divided by 3 is used at 24 bits and wherever a key applies; 32 bits without a key
    // use the brighter one. For the first case 2 + 88 = 90 is 0x5A and 7 + 88 = 95 is 0x5F.
    const Case cases[] = {
        // 24 bits: alpha 80, premultiplied: 8 * 80 >> 8 = 2 (+ 88), 23 * 80 >> 8 = 7 (+ 88).
        {"24 bits, mode 5", false, 5, false, true, 0x5A5A5A, 0x5F5F5F},
        {"24 bits, mode 8 keys on white", false, 8, false, true, 0x5A5A5A, kGrey},
        {"24 bits, own key", false, 5, true, true, kGrey, 0x5F5F5F},
        // 32 bits without key: a quarter of alpha 255 (63), grey not premultiplied: 26 + 96, 69 + 96.
        {"32 bits, mode 5", true, 5, false, true, 0x7A7A7A, 0xA5A5A5},
        // With a key: 8 * 63 >> 8 = 1 (+ 96).
        {"32 bits, mode 8", true, 8, false, true, 0x616161, kGrey},
        // The software blend: (128 * (255 - 80)) >> 8 = 87, plus the premultiplied grey.
        {"software blend", false, 5, false, false, 0x595959, 0x5E5E5E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UBitmap::setImageLibrary(c.alphaBlend, true);
        UBitmap* b = rowBitmap({kColour, kWhite}, c.withAlpha);
        // With a colour of its own the bitmap drops that pixel even in mode 5, while white is
        // faded as usual.
        if (c.colourKey)
            b->setTransparentColor(UColor(int32_t(kColour)));
        Canvas canvas;
        EXPECT_TRUE(b->draw(*canvas.screen, URect(0, 0, 2, 1), URect(1, 1, 3, 2), c.mode));
        EXPECT_EQ(canvas.at(1, 1), c.colourPixel);
        EXPECT_EQ(canvas.at(2, 1), c.whitePixel);
        EXPECT_EQ(canvas.at(3, 1), kGrey);
        b->release();
    }
    UBitmap::setImageLibrary(true, true);

    // A source part reaching outside the picture draws only what the picture holds.
    UBitmap* b = rowBitmap({kColour, kWhite});
    Canvas canvas;
    // The source begins one column left of the picture, so the destination's first column stays
    // untouched and the two real pixels land at x 1 and 2.
    EXPECT_TRUE(b->draw(*canvas.screen, URect(-1, 0, 2, 1), URect(0, 1, 3, 2), 5));
    EXPECT_EQ(canvas.row(1, 0, 4), (std::vector<uint32_t>{kGrey, 0x5A5A5A, 0x5F5F5F, kGrey}));
    // A source wholly outside the picture counts as success with nothing drawn, so true doesn't
    // mean that pixels changed.
    EXPECT_TRUE(b->draw(*canvas.screen, URect(5, 0, 9, 1), URect(0, 3, 4, 4), 5)); // nothing of it inside
    EXPECT_EQ(canvas.row(3, 0, 4), (std::vector<uint32_t>{kGrey, kGrey, kGrey, kGrey}));
    b->release();
}

TEST(Bitmap, PartsCopiesResizeAndFill)
{
    UBitmap* b = rowBitmap({kRed, kMagenta, kWhite, kBlue});
    b->setTransparentColor(UColor(kMagenta));
    // Left equals right, so the part has no width and the result is null.
    EXPECT_EQ(b->createPart(URect(2, 0, 2, 1)), nullptr);
    UBitmap* part = b->createPart(URect(1, 0, 3, 1));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getWidth(), 2);
    // The part takes the raw pixels, key colour included, and inherits the transparent colour, so
    // it draws the same way as its parent.
    EXPECT_EQ(part->getNativeBitmap()->at(0, 0) & 0xFFFFFF, kMagenta);
    EXPECT_EQ(part->getNativeBitmap()->at(1, 0) & 0xFFFFFF, kWhite);
    ASSERT_TRUE(part->hasTransparentColor());
    EXPECT_TRUE(*part->getTransparentColor() == UColor(kMagenta));

    // The mask has to exist before the clone, otherwise the check that the copy has none would
    // prove nothing.
    b->updateMask(b, UColor(kMagenta));
    auto* copy = static_cast<UBitmap*>(b->clone());
    EXPECT_TRUE(copy->hasTransparentColor());
    EXPECT_FALSE(copy->hasMask());
    // Equal pixels in a separate native bitmap: changing the copy, as the resize below does,
    // leaves the original alone.
    EXPECT_TRUE(*copy->getNativeBitmap() == *b->getNativeBitmap());
    EXPECT_NE(copy->getNativeBitmap(), b->getNativeBitmap());

    EXPECT_TRUE(copy->resize(UPoint(8, 2)));
    EXPECT_EQ(copy->getWidth(), 8);
    EXPECT_EQ(copy->getHeight(), 2);
    // The picture is stretched rather than padded: the bottom right pixel of the 8 x 2 result is
    // still the last source pixel.
    EXPECT_EQ(copy->getNativeBitmap()->at(7, 1) & 0xFFFFFF, kBlue);
    EXPECT_TRUE(copy->hasTransparentColor());

    UBitmap target(4, 2);
    EXPECT_TRUE(target.copyFrom(b, URect(0, 0, 4, 1), URect(0, 1, 4, 2), 4));
    EXPECT_EQ(target.getNativeBitmap()->at(3, 1) & 0xFFFFFF, kBlue);
    // Row 0 wasn't copied to and still reads black, which is how a bitmap created by size starts
    // out.
    EXPECT_EQ(target.getNativeBitmap()->at(3, 0) & 0xFFFFFF, 0u);
    target.fill(UColor(0x00FF00));
    EXPECT_EQ(target.getNativeBitmap()->at(3, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(target.getNativeBitmap()->at(0, 0) & 0xFFFFFF, 0x00FF00u);

    Canvas canvas;
    canvas.pixels.at(5, 5) = 0xFF123456;
    UBitmap grab(2, 2);
    EXPECT_TRUE(grab.copyFromDevice(*canvas.screen, URect(5, 5, 6, 6), URect(1, 1, 2, 2), 0));
    EXPECT_EQ(grab.getNativeBitmap()->at(1, 1) & 0xFFFFFF, 0x123456u);

    // During a paint only what lies in the update region is taken.
    canvas.pixels.fill(0xFF123456);
    // Static, so the lambda can return its address without capturing it.
    static const platform::Region update(platform::IRect{0, 0, 6, 16});
    UBitmap::paintRegionHook = [] { return &update; };
    UBitmap painted(4, 1);
    // Device columns 4 to 7 map to bitmap columns 0 to 3. The region ends before x 6, so columns 0
    // and 1 are filled and 2 and 3 keep their black, yet the call still reports success.
    EXPECT_TRUE(painted.copyFromDevice(*canvas.screen, URect(4, 0, 8, 1), URect(0, 0, 4, 1), 0));
    // Cleared before the checks, so later copies from a device aren't limited to this region.
    UBitmap::paintRegionHook = nullptr;
    EXPECT_EQ(painted.getNativeBitmap()->at(1, 0) & 0xFFFFFF, 0x123456u); // x 5: inside
    EXPECT_EQ(painted.getNativeBitmap()->at(2, 0) & 0xFFFFFF, 0u);        // x 6: outside, untouched

    // The part and the clone are objects of their own, so each needs its own release besides the
    // original's.
    part->release();
    copy->release();
    b->release();
}

} // namespace

} // namespace bitmaptest
