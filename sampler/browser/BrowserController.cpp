/*
 * Joins a page's bound values, commands, messages and views to one tree. A pressed button arrives
 * in update, leaves as an action through the command manager and comes back through notify to
 * interpret, which runs the matching method. File kinds go through switchKind to the node filter,
 * whose own change returns to update and has the rows counted again. The informer, which owns the
 * way to the tree, is made on first use over the root held at that moment. Views are kept as plain
 * pointers and dropped when they report their end, and the tree view must be created before the
 * folder view.
 */
#include "sampler/browser/BrowserController.h"

#include <cstring>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GFolderViewer.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/BrowserNodeInfoController.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/UDialogHook.h"

namespace {

// A plain pointer without a reference. The destructor clears it only when it points at the dying
// controller, and then no earlier page takes its place.
BrowserController* gActive = nullptr;
// Shared by all controllers and never set back: only the first "filetypeButtons" template of the
// module's life lets its filter changes out one by one.
bool gFileTypeButtonsSeen = false;

constexpr const char* kCategory = "Browser";
// The position is the case number in interpret: "Refresh" is 0 and "Properties" is 4, which the
// default branch takes. A new or moved name needs the switch changed with it.
constexpr const char* kCommands[] = {"Refresh", "Up", "Expand all", "Collapse all", "Properties"};

bool named(const FString& text, const char* name)
{
    return text.compare(name, kCompareExact) == 0;
}

// Viewers keep their focused entry as the current one.
GTreeEntry* focusedEntry(CmObject* viewer)
{
    auto* base = cmCast<GTreeViewerBase>(viewer);
    return base ? base->getCurrentEntry() : nullptr;
}

// Holds the wait cursor for a scope, so every return takes it back. refreshFocused may call
// refreshNode, which makes a second one inside the first, so the calls then come as on, on, off,
// off.
class WaitCursor
{
public:
    WaitCursor()
    {
        if (UController* gui = UController::getInstance())
            gui->setWaitCursor(true);
    }
    ~WaitCursor()
    {
        if (UController* gui = UController::getInstance())
            gui->setWaitCursor(false);
    }
};

} // namespace

BrowserController* BrowserController::getActive()
{
    return gActive;
}

BrowserController* BrowserController::of(BrowserNode* node)
{
    auto* root = node ? cmCast<RootNode>(node->getRoot()) : nullptr;
    return root ? root->getController() : nullptr;
}

void BrowserController::setActive()
{
    gActive = this;
}

// The kinds are switched on in the filter before this controller becomes its dependent, so these
// first changes do not come back to update.
BrowserController::BrowserController(BrowserNodeFilter* filter, const char* name)
    : nodeFilter(filter), name(name ? name : "")
{
    // The two titles carry tag 0, below the tags update knows, so their changes fall through to
    // the base class.
    addStringValue(this, 0, "folderTitle");
    addStringValue(this, 0, "treeTitle");
    addStringValue(this, kFilter, "filter");
    addValue(this, kUp, "up");
    addValue(this, kRefresh, "refresh");
    addValue(this, kExpandAll, "expandAll");
    addValue(this, kCollapseAll, "collapseAll");

    if (GCommandManager* manager = GCommandManager::getGlobal()) {
        manager->registerCommandWithKey(kCategory, "Refresh", UKeyCode(0, UKeyCode::kF1 + 4, 0));
        manager->registerCommandWithKey(kCategory, "Up", UKeyCode(0, UKeyCode::kBackspace, 0));
        manager->addCommand(kCategory, "Expand all");
        manager->addCommand(kCategory, "Collapse all");
        manager->addHandler(this);
    }

    FileNode::collectFileTypes(fileKinds);
    for (int32_t i = 0; i < fileKinds.count(); ++i) {
        auto* kind = static_cast<FFileType*>(fileKinds.at(i));
        // The tag carries the kind's index: the kind at index 2 gets 10005 + 2 = 10007, and update
        // subtracts kFirstFileType to find it again. The extension is the value's name, by which
        // switchKind looks it up.
        if (UValue* value = fileTypeValues.addValue(this, kFirstFileType + i, kind->getExtension().text()))
            value->setValue(1);
        if (nodeFilter)
            nodeFilter->setFileType(kind, true);
    }
    if (nodeFilter) {
        nodeFilter->addReference();
        nodeFilter->addDependent(this);
    }
    setActive();
}

