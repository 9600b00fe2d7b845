/*
 * Feeds a tree of BrowserNode objects to a tree viewer and a folder viewer, and carries what the
 * user does to the rows back to the nodes. The constructor builds the tree and installs itself as
 * its informer; from then on children come in through getChildObjects, both for a first listing
 * and when a changed name filter merges new rows into old ones. Ownership runs on reference
 * counts: a listed node arrives with its creator's reference, which passes to an entry or is
 * released. Paints and progress texts can run other code midway, so nodes, entries and the drop
 * target are held or checked again afterwards. Order matters for drops, where canDrop remembers
 * the target that the drop uses, and for rebuilds, where the saves come before the restores.
 */
#include "sampler/browser/BrowserInformer.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "platform/Volumes.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/BrowserBitmaps.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/FileNodeBase.h"
#include "sampler/browser/UDialogHook.h"

namespace {

// Lists from the viewers may hold tree entries or bare nodes. An entry is replaced by its data
// object first, so both forms end at the same node; an object that is neither gives null.
BrowserNode* nodeOfObject(CmObject* object)
{
    if (auto* entry = cmCast<GTreeEntry>(object))
        object = entry->getDataObject();
    return cmCast<BrowserNode>(object);
}

UBitmap* folderIcon()
{
    return BrowserBitmaps::icon("folderIcon");
}

// The platform's case fold, whatever locale the host set.
bool containsNoCase(const FString& text, const FString& part)
{
    // A match at the very start has position 0, so the test is for not negative rather than for
    // non-zero.
    return text.find(part.text(), -1, kCompareNoCase) >= 0;
}

} // namespace

BrowserNode* BrowserInformer::nodeOfEntry(const GTreeEntry* entry)
{
    return entry ? cmCast<BrowserNode>(entry->getDataObject()) : nullptr;
}

BrowserInformer::BrowserInformer(BrowserNode* root, BrowserController* controller)
    : GTreeInformer(nullptr, 0), rootNode(root), controller(controller)
{
    if (root)
        root->addReference(); // the tree owns its root's object
    auto* made = new GTree(nullptr, root, kTreeOwnsObjects | kTreeSorted);
    made->setInformer(this);
    tree = made; // the informer keeps the creator's reference
    // The plain font goes in first: applySkinColors replaces it only when the scheme names a
    // browser text colour, so without a scheme or that name this one stays.
    style.setFont(getDefaultFont());
    applySkinColors();
    if (UBitmap* icon = folderIcon())
        style.setIcons(icon, icon);
}

// The remembered drop node is left out on purpose of the counting: it stands for one reference,
// and a copied pointer would be released once by each informer. The copy also starts with no
// listing under way and its change count at 0.
BrowserInformer::BrowserInformer(const BrowserInformer& other)
    : GTreeInformer(other), rootNode(other.rootNode), controller(other.controller), nameFilter(other.nameFilter),
      nameFilterOn(other.nameFilterOn)
{
}

BrowserInformer::~BrowserInformer()
{
    // Gives back the reference held since the last canDrop, if no drop has used it up.
    setDropNode(nullptr);
    // The tree can outlive this object, so its pointer back is cleared, but not if another
    // informer has been set meanwhile.
    if (tree && tree->getInformer() == this)
        tree->setInformer(nullptr);
}

// Works on whichever informer is passed in. A colour the scheme does not name leaves the style's
// present value alone, so a partial scheme changes just what it lists.
void BrowserInformer::applySkinColors(GTreeInformer& informer)
{
    UScheme* scheme = UScheme::getCurrent();
    if (!scheme)
        return;
    GTreeInformerStyle& style = informer.getStyle();
    UColor color;
    if (scheme->findNamedColor("browserText", color)) {
        UFont font(informer.getDefaultFont());
        font.setColor(color);
        style.setFont(font);
    }
    // Ties a scheme colour name to the style member it fills, so one loop serves the whole table
    // and a further colour needs one more row.
    struct Slot
    {
        const char* name;
        UColor GTreeInformerStyle::*slot;
    };
    static const Slot slots[] = {
        {"browserColumnline", &GTreeInformerStyle::columnLineColor},
        {"browserExpansionbox", &GTreeInformerStyle::expansionBoxColor},
        {"browserFocus", &GTreeInformerStyle::focusColor},
        {"browserSelectback", &GTreeInformerStyle::selectBackColor},
        {"browserSelect", &GTreeInformerStyle::selectTextColor},
        {"browserDrag", &GTreeInformerStyle::dragColor},
        {"browserLine", &GTreeInformerStyle::lineColor},
        {"browserLinehigh", &GTreeInformerStyle::lineHighColor},
    };
    for (const Slot& s : slots)
        if (scheme->findNamedColor(s.name, color))
            style.*s.slot = color;
}

