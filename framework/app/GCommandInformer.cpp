/*
 * Feeds the key-command tree from a command manager and draws its cells. getChildObjects hands out
 * categories and then commands, and the type of a row's data object decides what its cells show.
 * Keys are looked up in the manager on each draw, so a changed binding shows at the next repaint.
 * The check marks live in the tree entries: editCell sets them and drawCell reads them back.
 */
#include "framework/app/GCommandInformer.h"

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"

namespace {

constexpr int32_t kStoreMarkColor = 10;
constexpr int32_t kTextInset = 3;

// Marks everything below top but not top itself, so editCell marks the starting entry on its own
// before calling this.
void markSubtree(GTreeEntry* top, bool state)
{
    for (GTreeEntry* child = top->getFirstChild(); child; child = child->getNextSibling()) {
        child->setMarked(state);
        markSubtree(child, state);
    }
}

} // namespace

GCommandInformer::GCommandInformer(GTree* tree, int32_t flags, GCommandManager* manager)
    : GTreeInformer(tree, flags), manager(manager)
{
}

// The text belongs to the category or command. The manager at the root has no title here and gives
// null.
const char* GCommandInformer::getTitle(CmObject* object)
{
    if (auto* category = cmCast<GCommandCategory>(object))
        return category->getName().text();
    if (auto* command = cmCast<GCommand>(object))
        return command->getTitle().text();
    return nullptr;
}

// Appends to out without clearing it, so callers pass an empty string. Two bindings give one
// separator, and a command without keys adds nothing.
void GCommandInformer::keysText(GCommandManager& manager, const char* category, const char* name, FString& out)
{
    CmLinkedList keys;
    manager.findKeyCommands(category, name, keys);
    for (int32_t i = 0; i < keys.count(); ++i) {
        FString text;
        static_cast<GKeyCommand*>(keys.at(i))->getKey().toString(text, true);
        if (i > 0)
            out.append("; ");
        out.appendString(text);
    }
}

bool GCommandInformer::drawCell(GTreeEntry* entry, UDrawPort& port, const URect& rect, int32_t columnId, int32_t row)
{
    auto* command = entry ? cmCast<GCommand>(entry->getDataObject()) : nullptr;
    if (columnId == kKeysColumn) {
        if (command && manager) {
            FString text;
            keysText(*manager, command->getCategory().text(), command->getName().text(), text);
            port.setFont(getDefaultFont());
            port.drawStringAligned(text.text(), rect, 1, kTextInset);
        }
        // The column counts as drawn even when the row is a category or has no keys, so the base
        // class does not draw into it.
        return true;
    }
    if (columnId == kStoreColumn) {
        UScheme* scheme = UScheme::getCurrent();
        if (!scheme)
            scheme = UScheme::getDefault();
        if (entry && entry->isMarked() && scheme) {
            // Centres a mark 8 high: in a cell from 100 to 120 it runs from 106 to 114.
            const int32_t top = rect.top + (rect.getHeight() - 8) / 2;
            scheme->drawCheckMark(port, URect(rect.left, top, rect.left + 30, top + 8), scheme->getColor(kStoreMarkColor));
        }
        return true;
    }
    return GTreeInformer::drawCell(entry, port, rect, columnId, row);
}

bool GCommandInformer::setupColumns(CmObject*, UColumnList& columns, bool)
{
    columns.removeAllColumns();
    columns.setFlags(uint16_t(columns.getFlags() & ~UColumnList::kMovable));
    // Added in the order of the column ids 0, 1 and 2, which drawCell and editCell test.
    columns.addColumn(150, translateText("Commands"), 50);
    columns.addColumn(120, translateText("Keys"), 50);
    if (!storesAll()) {
        const char* store = translateText("Store");
        URect bounds;
        UFont font = getDefaultFont();
        UOffscreen::measureStringBounds(font, store, bounds);
        // The width follows the translated heading: a text 25 wide gives a column of 36.
        columns.addColumn(bounds.getWidth() + 11, store, 20);
    }
    return true;
}

bool GCommandInformer::editCell(GTreeEntry* entry, const URect&, int32_t columnId, CmObject* viewer, int32_t)
{
    if (columnId != kStoreColumn || !entry)
        return false;
    // The clicked entry alone decides the new state, so a subtree with mixed marks ends up
    // uniform.
    const bool state = !entry->isMarked();
    entry->setMarked(state);
    UController* controller = UController::getInstance();
    GTree* whole = entry->getTree();
    if (controller && controller->getModifiers() != 0 && whole && whole->getRoot()) {
        whole->getRoot()->setMarked(state);
        markSubtree(whole->getRoot(), state);
    } else {
        markSubtree(entry, state);
    }
    if (auto* view = cmCast<UView>(viewer))
        view->invalidate();
    return true;
}

bool GCommandInformer::isColumnSelectable(int32_t columnId)
{
    return columnId != kStoreColumn;
}

bool GCommandInformer::mayHaveChildren(CmObject* object, GTreeEntry*)
{
    // Decided by type, not by content: an empty category still counts as a possible parent.
    return cmCast<GCommandManager>(object) || cmCast<GCommandCategory>(object);
}

bool GCommandInformer::isEntryVisible(GTreeEntry*)
{
    return true;
}

bool GCommandInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags)
{
    // The tree is made sorted; its children keep the manager's order.
    outFlags |= 1;
    if (auto* owner = cmCast<GCommandManager>(object)) {
        for (int32_t i = 0; i < owner->getCategoryCount(); ++i)
            list.add(owner->getCategoryAt(i));
        return true;
    }
    if (auto* category = cmCast<GCommandCategory>(object)) {
        for (GCommand* command : category->getCommands())
            list.add(command);
        return true;
    }
    return false;
}
