/*
 * Keeps one tree of favourite paths for the process, together with an informer that presents it
 * and a popup menu built from it. Controllers share these objects through a static state and a
 * count: initFavorites reads the tree or makes default folders, and the end of the last controller
 * saves and releases it. A menu choice arrives as a value change in update, goes to handle, and
 * leaves as a message to the controller's owner. Edits change the tree first, then the informer is
 * told so the viewers follow. saveFavorites builds the whole document in memory before it touches
 * the disk.
 */
#include "sampler/browser/Favorites.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/GActionProcessor.h"
#include "framework/app/GEditController.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeView.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/draw/USkinBitmap.h"
#include "sampler/browser/BrowserInformer.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "platform/Paths.h"
#include "platform/gui/Menu.h"
#include "sampler/browser/BrowserBitmaps.h"

CM_REGISTER_CLASS(Favorite);

namespace {

constexpr const char* kFileName = "favorites";
constexpr const char* kDocumentName = "favorites";
constexpr const char* kBackupName = "favorites_old";
constexpr const char* kFavoriteSeparator = "~-~";

// One set for all controllers. The pointers are null before initFavorites and again after
// releaseShared; controllers counts the living FavoritesController objects and decides who may
// release the rest.
struct Shared
{
    GTree* tree = nullptr;
    FavoritesInformer* informer = nullptr;
    UMenu* menu = nullptr;
    int32_t controllers = 0;
};

Shared& shared()
{
    static Shared state;
    return state;
}

UBitmap* skinIcon(const char* name)
{
    return BrowserBitmaps::icon(name);
}

void addDefaultFolders(GTree& tree)
{
    tree.addEntry(tree.getRoot(), "Samples");
    tree.addEntry(tree.getRoot(), "Instruments");
}

// The tree owns its data objects, so a Favorite handed over successfully is no longer the caller's
// to release.
GTree* newFavoritesTree() { return new GTree("Favorites", nullptr, kTreeOwnsObjects); }

// A read tree takes the place of the fresh one only when it has a root.
bool readFavorites(GTree& tree)
{
    if (!loadObjectFromFile(kFileName, kDocumentName, tree) || !tree.getRoot())
        return false;
    // A favourite never has children of its own, whatever the file says. No
    // builder makes this tree's entries: one read as built would be saved
    // without its children, the root without itself.
    std::vector<GTreeEntry*> pending{tree.getRoot()};
    // An explicit stack instead of recursion, so deep nesting in the file costs heap and not call
    // stack. The order of the visits does not matter, as each entry is treated on its own.
    while (!pending.empty()) {
        GTreeEntry* entry = pending.back();
        pending.pop_back();
        entry->setChildrenBuilt(false);
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
            if (cmCast<Favorite>(child->getDataObject()) && !child->hasChildEntries())
                child->setMayHaveChildren(false);
            pending.push_back(child);
        }
    }
    return true;
}

// The tree lets go of the informer before the informer's reference is dropped, so it never points
// at a freed one. The pointers are cleared at the end: a second call does nothing, and a later
// initFavorites starts afresh.
void releaseShared()
{
    Shared& state = shared();
    if (state.tree)
        state.tree->setInformer(nullptr);
    if (state.informer)
        state.informer->removeReference();
    if (state.tree)
        state.tree->removeReference();
    if (state.menu)
        state.menu->removeReference();
    state.informer = nullptr;
    state.tree = nullptr;
    state.menu = nullptr;
}

// An empty folder still counts as a folder through its mayHaveChildren flag. Favourites are told
// apart by that flag being false, which addFavorite and readFavorites see to; a childless
// favourite without it would be taken for a folder.
bool isFolderEntry(const GTreeEntry* entry) { return entry->hasChildEntries() || entry->mayHaveChildren(); }

} // namespace

// ---- Favorite ----

Favorite::Favorite(FPath* path, const char* text) : path(path)
{
    if (path)
        path->addReference();
    if (text) {
        // A given text wins over the path. Otherwise the name comes from the path: the folder
        // string for a root, the last name for anything else. With neither, the name stays empty.
        name.assign(text);
    } else if (path) {
        if (path->isRoot())
            name.assign(path->getFolderString().text());
        else
            name.assign(path->getName().text());
    }
}

Favorite::Favorite(const Favorite& other) : CmObject(other), path(other.path), name(other.name)
{
    // The initialiser copied only the pointer. Both favourites share one path object, and each
    // needs its own reference because each destructor drops one.
    if (path)
        path->addReference();
}

Favorite::~Favorite()
{
    if (path)
        path->removeReference();
}

