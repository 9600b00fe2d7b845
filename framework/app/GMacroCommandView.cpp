/*
 * Edits macros in two lists side by side, the macros on the left and the commands of the selected
 * one on the right, with four buttons beside them. The view builds both lists and routes each
 * button press by its tag to one of the two list definitions. The left definition follows the
 * command manager, and the right one follows the left list's view and recounts whenever that view
 * reports. Macros are created, renamed and removed through the manager, while the commands of a
 * macro are edited on the macro itself.
 */
#include "framework/app/GMacroCommandView.h"

#include "framework/app/GCommand.h"
#include "framework/app/GCommandEditor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GMacroCommand.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"

namespace macrocommandview {

constexpr const char* kMacroCategory = "Macro";
constexpr const char* kNewMacroName = "New Command";
constexpr int32_t kTextInset = 3;
constexpr int32_t kEditFont = 9, kEditBrush = 28;

void drawText(UDrawPort& port, const URect& cell, const char* text)
{
    URect r = cell;
    r.left += kTextInset;
    port.drawStringAligned(text ? text : "", r, 1, 0);
}

UColumnList* titledColumns(const char* title)
{
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
    columns->addColumn(100, translateText(title));
    return columns;
}

} // namespace macrocommandview

using namespace macrocommandview;

// A null macro or command is refused silently; a forbidden command and one that would close a
// cycle both raise the same alert. Nothing is added here, so the caller still has to insert the
// command.
bool mayAddToMacro(GMacroCommand* macro, GCommand* command)
{
    if (!macro || !command)
        return false;
    if (!GCommand::isAllowedInMacro(command->getCategory().text(), command->getName().text()) ||
        macro->wouldCycle(command)) {
        showAlert(translateText("This command is not allowed to be used in a macro!"));
        return false;
    }
    return true;
}

// ---- GMacroCommandListDef ----

GMacroCommandListDef::GMacroCommandListDef(GCommandEditorView* editorView) : editorView(editorView)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    // This is null when the manager has no such category, and the list then counts zero rows.
    category = manager->findCategory(kMacroCategory);
    manager->addDependent(this);
}

GMacroCommandListDef::GMacroCommandListDef(const GMacroCommandListDef& other)
    : UMatrixDef(other), editorView(other.editorView), category(other.category)
{
    // The copy registers itself, as its destructor takes out its own registration and not that of
    // the source.
    GCommandManager::getGlobal()->addDependent(this);
}

GMacroCommandListDef::~GMacroCommandListDef() { GCommandManager::getGlobal()->removeDependent(this); }

int32_t GMacroCommandListDef::countMacros() const { return category ? category->getCommandCount() : 0; }

GMacroCommand* GMacroCommandListDef::getMacroAt(int32_t row) const
{
    // A row is the command's index in the category; an entry that is not a macro gives null.
    return category ? cmCast<GMacroCommand>(category->getCommandAt(row)) : nullptr;
}

GMacroCommand* GMacroCommandListDef::getSelectedMacro()
{
    return getView() ? getMacroAt(getView()->getFirstSelectedRow()) : nullptr;
}

void GMacroCommandListDef::recount()
{
    // The category may have come or gone with the manager's commands.
    category = GCommandManager::getGlobal()->findCategory(kMacroCategory);
    if (getView()) {
        getView()->setRowCount(countMacros());
        getView()->invalidate();
    }
}

bool GMacroCommandListDef::attached()
{
    if (getView())
        getView()->setRowCount(countMacros());
    return true;
}

bool GMacroCommandListDef::drawCell(UDrawPort& port, const URect& cell, int32_t, int32_t row)
{
    if (GMacroCommand* macro = getMacroAt(row))
        drawText(port, cell, macro->getTitle().text());
    return true;
}

