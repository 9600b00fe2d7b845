/*
 * Feeds a tree with the manager at its root, the macros below it and each macro's commands below
 * that, and carries out the edits made there. The tree asks for titles and children through the
 * overrides, which recognize an object by its class or by being the manager. The editing methods
 * work on the current entry of the first tree viewer, change the macro or the manager, and then
 * bring the tree up to date through the refresh callback or notifyEntryChanged.
 */
#include "framework/app/GMacroCommandInformer.h"

#include "framework/app/GCommandManager.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/GMacroCommandView.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmContainer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"

namespace macroinformer {

constexpr const char* kMacroCategory = "Macro";
constexpr const char* kNewMacroName = "New Command";
constexpr int32_t kColumnWidth = 150;

// The entry's place among its parent's children; -1 when it has no parent.
int32_t indexInParent(GTreeEntry* entry)
{
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!parent)
        return -1;
    int32_t index = 0;
    for (GTreeEntry* e = parent->getFirstChild(); e; e = e->getNextSibling(), ++index)
        if (e == entry)
            return index;
    return -1;
}

} // namespace macroinformer

GMacroCommandInformer::GMacroCommandInformer() = default;

GMacroCommandInformer::GMacroCommandInformer(GTree* tree, int32_t flags, GCommandManager* manager,
                                             CmObject* controller)
    : GTreeInformer(tree, flags), manager(manager), controller(controller)
{
}

// The returned text can lie in shownTitle, which the next call may overwrite; copy it to keep it
// longer.
const char* GMacroCommandInformer::getTitle(CmObject* object)
{
    if (!object)
        return nullptr;
    if (object == manager)
        return translateText("Macros");
    // Tested before GCommand, because a macro is also a command and would otherwise get the
    // category prefix.
    if (auto* macro = cmCast<GMacroCommand>(object))
        return macro->getTitle().text();
    auto* command = cmCast<GCommand>(object);
    if (!command)
        return nullptr;
    if (!manager || !manager->findCategory(command->getCategory().text()))
        return command->getTitle().text();
    // A command titled Copy in the category Edit is shown as "Edit - Copy". Without a known
    // category only the title is shown.
    shownTitle = command->getCategory();
    shownTitle.append(" - ");
    shownTitle.append(command->getTitle().text());
    return shownTitle.text();
}

bool GMacroCommandInformer::renameEntry(GTreeEntry* entry, const char* text)
{
    auto* macro = entry ? cmCast<GMacroCommand>(entry->getDataObject()) : nullptr;
    if (!macro || !manager)
        return false;
    // Through the manager, so that the macro's keys follow its new name.
    const FString oldName(macro->getName());
    // The old name is a copy, since the macro's own name changes during this call while it still
    // serves as the search key.
    manager->renameCommand(macroinformer::kMacroCategory, oldName.text(), text ? text : "");
    // The controller hears of the new name at once, the manager's dependents by the deferred
    // notice.
    if (controller)
        controller->update(macro, kChanged);
    manager->deferChanged(kChanged);
    return true;
}

int32_t GMacroCommandInformer::getIcon(CmObject*, bool, UBitmap*&) { return -1; }

bool GMacroCommandInformer::setupColumns(CmObject*, UColumnList& columns, bool)
{
    columns.removeAllColumns();
    columns.addColumn(macroinformer::kColumnWidth, translateText("Macros"), -1);
    return true;
}

bool GMacroCommandInformer::mayHaveChildren(CmObject* object, GTreeEntry* parent)
{
    if (object && object == manager)
        return true;
    if (!cmCast<GMacroCommand>(object))
        return false;
    GTreeEntry* parentEntry = parent;
    // A macro opens only directly under the manager or without a parent. One listed inside another
    // macro is shown as a plain command, which keeps the tree at three levels.
    return !parentEntry || parentEntry->getDataObject() == manager;
}

bool GMacroCommandInformer::getChildObjects(CmObject* object, CmContainer& list, int32_t&)
{
    if (object && object == manager) {
        if (GCommandCategory* category = manager->findCategory(macroinformer::kMacroCategory))
            for (GCommand* command : category->getCommands())
                list.add(command);
        return true;
    }
    auto* macro = cmCast<GMacroCommand>(object);
    if (!macro)
        return false;
    // Children are added in firing order, duplicates included, so a child's index matches its
    // place in the macro. deleteCurrent and addToMacro depend on that.
    for (int32_t i = 0; i < macro->getCommandCount(); ++i)
        list.add(macro->getCommandAt(i));
    return true;
}

bool GMacroCommandInformer::canRename(CmObject* object) { return cmCast<GMacroCommand>(object) != nullptr; }

GTreeViewerBase* GMacroCommandInformer::getViewer() const
{
    for (int32_t i = 0; i < countViewers(); ++i)
        if (auto* viewer = cmCast<GTreeViewerBase>(getViewerAt(i)))
            return viewer;
    return nullptr;
}

