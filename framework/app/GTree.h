#pragma once
// The generic tree model: a GTree holds one root GTreeEntry, every entry
// holds its children in an intrusive list. An entry shows a data object or
// carries a title of its own; the tree's informer gives titles and order and
// builds children on demand. Everything here runs on the GUI thread.
//
// A tree without root (a stored tree saved while its root's children were
// built, or a failed load) is an empty tree: every operation answers as for
// a tree with nothing in it.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmIDLinkedList.h"

class CmContainer;
class GTree;
class GTreeInformer;

// Entry flags.
inline constexpr uint16_t kEntryOwnsObject = 0x0001;
inline constexpr uint16_t kEntrySorted = 0x0002;
inline constexpr uint16_t kEntryMarked = 0x0004;
inline constexpr uint16_t kEntryOpened = 0x0008;
inline constexpr uint16_t kEntryExpanded = 0x0010;
inline constexpr uint16_t kEntryMovable = 0x0020;
inline constexpr uint16_t kEntryAcceptsDrop = 0x0040;
inline constexpr uint16_t kEntryChildrenBuilt = 0x0100;
inline constexpr uint16_t kEntryMayHaveChildren = 0x0200;
inline constexpr uint16_t kEntryWatchesObject = 0x0400;
inline constexpr uint16_t kEntryKeepBuiltChildren = 0x0800;
inline constexpr uint16_t kEntryMoved = 0x1000;
inline constexpr uint16_t kEntryRebuilding = 0x2000;

// Tree flags.
inline constexpr uint32_t kTreeOwnsObjects = 0x01;
inline constexpr uint32_t kTreeSharesObjects = 0x02;
inline constexpr uint32_t kTreeSorted = 0x04;
inline constexpr uint32_t kTreeWatchesObjects = 0x08;
inline constexpr uint32_t kTreeKeepBuiltChildren = 0x10;
inline constexpr uint32_t kTreeModified = 0x100;

class GTreeEntry : public CmIDLink
{
    CM_DECLARE_REGISTERED_CLASS(GTreeEntry, CmIDLink)

public:
    static constexpr uint16_t kNewEntryFlags = kEntryMayHaveChildren | kEntryAcceptsDrop | kEntryMovable;
    // Deepest nesting of entries a stored tree may have.
    static constexpr int32_t kMaxStoredDepth = 256;

    GTreeEntry();
    GTreeEntry(GTree* tree, const char* title, CmObject* parent, CmObject* dataObject);
    // Same data object (its own reference when the source holds one), the
    // same child list (shared, with its own reference), parent, title and
    // flags; id 0, sort key 0, row count -1. The copy is in no list.
    GTreeEntry(const GTreeEntry& other);
    GTreeEntry& operator=(const GTreeEntry&) = delete;
    ~GTreeEntry() override;

    bool isEqual(const CmObject* other) const override;
    void update(CmObject* sender, int32_t code) override;
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int32_t getId() const { return id; }
    void setId(int32_t value) { id = value; }
    CmObject* getDataObject() const { return dataObject; }
    CmIDLinkedList* getChildren() const { return children; }
    CmObject* getParent() const { return parent; }
    void setParent(CmObject* object) { parent = object; }
    GTree* getTree() const;
    GTreeEntry* getParentEntry() const;
    // Null when the entry shows a data object.
    const char* getTitle() const;
    bool setTitle(const char* text);
    int16_t getRowCount() const { return rowCount; }
    void setRowCount(int16_t count) { rowCount = count; }
    uint16_t getFlags() const { return flags; }
    void setFlags(uint16_t value) { flags = value; }

    bool hasChildren() const;
    bool hasChildEntries() const;
    GTreeEntry* getChildAt(int32_t index) const;
    GTreeEntry* getFirstChild() const;
    GTreeEntry* getLastChild() const;
    GTreeEntry* getNextSibling() const { return static_cast<GTreeEntry*>(getNext()); }
    GTreeEntry* getPreviousSibling() const { return static_cast<GTreeEntry*>(getPrevious()); }
    bool isLastChild() const { return !getNext(); }
    int32_t getDepth() const;
    int32_t countChildren(bool recursive) const;
    int32_t countDataChildren(bool recursive) const;
    int32_t countFolderChildren(bool recursive) const;
    bool containsObject(CmObject* object, bool recursive) const;
    bool containsEntry(const GTreeEntry* entry, bool recursive) const;
    GTreeEntry* findChildOf(const CmObject* object) const;
    // Whether the entry is a link of its parent entry's child list.
    bool isInParent() const;

