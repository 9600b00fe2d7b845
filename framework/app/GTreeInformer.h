#pragma once
// The presentation and policy object of one tree: titles, icons, children
// built on demand, columns and cells, what may be dragged, dropped, moved,
// removed or renamed, sibling order, and keeping a selection across a
// rebuild. The base answers every question with a neutral default. It also
// keeps the viewers attached to the tree, tells them about changed entries,
// and holds the colours, font, background and folder icons they draw with.
// GTreeObjectsInformer asks a list of sub-informers in order.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/gui/draw/UColor.h"

class CmContainer;
class GTree;
class GTreeEntry;
class UBitmap;
class UBrush;
class UColumnList;
class UDrawPort;
class UFont;
class UScheme;
class URect;

class GTreeInformerStyle
{
public:
    GTreeInformerStyle();
    // Shares nothing: brush and font are copied.
    GTreeInformerStyle(const GTreeInformerStyle& other);
    GTreeInformerStyle& operator=(const GTreeInformerStyle& other);
    ~GTreeInformerStyle();

    void reset();
    void setBackgroundBrush(const UBrush& brush);
    void setBackgroundColor(int32_t standardIndex);
    // The own brush, else the scheme's "listback" brush.
    const UBrush& getBackgroundBrush() const;
    void setFont(const UFont& value);
    void setIcons(UBitmap* closed, UBitmap* open);

    UColor focusColor;
    UColor selectBackColor;
    UColor expansionBoxColor;
    UColor dragColor;
    UColor folderColor;
    UColor lineColor;
    UColor lineHighColor;
    UColor columnLineColor;
    UColor selectTextColor;
    UBitmap* folderIcon = nullptr;
    UBitmap* openFolderIcon = nullptr;
    UBrush* backgroundBrush = nullptr;
    UFont* font = nullptr;
    UScheme* scheme = nullptr;

private:
    void releaseOwned();
    void copyOwned(const GTreeInformerStyle& other);
};

class GTreeInformer : public CmObject
{
    CM_DECLARE_CLASS(GTreeInformer, CmObject)

public:
    // Informer flags.
    static constexpr int32_t kNoRename = 0x01;
    static constexpr int32_t kNoDrag = 0x02;
    static constexpr int32_t kNoOpenEdit = 0x04;
    static constexpr int32_t kClipboard = 0x08;
    static constexpr int32_t kMultiLevelSelection = 0x10;

    GTreeInformer();
    GTreeInformer(GTree* tree, int32_t flags);
    // The same tree (its own reference), drop target, flags, viewers and a
    // copy of the style. The copy is not the tree's informer.
    GTreeInformer(const GTreeInformer& other);
    GTreeInformer& operator=(const GTreeInformer&) = delete;
    ~GTreeInformer() override;

    // ---- Viewers ----
    // The viewers are the views showing the tree: they receive update (entry,
    // code) for changed entries. Not referenced.
    bool addViewer(CmObject* viewer);
    bool removeViewer(CmObject* viewer);
    CmObject* getViewerAt(int32_t index) const;
    int32_t countViewers() const { return viewers.count(); }

    void notifyEntryChanged(CmObject* object, bool redraw, bool structure);
    // What the attached viewers (or only `viewer`) select; true when the list grew.
    bool collectSelectedObjects(CmContainer& list, bool objectsOnly, CmObject* viewer = nullptr);
    CmObject* findAncestorObject(GTreeEntry* entry, const char* className) const;
    CmObject* findAncestorObjectOf(CmObject* object, const char* className) const;
    UFont& getDefaultFont();

    GTreeEntry* getDropTarget() const { return dropTarget; }
    void setDropTarget(GTreeEntry* entry) { dropTarget = entry; }
    int32_t getFlags() const { return flags; }
    bool isRenameForbidden() const { return (flags & kNoRename) != 0; }
    void setRenameForbidden(bool state) { flags = state ? (flags | kNoRename) : (flags & ~kNoRename); }
    bool isMoveForbidden() const { return (flags & kNoDrag) != 0; }
    void setMoveForbidden(bool state) { flags = state ? (flags | kNoDrag) : (flags & ~kNoDrag); }
    bool isOpenEditForbidden() const { return (flags & kNoOpenEdit) != 0; }
    bool servesClipboard() const { return (flags & kClipboard) != 0; }
    bool allowsMultiLevelSelection() const { return (flags & kMultiLevelSelection) != 0; }
    GTreeInformerStyle& getStyle() { return style; }

