// The import page's page buttons clicked as a person does, through XTest:
// "2" shows File Browser 2, "Auto" turns it into Auto Browse 2 and back, and
// each page comes back with the tree it had. Runs with a window manager
// placing the window and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <utility>

#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "platform/gui/Menu.h"
#include "sampler/browser/Favorites.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/ImportPageSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"

namespace importpagerealinput {

using namespace importpage;

class ImportPageRealInput : public ImportPageWindowBase<browserpage::RealInputPageFixture>
{
protected:
    void open()
    {
        showImportPage();
        waitPlaced();
    }
    // The middle of a button of the template (its left edge and width).
    void clickButton(int32_t left, int32_t width)
    {
        const platform::IPoint p = platform::clientToScreen(window->getHandle(), {left + width / 2, 14});
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click();
    }
    std::string treeTitle()
    {
        FString title;
        page->getValueText("treeTitle", title);
        return title.text();
    }
};

TEST_F(ImportPageRealInput, TheAutoButtonTurnsAFileBrowserPageIntoItsAutoBrowsePageAndBack)
{
    open();
    EXPECT_EQ(page->getCurrentPage(), 1);
    EXPECT_EQ(treeTitle(), "File Browser 1");
    clickButton(124, 56); // "2"
    ASSERT_TRUE(settle([&] { return page->getCurrentPage() == 2; }));
    EXPECT_EQ(treeTitle(), "File Browser 2");
    const std::vector<std::string> files = rootTitles(*page);
    ASSERT_FALSE(files.empty());

    clickButton(248, 64); // "Auto"
    ASSERT_TRUE(settle([&] { return page->getCurrentPage() == 5; }));
    EXPECT_EQ(treeTitle(), "Auto Browse 2");
    EXPECT_EQ(page->getValueNumber("browseFiles2"), 1);
    // Auto-browse pages list no drives.
    for (const std::string& title : rootTitles(*page))
        EXPECT_EQ(title.find("STICK"), std::string::npos) << title;

    clickButton(248, 64);
    ASSERT_TRUE(settle([&] { return page->getCurrentPage() == 2; }));
    EXPECT_EQ(treeTitle(), "File Browser 2");
    EXPECT_EQ(rootTitles(*page), files);

    // With "Auto" on, "3" goes to Auto Browse 3.
    clickButton(248, 64);
    ASSERT_TRUE(settle([&] { return page->getCurrentPage() == 5; }));
    clickButton(184, 56);
    ASSERT_TRUE(settle([&] { return page->getCurrentPage() == 6; }));
    EXPECT_EQ(page->getValueNumber("browseFiles2"), 0);
}

// A right click on a folder of the tree opens the page's menu; a click on
// its "Add to Favorites" makes the folder a favourite.
TEST_F(ImportPageRealInput, ARightClickOnAFolderAddsItToTheFavourites)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const FNPath pads((top + "/pads").c_str(), kPathFolder);
    page->showFolder(pads);
    pump();
    GTreeViewer* viewer = page->getTreeViewer();
    GTreeEntry* shown = viewer->getCurrentEntry();
    ASSERT_TRUE(shown);
    ASSERT_STREQ(nodeOf(shown)->getName().text(), "pads");
    viewer->selectRow(GTreeRow(shown), false);
    pump();
    const std::vector<std::string> items = browserpage::contextMenuOf(viewer);
    int32_t at = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == "Add to Favorites")
            at = int32_t(i);
    ASSERT_GE(at, 0);
    const int32_t before = FavoritesController::getTree()->getRoot()->countChildren(true);

    ASSERT_TRUE(rightClickAndChoose(rowPoint(viewer, shown), {at}, [&] {
        return FavoritesController::getTree()->getRoot()->countChildren(true) > before;
    })) << "the menu's entry added no favourite";
}

} // namespace importpagerealinput
