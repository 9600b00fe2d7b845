// The tree viewer: its rows and geometry, its size, and what X shows of its
// lines, expand marks, icons, selection, drop target, focus frame, hidden
// root, grid and columns; a tree without root shows nothing and answers as
// empty; copies hold their own references.

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace treeviewertest {

using fieldtest::rgb;

// Each colour differs from the others, so an exact check of one pixel tells which element was
// painted there. None carries an alpha byte, which is why at() strips the top byte before a
// comparison.
constexpr uint32_t kBack = 0xF8F8F0, kSelect = 0x3060C0, kDrag = 0xC06030, kFocus = 0x10A010, kLine = 0x787878,
                   kBox = 0xFFFFFF, kGrid = 0xA0A0A0, kFolder = 0xFFFF00, kCell = 0x2080A0;

// Draws the second column as a small bar the width of the row's position.
class ColumnInformer : public GTreeInformer
{
public:
    ColumnInformer(GTree* tree, bool twoColumns) : GTreeInformer(tree, 0), twoColumns(twoColumns)
    {
        // A reference, so the assignments change the style that getStyle() hands out and not a
        // local copy.
        GTreeInformerStyle& s = getStyle();
        s.setBackgroundBrush(UBrush(rgb(kBack)));
        s.selectBackColor = rgb(kSelect);
        s.dragColor = rgb(kDrag);
        s.focusColor = rgb(kFocus);
        s.lineColor = rgb(kLine);
        s.expansionBoxColor = rgb(kBox);
        s.columnLineColor = rgb(kGrid);
        s.folderColor = rgb(kFolder);
        s.selectTextColor = rgb(0xFFFFFF);
    }
    // The widths 110 and 40 place the column edges 110 and 150 pixels from the viewer's left, and
    // the picture test reads its column lines there. False means that no columns were set up.
    bool setupColumns(CmObject*, UColumnList& list, bool) override
    {
        if (!twoColumns)
            return false;
        list.addColumn(110, "Name");
        list.addColumn(40, "Size");
        // The same number as the columnId that drawCell tests for; the two must stay equal.
        list.getColumn(1)->setNumber(1);
        return true;
    }
    // For row 2 the bar is 3 * 2 = 6 pixels wide, from 2 to 8 pixels after the cell's left edge
    // and from 4 to 12 below its top. Row 0 gives an empty bar. False tells that this informer
    // drew nothing for the column.
    bool drawCell(GTreeEntry*, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row) override
    {
        if (columnId != 1)
            return false;
        port.setBrush(UBrush(rgb(kCell)));
        port.fillRect(URect(rect.left + 2, rect.top + 4, rect.left + 2 + 3 * row, rect.top + 12));
        return true;
    }
    bool twoColumns;
};

// Root > Alpha (a1, a2), Beta (b1, collapsed), Gamma (a leaf).
struct SampleTree
{
    // The order of the calls fixes the rows the tests count on: Root 0, Alpha 1, a1 2, a2 3, Beta
    // 4, Gamma 5. The entry b1 exists but has no row.
    SampleTree()
    {
        tree = new GTree("Root", nullptr, 0);
        GTreeEntry* root = tree->getRoot();
        alpha = tree->addEntry(root, "Alpha");
        a1 = tree->addEntry(alpha, "a1");
        a2 = tree->addEntry(alpha, "a2");
        beta = tree->addEntry(root, "Beta");
        b1 = tree->addEntry(beta, "b1");
        gamma = tree->addEntry(root, "Gamma");
        for (GTreeEntry* leaf : {a1, a2, b1, gamma})
            leaf->setMayHaveChildren(false);
        // Beta gets no such call and stays collapsed, which the tests of b1 and of the plus mark
        // need.
        tree->setExpanded(alpha, true);
    }
    // Gives up the reference from new. The sample is a local of the test body, so this runs before
    // TearDown closes the window and releases the informers.
    ~SampleTree() { tree->release(); }
    GTree* tree;
    GTreeEntry *alpha, *a1, *a2, *beta, *b1, *gamma;
};

class TreeViewerFixture : public controllertest::PlainSchemeFixture
{
protected:
    static constexpr int32_t W = 480, H = 130;

    // The window is created but not shown; a test that reads pixels calls show() itself. Its
    // background differs from kBack, so bare window area cannot pass for a viewer's background.
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(30, 30, 30 + W, 30 + H), 0, FString("trees"));
        window->setBackgroundColor(UBrush(rgb(0x405060)));
    }
    // The window with its viewers is closed and the events are pumped before the informers lose
    // the references held here, because the viewers work with them. The base class, set up first,
    // is torn down last.
    void TearDown() override
    {
        window->close();
        pump();
        for (GTreeInformer* i : informers)
            i->release();
        PlainSchemeFixture::TearDown();
    }
    // A viewer in a box of the window (the box is its parent, as a scroll view's clip would be).
    GTreeViewer* addViewer(SampleTree& sample, const URect& at, uint32_t flags, bool twoColumns = false)
    {
        auto* informer = new ColumnInformer(sample.tree, twoColumns);
        // Keeps the reference from new until TearDown. The index follows the order of the
        // addViewer calls, so informers[0] belongs to the first viewer of a test.
        informers.push_back(informer);
        auto* box = new UView(at, FString("box"));
        window->addView(box);
        // Relative to the box, so it starts at 0, 0; the box alone carries the position in the
        // window.
        auto* viewer = new GTreeViewer(URect(0, 0, at.getWidth(), at.getHeight()), informer, flags);
        box->addView(viewer);
        return viewer;
    }
    // Captures the window from its origin, so picture coordinates are window coordinates: a viewer
    // placed at x 305 needs 305 added to its own x.
    platform::Bitmap shot()
    {
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }
    static uint32_t at(const platform::Bitmap& px, int32_t x, int32_t y) { return px.at(x, y) & 0xFFFFFF; }

    UWindow* window = nullptr;
    std::vector<GTreeInformer*> informers;
};

