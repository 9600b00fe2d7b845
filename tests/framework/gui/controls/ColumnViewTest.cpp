// The column header with injected input on the virtual clock: the resize
// zone around each border, resizing, sorting clicks, columns dragged to new
// places, the arrangement kept per setup name, and the header as X shows it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DoubleClick.h"

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UColumnView.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace columnviewtest {

// The colours are pairwise different, so a pixel read back from X tells which part of a cell drew
// it. The face is a grey with equal channels and the text is pure red, which lets blended text be
// told by its red surplus.
constexpr uint32_t kBack = 0x405060, kFace = 0xC0C0C0, kOuterTop = 0xF0E0D0, kOuterBottom = 0x102030,
                   kInnerTop = 0xD0D0A0, kInnerBottom = 0x606080, kMarkLight = 0xFFFF00, kMarkDark = 0x00A000,
                   kText = 0x800000;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class HeaderScheme : public UScheme
{
public:
    HeaderScheme()
    {
        loadSystemMetrics();
        setEntryColor(0, rgb(kFace));
        setEntryColor(2, rgb(kInnerTop));
        setEntryColor(3, rgb(kInnerBottom));
        setEntryColor(4, rgb(kOuterTop));
        setEntryColor(5, rgb(kOuterBottom));
        setEntryColor(7, rgb(kMarkLight));
        setEntryColor(8, rgb(kMarkDark));
        fonts[11].setColor(rgb(kText));
    }
};

// What the list tells while it announces: its transient flags and sort column.
class Listener : public CmObject
{
public:
    std::vector<uint16_t> flags;
    // The flags have to be read here, inside the announcement: ClicksSortAndToggleTheDirection
    // shows them cleared again once the click is over. Announcements with a code other than
    // kChanged, or from a sender that is not a column list, leave no entry.
    void update(CmObject* sender, int32_t code) override
    {
        if (auto* list = cmCast<UColumnList>(sender); list && code == kChanged)
            flags.push_back(list->getFlags() & UColumnList::kTransientFlags);
    }
};

// Gives the titles in their present order with hidden columns in brackets, so one string checks
// order and visibility together: C, A, a hidden B and D read "CA[B]D".
std::string order(const UColumnList& list)
{
    std::string out;
    for (int32_t i = 0; i < list.getColumnCount(); ++i) {
        UColumn* c = list.getColumn(i);
        out += c->isVisible() ? c->getTitle().text() : "[" + std::string(c->getTitle().text()) + "]";
    }
    return out;
}

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

// The header is 350 wide over three columns of 100, so the borders lie at 100, 200 and 300, and
// the stretch from 300 to 350 belongs to no column. The x values in the tests count on this
// layout.
class ColumnHeaders : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new HeaderScheme;
        UScheme::setDefault(scheme);
        // The default scheme stays in use after this, until TearDown sets it to null; only the
        // reference held here is given up.
        scheme->release();
        controller->addIdleHandler(&script);
        controller->setDragDelay(0);
        window = new UWindow(URect(40, 40, 440, 240), 0, FString("headers"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
        client = new UView(URect(0, 16, 350, 200), FString("client"));
        window->addView(client);
        list = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kSortable |
                               UColumnList::kHideable);
        for (const char* title : {"A", "B", "C"})
            list->addColumn(100, title);
        listener = new Listener;
        list->addDependent(listener);
        // The window takes over the header and the client view, which TearDown does not release
        // itself. The list and the listener stay the fixture's own and are released there.
        header = new UColumnView(URect(0, 0, 350, 16), list, client);
        window->addView(header);
        window->show();
        pump();
    }
    // The order matters. The button goes up first so that no press outlives the test, the listener
    // is detached while the list still exists, and the window with its header is closed and pumped
    // away before the list, the scheme and the offscreen bitmap go. The stored arrangement is
    // removed so that the next test starts with none.
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        list->removeDependent(listener);
        window->close();
        pump();
        list->release();
        listener->release();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        if (FDefaultPool* pool = getDefaultPool())
            pool->removeDefaults("Header Test");
        ControllerFixture::TearDown();
    }
    // getScreenPosition converts its argument in place. The point comes by value, so the caller
    // keeps its header coordinates.
    UPoint toScreen(UPoint p)
    {
        header->getScreenPosition(p);
        return p;
    }
    // The conversion to the screen happens when the step runs, not when the script is built. The
    // message and the cursor position are both set to the same point, so code that polls the
    // cursor and code that waits for messages agree.
    std::function<void()> moveTo(UPoint p)
    {
        return [this, p] {
            const UPoint s = toScreen(p);
            // The move message tells waits for a double click that the mouse went on.
            platform::injectMouseMove({s.x, s.y});
            platform::setCursorPos({s.x, s.y});
        };
    }
    static std::function<void()> release()
    {
        return [] { platform::injectKeyState(platform::VK_LBUTTON, false); };
    }
    // The mouse rests at the point, the button goes down there, the steps run at their times.
    void press(UPoint at, Steps later)
    {
        // The header is first told of the move, so that it knows which border or title lies under
        // the point before the button goes down. The drag then runs inside onMouseDown, which is
        // why the steps are handed to the script beforehand and dropped afterwards. A script needs
        // a release step to end the drag.
        const UPoint screen = toScreen(at);
        platform::setCursorPos({screen.x, screen.y});
        header->onMouseMove(at);
        UController::setLastClickPosition(screen);
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t start = platform::tickCount();
        // Callers give times relative to the press, the script wants ticks: with a start at tick
        // 5000, a step at 20 runs at 5020.
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        header->onMouseDown(at);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        script.steps.clear();
    }
    // Drags from the point by dx, in three moves.
    void drag(UPoint at, int32_t dx)
    {
        // The last move uses dx itself and not a sum of thirds, so integer division loses nothing:
        // 250 goes by 83, 166 and then 250.
        press(at, {{20, moveTo(UPoint(at.x + dx / 3, at.y))},
                   {40, moveTo(UPoint(at.x + dx * 2 / 3, at.y))},
                   {60, moveTo(UPoint(at.x + dx, at.y))},
                   {80, release()}});
    }
    // A number of 0 stands for no cursor object. UCursor::get hands out a reference that must be
    // given back, and the comparison comes before that release.
    bool cursorIs(int32_t number)
    {
        UCursor* expected = number ? UCursor::get(number) : nullptr;
        const bool same = controller->getCursorObject() == expected;
        if (expected)
            expected->release();
        return same;
    }

    controllertest::IdleScript script;
    UWindow* window = nullptr;
    UView* client = nullptr;
    UColumnList* list = nullptr;
    Listener* listener = nullptr;
    UColumnView* header = nullptr;
};

