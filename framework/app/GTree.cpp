/*
 * Keeps a tree of entries that carry a title or a data object, and builds, sorts, moves, searches
 * and stores them. The tree holds a reference on its root and each entry owns its children through
 * a list, while the parent pointers leading back up are not counted. An informer, when there is
 * one, supplies titles, order and child objects for the data objects and can refuse their removal
 * or move, so children may be built only when they are needed. Stored children are linked to their
 * parent only after all of them were read.
 */
#include "framework/app/GTree.h"

#include <algorithm>
#include <vector>

#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FStream.h"

// load branches on the version it gets from the archive, so a change to what save writes needs a
// higher number here and a branch for the older layout there.
CM_REGISTER_CLASS_VERSION(GTreeEntry, 3);
CM_REGISTER_CLASS_VERSION(GTree, 2);
CM_REGISTER_CLASS(GContainerTree);

namespace {

// Nesting of the entry loads and restores running on this thread: storage
// deeper than an entry may nest is refused before it can grow the stack.
thread_local int32_t storedDepth = 0;

// Counts one level for as long as it is in scope, so every early return gives the level back. A
// copy would count down twice, hence the deleted copy operations.
class StoredDepth
{
public:
    StoredDepth() { ++storedDepth; }
    ~StoredDepth() { --storedDepth; }
    StoredDepth(const StoredDepth&) = delete;
    StoredDepth& operator=(const StoredDepth&) = delete;
    // The constructor has already counted the current level, so exactly kMaxStoredDepth nested
    // levels pass and the next one is refused.
    bool tooDeep() const { return storedDepth > GTreeEntry::kMaxStoredDepth; }
};

// A data object that is itself part of a tree would close a reference ring.
bool acceptableDataObject(const CmObject* object)
{
    // Null is acceptable, since an entry can do without a data object.
    return !object || (!object->isTypeOf(GTreeEntry::kClassName) && !object->isTypeOf(GTree::kClassName));
}

// Compares addresses and never reads through the link, so it can be asked about an entry that may
// already have been released. The cost grows with the number of siblings.
bool treeListHolds(const CmIDLinkedList* list, const CmIDLink* link)
{
    if (!list || !link)
        return false;
    for (CmIDLink* l = list->getFirst(); l; l = l->getNext())
        if (l == link)
            return true;
    return false;
}

// Gives callers a snapshot, so they can unlink or move children while they walk. It adds no
// references: a child released in the meantime leaves a dangling pointer in it.
std::vector<GTreeEntry*> entryChildren(const GTreeEntry* entry)
{
    std::vector<GTreeEntry*> all;
    if (CmIDLinkedList* list = entry->getChildren())
        for (CmIDLink* l = list->getFirst(); l; l = l->getNext())
            all.push_back(static_cast<GTreeEntry*>(l));
    return all;
}

// Returns false in every case, so that a caller can fail in one statement. An error already set is
// kept, because the first one tells the cause.
bool failTreeRead(FArchive& archive)
{
    if (archive.getStatus() == FArchive::kOk)
        archive.setStatus(FArchive::kReadError);
    return false;
}

// The bytes between the stream's position and its end; -1 when unknown.
int64_t treeBytesLeft(FStream* stream)
{
    const int64_t here = stream->tell();
    if (here < 0)
        return -1;
    // The size is found by seeking to the end, so the position has to be put back; if that fails
    // the result is -1.
    const int64_t end = stream->seek(0, FStreamer::kSeekEnd);
    if (stream->seek(here, FStreamer::kSeekSet) != here || end < here)
        return -1;
    return end - here;
}

} // namespace

// ---- GTreeEntry: construction ----

GTreeEntry::GTreeEntry() = default;

// Takes over the tree's settings and sets the parent pointer, but does not link the entry into the
// parent's list; that is left to placeChild. Without a parent entry the tree itself becomes the
// parent, which is where getTree ends its way up.
GTreeEntry::GTreeEntry(GTree* tree, const char* title, CmObject* parent, CmObject* dataObject)
    : dataObject(dataObject), parent(parent ? parent : tree)
{
    this->title.assign(title ? title : "");
    if (tree) {
        setFlag(kEntrySorted, tree->isSorted());
        setFlag(kEntryWatchesObject, tree->watchesObjects());
        setFlag(kEntryKeepBuiltChildren, tree->keepsBuiltChildren());
        if (dataObject) {
            // A shared object gets a new reference, an owned one arrives with a reference that the
            // entry takes over. With neither setting the entry merely points at the object and
            // releases nothing.
            if (tree->sharesObjects()) {
                dataObject->addReference();
                setFlag(kEntryOwnsObject, true);
            } else if (tree->ownsObjects()) {
                setFlag(kEntryOwnsObject, true);
            }
        }
    }
    // Kept apart from the owner flag because flags is overwritten by load and restoreAttributes.
    // Whether a reference gets released is decided by holdsObject alone.
    holdsObject = dataObject && ownsObject();
    watch();
}

// The copy shares the list of children, whose parent pointers go on naming the original. It starts
// unlinked, outside the original's list, and takes over neither the id nor the row count.
GTreeEntry::GTreeEntry(const GTreeEntry& other)
    : CmIDLink(), dataObject(other.dataObject), children(other.children), parent(other.parent), title(other.title),
      flags(other.flags), holdsObject(other.holdsObject && other.dataObject)
{
    if (holdsObject)
        dataObject->addReference();
    if (children)
        children->addReference();
    watch();
}

GTreeEntry::~GTreeEntry()
{
    // Has to come before the release below, which may destroy the data object.
    unwatch();
    if (children) {
        // A list shared with a copy outlives this entry: its children must not
        // keep pointing here.
        if (children->getRefCount() > 1)
            for (GTreeEntry* child : entryChildren(this))
                if (child->parent == this)
                    child->parent = nullptr;
        releaseChildren();
    }
    if (holdsObject && dataObject)
        dataObject->removeReference();
    dataObject = nullptr;
}

// The watching mark keeps the registration single, however often this is called after the object
// or the flags have changed.
void GTreeEntry::watch()
{
    if (!watching && dataObject && watchesObject()) {
        dataObject->addDependent(this);
        watching = true;
    }
}

void GTreeEntry::unwatch()
{
    // Goes by what watch really did and not by the entry's flag, which may have changed since.
    if (watching && dataObject)
        dataObject->removeDependent(this);
    watching = false;
}

// Leaves an entry without an object, so a second call does nothing. The owner flag stays as it is;
// only holdsObject records that no reference is held any more.
void GTreeEntry::dropDataObject()
{
    unwatch();
    if (holdsObject && dataObject)
        dataObject->removeReference();
    holdsObject = false;
    dataObject = nullptr;
}

// ---- GTreeEntry: structure ----

GTree* GTreeEntry::getTree() const
{
    // Climbs until a parent is a tree. A detached entry, or one whose root has lost its tree,
    // gives null, so callers have to expect that.
    for (CmObject* p = parent; p;) {
        if (p->isTypeOf(GTree::kClassName))
            return static_cast<GTree*>(p);
        GTreeEntry* entry = cmCast<GTreeEntry>(p);
        if (!entry)
            return nullptr;
        p = entry->parent;
    }
    return nullptr;
}

