#pragma once
// The grid of rows and cells behind every list and table: a scroll view whose
// client draws the rows of a definition, with columns from a column list and
// row positions from a row scale. What the grid shows and does is the
// definition's: users derive one and override what they need; every default
// is harmless.

#include <cstdint>

#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UColor.h"

class CmBitSet;
class UBitmap;
class UColumnList;
class UDragPack;
class UDrawPort;
class UMatrixClient;
class UMatrixView;
class UScale;
struct UKeyCode;

class UMatrixDef : public CmObject
{
    CM_DECLARE_CLASS(UMatrixDef, CmObject)

public:
    UMatrixDef() = default;
    // Shows in the same view.
    UMatrixDef(const UMatrixDef& other) : CmObject(), view(other.view) {}

    // Columns are column numbers, never positions; -1 is no row or column.
    virtual bool attached() { return true; }
    virtual bool drawCell(UDrawPort&, const URect&, int32_t /*column*/, int32_t /*row*/) { return true; }
    // False lets the client fill the row with its selection colour.
    virtual bool drawRowSelection(UDrawPort&, const URect&, int32_t /*row*/) { return false; }
    // True when editing started (the definition put an edit control on the cell).
    virtual bool editCell(const URect&, int32_t /*column*/, int32_t /*row*/, bool /*fromKeyboard*/) { return false; }
    virtual bool canSelectCell(int32_t /*column*/, int32_t /*row*/) { return true; }
    virtual bool onCellClicked(int32_t /*row*/, int32_t /*column*/, bool /*onCell*/) { return true; }
    // In the scheme's list font; 0 without a view or scheme.
    virtual int32_t getTextWidth(const char* text, bool bold);
    virtual void attachDone() {}
    virtual bool selectRow(int32_t) { return true; }
    virtual bool deselectRow(int32_t) { return true; }
    // Asked only when the definition keeps the selection.
    virtual bool isRowSelected(int32_t) { return true; }
    virtual void willSelectRow(int32_t) {}
    virtual bool onDragEnterCell(UDragPack*, int32_t /*column*/, int32_t /*row*/) { return false; }
    virtual bool onDropOnCell(UDragPack*, int32_t /*column*/, int32_t /*row*/) { return false; }
    virtual bool onKeyDown(const UKeyCode&) { return false; }
    virtual bool onMouseOverCell(int32_t /*column*/, int32_t /*row*/) { return false; }
    // Valid until the next call; null for none.
    virtual const char* getCellText(int32_t /*row*/) { return nullptr; }
    virtual void beginRows() {}
    virtual void nextRow() {}
    virtual void endRows() {}
    virtual void setView(UMatrixView* v) { view = v; }

    UMatrixView* getView() const { return view; }
    // The client's colour entries 0..8; other entries, and a definition
    // without a view, change nothing (getColor answers black).
    void setColor(int32_t entry, const UColor& color);
    void setColorByName(int32_t entry, const char* name);
    const UColor& getColor(int32_t entry);

private:
    UMatrixView* view = nullptr; // not counted
};

class UMatrixView : public UScrollView
{
    CM_DECLARE_CLASS(UMatrixView, UScrollView)

public:
    // Style bits (64 bits; the scroll view takes the low 32).
    static constexpr uint64_t kHScroll = 0x1;            // "hscroll"
    static constexpr uint64_t kVScroll = 0x2;            // "vscroll"
    static constexpr uint64_t kTitle = 0x8;              // "title"
    static constexpr uint64_t kTransparent = 0x80;       // "transparent"
    static constexpr uint64_t kKeepEditOnMove = 0x4000;
    static constexpr uint64_t kVLines = 0x20000;         // "vlines"
    static constexpr uint64_t kHLines = 0x40000;         // "hlines"
    static constexpr uint64_t kSelect = 0x80000;         // "select"
    static constexpr uint64_t kExclusive = 0x100000;     // "exclusive"
    static constexpr uint64_t kSelectAlways = 0x200000;  // "selectAlways"
    static constexpr uint64_t kDefSelection = 0x400000;
    static constexpr uint64_t kClickSelect = 0x800000;
    static constexpr uint64_t kCellCursor = 0x1000000;
    static constexpr uint64_t kDropOnCells = 0x2000000;
    static constexpr uint64_t kClose = 0x4000000;        // "close"
    static constexpr uint64_t kTypeAhead = 0x8000000;
    static constexpr uint64_t kKeepSelection = 0x10000000;
    static constexpr uint64_t kLines3D = 0x20000000;
    static constexpr uint64_t kShowCursor = 0x40000000;
    static constexpr uint64_t kFullLines = 0x80000000;
    static constexpr uint64_t kExtLastCol = 0x100000000; // "extLastCol"

