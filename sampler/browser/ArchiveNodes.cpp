/*
 * Shows content archives in the browser tree, by category or as one node per archive, and lets the
 * user locate, describe, import and remove them. The list node takes category codes from the media
 * database or paths from the description cache; for a path it makes a root, which mounts the file
 * when built and keeps the mount name. Folders below hold no archive but ask upward for the
 * root's. A change in the file system comes back as a message, on which the root renames and
 * refreshes itself. Archives and entries looked up are counted and must be released; descriptions
 * are borrowed.
 */
#include "sampler/browser/ArchiveNodes.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/RootNode.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/ArchiveInfoController.h"

namespace {

constexpr const char* kAboutTitle = "About Tessel Content...";
constexpr const char* kLocateTitle = "Locate Tessel Content...";
constexpr const char* kSeparator = "~-~";

// Shared by all list nodes and null until setArchiveScan is called; getSubNodes calls it after
// each listing.
ArchiveListNode::ArchiveScan gArchiveScan = nullptr;

UBitmap* namedSkinIcon(const char* name)
{
    return BrowserBitmaps::icon(name);
}

bool brokenIconAvailable()
{
    return namedSkinIcon("icon.kvb.broken") != nullptr;
}

// Marks the node's entry for listing again, through the page's root.
void refreshThroughRoot(BrowserNode* node)
{
    // A node whose topmost ancestor is not a RootNode is left as it is.
    if (auto* root = cmCast<RootNode>(node->getRoot()))
        root->refreshNode(node);
}

// Appends to out and keeps what is there. No reference is taken here for the pointers, so they are
// for use at once, while the cache is held, and not for keeping.
void collectDescriptions(ArchiveInfoCache* cache, std::vector<ArchiveInfo*>& out)
{
    if (!cache)
        return;
    CmLinkedList list;
    cache->copyDescriptions(list);
    for (int32_t i = 0; i < list.count(); ++i)
        if (auto* info = cmCast<ArchiveInfo>(list.at(i)))
            out.push_back(info);
}

FPath* clonePath(const FPath* path)
{
    return path ? static_cast<FPath*>(path->clone()) : nullptr;
}

// The category icons, one per main category the index knows, for the
// rest of the run: each follows skin loads like the browser's other bitmaps.
std::deque<USkinBitmap>& categoryIcons()
{
    // A deque, because getIcon hands out addresses of its elements and emplace_back on a deque
    // doesn't move those already in it.
    static std::deque<USkinBitmap> icons;
    static bool built = false;
    if (!built) {
        built = true;
        // Stopping at the first number without a name keeps each icon's position equal to its main
        // category number, which getIcon relies on. The bound stays below INT16_MAX so that ++main
        // can't overflow. The table is built once, so categories the index learns later get no
        // icon in this run.
        for (int16_t main = 0; main < INT16_MAX; ++main) {
            const char* shortName = VsPatchCategoryIndex::getCategoryName(VsPatchCategory{main, 0}, true);
            if (!shortName)
                break;
            icons.emplace_back((std::string("category.") + shortName).c_str());
        }
    }
    return icons;
}

} // namespace

// ---- ArchiveListNode ----

ArchiveListNode::ArchiveListNode(BrowserNode* parent, const char* group)
    : BrowserNode(parent, kName), cache(ArchiveInfoCache::instance()), settingsGroup(group ? group : "")
{
    setChildState(kChildrenUnlisted);
    if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
        fileSystem->mountAll();
    // Categories are shown when there is no pool or nothing was stored under this group.
    int32_t stored = 1;
    if (FDefaultPool* pool = getDefaultPool())
        pool->findInt(settingsGroup.text(), kSettingKey, stored);
    showCategories = stored != 0;
}

ArchiveListNode::ArchiveListNode(const ArchiveListNode& other)
    : BrowserNode(other), cache(other.cache), showCategories(other.showCategories), settingsGroup(other.settingsGroup)
{
    // The destructor gives back one reference per node. The other constructor gets its own from
    // instance(), so a copy has to add one here.
    if (cache)
        cache->addReference();
}

ArchiveListNode::~ArchiveListNode()
{
    if (cache)
        cache->removeReference();
    // An ArchiveRoot posts its removal to this node for later delivery; a message still waiting
    // must not reach a node that is gone.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // The choice is stored only here, not when the menu changes it.
    if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(settingsGroup.text(), kSettingKey, showCategories ? 1 : 0);
}