GTreeEntry* GTreeEntry::getParentEntry() const
{
    // Null for a root, whose parent is the tree and not an entry; the loops that climb by this
    // method end there.
    return cmCast<GTreeEntry>(parent);
}

const char* GTreeEntry::getTitle() const
{
    // With a data object the title is the informer's business, see GTree::getEntryTitle, so the
    // stored text is not given out.
    return dataObject ? nullptr : title.text();
}

bool GTreeEntry::setTitle(const char* text)
{
    // The text would not show while a data object is present, so the call is refused rather than
    // ignored.
    if (dataObject)
        return false;
    title.assign(text ? text : "");
    return true;
}

bool GTreeEntry::hasChildren() const
{
    // Also true for an entry whose children are merely possible and not yet built; hasChildEntries
    // tells whether any exist now.
    return hasChildEntries() || mayHaveChildren();
}

bool GTreeEntry::hasChildEntries() const
{
    return children && children->getFirst();
}

GTreeEntry* GTreeEntry::getChildAt(int32_t index) const
{
    if (!children || index < 0)
        return nullptr;
    CmIDLink* l = children->getFirst();
    // An index past the end runs out of links: index 3 among two children stops with a null link
    // and gives null.
    for (; l && index > 0; --index)
        l = l->getNext();
    return static_cast<GTreeEntry*>(l);
}

GTreeEntry* GTreeEntry::getFirstChild() const
{
    return children ? static_cast<GTreeEntry*>(children->getFirst()) : nullptr;
}

GTreeEntry* GTreeEntry::getLastChild() const
{
    return children ? static_cast<GTreeEntry*>(children->getLast()) : nullptr;
}

int32_t GTreeEntry::getDepth() const
{
    // The root has depth 0, its children have depth 1.
    int32_t depth = 0;
    for (GTreeEntry* p = getParentEntry(); p; p = p->getParentEntry())
        ++depth;
    return depth;
}

namespace {

// Counts the children passing `test`; recursion enters every child with
// children of its own. Walks without recursion.
template <class Test>
int32_t countBelow(const GTreeEntry* entry, bool recursive, Test test)
{
    int32_t count = 0;
    // The start entry is not counted itself. Keeping the pending entries in a vector spares the
    // call stack in deep trees, and the order of the visits does not matter to a count.
    std::vector<const GTreeEntry*> pending{entry};
    while (!pending.empty()) {
        const GTreeEntry* e = pending.back();
        pending.pop_back();
        for (GTreeEntry* child : entryChildren(e)) {
            if (test(child))
                ++count;
            if (recursive && child->hasChildEntries())
                pending.push_back(child);
        }
    }
    return count;
}

} // namespace

int32_t GTreeEntry::countChildren(bool recursive) const
{
    return countBelow(this, recursive, [](const GTreeEntry*) { return true; });
}

int32_t GTreeEntry::countDataChildren(bool recursive) const
{
    return countBelow(this, recursive, [](const GTreeEntry* e) { return e->getDataObject() != nullptr; });
}

int32_t GTreeEntry::countFolderChildren(bool recursive) const
{
    return countBelow(this, recursive, [](const GTreeEntry* e) { return e->mayHaveChildren(); });
}

bool GTreeEntry::containsObject(CmObject* object, bool recursive) const
{
    // Matches are found by isEqual, so a different object with equal content counts too. The whole
    // range is walked even after the first match.
    return countBelow(this, recursive, [object](const GTreeEntry* e) {
               return e->getDataObject() && e->getDataObject()->isEqual(object);
           }) > 0;
}

bool GTreeEntry::containsEntry(const GTreeEntry* entry, bool recursive) const
{
    if (!entry)
        return false;
    // The parent pointer alone is no proof, since the constructor sets it before the entry is
    // linked; the list has to agree.
    if (!recursive)
        return entry->parent == this && treeListHolds(children, entry);
    // Climbing from the entry costs only its depth, where a search downwards would visit the whole
    // branch. An entry does not contain itself.
    for (const GTreeEntry* p = entry->getParentEntry(); p; p = p->getParentEntry())
        if (p == this)
            return true;
    return false;
}

GTreeEntry* GTreeEntry::findChildOf(const CmObject* object) const
{
    // Compares addresses among the direct children. A null object therefore finds the first child
    // that has no data object.
    for (GTreeEntry* child : entryChildren(this))
        if (child->dataObject == object)
            return child;
    return nullptr;
}

bool GTreeEntry::isInParent() const
{
    // A parent pointer can outlast the link, because removeChild leaves it set, so the parent's
    // list is searched as well.
    GTreeEntry* p = getParentEntry();
    return p && treeListHolds(p->children, this);
}

void GTreeEntry::releaseChildren()
{
    if (CmIDLinkedList* list = children) {
        // Cleared before the release: destroying the list may destroy children and run code that
        // comes back here, and by then the entry already reads as childless.
        children = nullptr;
        list->removeReference();
    }
}

// Creates the list on first use, as the owner of what is linked into it. Null means that memory
// ran out, so callers test the result.
CmIDLinkedList* GTreeEntry::ensureChildren()
{
    if (!children) {
        children = new (std::nothrow) CmIDLinkedList();
        if (children)
            children->setOwnership(CmContainer::kOwned);
    }
    return children;
}

void GTreeEntry::resetRowCounts()
{
    // A row count of -1 means unknown. A change below affects the counts of the entries above as
    // well, so the whole chain up to the root is reset.
    for (GTreeEntry* e = this; e; e = e->getParentEntry())
        e->rowCount = -1;
}

// Links the child but resets no row counts, and the parent pointer is left to the callers except
// where sorting needs it. On success the list takes over the caller's reference.
bool GTreeEntry::placeChild(GTree* tree, GTreeEntry* child, int32_t index)
{
    if (!child || child == this || !ensureChildren())
        return false;
    // A given index wins over sorting. With 3 children, 0 to 3 pass the range test and 4 is
    // refused; a negative index means the sorted place, or the end in an unsorted entry.
    if (index >= 0)
        return index <= children->count() && children->insertAt(index, child);
    if (isSorted()) {
        // Sorting passes down, so that the child's own children are kept in order too.
        child->setSorted(true);
        return addChildSorted(tree, child);
    }
    return children->append(child);
}

bool GTreeEntry::insertChild(GTree* tree, GTreeEntry* child, int32_t index)
{
    // The parent pointer follows only after the child is linked, so a refused child keeps the
    // parent it had.
    if (!placeChild(tree, child, index))
        return false;
    resetRowCounts();
    child->parent = this;
    return true;
}

