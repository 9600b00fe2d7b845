/*
 * Shows the folders recorded in the media database as browser nodes and keeps nodes, tree entries
 * and database rows in step. Listing runs from a cursor over rows to new nodes; filtering and name
 * search hand the folder's path to the database as queries, and a stamp remembers the last filter
 * answer. Removal and rescanning reach the tree through the controller that the root node keeps,
 * so they do nothing for a node outside such a root. The tree lookup recurses on the parent path
 * and relies on siblings standing folders first, then by name.
 */
#include "sampler/browser/AutoBrowseNode.h"

#include <memory>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GTree.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UContextMenu.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/UDialogHook.h"

namespace {

const FUrl* urlOf(const FPath* path)
{
    // The const is dropped only for the cast and comes back with the return type. Null means
    // either no path or a path that is not a URL.
    return path ? cmCast<FUrl>(const_cast<FPath*>(path)) : nullptr;
}

// The page's controller whose tree holds the auto-browse folders: the one
// the root keeps as "ImportController".
BrowserController* importControllerOf(BrowserNode& node)
{
    auto* root = cmCast<RootNode>(node.getRoot());
    return root ? cmCast<BrowserController>(root->getAttribute("ImportController")) : nullptr;
}

std::vector<const FFileType*> fileTypesOf(const BrowserNodeFilter& filter)
{
    std::vector<const FFileType*> types;
    for (int32_t i = 0; i < filter.getFileTypeCount(); ++i)
        types.push_back(filter.getFileTypeAt(i));
    return types;
}

bool isRootPath(const FPath& path)
{
    // A URL counts as a root once its path part is empty, whatever its host, so an archive's own
    // root and the bare protocol root both qualify.
    if (const FUrl* url = urlOf(&path))
        return url->getPath().isEmpty();
    return path.isRoot();
}

// The path one level up: a folder's parent folder, or for an archive's root
// the archive protocol's own root (no host); null at the top.
FPath* parentPathOf(const FPath& path)
{
    if (const FUrl* url = urlOf(&path)) {
        if (url->getPath().isEmpty())
            return url->getHost().isEmpty() ? nullptr : new FUrl(url->getProtocol().text(), "", "");
    } else if (path.isRoot()) {
        return nullptr;
    }
    // Ascending changes a path in place, so it is done on a clone, whose reference passes to the
    // caller.
    auto* parent = static_cast<FPath*>(path.clone());
    if (!parent)
        return nullptr;
    // An ascend that reports success but leaves the text as it was counts as the top; otherwise
    // findNodeForPath would recurse on the same path without end.
    const std::string before = AutoBrowseDB::pathText(*parent);
    if (!parent->ascend() || AutoBrowseDB::pathText(*parent) == before) {
        parent->removeReference();
        return nullptr;
    }
    return parent;
}

// What a child of a tree level is compared by.
std::string keyOf(const FPath& path, bool folderMode)
{
    // In folder mode the whole path text is the key; below that the last name is enough, because
    // siblings share the rest of the path.
    return folderMode ? AutoBrowseDB::pathText(path) : std::string(path.getName().text());
}

// Case folded for the order, exact for a match (case twins are two entries).
int32_t compareKeys(const std::string& child, const std::string& wanted)
{
    // For "kick" and "Kick" the folded pass gives 0 and the exact pass decides, so 0 comes back
    // only for identical text.
    FString a(child.c_str());
    int32_t result = a.compare(wanted.c_str(), kCompareNoCase);
    if (result == 0)
        result = a.compare(wanted.c_str(), kCompareExact);
    return result;
}

} // namespace

AutoBrowseNode::AutoBrowseNode(BrowserNode* parent, FPath* path) : FolderNode(parent, path) {}