const char* BrowserInformer::getTitle(CmObject* object)
{
    BrowserNode* node = cmCast<BrowserNode>(object);
    return node ? node->getName().text() : "";
}

// Tries the node's own bitmap, then the shared folder icon for an expandable node, and last the
// base class. The open flag matters to the base class alone: a node with a bitmap looks the same
// open or closed.
int32_t BrowserInformer::getIcon(CmObject* object, bool open, UBitmap*& bitmap)
{
    if (BrowserNode* node = cmCast<BrowserNode>(object)) {
        bitmap = node->getIcon();
        if (!bitmap && node->isExpandable())
            bitmap = folderIcon();
        if (bitmap)
            return 1;
    }
    return GTreeInformer::getIcon(object, open, bitmap);
}

bool BrowserInformer::mayHaveChildren(CmObject* object, GTreeEntry*)
{
    BrowserNode* node = cmCast<BrowserNode>(object);
    return node && node->isExpandable();
}

// An entry without a node is hidden. With no controller, or a controller without a node filter,
// each entry that has a node shows.
bool BrowserInformer::isEntryVisible(GTreeEntry* entry)
{
    BrowserNode* node = nodeOfEntry(entry);
    if (!node)
        return false;
    BrowserNodeFilter* filter = controller ? controller->getNodeFilter() : nullptr;
    return !filter || node->accept(filter);
}

// Lists one node's children into the list. False means that this node is already being listed
// further up the call stack and the list was left untouched; an object that is no node gives true
// with nothing added.
bool BrowserInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t&)
{
    BrowserNode* node = cmCast<BrowserNode>(object);
    if (!node)
        return true;
    if (std::find(listing.begin(), listing.end(), node) != listing.end())
        return false; // listed further out; the outer listing fills the entry
    // Marked and referenced before getSubNodes, since the paints dispatched below can come back
    // here for the same node or drop the last other reference to it.
    listing.push_back(node);
    node->addReference();

    // The list holds no references: each node keeps its creator's, which
    // the tree's entry takes over.
    CmLinkedList found;
    found.setOwnership(CmContainer::kNotOwned);
    node->getSubNodes(found);
    for (int32_t i = 0; i < found.count(); ++i) {
        auto* child = cmCast<BrowserNode>(found.at(i));
        if (!child)
            continue;
        // The node's own name is tried first, the database question only when that fails. With the
        // filter "kick", "Kick 01" passes by name, while a scanned folder "Drums" passes only if
        // something below it leads to a match.
        if (nameFilterOn && !containsNoCase(child->getName(), nameFilter) && !leadsToName(child)) {
            // Neither list owns a rejected child, so the creator's reference has to be released
            // here or the node would never be freed.
            child->removeReference();
            continue;
        }
        list.add(child);
    }
    // Counts what passed the name filter, so an expandable folder whose children were all filtered
    // out is marked empty as well.
    if (list.count() == 0)
        node->setChildState(node->isExpandable() ? kChildrenEmpty : kChildrenLeaf);

    // Large folders: the tree repaints while they list.
    GTreeViewer* viewer = controller ? controller->getTreeViewer() : nullptr;
    if (viewer && viewer->isVisible())
        if (UController* gui = UController::getInstance())
            gui->dispatchPaintMessages();

    // Looked up anew instead of keeping an iterator: listings nested inside this one may have
    // grown the vector and moved its storage. The node is in there once, because a second listing
    // of it is turned away at the top.
    listing.erase(std::find(listing.begin(), listing.end(), node));
    node->removeReference();
    return true;
}