BrowserController::~BrowserController()
{
    if (gActive == this)
        gActive = nullptr;
    if (GCommandManager* manager = GCommandManager::getGlobal())
        manager->removeHandler(this);
    // Null stands for all views: the controller leaves those still alive, so none reports to it
    // later.
    forgetViews(nullptr);
    // The root holds the tree, which holds the root: the tie is cut first.
    if (auto* root = cmCast<RootNode>(rootNode)) {
        root->setAttribute("GTree", nullptr);
        // Another controller may have taken over the same root since; its link must stay.
        if (root->getController() == this)
            root->setController(nullptr);
    }
    if (informer) {
        informer->removeReference();
        informer = nullptr;
    }
    if (nodeFilter) {
        nodeFilter->removeDependent(this);
        nodeFilter->removeReference();
    }
    if (rootNode)
        rootNode->removeReference();
}

void BrowserController::setRootNode(BrowserNode* node)
{
    if (node == rootNode)
        return;
    // The new node is referenced before the old one is released, so it survives even if the old
    // root held the last reference to it.
    if (node)
        node->addReference();
    if (rootNode)
        rootNode->removeReference();
    rootNode = node;
    if (auto* root = cmCast<RootNode>(node)) {
        root->setController(this);
        // The root learns its tree here if the informer exists already, else in getInformer when
        // the tree is made.
        if (informer)
            root->setAttribute("GTree", informer->getTree());
    }
}

BrowserInformer* BrowserController::getInformer()
{
    if (!informer) {
        informer = new BrowserInformer(rootNode, this);
        if (auto* root = cmCast<RootNode>(rootNode))
            root->setAttribute("GTree", informer->getTree());
    }
    return informer;
}

GTree* BrowserController::getTree() const
{
    // Never makes the informer, unlike getInformer. A non-null tree therefore also proves that
    // informer is set, which removeNode and refreshNode rely on.
    return informer ? informer->getTree() : nullptr;
}

CmObject* BrowserController::getFocusViewer() const
{
    UController* gui = UController::getInstance();
    UView* focus = gui ? gui->getFocusView() : nullptr;
    if (focus && focus == static_cast<UView*>(treeViewer))
        return treeViewer;
    if (focus && folderViewer && focus == static_cast<UView*>(folderViewer))
        return folderViewer;
    return nullptr;
}

// ---- file kinds ----

int32_t BrowserController::indexOfKind(const FFileType* kind) const
{
    // Kinds are matched by pointer: another FFileType object with the same extension is not found.
    for (int32_t i = 0; i < fileKinds.count(); ++i)
        if (fileKinds.at(i) == kind)
            return i;
    return -1;
}

// If a kind stands in two groups, the first one added wins. The result points into fileTypeGroups,
// so it must not be kept across addFileTypeGroup, which may move the groups.
const std::vector<FFileType*>* BrowserController::groupOf(const FFileType* kind) const
{
    for (const auto& group : fileTypeGroups)
        for (const FFileType* member : group)
            if (member == kind)
                return &group;
    return nullptr;
}

void BrowserController::addFileTypeGroup(const std::vector<FFileType*>& kinds)
{
    fileTypeGroups.push_back(kinds);
}

// Brings a kind's value and the filter to the same state. After a click on a grouped button the
// clicked value already has the new state and is left alone, the other members' values are
// written, and the filter is told for each of them.
void BrowserController::switchKind(int32_t index, bool on)
{
    auto* kind = static_cast<FFileType*>(fileKinds.at(index));
    if (!kind)
        return;
    if (UValue* value = fileTypeValues.getValue(kind->getExtension().text()))
        if ((value->getValue() != 0) != on)
            value->setValueNotify(on ? 1 : 0, false);
    if (nodeFilter)
        nodeFilter->setFileType(kind, on);
}

void BrowserController::setFileTypesEnabled(const std::vector<FFileType*>& kinds, bool on)
{
    for (FFileType* kind : kinds) {
        // A member that is not among the page's kinds is skipped, so a group may name more kinds
        // than the page has.
        const int32_t index = indexOfKind(kind);
        if (index >= 0)
            switchKind(index, on);
    }
}