// Opens a text field over the title cell. A single click is turned away unless the controller
// reports a double click; newMacro passes true to open the field without any click.
bool GMacroCommandListDef::editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick)
{
    GMacroCommand* macro = getMacroAt(row);
    UMatrixView* view = getView();
    if (column != 0 || !macro || !view)
        return false;
    if (!doubleClick) {
        UController* controller = UController::getInstance();
        if (!controller || !controller->isDoubleClick())
            return false;
    }
    auto* edit = new UTextEdit(cell, 1, macro->getTitle().text(), FString(), 0);
    if (UScheme* scheme = view->getScheme()) {
        edit->setFont(scheme->getFont(kEditFont));
        edit->setBrush(scheme->getBrush(kEditBrush));
    }
    edit->setTextAlignment(0);
    // The tag marks this field's value, so that update can tell the finished title from other
    // senders.
    if (UValue* value = edit->getValue())
        value->setTarget(this, kEditTag, false);
    view->setEditControl(edit, true);
    return true;
}

// Handles three kinds of sender: the manager causes a recount, the title field's value renames the
// macro, and the rest goes to the base class.
void GMacroCommandListDef::update(CmObject* sender, int32_t code)
{
    GCommandManager* manager = GCommandManager::getGlobal();
    if (sender == manager) {
        recount();
        return;
    }
    auto* value = cmCast<UStringValue>(sender);
    if (!value || value->getTag() != kEditTag) {
        UMatrixDef::update(sender, code);
        return;
    }
    // The macro is found by the current row, not the selected one, so whoever opens the editor
    // must have set the current row.
    GMacroCommand* macro = getView() ? getMacroAt(getView()->getCurrentRow()) : nullptr;
    if (!macro)
        return;
    // Through the manager, so that the macro's keys follow its new name.
    const FString oldName(macro->getName());
    // Both names are copied first, so that they hold still while the manager changes the macro.
    const FString text(value->getString());
    manager->renameCommand(kMacroCategory, oldName.text(), text.text() ? text.text() : "");
    if (editorView && category)
        editorView->update(category, kChanged);
    manager->refreshMacroMenus();
    if (getView())
        getView()->invalidate();
}

void GMacroCommandListDef::newMacro()
{
    GCommandManager* manager = GCommandManager::getGlobal();
    // One macro without commands is enough: while it exists, a further request does nothing.
    for (int32_t row = 0, n = countMacros(); row < n; ++row)
        if (GMacroCommand* macro = getMacroAt(row); macro && macro->getCommandCount() == 0)
            return;
    if (!manager->addMacro(kNewMacroName))
        return;
    // Before the first macro there may be no category. If it is still unknown here it is looked
    // up, and the editor hears of the manager before it hears of the category.
    if (!category) {
        category = manager->findCategory(kMacroCategory);
        if (editorView)
            editorView->update(manager, kChanged);
    }
    UMatrixView* view = getView();
    if (!view)
        return;
    // The new macro is expected in the last row: with four macros now in the category, that is row
    // 3.
    const int32_t last = countMacros() - 1;
    view->setRowCount(countMacros());
    view->makeCellVisible(0, last);
    view->deselectAll();
    // Both the selection and the current row are needed: getSelectedMacro goes by the first, the
    // rename in update by the second.
    view->selectRow(last);
    view->setCurrentRow(last);
    if (editorView && category)
        editorView->update(category, kChanged);
    URect cell;
    // The title field opens only when the cell has a rectangle; otherwise the macro keeps its
    // first name.
    if (view->getCellRect(0, last, cell))
        editCell(cell, 0, last, true);
}

void GMacroCommandListDef::deleteMacro()
{
    GMacroCommand* macro = getSelectedMacro();
    if (!macro)
        return;
    // The name has to outlive the macro, which the manager may destroy on removal.
    const FString name(macro->getName());
    if (editorView)
        editorView->forgetCommand(macro);
    GCommandManager::getGlobal()->removeCommand(kMacroCategory, name.text());
    // This also renews the category pointer, on which the test below depends.
    recount();
    if (editorView && category)
        editorView->update(category, kChanged);
}

// ---- MacroContentListDef ----

