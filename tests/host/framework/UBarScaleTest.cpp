// The bar scale's pieces: their rectangles and codes for plain and centred
// bars in both directions, the marker of a second value, and values whose
// normalized form would leave the control.

#include <gtest/gtest.h>

#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UIntValue.h"
#include "host/framework/UBarScale.h"

namespace ubarscaletest {

// One call of the draw callback: the piece's code and the rectangle it was given. The defaulted
// comparison lets whole lists be compared, so the order of the pieces counts as well as their
// edges.
struct Drawn
{
    int32_t code;
    int32_t left, top, right, bottom;
    bool operator==(const Drawn&) const = default;
};
// The callback gets nothing of the test's own to write to, so it appends here; piecesOf empties
// the list before each draw.
std::vector<Drawn> drawn;

void record(int32_t piece, UBarScale*, UDrawPort&, const URect& r)
{
    drawn.push_back({piece, r.left, r.top, r.right, r.bottom});
}

// The caller owns the returned value and gives it up with release().
UValue* makeValue(int32_t value, int32_t min, int32_t max)
{
    auto* v = new UIntValue(min, max);
    v->setValue(value);
    return v;
}

std::vector<Drawn> piecesOf(UBarScale& bar)
{
    drawn.clear();
    bar.draw(URect(0, 0, bar.getWidth(), bar.getHeight()));
    return drawn;
}

TEST(UBarScale, PiecesFollowTheValue)
{
    struct Case
    {
        int32_t flags, width, height, value, kind;
        int32_t second; // -1: no second value
        std::vector<Drawn> expected;
    };
    const int32_t V = UBarScale::kVertical, C = UBarScale::kCentred;
    // Code 1 is the bar and comes first, code 0 the ground around it; an empty piece is left out,
    // so 0 and 100 give one piece. Plain vertical bars grow from the bottom: 50 of 100 in 120
    // pixels fills 60 to 120. Centred ones grow from the middle: 75 fills 60 up to 30, but
    // reversed it fills 60 down to 90. The marker is two pixels ending at its value: 25 of 100 in
    // 16 pixels gives 2 to 4. At 0, or on a centred bar, there is none.
    const Case cases[] = {
        {V, 10, 120, 50, 0, -1, {{1, 0, 60, 10, 120}, {0, 0, 0, 10, 60}}},
        {V, 10, 120, 0, 0, -1, {{0, 0, 0, 10, 120}}},
        {V, 10, 120, 100, 0, -1, {{1, 0, 0, 10, 120}}},
        {0, 16, 8, 50, 0, 25, {{1, 0, 0, 8, 8}, {0, 8, 0, 16, 8}, {1, 2, 0, 4, 8}}},
        {0, 16, 8, 50, 0, 0, {{1, 0, 0, 8, 8}, {0, 8, 0, 16, 8}}},
        {V | C, 10, 120, 75, 0, -1, {{1, 0, 30, 10, 60}, {0, 0, 0, 10, 30}, {0, 0, 60, 10, 120}}},
        {V | C, 10, 120, 50, 0, -1, {{0, 0, 0, 10, 60}, {0, 0, 60, 10, 120}}},
        {V | C, 10, 120, 75, UValue::kKindReversed, -1,
         {{1, 0, 60, 10, 90}, {0, 0, 0, 10, 60}, {0, 0, 90, 10, 120}}},
        {C, 100, 8, 75, 0, 25, {{1, 50, 0, 75, 8}, {0, 0, 0, 50, 8}, {0, 75, 0, 100, 8}}},
        {C, 100, 8, 25, 0, -1, {{1, 25, 0, 50, 8}, {0, 0, 0, 25, 8}, {0, 50, 0, 100, 8}}},
    };
    for (const Case& c : cases) {
        UValue* value = makeValue(c.value, 0, 100);
        value->setKind(c.kind);
        UValue* second = c.second >= 0 ? makeValue(c.second, 0, 100) : nullptr;
        {
            // The inner scope ends the bar before the test releases the values it shows.
            UBarScale bar(URect(0, 0, c.width, c.height), c.flags, &record, value, second);
            EXPECT_EQ(piecesOf(bar), c.expected) << c.flags << " " << c.value;
        }
        value->release();
        if (second)
            second->release();
    }
}

TEST(UBarScale, AValueWithoutRangeShowsNoBarAndTheMarkerStaysInside)
{
    // Minimum and maximum are equal, so normalizing by the range would be 0 / 0; the expected bar
    // value is 0, and as a second value it gives no marker.
    UValue* flat = makeValue(5, 5, 5);
    UValue* beyond = makeValue(50, 0, 100);
    UBarScale bar(URect(0, 0, 16, 8), 0, &record, flat, beyond);
    EXPECT_EQ(bar.getBarValue(), 0.0f);
    EXPECT_EQ(piecesOf(bar), (std::vector<Drawn>{{0, 0, 0, 16, 8}, {1, 6, 0, 8, 8}}));
    bar.setSecondValue(flat);
    EXPECT_EQ(piecesOf(bar), (std::vector<Drawn>{{0, 0, 0, 16, 8}}));
    bar.setSecondValue(nullptr);
    flat->release();
    beyond->release();
}

TEST(UBarScale, TheWheelChangesNothingAndAGoneSecondValueIsForgotten)
{
    UValue* value = makeValue(40, 0, 100);
    UValue* second = makeValue(25, 0, 100);
    UBarScale bar(URect(0, 0, 16, 8), 0, &record, value, second);
    FMessage wheel("Wheel");
    EXPECT_EQ(bar.notify(wheel), 1);
    EXPECT_EQ(value->getValue(), 40);
    // Only the notice is given here; the value itself lives on and is set again below.
    bar.update(second, kDestroyed);
    EXPECT_EQ(bar.getSecondValue(), nullptr);
    EXPECT_EQ(piecesOf(bar).size(), 2u); // no marker
    // A copy watches the same second value.
    bar.setSecondValue(second);
    auto* copy = static_cast<UBarScale*>(bar.clone());
    EXPECT_EQ(copy->getSecondValue(), second);
    EXPECT_EQ(copy->getFlags(), 0);
    copy->release();
    bar.setSecondValue(nullptr);
    value->release();
    second->release();
}

} // namespace ubarscaletest
