/*
 * Runs the built-in key-command editor: a view that edits the keys of one selected command, and a
 * modal dialog that adds OK, Reset All, macro and search buttons around it. Selecting a category
 * refills the command list; selecting a command looks it up in the command manager and lists its
 * keys. Reports arrive in update(), which tells them apart by sender or value tag. Edits reach the
 * manager at once, together with the key its menu items show, and OK closes the dialog and saves.
 * The selected rows, the command pointer and changingCategory are shared state that the refill
 * methods keep in step.
 */
#include "framework/app/GCommandEditor.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GMacroCommandView.h"
#include "framework/app/KeyCommandImport.h"
#include "framework/app/UCommandSearchDialog.h"
#include "framework/app/UKeyCodeEdit.h"
#include "framework/app/UListKeyDialog.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"

namespace commandeditor {

constexpr int32_t kDialogWidth = 540, kDialogHeight = 330, kDialogStyle = 12289, kMaxSize = 10000;
constexpr int32_t kListStyle = 0x8380012, kKeyListStyle = 0x180012;
// Heights inside the key group before the window is resized: the key list ends at 120, the label
// takes 126 to 146, and the key input starts directly at 146.
constexpr int32_t kKeyListHeight = 120, kLabelTop = 126, kLabelBottom = 146;
// A limit in bytes, not characters, for the reassign question; fillIn() cuts longer text.
constexpr size_t kMaxQuestion = 255;

int32_t metric(const char* name) { return UScheme::getDialogMetric(name); }

// The format with each "%s" replaced by the next text, in one pass, so a
// text that holds "%s" itself stays as it is; cut to the limit at a character.
FString fillIn(const char* format, std::initializer_list<const char*> texts, size_t limit = 0)
{
    // A null text counts as empty, and a "%s" left over after the last text is copied as it
    // stands. A limit of 0 means no cut.
    std::string out;
    auto next = texts.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next != texts.end()) {
            out += *next ? *next : "";
            // This steps over the "%"; the loop's own increment then steps over the "s".
            ++next, ++p;
        } else {
            out += *p;
        }
    }
    if (limit && out.size() > limit) {
        size_t cut = limit;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With limit 255 and a two-byte
        // character at 254 and 255, the byte at 255 is a continuation, so the cut moves to 254 and
        // the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return FString(out.c_str());
}

// A scheme button fitted to its title, reporting to the target with the tag.
UControl* makeButton(const char* title, CmObject* target, int32_t tag, const URect& r = URect())
{
    UScheme* scheme = UScheme::getDialogOrCurrent();
    // Without a scheme, or when the scheme makes no control, the result is null; callers then
    // leave the button out of the layout.
    UControl* button = scheme ? scheme->createControl(0, r, 0, nullptr, translateText(title)) : nullptr;
    if (!button)
        return nullptr;
    button->setTarget(target, tag);
    return button;
}

// A button reports its press and its release: only the press acts.
bool takePress(UValue* value)
{
    if (!value || value->getValue() == 0)
        return false;
    // Setting the value back to 0 arms the button for its next press. A report that finds 0 here
    // returns false and triggers nothing.
    value->setValue(0);
    return true;
}

// Every binding of the command in the manager's order.
void keysOf(GCommandManager& manager, const GCommand& command, CmLinkedList& out)
{
    manager.findKeyCommands(command.getCategory().text(), command.getName().text(), out);
}

// What the command's menu items show: the first of its keys, or none.
UKeyCode firstKeyOf(GCommandManager& manager, const GCommand& command)
{
    // An empty UKeyCode stands for "no key", which is also what updateMenuKey() is given for a
    // command without bindings.
    CmLinkedList keys;
    keysOf(manager, command, keys);
    return keys.isEmpty() ? UKeyCode() : static_cast<GKeyCommand*>(keys.at(0))->getKey();
}

// Null and the empty string compare as equal, so absent list entries or message attributes can be
// passed in directly.
bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

int32_t indexOfText(UStringList& list, const char* text)
{
    for (int32_t i = 0; i < list.getStringCount(); ++i)
        if (sameText(list.getStringAt(i), text))
            return i;
    return -1;
}

} // namespace commandeditor

using namespace commandeditor;

// ---- GCommandEditorView ----

