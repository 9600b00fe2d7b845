#pragma once
// The editor's import page: a browser page with seven pages (the disc page,
// three file-browser pages and three auto-browse pages), each keeping its
// place across sessions, the program-category filter, the sample preview and
// the sample information, the favourites, the import of the selection, the
// repair and categories of program files, and the drives that come and go.
// The full editor makes one for its import page ("import") and one for the
// floating import browser ("importPanel").
//
// The disc page's controller (its search sits above the browser) and the
// editor's factory of this page are installed at start-up.

#include <cstdint>
#include <string>

#include "framework/gui/window/UController.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/Favorites.h"
#include "sampler/browser/SampleInfoController.h"

class BrowseTree;
class CmContainer;
class DiscImportController;
class FPath;
class GTreeEntry;
class ISampleNode;
class ImportNodeFilter;
class URadioValueGroup;
class VstSampler;

class ImportController : public BrowserController
{
    CM_DECLARE_CLASS(ImportController, BrowserController)

public:
    enum Tags : int32_t
    {
        kPlay = 100,
        kAutoPlay = 101,
        kLoopPlay = 102,
        kVolume = 103,
        kPosition = 104,
        kImport = 105,
        kBrowseDisc = 110,
        kBrowseFiles1 = 111,
        kBrowseFiles2 = 112,
        kBrowseFiles3 = 113,
        kAutoBrowse = 114,
        kAutoBrowseScan = 115,
        kProgCategory = 116,
        kProgSubCategory = 117,
        kBrowseSorted = 118,
    };
    static constexpr int32_t kPageCount = 7;
    static constexpr int32_t kDiscPage = 0;
    static constexpr int32_t kFirstAutoBrowsePage = 4;
    static constexpr const char* kCategory = "Browser";

    // The sampler is not owned.
    ImportController(VstSampler* sampler, const char* name);
    ImportController(const ImportController&) = delete;
    ImportController& operator=(const ImportController&) = delete;
    ~ImportController() override;

    // The import page activated last; null once it is gone.
    static ImportController* getCurrent();

    // The disc page's controller, made for each page by the import layer.
    using DiscControllerFactory = DiscImportController* (*)(ImportController* owner);
    static void setDiscControllerFactory(DiscControllerFactory factory);
    // The start-up hook: the full editor's factory of import pages, and the
    // lookup through which program and sample nodes find their page's sampler.
    static bool installStartupHooks();

    void selectPage(int32_t page, bool reload, bool resort);
    // Page `page`, or `page` + 3 with auto-browse; a fresh auto-browse page lists its folders.
    void showPage(int32_t page, bool autoBrowse);
    // The tree entry of a native path (made on the way when asked); null without one.
    GTreeEntry* findTreeItem(const FPath& path, bool create);
    void showFolder(const FPath& path);
    void refreshSampleInfo();
    // What keeps a sample file from being read (no permission, empty, a
    // header without sound, bytes of no sample format); "" when nothing does.
    static std::string unreadableReason(BrowserNode* node);
    void importSelection();
    void restartPreview();
    // "Repair FXP Files" and "Assign to Category" over browser nodes (FxpFileRepair.cpp):
    // the question, the progress dialog, the refresh of what changed and one
    // alert naming what could not be written.
    void repairFxpFiles(CmContainer& nodes);
    void assignFxpCategory(CmContainer& nodes, int16_t category, int16_t subCategory);

    int32_t getCurrentPage() const { return currentPage; }
    BrowseTree* getPage(int32_t index) const;
    VstSampler* getSampler() const { return sampler; }
    SampleInfoController& getSampleInfo() { return sampleInfo; }
    FavoritesController& getFavorites() { return *favorites; }
    DiscImportController* getDiscController() const { return discController; }
    ImportNodeFilter* getImportFilter() const;
    BrowserNode* getCurrentNode() const { return currentNode; }

    // BrowserController
    void selectionChanged(BrowserNode* node, CmObject* viewer, bool inFolderViewer) override;
    void treeViewCreated(int32_t a, int32_t rowHeight) override;
    void appendContextMenu(UContextMenu* menu, CmObject* viewer, CmObject* selection, BrowserNode* node) override;

    // CmObject
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    // Posts what the media database has to tell the user, once.
    void tellDatabaseNotice();

    // IController: the editor's lists hold the page by its object count.
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    IController* getController(const char* name) override;
    bool checkCondition(const char* name) override;
    // A file written into a folder the page lists shows there at once.
    void fileWritten(const char* path);
    // What the page changed on disk itself it listed already: the folder's
    // new change time is no news.
    void listingChanged() override
    {
        folderWatch.entry = nullptr;
        folderWatch.folder.clear();
    }

private:
    void nodeSelected(BrowserNode* node, CmObject* viewer, bool selected);
    void switchPage(int32_t page, bool reload);
    void savePage();
    void setSortedFromPage(BrowseTree* page);
    void startPreview();
    void stopPreviewOfOther();
    void stopPreview();
    void scanAutoBrowse();
    void chooseCategory(int32_t category);
    void volumeChanged(FMessage& message);
    // A browser other than the editor's page (the floating one) opens where
    // the page stands: its page, folder and file. False when there is none.
    bool followEditorPage();
    void addFocusedToFavorites(bool foldersOnly);
    // The answer of notify to a "Browser" command.
    int32_t interpret(const char* command, bool execute, FMessage& message);
    void restoreState();
    void saveState();
    GTreeEntry* childWithPath(GTreeEntry* parent, const FPath& path) const;
    // The built entries under `parent` whose node is the folder `folder`.
    void collectFolderEntries(GTreeEntry* parent, const std::string& folder, std::vector<GTreeEntry*>& found) const;

    SampleInfoController sampleInfo{this};
    VstSampler* sampler;
    ISampleNode* currentSample = nullptr;
    BrowserNode* currentNode = nullptr;
    bool playing = false;
    // An idle handler of the page's, installed while it has work.
    struct IdleWatch : IIdleHandler
    {
        explicit IdleWatch(ImportController* page) : page(page) {}
        ImportController* page;
        bool watching = false;
        void watch(bool on);
    };
    // While a preview plays: its end lets the Play switch go, so that the
    // next press plays again.
    struct PreviewWatch final : IdleWatch
    {
        using IdleWatch::IdleWatch;
        void onIdle() override;
    };
    PreviewWatch previewWatch{this};
    // While the page's views show: the focused folder's change time, looked
    // at once a second, lists the folder anew when another program (the
    // host saving a bank or program) changed what it holds.
    struct FolderWatch final : IdleWatch
    {
        using IdleWatch::IdleWatch;
        uint32_t nextLook = 0;
        GTreeEntry* entry = nullptr;
        std::string folder;
        int64_t changed = -1;
        void onIdle() override;
    };
    FolderWatch folderWatch{this};
    // The controller moving its page buttons itself: their changes are no presses.
    bool movingPageButtons = false;
    void movePageButtons(int32_t position);
    URadioValueGroup* pageGroup = nullptr;
    BrowseTree* pages[kPageCount] = {};
    int32_t currentPage = -1;
    DiscImportController* discController = nullptr;
    FavoritesController* favorites = nullptr;
    UMenu* subCategories = nullptr;
    bool watchingVolumes = false;
};