void BrowserController::setFileTypeEnabled(FFileType* kind, bool on)
{
    // A grouped kind takes its whole group along: with A and B in one group, switching A off
    // switches B off too.
    if (const std::vector<FFileType*>* group = groupOf(kind)) {
        setFileTypesEnabled(*group, on);
        return;
    }
    const int32_t index = indexOfKind(kind);
    if (index >= 0)
        switchKind(index, on);
}

// ---- the tree ----

bool BrowserController::hasListedChildren(BrowserNode* node)
{
    GTree* tree = getTree();
    GTreeEntry* entry = tree ? tree->findEntryOf(node) : nullptr;
    // Tells only what is already built. A folder not opened yet answers false even if it has
    // children on disk, and asking does not list it.
    return entry && entry->childrenBuilt() && entry->hasChildEntries();
}

void BrowserController::addNodeEntry(BrowserNode* parent, BrowserNode* node, bool sorted)
{
    // The hook runs before the tree is looked at, so the derived page hears of the change even
    // when the parent has no entry here.
    listingChanged();
    GTree* tree = getTree();
    GTreeEntry* parentEntry = tree ? tree->findEntryOf(parent) : nullptr;
    if (!parentEntry || !node)
        return;
    node->setParent(parent);
    if (parentEntry->mayHaveChildren() && !parentEntry->childrenBuilt()) {
        // An entry never listed lists the new node with all the others.
        tree->rebuildChildren(parentEntry);
        tree->deferChanged(kChanged);
        return;
    }
    node->addReference(); // the entry takes it over
    GTreeEntry* entry = tree->addObjectEntry(parentEntry, node);
    if (!entry) {
        // No entry was made to take the reference over, so it is given back here.
        node->removeReference();
        return;
    }
    if (sorted)
        parentEntry->resortChild(tree, entry);
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
}

void BrowserController::removeNode(BrowserNode* node, bool deleteFromDisk)
{
    listingChanged();
    GTree* tree = getTree();
    GTreeEntry* entry = tree ? tree->findEntryOf(node) : nullptr;
    if (!entry)
        return;
    if (deleteFromDisk) {
        CmLinkedList nodes, deleted, rest;
        nodes.setOwnership(CmContainer::kShared);
        deleted.setOwnership(CmContainer::kShared);
        rest.setOwnership(CmContainer::kShared);
        nodes.add(node);
        node->deleteFromDisk(nodes, deleted, rest);
        // Nothing was deleted on disk, so the entry stays in the tree.
        if (deleted.count() == 0)
            return;
        // Deleting may itself change the tree, so the entry found before is looked up afresh. If
        // the node has none any more, there is nothing left to take out.
        entry = tree->findEntryOf(node);
        if (!entry)
            return;
    }
    // The focus must leave the subtree before it goes, or the viewer would keep an entry that is
    // being removed. With "a/b/c" focused, removing "a/b" moves the focus to "a".
    if (treeViewer && treeViewer->getCurrentEntry() &&
        (treeViewer->getCurrentEntry() == entry || entry->containsEntry(treeViewer->getCurrentEntry(), true)))
        treeViewer->setCurrentEntry(entry->getParentEntry(), false, true);
    informer->removeEntry(entry);
    tree->deferChanged(kChanged);
}

void BrowserController::refreshNode(BrowserNode* node)
{
    listingChanged();
    GTree* tree = getTree();
    if (!tree)
        return;
    WaitCursor wait;
    GTreeEntry* entry = node ? tree->findEntryOf(node) : nullptr;
    // A null node, or one without an entry, stands for the entry focused in the tree.
    if (!entry && treeViewer)
        entry = treeViewer->getCurrentEntry();
    if (!entry)
        return;
    // The viewers let go of the old children before the entry lists again.
    informer->notifyEntryChanged(entry, true, true);
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
}

void BrowserController::refreshFocused()
{
    GTreeEntry* entry = treeViewer ? treeViewer->getCurrentEntry() : nullptr;
    BrowserNode* node = BrowserInformer::nodeOfEntry(entry);
    if (!entry || !node)
        return;
    WaitCursor wait;
    // True means the node did the work itself. Only otherwise does the general way run, and with
    // it the listingChanged hook.
    if (!node->refresh())
        refreshNode(node);
}

