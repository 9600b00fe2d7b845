#include "framework/gui/skin/UColorThemePanel.h"

#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetView.h"

#include <new>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UColorSelector.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetView.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace ucolorthemepanel {

UTranslatedString panelTitle("Color Theme");
UTranslatedString closeTitle("Close");
UTranslatedString addItem("Add Item");
UTranslatedString renameItem("Rename Item");
UTranslatedString namePrompt("Name:");

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kTextMargin = 2;
constexpr int32_t kAddRowFont = 9;
constexpr int32_t kAddRowColor = 7;
constexpr int32_t kColumnListStyle = 3;
constexpr uint64_t kMatrixStyle = 0x6001A;
constexpr int32_t kMatrixHeaderHeight = 16;
// Below the list: room for the preset bar.
constexpr int32_t kBelowList = 60;
constexpr uint32_t kAttachAll = 0xF00, kAttachRightBottom = 0xC00;
constexpr int32_t kOpenEnded = 0x7FFFFFFF;

int32_t metric(UScheme* scheme, int32_t index) { return scheme ? scheme->getMetric(index) : 0; }

} // namespace ucolorthemepanel

using namespace ucolorthemepanel;

// ---- UColorThemeMatrixDef ----

UColorThemeMatrixDef::UColorThemeMatrixDef(UColorTheme* shown) : theme(shown)
{
    if (theme)
        theme->addRef();
}

UColorThemeMatrixDef::~UColorThemeMatrixDef()
{
    if (theme)
        theme->release();
}

void UColorThemeMatrixDef::updateRowCount()
{
    if (UMatrixView* view = getView())
        view->setRowCount((theme ? theme->countItems() : 0) + 1);
}

bool UColorThemeMatrixDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    UColorThemeItem* item = theme ? theme->getItem(row) : nullptr;
    if (item && column == kSwatchColumn) {
        UColor color;
        UColorTheme::itemToColor(*item, color);
        port.setBrush(UBrush(color));
        port.fillRect(cell);
    } else if (item && column == kNameColumn) {
        port.drawStringAligned(item->getName().text(), cell, kLeftAligned, kTextMargin);
    } else if (!item && column == kNameColumn && row == (theme ? theme->countItems() : 0)) {
        UView* view = getView();
        UScheme* scheme = view ? view->getScheme() : UScheme::getDefault();
        if (scheme) {
            UFont font(scheme->getFont(kAddRowFont));
            font.setColor(UColor::standard(kAddRowColor));
            port.setFont(font);
        }
        FString text;
        text.printf("<%s...>", addItem.getText());
        port.drawStringAligned(text.text(), cell, kLeftAligned, kTextMargin);
    }
    return true;
}

bool UColorThemeMatrixDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    if (!theme)
        return true;
    UColorThemeItem* item = theme->getItem(row);
    UMatrixView* view = getView();
    if (column == kNameColumn && item) {
        FString name;
        if (!UCommonDialog::askText(renameItem.getText(), namePrompt.getText(), item->getName().text(), name))
            return true;
        if (!name.isEmpty()) {
            item->setName(name.text());
            if (view)
                view->invalidateRow(row);
        } else {
            theme->removeItem(item);
            updateRowCount();
        }
    } else if (column == kNameColumn && row == theme->countItems()) {
        std::vector<FString> names(UScheme::kColorCount);
        std::vector<const char*> choices;
        for (int32_t i = 0; i < UScheme::kColorCount; ++i) {
            names[size_t(i)].printf("scheme.%s", UScheme::getColorName(i));
            choices.push_back(names[size_t(i)].text());
        }
        choices.push_back(nullptr);
        FString name;
        if (UCommonDialog::askChoice(addItem.getText(), namePrompt.getText(), "", name, choices.data()) &&
            !name.isEmpty()) {
            theme->findItem(name.text(), true);
            updateRowCount();
        }
    } else if (column == kSwatchColumn && item) {
        // The item stays the theme's while the selector runs: the panel is
        // modal to it, and selecting another theme closes the panel only
        // from outside this loop.
        item->addRef();
        editedItem = item;
        UColor color;
        UColorTheme::itemToColor(*item, color);
        UColorSelector selector(0);
        selector.setColor(color);
        selector.addDependent(this);
        selector.run();
        selector.removeDependent(this);
        editedItem = nullptr;
        item->release();
    }
    return true;
}

