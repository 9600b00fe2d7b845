/*
 * Runs the skinnable key command editor: it builds the dialog's special views on request, listens
 * to them and to its own tagged values, and turns each press into a change in the command manager.
 * Control arrives through createView and viewsCreated while the dialog is built, then through
 * notify for window events and update for everything the user does. The command selected in the
 * tree is the shared context that the key list, assignment, reset and macro actions work on. Key
 * changes go straight into the manager, and the modified flag makes the destructor refresh the
 * menus.
 */
#include "framework/app/GCommandEditController.h"

#include <new>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandInformer.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GCommandEditor.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/GMacroCommandInformer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/app/KeyCommandImport.h"
#include "framework/app/KeyCommandSets.h"
#include "framework/app/KeyCommandsFile.h"
#include "framework/app/UKeyCodeEdit.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmRegularExpression.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UCommonDialog.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UPresetController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FPresetPool.h"

namespace {

constexpr uint32_t kEditorListStyle = 0x180012;
constexpr int32_t kTreeScrollStyle = 19;
constexpr int32_t kTreeBarWidth = 16;
// The command tree shows its columns' lines while the "Store" column is there.
constexpr uint32_t kFilterViewerOptions = GTreeViewerBase::kColumnLines | GTreeViewerBase::kRowLines;
// The macro controls sit below the views that grow into their place.
constexpr int32_t kMacroControlsLayout = UView::kLayoutVertical;
constexpr const char* kPresetListName = "KeyCommands";

// Pairs a tag, which update switches on, with the name under which getParameter finds the value.
// Both constructors and the destructor walk the same tables, so a new value needs a row here to be
// created, targeted and detached.
struct ValueName
{
    int32_t tag;
    const char* name;
};

// In the order the values are made.
constexpr ValueName kPlainValues[] = {
    {GCommandEditController::kOk, "ok"},
    {GCommandEditController::kResetAll, "resetAll"},
    {GCommandEditController::kResetCurrent, "resetCurrent"},
    {GCommandEditController::kShowMacros, "showMacros"},
    {GCommandEditController::kNewMacro, "newMacro"},
    {GCommandEditController::kDeleteMacro, "deleteMacro"},
    {GCommandEditController::kAddToMacro, "addToMacro"},
    {GCommandEditController::kExpandAll, "expandAll"},
    {GCommandEditController::kCollapseAll, "collapseAll"},
    {GCommandEditController::kRemoveKeyCommand, "removeKeyCommand"},
    {GCommandEditController::kAssignKeyCommand, "assignKeyCommand"},
    {GCommandEditController::kFindCommandFromKey, "findCommandFromKey"},
    {GCommandEditController::kSearch, "search"},
    {GCommandEditController::kStorageFilter, "storageFilter"},
    {GCommandEditController::kImportKeyFile, "importKeyFile"},
    {GCommandEditController::kStoreAlternateSet, "storeAlternateSet"},
    {GCommandEditController::kDeleteAlternateSet, "deleteAlternateSet"},
    {GCommandEditController::kLoadAlternateSet, "loadAlternateSet"},
};
// Kept apart from the plain values because these hold text and are made through addStringValue.
constexpr ValueName kTextValues[] = {
    {GCommandEditController::kSearchText, "searchText"},
    {GCommandEditController::kAssignedCommand, "assignedCommand"},
};

// Falls back from the current scheme to the default one, and to 0 when there is neither. The macro
// controls are taken out and put back with this same margin.
int32_t schemeMargin()
{
    UScheme* scheme = UScheme::getCurrent();
    if (!scheme)
        scheme = UScheme::getDefault();
    return scheme ? scheme->getMetric(0) : 0;
}

// Exact comparison in which a null second argument counts as an empty string, so it equals an
// empty name.
bool sameText(const FString& a, const char* b)
{
    return a.compare(b ? b : "", kCompareExact) == 0;
}

// Copies the value's text into a std::string, which search can then edit. A missing value or null
// text gives an empty string.
std::string textOf(UValue* value)
{
    FString text;
    if (value)
        value->toString(text);
    return text.text() ? text.text() : "";
}

// Draws through the window's offscreen while the body changes many views at once.
template <class Body>
void drawingOffscreen(UWindow* window, Body body)
{
    // The earlier state is remembered and put back instead of simply switching off, so a call made
    // while offscreen drawing is already on leaves it on. Without a window the body still runs,
    // just with no drawing care.
    const bool held = window && window->isOffscreenDrawn();
    if (window)
        window->setOffscreenDrawn(true);
    body();
    if (window) {
        window->setOffscreenDrawn(held);
        window->redraw(true);
    }
}

} // namespace

// ---- Construction ----