// Finds the place by comparing from the end and keeps the parent pointer on success. The child
// must not be in a list at this point.
bool GTreeEntry::addChildSorted(GTree* tree, GTreeEntry* child)
{
    if (!child || !ensureChildren())
        return false;
    GTreeEntry* first = getFirstChild();
    GTreeEntry* last = getLastChild();
    // Without an informer, an untitled entry with a data object has nothing to be compared by and
    // goes to the end.
    if ((!tree || !tree->getInformer()) && child->dataObject && child->title.isEmpty())
        return children->append(child);
    if (!first || !tree)
        return children->append(child);
    // The comparison reads the parent's sort key through the child.
    CmObject* formerParent = child->parent;
    child->parent = this;
    bool placed = false;
    // Trying the end first makes a run of already ordered children cheap, at one comparison each.
    // A child equal to the last goes behind it; one that equals the first, with a greater last,
    // goes in front.
    if (tree->compareEntries(last, child) <= 0) {
        placed = children->append(child);
    } else if (tree->compareEntries(child, first) <= 0) {
        placed = children->prepend(child);
    } else {
        GTreeEntry* after = first;
        // Looks backwards for the nearest child that is not greater. With 10, 20 and 40 in the
        // list and 30 to place, it passes 40, stops at 20 and inserts behind it.
        for (GTreeEntry* r = last; r; r = r->getPreviousSibling()) {
            if (tree->compareEntries(r, child) <= 0) {
                after = r;
                break;
            }
        }
        placed = children->insertAfter(after, child);
    }
    if (!placed)
        child->parent = formerParent;
    return placed;
}

// The list owns its children, so removing one drops the list's reference. A caller that needs the
// entry afterwards must hold a reference of its own, as moveEntry does; the parent pointer is left
// unchanged.
bool GTreeEntry::removeChild(GTreeEntry* child)
{
    if (!children || !child)
        return false;
    // In a tree that watches its objects, a destroyed object may already have taken its entry out
    // through update. A child that is missing from the list then counts as removed; otherwise it
    // is an error.
    if (!treeListHolds(children, child)) {
        GTree* tree = getTree();
        if (!tree || !tree->watchesObjects())
            return false;
    } else if (!children->remove(static_cast<CmIDLink*>(child))) {
        return false;
    }
    if (!children->getFirst())
        releaseChildren();
    resetRowCounts();
    return true;
}

void GTreeEntry::discardChildren()
{
    // With the mark cleared, the next buildChildren asks the informer again instead of returning
    // at once.
    setChildrenBuilt(false);
    resetRowCounts();
    releaseChildren();
}

namespace {

// Takes every child out of the list without releasing it.
std::vector<GTreeEntry*> unlinkAllChildren(CmIDLinkedList* list)
{
    std::vector<GTreeEntry*> all;
    while (CmIDLink* l = list->popFront()) {
        // Cleared neighbours let the entry be linked into a list again. The list's reference
        // passes to the caller, who has to put each entry back or release it.
        l->setNext(nullptr);
        l->setPrevious(nullptr);
        all.push_back(static_cast<GTreeEntry*>(l));
    }
    return all;
}

} // namespace

void GTreeEntry::sortChildren(GTree* tree)
{
    if (!children || !isSorted())
        return;
    if (children->count() >= 2) {
        std::vector<GTreeEntry*> all = unlinkAllChildren(children);
        // Up to 40 children are inserted one by one, 41 or more go through std::sort, which may
        // reorder equal entries. The second way needs a tree, while addChildSorted manages without
        // one.
        if (all.size() <= 40) {
            // An entry that finds no sorted place is appended, since it is already out of the list
            // and would be lost otherwise.
            for (GTreeEntry* child : all)
                if (!addChildSorted(tree, child))
                    children->append(child);
        } else {
            std::sort(all.begin(), all.end(),
                      [tree](GTreeEntry* a, GTreeEntry* b) { return tree->compareEntries(a, b) < 0; });
            for (GTreeEntry* child : all)
                children->append(child);
        }
    }
    resetRowCounts();
}

void GTreeEntry::resortChild(GTree* tree, GTreeEntry* child)
{
    if (!isSorted() || !children || !treeListHolds(children, child))
        return;
    // While the list does not own its children, removing one does not release it. Ownership has to
    // be back before the child is linked again, or the list would not release it later.
    children->setOwnership(CmContainer::kNotOwned);
    children->remove(static_cast<CmIDLink*>(child));
    children->setOwnership(CmContainer::kOwned);
    if (!addChildSorted(tree, child))
        children->append(child);
}

void GTreeEntry::reverseOrder(GTree*)
{
    if (!children || !isSorted())
        return;
    // The sign is the direction that compareEntries reads from the parent, so a key of 3 becomes
    // -3 for later insertions. The existing children are simply turned round without being
    // compared.
    sortKey = int16_t(-sortKey);
    std::vector<GTreeEntry*> all = unlinkAllChildren(children);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        children->append(*it);
    resetRowCounts();
}

// ---- GTreeEntry: object operations ----

bool GTreeEntry::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    const GTreeEntry* entry = cmCast<GTreeEntry>(other);
    // Anything that is not an entry is compared with the data object, so an entry equals the
    // object it carries.
    if (!entry)
        return dataObject && dataObject->isEqual(other);
    if ((dataObject == nullptr) != (entry->dataObject == nullptr))
        return false;
    // Of the children only the number is compared, and only if this entry has some.
    if (hasChildEntries() && countChildren(false) != entry->countChildren(false))
        return false;
    // Two different entries without data objects are unequal, whatever their titles.
    return dataObject && dataObject->isEqual(entry->dataObject);
}

void GTreeEntry::update(CmObject* sender, int32_t code)
{
    if (!sender || sender != dataObject)
        return;
    // Removing this entry below may release it: it stays alive until here returns.
    addReference();
    GTree* tree = getTree();
    GTreeInformer* informer = tree ? tree->getInformer() : nullptr;
    if (code == kDestroyed) {
        // The object is going: nothing may reach it through this entry any more.
        unwatch();
        // No reference is given back here: the object is already being destroyed, so only the
        // record of it is cleared.
        holdsObject = false;
        dataObject = nullptr;
        // Without an informer or without watching, the entry stays in the tree and merely has no
        // object any more.
        if (informer && tree->watchesObjects()) {
            if (GTreeEntry* parentEntry = getParentEntry()) {
                parentEntry->removeChild(this);
                informer->notifyEntryChanged(parentEntry, true, true);
            }
        }
    } else if (informer && tree->watchesObjects()) {
        // For changes other than destruction the object itself is reported, not the entry.
        informer->notifyEntryChanged(sender, true, true);
    }
    removeReference();
}

// ---- GTreeEntry: persistence ----

bool GTreeEntry::acceptsStoredChild(const GTreeEntry* child) const
{
    // A stored child must be free: not this entry, not one still being read further up, and
    // without parent or neighbours. This keeps an entry from getting two parents and the tree from
    // closing a ring.
    return child && child != this && !child->reading && !child->parent && !child->getNext() &&
           !child->getPrevious();
}

bool GTreeEntry::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return failTreeRead(archive);
    // The order is data object, flags, number of children, children, title and id; load depends on
    // it.
    if (!archive.writeObject(dataObject) || !stream->writeUInt16(flags))
        return false;
    // Children built from the informer can be built again, so they are written only when the entry
    // keeps them. Otherwise a count of 0 stands in their place and the layout stays the same.
    if (keepsBuiltChildren() || !childrenBuilt()) {
        std::vector<GTreeEntry*> all = entryChildren(this);
        if (!stream->writeInt32(int32_t(all.size())))
            return false;
        for (GTreeEntry* child : all)
            if (!archive.writeObject(child))
                return false;
    } else if (!stream->writeInt32(0)) {
        return false;
    }
    if (!title.writeToArchive(archive) || !stream->writeInt32(id))
        return false;
    return archive.getStatus() == FArchive::kOk;
}

