#include "framework/persistence/FFileArchive.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FConsole.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FNFileSystem.h"

CM_REGISTER_CLASS(FFileArchive);
CM_REGISTER_CLASS(FFileArchiveIterator);

namespace {

bool isArchiveSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The trimmed, non-empty pieces of a path text.
std::vector<std::string> splitPieces(const char* text)
{
    std::vector<std::string> pieces;
    std::string_view rest(text ? text : "");
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && !isArchiveSeparator(rest[end]))
            ++end;
        std::string_view piece = rest.substr(0, end);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        if (!piece.empty())
            pieces.emplace_back(piece);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return pieces;
}

// A name that can stand for one entry of a native folder: nothing that
// climbs out of it or names a deeper place.
bool isSafeEntryName(const FString& name)
{
    if (name.isEmpty() || name.equals(".") || name.equals(".."))
        return false;
    for (const char* p = name.text(); *p; ++p)
        if (isArchiveSeparator(*p))
            return false;
    return true;
}

bool namesEqualNoCase(const FString& a, const FString& b)
{
    return a.compareString(b, kCompareNoCase) == 0;
}

FNFileSystem* globalFileSystem()
{
    return nativeFileSystem();
}

} // namespace

// ---------------------------------------------------------------------------
// FFileArchiveNode

FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other) : CmILink(other), flags(other.flags)
{
    setNext(nullptr);
    setCachePath(other.cachePath);
    for (FFileArchiveNode* child : other.children) {
        auto* copy = static_cast<FFileArchiveNode*>(child->clone());
        if (copy)
            addChild(copy);
    }
}

FFileArchiveNode::~FFileArchiveNode()
{
    for (FFileArchiveNode* child : children) {
        child->parent = nullptr;
        child->removeReference();
    }
    children.clear();
    setCachePath(nullptr);
}

bool FFileArchiveNode::isEqual(const CmObject* other) const
{
    auto* node = cmCast<FFileArchiveNode>(other);
    if (!node)
        return CmObject::isEqual(other);
    if (node->isFolder() != isFolder())
        return false;
    FString a, b;
    getName(a);
    node->getName(b);
    return namesEqualNoCase(a, b);
}

int32_t FFileArchiveNode::compare(const CmObject* other) const
{
    auto* node = cmCast<FFileArchiveNode>(other);
    if (!node)
        return CmObject::compare(other);
    if (isFolder() != node->isFolder())
        return isFolder() ? -1 : 1;
    FString a, b;
    getName(a);
    node->getName(b);
    int32_t order = a.compareString(b, kCompareNoCase);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool FFileArchiveNode::addChild(FFileArchiveNode* child)
{
    if (!child)
        return false;
    child->parent = this;
    children.push_back(child);
    return true;
}

bool FFileArchiveNode::removeChild(FFileArchiveNode* child)
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (*it == child || (*it)->isEqual(child)) {
            FFileArchiveNode* found = *it;
            children.erase(it);
            found->parent = nullptr;
            found->removeReference();
            return true;
        }
    }
    return false;
}

FFileArchiveNode* FFileArchiveNode::findChildFolder(const char* name) const
{
    FString wanted(name);
    FString own;
    for (FFileArchiveNode* child : children) {
        if (!child->isFolder())
            continue;
        child->getName(own);
        if (namesEqualNoCase(own, wanted))
            return child;
    }
    return nullptr;
}

FFileArchiveNode* FFileArchiveNode::findChild(const char* name) const
{
    FString wanted(name);
    FString own;
    for (FFileArchiveNode* child : children) {
        child->getName(own);
        if (namesEqualNoCase(own, wanted))
            return child;
    }
    return nullptr;
}

void FFileArchiveNode::setCachePath(FNPath* path)
{
    if (path)
        path->addReference();
    if (cachePath)
        cachePath->removeReference();
    cachePath = path;
}

