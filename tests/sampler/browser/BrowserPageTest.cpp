// The browser page in a test window with the page fixture's skin: the tree
// and the folder view with their icons and the skin's browser colours, a
// selection, the name filter typed into its field, the Properties dialog, and
// the keys F5 and Backspace; what X shows is compared with reference pictures.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "framework/app/GCommandManager.h"
#include "framework/app/GFolderViewer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UKeyCode.h"
#include "sampler/browser/AudioFileNode.h"
#include "sampler/browser/BrowserNodeInfoController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace browserpagetest {

using namespace browserpage;

using BrowserPageWindow = PageWindowFixture;

TEST_F(BrowserPageWindow, TheTreeAndTheFolderViewShowIconsColoursAndTheSelection)
{
    showPage();
    select(folder);
    EXPECT_EQ(titles(folder), (std::vector<std::string>{"Drums", "pads", "50%.wav", "Case.wav", "case.wav",
                                                        "quote\"s.wav"}));
    char title[128] = {};
    controller->getValue("folderTitle")->getIValue2()->getText(title);
    EXPECT_STREQ(title, "Folder: top");
    matchReference("page.png");
}

TEST_F(BrowserPageWindow, TheNameFilterTypedIntoItsFieldHidesWhatDoesNotMatch)
{
    showPage();
    select(folder);
    controller->getValue("filter")->setText("CASE");
    pump();
    EXPECT_EQ(titles(folder), (std::vector<std::string>{"Case.wav", "case.wav"}));
    // A value set from outside shows in the field, open or not.
    auto isEdit = [](UView* view, void*) { return cmCast<UTextEdit>(view) != nullptr; };
    auto* field = cmCast<UTextEdit>(window->getSubViews().front()->findSubView(isEdit, nullptr, true));
    ASSERT_TRUE(field);
    FString shown;
    field->getDisplayText(shown);
    EXPECT_STREQ(shown.text(), "CASE");
    matchReference("filtered.png");
}

// The application's key commands: what a key that no view takes reaches.
bool pressCommandKey(uint8_t code)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager && manager->executeKeyCommand(UKeyCode(0, code, 0));
}

TEST_F(BrowserPageWindow, RefreshAndUpAreTheKeysF5AndBackspace)
{
    showPage();
    select(folder);
    makeFile(top + "/later.wav", "");
    UController::getInstance()->setFocusView(controller->getTreeViewer());
    EXPECT_TRUE(pressCommandKey(UKeyCode::kF1 + 4));
    pump();
    EXPECT_TRUE(child(folder, "later.wav"));
    tree->setExpanded(child(folder, "Drums"), true);
    select(child(folder, "Drums"));
    EXPECT_TRUE(pressCommandKey(UKeyCode::kBackspace));
    pump();
    EXPECT_EQ(controller->getTreeViewer()->getCurrentEntry(), folder);
}

TEST_F(BrowserPageWindow, PropertiesShowsTheNodesNameTypePathAndSize)
{
    // Audio files have their node class, as at the plug-in's start-up.
    registerAudioFileKinds();
    showPage();
    select(folder);
    GTreeEntry* file = child(folder, "Case.wav");
    controller->getFolderViewer()->setCurrentEntry(file, false, true);
    UController::getInstance()->setFocusView(controller->getFolderViewer());
    pump();
    platform::Bitmap image(1, 1);
    std::string info;
    dialogtest::drive({[&] {
        auto* dialog = cmCast<UWindow>(UWindow::fromHandle(platform::getActiveWindow()));
        ASSERT_TRUE(dialog);
        image = xscreenshot::shown(dialog->getHandle(), [] {});
        // The path names the test's own folder, different in every run.
        for (int32_t y = 52; y < 70 && y < image.height(); ++y)
            for (int32_t x = 36; x < 300 && x < image.width(); ++x)
                image.at(x, y) = 0xFFFFFFFF;
        dialog->close();
    }});
    controller->showProperties();
    ASSERT_GT(image.width(), 1);
    fieldtest::matchReferencePicture(image, "properties.png", image.at(image.width() - 1, image.height() - 1) & 0xFFFFFF,
                                     kPageReferences);
    BrowserNodeInfoController values(nodeOf(file));
    EXPECT_EQ(std::string(values.getText("type").text()), "Audio File");
    EXPECT_EQ(std::string(values.getText("path").text()), top + "/Case.wav");
    EXPECT_EQ(std::string(values.getText("info").text()), "4 Bytes");
    EXPECT_TRUE(values.checkCondition("isNativeFile"));
    BrowserNodeInfoController virtualNode(nodeOf(tree->getRoot()));
    EXPECT_EQ(std::string(virtualNode.getText("type").text()), "Virtual Folder");
    EXPECT_FALSE(virtualNode.checkCondition("hasPath"));
}

} // namespace browserpagetest

