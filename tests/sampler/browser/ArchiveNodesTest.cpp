// Content archives in the browser, over archives the test packs (one with
// programs in categories, one without, one broken): the content list by
// category and by archive, the view switch kept in the settings, names and
// icons of broken and undescribed archives, an archive's own listing with
// folders first, Remove disabled while the archive's files are open and a
// posted Remove that outlives a refresh, the category filter, the drop of
// a root, and what X shows of the About dialog.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FFileDialogHook.h"
#include "platform/draw/ImageCodecs.h"
#include "sampler/browser/ArchiveNodes.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/browser/BrowserPageSupport.h"
#include "tests/sampler/browser/RealInputPageSupport.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/DialogDriver.h"

namespace archivenodestest {

using namespace browserpage;

constexpr const char* kGroup = "test content";
constexpr const char* kReferences = "tests/fixtures/archive-nodes";
constexpr const char* kTokenB = "FEDCBA9876543210FEDCBA9876543210";
// The archive information dialog: the names, the maker, the GUID and the icon.
constexpr const char* kAboutTemplate =
    "<skin><templates><template name='ArchiveInfoDialog' size='0,0,300,120'>"
    "<edit name='FriendlyName' size='4,4,140,0'/>"
    "<edit name='ShortName' size='152,4,140,0'/>"
    "<edit name='Manufacturer' size='4,28,140,0'/>"
    "<edit name='GUID' size='4,52,288,0'/>"
    "<view name='archive-icon' size='4,80,16,16'/>"
    "</template></templates></skin>";

// The import page's root as far as content goes: the content list and the
// test's folder; a node's refresh lists its entry again through the page.
class ContentRoot : public RootNode
{
    CM_DECLARE_CLASS(ContentRoot, RootNode)

public:
    explicit ContentRoot(const std::string& folder) : RootNode("root"), folder(folder) {}
    void getSubNodes(CmContainer& list) override
    {
        appendNew(list, new ArchiveListNode(this, kGroup));
        appendNew(list, new FolderNode(this, new FNPath(folder.c_str(), kPathFolder)));
    }
    void refreshNode(BrowserNode* node) override
    {
        if (BrowserController* page = getController())
            page->refreshNode(node);
    }
    std::string folder;
};

// The page's content branch over the test's archives, on a page fixture
// of either kind (test mode, or real input through X).
template <class Page>
class ContentFixture : public Page
{
protected:
    using Page::closePage;
    using Page::controller;
    using Page::dir;
    using Page::filter;
    using Page::folder;
    using Page::nodeOf;
    using Page::titles;
    using Page::top;
    using Page::tree;
    using Page::wizard;