bool Favorite::storeAttributes(FAttributes& attributes)
{
    attributes.setFString("name", name);
    if (path)
        attributes.setObject("path", path, false);
    return true;
}

bool Favorite::restoreAttributes(FAttributes& attributes)
{
    name.assign("");
    attributes.getFString("name", name);
    // The holder drops the reference it got when the function ends, so the path needs one of its
    // own below. That is taken before the old path is released, which keeps the object alive even
    // if both are the same.
    releaseObjectPointer stored(attributes.getObject("path"));
    FPath* read = cmCast<FPath>(stored.get());
    if (read)
        read->addReference();
    if (path)
        path->removeReference();
    // Null when the attributes hold no path or an object of another class; the favourite then has
    // a name only, and getPath returns null.
    path = read;
    return true;
}

// ---- FavoritesInformer ----

FavoritesInformer::FavoritesInformer(GTree* tree) : GTreeInformer(tree, 0)
{
    style.setFont(getDefaultFont());
    // Folders get this icon through the base class, for both the open and the closed state.
    // Favourites bypass it in getIcon.
    if (UBitmap* icon = skinIcon("folderIcon"))
        style.setIcons(icon, icon);
}

const char* FavoritesInformer::getTitle(CmObject* object)
{
    if (auto* favorite = cmCast<Favorite>(object))
        return favorite->getName().text();
    return nullptr;
}

// Only favourites are renamed here, and the new name is saved at once. Entries without a Favorite,
// such as folders, give false and stay unchanged.
bool FavoritesInformer::renameEntry(GTreeEntry* entry, const char* text)
{
    if (!entry || !text)
        return false;
    if (auto* favorite = cmCast<Favorite>(entry->getDataObject())) {
        favorite->setName(text);
        saveFavorites();
        return true;
    }
    return false;
}

int32_t FavoritesInformer::getIcon(CmObject* object, bool open, UBitmap*& bitmap)
{
    if (cmCast<Favorite>(object)) {
        bitmap = skinIcon("favoriteIcon");
        return bitmap ? 1 : 0;
    }
    return GTreeInformer::getIcon(object, open, bitmap);
}

int32_t FavoritesInformer::canDrop(CmObject*, CmObject* target)
{
    // The target may be an entry or a data object. An entry is replaced by its data object if it
    // has one; a folder made by addEntry without an object stands for itself and so accepts the
    // drop, while a favourite refuses it.
    if (auto* entry = cmCast<GTreeEntry>(target))
        target = entry->getDataObject() ? entry->getDataObject() : target;
    return target && std::strcmp(target->getClassName(), Favorite::kClassName) != 0;
}

bool FavoritesInformer::mayHaveChildren(CmObject* object, GTreeEntry* parent)
{
    return !cmCast<Favorite>(object) && GTreeInformer::mayHaveChildren(object, parent);
}

// ---- the process-wide tree ----

void initFavorites()
{
    Shared& state = shared();
    // Every controller calls this, but only the first call builds anything; later ones find the
    // tree and leave it as it is.
    if (state.tree)
        return;
    GTree* tree = newFavoritesTree();
    if (!readFavorites(*tree)) {
        // A failed read may have left the tree partly filled, so it is thrown away and the default
        // folders go into a new one.
        tree->removeReference();
        tree = newFavoritesTree();
        addDefaultFolders(*tree);
    }
    // Loading or adding the default folders does not count as a change by the user.
    tree->setModified(false);
    state.tree = tree;
    state.informer = new FavoritesInformer(tree);
    tree->setInformer(state.informer);
    state.menu = new UMenu("Favorites");
}

bool saveFavorites()
{
    GTree* tree = shared().tree;
    // Nothing to save is a success. This also makes the call harmless after releaseShared.
    if (!tree)
        return true;
    auto* attributes = new (std::nothrow) FAttributes;
    auto* stream = new (std::nothrow) FMemoryStream;
    // Each step runs only if the ones before it succeeded, so attributes and stream are known to
    // be non-null wherever they are dereferenced below. The clean-up still tests each pointer,
    // since one allocation can fail without the other.
    bool ok = attributes && stream && tree->storeAttributes(*attributes);
    if (ok) {
        stream->setFileType(getObjectFileType());
        FObjectArchiveContext context(stream, true);
        ok = writeXmlArchive(context, kDocumentName, *attributes);
    }
    if (attributes)
        attributes->removeReference();
    // The old file is replaced only by a whole new one (temporary file,
    // flushed, renamed over it); a failed write leaves it as it was.
    FString where;
    if (FNPath* path = ok ? newObjectFilePath(kFileName) : nullptr) {
        // An empty string here means that an earlier step failed or no path could be made; the
        // test below then turns the result to false.
        path->getFullPath(where);
        path->removeReference();
    }
    // Unchanged favorites are not written again.
    ok = ok && !where.isEmpty() &&
         (objectFileHolds(kFileName, *stream) ||
          platform::writeFileAtomically(where.text(), std::string_view(reinterpret_cast<const char*>(stream->getData()),
                                                                       size_t(stream->getSize()))));
    if (stream)
        stream->removeReference();
    if (ok)
        removeObjectFile(kBackupName); // left by an older save cut short; superseded now
    else
        reportObjectFileNotSaved(kFileName);
    return ok;
}