FPath* FFileArchiveNode::makeArchivePath() const
{
    if (!parent)
        return new (std::nothrow) FPath("", "", kPathFolder);
    std::vector<const FFileArchiveNode*> chain;
    for (const FFileArchiveNode* walk = parent; walk; walk = walk->parent)
        chain.push_back(walk);
    FString folder;
    FString name;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->getName(name);
        folder.appendString(name);
        folder.appendChars(kPathSeparator, 1);
    }
    getName(name);
    return new (std::nothrow) FPath(name.text(), folder.text(), isFolder() ? kPathFolder : kPathFile);
}

int32_t FFileArchiveNode::countEntries(const FFileArchiveNode* node, bool countFolders, bool recursive,
                                       uint64_t* total)
{
    if (!node)
        return 0;
    int32_t count = 0;
    for (const FFileArchiveNode* child : node->children) {
        if (child->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive)
                count += countEntries(child, countFolders, recursive, total);
        } else {
            ++count;
            if (total) {
                int64_t size = child->getUncompressedSize();
                if (size > 0)
                    *total += uint64_t(size);
            }
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// FFileArchive

FFileArchive::FFileArchive() = default;

FFileArchive::FFileArchive(FPath* archivePath)
{
    if (archivePath)
        path = static_cast<FPath*>(archivePath->clone());
}

FFileArchive::FFileArchive(FStream* archiveStream) : stream(archiveStream), streamGiven(archiveStream != nullptr)
{
    if (stream)
        stream->addReference();
}

FFileArchive::~FFileArchive()
{
    closeArchiveStream();
    if (streamGiven && stream)
        stream->removeReference();
    stream = nullptr;
    releaseTree();
    setRoot(nullptr);
    if (path)
        path->removeReference();
    path = nullptr;
    if (cacheFolder) {
        if ((flags & kArchiveSharedCache) == 0 && globalFileSystem()->folderExists(cacheFolder))
            globalFileSystem()->removeFolder(cacheFolder, true);
        cacheFolder->removeReference();
        cacheFolder = nullptr;
    }
}

void FFileArchive::setRoot(FFileArchiveNode* node)
{
    if (node != root)
        releaseTree();
    if (root)
        root->removeReference();
    root = node;
}

void FFileArchive::closeArchiveStream()
{
    if (path && stream && !streamGiven) {
        globalFileSystem()->closeStream(stream);
        stream = nullptr;
    }
}

bool FFileArchive::isRootPath(FPath* archivePath)
{
    if (!archivePath)
        return false;
    return splitPieces(archivePath->getFullPathText().text()).empty();
}

FFileArchiveNode* FFileArchive::findNode(FPath* archivePath) const
{
    if (!root || !archivePath)
        return nullptr;
    FFileArchiveNode* node = root;
    for (const std::string& piece : splitPieces(archivePath->getFullPathText().text())) {
        node = node->findChild(piece.c_str());
        if (!node)
            return nullptr;
    }
    return node;
}

FFileArchiveNode* FFileArchive::makeNodePath(FPath* archivePath)
{
    if (!archivePath)
        return nullptr;
    if (!root) {
        root = newNode(true);
        if (!root)
            return nullptr;
    }
    const bool folder = archivePath->isFolder();
    FString text = folder ? archivePath->getFullPathText() : archivePath->getFolderString();
    FFileArchiveNode* node = root;
    for (const std::string& piece : splitPieces(text.text())) {
        FFileArchiveNode* next = node->findChildFolder(piece.c_str());
        if (!next) {
            next = newNode(true);
            if (!next)
                return nullptr;
            next->setName(piece.c_str());
            node->addChild(next);
        }
        node = next;
    }
    if (!folder) {
        FString name = archivePath->getName();
        name.trim();
        if (name.isEmpty())
            return nullptr;
        FFileArchiveNode* file = newNode(false);
        if (!file)
            return nullptr;
        file->setName(name.text());
        node->addChild(file);
        node = file;
    }
    return node;
}

FNPath* FFileArchive::makeCachePath()
{
    if (cacheFolder)
        return cacheFolder;
    auto* folder = new (std::nothrow) FNPath(kPathFolder);
    if (!folder)
        return nullptr;
    if (!folder->setStandardFolder(kFolderTemp, "~Cache", true)) {
        folder->removeReference();
        return nullptr;
    }
    folder->setName("File Archive");
    if (path) {
        FString name;
        if ((flags & kArchiveSharedCache) != 0) {
            FString full = path->getFullPathText();
            uint32_t h = 0;
            for (const unsigned char* p = reinterpret_cast<const unsigned char*>(full.text()); *p; ++p)
                h = (h * 64u + *p) % 65535u;
            name.printf("(%04X)", h);
        }
        name.appendString(path->getName());
        FString valid(name);
        globalFileSystem()->makeValidFileName(valid, 0);
        folder->setName(valid.text());
    }
    if ((flags & kArchiveSharedCache) != 0) {
        if (!globalFileSystem()->folderExists(folder) && !globalFileSystem()->createFolder(folder)) {
            folder->removeReference();
            return nullptr;
        }
        cacheFolder = folder;
        return cacheFolder;
    }
    // The temp folder is shared by every process: a free name is only ours
    // once our mkdir made it. Another process taking it first moves us on.
    for (int32_t attempt = 0; attempt < 1000; ++attempt) {
        folder->makeUnique();
        if (::mkdir(folder->getFullPathText().text(), 0700) == 0) {
            cacheFolder = folder;
            return cacheFolder;
        }
        if (errno != EEXIST)
            break;
    }
    folder->removeReference();
    return nullptr;
}

FNPath* FFileArchive::getCacheFilePath(FPath* archivePath, FFileArchiveNode* node)
{
    if (node && node->getCachePath()) {
        node->getCachePath()->addReference();
        return node->getCachePath();
    }
    if (!archivePath)
        return nullptr;
    FNPath* folder = makeCachePath();
    if (!folder)
        return nullptr;
    // The cache file must stay inside the cache folder.
    FString inner;
    for (const std::string& piece : splitPieces(archivePath->getFullPathText().text())) {
        if (piece == "." || piece == "..")
            return nullptr;
        inner.appendChars(kPathSeparator, 1);
        inner.append(piece.c_str());
    }
    if (inner.isEmpty())
        return nullptr;
    FString text = folder->getFullPathText();
    text.appendString(inner);
    if (text.length() > 260)
        return nullptr;
    return new (std::nothrow) FNPath(text.text(), archivePath->isFolder() ? kPathFolder : kPathFile);
}

void FFileArchive::setCacheFolder(FNPath* folder)
{
    if (folder)
        folder->addReference();
    if (cacheFolder)
        cacheFolder->removeReference();
    cacheFolder = folder;
}

bool FFileArchive::getName(FString& out) const
{
    if (!path) {
        out.assign("");
        return false;
    }
    out = path->getName();
    return true;
}

FStream* FFileArchive::createStream(FPath* archivePath, int32_t mode, int32_t* error)
{
    if (!archivePath || archivePath->isFolder())
        return nullptr;
    FFileArchiveNode* node = findNode(archivePath);
    if (!node)
        node = makeNodePath(archivePath);
    if (!node || node->isFolder())
        return nullptr;
    FNPath* cacheFile = getCacheFilePath(archivePath, node);
    if (!cacheFile)
        return nullptr;
    node->addFlags(kArchiveNodeCached);
    FStream* created = globalFileSystem()->createStream(cacheFile, mode, error);
    cacheFile->removeReference();
    return created;
}

FStream* FFileArchive::openStream(FPath* archivePath, int32_t mode, int32_t* error)
{
    if (!archivePath || archivePath->isFolder() || !stream)
        return nullptr;
    FFileArchiveNode* node = findNode(archivePath);
    if (!node) {
        if ((flags & kArchiveSharedCache) == 0)
            return nullptr;
        FNPath* cacheFile = getCacheFilePath(archivePath, nullptr);
        if (!cacheFile)
            return nullptr;
        FStream* opened = nullptr;
        if (globalFileSystem()->exists(cacheFile)) {
            node = makeNodePath(archivePath);
            if (node) {
                node->addFlags(kArchiveNodeCached);
                opened = globalFileSystem()->openStream(cacheFile, mode, error);
            }
        }
        cacheFile->removeReference();
        return opened;
    }
    if (node->isRemoved() || node->isFolder())
        return nullptr;
    if ((mode & kOpenWrite) != 0 && !node->isCached()) {
        FNPath* cacheFile = getCacheFilePath(archivePath, node);
        if (cacheFile) {
            bool copied = FFileSystem::copyFile(this, archivePath, globalFileSystem(), cacheFile, nullptr, true,
                                                nullptr) != nullptr;
            if (copied)
                node->addFlags(kArchiveNodeCached);
            cacheFile->removeReference();
        }
    }
    if (node->isCached()) {
        FNPath* cacheFile = getCacheFilePath(archivePath, node);
        if (!cacheFile)
            return nullptr;
        int32_t cacheMode = node->getCachePath() ? (mode | kOpenShareRead) : mode;
        FStream* opened = globalFileSystem()->openStream(cacheFile, cacheMode, error);
        cacheFile->removeReference();
        return opened;
    }
    if (node->getOffset() >= 0 && node->getSize() > 0)
        return openEntryStream(node);
    return nullptr;
}

bool FFileArchive::closeStream(FStream* closing)
{
    return globalFileSystem()->closeStream(closing);
}

bool FFileArchive::removeFile(FPath* archivePath)
{
    FFileArchiveNode* node = findNode(archivePath);
    if (!node)
        return false;
    if (node->isCached()) {
        FNPath* cacheFile = getCacheFilePath(archivePath, node);
        if (cacheFile) {
            globalFileSystem()->removeFile(cacheFile);
            cacheFile->removeReference();
        }
    }
    node->addFlags(kArchiveNodeRemoved);
    return true;
}

bool FFileArchive::exists(FPath* archivePath)
{
    FFileArchiveNode* node = findNode(archivePath);
    return node && !node->isRemoved();
}

bool FFileArchive::rename(FPath* archivePath, const char* newName)
{
    FFileArchiveNode* node = findNode(archivePath);
    if (!node || node->isRemoved() || node == root || isEmptyText(newName))
        return false;
    node->setName(newName);
    return true;
}

bool FFileArchive::getFileTime(FPath* archivePath, CmTime* modified, CmTime* created)
{
    FFileArchiveNode* node = findNode(archivePath);
    if (!node)
        return false;
    if (!node->isCached())
        return path && globalFileSystem()->getFileTime(path, modified, created);
    FNPath* cacheFile = getCacheFilePath(archivePath, node);
    if (!cacheFile)
        return false;
    bool done = globalFileSystem()->getFileTime(cacheFile, modified, created);
    cacheFile->removeReference();
    return done;
}

int64_t FFileArchive::getStreamSize(FStream* sized)
{
    if (!sized)
        return 0;
    if (sized->isTypeOf("FFileStream"))
        return globalFileSystem()->getStreamSize(sized);
    if (sized->isTypeOf("FStreamProxy"))
        return static_cast<FStreamProxy*>(sized)->getWindowSize();
    return 0;
}

int64_t FFileArchive::getFileSize(FPath* archivePath)
{
    FFileArchiveNode* node = findNode(archivePath);
    if (!node)
        return 0;
    if (!node->isCached())
        return node->isFolder() ? 0 : node->getSize();
    FNPath* cacheFile = getCacheFilePath(archivePath, node);
    if (!cacheFile)
        return 0;
    int64_t size = globalFileSystem()->getFileSize(cacheFile);
    cacheFile->removeReference();
    return size;
}

FFileIterator* FFileArchive::createIterator(FPath* folder, int32_t)
{
    if (!exists(folder))
        return nullptr;
    return new (std::nothrow) FFileArchiveIterator(this, folder);
}

bool FFileArchive::createFromFolder(FPath*, int16_t, UProgressHook*, const FUID*)
{
    return false;
}

bool FFileArchive::open()
{
    if (path) {
        close();
        stream = globalFileSystem()->openStream(path, kOpenReadShared, nullptr);
    }
    return stream != nullptr;
}

bool FFileArchive::rebuild(int32_t, FPath*, UProgressHook*)
{
    return false;
}

bool FFileArchive::close()
{
    closeArchiveStream();
    // The tree shows the root node: it goes first.
    releaseTree();
    setRoot(nullptr);
    return true;
}

namespace {

std::atomic<CmObject* (*)(CmObject*)> archiveTreeFactory{nullptr};

} // namespace

void FFileArchive::setTreeFactory(CmObject* (*factory)(CmObject*))
{
    archiveTreeFactory.store(factory);
}

CmObject* FFileArchive::getTree()
{
    CmObject* (*factory)(CmObject*) = archiveTreeFactory.load();
    if (!treeView && root && factory)
        treeView = factory(root);
    return treeView;
}

void FFileArchive::releaseTree()
{
    CmObject* tree = treeView;
    treeView = nullptr;
    cmDrop(tree);
}

bool FFileArchive::mountOverlayFolder(bool addMissing)
{
    if (!path)
        return false;
    FString base;
    path->getNameWithoutExtension(base, false);
    // Beside the archive file, named like it without its extension.
    FNPath overlay(kPathFolder);
    overlay.setFolder(path->getFolderString().text());
    overlay.setName(base.text());
    if (!globalFileSystem()->folderExists(&overlay))
        return false;
    const FString overlayText = overlay.getFullPathText();

    // Walks the overlay folder with explicit folders to visit.
    std::vector<FNPath*> pending;
    pending.push_back(static_cast<FNPath*>(overlay.clone()));
    while (!pending.empty()) {
        FNPath* folder = pending.back();
        pending.pop_back();
        std::unique_ptr<FFileIterator> it(globalFileSystem()->createIterator(folder, 1));
        folder->removeReference();
        if (!it)
            continue;
        while (FPath* entry = it->next()) {
            if (entry->isKind2())
                continue; // links are not followed
            if (entry->isFolder()) {
                pending.push_back(static_cast<FNPath*>(entry->clone()));
                continue;
            }
            FString full = entry->getFullPathText();
            if (full.length() <= overlayText.length())
                continue;
            FPath inner(full.text() + overlayText.length(), kPathFile);
            FFileArchiveNode* node = findNode(&inner);
            if (!node && addMissing)
                node = makeNodePath(&inner);
            if (!node || node->isFolder())
                continue;
            // The listed path belongs to the iterator, which rewrites it.
            auto* own = cmCast<FNPath>(entry) ? static_cast<FNPath*>(entry->clone()) : nullptr;
            if (!own)
                continue;
            node->addFlags(kArchiveNodeCached);
            node->setCachePath(own);
            own->removeReference();
        }
    }
    return true;
}

bool FFileArchive::extractFile(FPath* archivePath, FPath* destinationFolder, UProgressHook* progress)
{
    auto* destination = cmCast<FNPath>(destinationFolder);
    if (!destination || !archivePath || archivePath->isFolder())
        return false;
    if (!isSafeEntryName(archivePath->getName()))
        return false;
    FNPath target(archivePath->getName().text(), *destination, kPathFile);
    return FFileSystem::copyFile(this, archivePath, globalFileSystem(), &target, progress, true, nullptr) != nullptr;
}

bool FFileArchive::extractFolder(FPath* archivePath, FPath* destinationFolder, UProgressHook* progress)
{
    auto* destination = cmCast<FNPath>(destinationFolder);
    if (!destination || !archivePath || !archivePath->isFolder())
        return false;
    FFileArchiveNode* node = findNode(archivePath);
    if (!node || !node->isFolder())
        return false;

    FNPath target(*destination);
    target.setKind(kPathFolder);
    if (node != root) {
        FString name;
        node->getName(name);
        if (!isSafeEntryName(name))
            return false;
        target = FNPath(name.text(), *destination, kPathFolder);
        if (!globalFileSystem()->folderExists(&target) && !globalFileSystem()->createFolder(&target))
            return false;
    }

    bool localCancel = false;
    if (progress) {
        uint64_t total = 0;
        FFileArchiveNode::countEntries(node, false, true, &total);
        if (!progress->getCancelFlag())
            progress->setCancelFlag(&localCancel);
        progress->beginRun(total);
    }
    bool result = extractChildren(node, target, progress);
    if (progress) {
        if (progress->getCancelFlag() == &localCancel)
            progress->setCancelFlag(nullptr);
        progress->end();
    }
    return result;
}

bool FFileArchive::extractChildren(FFileArchiveNode* folder, FNPath& target, UProgressHook* progress)
{
    FString name;
    for (FFileArchiveNode* child : folder->getChildren()) {
        if (progress && progress->isCanceled())
            return true;
        if (child->isRemoved())
            continue;
        child->getName(name);
        // Names from the archive file must not lead out of the target.
        if (!isSafeEntryName(name))
            return false;
        if (child->isFolder()) {
            FNPath sub(name.text(), target, kPathFolder);
            if (!globalFileSystem()->folderExists(&sub) && !globalFileSystem()->createFolder(&sub))
                return false;
            if (!extractChildren(child, sub, progress))
                return false;
            continue;
        }
        if (progress)
            progress->setText(name.text());
        FPath* childPath = child->makeArchivePath();
        if (!childPath)
            return false;
        FProgressOffsetForwarder forwarder(progress);
        bool done = extractFile(childPath, &target, progress ? &forwarder : nullptr);
        childPath->removeReference();
        if (!done)
            return progress && progress->isCanceled();
    }
    return true;
}

bool FFileArchive::extractAll(FPath* destinationFolder, UProgressHook* progress)
{
    FPath rootPath("", "/", kPathFolder);
    return extractFolder(&rootPath, destinationFolder, progress);
}

bool FFileArchive::setCacheFile(FPath* archivePath, FNPath* nativePath)
{
    if (!archivePath || archivePath->isFolder() || !nativePath)
        return false;
    FFileArchiveNode* node = findNode(archivePath);
    if (!node)
        node = makeNodePath(archivePath);
    if (!node || node->isFolder())
        return false;
    node->addFlags(kArchiveNodeCached);
    node->setCachePath(nativePath);
    return true;
}

FFileArchiveNode* FFileArchive::newNode(bool)
{
    return nullptr;
}

FStream* FFileArchive::openEntryStream(FFileArchiveNode* node)
{
    if (!node)
        return nullptr;
    if ((flags & kArchiveOwnHandles) != 0 && path) {
        FStream* own = globalFileSystem()->openStream(path, kOpenReadShared, nullptr);
        if (own) {
            auto* window = new (std::nothrow) FFileArchiveSubStream(this, own, node->getOffset(), node->getSize(), true);
            if (!window)
                globalFileSystem()->closeStream(own);
            return window;
        }
    }
    if (!stream)
        return nullptr;
    return new (std::nothrow) FFileArchiveSubStream(this, stream, node->getOffset(), node->getSize(), false);
}

namespace {

void dumpNode(FConsole& console, FFileArchiveNode* node, int32_t depth)
{
    FString name;
    node->getName(name);
    for (int32_t i = 0; i < depth; ++i)
        console.write("\t");
    if (node->isFolder()) {
        console.print("<%s>\n", name.isEmpty() ? "root" : name.text());
        for (FFileArchiveNode* child : node->getChildren())
            dumpNode(console, child, depth + 1);
    } else {
        console.print("\"%s\" size = %lld Bytes, offset = %lld\n", name.text(), (long long)node->getSize(),
                      (long long)node->getOffset());
    }
}

} // namespace

void FFileArchive::dumpArchive(FConsole* console)
{
    if (!root || !console)
        return;
    dumpNode(*console, root, 0);
}

// ---------------------------------------------------------------------------
// FFileArchiveIterator

FFileArchiveIterator::FFileArchiveIterator(FFileArchive* archive, FPath* folderPath) : FFileIterator(folderPath)
{
    if (folder)
        folder->addReference();
    if (archive) {
        node = archive->findNode(folderPath);
        if (node)
            node->addReference();
    }
}

FFileArchiveIterator::~FFileArchiveIterator()
{
    if (currentPath)
        currentPath->removeReference();
    if (node)
        node->removeReference();
    if (folder)
        folder->removeReference();
}

FPath* FFileArchiveIterator::pathOf(const FFileArchiveNode* child)
{
    FPath* made = child->makeArchivePath();
    if (!made)
        return nullptr;
    if (currentPath) {
        currentPath->assign(*made);
        made->removeReference();
    } else {
        currentPath = made;
    }
    return currentPath;
}

FPath* FFileArchiveIterator::current()
{
    if (!node || index >= node->getChildren().size())
        return nullptr;
    return pathOf(node->getChildren()[index]);
}

FPath* FFileArchiveIterator::next()
{
    if (!node || index >= node->getChildren().size())
        return nullptr;
    return pathOf(node->getChildren()[index++]);
}

// ---------------------------------------------------------------------------
// FFileArchiveSubStream

FFileArchiveSubStream::FFileArchiveSubStream(FFileArchive* owner, FStream* inner, int64_t start, int64_t size,
                                             bool ownsHandle)
    : FStreamProxy(inner, start, size, 1), archive(owner), ownHandle(ownsHandle)
{
    if (ownHandle) {
        if (archive) {
            archive->addReference();
            archive->openStreams.fetch_add(1, std::memory_order_relaxed);
        }
    } else if (inner) {
        inner->addReference();
    }
}

FFileArchiveSubStream::~FFileArchiveSubStream()
{
    FStream* inner = getInnerStream();
    if (ownHandle) {
        if (inner)
            nativeFileSystem()->closeStream(inner);
        if (archive) {
            archive->openStreams.fetch_sub(1, std::memory_order_relaxed);
            archive->removeReference();
        }
    } else if (inner) {
        inner->removeReference();
    }
}

// ---------------------------------------------------------------------------
// Progress forwarders

void FProgressForwarder::begin()
{
    if (inner)
        inner->begin();
}

void FProgressForwarder::end()
{
    if (inner)
        inner->end();
}

void FProgressForwarder::setText(const char* value)
{
    if (inner)
        inner->setText(value);
}

void FProgressForwarder::setCancelFlag(bool* flag)
{
    if (inner)
        inner->setCancelFlag(flag);
}

void FProgressForwarder::setMinimum(int32_t value)
{
    if (inner)
        inner->setMinimum(value);
}

void FProgressForwarder::setMaximum(int32_t value)
{
    if (inner)
        inner->setMaximum(value);
}

void FProgressForwarder::setProgress(int32_t value)
{
    if (inner)
        inner->setProgress(value);
}

void FProgressForwarder::setCanceled(bool value)
{
    if (inner)
        inner->setCanceled(value);
}

void FProgressOffsetForwarder::setProgress(int32_t value)
{
    if (inner)
        inner->setProgress(int32_t(uint32_t(value) + uint32_t(base)));
}

int32_t FProgressOffsetForwarder::getProgress() const
{
    return inner ? int32_t(uint32_t(inner->getProgress()) - uint32_t(base)) : 0;
}