    void SetUp() override
    {
        Page::SetUp();
        // As the plug-in's start-up hooks do; archive files then also detect by content.
        ASSERT_TRUE(registerArchiveFileKind());
        ASSERT_TRUE(registerVstPatchFileKinds());
        // The listings' own scan stays out: these tests put the database's rows themselves.
        ArchiveListNode::setArchiveScan(nullptr);
        FResourceArchive::registerFileType();
        fileSystem = std::make_unique<FVstFileSystem>();
        fileSystem->setFlags(FVstFileSystem::kReadDescriptions);
        FVstFileSystem::setInstance(fileSystem.get());
        setVstFileSystem(fileSystem.get());
        if (FDefaultPool* pool = getDefaultPool())
            pool->removeDefaults(kGroup);
        loadSkin(nullptr);
    }
    void TearDown() override
    {
        // The nodes leave the file system's listeners before it goes.
        Page::TearDown();
        setVstFileSystem(nullptr);
        FVstFileSystem::setInstance(nullptr);
        fileSystem.reset();
    }
    // The test's skin of content icons, or (null) one without them.
    void loadSkin(const char* file)
    {
        const std::string path = file ? testsupport::sourcePath(file)
                                      : testsupport::sourcePath("tests/fixtures/browser-page/skin.xml");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(path.c_str(), kPathFile))) << wizard.getErrorText().text();
        UIWizardObserver::notifyObservers();
    }

    // A 16 by 16 picture of one colour as PNG bytes.
    static std::string pngOf(platform::Pixel colour)
    {
        platform::Bitmap picture(16, 16);
        picture.fill(colour);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(platform::encodePng(picture, bytes, false));
        return std::string(bytes.begin(), bytes.end());
    }
    // "strings.kvb": programs in categories, a picture for its icon, files
    // stored before and after its folders. "keys.kvb": described, one
    // program. "broken.kvb": not an archive.
    void packArchives()
    {
        strings = dir.path() + "/strings.kvb";
        ASSERT_TRUE(contenttest::packArchive(
            strings, dir.path() + "/src-strings",
            {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidA, "Strings Library", "Strings")},
             {"archive-icon.png", pngOf(0xFF20A040)},
             {"a loose.wav", "w"},
             {"Early.wav", "w"},
             {"Pads/warm.fxp", "p"},
             {"Pads/deep.fxp", "p"},
             {"Pads/Soft/airy.wav", "w"},
             {"z last.wav", "w"}}));
        keys = dir.path() + "/keys.kvb";
        ASSERT_TRUE(contenttest::packArchive(
            keys, dir.path() + "/src-keys",
            {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidB, "Keys Library", "Keys")},
             {"Lead/odd.fxp", "p"}}));
        broken = dir.path() + "/broken.kvb";
        makeFile(broken, "not an archive at all");
    }
    // What the media scan records of the two archives' programs.
    static void scanIntoDatabase()
    {
        struct Row
        {
            const char* token;
            const char* folder;
            const char* file;
            int32_t code;
        };
        const Row rows[] = {
            {contenttest::kTokenA, "Pads/", "Pads/warm.fxp", AutoBrowseDB::makeCategoryCode(3, 2)},
            {contenttest::kTokenA, "Pads/", "Pads/deep.fxp", AutoBrowseDB::makeCategoryCode(3, -1)},
            {contenttest::kTokenA, "", "a loose.wav", 0},
            {kTokenB, "Lead/", "Lead/odd.fxp", AutoBrowseDB::makeCategoryCode(99, 1)},
        };
        for (const Row& row : rows) {
            FUrl folder("archive", row.token, row.folder);
            folder.setKind(kPathFolder);
            FolderStack stack(folder);
            FUrl file("archive", row.token, row.file);
            file.setKind(kPathFile);
            AutoBrowseDB::getInstance()->addFile(file, row.code, stack);
        }
    }
    // An archive file as a folder listing finds it: typed by its extension.
    static FNPath listed(const std::string& file)
    {
        FNPath path(file.c_str(), kPathFile);
        path.updateFileType(false);
        return path;
    }
    void mountAll()
    {
        for (const std::string* file : {&strings, &keys}) {
            FString name;
            contenttest::Held<FNPath> path(new FNPath(file->c_str(), kPathFile));
            ASSERT_TRUE(fileSystem->mountArchive(path.get(), name, false)) << *file;
        }
        // An installed archive whose file does not open.
        ArchiveInfoCache* cache = ArchiveInfoCache::instance();
        auto* path = new FNPath(broken.c_str(), kPathFile);
        auto* info = new ArchiveInfo(path);
        path->removeReference();
        cache->addOrReplace(info);
        info->removeReference();
        cache->removeReference();
    }

    void openContentPage()
    {
        filter = new BrowserNodeFilter;
        for (int32_t kind : {FileNode::kContentFile, FileNode::kEffectProgram, FileNode::kWave})
            filter->setFileType(const_cast<FFileType*>(FileNode::getFileKind(kind)->fileType), true);
        controller = new BrowserController(filter, "test page");
        auto* root = new ContentRoot(top);
        controller->setRootNode(root);
        root->removeReference();
        tree = controller->getInformer()->getTree();
        tree->setExpanded(tree->getRoot(), true);
        content = child(tree->getRoot(), ArchiveListNode::kName);
        ASSERT_TRUE(content);
        folder = child(tree->getRoot(), nullptr);
        tree->setExpanded(content, true);
    }
    ArchiveListNode* list() const { return cmCast<ArchiveListNode>(nodeOf(content)); }
    GTreeEntry* child(GTreeEntry* parent, const char* name) const
    {
        for (GTreeEntry* e = parent ? parent->getFirstChild() : nullptr; e; e = e->getNextSibling())
            if (BrowserNode* node = nodeOf(e))
                if (name ? node->getName().compare(name, kCompareExact) == 0 : node->isA("FolderNode"))
                    return e;
        return nullptr;
    }

    // The node's menu as the browser builds it: information entries, then the context entries.
    struct Menu
    {
        explicit Menu(BrowserNode* node) : menu(new UContextMenu("Popup Menu", nullptr))
        {
            node->appendInfoMenu(menu);
            node->appendContextMenu(menu);
        }
        ~Menu() { menu->removeReference(); }
        Menu(const Menu&) = delete;
        Menu& operator=(const Menu&) = delete;
        std::vector<std::string> titles() const
        {
            std::vector<std::string> out;
            for (int32_t i = 0; i < menu->getMenu()->countEntries(); ++i)
                out.emplace_back(menu->getMenu()->getItem(i)->getTitle());
            return out;
        }
        UMenuItem* item(const std::string& title) const
        {
            for (int32_t i = 0; i < menu->getMenu()->countEntries(); ++i)
                if (title == menu->getMenu()->getItem(i)->getTitle())
                    return menu->getMenu()->getItem(i);
            return nullptr;
        }
        // As a click on the entry: "MenuSelect" with the entry and its number.
        void choose(const std::string& title) const
        {
            UMenuItem* entry = item(title);
            ASSERT_TRUE(entry) << title;
            EXPECT_TRUE(entry->select());
        }
        UContextMenu* menu;
    };

    std::unique_ptr<FVstFileSystem> fileSystem;
    std::string strings, keys, broken;
    GTreeEntry* content = nullptr;
};

