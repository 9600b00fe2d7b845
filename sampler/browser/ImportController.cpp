/*
 * Runs the sampler's import page, where several browse pages take turns in one shared tree. A
 * switch stores the outgoing page's entries and view in its BrowseTree, empties the tree and puts
 * the incoming page's back. Button and menu values arrive in update(), messages and commands in
 * notify(), and both lead to the same page, preview and import methods. A selection passes through
 * nodeSelected(), which holds the current node and its sample face for the preview. Listings go
 * stale when the name filter changes, the editor writes files or a folder's time moves, so stamps
 * and an idle watch decide when to list again.
 */
#include "sampler/browser/ImportController.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GFolderViewer.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/PathStamp.h"
#include "platform/Text.h"
#include "platform/gui/Window.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowseTree.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/ConvertXmlToFxp.h"
#include "sampler/browser/DiscImportController.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ImportNodeFilter.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/browser/RootImportNode.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/editor/IFileWrittenListener.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsEditorController.h"
#include "sampler/editor/VsWaitCursor.h"
#include "sampler/files/AudioFile.h"
#include "sampler/plugin/VstSampler.h"

namespace {

// The page activated last; cleared by the page itself when it goes.
std::atomic<ImportController*> gCurrent{nullptr};
// Read once, in the constructor: a page made before a factory is set has no disc controller, and
// update() and getController() then work with a null one.
ImportController::DiscControllerFactory gDiscFactory = nullptr;

// The pages alive, each told of the files the editor writes (GUI thread
// only); the count of those files, against which a page's kept entries are
// stamped.
std::vector<ImportController*> gLivePages;
int32_t gFilesWritten = 0;

class WrittenFilesListener : public IFileWrittenListener
{
public:
    void fileWritten(const char* path) override
    {
        // Counted before the pages are told, so a page that relists itself in fileWritten() stamps
        // itself with the new count. A page that does not show the folder keeps its older stamp,
        // and switchPage() sees the difference when that page comes back.
        ++gFilesWritten;
        // A page may go while another lists: each is looked up anew.
        const std::vector<ImportController*> pages = gLivePages;
        for (ImportController* page : pages)
            if (std::find(gLivePages.begin(), gLivePages.end(), page) != gLivePages.end())
                page->fileWritten(path);
    }
};

bool installWrittenFilesListener()
{
    // A function static, because install() is given its address: the object has to outlive every
    // page and cannot sit on the stack.
    static WrittenFilesListener listener;
    IFileWrittenListener::install(&listener);
    return true;
}

FInitializer writtenFilesListenerHook(&installWrittenFilesListener, "WrittenFilesListener");

// The order is part of the code: interpret() switches on the index and lets index 1, "Import",
// through without a selection. A new command goes at the end, with its own case there, since the
// default case runs the last one. appendContextMenu() repeats three of these names, and they must
// match letter for letter.
constexpr const char* kImportCommands[] = {"Add to Favorites", "Import", "Repair FXP Files",
                                     "Convert XML Files to FXP Files"};
// In the order of the value tags: the constructor gives entry i the tag kBrowseDisc + i, and
// update() turns the tag back into a page by subtracting kBrowseDisc.
constexpr const char* kPageValues[] = {"browseDisc", "browseFiles1", "browseFiles2", "browseFiles3"};
// Bounds the climb in findTreeItem(), which would otherwise depend on ascend() failing or a volume
// root turning up.
constexpr int32_t kMaxImportPathDepth = 256;

// The kinds that one file-type button switches together, by their place in the kind list.
constexpr int32_t kAiffKinds[] = {FileNode::kAiff, FileNode::kAifc};
constexpr int32_t kRexKinds[] = {FileNode::kRex, FileNode::kRex2};
constexpr int32_t kKurzweilKinds[] = {FileNode::kFirstForeign, FileNode::kFirstForeign + 1,
                                      FileNode::kFirstForeign + 2};
// Counted back from the first disk image, so these two must stay directly before it in FileNode's
// kind list. A kind inserted between them would change what this button switches.
constexpr int32_t kKontaktKinds[] = {FileNode::kFirstDiskImage - 2, FileNode::kFirstDiskImage - 1};
constexpr int32_t kSoundFontKinds[] = {FileNode::kSoundFont, FileNode::kSoundFont3};
constexpr int32_t kGigaKinds[] = {FileNode::kGiga, FileNode::kDls};
constexpr int32_t kDiskImageKinds[] = {FileNode::kFirstDiskImage, FileNode::kFirstDiskImage + 1,
                                       FileNode::kFirstDiskImage + 2, FileNode::kLastKind};

// May answer null for a place without a descriptor, which kindTypes(), restoreState() and
// saveState() skip. The const is cast away because the type lists and filter calls here take a
// plain FFileType pointer.
FFileType* kindType(int32_t kind)
{
    const FileNode::FileTypeDesc* desc = FileNode::getFileKind(kind);
    return desc ? const_cast<FFileType*>(desc->fileType) : nullptr;
}

// The array's length is deduced, so groups of two, three or four kinds share this one function. A
// kind without a type is left out, which can make the result shorter than the list.
template <size_t N>
std::vector<FFileType*> kindTypes(const int32_t (&kinds)[N])
{
    std::vector<FFileType*> types;
    for (int32_t kind : kinds)
        if (FFileType* type = kindType(kind))
            types.push_back(type);
    return types;
}

GSelection* selectionOf(CmObject* viewer)
{
    auto* base = cmCast<GTreeViewerBase>(viewer);
    return base ? base->getSelection() : nullptr;
}

// A selected object: tree selections hold entries, others the nodes themselves.
BrowserNode* nodeOfSelected(CmObject* object)
{
    if (auto* entry = cmCast<GTreeEntry>(object))
        return BrowserInformer::nodeOfEntry(entry);
    return cmCast<BrowserNode>(object);
}

// The nodes of a selection, in order (not referenced).
void nodesOf(CmObject* selection, CmLinkedList& nodes)
{
    // Set before the first add: the nodes are not referenced for this list, so it must not release
    // them when it goes. They belong to the tree, and the list is good only while the tree keeps
    // them.
    nodes.setOwnership(CmContainer::kShared);
    if (auto* tree = cmCast<GTreeSelection>(selection)) {
        for (int32_t i = 0; i < tree->getEntries().count(); ++i)
            if (BrowserNode* node = nodeOfSelected(tree->getEntries().at(i)))
                nodes.add(node);
        return;
    }
    auto* list = cmCast<GSelection>(selection);
    for (int32_t i = 0, n = list ? list->count() : 0; i < n; ++i)
        if (BrowserNode* node = nodeOfSelected(list->at(i)))
            nodes.add(node);
}

void selectedNodes(CmObject* viewer, CmLinkedList& nodes)
{
    nodesOf(selectionOf(viewer), nodes);
}

} // namespace

ImportController* ImportController::getCurrent()
{
    // Pairs with the release store in notify(): a thread that reads the pointer also sees what the
    // page wrote before it was activated. No reference comes with it, so it does not keep the page
    // alive.
    return gCurrent.load(std::memory_order_acquire);
}

void ImportController::setDiscControllerFactory(DiscControllerFactory factory)
{
    gDiscFactory = factory;
}

