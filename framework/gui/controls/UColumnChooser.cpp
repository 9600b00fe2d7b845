#include "framework/gui/controls/UColumnChooser.h"

#include "framework/core/CmBitSet.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UStandardDialog.h" // UDialogTemplate
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr const char* kChooserTemplate =
    "<skin><templates>"
    "<template name=\"chooseColumnsDlg\" title=\"Choose Columns\">"
    "<col style=\"equalsize\">"
    "<decor style=\"dialogframe\"><col>"
    "<row><label title=\"Select the columns you want to display.\"/></row>"
    "<row><view name=\"columns\" size=\"0,0,200,300\"/>"
    "<col margin=\"0\" style=\"equalsize\">"
    "<button name=\"up\" title=\"Move Up\"/><button name=\"down\" title=\"Move Down\"/>"
    "<button name=\"show\" title=\"Show\"/><button name=\"hide\" title=\"Hide\"/>"
    "</col></row>"
    "<row><label title=\"Width of selected column (in pixels):\"/>"
    "<edit name=\"width\" style=\"border\" size=\"0,0,40,0\"/></row>"
    "</col></decor>"
    "<align style=\"right\" attach=\"all\"><row attach=\"bottom left right\" margin=\"0\">"
    "<button name=\"ok\" title=\"OK\" attach=\"right\"/><button name=\"cancel\" title=\"Cancel\" attach=\"right\"/>"
    "</row></align>"
    "</col></template>"
    "</templates></skin>";

// The list view: a check box column and a title column.
constexpr uint64_t kListStyle = 0xB80012;
constexpr int32_t kBoxColumnWidth = 20, kTitleColumnWidth = 100, kHeaderHeight = 16;
constexpr int32_t kBoxSize = 13, kMarkInset = 3;
constexpr int32_t kColorHideable = 13, kColorFixed = 21; // "datafieldfore", "labelcolorinactive"

} // namespace

// ---- The list's definition ----

bool UColumnChooserDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    UColumn* c = chooser ? chooser->getEditedList()->getColumn(row) : nullptr;
    if (!c)
        return true;
    if (column == 0) {
        UScheme* scheme = getView() ? getView()->getScheme() : UScheme::getCurrent();
        if (!scheme)
            return true;
        const int32_t left = cell.left + (cell.getWidth() - kBoxSize) / 2;
        const int32_t top = cell.top + (cell.getHeight() - kBoxSize) / 2;
        const URect box(left, top, left + kBoxSize, top + kBoxSize);
        scheme->drawFrame(port, box, UScheme::kFrameDataField, nullptr);
        if (c->isVisible()) {
            URect mark = box;
            mark.inset(kMarkInset);
            scheme->drawCheckMark(port, mark,
                                  scheme->getColor(c->hasFlag(UColumn::kHideable) ? kColorHideable : kColorFixed));
        }
    } else if (column == 1) {
        port.drawStringAligned(c->getDisplayedTitle().text(), cell, 1, 0);
    }
    return true;
}

bool UColumnChooserDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    if (!chooser || row < 0 || row >= chooser->getEditedList()->getColumnCount())
        return false;
    bool acts = column == 0;
    if (column == 1)
        if (UController* c = UController::getInstance())
            acts = c->isDoubleClick();
    if (acts)
        chooser->toggleRow(row);
    return true;
}

bool UColumnChooserDef::selectRow(int32_t row)
{
    if (chooser)
        chooser->refreshButtons(row);
    return true;
}

// ---- The controller ----

UColumnChooser::UColumnChooser(UColumnList* list, bool inPlace) : editInPlace(inPlace)
{
    addValue(this, kUp, "up");
    addValue(this, kDown, "down");
    addValue(this, kShow, "show");
    addValue(this, kHide, "hide");
    addValue(this, kOk, "ok");
    addValue(this, kCancel, "cancel");
    addIntValue(this, kWidth, "width", 0, 10000);
    if (!list)
        list = new UColumnList;
    else
        list->addReference();
    if (editInPlace) {
        edited = list;
        other = new UColumnList(*list);
    } else {
        other = list;
        edited = new UColumnList(*list);
    }
    edited->addDependent(this);
}