using ArchiveNodes = ContentFixture<PageFixture>;

// As the plug-in's start-up sets it: a listing of the content list brings
// archives the database does not know into it, so the next listing shows them.
TEST_F(ArchiveNodes, AListingScansArchivesTheDatabaseDoesNotKnowYet)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    ASSERT_NO_FATAL_FAILURE(mountAll());
    ArchiveListNode::setArchiveScan(&AutoBrowseController::scanAll);
    openContentPage();
    {
        Menu menu(list());
        menu.choose("Show Categories");
    }
    ArchiveListNode::setArchiveScan(nullptr);
    GTreeEntry* stringsRoot = child(content, "Strings Library");
    ASSERT_TRUE(stringsRoot);
    ASSERT_TRUE(tree->setExpanded(stringsRoot, true));
    const std::vector<std::string> shown = titles(stringsRoot);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "a loose.wav"), 1) << testing::PrintToString(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Pads"), 1) << testing::PrintToString(shown);
}

TEST_F(ArchiveNodes, TheContentListShowsCategoriesOrArchivesAndKeepsTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    ASSERT_NO_FATAL_FAILURE(mountAll());
    // Nothing scanned yet: no categories.
    openContentPage();
    EXPECT_TRUE(list()->isShowingCategories());
    EXPECT_TRUE(titles(content).empty());

    scanIntoDatabase();
    controller->refreshNode(list());
    EXPECT_EQ(titles(content), (std::vector<std::string>{"(No category)", "? Unknown Category: 99,1",
                                                         "Bass - A.Bass", "Bass - All"}));
    GTreeEntry* bass = child(content, "Bass - A.Bass");
    ASSERT_TRUE(bass);
    tree->setExpanded(bass, true);
    ASSERT_EQ(titles(bass), std::vector<std::string>{"warm"});
    EXPECT_EQ(AutoBrowseDB::pathText(*nodeOf(bass->getFirstChild())->getPath()),
              std::string("archive://") + contenttest::kTokenA + "/Pads/warm.fxp");
    tree->setExpanded(child(content, "(No category)"), true);
    EXPECT_EQ(titles(child(content, "(No category)")), std::vector<std::string>{"a loose.wav"});

    // By archive: the mounted ones by their friendly names, the broken one left out.
    {
        Menu menu(list());
        EXPECT_EQ(menu.titles(), (std::vector<std::string>{"About Tessel Content...", "~-~",
                                                           "Locate Tessel Content...", "Show Categories", "~-~"}));
        EXPECT_TRUE(menu.item("Show Categories")->isChecked());
        menu.choose("Show Categories");
    }
    EXPECT_FALSE(list()->isShowingCategories());
    EXPECT_EQ(titles(content), (std::vector<std::string>{"Keys Library", "Strings Library"}));
    // The page's archive switch shows them.
    for (GTreeEntry* e = content->getFirstChild(); e; e = e->getNextSibling())
        EXPECT_TRUE(controller->getInformer()->isEntryVisible(e)) << nodeOf(e)->getName().text();
    // Under the list an archive shows what the scan recorded of it.
    GTreeEntry* stringsRoot = child(content, "Strings Library");
    ASSERT_TRUE(tree->setExpanded(stringsRoot, true));
    EXPECT_EQ(titles(stringsRoot), (std::vector<std::string>{"Pads", "a loose.wav"}));
    EXPECT_EQ(Menu(list()).item("Show Categories")->isChecked(), false);

    // The choice outlives the node.
    closePage();
    int32_t stored = -1;
    ASSERT_TRUE(getDefaultPool()->findInt(kGroup, ArchiveListNode::kSettingKey, stored));
    EXPECT_EQ(stored, 0);
    openContentPage();
    EXPECT_FALSE(list()->isShowingCategories());
    Menu(list()).choose("Show Categories");
    EXPECT_EQ(titles(content).size(), 4u);
    closePage();
    ASSERT_TRUE(getDefaultPool()->findInt(kGroup, ArchiveListNode::kSettingKey, stored));
    EXPECT_EQ(stored, 1);
}