bool exitFavorites()
{
    // Saved in either case. If controllers remain, the last destructor saves again, so changes
    // made after this call are kept too.
    const bool saved = saveFavorites();
    // Other pages still show the tree; the last controller releases it.
    if (shared().controllers == 0)
        releaseShared();
    return saved;
}

// ---- FavoritesController ----

FavoritesController::FavoritesController(CmObject* owner) : owner(owner)
{
    // Must come first: the menu value below takes the shared menu, which exists only after this
    // call.
    initFavorites();
    ++shared().controllers;
    addValue(this, kCreateFolder, "createFolder");
    addValue(this, kDelete, "delete");
    addValue(this, kClose, "close");
    addExistingValue(this, kFavoritesMenu, "favoritesMenu", new UMenuValue(shared().menu, true));
    // Comes after the values are added, because rebuildMenu looks up the menu value by its tag to
    // refresh its range.
    rebuildMenu();
}

FavoritesController::~FavoritesController()
{
    if (treeView)
        treeView->removeDependent(this);
    releaseEditing();
    Shared& state = shared();
    // The tree can outlive this controller when others still use it, so it must not keep notifying
    // a destroyed dependent.
    if (watchingTree && state.tree)
        state.tree->removeDependent(this);
    // Menu items name this controller as their target.
    if (state.menu && state.controllers > 0)
        for (int32_t i = state.menu->countEntries() - 1; i >= 0; --i)
            if (UMenuItem* item = state.menu->getItem(i))
                if (item->getTarget() == this)
                    item->setTarget(nullptr, false);
    // Saving comes before releasing: once the tree pointer is null, saveFavorites returns without
    // writing.
    if (--state.controllers == 0) {
        saveFavorites();
        releaseShared();
    }
}

void FavoritesController::releaseEditing()
{
    // The edit controller holds its unit and lets it go with itself.
    if (editController)
        editController->removeReference();
    editController = nullptr;
    editUnit = nullptr;
}

GTree* FavoritesController::getTree() { return shared().tree; }
FavoritesInformer* FavoritesController::getInformer() { return shared().informer; }
UMenu* FavoritesController::getMenu() { return shared().menu; }

void FavoritesController::addFavorite(FPath* path)
{
    GTree* tree = shared().tree;
    if (!path || !tree || !tree->getRoot())
        return;
    auto* favorite = new Favorite(path, nullptr);
    GTreeEntry* entry = tree->addObjectEntry(tree->getRoot(), favorite);
    if (!entry) {
        // The tree did not take the favourite, so the reference from new is still held here and
        // must be dropped.
        favorite->removeReference();
        return;
    }
    // Without this, isFolderEntry would report a folder and the next rebuildMenu would show the
    // favourite as an empty submenu.
    entry->setMayHaveChildren(false);
    // Appending is enough here: appendTreeToMenu places the root's own favourites after its
    // folders, so the end of the menu is where a rebuild would put it too.
    if (UMenu* menu = shared().menu)
        menu->addItem(platform::menuItemText(favorite->getName().text()).c_str(), entry->getId(), this);
    if (auto* value = cmCast<UMenuValue>(getValueByTag(kFavoritesMenu)))
        value->updateRange();
    if (shared().informer)
        shared().informer->notifyEntryChanged(tree->getRoot(), true, true);
    // Written at once: a host that ends without closing the plug-in keeps it.
    saveFavorites();
}

void FavoritesController::rebuildMenu()
{
    UMenu* menu = shared().menu;
    GTree* tree = shared().tree;
    if (!menu)
        return;
    // The menu is shared, so this also discards items added by other controllers; the new ones
    // name this controller as their target.
    menu->removeAllItems();
    menu->addItem("Add to Favorites", kAddToFavorites, this);
    FString organize("Organize Favorites");
    organize.append(" ...");
    menu->addItem(organize.text(), kOrganizeFavorites, this);
    menu->addItem(kFavoriteSeparator);
    if (tree && tree->getRoot())
        appendTreeToMenu(menu, tree->getRoot(), 0);
    if (auto* value = cmCast<UMenuValue>(getValueByTag(kFavoritesMenu))) {
        value->updateRange();
        value->changed();
    }
}

