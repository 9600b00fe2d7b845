/*
 * Shows a processor's undo and redo stacks as one list whose dividing line can be moved, and turns
 * each move into undo and redo calls. The dialog builds a GActionStackView, which creates an
 * ActionStackDef for the rows and a UStackView for the input. Mouse and keys both end in
 * ActionStackDef::setPosition, where the processor is called. The definition reads the live stacks
 * at each draw and keeps nothing but the line's position, so that position has to stay in step
 * with the size of the redo stack.
 */
#include "framework/app/GActionStackDialog.h"

#include <algorithm>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UScale.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"

namespace {

// Rows a page key moves the line.
constexpr int32_t kPageRows = 10;

constexpr int32_t kUndoneColor = 7;
constexpr int32_t kDoneColor = 4;
constexpr int32_t kLineColor = 18;

} // namespace

// ===========================================================================
// ActionStackDef

ActionStackDef::ActionStackDef(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack)
    : processor(processor), undoStack(undoStack), redoStack(redoStack)
{
    // The undone rows come first, so with 3 undone actions they are rows 0 to 2 and the line
    // stands under row 2. With an empty or null redo stack the result is -1, the line above the
    // whole list.
    position = (redoStack ? redoStack->getSize() : 0) - 1;
}

int32_t ActionStackDef::countRows() const
{
    return (undoStack ? undoStack->getSize() : 0) + (redoStack ? redoStack->getSize() : 0);
}

GAction* ActionStackDef::actionAt(int32_t row) const
{
    // Index 0 is the top of a stack. With 3 undone and 2 done actions, row 0 reads redo entry 2,
    // row 2 reads redo entry 0, row 3 reads undo entry 0 and row 4 reads undo entry 1. The two
    // stack tops thus meet at the line, and an undo or redo changes no action's row.
    const int32_t undone = redoStack ? redoStack->getSize() : 0;
    if (row < 0)
        return nullptr;
    if (row < undone)
        return cmCast<GAction>(redoStack->at(undone - 1 - row));
    const int32_t done = row - undone;
    return undoStack && done < undoStack->getSize() ? cmCast<GAction>(undoStack->at(done)) : nullptr;
}

bool ActionStackDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (column != 0 && column != 1)
        return false;
    GAction* action = actionAt(row);
    if (!action)
        return true;
    // The port's font is kept and put back after the text, so the colour chosen for this row does
    // not leak into cells drawn later.
    UFont font = port.getFont();
    UFont coloured = font;
    coloured.setColor(UColor::standard(row <= position ? kUndoneColor : kDoneColor));
    port.setFont(coloured);
    if (column == 0) {
        port.drawStringAligned(action->getDescription().text(), cell, 1, 3);
    } else {
        CmString text;
        if (action->describe(text))
            port.drawStringAligned(text.text(), cell, 1, 3);
    }
    port.setFont(font);
    // Both rows that touch the line draw their share of it: the row above at its bottom edge, the
    // row below at its top edge. At position -1 only row 0 draws, and at the last row only that
    // row does, so the line shows at both ends of the list too.
    if (row == position || row == position + 1) {
        UPen pen(kLineColor);
        pen.width = 2;
        port.setPen(pen);
        const int32_t y = row == position ? cell.bottom - 1 : cell.top;
        port.moveTo(UPoint(cell.left, y));
        port.lineTo(UPoint(cell.right, y));
    }
    return true;
}

void ActionStackDef::setPosition(int32_t row)
{
    row = std::clamp(row, -1, countRows() - 1);
    if (row == position)
        return;
    const int32_t old = position;
    position = row;
    // The sign gives the direction and the size gives the number of steps. Moving from -1 to 2
    // gives n = -3 and three undos; moving back gives n = 3 and three redos. Without a processor
    // the loop ends at once and only the position changes.
    for (int32_t n = old - row; n != 0;) {
        if (!processor)
            break;
        if (n < 0) {
            processor->undo();
            ++n;
        } else {
            processor->redo();
            --n;
        }
    }
    // The line's two rows at either place, and every row between.
    if (UMatrixView* view = getView())
        for (int32_t r = std::min(old, row); r <= std::max(old, row) + 1; ++r)
            view->invalidateRow(r);
}

// ===========================================================================
// UStackView

UStackView::UStackView(const URect& r, uint64_t style, ActionStackDef* definition, UColumnList* columns)
    : UMatrixView(r, style, definition, columns)
{
}

ActionStackDef* UStackView::stackDef() const { return static_cast<ActionStackDef*>(getDefinition()); }