// "Locate Tessel Content..." asks for archive files of the content type and
// mounts what the user chose; the list then shows it.
std::vector<std::string> gChosen;
std::string gAskedTitle;
int32_t gAskedKind = -1;
std::vector<std::string> gAskedTypes;
int32_t answerLocate(const FFileDialogRequest& request, CmLinkedList& results)
{
    gAskedTitle = request.title ? request.title : "";
    gAskedKind = request.kind;
    gAskedTypes.clear();
    for (int32_t i = 0; request.fileTypes && i < request.fileTypes->count(); ++i)
        gAskedTypes.emplace_back(static_cast<FFileType*>(request.fileTypes->at(i))->getDescription().text());
    for (const std::string& file : gChosen) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        results.add(path);
        path->removeReference();
    }
    return int32_t(gChosen.size());
}

TEST_F(ArchiveNodes, LocatingMountsTheChosenArchivesIntoTheList)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    getDefaultPool()->setInt(kGroup, ArchiveListNode::kSettingKey, 0);
    openContentPage();
    EXPECT_TRUE(titles(content).empty());
    setFileDialogFunction(&answerLocate);
    for (const std::vector<std::string>& chosen : {std::vector<std::string>{}, std::vector<std::string>{keys, strings}}) {
        gChosen = chosen;
        Menu(list()).choose("Locate Tessel Content...");
    }
    setFileDialogFunction(nullptr);
    EXPECT_EQ(gAskedTitle, "Locate Tessel Content...");
    EXPECT_EQ(gAskedKind, 1);
    EXPECT_EQ(gAskedTypes, std::vector<std::string>{"Tessel Content File"});
    EXPECT_EQ(titles(content), (std::vector<std::string>{"Keys Library", "Strings Library"}));
}

// Names and icons by what the file system made of the archive: its
// description's name, "archive://" and the mount name without one, the file
// name for a broken one, marked " (!)" only when the skin has no
// broken-archive icon to mark it with.
TEST_F(ArchiveNodes, BrokenAndUndescribedArchivesAreNamedAndMarked)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    const std::string plain = dir.path() + "/plain.kvb";
    ASSERT_TRUE(contenttest::packArchive(plain, dir.path() + "/src-plain", {{"one.wav", "w"}}));
    UBitmap* brokenIcon = BrowserBitmaps::find("icon.kvb.broken");
    UBitmap* archiveIcon = BrowserBitmaps::find("icon.kvb");
    struct Case
    {
        const char* skin;
        std::string file;
        int32_t flags;
        std::string name;
        UBitmap* icon; // null with ownIcon: the archive's own picture
        bool mounted;
        bool ownIcon = false;
    };
    const Case cases[] = {
        {nullptr, strings, FVstFileSystem::kReadDescriptions, "Strings Library", nullptr, true, true},
        {nullptr, broken, FVstFileSystem::kReadDescriptions, "broken.kvb (!)", nullptr, false},
        {nullptr, plain, 0, "archive://plain", nullptr, true},
        {kReferences, broken, FVstFileSystem::kReadDescriptions, "broken.kvb", brokenIcon, false},
        {kReferences, strings, FVstFileSystem::kReadDescriptions, "Strings Library", nullptr, true, true},
        {kReferences, keys, FVstFileSystem::kReadDescriptions, "Keys Library", archiveIcon, true},
        {kReferences, plain, 0, "archive://plain", archiveIcon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadSkin(c.skin ? (std::string(c.skin) + "/skin.xml").c_str() : nullptr);
        auto system = std::make_unique<FVstFileSystem>();
        system->setFlags(c.flags);
        FVstFileSystem::setInstance(system.get());
        BrowserNode* node = FileNode::createNodeForPath(nullptr, listed(c.file));
        auto* root = cmCast<ArchiveRoot>(node);
        ASSERT_TRUE(root);
        EXPECT_EQ(std::string(root->getName().text()), c.name);
        EXPECT_EQ(root->isMounted(), c.mounted);
        if (c.ownIcon) {
            UBitmap* own = root->getIcon();
            ASSERT_TRUE(own);
            EXPECT_NE(own, archiveIcon);
            EXPECT_EQ(own->getWidth(), 16);
        } else {
            EXPECT_EQ(root->getIcon(), c.icon);
        }
        EXPECT_STREQ(root->getTypeName(), "Tessel Content File");
        CmLinkedList children;
        children.setOwnership(CmContainer::kOwned);
        root->getSubNodes(children);
        EXPECT_EQ(children.count() > 0, c.mounted);
        root->removeReference();
        FVstFileSystem::setInstance(fileSystem.get());
    }
}

