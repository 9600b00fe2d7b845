// The auto-browse nodes over a media database the test fills: the filter
// stamps of `accept`, "Remove Autobrowse folder" (the folder's rows, its own
// row and the parents it leaves empty, in the tree and after a restart),
// findNodeForPath making three levels at their sorted places and matching
// names exactly, and listings that skip rows a foreign writer put under the
// wrong parent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/sampler/browser/MediaDbSupport.h"

namespace autobrowsenodetest {

using namespace browserpage;

// The auto-browse tree of the import page: the database's top-level folders.
class AutoRoot : public RootNode
{
    CM_DECLARE_CLASS(AutoRoot, RootNode)

public:
    AutoRoot() : RootNode("root") {}
    void getSubNodes(CmContainer& list) override { AutoBrowseNode::listFromDatabase(this, nullptr, list); }
};

FFileType* waveType()
{
    return const_cast<FFileType*>(FileNode::getFileKind(FileNode::kWave)->fileType);
}

class AutoBrowseNodes : public PageFixture
{
protected:
    void TearDown() override
    {
        closeAutoPage();
        PageFixture::TearDown();
    }
    // The page over the database, its controller the root's "ImportController".
    void openAutoPage()
    {
        filter = new BrowserNodeFilter;
        filter->setFileType(waveType(), true);
        controller = new BrowserController(filter, "test page");
        root = new AutoRoot;
        controller->setRootNode(root);
        root->setAttribute("ImportController", controller);
        root->removeReference();
        tree = controller->getInformer()->getTree();
        tree->setExpanded(tree->getRoot(), true);
    }
    // The entry of a native folder, expanding the way down.
    GTreeEntry* entryOf(const std::string& folder)
    {
        return AutoBrowseNode::findNodeForPath(tree, FNPath(folder.c_str(), kPathFolder), false);
    }
    void removeFolder(GTreeEntry* entry)
    {
        CmLinkedList entries;
        entries.setOwnership(CmContainer::kShared);
        entries.add(entry);
        controller->getInformer()->deleteEntries(entries);
    }
    static std::vector<std::string> rootRows()
    {
        std::vector<std::string> names;
        if (auto cursor = AutoBrowseDB::getInstance()->getRootFolders()) {
            AutoBrowseDB::Row row;
            while (cursor->next(row))
                names.push_back(AutoBrowseDB::pathText(*row.path));
        }
        return names;
    }
    static std::vector<std::string> listed(const std::string& folder)
    {
        std::vector<std::string> names;
        CmLinkedList list;
        list.setOwnership(CmContainer::kOwned);
        FNPath path(folder.c_str(), kPathFolder);
        AutoBrowseNode::listFromDatabase(nullptr, &path, list);
        for (int32_t i = 0; i < list.count(); ++i)
            names.emplace_back(static_cast<BrowserNode*>(list.at(i))->getName().text());
        return names;
    }

    std::string dbFile() const { return home.path() + "/Tessel/autobrowse2.db"; }
    void closeAutoPage()
    {
        if (root)
            root->setAttribute("ImportController", nullptr);
        root = nullptr;
        closePage();
    }

