// Colour cells and the standard colour grid as X shows them (a new colour
// drawn at once, through a buffer with "offscreen", only later while the
// window draws offscreen), the click message a cell sends to its value's
// target, and the grid's index rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UWindow.h"

namespace colorcelltest {

// The top byte is masked off here and on each pixel read below, so a colour and a pixel compare
// equal when their red, green and blue agree, whatever the fourth byte holds.
uint32_t rgbOf(const UColor& c) { return uint32_t(c.getRGB()) & 0xFFFFFF; }
uint32_t standardRGB(int32_t index) { return rgbOf(UColor::standard(index)); }

UColor color(uint32_t rgb)
{
    UColor c;
    c.setRGB(int32_t(rgb));
    return c;
}

constexpr uint32_t kCellColor = 0x3070C0;

// Records the messages a cell sends.
class Listener : public CmObject
{
public:
    // The name and the point are copied, so they can be checked after the message has been
    // handled; the cell is kept as a bare pointer and only compared. A message without "where"
    // leaves the earlier point standing.
    int32_t notify(FMessage& message) override
    {
        names.push_back(message.getNameString().text());
        cell = message.getObjectAttribute("ColorCell");
        if (auto* p = static_cast<UPoint*>(message.getObjectAttribute("where")))
            where = *p;
        // -1 records a message that came without the attribute, while the initial -2 means no
        // message has come at all. A plain 0 therefore proves that the sender did include it.
        doubleClick = message.hasAttribute("Dbl Click") ? int32_t(message.getIntAttribute("Dbl Click")) : -1;
        return 1;
    }
    std::vector<std::string> names;
    CmObject* cell = nullptr;
    UPoint where;
    int32_t doubleClick = -2;
};

class ColorCells : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 460, 240), 0, FString("cells"));
    }
    void TearDown() override
    {
        // The window is closed and the pending events are pumped before the base fixture tears
        // down, the reverse of the order in SetUp.
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    // The pixels of a view as X shows them.
    platform::Bitmap shown(UView* view)
    {
        // The view's own origin is converted in place to window coordinates, because the
        // screenshot is cut out of the whole window. In the result, (0, 0) is the view's top left
        // pixel.
        UPoint origin;
        view->localToWindow(origin);
        const platform::IRect area{origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight()};
        // The pump goes along as a callback, so pending paints can run while the picture is taken.
        // Tests that must see the screen before any paint call xscreenshot directly without it.
        return xscreenshot::shown(window->getHandle(), area, [this] { pump(); });
    }
    UWindow* window = nullptr;
};

TEST_F(ColorCells, EachStyleDrawsItsFramesAroundTheColour)
{
    struct Case
    {
        int32_t style;
        bool selected;
        // Pixels along the diagonal from the top left, and from the bottom right.
        std::vector<uint32_t> fromTopLeft, fromBottomRight;
    };
    const uint32_t back = rgbOf(UColor("dialogback", 6));
    // The last entry of each list is the cell's colour, so the lists fix the thickness of the
    // frame as well as its colours. Border with outline reads 9, 11, 0 at (0,0), (1,1), (2,2) and
    // the cell colour at (3,3); from the bottom right the border is 1 and 5 instead. A selected
    // cell has a ring of colour 0 with one background pixel inside it, but with a border the
    // border takes that pixel's place and the frame is three deep, not two.
    const std::vector<Case> cases = {
        {0, false, {kCellColor}, {kCellColor}},
        {UColorCell::kOutline, false, {standardRGB(0), kCellColor}, {standardRGB(0), kCellColor}},
        {UColorCell::kBorder, false,
         {standardRGB(9), standardRGB(11), kCellColor}, {standardRGB(1), standardRGB(5), kCellColor}},
        {UColorCell::kBorder | UColorCell::kOutline, false,
         {standardRGB(9), standardRGB(11), standardRGB(0), kCellColor},
         {standardRGB(1), standardRGB(5), standardRGB(0), kCellColor}},
        {UColorCell::kSelection, false, {back, back, kCellColor}, {back, back, kCellColor}},
        {UColorCell::kSelection, true, {standardRGB(0), back, kCellColor}, {standardRGB(0), back, kCellColor}},
        {UColorCell::kSelection | UColorCell::kBorder, true,
         {standardRGB(0), standardRGB(9), standardRGB(11), kCellColor},
         {standardRGB(0), standardRGB(1), standardRGB(5), kCellColor}},
    };
    std::vector<UColorCell*> cells;
    for (size_t i = 0; i < cases.size(); ++i) {
        const int32_t x = 10 + int32_t(i) * 50;
        auto* cell = new UColorCell(URect(x, 10, x + 40, 40), color(kCellColor), cases[i].style, 0);
        cell->setSelected(cases[i].selected);
        window->addView(cell);
        cells.push_back(cell);
    }
    window->show();
    pump();
    for (size_t i = 0; i < cases.size(); ++i) {
        const platform::Bitmap pixels = shown(cells[i]);
        const int32_t w = pixels.width(), h = pixels.height();
        for (size_t d = 0; d < cases[i].fromTopLeft.size(); ++d)
            EXPECT_EQ(cases[i].fromTopLeft[d], pixels.at(int32_t(d), int32_t(d)) & 0xFFFFFF)
                << "case " << i << " step " << d;
        // Step d counts inwards from the last pixel, so step 0 of a 40 by 30 cell is (39, 29).
        for (size_t d = 0; d < cases[i].fromBottomRight.size(); ++d)
            EXPECT_EQ(cases[i].fromBottomRight[d], pixels.at(w - 1 - int32_t(d), h - 1 - int32_t(d)) & 0xFFFFFF)
                << "case " << i << " step " << d;
        EXPECT_EQ(kCellColor, pixels.at(w / 2, h / 2) & 0xFFFFFF) << "case " << i;
    }
}