    bool insertChild(GTree* tree, GTreeEntry* child, int32_t index);
    bool addChildSorted(GTree* tree, GTreeEntry* child);
    bool removeChild(GTreeEntry* child);
    void discardChildren();
    void resetRowCounts();
    void sortChildren(GTree* tree);
    void resortChild(GTree* tree, GTreeEntry* child);
    void reverseOrder(GTree* tree);
    int16_t getSortKey() const { return sortKey; }
    void setSortKey(int16_t key) { sortKey = key; }
    int32_t getSortColumn() const { return (sortKey < 0 ? -sortKey : sortKey) - 1; }

    bool getFlag(uint16_t flag) const { return (flags & flag) != 0; }
    void setFlag(uint16_t flag, bool state) { flags = state ? uint16_t(flags | flag) : uint16_t(flags & ~flag); }
    bool ownsObject() const { return getFlag(kEntryOwnsObject); }
    bool isSorted() const { return getFlag(kEntrySorted); }
    void setSorted(bool state) { setFlag(kEntrySorted, state); }
    bool isMarked() const { return getFlag(kEntryMarked); }
    void setMarked(bool state) { setFlag(kEntryMarked, state); }
    bool isExpanded() const { return getFlag(kEntryExpanded); }
    void setExpandedFlag(bool state) { setFlag(kEntryExpanded, state); }
    bool isOpened() const { return getFlag(kEntryOpened); }
    void setOpenedFlag(bool state) { setFlag(kEntryOpened, state); }
    bool acceptsDrop() const { return getFlag(kEntryAcceptsDrop); }
    void setAcceptsDrop(bool state) { setFlag(kEntryAcceptsDrop, state); }
    bool isMovable() const { return getFlag(kEntryMovable); }
    void setMovable(bool state) { setFlag(kEntryMovable, state); }
    bool childrenBuilt() const { return getFlag(kEntryChildrenBuilt); }
    void setChildrenBuilt(bool state) { setFlag(kEntryChildrenBuilt, state); }
    bool mayHaveChildren() const { return getFlag(kEntryMayHaveChildren); }
    void setMayHaveChildren(bool state) { setFlag(kEntryMayHaveChildren, state); }
    bool watchesObject() const { return getFlag(kEntryWatchesObject); }
    bool keepsBuiltChildren() const { return getFlag(kEntryKeepBuiltChildren); }
    void setKeepBuiltChildren(bool state) { setFlag(kEntryKeepBuiltChildren, state); }
    bool isMoved() const { return getFlag(kEntryMoved); }
    void setMoved(bool state) { setFlag(kEntryMoved, state); }
    bool isRebuilding() const { return getFlag(kEntryRebuilding); }
    void setRebuilding(bool state) { setFlag(kEntryRebuilding, state); }

    // Releases the child list (and with it the children it alone holds).
    void releaseChildren();
    // The child list, made when missing (mode 1); null when out of memory.
    CmIDLinkedList* ensureChildren();
    // Places an existing entry without touching the row counts or its parent.
    bool placeChild(GTree* tree, GTreeEntry* child, int32_t index);

private:
    friend class GTree;

    void watch();
    void unwatch();
    // Gives up the data object (its reference when held) and stops watching.
    void dropDataObject();
    // A child read from storage may join this entry only when it is new:
    // an entry met twice would be linked into two lists.
    bool acceptsStoredChild(const GTreeEntry* child) const;

    int32_t id = 0;
    CmObject* dataObject = nullptr;
    CmIDLinkedList* children = nullptr;
    CmObject* parent = nullptr;
    FString title;
    int16_t rowCount = -1;
    uint16_t flags = kNewEntryFlags;
    int16_t sortKey = 0;
    // Whether the entry holds a reference on its data object: what it owns,
    // and whatever storage handed over.
    bool holdsObject = false;
    // Whether the entry is its data object's dependent.
    bool watching = false;
    // Set while the entry's own load or restore runs.
    bool reading = false;
};

class GTree : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GTree, CmObject)

