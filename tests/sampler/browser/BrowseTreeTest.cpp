// The import page's pieces: the root entries a page lists (volumes of a
// mount table, no RAM disks, no mounted archives; the disc page's own
// nodes), the category filter, drives mounted and unmounted while a page is
// hidden, browse paths over titles that hold backslashes, and a page's
// saved state.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FArchiveManager.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Volumes.h"
#include "sampler/browser/ArchiveNodes.h"
#include "sampler/browser/BrowseTree.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportNodeFilter.h"
#include "sampler/browser/RootImportNode.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/SourcePath.h"

namespace browsetreetest {

using namespace browserpage;

std::string fixture(const char* name) { return testsupport::sourcePath("tests/fixtures/mountinfo/") + name; }

std::string pathOf(CmObject* object)
{
    auto* node = cmCast<BrowserNode>(object);
    FPath* path = node ? node->getPath() : nullptr;
    return path ? path->getFullPathText().text() : std::string();
}

// The category a program node answers: fixed, and readable or not.
class FixedCategory : public ICategoryNode
{
public:
    FixedCategory(int16_t category, int16_t subCategory, bool readable)
        : category(category), subCategory(subCategory), readable(readable)
    {
    }
    bool getCategory(int16_t& c, int16_t& s) override
    {
        c = category;
        s = subCategory;
        return readable;
    }
    bool setCategory(int16_t, int16_t) override { return false; }

    int16_t category;
    int16_t subCategory;
    bool readable;
};

// A program node as the program-file kinds make them, with its file.
class CategoryItem : public FileNode, public FixedCategory
{
    CM_DECLARE_CLASS(CategoryItem, FileNode)
    BROWSER_NODE_UNKNOWN(FileNode)

public:
    CategoryItem(FPath* path, int16_t category, int16_t subCategory, bool readable = true)
        : FileNode(nullptr, path), FixedCategory(category, subCategory, readable)
    {
    }
};

tresult CategoryItem::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ICategoryNode>(this, iid, kICategoryNodeIID, object))
        return kResultOk;
    return FileNode::queryInterface(iid, object);
}

// A program inside a program or bank file: the filter knows it by its class name alone.
class VstPatchProgramNode : public BrowserNode, public FixedCategory
{
    CM_DECLARE_CLASS(VstPatchProgramNode, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    VstPatchProgramNode(int16_t category, int16_t subCategory)
        : BrowserNode(nullptr, "program"), FixedCategory(category, subCategory, true)
    {
    }
};

tresult VstPatchProgramNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ICategoryNode>(this, iid, kICategoryNodeIID, object))
        return kResultOk;
    return BrowserNode::queryInterface(iid, object);
}

// A file system mounted as "sample://Lib", as content archives are.
class MountedLib final : public IArchiveProvider
{
public:
    MountedLib() { mounted = FArchiveManager::instance()->registerEntry(this); }
    ~MountedLib() { FArchiveManager::instance()->unregisterEntry(this); }
    tresult queryInterface(const FUID&, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool getMountInfo(FFileSystem** fileSystem, FString& scheme, FString& name) override
    {
        *fileSystem = FNFileSystem::instance();
        scheme = "sample";
        name = "Lib";
        return true;
    }
    void detach() override {}

    bool mounted = false;
};

FFileType* kindType(int32_t kind) { return const_cast<FFileType*>(FileNode::getFileKind(kind)->fileType); }

class BrowseTreeTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        platform::setMountTableFile(fixture("desktop.txt").c_str());
        if (FDefaultPool* pool = getDefaultPool())
            for (const char* group : {"import 1", "import 2", "import 3"})
                pool->removeDefaults(group);
    }
    void TearDown() override
    {
        if (importController)
            importController->removeReference();
        if (importFilter)
            importFilter->removeReference();
        importController = nullptr;
        platform::setMountTableFile(nullptr);
        PageFixture::TearDown();
    }

    // A page controller over an import root, showing `page`.
    void openImportPage(BrowseTree* page)
    {
        importFilter = new ImportNodeFilter;
        importController = new BrowserController(importFilter, "import");
        root = new RootImportNode(importController);
        root->setBrowseTree(page);
        importController->setRootNode(root);
        root->removeReference();
        importTree = importController->getInformer()->getTree();
        importTree->setExpanded(importTree->getRoot(), true);
    }
    std::vector<std::string> rootPaths() const
    {
        std::vector<std::string> out;
        for (GTreeEntry* e = importTree->getRoot()->getFirstChild(); e; e = e->getNextSibling())
            out.push_back(pathOf(BrowserInformer::nodeOfEntry(e)));
        return out;
    }
    // Leaves the shown page as the import page does: its entries kept, the root emptied.
    void leave(BrowseTree& page, BrowseTree* next)
    {
        page.keepEntries(importTree->getRoot());
        importTree->getRoot()->discardChildren();
        root->setBrowseTree(next);
    }

    ImportNodeFilter* importFilter = nullptr;
    BrowserController* importController = nullptr;
    RootImportNode* root = nullptr;
    GTree* importTree = nullptr;
};

