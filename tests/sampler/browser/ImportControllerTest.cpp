// The import page's controller: what it restores of the last session and
// what it saves, the disc page's search, the category filter, the auto-browse
// scan's one change of the filter, a file found by its path, the current
// import page, and its context-menu entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GTreeViewer.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/browser/DiscImportController.h"
#include "sampler/browser/FileNode.h"
#include "tests/sampler/browser/ImportPageSupport.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/support/DialogDriver.h"

namespace importcontrollertest {

using namespace importpage;
using browserpage::contextMenuOf;

std::vector<std::string> enabledKinds(BrowserNodeFilter& filter)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < FileNode::getFileKindCount(); ++i) {
        const FFileType* type = FileNode::getFileKind(i)->fileType;
        if (filter.hasFileType(*type))
            out.emplace_back(type->getExtension().text());
    }
    return out;
}

std::string pageGroup(int index)
{
    return std::string(kPageName) + " " + std::to_string(index);
}

struct SavedCase
{
    const char* name;
    int drop;  // -1: no "dropLastLocations"
    const char* fileTypes;
    bool locationsRestored;
    std::vector<std::string> kinds; // empty: every kind
};

class ImportSavedState : public ImportPageFixture, public ::testing::WithParamInterface<SavedCase>
{
};

TEST_P(ImportSavedState, RestoresTheLastSessionUnlessItsLocationsAreDropped)
{
    const SavedCase& c = GetParam();
    FDefaultPool* pool = getDefaultPool();
    FDefaults* own = pool->getDefaults(kPageName);
    own->setInt("autoPlay", 1);
    own->setInt("loopPlay", 1);
    own->setFloat("volume", 300);
    own->setString("fileTypes", c.fileTypes);
    FDefaults* second = pool->getDefaults(pageGroup(2).c_str());
    second->setString("browsePath", "Drums\\Kicks");
    second->setString("folderEntry", "kick.wav");
    second->setInt("treeScrollV", 48);
    second->setInt("isSorted", 0);
    if (c.drop >= 0)
        pool->setInt("import", "dropLastLocations", c.drop);

    makePage();
    EXPECT_EQ(page->getValueNumber("autoPlay"), 1);
    EXPECT_EQ(page->getValueNumber("loopPlay"), 1);
    EXPECT_EQ(page->getValueNumber("volume"), 300);
    BrowseTree* restored = page->getPage(2);
    EXPECT_EQ(std::string(restored->getBrowsePath().text()), c.locationsRestored ? "Drums\\Kicks" : "");
    EXPECT_EQ(std::string(restored->getFolderEntry().text()), c.locationsRestored ? "kick.wav" : "");
    EXPECT_EQ(restored->getTreeScrollV(), c.locationsRestored ? 48 : 0);
    EXPECT_EQ(restored->isSorted(), !c.locationsRestored);
    std::vector<std::string> kinds = enabledKinds(*page->getNodeFilter());
    if (c.kinds.empty())
        EXPECT_EQ(int32_t(kinds.size()), FileNode::getFileKindCount());
    else
        EXPECT_EQ(kinds, c.kinds);

    // What it goes with is what the next page starts from.
    page->setValueNumber("volume", 650);
    closeImportPage();
    int32_t saved = 0;
    EXPECT_TRUE(pool->findInt(kPageName, "volume", saved));
    EXPECT_EQ(saved, 650);
    std::string expected;
    for (int32_t i = 0; i < FileNode::getFileKindCount(); ++i) {
        const char* ext = FileNode::getFileKind(i)->fileType->getExtension().text();
        if (c.kinds.empty() || std::find(c.kinds.begin(), c.kinds.end(), ext) != c.kinds.end())
            expected += std::string("(") + ext + ")";
    }
    EXPECT_EQ(std::string(pool->getDefaults(kPageName)->getString("fileTypes")), expected);
    EXPECT_EQ(std::string(pool->getDefaults(pageGroup(2).c_str())->getString("browsePath")),
              c.locationsRestored ? "Drums\\Kicks" : "");
    // The disc page keeps nothing.
    EXPECT_FALSE(pool->getDefaults(pageGroup(0).c_str(), 0, false));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, ImportSavedState,
    ::testing::Values(SavedCase{"dropped", 1, "(fxp)", false, {"fxp"}},
                      SavedCase{"kept", -1, "", true, {}},
                      SavedCase{"keptByZero", 0, "(kvb)(fxb)(fxp)", true, {"kvb", "fxb", "fxp"}},
                      // AIFF and AIFC share their extension; the four disc images switch as one.
                      SavedCase{"groups", 1, "(aif)(iso)", false, {"aif", "aif", "iso"}}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.name); });