bool GTreeEntry::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    const int32_t version = archive.getVersion();
    StoredDepth depth;
    // Tested before anything is dropped, so an entry refused here keeps what it held.
    if (!stream || version <= 0 || depth.tooDeep())
        return failTreeRead(archive);
    // A factory-made entry is loaded once; what it held before goes.
    dropDataObject();
    releaseChildren();
    // Marks the entry while its parts are read, so that storage leading back to it is refused. The
    // local object clears the mark on every way out.
    reading = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{reading};

    CmObject* object = archive.readObject(nullptr);
    if (archive.getStatus() != FArchive::kOk || !acceptableDataObject(object)) {
        cmDrop(object);
        return failTreeRead(archive);
    }
    dataObject = object;
    // The object read comes with a reference, which this entry now holds whatever the flags read
    // next say about ownership.
    holdsObject = object != nullptr;
    if (!stream->readUInt16(&flags))
        return failTreeRead(archive);
    // Has to follow the flags, since they say whether this entry watches its object.
    watch();

    // The children are linked only once all of them were read.
    CmIDLinkedList* list = nullptr;
    // Releases the children read so far together with their list. The list is captured by
    // reference because it is created only later.
    auto giveUp = [&]() {
        cmDrop(list);
        return failTreeRead(archive);
    };
    // Version 1 holds the children as a stored list object, later versions as a count followed by
    // the entries.
    if (version == 1) {
        CmObject* stored = archive.readObject(CmIDLinkedList::kClassName);
        if (archive.getStatus() != FArchive::kOk) {
            cmDrop(stored);
            return giveUp();
        }
        if (stored) {
            auto* storedList = static_cast<CmIDLinkedList*>(stored);
            // A list that was not new has been read elsewhere in the archive and may be in use
            // there, so its children are left alone and the load fails.
            const bool fresh = archive.wasLastObjectNew();
            const int16_t mode = storedList->getOwnership();
            // The children move into a list of this entry's own; the stored
            // list is left empty, whatever its mode made of the references.
            const bool handsOver = mode == CmContainer::kOwned || mode == CmContainer::kShared;
            list = new (std::nothrow) CmIDLinkedList();
            bool refused = !fresh || !list;
            if (list)
                list->setOwnership(CmContainer::kOwned);
            // Goes on after a refusal, so that each remaining child is still taken out and
            // released.
            while (fresh && storedList->getFirst()) {
                CmIDLink* link = storedList->popFront();
                link->setNext(nullptr);
                link->setPrevious(nullptr);
                if (!handsOver)
                    link->addReference();
                GTreeEntry* child = cmCast<GTreeEntry>(link);
                if (refused || !child || child->reading || child->parent || child == this || !list->append(child)) {
                    link->removeReference();
                    refused = true;
                }
            }
            stored->removeReference();
            if (refused)
                return giveUp();
        }
    } else {
        int32_t count = 0;
        if (!stream->readInt32(&count) || count < 0)
            return failTreeRead(archive);
        // Every stored object takes at least its four-byte tag.
        const int64_t left = treeBytesLeft(stream);
        // With 100 bytes left, at most 25 children can follow, so a larger count fails before the
        // loop starts. An unknown remainder fails too, unless the count is 0.
        if (count > 0 && (left < 0 || int64_t(count) > left / 4))
            return failTreeRead(archive);
        if (count > 0) {
            list = new (std::nothrow) CmIDLinkedList();
            if (!list)
                return failTreeRead(archive);
            list->setOwnership(CmContainer::kOwned);
        }
        for (int32_t i = 0; i < count; ++i) {
            CmObject* read = archive.readObject(kClassName);
            if (archive.getStatus() != FArchive::kOk) {
                cmDrop(read);
                return giveUp();
            }
            // A null in the stream is skipped, so the list can end up shorter than the count, or
            // even empty.
            if (!read)
                continue;
            GTreeEntry* child = static_cast<GTreeEntry*>(read);
            // An object the archive has handed out before may already have a place elsewhere, so
            // only a new one is taken.
            if (!archive.wasLastObjectNew() || !acceptsStoredChild(child) || !list->append(child)) {
                read->removeReference();
                return giveUp();
            }
        }
    }
    if (!title.readFromArchive(archive))
        return giveUp();
    // The id is stored from version 3 on; with an older version the entry keeps the one it has.
    if (version >= 3 && !stream->readInt32(&id))
        return giveUp();
    if (archive.getStatus() != FArchive::kOk)
        return giveUp();

    if (list) {
        // By the stored flags these children were built and are not to be kept, so they are
        // dropped and can be asked of the informer again.
        if (childrenBuilt() && !keepsBuiltChildren()) {
            list->removeReference();
        } else {
            for (CmIDLink* l = list->getFirst(); l; l = l->getNext())
                static_cast<GTreeEntry*>(l)->parent = this;
            if (list->getFirst())
                children = list;
            else
                list->removeReference();
        }
    }
    // With the built mark cleared, buildChildren will run when the children are needed. An entry
    // that had built children cannot stay expanded, because they are gone now.
    if (!keepsBuiltChildren()) {
        if (childrenBuilt())
            setExpandedFlag(false);
        setChildrenBuilt(false);
    }
    setOpenedFlag(false);
    return true;
}

bool GTreeEntry::storeAttributes(FAttributes& attributes)
{
    if (dataObject)
        attributes.setObject("DataObject", dataObject, false);
    attributes.setInt("Flags", flags);
    if (!title.isEmpty())
        attributes.setFString("Name", title);
    // The same choice as in save, but where save writes a count of 0 the list is left out.
    if ((keepsBuiltChildren() || !childrenBuilt()) && hasChildEntries())
        for (GTreeEntry* child : entryChildren(this))
            attributes.addToObjectList("SubEntries", child, false);
    attributes.setInt("ID", id);
    return true;
}

bool GTreeEntry::restoreAttributes(FAttributes& attributes)
{
    StoredDepth depth;
    // An entry already being read is reached again only when its attributes lead back to it, which
    // would close a ring.
    if (depth.tooDeep() || reading)
        return false;
    reading = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{reading};

    CmObject* object = attributes.getObject("DataObject");
    if (!acceptableDataObject(object)) {
        object->removeReference();
        return false;
    }
    // Flags and title go into locals first, so that a refusal further down leaves the entry as it
    // was.
    uint16_t storedFlags = flags;
    attributes.getUInt16("Flags", storedFlags);
    FString storedTitle(title);
    attributes.getFString("Name", storedTitle);

    // The children join only once every one of them was restored: a child
    // that failed reads as a gap in the list.
    const int32_t stored = attributes.countListItems("SubEntries");
    std::vector<GTreeEntry*> read;
    bool refused = false;
    attributes.resetListCursor("SubEntries");
    for (int32_t i = 0; i < stored && !refused; ++i) {
        CmObject* next = attributes.nextFromObjectList("SubEntries");
        GTreeEntry* child = cmCast<GTreeEntry>(next);
        // The parent pointers are set only after the loop, so acceptsStoredChild alone would let
        // the same child pass twice.
        bool duplicate = std::find(read.begin(), read.end(), child) != read.end();
        if (!child || duplicate || !acceptsStoredChild(child)) {
            cmDrop(next);
            refused = true;
            break;
        }
        read.push_back(child);
    }
    attributes.resetListCursor("SubEntries");
    if (refused) {
        // No list has taken these children yet, so each still carries the reference it was read
        // with.
        for (GTreeEntry* child : read)
            child->removeReference();
        cmDrop(object);
        return false;
    }

    // Without a stored object the entry keeps the one it has.
    if (object) {
        dropDataObject();
        dataObject = object;
        holdsObject = true;
    }
    flags = storedFlags;
    title = storedTitle;
    // Needs both the new object and the new flags, so it cannot come earlier.
    watch();
    // The restored children go behind any that the entry already has, while load starts from an
    // emptied entry.
    for (GTreeEntry* child : read) {
        if (!ensureChildren()) {
            child->removeReference();
            continue;
        }
        child->parent = this;
        children->append(child);
    }
    setOpenedFlag(false);
    attributes.getInt32("ID", id);
    return true;
}

