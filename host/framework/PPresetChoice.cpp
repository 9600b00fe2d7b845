/*
 * Lets the user choose a preset for a device node, from a plain menu if the bank is small and
 * flat, else from a browser popup with a tree that can be filtered. PPresetChoice binds itself to
 * the node's preset choice value and opens one or the other; the informer supplies the tree's
 * entries and applies the preset that is clicked or selected. Tree entries hold a bank and a local
 * index, while the current preset is a global index, so comparisons go through
 * PPresetBank::toGlobalIndex. The filter text is one static string shared by the informers and
 * therefore outlasts a closed browser.
 */
#include "host/framework/PPresetChoice.h"

#include <cstring>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PPresetBank.h"
#include "host/framework/PPresetChoiceValue.h"
#include "platform/gui/Window.h"

namespace {

FString& filterText()
{
    static FString text;
    return text;
}

void countUse(const char* action)
{
    if (UApplication* application = UApplication::getInstance())
        application->countUsage("DevicePresetChoice", action, 1);
}

// The sub-banks in order (children that are no banks left out).
std::vector<PPresetBank*> subBanksOf(PPresetBank* bank)
{
    // Asks the virtual countSubBanks and getSubBank, whereas the global numbering in PPresetBank
    // walks the child nodes directly. A bank that overrides these two should keep the child order,
    // or display and numbering drift apart.
    std::vector<PPresetBank*> out;
    for (int32_t i = 0, n = bank->countSubBanks(); i < n; ++i)
        if (auto* sub = cmCast<PPresetBank>(bank->getSubBank(i)))
            out.push_back(sub);
    return out;
}

// A bank is at the top when its parent is no bank, whatever other kind of node it may be.
bool isTopBank(PPresetBank* bank)
{
    return !cmCast<PPresetBank>(bank->getParent());
}

// Adds the object to a list that hands its reference to the tree.
void addHeld(CmContainer& list, CmObject* object)
{
    // The reference is taken before the object is offered to the list and taken back if the list
    // refuses it, so the count is right in both cases.
    object->addReference();
    if (!list.add(object))
        object->removeReference();
}

void addPreset(CmContainer& list, PPresetBank* bank, int32_t index)
{
    const char* name = bank->getPresetName(index);
    // The new object's first reference passes to the list; it is dropped here only if adding
    // fails.
    auto* preset = new PBrowsePreset(bank, name, index);
    if (!list.add(preset))
        preset->removeReference();
}

PPresetChoiceValue* choiceOf(PDeviceNode* node)
{
    return node ? cmCast<PPresetChoiceValue>(node->getPresetChoice()) : nullptr;
}

// The current global index of a node over a bank: its preset choice, else what the bank says.
int32_t currentIndexOf(PDeviceNode* node, PPresetBank* bank)
{
    // The choice value comes first because it already holds a global index for the whole tree; the
    // bank is asked only when the node has no such value.
    if (PPresetChoiceValue* choice = choiceOf(node))
        return choice->getValue();
    return bank ? bank->getCurrentIndex(node) : -1;
}

GTree* makeTree(PPresetBank* bank)
{
    if (bank)
        bank->addReference(); // the root entry's
    return new GTree(nullptr, bank, kTreeOwnsObjects);
}

} // namespace

// ---- PBrowsePreset ----

PBrowsePreset::PBrowsePreset(PPresetBank* bank, const char* name, int32_t index)
    : bank(bank), name(name ? name : ""), index(index)
{
    if (bank)
        bank->addReference();
}

PBrowsePreset::PBrowsePreset(const PBrowsePreset& other)
    : CmObject(other), bank(other.bank), name(other.name), index(other.index)
{
    if (bank)
        bank->addReference();
}

PBrowsePreset::~PBrowsePreset()
{
    if (bank)
        bank->removeReference();
}

// ---- PPresetInformerBase ----

PPresetInformerBase::PPresetInformerBase(PPresetBank* bank, int32_t flags)
    : GTreeInformer(makeTree(bank), flags), rootBank(bank)
{
    // The base class has its own hold on the tree, so the reference from makeTree is given up
    // here.
    tree->removeReference(); // the base holds it
    // Separate from the reference the tree's root entry has, so rootBank stays valid independently
    // of the tree.
    if (rootBank)
        rootBank->addReference();
}