TEST_F(ColumnHeaders, TheResizeZoneReachesThreePixelsBesideEachBorder)
{
    // With a fixed width, B offers no resizing at its border at 200, while A and C keep theirs at
    // 100 and 300.
    list->getColumn(1)->setFlag(UColumn::kFixedWidth, true);
    struct Case
    {
        int32_t x;
        const char* resize;
        const char* hot;
    };
    // For the border at 100 the zone is 97 to 103: 96 still belongs to A's title and 104 already
    // to B's. Within the zone there is no hot column. At B's fixed border, 198 still counts as B's
    // title but 200 gives neither. C's zone reaches past the last column, up to 303.
    const Case cases[] = {
        {50, "", "A"},  {96, "", "A"},  {97, "A", ""},  {100, "A", ""}, {103, "A", ""}, {104, "", "B"},
        {198, "", "B"}, {200, "", ""},  {297, "C", ""}, {303, "C", ""}, {304, "", ""},
    };
    auto title = [](UColumn* c) { return std::string(c ? c->getTitle().text() : ""); };
    for (const Case& c : cases) {
        header->onMouseMove(UPoint(c.x, 8));
        EXPECT_EQ(c.resize, title(header->getResizeColumn())) << "x " << c.x;
        EXPECT_EQ(c.hot, title(header->getHotColumn())) << "x " << c.x;
    }
    // Border and title show different cursors, and leaving the header takes away both the cursor
    // and the hot column.
    header->onMouseMove(UPoint(100, 8));
    EXPECT_TRUE(cursorIs(8));
    header->onMouseMove(UPoint(50, 8));
    EXPECT_TRUE(cursorIs(5));
    header->onMouseExit();
    EXPECT_TRUE(cursorIs(0));
    EXPECT_EQ(nullptr, header->getHotColumn());

    // One column alone reacts to nothing.
    list->removeColumn(list->getColumn(2));
    // Removed from the back, so that B still has index 1 when its turn comes. The point at 100
    // below is A's border, which did offer resizing while there were three columns.
    list->removeColumn(list->getColumn(1));
    header->onMouseMove(UPoint(100, 8));
    EXPECT_EQ(nullptr, header->getResizeColumn());
}