// ---- GTree ----

GTree::GTree() : root(new (std::nothrow) GTreeEntry(this, nullptr, nullptr, nullptr)) {}

GTree::GTree(const char* rootTitle, CmObject* rootData, uint32_t flags)
    : flags(flags), root(new (std::nothrow) GTreeEntry(this, rootTitle, nullptr, rootData))
{
}

// Both trees share one root and thus all the entries. The root's parent remains the tree it had,
// so getTree does not lead to the copy, and the informer is not taken over.
GTree::GTree(const GTree& other) : CmObject(), flags(other.flags), lastId(other.lastId), root(other.root)
{
    if (root)
        root->addReference();
}

GTree::~GTree()
{
    // A change announced through deferChanged may still be waiting and must not reach a tree that
    // is gone.
    if (FDependencies* manager = FDependencies::getInstance())
        manager->cancelDeferred(this);
    // A root shared with a copy stays, but no longer with this tree.
    if (root && root->getParent() == this && root->getRefCount() > 1)
        root->setParent(nullptr);
    replaceRoot(nullptr);
}

// Takes over the caller's reference on the new root and gives back the one on the old. The new
// root's parent is left to the caller, and the old root's is cleared only if it names this tree,
// since a shared root may belong to another.
void GTree::replaceRoot(GTreeEntry* entry)
{
    GTreeEntry* old = root;
    root = entry;
    if (old) {
        if (old->getParent() == this)
            old->setParent(nullptr);
        old->removeReference();
    }
}

GTreeEntry* GTree::setRoot(CmObject* dataObject)
{
    replaceRoot(nullptr);
    // The ids are counted afresh, because the entries that used them leave with the old root.
    lastId = 0;
    root = new (std::nothrow) GTreeEntry(this, nullptr, nullptr, dataObject);
    setModified(true);
    return root;
}

void GTree::takeOver(GTree& other)
{
    // Without this test the tree would clear its own root and then take over what it had just
    // dropped.
    if (&other == this)
        return;
    GTreeEntry* taken = other.root;
    // The reference passes to this tree, so the other tree must no longer release the root.
    other.root = nullptr;
    replaceRoot(taken);
    if (root)
        root->setParent(this);
    lastId = other.lastId;
    flags = other.flags;
    // Comes after the flags, which buildChildren reads for sorting and ownership. The children
    // come from this tree's informer, since the other's is not taken over.
    if (root && (root->hasChildEntries() || buildChildren(root)))
        root->setExpandedFlag(true);
    deferChanged(kChanged);
}

// Creates an entry and links it in one step. The creator's reference passes to the parent's list,
// so the returned pointer is not counted for the caller.
GTreeEntry* GTree::insertEntry(GTreeEntry* parent, const char* title, CmObject* dataObject, int32_t index)
{
    if (!parent || !parent->ensureChildren())
        return nullptr;
    GTreeEntry* entry = new (std::nothrow) GTreeEntry(this, title, parent, dataObject);
    if (!entry)
        return nullptr;
    entry->id = nextId();
    // When the informer rules children out, the entry is marked so that later calls need not try
    // to build any.
    if (informer && dataObject && !informer->mayHaveChildren(dataObject, parent))
        entry->setMayHaveChildren(false);
    if (!parent->placeChild(this, entry, index)) {
        // The entry was not linked, so the creator's reference has to be given back here. A list
        // that was made only for this entry goes as well.
        entry->removeReference();
        if (!parent->hasChildEntries())
            parent->releaseChildren();
        return nullptr;
    }
    setModified(true);
    parent->resetRowCounts();
    return entry;
}

GTreeEntry* GTree::addEntry(GTreeEntry* parent, const char* title, int32_t index)
{
    return insertEntry(parent, title, nullptr, index);
}

GTreeEntry* GTree::addObjectEntry(GTreeEntry* parent, CmObject* dataObject, const char* title, int32_t index)
{
    return insertEntry(parent, title, dataObject, index);
}

bool GTree::insertExistingEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index)
{
    // An entry has just one pair of neighbours, so it must be out of its old list first. On
    // success the parent's list takes over the caller's reference.
    if (!parent || !entry || entry->isInParent())
        return false;
    if (informer && entry->getDataObject() && !informer->mayHaveChildren(entry->getDataObject(), parent))
        entry->setMayHaveChildren(false);
    return parent->insertChild(this, entry, index);
}

bool GTree::hasChildren(GTreeEntry* entry, bool foldersOnly)
{
    if (!entry)
        return false;
    if (!entry->hasChildEntries()) {
        if (informer && entry->getDataObject()) {
            // The informer's count answers the question without creating entries. A negative count
            // means that it cannot tell, and then the children are built.
            int32_t count = informer->countChildObjects(entry->getDataObject(), foldersOnly);
            if (count >= 0)
                return count > 0;
        }
        if (!buildChildren(entry))
            return false;
    }
    if (!foldersOnly)
        return entry->hasChildEntries();
    // A folder here is a child that may have children, even if it has none at the moment.
    for (GTreeEntry* child : entryChildren(entry))
        if (child->mayHaveChildren())
            return true;
    return false;
}

bool GTree::buildChildren(GTreeEntry* entry)
{
    if (!entry || !informer || !entry->mayHaveChildren() || !entry->getDataObject() || entry->hasChildEntries())
        return false;
    // Built before and found empty: the answer is true without asking again. True therefore does
    // not promise children, and callers test hasChildEntries as well.
    if (entry->childrenBuilt())
        return true;
    CmLinkedList list;
    // The list merely carries the objects; each entry's constructor settles by the tree's flags
    // who owns them.
    list.setOwnership(CmContainer::kNotOwned);
    int32_t outFlags = 0;
    if (!informer->getChildEntries(entry, list, outFlags) &&
        !informer->getChildObjects(entry->getDataObject(), list, outFlags))
        return false;
    entry->setChildrenBuilt(true);
    bool sorted = isSorted();
    // The value 1 in outFlags inverts the tree's sorting for this entry, and 2 asks for the given
    // order to be kept. In a sorted tree, 2 alone turns sorting off during the insertions and on
    // again afterwards, while 3 leaves it off throughout.
    if (outFlags & 1)
        sorted = !sorted;
    if (!list.isEmpty()) {
        entry->setSorted((outFlags & 2) ? false : sorted);
        CmIterator* it = list.newIterator();
        while (CmObject* object = it->next())
            insertEntry(entry, nullptr, object, -1);
        delete it;
        if (outFlags & 2)
            entry->setSorted(sorted);
    } else {
        entry->setSorted(sorted);
    }
    return true;
}

