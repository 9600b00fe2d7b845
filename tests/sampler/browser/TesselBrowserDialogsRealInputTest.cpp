// The browser's dialogs from Tessel's own skin, as the plug-in shows them,
// driven through XTest with a window manager and without: "Organize
// Favorites" lists the favourites themselves (not only their folders), so a
// click picks one and "Delete" removes it; the Properties dialog shows a
// file's facts and its folder button, and Return closes it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/browser/Favorites.h"
#include "sampler/browser/FileNode.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/XTestInput.h"

namespace tesselbrowserdialogs {

using namespace browserpage;

inline constexpr const char* kReferences = "tests/fixtures/tessel-skin";

class TesselBrowserDialogsRealInput : public RealInputPageFixture
{
protected:
    void SetUp() override
    {
        RealInputPageFixture::SetUp();
        if (HasFatalFailure())
            return;
        useTesselSkin();
    }
    void TearDown() override
    {
        // The dialog's tree view goes before the controller that edits it.
        if (window)
            window->close();
        pump();
        window = nullptr;
        if (favorites)
            favorites->removeReference();
        favorites = nullptr;
        RealInputPageFixture::TearDown();
    }
    // The browser's body from Tessel's skin over the test's folder, selected.
    void showBody()
    {
        openPage();
        if (!UIconCache::getInstance())
            icons = std::make_unique<UIconCache>();
        FileNode::registerFileKindIcons();
        showTemplateWindow("importBrowser", controller, "Browser");
        ASSERT_TRUE(controller->getTreeViewer());
        ASSERT_TRUE(controller->getFolderViewer());
        select(folder);
    }

    FavoritesController* favorites = nullptr;
};

TEST_F(TesselBrowserDialogsRealInput, OrganizeFavoritesListsTheFavouritesSoOneCanBeDeleted)
{
    favorites = new FavoritesController;
    GTreeEntry* drums = addDrumsFavorite();
    GTreeEntry* root = FavoritesController::getTree()->getRoot();
    GTreeEntry* samples = root->getChildAt(0);
    showTemplateWindow("favoritesDialog", favorites, "Organize Favorites");
    ASSERT_TRUE(favorites->getTreeView());
    GTreeViewer* viewer = favorites->getTreeView()->getTreeViewer();
    ASSERT_TRUE(viewer);

    // The two folders and, inside the first, the favourite with its star.
    const platform::Bitmap shown = shot();
    fieldtest::matchReferencePicture(shown, "favorites-dialog.png", 0x252930, kReferences);

    const platform::IPoint row = rowPoint(viewer, drums);
    x.waitPointerFree();
    x.moveTo(row.x, row.y);
    x.click();
    ASSERT_TRUE(settle([&] { return viewer->getCurrentEntry() == drums; }));
    clickAt(228 + 42, 36 + 10); // "Delete"
    ASSERT_TRUE(settle([&] { return samples->countChildren(false) == 0; }));
    EXPECT_EQ(root->countChildren(false), 2) << "the folders stay";
}

TEST_F(TesselBrowserDialogsRealInput, PropertiesShowsAFilesFactsAndReturnClosesIt)
{
    showBody();
    GTreeEntry* file = child(folder, "Case.wav");
    ASSERT_TRUE(file);
    controller->getFolderViewer()->setCurrentEntry(file, false, true);
    UController::getInstance()->setFocusView(controller->getFolderViewer());
    pump();

    using editortest::DialogSteps;
    platform::Bitmap image(1, 1);
    auto dialogUp = []() -> UModalDialog* {
        auto* dialog = cmCast<UModalDialog>(DialogSteps::frontModalWindow());
        return dialog && platform::isVisible(dialog->getHandle()) ? dialog : nullptr;
    };
    // Return once the dialog has the keyboard: without a window manager it
    // follows the pointer, with one the manager gives it to the new dialog.
    const auto hasKeys = [&] {
        UModalDialog* dialog = dialogUp();
        return dialog && (testsupport::windowManagerName().empty() ||
                          testsupport::hasFocusOnX(x.display(), Window(platform::nativeWindow(dialog->getHandle()))));
    };
    DialogSteps::start({
        {[&] { return editortest::dialogShownOnX(x, dialogUp()); },
         [&] {
             UModalDialog* dialog = dialogUp();
             // The path names the test's own folder, different in every run.
             image = editortest::shownLike(dialog->getHandle(), [] {}, "node-info-dialog.png", 0x252930, kReferences,
                                           [](platform::Bitmap& shown) {
                                               for (int32_t y = 56; y < 76 && y < shown.height(); ++y)
                                                   for (int32_t px = 76; px < shown.width() - 8; ++px)
                                                       shown.at(px, y) = 0xFF252930;
                                           });
             x.waitPointerFree();
             editortest::pointInto(x, dialog);
         }},
        {hasKeys, [&] { x.tapKey(XK_Return); }},
    });
    controller->showProperties();
    EXPECT_FALSE(DialogSteps::timedOut) << "Return did not close the dialog";
    ASSERT_GT(image.width(), 1);
    fieldtest::matchReferencePicture(image, "node-info-dialog.png", 0x252930, kReferences);
}

} // namespace tesselbrowserdialogs