void BrowserController::goUp()
{
    GTreeEntry* entry = treeViewer ? treeViewer->getCurrentEntry() : nullptr;
    GTreeEntry* parent = entry ? entry->getParentEntry() : nullptr;
    if (!parent)
        return;
    // The entry came from treeViewer, so the viewer is set here. At the topmost entry there is no
    // parent and the command does nothing.
    treeViewer->setCurrentEntry(parent, false, true);
}

void BrowserController::rebuildTree(bool all)
{
    GTree* tree = getTree();
    if (!tree)
        return;
    // With all, the entries list again from the root down. Without it they stay and only the row
    // counts are thrown away, which is the way a filter change takes.
    if (all && tree->getRoot() && informer)
        informer->notifyEntryChanged(tree->getRoot(), true, true);
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
}

void BrowserController::expandAll(bool expand)
{
    GTree* tree = getTree();
    if (!tree || !informer)
        return;
    if (expand) {
        // The walk may cover the machine: it shows where it is, yields to the
        // host with each folder, and stops at Cancel.
        bool cancel = false;
        // The hook is given the address of cancel, which is declared first and so outlives it.
        UDialogHook hook("Expanding ...", "", UDialogHook::kAnimated);
        hook.setCancelFlag(&cancel);
        BrowserOpenFailures failures;
        hook.begin();
        informer->expandTree(tree->getRoot(), &hook);
        hook.end();
        // The failures are told only after the progress dialog has ended, and before the folders
        // concerned are handed on for listing again.
        failures.tell();
        informer->relistWhenOpened(failures);
    } else
        tree->expandAll(false);
    // Also reached after a cancelled walk, since the folders opened up to then have changed the
    // rows.
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
}

void BrowserController::showProperties()
{
    // The focused viewer decides whose entry is meant; with the focus elsewhere it is the tree's.
    CmObject* viewer = getFocusViewer();
    if (!viewer)
        viewer = treeViewer;
    BrowserNode* node = BrowserInformer::nodeOfEntry(focusedEntry(viewer));
    if (!node)
        return;
    // The tree may change while the dialog is open and drop its hold on the node, so one reference
    // is kept here. The inner block ends the info controller, which was made over the node, before
    // that reference is released.
    node->addReference();
    {
        BrowserNodeInfoController info(node);
        runNodeInfoDialog(info);
    }
    node->removeReference();
}

// ---- context menu ----

void BrowserController::appendContextMenu(UContextMenu* menu, CmObject* viewer, CmObject*, BrowserNode* node)
{
    // Done before the test for a node, so a menu opened beside the rows still makes this page the
    // active one.
    setActive();
    // Kept until the next menu is built, so that a command picked after this call can still ask
    // where its menu stood.
    menuFromList = viewer && viewer == static_cast<CmObject*>(folderViewer);
    if (!node || !menu)
        return;
    // A node that adds its own info entry gets neither the separator nor the "Properties" command
    // below.
    const bool infoAdded = node->appendInfoMenu(menu);
    node->appendContextMenu(menu);
    if (!infoAdded) {
        UMenu* items = menu->getMenu();
        const int32_t count = items ? items->countEntries() : 0;
        const char* last = count > 0 ? items->getItem(count - 1)->getTitle() : nullptr;
        // A separator goes in only after an item that is not one already. An empty menu gets none,
        // so it does not begin with a line; an item without a title counts as an ordinary item.
        if (count > 0 && (!last || std::strcmp(last, "~-~") != 0))
            menu->addItem("~-~", 0);
        menu->addCommand(kCategory, "Properties", "Properties");
    }
    // Offered in the tree only, because the command works on the tree's focused entry, which is
    // not the row clicked in the folder view.
    if (viewer && viewer == static_cast<CmObject*>(treeViewer) && node->isExpandable())
        menu->addCommand(kCategory, "Refresh", "Refresh");
}

// ---- messages ----

