// Scroll displays: where the second copy starts, the wrap without a seam, the
// fast run of mode 1 and where it stops, and a click pausing the run.

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScrollDisplay.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"

namespace scrolldisplaytest {

// Texts of a fixed width, whatever the font.
class FixedWidth : public UScrollDisplayDef
{
public:
    explicit FixedWidth(int32_t width) : width(width) {}
    int32_t measureText(UView*) override { return width; }
    int32_t width;
};

class ScrollDisplays : public controllertest::ControllerFixture
{
protected:
    UScrollDisplay* make(int32_t textWidth, int32_t mode)
    {
        auto* modeValue = new UIntValue(0, 1);
        modeValue->setValue(mode);
        auto* text = new UStringValue("running text");
        auto* d = new UScrollDisplay(URect(0, 0, 100, 20), text, 0, new FixedWidth(textWidth), modeValue,
                                     FString("display"));
        d->setDistance(10);
        text->changed(kChanged); // lays out again with the distance
        flush();
        if (mode == 1)
            modeValue->changed(kChanged);
        text->release();
        modeValue->release();
        flush();
        return d;
    }
    static void flush()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
    }
    static void tick(UScrollDisplay* d)
    {
        FMessage m("Timer");
        EXPECT_EQ(d->notify(m), 1);
        flush();
    }
};

TEST_F(ScrollDisplays, TheTextWrapsWithoutASeam)
{
    struct Case
    {
        int32_t width, secondLeft, last;
    };
    for (const Case& c : std::vector<Case>{{300, 310, 309}, {40, 100, 99}}) {
        UScrollDisplay* d = make(c.width, 0);
        EXPECT_EQ(d->getSecondTextLeft(), c.secondLeft);
        EXPECT_EQ(d->getPosition(), 0);
        tick(d);
        EXPECT_EQ(d->getPosition(), 1);
        d->getScrollView()->setScrollX(c.last - 1);
        flush();
        tick(d);
        EXPECT_EQ(d->getPosition(), c.last) << c.width;
        tick(d);
        EXPECT_EQ(d->getPosition(), 0) << c.width;
        EXPECT_TRUE(d->isRunning());
        EXPECT_EQ(d->getScrollView()->getClient()->getSize().left, 0);
        EXPECT_EQ(d->getInterval(), 150);
        d->release();
    }
}

TEST_F(ScrollDisplays, TheFastRunStopsWithTheBeginningInView)
{
    struct Case
    {
        int32_t width, start, ticksToStop;
    };
    // 40 wide: from 0 by 3 until 102; 300 wide: from 210 until 312.
    for (const Case& c : std::vector<Case>{{40, 0, 34}, {300, 210, 34}}) {
        UScrollDisplay* d = make(c.width, 1);
        EXPECT_EQ(d->getInterval(), 15);
        EXPECT_EQ(d->getPosition(), c.start) << c.width;
        for (int32_t i = 1; i < c.ticksToStop; ++i) {
            tick(d);
            EXPECT_EQ(d->getPosition(), c.start + 3 * i) << c.width;
        }
        tick(d);
        EXPECT_EQ(d->getPosition(), 0) << c.width;
        EXPECT_FALSE(d->isRunning()) << c.width;
        d->release();
    }
}

TEST_F(ScrollDisplays, AClickPausesAndResumes)
{
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("display"));
    UScrollDisplay* d = make(300, 0);
    window->addView(d);
    window->show();
    pump();
    EXPECT_TRUE(d->isRunning());
    d->onMouseDown(UPoint(10, 10));
    EXPECT_FALSE(d->isRunning());
    d->onMouseDown(UPoint(10, 10));
    EXPECT_TRUE(d->isRunning());
    window->close();
    pump();
}

} // namespace scrolldisplaytest