int32_t AutoBrowseNode::compare(const CmObject* other) const
{
    // The tests run from coarse to fine, and the first difference decides. A missing path takes
    // part as a native file, since it is neither a folder nor a URL.
    const BrowserNode* node = cmCast<BrowserNode>(other);
    if (!node)
        return CmObject::compare(other);
    const FPath* mine = getPath();
    const FPath* theirs = node->getPath();
    const bool folder = mine && mine->isFolder();
    if (folder != (theirs && theirs->isFolder()))
        return folder ? -1 : 1;
    const bool url = urlOf(mine) != nullptr;
    if (url != (urlOf(theirs) != nullptr))
        return url ? 1 : -1;
    int32_t result = getName().compare(node->getName().text(), kCompareNoCase);
    if (result == 0)
        result = getName().compare(node->getName().text(), kCompareExact);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

int32_t AutoBrowseNode::notify(FMessage& message)
{
    // The menu item does not delete by itself: it sends the global Edit/Delete command, so the
    // removal takes the route of that command.
    if (message.isNamed("MenuSelect") && message.getIntAttribute("Tag") == kRemoveFolder) {
        if (GCommandManager* manager = GCommandManager::getGlobal()) {
            GAction action("Edit", "Delete");
            manager->sendInterpret(&action);
        }
        return 1;
    }
    // A filter change is answered without any work here, because accept notices it later from the
    // filter's counter.
    return message.isNamed("nodeFilterChanged") ? 1 : 0;
}

void AutoBrowseNode::listFromDatabase(BrowserNode* parent, const FPath* path, CmContainer& list)
{
    if (AutoBrowseDB* database = AutoBrowseDB::getInstance())
        listFromDatabase(*database, parent, path, list);
}

void AutoBrowseNode::listFromDatabase(AutoBrowseDB& database, BrowserNode* parent, const FPath* path,
                                      CmContainer& list)
{
    std::unique_ptr<AutoBrowseDB::Cursor> cursor;
    // A path without a row lists nothing (no cursor), not the top level.
    if (path) {
        cursor = database.getChildrenOfPath(*path);
    } else {
        cursor = database.getRootFolders();
    }
    if (!cursor)
        return;
    AutoBrowseDB::Row row;
    // A row with the same id as the one before ends the loop, so a cursor that stops moving cannot
    // fill the list forever. As the start value is 0, a first row with id 0 ends it too.
    int32_t previous = 0;
    while (cursor->next(row)) {
        if (row.id == previous)
            break;
        previous = row.id;
        if (BrowserNode* node = row.createNode(parent))
            appendNew(list, node);
    }
}

void AutoBrowseNode::getSubNodes(CmContainer& list)
{
    listFromDatabase(this, getPath(), list);
}

void AutoBrowseNode::appendContextMenu(UContextMenu* menu)
{
    if (menu)
        menu->addItem(translateText("Remove Autobrowse folder"), kRemoveFolder, this);
}

void AutoBrowseNode::deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest)
{
    // Without a tree or a database both result lists stay as they were. Otherwise a node's rows
    // are forgotten here, while its tree entry is only looked up: the node to take out is reported
    // in deleted.
    BrowserController* controller = importControllerOf(*this);
    GTree* tree = controller ? controller->getTree() : nullptr;
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    if (!tree || !database)
        return;
    const char* title = translateText("Updating Tessel database ...");
    UDialogHook hook(title, title, UDialogHook::kAnimated);
    hook.setMaximum(1000);
    hook.begin();
    database->beginBatch();
    // The walk runs over a copy, so it is not disturbed if the given container changes while the
    // result lists are filled.
    std::vector<CmObject*> given;
    for (int32_t i = 0; i < nodes.count(); ++i)
        given.push_back(nodes.at(i));
    for (CmObject* object : given) {
        auto* node = cmCast<AutoBrowseNode>(object);
        // Archive folders cannot be removed; their own deleteFromDisk leaves them.
        if (!node || node->isA("AutoBrowseArchiveFolder") || !node->getPath()) {
            rest.add(object);
            continue;
        }
        hook.advance(1);
        database->forgetFolder(*node->getPath());
        // The entry goes with every parent entry it leaves empty, below the top.
        GTreeEntry* entry = tree->findEntryOf(node);
        // Climbs while the entry is its parent's only child. If A holds B and D, and B holds only
        // C, removing C climbs to B and stops there, because A has two children; B is then
        // reported instead of C.
        while (entry) {
            GTreeEntry* parent = entry->getParentEntry();
            if (!parent || parent == tree->getRoot() || parent->countChildren(false) != 1 ||
                !BrowserInformer::nodeOfEntry(parent))
                break;
            entry = parent;
            hook.advance(1);
        }
        BrowserNode* reached = entry ? BrowserInformer::nodeOfEntry(entry) : node;
        // Two given nodes can end at the same entry, for instance a folder and its only child, so
        // a node already reported is not added again.
        if (reached && !deleted.containsIdentical(reached))
            deleted.add(reached);
    }
    database->endBatch();
    hook.end();
}

bool AutoBrowseNode::accept(BrowserNodeFilter* filter)
{
    if (!filter)
        return true;
    // The stamp holds both answers. With the counter at 4, a yes stores 4 and a no stores 5; a
    // later call with the counter still at 4 finds it equal and accepts, or finds it greater and
    // rejects, without a query.
    const int32_t counter = filter->getChangeCount();
    if (filterStamp == counter)
        return true;
    if (filterStamp > counter)
        return false;
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    const std::vector<const FFileType*> types = fileTypesOf(*filter);
    // A missing database or path counts as a rejection and is stamped like one.
    const bool yes = database && getPath() &&
                     database->countInCategory(-1, -1, types.data(), int32_t(types.size()), *getPath());
    filterStamp = yes ? counter : counter + 1;
    return yes;
}

bool AutoBrowseNode::leadsToName(const FString& text, BrowserNodeFilter* filter)
{
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    if (!database || !getPath())
        return false;
    // Unlike accept, this keeps no answer: each call queries again. Without a filter an empty type
    // list is passed.
    if (!filter)
        return database->holdsName(*getPath(), text.text(), nullptr, 0);
    const std::vector<const FFileType*> types = fileTypesOf(*filter);
    return database->holdsName(*getPath(), text.text(), types.data(), int32_t(types.size()));
}