// Creates the macro, rebuilds the trees, selects its entry and starts the rename, in that order.
// Without a viewer or an entry the macro still exists, but no rename starts.
void GMacroCommandInformer::newMacro(const std::function<void()>& refresh)
{
    if (!manager)
        return;
    if (GCommandCategory* category = manager->findCategory(macroinformer::kMacroCategory))
        for (GCommand* command : category->getCommands())
            if (auto* macro = cmCast<GMacroCommand>(command); macro && macro->getCommandCount() == 0)
                return;
    GMacroCommand* macro = manager->addMacro(macroinformer::kNewMacroName);
    if (!macro)
        return;
    // The refresh must come before the search below, which needs a tree entry for the new macro.
    if (refresh)
        refresh();
    GTreeViewerBase* viewer = getViewer();
    GTreeEntry* entry = tree ? tree->findEntryOf(macro) : nullptr;
    if (!viewer || !entry)
        return;
    viewer->setCurrentEntry(entry, false, true);
    viewer->startRenameOf(entry);
}

bool GMacroCommandInformer::deleteCurrent(const std::function<void()>& refresh,
                                          const std::function<void(GCommand*)>& removing)
{
    GTreeViewerBase* viewer = getViewer();
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!entry || !entry->getDataObject() || !parent || !manager)
        return false;
    CmObject* object = entry->getDataObject();
    CmObject* parentObject = parent->getDataObject();
    // The index is taken while the entry is still in the tree; after removeEntry its place could
    // no longer be found.
    const int32_t index = macroinformer::indexInParent(entry);
    // The selection moves off the entry before it goes: to the previous sibling, else the next,
    // else the parent. Of A, B, C, deleting B selects A, and deleting A selects B.
    GTreeEntry* next = entry->getPreviousSibling();
    if (!next)
        next = entry->getNextSibling();
    if (!next)
        next = parent;
    viewer->setCurrentEntry(next, false, true);

    if (parentObject == manager && cmCast<GMacroCommand>(object)) {
        // The name is copied because the macro may be gone once the manager removes it.
        const FString name(static_cast<GMacroCommand*>(object)->getName());
        if (removing)
            removing(static_cast<GMacroCommand*>(object));
        manager->removeCommand(macroinformer::kMacroCategory, name.text());
        if (refresh)
            refresh();
        return false;
    }
    auto* macro = cmCast<GMacroCommand>(parentObject);
    auto* command = cmCast<GCommand>(object);
    if (!macro || !command)
        return false;
    if (tree)
        tree->removeEntry(entry);
    // The entry's own place first: a macro may run the same command twice.
    if (macro->getCommandAt(index) == command)
        macro->removeCommandAt(index);
    else
        macro->removeCommand(command);
    notifyEntryChanged(macro, true, true);
    return true;
}

bool GMacroCommandInformer::addToMacro(GCommand* command)
{
    GTreeViewerBase* viewer = getViewer();
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    if (!entry || !manager)
        return false;
    GTreeEntry* parent = entry->getParentEntry();
    GMacroCommand* target = nullptr;
    // A position of -1 means append to the macro; any other value is the index to insert at.
    int32_t position = -1;
    // A macro listed inside another one does not match here: the command then goes after it in the
    // holding macro, not into it.
    if (auto* macro = cmCast<GMacroCommand>(entry->getDataObject());
        macro && (!parent || parent->getDataObject() == manager)) {
        target = macro;
    } else if (auto* holder = parent ? cmCast<GMacroCommand>(parent->getDataObject()) : nullptr) {
        target = holder;
        const int32_t index = macroinformer::indexInParent(entry);
        // With the first of three commands current, the index is 0 and the new command goes to
        // position 1.
        position = index >= 0 && index < holder->getCommandCount() ? index + 1 : -1;
    }
    if (!target || !command || !mayAddToMacro(target, command))
        return false;
    GTreeEntry* targetEntry = position < 0 ? entry : parent;
    if (position < 0 ? !target->addCommand(command) : !target->insertCommandAt(position, command))
        return false;
    // The tree must take in the new child first; the lookup by position further down relies on it.
    notifyEntryChanged(target, true, true);
    if (position < 0) {
        // A collapsed macro is opened so that the appended command can be seen. The selection
        // stays on the macro, so the next command is appended too.
        if (tree && !targetEntry->isExpanded()) {
            tree->setExpanded(targetEntry, true);
            viewer->recalcSize(true, true);
            if (auto* view = cmCast<UView>(viewer))
                view->invalidate();
        }
    } else if (GTreeEntry* inserted = targetEntry->getChildAt(position)) {
        viewer->setCurrentEntry(inserted, false, true);
    }
    return true;
}