UColumnChooser::~UColumnChooser()
{
    edited->removeDependent(this);
    edited->release();
    other->release();
    if (matrix)
        matrix->release();
}

const char* UColumnChooser::getTemplateText() { return kChooserTemplate; }

void UColumnChooser::run()
{
    IViewTemplateBuilder* wizard = IViewTemplateBuilder::getCurrent();
    if (!wizard)
        return;
    // Once per description: the text merged again would add the template twice.
    UDialogTemplate found;
    if (!UDialogTemplate::find(wizard, kTemplateName, found))
        wizard->addDescriptionText(kChooserTemplate);
    wizard->openTemplateWindow(kTemplateName, this, 0, nullptr, -1);
}

UView* UColumnChooser::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    if (!IViewTemplateBuilder::readElement(element, name, rect))
        return nullptr;
    return createView(name, rect);
}

UView* UColumnChooser::createView(const FString& name, const URect& rect)
{
    if (matrix || !name.equals("columns"))
        return nullptr;
    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kMouse);
    columns->addColumn(kBoxColumnWidth, "");
    columns->addColumn(kTitleColumnWidth, "");
    matrix = new UMatrixView(rect, kListStyle, new UColumnChooserDef(this), columns, kHeaderHeight, 0);
    matrix->setRowCount(edited->getColumnCount());
    matrix->addReference(); // one for the builder, one kept
    return matrix;
}

void UColumnChooser::toggleRow(int32_t row)
{
    UColumn* c = edited->getColumn(row);
    if (!c || !c->hasFlag(UColumn::kHideable))
        return;
    CmBitSet bits;
    edited->getVisibleColumns(bits);
    bits.toggleBit(c->getNumber());
    edited->setVisibleColumns(bits);
    refreshButtons(row);
}

void UColumnChooser::refreshButtons(int32_t row)
{
    UColumn* c = edited->getColumn(row);
    if (!c)
        return;
    const int32_t selected = matrix ? matrix->getFirstSelectedRow() : -1;
    const bool movable = c->hasFlag(UColumn::kMovable);
    setIntValueOf(kWidth, c->getWidth());
    setValueEnabled(kShow, !c->isVisible());
    setValueEnabled(kHide, c->isVisible());
    setValueEnabled(kUp, movable && selected > 0);
    setValueEnabled(kDown, movable && selected >= 0 && selected < (matrix ? matrix->getRowCount() - 1 : 0));
}

void UColumnChooser::update(CmObject* sender, int32_t code)
{
    if (sender == edited) {
        if (matrix && matrix->getWindow()) {
            matrix->invalidate();
            matrix->getWindow()->redraw(true);
        }
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value || indexOfValue(value) < 0)
        return;
    const int32_t tag = value->getTag();
    const int32_t selected = matrix ? matrix->getFirstSelectedRow() : -1;
    switch (tag) {
    case kOk:
    case kCancel:
        if (tag == kOk && !editInPlace) {
            other->assign(*edited);
            other->announce(0);
        } else if (tag == kCancel && editInPlace) {
            edited->assign(*other);
            edited->announce(0);
        }
        if (UController* c = UController::getInstance())
            if (UDesktop* desktop = c->getDesktop())
                if (UWindow* window = desktop->findInPlanes(this))
                    window->close();
        break;
    case kUp:
    case kDown: {
        if (value->getValue() == 0 || !matrix || selected < 0)
            break;
        const int32_t target = tag == kUp ? selected - 1 : selected + 1;
        if (target < 0 || target >= matrix->getRowCount())
            break;
        edited->moveColumn(selected, target);
        matrix->selectRow(target);
        matrix->makeCellVisible(0, target);
        break;
    }
    case kShow:
    case kHide:
        if (value->getValue() != 0 && matrix && selected >= 0)
            toggleRow(selected);
        break;
    case kWidth:
        if (matrix && selected >= 0)
            if (UColumn* c = edited->getColumn(selected))
                edited->setColumnWidth(c->getNumber(), value->getValue());
        break;
    default:
        break;
    }
}