GCommandEditController::GCommandEditController(GCommandManager* manager, const char* dialogName)
    : UDialogController(dialogName), manager(manager)
{
    // Every value gets this controller as its target, which is how a press in the skin ends up in
    // update with the tag from the table.
    for (const ValueName& v : kPlainValues)
        values.addValue(this, v.tag, v.name);
    for (const ValueName& v : kTextValues)
        values.addStringValue(this, v.tag, v.name);
}

// The copy shares the manager but makes its own set of values aimed at itself. Views, informers
// and the preset controller are not taken over from the other object, since they belong to that
// one's dialog.
GCommandEditController::GCommandEditController(const GCommandEditController& other)
    : UDialogController(other), IPresetListOwner(), manager(other.manager)
{
    for (const ValueName& v : kPlainValues)
        values.addValue(this, v.tag, v.name);
    for (const ValueName& v : kTextValues)
        values.addStringValue(this, v.tag, v.name);
}

// Values are detached first, so one that is still held elsewhere cannot report to a controller
// that no longer exists. Menus are rebuilt once here instead of after each key change, and only if
// something was modified. Macro controls are released last, which matters if they were hidden and
// so had no parent to own them.
GCommandEditController::~GCommandEditController()
{
    for (const ValueName& v : kPlainValues)
        if (UValue* value = values.getValueByTag(v.tag))
            value->setTarget(nullptr, 0, false);
    for (const ValueName& v : kTextValues)
        if (UValue* value = values.getValueByTag(v.tag))
            value->setTarget(nullptr, 0, false);
    if (modified && manager) {
        manager->updateMenuKeys();
        manager->refreshMacroMenus();
    }
    if (presetController)
        presetController->release();
    releaseMacroControls();
}

// The record of the last command fired, which "Key Commands" itself leaves
// alone: the editors open on the command used last or selected last.
GCommand& GCommandEditController::lastCommandRecord() { return GCommand::getLastCommand(); }

// Returns false when the editor cannot be shown from a skin: no manager, no current wizard or
// description, or no template of that name. The caller uses that to fall back. True means that the
// dialog was run, not that the user changed anything. The creating reference is given up once
// runDialog returns.
bool GCommandEditController::openSkinEditor(GCommandManager* manager)
{
    UIWizard* wizard = UIWizard::getCurrent();
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    if (!manager || !description || !description->findTemplate(kTemplateName))
        return false;
    auto* editor = new (std::nothrow) GCommandEditController(manager, kTemplateName);
    if (!editor)
        return false;
    editor->runDialog(kDialogStyle, translateText("Key Commands"));
    editor->release();
    return true;
}

// Tries the skin's editor first and uses the built-in one when that reports false. The result is
// true on both paths.
bool GCommandManager::openKeyCommandsDialog()
{
    if (GCommandEditController::openSkinEditor(this))
        return true;
    runBuiltInKeyCommandEditor(this);
    return true;
}

// ---- IController ----

UValue* GCommandEditController::getParameter(const char* name)
{
    return values.getParameter(name);
}

// Answers a single condition name, "macroCommands", which holds while the manager has macros
// enabled. Null and other names give false.
bool GCommandEditController::checkCondition(const char* name)
{
    return name && FString(name).compare("macroCommands", kCompareExact) == 0 && manager &&
           manager->areMacrosEnabled();
}

// Makes the preset controller on the first request for "Preset" and hands out the same one
// afterwards. This object keeps the reference and drops it in the destructor. Preset data then
// flows back through createPresetData and applyPresetData.
IController* GCommandEditController::getController(const char* name)
{
    if (!name || FString(name).compare("Preset", kCompareExact) != 0 || !manager)
        return nullptr;
    if (!presetController) {
        FPresetList* list = FPresetPool::getGlobal().getList(kPresetListName, FPresetList::kFolder);
        presetController = UPresetController::forList(manager, list, this);
        // The value keeps the list for itself.
        if (list)
            list->releaseList();
    }
    return presetController;
}

