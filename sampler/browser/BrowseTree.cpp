/*
 * Lists the top level of a browser page and carries the page's state across the time it is not
 * shown. On leaving, capture reads focus and scroll positions from the views and keepEntries holds
 * on to the root's children. On return, restoreItems has to run before restoreView, because the
 * latter looks its entry up in the tree by path. In between, volumeChanged edits the kept entries,
 * and save and restore pass the paths, scroll positions and sort flag through a settings group.
 * Path writing and lookup share one escaping rule and must change together.
 */
#include "sampler/browser/BrowseTree.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FDefaults.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FNFileSystem.h"
#include "sampler/browser/ArchiveNodes.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/FolderNode.h"

namespace {

// Volumes a page lists: RAM disks hold nothing to import, and mounted
// archives already show below the content-archive list node.
constexpr int32_t kListedDrives = kDriveAll & ~(kDriveRamDisk | kDriveArchive);

// A stored path deeper than any tree we build is not followed.
constexpr int32_t kMaxPathDepth = GTreeEntry::kMaxStoredDepth;

std::string escapedTitle(const char* title)
{
    // Each separator inside a title is doubled: the title A\B becomes A\\B, which keeps it apart
    // from an entry B below A.
    std::string out;
    for (const char* p = title; *p; ++p) {
        out += *p;
        if (*p == BrowseTree::kSeparator)
            out += BrowseTree::kSeparator;
    }
    return out;
}

// Whether the text at `rest` begins with the title written as it is now
// (escaped) or as it was written before (plain); each length that fits.
void titleLengths(const char* title, const char* rest, int32_t lengths[2], int32_t& count)
{
    count = 0;
    // There are two forms and each adds at most one length, which is why the callers' array of two
    // is enough.
    const std::string forms[2] = {escapedTitle(title), title};
    for (const std::string& form : forms) {
        if (form.empty() || std::strncmp(rest, form.c_str(), form.size()) != 0)
            continue;
        // The title must end where the text ends or a separator follows, otherwise the title Dr
        // would match the start of Drums.
        const char next = rest[form.size()];
        if (next != 0 && next != BrowseTree::kSeparator)
            continue;
        if (count == 1 && lengths[0] == int32_t(form.size()))
            continue;
        lengths[count++] = int32_t(form.size());
    }
}

// The entry under `entry` (itself included) that the rest of the path names.
// Titles that end or begin with a backslash make a path ambiguous, so every
// reading that the tree holds is tried.
GTreeEntry* matchPath(GTree* tree, GTreeEntry* entry, const char* rest, int32_t depth)
{
    const char* title = tree->getEntryTitle(entry);
    if (!title || depth > kMaxPathDepth)
        return nullptr;
    int32_t lengths[2];
    int32_t count = 0;
    titleLengths(title, rest, lengths, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* after = rest + lengths[i];
        // Nothing left after this title means that the path ends here, so this entry is the one
        // named.
        if (*after == 0)
            return entry;
        // Children are built only once a title on the path has matched, so the search does not
        // open unrelated branches. The step to after + 1 skips the separator, and a reading that
        // leads nowhere falls through to the next one.
        tree->buildChildren(entry);
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
            if (GTreeEntry* found = matchPath(tree, child, after + 1, depth + 1))
                return found;
    }
    return nullptr;
}

// The position a scroll value stands for, in the view's scroll units.
int32_t toScrollUnits(UScrollView* view, bool vertical, int32_t pixels)
{
    // The division drops the remainder: 130 pixels at a unit of 20 give position 6. A unit of zero
    // or less passes the pixels on unchanged.
    const int32_t unit = view->getScrollUnit(vertical);
    return unit > 0 ? pixels / unit : pixels;
}

// Through the value's face, as the view's own scrolling does: a plain set
// of the value leaves the client where it is.
void scrollTo(UScrollView* view, int32_t h, int32_t v)
{
    for (const bool vertical : {false, true})
        if (UValue* value = view->getScrollValue(vertical))
            value->getIValue2()->setValue(toScrollUnits(view, vertical, vertical ? v : h));
}

BrowserNode* nodeOf(CmObject* item)
{
    auto* entry = cmCast<GTreeEntry>(item);
    return entry ? cmCast<BrowserNode>(entry->getDataObject()) : nullptr;
}

// Forgets what a kept drive entry listed, so that it lists the volume anew
// when its page is shown again.
void refreshKeptEntry(GTreeEntry* entry)
{
    // The entry object itself stays, so its place among the kept entries is not lost. Flag,
    // children and row counts are reset together, as any of them left alone would still describe
    // the old listing; the node holds a child state of its own, which is reset as well.
    entry->setExpandedFlag(false);
    entry->setChildrenBuilt(false);
    entry->releaseChildren();
    entry->resetRowCounts();
    if (BrowserNode* node = nodeOf(entry))
        node->setChildState(kChildrenUnlisted);
}

} // namespace