// Away from the content list an archive lists its own directory: folders
// first, then files as archive URLs, whatever order the archive keeps.
TEST_F(ArchiveNodes, AnArchiveInAFolderListsItsFoldersBeforeItsFiles)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    ::rename(strings.c_str(), (top + "/strings.kvb").c_str());
    openContentPage();
    ASSERT_TRUE(tree->setExpanded(folder, true));
    GTreeEntry* archive = child(folder, "Strings Library");
    ASSERT_TRUE(archive);
    auto* root = cmCast<ArchiveRoot>(nodeOf(archive));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getMountName().text(), contenttest::kTokenA);
    // The node's own order, before the tree sorts it: "Early.wav" comes before "Pads" in the archive.
    {
        CmLinkedList listed;
        listed.setOwnership(CmContainer::kOwned);
        root->getSubNodes(listed);
        std::vector<std::string> names;
        for (int32_t i = 0; i < listed.count(); ++i)
            names.emplace_back(static_cast<BrowserNode*>(listed.at(i))->getName().text());
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[0], "Pads");
        std::sort(names.begin() + 1, names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Pads", "Early.wav", "a loose.wav", "z last.wav"}));
    }
    ASSERT_TRUE(tree->setExpanded(archive, true));
    EXPECT_EQ(titles(archive), (std::vector<std::string>{"Pads", "a loose.wav", "Early.wav", "z last.wav"}));
    EXPECT_EQ(AutoBrowseDB::pathText(*nodeOf(child(archive, "a loose.wav"))->getPath()),
              std::string("archive://") + contenttest::kTokenA + "/a loose.wav");

    GTreeEntry* pads = child(archive, "Pads");
    auto* padsNode = cmCast<ArchiveFolder>(nodeOf(pads));
    ASSERT_TRUE(padsNode);
    EXPECT_STREQ(padsNode->getMountName().text(), contenttest::kTokenA);
    EXPECT_STREQ(padsNode->getTypeName(), "Folder");
    ASSERT_TRUE(tree->setExpanded(pads, true));
    // Program files show their names without the extension.
    EXPECT_EQ(titles(pads), (std::vector<std::string>{"Soft", "deep", "warm"}));
    EXPECT_EQ(AutoBrowseDB::pathText(*nodeOf(child(pads, "warm"))->getPath()),
              std::string("archive://") + contenttest::kTokenA + "/Pads/warm.fxp");
    GTreeEntry* soft = child(pads, "Soft");
    ASSERT_TRUE(tree->setExpanded(soft, true));
    EXPECT_EQ(AutoBrowseDB::pathText(*nodeOf(child(soft, "airy.wav"))->getPath()),
              std::string("archive://") + contenttest::kTokenA + "/Pads/Soft/airy.wav");

    // Away from the list the menu offers no removal; the description gives an About entry.
    Menu menu(root);
    EXPECT_EQ(menu.titles(), (std::vector<std::string>{"About Strings Library", "~-~", "~-~"}));
    FString info;
    EXPECT_TRUE(root->getInfoText(info));
    EXPECT_STREQ(info.text(), "Name: Strings Library (Strings) Man.: ");
}