// Answers for scanned folders alone; for other kinds of node it is false, and their own name
// decides.
bool BrowserInformer::leadsToName(BrowserNode* node)
{
    // A scanned folder is listed on the way to what matches below it, which
    // the database knows without listing each level.
    auto* folder = cmCast<AutoBrowseNode>(node);
    return folder && folder->leadsToName(nameFilter, controller ? controller->getNodeFilter() : nullptr);
}

// A yes or no rather than a real count: a folder with twenty children gives 1, one without gives
// 0, and an object that is no node gives -1.
int32_t BrowserInformer::countChildObjects(CmObject* object, bool foldersOnly)
{
    BrowserNode* node = cmCast<BrowserNode>(object);
    if (!node)
        return -1;
    return node->hasSubNodes(foldersOnly) ? 1 : 0;
}

// Lets nodes delete in batches. Each call gets all that remains and hands back in rest what it did
// not deal with, which the next node still remaining is then asked about. Selecting a, b and c, if
// a's call leaves only c in rest, b is skipped and c is asked next.
int32_t BrowserInformer::deleteEntries(CmContainer& entries)
{
    CmLinkedList remaining;
    remaining.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < entries.count(); ++i)
        if (BrowserNode* node = nodeOfObject(entries.at(i)))
            remaining.add(node);
    // A fixed copy to walk along, since remaining is replaced inside the loop. Being shared, it
    // also keeps the nodes alive once they have left remaining.
    CmLinkedList collected;
    collected.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < remaining.count(); ++i)
        collected.add(remaining.at(i));
    CmLinkedList deleted;
    deleted.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < collected.count() && remaining.count() > 0; ++i) {
        auto* node = static_cast<BrowserNode*>(collected.at(i));
        // An earlier node's call has already dealt with this one.
        if (!remaining.containsIdentical(node))
            continue;
        CmLinkedList rest;
        rest.setOwnership(CmContainer::kShared);
        node->deleteFromDisk(remaining, deleted, rest);
        if (rest.count() == 0)
            break;
        remaining.removeAll();
        for (int32_t k = 0; k < rest.count(); ++k)
            remaining.add(rest.at(k));
    }
    // The rows go only after the disk work is over, and only for nodes reported as deleted; what
    // could not be deleted keeps its entry.
    if (deleted.count() > 0 && tree) {
        for (int32_t i = 0; i < deleted.count(); ++i)
            if (GTreeEntry* entry = tree->findEntryOf(deleted.at(i)))
                removeEntry(entry);
        tree->deferChanged(kChanged);
    }
    return 1;
}

// Does nothing for an entry without a parent, so the root cannot be removed this way.
void BrowserInformer::removeEntry(GTreeEntry* entry)
{
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!tree || !parent)
        return;
    // The rebuild protocol of the viewers, without listing the parent again.
    parent->addReference();
    // Parent and entry are both held, as the viewers and the tree let go of them in the steps
    // below.
    entry->addReference();
    // A copy of the viewer list, so that both rounds of updates reach the same viewers even if an
    // update changes the informer's own list.
    std::vector<CmObject*> told;
    for (int32_t i = 0; i < countViewers(); ++i)
        told.push_back(getViewerAt(i));
    // The flag tells the two rounds apart: with it set the viewers let go of their rows, and with
    // it cleared and the entry gone they find them again. Removing the entry before the first
    // round would leave them pointing at it.
    parent->setRebuilding(true);
    for (CmObject* viewer : told)
        viewer->update(parent, 0);
    parent->setRebuilding(false);
    tree->removeEntry(entry);
    tree->invalidateAllRowCounts();
    for (CmObject* viewer : told)
        viewer->update(parent, 0);
    entry->removeReference();
    parent->removeReference();
}

// The new node is referenced before the old one is released, so setting the same node again cannot
// free it in between.
void BrowserInformer::setDropNode(BrowserNode* node)
{
    if (node)
        node->addReference();
    if (dropNode)
        dropNode->removeReference();
    dropNode = node;
}

