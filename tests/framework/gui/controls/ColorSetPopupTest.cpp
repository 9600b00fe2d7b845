// The colour set popup and its swatch list as X shows them (the open list
// outlined to its swatch row and name area), and a pick made in the list
// while its popup runs.

#include <gtest/gtest.h>

#include <X11/extensions/shape.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/draw/Region.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/UColorSetPopup.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UColorSet.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"

namespace colorsetpopuptest {

// What lies outside the outline in the composed picture.
constexpr uint32_t kOutside = 0xFF00FF;

// Cuts a colour to its 24 RGB bits, the same form the masked screen pixels are compared in.
uint32_t rgbOf(const UColor& c) { return uint32_t(c.getRGB()) & 0xFFFFFF; }

class ColorSetPopups : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first on the way up and last on the way down, since the window
        // made here and the pumping in TearDown depend on it.
        PlainSchemeFixture::SetUp();
        set = new UColorSet("Markers");
        set->insertColor("Red", UColor(0xFF0000));
        set->insertColor("Green", UColor(0x00C000));
        set->insertColor("Blue", UColor(0x0000FF));
        window = new UWindow(URect(40, 40, 400, 240), 0, FString("popups"));
    }
    void TearDown() override
    {
        // The window goes and its closing is pumped through before the set is released, because
        // the popups inside it were built on that set.
        window->close();
        pump();
        set->release();
        PlainSchemeFixture::TearDown();
    }
    // Takes the picture of one view: its origin is converted to window coordinates and the area
    // cut to its size, so pixel (0, 0) of the result is the view's own corner.
    platform::Bitmap shown(UView* view)
    {
        UPoint origin;
        view->localToWindow(origin);
        const platform::IRect area{origin.x, origin.y, origin.x + view->getWidth(), origin.y + view->getHeight()};
        return xscreenshot::shown(window->getHandle(), area, [this] { pump(); });
    }
    // Opens the popup with one step per 10 ms tick while it runs, and a last
    // step that closes what the steps left open.
    bool popupWith(UColorSetPopup* popup, std::vector<std::function<void()>> script)
    {
        // The steps live on the stack here. That works because popup() returns only once the list
        // has closed, and the timer is stopped before they go out of scope.
        controlstest::ModalSteps steps;
        steps.steps = std::move(script);
        steps.steps.push_back(controlstest::closePopupListLeftOpen);
        steps.timer = controller->startTimer(&steps, 0, 10);
        const bool opened = popup->popup();
        UTimer::stop(steps.timer);
        return opened;
    }
    UColorSet* set = nullptr;
    UWindow* window = nullptr;
};

TEST_F(ColorSetPopups, TheSwatchListShowsTheDefaultAndEachColourWithTheHighlightFramed)
{
    const UColor defaultColor(0x808000);
    // Cells are 22 by 16 and there are four of them, the default followed by the three colours of
    // the set. From a margin of 2 the row therefore ends at x 2 + 88 = 90 and y 18.
    auto* list = new UColorSetPopupList(22, 16, set, defaultColor, true);
    EXPECT_EQ(URect(2, 2, 2 + 22 * 4, 18), list->getSwatchRow());
    // The name area starts 4 pixels below the row: 18 + 4 = 22.
    EXPECT_EQ(22, list->getNameRect().top);
    // The list is as wide as the wider of its two parts plus a margin of 4, so a long colour name
    // can make it wider than the swatches.
    EXPECT_EQ(list->getSwatchRow().right + 4 >= list->getNameRect().right + 4 ? list->getSwatchRow().right + 4
                                                                              : list->getNameRect().right + 4,
              list->getWidth());
    EXPECT_EQ(list->getNameRect().bottom + 4, list->getHeight());
    EXPECT_STREQ("No Change", list->getHighlightedName().text());
    // Entry 0 is the default, so entry 2 is the second colour of the set, "Green".
    list->setItemHighlighted(-1, 2, true);
    list->setItemHighlighted(-1, 3, false);
    EXPECT_EQ(2, list->getHighlighted()) << "switching a highlight off changes nothing";
    EXPECT_STREQ("Green", list->getHighlightedName().text());
    window->addView(list);
    window->show();
    pump();
    const platform::Bitmap pixels = shown(list);
    const uint32_t colors[] = {rgbOf(defaultColor), 0xFF0000, 0x00C000, 0x0000FF};
    // Samples the middle column of each cell: x is 13 for entry 0 and 79 for entry 3.
    for (int32_t e = 0; e < 4; ++e)
        EXPECT_EQ(colors[e], pixels.at(2 + e * 22 + 11, 10) & 0xFFFFFF) << "entry " << e;
    // The cell of entry 2 starts at x 46. Its frame shows at x 47 and the swatch colour already at
    // x 48, which pins the frame's inner edge to the pixel.
    EXPECT_EQ(rgbOf(UColor::standard(0)), pixels.at(2 + 2 * 22 + 1, 10) & 0xFFFFFF) << "the highlight's frame";
    EXPECT_EQ(0x00C000u, pixels.at(2 + 2 * 22 + 2, 10) & 0xFFFFFF);

    struct Hit
    {
        UPoint at;
        bool found;
        int32_t entry;
    };
    // The points test the edges of the cells: x 25 is just inside entry 1, and (89, 17) is the
    // last pixel of the row, whose right and bottom edges of 90 and 18 are exclusive. (10, 30)
    // lies below the swatches and finds nothing.
    for (const Hit& h : {Hit{UPoint(3, 5), true, 0}, Hit{UPoint(2 + 22 + 1, 5), true, 1},
                         Hit{UPoint(2 + 88 - 1, 17), true, 3}, Hit{UPoint(10, 30), false, 0}}) {
        // The starting values 7 and -7 match no expected result, so a hit passes only if
        // findItemAt has written both.
        int32_t item = 7, entry = -7;
        EXPECT_EQ(h.found, list->findItemAt(h.at, item, entry)) << h.at.x << "," << h.at.y;
        if (h.found) {
            EXPECT_EQ(-1, item);
            EXPECT_EQ(h.entry, entry) << h.at.x << "," << h.at.y;
        }
    }
    // Taken out of the window before its release, so that closing the window in TearDown no longer
    // meets this list.
    window->removeView(list);
    list->release();
}

