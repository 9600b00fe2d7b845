/*
 * Builds the preset controls and carries their button presses to the preset list. Each button has
 * the view or dialog as its target and a tag, so presses arrive in update(), which picks the
 * action by tag and sets the button back to 0. The view acts at once on the value its option menu
 * holds. The dialog edits a working copy and touches the caller's list only on OK, either by
 * handing over the whole copy or, for a folder list, by replaying the renames and deletions.
 */
#include "framework/gui/controls/UPresetView.h"

#include <new>
#include <tuple>

#include "framework/core/FPreset.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetOptionMenu.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FPresetPool.h"

namespace upresetview {

constexpr int32_t kMargin = 0, kButtonHeight = 1, kDataFieldHeight = 3;
constexpr int32_t kGroupFrame = 3;
constexpr int32_t kTargetDataMode = 0;
constexpr uint64_t kListStyle = 0x80012;
constexpr int32_t kDialogWidth = 180, kDialogHeight = 250, kDialogStyle = 0x2000;

// Without a current scheme the metrics count as 0, so the layout shrinks to its fixed parts
// instead of failing.
int32_t metric(int32_t index)
{
    UScheme* scheme = UScheme::getCurrent();
    return scheme ? scheme->getMetric(index) : 0;
}

// A button pressed again must be heard again: its value goes back to 0 once acted on.
int32_t pressedTag(CmObject* sender)
{
    auto* value = cmCast<UValue>(sender);
    // A sender already at 0 gives -1, so a notification caused by the reset below would start no
    // second action.
    if (!value || value->getValue() == 0)
        return -1;
    const int32_t tag = value->getTag();
    value->setValue(0);
    return tag;
}

} // namespace upresetview

// ---- UPresetView ----

UPresetView::UPresetView(const UPoint& position, CmObject* target, const char* listName, bool compact)
    : UView(URect(position.x, position.y, position.x + getPreferredWidth(compact),
                  position.y + getPreferredHeight(compact)),
            FString())
{
    FPresetList* list = FPresetPool::getGlobal().getList(listName, FPresetList::kInPool);
    // May be null when memory runs out; build() then makes the menu without a value, and update()
    // finds nothing to act on.
    auto* value = new (std::nothrow) UPresetListValue(target, list, int16_t(upresetview::kTargetDataMode));
    build(value, compact);
    if (value)
        value->release(); // the option menu holds it
}

UPresetView::UPresetView(const UPoint& position, UPresetListValue* value, bool compact)
    : UView(URect(position.x, position.y, position.x + getPreferredWidth(compact),
                  position.y + getPreferredHeight(compact)),
            FString())
{
    build(value, compact);
}

int32_t UPresetView::getPreferredWidth(bool compact)
{
    using namespace upresetview;
    // Holds the row laid out in build(): 88 + 78 + 78 pixels with margins between. With a margin
    // of 6 the width is 272 and the last button ends at 262.
    return compact ? 4 * metric(kMargin) + 248 : 100;
}

int32_t UPresetView::getPreferredHeight(bool compact)
{
    using namespace upresetview;
    const int32_t m = metric(kMargin), bh = metric(kButtonHeight);
    return compact ? bh + m + 20 : 2 * bh + metric(kDataFieldHeight) + m + 34;
}

