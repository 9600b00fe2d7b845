/*
 * Shows key commands in a modal list and carries the column layout from one dialog to the next.
 * showKeyCommandList gathers the bound keys into a temporary list, and the dialog's view shows
 * that list without owning it. createColumnList reads the columns from the settings group when a
 * view is made, and the destructor writes them back. The temporary list must therefore outlast the
 * dialog.
 */
#include "framework/app/UListKeyDialog.h"

#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/UMatrixKeyView.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"

namespace listkeydialog {

constexpr int32_t kOkTag = 0;
constexpr int32_t kMinHeight = 80, kMaxSize = 5000;

} // namespace listkeydialog

UColumnList* UListKeyDialog::createColumnList()
{
    FDefaults* group = getDefaults(kSettingsGroup, 0, true);
    // The stored object stays with the group and the caller gets a copy, so changes made in the
    // view reach the settings only through the destructor.
    if (group && !group->isEmpty())
        if (auto* stored = cmCast<UColumnList>(group->getObject(kColumnsKey, "UColumnList")))
            return new UColumnList(*stored);
    // A group written without columns is treated as no group at all.
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kMouse | UColumnList::kTranslate);
    // The order must match the column numbers of KeyCommandListDef (0 key, 1 category, 2 name),
    // since drawCell picks the text by number.
    columns->addColumn(100, "Keys", 50);
    columns->addColumn(100, "Categories", 50);
    columns->addColumn(150, "Commands", 50);
    return columns;
}

UMatrixKeyView* UListKeyDialog::createListView(const URect& r, CmContainer* keyCommands)
{
    // The view takes over the new definition and the column list, so neither is released here.
    // Definition and view get the same container: one draws from it, the other searches it, and a
    // row number found by the search is right only if both see the same records.
    auto* view = new UMatrixKeyView(r, kListStyle, new KeyCommandListDef(keyCommands), createColumnList());
    const int32_t rowHeight = UScheme::getDialogMetric("listrowheight");
    view->setRowHeight(rowHeight);
    view->setScrollUnits(view->getScrollUnit(false), rowHeight);
    view->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    view->setKeyCommands(keyCommands);
    // The count is taken once; records added to the container later need another setRowCount.
    view->setRowCount(keyCommands ? keyCommands->count() : 0);
    return view;
}

UListKeyDialog::UListKeyDialog(const URect& size, int32_t style, const char* title, CmContainer* keyCommands)
    : UModalDialog(size, style | kRememberSize | kRememberPos, title)
{
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t buttonHeight = UScheme::getDialogMetric("buttonheight");
    URect area(0, 0, getWidth(), getHeight() - buttonHeight - m);
    area.inset(m);
    listView = createListView(area, keyCommands);
    // The destructor still reads the columns through listView, so the dialog keeps the view alive
    // with a reference apart from the window's.
    listView->addReference();
    addView(listView); // the window takes the first reference
    addHelpButton("keycommands");
    addButtons(listkeydialog::kOkTag, -2);
    setSizeLimits(URect(3 * m + 2 * UScheme::getDialogMetric("buttonwidth"), listkeydialog::kMinHeight,
                        listkeydialog::kMaxSize, listkeydialog::kMaxSize));
}

// The copy shares the other dialog's list view, so it needs a reference of its own to balance the
// one its destructor drops.
UListKeyDialog::UListKeyDialog(const UListKeyDialog& other) : UModalDialog(other), listView(other.listView)
{
    if (listView)
        listView->addReference();
}

UListKeyDialog::~UListKeyDialog()
{
    if (!listView)
        return;
    // Must come before removeReference, which may destroy the view together with its column list.
    // The settings get a copy for the same reason.
    if (UColumnList* columns = listView->getColumnList())
        if (FDefaults* group = getDefaults(kSettingsGroup, 0, true))
            group->setObject(kColumnsKey, new UColumnList(*columns));
    listView->removeReference();
}

void UListKeyDialog::update(CmObject* sender, int32_t)
{
    if (auto* value = cmCast<UValue>(sender); value && value->getTag() == listkeydialog::kOkTag)
        closeWindow();
}

void showKeyCommandList(GCommandManager* manager)
{
    if (!manager)
        return;
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    for (int32_t c = 0; c < manager->getCategoryCount(); ++c) {
        GCommandCategory* category = manager->getCategoryAt(c);
        for (GCommand* command : category->getCommands()) {
            CmLinkedList keys;
            // The search goes by the internal names, while the records made below carry the titles
            // the user reads.
            if (!manager->findKeyCommands(category->getName().text(), command->getName().text(), keys))
                continue;
            for (int32_t k = 0; k < keys.count(); ++k) {
                auto* bound = static_cast<GKeyCommand*>(keys.at(k));
                // A key code of 0 means no key and gives no row. A command with two keys gives two
                // rows.
                if (bound->getKey().toInt() != 0)
                    list.add(new GKeyCommand(category->getTitle().text(), command->getTitle().text(), bound->getKey()));
            }
        }
    }
    auto* dialog = new UListKeyDialog(URect(0, 0, 490, 430), 1, translateText("List of key commands"), &list);
    dialog->runModal();
    // The dialog goes before the records: its view and definition hold plain pointers to this
    // local list.
    dialog->release();
    list.removeAll();
}