bool BrowserController::interpret(const char* category, const char* command, bool execute, FMessage& message)
{
    // Edit commands belong to the focused viewer and are passed on as the same message, whether
    // asked or executed. Without a focused viewer the answer is no.
    if (std::strcmp(category, "Edit") == 0) {
        if (!FMessenger::getInstance())
            return false;
        auto* viewer = cmCast<UView>(getFocusViewer());
        return viewer && viewer->notify(message) > 0;
    }
    if (std::strcmp(category, kCategory) != 0)
        return false;
    int32_t which = -1;
    for (int32_t i = 0; i < int32_t(std::size(kCommands)); ++i)
        if (std::strcmp(command, kCommands[i]) == 0)
            which = i;
    if (which < 0)
        return false;
    // The question whether a command is known ends here. The answer is yes even where running it
    // would change nothing, such as "Up" at the topmost entry.
    if (!execute)
        return true;
    switch (which) {
    case 0:
        refreshFocused();
        break;
    case 1:
        goUp();
        break;
    case 2:
        expandAll(true);
        break;
    case 3:
        expandAll(false);
        break;
    default:
        showProperties();
        break;
    }
    return true;
}

int32_t BrowserController::notify(FMessage& message)
{
    if (message.isNamed("ContextMenu")) {
        auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"));
        if (!menu || !message.getObjectAttribute("Where"))
            return -1;
        CmObject* base = message.getObjectAttribute("BaseView");
        CmObject* viewer = nullptr;
        GSelection* selection = nullptr;
        BrowserNode* node = nullptr;
        // Only the page's own two viewers count. A menu from any other view goes on with null
        // viewer, selection and node. The pointer match also makes the static cast below valid, as
        // both viewers are GTreeViewerBase objects.
        if (base && (base == static_cast<CmObject*>(treeViewer) || base == static_cast<CmObject*>(folderViewer))) {
            viewer = base;
            selection = static_cast<GTreeViewerBase*>(base)->getSelection();
            node = BrowserInformer::nodeOfEntry(focusedEntry(base));
        }
        appendContextMenu(menu, viewer, selection, node);
        return 2;
    }
    const bool execute = message.isNamed("Interpret");
    if (execute || message.isNamed("CanInterpret")) {
        // A page whose views are not shown takes no keys: the editor makes
        // its browser pages whether or not one is open. The page whose view
        // has the keyboard answers them, else the one last used.
        if (!treeViewer || (gActive != this && !getFocusViewer()))
            return 0;
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action)
            return 0;
        return interpret(action->getCategory().text(), action->getName().text(), execute, message) ? 1 : 0;
    }
    return CmObject::notify(message);
}

// Senders are told apart by identity first, then by the value's tag; what matches nothing goes to
// the base class.
void BrowserController::update(CmObject* sender, int32_t code)
{
    if (sender && sender == static_cast<CmObject*>(nodeFilter)) {
        if (rootNode) {
            // The root hears of the change before the row counts are thrown away, so a new count
            // starts from nodes already told.
            FMessage changedFilter("nodeFilterChanged");
            rootNode->notify(changedFilter);
            rebuildTree(false);
        }
        return;
    }
    // Any dying sender may come here, since forgetViews compares it with each view it holds and
    // ignores the rest.
    if (code == kDestroyed) {
        forgetViews(sender);
        return;
    }
    if (sender && sender == static_cast<CmObject*>(treeView) && code == UView::kSizeChanged) {
        // The tree view does not say which separator moved it, so null has it searched for.
        storeSplitPosition(nullptr);
        return;
    }
    // When the tree view reports its new size the separator may still be at its old place. Storing
    // again on its own report leaves the final position in the settings.
    if (sender && sender == static_cast<CmObject*>(separatorView) && code == UView::kSizeChanged) {
        storeSplitPosition(separatorView);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        CmObject::update(sender, code);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kFilter) {
        FString text;
        value->toString(text);
        // Uses getInformer because a filter text may arrive before the tree view has been created.
        getInformer()->setNameFilter(text.text());
        return;
    }
    if (tag >= kUp && tag <= kCollapseAll) {
        // Only a non-zero value fires the command; the change back to 0 is swallowed.
        if (value->getValue() == 0)
            return;
        // Must come before the command is sent: a click may leave the focus outside both viewers,
        // and notify then turns the command down unless this page is the active one.
        setActive();
        // Follows the order of the tags, not that of kCommands: kExpandAll gives 10003 - 10001 =
        // 2, "Expand all".
        static const char* const names[] = {"Up", "Refresh", "Expand all", "Collapse all"};
        if (GCommandManager* manager = GCommandManager::getGlobal()) {
            GAction action(kCategory, names[tag - kUp]);
            manager->sendInterpret(&action);
        }
        return;
    }
    // The tags above kFirstFileType are open-ended, so the range alone is not enough: the value
    // must also be one of fileTypeValues.
    if (tag >= kFirstFileType && tag < kFirstFileType + fileKinds.count() && fileTypeValues.indexOfValue(value) >= 0) {
        const bool on = value->getValue() != 0;
        UController* gui = UController::getInstance();
        // With Ctrl held, every kind takes the state of the clicked one. The list holds all kinds
        // of the page, so groups need no look-up here.
        if (gui && (gui->takeMessageModifiers() & kModifierCtrl)) {
            std::vector<FFileType*> all;
            for (int32_t i = 0; i < fileKinds.count(); ++i)
                all.push_back(static_cast<FFileType*>(fileKinds.at(i)));
            setFileTypesEnabled(all, on);
        } else if (nodeFilter) {
            setFileTypeEnabled(static_cast<FFileType*>(fileKinds.at(tag - kFirstFileType)), on);
        }
        return;
    }
    CmObject::update(sender, code);
}