GCommandEditorView::GCommandEditorView() = default;

GCommandEditorView::GCommandEditorView(const URect& rect, GCommandManager* manager)
    : UView(rect, FString()), manager(manager)
{
    build();
}

// Takes over the manager and the category row. build() is not run and the pointers to the lists
// and the key input are not copied, so other methods test those pointers before use.
GCommandEditorView::GCommandEditorView(const GCommandEditorView& other)
    : UView(other), manager(other.manager), categoryRow(other.categoryRow)
{
}

// The lists' values and the key input report to this view. Those ties are cut before the base
// class is torn down, so that a late change in a child cannot call update() on a view that is
// already partly destroyed.
GCommandEditorView::~GCommandEditorView()
{
    if (keyInput)
        keyInput->removeDependent(this);
    for (UStringList* list : {static_cast<UStringList*>(categoryList), static_cast<UStringList*>(commandList), keyList})
        if (list && list->getValue())
            list->getValue()->setTarget(nullptr, 0, false);
}

void GCommandEditorView::build()
{
    const int32_t m = metric("margin"), l = metric("buttonheight"), o = metric("buttonwidth");
    const int32_t fieldHeight = metric("datafieldheight");
    // The columns follow from W and the margin m. With W 500 and m 10, w is 480: categories take 0
    // to 130, commands 140 to 300, and the key group starts at 20 + 320 - 30 = 310 and runs to
    // 500.
    const int32_t W = getWidth(), H = getHeight(), w = W - 2 * m;
    const int32_t categoryWidth = w / 3 - 30;

    categoryList = new UStringListWithTranslation(URect(0, 0, categoryWidth, H), kListStyle,
                                                  translateText("Categories"));
    categoryList->setAttachment(kAttachLeft | kAttachTop | kAttachBottom);
    categoryList->getValue()->setTarget(this, kCategoryListTag, false);
    addView(categoryList);
    const int32_t commandLeft = categoryWidth + m;
    commandList = new UStringListWithTranslation(URect(commandLeft, 0, commandLeft + w / 3, H), kListStyle,
                                                 translateText("Commands"));
    commandList->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    commandList->getValue()->setTarget(this, kCommandListTag, false);
    addView(commandList);
    auto* separator = new USeparatorView(categoryList, commandList, 0, nullptr);
    separator->setFirstPaneExtent(w / 6);
    separator->setSecondPaneExtent(categoryWidth / 2);
    addView(separator);

    const int32_t groupLeft = 2 * m + 2 * w / 3 - 30;
    auto* group = new UView(URect(groupLeft, 0, W, H), FString("Keyboard"));
    group->setAttachment(kAttachTop | kAttachRight | kAttachBottom);
    addView(group);
    const int32_t gw = group->getWidth();
    keyList = new UStringList(URect(0, 0, gw, kKeyListHeight), kKeyListStyle, 0, translateText("Keys"));
    keyList->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    keyList->getValue()->setTarget(this, kKeyListTag, false);
    group->addView(keyList);
    auto* label = new ULabel(URect(0, kLabelTop, gw, kLabelBottom), FString(translateText("Type new Key Command")), 0, 0);
    label->setAttachment(kAttachBottom);
    group->addView(label);
    keyInput = new UKeyCodeEdit(URect(0, kLabelBottom, gw, kLabelBottom + fieldHeight), 1);
    keyInput->setAttachment(kAttachRight | kAttachBottom);
    keyInput->addDependent(this);
    group->addView(keyInput);
    const int32_t conflictTop = kLabelBottom + fieldHeight;
    conflictLabel = new UTextDisplay(URect(0, conflictTop, gw, conflictTop + fieldHeight), 3, nullptr, FString(), -1);
    conflictLabel->setAttachment(kAttachRight | kAttachBottom);
    group->addView(conflictLabel);

    // Stacked upwards from the bottom: the first of each column lowest.
    struct Button
    {
        const char* title;
        int32_t tag;
        bool right;
    };
    const Button buttons[] = {{"Reset", kResetTag, true},   {"Remove", kRemoveTag, true}, {"Assign", kAssignTag, true},
                              {"Export", kExportTag, false}, {"Import", kImportTag, false}, {"Show List", kShowListTag, false}};
    UControl* made[6] = {};
    int32_t widest = o;
    // Two passes are needed: the buttons share one width, and the widest translated title is known
    // only after all of them have been fitted. The standard button width is the lower bound.
    for (int32_t i = 0; i < 6; ++i) {
        made[i] = makeButton(buttons[i].title, this, buttons[i].tag);
        if (!made[i])
            continue;
        made[i]->autoSize(1, 0);
        widest = std::max(widest, made[i]->getWidth());
    }
    const bool wide = widest > o;
    for (int32_t i = 0; i < 6; ++i) {
        if (!made[i])
            continue;
        // Rows count upwards from the bottom edge. With H 300, button height 20 and margin 10, the
        // bottoms are 300, 270 and 240, so Reset sits below Remove and Remove below Assign; the
        // left column repeats this with Export, Import and Show List.
        const int32_t step = i % 3;
        const int32_t bottom = H - step * (l + m);
        int32_t left = buttons[i].right ? gw - o : 0;
        if (wide)
            left = buttons[i].right ? m + widest : 0;
        const int32_t width = wide ? widest : o;
        made[i]->setSize(URect(left, bottom - l, left + width, bottom), false);
        made[i]->setAttachment((buttons[i].right ? kAttachRight : kAttachLeft) | kAttachBottom);
        group->addView(made[i]);
    }
    // Titles wider than the standard button push the right column to widest + m, possibly beyond
    // the group. The group is fitted to its buttons, put back at its old left edge, and the key
    // list, input and conflict text are widened to match before the whole view is fitted.
    if (wide) {
        const URect before = group->getSize();
        group->autoSize(0, 0);
        URect r = group->getSize();
        r.offset(before.left - r.left, 0);
        group->setSize(r, false);
        const int32_t width = group->getWidth();
        for (UView* v : {static_cast<UView*>(keyList), static_cast<UView*>(keyInput), static_cast<UView*>(conflictLabel)}) {
            URect s = v->getSize();
            s.right = s.left + width;
            v->setSize(s, false);
        }
        autoSize(0, 0);
    }

    fillCategories();
    refillCommands();
}