bool GTree::rebuildChildren(GTreeEntry* entry)
{
    if (!entry || !entry->mayHaveChildren())
        return true;
    // Both the mark and the old children have to go first: buildChildren returns at once for an
    // entry marked as built and refuses one that has children.
    entry->setChildrenBuilt(false);
    entry->resetRowCounts();
    entry->releaseChildren();
    if (!entry->isExpanded()) {
        buildChildren(entry);
        return true;
    }
    // The expanded flag returns only if children were found, so an entry that has become empty
    // does not stay expanded.
    entry->setExpandedFlag(false);
    buildChildren(entry);
    if (entry->hasChildEntries())
        entry->setExpandedFlag(true);
    if (entry->isSorted())
        entry->sortChildren(this);
    return true;
}

void GTree::discardRootChildren()
{
    if (root)
        root->discardChildren();
    setModified(true);
}

bool GTree::setExpanded(GTreeEntry* entry, bool expand)
{
    if (!entry)
        return false;
    // Expanding builds the children on demand and fails when there are none. Collapsing skips this
    // and leaves the children in place.
    if (expand && !entry->hasChildEntries() && (!buildChildren(entry) || !entry->hasChildEntries()))
        return false;
    // Row counts depend on what is expanded, so a real change resets them up to the root.
    if (entry->isExpanded() != expand)
        entry->resetRowCounts();
    entry->setExpandedFlag(expand);
    return true;
}

bool GTree::setOpened(GTreeEntry* entry, bool open)
{
    if (!entry)
        return true;
    if (open)
        buildChildren(entry);
    entry->setOpenedFlag(open);
    return true;
}

const char* GTree::getEntryTitle(const GTreeEntry* entry) const
{
    if (!entry)
        return nullptr;
    // The text stored in an entry is not a substitute here: with a data object and no informer
    // there is no title, and callers have to expect null.
    if (entry->getDataObject())
        return informer ? informer->getTitle(entry->getDataObject()) : nullptr;
    return entry->getTitle();
}

// A negative result puts a before b, a positive one behind it. Null entries count as equal.
int32_t GTree::compareEntries(GTreeEntry* a, GTreeEntry* b)
{
    if (!a || !b)
        return 0;
    // The direction is read from the parent of a, which is why addChildSorted sets the child's
    // parent before it compares.
    GTreeEntry* parent = a->getParentEntry();
    const bool descending = parent && parent->getSortKey() < 0;
    if (a->getDataObject() && b->getDataObject() && informer) {
        int32_t result = informer->compareEntries(a, b);
        return descending ? -result : result;
    }
    const bool aFolder = a->hasChildren();
    const bool bFolder = b->hasChildren();
    // Entries with children come behind those without, and movable ones behind fixed ones. Both
    // rules return before the direction is applied, so a descending order turns only the titles
    // within these groups.
    if (aFolder != bFolder)
        return aFolder ? 1 : -1;
    if (a->isMovable() != b->isMovable())
        return a->isMovable() ? 1 : -1;
    const char* ta = getEntryTitle(a);
    const char* tb = getEntryTitle(b);
    FString left(ta ? ta : "");
    int32_t result = left.compare(tb ? tb : "");
    return descending ? -result : result;
}

bool GTree::canRemoveEntry(GTreeEntry* entry, bool isChild)
{
    if (!entry || entry == root || !entry->getParentEntry() || !entry->isMovable())
        return false;
    if (!informer)
        return true;
    if (entry->getDataObject() && !informer->canRemove(entry->getDataObject(), isChild))
        return false;
    // One refusal anywhere below keeps the whole branch. The flag tells the informer that the
    // object would go along with its parent.
    for (GTreeEntry* child : entryChildren(entry))
        if (!canRemoveEntry(child, true))
            return false;
    return true;
}

bool GTree::removeEntry(GTreeEntry* entry)
{
    if (!entry || entry == root)
        return false;
    GTreeEntry* parent = entry->getParentEntry();
    if (!parent)
        return false;
    // The informer goes first and may refuse, which leaves the tree untouched. The tree marks
    // itself modified only when the change is not one of the informer's data.
    if (informer && parent->getDataObject() && entry->getDataObject()) {
        CmLinkedList objects;
        objects.append(entry->getDataObject());
        if (!informer->removeObjects(objects, parent->getDataObject()))
            return false;
    } else {
        setModified(true);
    }
    return parent->removeChild(entry);
}

namespace {

// The common parent entry of the entries, or null when they have none.
GTreeEntry* commonParentEntry(CmContainer& entries, const GTreeEntry* root, std::vector<GTreeEntry*>& all)
{
    GTreeEntry* parent = nullptr;
    CmIterator* it = entries.newIterator();
    bool ok = it != nullptr;
    while (ok && !it->done()) {
        GTreeEntry* entry = cmCast<GTreeEntry>(it->next());
        // One unsuitable entry makes the whole set fail, and the vector may be partly filled by
        // then, so callers look at the result first. An empty container also gives null.
        if (!entry || entry == root || !entry->getParentEntry() || (parent && entry->getParentEntry() != parent))
            ok = false;
        else {
            parent = entry->getParentEntry();
            all.push_back(entry);
        }
    }
    delete it;
    return ok ? parent : nullptr;
}

} // namespace

bool GTree::removeEntries(CmContainer& entries)
{
    std::vector<GTreeEntry*> all;
    GTreeEntry* parent = commonParentEntry(entries, root, all);
    if (!parent)
        return false;
    if (informer && parent->getDataObject()) {
        CmLinkedList objects;
        // Entries without a data object are kept from the informer but still leave the tree below.
        for (GTreeEntry* entry : all)
            if (entry->getDataObject())
                objects.append(entry->getDataObject());
        if (!informer->removeObjects(objects, parent->getDataObject()))
            return false;
    } else {
        setModified(true);
    }
    for (GTreeEntry* entry : all)
        parent->removeChild(entry);
    return true;
}

bool GTree::canMoveEntry(GTreeEntry* entry, GTreeEntry* target)
{
    if (!entry || !target || !entry->getParentEntry() || target == entry || target == entry->getParentEntry())
        return false;
    // Moving an entry into its own branch would close a ring and cut the branch off from the root.
    if (!entry->isMovable() || !target->acceptsDrop() || entry->containsEntry(target, true))
        return false;
    if (informer) {
        if (informer->isMoveForbidden())
            return false;
        // Where there is no data object the informer is given the entry itself, so it has to cope
        // with both. Only an answer of exactly 1 permits the move.
        CmObject* what = entry->getDataObject() ? entry->getDataObject() : entry;
        CmObject* where = target->getDataObject() ? target->getDataObject() : target;
        if (informer->canDrop(what, where) != 1)
            return false;
    }
    return true;
}