TEST_F(ColorCells, SelectingRedrawsTheFrameAndARoundedCellLeavesItsCornersAlone)
{
    auto* cell = new UColorCell(URect(10, 10, 50, 40), color(kCellColor), UColorCell::kSelection, 0);
    auto* round = new UColorCell(URect(60, 10, 100, 40), color(kCellColor), 0, 16);
    window->addView(cell);
    window->addView(round);
    window->show();
    pump();
    const uint32_t back = rgbOf(UColor("dialogback", 6));
    // The unselected state is checked first, so that the ring found after setSelected must come
    // from a redraw and not from the first paint.
    EXPECT_EQ(back, shown(cell).at(0, 0) & 0xFFFFFF);
    cell->setSelected(true);
    EXPECT_EQ(standardRGB(0), shown(cell).at(0, 0) & 0xFFFFFF);
    const platform::Bitmap r = shown(round);
    EXPECT_NE(kCellColor, r.at(0, 0) & 0xFFFFFF) << "a rounded cell fills no square under its corners";
    EXPECT_EQ(kCellColor, r.at(20, 15) & 0xFFFFFF);
    // The middle of the top edge, two pixels down, must be filled: the rounding may take away the
    // corners but not the straight sides.
    EXPECT_EQ(kCellColor, r.at(20, 2) & 0xFFFFFF);
}

TEST_F(ColorCells, AClickSendsTheCellAndItsBottomLeftCornerToTheTarget)
{
    auto* plain = new UColorCell(URect(10, 10, 50, 40), color(kCellColor), 0, 0);
    auto* dbl = new UColorCell(URect(60, 10, 100, 40), color(kCellColor), UColorCell::kDoubleClick, 0);
    auto* through = new UColorCell(URect(110, 10, 150, 40), color(kCellColor), UColorCell::kClickThrough, 0);
    window->addView(plain);
    window->addView(dbl);
    window->addView(through);
    window->show();
    pump();
    Listener listener;
    // This click comes before setTarget, so it shows that a cell handles the mouse even when
    // nobody listens.
    EXPECT_TRUE(plain->onMouseDown(UPoint(3, 3))) << "no target: handled, nothing sent";
    plain->getValue()->setTarget(&listener, 0, false);
    dbl->getValue()->setTarget(&listener, 0, false);
    through->getValue()->setTarget(&listener, 0, false);

    EXPECT_TRUE(plain->onMouseDown(UPoint(3, 3)));
    ASSERT_EQ(1u, listener.names.size());
    EXPECT_EQ("ColorCell Selected", listener.names[0]);
    EXPECT_EQ(plain, listener.cell);
    // The cell is 30 high, so (0, 30) is its bottom left corner in its own coordinates.
    // getScreenPosition converts it in place, which makes the expected "where" a screen position.
    UPoint corner(0, 30);
    plain->getScreenPosition(corner);
    EXPECT_EQ(corner.x, listener.where.x);
    EXPECT_EQ(corner.y, listener.where.y);
    EXPECT_EQ(-1, listener.doubleClick) << "only \"dblclick\" cells say whether it was a double click";

    EXPECT_TRUE(dbl->onMouseDown(UPoint(3, 3)));
    EXPECT_EQ(2u, listener.names.size());
    EXPECT_EQ(0, listener.doubleClick);

    // The target is set here too, so the unchanged count of 2 shows that a click-through cell
    // neither handles the click nor sends a message.
    EXPECT_FALSE(through->onMouseDown(UPoint(3, 3)));
    EXPECT_EQ(2u, listener.names.size());

    FMessage wheel("Wheel");
    EXPECT_EQ(-1, plain->notify(wheel));
    // The listener is a local of this test, while the cells stay in the window until TearDown
    // closes it. The targets are cleared so that no value still points to the listener once it is
    // gone.
    plain->getValue()->setTarget(nullptr, 0, false);
    dbl->getValue()->setTarget(nullptr, 0, false);
    through->getValue()->setTarget(nullptr, 0, false);
}