void UPresetView::build(UPresetListValue* value, bool compact)
{
    using namespace upresetview;
    const int32_t m = metric(kMargin), bh = metric(kButtonHeight), dh = metric(kDataFieldHeight);
    auto* group = new UFrame(URect(0, 0, getWidth(), getHeight()), kGroupFrame, FString(translateText("Presets")));
    group->setBrush(UBrush(UColor(0x000001)));
    addView(group);

    URect menuRect, storeRect, removeRect;
    if (compact) {
        menuRect = URect(m, 0, m + 88, bh);
        storeRect = URect(2 * m + 88, 0, 2 * m + 166, bh);
        removeRect = URect(3 * m + 166, 0, 3 * m + 244, bh);
    } else {
        URect inner = group->getClientRect();
        // The children are placed in the group's own coordinates, so the client rectangle is moved
        // to 0, 0 before the margin is taken off.
        inner.offset(-inner.left, -inner.top);
        inner.inset(m);
        // Stacked from the bottom up. With a margin of 5, buttons 20 high, a field 18 high and the
        // inner bottom at 120, Remove takes 100 to 120, Store 75 to 95 and the menu 52 to 70.
        removeRect = URect(inner.left, inner.bottom - bh, inner.right, inner.bottom);
        storeRect = removeRect;
        storeRect.offset(0, -(bh + m));
        menuRect = URect(inner.left, storeRect.top - dh - m, inner.right, storeRect.top - m);
    }
    optionMenu = new UPresetOptionMenu(menuRect, kMenuStyle, value);
    group->addView(optionMenu);

    UScheme* scheme = UScheme::getCurrent();
    auto addButton = [&](const URect& r, const char* title, int32_t tag) {
        // The scheme makes the buttons; without one, or when it returns none, the group shows only
        // the menu.
        UControl* button = scheme ? scheme->createControl(0, r, 0, nullptr, translateText(title)) : nullptr;
        if (!button)
            return;
        button->setTarget(this, tag);
        group->addView(button);
    };
    addButton(storeRect, "Store", kStoreTag);
    addButton(removeRect, "Remove", kRemoveTag);
}

UPresetListValue* UPresetView::getPresetValue() const
{
    // Asked of the menu each time and not kept, because the menu's value can change. A copied view
    // has no menu and gives null.
    return optionMenu ? cmCast<UPresetListValue>(optionMenu->getValue()) : nullptr;
}

void UPresetView::update(CmObject* sender, int32_t code)
{
    auto* button = cmCast<UValue>(sender);
    // The tag is read without resetting the sender, so a notification that belongs to the base
    // class passes on with its value untouched.
    const int32_t tag = button ? button->getTag() : -1;
    if (tag != kStoreTag && tag != kRemoveTag) {
        UView::update(sender, code);
        return;
    }
    UPresetListValue* value = getPresetValue();
    // pressedTag() stands first so that the button goes back to 0 even when there is no preset
    // value.
    if (upresetview::pressedTag(sender) < 0 || !value)
        return;
    value->addRef(); // a preset applied may rebind the menu
    if (tag == kStoreTag)
        value->storePreset(nullptr);
    else
        value->removePreset();
    value->release();
}

// ---- UOrganizePresetsDialog ----

UOrganizePresetsDialog::UOrganizePresetsDialog(FPresetList* organised, const char* title)
    : UModalDialog(URect(0, 0, upresetview::kDialogWidth, upresetview::kDialogHeight), upresetview::kDialogStyle,
                   title ? title : translateText("Organize Presets")),
      list(organised)
{
    // A folder list gets a new list holding names and modify rights only. At the start origin[i]
    // is i; for other lists origin stays empty.
    if (list && list->getStorageKind() == FPresetList::kFolder) {
        // A clone would share the folder: what it deleted would be gone on Cancel too.
        workingCopy = new (std::nothrow) FPresetList(list->getName().text());
        for (int32_t i = 0; workingCopy && i < list->getPresetCount(); ++i) {
            const char* name = list->getPresetName(i);
            workingCopy->addPreset(nullptr, name ? name : "", list->canModifyPreset(i), -1);
            origin.push_back(i);
        }
    } else if (list) {
        workingCopy = cmCast<FPresetList>(list->clone());
    }
    const int32_t m = UScheme::getDialogMetric("margin"), bh = UScheme::getDialogMetric("buttonheight"),
                  bw = UScheme::getDialogMetric("buttonwidth");
    const int32_t W = getWidth(), H = getHeight();
    // Leaves room for two rows of buttons. With a margin of 10 and buttons 20 high the list ends
    // at 170, Delete and Rename take 180 to 200, and the 50 pixels below are left for OK and
    // Cancel.
    names = new UStringList(URect(m, m, W - m, H - 4 * m - 2 * bh), upresetview::kListStyle, 0,
                            translateText("Presets"));
    // Adds one row per preset, in the same order, even for a preset without a name: the row number
    // serves as the working copy's index from here on.
    for (int32_t i = 0; workingCopy && i < workingCopy->getPresetCount(); ++i) {
        const char* name = workingCopy->getPresetName(i);
        names->addString(name ? name : "");
    }
    addView(names);

    const URect deleteRect(W - bw - m, H - 2 * bh - 3 * m, W - m, H - bh - 3 * m);
    URect renameRect = deleteRect;
    renameRect.offset(-(bw + m), 0);
    for (auto [r, title, tag] : {std::tuple{deleteRect, "Delete", kDeleteTag}, std::tuple{renameRect, "Rename", kRenameTag}}) {
        auto* button = new UTextButton(r, 0, nullptr, translateText(title));
        button->setTarget(this, tag);
        addView(button);
    }
    addButtons(kOkTag, kCancelTag);
}