TEST_F(ColumnHeaders, DraggingABorderResizesNotBelowTheMinimum)
{
    list->setMinWidth(0, 60);
    // The width follows the last position and not the furthest one: 100 + (120 - 100) = 120,
    // although the mouse was at 130 before. The change in y to 12 has no effect.
    press(UPoint(100, 8), {{20, moveTo(UPoint(130, 8))}, {40, moveTo(UPoint(120, 12))}, {60, release()}});
    EXPECT_EQ(120, list->getColumn(0)->getWidth());
    // The border now lies at 120, so the second press starts there. Moving to 10 would leave a
    // width of 10, and the minimum of 60 holds instead.
    press(UPoint(120, 8), {{20, moveTo(UPoint(10, 8))}, {40, release()}});
    EXPECT_EQ(60, list->getColumn(0)->getWidth());
    // Checks merely that the list announced the resizing; which flags came with it is left open.
    EXPECT_FALSE(listener->flags.empty());
}

// The width a provider answers for a column.
class Widths : public IColumnWidthProvider
{
public:
    // One answer lies above the column's present width and the other below the minimum of 40 that
    // the test sets for B, so both the plain case and the limited one occur.
    int32_t getPreferredColumnWidth(int32_t number) override { return number == 0 ? 150 : 10; }
};

TEST_F(ColumnHeaders, ADoubleClickOnABorderTakesTheProvidersWidth)
{
    Widths widths;
    // The provider is a local object, so it has to be taken from the list again before the test
    // returns; TearDown still works with the list.
    list->setWidthProvider(&widths);
    list->setMinWidth(1, 40);
    // Real button messages, so that the second press makes the double click.
    auto clickTwice = [&](UPoint at) {
        // The direct onMouseMove makes the header find the border first. The clicks then travel as
        // messages and are handled during pump().
        const UPoint s = toScreen(at);
        platform::setCursorPos({s.x, s.y});
        header->onMouseMove(at);
        testsupport::injectDoubleClick({s.x, s.y});
        pump();
    };
    clickTwice(UPoint(100, 8));
    EXPECT_EQ(150, list->getColumn(0)->getWidth());
    clickTwice(UPoint(250, 8)); // B's border is now at 250: its minimum holds
    EXPECT_EQ(40, list->getColumn(1)->getWidth());
    list->setWidthProvider(nullptr);
}

TEST_F(ColumnHeaders, ColumnsRemovedUnderTheMouseAreLetGo)
{
    // At 250 the hot column is C, which is then removed. The next move to the same point finds
    // nothing there, as the remaining columns end at 200.
    header->onMouseMove(UPoint(250, 8));
    ASSERT_NE(nullptr, header->getHotColumn());
    list->removeColumn(list->getColumn(2));
    header->onMouseMove(UPoint(250, 8));
    EXPECT_EQ(nullptr, header->getHotColumn());
    // 197 lies in the zone of B's border, so B is the column to resize when it is removed. D then
    // fills the same stretch from 100 to 200, and the press at 197 meets D's border. A and D must
    // both remain.
    header->onMouseMove(UPoint(197, 8));
    list->removeColumn(list->getColumn(1));
    list->addColumn(100, "D");
    press(UPoint(197, 8), {{20, release()}});
    EXPECT_EQ(2, list->getColumnCount());
}

TEST_F(ColumnHeaders, ClicksSortAndToggleTheDirection)
{
    // Sorting starts at column 0 ascending. The first click on B changes the column, the second
    // turns the direction, and the click on C starts ascending again.
    press(UPoint(150, 8), {{20, release()}});
    EXPECT_EQ(1, list->getSortColumn());
    EXPECT_FALSE(list->hasFlag(UColumnList::kDescending));
    press(UPoint(150, 8), {{20, release()}});
    EXPECT_TRUE(list->hasFlag(UColumnList::kDescending));
    press(UPoint(250, 8), {{20, release()}});
    EXPECT_EQ(2, list->getSortColumn());
    EXPECT_FALSE(list->hasFlag(UColumnList::kDescending));
    // The second click reports the sort column as changed too, although it stays B. The third
    // resets the direction without kSortDirectionChanged, so a listener that needs the direction
    // must also read it when the column flag comes. Comparing whole vectors also proves one
    // announcement per click.
    const std::vector<uint16_t> expected = {
        UColumnList::kSortColumnChanged, UColumnList::kSortColumnChanged | UColumnList::kSortDirectionChanged,
        UColumnList::kSortColumnChanged};
    EXPECT_EQ(expected, listener->flags);
    EXPECT_EQ(0, list->getFlags() & UColumnList::kTransientFlags);
    EXPECT_EQ("ABC", order(*list));
}