// The volumes a user browses, in mount order; /tmp is a RAM disk and the
// system's own places (/run, /dev/shm, /run/user/1000) are none.
const std::vector<std::string> kVolumes = {"/",           "/boot/efi",         "/home",      "/media/anna/MY STICK",
                                           "/run/media/anna/DISC", "/mnt/share", "/home/anna/remote", "/mnt/backup"};

TEST_F(BrowseTreeTest, AFileBrowserPageListsItsVolumesThenTheContentList)
{
    MountedLib archive;
    ASSERT_TRUE(archive.mounted);
    CmLinkedList mounted;
    mounted.setOwnership(CmContainer::kOwned);
    ASSERT_TRUE(FNFileSystem::instance()->collectDrives(mounted, kDriveArchive | kDriveRamDisk));
    ASSERT_GE(mounted.count(), 2); // the archive's root and /tmp are there to leave out

    BrowseTree page(1, "import");
    EXPECT_STREQ(page.getSettingsName().text(), "import 1");
    RootNode parent("IMPORT");
    CmLinkedList list;
    list.setOwnership(CmContainer::kShared);
    page.listRootNodes(list, &parent);
    EXPECT_TRUE(page.isOpened());
    ASSERT_EQ(list.count(), int32_t(kVolumes.size()) + 1);
    for (size_t i = 0; i < kVolumes.size(); ++i) {
        auto* drive = cmCast<DriveNode>(list.at(int32_t(i)));
        ASSERT_NE(drive, nullptr) << i;
        EXPECT_EQ(pathOf(drive), kVolumes[i]);
        EXPECT_EQ(drive->getParent(), &parent);
    }
    auto* content = cmCast<ArchiveListNode>(list.at(list.count() - 1));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getParent(), &parent);
}

TEST_F(BrowseTreeTest, TheDiscPageListsExactlyItsNodes)
{
    BrowseTree disc(0, "import");
    disc.clear();
    auto* first = new FolderNode(nullptr, new FNPath((top + "/one").c_str(), kPathFolder));
    auto* second = new FolderNode(nullptr, new FNPath((top + "/two").c_str(), kPathFolder));
    disc.addRootNode(first);
    disc.addRootNode(second);
    for (int16_t mode : {CmContainer::kShared, CmContainer::kNotOwned}) {
        CmLinkedList list;
        list.setOwnership(mode);
        disc.listRootNodes(list, nullptr);
        ASSERT_EQ(list.count(), 2);
        EXPECT_EQ(list.at(0), first);
        EXPECT_EQ(list.at(1), second);
        if (mode == CmContainer::kNotOwned) // the list's taker holds what it was given
            for (int32_t i = 0; i < list.count(); ++i)
                list.at(i)->removeReference();
    }
    // The page still holds both.
    EXPECT_EQ(disc.getRootNodes().count(), 2);
    EXPECT_EQ(pathOf(disc.getRootNodes().at(1)), top + "/two");

    // A drive page that was given nodes lists them instead of the volumes.
    BrowseTree given(1, "import");
    given.addRootNode(new FolderNode(nullptr, new FNPath(top.c_str(), kPathFolder)));
    CmLinkedList list;
    list.setOwnership(CmContainer::kShared);
    given.listRootNodes(list, nullptr);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(pathOf(list.at(0)), top);
    EXPECT_TRUE(cmCast<ArchiveListNode>(list.at(1)));
}

