#include "framework/app/GEditModifierPreference.h"

#include <algorithm>
#include <atomic>

#include "framework/app/GEditModifiers.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FXmlArchive.h"

CM_REGISTER_CLASS(GEditModifierView);
CM_REGISTER_CLASS(GEditModifierPreference);

namespace {

constexpr const char* kDamagedSuffix = "_damaged";
constexpr int32_t kMinimumPageWidth = 350;

GEditModifierPool* factoryPool = nullptr;
std::atomic<bool> damagedFile{false};

bool releaseFactoryPool()
{
    if (factoryPool)
        factoryPool->release();
    factoryPool = nullptr;
    return true;
}

[[maybe_unused]] FTerminator factoryPoolTerminator(&releaseFactoryPool, "GEditModifierPreference");

// The keys' text as key events show it; empty for none.
FString modifierText(int32_t modifiers)
{
    FString text;
    UKeyCode(0, 0, uint8_t(modifiers)).toString(text, true, true);
    return text;
}

// Copies a pool's combinations into another by category and gesture name.
void copyCombinations(GEditModifierPool& from, GEditModifierPool& to)
{
    FAttributes attributes;
    from.storeAttributes(attributes);
    to.restoreAttributes(attributes);
}

} // namespace

// ---- GEditModifierMatrixDef ----

int32_t GEditModifierMatrixDef::countRows() const
{
    return category ? category->countGestures() : 0;
}

bool GEditModifierMatrixDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (!category)
        return false;
    FString text;
    if (column == 0) {
        const char* gesture = category->getGestureAt(row);
        text = translateText(gesture ? gesture : "");
    } else {
        const int32_t bits = category->getModifiersAt(row);
        text = bits ? modifierText(bits) : FString(translateText("(none)"));
    }
    port.drawStringAligned(text.text(), cell, 1, 2);
    return true;
}

void GEditModifierMatrixDef::setCategory(GEditModifiers* newCategory)
{
    category = newCategory;
    if (UMatrixView* matrix = getView()) {
        matrix->setRowCount(countRows());
        matrix->selectRow(0);
        matrix->invalidate();
    }
}

void GEditModifierMatrixDef::assign(int32_t modifiers)
{
    UMatrixView* matrix = getView();
    if (!category || !matrix)
        return;
    const int32_t target = matrix->getFirstSelectedRow();
    if (modifiers != 0) {
        for (int32_t row = 0, n = countRows(); row < n; ++row) {
            if (row == target || category->getModifiersAt(row) != modifiers)
                continue;
            FString question(translateText("This modifier combination is used by %s.\nDo you want to overwrite it?"));
            question.replaceText("%s", translateText(category->getGestureAt(row)));
            if (showQuestionAlert(question.text(), translateText("Overwrite"), translateText("Cancel")) != 1)
                return;
            category->setModifiersAt(row, 0);
            matrix->invalidateRow(row);
            break;
        }
    }
    if (target < 0)
        return;
    category->setModifiersAt(target, modifiers);
    matrix->invalidateRow(target);
}

// ---- GEditModifierView ----

GEditModifierView::GEditModifierView() = default;

GEditModifierView::GEditModifierView(const URect& rect, GEditModifierPool* pool)
    : UView(rect, FString()), pool(pool)
{
    setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    const int32_t m = UScheme::getDialogMetric("margin");
    const int32_t bh = UScheme::getDialogMetric("buttonheight");
    const int32_t dh = UScheme::getDialogMetric("datafieldheight");
    const int32_t W = rect.getWidth(), H = rect.getHeight();
    const int32_t listBottom = m + H * 3 / 4;

    categoryList = new UStringList(URect(m, m, m + 150, listBottom), 0x380012, 0, translateText("Categories"));
    categoryList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    categoryList->getValue()->setTarget(this, kCategoryTag, false);
    addView(categoryList);

    auto* columns = new UColumnList;
    columns->addColumn(150, translateText("Action"));
    columns->addColumn(80, translateText("Modifiers"));
    matrixDef = new GEditModifierMatrixDef;
    const int32_t matrixLeft = m + 150 + m;
    matrix = new UMatrixView(URect(matrixLeft, m, W - m, listBottom), 0x38001A, matrixDef, columns);
    matrix->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(matrix);
    auto* separator = new USeparatorView(categoryList, matrix, 0, nullptr);
    addView(separator);

    int32_t y = listBottom + m;
    modifiersDisplay = new UTextDisplay(URect(m, y, m + 150, y + dh), 3, nullptr, FString(), -1);
    modifiersDisplay->setAttachment(kAttachLeft | kAttachBottom);
    addView(modifiersDisplay);
    y += dh + m;
    auto* assignButton = new UTextButton(URect(m, y, m + 150, y + bh), 0, nullptr, translateText("Assign"));
    assignButton->setTarget(this, kAssignTag);
    assignButton->setAttachment(kAttachLeft | kAttachBottom);
    addView(assignButton);

    auto* frame = new UFrame(URect(matrixLeft, listBottom + m, W - m, H - m), UFrame::kGroupFrame, FString());
    frame->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
    addView(frame);
    auto* hint = new UTextView(URect(0, 0, frame->getWidth(), frame->getHeight()),
                               translateText("Press the 'Assign' Button while Holding Down Modifier Keys"), 0);
    hint->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    if (UScheme* scheme = UScheme::getDialogOrCurrent())
        hint->setFont(scheme->getFont(0));
    frame->addView(hint);

    fillCategoryList();
    showSelectedCategory();
}