// Builds the views that the template asks for by name and keeps pointers to them for later use.
// Names not handled here give null, as does a second "commandTree" or "macroView", because the
// controller follows just one of each.
UView* GCommandEditController::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const FString& name = element->getName();
    FTypes::Rect r;
    element->getRect(r);
    const URect rect(r);
    if (sameText(name, "commandTree")) {
        if (!manager || commandTreeView)
            return nullptr;
        auto* tree = new GTree(nullptr, manager, kTreeSorted);
        auto* informer = new GCommandInformer(tree, GTreeInformer::kNoRename | GTreeInformer::kNoDrag |
                                                        GCommandInformer::kStoreAll, manager);
        // Tree, informer and view form a chain: each creating reference is released once the next
        // object has been built around it. The pointers stored below are therefore borrowed and
        // stay usable only as long as the view does.
        tree->release();
        auto* view = new GTreeView(rect, informer, GTreeViewerBase::kHideRoot | GTreeViewerBase::kColumnHeader,
                                   kTreeScrollStyle, kTreeBarWidth);
        informer->release();
        commandInformer = informer;
        commandTreeView = view;
        // Selection changes in the tree now reach update, which refills the key list. The link is
        // undone on "Before Close".
        if (GTreeViewer* viewer = view->getTreeViewer())
            viewer->addDependent(this);
        return view;
    }
    if (sameText(name, "keyList") || sameText(name, "altKeySetList")) {
        const bool keys = sameText(name, "keyList");
        auto* list =
            new UStringList(rect, kEditorListStyle, 0, translateText(keys ? "Keys" : "Alternative Key Sets"));
        if (keys) {
            keyList = list;
            if (UIntValue* value = list->getValue())
                value->setTarget(this, kKeyListTag, false);
        } else {
            altKeySetList = list;
        }
        return list;
    }
    if (sameText(name, "macroView")) {
        if (!manager || macroInformer)
            return nullptr;
        auto* tree = new GTree(nullptr, manager, 0);
        auto* informer = new GMacroCommandInformer(tree, GTreeInformer::kNoDrag, manager, this);
        tree->release();
        auto* view = new GTreeView(rect, informer, GTreeViewerBase::kHideRoot | GTreeViewerBase::kColumnHeader,
                                   kTreeScrollStyle, kTreeBarWidth);
        informer->release();
        view->setName(FString(translateText("Macros")));
        macroInformer = informer;
        return view;
    }
    if (sameText(name, "keyInput")) {
        auto* input = new UKeyCodeEdit(rect, 1);
        input->setFocusable(true);
        // Typing a key notifies update, which shows the command that currently holds this key.
        input->addDependent(this);
        keyInput = input;
        return input;
    }
    return nullptr;
}

// Only notes the two views that need later handling, the button whose title changes and the
// container that can be hidden. The view itself is passed on unchanged.
UView* GCommandEditController::verifyView(UView* view, UIViewElement* element)
{
    if (view && element) {
        if (sameText(element->getName(), "showMacros"))
            showMacrosButton = view;
        else if (sameText(element->getName(), "macroControls"))
            macroControls = view;
    }
    return view;
}

// The dialog starts with the macro controls hidden. They are taken out of their parent, which is
// remembered because a detached view can no longer tell where it belongs. From here until they are
// shown again, this controller is responsible for releasing them.
void GCommandEditController::viewsCreated(UView*, UIViewElement*)
{
    if (macroControls && macroControls->getParent()) {
        macroControlsParent = macroControls->getParent();
        macroControlsParent->removeViewLaidOut(macroControls, schemeMargin(), kMacroControlsLayout);
    }
    if (showMacrosButton)
        showMacrosButton->setName(FString(translateText("Show Macros")));
}

// Handles the window's life cycle. A result of 1 is returned for closing, for sizing and for the
// command that closes the editor, and 0 for the rest, including "Before Open".
int32_t GCommandEditController::notify(FMessage& message)
{
    if (message.isNamed("Before Open")) {
        fillAltKeySetList();
        GTree* tree = commandInformer ? commandInformer->getTree() : nullptr;
        // Entries must exist before one can be selected, so the tree is built in full before
        // looking for the command used last.
        if (tree)
            tree->buildAllChildren();
        GCommand& last = lastCommandRecord();
        if (manager)
            if (GCommand* command = manager->findCommand(last.getCategory().text(), last.getName().text()))
                selectEntryOf(command);
        return 0;
    }
    if (message.isNamed("Before Close")) {
        // The selection is recorded for the next opening while the tree can still be asked. After
        // that the dependencies are removed, so that the views do not notify this controller while
        // they are being torn down.
        if (GCommand* command = getSelectedCommand())
            lastCommandRecord().assign(*command);
        if (GTreeViewer* viewer = getCommandTreeViewer())
            viewer->removeDependent(this);
        if (keyInput)
            keyInput->removeDependent(this);
        releaseMacroControls();
        macroControls = nullptr;
        return 1;
    }
    if (message.isNamed("MsgWindowSized")) {
        auto* window = cmCast<UWindow>(message.getObjectAttribute("Window"));
        auto* old = cmCast<URect>(message.getObjectAttribute("OldSize"));
        const std::vector<UView*>& views = window ? window->getSubViews() : std::vector<UView*>();
        // Hidden macro controls have no parent, so nothing resizes them along with the window.
        // Their rectangle is adjusted here by the same difference, so they fit when shown again.
        if (macroControls && !macroControlsShown() && window && old && !views.empty() &&
            views.front()->getAttachment() != 0) {
            const int32_t dw = window->getWidth() - old->getWidth();
            const int32_t dh = window->getHeight() - old->getHeight();
            const uint32_t a = macroControls->getAttachment();
            URect r = macroControls->getSize();
            // An edge attached to the right moves with the window's right side; the left edge
            // follows only if it is not attached itself. If the window grows from 600 to 650, a
            // view from 400 to 500 becomes 450 to 550 when attached right only, and 400 to 550
            // when attached on both sides. The vertical case below works alike.
            if (a & UView::kAttachRight) {
                r.right += dw;
                if (!(a & UView::kAttachLeft))
                    r.left += dw;
            }
            if (a & UView::kAttachBottom) {
                r.bottom += dh;
                if (!(a & UView::kAttachTop))
                    r.top += dh;
            }
            macroControls->setSize(r, false);
        }
        return 1;
    }
    if (message.isNamed("Interpret"))
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
            action && sameText(action->getCategory(), "File") && sameText(action->getName(), "Key Commands")) {
            // The command that opened the editor closes it.
            closeDialog();
            return 1;
        }
    return 0;
}