PPresetInformerBase::PPresetInformerBase(const PPresetInformerBase& other)
    : GTreeInformer(other), rootBank(other.rootBank)
{
    if (rootBank)
        rootBank->addReference();
}

PPresetInformerBase::~PPresetInformerBase()
{
    if (rootBank)
        rootBank->removeReference();
}

UBitmap* PPresetInformerBase::skinBitmap(const char* name)
{
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard && wizard->hasDescription() ? wizard->getBitmap(name, 0) : nullptr;
}

const char* PPresetInformerBase::getTitle(CmObject* object)
{
    if (auto* node = cmCast<PDeviceNode>(object)) {
        // The buffer keeps the text alive after the return. It is shared, so the title of one
        // device node must be used or copied before the next one is asked for.
        static FString shown;
        shown = node->getDisplayName();
        return shown.text();
    }
    if (auto* bank = cmCast<PPresetBank>(object))
        return bank->getBankName();
    if (auto* preset = cmCast<PBrowsePreset>(object))
        return preset->getName().text();
    if (auto* string = cmCast<CmString>(object))
        return string->text();
    return nullptr;
}

bool PPresetInformerBase::getEntryIcon(GTreeEntry* entry, bool, UBitmap*& bitmap)
{
    CmObject* object = entry ? entry->getDataObject() : nullptr;
    if (cmCast<PBrowsePreset>(object))
        bitmap = skinBitmap("bmDevtreePresetOpen");
    else if (cmCast<PPresetBank>(object))
        bitmap = skinBitmap("bmDevtreePresetSlotOpen");
    else
        return false;
    // A bitmap missing from the skin counts as no icon.
    return bitmap != nullptr;
}

bool PPresetInformerBase::setupColumns(CmObject*, UColumnList& columns, bool forFolder)
{
    if (forFolder)
        return false;
    columns.addColumn(100, translateText("Patch Banks"));
    return true;
}

bool PPresetInformerBase::mayHaveChildren(CmObject* object, GTreeEntry*)
{
    return cmCast<PDeviceNode>(object) || cmCast<PPresetBank>(object);
}

// Sub-banks are listed before the bank's own presets, the reverse of the global numbering. Nothing
// depends on the row position, since a preset entry carries its bank and local index.
bool PPresetInformerBase::getChildObjects(CmObject* object, CmContainer& list, int32_t&)
{
    if (auto* node = cmCast<PDeviceNode>(object)) {
        for (int32_t i = 0, n = node->countPresetBanks(); i < n; ++i)
            if (CmObject* bank = node->getPresetBank(i))
                addHeld(list, bank);
        return true;
    }
    auto* bank = cmCast<PPresetBank>(object);
    if (!bank)
        return false;
    for (PPresetBank* sub : subBanksOf(bank))
        addHeld(list, sub);
    for (int32_t i = 0, n = bank->countPresets(); i < n; ++i)
        addPreset(list, bank, i);
    return true;
}

// The result says whether there are children, as 1 or 0, and is not their number. A bank with
// presets but no sub-banks gives 0 when only folders are asked for.
int32_t PPresetInformerBase::countChildObjects(CmObject* object, bool foldersOnly)
{
    if (cmCast<PDeviceNode>(object))
        return 1;
    if (auto* bank = cmCast<PPresetBank>(object)) {
        const bool subBanks = bank->countSubBanks() > 0;
        return (foldersOnly ? subBanks : subBanks || bank->countPresets() > 0) ? 1 : 0;
    }
    return 0;
}

PDeviceNode* PPresetInformerBase::getEntryNode(GTreeEntry* entry)
{
    return cmCast<PDeviceNode>(findAncestorObject(entry, PDeviceNode::kClassName));
}