namespace browserpagetest {

TEST_F(BrowserPageWindow, TheSplitBetweenTheViewsIsKeptForThePage)
{
    showPage();
    auto isSeparator = [](UView* view, void*) { return cmCast<USeparatorView>(view) != nullptr; };
    UView* content = window->getSubViews().empty() ? nullptr : window->getSubViews().front();
    ASSERT_TRUE(content);
    auto* separator = cmCast<USeparatorView>(content->findSubView(isSeparator, nullptr, true));
    ASSERT_TRUE(separator);
    const int32_t start = separator->getPosition();
    separator->moveBy(-40, false);
    ASSERT_EQ(separator->getPosition(), start - 40);
    int32_t stored = 0;
    ASSERT_TRUE(getDefaultPool()->findInt("test page", "separatorPos", stored));
    EXPECT_EQ(stored, start - 40);

    // The next page of that name opens with the split where it was left.
    window->close();
    pump();
    window = nullptr;
    closePage();
    showPage();
    content = window->getSubViews().front();
    separator = cmCast<USeparatorView>(content->findSubView(isSeparator, nullptr, true));
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator->getPosition(), start - 40);
}

} // namespace browserpagetest

namespace browserpagetest {

TEST_F(BrowserPageWindow, ARightClickOnAFolderOffersItsCommandsPropertiesAndRefresh)
{
    showPage();
    select(child(folder, "pads"));
    EXPECT_EQ(contextMenuOf(controller->getTreeViewer()),
              (std::vector<std::string>{"New Folder", "Delete from Disk", "Rename", "~-~", "Properties", "Refresh"}));
    EXPECT_EQ(BrowserController::getActive(), controller);
}

} // namespace browserpagetest

namespace browserpagetest {

TEST_F(BrowserPageWindow, DeleteFromDiskDeletesTheFocusedViewersSelection)
{
    showPage();
    select(folder);
    addRow(top + "/Case.wav");
    GTreeEntry* file = child(folder, "Case.wav");
    GFolderViewer* viewer = controller->getFolderViewer();
    viewer->setCurrentEntry(file, false, true);
    UController::getInstance()->setFocusView(viewer);
    pump();
    FMessage select("MenuSelect");
    select.setIntAttribute("Tag", FileNodeOps::kDeleteFromDisk);
    EXPECT_EQ(nodeOf(file)->notify(select), 1);
    pump();
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].text, "Do you really want to delete Case.wav from disk?");
    EXPECT_FALSE(exists(top + "/Case.wav"));
    EXPECT_TRUE(exists(dir.path() + "/data/Trash/files/Case.wav"));
    EXPECT_FALSE(child(folder, "Case.wav"));
    EXPECT_FALSE(hasRow(top + "/Case.wav"));
    EXPECT_TRUE(exists(top + "/case.wav")); // its case twin stays
}