// Sorts notifications by sender. The tree viewer and the key field are recognised by identity,
// macros and values by type, and values are then told apart by tag. A destroyed code from the two
// views is ignored, since refreshing from a view that is going away would touch it too late.
void GCommandEditController::update(CmObject* sender, int32_t code)
{
    if (!sender)
        return;
    if (GTreeViewer* viewer = getCommandTreeViewer(); viewer && sender == viewer) {
        if (code != kDestroyed)
            fillKeyList();
        return;
    }
    if (keyInput && sender == keyInput) {
        if (code != kDestroyed)
            updateAssignedCommand();
        return;
    }
    if (cmCast<GMacroCommand>(sender)) {
        // A changed macro has its entry in the command tree updated, so both trees show the same
        // state.
        if (commandInformer)
            commandInformer->notifyEntryChanged(sender, true, false);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value)
        return;
    const int32_t tag = value->getTag();
    // The buttons act when pressed, not when they spring back.
    if (tag != kSearchText && tag != kAssignedCommand && tag != kStorageFilter && tag != kKeyListTag &&
        value->getValue() == 0)
        return;
    switch (tag) {
    // Key changes are already in the manager at this point. What OK adds to closing is that they
    // are written out now.
    case kOk:
        closeDialog();
        if (manager)
            manager->saveKeyCommandsNow();
        break;
    case kResetAll:
        resetAll();
        break;
    case kResetCurrent:
        resetCurrent();
        break;
    case kShowMacros:
        toggleMacroControls();
        break;
    case kNewMacro:
        if (auto* macros = cmCast<GMacroCommandInformer>(macroInformer))
            macros->newMacro([this] { refresh(); });
        break;
    case kDeleteMacro:
        // The call stands to the left of the || on purpose. With modified first, an earlier change
        // would short-circuit the expression and the macro would not be deleted. The first
        // callback rebuilds the trees, the second drops the selection if it is the macro about to
        // go.
        if (auto* macros = cmCast<GMacroCommandInformer>(macroInformer))
            modified = macros->deleteCurrent([this] { refresh(); },
                                             [this](GCommand* going) {
                                                 // The command tree's entry would outlive its macro.
                                                 if (going == getSelectedCommand())
                                                     if (GTreeViewer* viewer = getCommandTreeViewer())
                                                         viewer->setCurrentEntry(nullptr, false, false);
                                             }) ||
                       modified;
        break;
    case kAddToMacro:
        // As with deletion, the call comes before modified so that it runs even when something was
        // changed earlier. An earlier true is kept when nothing is added.
        if (auto* macros = cmCast<GMacroCommandInformer>(macroInformer))
            modified = macros->addToMacro(getSelectedCommand()) || modified;
        break;
    case kExpandAll:
    case kCollapseAll:
        expandAll(tag == kExpandAll);
        break;
    case kFindCommandFromKey:
        findCommandFromKey();
        break;
    case kRemoveKeyCommand:
        removeKeyCommand();
        break;
    case kAssignKeyCommand:
        assignKeyCommand();
        break;
    case kSearch:
    case kSearchText:
        search();
        break;
    case kStorageFilter:
        // The filter being on means that only marked commands are stored, so setStorageFilter
        // passes the inverse to the informer.
        setStorageFilter(value->getValue() > 0);
        break;
    case kImportKeyFile:
        if (manager && importKeyCommands(manager))
            refresh();
        break;
    case kStoreAlternateSet:
        storeAlternateSet();
        break;
    case kDeleteAlternateSet:
        deleteAlternateSet();
        break;
    case kLoadAlternateSet:
        loadAlternateSet();
        break;
    default:
        break;
    }
}

// ---- Selection and lists ----

GTreeViewer* GCommandEditController::getCommandTreeViewer() const
{
    return commandTreeView ? commandTreeView->getTreeViewer() : nullptr;
}