// A null sender forgets every view, else only the one that matches. Each pointer is tested by
// itself, so views may go in any order.
void BrowserController::forgetViews(CmObject* sender)
{
    const bool all = sender == nullptr;
    if (treeViewer && (all || sender == static_cast<CmObject*>(treeViewer))) {
        treeViewer->removeDependent(this);
        treeViewer = nullptr;
    }
    if (folderView && (all || sender == static_cast<CmObject*>(folderView))) {
        folderView->removeDependent(this);
        folderView = nullptr;
        // The folder viewer is not subscribed to by itself, so its pointer has to go together with
        // the folder view's.
        folderViewer = nullptr;
    }
    if (treeView && (all || sender == static_cast<CmObject*>(treeView))) {
        treeView->removeDependent(this);
        treeView = nullptr;
    }
    if (separatorView && (all || sender == static_cast<CmObject*>(separatorView))) {
        separatorView->removeDependent(this);
        separatorView = nullptr;
    }
}

// ---- views ----

IController* BrowserController::getController(const char* controllerName)
{
    if (controllerName && std::strcmp(controllerName, "fileTypes") == 0)
        return &fileTypeValues;
    return nullptr;
}

UView* BrowserController::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    const FString& viewName = element->getName();
    FTypes::Rect r{};
    element->getRect(r);
    const URect rect(r.left, r.top, r.right, r.bottom);
    const char* style = element->getAttribute("style");
    const bool styled = style && style[0];
    // The words are found as substrings, so their order and what separates them in the style do
    // not matter. A missing or empty style matches none.
    auto has = [&](const char* word) { return styled && std::strstr(style, word) != nullptr; };
    if (named(viewName, "tree")) {
        // A page has one tree view; a second "tree" element gets null while the first lives.
        if (treeView)
            return nullptr;
        uint32_t flags = 0x2800 | 0x10000;
        if (has("hideLeaves"))
            flags |= 1;
        if (has("hideRoot"))
            flags |= 2;
        if (has("transparent"))
            flags |= 0x4000;
        if (has("multiSelect"))
            flags |= 0x10;
        if (has("rubberSelect"))
            flags |= 0x200;
        // The page may be made before the skin's scheme is current (a
        // compiled skin loads behind the editor): its colours are taken as
        // the skin builds its views.
        getInformer()->applySkinColors();
        auto* view = new GTreeView(rect, getInformer(), flags, 19, 16);
        treeView = view;
        treeViewer = view->getTreeViewer();
        view->addDependent(this);
        if (treeViewer) {
            treeViewer->addDependent(this);
            treeViewer->setMargins(0, 0);
        }
        treeViewCreated(-1, GTreeViewerBase::kRowHeight);
        return view;
    }
    if (named(viewName, "folder")) {
        // The folder view is built on the tree view, so a template must name "tree" before
        // "folder", or the latter gets null.
        if (folderView || !treeView)
            return nullptr;
        const int32_t flags = has("transparent") ? 0x883 : 3;
        auto* view = new GFolderView(rect, treeView, flags, 16);
        folderView = view;
        folderViewer = view->getFolderViewer();
        view->addDependent(this);
        if (folderViewer) {
            // 0x80 is part of 0x883 but not of 3, so the option follows the "transparent" style.
            if (flags & 0x80)
                folderViewer->setOption(GTreeViewerBase::kTransparent, true);
            folderViewer->setOption(GTreeViewerBase::kExactDrop, true);
            // Typed letters jump to a row, as in the tree.
            folderViewer->setKeySelection(true);
        }
        return view;
    }
    return nullptr;
}

