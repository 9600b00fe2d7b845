// The folder viewer following its tree viewer, the folder title, the tree
// views and the explorer arrangement, and what X shows of a 401-pixel
// explorer titled "Viewing: A\B\C".

#include <gtest/gtest.h>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/app/GFolderViewer.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace explorerviewtest {

using fieldtest::rgb;

// Used both as the informer's background and as the background given to the picture comparison, so
// the two cannot drift apart.
constexpr uint32_t kBack = 0xF8F8F0;

// Sets fixed colours for background, selection and focus, which the reference picture then relies
// on, and lets a test hide rows through a flag.
class PlainInformer : public GTreeInformer
{
public:
    explicit PlainInformer(GTree* tree) : GTreeInformer(tree, 0)
    {
        getStyle().setBackgroundBrush(UBrush(rgb(kBack)));
        getStyle().selectBackColor = rgb(0x3060C0);
        getStyle().focusColor = rgb(0x10A010);
    }
    // With hideAll set, entries that may have children still show. The flag therefore empties
    // folder C, whose children are marked as leaves, but not a folder that contains C.
    bool isEntryVisible(GTreeEntry* entry) override { return !hideAll || entry->mayHaveChildren(); }
    bool hideAll = false;
};

// A > B > C (c1, c2), and A > D.
struct PathTree
{
    PathTree()
    {
        tree = new GTree("A", nullptr, 0);
        b = tree->addEntry(tree->getRoot(), "B");
        c = tree->addEntry(b, "C");
        c1 = tree->addEntry(c, "c1");
        c2 = tree->addEntry(c, "c2");
        d = tree->addEntry(tree->getRoot(), "D");
        // Without this, hideAll would not hide c1 and c2, since visibility there is decided by
        // mayHaveChildren and not by the children an entry really has.
        for (GTreeEntry* leaf : {c1, c2})
            leaf->setMayHaveChildren(false);
        informer = new PlainInformer(tree);
    }
    ~PathTree()
    {
        // The informer was built on the tree, so it is released first.
        informer->release();
        tree->release();
    }
    GTree* tree;
    PlainInformer* informer;
    GTreeEntry *b, *c, *c1, *c2, *d;
};

// The sample is a member, so it is destroyed after TearDown has closed the window. Views inside
// the window can thus use the informer until they are gone.
class ExplorerFixture : public controllertest::PlainSchemeFixture
{
protected:
    static constexpr int32_t W = 401, H = 120;

    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(20, 20, 20 + W, 20 + H), 0, FString("explorer"));
        window->setBackgroundColor(UBrush(rgb(0x405060)));
    }
    void TearDown() override
    {
        window->close();
        // Lets the events caused by the close be handled while the base fixture is still set up;
        // the base is torn down last, in reverse of SetUp.
        pump();
        PlainSchemeFixture::TearDown();
    }
    platform::Bitmap shot()
    {
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }
    UWindow* window = nullptr;
    PathTree sample;
};

TEST_F(ExplorerFixture, TheExplorerSplitsItsWidth)
{
    // The split argument 0 leaves the position to the explorer, which halves the width: 401 / 2
    // gives 200. The next test passes 150 and gets its bar there instead.
    auto* explorer = new GExplorerView(URect(0, 0, W, H), sample.informer, nullptr, true, 0, 16);
    window->addView(explorer);
    // Split at 200; the separator then takes its bar out of the two panes.
    const URect& tree = explorer->getTreeView()->getSize();
    // The right side is a pane that holds both title and folder view. The pane is what must meet
    // the separator; the folder view's own position is relative to it.
    UView* pane = explorer->getFolderView()->getParent();
    ASSERT_NE(pane, nullptr);
    const URect& bar = explorer->getSeparator()->getSize();
    EXPECT_EQ(tree.left, 0);
    EXPECT_EQ(pane->getSize().right, W);
    EXPECT_EQ(tree.right, bar.left);
    EXPECT_EQ(bar.right, pane->getSize().left);
    // The bar's width is left open: the test asks only that it covers x = 200 and that both panes
    // end exactly at its edges.
    EXPECT_LE(bar.left, 200);
    EXPECT_GE(bar.right, 200);
    // The title takes the first 20 pixels of the pane, so the folder view starts below it.
    EXPECT_EQ(explorer->getFolderView()->getSize().top, 20);
    ASSERT_NE(explorer->getTitleView(), nullptr);
    EXPECT_EQ(explorer->getSeparator(), explorer->getSubViews().back());
    EXPECT_EQ(explorer->getTreeView()->getHeaderView(), nullptr) << "no column title, no headers";
    EXPECT_EQ(explorer->getFolderView()->getHeaderView(), nullptr);
}