// Gives null when nothing is selected and also when the selected entry is not a command, such as a
// category folder. Callers rely on that to do nothing.
GCommand* GCommandEditController::getSelectedCommand() const
{
    GTreeViewer* viewer = getCommandTreeViewer();
    GTreeEntry* entry = viewer ? viewer->getCurrentEntry() : nullptr;
    return entry ? cmCast<GCommand>(entry->getDataObject()) : nullptr;
}

// Children are built first because findEntryOf can only find entries that exist, and those of
// unopened folders may not have been made yet. If the object has no entry, the selection stays as
// it was.
void GCommandEditController::selectEntryOf(CmObject* object)
{
    GTreeViewer* viewer = getCommandTreeViewer();
    GTree* tree = commandInformer ? commandInformer->getTree() : nullptr;
    if (!viewer || !tree || !object)
        return;
    tree->buildAllChildren();
    if (GTreeEntry* entry = tree->findEntryOf(object))
        viewer->setCurrentEntry(entry, false, true);
}

void GCommandEditController::redrawTree()
{
    if (GTreeViewer* viewer = getCommandTreeViewer())
        viewer->invalidate();
}

// Lists the keys the manager holds for the selected command. With no command selected the list
// ends up empty. The strings double as data: removeKeyCommand turns the row's text back into a
// key, so the format passed to toString here must stay one that fromString accepts.
void GCommandEditController::fillKeyList()
{
    if (!keyList)
        return;
    keyList->removeAllStrings();
    GCommand* command = getSelectedCommand();
    if (command && manager) {
        CmLinkedList keys;
        manager->findKeyCommands(command->getCategory().text(), command->getName().text(), keys);
        for (int32_t i = 0; i < keys.count(); ++i) {
            FString text;
            static_cast<GKeyCommand*>(keys.at(i))->getKey().toString(text, true);
            keyList->addString(text.text());
        }
    }
    // The first row is selected so that the remove button has something to work on at once.
    if (keyList->getStringCount() > 0) {
        keyList->deselectAll();
        keyList->selectRow(0);
    }
    keyList->invalidate();
}

// Reads the key field. An empty display means no key and returns false. Otherwise the field's own
// key is used, and only if that has neither character nor code is the key parsed from the
// displayed text.
bool GCommandEditController::keyInputKey(UKeyCode& key, FString& text) const
{
    if (!keyInput)
        return false;
    keyInput->getDisplayText(text);
    if (text.isEmpty())
        return false;
    key = keyInput->getKey();
    if (!key.character && !key.code)
        key.fromString(text.text(), true);
    return true;
}

void GCommandEditController::clearKeyInput()
{
    if (!keyInput)
        return;
    keyInput->setText("");
    // The change is announced explicitly so that update runs and the assigned command display is
    // brought in line with the emptied field.
    keyInput->changed(kChanged);
}

// Shows who holds the typed key, for example "File - Save" for a key bound to that command. The
// text starts out empty and stays so when the key is free or its binding names a command the
// manager does not know, which clears any earlier answer.
void GCommandEditController::updateAssignedCommand()
{
    UValue* shown = values.getValueByTag(kAssignedCommand);
    if (!shown)
        return;
    FString text;
    UKeyCode key;
    FString keyText;
    if (manager && keyInputKey(key, keyText))
        if (GKeyCommand* binding = manager->findKeyCommandByKey(key))
            if (GCommand* command = manager->findCommand(binding->getCategory().text(), binding->getName().text())) {
                text.append(translateText(binding->getCategory().text()));
                text.append(" - ");
                text.appendString(command->getTitle());
            }
    // The text is set without notifying, then announced once by the explicit call below.
    shown->setTextNotify(text.text() ? text.text() : "", false);
    shown->changed(kChanged);
}

// ---- Key actions ----

void GCommandEditController::assignKeyCommand()
{
    GCommand* command = getSelectedCommand();
    UKeyCode key;
    FString text;
    if (!keyList || !manager || !command || !keyInputKey(key, text))
        return;
    // If the selected command already has this key there is nothing to do. The comparison uses
    // text, which works because the rows hold display strings too.
    for (int32_t i = 0; i < keyList->getStringCount(); ++i)
        if (sameText(text, keyList->getStringAt(i)))
            return;
    // A key is taken from its present holder before being given to the new one. The user is asked
    // only if the holder's command can be found; a binding to an unknown command is replaced
    // without a question. Any answer other than 1, the first button, leaves everything unchanged.
    if (GKeyCommand* holder = manager->findKeyCommandByKey(key)) {
        if (GCommand* other = manager->findCommand(holder->getCategory().text(), holder->getName().text())) {
            const FPlaceholderValue parts[] = {{"%s", text.text()},
                                               {"%s", translateText(holder->getCategory().text())},
                                               {"%s", other->getTitle().text()}};
            const FString question = fillPlaceholders(
                translateText("\"%s\" is already used as key command by \"%s->%s\".\nDo you want to reassign this "
                              "existing key command?"),
                parts, 3);
            if (showQuestionAlert(question.text(), translateText("Assign"), translateText("Cancel")) != 1)
                return;
        }
        manager->removeKeyCommandByKey(key);
    }
    manager->addKeyCommand(command->getCategory().text(), command->getName().text(), key);
    modified = true;
    redrawTree();
    fillKeyList();
    updateAssignedCommand();
}