const char* GCommandEditorView::getSelectedCategoryName() const
{
    // Passing false yields the stored name rather than the translated text on display; manager
    // lookups need the name.
    return categoryList ? categoryList->getStringAt(categoryRow, false) : nullptr;
}

void GCommandEditorView::keyText(const UKeyCode& key, FString& out)
{
    // Works on a copy, so the key itself keeps its lower-case character: 'a' (97) is shown as 'A'
    // (65). Rows of the key list are written in this form and parsed back with fromString() when a
    // key is removed.
    UKeyCode shown = key;
    if (shown.character >= 'a' && shown.character <= 'z')
        shown.character = uint8_t(shown.character - 32);
    shown.toString(out, true);
}

void GCommandEditorView::fillCategories()
{
    if (!categoryList || !manager)
        return;
    categoryList->removeAllStrings();
    for (int32_t c = 0; c < manager->getCategoryCount(); ++c)
        categoryList->addString(manager->getCategoryAt(c)->getName().text(), true, nullptr);
}

void GCommandEditorView::refillCommands()
{
    const char* name = getSelectedCategoryName();
    GCommandCategory* category = manager && name ? manager->findCategory(name) : nullptr;
    if (!category || !commandList)
        return;
    // The earlier state is restored rather than set to false, because categorySelected() calls
    // this with the flag already raised and still needs it for the selection that follows.
    const bool guarded = changingCategory;
    changingCategory = true; // emptying the list moves its selection
    commandList->removeAllStrings();
    // Disabled commands are left out, so a row number is not an index into the category's
    // commands. The name is stored with the row, next to the title that is shown, and refillKeys()
    // looks the command up by that name.
    for (GCommand* each : category->getCommands())
        if (each->isEnabled())
            commandList->addString(each->getTitle().text(), false, each->getName().text());
    changingCategory = guarded;
}

void GCommandEditorView::clearKeyDisplay()
{
    if (keyInput)
        keyInput->setText("");
    if (conflictLabel)
        conflictLabel->setText("");
}