TEST_F(TreeViewerFixture, RowsFollowTheVisibleEntries)
{
    SampleTree sample;
    GTreeViewer* viewer = addViewer(sample, URect(0, 0, 150, 120), 0);
    EXPECT_EQ(viewer->countRows(), 6) << "Root, Alpha, a1, a2, Beta, Gamma";
    EXPECT_EQ(viewer->rowOfEntry(sample.a2), 3);
    EXPECT_EQ(viewer->rowOfEntry(sample.b1), -1) << "inside a collapsed branch";
    // Rows are 16 high below a margin of 6, and the division (y - 6) / 16 rounds toward zero. So
    // -9 gives -15 / 16 = 0, while -10 gives -16 / 16 = -1. At the lower end 102 gives 96 / 16 =
    // 6, one past the last row: the result is not limited to existing rows.
    struct YCase
    {
        int32_t y, row;
    } ys[] = {{0, 0}, {5, 0}, {6, 0}, {21, 0}, {22, 1}, {-9, 0}, {-10, -1}, {102, 6}};
    for (const YCase& c : ys)
        EXPECT_EQ(viewer->yToRow(c.y), c.row) << c.y;
    // Made from the entry alone; getRowRectOf fills in the index and the depth along with the
    // rectangle.
    GTreeRow row(sample.a1);
    URect r;
    ASSERT_TRUE(viewer->getRowRectOf(row, r));
    EXPECT_EQ(row.index, 2);
    EXPECT_EQ(row.depth, 2);
    // Depth 2 gives x 56 and row 2 gives y 38, the corner the picture test uses for the same
    // entry.
    EXPECT_EQ(r.left, 2 * 25 + 6);
    EXPECT_EQ(r.top, 2 * 16 + 6);
    EXPECT_EQ(r.getWidth(), viewer->titleWidth("a1") + 4) << "a leaf without icon gets no icon cell";
    GTreeRow alphaRow(sample.alpha);
    ASSERT_TRUE(viewer->getRowRectOf(alphaRow, r));
    // Alpha may have children, so an icon cell of 20 pixels stands before its title.
    EXPECT_EQ(r.getWidth(), 20 + viewer->titleWidth("Alpha") + 4);

    URect content;
    ASSERT_TRUE(viewer->measureContent(content));
    // 12 + 96 = 108, less than the 120 of the box, so the viewer's own height below comes from the
    // box.
    EXPECT_EQ(content.getHeight(), 2 * 6 + 6 * 16);
    // Never smaller than the parent.
    EXPECT_EQ(viewer->getWidth(), 150);
    EXPECT_EQ(viewer->getHeight(), 120);
    EXPECT_EQ(viewer->countVisibleDescendants(sample.tree->getRoot(), false), 5);
    EXPECT_EQ(viewer->countVisibleDescendants(sample.tree->getRoot(), true), 5)
        << "the last child Gamma has nothing below it";
    EXPECT_EQ(viewer->countVisibleDescendants(sample.alpha, true), 2);
}