void GCommandEditController::removeKeyCommand()
{
    if (!keyList || !manager)
        return;
    // The row is checked against both ends, since no selection gives a negative row.
    const int32_t row = keyList->getFirstSelectedRow();
    if (row < 0 || row >= keyList->getStringCount())
        return;
    const FString text(keyList->getStringAt(row));
    const FString question =
        fillPlaceholder(translateText("Do you want to remove this key command\n\"%s\" ?"), text.text());
    if (showQuestionAlert(question.text(), translateText("Remove"), translateText("Cancel")) != 1)
        return;
    UKeyCode key;
    // The list keeps no key objects, so the key is rebuilt from the row's text with the same flag
    // that fillKeyList used to write it.
    key.fromString(text.text(), true);
    if (!manager->removeKeyCommandByKey(key))
        return;
    keyList->removeStringAt(row);
    keyList->invalidate();
    modified = true;
    redrawTree();
    // If the key field still shows the removed key, it is cleared, as is the command displayed for
    // it. Another key in the field is left alone.
    if (keyInput) {
        FString shown;
        keyInput->getDisplayText(shown);
        if (sameText(shown, text.text()))
            clearKeyInput();
    }
}

// Drops all present keys of the selected command, then adds its defaults one by one. A command
// without default keys ends up with none. Unlike resetAll, this asks no question, though a default
// key may be taken from another command.
void GCommandEditController::resetCurrent()
{
    GCommand* command = getSelectedCommand();
    if (!command || !manager)
        return;
    const char* category = command->getCategory().text();
    const char* name = command->getName().text();
    manager->removeKeyCommands(category, name);
    // A default key goes back to its command, from whichever command holds it now.
    for (int32_t i = 0; i < command->getDefaultKeyCount(); ++i) {
        const UKeyCode key = command->getDefaultKeyAt(i);
        manager->removeKeyCommandByKey(key);
        manager->addKeyCommand(category, name, key);
    }
    modified = true;
    redrawTree();
    fillKeyList();
    updateAssignedCommand();
}

void GCommandEditController::resetAll()
{
    if (!manager)
        return;
    if (showQuestionAlert(translateText("Do you want to reset all key commands?"), translateText("Reset All"),
                          translateText("Cancel")) != 1)
        return;
    manager->resetKeyCommands();
    // refresh also sets the modified flag, so it need not be set here.
    refresh();
}

void GCommandEditController::findCommandFromKey()
{
    UKeyCode key;
    FString text;
    if (!manager || !keyInputKey(key, text))
        return;
    GKeyCommand* binding = manager->findKeyCommandByKey(key);
    if (!binding)
        return;
    if (GCommand* command = manager->findCommand(binding->getCategory().text(), binding->getName().text()))
        selectEntryOf(command);
}

// Brings both trees and the key displays up to date after changes that can add, remove or rebind
// many commands, such as an import, a loaded set or a macro edit.
void GCommandEditController::refresh()
{
    modified = true;
    // The rebuilt tree loses its current entry; the same command is selected again.
    FString category, name;
    // Category and name are kept instead of the pointer, because the command may no longer exist
    // after the change. It is looked up again at the end, and a failed lookup leaves it
    // unselected.
    if (GCommand* command = getSelectedCommand()) {
        category = command->getCategory();
        name = command->getName();
    }
    drawingOffscreen(dialog, [this] {
        if (macroInformer && manager) {
            macroInformer->notifyEntryChanged(manager, true, true);
            for (int32_t i = 0; i < macroInformer->countViewers(); ++i)
                if (auto* view = cmCast<UView>(macroInformer->getViewerAt(i)))
                    view->invalidate();
        }
        if (commandInformer && manager) {
            GTree* tree = commandInformer->getTree();
            // When the "Macro" category already has an entry, only that branch is announced as
            // changed. Otherwise the whole tree is, which also covers the first macro, whose
            // category has no entry yet.
            GCommandCategory* macros = manager->findCategory("Macro");
            if (macros && tree && tree->findEntryOf(macros))
                commandInformer->notifyEntryChanged(macros, true, true);
            else
                commandInformer->notifyEntryChanged(manager, true, true);
            for (int32_t i = 0; i < commandInformer->countViewers(); ++i)
                if (auto* view = cmCast<UView>(commandInformer->getViewerAt(i)))
                    view->invalidate();
        }
    });
    if (manager && !name.isEmpty())
        if (GCommand* command = manager->findCommand(category.text(), name.text()))
            selectEntryOf(command);
    redrawTree();
    fillKeyList();
    updateAssignedCommand();
}