void GCommandEditorView::refillKeys()
{
    const char* categoryName = getSelectedCategoryName();
    const char* commandName = commandList ? commandList->getStringAt(commandRow, false) : nullptr;
    // The pointer is resolved anew from the two selected rows, so categoryRow, commandRow and the
    // command list must already agree. It becomes null when either name is absent or the manager
    // does not know the command, and the key list then stays empty.
    command = manager && categoryName && commandName ? manager->findCommand(categoryName, commandName) : nullptr;
    if (!keyList)
        return;
    keyList->removeAllStrings();
    clearKeyDisplay();
    keyRow = -1;
    if (!command)
        return;
    CmLinkedList keys;
    keysOf(*manager, *command, keys);
    for (int32_t i = 0; i < keys.count(); ++i) {
        FString text;
        keyText(static_cast<GKeyCommand*>(keys.at(i))->getKey(), text);
        keyList->addString(text.text());
    }
}

void GCommandEditorView::managerChanged()
{
    // After a change of the manager the old command pointer and rows may no longer apply, so they
    // are dropped before the lists are filled. With commandRow at -1, Assign, Remove and Reset do
    // nothing until a command is chosen.
    categoryRow = 0;
    commandRow = -1;
    keyRow = -1;
    command = nullptr;
    fillCategories();
    refillCommands();
    if (keyList)
        keyList->removeAllStrings();
    clearKeyDisplay();
}

void GCommandEditorView::categorySelected()
{
    const int32_t row = categoryList->getSelectedIndex();
    if (row < 0)
        return;
    // While the flag is up, update() ignores reports from the category and command lists. Emptying
    // the command list and selecting its first row therefore cause no refills of their own, and
    // refillKeys() runs once, after both rows are set.
    changingCategory = true;
    categoryRow = row;
    refillCommands();
    commandRow = 0;
    commandList->setSelectedIndex(0);
    refillKeys();
    changingCategory = false;
}

void GCommandEditorView::showConflict()
{
    if (!conflictLabel)
        return;
    FString text;
    UKeyCode key;
    // Looks for the holder of the key now in the input, which may be the selected command itself.
    // An empty input, text that does not parse and an unbound key all clear the label.
    GKeyCommand* bound = inputKey(text, key) && manager ? manager->findKeyCommandByKey(key) : nullptr;
    if (!bound) {
        conflictLabel->setText("");
        return;
    }
    FString shown(translateText(bound->getCategory().text()));
    shown.append(" - ");
    shown.append(translateText(bound->getName().text()));
    conflictLabel->setText(shown.text());
}

bool GCommandEditorView::inputKey(FString& text, UKeyCode& key) const
{
    if (!keyInput)
        return false;
    // The text is filled in even when the result is false; the key is usable only when the result
    // is true.
    keyInput->getDisplayText(text);
    return !text.isEmpty() && key.fromString(text.text(), true);
}

void GCommandEditorView::takeKeyAway(const UKeyCode& key)
{
    GKeyCommand* bound = manager->findKeyCommandByKey(key);
    if (!bound)
        return;
    // The holder is looked up before the removal, because the binding that carries its names must
    // not be read once the manager has removed it. Afterwards its menu items get its first
    // remaining key, or none.
    GCommand* holder = manager->findCommand(bound->getCategory().text(), bound->getName().text());
    manager->removeKeyCommandByKey(key);
    if (holder)
        manager->updateMenuKey(holder, firstKeyOf(*manager, *holder));
}

bool GCommandEditorView::mayTakeKey(const UKeyCode& key, const char* text) const
{
    GKeyCommand* bound = manager->findKeyCommandByKey(key);
    // No question is asked for an unbound key, nor for a binding whose command the manager cannot
    // find, since nobody would lose a key by it.
    if (!bound || !manager->findCommand(bound->getCategory().text(), bound->getName().text()))
        return true;
    const FString question =
        fillIn(translateText("\"%s\" is already used as key command by \"%s->%s\".\nDo you want to reassign this "
                             "existing key command?"),
               {text, translateText(bound->getCategory().text()), translateText(bound->getName().text())},
               kMaxQuestion);
    // The result 1 stands for the first button, Assign; any other answer leaves the binding alone.
    return showQuestionAlert(question.text(), translateText("Assign"), translateText("Cancel")) == 1;
}