void UStackView::followMouse()
{
    UView* client = getClient();
    UScale* scale = getRowScale();
    ActionStackDef* def = stackDef();
    const int32_t rows = getRowCount();
    if (!client || !scale || !def || rows <= 0)
        return;
    // Above the list the row stays 0 and below it the last row is taken, so a drag that leaves the
    // list still reaches either end.
    UPoint m;
    client->getMousePosition(m);
    int32_t row = 0;
    int32_t end = 0;
    scale->getPosition(rows, end);
    if (m.y >= end)
        row = rows - 1;
    else if (m.y > 0)
        scale->getIndexAt(m.y, row);
    row = std::clamp(row, 0, rows - 1);
    int32_t top = 0, next = 0;
    scale->getPosition(row, top);
    scale->getPosition(row + 1, next);
    const int32_t line = m.y - top < next - m.y ? row - 1 : row;
    const int32_t height = getRowHeight();
    // Asks for a band one row high on either side of the mouse, so that dragging towards an edge
    // scrolls the list.
    client->makeRectVisible(URect(0, m.y - height, 1, m.y + height), true);
    def->setPosition(line);
}

bool UStackView::onMouseDown(const UPoint& p)
{
    UPoint local = p;
    if (stackDef() && clientPointFromView(local)) {
        if (getRowCount() <= 0)
            return true;
        UController* controller = UController::getInstance();
        // The first pass runs before the button is tested, so a short click moves the line as
        // well. Without a controller there is just that one pass.
        do
            followMouse();
        while (controller && controller->getMouseButtons() != 0 && controller->yield());
    }
    return UMatrixView::onMouseDown(p);
}

bool UStackView::onKeyDown(const UKeyCode& key)
{
    ActionStackDef* def = stackDef();
    if (!def || !getWindow())
        return UMatrixView::onKeyDown(key);
    // The targets are not checked here because setPosition clamps them: a page up from 3 asks for
    // -7 and gets -1. End therefore undoes everything and Home redoes everything.
    const int32_t position = def->getPosition();
    switch (key.code) {
    case UKeyCode::kEnd: def->setPosition(getRowCount() - 1); return true;
    case UKeyCode::kHome: def->setPosition(-1); return true;
    case UKeyCode::kUp: def->setPosition(position - 1); return true;
    case UKeyCode::kDown: def->setPosition(position + 1); return true;
    case UKeyCode::kPageUp: def->setPosition(position - kPageRows); return true;
    case UKeyCode::kPageDown: def->setPosition(position + kPageRows); return true;
    default: return UMatrixView::onKeyDown(key);
    }
}

// ===========================================================================
// GActionStackView

GActionStackView::GActionStackView(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack)
    : UView(URect(0, 0, kWidth, kHeight), FString())
{
    auto* columns = new UColumnList(UColumnList::kMouse);
    columns->addColumn(kWidth / 3, translateText("Action"), 10, UColumnList::kOptionUntranslated);
    columns->addColumn(kWidth * 2, "", 10, UColumnList::kOptionUntranslated);
    definition = new ActionStackDef(processor, undoStack, redoStack);
    stackView = new UStackView(URect(0, 0, kWidth, kHeight), 0x1B, definition, columns);
    // The count is set once, since an undo or redo moves an action between the stacks and leaves
    // their sum as it was.
    stackView->setRowCount(definition->countRows());
    stackView->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    // The focus belongs to the stack view and not to its client, because onKeyDown is handled
    // there.
    if (UView* client = stackView->getClient())
        client->setFocusable(false);
    stackView->setFocusable(true);
    addView(stackView);
}

// ===========================================================================
// GActionStackDialog

GActionStackDialog::GActionStackDialog(GActionProcessorBase* processor, CmStack* undoStack, CmStack* redoStack)
    : UModalDialog(URect(0, 0, 100, 100), 12289, translateText("Edit History")), processor(processor),
      undoStack(undoStack), redoStack(redoStack)
{
    removeAllViews();
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t buttonRow = UScheme::getDialogMetric("buttonheight");
    view = new GActionStackView(processor, undoStack, redoStack);
    view->setSize(URect(m, m, m + view->getWidth(), m + view->getHeight()), false);
    // The height holds three margins: above the list, between list and buttons, and below the
    // buttons. With a margin of 10 and buttons of 20, a list of 350 by 320 needs 370 by 370.
    setClientSizeKeepingViews(UPoint(view->getWidth() + 2 * m, view->getHeight() + 3 * m + buttonRow));
    view->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(view);
    addHelpButton("edit/history");
    addButtons(1, -2);
    // Undoing may close windows while the dialog's loop runs.
    closeOverrideBefore = UWindow::setCloseOverride(true);
}

// Puts back the value found at construction and not a plain false, so an override that was already
// on stays on.
GActionStackDialog::~GActionStackDialog() { UWindow::setCloseOverride(closeOverrideBefore); }

int32_t GActionStackDialog::notify(FMessage& message)
{
    if (message.isNamed("Interpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (action && action->getCategory().equals("Edit") && action->getName().equals("History")) {
            closeWindow();
            return 1;
        }
    }
    return UModalDialog::notify(message);
}

void GActionStackDialog::update(CmObject* sender, int32_t)
{
    if (auto* value = cmCast<UValue>(sender); value && value->getTag() == 1)
        closeWindow();
}
