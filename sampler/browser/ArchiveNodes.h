#pragma once
// Content archives ("kvb") in the browser. The list node "Tessel Content"
// collects every archive the plug-in knows, either by the program categories
// the media database found inside them or as one root per mounted archive;
// it also locates further archive files, shows the archives' descriptions
// and removes an archive. An archive file met in a folder listing is an
// archive root too: it mounts the archive and lists the archive's own
// folders, folders before files. Files inside are ordinary file nodes of
// "archive://<mount name>/<path>" URLs.

#include <cstdint>

#include "framework/core/FString.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/IImportItem.h"

class ArchiveInfo;
class ArchiveInfoCache;
class FResourceArchive;

class ArchiveListNode : public BrowserNode
{
    CM_DECLARE_CLASS(ArchiveListNode, BrowserNode)

public:
    // The menu entries' numbers.
    enum : int32_t
    {
        kLocate = 100,
        kShowCategories = 101,
        kAbout = 102,
    };
    static constexpr const char* kName = "Tessel Content";
    static constexpr const char* kSettingKey = "showCategories";

    // Mounts the known archives (once per run) and reads the view from the settings group.
    ArchiveListNode(BrowserNode* parent, const char* settingsGroup);
    ArchiveListNode(const ArchiveListNode& other);
    ArchiveListNode& operator=(const ArchiveListNode&) = delete;
    // Stores the view into the settings group.
    ~ArchiveListNode() override;

    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    void appendContextMenu(UContextMenu* menu) override;
    bool appendInfoMenu(UContextMenu* menu) override;
    int32_t notify(FMessage& message) override;

    bool isShowingCategories() const { return showCategories; }

    // Brings the media database up to date with the known archives before a
    // listing; the media scan installs its check at start-up.
    using ArchiveScan = void (*)();
    static void setArchiveScan(ArchiveScan scan);

private:
    // The file dialog's archives, mounted; whether any was chosen.
    bool locateArchives();
    void showAbout();

    ArchiveInfoCache* cache = nullptr;
    bool showCategories = true;
    FString settingsGroup;
};

class ArchiveCategoryNode : public BrowserNode
{
    CM_DECLARE_CLASS(ArchiveCategoryNode, BrowserNode)

public:
    // The main category in the high 16 bits, the sub-category in the low 16 (both signed); 0 none.
    ArchiveCategoryNode(BrowserNode* parent, int32_t code);
    ArchiveCategoryNode(const ArchiveCategoryNode& other) = default;

    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    bool accept(BrowserNodeFilter* filter) override;

    int32_t getCode() const { return code; }
    // The rule of the page's category choice (negative: none chosen); with
    // no category chosen the node follows the filter's program-file switch.
    bool acceptsCategory(int32_t category, int32_t subCategory, const BrowserNodeFilter* filter) const;

private:
    int32_t code;
};

// A folder inside a mounted archive: its path is relative to the archive's root.
class ArchiveFolder : public FolderNode
{
    CM_DECLARE_CLASS(ArchiveFolder, FolderNode)

public:
    // Takes over the caller's reference to the path.
    ArchiveFolder(BrowserNode* parent, FPath* path);
    ArchiveFolder(const ArchiveFolder& other) = default;

    void getSubNodes(CmContainer& list) override;
    int32_t notify(FMessage& message) override;
    bool canDrop(CmObject*) override { return false; }
    bool dropItems(CmContainer&) override { return false; }

    // The mounted archive with a reference for the caller, or null.
    virtual FResourceArchive* getArchive();
    virtual void getArchivePath(FPath& out);
    virtual FString getMountName();

protected:
    ArchiveFolder* archiveParent() const;
};

class ArchiveRoot : public ArchiveFolder, public IImportItem, public IProgramItem
{
    CM_DECLARE_CLASS(ArchiveRoot, ArchiveFolder)
    BROWSER_NODE_UNKNOWN(ArchiveFolder)

public:
    // The menu entries' numbers.
    enum : int32_t
    {
        kAbout = 100,
        kRemove = 103,
    };
    static constexpr const char* kRemoveMessage = "removeArchive";
    static constexpr const char* kBankFile = "all.fxb";

    // Takes over the caller's reference to the archive file's path and mounts it.
    ArchiveRoot(BrowserNode* parent, FPath* path);
    ArchiveRoot(const ArchiveRoot& other);
    ArchiveRoot& operator=(const ArchiveRoot&) = delete;
    ~ArchiveRoot() override;

    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    const char* getTypeName() const override;
    bool getInfoText(FString& text) override;
    void appendContextMenu(UContextMenu* menu) override;
    bool appendInfoMenu(UContextMenu* menu) override;
    int32_t notify(FMessage& message) override;

    FResourceArchive* getArchive() override;
    void getArchivePath(FPath& out) override;
    FString getMountName() override { return mountName; }

    // The file system holds a mount under the node's mount name.
    bool isMounted() const;
    // Unmounts, writing a changed archive back first; the archive's rows
    // leave the media database. The file system's answer (true when not mounted).
    bool unmount();

    // Whether the archive's description lists programs of the category (a
    // negative sub-category: any of it); true when it has no description.
    bool listsCategory(int16_t category, int16_t subCategory) const;

    // IImportItem: the archive's bank "all.fxb", when it has one.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    bool mount();
    void applyName();
    ArchiveInfo* findInfo() const;
    bool isUnderList() const;
    void refreshInTree();

    ArchiveInfoCache* cache = nullptr;
    FString mountName;
    bool busy = false;
    UBitmap* archiveIcon = nullptr; // decoded on first use; shared by copies
    bool iconLooked = false;
};

// Kind 0 of the file-kind list: archive files become archive roots.
bool registerArchiveFileKind();