BrowseTree::BrowseTree(int32_t index, const char* ownerName, const char* path) : browsePath(path ? path : ""), index(index)
{
    // The kept entries are shared with the tree they stood in, whereas the root nodes belong to
    // this list, which takes over the reference handed to addRootNode.
    openItems.setOwnership(CmContainer::kShared);
    rootNodes.setOwnership(CmContainer::kOwned);
    // With the owner "Import" and index 3 the group is called "Import 3"; save and restore both
    // find it by this name.
    settingsName.printf("%s %d", ownerName ? ownerName : "", int(index));
}

BrowseTree::BrowseTree(const BrowseTree& other)
    : CmObject(other), browsePath(other.browsePath), folderEntry(other.folderEntry), treeScrollH(other.treeScrollH),
      treeScrollV(other.treeScrollV), folderScrollH(other.folderScrollH), folderScrollV(other.folderScrollV),
      listDrives(other.listDrives), showArchives(other.showArchives), opened(other.opened), sorted(other.sorted),
      title(other.title), index(other.index), settingsName(other.settingsName)
{
    openItems.setOwnership(CmContainer::kShared);
    rootNodes.setOwnership(CmContainer::kOwned);
    openItems.copyFrom(other.openItems);
    rootNodes.copyFrom(other.rootNodes);
}

BrowseTree::~BrowseTree() = default;

void BrowseTree::addRootNode(BrowserNode* node)
{
    // The caller's reference has been handed over either way, so it is dropped when the list does
    // not take the node.
    if (node && !rootNodes.add(node))
        node->removeReference();
}

void BrowseTree::listRootNodes(CmContainer& list, BrowserNode* parent)
{
    // From here on volumeChanged pays attention to this page; before the first listing there are
    // no kept entries to correct.
    opened = true;
    // Nodes given to the page win over both other sources, since those need an empty node list.
    // Drives come before the database, and listing drives is on by default, so a database page
    // must switch it off.
    if (listDrives && rootNodes.count() == 0) {
        // The local list drops its references to the volumes at the end of this block, so each
        // drive node needs one of its own.
        CmLinkedList drives;
        drives.setOwnership(CmContainer::kOwned);
        if (FNFileSystem* system = FNFileSystem::instance())
            system->collectDrives(drives, kListedDrives);
        for (int32_t i = 0; i < drives.count(); ++i) {
            auto* volume = static_cast<FPath*>(drives.at(i));
            volume->addReference(); // the node takes it over
            BrowserNode::appendNew(list, new DriveNode(parent, volume));
        }
    } else if (fromDatabase && rootNodes.count() == 0) {
        // Listed again (a resort, a Refresh), the page keeps the folders the database holds.
        AutoBrowseNode::listFromDatabase(parent, nullptr, list);
    } else {
        for (int32_t i = 0; i < rootNodes.count(); ++i) {
            auto* node = static_cast<BrowserNode*>(rootNodes.at(i));
            node->addReference(); // the list's, as for a node made for it
            BrowserNode::appendNew(list, node);
        }
    }
    if (showArchives)
        BrowserNode::appendNew(list, new ArchiveListNode(parent, settingsName.text()));
}

void BrowseTree::keepEntries(GTreeEntry* rootEntry, GTreeViewer*, GFolderViewer*)
{
    // Emptied before the checks, so a missing root entry leaves nothing kept rather than the
    // entries of an earlier visit.
    openItems.removeAll();
    if (!rootEntry || !rootEntry->getChildren())
        return;
    for (GTreeEntry* child = rootEntry->getFirstChild(); child; child = child->getNextSibling())
        openItems.add(child);
}