public:
    GTree();
    GTree(const char* rootTitle, CmObject* rootData, uint32_t flags);
    // Same flags, lastId and root (with its own reference). The copy has no
    // informer: an informer knows only the tree it was made for.
    GTree(const GTree& other);
    GTree& operator=(const GTree&) = delete;
    ~GTree() override;

    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    virtual bool hasChildren(GTreeEntry* entry, bool foldersOnly);

    GTreeEntry* getRoot() const { return root; }
    GTreeEntry* setRoot(CmObject* dataObject);
    void takeOver(GTree& other);
    void setInformer(GTreeInformer* value) { informer = value; }
    GTreeInformer* getInformer() const { return informer; }

    GTreeEntry* insertEntry(GTreeEntry* parent, const char* title, CmObject* dataObject, int32_t index);
    GTreeEntry* addEntry(GTreeEntry* parent, const char* title, int32_t index = -1);
    GTreeEntry* addObjectEntry(GTreeEntry* parent, CmObject* dataObject, const char* title = nullptr,
                               int32_t index = -1);
    bool insertExistingEntry(GTreeEntry* parent, GTreeEntry* entry, int32_t index);
    bool buildChildren(GTreeEntry* entry);
    bool rebuildChildren(GTreeEntry* entry);
    void discardRootChildren();
    bool setExpanded(GTreeEntry* entry, bool expand);
    bool setOpened(GTreeEntry* entry, bool open);
    const char* getEntryTitle(const GTreeEntry* entry) const;
    int32_t compareEntries(GTreeEntry* a, GTreeEntry* b);
    bool canRemoveEntry(GTreeEntry* entry, bool isChild);
    bool removeEntry(GTreeEntry* entry);
    bool removeEntries(CmContainer& entries);
    bool canMoveEntry(GTreeEntry* entry, GTreeEntry* target);
    bool moveEntry(GTreeEntry* entry, GTreeEntry* target);
    bool moveEntries(CmContainer& entries, GTreeEntry* target);
    bool canDrop(GTreeEntry* target, CmObject* object);
    bool dropObjects(GTreeEntry* target, CmContainer& objects);
    bool collectSelection(CmContainer& container);
    int32_t nextId() { return ++lastId; }
    int32_t getLastId() const { return lastId; }

    // Queries and tree-wide operations over the iterator.
    GTreeEntry* findEntryOf(const CmObject* dataObject) const;
    GTreeEntry* findEntryByEqualData(const CmObject* object) const;
    GTreeEntry* findParentOfEqualData(const CmObject* object) const;
    GTreeEntry* findEntryById(int32_t id) const;
    bool containsData(const CmObject* object) const;
    bool collectEntries(bool (*predicate)(GTreeEntry* entry, void* user), void* user, CmContainer& container) const;
    int32_t countEntries(int32_t flags) const;
    GTreeEntry* getEntryAt(int32_t index, int32_t flags) const;
    CmObject* getObjectAt(int32_t index, int32_t flags) const;
    int32_t indexOfEntry(const GTreeEntry* entry, int32_t flags) const;
    int32_t indexOfObject(const CmObject* dataObject, int32_t flags) const;
    bool removeEntryOf(const CmObject* dataObject);
    bool removeEntryOfEqualData(const CmObject* object);
    bool expandAll(bool expand);
    void buildAllChildren();
    void discardAllBuiltChildren();
    void invalidateAllRowCounts();
    void sortAll();
    bool getPath(const GTreeEntry* entry, FString& path, char separator, const GTreeEntry* stop = nullptr) const;
    GTreeEntry* findEntryByPath(const char* path, char separator, GTreeEntry* start = nullptr,
                                bool withoutBuilding = false);

    uint32_t getFlags() const { return flags; }
    void setFlags(uint32_t value) { flags = value; }
    bool isModified() const { return (flags & kTreeModified) != 0; }
    void setModified(bool state) { flags = state ? (flags | kTreeModified) : (flags & ~kTreeModified); }
    bool ownsObjects() const { return (flags & kTreeOwnsObjects) != 0; }
    bool sharesObjects() const { return (flags & kTreeSharesObjects) != 0; }
    bool isSorted() const { return (flags & kTreeSorted) != 0; }
    bool watchesObjects() const { return (flags & kTreeWatchesObjects) != 0; }
    bool keepsBuiltChildren() const { return (flags & kTreeKeepBuiltChildren) != 0; }

private:
    // Takes over the reference on a new root (or none) and gives up the old.
    void replaceRoot(GTreeEntry* entry);
    void recomputeLastId();
    // Places a moved entry into the target; false leaves it unplaced.
    bool placeMoved(GTreeEntry* entry, GTreeEntry* target);

    uint32_t flags = 0;
    int32_t lastId = 0;
    GTreeEntry* root = nullptr;
    GTreeInformer* informer = nullptr;
};

class GContainerTree : public GTree
{
    CM_DECLARE_REGISTERED_CLASS(GContainerTree, GTree)

public:
    GContainerTree() = default;
    GContainerTree(const char* rootTitle, CmObject* rootData, uint32_t flags) : GTree(rootTitle, rootData, flags) {}
    GContainerTree(const GContainerTree& other) = default;
};