bool PPresetInformerBase::applyEntryPreset(GTreeEntry* entry)
{
    auto* preset = entry ? cmCast<PBrowsePreset>(entry->getDataObject()) : nullptr;
    if (!preset || !preset->getBank())
        return false;
    // The index handed over is local to the bank; applyPreset turns it into the global one.
    return preset->getBank()->applyPreset(preset->getIndex(), getEntryNode(entry));
}

bool PPresetInformerBase::isCurrentPreset(GTreeEntry* entry)
{
    auto* preset = entry ? cmCast<PBrowsePreset>(entry->getDataObject()) : nullptr;
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!preset || !parent || !preset->getBank())
        return false;
    // The search for the node starts at the parent, since the entry itself is a preset.
    PDeviceNode* node = getEntryNode(parent);
    const int32_t global = PPresetBank::toGlobalIndex(preset->getBank(), preset->getIndex());
    // An entry whose index is beyond the bank's present count converts to -1. Without the first
    // test it would pass for current whenever the choice also stands at -1.
    return global >= 0 && currentIndexOf(node, preset->getBank()) == global;
}

// ---- PPresetChoiceInformer ----

PPresetChoiceInformer::PPresetChoiceInformer(PPresetBank* bank, PDeviceNode* owner)
    : PPresetInformerBase(bank, kStyle), owner(owner)
{
    // A bank whose presets change rebuilds the tree.
    if (rootBank)
        rootBank->addDependent(this);
    // Needed for the "Idle" message, on which notify applies a pending selection.
    if (UController* controller = UController::getInstance())
        controller->addIdleReceiver(this);
}

// A copy joins neither the root bank's dependents nor the idle receivers, so it hears of bank
// changes and idle time from neither.
PPresetChoiceInformer::PPresetChoiceInformer(const PPresetChoiceInformer& other)
    : PPresetInformerBase(other), owner(other.owner)
{
}

PPresetChoiceInformer::~PPresetChoiceInformer()
{
    if (UController* controller = UController::getInstance())
        controller->removeIdleReceiver(this);
    // refreshTree may have posted a "WantFocus" message to this object that has not arrived yet.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // The copy constructor adds no dependency, so just the informer that the tree points to takes
    // one back.
    if (rootBank && tree && tree->getInformer() == this)
        rootBank->removeDependent(this);
}

const FString& PPresetChoiceInformer::getFilter()
{
    return filterText();
}

// An empty filter lets everything through, even a null name; otherwise null does not match. Case
// is ignored and the text may stand anywhere, so "pad" finds "Warm Pad".
bool PPresetChoiceInformer::matchesFilter(const char* text)
{
    const FString& filter = filterText();
    if (filter.isEmpty())
        return true;
    return text && FString(text).find(filter.text(), -1, kCompareNoCase) >= 0;
}

bool PPresetChoiceInformer::getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap)
{
    if (entry && cmCast<PBrowsePreset>(entry->getDataObject())) {
        bitmap = skinBitmap(isCurrentPreset(entry) ? "bmPresetSelectIcon" : "bmPresetNormalIcon");
        return bitmap != nullptr;
    }
    return PPresetInformerBase::getEntryIcon(entry, open, bitmap);
}

bool PPresetChoiceInformer::mayHaveChildren(CmObject* object, GTreeEntry* parent)
{
    // The root counts as a folder whatever object it holds, so the tree can be opened even when
    // the bank is empty.
    if (object && tree && tree->getRoot() && object == tree->getRoot()->getDataObject())
        return true;
    return PPresetInformerBase::mayHaveChildren(object, parent);
}

int32_t PPresetChoiceInformer::countChildObjects(CmObject* object, bool foldersOnly)
{
    if (object && tree && tree->getRoot() && object == tree->getRoot()->getDataObject())
        return 1;
    // With a filter set, a bank reports children without a search for matches; whether there are
    // some shows when getChildEntries lists them.
    if (!filterText().isEmpty() && cmCast<PPresetBank>(object))
        return 1;
    return PPresetInformerBase::countChildObjects(object, foldersOnly);
}