// ---- Tree actions ----

void GCommandEditController::expandAll(bool expand)
{
    if (GTreeViewer* viewer = getCommandTreeViewer())
        viewer->expandAll(expand);
}

// Finds the next command after the selected one whose title or category matches, and wraps round
// to the top. Repeating the search thus steps through the matches. Without a selection it starts
// at the first command.
void GCommandEditController::search()
{
    GTreeViewer* viewer = getCommandTreeViewer();
    GTree* tree = commandInformer ? commandInformer->getTree() : nullptr;
    std::string text = textOf(values.getValueByTag(kSearchText));
    if (!viewer || !tree || text.empty())
        return;
    // Asterisks are added at both ends unless present, so the text may match anywhere: "copy"
    // becomes "*copy*". A lone "*" already counts as both ends and stays as it is.
    if (text.front() != '*')
        text.insert(text.begin(), '*');
    if (text.back() != '*')
        text.push_back('*');
    const CmRegularExpression pattern(text.c_str(), false);
    tree->buildAllChildren();
    GTreeEntry* selected = getSelectedCommand() ? viewer->getCurrentEntry() : nullptr;
    // The first pass skips up to and including the selected entry, the second covers the whole
    // tree. Say "file" is sought among Copy in Edit and New and Open in File. With nothing
    // selected, New is found through its category. Searching again from New, Open is no longer in
    // a new category and its title does not match, so the second pass comes back to New.
    for (int32_t pass = 0; pass < 2; ++pass) {
        bool skipping = pass == 0 && selected;
        const FString* category = nullptr;
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
            GTreeEntry* entry = it.next();
            auto* command = cmCast<GCommand>(entry->getDataObject());
            if (!command)
                continue;
            // The selected command's category counts as examined: only a
            // later category is found by its name.
            const bool newCategory = !category || category->compare(command->getCategory().text(), kCompareExact) != 0;
            category = &command->getCategory();
            if (skipping) {
                skipping = entry != selected;
                continue;
            }
            if (pattern.matches(command->getTitle().text()) ||
                (newCategory && pattern.matches(translateText(command->getCategory().text())))) {
                viewer->setCurrentEntry(entry, false, true);
                return;
            }
        }
        // With no selection the first pass has already seen every entry, so a second one would
        // find nothing new.
        if (!selected)
            return;
    }
}

// ---- Macro controls ----

bool GCommandEditController::macroControlsShown() const
{
    return macroControls && macroControls->getParent();
}

void GCommandEditController::releaseMacroControls()
{
    // Hidden controls are ours; shown ones belong to the view tree.
    if (macroControls && !macroControls->getParent())
        macroControls->release();
    macroControls = nullptr;
}

// Puts the controls back into the remembered parent or takes them out, with the same margin and
// layout as in viewsCreated so that the neighbouring views return to their sizes. The button's
// title names what the next press will do.
void GCommandEditController::toggleMacroControls()
{
    if (!macroControls)
        return;
    const bool show = !macroControlsShown();
    if (show) {
        if (!macroControlsParent)
            return;
        macroControlsParent->addViewLaidOut(macroControls, schemeMargin(), kMacroControlsLayout);
    } else if (UView* parent = macroControls->getParent()) {
        parent->removeViewLaidOut(macroControls, schemeMargin(), kMacroControlsLayout);
    }
    if (showMacrosButton) {
        showMacrosButton->setName(FString(translateText(show ? "Hide Macros" : "Show Macros")));
        showMacrosButton->invalidate();
    }
}

// ---- Sets ----