void BrowseTree::capture(GTree* tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer)
{
    if (treeViewer) {
        if (!tree)
            tree = treeViewer->getTree();
        FString path;
        // The path is built in a local string and taken over only on success, so a failed lookup
        // keeps the earlier browse path.
        if (GTreeEntry* focused = treeViewer->getCurrentEntry(); focused && getEntryPath(tree, focused, path))
            browsePath = path;
        // The view's left and top edges move to negative values as it scrolls: a left of -120 is
        // stored as 120. The values are pixels and become scroll units only in scrollTo.
        treeScrollH = -treeViewer->getSize().left;
        treeScrollV = -treeViewer->getSize().top;
    }
    if (folderViewer) {
        GTreeEntry* focused = folderViewer->getCurrentEntry();
        GTree* folderTree = folderViewer->getTree();
        const char* text = focused && folderTree ? folderTree->getEntryTitle(focused) : nullptr;
        // Unlike the browse path, this is emptied when no entry is focused.
        folderEntry = text ? text : "";
        folderScrollH = -folderViewer->getSize().left;
        folderScrollV = -folderViewer->getSize().top;
    }
}

void BrowseTree::restoreItems(GTreeEntry* rootEntry)
{
    if (!rootEntry)
        return;
    GTree* tree = rootEntry->getTree();
    // The kept list retains its own references, so it still names these entries after they are
    // back in the tree.
    for (int32_t i = 0; i < openItems.count(); ++i) {
        auto* item = static_cast<GTreeEntry*>(openItems.at(i));
        // The root's child list takes over the reference added here.
        item->addReference();
        // The count is read anew in each round because it grows with every insertion. With two
        // children already there, the kept entries go to positions 2, 3 and so on, in their old
        // order.
        const int32_t last = rootEntry->getChildren() ? rootEntry->getChildren()->count() : 0;
        bool placed = tree ? tree->insertExistingEntry(rootEntry, item, last) : rootEntry->insertChild(nullptr, item, last);
        // A refused entry leaves the added reference without a taker, so it is given back.
        if (!placed)
            item->removeReference();
    }
}

void BrowseTree::restoreView(GTreeViewer* treeViewer, GTreeView* treeView, GFolderView* folderView)
{
    GTree* tree = treeViewer ? treeViewer->getTree() : nullptr;
    // An empty or unknown path yields no entry, and both views then stay as they are.
    GTreeEntry* entry = tree ? findEntry(tree, browsePath.text()) : nullptr;
    if (!entry || !treeView)
        return;
    {
        // Scrolling comes last so that the stored position overrides wherever selecting and
        // showing the entry moved the view. The hold ends with this block, before the folder view
        // is touched.
        UWindowDrawHold hold(treeView);
        treeViewer->setCurrentEntry(entry, false, true);
        treeViewer->showEntry(entry, false);
        scrollTo(treeView, treeScrollH, treeScrollV);
    }
    GFolderViewer* folderViewer = folderView ? folderView->getFolderViewer() : nullptr;
    if (!folderViewer || !entry->hasChildEntries())
        return;
    // The folder view's entry is sought among the children of the selected tree entry by exact
    // title; the first match is taken.
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
        const char* text = tree->getEntryTitle(child);
        if (!text || folderEntry.compare(text, kCompareExact) != 0)
            continue;
        UWindowDrawHold hold(folderView);
        folderViewer->setCurrentEntry(child, false, true);
        scrollTo(folderView, folderScrollH, folderScrollV);
        break;
    }
}