void UColorThemeMatrixDef::update(CmObject* sender, int32_t code)
{
    auto* selector = cmCast<UColorSelector>(sender);
    if (!selector || !editedItem)
        return UMatrixDef::update(sender, code);
    const UColor& chosen = selector->getColor();
    UColor current;
    UColorTheme::itemToColor(*editedItem, current);
    if (chosen == current)
        return;
    UColorTheme::colorToItem(chosen, *editedItem);
    if (UColorThemeManager* manager = UColorThemeManager::getInstance())
        manager->applyTheme(theme, editedItem);
    if (UMatrixView* view = getView())
        view->invalidateRow(view->getCurrentRow());
}

// ---- UColorThemeView ----

UColorThemeView::UColorThemeView(const URect& r, UColorTheme* theme) : UView(r, FString())
{
    const int32_t w = getWidth(), h = getHeight();
    auto* columns = new UColumnList(kColumnListStyle);
    columns->addColumn(20, nullptr);
    columns->addColumn(w - 20, nullptr);
    auto* definition = new UColorThemeMatrixDef(theme);
    auto* matrix = new UMatrixView(URect(0, 0, w, h - kBelowList), kMatrixStyle, definition, columns,
                                   kMatrixHeaderHeight, 0);
    matrix->setAttachment(kAttachAll);
    matrix->setRowCount((theme ? theme->countItems() : 0) + 1);
    addView(matrix);
    UColorThemeManager* manager = UColorThemeManager::getInstance();
    if (manager && theme) {
        // The theme's presets: storing asks the manager for the theme's state, recalling hands it back.
        auto* value = new UPresetListValue(theme, manager->getPresetList(theme), manager);
        const URect below = matrix->getSize();
        auto* presets = new UPresetView(UPoint(below.left, below.bottom + metric(getScheme(), 0)), value, true);
        value->release();
        presets->setAttachment(kAttachBottom);
        addView(presets);
    }
    if (manager)
        manager->addClient(this, 0);
}

UColorThemeView::~UColorThemeView()
{
    if (UColorThemeManager* manager = UColorThemeManager::getInstance())
        manager->removeClient(this);
}

UMatrixView* UColorThemeView::getMatrixView()
{
    UView* first = getSubViews().empty() ? nullptr : getSubViews().front();
    return first && first->isTypeOf("UMatrixView") ? static_cast<UMatrixView*>(first) : nullptr;
}

void UColorThemeView::applyColorTheme(UColorTheme* theme, UColorThemeItem* item)
{
    UMatrixView* matrix = getMatrixView();
    if (!matrix || !theme)
        return;
    matrix->setRowCount(theme->countItems() + 1);
    auto* definition = dynamic_cast<UColorThemeMatrixDef*>(matrix->getDefinition());
    if (item && definition && item == definition->getEditedItem())
        return;
    matrix->invalidate();
    if (UWindow* window = getWindow())
        window->redraw(true);
}

// ---- UColorThemePanel ----

UColorThemePanel::UColorThemePanel(UColorTheme* theme)
    : UPanel(URect(0, 0, kWidth, kHeight), kStyle, FString(panelTitle.getText()))
{
    if (!theme)
        if (UColorThemeManager* manager = UColorThemeManager::getInstance())
            theme = manager->getCurrentTheme();
    UScheme* scheme = getScheme();
    const int32_t m = metric(scheme, 0), bh = metric(scheme, 1), bw = metric(scheme, 2);
    URect viewRect(0, 0, kWidth, kHeight - bh - m);
    viewRect.inset(m);
    themeView = new UColorThemeView(viewRect, theme);
    themeView->setAttachment(kAttachAll);
    addView(themeView);
    const URect buttonRect(viewRect.right - bw, viewRect.bottom + m, viewRect.right, viewRect.bottom + m + bh);
    closeButton = scheme ? scheme->createControl(0, buttonRect, 0, nullptr, closeTitle.getText()) : nullptr;
    if (closeButton) {
        closeButton->setAttachment(kAttachRightBottom);
        addView(closeButton);
        closeButton->setTarget(this, kCloseTag);
    }
    setSizeLimits(URect(kWidth, kHeight, kOpenEnded, kOpenEnded));
}

void UColorThemePanel::descriptionLoaded()
{
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->postMessage(this, new FMessage("closeWindow"));
}

void UColorThemePanel::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (value && value->getTag() == kCloseTag && value->getValue() != 0) {
        UWindow::postCloseMessage(this);
        return;
    }
    UPanel::update(sender, code);
}
