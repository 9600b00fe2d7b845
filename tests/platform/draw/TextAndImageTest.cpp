// Text and fonts under a pinned fontconfig setup, regions, and the image codecs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "platform/draw/DeviceContext.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/ImageCodecs.h"

using namespace platform;

namespace {

TEST(Fonts, WindowsFacesResolveToTheirFreeAliases)
{
    struct Row
    {
        const char* face;
        const char* family;
    };
    const Row rows[] = {
        {"Arial", "Liberation Sans"},       {"arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"}, {"Times New Roman", "Liberation Serif"},
        {"Tahoma", "DejaVu Sans"},          {"Verdana", "DejaVu Sans"},
        {"MS Sans Serif", "Liberation Sans"}, {"", "Liberation Sans"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(resolveFontFamily(r.face), r.family) << r.face;
    // Only the pinned folders are seen.
    for (const std::string& family : installedFontFamilies())
        EXPECT_TRUE(family.rfind("Liberation", 0) == 0 || family.rfind("DejaVu", 0) == 0 ||
                    family.rfind("WenQuanYi", 0) == 0)
            << family;
    EXPECT_NE(fontFileOf("Liberation Sans").find("/usr/share/fonts/truetype/liberation/"), std::string::npos);
}

TEST(Text, MetricsAndMeasuresFollowTheFont)
{
    DeviceContext dc;
    FontSpec font;
    font.face = "Arial";
    font.height = -20;
    dc.setFont(font);
    TextMetrics m;
    ASSERT_TRUE(dc.getTextMetrics(m));
    // Liberation Sans: ascent 0.905 em, descent 0.212 em.
    EXPECT_NEAR(m.ascent, 18, 1);
    EXPECT_NEAR(m.descent, 4, 1);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.externalLeading, 0);
    int32_t w1 = 0, w2 = 0, h = 0;
    ASSERT_TRUE(dc.measureText("Hello", 5, w1, h));
    ASSERT_TRUE(dc.measureText("Hello Hello", 11, w2, h));
    EXPECT_GT(w1, 30);
    EXPECT_NEAR(w2, 2 * w1 + w1 / 5, 6);
    EXPECT_EQ(h, m.height);
    font.face = "Courier New"; // monospaced: every character is as wide
    dc.setFont(font);
    ASSERT_TRUE(dc.measureText("iiii", 4, w1, h));
    ASSERT_TRUE(dc.measureText("WWWW", 4, w2, h));
    EXPECT_EQ(w1, w2);
    EXPECT_FALSE(dc.measureText(nullptr, 0, w1, h));
}

// Rows of the picture that hold ink (pixels other than the background).
void inkRows(const Bitmap& b, Pixel bg, int& top, int& bottom, int& left, int& right)
{
    top = left = 1 << 30;
    bottom = right = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((b.at(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
}

TEST(Text, AlignmentPlacesTheBaselineOrTheBottom)
{
    Bitmap b(200, 60);
    b.fill(0xFFFFFFFFu);
    DeviceContext dc(&b);
    FontSpec font;
    font.face = "Arial";
    font.height = -20;
    dc.setFont(font);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    TextMetrics m;
    ASSERT_TRUE(dc.getTextMetrics(m));
    struct Row
    {
        int32_t align, y, expectedBaseline;
    };
    const Row rows[] = {{kTextAlignBaseline, 40, 40}, {kTextAlignBottom, 40, 40 - m.descent}, {kTextAlignTop, 5, 5 + m.ascent}};
    for (const Row& r : rows) {
        b.fill(0xFFFFFFFFu);
        dc.setTextAlign(r.align);
        ASSERT_TRUE(dc.textOut(10, r.y, "HHH", 3));
        int top, bottom, left, right;
        inkRows(b, 0xFFFFFFFF, top, bottom, left, right);
        // Capital H sits on the baseline; antialiasing may add a row.
        EXPECT_NEAR(bottom, r.expectedBaseline - 1, 1) << r.align;
        EXPECT_NEAR(left, 10, 2);
    }
    // Right alignment ends the text at x.
    b.fill(0xFFFFFFFFu);
    dc.setTextAlign(kTextAlignRight | kTextAlignBaseline);
    dc.textOut(150, 40, "HHH", 3);
    int top, bottom, left, right;
    inkRows(b, 0xFFFFFFFF, top, bottom, left, right);
    EXPECT_NEAR(right, 149, 2);
}

TEST(Text, OpaqueModeFillsTheCellAndClipHolds)
{
    Bitmap b(100, 40);
    b.fill(0xFFFFFFFFu);
    DeviceContext dc(&b);
    FontSpec font;
    font.face = "Arial";
    font.height = -16;
    font.underline = true;
    dc.setFont(font);
    dc.setBackgroundMode(BackgroundMode::Opaque);
    dc.setBackgroundColor(makeColorRef(255, 0, 0));
    dc.setTextAlign(kTextAlignTop);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(dc.measureText("ab", 2, w, h));
    ASSERT_TRUE(dc.textOut(5, 5, "ab", 2));
    EXPECT_EQ(b.at(5, 5) & 0xFFFFFF, 0xFF0000u);        // the cell's corner is background
    EXPECT_EQ(b.at(5 + w, 5) & 0xFFFFFF, 0xFFFFFFu);    // just right of it is not
    EXPECT_EQ(b.at(5, 5 + h) & 0xFFFFFF, 0xFFFFFFu);    // nor below it
    // The same bitmap made again at another size is drawn into, not the old pixels.
    b.create(120, 50);
    b.fill(0xFFFFFFFFu);
    ASSERT_TRUE(dc.textOut(90, 30, "ab", 2));
    EXPECT_EQ(b.at(90, 30) & 0xFFFFFF, 0xFF0000u);
    b.create(100, 40);
    b.fill(0xFFFFFFFFu);
    Region clip(IRect{0, 0, 8, 40});
    dc.setClip(&clip);
    dc.textOut(5, 5, "ab", 2);
    for (int y = 0; y < 40; ++y)
        for (int x = 8; x < 100; ++x)
            ASSERT_EQ(b.at(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(Regions, CombineOffsetAndContain)
{
    Region a(IRect{0, 0, 10, 10}), b(IRect{5, 5, 15, 15});
    struct Row
    {
        Region::Op op;
        int32_t area;
        IRect bounds;
    };
    const Row rows[] = {{Region::Op::Or, 175, {0, 0, 15, 15}},
                        {Region::Op::And, 25, {5, 5, 10, 10}},
                        {Region::Op::Xor, 150, {0, 0, 15, 15}},
                        {Region::Op::Diff, 75, {0, 0, 10, 10}}};
    for (const Row& r : rows) {
        Region c = Region::combine(a, b, r.op);
        int32_t area = 0;
        for (const IRect& rect : c.rects())
            area += (rect.right - rect.left) * (rect.bottom - rect.top);
        EXPECT_EQ(area, r.area) << int(r.op);
        EXPECT_EQ(c.bounds(), r.bounds) << int(r.op);
    }
    // Canonical form: the same pixel set built two ways compares equal.
    Region u = Region::combine(Region(IRect{0, 0, 5, 10}), Region(IRect{5, 0, 10, 10}), Region::Op::Or);
    EXPECT_EQ(u, a);
    EXPECT_TRUE(u.isRectangle());
    EXPECT_TRUE(a.contains(0, 0));
    EXPECT_FALSE(a.contains(10, 5)); // right edge outside
    EXPECT_FALSE(a.contains(5, 10)); // bottom edge outside
    a.offset(3, -2);
    EXPECT_EQ(a.bounds(), (IRect{3, -2, 13, 8}));
    EXPECT_TRUE(Region::combine(a, a, Region::Op::Xor).empty());
    // From a bitmap: the pixels that differ from the transparent colour.
    Bitmap bmp(4, 3);
    bmp.fill(0xFF00FF00u);
    bmp.at(1, 1) = 0xFF123456u;
    bmp.at(2, 1) = 0xFF123456u;
    Region fromBitmap = Region::fromBitmap(bmp, 0xFF00FF00u);
    EXPECT_EQ(fromBitmap, Region(IRect{1, 1, 3, 2}));
    // From a path: a square polygon covers the same pixels as its rectangle.
    const IPoint square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
    EXPECT_EQ(Region::fromPolygon(square, 4, FillMode::Alternate), Region(IRect{2, 2, 8, 6}));
    // Two overlapping squares of one orientation: winding unites them, alternate leaves out the overlap.
    const IPoint two[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const int32_t counts[] = {4, 4};
    Region first(IRect{0, 0, 10, 10}), second(IRect{5, 5, 15, 15});
    EXPECT_EQ(Region::fromPolygons(two, counts, 2, FillMode::Winding), Region::combine(first, second, Region::Op::Or));
    EXPECT_EQ(Region::fromPolygons(two, counts, 2, FillMode::Alternate),
              Region::combine(first, second, Region::Op::Xor));
}

Bitmap testPicture(int w, int h, bool alpha)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.at(x, y) = (alpha ? uint32_t((x * 255) / (w - 1)) << 24 : 0xFF000000u) | uint32_t(x * 7 & 0xFF) << 16 |
                         uint32_t(y * 11 & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
    return b;
}

TEST(Images, PngRoundTripIsExactWithAlpha)
{
    Bitmap b = testPicture(37, 23, true);
    std::vector<uint8_t> data;
    ASSERT_TRUE(encodePng(b, data));
    EXPECT_EQ(detectImageFormat(data.data(), data.size()), ImageFormat::Png);
    Bitmap back;
    ASSERT_TRUE(decodeImage(data.data(), data.size(), back));
    EXPECT_TRUE(back == b);
}

TEST(Images, PngFileIsReplacedWholeOrNotAtAll)
{
    testsupport::TempDir dir;
    const Bitmap b = testPicture(9, 7, true);
    const std::string path = dir.path() + "/picture.png";
    std::string error;
    ASSERT_TRUE(writePngFile(path, b, true, &error)) << error;
    Bitmap back;
    ASSERT_TRUE(readImageFile(path, back));
    EXPECT_TRUE(back == b);

    // A folder stands where the picture goes: the save fails, says why and leaves nothing beside it.
    const std::string blocked = dir.path() + "/blocked.png";
    ASSERT_TRUE(std::filesystem::create_directory(blocked));
    EXPECT_FALSE(writePngFile(blocked, b, true, &error));
    EXPECT_NE(error.find(blocked), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"blocked.png", "picture.png"}));
}

TEST(Images, JpegRoundTripStaysClose)
{
    Bitmap b(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            b.at(x, y) = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x80;
    std::vector<uint8_t> data;
    ASSERT_TRUE(encodeJpeg(b, 95, data));
    Bitmap back;
    ASSERT_TRUE(decodeImage(data.data(), data.size(), back));
    ASSERT_EQ(back.width(), 64);
    ASSERT_EQ(back.height(), 48);
    int worst = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 24; c += 8)
                worst = std::max(worst, std::abs(int(b.at(x, y) >> c & 0xFF) - int(back.at(x, y) >> c & 0xFF)));
    EXPECT_LE(worst, 8);
    EXPECT_EQ(back.at(0, 0) >> 24, 0xFFu);
}

TEST(Images, UnknownDataAndBmpAreNoImagesHere)
{
    // BMP files are the framework's BMP handler's: only recognised here.
    const uint8_t bmp[] = {'B', 'M', 0, 0};
    Bitmap b;
    std::string error;
    EXPECT_EQ(detectImageFormat(bmp, sizeof bmp), ImageFormat::Bmp);
    EXPECT_FALSE(decodeImage(bmp, sizeof bmp, b, &error));
    EXPECT_FALSE(decodeImage(reinterpret_cast<const uint8_t*>("GIF89a"), 6, b, &error));
}

TEST(Palette, SimulatedPaletteDisplayMapsColoursToTheRealisedPalette)
{
    simulateDisplayDepth(8);
    EXPECT_TRUE(getDisplayInfo().hasPalette);
    Palette palette;
    palette.entries.assign(systemPaletteEntries().begin(), systemPaletteEntries().end());
    palette.entries[10] = makeColorRef(10, 200, 30);
    Bitmap b(4, 1);
    DeviceContext dc(&b);
    dc.setPalette(&palette);
    dc.setPixel(0, 0, kPaletteIndexFlag | 10);                      // palette index
    dc.setPixel(1, 0, makeColorRef(12, 198, 33));                   // nearest entry: 10
    dc.setPixel(2, 0, kPaletteIndexFlag | 300);                      // beyond the palette: black
    dc.setPixel(3, 0, kPaletteRelativeFlag | makeColorRef(250, 0, 0)); // nearest: red
    EXPECT_EQ(b.at(0, 0), 0xFF0AC81Eu);
    EXPECT_EQ(b.at(1, 0), 0xFF0AC81Eu);
    EXPECT_EQ(b.at(2, 0), 0xFF000000u);
    EXPECT_EQ(b.at(3, 0), 0xFFFF0000u);
    simulateDisplayDepth(0);
    EXPECT_FALSE(getDisplayInfo().hasPalette);
    dc.setPixel(1, 0, makeColorRef(12, 198, 33));
    EXPECT_EQ(b.at(1, 0), 0xFF0CC621u);
}

TEST(Blits, StretchModesAndTransparentCopy)
{
    // 4 x 1 source shrunk to 2 x 1: each target pixel takes two source pixels.
    Bitmap src(4, 1), dst(2, 1);
    src.at(0, 0) = 0xFF000000u;
    src.at(1, 0) = 0xFFFFFFFFu;
    src.at(2, 0) = 0xFF808080u;
    src.at(3, 0) = 0xFF404040u;
    DeviceContext sdc(&src), dc(&dst);
    struct Row
    {
        StretchMode mode;
        Pixel first, second;
    };
    const Row rows[] = {{StretchMode::BlackOnWhite, 0xFF000000u, 0xFF000000u},
                        {StretchMode::WhiteOnBlack, 0xFFFFFFFFu, 0xFFC0C0C0u},
                        {StretchMode::ColorOnColor, 0xFF000000u, 0xFF808080u},
                        {StretchMode::Halftone, 0xFF808080u, 0xFF606060u}};
    for (const Row& r : rows) {
        dc.setStretchMode(r.mode);
        ASSERT_TRUE(dc.stretchBlt({0, 0, 2, 1}, sdc, {0, 0, 4, 1}, rop::kSrcCopy));
        EXPECT_EQ(dst.at(0, 0), r.first) << int(r.mode);
        EXPECT_EQ(dst.at(1, 0), r.second) << int(r.mode);
    }
    // Mirrored when the extents differ in sign.
    ASSERT_TRUE(dc.stretchBlt({2, 0, 0, 1}, sdc, {2, 0, 4, 1}, rop::kSrcCopy));
    EXPECT_EQ(dst.at(0, 0), 0xFF404040u);
    EXPECT_EQ(dst.at(1, 0), 0xFF808080u);
    // Transparent copy skips the key colour.
    dst.fill(0xFF112233u);
    ASSERT_TRUE(dc.transparentBlt({0, 0, 2, 1}, sdc, {0, 0, 2, 1}, makeColorRef(255, 255, 255)));
    EXPECT_EQ(dst.at(0, 0), 0xFF000000u);
    EXPECT_EQ(dst.at(1, 0), 0xFF112233u);
    // Nothing to draw on is a failure, not a success.
    DeviceContext none;
    EXPECT_FALSE(none.lineTo(3, 3));
    EXPECT_FALSE(none.bitBlt({0, 0, 1, 1}, sdc, {0, 0}, rop::kSrcCopy));
    EXPECT_FALSE(dc.polygon(nullptr, 3));
}

// A blit within one bitmap reads the source as it was before the blit, as
// one from a copy of the bitmap does; whole equally wide rows as the rest.
TEST(Blits, WithinOneBitmapAndWholeRowsMatchACopiedSource)
{
    auto pattern = [](Bitmap& b) {
        for (int32_t y = 0; y < b.height(); ++y)
            for (int32_t x = 0; x < b.width(); ++x)
                b.at(x, y) = 0xFF000000u | uint32_t(x * 7919 + y * 104729) % 0xFFFFFFu;
    };
    struct Row
    {
        IRect dst;
        IPoint src;
        uint32_t op;
        bool clipped;
    };
    const Row rows[] = {
        {{4, 3, 24, 15}, {1, 1}, rop::kSrcCopy, false},   {{1, 1, 21, 13}, {4, 3}, rop::kSrcCopy, false},
        {{6, 2, 26, 12}, {1, 2}, rop::kSrcCopy, false},   {{6, 2, 26, 12}, {1, 2}, rop::kSrcInvert, false},
        {{6, 2, 26, 12}, {1, 2}, rop::kSrcInvert, true},  {{1, 5, 21, 15}, {6, 5}, rop::kSrcPaint, true},
        {{3, 6, 23, 18}, {3, 1}, rop::kSrcAnd, false},    {{0, 4, 32, 20}, {0, 0}, rop::kSrcCopy, false},
        {{0, 0, 32, 16}, {0, 4}, rop::kSrcCopy, false},   {{0, 4, 32, 20}, {0, 0}, rop::kSrcCopy, true},
    };
    Region clip(IRect{0, 0, 9, 20});
    clip.unite(Region(IRect{14, 0, 32, 20}));
    for (const Row& r : rows) {
        Bitmap one(32, 20), expected(32, 20), copy(32, 20);
        pattern(one);
        pattern(expected);
        pattern(copy);
        DeviceContext dc(&one), edc(&expected), cdc(&copy);
        if (r.clipped) {
            dc.setClip(&clip);
            edc.setClip(&clip);
        }
        ASSERT_TRUE(dc.bitBlt(r.dst, dc, r.src, r.op));
        ASSERT_TRUE(edc.bitBlt(r.dst, cdc, r.src, r.op));
        EXPECT_TRUE(one == expected) << r.dst.left << "," << r.dst.top << " from " << r.src.x << "," << r.src.y;
    }
}

TEST(Blits, ScrollMovesPixelsAndReportsTheUncoveredStrip)
{
    Bitmap b(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            b.at(x, y) = 0xFF000000u | uint32_t(y * 10 + x);
    DeviceContext dc(&b);
    Region uncovered;
    ASSERT_TRUE(dc.scroll(0, -3, {0, 0, 10, 10}, {0, 0, 10, 10}, &uncovered));
    EXPECT_EQ(b.at(4, 0) & 0xFF, 34u);
    EXPECT_EQ(b.at(4, 6) & 0xFF, 94u);
    EXPECT_EQ(uncovered, Region(IRect{0, 7, 10, 10}));
}

} // namespace

namespace {

TEST(Shapes, DottedEllipseOutlineDotsTheSolidOne)
{
    Bitmap solid(40, 30), dotted(40, 30);
    solid.fill(0xFFFFFFFFu);
    dotted.fill(0xFFFFFFFFu);
    DeviceContext a(&solid), b(&dotted);
    a.ellipseOutline(2, 2, 38, 28);
    b.setPen({PenStyle::Dot, 1, 0});
    b.setBackgroundMode(BackgroundMode::Transparent);
    b.ellipseOutline(2, 2, 38, 28);
    int outline = 0, drawn = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool s = (solid.at(x, y) & 0xFFFFFF) == 0, d = (dotted.at(x, y) & 0xFFFFFF) == 0;
            outline += s;
            drawn += d;
            EXPECT_FALSE(d && !s) << x << "," << y; // dots lie on the outline
        }
    EXPECT_GT(outline, 60);
    EXPECT_NEAR(drawn, outline / 2, 3);
}

} // namespace

namespace {

// Opaque text draws a box of its measured width; the ink of every style starts
// in that box, so that text drawn after text leaves no stray column behind.
TEST(Text, InkOfEveryStyleStaysInItsOpaqueBox)
{
    struct Style
    {
        const char* what;
        bool italic, strikeOut, underline;
    };
    for (bool smooth : {false, true})
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
    const Style styles[] = {{"plain", false, false, false},
                            {"italic", true, false, false},
                            {"strike-out", false, true, false},
                            {"underline", false, false, true},
                            {"italic strike-out", true, true, false}};
    for (const Style& s : styles) {
        SCOPED_TRACE(s.what);
        Bitmap b(200, 50);
        b.fill(0xFF00FF00u); // green outside the box
        DeviceContext dc(&b);
        FontSpec font;
        font.face = face;
        font.height = -24;
        font.italic = s.italic;
        font.strikeOut = s.strikeOut;
        font.underline = s.underline;
        font.antialias = smooth;
        dc.setFont(font);
        dc.setBackgroundMode(BackgroundMode::Opaque);
        dc.setBackgroundColor(0xFFFFFF);
        dc.setTextColor(0x000000);
        int32_t width = 0, height = 0;
        ASSERT_TRUE(dc.measureText("Hello", 5, width, height));
        ASSERT_TRUE(dc.textOut(20, 10, "Hello", 5));
        int32_t inkLeft = 200, boxLeft = 200;
        for (int32_t y = 0; y < 50; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                uint32_t p = b.at(x, y) & 0xFFFFFF;
                if (p != 0x00FF00)
                    boxLeft = std::min(boxLeft, x);
                if (p != 0x00FF00 && p != 0xFFFFFF)
                    inkLeft = std::min(inkLeft, x);
            }
        EXPECT_EQ(boxLeft, 20) << face << smooth;
        EXPECT_GE(inkLeft, 20) << face << smooth;
    }
    }
}

} // namespace

// Layouts are kept by font and text: a string drawn again, or in a font that
// differs in one setting only, gives the pixels and widths a thread that
// never laid it out gives.
TEST(Text, KeptLayoutsDrawAsFreshOnes)
{
    struct Row
    {
        const char* text;
        int32_t height, weight;
        bool italic, underline, antialias;
    };
    const Row rows[] = {
        {"Cutoff 1200 Hz", -13, 400, false, false, true}, {"Cutoff 1200 Hz", -13, 400, false, false, false},
        {"Cutoff 1200 Hz", -13, 700, false, false, true}, {"Cutoff 1200 Hz", 13, 400, false, false, true},
        {"Cutoff 1200 Hz", -13, 400, true, true, true},   {"Cutoff 1200", -13, 400, false, false, true},
        {"Cutoff 1200 Hz", -20, 400, false, false, true}, {"Cutoff 1200 Hz", -13, 400, false, false, true},
    };
    auto render = [&rows](std::vector<Bitmap>& out, std::vector<int32_t>& widths) {
        for (const Row& r : rows) {
            Bitmap b(160, 40);
            b.fill(0xFFFFFFFFu);
            DeviceContext dc(&b);
            FontSpec font;
            font.face = "Arial";
            font.height = r.height;
            font.weight = r.weight;
            font.italic = r.italic;
            font.underline = r.underline;
            font.antialias = r.antialias;
            dc.setFont(font);
            dc.setBackgroundMode(BackgroundMode::Transparent);
            int32_t w = 0, h = 0;
            dc.measureText(r.text, int32_t(std::strlen(r.text)), w, h);
            dc.textOut(4, 4, r.text, int32_t(std::strlen(r.text)));
            out.push_back(std::move(b));
            widths.push_back(w);
        }
    };
    std::vector<Bitmap> kept, fresh;
    std::vector<int32_t> keptWidths, freshWidths;
    render(kept, keptWidths); // fills this thread's layouts
    kept.clear();
    keptWidths.clear();
    render(kept, keptWidths);
    std::thread([&] { render(fresh, freshWidths); }).join();
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(kept[i] == fresh[i]) << i;
        EXPECT_EQ(keptWidths[i], freshWidths[i]) << i;
    }
    // Different settings give different pixels, or the rows would test nothing.
    for (size_t i = 1; i + 1 < kept.size(); ++i)
        EXPECT_FALSE(kept[i] == kept[0]) << i;
    EXPECT_TRUE(kept.back() == kept[0]);
}
