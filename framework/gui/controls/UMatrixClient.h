#pragma once
// The view a matrix view scrolls: it draws the definition's rows and cells,
// keeps the current cell, the anchor of range selections and the in-place
// edit control, and turns presses, mouse tracking, keys, hovering, drags and
// context-menu requests into the view's selection operations and the
// definition's hooks.

#include <cstdint>

#include "framework/gui/controls/UKeySelector.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UView.h"

class CmBitSet;
class UDrawPort;
class UMatrixView;

class UMatrixClient : public UView, public IKeySelectorSource
{
    CM_DECLARE_CLASS(UMatrixClient, UView)

public:
    static constexpr int32_t kColorCount = 9;

    UMatrixClient(const URect& r, UMatrixView* owner, bool typeAhead);
    // Without an edit control and without a key selector.
    UMatrixClient(const UMatrixClient& other);
    UMatrixClient& operator=(const UMatrixClient&) = delete;
    ~UMatrixClient() override;

    virtual bool hitTestCell(const UPoint& p, int32_t& column, int32_t& row, URect& cell);
    virtual void redrawRow(int32_t row);

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint&) override { return true; }
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    void focusIn() override;
    void showFocus(bool focused) override;
    bool onDragEnter(const UPoint& p, UDragPack* data) override;
    bool onDragLeave(const UPoint& p, UDragPack* data) override;
    bool onDragOver(const UPoint& p, UDragPack* data) override;
    int32_t onDrop(const UPoint& p, UDragPack* data) override;
    bool positionChanged() override;
    bool attached(UView* parent) override;

    // IKeySelectorSource
    const char* first(int32_t& index, void*& context) override;
    const char* next(int32_t& index, void* context) override;
    void select(int32_t index, void* context) override;

    // The column by its position among the visible ones.
    bool getCellRect(int32_t columnPosition, int32_t row, URect& out);
    // Position -1 leaves the columns out.
    void makeCellVisible(int32_t columnPosition, int32_t row);
    // Takes over the caller's reference on the control; null only removes the old one.
    void setEditControl(UView* control, bool giveFocus, bool letPaintsRun);
    UView* getEditControl() const { return editControl; }
    bool isEditing() const { return editing; }

    int32_t getCurrentRow() const { return currentRow; }
    void setCurrentRow(int32_t row) { currentRow = row; }
    int32_t getCurrentColumn() const { return currentColumn; }
    void setCurrentColumn(int32_t number) { currentColumn = number; }
    int32_t getAnchorRow() const { return anchorRow; }
    void setAnchorRow(int32_t row) { anchorRow = row; }
    UKeySelector* getKeySelector() const { return keySelector; }
    UColor& colorEntry(int32_t entry) { return colors[entry]; }

private:
    struct RowGeometry;
    void removeEditControl() { setEditControl(nullptr, false, true); }
    bool drawRow(UDrawPort& port, int32_t row, const URect& update, bool single);
    void cellRight(int32_t left, int32_t width, bool lastOfList, bool withHLine, int32_t& right);
    int32_t visibleRows();
    int32_t firstVisibleRow();
    bool cellRectOfNumber(int32_t columnNumber, int32_t row, URect& out);
    // The row under the mouse at the end.
    int32_t trackSelection(int32_t row, bool keep, int32_t modifiers);
    void setRange(int32_t anchor, int32_t to, CmBitSet* remembered);
    bool closeWindow(bool cancel);
    bool navigateEdit(const UKeyCode& key);
    bool navigateSelect(const UKeyCode& key);
    bool navigateCursor(const UKeyCode& key);
    void clampCurrentRow();

    UMatrixView* owner = nullptr; // not counted
    UView* editControl = nullptr;
    UKeySelector* keySelector = nullptr;
    bool dragAccepted = false;
    bool editing = false;
    int32_t currentColumn = -1;
    int32_t currentRow = -1;
    int32_t anchorRow = -1;
    UColor colors[kColorCount];
};

// Adds "Select All" and "Select None" to a list's context menu.
class USelectAllNoneView : public UView
{
    CM_DECLARE_CLASS(USelectAllNoneView, UView)

public:
    // Over the view's whole size; a bit set of its own when given (not owned).
    USelectAllNoneView(UMatrixView* view, CmBitSet* bits = nullptr);
    USelectAllNoneView(const USelectAllNoneView& other) = default;

    int32_t notify(FMessage& message) override;

private:
    UMatrixView* view = nullptr;
    CmBitSet* bits = nullptr;
};