int32_t BrowserInformer::canDrop(CmObject* object, CmObject* target)
{
    // Held until the next question or the drop: a Refresh during the drag
    // may take the node out of the tree.
    BrowserNode* node = nodeOfObject(target);
    // Remembered even if the node then refuses the drop, so the held node is the last one asked
    // about, not the last one that agreed.
    setDropNode(node);
    return node && node->canDrop(nodeOfObject(object) ? nodeOfObject(object) : object) ? 1 : 0;
}

// Uses the target kept by canDrop and uses it up: a second drop without a new canDrop finds none
// and does nothing.
bool BrowserInformer::dropOnTarget(CmContainer& dragged)
{
    if (!dropNode)
        return true;
    BrowserNode* target = dropNode;
    // Taken before the member lets go of its own reference, so the target lives until the end of
    // this method.
    target->addReference();
    setDropNode(nullptr);
    // A Refresh during the drag may have replaced the folder: its parents
    // are gone with the old entries, so nothing is dropped on it.
    if (!tree || !tree->findEntryOf(target)) {
        target->removeReference();
        return true;
    }
    CmLinkedList items;
    items.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < dragged.count(); ++i)
        if (BrowserNode* node = nodeOfObject(dragged.at(i)))
            items.add(node);
    if (items.count() > 0)
        target->dropItems(items);
    target->removeReference();
    return true;
}

// The entry passed as target is ignored; the node remembered by canDrop decides where things go.
bool BrowserInformer::moveEntries(CmContainer& entries, GTreeEntry*)
{
    dropOnTarget(entries);
    return true; // the nodes moved themselves, or nothing moves
}

bool BrowserInformer::takeDroppedObjects(CmContainer& dropped, CmContainer&)
{
    dropOnTarget(dropped);
    return false; // nothing for the tree to insert
}

// True means the click was dealt with here; false leaves it to the caller, as for a plain click on
// an open entry. Alt on a closed entry opens everything below it, Alt on an open one closes its
// children but not the entry itself, and a plain click on a closed entry opens one level.
bool BrowserInformer::expandMarkClicked(GTreeEntry* entry)
{
    if (!entry || !tree)
        return false;
    UController* gui = UController::getInstance();
    const int32_t modifiers = gui ? gui->takeMessageModifiers() : 0;
    auto* viewer = cmCast<GTreeViewer>(getViewerAt(0));
    // An exact comparison: Alt together with another modifier counts as a plain click.
    if (modifiers == kModifierAlt) {
        if (!entry->isExpanded()) {
            BrowserNode* node = nodeOfEntry(entry);
            if (node && node->isFolderNode()) {
                bool cancel = false;
                UDialogHook hook("Expanding ...", "", UDialogHook::kAnimated);
                hook.setCancelFlag(&cancel);
                BrowserOpenFailures failures;
                hook.begin();
                expandFolderTree(entry, &hook);
                hook.end();
                // Told once the progress dialog has ended. The entries are reset only after that,
                // so that the next opening lists them again.
                failures.tell();
                relistWhenOpened(failures);
            } else {
                BrowserOpenFailures failures;
                expandTree(entry, nullptr);
                failures.tell();
                relistWhenOpened(failures);
            }
            if (viewer && entry->isInParent())
                viewer->showEntry(entry, false);
        } else if (entry->hasChildEntries()) {
            for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
                tree->setExpanded(child, false);
            tree->invalidateAllRowCounts();
            tree->deferChanged(kChanged);
        }
        return true;
    }
    if (entry->isExpanded())
        return false;
    if (gui)
        gui->setWaitCursor(true);
    tree->setExpanded(entry, true);
    tree->invalidateAllRowCounts();
    tree->changed(kChanged);
    if (gui)
        gui->setWaitCursor(false);
    if (viewer && tree->hasChildren(entry, true))
        viewer->showEntry(entry, true);
    return true;
}

// The state of one walk, passed by reference through the whole recursion, so that folders opened
// in one branch are known in the others.
struct BrowserInformer::Expansion
{
    UProgressHook* hook;
    bool foldersOnly;
    // Every folder opened so far, by device and inode.
    std::set<std::pair<uint64_t, uint64_t>> opened;
    std::chrono::steady_clock::time_point lastYield = std::chrono::steady_clock::now();