ImportController::ImportController(VstSampler* sampler, const char* name)
    : BrowserController(new ImportNodeFilter, name), sampler(sampler)
{
    // The browser part holds the filter now.
    getNodeFilter()->removeReference();

    // The steps below build on each other. The pages come before the first selectPage(),
    // "browseSorted" before setSortedFromPage() looks it up, and all stored values before
    // restoreState() fills them by name. The page joins gLivePages last, so fileWritten() cannot
    // reach it half built.
    pageGroup = new URadioValueGroup;
    favorites = new FavoritesController(this);
    if (GCommandManager* manager = GCommandManager::getGlobal())
        for (const char* command : kImportCommands)
            manager->addCommand(kCategory, command);
    setFileTypeEnabled(kindType(FileNode::kContentFile), true);

    for (int32_t i = 0; i < kPageCount; ++i) {
        auto* page = new BrowseTree(i, getName().text());
        if (i == kDiscPage) {
            page->clear();
        } else if (i < kFirstAutoBrowsePage) {
            page->setTitle(platform::formatText("File Browser %d", i).c_str());
        } else {
            // Page numbers run on from the file pages, so 3 is taken off for the title: page 4
            // reads "Auto Browse 1". These pages list the database instead of drives and start
            // closed.
            page->setTitle(platform::formatText("Auto Browse %d", i - 3).c_str());
            page->setListsDrives(false);
            page->setListsDatabase(true);
            page->setOpened(false);
        }
        pages[i] = page;
    }

    auto* root = new RootImportNode(this);
    setRootNode(root);
    root->removeReference();

    for (int32_t i = 0; i < 4; ++i)
        pageGroup->addValue(addValue(this, kBrowseDisc + i, kPageValues[i]), nullptr);
    addValue(this, kAutoBrowse, "autoBrowse");
    addValue(this, kBrowseSorted, "browseSorted");
    // The tree exists from here on: the root learns it as "GTree".
    getInformer();

    // Without reload the page is put in place but not forced to list itself: no view exists yet,
    // and treeViewCreated() expands the top entry when one does.
    if (getTree())
        selectPage(1, false, false);

    addValue(this, kAutoBrowseScan, "autoBrowseScan");
    addValue(this, kPlay, "play");
    addValue(this, kAutoPlay, "autoPlay");
    addValue(this, kLoopPlay, "loopPlay");
    // The default is what a reset goes back to; the value starts there too.
    addIntDefValue(this, kVolume, "volume", 0, 1000, 800)->setValue(800);
    addIntDefValue(this, kPosition, "position", 0, 1000, 0);
    addValue(this, kImport, "import");
    auto* categories = new UMenu;
    TesselEditor::fillCategoryMenu(categories, nullptr, false, true);
    addExistingValue(this, kProgCategory, "progCategory", new VsMenuValue(categories, true))->setValue(0);
    categories->release();
    // Kept as a member, unlike the category menu released just above, because chooseCategory()
    // refills this same menu for each category. The destructor gives up the reference.
    subCategories = new UMenu;
    addExistingValue(this, kProgSubCategory, "progSubCategory", new VsMenuValue(subCategories, true))->setValue(0);

    // The reference that comes back is the page's own and is dropped in the destructor.
    if (gDiscFactory)
        discController = gDiscFactory(this);

    restoreState();

    addFileTypeGroup(kindTypes(kDiskImageKinds));
    addFileTypeGroup(kindTypes(kAiffKinds));
    addFileTypeGroup(kindTypes(kRexKinds));
    addFileTypeGroup(kindTypes(kKurzweilKinds));
    addFileTypeGroup(kindTypes(kKontaktKinds));
    addFileTypeGroup(kindTypes(kSoundFontKinds));
    addFileTypeGroup(kindTypes(kGigaKinds));

    // Without the mount watcher the drives stay as listed.
    watchingVolumes = FNFileSystem::instance()->startDeviceNotifications(this);
    gLivePages.push_back(this);
}

// The order keeps callbacks out first: idle watches, the list of live pages, volume notices and
// waiting messages are all cut before anything they would touch is released. The state is saved
// while the tree and the pages still exist.
ImportController::~ImportController()
{
    previewWatch.watch(false);
    folderWatch.watch(false);
    gLivePages.erase(std::remove(gLivePages.begin(), gLivePages.end(), this), gLivePages.end());
    ImportController* self = this;
    // Clears the pointer only while it still names this page. If another page was activated since,
    // the exchange fails and that page stays current.
    gCurrent.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    if (watchingVolumes)
        FNFileSystem::instance()->stopDeviceNotifications(this);
    // Mount messages and a pending "restoreFocusEntry" may still wait for this page.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // The sample is told to let go of its audio before its interface reference is given up, since
    // that reference may be the last thing that keeps the node's face usable.
    if (currentSample) {
        currentSample->releaseSample(sampler);
        currentSample->release();
        currentSample = nullptr;
    }
    if (discController) {
        discController->removeReference();
        discController = nullptr;
    }
    // With the views still there the page's position is captured now; if they went earlier,
    // update() saved it when the first of them was destroyed. This runs before saveState(), which
    // writes out what the capture recorded.
    if (getTreeViewer())
        savePage();
    saveState();

    // The owner is cleared first because someone else may still hold the favorites controller,
    // which would then point to a page that is gone.
    if (favorites) {
        favorites->setOwner(nullptr);
        favorites->removeReference();
        favorites = nullptr;
    }
    // The root node can outlive this page through other references, so its links to the page and
    // to the BrowseTree are cut before the pages are released below.
    if (auto* root = cmCast<RootImportNode>(getRootNode())) {
        root->setBrowseTree(nullptr);
        root->setAttribute("ImportController", nullptr);
    }
    for (BrowseTree*& page : pages) {
        if (page)
            page->removeReference();
        page = nullptr;
    }
    if (pageGroup)
        pageGroup->release();
    if (subCategories)
        subCategories->release();
    if (currentNode)
        currentNode->removeReference();
}

BrowseTree* ImportController::getPage(int32_t index) const
{
    // Page numbers come from values, from arithmetic and from another page, so the range is
    // checked here. An index outside it answers null, and callers use that as their validity test.
    return index >= 0 && index < kPageCount ? pages[index] : nullptr;
}

ImportNodeFilter* ImportController::getImportFilter() const
{
    return cmCast<ImportNodeFilter>(getNodeFilter());
}

// ---- saved state ----

void ImportController::restoreState()
{
    // Called once from the constructor, after the values exist. A missing pool or group, as on a
    // first start, leaves the defaults that the constructor set.
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(getName().text()) : nullptr;
    if (!group)
        return;
    for (const char* name : {"autoPlay", "loopPlay", "volume"})
        restoreValue(name, *group);
    // A nonzero "dropLastLocations" skips the stored positions, while values and file types are
    // restored all the same. The loop starts at 1 because the disc page's content comes from a
    // message and is not saved.
    int32_t drop = 0;
    if (!pool->findInt(kImportSettingsGroup, "dropLastLocations", drop) || drop == 0)
        for (int32_t i = 1; i < kPageCount; ++i)
            pages[i]->restore();
    // The current page shows its restored sorting.
    if (BrowseTree* page = getPage(currentPage))
        setSortedFromPage(page);
    // Without a stored list the filter stays as it is: the loop below only switches kinds off, so
    // running it on nothing would disable every kind.
    const char* types = group->getString("fileTypes");
    if (!types || !types[0])
        return;
    for (int32_t i = 0; i < FileNode::getFileKindCount(); ++i) {
        FFileType* kind = kindType(i);
        if (!kind)
            continue;
        // The parentheses make the search match whole extensions: "ai" is not found in "(aif)",
        // because "(ai)" does not occur there. saveState() writes the same form, one marker
        // directly after the other.
        std::string marker = "(" + std::string(kind->getExtension().text()) + ")";
        // Settings saved before a kind joined its button's group follow the button.
        if ((i == FileNode::kDls || i == FileNode::kSoundFont3) && !std::strstr(types, marker.c_str()))
            if (FFileType* partner = kindType(i == FileNode::kDls ? FileNode::kGiga : FileNode::kSoundFont))
                marker = "(" + std::string(partner->getExtension().text()) + ")";
        if (!std::strstr(types, marker.c_str()))
            setFileTypeEnabled(kind, false);
    }
}