void ArchiveListNode::setArchiveScan(ArchiveScan scan)
{
    gArchiveScan = scan;
}

// Fills the list from one of two sources. The category view needs only the database; the plain
// view builds a root for each path in the cache, and building a root mounts its file, so listing
// can change what is mounted.
void ArchiveListNode::getSubNodes(CmContainer& list)
{
    if (showCategories) {
        std::vector<int32_t> codes;
        codes.reserve(256);
        if (AutoBrowseDB* database = AutoBrowseDB::getInstance())
            database->getArchiveCategories(codes);
        for (int32_t code : codes)
            appendNew(list, new ArchiveCategoryNode(this, code));
    } else if (cache) {
        CmLinkedList paths;
        paths.setOwnership(CmContainer::kShared);
        cache->collectPaths(paths);
        for (int32_t i = 0; i < paths.count(); ++i) {
            // The root gets a path of its own, separate from the one the list shares with the
            // cache.
            FPath* file = clonePath(static_cast<FPath*>(paths.at(i)));
            // Typed as a folder listing types it, so the page's kind switch applies.
            if (file)
                file->updateFileType(false);
            // A new root carries one reference: appendNew hands it to the list, and a root that
            // could not be mounted is released instead, which destroys it. A null file ends up
            // there too.
            auto* root = new ArchiveRoot(this, file);
            // Missing and broken archives stay out of this view.
            if (root->isMounted())
                appendNew(list, root);
            else
                root->removeReference();
        }
    }
    // Comes last in both views, so the list above holds what was known before the scan.
    if (gArchiveScan)
        gArchiveScan();
}

UBitmap* ArchiveListNode::getIcon()
{
    return namedSkinIcon("contentIcon");
}

void ArchiveListNode::appendContextMenu(UContextMenu* menu)
{
    if (!menu)
        return;
    menu->addItem(translateText(kLocateTitle), kLocate, this);
    if (UMenuItem* item = menu->addItem(translateText("Show Categories"), kShowCategories, this))
        item->setChecked(showCategories);
    menu->addItem(kSeparator, 0, this);
}

bool ArchiveListNode::appendInfoMenu(UContextMenu* menu)
{
    if (!menu)
        return false;
    menu->addItem(translateText(kAboutTitle), kAbout, this);
    menu->addItem(kSeparator, 0, this);
    return true;
}

// Returns 1 for a message dealt with and 0 for one that is not for this node. A menu command
// counts as dealt with even when its tag is unknown.
int32_t ArchiveListNode::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect")) {
        switch (message.getIntAttribute("Tag")) {
        case kLocate:
            if (locateArchives()) {
                refreshThroughRoot(this);
                refreshThroughRoot(this);
            }
            break;
        case kShowCategories:
            if (auto* item = cmCast<UMenuItem>(message.getObjectAttribute("MenuItem"))) {
                // The new value is the opposite of the item's check mark, which appendContextMenu
                // set from the current one. Listing again then takes the other branch of
                // getSubNodes.
                showCategories = !item->isChecked();
                refreshThroughRoot(this);
            }
            break;
        case kAbout:
            showAbout();
            break;
        default:
            break;
        }
        return 1;
    }
    if (message.isNamed(ArchiveRoot::kRemoveMessage)) {
        auto* root = cmCast<ArchiveRoot>(message.getObjectAttribute("ArchiveRoot"));
        FPath* path = root ? root->getPath() : nullptr;
        // Unmounting comes first, and a refusal leaves everything as it was. The path must then
        // leave the cache before the refresh, or the plain view would find it again, build a root
        // for it and so mount the archive anew. A root that was not mounted counts as unmounted
        // and is dropped from the cache as well.
        if (path && path->isTypeOf("FNPath") && root->unmount()) {
            if (cache)
                cache->removeByPath(path);
            refreshThroughRoot(this);
        }
        return 1;
    }
    return 0;
}

