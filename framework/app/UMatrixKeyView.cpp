/*
 * Draws key command records as rows and finds the row bound to a pressed key. Records are reached
 * in two ways: through an iterator between beginRows and endRows, and by index otherwise. A key
 * press that reaches the definition is passed to its view, which searches its own list pointer, so
 * both must be set to the same list.
 */
#include "framework/app/UMatrixKeyView.h"

#include "framework/app/GKeyCommand.h"
#include "framework/core/CmContainer.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UDrawPort.h"

// ---- KeyCommandListDef ----

KeyCommandListDef::~KeyCommandListDef() { delete rows; }

GKeyCommand* KeyCommandListDef::keyCommandOf(int32_t row) const
{
    // During a row pass the row number is ignored, so nextRow has to be called once per row or the
    // cells show another row's record.
    CmObject* element = rows ? rows->current() : (source ? source->at(row) : nullptr);
    return cmCast<GKeyCommand>(element);
}

bool KeyCommandListDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    GKeyCommand* command = keyCommandOf(row);
    if (!command)
        return false;
    URect r = cell;
    r.left += 3;
    FString text;
    switch (column) {
    case kKeyColumn:
        command->getKey().toString(text, true);
        break;
    case kCategoryColumn:
        text = command->getCategory();
        break;
    case kNameColumn:
        text = command->getName();
        break;
    default:
        // An unknown column counts as drawn and stays blank; false is kept for a row without a
        // record.
        return true;
    }
    port.drawStringAligned(text.text() ? text.text() : "", r, 1, 0);
    return true;
}

const char* KeyCommandListDef::getCellText(int32_t row)
{
    // Goes by index even during a row pass, so any row can be asked for.
    GKeyCommand* command = source ? cmCast<GKeyCommand>(source->at(row)) : nullptr;
    return command ? command->getName().text() : nullptr;
}

void KeyCommandListDef::beginRows()
{
    // Drops the iterator of a pass that was not ended.
    delete rows;
    rows = source ? source->newIterator() : nullptr;
}

void KeyCommandListDef::nextRow()
{
    if (rows)
        rows->next();
}

void KeyCommandListDef::endRows()
{
    delete rows;
    rows = nullptr;
}

bool KeyCommandListDef::onKeyDown(const UKeyCode& key)
{
    auto* view = cmCast<UMatrixKeyView>(getView());
    return view && view->onKeyDown(key);
}

// ---- UMatrixKeyView ----

UMatrixKeyView::UMatrixKeyView(const URect& r, uint64_t style, UMatrixDef* definition, UColumnList* columns)
    : UMatrixView(r, style, definition, columns, kBarWidth)
{
}

int32_t UMatrixKeyView::findRowOfKey(const UKeyCode& key) const
{
    if (!keyCommands)
        return -1;
    const int32_t code = GKeyCommand::keyCodeOf(key);
    const int32_t count = keyCommands->count();
    // With codes 5, 7, 7 in the list, a key of code 7 gives row 1. Elements that are no
    // GKeyCommand are skipped but still count as rows.
    for (int32_t row = 0; row < count; ++row)
        if (auto* command = cmCast<GKeyCommand>(keyCommands->at(row)); command && command->getKeyCode() == code)
            return row;
    return -1;
}

bool UMatrixKeyView::onKeyDown(const UKeyCode& key)
{
    const int32_t row = findRowOfKey(key);
    if (row < 0)
        return UView::onKeyDown(key);
    // Clears the old selection first, so that only the row found ends up selected.
    deselectAll();
    makeCellVisible(0, row);
    selectRow(row);
    return true;
}