TEST_F(ColumnHeaders, ADraggedColumnEndsAfterTheColumnItsLeftEdgeLiesOn)
{
    // A's left edge goes from 0 to 150, which lies on B (100 to 200), so A is placed after B.
    drag(UPoint(50, 8), 150);
    EXPECT_EQ("BAC", order(*list));
    EXPECT_EQ(0, list->getSortColumn()); // a drag does not sort
    // Puts A back in front, giving "ABC" again. C's left edge then goes from 200 to 50, which lies
    // on A, and C ends up behind A.
    list->moveColumn(1, 0);
    drag(UPoint(250, 8), -150);
    EXPECT_EQ("ACB", order(*list));
    // Across a column that does not move: nothing.
    list->getColumn(1)->setFlag(UColumn::kMovable, false);
    // The left edge lands at 250 on B, the last column now, but the way there crosses C at index
    // 1, which must not move.
    drag(UPoint(50, 8), 250);
    EXPECT_EQ("ACB", order(*list));
    // The sprite took its pixels back: the header is drawn as before.
    const platform::Bitmap after = xscreenshot::shown(window->getHandle(), {0, 0, 350, 16}, [this] { pump(); });
    // The picture taken straight after the drags is compared with one after a full redraw, so any
    // pixel left behind by dragging would show as a difference.
    header->invalidate();
    pump();
    EXPECT_TRUE(after == xscreenshot::shown(window->getHandle(), {0, 0, 350, 16}, [this] { pump(); }));
}

TEST_F(ColumnHeaders, TheArrangementIsKeptPerSetupName)
{
    FDefaultPool* pool = getDefaultPool();
    ASSERT_NE(nullptr, pool);
    auto* first = new UColumnList(list->getFlags());
    for (const char* title : {"A", "B", "C"})
        first->addColumn(100, title, 40);
    // This header has no client and is put into no window, so the test owns it and releases it
    // itself.
    auto* kept = new UColumnView(URect(0, 0, 300, 16), first, nullptr);
    kept->setSetupName(FString("Header Test")); // nothing stored yet
    EXPECT_EQ("ABC", order(*first));
    first->setColumnWidth(0, 70);
    // moveColumn goes by position but setColumnVisible by the number a column got when added.
    // After the move the order is C, A, B with A at position 1, yet it is B, number 1, that gets
    // hidden.
    first->moveColumn(2, 0);
    first->setColumnVisible(1, false);
    // The header is released before its list, as it reads the arrangement from there when it
    // stores.
    kept->release(); // stores
    first->release();

    auto* second = new UColumnList(list->getFlags());
    for (const char* title : {"A", "B", "C", "D"})
        second->addColumn(100, title, 40);
    auto* restored = new UColumnView(URect(0, 0, 300, 16), second, nullptr);
    restored->setSetupName(FString("Other Test"));
    EXPECT_EQ("ABCD", order(*second));
    restored->setSetupName(FString("Header Test"));
    EXPECT_EQ("CA[B]D", order(*second)); // the unnamed one follows
    // The width is looked up by number as well: A stands at position 1 now and still has number 0.
    EXPECT_EQ(70, second->findColumnById(0)->getWidth());

    // Stored by hand: a width below the minimum is taken, one of 0 or less is not.
    auto* setup = new FAttributes;
    // D gets 20 despite its minimum of 40, while C and B keep their 100. The entries say nothing
    // about visibility, so B stays hidden, and A, which no numbered entry names, comes last.
    for (auto [number, width] : {std::pair{3, 20}, std::pair{2, 0}, std::pair{1, -5}}) {
        auto* entry = new FAttributes;
        entry->setInt("number", number);
        entry->setInt("width", width);
        setup->addToSubList("columns", entry);
    }
    auto* unnumbered = new FAttributes;
    unnumbered->setInt("width", 33);
    setup->addToSubList("columns", unnumbered);
    pool->getDefaults("Header Test")->setObject(UColumnView::kSetupKey, setup);
    // Setting the same name again reads the stored arrangement anew; it is not skipped as
    // unchanged.
    restored->setSetupName(FString("Header Test"));
    EXPECT_EQ("DC[B]A", order(*second));
    EXPECT_EQ(20, second->findColumnById(3)->getWidth());
    EXPECT_EQ(100, second->findColumnById(2)->getWidth());
    EXPECT_EQ(100, second->findColumnById(1)->getWidth());
    restored->setSetupName(FString()); // nothing stored at the end
    restored->release();
    second->release();
}