// True means that the user chose something, not that it could be mounted: the results of
// mountArchive are not looked at, and the caller refreshes either way.
bool ArchiveListNode::locateArchives()
{
    FNFileSystem* system = FNFileSystem::instance();
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    if (!system)
        return false;
    CmLinkedList types;
    types.add(const_cast<FFileType*>(&getContentFileType()));
    CmLinkedList chosen;
    chosen.setOwnership(CmContainer::kShared);
    const int32_t count =
        system->selectFilesToOpen(translateText(kLocateTitle), chosen, &types, 0, nullptr, nullptr, nullptr, nullptr);
    if (count <= 0)
        return false;
    // Mounting adds each description to the cache: it stays loaded meanwhile.
    ArchiveInfoCache* held = ArchiveInfoCache::instance();
    for (int32_t i = 0; fileSystem && i < chosen.count(); ++i) {
        FString name;
        fileSystem->mountArchive(static_cast<FPath*>(chosen.at(i)), name, false);
    }
    if (held)
        held->removeReference();
    return true;
}

void ArchiveListNode::showAbout()
{
    std::vector<ArchiveInfo*> infos;
    collectDescriptions(cache, infos);
    showArchiveInfoDialog(infos, translateText(kAboutTitle), 0, nullptr);
}

// ---- ArchiveCategoryNode ----

ArchiveCategoryNode::ArchiveCategoryNode(BrowserNode* parent, int32_t code) : BrowserNode(parent, ""), code(code)
{
    // The code packs the main category in the upper 16 bits and the sub-category in the lower 16:
    // 196610 is 3 * 65536 + 2, so category 3, sub-category 2. Code 0 is set apart below as having
    // no category, before any name is looked up.
    const VsPatchCategory category{int16_t(code >> 16), int16_t(code & 0xFFFF)};
    if (code == 0) {
        setName(translateText("(No category)"));
        return;
    }
    const char* main = VsPatchCategoryIndex::getCategoryName(category, false);
    const char* sub = VsPatchCategoryIndex::getSubCategoryName(category, false);
    FString text;
    // Both names are needed; if either is unknown the two numbers are shown instead.
    if (main && sub)
        text.printf("%s - %s", main, sub);
    else
        text.printf("? Unknown Category: %d,%d", int(category.category), int(category.subCategory));
    setName(text.text());
}

void ArchiveCategoryNode::getSubNodes(CmContainer& list)
{
    if (AutoBrowseDB* database = AutoBrowseDB::getInstance())
        database->getArchiveFilesInCategory(list, code, this);
}

UBitmap* ArchiveCategoryNode::getIcon()
{
    std::deque<USkinBitmap>& icons = categoryIcons();
    const int32_t main = code >> 16;
    // Codes outside the table, negative ones included, have no icon, and neither has a category
    // whose bitmap the skin lacks.
    if (main < 0 || main >= int32_t(icons.size()))
        return nullptr;
    USkinBitmap& icon = icons[size_t(main)];
    return icon.isValid() ? &icon : nullptr;
}

bool ArchiveCategoryNode::accept(BrowserNodeFilter* filter)
{
    // The plain page filter chooses no category.
    return acceptsCategory(-1, -1, filter);
}

// A negative category means that none was chosen, and the filter decides by whether it lets effect
// programs through. Otherwise the filter is ignored and the code is compared: category 3 with a
// negative sub-category accepts 196608 to 262143, and with sub-category 2 only 196610.
bool ArchiveCategoryNode::acceptsCategory(int32_t category, int32_t subCategory, const BrowserNodeFilter* filter) const
{
    if (category < 0) {
        const FileNode::FileTypeDesc* programs = FileNode::getFileKind(FileNode::kEffectProgram);
        return filter && programs && filter->hasFileType(*programs->fileType);
    }
    // In 64 bits, since a category of 32768 or more times 65536 would overflow an int32_t.
    const int64_t low = int64_t(category) * 65536;
    if (subCategory >= 0)
        return code == low + subCategory;
    return code >= low && code <= low + 65535;
}

// ---- ArchiveFolder ----

ArchiveFolder::ArchiveFolder(BrowserNode* parent, FPath* path) : FolderNode(parent, path) {}

ArchiveFolder* ArchiveFolder::archiveParent() const
{
    return cmCast<ArchiveFolder>(getParent());
}

// Climbs from folder to folder until ArchiveRoot's override answers from its mount name. Null when
// the chain ends without a root. The caller owns a reference to the result and must release it.
FResourceArchive* ArchiveFolder::getArchive()
{
    ArchiveFolder* up = archiveParent();
    return up ? up->getArchive() : nullptr;
}

