// The form layouter's cells and rows under the alignments, the controls it
// makes into its view, the common width of a set of views, and the separator
// line's pixels in both orientations.

#include <gtest/gtest.h>

#include <vector>

#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/window/UWindow.h"
#include "host/framework/UFormLayouter.h"
#include "host/framework/USeparator.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace uformlayoutertest {

// Three different colours, written as 0xRRGGBB, so that a pixel read back tells which pen drew it
// or that none did.
constexpr uint32_t kBack = 0x203040, kLight = 0xF0E0D0, kDark = 0x102030;

// Spacing 4, rows of 20, buttons 24 by 70; pens 7 and 8 in colours of their own.
class FormScheme : public UScheme
{
public:
    FormScheme()
    {
        setMetric(0, 4);
        setMetric(1, 24);
        setMetric(2, 70);
        setMetric(3, 20);
        UColor light, dark;
        light.setRGB(int32_t(kLight));
        dark.setRGB(int32_t(kDark));
        setEntryColor(7, light);
        setEntryColor(8, dark);
    }
};

class Layouter : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new FormScheme;
        UScheme::setDefault(scheme);
        // Gives up the fixture's own reference; the scheme stays in use as the default until
        // TearDown.
        scheme->release();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the scheme is still the default.
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
};

std::vector<int32_t> edges(const URect& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST_F(Layouter, CellsFollowTheAlignment)
{
    UFormLayouter form(URect(0, 0, 200, 100)); // the default scheme's metrics
    EXPECT_EQ(form.getSpacing(), 4);
    EXPECT_EQ(form.getRowHeight(), 20);
    URect r;
    // The first cell starts one spacing in from the left and top edges. Each cell moves the cursor
    // by its width and one spacing: 4 + 50 + 4 = 58, then 58 + 50 + 4 = 112. The rest of the row
    // ends one spacing before the right edge, at 196.
    form.nextRect(50, r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{4, 4, 54, 24}));
    form.nextRect(50, r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{58, 4, 108, 24}));
    form.restOfRowRect(r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{112, 4, 196, 24}));
    EXPECT_EQ(form.getX(), 196);

    // Setting an alignment also restarts the cursor, here at the right margin, although the row
    // was just used up. Cells then run leftwards: 196 - 50 = 146, and the rest ends one spacing
    // before that, at 142.
    form.setAlignment(UFormLayouter::kRight);
    form.nextRect(50, r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{146, 4, 196, 24}));
    form.restOfRowRect(r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{4, 4, 142, 24}));

    form.setAlignment(UFormLayouter::kCentre);
    // The middle is 100 and 51 / 2 is 25, so the cell runs from 75 to 125 and is one pixel
    // narrower than asked for.
    form.nextRect(51, r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{75, 4, 125, 24})) << "w/2 truncated on both sides";
    form.nextRect(51, r);
    EXPECT_EQ(r.left, 75) << "the cursor stays";
    // An unknown alignment is ignored and the one set before stays.
    form.setAlignment(7);
    EXPECT_EQ(form.getAlignment(), UFormLayouter::kCentre);

    // A row rectangle spans both margins whatever the alignment, and moves down by its own height
    // and a spacing: 4 + 30 + 4 = 38.
    form.nextRowRect(30, r);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{4, 4, 196, 34}));
    EXPECT_EQ(form.getY(), 38);
}

TEST_F(Layouter, RowsOfRectanglesAndTheRowsMoves)
{
    struct Case
    {
        int16_t alignment;
        std::vector<int32_t> lefts;
    };
    // Distributed shares the free width among the gaps, the outer two included: (200 - 3 * 40) / 4
    // = 20. The other alignments keep the spacing of 4 between neighbours. From the right, the
    // first rectangle is the rightmost: 196 - 40 = 156, then 156 - 4 - 40 = 112.
    const Case cases[] = {
        {UFormLayouter::kDistributed, {20, 80, 140}},
        {UFormLayouter::kCentre, {36, 80, 124}}, // 100 - 60 - 4
        {UFormLayouter::kLeft, {4, 48, 92}},
        {UFormLayouter::kRight, {156, 112, 68}},
    };
    for (const Case& c : cases) {
        UFormLayouter form(URect(0, 0, 200, 100));
        form.setAlignment(c.alignment);
        std::vector<URect> rects(3);
        form.layoutRects(40, rects);
        std::vector<int32_t> lefts;
        for (const URect& r : rects) {
            lefts.push_back(r.left);
            EXPECT_EQ(r.getWidth(), 40);
            EXPECT_EQ(r.top, 4);
            EXPECT_EQ(r.bottom, 24);
        }
        EXPECT_EQ(lefts, c.lefts) << c.alignment;
        EXPECT_EQ(form.getY(), 4);
    }

    UFormLayouter form(URect(0, 0, 200, 100));
    // A row step is height plus spacing, 20 + 4 = 24, and half a row is 12. So y goes 4, 28, 40,
    // and back over 28 to 4.
    form.nextRow();
    EXPECT_EQ(form.getY(), 28);
    form.halfRowDown();
    EXPECT_EQ(form.getY(), 40);
    form.halfRowUp();
    form.previousRow();
    EXPECT_EQ(form.getY(), 4);
    form.moveDown(10);
    form.moveUp(3);
    EXPECT_EQ(form.getY(), 11);

    URect rest;
    form.getRemainingRect(rest);
    EXPECT_EQ(edges(rest), (std::vector<int32_t>{4, 11, 196, 96}));
    // The bottom row starts at 100 - 4 - 20 = 76. The remaining rectangle keeps the top reached
    // before, 11, and now ends one spacing above that row, at 72. With a height of 30 the row
    // starts at 66.
    form.startAtBottom();
    EXPECT_EQ(form.getY(), 76);
    form.getRemainingRect(rest);
    EXPECT_EQ(edges(rest), (std::vector<int32_t>{4, 11, 196, 72}));
    form.startAtBottom(30);
    EXPECT_EQ(form.getY(), 66);
    form.startAtTop();
    EXPECT_EQ(form.getY(), 4);
}

