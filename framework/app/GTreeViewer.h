#pragma once
// The tree viewers: a tree shown as a vertical list of rows, one per visible
// entry, indented by depth, with expand marks, connecting lines, icons,
// titles and optional further columns. What the rows show and what the user
// may do with them comes from the tree's informer. GTreeViewerBase holds
// what the tree viewer and the folder viewer share (fields, size, change
// handling, keys, in-place editing, the Edit commands, drag and drop);
// GTreeViewer adds the row geometry and the tree's own behaviour. Rows are
// found by walking the visible entries with a fresh iterator every time.

#include <cstdint>

#include "framework/app/GViewer.h"
#include "framework/gui/controls/UKeySelector.h"

class GAction;
class GTree;
class GTreeEntry;
class UValue;
class GTreeInformer;
class GTreeIterator;
class UColumnList;
class UDrawPort;
class UTimer;

// A row: its index among the visible rows (-1 while not found), its depth
// and its entry; operations that take one fill in the missing half.
struct GTreeRow
{
    int32_t index = -1;
    int32_t depth = 0;
    GTreeEntry* entry = nullptr;

    GTreeRow() = default;
    explicit GTreeRow(GTreeEntry* e) : entry(e) {}
    explicit GTreeRow(int32_t i) : index(i) {}
};

class GTreeViewerBase : public GViewer, public IKeySelectorSource
{
    CM_DECLARE_CLASS(GTreeViewerBase, GViewer)

public:
    // Options.
    static constexpr uint32_t kShowLeaves = 0x1; // stored inverted from "hideLeaves"
    static constexpr uint32_t kHideRoot = 0x2;
    static constexpr uint32_t kColumnHeader = 0x4;
    static constexpr uint32_t kAllExpanded = 0x8;
    static constexpr uint32_t kMultiSelect = 0x10;
    static constexpr uint32_t kNoIcons = 0x20;
    static constexpr uint32_t kColumnLines = 0x40;
    static constexpr uint32_t kRowLines = 0x80;
    static constexpr uint32_t kLastColumnLine = 0x100;
    static constexpr uint32_t kRubberSelect = 0x200;
    static constexpr uint32_t kDefaultButton = 0x400;
    static constexpr uint32_t kKeySelection = 0x800;
    static constexpr uint32_t kNoTracking = 0x1000;
    static constexpr uint32_t kWideDrag = 0x2000;
    static constexpr uint32_t kTransparent = 0x4000;
    static constexpr uint32_t kHoverReport = 0x8000;
    static constexpr uint32_t kExactDrop = 0x10000;
    static constexpr uint32_t kQuietEdit = 0x40000;

    static constexpr int32_t kRowHeight = 16;
    static constexpr int32_t kIndent = 25;
    static constexpr int32_t kIconCell = 20;
    // Edit modes.
    static constexpr int32_t kInformerEdit = -1;
    static constexpr int32_t kRenameEdit = -1000;

    GTreeViewerBase();
    GTreeViewerBase(const URect& size, GTreeInformer* informer, bool forFolder);
    // Its own references on the informer and the column list, registered
    // with both and with the tree; no edit running and no key selector.
    GTreeViewerBase(const GTreeViewerBase& other);
    ~GTreeViewerBase() override;

    void update(CmObject* sender, int32_t code) override;
    bool attached(UView* parent) override;
    GSelection* createSelection() override;
    bool onKeyDown(const UKeyCode& key) override;

    // ---- Rows ----
    virtual bool selectRow(GTreeRow row, bool scroll);
    virtual bool setCurrentEntry(GTreeEntry* entry, bool collapse, bool scroll);
    virtual GTreeEntry* getDropTarget() = 0;
    virtual bool redrawRow(GTreeRow row, bool flag, bool noUpdate) = 0;
    virtual bool redrawEntry(GTreeEntry* entry, int32_t rowIndex, bool flag, bool noUpdate);
    virtual bool activateCurrent() = 0;
    virtual bool selectParent() = 0;
    virtual bool drawEntryRow(UDrawPort* port, GTreeEntry* entry, bool erase, bool plain);
    virtual bool selectAllRows(bool select);
    virtual bool measureContent(URect& out) = 0;
    // A new iterator over the visible rows, or null; the caller deletes it.
    virtual GTreeIterator* newRowIterator() { return nullptr; }
    virtual bool getRowRect(GTreeRow row, URect& out) = 0;
    // The rows the row iterator walks.
    virtual int32_t countRows();
    virtual int32_t rowToY(int32_t row) = 0;
    virtual int32_t yToRow(int32_t y) = 0;
    virtual bool horizontalKey(bool) { return false; }
    virtual bool selectRowState(GTreeRow row, const URect& rect, bool exclusive) = 0;
    virtual bool deselectRowState(GTreeRow row, const URect& rect) = 0;