// Looks at the bank's own presets and not at its sub-banks; collectMatchingBanks does the
// descending.
bool PPresetChoiceInformer::hasMatchingPreset(PPresetBank* bank)
{
    for (int32_t i = 0, n = bank->countPresets(); i < n; ++i)
        if (matchesFilter(bank->getPresetName(i)))
            return true;
    return false;
}

// Lifts matching banks from any level walked into one flat list. With the filter "pad" and Pads
// inside Synth, Synth itself does not match, so Pads is listed in its place. A bank that matches
// is not searched further, because its sub-banks appear when it is opened.
void PPresetChoiceInformer::collectMatchingBanks(PPresetBank* bank, CmContainer& list, int32_t depth)
{
    if (depth >= PPresetBank::kMaxDepth)
        return;
    for (PPresetBank* sub : subBanksOf(bank)) {
        if (matchesFilter(sub->getBankName()) || hasMatchingPreset(sub))
            addHeld(list, sub);
        else
            collectMatchingBanks(sub, list, depth + 1);
    }
}

bool PPresetChoiceInformer::getChildEntries(GTreeEntry* entry, CmContainer& list, int32_t&)
{
    // Handles the filtered tree alone. Without a filter it adds nothing and returns false; the
    // plain lists come from getChildObjects.
    if (filterText().isEmpty() || !entry)
        return false;
    CmObject* object = entry->getDataObject();
    if (auto* node = cmCast<PDeviceNode>(object)) {
        if (node->countPresetBanks() > 0)
            if (CmObject* bank = node->getPresetBank(0))
                addHeld(list, bank);
        return true;
    }
    auto* bank = cmCast<PPresetBank>(object);
    if (!bank)
        return false;
    const bool top = isTopBank(bank);
    // Under the top bank just the banks with a match appear. Further down the sub-banks are listed
    // without a test, since their parent has already been let through.
    if (top)
        collectMatchingBanks(bank, list, 0);
    else
        for (PPresetBank* sub : subBanksOf(bank))
            addHeld(list, sub);
    // Below the top bank, a bank whose own name or whose enclosing banks'
    // names match shows all its presets.
    bool all = false;
    if (!top) {
        all = matchesFilter(bank->getBankName());
        for (GTreeEntry* up = entry->getParentEntry(); up && !all; up = up->getParentEntry()) {
            auto* above = cmCast<PPresetBank>(up->getDataObject());
            // Stops before the top bank's name is tested. If that name counted, a filter that
            // happens to match it would show every preset in the sub-banks.
            if (!above || isTopBank(above))
                break;
            all = matchesFilter(above->getBankName());
        }
    }
    for (int32_t i = 0, n = bank->countPresets(); i < n; ++i)
        if (all || matchesFilter(bank->getPresetName(i)))
            addPreset(list, bank, i);
    return true;
}

// The tree may start at a bank and have no device entry above its presets; the node given to the
// constructor then stands in.
PDeviceNode* PPresetChoiceInformer::getEntryNode(GTreeEntry* entry)
{
    PDeviceNode* node = PPresetInformerBase::getEntryNode(entry);
    return node ? node : owner;
}

void PPresetChoiceInformer::selectionChanged(CmObject*, int32_t, intptr_t)
{
    // Nothing is applied yet. The next quiet "Idle" message does that, so running through the list
    // with the keys does not load each preset on the way.
    flags |= kSelectionPending;
}

bool PPresetChoiceInformer::editCell(GTreeEntry* entry, const URect&, int32_t, CmObject*, int32_t kind)
{
    // Kind 1 becomes click flag 1, with which onEntryClick closes the popup after applying the
    // preset.
    return onEntryClick(entry, kind == 1 ? 1 : 0);
}

// Pass true when rows were added, removed, opened or closed, as the viewers must then measure the
// tree again. For a changed icon a redraw is enough.
void PPresetChoiceInformer::redrawViewers(bool resize)
{
    for (int32_t i = 0; i < countViewers(); ++i)
        if (auto* viewer = cmCast<GTreeViewerBase>(getViewerAt(i))) {
            if (resize)
                viewer->recalcSize(true, true);
            viewer->invalidate();
        }
}