TEST_F(Layouter, ControlsGoIntoTheViewAndAdvanceTheirRows)
{
    UView container(URect(0, 0, 200, 150), FString());
    UFormLayouter form(&container);
    ULabel* label = form.addLabel(60, "Name", 0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSize().left, 4) << "the label then fits itself to its text";
    // The button starts after the 60 wide cell asked for, at 4 + 60 + 4 = 68, even though the
    // label has fitted itself to its text. Its size of 70 by 24 comes from the scheme.
    UTextButton* button = form.addStandardButton("OK", 0, 5);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(edges(button->getSize()), (std::vector<int32_t>{68, 4, 138, 28}));
    EXPECT_EQ(form.getY(), 4) << "labels and buttons leave the row where it is";
    form.nextRow();
    // The button is taller than the row height of 20, so the step is 24 + 4 and y becomes 32
    // rather than 28.
    EXPECT_EQ(form.getY(), 32);
    UFrame* frame = form.addFullWidthFrame(30, 0, FString("box"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(edges(frame->getSize()), (std::vector<int32_t>{4, 32, 196, 62}));
    EXPECT_EQ(form.getY(), 66);
    USeparator* line = form.addSeparator();
    ASSERT_NE(line, nullptr);
    // Unlike the frame, the line ignores the side margins. It lies 2 below the cursor at 66 and is
    // 2 high; a spacing after its end at 70 gives 74.
    EXPECT_EQ(edges(line->getSize()), (std::vector<int32_t>{0, 68, 200, 70}));
    EXPECT_EQ(form.getY(), 74);
    EXPECT_EQ(container.getSubViews(), (std::vector<UView*>{label, button, frame, line}));

    // Without a view the control is made, and nobody holds it but the caller.
    UFormLayouter loose(URect(0, 0, 100, 50));
    ULabel* alone = loose.addLabel(20, "x", 0);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getParent(), nullptr);
    alone->release();
}

TEST_F(Layouter, AlignWidthsGivesEveryViewTheWidestOrTheMinimum)
{
    for (const int32_t minimum : {0, 60}) {
        // Made anew for each minimum, since alignWidths changes the views. They are 30, 50 and 40
        // wide, so the widest gives 50 unless the minimum of 60 is larger.
        UView a(URect(0, 0, 30, 10), FString()), b(URect(40, 0, 90, 10), FString()),
            c(URect(100, 0, 140, 10), FString());
        const int32_t width = minimum ? 60 : 50;
        // The result is the right edge of the rightmost view, which starts at 100: 150 or 160.
        // Nothing is moved to make room, so the first view now reaches into the second.
        EXPECT_EQ(UFormLayouter::alignWidths({&a, &b, &c}, nullptr, minimum), 100 + width);
        for (UView* v : {&a, &b, &c})
            EXPECT_EQ(v->getSize().getWidth(), width) << minimum;
        EXPECT_EQ(b.getSize().left, 40) << "left edges stay";
    }
    // Without views the result is 0, whatever the minimum.
    EXPECT_EQ(UFormLayouter::alignWidths({}, nullptr, 10), 0);
}

TEST_F(Layouter, TheSeparatorDrawsPenSevenThenPenEightBesideIt)
{
    struct Case
    {
        URect size;
        bool vertical;
    };
    // The separator is given only its rectangle, so its direction follows from the shape: 200 by 2
    // lies flat, 2 by 100 stands.
    const Case cases[] = {{URect(10, 10, 210, 12), false}, {URect(20, 20, 22, 120), true}};
    for (const Case& c : cases) {
        auto* window = new UWindow(URect(40, 40, 300, 200), 0, FString("separator"));
        UColor back;
        back.setRGB(int32_t(kBack));
        window->setBackgroundColor(UBrush(back));
        window->addView(new USeparator(c.size));
        window->show();
        // The window has to paint before its pixels are read.
        pump();
        const platform::Bitmap shown = platform::readPixels(window->getHandle());
        // Covers the whole window, 260 by 160, so a line drawn outside the separator's rectangle
        // fails as well.
        for (int32_t y = 0; y < 160; ++y)
            for (int32_t x = 0; x < 260; ++x) {
                uint32_t want = kBack;
                const bool inside = x >= c.size.left && x < c.size.right && y >= c.size.top && y < c.size.bottom;
                if (inside) {
                    // Counts across the thickness of the line: pen 7 is the top row or left
                    // column, pen 8 the one next to it.
                    const int32_t across = c.vertical ? x - c.size.left : y - c.size.top;
                    want = across == 0 ? kLight : across == 1 ? kDark : kBack;
                }
                // The mask drops the top byte, which is not part of the colour.
                ASSERT_EQ(shown.at(x, y) & 0xFFFFFF, want) << x << "," << y << (c.vertical ? " vertical" : "");
            }
        window->close();
        pump();
    }
}

} // namespace uformlayoutertest