    // IKeySelectorSource
    const char* first(int32_t& index, void*& context) override;
    const char* next(int32_t& index, void* context) override;
    void select(int32_t index, void* context) override;

    GTree* getTree() const;
    GTreeInformer* getInformer() const { return informer; }
    uint32_t getOptions() const { return options; }
    bool hasOption(uint32_t bit) const { return (options & bit) != 0; }
    // The caller redraws.
    void setOption(uint32_t bits, bool on) { options = on ? (options | bits) : (options & ~bits); }
    UColumnList* getColumnList() const { return columns; }
    GTreeEntry* getCurrentEntry() const { return currentEntry; }
    UView* getEditControl() const { return editControl; }
    int32_t getEditColumn() const { return editColumn; }
    int32_t getEditMode() const { return editMode; }
    int32_t getLeftMargin() const { return leftMargin; }
    int32_t getTopMargin() const { return topMargin; }
    void setMargins(int32_t left, int32_t top);
    int32_t getRowHeight() const { return kRowHeight; }
    void setColumnList(UColumnList* list);
    void setKeySelection(bool on);
    bool isRenameAllowed() const;
    void setRenameAllowed(bool allowed);
    bool isDragAllowed() const;
    void setDragAllowed(bool allowed);
    void expandAll(bool expand);
    int32_t indentOf(int32_t depth) const { return depth * kIndent + leftMargin; }
    int32_t treeColumnLeft() const;
    int32_t iconCellWidth(GTreeEntry* entry) const;
    URect getExpandMarkRect(const UPoint& p) const;
    bool findRow(GTreeRow& row);
    bool getRowRectOf(GTreeRow& row, URect& out);
    bool rowAtPoint(const UPoint& p, GTreeEntry*& entry, int32_t& row);
    int32_t rowOfEntry(GTreeEntry* entry);
    bool scrollRowIntoView(int32_t row);
    // Scrolls an entry's row (with its shown children) into view.
    bool showEntry(GTreeEntry* entry, bool withChildren);
    // One entry becomes current; several become the selection, the first current.
    bool selectEntries(CmContainer& entries, bool scroll);
    bool countsAsLeavesShown() const { return (options & kShowLeaves) != 0; }
    int32_t countVisibleDescendants(GTreeEntry* entry, bool toLastChild);
    bool hasShownFollowingSibling(GTreeEntry* entry, bool foldersOnly);
    // The iteration flags of the rows.
    int32_t rowFlags() const;
    // Width and height of the viewer from its content, never smaller than its parent.
    void recalcSize(bool full, bool withHeight);
    // The title width in the informer's default font.
    int32_t titleWidth(const char* title) const;
    // Whether an entry may be expanded (folders only when leaves are hidden).
    bool canExpand(GTreeEntry* entry);

    // ---- Drawing ----
    // The icon of an entry into the 20 by 16 cell at the point; false when nothing was drawn.
    bool drawEntryIcon(UDrawPort& port, const UPoint& p, GTreeEntry* entry);
    void drawFolderSymbol(UDrawPort& port, const UPoint& p, bool open);
    // Highlight, icon, title and focus frame of one row; the width used.
    int32_t drawRowContents(UDrawPort& port, const URect& cell, GTreeEntry* entry, bool plain, bool focusAllowed);
    void drawRowLines(UDrawPort& port, const URect& update);
    void drawColumnLines(UDrawPort& port, const URect& update);
    // Drawn at once through an offscreen, or invalidated.
    bool drawRect(const URect& r) override;
    void fillBackground(UDrawPort& port, const URect& r);

    // ---- Mouse, editing, commands, drag and drop ----
    int32_t notify(FMessage& message) override;
    bool onMouseUp(const UPoint&) override { return true; }
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool canAcceptDrop(const UPoint& p, UDragPack* pack) override;
    bool onDragLeave(const UPoint& p, UDragPack* pack) override;
    int32_t onDrop(const UPoint& p, UDragPack* pack) override;
    bool getSelectionRect(GSelection* s, URect& out) override;
    using GViewer::getSelectionRect;
    // Whether the pressed row differs from the row under the pointer at the end.
    bool trackSelection(const UPoint& p);
    // Replaces the in-place editor (null ends the edit, committing through the informer).
    void setEditControl(UView* control);
    void startCellEdit(UView* control, const URect& rect, int32_t mode);
    bool startRename(GTreeEntry* entry, const URect& labelRect);
    bool startRenameOf(GTreeEntry* entry);
    // A press on a selected row's name renames it once the double-click time
    // has passed with no second press: the field would take the second press
    // of a double click, which opens the row.
    void renameLater(GTreeEntry* entry, int32_t index);
    void cancelRenameLater();
    bool createFolder(GTreeEntry* parent);
    int32_t deleteSelection(GAction* action, bool checkOnly);
    void dragSelection();
    bool selectMatching(bool (*predicate)(GTreeEntry* entry, void* user), void* user);
    void pressDefaultButton();
    void clearDropTarget();
    // The tag the edit control's value carries.
    int32_t getEditTag() const { return editTag; }