bool GTree::moveEntry(GTreeEntry* entry, GTreeEntry* target)
{
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!parent || !target || target == entry || entry->containsEntry(target, true) || !entry->isInParent())
        return false;
    if (informer && entry->getDataObject() && parent->getDataObject() && target->getDataObject()) {
        // Built now because buildChildren refuses an entry that already has children: after the
        // insertion the target would show the moved entry alone.
        if (target->mayHaveChildren() && !target->childrenBuilt() && !target->hasChildEntries())
            buildChildren(target);
        CmLinkedList objects;
        objects.append(entry->getDataObject());
        if (!informer->moveObjects(objects, parent->getDataObject(), target->getDataObject()))
            return false;
    }
    // Keeps the entry alive between the two lists, since removeChild gives back the old list's
    // reference.
    entry->addReference();
    if (!parent->removeChild(entry)) {
        entry->removeReference();
        return false;
    }
    // The list that takes the entry takes over the extra reference.
    if (target->insertChild(this, entry, -1)) {
        setModified(true);
        return true;
    }
    // When the target refuses, the entry returns to its former parent, at the end or in its sorted
    // place and not at its old index. If that fails too, it is detached and the extra reference
    // released.
    if (!parent->insertChild(this, entry, -1)) {
        entry->setParent(nullptr);
        entry->removeReference();
    }
    return false;
}

bool GTree::placeMoved(GTreeEntry* entry, GTreeEntry* target)
{
    if (!target->ensureChildren())
        return false;
    bool placed = target->isSorted() ? target->addChildSorted(this, entry) : target->getChildren()->append(entry);
    // The parent changes only on success, so moveEntries can offer the same entry to its former
    // parent next.
    if (placed) {
        target->resetRowCounts();
        entry->setParent(target);
    }
    return placed;
}

bool GTree::moveEntries(CmContainer& entries, GTreeEntry* target)
{
    if (!target)
        return false;
    std::vector<GTreeEntry*> all;
    GTreeEntry* parent = commonParentEntry(entries, root, all);
    if (!parent)
        return false;
    // All entries are checked before the first one moves, so a refusal leaves the tree as it was.
    for (GTreeEntry* entry : all)
        if (entry == target || entry->containsEntry(target, true))
            return false;
    if (informer && parent->getDataObject() && target->getDataObject()) {
        if (target->mayHaveChildren() && !target->childrenBuilt() && !target->hasChildEntries())
            buildChildren(target);
        CmLinkedList objects;
        for (GTreeEntry* entry : all)
            if (entry->getDataObject())
                objects.append(entry->getDataObject());
        if (!informer->moveObjects(objects, parent->getDataObject(), target->getDataObject()))
            return false;
        // The entries are not moved here when objects are watched; changes of the objects reach
        // the informer through update.
        if (watchesObjects()) {
            setModified(true);
            return true;
        }
        // Children on both sides were built from the informer, so it is told to refresh them. If
        // one of the two lies below the other, only the outer one is reported.
        if (parent->childrenBuilt() && target->childrenBuilt()) {
            if (!parent->containsEntry(target, true))
                informer->notifyEntryChanged(target, false, true);
            if (!target->containsEntry(parent, true))
                informer->notifyEntryChanged(parent, false, true);
            return true;
        }
    }
    // An entry that cannot be taken out is skipped, and one that the target refuses goes back to
    // its parent. The result is true even then.
    for (GTreeEntry* entry : all) {
        entry->addReference();
        if (!parent->removeChild(entry)) {
            entry->removeReference();
            continue;
        }
        if (!placeMoved(entry, target) && !placeMoved(entry, parent)) {
            entry->setParent(nullptr);
            entry->removeReference();
        }
    }
    setModified(true);
    return true;
}

bool GTree::canDrop(GTreeEntry* target, CmObject* object)
{
    if (!target || !target->acceptsDrop())
        return false;
    if (informer)
        return informer->canDrop(object, target->getDataObject() ? target->getDataObject() : target) == 1;
    return true;
}

bool GTree::dropObjects(GTreeEntry* target, CmContainer& objects)
{
    // Emptiness is tested after the informer had its turn, so entries are made from what the
    // container holds by then.
    if (!informer || !target || !target->getDataObject() || !informer->insertObjects(objects, target) ||
        objects.isEmpty())
        return false;
    CmIterator* it = objects.newIterator();
    while (it && !it->done())
        insertEntry(target, nullptr, it->next(), -1);
    delete it;
    return true;
}

bool GTree::collectSelection(CmContainer& container)
{
    return informer && informer->collectSelectedObjects(container, true);
}

// ---- Queries ----

GTreeEntry* GTree::findEntryOf(const CmObject* dataObject) const
{
    // Compares addresses. The extra test keeps a null object from matching the first entry without
    // data.
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();)
        if (GTreeEntry* e = it.next(); e->getDataObject() == dataObject && dataObject)
            return e;
    return nullptr;
}

GTreeEntry* GTree::findEntryByEqualData(const CmObject* object) const
{
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();)
        if (GTreeEntry* e = it.next(); e->getDataObject() && e->getDataObject()->isEqual(object))
            return e;
    return nullptr;
}

GTreeEntry* GTree::findParentOfEqualData(const CmObject* object) const
{
    GTreeEntry* entry = findEntryByEqualData(object);
    return entry ? entry->getParentEntry() : nullptr;
}

GTreeEntry* GTree::findEntryById(int32_t id) const
{
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();)
        if (GTreeEntry* e = it.next(); e->getId() == id)
            return e;
    return nullptr;
}

bool GTree::containsData(const CmObject* object) const
{
    // Relies on kIterObjects yielding only entries with a data object, for the pointer is used
    // without a test.
    for (GTreeIterator it(this, kIterObjects | kIterRecursive); !it.isDone();)
        if (it.next()->getDataObject()->isEqual(object))
            return true;
    return false;
}

bool GTree::collectEntries(bool (*predicate)(GTreeEntry*, void*), void* user, CmContainer& container) const
{
    bool added = false;
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* e = it.next();
        // A null predicate collects nothing. The result tells whether at least one entry was
        // really added.
        if (predicate && predicate(e, user) && container.add(e))
            added = true;
    }
    return added;
}

int32_t GTree::countEntries(int32_t iterFlags) const
{
    int32_t count = 0;
    for (GTreeIterator it(this, iterFlags); !it.isDone(); it.next())
        ++count;
    return count;
}

GTreeEntry* GTree::getEntryAt(int32_t index, int32_t iterFlags) const
{
    if (index < 0)
        return nullptr;
    // Positions count only what iterFlags lets through, so an index is meaningful only together
    // with the flags it was found with.
    for (GTreeIterator it(this, iterFlags); !it.isDone(); --index) {
        GTreeEntry* e = it.next();
        if (index == 0)
            return e;
    }
    return nullptr;
}

CmObject* GTree::getObjectAt(int32_t index, int32_t iterFlags) const
{
    GTreeEntry* e = getEntryAt(index, iterFlags);
    return e ? e->getDataObject() : nullptr;
}

int32_t GTree::indexOfEntry(const GTreeEntry* entry, int32_t iterFlags) const
{
    int32_t index = 0;
    for (GTreeIterator it(this, iterFlags); !it.isDone(); ++index)
        if (it.next() == entry)
            return index;
    return -1;
}

int32_t GTree::indexOfObject(const CmObject* dataObject, int32_t iterFlags) const
{
    int32_t index = 0;
    for (GTreeIterator it(this, iterFlags); !it.isDone(); ++index)
        if (it.next()->getDataObject() == dataObject && dataObject)
            return index;
    return -1;
}