TEST_F(ColumnHeaders, TheHeaderFollowsTheClientsWidth)
{
    // Resizing the client is enough, nobody calls the header. With three columns shown it takes
    // exactly the client's width.
    client->setSize(URect(0, 16, 380, 200), false);
    EXPECT_EQ(380, header->getWidth());
    list->setColumnVisible(1, false);
    list->setColumnVisible(2, false);
    client->setSize(URect(0, 16, 360, 200), false);
    EXPECT_EQ(390, header->getWidth()); // 30 more with fewer than two columns shown
}

TEST_F(ColumnHeaders, XShowsTheCellsTheSortMarkAndClippedTitles)
{
    list->getColumn(2)->setWidth(40);
    list->addColumn(60, "Wide title text in a narrow cell");
    list->getColumn(3)->setWidth(40);
    list->setSortColumn(1);
    header->redrawNow();
    pump();
    // Cells: A 0..100, B 100..200 (sorted), C 200..240, the wide one 240..280, then an empty cell to 350.
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), {0, 0, 350, 16}, [this] { pump(); });
    // The top byte of a pixel is masked off, as the colour constants hold 24 bits.
    auto at = [&](int32_t x, int32_t y) { return shot.at(x, y) & 0xFFFFFF; };
    // Each cell ends in two edge pixels, outer then inner: for A, ending at 100, these are x 99
    // and 98. Row 8 is halfway down the header, clear of its top and bottom edges.
    for (int32_t right : {100, 200, 240, 280, 350}) {
        EXPECT_EQ(kOuterBottom, at(right - 1, 8)) << right;
        EXPECT_EQ(kInnerBottom, at(right - 2, 8)) << right;
    }
    for (int32_t left : {0, 100, 200, 240, 280}) {
        EXPECT_EQ(kOuterTop, at(left, 8)) << left;
        EXPECT_EQ(kInnerTop, at(left + 1, 8)) << left;
    }
    // Text pixels, also where they are blended with the face: redder than green.
    auto matches = [](uint32_t pixel, uint32_t color) {
        if (color != kText)
            return pixel == color;
        // Text covering a share a of a pixel on the face gives a red surplus of a * 0x80, so more
        // than a quarter of coverage counts. No edge or mark colour passes: the largest surplus
        // among them is 0x10, in kOuterTop.
        return int32_t((pixel >> 16) & 0xff) - int32_t((pixel >> 8) & 0xff) > 0x20;
    };
    auto count = [&](uint32_t color, int32_t x0, int32_t x1) {
        int32_t n = 0;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += matches(at(x, y), color);
        return n;
    };
    // The sort mark sits in the square at the cell's left, inset by a quarter.
    EXPECT_GT(count(kMarkDark, 104, 113), 0);
    EXPECT_EQ(0, count(kMarkDark, 0, 100));
    // Titles: B's starts after the mark's square; the long one stops 5 pixels short of its edge.
    EXPECT_EQ(0, count(kText, 100, 116));
    EXPECT_GT(count(kText, 116, 200), 0);
    // The wide title's cell spans 240 to 280, so its text has to end before 275. The range up to
    // 350 also covers the empty cell.
    EXPECT_GT(count(kText, 245, 275), 0);
    EXPECT_EQ(0, count(kText, 275, 350));
}

TEST_F(ColumnHeaders, OneColumnFillsTheHeaderAndNoneLeavesOneEmptyCell)
{
    auto shot = [this] {
        header->redrawNow();
        pump();
        return xscreenshot::shown(window->getHandle(), {0, 0, 350, 16}, [this] { pump(); });
    };
    // B alone remains. It is 100 wide and now starts at 0, so without stretching its border would
    // be drawn at 99.
    list->setColumnVisible(0, false);
    list->setColumnVisible(2, false);
    platform::Bitmap one = shot();
    EXPECT_EQ(kOuterTop, one.at(0, 8) & 0xFFFFFF);
    EXPECT_EQ(kOuterBottom, one.at(349, 8) & 0xFFFFFF);
    EXPECT_EQ(kFace, one.at(99, 8) & 0xFFFFFF); // no border where B alone would end
    int32_t text = 0;
    // The comparison binds tighter than +=, so each pixel adds 0 or 1, by the same measure of
    // redness as in the test above.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 40; ++x)
            text += int32_t((one.at(x, y) >> 16) & 0xff) - int32_t((one.at(x, y) >> 8) & 0xff) > 0x20;
    EXPECT_GT(text, 0);
    list->setColumnVisible(1, false);
    platform::Bitmap none = shot();
    EXPECT_EQ(kOuterBottom, none.at(349, 8) & 0xFFFFFF);
    EXPECT_EQ(kFace, none.at(20, 8) & 0xFFFFFF);
}

} // namespace columnviewtest