void FavoritesController::appendTreeToMenu(UMenu* menu, GTreeEntry* entry, int32_t depth)
{
    GTree* tree = shared().tree;
    // Remembers the count on entry so the separator appears only between folders and favourites of
    // this level. In a new submenu it is 0: with two subfolders the count becomes 2 and a
    // separator follows, with favourites alone it stays 0 and none is added.
    const int32_t start = menu->countEntries();
    std::vector<GTreeEntry*> favorites;
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
        if (!isFolderEntry(child)) {
            favorites.push_back(child);
            continue;
        }
        auto* sub = new UMenu(platform::menuItemText(tree->getEntryTitle(child)).c_str());
        // Recursion stops when depth + 1 reaches kMaxMenuDepth, counting the root as 0. A folder
        // at that limit gets the same disabled item as an empty one.
        if (!child->hasChildEntries() || depth + 1 >= kMaxMenuDepth)
            sub->addItem("<Empty>", 0, nullptr, nullptr)->setEnabled(false);
        else
            appendTreeToMenu(sub, child, depth + 1);
        menu->addItemObject(sub);
    }
    if (!favorites.empty() && menu->countEntries() > start)
        menu->addItem(kFavoriteSeparator);
    // Favourites were held back in the loop so that they follow the folders, in tree order. The
    // entry's id is the item's tag, which handle uses to find the entry again.
    for (GTreeEntry* favorite : favorites)
        menu->addItem(platform::menuItemText(tree->getEntryTitle(favorite)).c_str(), favorite->getId(), this);
}