void ArchiveFolder::getArchivePath(FPath& out)
{
    if (path)
        out.assign(*path);
}

FString ArchiveFolder::getMountName()
{
    ArchiveFolder* up = archiveParent();
    return up ? up->getMountName() : FString();
}

int32_t ArchiveFolder::notify(FMessage& message)
{
    // Nothing of a folder on disk applies inside an archive.
    return BrowserNode::notify(message);
}

// Lists one level of the archive. Folders go into the list as they are met, while files wait in a
// list of their own until the iterator is done.
void ArchiveFolder::getSubNodes(CmContainer& list)
{
    FResourceArchive* archive = getArchive();
    if (!archive)
        return;
    FPath folder;
    folder.setKind(kPathFolder);
    getArchivePath(folder);
    std::unique_ptr<FFileIterator> entries(archive->createIterator(&folder, 1));
    const FString mount = getMountName();
    CmLinkedList files;
    files.setOwnership(CmContainer::kOwned);
    while (FPath* entry = entries ? entries->next() : nullptr) {
        if (entry->isFolder()) {
            // The entry stays with the iterator, so the new node is given a copy.
            if (FPath* copy = clonePath(entry))
                appendNew(list, new ArchiveFolder(this, copy));
            continue;
        }
        FString inner;
        entry->getFullPath(inner);
        const char* text = inner.text();
        // The URL wants a path relative to the mount: "/Pads/Soft" becomes "Pads/Soft".
        while (*text == '/')
            ++text;
        FUrl* url = AutoBrowseController::makeArchiveUrl(text, mount.text());
        if (!url)
            continue;
        url->setKind(kPathFile);
        // A file for which createNode gives no node is left out. The URL is released only after
        // the call that reads it.
        if (BrowserNode* node = FileNode::createNode(this, *url))
            files.add(node);
        url->removeReference();
    }
    // Folders before files, whatever order the archive keeps.
    for (int32_t i = 0; i < files.count(); ++i) {
        CmObject* node = files.at(i);
        // The files list owns its nodes and releases them when this method returns; the extra
        // reference is the one that appendNew passes on.
        node->addReference();
        appendNew(list, static_cast<BrowserNode*>(node));
    }
    archive->removeReference();
}

// ---- ArchiveRoot ----

ArchiveRoot::ArchiveRoot(BrowserNode* parent, FPath* path)
    : ArchiveFolder(parent, path), cache(ArchiveInfoCache::instance())
{
    // Only a file on disk is mounted; another kind of path leaves the mount name empty, and the
    // node then counts as broken.
    if (path && path->isTypeOf("FNPath"))
        mount();
    // Has to follow mount(), since the name depends on whether the archive is mounted.
    applyName();
    if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
        fileSystem->addListener(this);
}

ArchiveRoot::ArchiveRoot(const ArchiveRoot& other)
    : ArchiveFolder(other), IImportItem(), IProgramItem(), cache(other.cache), mountName(other.mountName),
      archiveIcon(other.archiveIcon), iconLooked(other.iconLooked)
{
    // The copy shares the cache and the icon, with a reference to each, and takes over the mount
    // name without mounting again. Listening is not inherited by copying, so it registers itself.
    if (cache)
        cache->addReference();
    if (archiveIcon)
        archiveIcon->addReference();
    if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
        fileSystem->addListener(this);
}

ArchiveRoot::~ArchiveRoot()
{
    // Stops listening before anything is released, so no change message reaches a node half taken
    // down. The archive stays mounted: destroying a root, as a refresh does, is not an unmount.
    if (FVstFileSystem* fileSystem = FVstFileSystem::instance())
        fileSystem->removeListener(this);
    if (cache)
        cache->removeReference();
    if (archiveIcon)
        archiveIcon->removeReference();
}

tresult ArchiveRoot::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

bool ArchiveRoot::mount()
{
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    if (!fileSystem || !path || !path->isTypeOf("FNPath"))
        return false;
    // While busy is set, notify ignores the file system's change messages. Without it, a change
    // announced during the call would rename and refresh this node in the middle of its own
    // mounting.
    busy = true;
    const bool mounted = fileSystem->mountArchive(path, mountName, false);
    busy = false;
    return mounted;
}

