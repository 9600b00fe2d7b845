/*
 * Shows the items of a custom view in two lists and moves the selected ones between them or up and
 * down. The lists store no rows: both read the settings' items afresh, one taking those with the
 * hidden bit set, the other the rest. Button values arrive in update(), which picks a move by tag;
 * the move edits the items, drops the current variant and has the settings rebuild. As a dependent
 * of the settings, the controller also refreshes the lists when they report a change.
 */
#include "framework/gui/skin/UCustomViewSetupController.h"

#include <algorithm>
#include <string_view>
#include <new>
#include <vector>

#include "framework/core/FPreset.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UPresetController.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FPresetPool.h"

namespace ucustomviewsetupcontroller {

UTranslatedString kSetupTitle("Setup...");
constexpr uint64_t kListStyle = 0x80012;
constexpr int32_t kListHeaderHeight = 16;
constexpr int32_t kRememberPosition = 0x2000;
constexpr int32_t kCloseTag = 1;

// Both the row count and the row lookup go through this test, so they agree. A fixed item is in
// neither list.
bool listed(UCustomSettingsItem* item, int32_t kind)
{
    return !item->isFixed() && item->isHidden() == (kind == UCustomItemListDef::kHidden);
}

} // namespace ucustomviewsetupcontroller

using namespace ucustomviewsetupcontroller;

// ---- The lists ----

int32_t UCustomItemListDef::countRows() const
{
    int32_t rows = 0;
    if (settings)
        for (UCustomSettingsItem* item : settings->getItems())
            rows += listed(item, kind) ? 1 : 0;
    return rows;
}

// The row counts down on listed items only, as `&&` skips the decrement for the others. With A
// shown, B hidden and C shown, row 1 of the shown list passes A, skips B and returns C. A row
// before the first or past the last gives null, which moveSelected() uses to find the edges.
UCustomSettingsItem* UCustomItemListDef::itemAtRow(int32_t row) const
{
    if (!settings || row < 0)
        return nullptr;
    for (UCustomSettingsItem* item : settings->getItems())
        if (listed(item, kind) && row-- == 0)
            return item;
    return nullptr;
}

// Equal counts do not mean equal rows: one item gone and another come leaves the number as it was,
// so a caller that knows of a change passes true.
void UCustomItemListDef::refreshRows(bool redraw)
{
    UMatrixView* matrix = getView();
    if (!matrix)
        return;
    const int32_t rows = countRows();
    if (matrix->getRowCount() != rows)
        matrix->setRowCount(rows);
    else if (redraw)
        matrix->invalidate();
}

bool UCustomItemListDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (column != 0)
        return false;
    UCustomSettingsItem* item = itemAtRow(row);
    if (!item)
        return true;
    UFont font = port.getFont();
    // Items whose condition fails now are greyed, unless the list has a colour of its own.
    if (settings && !settings->isItemAvailable(item) && font.getColor() == UColor::standard(0)) {
        font.setColor(UColor::standard(7));
        port.setFont(font);
    }
    URect r = cell;
    r.left += 3;
    port.drawStringAligned(item->getTitle().text(), r, 1, 0);
    return true;
}

// ---- The controller ----

UCustomViewSetupController::UCustomViewSetupController(const char* dialogName, UCustomViewSettings* settings)
    : UDialogController(dialogName), settings(settings)
{
    // getParameter() finds these by name, update() by tag. The destructor walks the tags from
    // kShowItems to kMoveDown, so a new value needs a tag inside that run.
    values.addValue(this, kShowItems, "showItems");
    values.addValue(this, kHideItems, "hideItems");
    values.addValue(this, kMoveUp, "moveUp");
    values.addValue(this, kMoveDown, "moveDown");
    // The settings are kept as a plain pointer and called again in the destructor, so they have to
    // outlive the controller.
    if (settings)
        settings->addDependent(this);
}

UCustomViewSetupController::~UCustomViewSetupController()
{
    // Others may hold a value longer than this object lives; without a target it cannot call a
    // controller that is gone.
    for (int32_t tag = kShowItems; tag <= kMoveDown; ++tag)
        if (UValue* value = values.getValueByTag(tag))
            value->setTarget(nullptr, 0, false);
    if (presetController)
        presetController->release();
    for (UCustomItemListDef* list : {visibleList, hiddenList})
        if (list)
            list->release();
    if (settings)
        settings->removeDependent(this);
}

UValue* UCustomViewSetupController::getParameter(const char* name)
{
    return values.getParameter(name);
}

IController* UCustomViewSetupController::getController(const char* name)
{
    if (!name || std::string_view(name) != "Preset" || !settings || settings->getName().isEmpty())
        return nullptr;
    // Made on the first request and kept, so later requests get the same controller. The list is
    // looked up by the settings' name, which is why nameless settings were turned away above.
    if (!presetController) {
        FPresetList* list = FPresetPool::getGlobal().getList(settings->getName().text(), FPresetList::kInPool);
        presetController = UPresetController::forList(settings, list, this);
    }
    return presetController;
}