    bool canceled() const { return hook && hook->isCanceled(); }
    // A file's children are read without a folder's text: the host gets
    // its idle calls at least this often all the same.
    void yieldNowAndThen(const char* text)
    {
        const auto now = std::chrono::steady_clock::now();
        // If the last text was set at 0 ms, a file reached at 30 ms passes silently, and one at 60
        // ms sets the text and starts the next 50 ms from there.
        if (hook && now - lastYield >= std::chrono::milliseconds(50)) {
            lastYield = now;
            hook->setText(text);
        }
    }
};

void BrowserInformer::expandFolderTree(GTreeEntry* entry, UProgressHook* hook)
{
    // Filled in the order the fields are declared; lastYield keeps its own initializer, the start
    // of this walk. A new field placed between them would shift these values.
    Expansion expansion{hook, true, {}};
    expandBelow(entry, expansion, 0);
    if (tree) {
        tree->invalidateAllRowCounts();
        tree->deferChanged(kChanged);
    }
}

void BrowserInformer::relistWhenOpened(const BrowserOpenFailures& failures)
{
    if (!tree)
        return;
    // A file the walk could not open lists again when the user opens it, and then says why.
    for (const BrowserNode* node : failures.failedNodes()) {
        GTreeEntry* entry = tree->findEntryOf(node);
        // Touches just entries that were listed and came out with no rows. Clearing the built and
        // expanded flags makes such an entry look never opened, so the next click lists it again.
        if (entry && entry->childrenBuilt() && !entry->hasChildEntries()) {
            entry->setChildrenBuilt(false);
            entry->setExpandedFlag(false);
            entry->resetRowCounts();
        }
    }
}

void BrowserInformer::expandTree(GTreeEntry* entry, UProgressHook* hook)
{
    // With foldersOnly false, files that have children are opened too, not just folders.
    Expansion expansion{hook, false, {}};
    expandBelow(entry, expansion, 0);
    if (tree) {
        tree->invalidateAllRowCounts();
        tree->deferChanged(kChanged);
    }
}

void BrowserInformer::expandBelow(GTreeEntry* entry, Expansion& expansion, int32_t depth)
{
    // The clicked entry has depth 0, so entries at depths 0 to 63 can be opened and the walk turns
    // back at 64.
    if (!tree || !entry || depth >= kMaxExpandDepth || expansion.canceled())
        return;
    BrowserNode* node = nodeOfEntry(entry);
    FPath* path = node ? node->getPath() : nullptr;
    const bool folder = node && node->isFolderNode() && path;
    if (expansion.foldersOnly && !folder)
        return;
    if (folder) {
        // A folder opened already (through a link, up or across) is not
        // opened again: a link back up would open for ever.
        struct stat info {};
        const FString full = path->getFullPathText();
        // stat follows links, so a link and its target give the same device and inode pair, and
        // the insert fails for the second one met. The insert comes last, so that only folders
        // about to be opened are recorded.
        if (::stat(full.text(), &info) != 0 || platform::isKernelFolder(full.text()) ||
            !expansion.opened.insert({uint64_t(info.st_dev), uint64_t(info.st_ino)}).second)
            return;
        if (expansion.hook) {
            expansion.hook->setText(full.text());
            expansion.lastYield = std::chrono::steady_clock::now();
        }
        // The text yields: what ran meanwhile may have taken the entry away.
        if ((!entry->isInParent() && entry != tree->getRoot()) || expansion.canceled())
            return;
    } else if (path) {
        expansion.yieldNowAndThen(path->getFullPathText().text());
        if ((!entry->isInParent() && entry != tree->getRoot()) || expansion.canceled())
            return;
    }
    tree->setExpanded(entry, true);
    if (!entry->hasChildEntries())
        return;
    // The children are held: the next yield may rebuild the entry.
    CmLinkedList children;
    children.setOwnership(CmContainer::kShared);
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        children.add(child);
    for (int32_t i = 0; i < children.count() && !expansion.canceled(); ++i) {
        auto* child = static_cast<GTreeEntry*>(children.at(i));
        // Opening an earlier sibling may have yielded and rebuilt this level. The held child still
        // exists then, but is walked only if it still belongs to this entry.
        if (child->isInParent() && child->getParentEntry() == entry)
            expandBelow(child, expansion, depth + 1);
    }
}