    // ---- Questions of the tree and the viewers ----
    virtual const char* getTitle(CmObject* object);
    virtual bool renameEntry(GTreeEntry* entry, const char* text);
    virtual int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap);
    virtual bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap);
    virtual bool drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row);
    virtual bool setupColumns(CmObject* object, UColumnList& columns, bool forFolder);
    virtual bool isColumnSelectable(int32_t columnId);
    virtual bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind);
    virtual bool commitCellEdit(GTreeEntry* entry, int32_t columnId, CmObject* value, const URect& cell);
    virtual bool mayHaveChildren(CmObject* object, GTreeEntry* parent);
    virtual bool isEntryVisible(GTreeEntry* entry);
    virtual bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags);
    virtual bool getChildEntries(GTreeEntry* entry, CmContainer& list, int32_t& outFlags);
    virtual int32_t countChildObjects(CmObject* object, bool foldersOnly);
    virtual bool insertObjects(CmContainer& objects, GTreeEntry* target);
    virtual bool removeObjects(CmContainer& objects, CmObject* parentObject);
    virtual bool moveObjects(CmContainer& objects, CmObject* oldParentObject, CmObject* newParentObject);
    virtual int32_t deleteEntries(CmContainer& entries);
    virtual bool moveEntries(CmContainer& entries, GTreeEntry* target);
    virtual bool takeDroppedObjects(CmContainer& dropped, CmContainer& out);
    virtual int32_t canDrop(CmObject* object, CmObject* target);
    virtual bool canRemove(CmObject* object, bool isChild);
    virtual bool canRename(CmObject* object);
    virtual int32_t getTreeColumn();
    virtual bool expandMarkClicked(GTreeEntry* entry);
    virtual int32_t compareEntries(GTreeEntry* a, GTreeEntry* b);
    virtual void saveSelection(CmObject* selection, CmContainer& list);
    virtual CmObject* saveFocus(GTreeEntry* focus);
    virtual GTreeEntry* restoreFocus(GTreeEntry* folder, CmObject* object);
    virtual void restoreSelection(GTreeEntry* folder, CmObject* selection, CmContainer& list);
    virtual void mouseOver(GTreeEntry* entry, int32_t row, int32_t columnId);
    virtual CmObject* mapSelectedObject(CmObject* object);
    virtual GTree* getTree();
    virtual void selectionChanged(CmObject* viewer, int32_t code, intptr_t argument);

    // Set by a viewer while it draws a selected row: the default font then
    // takes the selected text colour.
    static void setDrawingSelectedRow(bool state);

protected:
    // Titles of the objects that name themselves (the application's models).
    static const char* modelTitle(CmObject* object);
    static int32_t modelIcon(CmObject* object, bool open, UBitmap*& bitmap);

    GTree* tree = nullptr;
    GTreeEntry* dropTarget = nullptr;
    int32_t flags = 0;
    CmLinkedList viewers;
    GTreeInformerStyle style;
};

class GTreeObjectsInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(GTreeObjectsInformer, GTreeInformer)

public:
    GTreeObjectsInformer();
    GTreeObjectsInformer(GTree* tree, int32_t flags);
    // Clones the sub-informers.
    GTreeObjectsInformer(const GTreeObjectsInformer& other);
    ~GTreeObjectsInformer() override;

    const char* getTitle(CmObject* object) override;
    bool renameEntry(GTreeEntry* entry, const char* text) override;
    int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap) override;
    bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap) override;
    bool drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row) override;
    bool setupColumns(CmObject* object, UColumnList& columns, bool forFolder) override;
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
    bool commitCellEdit(GTreeEntry* entry, int32_t columnId, CmObject* value, const URect& cell) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool isEntryVisible(GTreeEntry* entry) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    int32_t countChildObjects(CmObject* object, bool foldersOnly) override;
    bool canRename(CmObject* object) override;

    // Takes over the caller's reference; null is refused.
    virtual bool addInformer(GTreeInformer* informer);
    const CmLinkedList& getInformers() const { return informers; }

private:
    template <class Ask>
    bool anyInformer(Ask ask) const;

    CmLinkedList informers;
};