void ImportController::saveState()
{
    FDefaultPool* pool = getDefaultPool();
    FDefaults* group = pool ? pool->getDefaults(getName().text()) : nullptr;
    if (!group)
        return;
    // The same names as in restoreState(): a value added to one list has to be added to the other,
    // or it is written and not read back, or the reverse.
    for (const char* name : {"autoPlay", "loopPlay", "volume"})
        storeValue(name, *group);
    for (int32_t i = 1; i < kPageCount; ++i)
        pages[i]->save();
    std::string types;
    BrowserNodeFilter* filter = getNodeFilter();
    for (int32_t i = 0; filter && i < FileNode::getFileKindCount(); ++i)
        if (FFileType* kind = kindType(i); kind && filter->hasFileType(*kind))
            types += "(" + std::string(kind->getExtension().text()) + ")";
    group->setString("fileTypes", types.c_str());
}

// ---- pages ----

void ImportController::setSortedFromPage(BrowseTree* page)
{
    GTree* tree = getTree();
    if (!tree || !page)
        return;
    const uint32_t flags = tree->getFlags();
    // Only the sorted bit is replaced, so the tree's other flags survive the page change.
    tree->setFlags(page->isSorted() ? (flags | kTreeSorted) : (flags & ~kTreeSorted));
    if (UValue* sorted = getValue("browseSorted"))
        sorted->setValue(page->isSorted() ? 1 : 0);
}

void ImportController::savePage()
{
    BrowseTree* page = getPage(currentPage);
    GTree* tree = getTree();
    // Without a root there is nothing to keep, and the page's earlier record stays untouched.
    if (!page || !tree || !tree->getRoot())
        return;
    page->keepEntries(tree->getRoot(), getTreeViewer(), getFolderViewer());
    page->capture(tree, getTreeViewer(), getFolderViewer());
    // The stamps say how fresh the kept listing is. When the page returns, switchPage() compares
    // them with the current counts and relists only if the name filter changed or files were
    // written in the meantime.
    page->setNameFilterStamp(getInformer()->getNameFilterChanges());
    page->setWrittenStamp(gFilesWritten);
}

void ImportController::switchPage(int32_t page, bool reload)
{
    BrowseTree* next = getPage(page);
    GTree* tree = getTree();
    GTreeEntry* top = tree ? tree->getRoot() : nullptr;
    if (!next)
        return;
    setSortedFromPage(next);
    if (top) {
        // Must come before the children are discarded and before currentPage changes: it reads the
        // tree's present entries and files them under the page that is still current.
        savePage();
        top->discardChildren();
        // The root has to point at the new page before the tree is notified or expanded below,
        // because a page without kept entries is listed through the root node.
        if (auto* root = cmCast<RootImportNode>(getRootNode()))
            root->setBrowseTree(next);
        next->restoreItems(top);
        // Kept entries stand for the page's listing; a page never shown lists itself.
        top->setChildrenBuilt(top->hasChildEntries());
        tree->invalidateAllRowCounts();
        // The viewers forget what left the tree before they show the page.
        tree->changed(kChanged);
        if (UValue* title = getValue("treeTitle"))
            title->setText(next->getTitle().text());
        // Set only now, with the old page saved and the new entries in place. What follows, such
        // as a relisting or fileWritten(), then works for the new page.
        currentPage = page;
        if (reload)
            getInformer()->notifyEntryChanged(top, true, true);
        // A page no view shows yet lists itself when its tree view comes, or when asked to.
        if (reload || getTreeViewer() || top->hasChildEntries())
            tree->setExpanded(top, true);
        tree->invalidateAllRowCounts();
        // A page shown for the first time finds its focused entry among what it just listed.
        next->restoreView(getTreeViewer(), getTreeView(), getFolderView());
        // The filter changed on another page, or the editor wrote files
        // meanwhile: the focused folder's kept listing may miss some.
        if (next->getNameFilterStamp() != getInformer()->getNameFilterChanges() ||
            next->getWrittenStamp() != gFilesWritten) {
            // Worked out before the stamps are overwritten, since afterwards the two counts are
            // equal. A filter change runs the whole relisting through the name filter, while files
            // written by the editor cost only the focused folder's relisting.
            const bool filterChanged = next->getNameFilterStamp() != getInformer()->getNameFilterChanges();
            next->setNameFilterStamp(getInformer()->getNameFilterChanges());
            next->setWrittenStamp(gFilesWritten);
            if (filterChanged)
                getInformer()->relistThroughNameFilter();
            GTreeViewer* viewer = getTreeViewer();
            if (GTreeEntry* focused = viewer ? viewer->getCurrentEntry() : nullptr) {
                getInformer()->notifyEntryChanged(focused, true, true);
                tree->invalidateAllRowCounts();
            }
        }
        tree->deferChanged(kChanged);
    }
    // Auto-browse pages share the buttons of the file pages: page 5 gives position 2, the same as
    // page 2, while the disc page stays 0. The buttons are moved only when they differ, as when
    // the switch did not come from a click.
    const int32_t position = page >= kFirstAutoBrowsePage ? page - 3 : page;
    if (pageGroup && pageGroup->getIndexValue()->getValue() != position)
        movePageButtons(position);
}

void ImportController::movePageButtons(int32_t position)
{
    // Through the value's edit face: the group is its target and hears only that.
    const bool wasMoving = movingPageButtons;
    // While this is set, update() ignores the page buttons' tags, so moving them does not start
    // another page switch. The former state is put back instead of false, which keeps an outer
    // call's guard alive when calls nest.
    movingPageButtons = true;
    pageGroup->getIndexValue()->getIValue2()->setValue(position);
    movingPageButtons = wasMoving;
}

void ImportController::selectPage(int32_t page, bool reload, bool resort)
{
    GTree* tree = getTree();
    if (!tree || !getPage(page))
        return;
    // Another page, or a new sorting of this one, goes through the full switch. For the current
    // page that means its entries are stored and put back under the new order. The same page
    // without reload has nothing to do.
    if (page != currentPage || resort) {
        switchPage(page, reload);
        return;
    }
    if (!reload)
        return;
    setSortedFromPage(getPage(page));
    GTreeEntry* top = tree->getRoot();
    if (!top)
        return;
    // The focus goes to the top entry first, because relisting replaces the entries below it and
    // the viewer would be left on one of them.
    if (GTreeViewer* viewer = getTreeViewer())
        viewer->setCurrentEntry(top, false, false);
    getInformer()->notifyEntryChanged(top, true, true);
    tree->setExpanded(top, true);
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
}

