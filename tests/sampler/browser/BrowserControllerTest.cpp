// The browser page's informer and controller without views: Alt-click
// expansion that ends on a link loop, stays within its depth and stops on
// Cancel; a drop target that a Refresh frees during the drag; a listing
// that a paint re-enters; a filter batch after which stale answers are asked
// again; the name filter; the active controller of two pages; context menus;
// drags that become import items.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GSelection.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UDataPackage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/foundation/FMessage.h"
#include "platform/gui/Keys.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/PathImportItem.h"
#include "sampler/browser/UDialogHook.h"
#include "tests/sampler/browser/BrowserPageSupport.h"

namespace browsercontrollertest {

using namespace browserpage;

class BrowserPage : public PageFixture
{
};

// A hook that cancels after a number of folders, as the Cancel button would.
class CancellingHook : public UDialogHook
{
public:
    explicit CancellingHook(int32_t folders) : UDialogHook("Expanding ...", "", kAnimated), left(folders) {}
    void setText(const char* text) override
    {
        shown.emplace_back(text);
        UDialogHook::setText(text);
        if (--left == 0)
            setCanceled(true);
    }
    int32_t left;
    std::vector<std::string> shown;
};

TEST_F(BrowserPage, AltClickExpandsTheFolderTreeButNeverRoundALinkLoop)
{
    ::mkdir((top + "/a").c_str(), 0777);
    ::mkdir((top + "/a/c").c_str(), 0777);
    ASSERT_EQ(::symlink("../a", (top + "/a/b").c_str()), 0); // a/b is a again
    openPage();
    GTreeEntry* a = child(folder, "a");
    // Alt held at the click (its message's state).
    platform::injectKeyState(platform::VK_MENU, true);
    EXPECT_TRUE(controller->getInformer()->expandMarkClicked(a));
    platform::injectKeyState(platform::VK_MENU, false);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_TRUE(child(a, "c")->isExpanded() || !child(a, "c")->hasChildEntries());
    GTreeEntry* loop = child(a, "b");
    ASSERT_TRUE(loop);
    EXPECT_FALSE(loop->isExpanded()); // the folder above is not opened again

    // Alt-click on an expanded entry collapses its children, not itself.
    platform::injectKeyState(platform::VK_MENU, true);
    EXPECT_TRUE(controller->getInformer()->expandMarkClicked(a));
    platform::injectKeyState(platform::VK_MENU, false);
    EXPECT_TRUE(a->isExpanded());
}

TEST_F(BrowserPage, ExpandingStopsAtItsDepthAndOnCancel)
{
    std::string path = top;
    for (int32_t i = 0; i < BrowserInformer::kMaxExpandDepth + 6; ++i) {
        path += "/d";
        ::mkdir(path.c_str(), 0777);
    }
    ::mkdir((top + "/e").c_str(), 0777);
    openPage();
    {
        UDialogHook hook("Expanding ...", "", UDialogHook::kAnimated);
        controller->getInformer()->expandFolderTree(folder, &hook);
    }
    int32_t depth = 0;
    for (GTreeEntry* e = child(folder, "d"); e && e->isExpanded(); e = child(e, "d"))
        ++depth;
    EXPECT_EQ(depth, BrowserInformer::kMaxExpandDepth - 1);

    tree->expandAll(false);
    CancellingHook hook(3);
    controller->getInformer()->expandFolderTree(child(folder, "e"), &hook);
    controller->getInformer()->expandFolderTree(folder, &hook);
    EXPECT_EQ(hook.shown.size(), 3u); // nothing more after the cancel
}

// Links up, across and into the kernel's folders: each folder is opened
// once, wherever the walk meets it again, and /proc never.
TEST_F(BrowserPage, ExpandingOpensEachFolderOnceAndNeverTheKernelsFolders)
{
    ::mkdir((top + "/a").c_str(), 0777);
    ::mkdir((top + "/a/c").c_str(), 0777);
    ::mkdir((top + "/a/c/d").c_str(), 0777);
    ASSERT_EQ(::symlink(".", (top + "/a/self").c_str()), 0);
    ASSERT_EQ(::symlink("a/c", (top + "/z").c_str()), 0);
    ASSERT_EQ(::symlink("/proc", (top + "/kernel").c_str()), 0);
    openPage();
    for (const bool foldersOnly : {true, false}) {
        SCOPED_TRACE(foldersOnly ? "the folder tree" : "every entry");
        tree->expandAll(false);
        CancellingHook hook(1000);
        if (foldersOnly)
            controller->getInformer()->expandFolderTree(folder, &hook);
        else
            controller->getInformer()->expandTree(folder, &hook);
        EXPECT_TRUE(child(folder, "a")->isExpanded());
        EXPECT_FALSE(child(child(folder, "a"), "self")->isExpanded());
        // Met first below a, then again through z.
        EXPECT_TRUE(child(child(folder, "a"), "c")->isExpanded());
        EXPECT_FALSE(child(folder, "z")->isExpanded());
        EXPECT_FALSE(child(folder, "kernel")->isExpanded());
        EXPECT_EQ(hook.shown, (std::vector<std::string>{top, top + "/a", top + "/a/c", top + "/a/c/d"}));
    }
}

TEST_F(BrowserPage, ADropTargetFreedByARefreshDuringTheDragIsNotUsed)
{
    ::mkdir((top + "/dest").c_str(), 0777);
    makeFile(top + "/f.wav", "F");
    openPage();
    BrowserInformer* informer = controller->getInformer();
    GTreeEntry* dest = child(folder, "dest");
    UController::getInstance()->setModifier(kModifierShift, true); // as the drag hands it over
    EXPECT_EQ(informer->canDrop(nullptr, nodeOf(dest)), 1);
    CmLinkedList dragged;
    dragged.setOwnership(CmContainer::kShared);
    dragged.add(nodeOf(child(folder, "f.wav")));
    EXPECT_EQ(informer->canDrop(dragged.at(0), nodeOf(dest)), 1);
    // A Refresh lists the folder again: the old folder nodes go.
    controller->refreshNode(nodeOf(folder));
    dragged.removeAll();
    dragged.add(nodeOf(child(folder, "f.wav")));
    CmLinkedList out;
    EXPECT_FALSE(informer->takeDroppedObjects(dragged, out));
    UController::getInstance()->setModifier(kModifierShift, false);
    EXPECT_TRUE(exists(top + "/f.wav"));
    EXPECT_EQ(informer->getDropTargetNode(), nullptr);
    EXPECT_TRUE(questions().empty());
}

// Lists its children, and asks the tree for them again meanwhile, as a paint would.
class PaintingNode : public BrowserNode
{
public:
    PaintingNode() : BrowserNode(nullptr, "painting") {}
    bool isExpandable() const override { return true; }
    void getSubNodes(CmContainer& list) override
    {
        ++listings;
        if (tree && entry && listings < 5)
            tree->buildChildren(entry);
        appendNew(list, new BrowserNode(this, "one"));
    }
    GTree* tree = nullptr;
    GTreeEntry* entry = nullptr;
    int32_t listings = 0;
};

TEST_F(BrowserPage, APaintDuringAListingDoesNotListTheSameEntryAgain)
{
    openPage();
    auto* node = new PaintingNode;
    controller->addNodeEntry(nodeOf(tree->getRoot()), node, false);
    GTreeEntry* entry = tree->findEntryOf(node);
    ASSERT_TRUE(entry);
    node->tree = tree;
    node->entry = entry;
    EXPECT_TRUE(tree->setExpanded(entry, true));
    EXPECT_EQ(node->listings, 1);
    EXPECT_EQ(entry->countChildren(false), 1);
    node->removeReference();
}

// Remembers its answer under the filter's change count, as the media
// database's folders do: only a new count makes it ask again.
class RememberingFolder : public BrowserNode
{
public:
    RememberingFolder() : BrowserNode(nullptr, "remembering") {}
    bool isExpandable() const override { return true; }
    bool accept(BrowserNodeFilter* filter) override
    {
        if (!filter || filter->getChangeCount() != stamp) {
            stamp = filter ? filter->getChangeCount() : -1;
            answer = holdsFiles;
        }
        return answer;
    }
    bool holdsFiles = false;
    int32_t stamp = -1;
    bool answer = false;
};

class ChangeCounter : public CmObject
{
public:
    void update(CmObject*, int32_t) override { ++changes; }
    int32_t changes = 0;
};

TEST_F(BrowserPage, AfterAFilterBatchAFolderRejectedBeforeIsShown)
{
    openPage();
    auto* node = new RememberingFolder;
    controller->addNodeEntry(nodeOf(tree->getRoot()), node, false);
    GTreeEntry* entry = tree->findEntryOf(node);
    BrowserInformer* informer = controller->getInformer();
    EXPECT_FALSE(informer->isEntryVisible(entry));
    ChangeCounter counter;
    filter->addDependent(&counter);
    const int32_t before = filter->getChangeCount();
    {
        NodeFilterBatch batch(filter);
        node->holdsFiles = true; // a scan put files below it
        filter->changed(kChanged);
        filter->changed(kChanged);
        EXPECT_EQ(counter.changes, 0);
    }
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(filter->getChangeCount(), before + 2);
    EXPECT_TRUE(informer->isEntryVisible(entry));
    filter->removeDependent(&counter);
    node->removeReference();
}

TEST_F(BrowserPage, TheNameFilterHidesFoldersAndFilesAndFoldsCaseByThePlatform)
{
    for (const char* name : {"Piano.wav", "piano loop.wav", "Strings.wav"})
        makeFile(top + "/" + name, "");
    ::mkdir((top + "/PIANOS").c_str(), 0777);
    ::mkdir((top + "/drums").c_str(), 0777);
    openPage();
    BrowserInformer* informer = controller->getInformer();
    informer->setNameFilter("piano");
    tree->rebuildChildren(folder);
    EXPECT_EQ(titles(folder), (std::vector<std::string>{"PIANOS", "piano loop.wav", "Piano.wav"}));
    informer->setNameFilter("");
    EXPECT_FALSE(informer->isNameFilterOn());
    EXPECT_STREQ(informer->getNameFilter().text(), "piano"); // switched off, not forgotten
    tree->rebuildChildren(folder);
    EXPECT_EQ(titles(folder).size(), 5u);
}

TEST_F(BrowserPage, TheActiveControllerIsForgottenWhenItGoes)
{
    openPage();
    EXPECT_EQ(BrowserController::getActive(), controller);
    auto* second = new BrowserController(filter, "second page");
    EXPECT_EQ(BrowserController::getActive(), second);
    second->removeReference();
    EXPECT_EQ(BrowserController::getActive(), nullptr);
    // Only the active one answers commands, and only while its views are shown.
    GAction refresh("Browser", "Refresh");
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", &refresh, false);
    EXPECT_EQ(controller->notify(ask), 0);
    controller->setActive();
    EXPECT_EQ(controller->notify(ask), 0) << "a page without views took the key";
}

TEST_F(BrowserPage, TheContextMenuOfAFileHasItsCommandsAndProperties)
{
    makeFile(top + "/f.wav", "");
    openPage();
    UContextMenu menu("Popup Menu", nullptr);
    controller->appendContextMenu(&menu, nullptr, nullptr, nodeOf(child(folder, "f.wav")));
    std::vector<std::string> items;
    for (int32_t i = 0; i < menu.getMenu()->countEntries(); ++i)
        items.emplace_back(menu.getMenu()->getItem(i)->getTitle());
    EXPECT_EQ(items, (std::vector<std::string>{"New Folder", "Delete from Disk", "Rename", "~-~", "Properties"}));
}

TEST_F(BrowserPage, ADragFromTheTreeBecomesImportItems)
{
    ::mkdir((top + "/sub").c_str(), 0777);
    makeFile(top + "/f.wav", "");
    makeFile(top + "/g.zgr", "");
    openPage();
    auto* selection = new GTreeSelection;
    selection->add(child(folder, "sub"));
    selection->add(child(folder, "g.zgr")); // a plain file node is no import item
    auto* path = new FNPath((top + "/f.wav").c_str(), kPathFile);
    auto* upper = new CmString("<?XML version=\"1.0\"?>"); // the XML filter wants the exact case
    UDataPackage package;
    UDataPackage nothing;
    package.add(selection);
    package.add(path);
    package.add(upper);
    nothing.add(upper);
    selection->removeReference();
    path->removeReference();
    upper->removeReference();
    ImportItems* items = ImportItems::fromDragData(&package, nullptr);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->count(), 2);
    auto* folderItem = cmCast<PathImportItem>(items->at(0));
    ASSERT_TRUE(folderItem);
    EXPECT_STREQ(folderItem->getPath()->getFullPathText().text(), (top + "/sub").c_str());
    auto* pathItem = cmCast<PathImportItem>(items->at(1));
    ASSERT_TRUE(pathItem);
    EXPECT_STREQ(pathItem->getPath()->getFullPathText().text(), (top + "/f.wav").c_str());
    items->removeReference();