// Asks the file system each time, because a mount name that is set doesn't prove that the archive
// is still mounted. The entry found is counted and is released at once.
bool ArchiveRoot::isMounted() const
{
    if (mountName.isEmpty())
        return false;
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    ArchiveEntry* entry = fileSystem ? fileSystem->findEntry(mountName.text()) : nullptr;
    if (!entry)
        return false;
    entry->removeReference();
    return true;
}

// True when the archive is no longer mounted, also when it wasn't to begin with. On failure the
// mount name is kept, so the node goes on working.
bool ArchiveRoot::unmount()
{
    if (!isMounted()) {
        mountName.assign("");
        return true;
    }
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    busy = true;
    const bool done = fileSystem->buildArchive(mountName.text(), true, true);
    busy = false;
    if (done) {
        // Needs the mount name, which is therefore cleared afterwards.
        removeArchiveFromMediaDatabase(mountName.text());
        mountName.assign("");
    }
    return done;
}

// The description is borrowed from the cache, so callers don't release it. Null without a cache, a
// path or an entry for that path.
ArchiveInfo* ArchiveRoot::findInfo() const
{
    return cache && path ? cache->find(path) : nullptr;
}

bool ArchiveRoot::listsCategory(int16_t category, int16_t subCategory) const
{
    ArchiveInfo* info = findInfo();
    // An archive without a description can't be ruled out, so it counts as having the category.
    return !info || info->hasCategory(VsPatchCategory{category, subCategory});
}

bool ArchiveRoot::isUnderList() const
{
    return cmCast<ArchiveListNode>(getParent()) != nullptr;
}

void ArchiveRoot::applyName()
{
    FString text;
    if (ArchiveInfo* info = findInfo())
        text = info->getFriendlyName();
    if (isMounted()) {
        if (text.isEmpty())
            text.printf("%s://%s", "archive", mountName.text());
    } else {
        if (text.isEmpty())
            text = path ? path->getName() : FString("???");
        // Without its bitmap a broken archive is marked in its name.
        if (!brokenIconAvailable())
            text.append(" (!)");
    }
    setName(text.text());
}

void ArchiveRoot::refreshInTree()
{
    refreshThroughRoot(this);
}

FResourceArchive* ArchiveRoot::getArchive()
{
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    return fileSystem && !mountName.isEmpty() ? fileSystem->findArchive(mountName.text()) : nullptr;
}

void ArchiveRoot::getArchivePath(FPath& out)
{
    // An empty folder path stands for the top of the archive, where the inherited version would
    // give the path on disk.
    out.assign(FPath());
    out.setKind(kPathFolder);
}

// The same root lists in two ways: elsewhere in the tree it reads the archive's own folders, but
// directly under an ArchiveListNode it asks the media database.
void ArchiveRoot::getSubNodes(CmContainer& list)
{
    if (!isUnderList()) {
        ArchiveFolder::getSubNodes(list);
        return;
    }
    // The content view shows what the media scan recorded.
    if (mountName.isEmpty())
        return;
    FUrl url("archive", mountName.text(), "");
    url.setKind(kPathFolder);
    AutoBrowseNode::listFromDatabase(this, &url, list);
}

UBitmap* ArchiveRoot::getIcon()
{
    if (!isMounted())
        if (UBitmap* broken = namedSkinIcon("icon.kvb.broken"))
            return broken;
    // Set before the search, so an archive without a bitmap is looked up once and not at each
    // drawing. The bitmap made here is kept until the destructor releases it.
    if (!iconLooked) {
        iconLooked = true;
        if (ArchiveInfo* info = findInfo())
            archiveIcon = createArchiveBitmap(*info, ArchiveInfo::kIconName);
    }
    return archiveIcon ? archiveIcon : namedSkinIcon("icon.kvb");
}

const char* ArchiveRoot::getTypeName() const
{
    return getContentFileType().getDescription().text();
}

bool ArchiveRoot::getInfoText(FString& text)
{
    ArchiveInfo* info = findInfo();
    if (!info || !info->isValid())
        return FileNodeOps::getInfoText(path, text);
    FString maker;
    info->getAttribute(maker, "Manufacturer");
    text.printf(translateText("Name: %s (%s) Man.: %s"), info->getFriendlyName().text(), info->getShortName().text(),
                maker.text());
    return true;
}

