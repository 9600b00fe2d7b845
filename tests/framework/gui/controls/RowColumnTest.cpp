// Row and column layouts: sequence, cells, equal size, wrapping, spreading,
// tables and clipping, worked out by hand; and the rack's remembered sections.

#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UExpandView.h"
#include "framework/gui/controls/URowColumn.h"

namespace rowcolumntest {

using L = URowColumnLayout;

// Holds the one reference a test has on the row or column under test and drops it at scope end, so
// a failing check cannot leak it. The pointers in `views` are borrowed: the owner holds the
// references to its sub-views, and they must not be used once the owner is gone.
struct Fixture
{
    URowColumn* owner;
    std::vector<UView*> views;
    Fixture(URowColumn* o) : owner(o) {}
    // Clearing the source leaves one holder to call release(). Declaring this constructor also
    // removes the implicit copy, which would release the same owner twice.
    Fixture(Fixture&& other) noexcept : owner(other.owner), views(std::move(other.views)) { other.owner = nullptr; }
    ~Fixture()
    {
        if (owner)
            owner->release();
    }
};

// Sub-views of the given sizes at (0, 0), added without arranging.
Fixture make(const URect& ownerRect, uint32_t flags, std::vector<std::pair<int32_t, int32_t>> sizes, int32_t mx = 0,
             int32_t my = 0, int32_t sx = 0, int32_t sy = 0, int32_t cell = -1)
{
    Fixture f(new URowColumn(ownerRect, flags));
    // Adding a view normally rearranges at once. Suspending holds that back until insets, cell
    // size and all the views are in place, so one arrange() works from the complete set.
    f.owner->getLayout().suspended = true;
    f.owner->setInsets(mx, my, sx, sy);
    // The default of -1 means no fixed cell: each view then takes up its own extent.
    f.owner->getLayout().cellSize = cell;
    for (auto [w, h] : sizes) {
        auto* v = new UView(URect(0, 0, w, h), FString());
        f.owner->addView(v); // the owner takes the reference
        f.views.push_back(v);
    }
    f.owner->getLayout().suspended = false;
    f.owner->arrange();
    return f;
}

// Rectangles in the order the views were added, so a result lines up with `want` index by index.
std::vector<URect> rects(const Fixture& f)
{
    std::vector<URect> out;
    for (UView* v : f.views)
        out.push_back(v->getSize());
    return out;
}

TEST(RowColumnLayout, Arrangements)
{
    // In the first row the 20 wide view covers x 5 to 25 and the next starts at 25 + 3 = 28: the
    // view of width 0 between them is neither moved nor given spacing. With cells of 30 and
    // spacing 5 the starts are 35 apart, 4, 39 and 74, whatever the views measure, so the 50 wide
    // one runs over its neighbour.
    struct Case
    {
        const char* what;
        URect owner;
        uint32_t flags;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        int32_t mx, my, sx, sy, cell;
        // When flowing into rows, the third view would end at 120, past the owner's 100, and
        // starts a new row. Spreading ignores the views' own sizes, so even an empty one gets a
        // share: 100 over three views puts edges at 33 and 66, and the last takes the odd pixel.
        // With margins 3 and 5, a 30 by 110 owner leaves 24 by 100, or 50 for each of two views.
        std::vector<URect> want;
        // A plain sequence fits the owner to the furthest edge plus the leading margin again, 58 +
        // 5 in the first row. With fixed cells the furthest edge is the overhanging second view's
        // 89, not the last view's 79. Wrapping and spreading leave the owner's size alone.
        URect ownerAfter;
    } cases[] = {
        {"row in sequence, empty view keeps its place", URect(10, 10, 20, 20), L::kHorizontal,
         {{20, 10}, {0, 15}, {30, 12}},
         5, 4, 3, 0, -1,
         {URect(5, 4, 25, 14), URect(0, 0, 0, 15), URect(28, 4, 58, 16)},
         URect(10, 10, 10 + 5 + 58, 10 + 4 + 16)},
        {"column in sequence", URect(0, 0, 1, 1), L::kVertical, {{20, 10}, {30, 12}}, 2, 3, 0, 4, -1,
         {URect(2, 3, 22, 13), URect(2, 17, 32, 29)}, URect(0, 0, 2 + 32, 3 + 29)},
        {"fixed cells of 30 with spacing 5", URect(0, 0, 1, 1), L::kHorizontal, {{10, 10}, {50, 10}, {5, 10}}, 4, 0, 5,
         0, 30, {URect(4, 0, 14, 10), URect(39, 0, 89, 10), URect(74, 0, 79, 10)}, URect(0, 0, 4 + 89, 10)},
        {"equal size in a row", URect(0, 0, 1, 1), L::kHorizontal | L::kEqualSize, {{10, 10}, {10, 25}, {10, 5}}, 0, 2,
         0, 0, -1, {URect(0, 2, 10, 27), URect(10, 2, 20, 27), URect(20, 2, 30, 27)}, URect(0, 0, 30, 2 + 27)},
        {"equal size in a column", URect(0, 0, 1, 1), L::kVertical | L::kEqualSize, {{10, 10}, {40, 10}}, 0, 0, 0, 0,
         -1, {URect(0, 0, 40, 10), URect(0, 10, 40, 20)}, URect(0, 0, 40, 20)},
        {"flow into rows", URect(0, 0, 100, 100), L::kWordWrap, {{40, 10}, {40, 12}, {40, 10}}, 0, 0, 0, 0, -1,
         {URect(0, 0, 40, 10), URect(40, 0, 80, 12), URect(0, 10, 40, 20)}, URect(0, 0, 100, 100)},
        {"flow into columns, tall first stays at the top", URect(0, 0, 100, 50), L::kWordWrap | L::kHorizontal,
         {{20, 60}, {15, 10}, {20, 10}, {20, 10}}, 0, 0, 2, 1, -1,
         {URect(0, 0, 20, 60), URect(22, 0, 37, 10), URect(22, 11, 42, 21), URect(22, 22, 42, 32)},
         URect(0, 0, 100, 50)},
        {"spread 0/33/66/100", URect(0, 0, 100, 40), L::kSpread | L::kHorizontal, {{5, 5}, {0, 0}, {5, 5}}, 0, 0, 0, 0,
         -1, {URect(0, 0, 33, 40), URect(33, 0, 66, 40), URect(66, 0, 100, 40)}, URect(0, 0, 100, 40)},
        {"spread in a column with margins", URect(0, 0, 30, 110), L::kSpread, {{5, 5}, {5, 5}}, 3, 5, 0, 0, -1,
         {URect(3, 5, 27, 55), URect(3, 55, 27, 105)}, URect(0, 0, 30, 110)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f = make(c.owner, c.flags, c.sizes, c.mx, c.my, c.sx, c.sy, c.cell);
        EXPECT_EQ(rects(f), c.want);
        EXPECT_EQ(f.owner->getSize(), c.ownerAfter);
    }
}

TEST(RowColumnLayout, TableAlignsCellsPositionByPosition)
{
    auto* table = new URowColumn(URect(0, 0, 200, 200), L::kVertical | L::kTable);
    std::vector<std::vector<UView*>> cells;
    const std::vector<std::vector<int32_t>> widths = {{10, 30}, {20, 5, 7}};
    for (const auto& row : widths) {
        auto* inner = new URowColumn(URect(0, 0, 1, 1), L::kHorizontal);
        inner->getLayout().suspended = true; // keeps the cells where the table alone puts them
        cells.emplace_back();
        for (int32_t w : row) {
            auto* v = new UView(URect(0, 0, w, 10), FString());
            inner->addView(v);
            cells.back().push_back(v);
        }
        // Stays suspended until every row is in, because a column's width depends on the rows
        // still to come.
        table->getLayout().suspended = true;
        table->addView(inner);
    }
    // A sub-view that is no row has no cells to align, and the table leaves it as it is.
    auto* plain = new UView(URect(0, 0, 3, 3), FString());
    table->addView(plain);
    table->getLayout().suspended = false;
    table->arrange();
    // The widest cell at each position: max(10, 20), max(30, 5), and 7, which only the second row
    // has.
    const int32_t want[] = {20, 30, 7};
    for (const auto& row : cells)
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(row[i]->getSize().getWidth(), want[i]) << "cell " << i;
    EXPECT_EQ(plain->getSize(), URect(0, 0, 3, 3));
    EXPECT_EQ(table->getSize(), URect(0, 0, 200, 200)) << "a table does not resize its owner";
    table->release();
}

// Without kHorizontal the views stack downwards, so the owner's height decides. Three views of 20
// end at 20, 40 and 60, and the last passes 50. With cells of 30 the second cell ends at 60, so
// its view is hidden although it is only 5 tall.
TEST(RowColumnLayout, ClipHidesWhatDoesNotFit)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        int32_t ownerHeight, cell;
        std::vector<std::pair<int32_t, int32_t>> sizes;
        std::vector<bool> visible;
    } cases[] = {
        {"third overflows", L::kClip, 50, -1, {{10, 20}, {10, 20}, {10, 20}}, {true, true, false}},
        {"first stays even when too large", L::kClip, 50, -1, {{10, 80}, {10, 5}}, {true, false}},
        {"clipfirst hides the first too", L::kClip | L::kClipFirst, 50, -1, {{10, 80}, {10, 5}}, {false, false}},
        {"cell size decides", L::kClip, 50, 30, {{10, 5}, {10, 5}, {10, 5}}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f = make(URect(0, 0, 40, c.ownerHeight), c.flags, c.sizes, 0, 0, 0, 0, c.cell);
        EXPECT_EQ(f.owner->getSize(), URect(0, 0, 40, c.ownerHeight)) << "clip keeps the owner's size";
        for (size_t i = 0; i < f.views.size(); ++i)
            EXPECT_EQ(bool(f.views[i]->getFlags() & UView::kVisible), c.visible[i]) << "view " << i;
    }
    // Growing the owner brings the hidden view back.
    Fixture f = make(URect(0, 0, 40, 50), L::kClip, {{10, 20}, {10, 20}, {10, 20}});
    // The third view ends at 60, inside the new 70. No arrange() call follows: setting the size
    // has to rearrange by itself.
    f.owner->setSize(URect(0, 0, 40, 70), false);
    EXPECT_TRUE(bool(f.views[2]->getFlags() & UView::kVisible));
}

TEST(RowColumnLayout, NothingHappensWithoutSubViewsOrWhileSuspended)
{
    URowColumn empty(URect(3, 4, 50, 60), L::kHorizontal);
    empty.arrange();
    // Called directly as well, since fitting to no views at all could otherwise shrink the owner
    // to nothing.
    empty.getLayout().fitSize(&empty);
    EXPECT_EQ(empty.getSize(), URect(3, 4, 50, 60));

    Fixture f = make(URect(0, 0, 50, 50), L::kHorizontal, {{10, 10}}, 5, 5);
    f.owner->getLayout().suspended = true;
    // Moved away from the (5, 5) that make() arranged, so an arrange() that ignored the suspension
    // would show by putting it back.
    f.views[0]->setSize(URect(20, 20, 30, 30), false);
    f.owner->arrange();
    EXPECT_EQ(f.views[0]->getSize(), URect(20, 20, 30, 30));
}

TEST(RowColumnView, AddInsertRemoveAndResizeRearrange)
{
    Fixture f = make(URect(0, 0, 1, 1), L::kHorizontal, {{10, 10}, {20, 10}});
    auto* inserted = new UView(URect(0, 0, 5, 10), FString());
    // The new view takes x 0 to 5 and shifts the others to 5 and 15, so the row ends at 35.
    EXPECT_TRUE(f.owner->insertViewAt(inserted, 0));
    EXPECT_EQ(inserted->getSize(), URect(0, 0, 5, 10));
    EXPECT_EQ(f.views[0]->getSize().left, 5);
    EXPECT_EQ(f.owner->getSize().right, 35);

    auto* stranger = new UView(URect(0, 0, 5, 5), FString());
    EXPECT_FALSE(f.owner->removeView(stranger));
    stranger->release();

    EXPECT_TRUE(f.owner->removeView(inserted));
    // Removal hands the view's reference back to the caller, who has to release it. The stranger
    // above was never added, so its reference stayed with the test throughout.
    inserted->release();
    EXPECT_EQ(f.views[0]->getSize().left, 0);
    EXPECT_EQ(f.owner->getSize().right, 30);

    // A child growing pushes its neighbour.
    EXPECT_TRUE(f.owner->resizeChild(f.views[0], URect(0, 0, 15, 10), false));
    EXPECT_EQ(f.views[1]->getSize().left, 15);
    EXPECT_EQ(f.owner->getSize().right, 35);

    // Past the end the view goes last.
    auto* last = new UView(URect(0, 0, 4, 10), FString());
    // The index is beyond the two views present, so the view is appended at the row's end, x 35.
    EXPECT_TRUE(f.owner->insertViewAt(last, 99));
    EXPECT_EQ(f.owner->getSubViews().back(), last);
    EXPECT_EQ(last->getSize().left, 35);
}

TEST(RackView, RemembersWhichSectionsAreOpen)
{
    auto* rack = new URackView(URect(0, 0, 100, 10), nullptr);
    EXPECT_TRUE(rack->getFlags() & UView::kKeepState);
    EXPECT_EQ(rack->getLayout().getFlags(), 2u);
    std::vector<UExpandView*> sections;
    for (const char* name : {"Filter", "Amp"}) {
        auto* s = new UExpandView(URect(0, 0, 100, 12));
        s->setName(FString(name));
        auto* content = new UView(URect(0, 0, 100, 30), FString());
        s->setContentView(content);
        rack->addView(s);
        sections.push_back(s);
    }
    rack->removeView(sections[0]);
    // Removing a section does not take it off the rack's list, so inserting it again must not add
    // a second entry.
    rack->insertViewAt(sections[0], 0); // again: listed once
    EXPECT_EQ(rack->getExpandViews().size(), 2u);

    FMessage aware("UExpandViewAware"), changed("expandStateChanged"), other("other");
    EXPECT_EQ(rack->notify(aware), 1);
    EXPECT_EQ(rack->notify(changed), 1) << "answered even without a value";
    EXPECT_EQ(rack->notify(other), 0);

    sections[1]->setExpanded(true);
    FAttributes stored;
    EXPECT_TRUE(rack->storeAttributes(stored));
    // Starts at a value neither state uses, so a read that wrote nothing would be noticed.
    int32_t v = -1;
    EXPECT_TRUE(stored.getInt32("Filter", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(stored.getInt32("Amp", v));
    EXPECT_EQ(v, 1);

    // The opposite of the current states, so restoring has to open one section and close the
    // other.
    FAttributes restore;
    restore.setInt("Filter", 1);
    restore.setInt("Amp", 0);
    EXPECT_TRUE(rack->restoreAttributes(restore));
    EXPECT_TRUE(sections[0]->isExpanded());
    EXPECT_FALSE(sections[1]->isExpanded());
    FAttributes absent;
    rack->restoreAttributes(absent);
    EXPECT_FALSE(sections[0]->isExpanded()) << "an absent entry collapses";
    // The column follows the sections' heights.
    EXPECT_EQ(sections[1]->getSize().top, sections[0]->getSize().bottom);

    // A removed section is still listed and safe to store.
    rack->removeView(sections[0]);
    // Gives up the reference that removal handed back. Storing still reads this section's name and
    // state, which relies on the rack's list holding a reference of its own.
    sections[0]->release();
    FAttributes again;
    EXPECT_TRUE(rack->storeAttributes(again));
    EXPECT_TRUE(again.getInt32("Filter", v));
    rack->release();
}

} // namespace rowcolumntest