    EXPECT_EQ(ImportItems::fromDragData(&nothing, nullptr), nullptr);
}

} // namespace browsercontrollertest

namespace browsercontrollertest {

TEST_F(BrowserPage, CtrlOnAFileTypeButtonSwitchesEveryKindOfThePage)
{
    openPage();
    // All on, as made; the AIFF and AIFC kinds share the type "aif" in the filter.
    const int32_t kinds = filter->getFileTypeCount();
    ASSERT_EQ(kinds, controller->countFileKinds() - 1);
    UValue* wave = controller->getFileTypeValues().getValue("wav");
    ASSERT_TRUE(wave);
    wave->updateValue(0); // a plain click switches its own kind
    EXPECT_EQ(filter->getFileTypeCount(), kinds - 1);
    wave->updateValue(1);
    platform::injectKeyState(platform::VK_CONTROL, true); // held at the click
    wave->updateValue(0);
    platform::injectKeyState(platform::VK_CONTROL, false);
    EXPECT_EQ(filter->getFileTypeCount(), 0);
    // A file of a switched-off kind keeps its node but shows no entry.
    makeFile(top + "/f.wav", "");
    controller->refreshNode(nodeOf(folder));
    ASSERT_TRUE(child(folder, "f.wav"));
    EXPECT_FALSE(controller->getInformer()->isEntryVisible(child(folder, "f.wav")));
}

} // namespace browsercontrollertest