bool GCommandEditController::storeSet(FAttributes& attributes)
{
    GTree* tree = commandInformer ? commandInformer->getTree() : nullptr;
    if (!manager)
        return false;
    // While the filter is off the manager stores everything itself, and marks in the tree play no
    // part.
    if (!tree || commandInformer->storesAll())
        return manager->storeAttributes(attributes);
    FAttributes* categorySet = nullptr;
    std::vector<GCommand*> macros;
    // Marked commands are grouped by category as the tree is walked, so a group is closed when the
    // category changes. With Copy in Edit and Open and Save in File marked, the Edit group is
    // added on reaching Open, and File, still open at the end, is added after the loop. This
    // relies on the tree keeping the commands of a category together.
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone();) {
        GTreeEntry* entry = it.next();
        auto* command = cmCast<GCommand>(entry->getDataObject());
        if (!command || !entry->isMarked())
            continue;
        if (!categorySet || !sameText(command->getCategory(), categorySet->getCString("Name"))) {
            if (categorySet)
                attributes.addToSubList("Categories", categorySet);
            categorySet = new FAttributes;
            categorySet->setString("Name", command->getCategory().text());
        }
        auto* commandSet = new FAttributes;
        manager->storeCommandKeys(*command, *commandSet);
        categorySet->addToSubList("Commands", commandSet);
        if (cmCast<GMacroCommand>(command))
            macros.push_back(command);
    }
    // Nothing marked means nothing to store. False makes makeAttributes return null instead of an
    // empty set.
    if (!categorySet)
        return false;
    attributes.addToSubList("Categories", categorySet);
    manager->storeMacros(attributes, macros);
    return true;
}

// The caller owns the result and has to release it. Null means that there was no memory or nothing
// to store.
FAttributes* GCommandEditController::makeAttributes()
{
    auto* attributes = new (std::nothrow) FAttributes;
    if (attributes && !storeSet(*attributes)) {
        attributes->release();
        return nullptr;
    }
    return attributes;
}

// Restores the stored keys and macros into the manager, then refreshes the dialog, since both
// trees may have changed. An object of another type is ignored.
bool GCommandEditController::applyAttributes(CmObject* object)
{
    if (auto* attributes = cmCast<FAttributes>(object); attributes && manager) {
        manager->restoreAttributes(*attributes);
        refresh();
    }
    return false;
}

CmObject* GCommandEditController::createPresetData(CmObject*)
{
    return makeAttributes();
}

void GCommandEditController::applyPresetData(CmObject*, CmObject* data)
{
    applyAttributes(data);
}

void GCommandEditController::setStorageFilter(bool on)
{
    GTreeViewer* viewer = getCommandTreeViewer();
    if (!commandTreeView || !commandInformer || !viewer)
        return;
    drawingOffscreen(dialog, [&] {
        // The mode is set before the informer is asked for its columns, so that the new column
        // list fits it. The viewer's line options follow the same switch.
        commandInformer->setStoresAll(!on);
        auto* columns = new UColumnList(3);
        commandInformer->setupColumns(nullptr, *columns, false);
        viewer->setOption(kFilterViewerOptions, on);
        commandTreeView->setColumnList(columns);
        columns->release();
        viewer->invalidate();
    });
}

// Rows are added in the order listAlternateSets returns them. The other set actions use the row
// number as an index into that list, so the display must not be sorted or filtered on its own.
void GCommandEditController::fillAltKeySetList()
{
    if (!altKeySetList)
        return;
    altKeySetList->removeAllStrings();
    for (const std::string& path : listAlternateSets())
        altKeySetList->addString(alternateSetName(path).c_str());
    altKeySetList->invalidate();
}

int32_t GCommandEditController::selectedSetIndex() const
{
    const int32_t row = altKeySetList ? altKeySetList->getFirstSelectedRow() : -1;
    // The row is checked against the sets present now, as the list on screen may be older than the
    // folder. A row beyond the end counts as no selection.
    return row >= 0 && row < int32_t(listAlternateSets().size()) ? row : -1;
}

void GCommandEditController::storeAlternateSet()
{
    FString name;
    if (!UCommonDialog::askText(translateText("Name"), translateText("Name"), "", name))
        return;
    // The name becomes a file of the sets folder: one plain file name only.
    if (!isAcceptableSetName(name.text()))
        return;
    // With the filter on and no command marked there is no set, and no file is written.
    auto* set = makeAttributes();
    if (!set)
        return;
    writeAlternateSet(name.text(), *set);
    set->release();
    fillAltKeySetList();
}

void GCommandEditController::deleteAlternateSet()
{
    const int32_t index = selectedSetIndex();
    if (index < 0)
        return;
    if (showQuestionAlert(translateText("Do you want to remove this key command set?"), translateText("Remove"),
                          translateText("Cancel")) != 1)
        return;
    // The sets are listed again after the question, and the index is checked once more because the
    // folder may have changed while the alert was open.
    const std::vector<std::string> sets = listAlternateSets();
    if (size_t(index) < sets.size())
        removeAlternateSet(sets[size_t(index)]);
    fillAltKeySetList();
}

void GCommandEditController::loadAlternateSet()
{
    const int32_t index = selectedSetIndex();
    const std::vector<std::string> sets = listAlternateSets();
    if (index < 0 || size_t(index) >= sets.size() || !manager)
        return;
    // The leading :: picks the free function that reads a file; without it the name would mean
    // this method. The dialog is refreshed only if loading succeeded.
    if (::loadAlternateSet(sets[size_t(index)], *manager))
        refresh();
}