UView* UCustomViewSetupController::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const FString& name = element->getName();
    const bool visible = name.compare("visibleItems") == 0;
    if (!visible && name.compare("hiddenItems") != 0)
        return nullptr;
    UCustomItemListDef*& slot = visible ? visibleList : hiddenList;
    auto* list = new (std::nothrow)
        UCustomItemListDef(settings, visible ? UCustomItemListDef::kShown : UCustomItemListDef::kHidden);
    if (!list)
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    auto* matrix = new (std::nothrow) UMatrixView(URect(r), kListStyle, list, nullptr, kListHeaderHeight, 0);
    if (!matrix) {
        list->release();
        return nullptr;
    }
    // The view took over the creation reference; the controller keeps one of its own.
    list->addRef();
    // A second view for the same name replaces the list in its slot; the controller gives up only
    // its own reference to the old one.
    if (slot)
        slot->release();
    slot = list;
    matrix->setRowCount(list->countRows());
    return matrix;
}

CmObject* UCustomViewSetupController::createPresetData(CmObject*)
{
    return settings ? settings->getPresetData() : nullptr;
}

void UCustomViewSetupController::applyPresetData(CmObject*, CmObject* data)
{
    if (settings)
        settings->setPresetData(data);
}

void UCustomViewSetupController::update(CmObject* sender, int32_t code)
{
    if (sender && sender == settings) {
        for (UCustomItemListDef* list : {visibleList, hiddenList})
            if (list)
                list->refreshRows(false);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UDialogController::update(sender, code);
        return;
    }
    switch (value->getTag()) {
    case kCloseTag:
        closeDialog();
        break;
    case kShowItems:
        moveBetweenLists(hiddenList);
        break;
    case kHideItems:
        moveBetweenLists(visibleList);
        break;
    case kMoveUp:
        moveSelected(true);
        break;
    case kMoveDown:
        moveSelected(false);
        break;
    default:
        break;
    }
}

void UCustomViewSetupController::moveBetweenLists(UCustomItemListDef* source)
{
    if (!visibleList || !hiddenList || !source || !source->getView() || !settings)
        return;
    // Collected before any flag is turned, because itemAtRow() counts by that flag: with row 0
    // turned at once, row 1 would become row 0 and the next lookup would miss it.
    std::vector<UCustomSettingsItem*> chosen;
    UMatrixView* matrix = source->getView();
    for (int32_t row = 0; row < matrix->getRowCount(); ++row)
        if (matrix->isRowSelected(row))
            if (UCustomSettingsItem* item = source->itemAtRow(row); item && !item->isFixed())
                chosen.push_back(item);
    for (UCustomSettingsItem* item : chosen)
        item->setHidden(!item->isHidden());
    if (chosen.empty())
        return;
    visibleList->refreshRows(true);
    hiddenList->refreshRows(true);
    // -1 is no variant's index, so after a change by hand no variant counts as current.
    settings->setCurrentVariant(-1);
    settings->rebuild();
}

void UCustomViewSetupController::moveSelected(bool up)
{
    UMatrixView* matrix = visibleList ? visibleList->getView() : nullptr;
    if (!matrix || !settings)
        return;
    int32_t first = -1, last = -1;
    for (int32_t row = 0; row < matrix->getRowCount(); ++row)
        if (matrix->isRowSelected(row)) {
            if (first < 0)
                first = row;
            last = row;
        }
    if (first < 0)
        return;
    // The neighbour of the selection is the fixed point of the move. At the top first - 1 is -1,
    // at the bottom last + 1 is past the end; both give null and nothing moves. Lying outside the
    // selection, it is not among the items taken out below.
    UCustomSettingsItem* anchor = visibleList->itemAtRow(up ? first - 1 : last + 1);
    if (!anchor)
        return;
    std::vector<UCustomSettingsItem*> moved;
    for (int32_t row = 0; row < matrix->getRowCount(); ++row)
        if (matrix->isRowSelected(row))
            if (UCustomSettingsItem* item = visibleList->itemAtRow(row); item && !item->isFixed())
                moved.push_back(item);
    // Each item lands right beside the anchor, so going down needs the last one first. With A and
    // B selected above C, B goes behind C (A, C, B), then A (C, A, B), and their order is kept. A
    // selection with gaps closes up.
    if (!up)
        std::reverse(moved.begin(), moved.end());
    // The list keeps its references while the items change places.
    auto& items = settings->getItems();
    for (UCustomSettingsItem* item : moved) {
        items.erase(std::find(items.begin(), items.end(), item));
        // Searched anew on each pass, as erase and insert invalidate earlier iterators.
        auto at = std::find(items.begin(), items.end(), anchor);
        items.insert(up ? at : at + 1, item);
    }
    UWindow* window = matrix->getWindow();
    const bool wasOffscreen = window && window->isOffscreenDrawn();
    if (window)
        window->setOffscreenDrawn(true);
    // The selection belongs to row numbers, not to items, so it is made again from the moved
    // items; pressing the button once more then moves the same ones.
    matrix->deselectAll();
    for (int32_t row = 0; row < matrix->getRowCount(); ++row)
        if (std::find(moved.begin(), moved.end(), visibleList->itemAtRow(row)) != moved.end())
            matrix->selectRow(row);
    if (window)
        window->setOffscreenDrawn(wasOffscreen);
    matrix->invalidate();
    settings->setCurrentVariant(-1);
    settings->rebuild();
}

void UCustomViewSetupController::runSetup(UCustomViewSettings& settings)
{
    auto* controller = new (std::nothrow) UCustomViewSetupController(UCustomView::kSetupTemplate, &settings);
    if (!controller)
        return;
    controller->runDialog(kRememberPosition, kSetupTitle.getText());
    controller->release();
}