void ImportController::showPage(int32_t page, bool autoBrowse)
{
    // Callers pass the button position from 1 to 3; with auto browse on, position 2 becomes page
    // 5.
    if (autoBrowse)
        page += 3;
    if (page == currentPage || !getPage(page))
        return;
    switchPage(page, false);
    BrowseTree* shown = getPage(page);
    // An auto-browse page with open items has been set up before and needs no more. Otherwise its
    // roots are refreshed from here, and only then can the stored browse path be looked up and
    // focused.
    if (page < kFirstAutoBrowsePage || shown->getOpenItems().count() > 0)
        return;
    GTree* tree = getTree();
    if (!tree)
        return;
    auto* scanner = new AutoBrowseController(nullptr, sampler, tree);
    scanner->refreshRoots();
    scanner->release();
    GTreeEntry* focused = BrowseTree::findEntry(tree, shown->getBrowsePath().text());
    if (GTreeViewer* viewer = getTreeViewer(); viewer && focused)
        viewer->selectRow(GTreeRow(focused), true);
}

// ---- the tree ----

GTreeEntry* ImportController::childWithPath(GTreeEntry* parent, const FPath& path) const
{
    // Paths are compared as text, because the entry's path and the wanted one are separate objects
    // even when they name the same place.
    const std::string wanted = FileNodeOps::pathTextOf(path);
    for (GTreeEntry* e = parent ? parent->getFirstChild() : nullptr; e; e = e->getNextSibling()) {
        BrowserNode* node = BrowserInformer::nodeOfEntry(e);
        const FPath* own = node ? node->getPath() : nullptr;
        if (own && FileNodeOps::pathTextOf(*own) == wanted)
            return e;
    }
    return nullptr;
}

void ImportController::collectFolderEntries(GTreeEntry* parent, const std::string& folder,
                                            std::vector<GTreeEntry*>& found) const
{
    // Only what is built: an entry not listed yet lists the file when it does.
    if (!parent || !parent->childrenBuilt())
        return;
    for (GTreeEntry* e = parent->getFirstChild(); e; e = e->getNextSibling()) {
        BrowserNode* node = BrowserInformer::nodeOfEntry(e);
        const FPath* own = node ? node->getPath() : nullptr;
        if (own && FileNodeOps::pathTextOf(*own) == folder)
            found.push_back(e);
        // The search goes on below a match as well, since the same folder can be listed at more
        // than one place in the tree and each of them has to show the new file.
        collectFolderEntries(e, folder, found);
    }
}

void ImportController::fileWritten(const char* path)
{
    GTree* tree = getTree();
    // The page of the database lists only what a scan recorded.
    if (!path || !tree || !tree->getRoot() || currentPage >= kFirstAutoBrowsePage)
        return;
    // The path names the file and its folder is what gets relisted: for "/sounds/kit/a.fxp" the
    // entries of "/sounds/kit" are wanted. A path with nothing above it is ignored.
    FNPath folder(path, kPathFile);
    if (!folder.ascend())
        return;
    // All entries are gathered before the first is relisted, because relisting changes the
    // children that the search walks through.
    std::vector<GTreeEntry*> shown;
    collectFolderEntries(tree->getRoot(), FileNodeOps::pathTextOf(folder), shown);
    // The stamp is left old here on purpose of the later comparison: the page has not taken this
    // file in, so switchPage() relists the focused folder when the page is shown again.
    if (shown.empty())
        return;
    // Listed anew as by Refresh: a file written over keeps its one row.
    for (GTreeEntry* entry : shown)
        getInformer()->notifyEntryChanged(entry, true, true);
    tree->invalidateAllRowCounts();
    tree->deferChanged(kChanged);
    // The visible folders are up to date now, so a return to this page need not list them again
    // for this file.
    if (BrowseTree* page = getPage(currentPage))
        page->setWrittenStamp(gFilesWritten);
}

// Finds the entry for a path by opening the tree from the volume downwards, so folders on the way
// are listed as a side effect. With create set, a step the tree does not show gets a node of its
// own. Null means that the volume is not listed or a step is missing.
GTreeEntry* ImportController::findTreeItem(const FPath& path, bool create)
{
    GTree* tree = getTree();
    GTreeEntry* top = tree ? tree->getRoot() : nullptr;
    if (!top)
        return nullptr;
    tree->setExpanded(top, true);
    // The folders from the path up to its volume, then down again.
    std::vector<FPath*> chain;
    // For "kit/a.wav" on a volume V the chain becomes a.wav, kit, and `at` stops on V. The loop
    // below then walks the chain backwards: kit is sought under V, a.wav under kit. If the climb
    // fails before a volume root, `at` is null and nothing is found.
    auto* at = static_cast<FPath*>(path.clone());
    while (at && !FolderNode::isVolumeRoot(*at) && int32_t(chain.size()) < kMaxImportPathDepth) {
        chain.push_back(at);
        at = static_cast<FPath*>(at->clone());
        if (!at->ascend()) {
            at->removeReference();
            at = nullptr;
            break;
        }
        // What lies above a file is a folder, but the clone still carries the kind of the path it
        // was made from.
        at->setKind(kPathFolder);
    }
    GTreeEntry* entry = at ? childWithPath(top, *at) : nullptr;
    if (at)
        at->removeReference();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        FPath* step = *it;
        if (!entry)
            break;
        // Expanded before the lookup, since an entry that was not opened yet has no children to
        // search.
        tree->setExpanded(entry, true);
        GTreeEntry* found = childWithPath(entry, *step);
        BrowserNode* parentNode = BrowserInformer::nodeOfEntry(entry);
        if (!found && create && parentNode) {
            // A folder step takes its own clone of the path, because the chain's copy is released
            // at the end. createNodeForPath() may answer null, in which case the walk stops at
            // this step.
            BrowserNode* node = step->isFolder()
                                    ? new FolderNode(parentNode, static_cast<FPath*>(step->clone()))
                                    : FileNode::createNodeForPath(parentNode, *step);
            if (node) {
                addNodeEntry(parentNode, node, tree->isSorted());
                // The entry is looked up again by path after the node was added, and this
                // function's own reference to the node is dropped once the tree has it.
                found = childWithPath(entry, *step);
                node->removeReference();
            }
        }
        entry = found;
    }
    // The chain's clones are released on every way out of the loop, including the early break.
    for (FPath* step : chain)
        step->removeReference();
    return entry;
}

