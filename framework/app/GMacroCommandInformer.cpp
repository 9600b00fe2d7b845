#include "framework/app/GMacroCommandInformer.h"

#include "framework/app/GCommandManager.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/GTree.h"
#include "framework/core/CmContainer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"

namespace macroinformer {

constexpr const char* kMacroCategory = "Macro";
constexpr int32_t kColumnWidth = 150;

} // namespace macroinformer

GMacroCommandInformer::GMacroCommandInformer() = default;

GMacroCommandInformer::GMacroCommandInformer(GTree* tree, int32_t flags, GCommandManager* manager,
                                             CmObject* controller)
    : GTreeInformer(tree, flags), manager(manager), controller(controller)
{
}

const char* GMacroCommandInformer::getTitle(CmObject* object)
{
    if (!object)
        return nullptr;
    if (object == manager)
        return translateText("Macros");
    if (auto* macro = cmCast<GMacroCommand>(object))
        return macro->getTitle().text();
    auto* command = cmCast<GCommand>(object);
    if (!command)
        return nullptr;
    if (!manager || !manager->findCategory(command->getCategory().text()))
        return command->getTitle().text();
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
    manager->renameCommand(macroinformer::kMacroCategory, oldName.text(), text ? text : "");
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
    for (int32_t i = 0; i < macro->getCommandCount(); ++i)
        list.add(macro->getCommandAt(i));
    return true;
}

bool GMacroCommandInformer::canRename(CmObject* object) { return cmCast<GMacroCommand>(object) != nullptr; }