TEST_F(TreeViewerFixture, HideRootAndGridMarginsShapeTheRows)
{
    SampleTree sample;
    GTreeViewer* hidden = addViewer(sample, URect(0, 0, 150, 60), GTreeViewerBase::kHideRoot);
    EXPECT_EQ(hidden->countRows(), 5);
    EXPECT_EQ(hidden->rowOfEntry(sample.alpha), 0);
    URect content;
    ASSERT_TRUE(hidden->measureContent(content));
    // 12 + 80 = 92, more than the box's 60: the measured content is not cut to the parent.
    EXPECT_EQ(content.getHeight(), 2 * 6 + 5 * 16);

    GTreeViewer* grid =
        addViewer(sample, URect(150, 0, 300, 60), GTreeViewerBase::kColumnLines | GTreeViewerBase::kRowLines);
    // With grid lines the margins vanish and row n starts at 16 * n, without the 6 pixels of a
    // plain viewer.
    EXPECT_EQ(grid->getLeftMargin(), 0);
    EXPECT_EQ(grid->getTopMargin(), 0);
    EXPECT_EQ(grid->rowToY(0), 0);
}

TEST_F(TreeViewerFixture, ATreeWithoutRootIsEmpty)
{
    // A tree whose root was taken over, as after a load that found none.
    auto* tree = new GTree("Root", nullptr, 0);
    // The entries move to the taker, while the emptied tree stays a valid object that an informer
    // can be built on.
    GTree taker;
    taker.takeOver(*tree);
    ASSERT_EQ(tree->getRoot(), nullptr);
    auto* informer = new ColumnInformer(tree, false);
    informers.push_back(informer);
    auto* viewer = new GTreeViewer(URect(0, 0, 100, 60), informer, GTreeViewerBase::kMultiSelect);
    window->addView(viewer);
    ASSERT_TRUE(window->show());
    EXPECT_EQ(viewer->countRows(), 0);
    EXPECT_FALSE(viewer->selectRow(GTreeRow(0), true));
    EXPECT_FALSE(viewer->toggleCurrent());
    viewer->selectAllRows(true);
    EXPECT_EQ(viewer->getSelection()->count(), 0);
    GTreeEntry* entry = nullptr;
    int32_t row = 0;
    EXPECT_FALSE(viewer->rowAtPoint(UPoint(10, 10), entry, row));
    URect content;
    ASSERT_TRUE(viewer->measureContent(content));
    // Only the two margins of 6 remain.
    EXPECT_EQ(content.getHeight(), 12);
    // Nothing is compared after these keys; the loop shows that handling them gets by without a
    // root.
    for (uint8_t code : {10, 9, 12, 14, 11, 13})
        viewer->onKeyDown(UKeyCode(0, code, 0));
    tree->changed(1);
    const platform::Bitmap px = shot();
    EXPECT_EQ(at(px, 50, 30), kBack) << "only the background";
    // No SampleTree owns this tree, so the test gives back the reference from new itself.
    tree->release();
}

TEST_F(TreeViewerFixture, ACopyHoldsItsOwnReferences)
{
    SampleTree sample;
    auto* informer = new ColumnInformer(sample.tree, true);
    informers.push_back(informer);
    // Never added to a window, so no parent releases it; the test does so at its end.
    auto* viewer = new GTreeViewer(URect(0, 0, 100, 60), informer, 0);
    // The counts are noted before cloning because only the difference a copy makes matters, not
    // their absolute values.
    const int32_t informerRefs = informer->getRefCount();
    const int32_t columnRefs = viewer->getColumnList()->getRefCount();
    auto* copy = static_cast<GTreeViewer*>(viewer->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInformer(), informer);
    EXPECT_EQ(informer->getRefCount(), informerRefs + 1);
    // The column list is shared between the two viewers, and the copy adds one reference of its
    // own to it.
    EXPECT_EQ(copy->getColumnList(), viewer->getColumnList());
    EXPECT_EQ(viewer->getColumnList()->getRefCount(), columnRefs + 1);
    // A copy also registers with the informer as a viewer, and its release has to undo both the
    // reference and the registration.
    EXPECT_EQ(informer->countViewers(), 2);
    copy->release();
    EXPECT_EQ(informer->getRefCount(), informerRefs);
    EXPECT_EQ(informer->countViewers(), 1);
    viewer->release();
    EXPECT_EQ(informer->countViewers(), 0);
}