void ImportController::showFolder(const FPath& path)
{
    GTreeViewer* viewer = getTreeViewer();
    if (!viewer)
        return;
    // The disc page lists no folders of the disk, so a favorite chosen there opens on the first
    // file page.
    if (currentPage < 1 || currentPage >= kPageCount)
        selectPage(1, false, false);
    // A folder or file moved, renamed or deleted since it was kept (a
    // favourite) is said to be gone at once; an entry listed for it before
    // goes, and none is made for it.
    if (FileNodeOps::isOnNativeDisk(&path)) {
        struct stat info {};
        const FString full = path.getFullPathText();
        // Only "no such file" and "not a directory" count as gone. Another failure, such as a
        // denied permission, says nothing about whether the folder exists, so the search goes on.
        if (::stat(full.text(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
            if (GTreeEntry* stale = findTreeItem(path, false))
                removeNode(BrowserInformer::nodeOfEntry(stale), false);
            BrowserOpenFailures::report(
                path.getName().text(),
                translateText(path.getKind() == kPathFolder
                                  ? "Error: the folder no longer exists (moved, renamed or deleted)"
                                  : "Error: the file no longer exists (moved, renamed or deleted)"),
                nullptr);
            return;
        }
    }
    // Missing entries are created only on the file pages. The auto-browse pages list what a scan
    // recorded, and a path unknown to them is left unshown.
    GTreeEntry* entry = findTreeItem(path, currentPage < kFirstAutoBrowsePage);
    if (!entry)
        return;
    viewer->setCurrentEntry(entry, false, true);
    getTree()->setExpanded(entry, true);
    viewer->showEntry(entry, false);
    getTree()->invalidateAllRowCounts();
    getTree()->deferChanged(kChanged);
}

// ---- selection and preview ----

void ImportController::selectionChanged(BrowserNode* node, CmObject* viewer, bool)
{
    nodeSelected(node, viewer, node != nullptr);
}

void ImportController::nodeSelected(BrowserNode* node, CmObject* viewer, bool selected)
{
    FString text;
    // The tip follows the viewer that has the focus, so a selection that changes in the other one
    // does not overwrite it.
    if (node && viewer && viewer == getFocusViewer() && node->getInfoText(text)) {
        auto* editor = sampler ? dynamic_cast<IController*>(sampler->getEditorController()) : nullptr;
        IController* tips = editor ? editor->getController("tipDisplay") : nullptr;
        if (UValue* tip = tips ? tips->getParameter("tipValue") : nullptr)
            tip->setTextNotify(text.text(), false);
    }
    if (!getTree())
        return;
    // An emptied selection (a name filter, a click beside the rows) shows
    // no file's facts.
    if (!node && currentNode) {
        stopPreviewOfOther();
        if (currentSample) {
            currentSample->releaseSample(sampler);
            currentSample->release();
        }
        currentNode->removeReference();
        currentNode = nullptr;
        currentSample = nullptr;
        sampleInfo.setSampleInfo(nullptr, nullptr);
        return;
    }
    if (!selected || !node)
        return;
    // A successful query hands over a counted reference. It either moves into currentSample below
    // or is given back at once when the same sample is selected again, which also leaves a running
    // preview alone. Two nodes without a sample face compare equal as null, so nothing changes
    // between them.
    ISampleNode* face = nullptr;
    if (node->queryInterface(kISampleNodeIID, reinterpret_cast<void**>(&face)) != kResultOk)
        face = nullptr;
    if (face == currentSample) {
        if (face)
            face->release();
        return;
    }
    stopPreviewOfOther();
    if (currentSample) {
        currentSample->releaseSample(sampler);
        currentSample->release();
    }
    if (currentNode)
        currentNode->removeReference();
    // Two references are held because the counts are separate: the face keeps the FUnknown count
    // that queryInterface() raised, the node its CmObject count. Each has its own release when the
    // selection moves on and in the destructor.
    node->addReference();
    currentNode = node;
    currentSample = face;
    if (currentSample) {
        SampleInfo info;
        currentSample->getSampleInfo(info);
        // SampleInfo starts with one channel, so 0 can only come from the node and is taken as a
        // file that could not be read. The temporary string with the reason lives until the call
        // returns, which is long enough for its c_str().
        sampleInfo.setSampleInfo(&info, node->getName().text(), info.channels == 0 ? unreadableReason(node).c_str() : nullptr);
    } else {
        sampleInfo.setSampleInfo(nullptr, nullptr);
    }
    if (getIntValueOf(kAutoPlay) != 0)
        startPreview();
}

void ImportController::refreshSampleInfo()
{
    if (!currentSample)
        return;
    SampleInfo info;
    currentSample->getSampleInfo(info);
    FString name;
    // The displayed name is fetched before setSampleInfo() writes the fields anew, and is passed
    // back in unchanged.
    sampleInfo.getValueTextOf(SampleInfoController::kName, name);
    sampleInfo.setSampleInfo(&info, name.text(), info.channels == 0 ? unreadableReason(currentNode).c_str() : nullptr);
}

std::string ImportController::unreadableReason(BrowserNode* node)
{
    // Only a file of the disk can say.
    const FPath* path = FileNodeOps::nativePathOf(node);
    // Nodes without a path on the disk give an empty text instead of a reason.
    if (!path)
        return {};
    const std::string why = AudioFile::whyUnreadable(path->getFullPathText().text());
    return why.empty() ? why : translateText(why.c_str());
}

void ImportController::stopPreviewOfOther()
{
    // The preview is the selected file's: another one picked, it stops,
    // and "Play" shows that it no longer plays.
    stopPreview();
    if (getIntValueOf(kPlay) != 0)
        setIntValueOf(kPlay, 0);
}

void ImportController::stopPreview()
{
    previewWatch.watch(false);
    if (sampler)
        sampler->stopAudition();
}

void ImportController::startPreview()
{
    // Whatever plays is ended first, also when the new preview cannot start. The controls run from
    // 0 to 1000, so a volume of 800 is passed on as 0.8. The watch begins only when playPreview()
    // reports success, as otherwise there is no end to wait for.
    stopPreview();
    if (currentSample && sampler &&
        currentSample->playPreview(sampler, float(getIntValueOf(kPosition)) / 1000.0f,
                                   float(getIntValueOf(kVolume)) / 1000.0f, getIntValueOf(kLoopPlay) != 0))
        previewWatch.watch(true);
}

void ImportController::IdleWatch::watch(bool on)
{
    // Keeps the handler from being added or removed twice. The flag changes only if a UController
    // exists, so a request made without one is not recorded and a later call tries again.
    if (on == watching)
        return;
    if (UController* c = UController::getInstance()) {
        watching = on;
        if (on)
            c->addIdleHandler(this);
        else
            c->removeIdleHandler(this);
    }
}

void ImportController::PreviewWatch::onIdle()
{
    const VstAuditionPlayer* player = page->sampler ? &page->sampler->getAuditionPlayer() : nullptr;
    if (player && player->isPlaying() && !player->hasEnded())
        return;
    // Reached when the sound ended, was stopped or has no player. Only a sound that ran to its end
    // switches "Play" off here; after a stop the button is left to whoever stopped it.
    watch(false);
    if (player && player->hasEnded() && page->getIntValueOf(kPlay) != 0)
        page->setIntValueOf(kPlay, 0);
}

void ImportController::FolderWatch::onIdle()
{
    GTreeViewer* viewer = page->getTreeViewer();
    if (!viewer) {
        // What it saw stays: the page's views shown again look whether the
        // folder changed while they were away.
        watch(false);
        return;
    }
    // The pages of the disc and of the database list no folder of the disk's.
    GTreeEntry* focused = page->currentPage > kDiscPage && page->currentPage < kFirstAutoBrowsePage
                              ? viewer->getCurrentEntry()
                              : nullptr;
    BrowserNode* node = BrowserInformer::nodeOfEntry(focused);
    const FPath* path = node ? node->getPath() : nullptr;
    if (!path || !focused->childrenBuilt()) {
        // Only the entry is forgotten. The folder's text and time stay, so the same folder focused
        // again under a new entry is still compared with what was last seen.
        entry = nullptr;
        return;
    }
    // A folder newly listed is looked at at once, so what changes after it
    // listed is seen; the same one once a second.
    const uint32_t now = platform::tickCount();
    // The signed difference survives the wrap of the 32-bit tick count: with nextLook at
    // 4294967290 and now at 5 the difference is 11, so the look is due, where a plain comparison
    // would wait.
    if (focused == entry && int32_t(now - nextLook) < 0)
        return;
    nextLook = now + 1000;
    const std::string text = FileNodeOps::pathTextOf(*path);
    const platform::PathStamp stamp = platform::statPath(text.c_str(), true);
    // A folder that is gone gets -1, which does not trigger a relisting but is remembered. When
    // the folder comes back, its real time differs from -1 and it is listed again.
    const int64_t time = stamp.kind == platform::PathKind::Folder ? stamp.mtimeNs : -1;
    // Another folder focused: its listing is as new as its time now. The
    // same folder under a new entry (its views made anew, its page shown
    // again) may list what the page kept from before. A folder gone is
    // left as listed: Refresh says why it cannot be read.
    const bool relist = text == folder && time != changed && time >= 0;
    // Stored before the refresh, so a change that happens while the folder is being listed gives a
    // different time at the next look and is not lost.
    entry = focused;
    folder = text;
    changed = time;
    if (relist)
        page->refreshNode(node);
}

void ImportController::restartPreview()
{
    startPreview();
}

// ---- commands ----

void ImportController::importSelection()
{
    CmObject* viewer = getFocusViewer();
    if (!getTree() || !viewer)
        return;
    CmLinkedList nodes;
    selectedNodes(viewer, nodes);
    ImportOptions options(sampler);
    auto* items = new ImportItems(nodes);
    items->postImport(options);
    items->removeReference();
}

void ImportController::addFocusedToFavorites(bool foldersOnly)
{
    CmLinkedList nodes;
    CmObject* focus = getFocusViewer();
    selectedNodes(focus, nodes);
    // The list with nothing picked in it shows the folder picked in the tree: that one is meant.
    if (nodes.count() == 0 && focus != static_cast<CmObject*>(getTreeViewer()))
        selectedNodes(getTreeViewer(), nodes);
    int32_t added = 0;
    for (int32_t i = 0; i < nodes.count(); ++i) {
        auto* node = static_cast<BrowserNode*>(nodes.at(i));
        FPath* path = node->getPath();
        // The menu command takes file nodes whose path is a folder, while the "addToFavorites"
        // message takes any expandable node on a native disk. Nodes that do not qualify are passed
        // over, and the alert appears only if none did.
        const bool wanted = foldersOnly ? cmCast<FileNode>(node) && path && path->isFolder()
                                        : FileNodeOps::isOnNativeDisk(path) && node->isExpandable();
        if (wanted && path) {
            favorites->addFavorite(path);
            ++added;
        }
    }
    if (added == 0)
        showAlert(translatedText(nodes.count() == 0
                                     ? "Nothing is selected: select a folder first, then add it to the favorites."
                                     : "Only folders on a disk can be favorites: select a folder, then add it."),
                  translatedText("OK"));
}

void ImportController::appendContextMenu(UContextMenu* menu, CmObject* viewer, CmObject* selection,
                                         BrowserNode* node)
{
    BrowserController::appendContextMenu(menu, viewer, selection, node);
    if (!menu)
        return;
    bool nativeFolder = false, categoryItem = false, nativeFile = false;
    CmLinkedList nodes;
    nodesOf(selection, nodes);
    for (int32_t i = 0; i < nodes.count(); ++i) {
        auto* item = static_cast<BrowserNode*>(nodes.at(i));
        FPath* path = item->getPath();
        if (cmCast<FileNode>(item) && path && path->isFolder()) {
            if (FileNodeOps::isOnNativeDisk(path))
                nativeFolder = categoryItem = true;
            // The first folder decides and the rest is not examined. With a file before it,
            // nativeFile is already set and "Repair FXP Files" is offered too; with the folder
            // first, it is not.
            break;
        }
        if (FileNodeOps::isOnNativeDisk(path))
            nativeFile = true;
        ICategoryNode* category = nullptr;
        // Only the fact that the node answers is needed, so the reference that comes with the
        // answer is given back at once.
        if (item->queryInterface(kICategoryNodeIID, reinterpret_cast<void**>(&category)) == kResultOk && category) {
            categoryItem = true;
            category->release();
        }
    }
    if (!nativeFolder && !categoryItem)
        return;
    menu->addItem(UMenuItem::kSeparatorTitle, 0);
    if (nativeFolder) {
        menu->addCommand(kCategory, "Add to Favorites", "Add to Favorites");
        menu->addCommand(kCategory, "Convert XML Files to FXP Files", "Convert Tessel XML Files to FXP Files");
    }
    if (!categoryItem)
        return;
    if (nativeFile)
        menu->addCommand(kCategory, "Repair FXP Files", "Repair FXP Files");
    // Each item sends "MenuSelect" here, the category in the high 16 bits of its tag.
    auto* assign = new UMenu(translateText("Assign to Category"));
    TesselEditor::fillCategoryMenu(assign, this, true, false);
    menu->appendItem(assign);
}

int32_t ImportController::interpret(const char* command, bool execute, FMessage& message)
{
    int32_t which = -1;
    for (int32_t i = 0; i < int32_t(std::size(kImportCommands)); ++i)
        if (std::strcmp(command, kImportCommands[i]) == 0)
            which = i;
    // Not one of the commands above, so the base class gets its turn with the same message.
    if (which < 0)
        return BrowserController::notify(message);
    // The "CanInterpret" question is answered by name alone. Whether there is a viewer and a
    // selection is tested only when the command is carried out.
    if (!execute)
        return kMessageHandled;
    CmObject* viewer = getFocusViewer();
    GSelection* selection = selectionOf(viewer);
    const bool withSelection = selection && selection->count() > 0;
    if (!viewer || (which != 1 && !withSelection))
        return BrowserController::notify(message);
    switch (which) {
    case 0:
        addFocusedToFavorites(true);
        break;
    case 1:
        importSelection();
        break;
    case 2: {
        CmLinkedList nodes;
        selectedNodes(viewer, nodes);
        repairFxpFiles(nodes);
        break;
    }
    default:
        convertXmlToFxp(sampler);
        break;
    }
    return kMessageHandled;
}

// ---- changes ----

void ImportController::chooseCategory(int32_t category)
{
    // The menu is refilled before updateRange(), so the value takes its limits from the new
    // entries. It then goes to -1, since an old choice would point into another category's list.
    TesselEditor::fillSubCategoryMenu(subCategories, category, nullptr, 0, true);
    if (auto* sub = cmCast<UMenuValue>(getValueByTag(kProgSubCategory))) {
        sub->updateRange();
        sub->setValue(-1);
    }
    ImportNodeFilter* filter = getImportFilter();
    if (!filter)
        return;
    // "-" is what the menu shows before any choice, when nothing is filtered:
    // chosen again it filters nothing, rather than hiding every sample.
    filter->setCategory(int16_t(category == 0 ? -1 : category));
    // A subcategory has meaning only within its category, so it is reset along with it. The filter
    // reports one change after both are set, which spares the listeners a state that mixes old and
    // new.
    filter->setSubCategory(-1);
    filter->changed(kChanged);
}

void ImportController::scanAutoBrowse()
{
    // Only an auto-browse page lists what the scan records: a file page's
    // tree keeps its expansion and selection, and gets no scanned entries.
    GTree* listing = currentPage >= kFirstAutoBrowsePage ? getTree() : nullptr;
    auto* scanner = new AutoBrowseController(nullptr, sampler, listing);
    {
        // Auto-browse nodes answer without asking the database while it is
        // written; one real change afterwards makes them ask again.
        NodeFilterBatch batch(getNodeFilter());
        scanner->runScanDialog();
    }
    scanner->release();
}

void ImportController::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    // A tag counts only if the value is one of this controller's own; values of other controllers
    // may use the same numbers. All other senders get -1 and end in the default case.
    int32_t tag = value && indexOfValue(value) >= 0 ? value->getTag() : -1;
    if (movingPageButtons && tag >= kBrowseDisc && tag <= kBrowseFiles3)
        tag = -1;
    switch (tag) {
    case kPlay:
        if (value->getValue() != 0 && !currentSample) {
            // Play previews audio: a program or folder holds none of its own to play.
            CmLinkedList nodes;
            selectedNodes(getFocusViewer(), nodes);
            auto* chosen = nodes.count() > 0 ? static_cast<BrowserNode*>(nodes.at(0)) : nullptr;
            setIntValueOf(kPlay, 0);
            showAlert(chosen ? platform::formatText(translatedText("\"%s\" is not a sample: Play previews samples.\n"
                                                                   "Open it and play one of its samples, or import it."),
                                                    chosen->getName().text())
                                   .c_str()
                             : translatedText("Nothing to play: select a sample first."),
                      translatedText("OK"));
        } else if (value->getValue() != 0) {
            playing = true;
            startPreview();
        } else {
            // With auto play on, switching "Play" off leaves the preview running, and without a
            // preview started by "Play" there is nothing for it to stop.
            if (getIntValueOf(kAutoPlay) == 0 && playing)
                stopPreview();
            playing = false;
        }
        break;
    case kAutoPlay:
        setIntValueOf(kPosition, 0);
        if (value->getValue() != 0)
            startPreview();
        else
            stopPreview();
        break;
    case kLoopPlay:
        setIntValueOf(kPosition, 0);
        stopPreview();
        break;
    case kImport:
        if (value->getValue() != 0)
            importSelection();
        break;
    case kBrowseDisc:
        // No test of the value here: pressing the button again while the disc page is up is
        // meaningful and goes on to the disc controller.
        if (currentPage != kDiscPage) {
            selectPage(kDiscPage, false, false);
            movePageButtons(0);
        } else if (discController) {
            discController->update(this, 1);
        }
        break;
    case kBrowseFiles1:
    case kBrowseFiles2:
    case kBrowseFiles3:
        if (value->getValue() != 0)
            showPage(tag - kBrowseDisc, getIntValueOf(kAutoBrowse) != 0);
        break;
    case kAutoBrowse: {
        // Brings the current page back to a button position from 1 to 3, to which showPage() adds
        // 3 if auto browse is on. From page 5, switching it off shows page 2; from page 2,
        // switching it on shows page 5. The disc page counts as 1.
        int32_t page = currentPage;
        if (page <= 0)
            page = 1;
        if (page > 6)
            page = 6;
        if (page > 3)
            page -= 3;
        showPage(page, value->getValue() != 0);
        break;
    }
    case kAutoBrowseScan:
        if (value->getValue() != 0)
            scanAutoBrowse();
        break;
    case kProgCategory:
        chooseCategory(value->getValue());
        break;
    case kProgSubCategory:
        if (ImportNodeFilter* filter = getImportFilter()) {
            filter->setSubCategory(int16_t(value->getValue()));
            filter->changed(kChanged);
        }
        break;
    case kBrowseSorted:
        if (BrowseTree* page = getPage(currentPage)) {
            page->setSorted(value->getValue() > 0);
            // The page stays the same, so resort is passed to force the full switch; reload alone
            // would not rebuild the order through the page's kept entries.
            selectPage(currentPage, true, true);
        }
        break;
    default:
        // The page's views going away (the first of the two): the page keeps where it stood.
        if (sender && code == kDestroyed && getTreeViewer() && getFolderViewer() &&
            (sender == static_cast<CmObject*>(getTreeView()) || sender == static_cast<CmObject*>(getFolderView())))
            savePage();
        break;
    }
    // The base class hears every change, also those handled above.
    BrowserController::update(sender, code);
}

void ImportController::tellDatabaseNotice()
{
    // What the media database could not do is said once, on the page that lists it.
    if (AutoBrowseDB* database = AutoBrowseDB::getInstance())
        if (const std::string told = database->takeNotice(); !told.empty())
            UController::postNotification(this, told.c_str());
}

void ImportController::treeViewCreated(int32_t, int32_t)
{
    // The page shows: the database it lists from is opened now (a damaged
    // one moved aside and made anew), and the user hears of it here rather
    // than after the next scan.
    tellDatabaseNotice();
    folderWatch.watch(true);
    GTree* tree = getTree();
    if (tree && tree->getRoot() && getPage(currentPage))
        tree->setExpanded(tree->getRoot(), true);
    // Posted instead of called, so it runs after the creation of the views has returned. The
    // destructor cancels it if the page goes first.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->postMessage(this, new FMessage("restoreFocusEntry"));
}

bool ImportController::followEditorPage()
{
    // Lets a second import page open where the editor's own "import" page stands. The place is
    // copied into this page's BrowseTree and shown with restoreView(). False means there was
    // nothing to follow, and the caller then restores this page's own position.
    auto* editor = sampler ? dynamic_cast<IController*>(sampler->getEditorController()) : nullptr;
    auto* shown = editor ? dynamic_cast<ImportController*>(editor->getController("import")) : nullptr;
    if (!shown || shown == this || !getTreeViewer())
        return false;
    BrowseTree* theirs = shown->getPage(shown->currentPage);
    if (!theirs)
        return false;
    // Where the page stands now, else where it stood when its views went.
    FString path = theirs->getBrowsePath();
    FString folderEntry = theirs->getFolderEntry();
    int32_t treeH = theirs->getTreeScrollH(), treeV = theirs->getTreeScrollV();
    int32_t folderH = theirs->getFolderScrollH(), folderV = theirs->getFolderScrollV();
    if (GTreeViewer* viewer = shown->getTreeViewer()) {
        if (GTreeEntry* focused = viewer->getCurrentEntry())
            BrowseTree::getEntryPath(shown->getTree(), focused, path);
        // The viewer's origin moves against the scroll direction: scrolled 40 to the right, its
        // left edge is at -40, and the sign is turned to store 40.
        treeH = -viewer->getSize().left;
        treeV = -viewer->getSize().top;
        if (GFolderViewer* files = shown->getFolderViewer()) {
            GTreeEntry* file = files->getCurrentEntry();
            const char* title = file && files->getTree() ? files->getTree()->getEntryTitle(file) : nullptr;
            folderEntry = title ? title : "";
            folderH = -files->getSize().left;
            folderV = -files->getSize().top;
        }
    }
    if (path.isEmpty())
        return false;
    // The page is switched before the position is written, because switchPage() saves and restores
    // views itself and would otherwise act on the copied values too early.
    if (currentPage != shown->currentPage)
        selectPage(shown->currentPage, false, false);
    BrowseTree* ours = getPage(currentPage);
    if (!ours)
        return false;
    ours->setBrowsePath(path.text());
    ours->setFolderEntry(folderEntry.text());
    ours->setTreeScroll(treeH, treeV);
    ours->setFolderScroll(folderH, folderV);
    ours->restoreView(getTreeViewer(), getTreeView(), getFolderView());
    return true;
}

void ImportController::volumeChanged(FMessage& message)
{
    auto* volume = cmCast<FPath>(message.getObjectAttribute("kRootPath"));
    const char* name = message.getNameString().text();
    const bool mounted = message.isNamed("VolMount");
    // A mount without a path names nothing that could be added. An unmount may lack it: the pages
    // not on show still get the volume's name.
    if (mounted && !volume)
        return;
    GTree* tree = getTree();
    GTreeEntry* top = tree ? tree->getRoot() : nullptr;
    for (int32_t i = 1; i < kFirstAutoBrowsePage; ++i) {
        if (i != currentPage) {
            // A page that is not on show has its entries in its BrowseTree and not in the tree, so
            // it is told to adjust them itself.
            pages[i]->volumeChanged(name, volume, this);
            continue;
        }
        if (!top || !volume)
            continue;
        // A volume already listed is refreshed on mount and unmount alike, which avoids a second
        // entry for the same drive. Only a mounted volume without an entry gets a new node.
        if (GTreeEntry* shown = childWithPath(top, *volume)) {
            refreshNode(BrowserInformer::nodeOfEntry(shown));
            continue;
        }
        if (mounted) {
            auto* drive = new DriveNode(getRootNode(), static_cast<FPath*>(volume->clone()));
            addNodeEntry(getRootNode(), drive, tree->isSorted());
            drive->removeReference();
        }
    }
}

int32_t ImportController::notify(FMessage& message)
{
    if (message.isNamed("On Activate") ||
        (message.isNamed("MsgWindowOnActivate") && message.getIntAttribute("State") != 0)) {
        // The release half of the pair with getCurrent(). The page activated last wins, and
        // nothing is cleared when a page is merely deactivated.
        gCurrent.store(this, std::memory_order_release);
        tellDatabaseNotice();
        return BrowserController::notify(message);
    }
    if (message.isNamed("Notification")) {
        showAlert(message.getStringAttribute("Text") ? message.getStringAttribute("Text") : "");
        return kMessageHandled;
    }
    if (message.isNamed("favoriteSelected")) {
        if (auto* path = cmCast<FPath>(message.getObjectAttribute("path")))
            showFolder(*path);
        return kMessageHandled;
    }
    if (message.isNamed("addToFavorites")) {
        addFocusedToFavorites(false);
        return kMessageHandled;
    }
    if (message.isNamed("openDiscNodes")) {
        BrowseTree* disc = pages[kDiscPage];
        disc->clear();
        auto* nodes = cmCast<CmContainer>(message.getObjectAttribute("nodes"));
        const int32_t count = nodes ? nodes->count() : 0;
        for (int32_t i = 0; i < count; ++i)
            if (auto* node = cmCast<BrowserNode>(nodes->at(i))) {
                // The nodes come from elsewhere and are hung under this page's root before they
                // are shown. The added reference is for the disc page, as the message's list keeps
                // its own.
                node->setParent(getRootNode());
                node->addReference();
                disc->addRootNode(node);
            }
        selectPage(kDiscPage, true, false);
        // Comes after selectPage(), because switching to the disc page writes that page's own
        // title into the same value.
        if (UValue* title = getValue("treeTitle"))
            title->setText(message.getStringAttribute("treeTitle") ? message.getStringAttribute("treeTitle") : "");
        GTree* tree = getTree();
        GTreeEntry* first = tree && tree->getRoot() ? tree->getRoot()->getFirstChild() : nullptr;
        if (count > 0 && first) {
            if (count == 1)
                tree->setExpanded(first, true);
            if (GTreeViewer* viewer = getTreeViewer())
                viewer->setCurrentEntry(first, false, true);
            tree->invalidateAllRowCounts();
            tree->deferChanged(kChanged);
        }
        return kMessageHandled;
    }
    if (message.isNamed("MenuSelect")) {
        CmLinkedList nodes;
        selectedNodes(getFocusViewer(), nodes);
        const int32_t tag = message.getIntAttribute("Tag");
        // The tag carries both numbers: 0x00030002 means category 3, subcategory 2. The cast to
        // unsigned before the shift keeps a set top bit from spreading, and the cast to int16_t
        // turns 0xFFFF back into -1.
        if (nodes.count() > 0)
            assignFxpCategory(nodes, int16_t(uint32_t(tag) >> 16), int16_t(tag & 0xFFFF));
        return kMessageHandled;
    }
    if (message.isNamed("restoreFocusEntry")) {
        VsWaitCursor wait;
        if (!followEditorPage())
            if (BrowseTree* page = getPage(currentPage))
                page->restoreView(getTreeViewer(), getTreeView(), getFolderView());
        return kMessageHandled;
    }
    if (message.isNamed("VolMount") || message.isNamed("VolUnmount")) {
        volumeChanged(message);
        return kMessageHandled;
    }
    const bool execute = message.isNamed("Interpret");
    if (execute || message.isNamed("CanInterpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        // Several pages can exist and each may receive the message, so only the active controller
        // acts on it, and only for commands of the import category.
        if (!action || getActive() != this || std::strcmp(action->getCategory().text(), kCategory) != 0)
            return BrowserController::notify(message);
        return interpret(action->getName().text(), execute, message);
    }
    return BrowserController::notify(message);
}

// ---- sub-controllers ----

IController* ImportController::getController(const char* name)
{
    // The pointers handed out belong to the page and are not referenced for the caller. The disc
    // controller may be null if no factory was set.
    if (name && std::strcmp(name, "sampleInfo") == 0)
        return &sampleInfo;
    if (name && std::strcmp(name, "favorites") == 0)
        return favorites;
    if (name && std::strcmp(name, "disc") == 0)
        return discController;
    return BrowserController::getController(name);
}

bool ImportController::checkCondition(const char* name)
{
    return name && std::strcmp(name, "importlib") == 0;
}

namespace {

IController* makeImportPage(VstSampler* sampler, const char* name)
{
    return new (std::nothrow) ImportController(sampler, name);
}

VstSampler* samplerOfPage(CmObject* controller)
{
    // Answers null for a controller that is not an import page, so a node listed elsewhere gets no
    // sampler from here.
    auto* page = cmCast<ImportController>(controller);
    return page ? page->getSampler() : nullptr;
}

} // namespace

bool ImportController::installStartupHooks()
{
    // The editor and the patch nodes receive plain function pointers, so they can make a page or
    // find its sampler without knowing this class.
    TesselFullEditor::setImportPageFactory(&makeImportPage);
    // Program and sample nodes read and play with the sampler of the page that lists them.
    VstPatchNode::setImportSamplerLookup(&samplerOfPage);
    return true;
}

namespace {
FInitializer importPageHook(&ImportController::installStartupHooks, "ImportController");
} // namespace