TEST_F(ColorCells, TheGridShowsTheStandardColoursInTwoRowsAndAClickChoosesOne)
{
    auto* index = new UIntValue(0, 32);
    auto* grid = new UColorCellArray(URect(10, 10, 10 + 396, 10 + 40), index);
    window->addView(grid);
    window->show();
    pump();
    const int32_t w = grid->getCellWidth();
    // The positions and clicks below are worked out from this width, so the test stops here if it
    // differs.
    ASSERT_EQ(24, w);
    const platform::Bitmap pixels = shown(grid);
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        // Sixteen colours fill the first row and the rest go on in the second: index 19 is row 1,
        // column 3, so its frame is expected at left 72, top 20.
        const int32_t row = i < 16 ? 0 : 1, column = i < 16 ? i : i - 16;
        UView* frame = grid->getSubViews()[size_t(i)];
        EXPECT_EQ(column * w, frame->getSize().left) << i;
        EXPECT_EQ(row * 20, frame->getSize().top) << i;
        UView* cell = frame->getSubViews().empty() ? nullptr : frame->getSubViews()[0];
        ASSERT_NE(nullptr, cell) << i;
        EXPECT_EQ(w - 5, cell->getWidth()) << i;
        // The centre is taken to window coordinates and the grid's origin subtracted, because the
        // picture starts at the grid's corner and the cell is nested inside a frame.
        UPoint centre(cell->getWidth() / 2, cell->getHeight() / 2), gridOrigin;
        cell->localToWindow(centre);
        grid->localToWindow(gridOrigin);
        EXPECT_EQ(standardRGB(i), pixels.at(centre.x - gridOrigin.x, centre.y - gridOrigin.y) & 0xFFFFFF) << i;
    }
    struct Click
    {
        UPoint at;
        int32_t chosen;
    };
    // With cells 24 wide, (74, 25) is column 3 of the second row, 16 + 3 = 19, and (387, 35) is
    // column 16, giving 32. At y = 20, where the second row's frames begin, the last click still
    // gives 0 and not 16. Each expected value differs from the one before it, so a click that
    // changed nothing would fail.
    for (const Click& c : {Click{UPoint(3 * w, 5), 3}, Click{UPoint(3 * w + 2, 25), 19},
                           Click{UPoint(16 * w + 3, 35), 32}, Click{UPoint(0, 20), 0}}) {
        UPoint screen = c.at;
        grid->getScreenPosition(screen);
        // These clicks go through the platform's input, unlike the direct onMouseDown calls above.
        // The pointer is moved first, and the value is read only after the pump has delivered
        // press and release.
        platform::setCursorPos({screen.x, screen.y});
        platform::injectButton(1, true, {screen.x, screen.y});
        platform::injectButton(1, false, {screen.x, screen.y});
        pump();
        EXPECT_EQ(c.chosen, index->getValue()) << c.at.x << "," << c.at.y;
    }
    index->release();
}