// Nodes settle the order between themselves; if either entry has none, the base class compares the
// two.
int32_t BrowserInformer::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    BrowserNode* first = nodeOfEntry(a);
    BrowserNode* second = nodeOfEntry(b);
    if (!first || !second)
        return GTreeInformer::compareEntries(a, b);
    return first->compare(second);
}

// Null and empty text both switch the filter off, while nameFilter keeps its last text. So the
// text alone does not show a change: "kick" set again after switching off has to list anew, which
// is why the flag is compared too.
void BrowserInformer::setNameFilter(const char* text)
{
    const char* wanted = text ? text : "";
    if (nameFilter.compare(wanted, kCompareExact) == 0 && (nameFilterOn == (wanted[0] != 0)))
        return;
    if (wanted[0]) {
        nameFilter = wanted;
        nameFilterOn = true;
    } else {
        // Reached when the kept text differs from the empty one but the filter is off already, so
        // nothing changes and the count must not move.
        if (!nameFilterOn)
            return;
        nameFilterOn = false;
    }
    ++nameFilterChanges;
    // Relies on the order of the viewers: the tree viewer is number 0 and the folder viewer number
    // 1. If either is missing the filter is still set and counted, but nothing lists here.
    auto* treeViewer = cmCast<GTreeViewer>(getViewerAt(0));
    auto* folderViewer = cmCast<GFolderViewer>(getViewerAt(1));
    if (!treeViewer || !folderViewer || !controller)
        return;
    controller->selectionChanged(nullptr, folderViewer, true);
    // Folders listed under the old filter, expanded above or beside the
    // focused one, would keep showing what it let through.
    relistThroughNameFilter();
    if (GTreeEntry* focused = treeViewer->getCurrentEntry()) {
        // Other rows are listed: the folder view's selection is emptied
        // (the rebuild may save it later, so until it has put it back).
        forgetSelection = true;
        notifyEntryChanged(focused, true, true); // the viewers let go first, then it lists again
        tree->invalidateAllRowCounts();
        tree->changed(kChanged);
    }
    if (GSelection* selection = folderViewer->getSelection())
        selection->removeAll();
}

void BrowserInformer::relistThroughNameFilter()
{
    GTreeEntry* root = tree ? tree->getRoot() : nullptr;
    if (!root)
        return;
    // The page's top entries (volumes, the content, the scanned folders'
    // tops) stay: they are where the user browses from, not folders of a name.
    auto* treeViewer = cmCast<GTreeViewer>(getViewerAt(0));
    for (GTreeEntry* top = root->getFirstChild(); top; top = top->getNextSibling())
        relistInPlace(top, treeViewer);
    tree->invalidateAllRowCounts();
}