TEST_F(TreeViewerFixture, WhatXShowsMatchesTheReferencePicture)
{
    SampleTree sample;
    GTreeViewer* plain = addViewer(sample, URect(0, 0, 150, 120), 0);
    GTreeViewer* hidden = addViewer(sample, URect(155, 0, 300, 120), GTreeViewerBase::kHideRoot);
    GTreeViewer* grid = addViewer(sample, URect(305, 0, 480, 120),
                                  GTreeViewerBase::kColumnLines | GTreeViewerBase::kRowLines |
                                      GTreeViewerBase::kLastColumnLine,
                                  true);
    ASSERT_TRUE(window->show());
    pump();
    plain->selectRow(GTreeRow(sample.a1), false);
    // The drop target is set on the plain viewer's informer; the other two viewers have informers
    // of their own.
    informers[0]->setDropTarget(sample.beta);
    hidden->selectRow(GTreeRow(sample.gamma), false);
    controller->setFocusView(plain);
    plain->invalidate();
    hidden->invalidate();
    grid->invalidate();
    const platform::Bitmap px = shot();
    // A fatal failure inside the helper only leaves the helper. This wrapper ends the test too,
    // before the single pixels are read.
    ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(px, "treeviewers.png", kBack, "tests/fixtures/app"));

    // Rules that hold whatever the fonts.
    // Alpha's expand mark: the 9 x 9 box of row 1 (top 22) at x = 25 + 6 + 5 - 24 = 12, minus drawn.
    EXPECT_EQ(at(px, 12, 22 + 3), kLine) << "the box frame";
    EXPECT_EQ(at(px, 13, 22 + 4), kBox);
    EXPECT_EQ(at(px, 14, 22 + 7), 0x000000) << "the minus";
    // The box covers x 12 to 20, so 16 is its middle column, where a plus would have its upright
    // stroke.
    EXPECT_EQ(at(px, 16, 22 + 5), kBox) << "Alpha is expanded: no plus stroke";
    // Beta is collapsed: the plus stroke (row 4, top 70).
    EXPECT_EQ(at(px, 16, 70 + 5), 0x000000);
    // The root's vertical line at x = 6 + 10 reaches down to Gamma's middle.
    EXPECT_EQ(at(px, 16, 22 + 16 + 2), kLine) << "between the marks, dotted on even rows";
    // a1 is selected: its highlight after the icon-less label start (x 56).
    EXPECT_EQ(at(px, 56, 38 + 4), kFocus) << "the focus frame of the current entry";
    // The label's corner is 56, 38: this point lies on the top edge of the frame and the one
    // before on its left edge, while 58, 40 lies inside and shows the fill.
    EXPECT_EQ(at(px, 60, 38), kFocus);
    EXPECT_EQ(at(px, 58, 38 + 2), kSelect);
    // Beta is the drop target: highlighted after its icon cell.
    EXPECT_EQ(at(px, 31 + 20 + 2, 70 + 2), kDrag);
    // The hidden root viewer: Alpha is the first row at y = 6, depth 1.
    EXPECT_EQ(at(px, 155 + 31 + 6, 6 + 8), kFolder) << "Alpha's folder symbol";
    // The grid: row lines under each row, column lines at the column edges.
    EXPECT_EQ(at(px, 305 + 60, 16), kGrid) << "the row line under the root";
    // The first column covers 0 to 109, so its line lies on its last pixel; the second ends at 110
    // + 40 - 1 = 149.
    EXPECT_EQ(at(px, 305 + 109, 40), kGrid) << "the line after the first column";
    EXPECT_EQ(at(px, 305 + 149, 40), kGrid) << "the line after the last column";
    // Row 2 starts at y 32 without a margin and its bar spans y 36 to 43, so 37 is inside, at the
    // bar's first pixel from the left.
    EXPECT_EQ(at(px, 305 + 110 + 2, 16 * 2 + 5), kCell) << "the informer's cell of row 2";
}

} // namespace treeviewertest
