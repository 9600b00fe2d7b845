// The overview as the wave view draws it, read back from X: per column the
// rows painted, the centre line across, and nothing outside the rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/import/WaveOverview.h"

namespace waveoverviewdrawtest {

constexpr uint32_t kBack = 0x102030, kInk = 0xF0E040;
constexpr int32_t W = 40, H = 30;
// The overview's rectangle inside the window: 24 columns, half height 10,
// so that a full-scale line would end one row below it.
const URect kArea(4, 3, 28, 23);
constexpr int32_t kCentre = 13;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class OverviewView : public UView
{
public:
    OverviewView(const URect& r, const WaveOverview& overview, int32_t offset, double framesPerPixel)
        : UView(r, FString("overview")), overview(overview), offset(offset), framesPerPixel(framesPerPixel)
    {
    }
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        port.setPen(UPen(rgb(kInk)));
        overview.draw(port, kArea, offset, framesPerPixel);
        return UView::draw(update);
    }

private:
    const WaveOverview& overview;
    int32_t offset;
    double framesPerPixel;
};

struct Column
{
    int32_t from, to; // rows painted besides the centre line, both included
};

struct Case
{
    const char* name;
    std::vector<uint8_t> maxima, minima;
    int32_t offset;
    double framesPerPixel;
    // The columns from the rectangle's left edge; columns behind them show
    // the centre line only.
    std::vector<Column> columns;
    bool drawsNothing = false;
    bool invalid = false;
};

std::vector<uint8_t> repeat(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

std::vector<uint8_t> everyFourth(size_t n)
{
    std::vector<uint8_t> v(n, 0);
    for (size_t i = 0; i < n; i += 4)
        v[i] = 255;
    return v;
}

std::vector<uint8_t> alternating(size_t n)
{
    std::vector<uint8_t> v(n, 0);
    for (size_t i = 0; i < n; i += 2)
        v[i] = 255;
    return v;
}

std::vector<uint8_t> ramp(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 25);
    return v;
}

class WaveOverviewDraw : public controllertest::ControllerFixture, public ::testing::WithParamInterface<Case>
{
};

TEST_P(WaveOverviewDraw, PaintsTheColumnsInsideTheRectangle)
{
    const Case& c = GetParam();
    WaveOverview overview;
    overview.points = int32_t(c.maxima.size());
    overview.maxima = new uint8_t[c.maxima.size()];
    overview.minima = new uint8_t[c.minima.size()];
    std::memcpy(overview.maxima, c.maxima.data(), c.maxima.size());
    std::memcpy(overview.minima, c.minima.data(), c.minima.size());
    overview.framesPerPoint = 16;
    overview.valid = c.invalid ? 0 : 1;

    auto* window = new UWindow(URect(30, 30, 30 + W, 30 + H), 0, FString("wave"));
    window->setBackgroundColor(UBrush(rgb(kBack)));
    window->addView(new OverviewView(URect(0, 0, W, H), overview, c.offset, c.framesPerPixel));
    ASSERT_TRUE(window->show());
    pump();
    const platform::Bitmap shown = xscreenshot::shown(window->getHandle(), {0, 0, W, H}, [this] { pump(); });

    std::string wrong;
    for (int32_t y = 0; y < H && wrong.empty(); ++y)
        for (int32_t x = 0; x < W && wrong.empty(); ++x) {
            bool inked = false;
            if (!c.drawsNothing && x >= kArea.left && x < kArea.right && y >= kArea.top && y < kArea.bottom) {
                const size_t column = size_t(x - kArea.left);
                inked = y == kCentre;
                if (column < c.columns.size())
                    inked = inked || (y >= kArea.top + c.columns[column].from && y <= kArea.top + c.columns[column].to);
            }
            const uint32_t expected = inked ? kInk : kBack;
            if ((shown.at(x, y) & 0xFFFFFF) != expected)
                wrong = "pixel " + std::to_string(x) + "," + std::to_string(y) + (inked ? " not inked" : " inked");
        }
    EXPECT_EQ(wrong, "");
    window->close();
    pump();
}

// Row numbers are relative to the rectangle's top; the centre is row 10.
const Case kCases[] = {
    {"FullScaleSquareFillsTheHeight", repeat(8, 255), repeat(8, 255), 0, 16,
     std::vector<Column>(8, Column{0, 19})},
    {"SilenceIsTheCentreLine", repeat(30, 0), repeat(30, 0), 0, 16, {}},
    {"RampFromTheOffsetStopsAtTheLastPoint", ramp(11), repeat(11, 0), 3, 16,
     {{7, 10}, {6, 10}, {5, 10}, {4, 10}, {3, 10}, {2, 10}, {1, 10}, {0, 10}}},
    // 1.4 points per column: each column takes the one point it starts on.
    {"BelowTwoPointsPerColumnTakesOnePoint", alternating(12), repeat(12, 0), 0, 16 * 1.4,
     {{0, 10}, {10, 10}, {10, 10}, {0, 10}, {0, 10}, {10, 10}, {0, 10}, {0, 10}, {10, 10}}},
    // 2.6 points per column: the mean of the points summed, the last column
    // summing only the two points left.
    {"AboveTwoPointsPerColumnAveragesThePointsSummed", everyFourth(12), repeat(12, 102), 0, 16 * 2.6,
     {{7, 14}, {7, 14}, {7, 14}, {7, 14}, {10, 14}}},
    {"NoFramesPerPixelDrawsNothing", repeat(8, 255), repeat(8, 255), 0, 0, {}, true},
    {"NegativeFramesPerPixelDrawsNothing", repeat(8, 255), repeat(8, 255), 0, -16, {}, true},
    {"AnInvalidOverviewDrawsNothing", repeat(8, 255), repeat(8, 255), 0, 16, {}, true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaveOverviewDraw, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace waveoverviewdrawtest
