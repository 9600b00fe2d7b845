/*
 * Turns a batch of dropped paths into browser nodes and lets those import themselves. importTo
 * takes its own items out of the batch, passes the others on, and expands folders one level deep,
 * from disk or from a mounted archive. The resulting files become nodes under the shared parent
 * set by setNodeParent, which should therefore be set before an import. The nodes then go through
 * a nested ImportItems run with the same options.
 */
#include "sampler/browser/PathImportItem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <memory>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportItems.h"

namespace {
BrowserNode* nodeParent = nullptr;

// The files directly inside a native folder, in name order; sub-folders are
// not entered.
void appendFolderFiles(FPath& folder, CmContainer& files)
{
    // A folder that cannot be opened adds nothing and raises no error.
    FString text;
    folder.getFullPath(text);
    DIR* dir = opendir(text.text());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Avoids a double slash: "/" and "a.wav" give "/a.wav", "/kits" and "a.wav" give
        // "/kits/a.wav". The text has at least one character here, since opendir fails on an empty
        // path.
        const std::string full = std::string(text.text()) + (text.text()[text.length() - 1] == '/' ? "" : "/") + name;
        // stat follows symbolic links, so a link to a regular file is taken too, while a dangling
        // link is skipped.
        struct stat info;
        if (stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(full);
    }
    closedir(dir);
    // readdir has no fixed order, so sorting makes the import order repeatable. The comparison is
    // by bytes: "B.wav" comes before "a.wav".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* file = new FNPath(name.c_str(), kPathFile);
        files.add(file);
        // The list, set to shared ownership by importTo, keeps the file; the reference from `new`
        // is given up.
        file->removeReference();
    }
}
// The files directly inside a folder of a mounted content archive, as URLs
// into that archive.
void appendArchiveFolderFiles(const FUrl& url, CmContainer& files)
{
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    FResourceArchive* archive = fileSystem ? fileSystem->findArchive(url.getHost().text()) : nullptr;
    if (!archive)
        return;
    // Brings the path into one form, with a leading slash and no trailing one: "kits/" becomes
    // "/kits". An empty path becomes "/", which the size check keeps from being stripped.
    std::string inner = url.getPath().text();
    if (inner.empty() || inner[0] != '/')
        inner.insert(0, "/");
    while (inner.size() > 1 && inner.back() == '/')
        inner.pop_back();
    FPath folder(inner.c_str(), kPathFolder);
    std::unique_ptr<FFileIterator> listing(archive->createIterator(&folder, 1));
    while (FPath* entry = listing ? listing->next() : nullptr) {
        if (entry->getKind() != kPathFile)
            continue;
        FString full;
        entry->getFullPath(full);
        // Copying the folder's URL keeps its host, which names the archive. The path is then
        // replaced, and the kind is set because the source URL stood for a folder.
        auto* file = new FUrl(url);
        file->setPath(full.text(), false);
        file->setKind(kPathFile);
        files.add(file);
        file->removeReference();
    }
    // Gives back the reference that came with findArchive.
    archive->removeReference();
}
} // namespace

PathImportItem::PathImportItem(FPath* path) : path(path)
{
    incrementObjectCount();
}

PathImportItem::PathImportItem(const PathImportItem& other) : CmObject(other), IImportItem(), path(other.path)
{
    // The copy needs a reference of its own, because each destructor gives one back.
    if (path)
        path->addReference();
    incrementObjectCount();
}

PathImportItem::~PathImportItem()
{
    if (path)
        path->removeReference();
    decrementObjectCount();
}

tresult PathImportItem::queryInterface(const FUID& iid, void** object)
{
    if (iid == kIImportItemIID && object) {
        // The reference counted here is for the caller, who gives it back through release().
        addRef();
        *object = static_cast<IImportItem*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

uint32_t PathImportItem::release()
{
    if (--interfaceCount == 0) {
        delete this;
        return 0;
    }
    return uint32_t(interfaceCount);
}

void PathImportItem::setNodeParent(BrowserNode* root)
{
    nodeParent = root;
}

BrowserNode* PathImportItem::getNodeParent()
{
    return nodeParent;
}

bool PathImportItem::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    CmLinkedList files;
    files.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < remaining.count(); ++i) {
        CmObject* element = remaining.at(i);
        auto* item = element && element->isA(kClassName) ? static_cast<PathImportItem*>(element) : nullptr;
        if (!item) {
            // Items of other classes go on to the next round untouched.
            next.add(element);
            continue;
        }
        FPath* itemPath = item->getPath();
        // An item without a path is dropped: it goes neither into the files nor into `next`.
        if (!itemPath)
            continue;
        if (itemPath->getKind() == kPathFolder) {
            CmLinkedList found;
            found.setOwnership(CmContainer::kShared);
            if (itemPath->isA("FUrl"))
                appendArchiveFolderFiles(*static_cast<FUrl*>(itemPath), found);
            else
                appendFolderFiles(*itemPath, found);
            // Found files take the folder's place in the sequence, so the order of the dropped
            // items is kept.
            for (int32_t f = 0; f < found.count(); ++f)
                files.add(found.at(f));
        } else {
            files.add(itemPath);
        }
    }

    CmLinkedList nodes;
    nodes.setOwnership(CmContainer::kOwned);
    // A path for which no node can be made is left out. If that leaves no nodes at all, the answer
    // is false and no nested import starts.
    for (int32_t i = 0; i < files.count(); ++i)
        if (BrowserNode* node = createNodeForPath(nodeParent, *static_cast<FPath*>(files.at(i))))
            nodes.add(node);
    if (nodes.count() == 0)
        return false;
    ImportItems nested(nodes);
    return nested.importAll(options);
}