    // The selection when it is a tree selection.
    class GTreeSelection* treeSelection() const;
    bool isSelected(GTreeEntry* entry) const;

protected:
    // The visible column (its id) under x; right of the last column 0 with
    // option 0x100, else the last visible column; 0 without columns.
    int32_t columnAt(int32_t x) const;
    // Switches notification of the selection and announces the change when switched on.
    void setSelectionNotifying(bool on);
    void releaseColumns();
    // The drop target for a point: the row, and unless option 0x10000 the rows above it.
    GTreeEntry* findDropTarget(const UPoint& p, CmContainer& dragged, bool& onRow);
    void collectDragged(UDragPack* pack, CmContainer& out);
    bool acceptsDrop(GTreeEntry* candidate, CmContainer& dragged);
    UValue* editValue() const;
    void commitRename(UValue* value);
    void renameNow();
    // Performs a macro through the edit controller's processor (the default one without edit unit).
    void performCommand(class GTreeCommand* command, GAction* action, const char* description);
    void insertObjects(GTreeEntry* target, CmContainer& objects, const char* description);
    bool isRowEntry(GTreeEntry* entry);

    GTreeInformer* informer = nullptr;
    uint32_t options = 0;
    UColumnList* columns = nullptr;
    GTreeEntry* currentEntry = nullptr;
    UView* editControl = nullptr;
    UTimer* renameTimer = nullptr;
    GTreeEntry* renameEntry = nullptr;
    int32_t renameIndex = -1;
    GTreeEntry* editedEntry = nullptr;
    int32_t editColumn = 0;
    int32_t editRow = -1;
    URect* editRect = nullptr;
    int32_t editMode = kInformerEdit;
    UKeySelector* keySelector = nullptr;
    int32_t editTag = 0;
    int32_t leftMargin = 6;
    int32_t topMargin = 6;
};

class GTreeViewer : public GTreeViewerBase
{
    CM_DECLARE_CLASS(GTreeViewer, GTreeViewerBase)

public:
    // Construction flags: the options, except that 0x1 means "hideLeaves".
    static constexpr uint32_t kHideLeavesFlag = 0x1;

    GTreeViewer();
    GTreeViewer(const URect& size, GTreeInformer* informer, uint32_t flags);
    GTreeViewer(const GTreeViewer& other);
    ~GTreeViewer() override;

    void update(CmObject* sender, int32_t code) override;
    bool draw(const URect& update) override;
    void focusIn() override;
    void focusOut() override;

    GTreeEntry* getDropTarget() override;
    bool redrawRow(GTreeRow row, bool flag, bool noUpdate) override;
    bool setCurrentEntry(GTreeEntry* entry, bool collapse, bool scroll) override;
    bool activateCurrent() override;
    bool selectParent() override;
    bool drawEntryRow(UDrawPort* port, GTreeEntry* entry, bool erase, bool plain) override;
    bool selectAllRows(bool select) override;
    bool measureContent(URect& out) override;
    GTreeIterator* newRowIterator() override;
    bool getRowRect(GTreeRow row, URect& out) override;
    int32_t rowToY(int32_t row) override { return row * kRowHeight + topMargin; }
    int32_t yToRow(int32_t y) override { return (y - topMargin) / kRowHeight; }
    bool horizontalKey(bool left) override;
    bool selectRowState(GTreeRow row, const URect& rect, bool exclusive) override;
    bool deselectRowState(GTreeRow row, const URect& rect) override;
    bool onMouseDown(const UPoint& p) override;

    bool toggleCurrent();
    bool openEntry(GTreeEntry* entry, bool force);
    GTreeEntry* getOpenedEntry() const { return openedEntry; }
    bool hitExpandMark(const UPoint& p, GTreeRow row);
    bool hitExpandMarkAt(const UPoint& p);
    void drawExpandMark(UDrawPort& port, const UPoint& p, bool expanded);
    void drawColumnRows(UDrawPort& port, const URect& band, const URect& update, int32_t column);

private:
    // The row count of the connecting line of an entry, cached in the entry.
    int32_t lineCount(GTreeEntry* entry);
    void entryChanged(GTreeEntry* entry, int32_t code);
    void setOpened(GTreeEntry* entry);
    void collapseAncestors(GTreeEntry* entry);
    void expandAncestors(GTreeEntry* entry);

    GTreeEntry* openedEntry = nullptr;
};