void PPresetChoiceInformer::closePopup()
{
    FMessenger* messenger = FMessenger::getInstance();
    for (int32_t i = 0; messenger && i < countViewers(); ++i)
        if (auto* viewer = cmCast<UView>(getViewerAt(i)))
            if (UWindow* window = viewer->getWindow())
                messenger->postMessage(window, new FMessage("closeWindow"), true);
}

bool PPresetChoiceInformer::onEntryClick(GTreeEntry* entry, int32_t clickFlags)
{
    if (!entry || !tree)
        return false;
    // Applying a preset can run foreign code that lets go of the informer; the hold keeps it alive
    // until the method returns.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
    if (cmCast<PBrowsePreset>(entry->getDataObject())) {
        // A click on the preset already in use closes the popup and does not load it again.
        if (isCurrentPreset(entry)) {
            closePopup();
            return true;
        }
        if (!applyEntryPreset(entry))
            return false;
        if (clickFlags & 1)
            closePopup();
        redrawViewers(false);
        return true;
    }
    // Anything that is not a preset is a folder here, and a click opens or closes it.
    if (!tree->setExpanded(entry, !entry->isExpanded()))
        return false;
    redrawViewers(true);
    return true;
}

int32_t PPresetChoiceInformer::notify(FMessage& message)
{
    if (message.isNamed("Idle")) {
        UController* controller = UController::getInstance();
        if (!(flags & kSelectionPending) || !controller)
            return 1;
        // The unsigned difference stays right when the tick counter wraps around to 0.
        const uint32_t quiet = platform::tickCount() - controller->getCachedTicks();
        // At 80 ticks the pending flag stays set and a later "Idle" tries again; at 150 the
        // selection is taken up.
        if (quiet <= 100)
            return 1; // the user may still be moving the selection
        // Cleared before the preset is applied, so a selection change that arises during the
        // applying is kept for the next "Idle".
        flags &= ~kSelectionPending;
        releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
        GTreeEntry* entry = nullptr;
        for (int32_t i = 0; i < countViewers() && !entry; ++i)
            if (auto* viewer = cmCast<GTreeViewerBase>(getViewerAt(i)))
                entry = viewer->getCurrentEntry();
        if (!entry)
            return 1;
        if (cmCast<PBrowsePreset>(entry->getDataObject())) {
            // The test for the current preset keeps a selection that refreshTree has set itself
            // from loading the preset a second time.
            if (!isCurrentPreset(entry) && applyEntryPreset(entry))
                redrawViewers(false);
        } else if (quiet > 600 && !entry->isExpanded() && tree && tree->setExpanded(entry, true)) {
            redrawViewers(true);
        }
        return 1;
    }
    if (message.isNamed("WantFocus")) {
        // With several viewers the focus goes to each in turn and ends on the last.
        if (UController* controller = UController::getInstance())
            for (int32_t i = 0; i < countViewers(); ++i)
                if (auto* viewer = cmCast<UView>(getViewerAt(i)))
                    controller->setFocusView(viewer);
        return 1;
    }
    return PPresetInformerBase::notify(message);
}

void PPresetChoiceInformer::update(CmObject* sender, int32_t code)
{
    // Any string value that reports here is taken for the filter field; verifyView sets this
    // object as its target.
    if (auto* text = cmCast<UStringValue>(sender)) {
        FString typed;
        text->toString(typed);
        setFilter(typed.text());
        return;
    }
    // A change of the root bank may have added, removed or renamed presets, so the entries below
    // the root are renewed before the viewers measure and redraw.
    if (sender && sender == rootBank && code == kChanged && tree && tree->getRoot()) {
        notifyEntryChanged(tree->getRoot(), true, true);
        redrawViewers(true);
        return;
    }
    PPresetInformerBase::update(sender, code);
}

void PPresetChoiceInformer::setFilter(const char* text)
{
    // Unchanged text ends here, which spares a rebuild and the loss of the open folders. Null
    // counts as empty.
    if (filterText().compare(text ? text : "", kCompareExact) == 0)
        return;
    countUse("Set filter");
    // The text must be stored before the tree is told of the change, because getChildEntries reads
    // it when the entries are listed again.
    filterText() = text ? text : "";
    if (tree && tree->getRoot())
        notifyEntryChanged(tree->getRoot(), true, true);
    // The keys stay with the filter field while the user types.
    refreshTree(false);
    redrawViewers(true);
}

