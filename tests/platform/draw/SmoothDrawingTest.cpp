// Text and antialiased paths against reference pictures, within a tolerance:
// glyph edges may move by a shade between FreeType and cairo versions. The
// references were rendered under the pinned fonts and checked by eye
// (TESSEL_WRITE_REFERENCES=1 writes them again).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/draw/DeviceContext.h"
#include "platform/draw/ImageCodecs.h"

using namespace platform;

namespace {

struct SmoothCase
{
    const char* name;
    int32_t width, height;
    std::function<void(DeviceContext&)> draw;
};

const SmoothCase kSmoothCases[] = {
    {"text", 120, 44,
     [](DeviceContext& dc) {
         dc.setBackgroundMode(BackgroundMode::Transparent);
         FontSpec font;
         font.face = "Arial";
         font.height = -16;
         dc.setFont(font);
         dc.textOut(2, 2, "Tessel 1.0", 10);
         font.face = "Courier New";
         font.height = -13;
         font.weight = 700;
         font.underline = true;
         dc.setFont(font);
         dc.setTextColor(makeColorRef(200, 0, 0));
         dc.textOut(2, 24, "Gain -6dB", 9);
     }},
    {"strikeout", 80, 24,
     [](DeviceContext& dc) {
         FontSpec font;
         font.face = "Times New Roman";
         font.height = -15;
         font.italic = true;
         font.strikeOut = true;
         dc.setFont(font);
         dc.setBackgroundMode(BackgroundMode::Opaque);
         dc.setBackgroundColor(makeColorRef(255, 255, 160));
         dc.textOut(3, 3, "Muted", 5);
     }},
    {"paths", 48, 48,
     [](DeviceContext& dc) {
         const IPoint triangle[] = {{4, 40}, {24, 6}, {44, 40}};
         dc.setBrush({BrushStyle::Solid, makeColorRef(0, 120, 255)});
         dc.fillPathAntialiased(triangle, 3);
         const IPoint stroke[] = {{2, 2}, {45, 30}, {10, 45}};
         dc.setPen({PenStyle::Solid, 3, makeColorRef(0, 0, 0)});
         dc.strokePathAntialiased(stroke, 3, false);
     }},
};

class Smooth : public testing::TestWithParam<SmoothCase>
{
};

TEST_P(Smooth, MatchReferencePictureWithinTolerance)
{
    const SmoothCase& c = GetParam();
    Bitmap target(c.width, c.height);
    target.fill(0xFFFFFFFFu);
    DeviceContext dc(&target);
    c.draw(dc);
    std::string path = std::string(TESSEL_DRAW_FIXTURES) + "/" + c.name + ".png";
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(writePngFile(path, target, false));
        return;
    }
    Bitmap expected;
    ASSERT_TRUE(readImageFile(path, expected));
    ASSERT_EQ(expected.width(), c.width);
    ASSERT_EQ(expected.height(), c.height);
    // Most pixels equal; the rest (edge shades) near; none far off.
    int differing = 0, far = 0, ink = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            Pixel a = target.at(x, y), b = expected.at(x, y);
            ink += (b & 0xFFFFFF) != 0xFFFFFF;
            int worst = 0;
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
            differing += worst > 8;
            far += worst > 96;
        }
    EXPECT_GT(ink, 40) << c.name;
    EXPECT_LE(differing, ink / 10) << c.name;
    EXPECT_LE(far, ink / 50) << c.name;
    if ((differing > ink / 10 || far > ink / 50) && std::getenv("TESSEL_TEST_TMP"))
        writePngFile(std::string(std::getenv("TESSEL_TEST_TMP")) + "/" + c.name + ".actual.png", target, false);
}

INSTANTIATE_TEST_SUITE_P(Draw, Smooth, testing::ValuesIn(kSmoothCases),
                         [](const testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

} // namespace