bool AutoBrowseNode::refresh()
{
    BrowserController* controller = importControllerOf(*this);
    if (!controller)
        return true;
    // The scan makes the folder's entry anew: the old one and this node may go with it.
    addReference();
    // Both references are held until the end, since the controller is still needed after the
    // dialog to look for this node's entry. Each return past this point must drop them.
    controller->addReference();
    {
        // Every auto-browse node answers "no" without a query while the
        // database is written; the batch's end makes them ask again.
        NodeFilterBatch batch(controller->getNodeFilter());
        auto* scanner = new AutoBrowseController(AutoBrowseDB::getInstance(), nullptr, controller->getTree());
        // Only a native path is handed over as a scan folder; an archive URL has no place on disk
        // to scan.
        if (const FPath* path = getPath(); path && !urlOf(path))
            scanner->addScanFolder(AutoBrowseDB::pathText(*path).c_str());
        // Without a folder the dialog lets the user choose.
        scanner->runScanDialog();
        scanner->release();
    }
    // The scan may have replaced the entry, so the node is refreshed only if the tree still shows
    // it.
    if (GTree* tree = controller->getTree(); tree && tree->findEntryOf(this))
        controller->refreshNode(this);
    controller->removeReference();
    removeReference();
    return true;
}

GTreeEntry* AutoBrowseNode::findNodeForPath(GTree* tree, const FPath& path, bool create)
{
    if (!tree || !tree->getRoot())
        return nullptr;
    // Folder mode marks a root path, either a volume or an archive. A volume and the bare protocol
    // root hang directly under the tree's root, while an archive with a host goes one level
    // deeper, below the protocol root.
    const bool folderMode = path.isFolder() && isRootPath(path);
    const FUrl* url = urlOf(&path);
    GTreeEntry* parent = nullptr;
    if (folderMode && (!url || url->getHost().isEmpty())) {
        parent = tree->getRoot();
    } else {
        // The recursion finds or makes the parents from the top down. For C:\Samples\Kicks it
        // first settles C:\, then Samples, and only then looks for Kicks.
        FPath* up = parentPathOf(path);
        if (!up)
            return nullptr;
        parent = findNodeForPath(tree, *up, create);
        up->removeReference();
    }
    if (!parent)
        return nullptr;
    // Children are built only on a level that has none yet; without create the tree's unbuilt
    // levels stay unbuilt and the search fails there.
    if (create && !parent->childrenBuilt() && !parent->hasChildEntries())
        tree->buildChildren(parent);

    const std::string key = keyOf(path, folderMode);
    const bool wantFolder = path.isFolder();
    // Position counts along with the walk and becomes the insertion index. Looking for folder
    // Kicks among Bass, Drums and Loops, the loop stops at Loops with position 2.
    int32_t position = 0;
    for (GTreeEntry* child = parent->getFirstChild(); child; child = child->getNextSibling(), ++position) {
        BrowserNode* node = BrowserInformer::nodeOfEntry(child);
        const FPath* childPath = node ? node->getPath() : nullptr;
        // Folders stand before files, so a wanted folder cannot follow the first file, while a
        // wanted file has to pass the folders first.
        if (!childPath || childPath->isFolder() != wantFolder) {
            if (wantFolder)
                break;
            continue;
        }
        const int32_t order = compareKeys(keyOf(*childPath, folderMode), key);
        if (order < 0)
            continue;
        if (order == 0) {
            if (wantFolder && create)
                tree->setExpanded(child, true);
            return child;
        }
        // Native paths stand before archive URLs, so a native sibling with a greater key does not
        // end the search for a URL.
        if (url && !urlOf(childPath))
            continue;
        break;
    }
    if (!create)
        return nullptr;

    BrowserNode* parentNode = BrowserInformer::nodeOfEntry(parent);
    BrowserNode* node = nullptr;
    if (wantFolder) {
        // The new node takes over the reference to its path, so it gets a clone and the caller
        // keeps its own path.
        auto* copy = static_cast<FPath*>(path.clone());
        if (!copy)
            return nullptr;
        if (url) {
            node = new AutoBrowseArchiveFolder(parentNode, copy);
            if (folderMode && url->getHost().isEmpty())
                node->setName("Tessel Content");
            else if (folderMode)
                AutoBrowseDB::nameArchiveRoot(*node, url->getHost().text());
        } else {
            node = new AutoBrowseNode(parentNode, copy);
        }
    } else {
        node = FileNode::createNodeForPath(parentNode, path);
    }
    if (!node)
        return nullptr;
    GTreeEntry* entry = tree->addObjectEntry(parent, node, nullptr, position);
    // If the tree refuses the entry, the node's first reference is still held here and has to be
    // dropped.
    if (!entry) {
        node->removeReference();
        return nullptr;
    }
    tree->setExpanded(parent, true);
    tree->invalidateAllRowCounts();
    return entry;
}