MacroContentListDef::MacroContentListDef(GMacroCommandListDef* macros) : macros(macros)
{
    // The macro list must already have its view when this definition is made. Without one,
    // macroList stays null and this list remains empty.
    macroList = macros ? macros->getView() : nullptr;
    if (macroList) {
        // The reference keeps the view alive for the destructor, which must first end the
        // registration and then give the reference back.
        macroList->addReference();
        macroList->addDependent(this);
    }
}

MacroContentListDef::~MacroContentListDef()
{
    if (macroList) {
        macroList->removeDependent(this);
        macroList->removeReference();
    }
}

bool MacroContentListDef::attached()
{
    recount();
    return true;
}

void MacroContentListDef::recount()
{
    UMatrixView* view = getView();
    if (!view || !macroList)
        return;
    GMacroCommand* macro = macros->getSelectedMacro();
    // No selected macro counts as zero rows, which clears the list.
    const int32_t count = macro ? macro->getCommandCount() : 0;
    if (count == view->getRowCount()) {
        view->invalidate();
    } else {
        view->setRowCount(count);
        view->invalidate();
    }
    view->deselectAll();
    // The first command is selected again after each recount, so a command added next goes in
    // after it, at position 1.
    view->selectRow(0);
}

bool MacroContentListDef::drawCell(UDrawPort& port, const URect& cell, int32_t, int32_t row)
{
    GMacroCommand* macro = macroList ? macros->getSelectedMacro() : nullptr;
    GCommand* command = macro ? macro->getCommandAt(row) : nullptr;
    if (!command)
        return true;
    FString text(translateText(command->getCategory().text()));
    text.append(" - ");
    // The list shows the translated name, not the command's title, so a changed title does not
    // appear here.
    text.append(translateText(command->getName().text()));
    drawText(port, cell, text.text());
    return true;
}

void MacroContentListDef::update(CmObject* sender, int32_t code)
{
    // Any report from the macro list leads to a recount, since another macro may now be selected.
    if (sender == macroList) {
        recount();
        return;
    }
    UMatrixDef::update(sender, code);
}

void MacroContentListDef::addCommand(GCommand* command)
{
    UMatrixView* view = getView();
    GMacroCommand* macro = macroList ? macros->getSelectedMacro() : nullptr;
    if (!view || !command)
        return;
    // The forbidden command is refused even before a macro is chosen.
    if (!GCommand::isAllowedInMacro(command->getCategory().text(), command->getName().text())) {
        showAlert(translateText("This command is not allowed to be used in a macro!"));
        return;
    }
    // Without a selected macro this refuses with no alert; it also catches a macro that would end
    // up running itself.
    if (!mayAddToMacro(macro, command))
        return;
    const int32_t selected = view->getFirstSelectedRow();
    // The command goes after the selected row: row 1 of three gives position 2. With no selection,
    // or a row past the end as in an empty macro, it is appended.
    const int32_t position = selected < 0 || selected >= macro->getCommandCount() ? macro->getCommandCount() : selected + 1;
    if (!macro->insertCommandAt(position, command))
        return;
    view->setRowCount(macro->getCommandCount());
    view->deselectAll();
    // Selecting the new row lets several additions in a row keep their order.
    view->selectRow(position);
    view->invalidate();
}

void MacroContentListDef::removeCommand()
{
    UMatrixView* view = getView();
    GMacroCommand* macro = macroList ? macros->getSelectedMacro() : nullptr;
    if (!view || !macro || macro->getCommandCount() == 0)
        return;
    // When nothing was removed, the rows stay as they are and no redraw is asked for.
    if (!macro->removeCommandAt(view->getFirstSelectedRow()))
        return;
    view->setRowCount(macro->getCommandCount());
    view->invalidate();
}

// ---- GMacroCommandView ----

GMacroCommandView::GMacroCommandView() = default;