TEST_F(ColorCells, ANewColourIsShownAtOnceThroughTheBufferAndOnlyAfterThePaintWhileTheWindowDrawsOffscreen)
{
    constexpr uint32_t kNewColor = 0xC03010;
    const int32_t frames[] = {UColorCell::kOutline, UColorCell::kBorder | UColorCell::kSelection};
    std::vector<UColorCell*> plain, buffered;
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t y = 10 + i * 50;
        plain.push_back(new UColorCell(URect(10, y, 50, y + 30), color(kCellColor), frames[i], 0));
        // The buffered cell has the same size, height in the window and frames as its plain
        // neighbour, so the two pictures can be compared pixel by pixel.
        buffered.push_back(
            new UColorCell(URect(60, y, 100, y + 30), color(kCellColor), frames[i] | UColorCell::kOffscreen, 0));
        window->addView(plain.back());
        window->addView(buffered.back());
    }
    window->show();
    pump();
    for (size_t i = 0; i < plain.size(); ++i) {
        plain[i]->setColor(color(kNewColor));
        buffered[i]->setColor(color(kNewColor));
        // The cells hear of it; no paint runs between: what X shows is the immediate drawing.
        FDependencies::getInstance()->flushDeferred();
        // No pump is passed, since a paint at this point would show the new colour even if
        // setColor had drawn nothing.
        const platform::Bitmap direct = xscreenshot::shown(window->getHandle(), {10, 10 + int32_t(i) * 50, 50, 40 + int32_t(i) * 50});
        const platform::Bitmap throughBuffer =
            xscreenshot::shown(window->getHandle(), {60, 10 + int32_t(i) * 50, 100, 40 + int32_t(i) * 50});
        // The new colour is checked before the comparison, because two cells that had both kept
        // the old colour would also show no difference.
        EXPECT_EQ(kNewColor, throughBuffer.at(20, 15) & 0xFFFFFF) << i;
        int32_t differing = 0;
        for (int32_t y = 0; y < direct.height(); ++y)
            for (int32_t x = 0; x < direct.width(); ++x)
                differing += (direct.at(x, y) & 0xFFFFFF) != (throughBuffer.at(x, y) & 0xFFFFFF);
        EXPECT_EQ(0, differing) << "the buffer shows what drawing straight would, case " << i;
    }
    // While the window draws offscreen the change waits for the paint.
    window->setOffscreenDrawn(true);
    buffered[0]->setColor(color(kCellColor));
    // The flush delivers the change to the cell first. Without it the old pixel could merely mean
    // that the cell had not yet heard of the new colour.
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(kNewColor, xscreenshot::pixel(window->getHandle(), 80, 25));
    window->setOffscreenDrawn(false);
    // (80, 25) is the middle of the first buffered cell in window coordinates. This time the pump
    // is passed, so the paint that was waited for can run.
    EXPECT_EQ(kCellColor, xscreenshot::pixel(window->getHandle(), 80, 25, [this] { pump(); }));
}

TEST_F(ColorCells, CellsAndTheGridAsXShowThem)
{
    const int32_t styles[] = {0, UColorCell::kOutline, UColorCell::kBorder, UColorCell::kBorder | UColorCell::kOutline,
                              UColorCell::kSelection, UColorCell::kSelection | UColorCell::kBorder};
    int32_t x = 10;
    for (int32_t style : styles) {
        auto* cell = new UColorCell(URect(x, 10, x + 40, 40), color(kCellColor), style, 0);
        cell->setSelected(style & UColorCell::kSelection);
        window->addView(cell);
        x += 50;
    }
    window->addView(new UColorCell(URect(x, 10, x + 40, 40), color(kCellColor), 0, 12));
    auto* index = new UIntValue(0, 32);
    window->addView(new UColorCellArray(URect(10, 50, 10 + 396, 50 + 40), index));
    // This gives up the test's own reference before the window is shown, so index must not be used
    // from here on.
    index->release();
    window->show();
    pump();
    const platform::Bitmap pixels =
        xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, 410, 100}, [this] { pump(); });
    // The background is read at (2, 2), which is clear of the cells and the grid, as they start at
    // 10.
    fieldtest::matchReferencePicture(pixels, "colorcells.png", pixels.at(2, 2) & 0xFFFFFF);
}

} // namespace colorcelltest