void GCommandEditorView::assign()
{
    FString text;
    UKeyCode key;
    if (!command || !keyList || !inputKey(text, key))
        return;
    // A row with the same text means the command already has this key. With keys A, B and C,
    // assigning A again removes its row and binding, and the steps below append it, giving B, C,
    // A. Otherwise a key bound elsewhere is taken only after mayTakeKey() agrees.
    const int32_t row = indexOfText(*keyList, text.text());
    if (row >= 0) {
        // The command's own key goes to the end of its keys.
        if (manager->removeKeyCommandByKey(key))
            keyList->removeStringAt(row);
    } else if (manager->findKeyCommandByKey(key)) {
        if (!mayTakeKey(key, text.text()))
            return;
        takeKeyAway(key);
    }
    keyList->addString(text.text());
    manager->addKeyCommand(command->getCategory().text(), command->getName().text(), key);
    // The menu items show the key added last, which is also the bottom row of the list.
    manager->updateMenuKey(command, key);
    showConflict();
}

void GCommandEditorView::remove()
{
    // The row can be outdated after earlier edits, so it is checked against the current count
    // before it is used.
    if (!keyList || keyRow < 0 || keyRow >= keyList->getStringCount())
        return;
    // A copy, since the text is still needed for the question and for parsing, independently of
    // the list row.
    const FString text(keyList->getStringAt(keyRow));
    const FString question = fillIn(translateText("Do you want to remove this key command\n\"%s\" ?"), {text.text()});
    if (showQuestionAlert(question.text(), translateText("Remove"), translateText("Cancel")) != 1)
        return;
    UKeyCode key;
    if (key.fromString(text.text(), true) && manager->removeKeyCommandByKey(key)) {
        // Must be determined before the row goes, as the count changes with it. With three rows
        // and row 2 removed, two remain and row 1 supplies the new menu key; when no row remains,
        // the empty key clears the menu display. Removing a row further up leaves the menu key as
        // it is.
        const bool wasLast = keyRow == keyList->getStringCount() - 1;
        keyList->removeStringAt(keyRow);
        if (wasLast && command) {
            UKeyCode shown;
            const int32_t count = keyList->getStringCount();
            if (count > 0)
                shown.fromString(keyList->getStringAt(count - 1), true);
            manager->updateMenuKey(command, shown);
        }
    }
    clearKeyDisplay();
    // If the list is now empty, row 0 fails the range check at the top of this method, so another
    // press does nothing.
    keyRow = 0;
}

void GCommandEditorView::reset()
{
    if (!command || !keyList)
        return;
    const FString question = fillIn(translateText("Do you want to reset this key command\n\"%s->%s\" ?"),
                                    {translateText(command->getCategory().text()), translateText(command->getName().text())});
    if (showQuestionAlert(question.text(), translateText("Reset"), translateText("Cancel")) != 1)
        return;
    // The present keys are released first, so that a default key the command still holds does not
    // raise a question about taking it from itself.
    for (int32_t i = 0; i < keyList->getStringCount(); ++i) {
        UKeyCode key;
        if (key.fromString(keyList->getStringAt(i), true))
            manager->removeKeyCommandByKey(key);
    }
    keyList->removeAllStrings();
    if (keyInput)
        keyInput->setText("");
    keyRow = -1;
    // Tracks the last default that was really bound. A default refused in mayTakeKey() stays with
    // its present command and is skipped, so the menu may end up with an earlier default, or with
    // no key if none was bound.
    UKeyCode last;
    for (int32_t i = 0; i < command->getDefaultKeyCount(); ++i) {
        const UKeyCode key = command->getDefaultKeyAt(i);
        FString text;
        keyText(key, text);
        if (manager->findKeyCommandByKey(key)) {
            if (!mayTakeKey(key, text.text()))
                continue;
            takeKeyAway(key);
        }
        keyList->addString(text.text());
        manager->addKeyCommand(command->getCategory().text(), command->getName().text(), key);
        last = key;
    }
    manager->updateMenuKey(command, last);
}