void PPresetChoiceInformer::refreshTree(bool focusTree)
{
    if (!tree || !tree->getRoot() || !UController::getInstance())
        return;
    // With a filter the tree stays open so that the matches are visible. With none it is opened
    // and closed again before the current preset is looked for.
    tree->expandAll(true);
    if (filterText().isEmpty())
        tree->expandAll(false);
    GTreeEntry* current = nullptr;
    for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone() && !current; it.next())
        if (isCurrentPreset(it.getCurrent()))
            current = it.getCurrent();
    // When no entry is the current preset, perhaps because the filter hides it, the first entry
    // under the root is taken.
    if (!current)
        current = tree->getRoot()->getFirstChild();
    for (int32_t i = 0; i < countViewers(); ++i)
        if (auto* viewer = cmCast<GTreeViewerBase>(getViewerAt(i))) {
            viewer->recalcSize(true, true);
            viewer->setCurrentEntry(current, false, true);
        }
    // The focus request is posted to this object and comes back through notify, after the present
    // call has finished.
    if (FMessenger* messenger = FMessenger::getInstance(); messenger && focusTree)
        messenger->postMessage(this, new FMessage("WantFocus"), true);
}

// ---- PPresetChoice ----

PPresetChoice::PPresetChoice(const URect& rect, int32_t style, IController* owner)
    : UValueBox(rect, style, new UStringValue(), FString(), 0), owner(owner)
{
    // The box keeps its own reference on the placeholder value.
    if (UValue* placeholder = getValue())
        placeholder->removeReference();
    // Replaces the placeholder with the node's own choice value if there is one already;
    // doPresetChoice binds again for a value that appears later.
    bindValue();
}

// The copy shares the informer, and with it the tree and its viewers, and holds a reference of its
// own for its destructor to drop.
PPresetChoice::PPresetChoice(const PPresetChoice& other)
    : UValueBox(other), owner(other.owner), informer(other.informer)
{
    if (informer)
        informer->addReference();
}

PPresetChoice::~PPresetChoice()
{
    releaseInformer();
}

void PPresetChoice::releaseInformer()
{
    if (informer)
        informer->removeReference();
    informer = nullptr;
}

PDeviceNode* PPresetChoice::getNode() const
{
    auto* ownerNode = owner ? cmCast<PDeviceNode>(owner->getObject()) : nullptr;
    if (!ownerNode)
        return nullptr;
    // A node can name another node as the owner of its presets. Banks and choice are then taken
    // from that one, else from the control's own node.
    if (auto* other = cmCast<PDeviceNode>(ownerNode->getPresetOwner(0)))
        return other;
    return ownerNode;
}

void PPresetChoice::bindValue()
{
    PDeviceNode* node = getNode();
    if (UValue* choice = node ? node->getPresetChoice() : nullptr) {
        if (choice == getValue())
            return;
        setValue(choice);
        // The informer was made for the bank of the node bound before, so it goes; openBrowser
        // makes a new one when needed.
        releaseInformer();
        return;
    }
    if (!cmCast<UStringValue>(getValue())) {
        // The value box takes its own reference in setValue, so the one from new is released.
        auto* empty = new UStringValue();
        setValue(empty);
        empty->removeReference();
    }
}

void PPresetChoice::focusOut()
{
    UValueBox::focusOut();
    // The box can take the focus only during a rename; onMouseDown switches this on and the end of
    // the rename switches it off.
    focusable = false;
}

