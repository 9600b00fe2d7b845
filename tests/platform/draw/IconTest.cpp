// Icon files: every image depth and PNG images, the image that suits a size,
// damaged files refused, the system icons, drawing through the mask; and the
// menu tick of the frame controls.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/draw/FrameControl.h"
#include "platform/draw/Icon.h"
#include "platform/draw/ImageCodecs.h"

using namespace platform;

namespace icontest {

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// A DIB image: colours from the function (palette indexes at <= 8 bits, else
// 0xRRGGBB), and the mask set on the right half.
std::vector<uint8_t> dib(int32_t w, int32_t h, int32_t bits, uint32_t (*colour)(int32_t x, int32_t y),
                         int32_t paletteSize = -1)
{
    std::vector<uint8_t> b;
    const int32_t used = bits <= 8 ? (paletteSize < 0 ? (1 << bits) : paletteSize) : 0;
    put32(b, 40);
    put32(b, uint32_t(w));
    put32(b, uint32_t(2 * h));
    put16(b, 1);
    put16(b, uint32_t(bits));
    for (int i = 0; i < 4; ++i)
        put32(b, 0);
    put32(b, uint32_t(bits <= 8 ? used : 0));
    put32(b, 0);
    for (int32_t i = 0; i < used; ++i) {
        b.push_back(uint8_t(i * 3)); // blue
        b.push_back(uint8_t(i * 5)); // green
        b.push_back(uint8_t(i * 7)); // red
        b.push_back(0);
    }
    const size_t stride = (size_t(w) * size_t(bits) + 31) / 32 * 4;
    for (int32_t y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(stride, 0);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = colour(x, y);
            if (bits <= 8)
                row[size_t(x * bits / 8)] |= uint8_t(v << (8 - bits - (x * bits) % 8));
            else {
                row[size_t(x * bits / 8)] = uint8_t(v);
                row[size_t(x * bits / 8 + 1)] = uint8_t(v >> 8);
                row[size_t(x * bits / 8 + 2)] = uint8_t(v >> 16);
                if (bits == 32)
                    row[size_t(x * 4 + 3)] = uint8_t(v >> 24);
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    const size_t maskStride = (size_t(w) + 31) / 32 * 4;
    for (int32_t y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int32_t x = w / 2; x < w; ++x)
            row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

std::vector<uint8_t> iconFile(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& images)
{
    std::vector<uint8_t> b;
    put16(b, 0);
    put16(b, 1);
    put16(b, uint32_t(images.size()));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const auto& [side, data] : images) {
        b.push_back(uint8_t(side));
        b.push_back(uint8_t(side));
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, 32);
        put32(b, uint32_t(data.size()));
        put32(b, offset);
        offset += uint32_t(data.size());
    }
    for (const auto& image : images)
        b.insert(b.end(), image.second.begin(), image.second.end());
    return b;
}

uint32_t index2(int32_t x, int32_t y) { return uint32_t((x + y) % 2); }
uint32_t index4(int32_t x, int32_t y) { return uint32_t((x + 2 * y) % 16); }
uint32_t index8(int32_t x, int32_t y) { return uint32_t((x * 8 + y) % 256); }
uint32_t direct(int32_t x, int32_t y) { return uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40; }
uint32_t withAlpha(int32_t x, int32_t y) { return (x < 4 ? 0x80000000u : 0xFF000000u) | direct(x, y); }

uint32_t paletteColour(uint32_t i) { return 0xFF000000u | (i * 7 & 0xFF) << 16 | (i * 5 & 0xFF) << 8 | (i * 3 & 0xFF); }

TEST(IconFiles, EveryDepthReadsUpright)
{
    struct Case
    {
        int32_t bits;
        uint32_t (*colour)(int32_t, int32_t);
        bool palette;
    } cases[] = {{1, index2, true}, {4, index4, true}, {8, index8, true}, {24, direct, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        std::vector<uint8_t> file = iconFile({{16, dib(16, 16, c.bits, c.colour)}});
        Icon icon;
        ASSERT_TRUE(readIconImage(file.data(), file.size(), 0, icon));
        ASSERT_EQ(icon.width(), 16);
        ASSERT_EQ(icon.height(), 16);
        EXPECT_FALSE(icon.alpha);
        for (int32_t y : {0, 5, 15})
            for (int32_t x : {0, 3, 9}) {
                const uint32_t want = c.palette ? paletteColour(c.colour(x, y)) : 0xFF000000u | c.colour(x, y);
                EXPECT_EQ(icon.image.at(x, y), want) << x << "," << y;
                EXPECT_EQ(icon.mask[size_t(y * 16 + x)], x >= 8 ? 1 : 0);
            }
    }
    // 32 bits with alpha: no mask, alpha as stored.
    std::vector<uint8_t> file = iconFile({{8, dib(8, 8, 32, withAlpha)}});
    Icon icon;
    ASSERT_TRUE(readIconImage(file.data(), file.size(), 0, icon));
    EXPECT_TRUE(icon.alpha);
    EXPECT_EQ(icon.image.at(1, 2), withAlpha(1, 2));
    EXPECT_EQ(icon.image.at(6, 2), withAlpha(6, 2));
}

TEST(IconFiles, PngImagesAndTheBestSizeForARequest)
{
    Bitmap picture(20, 20);
    picture.fill(0x80FF0000);
    std::vector<uint8_t> png;
    ASSERT_TRUE(encodePng(picture, png, true));
    std::vector<uint8_t> file = iconFile({{16, dib(16, 16, 4, index4)}, {48, dib(48, 48, 24, direct)},
                                          {32, dib(32, 32, 8, index8)}, {20, png}});
    EXPECT_EQ(countIconImages(file.data(), file.size()), 4);
    Icon icon;
    ASSERT_TRUE(readIconImage(file.data(), file.size(), 3, icon));
    EXPECT_TRUE(icon.alpha);
    EXPECT_EQ(icon.width(), 20);
    ASSERT_TRUE(readIconForSize(file.data(), file.size(), 32, icon));
    EXPECT_EQ(icon.width(), 32);
    ASSERT_TRUE(readIconForSize(file.data(), file.size(), 24, icon));
    EXPECT_EQ(icon.width(), 32); // the smallest larger one
    ASSERT_TRUE(readIconForSize(file.data(), file.size(), 64, icon));
    EXPECT_EQ(icon.width(), 48); // else the largest
}

TEST(IconFiles, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = iconFile({{16, dib(16, 16, 8, index8, 16)}});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t index = 0;
    };
    std::vector<Case> cases;
    auto changed = [&](const char* what, size_t at, uint8_t value) {
        Case c{what, good};
        c.bytes[at] = value;
        cases.push_back(c);
    };
    changed("reserved bytes not 0", 0, 1);
    changed("more entries than the file holds", 4, 200);
    changed("image offset past the end", 6 + 15, 0x40);
    changed("image size past the end", 6 + 10, 0x40);
    changed("more colours than 8 bits allow", 22 + 33, 0x02);
    changed("a bit count of 7", 22 + 14, 7);
    changed("a width of 0", 22 + 4, 0);
    changed("compressed", 22 + 16, 1);
    cases.push_back({"truncated mask", std::vector<uint8_t>(good.begin(), good.end() - 20)});
    cases.push_back({"index outside", good, 1});
    cases.push_back({"negative index", good, -1});
    cases.push_back({"cut header", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    for (Case& c : cases) {
        Icon icon;
        EXPECT_FALSE(readIconImage(c.bytes.data(), c.bytes.size(), c.index, icon)) << c.what;
        EXPECT_TRUE(icon.empty()) << c.what;
    }
}

TEST(IconFiles, TheSystemIconsAreResources)
{
    for (int32_t id : {IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
        Icon big, small;
        ASSERT_TRUE(loadSystemIcon(id, 0, big)) << id;
        EXPECT_EQ(big.width(), 32);
        ASSERT_TRUE(loadSystemIcon(id, 16, small)) << id;
        EXPECT_EQ(small.width(), 16);
    }
    Icon none;
    EXPECT_FALSE(loadSystemIcon(32517, 0, none));
}

TEST(IconFiles, DrawingKeepsWhatTheMaskKeeps)
{
    std::vector<uint8_t> file = iconFile({{4, dib(4, 4, 24, direct)}});
    Icon icon;
    ASSERT_TRUE(readIconImage(file.data(), file.size(), 0, icon));
    Bitmap canvas(8, 8);
    canvas.fill(0xFF102030);
    DeviceContext dc(&canvas);
    ASSERT_TRUE(drawIcon(dc, 2, 2, icon));
    // Left half: the icon's colours; right half (mask 1): the canvas XOR the colours.
    EXPECT_EQ(canvas.at(2, 2), 0xFF000000u | direct(0, 0));
    EXPECT_EQ(canvas.at(5, 3), 0xFF000000u | ((0x102030 ^ direct(3, 1)) & 0xFFFFFF));
    EXPECT_EQ(canvas.at(1, 1), 0xFF102030u);
    // Partly outside the canvas: the rest is drawn, nothing outside is touched.
    EXPECT_TRUE(drawIcon(dc, -2, 6, icon));
    EXPECT_EQ(canvas.at(0, 6), 0xFF000000u | ((0x102030 ^ direct(2, 0)) & 0xFFFFFF));
    EXPECT_EQ(canvas.at(0, 7), 0xFF000000u | ((0x102030 ^ direct(2, 1)) & 0xFFFFFF));
}

TEST(FrameControls, TheMenuTickIsCentredAndThreePixelsThick)
{
    Bitmap box(14, 13);
    box.fill(0xFFFFFFFF);
    ASSERT_TRUE(drawFrameControl(box, {0, 0, 14, 13}, DFC_MENU, DFCS_MENUCHECK));
    std::vector<std::pair<int32_t, int32_t>> black;
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 14; ++x)
            if (box.at(x, y) == 0xFF000000u)
                black.push_back({x, y});
    // (3, 3) is the tick's corner: down two pixels from (3, 6), up five to (9, 4), three rows deep.
    EXPECT_EQ(black.size(), 21u);
    for (auto [x, y] : {std::pair{3, 6}, {4, 7}, {5, 8}, {9, 4}, {9, 6}, {3, 8}})
        EXPECT_EQ(box.at(x, y), 0xFF000000u) << x << "," << y;
    EXPECT_EQ(box.at(10, 3), 0xFFFFFFFFu);
    EXPECT_FALSE(drawFrameControl(box, {0, 0, 14, 13}, 3, 0));
}

} // namespace icontest