    // Options.
    static constexpr int32_t kFilledCursor = 0x1;
    static constexpr int32_t kAlternateRows = 0x2;
    static constexpr int32_t kMarkSortColumn = 0x4;
    static constexpr int32_t kBoldFirstColumn = 0x8;

    // Sets the window's offscreen flag for the scope, so that rows changed in
    // it are only invalidated and drawn in one repaint; the flag comes back.
    class OffscreenScope
    {
    public:
        explicit OffscreenScope(UView* view);
        ~OffscreenScope();
        OffscreenScope(const OffscreenScope&) = delete;
        OffscreenScope& operator=(const OffscreenScope&) = delete;

    private:
        UWindow* window;
        bool was = false;
    };

    // The scroll view part and an empty selection only.
    UMatrixView();
    // Takes over the caller's references to the definition and the column
    // list (either may be null: a list of one column of width 100 is made).
    // Header height -1: the scheme's column header height.
    UMatrixView(const URect& r, uint64_t style, UMatrixDef* definition, UColumnList* columns,
                int32_t headerHeight = -1, int32_t options = 0);
    // Shares the row scale, definition and column list, each with a reference of its own.
    UMatrixView(const UMatrixView& other);
    UMatrixView& operator=(const UMatrixView&) = delete;
    ~UMatrixView() override;

    virtual int32_t getColumnCount();
    virtual void setRowCount(int32_t n);
    virtual int32_t getRowCount() { return rowCount; }
    virtual void setRowHeight(int32_t height);
    // Never below 1.
    virtual int32_t getRowHeight();
    virtual bool isRowSelected(int32_t row);
    virtual void selectRow(int32_t row);
    virtual void deselectRow(int32_t row);
    virtual void selectAll();
    virtual void deselectAll();
    virtual void makeCellVisible(int32_t columnPosition, int32_t row);
    virtual void invalidateRow(int32_t row);
    // The selected rows (at most 20) drawn by the definition; a new reference, or null.
    virtual UBitmap* createDragImage();
    virtual UScale* getRowScale() { return rowScale; }
    // Takes a reference of its own; nothing else follows.
    virtual void setRowScale(UScale* scale);
    // Takes over the caller's reference.
    virtual void setDefinition(UMatrixDef* definition);
    virtual URect& getPreferredSize(URect& r);

    void update(CmObject* sender, int32_t code) override;
    void setName(const FString& text) override;
    bool resizeSubViews(const URect& oldClient) override;

    // Takes over the caller's reference; null does nothing.
    void setColumnList(UColumnList* list);
    UColumnList* getColumnList() const { return columns; }
    UMatrixDef* getDefinition() const { return definition; }
    UMatrixClient* getMatrixClient() const { return matrixClient; }
    uint64_t getMatrixStyle() const { return matrixStyle; }
    bool hasStyle(uint64_t bits) const { return (matrixStyle & bits) != 0; }
    int32_t getOptions() const { return options; }
    bool hasOption(int32_t bit) const { return (options & bit) != 0; }
    bool isTracking() const { return tracking; }
    void setTracking(bool state) { tracking = state; }
    CmBitSet* getSelection() const { return selection; }

    int32_t getVisibleWidth();
    void updateClientSize();
    int32_t getFirstSelectedRow();
    int32_t getCurrentRow();
    int32_t getCurrentColumn();
    // Also the anchor of range selections.
    void setCurrentRow(int32_t row);
    void setCurrentColumn(int32_t columnNumber);
    void setSelectionColumn(int32_t columnNumber) { selectionColumn = columnNumber; }
    int32_t getSelectionColumn() const { return selectionColumn; }
    bool hasExtendedLastColumn();
    // Takes over the caller's reference on the control.
    void setEditControl(UView* control, bool giveFocus);
    // A text edit over the cell reporting to the target with the tag; for editCell.
    void startTextEdit(const URect& cell, const char* text, CmObject* target, int32_t tag, int32_t alignment);
    // The point in the view's coordinates.
    bool findCellAt(const UPoint& p, int32_t& column, int32_t& row);
    bool getCellRect(int32_t columnPosition, int32_t row, URect& out);
    UView* getEditControl();

private:
    void announce();

    uint64_t matrixStyle = 0;
    UScale* rowScale = nullptr;
    int32_t rowCount = 0;
    bool tracking = false;
    int32_t selectionColumn = -1;
    UMatrixDef* definition = nullptr;
    UColumnList* columns = nullptr;
    CmBitSet* selection = nullptr;
    int32_t options = 0;
    UMatrixClient* matrixClient = nullptr; // the scroll view's client
};
