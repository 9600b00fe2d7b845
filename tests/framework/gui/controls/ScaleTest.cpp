// The row scale: zoom on its square-root curve and the edits that move it,
// positions and indices with and without sized items, and the guards against
// a unit size below 1, a zoom of 0, an empty zoom range and entries outside
// the list.

#include <gtest/gtest.h>

#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScale.h"

namespace scaletest {

class Listener : public CmObject
{
public:
    std::vector<int32_t> flagsSeen; // the scale's flags at each announcement
    int32_t messages = 0;
    void update(CmObject* sender, int32_t) override
    {
        if (auto* s = cmCast<UScale>(sender))
            flagsSeen.push_back(s->getFlags());
    }
    int32_t notify(FMessage& m) override
    {
        messages += m.getObjectAttribute("Scale") != nullptr;
        return 0;
    }
};

TEST(Scale, ZoomFollowsItsValueOnTheCurve)
{
    auto* scale = new UScale(1.0, 0.0, 1.0);
    auto* listener = new Listener;
    scale->addDependent(listener);
    EXPECT_EQ(scale->getUnitSize(), 20);
    EXPECT_EQ(scale->getZoomValue()->getValue(), 10000);
    scale->setZoom(5);
    EXPECT_EQ(scale->getZoom(), 1.0);
    scale->setZoom(0.25);
    EXPECT_EQ(scale->getZoomValue()->getValue(), 5000);
    listener->flagsSeen.clear();
    // A control moves the value: the zoom follows, flagged while it is announced.
    scale->getZoomValue()->getIValue2()->setValue(10000);
    scale->getZoomValue()->getIValue2()->setValue(5000);
    EXPECT_DOUBLE_EQ(scale->getZoom(), 0.25);
    EXPECT_EQ(listener->flagsSeen, (std::vector<int32_t>{UScale::kZoomChanged, UScale::kZoomChanged}));
    EXPECT_EQ(scale->getFlags() & UScale::kZoomChanged, 0);
    // Edit messages reach the target only for the zoom value.
    scale->setMessageTarget(listener);
    FMessage begin("BeginEdit");
    begin.setObjectAttribute("Value", scale->getZoomValue(), false);
    EXPECT_EQ(scale->notify(begin), 1);
    auto* other = new UIntValue(0, 1);
    FMessage foreign("BeginEdit");
    foreign.setObjectAttribute("Value", other, false);
    EXPECT_EQ(scale->notify(foreign), 0);
    EXPECT_EQ(listener->messages, 1);
    other->release();
    // Equal ends are refused; a copy shares the value and equals the original.
    scale->setZoomRange(2.0, 2.0);
    EXPECT_EQ(scale->getMaxZoom(), 1.0);
    auto* copy = static_cast<UScale*>(scale->clone());
    EXPECT_EQ(copy->getZoomValue(), scale->getZoomValue());
    EXPECT_TRUE(copy->isEqual(scale));
    copy->setItemSize(3, 40);
    EXPECT_FALSE(copy->isEqual(scale));
    copy->release();
    scale->removeDependent(listener);
    scale->release();
    listener->release();
}

TEST(Scale, PositionsAndIndices)
{
    auto* scale = new UScale(1.0, 0.0, 1.0);
    int32_t p = 0, i = 0;
    scale->getPosition(7, p);
    EXPECT_EQ(p, 140);
    EXPECT_FALSE(scale->getIndexAt(139, i));
    EXPECT_EQ(i, 6);
    auto* listener = new Listener;
    scale->addDependent(listener);
    scale->setItemSize(3, 40);
    scale->setItemSize(3, 40); // unchanged: nothing announced
    EXPECT_EQ(listener->flagsSeen.size(), 1u);
    // Item 2 is 40 high (an entry k sizes the item k - 1).
    struct Case
    {
        int32_t position, index;
        bool inside;
    };
    for (const Case& c : std::vector<Case>{{0, 0, true}, {39, 1, true}, {40, 2, true}, {79, 2, true}, {80, 3, false},
                                           {100, 4, false}})
        EXPECT_TRUE(scale->getIndexAt(c.position, i) == c.inside && i == c.index) << c.position << " -> " << i;
    scale->getPosition(5, p);
    EXPECT_EQ(p, 120);
    EXPECT_EQ(scale->getSizeAt(0), 40);
    EXPECT_EQ(scale->getSizeAt(1), 20); // outside the entries: the unit size
    EXPECT_EQ(scale->getSizeAt(-1), 20);
    scale->removeItem(3);
    EXPECT_EQ(scale->countSizedItems(), 0);
    scale->removeDependent(listener);
    listener->release();
    scale->release();
}

TEST(Scale, GuardsAgainstNothingToDivideBy)
{
    auto* scale = new UScale(0.0, 0.0, 1.0);
    int32_t i = -1;
    for (int32_t unit : {0, -5}) {
        scale->setUnitSize(unit);
        EXPECT_EQ(scale->getUnitSize(), 1);
        EXPECT_FALSE(scale->getIndexAt(37, i));
        EXPECT_EQ(i, 37);
    }
    // A zoom of 0 with the zoom applied.
    scale->setZoomApplied(true);
    EXPECT_EQ(scale->unzoomInt(50), 50);
    EXPECT_EQ(scale->unzoomDouble(50.0), 50);
    scale->getIndexAt(10, i);
    EXPECT_EQ(i, 10);
    EXPECT_GE(scale->getUnitSize(), 1);
    scale->release();
    // A scale made with equal ends keeps a zoom value of 0.
    auto* flat = new UScale(2.0, 2.0, 2.0);
    EXPECT_EQ(flat->getZoomValue()->getValue(), 0);
    flat->setZoom(3.0);
    EXPECT_EQ(flat->getZoom(), 2.0);
    flat->release();
    auto* value = new UZoomValue(1.0, 1.0);
    value->setZoom(1.0);
    value->setValue(5000);
    EXPECT_EQ(value->getZoom(), 1.0);
    value->release();
}

TEST(ZoomValue, PositionAndZoomOnOneCurve)
{
    auto* value = new UZoomValue(0.0, 4.0);
    EXPECT_EQ(value->getValue(), 5000); // sqrt(1 / 4)
    value->setValue(10000);
    EXPECT_DOUBLE_EQ(value->getZoom(), 4.0);
    value->setZoom(1.0);
    EXPECT_EQ(value->getValue(), 5000);
    value->setZoomRange(0.0, 1.0);
    EXPECT_EQ(value->getValue(), 10000);
    value->release();
}

} // namespace scaletest