bool PPresetChoice::onMouseDown(const UPoint& p)
{
    // While a rename is going on the click is left unhandled and opens no menu.
    if (isFocusView())
        return false;
    if (!getClientRect().contains(p))
        return UValueBox::onMouseDown(p);
    auto* choice = cmCast<PPresetChoiceValue>(getValue());
    if (choice && (style & kRenameStyle) && choice->getBank()) {
        if (!choice->isEnabled())
            return true;
        UController* controller = UController::getInstance();
        // A double click starts the rename, provided the control has the rename style and the bank
        // allows it; other clicks go on to the choice below.
        if (choice->getBank()->canRenamePreset() && controller && controller->isDoubleClick()) {
            focusable = true;
            controller->setFocusView(this);
            return true;
        }
    }
    // A value of another type, such as the placeholder, has no enabled state to ask here and does
    // not block the choice.
    if (!choice || choice->isEnabled())
        doPresetChoice();
    return true;
}

namespace {

// The menu's walk: sub-banks first (as submenus), then the bank's own presets,
// numbered from 1 over the whole walk. With a menu it fills it and finds the
// current preset's number; with a wanted number it finds that preset's global index.
struct MenuWalk
{
    int32_t number = 0;
    int32_t current = -1;
    int32_t mark = PPresetChoice::kNoMark;
    // Numbers start at 1, so the default -1 matches no preset and found stays -1.
    int32_t wanted = -1;
    int32_t found = -1;

    // For a bank with presets P and Q and a sub-bank with X, the menu numbers are X 1, P 2, Q 3,
    // while the global indices are P 0, Q 1, X 2. That is why a menu number has to be converted by
    // a second walk.
    void walk(PPresetBank* bank, UMenu* menu, int32_t depth)
    {
        if (depth >= PPresetBank::kMaxDepth)
            return;
        for (PPresetBank* sub : subBanksOf(bank)) {
            UMenu* subMenu = menu ? new UMenu(sub->getBankName()) : nullptr;
            walk(sub, subMenu, depth + 1);
            // The submenu is filled first and then judged: one left without entries is released
            // instead of being added.
            if (subMenu && subMenu->countEntries() > 0)
                menu->addItemObject(subMenu);
            else if (subMenu)
                subMenu->release();
        }
        for (int32_t i = 0, n = bank->countPresets(); i < n; ++i) {
            ++number;
            const int32_t global = PPresetBank::toGlobalIndex(bank, i);
            if (menu) {
                const char* name = bank->getPresetName(i);
                UMenuItem* item = menu->addItem(name ? name : "", number);
                if (global == current) {
                    if (item)
                        item->setChecked(true);
                    mark = number;
                }
            }
            if (number == wanted)
                found = global;
        }
    }
};

} // namespace

bool PPresetChoice::doPresetChoice()
{
    PDeviceNode* node = getNode();
    auto* bank = node ? cmCast<PPresetBank>(node->getPresetBank(0)) : nullptr;
    if (!bank)
        return false;
    countUse("doPresetChoice");
    auto* ownerNode = owner ? cmCast<PDeviceNode>(owner->getObject()) : nullptr;
    // Several preset sources, sub-banks or more than kMenuLimit presets call for the browser; the
    // menu serves a single flat bank.
    if ((ownerNode && ownerNode->countPresetSources() > 1) || bank->countSubBanks() > 0 ||
        bank->countPresets() > kMenuLimit) {
        UPoint corner(0, getHeight());
        getScreenPosition(corner);
        openBrowser(corner);
        return true;
    }
    // Binding comes before the menu, so that getValue below is the node's present choice and not
    // an older one.
    bindValue();
    // The popup runs until the user has decided, and the control could be dropped in that time.
    releaseObjectPointer hold(cmHold(static_cast<CmObject*>(this)));
    MenuWalk walk;
    walk.current = currentIndexOf(node, bank);
    auto* menu = new UMenu();
    walk.walk(bank, menu, 0);
    const URect& client = getClientRect();
    UPoint where(client.left, client.bottom);
    getScreenPosition(where);
    int32_t tag = -1;
    UMenuItem* chosen = nullptr;
    const int32_t picked = menu->popup(where, -1, &tag, walk.mark, &chosen);
    menu->release();
    // The menu has been released, so chosen is tested for null and not followed; the number needed
    // is in tag.
    if (picked < 0 || !chosen)
        return false;
    // The same walk without a menu turns the picked number back into a global index. In a flat
    // bank tag 2 gives index 1. Both walks must count alike.
    MenuWalk find;
    find.wanted = tag;
    find.walk(bank, nullptr, 0);
    if (find.found < 0)
        return false;
    if (UValue* value = getValue())
        value->getIValue2()->setValue(find.found);
    return true;
}