TEST_F(ExplorerFixture, AColumnTitleGivesBothPanesAHeader)
{
    auto* explorer = new GExplorerView(URect(0, 0, W, H), sample.informer, "Name", false, 150, 16);
    window->addView(explorer);
    EXPECT_EQ(explorer->getTreeView()->getSize().right, explorer->getSeparator()->getSize().left);
    EXPECT_LE(explorer->getSeparator()->getSize().left, 150);
    EXPECT_NE(explorer->getTreeView()->getHeaderView(), nullptr);
    EXPECT_NE(explorer->getFolderView()->getHeaderView(), nullptr);
    UColumnList* list = explorer->getTreeView()->getViewer()->getColumnList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getColumnCount(), 1);
    EXPECT_EQ(list->getColumn(0)->getWidth(), 50);
    EXPECT_EQ(explorer->getTitleView(), nullptr);
}

TEST_F(ExplorerFixture, TreeViewsTakeTheirOptions)
{
    uint32_t options = 0x20;
    // Parsing adds bits to what the caller passes in and clears none: 0x20 with 2 and 0x10 gives
    // 0x32. A null string leaves the value as it is.
    GTreeViewBase::parseOptions("hideRoot,multiSelect", options);
    EXPECT_EQ(options, 0x20u | 2 | 0x10);
    GTreeViewBase::parseOptions(nullptr, options);
    EXPECT_EQ(options, 0x20u | 2 | 0x10);
    auto* view = new GTreeView(URect(0, 0, 120, 80), sample.informer, 4 | 0x4000, 0, 16);
    window->addView(view);
    EXPECT_NE(view->getHeaderView(), nullptr);
    EXPECT_TRUE(view->getScrollStyle() & 0x800);
    EXPECT_TRUE(view->getScrollStyle() & 0x80);
}

TEST_F(ExplorerFixture, TheFolderViewerFollowsTheOpenedFolder)
{
    auto* explorer = new GExplorerView(URect(0, 0, W, H), sample.informer, nullptr, true, 0, 16);
    window->addView(explorer);
    GTreeViewer* tree = explorer->getTreeView()->getTreeViewer();
    GFolderViewer* folder = explorer->getFolderView()->getFolderViewer();
    // A position above the rows is clamped to row 0 instead of giving a negative index.
    EXPECT_EQ(folder->yToRow(-1), 0);
    EXPECT_EQ(folder->yToRow(31), 1);
    ASSERT_TRUE(tree->openEntry(sample.c, false));
    EXPECT_EQ(folder->getFolder(), sample.c);
    EXPECT_EQ(folder->countRows(), 2);
    EXPECT_EQ(folder->getCurrentEntry(), sample.c1) << "the folder's first child";
    // Puts something into the selection, so that the count of 0 after the next folder change
    // proves that it was emptied.
    folder->getSelection()->add(sample.c2);
    ASSERT_TRUE(tree->openEntry(sample.b, false));
    EXPECT_EQ(folder->getSelection()->count(), 0) << "another folder empties the selection";
    // B's first child is the folder C, so the current entry may itself be a folder.
    EXPECT_EQ(folder->getCurrentEntry(), sample.c);
    EXPECT_STREQ(explorer->getTitleView()->getName().text(), "A\\B");

    // A folder whose rows are all hidden: no rows, two margins high.
    sample.informer->hideAll = true;
    // Changing the flag announces nothing. Moving from B back to C makes the folder viewer build
    // its rows again and so take the flag into account.
    ASSERT_TRUE(tree->openEntry(sample.c, false));
    EXPECT_EQ(folder->countRows(), 0);
    URect content;
    ASSERT_TRUE(folder->measureContent(content));
    EXPECT_EQ(content.getHeight(), 2 * folder->getTopMargin());
    sample.informer->hideAll = false;

    // Opening a folder row selects it in the tree viewer, which the folder viewer follows.
    ASSERT_TRUE(tree->openEntry(sample.tree->getRoot(), false));
    folder->openEntryInTree(sample.b);
    // The request travels in a circle: the folder viewer asks the tree viewer to open B, and its
    // own folder changes because it follows that viewer.
    EXPECT_EQ(tree->getOpenedEntry(), sample.b);
    EXPECT_EQ(folder->getFolder(), sample.b);
}