TEST_F(ArchiveNodes, RemoveIsRefusedWhileTheArchiveIsInUseAndOutlivesARefresh)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    ASSERT_NO_FATAL_FAILURE(mountAll());
    scanIntoDatabase();
    getDefaultPool()->setInt(kGroup, ArchiveListNode::kSettingKey, 0);
    openContentPage();
    ArchiveRoot* root = cmCast<ArchiveRoot>(nodeOf(child(content, "Strings Library")));
    ASSERT_TRUE(root);
    {
        // A sample of the archive playing: its file is open.
        VstUrl path((std::string("archive://") + contenttest::kTokenA + "/a loose.wav").c_str());
        VstFileStream stream(&path);
        ASSERT_TRUE(stream.open(kVstStreamRead));
        Menu menu(root);
        EXPECT_EQ(menu.titles(),
                  (std::vector<std::string>{"About Strings Library", "~-~", "Remove from Tessel Content", "~-~"}));
        EXPECT_FALSE(menu.item("Remove from Tessel Content")->isEnabled());
    }
    Menu menu(root);
    EXPECT_TRUE(menu.item("Remove from Tessel Content")->isEnabled());

    // The removal waits for the messenger; a refresh meanwhile lets go of
    // the tree's root node, which the waiting message still holds.
    menu.choose("Remove from Tessel Content");
    EXPECT_TRUE(root->isMounted());
    controller->refreshNode(list());
    EXPECT_EQ(titles(content), (std::vector<std::string>{"Keys Library", "Strings Library"}));
    EXPECT_NE(nodeOf(child(content, "Strings Library")), root);
    FMessenger::getInstance()->deliverMessages();

    EXPECT_EQ(titles(content), std::vector<std::string>{"Keys Library"});
    EXPECT_EQ(fileSystem->findEntry(contenttest::kTokenA), nullptr);
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    const FNPath removed(strings.c_str(), kPathFile);
    EXPECT_EQ(cache->find(&removed), nullptr);
    cache->removeReference();
    EXPECT_FALSE(AutoBrowseDB::getInstance()->isKnownArchive(contenttest::kTokenA));
    EXPECT_TRUE(AutoBrowseDB::getInstance()->isKnownArchive(kTokenB));
}

TEST_F(ArchiveNodes, CategoryNodesFollowThePagesCategoryChoice)
{
    BrowserNodeFilter programs;
    programs.setFileType(const_cast<FFileType*>(FileNode::getFileKind(FileNode::kEffectProgram)->fileType), true);
    BrowserNodeFilter samples;
    samples.setFileType(const_cast<FFileType*>(FileNode::getFileKind(FileNode::kWave)->fileType), true);
    const ArchiveCategoryNode bassSub2(nullptr, AutoBrowseDB::makeCategoryCode(3, 2));
    const ArchiveCategoryNode bassAll(nullptr, AutoBrowseDB::makeCategoryCode(3, -1));
    const ArchiveCategoryNode brass(nullptr, AutoBrowseDB::makeCategoryCode(4, 0));
    const ArchiveCategoryNode none(nullptr, 0);
    struct Case
    {
        const ArchiveCategoryNode* node;
        int32_t category, sub;
        const BrowserNodeFilter* filter;
        bool shown;
    };
    const Case cases[] = {
        // No category chosen: the program-file switch decides.
        {&bassSub2, -1, -1, &programs, true},
        {&none, -1, -1, &programs, true},
        {&bassSub2, -1, -1, &samples, false},
        // One sub-category: that code only.
        {&bassSub2, 3, 2, &samples, true},
        {&bassAll, 3, 2, &samples, false},
        {&brass, 3, 2, &samples, false},
        // Every sub-category of the main one.
        {&bassSub2, 3, -1, &samples, true},
        {&bassAll, 3, -1, &samples, true},
        {&brass, 3, -1, &samples, false},
        {&none, 0, -1, &samples, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node->getName().text()) + " " + std::to_string(c.category) + "," +
                     std::to_string(c.sub));
        EXPECT_EQ(c.node->acceptsCategory(c.category, c.sub, c.filter), c.shown);
    }
    EXPECT_STREQ(bassAll.getName().text(), "Bass - All");
    EXPECT_STREQ(brass.getName().text(), "Brass - Favorite");
    EXPECT_STREQ(none.getName().text(), "(No category)");
    // The plain page filter chooses no category.
    EXPECT_TRUE(const_cast<ArchiveCategoryNode&>(bassSub2).accept(&programs));
    EXPECT_FALSE(const_cast<ArchiveCategoryNode&>(bassSub2).accept(&samples));

    // Category icons: the skin's "category." + the short name, none without one.
    loadSkin((std::string(kReferences) + "/skin.xml").c_str());
    EXPECT_TRUE(const_cast<ArchiveCategoryNode&>(bassAll).getIcon());
    EXPECT_EQ(const_cast<ArchiveCategoryNode&>(brass).getIcon(), nullptr);
    EXPECT_EQ(ArchiveCategoryNode(nullptr, AutoBrowseDB::makeCategoryCode(99, 1)).getIcon(), nullptr);
}