UView* BrowserController::verifyView(UView* view, UIViewElement*)
{
    auto* separator = cmCast<USeparatorView>(view);
    FDefaultPool* pool = getDefaultPool();
    int32_t position = 0;
    // moveBy takes a distance: with 240 stored and the separator at 200 it moves by 40. This
    // happens before the controller subscribes below, so restoring does not come back as a move to
    // store. With nothing stored the separator stays where the skin put it.
    if (separator && pool && pool->findInt(name.text(), "separatorPos", position))
        separator->moveBy(position - separator->getPosition(), false);
    // Only the first separator is followed for its moves; a further one is still set to the stored
    // position.
    if (separator && !separatorView) {
        separatorView = separator;
        separator->addDependent(this);
    }
    return view;
}

void BrowserController::storeSplitPosition(USeparatorView* separator)
{
    UView* base = treeView;
    // Without a given separator, the search climbs from the tree view to the nearest "UBaseView"
    // and then looks down from there. If no such parent exists, base ends as null and nothing is
    // stored.
    while (!separator && base && std::strcmp(base->getClassName(), "UBaseView") != 0)
        base = base->getParent();
    auto isSeparator = [](UView* view, void*) { return cmCast<USeparatorView>(view) != nullptr; };
    if (!separator && base)
        separator = cmCast<USeparatorView>(base->findSubView(isSeparator, nullptr, true));
    FDefaultPool* pool = getDefaultPool();
    if (!separator || !pool)
        return;
    pool->setInt(name.text(), "separatorPos", separator->getPosition());
}

// Once the buttons are built, switches on each kind that has none, since the user would have no
// button to bring it back with.
void BrowserController::viewsCreated(UView*, UIViewElement* element)
{
    if (!element || !named(element->getName(), "filetypeButtons"))
        return;
    const bool first = !gFileTypeButtonsSeen;
    gFileTypeButtonsSeen = true;
    // The earlier state is remembered and restored, so a suspension begun outside this call
    // outlasts it.
    const bool wasSuspended = nodeFilter && nodeFilter->isSuspended();
    if (!first && nodeFilter)
        nodeFilter->setSuspended(true);
    // A value that only its container holds has no button: that kind stays shown.
    auto unbound = [&](const FFileType* kind) {
        UValue* value = fileTypeValues.getValue(kind->getExtension().text());
        return !value || value->getRefCount() <= 1;
    };
    for (int32_t i = 0; i < fileKinds.count(); ++i) {
        auto* kind = static_cast<FFileType*>(fileKinds.at(i));
        // One button is enough for a group. If A has a button and B has none, both keep their
        // state, because A's button switches B as well. Only a group with no button at all is
        // switched on, and doing so again for each member changes nothing.
        if (const std::vector<FFileType*>* group = groupOf(kind)) {
            bool anyBound = false;
            for (const FFileType* member : *group)
                anyBound = anyBound || !unbound(member);
            if (!anyBound)
                setFileTypeEnabled(kind, true);
        } else if (unbound(kind)) {
            switchKind(i, true);
        }
    }
    if (!first && nodeFilter)
        nodeFilter->setSuspended(wasSuspended);
}

// ---- NodeFilterBatch ----

NodeFilterBatch::NodeFilterBatch(BrowserNodeFilter* filter) : filter(filter)
{
    // A null filter makes the whole batch do nothing, and the destructor tests for it again.
    if (!filter)
        return;
    // The state found is saved rather than assumed to be off, so a batch inside another leaves the
    // filter suspended when it ends.
    suspended = filter->isSuspended();
    count = filter->getChangeCount();
    filter->setSuspended(true);
    filter->setChangeCount(-100);
}

NodeFilterBatch::~NodeFilterBatch()
{
    if (!filter)
        return;
    // The suspension is lifted first, so that the change announced last is not held back by this
    // batch. The count is written in between, which overrides whatever the scope left in it before
    // the dependents are told.
    filter->setSuspended(suspended);
    // One real change: the counter ends two above where it stood.
    filter->setChangeCount(count);
    filter->changed(kChanged);
}
