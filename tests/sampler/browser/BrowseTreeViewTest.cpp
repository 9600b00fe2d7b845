// A page's view state in an explorer of its tree: what capture takes from
// the views (focused entries, scroll positions) restoreView puts back, the
// focused entry found again through a title that holds backslashes.

#include <gtest/gtest.h>

#include <cstdio>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/browser/BrowseTree.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

namespace browsetreeviewtest {

// Builds a tree of 13 root entries, the last with 40 children, and shows it in a window too low
// for either list, so that focusing late entries has to scroll both views. The test captures that
// state into a page, shifts the captured scroll positions, replaces the explorer view and restores
// into the new one. Tree and informer outlive the swap, so entry pointers taken before it can be
// compared after it.
class BrowseTreeView : public controllertest::PlainSchemeFixture
{
protected:
    static constexpr int32_t W = 400, H = 120;

    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        tree = new GTree("IMPORT", nullptr, 0);
        for (int32_t i = 0; i < 12; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "d%02d", int(i));
            tree->addEntry(tree->getRoot(), name);
        }
        kit = tree->addEntry(tree->getRoot(), "C:\\kit\\");
        for (int32_t i = 0; i < 40; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "s%02d", int(i));
            tree->addEntry(kit, name)->setMayHaveChildren(false);
        }
        informer = new GTreeInformer(tree, 0);
        window = new UWindow(URect(20, 20, 20 + W, 20 + H), 0, FString("page"));
    }
    void TearDown() override
    {
        // The window goes first, and its messages are pumped, while the informer and tree that its
        // views work on still exist.
        window->close();
        pump();
        informer->release();
        tree->release();
        PlainSchemeFixture::TearDown();
    }
    // Each call adds a new view over the same informer. It is shown and pumped before use, and a
    // caller that takes it out of the window with removeView releases it.
    GExplorerView* explorer()
    {
        auto* view = new GExplorerView(URect(0, 0, W, H), informer, nullptr, false, 200, 16);
        window->addView(view);
        window->show();
        pump();
        return view;
    }

    GTree* tree = nullptr;
    GTreeEntry* kit = nullptr;
    GTreeInformer* informer = nullptr;
    UWindow* window = nullptr;
};

TEST_F(BrowseTreeView, WhatCaptureTookRestoreViewPutsBack)
{
    GExplorerView* shown = explorer();
    GTreeViewer* treeViewer = shown->getTreeView()->getTreeViewer();
    GFolderViewer* folderViewer = shown->getFolderView()->getFolderViewer();
    ASSERT_TRUE(treeViewer->setCurrentEntry(kit, false, true));
    // Focusing kit in the tree has also made it the folder view's folder; the next step needs
    // this, as it focuses one of kit's children there.
    ASSERT_EQ(folderViewer->getFolder(), kit);
    ASSERT_TRUE(folderViewer->setCurrentEntry(kit->getChildAt(30), false, true));
    pump();

    BrowseTree page(1, "import");
    page.capture(tree, treeViewer, folderViewer);
    EXPECT_STREQ(page.getBrowsePath().text(), "IMPORT\\C:\\\\kit\\\\");
    EXPECT_STREQ(page.getFolderEntry().text(), "s30");
    EXPECT_GT(page.getTreeScrollV(), 0) << "the focused entry lies below the first view";
    EXPECT_GT(page.getFolderScrollV(), 0);
    // Positions other than those that merely bring the entries into view.
    page.setTreeScroll(0, page.getTreeScrollV() - 30);
    page.setFolderScroll(0, page.getFolderScrollV() - 50);

    // The views made again: the entries and both scroll positions come back.
    window->removeView(shown);
    shown->release();
    GExplorerView* again = explorer();
    GTreeViewer* newTree = again->getTreeView()->getTreeViewer();
    GFolderViewer* newFolder = again->getFolderView()->getFolderViewer();
    // The new view must not start at kit, or the checks below would pass without restoreView doing
    // anything.
    ASSERT_NE(newTree->getCurrentEntry(), kit);
    page.restoreView(newTree, again->getTreeView(), again->getFolderView());
    pump();

    EXPECT_EQ(newTree->getCurrentEntry(), kit);
    EXPECT_EQ(newFolder->getCurrentEntry(), kit->getChildAt(30));
    // The page's positions were shifted after the capture, so focusing the entries alone would not
    // give these values.
    EXPECT_EQ(again->getTreeView()->getScrollY(), page.getTreeScrollV());
    EXPECT_EQ(again->getFolderView()->getScrollY(), page.getFolderScrollV());
    BrowseTree back(1, "import");
    back.capture(tree, newTree, newFolder);
    EXPECT_STREQ(back.getBrowsePath().text(), page.getBrowsePath().text());
    EXPECT_STREQ(back.getFolderEntry().text(), "s30");

    // A path that no longer leads anywhere leaves the views as they are.
    BrowseTree gone(2, "import", "IMPORT\\nowhere");
    gone.restoreView(newTree, again->getTreeView(), again->getFolderView());
    EXPECT_EQ(newTree->getCurrentEntry(), kit);
}

} // namespace browsetreeviewtest