UOrganizePresetsDialog::UOrganizePresetsDialog(const UOrganizePresetsDialog& other)
    : UModalDialog(other), list(other.list), origin(other.origin)
{
    if (other.workingCopy)
        workingCopy = cmCast<FPresetList>(other.workingCopy->clone());
}

UOrganizePresetsDialog::~UOrganizePresetsDialog()
{
    if (workingCopy)
        workingCopy->release();
}

void UOrganizePresetsDialog::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Foreign tags go to the base class before pressedTag() runs, as that would set their value to
    // 0.
    const int32_t tag = value ? value->getTag() : -1;
    if (tag != kOkTag && tag != kCancelTag && tag != kRenameTag && tag != kDeleteTag) {
        UModalDialog::update(sender, code);
        return;
    }
    if (upresetview::pressedTag(sender) < 0)
        return;
    switch (tag) {
    // The only branch that changes the caller's list. Cancel just closes, and the edits go with
    // the working copy in the destructor.
    case kOkTag:
        if (list && workingCopy && list->getStorageKind() == FPresetList::kFolder)
            applyToFolderList();
        else if (list && workingCopy)
            list->takeOver(*workingCopy);
        closeWindow();
        break;
    case kCancelTag: closeWindow(); break;
    case kRenameTag: renameSelected(); break;
    default: deleteSelected(); break;
    }
}

void UOrganizePresetsDialog::renameSelected()
{
    // A copied dialog has no list view, so renaming and deleting do nothing there.
    if (!names || !workingCopy)
        return;
    // With several rows selected, only the first is renamed.
    const int32_t row = names->getFirstSelectedRow();
    if (row < 0)
        return;
    FString name(names->getStringAt(row));
    if (!UPresetListValue::askName(nullptr, name))
        return;
    // The row follows only when the working copy accepts the new name, so the two can't drift
    // apart.
    if (workingCopy->renamePreset(row, name.text()))
        names->setStringAt(row, name.text());
}

void UOrganizePresetsDialog::deleteSelected()
{
    if (!names || !workingCopy)
        return;
    // From the last to the first, so that rows and presets keep the same positions.
    for (int32_t row = names->getStringCount() - 1; row >= 0; --row)
        if (names->isRowSelected(row) && workingCopy->removePreset(row)) {
            names->removeStringAt(row);
            // Keeps origin in step with the rows. From {0, 1, 2, 3}, deleting row 1 leaves {0, 2,
            // 3}, so row 1 now stands for the list's preset 2. For lists that aren't folders
            // origin is empty and the test skips this.
            if (size_t(row) < origin.size())
                origin.erase(origin.begin() + row);
        }
}

void UOrganizePresetsDialog::applyToFolderList()
{
    // Renames first, while the list's indexes still hold; then the deletions, from the last.
    std::vector<bool> kept(size_t(list->getPresetCount()), false);
    // Each surviving row marks its source as kept. With origin {0, 2, 3} and four presets, index 1
    // stays unmarked and is the only one removed below.
    for (size_t row = 0; row < origin.size(); ++row) {
        const int32_t index = origin[row];
        if (index < 0 || size_t(index) >= kept.size())
            continue;
        kept[size_t(index)] = true;
        const char* wanted = workingCopy->getPresetName(int32_t(row));
        const char* now = list->getPresetName(index);
        // Presets whose name is unchanged are left alone, so their files aren't renamed to the
        // same name.
        if (wanted && now && FString(wanted).compare(now) != 0)
            list->renamePreset(index, wanted);
    }
    // Going down, a removal shifts only the indexes already dealt with.
    for (int32_t index = int32_t(kept.size()) - 1; index >= 0; --index)
        if (!kept[size_t(index)])
            list->removePreset(index);
}