// The folder view reads Shift at a press as extending the selection: the
// Shift of the press, not one pressed after it that is down by the time a
// busy page hands the press out.
TEST_F(BrowserPageWindow, APressHandedOutAfterShiftWentDownSelectsOnlyItsRow)
{
    showPage();
    select(folder);
    GFolderViewer* viewer = controller->getFolderViewer();
    GTreeEntry* first = child(folder, "50%.wav");
    GTreeEntry* middle = child(folder, "Case.wav");
    GTreeEntry* last = child(folder, "case.wav");
    ASSERT_TRUE(first && middle && last);
    auto click = [&](GTreeEntry* entry, bool shiftAtThePress) {
        const platform::IPoint at = rowPoint(viewer, entry);
        if (shiftAtThePress)
            platform::injectKey(platform::VK_SHIFT, true);
        platform::injectButton(1, true, at);
        if (!shiftAtThePress)
            platform::injectKey(platform::VK_SHIFT, true);
        platform::injectButton(1, false, at);
        pump();
        platform::injectKey(platform::VK_SHIFT, false);
        pump();
    };
    auto clickPlain = [&](GTreeEntry* entry) {
        const platform::IPoint at = rowPoint(viewer, entry);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
        pump();
    };
    clickPlain(first);
    ASSERT_TRUE(viewer->isSelected(first));
    platform::advanceClock(1000); // no double click
    click(last, false);
    EXPECT_TRUE(viewer->isSelected(last));
    EXPECT_FALSE(viewer->isSelected(first));
    EXPECT_FALSE(viewer->isSelected(middle));

    // Shift held at the press does extend it.
    platform::advanceClock(1000);
    clickPlain(first);
    platform::advanceClock(1000);
    click(last, true);
    EXPECT_TRUE(viewer->isSelected(first));
    EXPECT_TRUE(viewer->isSelected(middle));
    EXPECT_TRUE(viewer->isSelected(last));
}

// A Shift-drag whose whole gesture is queued before the press is handed out
// (a busy page): the drag happens, with the Shift the release had.
TEST_F(BrowserPageWindow, AShiftDragQueuedWholeBeforeThePressIsHandledMovesTheFile)
{
    showPage();
    select(folder);
    getDefaultPool()->setInt("browser", "DontAskForMove", 1);
    GTreeEntry* file = child(folder, "Case.wav");
    ASSERT_TRUE(file);
    const platform::IPoint from = rowPoint(controller->getFolderViewer(), file, 8);
    const platform::IPoint to = rowPoint(controller->getTreeViewer(), child(folder, "Drums"));
    platform::injectMouseMove(from);
    platform::injectButton(1, true, from);
    for (int32_t step = 1; step <= 5; ++step) {
        if (step == 2)
            platform::injectKey(platform::VK_SHIFT, true);
        platform::injectMouseMove({from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5});
    }
    platform::injectButton(1, false, to);
    platform::injectKey(platform::VK_SHIFT, false);
    pump();
    EXPECT_TRUE(exists(top + "/Drums/Case.wav"));
    EXPECT_FALSE(exists(top + "/Case.wav"));
    EXPECT_EQ(readFile(top + "/case.wav"), "data");
}

// A node that counts the double clicks handed to it.
struct ClickedNode : BrowserNode
{
    ClickedNode() : BrowserNode(nullptr, "Clicked") {}
    bool onDoubleClick(const UMouseEvent*, int32_t column, bool flag) override
    {
        ++clicks;
        lastColumn = column;
        return flag;
    }
    int clicks = 0;
    int32_t lastColumn = -2;
};

TEST_F(BrowserPageWindow, ADoubleClickInTheFolderViewGoesToTheEntrysNode)
{
    showPage();
    BrowserInformer* informer = controller->getInformer();
    ASSERT_TRUE(informer);
    ClickedNode node;
    GTreeEntry entry(nullptr, "Clicked", nullptr, &node);
    const URect cell(0, 0, 10, 10);
    struct Case
    {
        CmObject* viewer;
        int32_t kind;
        bool handled;
    };
    const Case cases[] = {
        {controller->getFolderViewer(), 1, true},  // a double click in the folder view
        {controller->getFolderViewer(), 0, false}, // a single click
        {controller->getTreeViewer(), 1, false},   // the tree viewer keeps its own
        {nullptr, 1, false},
    };
    int expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(informer->editCell(&entry, cell, 3, c.viewer, c.kind), c.handled);
        expected += c.handled ? 1 : 0;
        EXPECT_EQ(node.clicks, expected);
    }
    EXPECT_EQ(node.lastColumn, 3);
    GTreeEntry bare(nullptr, "Bare", nullptr, nullptr); // no node behind it
    EXPECT_FALSE(informer->editCell(&bare, cell, 0, controller->getFolderViewer(), 1));
}

} // namespace browserpagetest