TEST_F(BrowseTreeTest, TheCategoryFilterPassesProgramsOfTheChosenCategory)
{
    const std::string programFile = top + "/p.fxp";
    makeFile(programFile, "x");
    struct Case
    {
        int16_t category, subCategory;
        bool passes;
    } cases[] = {{-1, -1, true}, {3, -1, true}, {3, 5, true}, {3, 4, false}, {2, -1, false}};

    ImportNodeFilter filter;
    filter.setFileType(kindType(FileNode::kEffectProgram), true);
    filter.setFileType(kindType(FileNode::kEffectBank), true);
    contenttest::Held<CategoryItem> inFile(new CategoryItem(new FNPath(programFile.c_str(), kPathFile), 3, 5));
    contenttest::Held<VstPatchProgramNode> inBank(new VstPatchProgramNode(3, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "," << c.subCategory);
        filter.setCategory(c.category);
        filter.setSubCategory(c.subCategory);
        EXPECT_EQ(filter.acceptNode(inFile.get()), c.passes);
        EXPECT_EQ(filter.acceptNode(inBank.get()), c.passes);
    }
    // Switched off, the program kind hides its files whatever the category.
    filter.setCategory(-1);
    filter.setFileType(kindType(FileNode::kEffectProgram), false);
    EXPECT_FALSE(filter.acceptNode(inFile.get()));
    EXPECT_TRUE(filter.acceptNode(inBank.get()));
}

TEST_F(BrowseTreeTest, BanksAndFoldersAlwaysPassTheCategoryChoice)
{
    ::mkdir((top + "/sub").c_str(), 0777);
    makeFile(top + "/b.fxb", "x");
    makeFile(top + "/s.wav", "x");
    makeFile(top + "/p.fxp", "x");
    ImportNodeFilter filter;
    for (int32_t kind : {FileNode::kEffectBank, FileNode::kEffectProgram, FileNode::kWave})
        filter.setFileType(kindType(kind), true);
    contenttest::Held<FolderNode> folderNode(new FolderNode(nullptr, new FNPath((top + "/sub").c_str(), kPathFolder)));
    contenttest::Held<CategoryItem> bank(new CategoryItem(new FNPath((top + "/b.fxb").c_str(), kPathFile), 7, 1));
    contenttest::Held<FileNode> sample(new FileNode(nullptr, new FNPath((top + "/s.wav").c_str(), kPathFile)));
    contenttest::Held<CategoryItem> unreadable(
        new CategoryItem(new FNPath((top + "/p.fxp").c_str(), kPathFile), 3, 5, false));
    for (const std::pair<int16_t, int16_t>& choice : {std::pair<int16_t, int16_t>{3, 5}, {2, -1}, {-1, -1}}) {
        filter.setCategory(choice.first);
        filter.setSubCategory(choice.second);
        EXPECT_TRUE(filter.acceptNode(folderNode.get()));
        EXPECT_TRUE(filter.acceptNode(bank.get()));
        // Samples and programs whose category cannot be read have none to match.
        EXPECT_EQ(filter.acceptNode(sample.get()), choice.first < 0);
        EXPECT_EQ(filter.acceptNode(unreadable.get()), choice.first < 0);
    }
}

TEST_F(BrowseTreeTest, AnArchiveWithoutDescriptionPassesEveryCategory)
{
    const std::string file = top + "/gone.kvb";
    makeFile(file, "not an archive");
    ImportNodeFilter filter;
    filter.setFileType(kindType(FileNode::kContentFile), true);
    filter.setCategory(3);
    filter.setSubCategory(5);
    contenttest::Held<ArchiveRoot> archiveRoot(new ArchiveRoot(nullptr, new FNPath(file.c_str(), kPathFile)));
    EXPECT_TRUE(filter.acceptNode(archiveRoot.get()));
    filter.setFileType(kindType(FileNode::kContentFile), false);
    EXPECT_FALSE(filter.acceptNode(archiveRoot.get()));
}