    RootNode* root = nullptr;
};

TEST_F(AutoBrowseNodes, AcceptAsksTheDatabaseOncePerFilterChange)
{
    addRow(top + "/kit/a.wav");
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    ASSERT_TRUE(database->setFileTypes(FNPath((top + "/kit").c_str(), kPathFolder),
                                       database->getCodeForFileType(*waveType())));
    AutoBrowseNode node(nullptr, new FNPath((top + "/kit").c_str(), kPathFolder));
    AutoBrowseNode fresh(nullptr, new FNPath((top + "/kit").c_str(), kPathFolder));
    BrowserNodeFilter waves;
    // The database says yes to WAV and no to an empty type list; a step that
    // must not ask shows by answering against what the database would say.
    struct Step
    {
        AutoBrowseNode* node;
        int32_t counter;
        bool wave;
        bool accepted;
        int32_t stamp;
    };
    const Step steps[] = {
        {&node, -1, false, true, -1},  // stamp equals the counter: yes, unasked
        {&node, 0, false, false, 1},   // asked: no, stamped one above
        {&node, 0, true, false, 1},    // stamp above the counter: no, unasked
        {&node, 2, true, true, 2},     // the filter changed: asked again
        {&node, 2, false, true, 2},    // unasked
        {&fresh, -100, true, false, -1}, // a suspended filter: no, unasked
    };
    for (const Step& step : steps) {
        waves.setFileType(waveType(), step.wave);
        waves.setChangeCount(step.counter);
        EXPECT_EQ(step.node->accept(&waves), step.accepted) << "counter " << step.counter;
        EXPECT_EQ(step.node->getFilterStamp(), step.stamp) << "counter " << step.counter;
    }
}

TEST_F(AutoBrowseNodes, RemoveForgetsTheFolderAndItsEmptyParentsAcrossARestart)
{
    addRow(top + "/lib/a/x.wav");
    addRow(top + "/lib/a/sub/y.wav");
    addRow(top + "/lib/b/z.wav");
    openAutoPage();
    GTreeEntry* a = AutoBrowseNode::findNodeForPath(tree, FNPath((top + "/lib/a").c_str(), kPathFolder), true);
    ASSERT_TRUE(a);
    ASSERT_TRUE(nodeOf(a)->isA("AutoBrowseNode"));
    GTreeEntry* lib = a->getParentEntry();
    EXPECT_EQ(titles(lib), (std::vector<std::string>{"a", "b"}));

    // "lib" keeps "b", so only "a" goes.
    removeFolder(a);
    EXPECT_EQ(titles(lib), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(hasRow(top + "/lib/a/x.wav"));
    EXPECT_FALSE(hasRow(top + "/lib/a/sub/y.wav"));
    closeAutoPage();
    ASSERT_TRUE(AutoBrowseDB::destroyInstance());
    EXPECT_EQ(AutoBrowseDB::getInstance()->getFileId(FNPath((top + "/lib/a").c_str(), kPathFolder)), 0);
    EXPECT_EQ(listed(top + "/lib"), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(hasRow(top + "/lib/b/z.wav"));

    // The last folder takes every parent with it, in the tree up to its top
    // level and in the database up to "/".
    openAutoPage();
    GTreeEntry* b = AutoBrowseNode::findNodeForPath(tree, FNPath((top + "/lib/b").c_str(), kPathFolder), true);
    ASSERT_TRUE(b);
    removeFolder(b);
    EXPECT_EQ(tree->getRoot()->countChildren(false), 0);
    closeAutoPage();
    ASSERT_TRUE(AutoBrowseDB::destroyInstance());
    EXPECT_TRUE(rootRows().empty());
    EXPECT_EQ(mediadbtest::runTool(dbFile(),
                                   "select count(*) from files; select count(*) from scanStamps;"),
              "0\n0\n");
}

// Refresh on an auto-browse folder runs the scan dialog for that folder: the
// rows follow the disk, the folder's entry is made anew and shows them, and
// the filter, suspended meanwhile, asks again.
TEST_F(AutoBrowseNodes, RefreshRescansTheFolderThroughTheScanDialog)
{
    const std::string kit = top + "/lib/kit";
    ::mkdir((top + "/lib").c_str(), 0777);
    ::mkdir(kit.c_str(), 0777);
    makeFile(kit + "/old.wav", "RIFF");
    {
        AutoBrowseController scanner(AutoBrowseDB::getInstance());
        scanner.addScanFolder((top + "/lib").c_str());
        scanner.scan();
    }
    openAutoPage();
    GTreeEntry* entry = AutoBrowseNode::findNodeForPath(tree, FNPath(kit.c_str(), kPathFolder), true);
    ASSERT_TRUE(entry);
    ::unlink((kit + "/old.wav").c_str());
    makeFile(kit + "/new.wav", "RIFF");
    const int32_t counter = filter->getChangeCount();

    // The application's idle timer: what the scan's worker posts is
    // delivered while the dialog runs.
    auto* carrier = new UWindow(URect(0, 0, 10, 10), 0, FString("idle"));
    ASSERT_TRUE(carrier->createNativeWindow());
    platform::setTimer(carrier->getHandle(), 1, 10);
    EXPECT_TRUE(nodeOf(entry)->refresh());
    platform::killTimer(carrier->getHandle(), 1);
    carrier->close();
    EXPECT_FALSE(hasRow(kit + "/old.wav"));
    EXPECT_TRUE(hasRow(kit + "/new.wav"));
    GTreeEntry* again = entryOf(kit);
    ASSERT_TRUE(again);
    ASSERT_TRUE(nodeOf(again));
    EXPECT_TRUE(nodeOf(again)->isA("AutoBrowseNode"));
    tree->buildChildren(again);
    EXPECT_EQ(titles(again), std::vector<std::string>{"new.wav"});
    EXPECT_GT(filter->getChangeCount(), counter);
}

TEST_F(AutoBrowseNodes, FindNodeForPathMakesEachLevelInOrderAndMatchesExactly)
{
    for (const char* name : {"/Alpha/x.wav", "/Drums/k.wav", "/zeta/y.wav"})
        addRow(top + name);
    openAutoPage();
    const std::string m = top + "/m";
    EXPECT_FALSE(entryOf(m + "/b/c"));

    GTreeEntry* c = AutoBrowseNode::findNodeForPath(tree, FNPath((m + "/b/c").c_str(), kPathFolder), true);
    ASSERT_TRUE(c);
    GTreeEntry* b = c->getParentEntry();
    GTreeEntry* mEntry = b->getParentEntry();
    GTreeEntry* topEntry = mEntry->getParentEntry();
    EXPECT_EQ(nodeOf(c)->getName().text(), std::string("c"));
    EXPECT_EQ(titles(topEntry), (std::vector<std::string>{"Alpha", "Drums", "m", "zeta"}));
    for (GTreeEntry* parent : {topEntry, mEntry, b})
        EXPECT_TRUE(parent->isExpanded()) << nodeOf(parent)->getName().text();
    // Asking again finds the same entries rather than making more.
    EXPECT_EQ(entryOf(m + "/b/c"), c);
    EXPECT_EQ(topEntry->countChildren(false), 4);

    // "drums" is not "Drums": its entry is a twin at its sorted place.
    GTreeEntry* drums = entryOf(top + "/Drums");
    ASSERT_TRUE(drums);
    EXPECT_EQ(AutoBrowseNode::findNodeForPath(tree, FNPath((top + "/Drums").c_str(), kPathFolder), true), drums);
    EXPECT_FALSE(entryOf(top + "/drums"));
    ASSERT_TRUE(AutoBrowseNode::findNodeForPath(tree, FNPath((top + "/drums").c_str(), kPathFolder), true));
    EXPECT_EQ(titles(topEntry), (std::vector<std::string>{"Alpha", "Drums", "drums", "m", "zeta"}));
}

TEST_F(AutoBrowseNodes, ListingSkipsRowsThatAreNotBelowTheirParent)
{
    addRow(top + "/a/x.wav");
    addRow(top + "/b/y.wav");
    const std::string file = dbFile();
    const std::string a = top + "/a";
    const std::string b = top + "/b";
    // A foreign writer's rows: one under "a" whose path is elsewhere, and
    // "a" and "b" each made the other's parent, a cycle.
    mediadbtest::runTool(file, "insert into files (parent, folder, path, filename) select id, 0, '" + b +
                                   "/stray.wav', 'stray.wav' from files where path='" + a + "';"
                                   "update files set parent=(select id from files where path='" + b +
                                   "') where path='" + a + "';"
                                   "update files set parent=(select id from files where path='" + a +
                                   "') where path='" + b + "';");
    ASSERT_EQ(mediadbtest::runTool(file, "select count(*) from files where filename='stray.wav';"), "1\n");
    EXPECT_EQ(listed(a), (std::vector<std::string>{"x.wav"}));
    EXPECT_EQ(listed(b), (std::vector<std::string>{"y.wav"}));
}

} // namespace autobrowsenodetest