void BrowseTree::volumeChanged(const char* messageName, FPath* volumePath, BrowserController* controller)
{
    if (!listDrives || !opened || !messageName)
        return;
    // Messages other than mount and unmount are ignored.
    const bool mount = std::strcmp(messageName, "VolMount") == 0;
    if (!mount && std::strcmp(messageName, "VolUnmount") != 0)
        return;
    if (volumePath) {
        // At most one kept entry is handled. Returning right after removeAt also means the index
        // is not used once the later items have moved up.
        for (int32_t i = 0; i < openItems.count(); ++i) {
            BrowserNode* node = nodeOf(openItems.at(i));
            FPath* path = node ? node->getPath() : nullptr;
            if (!path || !path->isEqual(volumePath))
                continue;
            // A remounted volume keeps its entry; only a gone one loses it.
            if (mount)
                refreshKeptEntry(static_cast<GTreeEntry*>(openItems.at(i)));
            else
                openItems.removeAt(i);
            return;
        }
    }
    // Only a mounted volume that no kept entry names gets this far with work to do: it needs a new
    // entry, and an unmount has nothing left to remove.
    if (!mount || !volumePath || !controller)
        return;
    GTree* tree = controller->getTree();
    GTreeEntry* rootEntry = tree ? tree->getRoot() : nullptr;
    // The entry must hold its node: the browser's tree owns them.
    if (!rootEntry || !(tree->ownsObjects() || tree->sharesObjects()))
        return;
    auto* volume = new FNPath(volumePath->getFullPathText().text(), kPathFolder);
    auto* node = new DriveNode(controller->getRootNode(), volume);
    auto* entry = new (std::nothrow) GTreeEntry(tree, nullptr, rootEntry, node);
    // An owning entry takes over the node's first reference, a sharing one adds its own.
    if (!entry || tree->sharesObjects())
        node->removeReference();
    if (!entry)
        return;
    // The entry is not inserted into the tree here; it waits in the kept list until restoreItems
    // places it.
    entry->setId(tree->nextId());
    openItems.add(entry);
    // The shared list holds its own reference, so the one from creation is dropped.
    entry->removeReference();
}

void BrowseTree::clear()
{
    // The folder entry, scroll positions, sort flag and title keep their values.
    openItems.removeAll();
    rootNodes.removeAll();
    browsePath = "";
    listDrives = false;
    showArchives = false;
    opened = false;
}

bool BrowseTree::save()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(settingsName.text()) : nullptr;
    if (!group)
        return false;
    group->setString("browsePath", browsePath.text());
    group->setString("folderEntry", folderEntry.text());
    group->setInt("treeScrollH", treeScrollH);
    group->setInt("treeScrollV", treeScrollV);
    group->setInt("folderScrollH", folderScrollH);
    group->setInt("folderScrollV", folderScrollV);
    group->setInt("isSorted", sorted ? 1 : 0);
    return true;
}

bool BrowseTree::restore()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(settingsName.text()) : nullptr;
    if (!group)
        return false;
    // Missing strings become empty text, so a value from before the call does not survive a
    // restore.
    const char* path = group->getString("browsePath");
    browsePath = path ? path : "";
    const char* entry = group->getString("folderEntry");
    folderEntry = entry ? entry : "";
    treeScrollH = group->getInt("treeScrollH");
    treeScrollV = group->getInt("treeScrollV");
    folderScrollH = group->getInt("folderScrollH");
    folderScrollV = group->getInt("folderScrollV");
    // Starts at 1 so that a group without the value means sorted.
    int32_t sortedValue = 1;
    group->findInt("isSorted", sortedValue);
    sorted = sortedValue > 0;
    // The answer is the sort flag, so false can mean an unsorted page as well as a missing group;
    // in the latter case the fields were left alone.
    return sorted;
}

bool BrowseTree::getEntryPath(GTree* tree, GTreeEntry* entry, FString& path)
{
    if (!tree || !entry)
        return false;
    std::string text;
    // Walks from the entry up to the topmost parent and puts each title in front, the root's
    // included: Samples below C: below a root Browser gives Browser\C:\Samples. One entry without
    // a title fails the whole path, and the output stays untouched.
    for (GTreeEntry* e = entry; e; e = e->getParentEntry()) {
        const char* title = tree->getEntryTitle(e);
        if (!title)
            return false;
        text = e == entry ? escapedTitle(title) : escapedTitle(title) + kSeparator + text;
    }
    path = text.c_str();
    return true;
}

GTreeEntry* BrowseTree::findEntry(GTree* tree, const char* path)
{
    if (!tree || !path || !*path || !tree->getRoot())
        return nullptr;
    // Matching starts at the root entry itself, so the first title in the path must be the root's,
    // just as getEntryPath writes it.
    return matchPath(tree, tree->getRoot(), path, 0);
}