TEST_F(BrowseTreeTest, AHiddenPageKeepsARemountedDriveAndFollowsOtherVolumes)
{
    BrowseTree files(2, "import");
    BrowseTree other(3, "import");
    other.setListsDrives(false);
    openImportPage(&files);
    const std::vector<std::string> shown = rootPaths(); // sorted; the content list has no path
    ASSERT_EQ(shown.size(), kVolumes.size() + 1);
    // The stick was opened before the page was left.
    GTreeEntry* stick = nullptr;
    for (GTreeEntry* e = importTree->getRoot()->getFirstChild(); e; e = e->getNextSibling())
        if (pathOf(BrowserInformer::nodeOfEntry(e)) == "/media/anna/MY STICK")
            stick = e;
    ASSERT_NE(stick, nullptr);
    stick->setExpandedFlag(true);
    leave(files, &other);
    ASSERT_EQ(files.getOpenItems().count(), int32_t(kVolumes.size()) + 1);

    FNPath stickPath("/media/anna/MY STICK", kPathFolder);
    files.volumeChanged("VolMount", &stickPath, importController);
    ASSERT_EQ(files.getOpenItems().count(), int32_t(kVolumes.size()) + 1);
    EXPECT_TRUE(files.getOpenItems().containsIdentical(stick)); // the same entry, to be listed anew
    EXPECT_FALSE(stick->isExpanded());
    EXPECT_FALSE(stick->childrenBuilt());

    FNPath fresh("/media/anna/NEW", kPathFolder);
    files.volumeChanged("VolMount", &fresh, importController);
    ASSERT_EQ(files.getOpenItems().count(), int32_t(kVolumes.size()) + 2);
    auto* added = static_cast<GTreeEntry*>(files.getOpenItems().at(files.getOpenItems().count() - 1));
    auto* drive = cmCast<DriveNode>(BrowserInformer::nodeOfEntry(added));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(pathOf(drive), "/media/anna/NEW");
    EXPECT_EQ(drive->getParent(), root);

    files.volumeChanged("VolUnmount", &stickPath, importController);
    EXPECT_EQ(files.getOpenItems().count(), int32_t(kVolumes.size()) + 1);
    for (int32_t i = 0; i < files.getOpenItems().count(); ++i)
        EXPECT_NE(pathOf(BrowserInformer::nodeOfEntry(static_cast<GTreeEntry*>(files.getOpenItems().at(i)))),
                  "/media/anna/MY STICK");

    // Coming back shows what the page kept, in order, and lists only once asked.
    root->setBrowseTree(&files);
    files.restoreItems(importTree->getRoot());
    std::vector<std::string> expected = shown;
    expected.erase(std::find(expected.begin(), expected.end(), "/media/anna/MY STICK"));
    expected.push_back("/media/anna/NEW");
    EXPECT_EQ(rootPaths(), expected);

    // A page that lists no drives, or was never opened, is left alone.
    BrowseTree unopened(1, "import");
    unopened.volumeChanged("VolMount", &fresh, importController);
    other.volumeChanged("VolMount", &fresh, importController);
    EXPECT_EQ(unopened.getOpenItems().count(), 0);
    EXPECT_EQ(other.getOpenItems().count(), 0);
}