void FavoritesController::update(CmObject* sender, int32_t code)
{
    // Forgetting the view here keeps the destructor and createView from calling removeDependent on
    // a destroyed object.
    if (code == kDestroyed && sender == static_cast<CmObject*>(treeView)) {
        treeView = nullptr;
        return;
    }
    // An entry moved in the dialog (dragged onto a folder) is on disk at
    // once, as an added or deleted one is.
    if (sender && sender == static_cast<CmObject*>(shared().tree)) {
        if (code == kChanged)
            saveFavorites();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    // Only values that belong to this controller are handled; anything else goes to the base
    // class.
    if (!value || indexOfValue(value) < 0) {
        CmObject::update(sender, code);
        return;
    }
    handle(value->getTag(), value->getValue());
}

void FavoritesController::handle(int32_t tag, int32_t number)
{
    switch (tag) {
    case kFavoritesMenu: {
        // The menu carries both commands and entry ids. Numbers from kAddToFavorites up are
        // commands and are handled as if pressed, with 1 as their value; lower ones are looked up
        // as menu items.
        if (number >= kAddToFavorites) {
            handle(number, 1);
            return;
        }
        UMenu* menu = shared().menu;
        GTree* tree = shared().tree;
        UMenuItem* item = menu ? menu->findItem(number) : nullptr;
        // The entry is found by id and not by a kept pointer, so an item whose entry has since
        // been deleted yields null and the choice is ignored.
        GTreeEntry* entry = item && tree ? tree->findEntryById(item->getTag()) : nullptr;
        auto* favorite = entry ? cmCast<Favorite>(entry->getDataObject()) : nullptr;
        if (favorite && owner) {
            FMessage message("favoriteSelected");
            message.setObjectAttribute("path", favorite->getPath(), false);
            owner->notify(message);
        }
        return;
    }
    // Push buttons: their value comes back to 0 when let go, which is no second press.
    case kDelete:
        if (number != 0)
            deleteSelected();
        return;
    case kCreateFolder:
        if (number != 0)
            createFolder();
        return;
    case kClose:
        if (number != 0 && treeView)
            if (UWindow* window = treeView->getWindow())
                if (FMessenger* messenger = FMessenger::getInstance())
                    messenger->postMessage(window, new FMessage("closeWindow"));
        return;
    case kAddToFavorites:
        // The controller does not know which path is meant, so it only passes the request to its
        // owner; a path enters the tree through addFavorite.
        if (owner) {
            FMessage message("addToFavorites");
            owner->notify(message);
        }
        return;
    case kOrganizeFavorites:
        if (UIWizard* wizard = UIWizard::getCurrent())
            wizard->openTemplateWindow("favoritesDialog", this, 8447, "Organize Favorites", -1);
        // The dialog works on the tree and not on the menu, so deletions, moves and renames reach
        // the menu only through this rebuild.
        rebuildMenu();
        saveFavorites();
        return;
    default:
        return;
    }
}

void FavoritesController::deleteSelected()
{
    GTree* tree = shared().tree;
    FavoritesInformer* informer = shared().informer;
    if (!tree || !informer || !tree->getRoot())
        return;
    CmArray selected(0, 16);
    informer->collectSelectedObjects(selected, false);
    // By id: removing a folder frees the entries selected below it.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < selected.count(); ++i)
        if (auto* entry = cmCast<GTreeEntry>(selected.at(i)))
            if (entry != tree->getRoot())
                ids.push_back(entry->getId());
    selected.removeAll();
    if (ids.empty())
        return;
    // The viewers let go of what they select before it is freed.
    for (int32_t i = 0; i < informer->countViewers(); ++i)
        if (auto* viewer = cmCast<GTreeViewerBase>(informer->getViewerAt(i))) {
            viewer->setCurrentEntry(nullptr, false, false);
            viewer->selectAllRows(false);
        }
    // With folder 5 and its favourite 7 both selected, the ids are 5 and 7. Removing 5 frees 7 as
    // well; the lookup of 7 then gives null and is skipped.
    for (int32_t id : ids)
        if (GTreeEntry* entry = tree->findEntryById(id))
            tree->removeEntry(entry);
    informer->notifyEntryChanged(tree->getRoot(), true, true);
    saveFavorites();
}

void FavoritesController::createFolder()
{
    GTree* tree = shared().tree;
    FavoritesInformer* informer = shared().informer;
    if (!tree || !tree->getRoot())
        return;
    GTreeViewer* viewer = treeView ? treeView->getTreeViewer() : nullptr;
    GTreeEntry* parent = viewer ? viewer->getCurrentEntry() : nullptr;
    // A favourite cannot hold a folder, so the search climbs to the nearest folder: with a
    // favourite in "Samples" current, the new folder goes into "Samples". Without a viewer or a
    // current entry the root is used.
    while (parent && !isFolderEntry(parent))
        parent = parent->getParentEntry();
    if (!parent)
        parent = tree->getRoot();
    GTreeEntry* folder = tree->addEntry(parent, "New Folder");
    if (!folder)
        return;
    // The parent is opened first so that the new folder has a visible row when it is made current
    // and its renaming starts.
    tree->setExpanded(parent, true);
    if (informer)
        informer->notifyEntryChanged(tree->getRoot(), true, true);
    if (viewer) {
        viewer->setCurrentEntry(folder, false, true);
        viewer->startRenameOf(folder);
    }
}

UView* FavoritesController::createView(UIViewElement* element, UIDescription*)
{
    // Only the element named "tree" is built here; null is returned for every other name.
    if (!element || std::strcmp(element->getName().text(), "tree") != 0 || !shared().informer)
        return nullptr;
    FTypes::Rect r{};
    element->getRect(r);
    // The words found in the style attribute add bits to this base: "hideLeaves hideRoot" gives
    // 0x810 | 1 | 2 = 0x813, and "transparent" as well makes it 0x4813.
    uint32_t flags = 0x810;
    const char* style = element->getAttribute("style");
    if (style && style[0]) {
        if (std::strstr(style, "hideLeaves"))
            flags |= 1;
        if (std::strstr(style, "hideRoot"))
            flags |= 2;
        if (std::strstr(style, "transparent"))
            flags |= 0x4000;
        if (std::strstr(style, "rubberSelect"))
            flags |= 0x200;
    }
    // The names in the browser's colours: the tree's own default is black on the skin's dark list.
    BrowserInformer::applySkinColors(*shared().informer);
    auto* view = new GTreeView(URect(r.left, r.top, r.right, r.bottom), shared().informer, flags, 19, 16);
    // Only one view is tracked. The former one is let go first, as its later kDestroyed would no
    // longer match treeView.
    if (treeView)
        treeView->removeDependent(this);
    treeView = view;
    view->addDependent(this);
    releaseEditing();
    // The tree is watched once, however many views are created, which matches the single
    // removeDependent in the destructor.
    if (!watchingTree && shared().tree) {
        shared().tree->addDependent(this);
        watchingTree = true;
    }
    editController = new GEditController;
    // The viewer's moves and drops run as commands through this processor:
    // a plug-in's application makes no default one for them.
    editController->setActionProcessor(new GActionProcessor);
    editUnit = new GEditUnitController;
    editController->addUnit(editUnit);
    if (GTreeViewer* viewer = view->getTreeViewer())
        viewer->setEditUnit(editUnit);
    return view;
}