TEST_F(ExplorerFixture, CopiesOfTheFolderViewsHoldTheirOwnReferences)
{
    auto* tree = new GTreeViewer(URect(0, 0, 100, 80), sample.informer, 0);
    auto* folder = new GFolderViewer(URect(0, 0, 100, 80), tree);
    auto* title = new GFolderTitleView(URect(0, 0, 100, 20), folder);
    // Taken after all three views exist, so the references that folder holds on tree and title
    // holds on folder are already in the base counts.
    const int32_t treeRefs = tree->getRefCount(), folderRefs = folder->getRefCount();
    auto* folderCopy = static_cast<GFolderViewer*>(folder->clone());
    auto* titleCopy = static_cast<GFolderTitleView*>(title->clone());
    ASSERT_NE(folderCopy, nullptr);
    ASSERT_NE(titleCopy, nullptr);
    EXPECT_EQ(folderCopy->getTreeViewer(), tree);
    EXPECT_EQ(tree->getRefCount(), treeRefs + 1);
    // The copied title refers to the original folder viewer, not to folderCopy, which is why this
    // count rises by one.
    EXPECT_EQ(folder->getRefCount(), folderRefs + 1);
    // The copy follows the tree viewer like the original.
    ASSERT_TRUE(tree->openEntry(sample.c, false));
    EXPECT_EQ(folderCopy->getFolder(), sample.c);
    titleCopy->release();
    folderCopy->release();
    EXPECT_EQ(tree->getRefCount(), treeRefs);
    EXPECT_EQ(folder->getRefCount(), folderRefs);
    // These views were never added to a window, so the test releases them itself, each before the
    // view it refers to.
    title->release();
    folder->release();
    tree->release();
    // A viewer still registered here would leave the informer pointing at a destroyed object.
    EXPECT_EQ(sample.informer->countViewers(), 0);
}

TEST_F(ExplorerFixture, WhatXShowsOfAnExplorerOnAtFolderC)
{
    auto* explorer = new GExplorerView(URect(0, 0, W, H), sample.informer, nullptr, true, 0, 16);
    window->addView(explorer);
    GTreeViewer* tree = explorer->getTreeView()->getTreeViewer();
    // The window is shown before the folder is opened, so the picture covers the update of a
    // visible explorer and not just its first drawing.
    ASSERT_TRUE(window->show());
    pump();
    ASSERT_TRUE(tree->openEntry(sample.c, false));
    EXPECT_STREQ(explorer->getTitleView()->getName().text(), "A\\B\\C");
    explorer->invalidate();
    const platform::Bitmap px = shot();
    // A fatal assertion inside a helper function only returns from that helper. The wrapper passes
    // such a failure on and ends the test here.
    ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(px, "explorer-abc.png", kBack, "tests/fixtures/app"));
}

} // namespace explorerviewtest