TEST_F(BrowseTreeTest, BrowsePathsOfTitlesWithBackslashesFindTheirEntry)
{
    GTree titled("IMPORT", nullptr, 0);
    GTreeEntry* rootEntry = titled.getRoot();
    GTreeEntry* drive = titled.addEntry(rootEntry, "C:");
    GTreeEntry* plain = titled.addEntry(drive, "Music");
    GTreeEntry* joined = titled.addEntry(rootEntry, "C:\\Music");
    // "kit" first: the path of "kit\" below must not stop at it.
    GTreeEntry* stem = titled.addEntry(joined, "kit");
    GTreeEntry* trailing = titled.addEntry(joined, "kit\\");
    GTreeEntry* leading = titled.addEntry(trailing, "\\snare");
    struct Case
    {
        GTreeEntry* entry;
        const char* path;
    } cases[] = {{plain, "IMPORT\\C:\\Music"},
                 {joined, "IMPORT\\C:\\\\Music"},
                 {trailing, "IMPORT\\C:\\\\Music\\kit\\\\"},
                 {leading, "IMPORT\\C:\\\\Music\\kit\\\\\\\\\\snare"},
                 {stem, "IMPORT\\C:\\\\Music\\kit"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FString path;
        ASSERT_TRUE(BrowseTree::getEntryPath(&titled, c.entry, path));
        EXPECT_STREQ(path.text(), c.path);
        EXPECT_EQ(BrowseTree::findEntry(&titled, path.text()), c.entry);
    }
    // Texts written before titles were escaped find what they found then.
    for (const char* old : {"IMPORT\\C:\\Music", "IMPORT\\C:", "IMPORT"})
        EXPECT_EQ(BrowseTree::findEntry(&titled, old), titled.findEntryByPath(old, '\\')) << old;
    EXPECT_EQ(BrowseTree::findEntry(&titled, "IMPORT\\D:"), nullptr);
    EXPECT_EQ(BrowseTree::findEntry(&titled, ""), nullptr);
    EXPECT_EQ(BrowseTree::findEntry(&titled, std::string(100000, '\\').c_str()), nullptr);
}

TEST_F(BrowseTreeTest, APageKeepsItsPlaceInItsSettingsGroup)
{
    FDefaultPool* pool = getDefaultPool();
    ASSERT_NE(pool, nullptr);
    BrowseTree saved(2, "import");
    saved.setBrowsePath("IMPORT\\/ (Harddisk)\\a\\\\b");
    saved.setFolderEntry("kick.wav");
    saved.setTreeScroll(3, 160);
    saved.setFolderScroll(0, 48);
    saved.setSorted(false);
    ASSERT_TRUE(saved.save());
    FDefaults* group = pool->getDefaults("import 2");
    EXPECT_STREQ(group->getString("browsePath"), "IMPORT\\/ (Harddisk)\\a\\\\b");
    EXPECT_EQ(group->getInt("isSorted"), 0);

    BrowseTree restored(2, "import");
    EXPECT_FALSE(restored.restore());
    EXPECT_STREQ(restored.getBrowsePath().text(), saved.getBrowsePath().text());
    EXPECT_STREQ(restored.getFolderEntry().text(), "kick.wav");
    EXPECT_EQ(restored.getTreeScrollH(), 3);
    EXPECT_EQ(restored.getTreeScrollV(), 160);
    EXPECT_EQ(restored.getFolderScrollV(), 48);
    EXPECT_FALSE(restored.isSorted());

    // A group without "isSorted" (or without anything) restores sorted and empty.
    group->removeValue("isSorted");
    EXPECT_TRUE(restored.restore());
    EXPECT_TRUE(restored.isSorted());
    BrowseTree blank(3, "import");
    blank.setBrowsePath("left over");
    blank.setTreeScroll(9, 9);
    EXPECT_TRUE(blank.restore());
    EXPECT_STREQ(blank.getBrowsePath().text(), "");
    EXPECT_EQ(blank.getTreeScrollH(), 0);
    EXPECT_EQ(blank.getTreeScrollV(), 0);
}

TEST_F(BrowseTreeTest, CaptureWithoutAFocusedEntryKeepsThePath)
{
    GTree titled("IMPORT", nullptr, 0);
    GTreeEntry* entry = titled.addEntry(titled.getRoot(), "a\\b");
    auto* informer = new GTreeInformer(&titled, 0);
    auto* viewer = new GTreeViewer(URect(0, 0, 200, 400), informer, 0);
    informer->removeReference();

    BrowseTree page(1, "import", "IMPORT\\kept");
    viewer->setSize(URect(-4, -64, 196, 336), false);
    page.capture(&titled, viewer, nullptr);
    EXPECT_STREQ(page.getBrowsePath().text(), "IMPORT\\kept");
    EXPECT_EQ(page.getTreeScrollH(), 4);
    EXPECT_EQ(page.getTreeScrollV(), 64);

    viewer->setCurrentEntry(entry, false, false);
    page.capture(&titled, viewer, nullptr);
    EXPECT_STREQ(page.getBrowsePath().text(), "IMPORT\\a\\\\b");
    EXPECT_EQ(BrowseTree::findEntry(&titled, page.getBrowsePath().text()), entry);
    viewer->removeReference();
}

} // namespace browsetreetest