TEST_F(ColorSetPopups, ThePopupShowsTheChosenColourTheDefaultOrNothing)
{
    struct Case
    {
        int32_t style, index;
        bool drawn;
        uint32_t color;
    };
    // In order: -1 shows the default colour, -1 without a default draws nothing, 1 shows the set's
    // second colour, and 9, past the three colours of the set, falls back to standard colour 1.
    const std::vector<Case> cases = {
        {0, -1, true, rgbOf(UColor::standard(7))},
        {UColorSetPopup::kNoDefaultColor, -1, false, 0},
        {0, 1, true, 0x00C000},
        {0, 9, true, rgbOf(UColor::standard(1))},
    };
    std::vector<UColorSetPopup*> popups;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto* v = new UIntValue(-1, 20);
        v->setValue(cases[i].index);
        // The popups stand side by side at x 10, 50, 90 and 130, each 30 wide, so none covers the
        // pixel read from another.
        const int32_t x = 10 + int32_t(i) * 40;
        auto* p = new UColorSetPopup(set, URect(x, 10, x + 30, 26), cases[i].style, v);
        // Gives up the reference from new once the popup has the value. The popup is still asked
        // for its colour further down, so it must hold a reference of its own.
        v->release();
        window->addView(p);
        popups.push_back(p);
    }
    window->show();
    pump();
    for (size_t i = 0; i < cases.size(); ++i) {
        UColor c;
        // Where nothing is drawn the colour in c has no meaning, so only the result is checked and
        // no pixel is read.
        EXPECT_EQ(cases[i].drawn, popups[i]->getShownColor(c)) << i;
        if (cases[i].drawn)
            EXPECT_EQ(cases[i].color, shown(popups[i]).at(15, 8) & 0xFFFFFF) << i;
    }
    // The index counts the set's colours from 0, without the default entry that shifts the list's
    // entries by one: 2 is "Blue" here. A colour set directly then replaces the one chosen by
    // index.
    popups[0]->setDefaultIndex(2);
    EXPECT_EQ(0x0000FFu, rgbOf(popups[0]->getDefaultColor()));
    popups[0]->setDefaultColor(UColor(0x102030));
    EXPECT_EQ(0x102030u, rgbOf(popups[0]->getDefaultColor()));
}