bool GTree::removeEntryOf(const CmObject* dataObject)
{
    GTreeEntry* e = findEntryOf(dataObject);
    return e && removeEntry(e);
}

bool GTree::removeEntryOfEqualData(const CmObject* object)
{
    GTreeEntry* e = findEntryByEqualData(object);
    return e && removeEntry(e);
}

bool GTree::expandAll(bool expand)
{
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();) {
        // The iterator stays on the entry until its children are built, so that the step at the
        // end of the loop can go down into them.
        GTreeEntry* e = it.getCurrent();
        bool state = e->isExpanded();
        if (expand) {
            if (e->hasChildEntries() || (buildChildren(e) && e->hasChildEntries()))
                state = true;
        } else if (e != root) {
            state = false;
        }
        if (state != e->isExpanded()) {
            e->resetRowCounts();
            e->setExpandedFlag(state);
        }
        it.next();
    }
    return true;
}

void GTree::buildAllChildren()
{
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();) {
        buildChildren(it.getCurrent());
        it.next();
    }
}

void GTree::discardAllBuiltChildren()
{
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* e = it.getCurrent();
        // The children are released while the iterator still stands on their parent, so it has not
        // yet moved to an entry that is about to go.
        e->setRowCount(-1);
        if (e->childrenBuilt()) {
            e->setChildrenBuilt(false);
            e->resetRowCounts();
            e->releaseChildren();
            e->setExpandedFlag(false);
        }
        it.next();
    }
}

void GTree::invalidateAllRowCounts()
{
    for (GTreeIterator it(this, kIterObjects | kIterRecursive); !it.isDone();)
        it.next()->resetRowCounts();
}

void GTree::sortAll()
{
    if (!root)
        return;
    // The entries are collected first, because sorting relinks the very lists the iterator walks.
    // Sorting releases nothing, so the pointers remain valid.
    std::vector<GTreeEntry*> all;
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* e = it.next();
        if (e != root)
            e->setSortKey(root->getSortKey());
        all.push_back(e);
    }
    for (GTreeEntry* e : all)
        e->sortChildren(this);
}

bool GTree::getPath(const GTreeEntry* entry, FString& path, char separator, const GTreeEntry* stop) const
{
    if (!entry)
        return false;
    std::vector<const GTreeEntry*> chain;
    // The stop entry is left out of the path. For root A with B and C below each other and '/',
    // the result is A/B/C, or B/C with A as the stop.
    for (const GTreeEntry* e = entry; e && e != stop; e = e->getParentEntry())
        chain.push_back(e);
    // An entry that is itself the stop gives true and leaves the path untouched.
    if (chain.empty())
        return true;
    FString result;
    const char separatorText[2] = {separator, 0};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if ((*it)->getDataObject() && !informer)
            return false;
        const char* t = getEntryTitle(*it);
        if (!t)
            return false;
        if (it != chain.rbegin())
            result.append(separatorText);
        result.append(t);
    }
    // Assigned only when every title was found, so a failure does not leave half a path behind.
    path = result;
    return true;
}

GTreeEntry* GTree::findEntryByPath(const char* path, char separator, GTreeEntry* start, bool withoutBuilding)
{
    if (!path || !*path || !root)
        return nullptr;
    const char* rest = path;
    // Without a start the first component must be the root's title; with one, the search begins
    // among its children. For "A/B" and no start, A is compared with the root and B with the
    // root's children.
    GTreeEntry* below = start;
    // Each step compares one component; no recursion grows with the path.
    for (;;) {
        const char* end = rest;
        while (*end && *end != separator)
            ++end;
        FString component;
        component.assign(rest, int32_t(end - rest));
        // A path ending in the separator has an empty last component, which matches only a child
        // with an empty title.
        const bool last = *end == 0;
        GTreeEntry* match = nullptr;
        if (!below) {
            const char* t = getEntryTitle(root);
            if (t && component.compare(t) == 0)
                match = root;
        } else {
            // Building makes children findable that were not asked for yet. With withoutBuilding,
            // only those that exist now are searched.
            if (!withoutBuilding)
                buildChildren(below);
            for (GTreeEntry* child : entryChildren(below)) {
                const char* t = getEntryTitle(child);
                if (t && component.compare(t) == 0) {
                    match = child;
                    break;
                }
            }
        }
        if (!match || last)
            return match;
        below = match;
        rest = end + 1;
    }
}

// ---- GTree: persistence ----

void GTree::recomputeLastId()
{
    // Takes the highest id in the tree, with 0 as the lowest result, so that numbering can go on
    // above the ids in use.
    lastId = 0;
    for (GTreeIterator it(this, kIterAll | kIterRecursive); !it.isDone();)
        lastId = std::max(lastId, it.next()->getId());
}

bool GTree::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return failTreeRead(archive);
    // A root whose children were built from the informer is written as null, so loading gives a
    // tree without a root.
    if (!archive.writeObject(root && !root->childrenBuilt() ? root : nullptr))
        return false;
    // Cleared before the flags are written, so that the modified mark does not get into the
    // archive.
    setModified(false);
    if (!stream->writeUInt32(flags))
        return false;
    return archive.getStatus() == FArchive::kOk;
}

bool GTree::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return failTreeRead(archive);
    const int32_t version = archive.getVersion();
    // The old content goes before anything is read, so a failed load leaves a tree without a root.
    replaceRoot(nullptr);
    CmObject* read = archive.readObject(GTreeEntry::kClassName);
    GTreeEntry* entry = cmCast<GTreeEntry>(read);
    // The root has to be new and free: one that was handed out before or has a parent already
    // belongs elsewhere.
    if (archive.getStatus() != FArchive::kOk || (read && (!archive.wasLastObjectNew() || entry->getParent()))) {
        cmDrop(read);
        lastId = 0;
        return failTreeRead(archive);
    }
    uint32_t storedFlags = flags;
    // Version 0 has no flags in the stream, so the tree keeps its own.
    if (version > 0 && !stream->readUInt32(&storedFlags)) {
        cmDrop(entry);
        lastId = 0;
        return failTreeRead(archive);
    }
    flags = storedFlags;
    root = entry;
    if (root)
        root->setParent(this);
    setModified(false);
    recomputeLastId();
    return archive.getStatus() == FArchive::kOk;
}

bool GTree::storeAttributes(FAttributes& attributes)
{
    // Unlike in save, a built root is stored too if the tree keeps built children.
    if (root && (!root->childrenBuilt() || keepsBuiltChildren()))
        attributes.setObject("Root", root, false);
    setModified(false);
    attributes.setInt("Flags", flags & ~kTreeModified);
    return true;
}

bool GTree::restoreAttributes(FAttributes& attributes)
{
    CmObject* read = attributes.getObject("Root", GTreeEntry::kClassName);
    GTreeEntry* entry = cmCast<GTreeEntry>(read);
    // Unlike in load, the present root stays until a usable new one was read, so a failure changes
    // nothing.
    if (!entry)
        return false;
    if (entry->getParent() || entry == root) {
        entry->removeReference();
        return false;
    }
    // The reference that came with the entry passes to the tree, so it is not released here.
    replaceRoot(entry);
    root->setParent(this);
    attributes.getUInt32("Flags", flags);
    setModified(false);
    recomputeLastId();
    return true;
}