void GCommandEditorView::resetAllKeyCommands()
{
    if (!manager)
        return;
    // All bindings go before the first default is added, so no default meets an older user binding
    // and no reassign question is needed.
    manager->removeAllKeyCommands();
    for (int32_t c = 0; c < manager->getCategoryCount(); ++c) {
        GCommandCategory* category = manager->getCategoryAt(c);
        for (GCommand* each : category->getCommands()) {
            UKeyCode last;
            for (int32_t i = 0; i < each->getDefaultKeyCount(); ++i) {
                const UKeyCode key = each->getDefaultKeyAt(i);
                // A default with no character, code or modifiers is an empty key and must not
                // become a binding.
                if (!key.character && !key.code && !key.modifiers)
                    continue;
                manager->addKeyCommand(category->getName().text(), each->getName().text(), key);
                last = key;
            }
            // Runs for commands without defaults too: the empty key then clears what their menu
            // items showed before.
            manager->updateMenuKey(each, last);
        }
    }
    // The list still shows the old keys of the selected command; this resolves the command again
    // and lists the new ones.
    refillKeys();
}

void GCommandEditorView::forgetCommand(const GCommand* going)
{
    // Compares addresses without reading the command that is going away. For any other command the
    // selection stays; for the selected one the pointer is dropped and commandRow becomes -1,
    // which disables the key buttons.
    if (!going || going != command)
        return;
    command = nullptr;
    commandRow = -1;
    keyRow = -1;
    if (keyList)
        keyList->removeAllStrings();
    clearKeyDisplay();
}

void GCommandEditorView::selectCommand(const char* categoryText, const char* titleText)
{
    if (!categoryList || !commandList)
        return;
    // Each selection runs the list's own update, also when the row was selected already.
    auto choose = [this](UStringListWithTranslation* list, const char* text) {
        for (int32_t i = 0; i < list->getStringCount(); ++i)
            if (sameText(list->getStringAt(i, true), text)) {
                if (list->getSelectedIndex() == i)
                    update(list->getValue(), kChanged);
                else
                    list->setSelectedIndex(i);
                list->makeCellVisible(0, i);
                return;
            }
    };
    // The category must come first, because choosing it refills the command list that the second
    // search runs through. Both texts are compared with what the lists display, not with stored
    // names, and the first match wins; a text that matches no row leaves that list's selection
    // unchanged.
    choose(categoryList, categoryText);
    choose(commandList, titleText);
}

int32_t GCommandEditorView::notify(FMessage& message)
{
    if (message.isNamed("SelectCommand")) {
        selectCommand(message.getStringAttribute("Category"), message.getStringAttribute("Title"));
        // The message counts as handled even when no row matched its texts.
        return 1;
    }
    return UView::notify(message);
}

void GCommandEditorView::update(CmObject* sender, int32_t code)
{
    if (!sender)
        return;
    if (sender == manager) {
        managerChanged();
        return;
    }
    if (sender == keyInput) {
        showConflict();
        return;
    }
    if (cmCast<GCommandCategory>(sender)) {
        refillCommands();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UView::update(sender, code);
        return;
    }
    // List reports are dealt with before takePress(), which would write 0 into their values. The
    // two selection lists are ignored while changingCategory is set; the key list copies the
    // chosen key into the input, where Assign would pick it up.
    switch (value->getTag()) {
    case kCommandListTag:
        if (!changingCategory) {
            commandRow = commandList->getSelectedIndex();
            refillKeys();
        }
        return;
    case kCategoryListTag:
        if (!changingCategory)
            categorySelected();
        return;
    case kKeyListTag:
        keyRow = keyList->getSelectedIndex();
        if (keyRow >= 0 && keyInput) {
            keyInput->setText(keyList->getStringAt(keyRow));
            showConflict();
        }
        return;
    default:
        break;
    }
    if (!takePress(value))
        return;
    switch (value->getTag()) {
    case kAssignTag:
        if (commandRow >= 0)
            assign();
        break;
    case kRemoveTag:
        if (commandRow >= 0)
            remove();
        break;
    case kResetTag:
        if (commandRow >= 0)
            reset();
        break;
    case kImportTag:
        // An import can alter keys throughout the manager, so the lists are rebuilt and the
        // selection is reset; a false result leaves the view as it was.
        if (importKeyCommands(manager))
            managerChanged();
        break;
    case kExportTag:
        exportKeyCommands(manager);
        break;
    case kShowListTag:
        showKeyCommandList(manager);
        break;
    default:
        break;
    }
}