TEST_F(ColorSetPopups, OpeningHighlightsTheCurrentEntryAndAPickSetsTheValue)
{
    // Unlike in the other popup tests, the reference is kept until the end, because the picked
    // value is read after the popup has closed.
    auto* v = new UIntValue(-1, 2);
    v->setValue(-1);
    auto* popup = new UColorSetPopup(set, URect(10, 10, 40, 26), UColorSetPopup::kNoDefaultColor, v);
    window->addView(popup);
    window->show();
    pump();
    std::vector<std::function<void()>> steps;
    int32_t highlighted = -2;
    platform::IPoint pick{};
    steps = {
        [&] {
            UPopupListWindow* open = UPopupListWindow::getCurrent();
            ASSERT_NE(nullptr, open);
            ASSERT_FALSE(open->getSubViews().empty());
            auto* list = static_cast<UColorSetPopupList*>(open->getSubViews()[0]);
            ASSERT_TRUE(list->isTypeOf("UColorSetPopupList"));
            highlighted = list->getHighlighted();
            // x is 2 + 44 + 5 = 51, five pixels into the cell of entry 2. The point is then
            // converted to screen coordinates, which the injected mouse events use.
            UPoint p(2 + 2 * 22 + 5, 8);
            list->getScreenPosition(p);
            // Kept outside the step, because the press and the release follow in later ticks and
            // must hit the same point.
            pick = {p.x, p.y};
            platform::setCursorPos(pick);
            platform::injectMouseMove(pick);
        },
        [&] { platform::injectButton(1, true, pick); },
        [&] { platform::injectButton(1, false, pick); },
    };
    EXPECT_TRUE(popupWith(popup, steps));
    EXPECT_EQ(0, highlighted) << "the default entry for the value -1";
    // Entry 0 stands for the value -1, so a pick stores the entry less one: 2 becomes 1.
    EXPECT_EQ(1, v->getValue()) << "entry 2 is the set's colour 1";
    v->release();
}

TEST_F(ColorSetPopups, TheOpenSwatchListIsOutlinedToItsRowAndNameAsXShowsIt)
{
    auto* v = new UIntValue(-1, 2);
    v->setValue(1);
    auto* popup = new UColorSetPopup(set, URect(10, 10, 40, 26), 0, v);
    v->release();
    window->addView(popup);
    window->show();
    pump();
    std::vector<std::function<void()>> steps;
    URect row, names;
    platform::Region outline;
    platform::Bitmap picture;
    steps = {
        [] {},
        [&] {
            UPopupListWindow* open = UPopupListWindow::getCurrent();
            ASSERT_NE(nullptr, open);
            auto* list = static_cast<UColorSetPopupList*>(open->getSubViews()[0]);
            row = list->getSwatchRow();
            names = list->getNameRect();
            // The outline as X keeps it.
            Display* d = xscreenshot::display();
            ASSERT_NE(nullptr, d);
            int count = 0, ordering = 0;
            // X may report the outline as several rectangles, so they are joined into one region
            // below, which no longer depends on their number or order.
            XRectangle* rects = XShapeGetRectangles(d, Window(platform::nativeWindow(open->getHandle())),
                                                    ShapeBounding, &count, &ordering);
            for (int i = 0; i < count; ++i)
                outline = platform::Region::combine(
                    outline,
                    platform::Region(platform::IRect{rects[i].x, rects[i].y, rects[i].x + rects[i].width,
                                                     rects[i].y + rects[i].height}),
                    platform::Region::Op::Or);
            // The rectangles were allocated by Xlib and have to be returned with XFree; a null
            // result has nothing to free.
            if (rects)
                XFree(rects);
            // The list inside the outline, composed of what X shows of each part.
            picture = platform::Bitmap(list->getWidth(), list->getHeight());
            // Fills the picture with the marker colour first. Whatever the two copied parts leave
            // uncovered keeps it and stays distinct from the list's contents.
            for (int32_t y = 0; y < picture.height(); ++y)
                for (int32_t x = 0; x < picture.width(); ++x)
                    picture.at(x, y) = kOutside;
            URect grown = row;
            // A negative inset grows the rectangle by one pixel on each side, so (2, 2, 90, 18)
            // would become (1, 1, 91, 19). The outline includes this border around the swatches.
            grown.inset(-1);
            for (const URect& part : {grown, names}) {
                const platform::Bitmap shown = xscreenshot::shown(
                    open->getHandle(), platform::IRect{part.left, part.top, part.right, part.bottom});
                for (int32_t y = 0; y < shown.height(); ++y)
                    for (int32_t x = 0; x < shown.width(); ++x)
                        picture.at(part.left + x, part.top + y) = shown.at(x, y) & 0xFFFFFF;
            }
            // Sent only after the outline and the picture are taken, since Escape closes the list
            // they are read from.
            key(platform::VK_ESCAPE);
        },
    };
    EXPECT_TRUE(popupWith(popup, steps));
    // With an empty name area the expected outline would shrink to the swatch row alone, and the
    // comparison would no longer cover the name.
    ASSERT_FALSE(names.isEmpty());
    URect grown = row;
    grown.inset(-1);
    const platform::Region expected = platform::Region::combine(
        platform::Region(platform::IRect{grown.left, grown.top, grown.right, grown.bottom}),
        platform::Region(platform::IRect{names.left, names.top, names.right, names.bottom}), platform::Region::Op::Or);
    EXPECT_EQ(expected, outline);
    EXPECT_EQ(1, v->getValue()) << "Escape picks nothing";
    fieldtest::matchReferencePicture(picture, "swatchlist.png", kOutside);
}

} // namespace colorsetpopuptest