// Merges a fresh listing into the rows already there. With rows A, B, C and a listing of A, C, D,
// the entries of A and C stay, B goes and D is inserted; the fresh nodes for A and C are released.
// It then does the same below the rows that stayed.
void BrowserInformer::relistInPlace(GTreeEntry* entry, GTreeViewer* treeViewer)
{
    BrowserNode* node = nodeOfEntry(entry);
    // An entry never listed needs nothing, as it will go through the filter when first opened. The
    // focused one is rebuilt whole by setNameFilter.
    if (!node || !entry->childrenBuilt() || (treeViewer && entry == treeViewer->getCurrentEntry()))
        return;
    CmLinkedList fresh;
    fresh.setOwnership(CmContainer::kNotOwned);
    int32_t flags = 0;
    if (!getChildObjects(node, fresh, flags))
        return;
    // The new listing in its order, each node with its creator's reference;
    // by key, the first of each.
    std::vector<BrowserNode*> listed, unused;
    std::map<std::string, BrowserNode*> offered;
    for (int32_t i = 0; i < fresh.count(); ++i)
        if (auto* child = cmCast<BrowserNode>(fresh.at(i))) {
            // A second node with the same key is not shown; it goes to unused so that its
            // reference is still released.
            if (offered.emplace(keyOf(child), child).second)
                listed.push_back(child);
            else
                unused.push_back(child);
        }
    // Sorted into lists first and removed later, because taking an entry out during the walk would
    // break the sibling chain being followed.
    std::vector<GTreeEntry*> gone, kept;
    GTreeEntry* focused = treeViewer ? treeViewer->getCurrentEntry() : nullptr;
    for (GTreeEntry* e = entry->getFirstChild(); e; e = e->getNextSibling()) {
        const auto found = offered.find(keyOf(nodeOfEntry(e)));
        // The way to the focused folder stays as the user opened it, but in
        // the scanned folders, which show only what leads to a match.
        const bool onTheWay = focused && (e == focused || e->containsEntry(focused, true));
        if ((found == offered.end() || !found->second) && (!onTheWay || cmCast<AutoBrowseNode>(nodeOfEntry(e)))) {
            gone.push_back(e);
            continue;
        }
        if (found == offered.end() || !found->second) {
            kept.push_back(e);
            continue;
        }
        unused.push_back(found->second);
        // Null marks the key as taken by an existing entry: the insert loop below then passes it
        // over, and a second old entry with the same key finds nothing on offer.
        found->second = nullptr;
        kept.push_back(e);
    }
    GFolderViewer* folderViewer = controller ? controller->getFolderViewer() : nullptr;
    for (GTreeEntry* e : gone) {
        const auto inside = [e](GTreeEntry* x) { return x && (x == e || e->containsEntry(x, true)); };
        // The focus and the folder the list shows move up out of what goes,
        // and the list lets go of it before it goes, not at the next change.
        GTreeEntry* focus = treeViewer ? treeViewer->getCurrentEntry() : nullptr;
        if (treeViewer && (inside(focus) || inside(treeViewer->getOpenedEntry()))) {
            focus = entry;
            // If the focus is on the parent already, it was the opened entry that lay inside what
            // goes, so the parent is opened instead of focused.
            if (treeViewer->getCurrentEntry() == entry)
                treeViewer->openEntry(entry, true);
            else
                treeViewer->setCurrentEntry(entry, false, true);
        }
        if (folderViewer && inside(folderViewer->getFolder()))
            folderViewer->update(treeViewer, kChanged);
        removeEntry(e);
        // The tree viewer finds its focus again among the parent's own rows
        // only: one deeper down is given back.
        if (treeViewer && focus && treeViewer->getCurrentEntry() != focus)
            treeViewer->setCurrentEntry(focus, false, false);
    }
    // The entries take over the creators' references of the nodes they show.
    bool added = false;
    // Still true only for nodes no old entry has claimed. Their references pass to the new
    // entries, so they must not appear in unused as well.
    for (BrowserNode* child : listed)
        if (offered[keyOf(child)] == child) {
            tree->insertEntry(entry, nullptr, child, -1);
            added = true;
        }
    for (BrowserNode* child : unused)
        child->removeReference();
    if (added && entry->isSorted())
        entry->sortChildren(tree);
    entry->resetRowCounts();
    // New entries are not visited: they have no listing from the old filter to correct.
    for (GTreeEntry* e : kept)
        relistInPlace(e, treeViewer);
}

// The full path if there is one, else the name behind a \1 character. The prefix keeps the two
// apart: a node without a path but named "/tmp" gives "\1/tmp", not the key of the folder /tmp.
// Only a null node gives an empty key.
std::string BrowserInformer::keyOf(const BrowserNode* node)
{
    if (!node)
        return {};
    if (const FPath* path = node->getPath()) {
        const FString text = path->getFullPathText();
        if (text.text() && text.text()[0])
            return text.text();
    }
    const char* name = const_cast<BrowserNode*>(node)->getName().text();
    return std::string("\1") + (name ? name : "");
}

// Looks at the folder's direct children and takes the first match. An empty key stands for nothing
// saved and never matches.
GTreeEntry* BrowserInformer::findByKey(GTreeEntry* folder, const std::string& key) const
{
    if (!folder || key.empty())
        return nullptr;
    for (GTreeEntry* e = folder->getFirstChild(); e; e = e->getNextSibling())
        if (keyOf(nodeOfEntry(e)) == key)
            return e;
    return nullptr;
}

