// The "Organize Favorites" dialog driven as a person does, through XTest: a
// click on a favourite, "New Folder" (made beside it, in its folder), the new
// name typed in place, "Delete" on the root (which stays) and on a folder,
// and "Close". Runs with a window manager placing the window and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <utility>

#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FNPath.h"
#include "platform/gui/Window.h"
#include "sampler/browser/Favorites.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/support/XTestInput.h"

namespace favoritesrealinput {

using namespace browserpage;

class FavoritesRealInput : public RealInputPageFixture
{
protected:
    void TearDown() override
    {
        if (window)
            window->close();
        pump();
        window = nullptr;
        if (favorites)
            favorites->removeReference();
        RealInputPageFixture::TearDown();
    }
    void showDialog()
    {
        showTemplateWindow("favoritesDialog", favorites, "Organize Favorites");
        ASSERT_TRUE(favorites->getTreeView());
        viewer = favorites->getTreeView()->getTreeViewer();
        ASSERT_TRUE(viewer);
    }
    // Each click once the window manager has handed on the last one, as a
    // person's clicks come.
    void clickRow(GTreeEntry* entry)
    {
        const platform::IPoint p = rowPoint(viewer, entry);
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click();
    }

    FavoritesController* favorites = nullptr;
    GTreeViewer* viewer = nullptr;
};

TEST_F(FavoritesRealInput, NewFolderRenameDeleteAndClose)
{
    favorites = new FavoritesController;
    GTreeEntry* drums = addDrumsFavorite();
    GTree* tree = FavoritesController::getTree();
    GTreeEntry* root = tree->getRoot();
    GTreeEntry* samples = root->getChildAt(0);
    GTreeEntry* instruments = root->getChildAt(1);
    showDialog();

    // A favourite focused: the new folder goes into the favourite's folder,
    // its title open for typing.
    clickRow(drums);
    ASSERT_TRUE(settle([&] { return viewer->getCurrentEntry() == drums; }));
    clickAt(216 + 48, 8 + 10);
    ASSERT_TRUE(settle([&] { return samples->countChildren(false) == 2; }));
    GTreeEntry* made = samples->getLastChild();
    EXPECT_STREQ(tree->getEntryTitle(made), "New Folder");
    ASSERT_TRUE(x.typeText("Kits"));
    x.tapKey(XK_Return);
    ASSERT_TRUE(settle([&] { return std::string(tree->getEntryTitle(made)) == "Kits"; }));

    // "Delete" with the root selected keeps it; with "Instruments", that goes.
    clickRow(root);
    ASSERT_TRUE(settle([&] { return viewer->getCurrentEntry() == root; }));
    clickAt(216 + 48, 36 + 10);
    pump();
    EXPECT_EQ(root->countChildren(false), 2);
    clickRow(instruments);
    ASSERT_TRUE(settle([&] { return viewer->getCurrentEntry() == instruments; }));
    clickAt(216 + 48, 36 + 10);
    ASSERT_TRUE(settle([&] { return root->countChildren(false) == 1; }));
    EXPECT_EQ(tree->getRoot(), root);
    EXPECT_EQ(root->getChildAt(0), samples);

    // The menu shows the edits once rebuilt.
    favorites->rebuildMenu();
    UMenu* menu = FavoritesController::getMenu();
    ASSERT_EQ(menu->countEntries(), 4);
    EXPECT_STREQ(menu->getItem(3)->getTitle(), "Samples");
    UMenu* sub = menu->getItem(3)->getSubMenu();
    ASSERT_TRUE(sub && sub->countEntries() == 3);
    EXPECT_STREQ(sub->getItem(0)->getTitle(), "Kits");
    EXPECT_STREQ(sub->getItem(2)->getTitle(), "Drums");

    clickAt(216 + 48, 228 + 10);
    ASSERT_TRUE(settle([&] { return favorites->getTreeView() == nullptr; }));
    window = nullptr;
}

} // namespace favoritesrealinput