GEditModifierView::~GEditModifierView()
{
    if (categoryList && categoryList->getValue())
        categoryList->getValue()->setTarget(nullptr, 0, false);
}

void GEditModifierView::fillCategoryList()
{
    if (!categoryList)
        return;
    categoryList->removeAllStrings();
    for (int32_t i = 0, n = pool ? pool->count() : 0; i < n; ++i)
        categoryList->addString(pool->at(i)->getName().text());
    categoryList->setSelectedIndex(0);
}

void GEditModifierView::showSelectedCategory()
{
    const int32_t index = categoryList ? categoryList->getValue()->getValue() : -1;
    if (index < 0 || !pool || !matrixDef)
        return;
    matrixDef->setCategory(pool->find(categoryList->getStringAt(index)));
}

void GEditModifierView::update(CmObject* sender, int32_t code)
{
    if (sender == pool) {
        if (matrix)
            matrix->invalidate();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UView::update(sender, code);
        return;
    }
    if (value->getTag() == kCategoryTag)
        showSelectedCategory();
    else if (value->getTag() == kAssignTag && value->getValue() >= 0 && matrixDef)
        matrixDef->assign(lastModifiers);
}

void GEditModifierView::onIdle(uint32_t)
{
    UController* controller = UController::getInstance();
    const int32_t held = controller ? controller->getModifiers() : 0;
    if (held == lastModifiers)
        return;
    lastModifiers = held;
    if (modifiersDisplay)
        modifiersDisplay->setText(modifierText(held).text());
}

bool GEditModifierView::attached(UView* parent)
{
    if (UController* controller = UController::getInstance())
        controller->addIdleView(this);
    return UView::attached(parent);
}

bool GEditModifierView::removed(UView* parent)
{
    if (UController* controller = UController::getInstance())
        controller->removeIdleView(this);
    return UView::removed(parent);
}

// ---- GEditModifierPreference ----

GEditModifierPreference::GEditModifierPreference() : GPreference("Tool Modifiers") {}

GEditModifierPreference::~GEditModifierPreference()
{
    if (editPool)
        editPool->release();
}

GEditModifierPool* GEditModifierPreference::getFactoryPool()
{
    return factoryPool;
}

bool GEditModifierPreference::isFileDamaged()
{
    return damagedFile.load();
}

UView* GEditModifierPreference::createControl(const URect& rect)
{
    if (!editPool)
        editPool = new GEditModifierPool(gEditModifierPool);
    URect r(rect);
    if (r.getWidth() < kMinimumPageWidth)
        r.right = r.left + kMinimumPageWidth;
    view = new GEditModifierView(r, editPool);
    return view;
}

void GEditModifierPreference::apply()
{
    if (editPool)
        copyCombinations(*editPool, gEditModifierPool);
}

void GEditModifierPreference::resetToDefault()
{
    if (!factoryPool || !editPool)
        return;
    copyCombinations(*factoryPool, *editPool);
    if (view)
        view->update(editPool, kChanged);
}

void GEditModifierPreference::discardControl()
{
    if (editPool)
        editPool->release();
    editPool = nullptr;
    view = nullptr;
}

bool GEditModifierPreference::getStorageName(FString& out) const
{
    out = kFileName;
    return true;
}

void GEditModifierPreference::saveDefaults()
{
    if (damagedFile.exchange(false))
        setObjectFileAside(kFileName, kDamagedSuffix);
    if (!saveObjectToFile(kFileName, kRootName, *this, false))
        reportObjectFileNotSaved(kFileName);
}

void GEditModifierPreference::loadDefaults()
{
    damagedFile = false;
    if (loadObjectFromFile(kFileName, kRootName, *this))
        return;
    // Left as it is, a file that cannot be read would be written over by the next save.
    damagedFile = objectFileExists(kFileName);
}

bool GEditModifierPreference::storeAttributes(FAttributes& attributes)
{
    return (editPool ? *editPool : gEditModifierPool).storeAttributes(attributes);
}

bool GEditModifierPreference::restoreAttributes(FAttributes& attributes)
{
    if (!factoryPool)
        factoryPool = new GEditModifierPool(gEditModifierPool);
    (editPool ? *editPool : gEditModifierPool).restoreAttributes(attributes);
    if (view)
        view->update(editPool, kChanged);
    return true;
}