// Counts the searches the disc page's controller is asked for.
class RecordingDisc : public DiscImportController
{
public:
    explicit RecordingDisc(CmObject* owner) : DiscImportController(owner) {}
    void update(CmObject* sender, int32_t code) override
    {
        if (sender == getOwner() && code == 1)
            ++searches;
    }
    static inline int searches = 0;
};

DiscImportController* makeRecordingDisc(ImportController* owner)
{
    return new RecordingDisc(owner);
}

using ImportPageValues = ImportPageFixture;

// A control sets its value and tells the value's target, as a press does.
void press(ImportController& page, const char* name, int32_t value)
{
    UValue* v = page.getValue(name);
    ASSERT_TRUE(v) << name;
    v->setValueNotify(value, true);
}

TEST_F(ImportPageValues, BrowseDiscShowsTheDiscPageAndThereSearchesAgain)
{
    RecordingDisc::searches = 0;
    ImportController::setDiscControllerFactory(&makeRecordingDisc);
    makePage();
    ImportController::setDiscControllerFactory(nullptr);
    ASSERT_TRUE(page->getDiscController());
    EXPECT_EQ(page->getController("disc"), static_cast<IController*>(page->getDiscController()));
    EXPECT_EQ(page->getCurrentPage(), 1);
    press(*page, "browseDisc", 1);
    EXPECT_EQ(page->getCurrentPage(), 0);
    EXPECT_EQ(RecordingDisc::searches, 0);
    // Pressed again the button turns off: the page stays and the discs are looked for again.
    press(*page, "browseDisc", 0);
    EXPECT_EQ(page->getCurrentPage(), 0);
    EXPECT_EQ(RecordingDisc::searches, 1);
    press(*page, "browseDisc", 1);
    EXPECT_EQ(RecordingDisc::searches, 2);
}

TEST_F(ImportPageValues, ACategoryChoiceFiltersItsProgramsOfEverySubCategory)
{
    makePage();
    ImportNodeFilter* filter = page->getImportFilter();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->getCategory(), -1);
    press(*page, "progSubCategory", 2);
    const int32_t before = filter->getChangeCount();
    press(*page, "progCategory", 3);
    EXPECT_EQ(filter->getCategory(), 3);
    EXPECT_EQ(filter->getSubCategory(), -1);
    EXPECT_EQ(page->getValueNumber("progSubCategory"), -1);
    EXPECT_GT(filter->getChangeCount(), before);
    // The sub-category menu now lists the chosen category's, "all" first.
    auto* sub = cmCast<UMenuValue>(page->getValue("progSubCategory"));
    ASSERT_TRUE(sub && sub->getMenu()->countEntries() > 1);
    EXPECT_EQ(static_cast<UCommandMenuItem*>(sub->getMenu()->getItem(0))->getTag(), -1);
    press(*page, "progSubCategory", 5);
    EXPECT_EQ(filter->getCategory(), 3);
    EXPECT_EQ(filter->getSubCategory(), 5);
}

TEST_F(ImportPageValues, TheCurrentImportPageIsForgottenWhenItGoes)
{
    makePage();
    ImportController* other = new ImportController(nullptr, "import other");
    FMessage activate("On Activate");
    page->notify(activate);
    EXPECT_EQ(ImportController::getCurrent(), page);
    other->notify(activate);
    EXPECT_EQ(ImportController::getCurrent(), other);
    // The one that is not current goes: the current one stays.
    closeImportPage();
    EXPECT_EQ(ImportController::getCurrent(), other);
    other->removeReference();
    EXPECT_EQ(ImportController::getCurrent(), nullptr);
    getDefaultPool()->removeDefaults("import other");
}

// Another program's file in the media database's place: the page, once
// activated, tells the user once what became of it.
TEST_F(ImportPageValues, WhatBecameOfTheMediaDatabaseIsSaidOnceWhenThePageIsActivated)
{
    FString data;
    ASSERT_TRUE(getStandardFolderText(kFolderUserData, data));
    ASSERT_EQ(mediadbtest::runTool(std::string(data.text()) + "/autobrowse2.db", "create table files (x, y);"), "");
    makePage();
    FMessage activate("On Activate");
    for (int32_t i = 0; i < 2; ++i) {
        page->notify(activate);
        FMessenger::getInstance()->deliverMessages();
    }
    using browserpage::questions;
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_NE(questions()[0].text.find("belongs to another program"), std::string::npos) << questions()[0].text;
    EXPECT_TRUE(AutoBrowseDB::getInstance()->getNotice() == questions()[0].text);
}