// ---- GCommandEditor ----

GCommandEditor::GCommandEditor(GCommandManager* manager)
    : UModalDialog(URect(0, 0, kDialogWidth, kDialogHeight), kDialogStyle, translateText("Key Commands"))
{
    const int32_t m = metric("margin"), l = metric("buttonheight");
    const int32_t W = getWidth(), H = getHeight();
    // The frame leaves room for one button row with a margin above and below. With H 330, margin
    // 10 and button height 20 it ends at 290, and the buttons take 300 to 320.
    contentFrame = new UFrame(URect(m, m, W - m, H - 2 * m - l), UFrame::kDialogFrame, FString());
    contentFrame->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    addView(contentFrame);
    contentView = new GCommandEditorView(URect(0, 0, contentFrame->getWidth(), contentFrame->getHeight()), manager);
    contentView->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    contentFrame->addView(contentView);
    const GCommand& last = GCommand::getLastCommand();
    // selectCommand() compares displayed texts: categories are listed translated, so the name is
    // translated here, while command titles are listed as they are.
    contentView->selectCommand(translateText(last.getCategory().text()), last.getTitle().text());

    struct Button
    {
        const char* title;
        int32_t tag;
    };
    // Buttons are placed from right to left. With a right edge of 530, margin 10 and an OK button
    // 80 wide, OK takes 450 to 530 and the next button ends at 440. A button that could not be
    // made takes no space.
    int32_t right = W - m;
    const int32_t top = contentFrame->getSize().bottom + m;
    for (const Button& b : {Button{"OK", kOkTag}, Button{"Reset All", kResetAllTag}, Button{"Show Macros", kShowMacrosTag},
                            Button{"Search", kSearchTag}}) {
        UControl* button = makeButton(b.title, this, b.tag);
        if (!button)
            continue;
        button->autoSize(1, 0);
        const int32_t width = button->getWidth();
        button->setSize(URect(right - width, top, right, top + l), false);
        button->setAttachment(kAttachRight | kAttachBottom);
        addView(button);
        if (b.tag == kOkTag)
            setFocusControl(button);
        right -= width + m;
    }
    addHelpButton("keycommands");
    // The rectangle carries limits, not a position: left and top are the smallest width and
    // height, right and bottom the largest. showMacros() raises and lowers the top value.
    setSizeLimits(URect(kDialogWidth, kDialogHeight, kMaxSize, kMaxSize));
    moveOnScreen();
}

GCommandEditor::GCommandEditor(const GCommandEditor& other) : UModalDialog(other) {}

GCommandEditor::~GCommandEditor()
{
    // A hidden frame has no parent, and the reference kept by showMacros() is then this dialog's
    // to give up. closeWindow() hides the panel, so this is the usual state here.
    if (macroFrame) {
        if (!macroFrame->getParent())
            macroFrame->release();
        macroFrame = nullptr;
    }
}

UFrame* GCommandEditor::getMacroFrame() const { return areMacrosShown() ? macroFrame : nullptr; }

// The frame object outlives hiding, so having a parent, not existing, is what marks it as shown.
bool GCommandEditor::areMacrosShown() const { return macroFrame && macroFrame->getParent(); }

void GCommandEditor::setButtonTitle(int32_t tag, const char* title)
{
    if (UControl* button = findControlByTag(this, tag))
        button->setName(FString(translateText(title)));
}

