#pragma once
// The edit history: the actions of a processor as one list, the undone ones
// (the redo stack) above, the done ones (the undo stack) below, a line
// between them. Moving the line with the mouse or the keys undoes or redoes
// actions one by one until the line stands where the user put it.

#include <cstdint>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/controls/UModalDialog.h"

class CmStack;
class GAction;
class GActionProcessorBase;

// The rows: the redo stack from its bottom to its top, then the undo stack
// from its top to its bottom. The position is the last row above the line.
class ActionStackDef : public UMatrixDef
{
public:
    ActionStackDef(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack);
    ActionStackDef(const ActionStackDef& other) = default;
    CmObject* clone() const override { return new ActionStackDef(*this); }

    bool drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row) override;

    int32_t countRows() const;
    // The action shown in the row; null outside the rows.
    GAction* actionAt(int32_t row) const;
    int32_t getPosition() const { return position; }
    // Clamped to -1 .. rows - 1; undoes (line moved down) or redoes (up) one
    // action per row it moves, then redraws the rows between.
    void setPosition(int32_t row);

private:
    GActionProcessorBase* processor = nullptr; // not owned
    CmStack* undoStack = nullptr;              // not owned
    CmStack* redoStack = nullptr;              // not owned
    int32_t position = -1;
};

// The list: the line follows the mouse while the button is held, and the
// keys move it.
class UStackView : public UMatrixView
{
    CM_DECLARE_CLASS(UStackView, UMatrixView)

public:
    UStackView(const URect& r, uint64_t style, ActionStackDef* definition, UColumnList* columns);
    UStackView(const UStackView& other) = default;

    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;

private:
    ActionStackDef* stackDef() const;
    // One pass of the drag: the line to the row boundary nearest the mouse.
    void followMouse();
};

class GActionStackView : public UView
{
    CM_DECLARE_CLASS(GActionStackView, UView)

public:
    static constexpr int32_t kWidth = 350;
    static constexpr int32_t kHeight = 320;

    GActionStackView(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack);
    // Shows in the same list.
    GActionStackView(const GActionStackView& other) = default;

    ActionStackDef* getDefinition() const { return definition; }
    UStackView* getStackView() const { return stackView; }

private:
    ActionStackDef* definition = nullptr; // held by the stack view
    UStackView* stackView = nullptr;      // in the view tree
};

class GActionStackDialog : public UModalDialog
{
    CM_DECLARE_CLASS(GActionStackDialog, UModalDialog)

public:
    GActionStackDialog(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack);
    GActionStackDialog(const GActionStackDialog& other) = default;
    // Gives back the close override.
    ~GActionStackDialog() override;

    // "Edit" "History" closes the dialog.
    int32_t notify(FMessage& message) override;
    // The OK button closes the dialog.
    void update(CmObject* sender, int32_t code) override;

    GActionStackView* getStackView() const { return view; }

private:
    GActionProcessorBase* processor = nullptr; // not owned
    CmStack* undoStack = nullptr;              // not owned
    CmStack* redoStack = nullptr;              // not owned
    GActionStackView* view = nullptr;          // in the view tree
    bool closeOverrideBefore = false;
};
