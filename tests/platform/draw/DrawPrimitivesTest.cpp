// Screenshot tests of the primitives against pictures computed from the pixel
// rules (tests/fixtures/draw/make_references.py); exact, pixel for pixel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/support/SourcePath.h"
#include "platform/draw/DeviceContext.h"
#include "platform/draw/ImageCodecs.h"

using namespace platform;

namespace {

constexpr ColorRef kBlack = 0x000000, kWhite = 0xFFFFFF;

ColorRef ref(uint32_t rgb) // 0xRRGGBB to a COLORREF
{
    return makeColorRef(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

uint32_t sourcePx(int x, int y)
{
    static const uint32_t c[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080, 0xFFFF00, 0x00FFFF};
    return c[(x + 2 * y) % 8];
}
uint32_t destPx(int x, int y)
{
    static const uint32_t c[4] = {0xF0F0F0, 0x0F0F0F, 0xAA55AA, 0x336699};
    return c[(x / 2 + y / 2) % 4];
}
void fillWith(Bitmap& b, uint32_t (*f)(int, int))
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.at(x, y) = 0xFF000000u | f(x, y);
}

struct Case
{
    const char* name;
    std::function<void(DeviceContext&, Bitmap&)> draw;
};

const Case kCases[] = {
    {"lines",
     [](DeviceContext& dc, Bitmap&) {
         const IPoint ends[] = {{28, 16}, {28, 22}, {26, 28}, {16, 28}, {10, 29}, {4, 16},
                                {5, 9},   {9, 3},   {16, 4},  {25, 5},  {30, 13}};
         for (IPoint e : ends) {
             dc.moveTo(16, 16);
             dc.lineTo(e.x, e.y);
         }
     }},
    {"dotted",
     [](DeviceContext& dc, Bitmap&) {
         dc.setPen({PenStyle::Dot, 1, kBlack});
         dc.setBackgroundMode(BackgroundMode::Transparent);
         const IPoint seg[][2] = {{{2, 2}, {29, 2}}, {{2, 6}, {2, 29}}, {{6, 6}, {29, 20}}, {{29, 29}, {8, 25}}};
         for (auto& s : seg) {
             dc.moveTo(s[0].x, s[0].y);
             dc.lineTo(s[1].x, s[1].y);
         }
     }},
    {"rectangles",
     [](DeviceContext& dc, Bitmap&) {
         dc.setBrush({BrushStyle::Solid, 0x808080});
         dc.rectangle(2, 3, 12, 9);
         dc.rectangle(14, 2, 15, 3);
         dc.rectangle(30, 30, 16, 10); // inverted boxes are normalised
         dc.setPen({PenStyle::Null});
         dc.setBrush({BrushStyle::Solid, ref(0x0000FF)});
         dc.rectangle(2, 20, 12, 28);
     }},
    {"ellipses",
     [](DeviceContext& dc, Bitmap&) {
         dc.setBrush({BrushStyle::Solid, 0xC0C0C0});
         dc.ellipse(2, 2, 30, 14);
         dc.ellipse(3, 16, 14, 30);
         dc.ellipse(17, 17, 28, 28);
         dc.ellipse(15, 16, 16, 29);
     }},
    {"polygon_alternate",
     [](DeviceContext& dc, Bitmap&) {
         const IPoint star[] = {{16, 1}, {25, 29}, {2, 11}, {30, 11}, {7, 29}};
         dc.setPen({PenStyle::Null});
         dc.setBrush({BrushStyle::Solid, ref(0x008000)});
         dc.setFillMode(FillMode::Alternate);
         dc.polygon(star, 5);
     }},
    {"polygon_winding",
     [](DeviceContext& dc, Bitmap&) {
         const IPoint star[] = {{16, 1}, {25, 29}, {2, 11}, {30, 11}, {7, 29}};
         dc.setPen({PenStyle::Null});
         dc.setBrush({BrushStyle::Solid, ref(0x008000)});
         dc.setFillMode(FillMode::Winding);
         dc.polygon(star, 5);
     }},
    {"blits",
     [](DeviceContext& dc, Bitmap& target) {
         fillWith(target, destPx);
         Bitmap src(8, 8);
         fillWith(src, sourcePx);
         DeviceContext sdc(&src);
         dc.setBrush({BrushStyle::Solid, ref(0x3060C0)});
         const uint8_t ops[] = {0xCC, 0x88, 0xEE, 0x66, 0x44, 0x33, 0x11, 0xBB,
                                0x5A, 0x55, 0x99, 0xF0, 0xC0, 0xFB, 0x00, 0xFF};
         for (int k = 0; k < 16; ++k) {
             int ox = (k % 4) * 8, oy = (k / 4) * 8;
             // The index byte is what decides; the low word is GDI's encoding.
             dc.bitBlt({ox, oy, ox + 8, oy + 8}, sdc, {0, 0}, uint32_t(ops[k]) << 16);
         }
     }},
    {"rop2",
     [](DeviceContext& dc, Bitmap& target) {
         const uint32_t bands[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
         for (int y = 0; y < 32; ++y)
             for (int x = 0; x < 32; ++x)
                 target.at(x, y) = 0xFF000000u | bands[y / 8];
         dc.setPen({PenStyle::Solid, 1, ref(0x00C0C0)});
         const Rop2 modes[3] = {Rop2::CopyPen, Rop2::MergePen, Rop2::NotXorPen};
         for (int band = 0; band < 4; ++band)
             for (int m = 0; m < 3; ++m) {
                 dc.setRop2(modes[m]);
                 dc.moveTo(2, band * 8 + 2 + 2 * m);
                 dc.lineTo(30, band * 8 + 2 + 2 * m);
             }
     }},
    {"mask",
     [](DeviceContext& dc, Bitmap& target) {
         fillWith(target, destPx);
         Bitmap mask(24, 24, true), picture(24, 24);
         for (int y = 0; y < 24; ++y)
             for (int x = 0; x < 24; ++x) {
                 bool shows = (x + 4 - 16) * (x + 4 - 16) + (y + 4 - 16) * (y + 4 - 16) < 100;
                 mask.at(x, y) = shows ? 0xFF000000u : 0xFFFFFFFFu;
                 picture.at(x, y) = shows ? 0xFFE08020u : 0xFF000000u;
             }
         DeviceContext mdc(&mask), pdc(&picture);
         // A monochrome source turns black into the text colour and white into the background colour.
         dc.setTextColor(kBlack);
         dc.setBackgroundColor(kWhite);
         dc.bitBlt({4, 4, 28, 28}, mdc, {0, 0}, rop::kSrcAnd);
         dc.bitBlt({4, 4, 28, 28}, pdc, {0, 0}, rop::kSrcPaint);
     }},
    {"alpha",
     [](DeviceContext& dc, Bitmap& target) {
         for (int y = 0; y < 32; ++y)
             for (int x = 0; x < 32; ++x)
                 target.at(x, y) = ((x / 4 + y / 4) % 2) ? 0xFF204080u : 0xFFE0E0E0u;
         Bitmap src(32, 1);
         for (int x = 0; x < 32; ++x)
             src.at(x, 0) = uint32_t(x * 8 + 7) << 24 | 0xFF4000u;
         src.premultiply();
         DeviceContext sdc(&src);
         dc.alphaBlend({0, 0, 32, 16}, sdc, {0, 0, 32, 1}, 255, true);
         dc.alphaBlend({0, 16, 32, 32}, sdc, {0, 0, 32, 1}, 200, true);
     }},
    {"wide",
     [](DeviceContext& dc, Bitmap&) {
         dc.setPen({PenStyle::Solid, 4, kBlack, true});
         dc.moveTo(4, 6);
         dc.lineTo(28, 6);
         dc.setPen({PenStyle::Solid, 3, kBlack, true});
         dc.moveTo(8, 12);
         dc.lineTo(8, 29);
         dc.setPen({PenStyle::Solid, 5, ref(0x800000), true});
         dc.setBrush({BrushStyle::Null});
         dc.rectangle(14, 12, 29, 29);
     }},
};

class Primitives : public testing::TestWithParam<Case>
{
};

TEST_P(Primitives, MatchReferencePicture)
{
    const Case& c = GetParam();
    Bitmap expected;
    std::string error;
    ASSERT_TRUE(readImageFile(testsupport::sourcePath("tests/fixtures/draw") + "/" + c.name + ".png", expected, &error)) << error;
    Bitmap target(32, 32);
    target.fill(0xFFFFFFFFu);
    DeviceContext dc(&target);
    c.draw(dc, target);
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((target.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF) && mismatches++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (mismatches) {
        if (const char* tmp = std::getenv("TESSEL_TEST_TMP"))
            writePngFile(std::string(tmp) + "/" + c.name + ".actual.png", target, false);
    }
    EXPECT_EQ(mismatches, 0) << c.name << ": first differing pixel at " << first;
}

INSTANTIATE_TEST_SUITE_P(Draw, Primitives, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A window's device may never draw beyond the window's visible area, whatever
// clip its user sets, and it knows every area it drew into, not only the last.
TEST(DeviceClip, StaysInTheSystemClipAndRemembersWhereItDrew)
{
    Bitmap target(40, 30);
    target.fill(0xFFFFFFFFu);
    DeviceContext dc(&target);
    Region visible(IRect{0, 0, 40, 30});
    visible.subtract(Region(IRect{10, 10, 20, 20})); // a child window covers this
    dc.setSystemClip(&visible);
    Brush black{BrushStyle::Solid, kBlack};
    Region first(IRect{0, 0, 30, 30});
    dc.setClip(&first);
    dc.fillRect({0, 0, 40, 30}, black);
    EXPECT_EQ(target.at(15, 15) & 0xFFFFFF, 0xFFFFFFu) << "drew over the child window";
    EXPECT_EQ(target.at(35, 5) & 0xFFFFFF, 0xFFFFFFu) << "drew outside the clip";
    EXPECT_EQ(target.at(5, 5) & 0xFFFFFF, 0u);
    Region second(IRect{32, 2, 38, 8});
    dc.setClip(&second);
    dc.setPixel(33, 3, kBlack);
    dc.setClip(nullptr); // the system clip stays
    EXPECT_EQ(dc.getClip()->bounds(), (IRect{0, 0, 40, 30}));
    EXPECT_FALSE(dc.getClip()->contains(15, 15));
    EXPECT_EQ(dc.touchedBounds(), (IRect{0, 0, 38, 30}));
    // Setting a clip without drawing adds nothing.
    Region unused(IRect{0, 0, 40, 30});
    dc.resetTouched();
    dc.setClip(&unused);
    EXPECT_TRUE(dc.touchedBounds().empty());
}

} // namespace