CmObject* BrowserInformer::saveFocus(GTreeEntry* focus)
{
    savedFocus = forgetSelection ? std::string() : keyOf(nodeOfEntry(focus));
    // Never null while something had the focus: the viewer would fall back to its row number.
    return focus ? this : nullptr;
}

GTreeEntry* BrowserInformer::restoreFocus(GTreeEntry* folder, CmObject* saved)
{
    // The informer itself is the token saveFocus handed out, and the key lies in savedFocus; any
    // other token finds nothing.
    GTreeEntry* found = saved == this ? findByKey(folder, savedFocus) : nullptr;
    savedFocus.clear();
    // The forgetting covers one rebuild. Both saves read this flag, so it must not be cleared
    // before they have run.
    forgetSelection = false;
    return found;
}

void BrowserInformer::saveSelection(CmObject* selection, CmContainer& list)
{
    savedSelection.clear();
    auto* entries = cmCast<GSelection>(selection);
    if (!entries || forgetSelection)
        return;
    CmIterator* it = entries->newIterator();
    while (CmObject* object = it ? it->next() : nullptr)
        if (BrowserNode* node = nodeOfObject(object))
            savedSelection.push_back(keyOf(node));
    delete it;
    // The list carries just a sign that something was saved; the keys themselves wait in
    // savedSelection for restoreSelection.
    if (!savedSelection.empty())
        list.add(this);
}

void BrowserInformer::restoreSelection(GTreeEntry* folder, CmObject* selection, CmContainer&)
{
    if (auto* entries = cmCast<GSelection>(selection))
        for (const std::string& key : savedSelection)
            if (GTreeEntry* e = findByKey(folder, key); e && !entries->contains(e))
                entries->add(e);
    savedSelection.clear();
}

bool BrowserInformer::canRename(CmObject* object)
{
    return FileNodeOps::canRename(nodeOfObject(object));
}

bool BrowserInformer::renameEntry(GTreeEntry* entry, const char* text)
{
    BrowserNode* node = nodeOfEntry(entry);
    return node && text && FileNodeOps::renameTo(*node, FString(text));
}

bool BrowserInformer::editCell(GTreeEntry* entry, const URect&, int32_t columnId, CmObject* viewer, int32_t kind)
{
    if (kind != 1 || !viewer || !viewer->isA("GFolderViewer"))
        return false;
    BrowserNode* node = nodeOfEntry(entry);
    return node && node->onDoubleClick(nullptr, columnId, true);
}

void BrowserInformer::selectionChanged(CmObject* viewer, int32_t, intptr_t)
{
    auto* treeViewer = cmCast<GTreeViewerBase>(viewer);
    if (!treeViewer || !controller)
        return;
    const bool inFolder = std::strcmp(viewer->getClassName(), "GFolderViewer") == 0;
    BrowserNode* node = nullptr;
    // The viewer's current entry counts only while something is selected; with an empty selection
    // the node stays null, and the controller is told so below.
    GSelection* selection = treeViewer->getSelection();
    if (selection && selection->count() > 0)
        node = nodeOfEntry(treeViewer->getCurrentEntry());
    if (node) {
        node->onFocused(inFolder);
        if (!inFolder && node->isExpandable()) {
            FString title;
            const char* type = node->getTypeName();
            // A node of type "Folder" named "Drums" gives the title "Folder: Drums"; without a
            // type the title is just "Drums".
            if (type && type[0]) {
                title = type;
                title.append(": ");
            }
            title.append(node->getName().text());
            if (UValue* value = controller->getValue("folderTitle"))
                value->setText(title.text());
            // Not while the folder lists again: its old rows are about to go.
            GFolderViewer* folder = controller->getFolderViewer();
            GSelection* folderSelection = folder ? folder->getSelection() : nullptr;
            GTreeEntry* shown = folder ? folder->getFolder() : nullptr;
            // Puts the selection on the first row of the folder view, unless the user has one
            // there already or no folder is shown.
            if (folderSelection && folderSelection->count() == 0 && shown && !shown->isRebuilding())
                folder->selectRow(GTreeRow(0), false);
        }
    }
    controller->selectionChanged(node, viewer, inFolder);
}