bool PPresetChoice::openBrowser(const UPoint& screen)
{
    PDeviceNode* node = getNode();
    auto* bank = node ? cmCast<PPresetBank>(node->getPresetBank(0)) : nullptr;
    if (!bank)
        return false;
    // An informer for the same bank is kept from one opening to the next, and its tree with it;
    // another bank needs a new one.
    if (informer && informer->getRootBank() != bank)
        releaseInformer();
    if (!informer)
        informer = new PPresetChoiceInformer(bank, node);
    if (GTree* tree = informer->getTree())
        for (GTreeIterator it(tree, kIterAll | kIterRecursive); !it.isDone(); it.next())
            it.getCurrent()->setMarked(false);
    // Set again by createView while the template is built. Cleared first, so that a template
    // without a tree does not leave a pointer to the view of an earlier popup.
    browserView = nullptr;
    // The informer must exist by now: createView and verifyView both do nothing without it.
    UView* content = IViewTemplateBuilder::build("PopupPresetBrowser", &face, nullptr);
    if (!content)
        return false;
    UDesktop* desktop = UDesktop::getInstance();
    const URect rect = browserRect(desktop ? desktop->getScreenRect() : URect(0, 0, 1024, 768), screen);
    auto* popup = new UPopupWindow(rect, 0x1800, nullptr);
    popup->setFocusView(browserView);
    popup->setCloseOnDeactivate(true);
    content->setSize(URect(0, 0, rect.getWidth(), rect.getHeight()), false);
    popup->addView(content); // takes the template's reference
    // Comes after the template is built, because refreshTree sets the size and current entry of
    // the viewers registered by then.
    informer->refreshTree();
    popup->show();
    if (UController* controller = UController::getInstance())
        if (browserView)
            controller->setFocusView(browserView);
    if (UWindow* own = getWindow())
        own->addChildWindow(popup);
    return true;
}

// On a screen 1000 high that starts at 0, a point at 600 leaves 400 below, and the popup takes 600
// to 1000. A point at 800 leaves 200, less than 300, so it gets half the screen, 282 to 782,
// ending 18 above the point. From a point at 100 the height is limited to 500.
URect PPresetChoice::browserRect(const URect& screenRect, const UPoint& point)
{
    const int32_t screenHeight = screenRect.getHeight();
    const int32_t below = screenRect.bottom - point.y - screenRect.top;
    const int32_t half = int32_t(screenHeight * 0.5);
    int32_t height = below < half ? below : half;
    int32_t top = point.y;
    if (height < int32_t(screenHeight * 0.3)) {
        // Too little room below: half the screen, above the control.
        height = half;
        top = point.y - height - 18;
    }
    return URect(point.x, top, point.x + kBrowserWidth, top + height);
}

UView* PPresetChoice::Face::createView(UIViewElement* element, UIDescription*)
{
    FString name;
    URect rect;
    if (!IViewTemplateBuilder::readElement(element, name, rect) || !name.equals("tree") || !control.informer)
        return nullptr;
    auto* view = new GTreeView(rect, control.informer, 2, 2050, 16);
    // The inner client view is remembered, not the outer one, since openBrowser gives it the
    // keyboard focus.
    control.browserView = view->getClient();
    return view;
}

UView* PPresetChoice::Face::verifyView(UView* view, UIViewElement* element)
{
    FString name;
    URect rect;
    auto* edit = cmCast<UTextEdit>(view);
    if (!edit || !control.informer || !IViewTemplateBuilder::readElement(element, name, rect) ||
        !name.equals("filter"))
        return view;
    // The field shows the filter left from the last opening. The text goes in before the informer
    // becomes the target, so filling the field does not count as typing.
    edit->setText(PPresetChoiceInformer::getFilter().text());
    if (UValue* value = edit->getValue())
        value->setTarget(control.informer, 0, false);
    return view;
}