// Stands in for the bank file's node: records the lists it is asked to import.
class BankStandIn : public FileNode, public IImportItem
{
    CM_DECLARE_CLASS(BankStandIn, FileNode)
    BROWSER_NODE_UNKNOWN(FileNode)

public:
    BankStandIn(BrowserNode* parent, FPath* path) : FileNode(parent, path) {}
    bool importTo(CmContainer& remaining, CmContainer&, ImportOptions&) override
    {
        for (int32_t i = 0; i < remaining.count(); ++i)
            imported().push_back(AutoBrowseDB::pathText(*static_cast<BrowserNode*>(remaining.at(i))->getPath()));
        return true;
    }
    static std::vector<std::string>& imported()
    {
        static std::vector<std::string> paths;
        return paths;
    }
};

tresult BankStandIn::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

BrowserNode* makeBankStandIn(BrowserNode* parent, FPath* path)
{
    return new BankStandIn(parent, path);
}

// A dropped root imports its archive's "all.fxb" through that file's node,
// or nothing; every other dropped item is passed on.
TEST_F(ArchiveNodes, ADroppedRootImportsItsBankAndPassesTheRestOn)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    const std::string banked = dir.path() + "/banked.kvb";
    ASSERT_TRUE(contenttest::packArchive(
        banked, dir.path() + "/src-banked",
        {{"archive.xml", contenttest::descriptionXml("{11111111-2222-3333-4444-555555555555}", "Banked", "Bk")},
         {"all.fxb", "CcnK bank"},
         {"Sub/all.fxb", "not at the root"}}));
    const FileNode::FileTypeDesc::Factory before = FileNode::getFileKind(FileNode::kEffectBank)->factory;
    FileNode::setFileKindFactory(FileNode::kEffectBank, &makeBankStandIn, nullptr);
    struct Case
    {
        std::string file;
        bool imported;
        std::vector<std::string> bank;
    };
    const Case cases[] = {
        {strings, false, {}},
        {banked, true, {"archive://11111111222233334444555555555555/all.fxb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        BankStandIn::imported().clear();
        auto* root = cmCast<ArchiveRoot>(FileNode::createNodeForPath(nullptr, listed(c.file)));
        ASSERT_TRUE(root && root->isMounted());
        IImportItem* item = nullptr;
        ASSERT_EQ(root->queryInterface(kIImportItemIID, reinterpret_cast<void**>(&item)), kResultOk);
        auto* other = new FolderNode(nullptr, new FNPath(top.c_str(), kPathFolder));
        CmLinkedList remaining, next;
        remaining.add(other);
        remaining.add(root);
        ImportOptions options;
        EXPECT_EQ(item->importTo(remaining, next, options), c.imported);
        ASSERT_EQ(next.count(), 1);
        EXPECT_EQ(next.at(0), other);
        EXPECT_EQ(BankStandIn::imported(), c.bank);
        item->release();
        other->removeReference();
        root->removeReference();
    }
    FileNode::setFileKindFactory(FileNode::kEffectBank, before, nullptr);
}

// A root follows the file system's messages: unmounted elsewhere it is
// marked broken, mounted again it is whole.
TEST_F(ArchiveNodes, ARootFollowsTheFileSystemsMountsAndUnmounts)
{
    ASSERT_NO_FATAL_FAILURE(packArchives());
    auto* root = cmCast<ArchiveRoot>(FileNode::createNodeForPath(nullptr, listed(strings)));
    ASSERT_TRUE(root && root->isMounted());
    EXPECT_STREQ(root->getName().text(), "Strings Library");
    ASSERT_TRUE(fileSystem->buildArchive(contenttest::kTokenA, false, false));
    EXPECT_FALSE(root->isMounted());
    EXPECT_STREQ(root->getName().text(), "Strings Library (!)");
    FString name;
    contenttest::Held<FNPath> path(new FNPath(strings.c_str(), kPathFile));
    ASSERT_TRUE(fileSystem->mountArchive(path.get(), name, false));
    EXPECT_TRUE(root->isMounted());
    EXPECT_STREQ(root->getName().text(), "Strings Library");
    root->removeReference();
}

// The About dialog chosen from an archive's context menu with the real
// pointer and keys, as X shows it: the archive's own pane first among the
// known archives. With a window manager and without.
class ArchiveNodesRealInput : public ContentFixture<RealInputPageFixture>
{
protected:
    // The page of the content branch in a window, where X and a window manager put it.
    void showContentPage()
    {
        openContentPage();
        if (!UIconCache::getInstance())
            icons = std::make_unique<UIconCache>();
        showTemplateWindow("BrowserPage", controller, "Browser");
    }
};

// Runs on a timer while the menu's and the dialog's loops run, until it answers true.
std::function<bool()> probe;
void runProbe(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (probe && probe()) {
        platform::killTimer(nullptr, id);
        probe = nullptr;
    }
}

TEST_F(ArchiveNodesRealInput, TheAboutDialogComesFromTheArchivesMenu)
{
    wizard.addDescriptionText(kAboutTemplate);
    ASSERT_NO_FATAL_FAILURE(packArchives());
    ASSERT_NO_FATAL_FAILURE(mountAll());
    getDefaultPool()->setInt(kGroup, ArchiveListNode::kSettingKey, 0);
    ASSERT_NO_FATAL_FAILURE(showContentPage());
    GTreeEntry* stringsRoot = child(content, "Strings Library");
    ASSERT_TRUE(stringsRoot);
    const platform::IPoint row = rowPoint(controller->getTreeViewer(), stringsRoot);
    x.moveTo(row.x, row.y);
    x.click();
    ASSERT_TRUE(settle([&] { return controller->getTreeViewer()->getCurrentEntry() == stringsRoot; }));

    // The menu's first entry is the archive's About; the dialog closes with Return.
    std::vector<std::string> entries;
    platform::Bitmap shown(1, 1);
    std::string title;
    bool menuSeen = false, closed = false;
    probe = [&] {
        if (!menuSeen) {
            platform::WindowHandle menu = platform::trackedMenuWindow();
            if (!menu)
                return false;
            menuSeen = true;
            x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
            return false;
        }
        auto* dialog = cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow()));
        if (!dialog)
            return false;
        // Read once X shows it (framed first, under a window manager); the loop keeps running meanwhile.
        const platform::WindowHandle h = dialog->getHandle();
        const Window shownWindow = Window(platform::nativeWindow(h));
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x.display(), shownWindow, &attributes) || attributes.map_state != IsViewable ||
            (!testsupport::windowManagerName().empty() &&
             wmtest::property(x.display(), shownWindow, "_NET_FRAME_EXTENTS").empty()))
            return false;
        title = dialog->getName().text();
        // Painted again each look: a paint that reached the window before X
        // mapped it (a loaded machine under a window manager) is lost.
        shown = xscreenshot::shown(h, [h] {
            platform::invalidateRect(h, nullptr, false);
            platform::updateWindow(h);
        });
        x.tapKey(XK_Return);
        x.sync();
        closed = true;
        return true;
    };
    platform::setTimer(nullptr, 0, 20, &runProbe);
    x.click(3);
    ASSERT_TRUE(settle([&] {
        return closed && !platform::isTrackingMenu() &&
               !cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow()));
    }));
    EXPECT_EQ(title, "About Tessel Content...");
    fieldtest::matchReferencePicture(shown, "about.png", shown.at(shown.width() - 1, shown.height() - 1) & 0xFFFFFF,
                                     kReferences);
}

} // namespace archivenodestest