void ArchiveRoot::appendContextMenu(UContextMenu* menu)
{
    if (!menu)
        return;
    if (isUnderList()) {
        UMenuItem* item = menu->addItem(translateText("Remove from Tessel Content"), kRemove, this);
        // Only a mounted archive is asked about open files; a broken one can be removed at any
        // time.
        FVstFileSystem* fileSystem = FVstFileSystem::instance();
        // An archive whose files are open now cannot be unmounted.
        const bool refused = isMounted() && fileSystem && !fileSystem->isIdle(mountName.text());
        if (item)
            item->setEnabled(!refused);
    }
    menu->addItem(kSeparator, 0, this);
}

bool ArchiveRoot::appendInfoMenu(UContextMenu* menu)
{
    ArchiveInfo* info = findInfo();
    if (!menu || !info || !info->isValid())
        return false;
    FString title;
    title.printf(translateText("About %s"), info->getFriendlyName().text());
    menu->addItem(title.text(), kAbout, this);
    menu->addItem(kSeparator, 0, this);
    return true;
}

int32_t ArchiveRoot::notify(FMessage& message)
{
    if (message.isNamed("MenuSelect")) {
        const int64_t tag = message.getIntAttribute("Tag");
        if (tag == kAbout) {
            ArchiveInfo* info = findInfo();
            if (info && info->isValid()) {
                std::vector<ArchiveInfo*> infos;
                collectDescriptions(cache, infos);
                showArchiveInfoDialog(infos, translateText(kAboutTitle), 0, info);
            }
        } else if (tag == kRemove) {
            FMessenger* messenger = FMessenger::getInstance();
            // Only under an ArchiveListNode is the parent the one that understands kRemoveMessage.
            if (isUnderList() && messenger) {
                // Delivered later, so the root leaves the tree after its own
                // command; the message keeps the root alive until then.
                auto* remove = new FMessage(kRemoveMessage);
                addReference();
                remove->setObjectAttribute("ArchiveRoot", this, true);
                messenger->postMessage(getParent(), remove);
            }
        }
        return 1;
    }
    if (message.isNamed(FVstFileSystem::kChangedMessage)) {
        if (busy)
            return 1;
        // The message goes to all listening roots; token names the mount it concerns, and only the
        // root with that mount name reacts. The name is set first so that the refresh shows it.
        const char* token = message.getStringAttribute("token");
        if (token && *token && mountName.compare(token) == 0) {
            applyName();
            refreshInTree();
        }
        return 1;
    }
    return 0;
}

// Puts the bank file inside the archive in this root's place and lets that file's node do the
// import. The other items are passed to next before anything can fail, so an archive without a
// bank, which returns false, doesn't hold them up.
bool ArchiveRoot::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    for (int32_t i = 0; i < remaining.count(); ++i)
        if (remaining.at(i) != static_cast<CmObject*>(this))
            next.add(remaining.at(i));
    FResourceArchive* archive = getArchive();
    if (!archive)
        return false;
    FPath bank(kBankFile, kPathFile);
    const bool hasBank = archive->exists(&bank);
    archive->removeReference();
    if (!hasBank)
        return false;
    FUrl* url = AutoBrowseController::makeArchiveUrl(kBankFile, mountName.text());
    if (!url)
        return false;
    url->setKind(kPathFile);
    BrowserNode* node = FileNode::createNode(this, *url);
    url->removeReference();
    if (!node)
        return true;
    IImportItem* item = nullptr;
    if (node->queryInterface(kIImportItemIID, reinterpret_cast<void**>(&item)) == kResultOk && item) {
        // Holds just the bank's node, so the nested call has no other items to pass on to next a
        // second time.
        CmLinkedList only;
        only.add(node);
        item->importTo(only, next, options);
        item->release();
    }
    node->removeReference();
    return true;
}

// ---- the file kind ----

namespace {

BrowserNode* makeArchiveRoot(BrowserNode* parent, FPath* path)
{
    return new ArchiveRoot(parent, path);
}

} // namespace

bool registerArchiveFileKind()
{
    return FileNode::setFileKindFactory(FileNode::kContentFile, &makeArchiveRoot, nullptr);
}

namespace {
// Registers the factory through a static object, after which FileNode makes an ArchiveRoot for
// files of the content kind.
FInitializer gArchiveNodeHook(&registerArchiveFileKind, "ArchiveNode");
} // namespace