void GCommandEditor::showMacros(bool state)
{
    // Asking for the present state does nothing, so closeWindow() can hide the panel without
    // checking first.
    if (state == areMacrosShown() || !contentFrame)
        return;
    const int32_t m = metric("margin");
    // Made on first use and kept afterwards, so showing it again brings back the same panel.
    if (state && !macroFrame) {
        macroFrame = new UFrame(URect(0, 0, contentFrame->getSize().getWidth(), 0), UFrame::kDialogFrame, FString());
        const int32_t inner = macroFrame->getWidth();
        auto* panel = new GMacroCommandView(URect(m, m, inner - m, m), contentView);
        // Fitting the frame around the panel must not stretch the panel with it.
        const uint32_t attachment = panel->getAttachment();
        panel->setAttachment(0);
        macroFrame->addView(panel);
        macroFrame->autoSize(-1, m);
        panel->setAttachment(attachment);
    }
    // The content keeps its size while the window changes for the panel.
    contentFrame->setAttachment(0);
    URect limits;
    getSizeLimits(limits);
    if (state) {
        // Remembered so that hiding takes off exactly what showing added. A frame 100 high with
        // margin 10 gives 110: a window height of 330 becomes 440, and the minimum height rises by
        // the same 110.
        macroExtent = macroFrame->getSize().getHeight() + m;
        // The window first: a higher minimum would grow it on its own.
        setWindowSize(UPoint(getWidth(), getHeight() + macroExtent));
        limits.top += macroExtent;
        setSizeLimits(limits);
        const URect content = contentFrame->getSize();
        // Fills the gap opened between the content and the button row. With the content ending at
        // 290 and an extent of 110, the frame takes 300 to 400, while the bottom-attached buttons
        // move from 300 down to 410. The width follows the content's present width, which may have
        // changed while the panel was hidden.
        URect r(content.left, content.bottom + m, content.right, content.bottom + macroExtent);
        macroFrame->setSize(r, false);
        macroFrame->setAttachment(kAttachLeft | kAttachRight | kAttachBottom);
        addView(macroFrame);
        macroFrame->addReference(); // kept while hidden
        setButtonTitle(kShowMacrosTag, "Hide Macros");
    } else {
        removeView(macroFrame);
        macroFrame->release(); // the reference the window held; ours stays
        // The minimum is lowered before the window shrinks, the reverse of showing; otherwise the
        // higher minimum would stand in the way of the smaller size.
        limits.top -= macroExtent;
        setSizeLimits(limits);
        setWindowSize(UPoint(getWidth(), getHeight() - macroExtent));
        setButtonTitle(kShowMacrosTag, "Show Macros");
    }
    contentFrame->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    invalidate();
}

void GCommandEditor::selectSearchResult(const char* categoryText, const char* titleText)
{
    FMessage message("SelectCommand");
    message.setStringAttribute("Category", categoryText);
    message.setStringAttribute("Title", titleText);
    if (contentView)
        contentView->notify(message);
}

void GCommandEditor::search()
{
    auto* dialog = new UCommandSearchDialog;
    dialog->runModal();
    FString category, title;
    // The result is read while the dialog object is still held, after its modal run has ended.
    // Without a chosen result the editor's selection stays as it was.
    if (dialog->getSelectedResult(category, title))
        selectSearchResult(category.text(), title.text());
    dialog->release();
}

void GCommandEditor::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // Senders that are not values go to the base class; a value reporting 0, such as a button's
    // release, is dropped here.
    if (!value || !takePress(value)) {
        if (!value)
            UModalDialog::update(sender, code);
        return;
    }
    switch (value->getTag()) {
    case kOkTag:
        // The edits are already in the manager, so OK has nothing to apply and just closes and
        // saves. Closing the window another way does not undo them.
        closeWindow();
        GCommandManager::getGlobal()->saveKeyCommandsNow();
        break;
    case kResetAllTag:
        if (showQuestionAlert(translateText("Do you want to reset all key commands?"), translateText("Reset All"),
                              translateText("Cancel")) == 1 &&
            contentView)
            contentView->resetAllKeyCommands();
        break;
    case kShowMacrosTag:
        showMacros(!areMacrosShown());
        break;
    case kSearchTag:
        search();
        break;
    default:
        break;
    }
}

bool GCommandEditor::closeWindow()
{
    // Copied while the view and its command are still at hand; the constructor uses this record to
    // open the next editor on the same command.
    if (contentView && contentView->getSelectedCommand())
        GCommand::getLastCommand().assign(*contentView->getSelectedCommand());
    // Takes the frame out of the window before it closes, leaving the one reference that the
    // destructor releases, and returns the window to its height without the panel.
    showMacros(false);
    return UModalDialog::closeWindow();
}

void runBuiltInKeyCommandEditor(GCommandManager* manager)
{
    if (!manager)
        return;
    auto* editor = new GCommandEditor(manager);
    editor->runModal();
    // The dialog is held through the whole modal run, so update() can finish its work after
    // closeWindow(); it is given up only here.
    editor->release();
}