TEST_F(ImportPageValues, AutoBrowseScanLeavesTheFilterOneRealChangeOn)
{
    makePage();
    BrowserNodeFilter* filter = page->getNodeFilter();
    const int32_t before = filter->getChangeCount();
    int changes = 0;
    class Counter : public CmObject
    {
    public:
        explicit Counter(int& n) : n(n) {}
        void update(CmObject*, int32_t) override { ++n; }
        int& n;
    } counter(changes);
    filter->addDependent(&counter);
    // The scan's dialog closed at once, as Cancel does.
    dialogtest::drive({[] {
        if (auto* dialog = cmCast<UWindow>(UWindow::fromHandle(platform::getActiveWindow())))
            dialog->close();
    }});
    press(*page, "autoBrowseScan", 1);
    filter->removeDependent(&counter);
    EXPECT_FALSE(filter->isSuspended());
    // A node that noted an answer under the old count asks again.
    EXPECT_EQ(filter->getChangeCount(), before + 2);
    EXPECT_EQ(changes, 1);
}

// ---- in a window ----

using ImportPageWindow = ImportPageWindowFixture;

bool has(const std::vector<std::string>& items, const char* title)
{
    return std::find(items.begin(), items.end(), title) != items.end();
}

TEST_F(ImportPageWindow, AFileShownOnceIsFoundByItsPathNotMadeAgain)
{
    browserpage::makeFile(top + "/kick.wav", "data");
    showImportPage();
    const FNPath file((top + "/kick.wav").c_str(), kPathFile);
    GTreeEntry* first = page->findTreeItem(file, true);
    ASSERT_TRUE(first);
    // As a program node drops its extension and a drive shows its label.
    nodeOf(first)->setName("Kick");
    GTreeEntry* again = page->findTreeItem(file, true);
    EXPECT_EQ(again, first);
    int sameFile = 0;
    for (GTreeEntry* e = first->getParentEntry()->getFirstChild(); e; e = e->getNextSibling())
        if (FPath* p = nodeOf(e) ? nodeOf(e)->getPath() : nullptr; p && p->getName().compare("kick.wav", kCompareExact) == 0)
            ++sameFile;
    EXPECT_EQ(sameFile, 1);
    // Without `create` a path not shown is not made.
    EXPECT_FALSE(page->findTreeItem(FNPath((top + "/none.wav").c_str(), kPathFile), false));
}

TEST_F(ImportPageWindow, ANativeFolderOffersFavoritesAndTheXmlConversion)
{
    browserpage::makeFile(top + "/pads/loop.wav", "data");
    showImportPage();
    const FNPath pads((top + "/pads").c_str(), kPathFolder);
    page->showFolder(pads);
    pump();
    GTreeEntry* shown = page->getTreeViewer()->getCurrentEntry();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(nodeOf(shown) && nodeOf(shown)->getPath());
    EXPECT_STREQ(nodeOf(shown)->getName().text(), "pads");
    page->getTreeViewer()->selectRow(GTreeRow(shown), false);
    pump();
    std::vector<std::string> items = contextMenuOf(page->getTreeViewer());
    EXPECT_TRUE(has(items, "Add to Favorites"));
    EXPECT_TRUE(has(items, "Convert Tessel XML Files to FXP Files"));
    // A plain sample file is no category item and no folder.
    GTreeEntry* wav = shown->getFirstChild();
    ASSERT_TRUE(wav);
    EXPECT_STREQ(nodeOf(wav)->getName().text(), "loop.wav");
    GFolderViewer* folderViewer = page->getFolderViewer();
    folderViewer->selectRow(GTreeRow(wav), false);
    pump();
    items = contextMenuOf(folderViewer);
    EXPECT_FALSE(has(items, "Add to Favorites"));
    EXPECT_FALSE(has(items, "Convert Tessel XML Files to FXP Files"));
}

} // namespace importcontrollertest

namespace importcontrollertest {

// Closed and opened again, the page comes back where it was: the folder
// focused in the tree, and the sorting switched off.
TEST_F(ImportPageWindow, APageOpenedAgainShowsTheFolderItWasAt)
{
    showImportPage();
    press(*page, "browseSorted", 0);
    page->showFolder(FNPath((top + "/Drums/Kicks").c_str(), kPathFolder));
    pump();
    ASSERT_TRUE(page->getTreeViewer()->getCurrentEntry());
    window->close();
    pump();
    window = nullptr;
    closeImportPage();
    FDefaults* saved = getDefaultPool()->getDefaults(pageGroup(1).c_str(), 0, false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getInt("isSorted"), 0);
    const std::string path = saved->getString("browsePath") ? saved->getString("browsePath") : "";
    EXPECT_NE(path.find("Drums\\Kicks"), std::string::npos) << path;

    showImportPage();
    pump();
    GTreeEntry* focused = page->getTreeViewer()->getCurrentEntry();
    ASSERT_TRUE(focused);
    ASSERT_TRUE(nodeOf(focused) && nodeOf(focused)->getPath());
    std::string shown = nodeOf(focused)->getPath()->getFullPathText().text();
    if (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    EXPECT_EQ(shown, top + "/Drums/Kicks");
    EXPECT_EQ(page->getValueNumber("browseSorted"), 0);
}

} // namespace importcontrollertest