GMacroCommandView::GMacroCommandView(const URect& rect, GCommandEditorView* editorView)
    : UView(rect, FString()), editorView(editorView)
{
    const int32_t m = UScheme::getDialogMetric("margin"), l = UScheme::getDialogMetric("buttonheight");
    // Four button rows with three gaps set the height, and the height of the given rectangle is
    // ignored. A margin of 10 and a button height of 20 give 110: the buttons start at 0, 30, 60
    // and 90, and the last ends at 110.
    const int32_t height = 3 * m + 4 * l;
    URect own = rect;
    own.bottom = own.top + height;
    setSize(own, false);
    setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    // Read after setSize, so it is the final width. With W 620 and m 10, w is 600: the macros take
    // 0 to 170, the commands 180 to 380 and the buttons 390 to 610.
    const int32_t W = getWidth(), w = W - 2 * m;
    const int32_t macroWidth = w / 3 - 30;

    macroDef = new GMacroCommandListDef(editorView);
    macroList = new UMatrixView(URect(0, 0, macroWidth, height), kListStyle, macroDef, titledColumns("Macros"));
    macroList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    // This must happen before the content definition is made, as its constructor takes the view
    // from macroDef.
    macroDef->setView(macroList);
    addView(macroList);
    const int32_t contentLeft = macroWidth + m;
    contentDef = new MacroContentListDef(macroDef);
    contentList = new UMatrixView(URect(contentLeft, 0, contentLeft + w / 3, height), kListStyle, contentDef,
                                  titledColumns("Commands"));
    contentList->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    contentDef->setView(contentList);
    addView(contentList);
    auto* separator = new USeparatorView(macroList, contentList, 0, nullptr);
    separator->setFirstPaneExtent(w / 6);
    separator->setSecondPaneExtent(macroWidth / 2);
    addView(separator);

    const int32_t buttonLeft = contentLeft + w / 3 + m;
    int32_t top = 0;
    // Without a scheme no buttons are made, but both lists still work.
    UScheme* scheme = UScheme::getDialogOrCurrent();
    const std::pair<const char*, int32_t> buttons[] = {{"New Macro", kNewMacroTag},
                                                       {"Delete Macro", kDeleteMacroTag},
                                                       {"Add Command", kAddCommandTag},
                                                       {"Remove Command", kRemoveCommandTag}};
    for (const auto& [title, tag] : buttons) {
        UControl* button = scheme ? scheme->createControl(0, URect(buttonLeft, top, W - m, top + l), 0, nullptr,
                                                          translateText(title))
                                  : nullptr;
        if (button) {
            button->setTarget(this, tag);
            button->setAttachment(kAttachRight | kAttachBottom);
            addView(button);
        }
        // The position moves on even when a button could not be made, so the others keep their
        // places.
        top += l + m;
    }
    // The macros are counted first, because the content list reads the selected macro when it
    // counts its own rows.
    macroDef->attached();
    contentDef->attached();
    GCommandManager::getGlobal()->addDependent(this);
}

GMacroCommandView::GMacroCommandView(const GMacroCommandView& other) : UView(other), editorView(other.editorView)
{
    // The destructor ends this registration, so a copy needs one of its own.
    GCommandManager::getGlobal()->addDependent(this);
}

GMacroCommandView::~GMacroCommandView() { GCommandManager::getGlobal()->removeDependent(this); }

void GMacroCommandView::update(CmObject* sender, int32_t code)
{
    if (sender == GCommandManager::getGlobal()) {
        if (macroDef)
            macroDef->recount();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UView::update(sender, code);
        return;
    }
    // A button reports its press and its release: only the press acts.
    if (value->getValue() == 0)
        return;
    // The button is set back before the action runs. Should that report here again, the value 0
    // ends the second call above.
    value->setValue(0);
    switch (value->getTag()) {
    case kNewMacroTag:
        macroDef->newMacro();
        break;
    case kDeleteMacroTag:
        macroDef->deleteMacro();
        break;
    case kAddCommandTag:
        // The command comes from the editor's own selection, so without an editor this button does
        // nothing.
        if (editorView)
            contentDef->addCommand(editorView->getSelectedCommand());
        break;
    case kRemoveCommandTag:
        contentDef->removeCommand();
        break;
    default:
        break;
    }
}
