#include "framework/persistence/FVFileSystem.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmTokens.h"
#include "framework/core/FFileType.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"

#include <new>

CM_REGISTER_CLASS(FVfsHandler);
CM_REGISTER_CLASS(FVFileSystem);
CM_REGISTER_CLASS(FVFileIterator);

namespace {

// Relative path texts may come from files made on Windows: both separators count.
constexpr const char* kComponentSeparators = "/\\";

CmLinkedList& handlerList()
{
    static CmLinkedList* const list = [] {
        auto* made = new CmLinkedList();
        made->setOwnership(CmContainer::kOwned);
        return made;
    }();
    return *list;
}

FPath* copyOf(FPath* path)
{
    return path ? cmCast<FPath>(path->clone()) : nullptr;
}

// Holds a translated path for the length of one forwarded call.
class InnerPath
{
public:
    InnerPath(const FVFileSystem& system, FPath* path) : path(path ? system.toInnerPath(path) : nullptr) {}
    ~InnerPath()
    {
        if (path)
            path->removeReference();
    }
    InnerPath(const InnerPath&) = delete;
    InnerPath& operator=(const InnerPath&) = delete;
    FPath* get() const { return path; }
    explicit operator bool() const { return path != nullptr; }

private:
    FPath* path;
};

} // namespace

bool registerVfsHandler(const FFileType* fileType, FVfsCreateFunction create)
{
    auto* handler = new (std::nothrow) FVfsHandler(fileType, create);
    if (!handler)
        return false;
    if (!handlerList().add(handler)) {
        handler->removeReference();
        return false;
    }
    return true;
}

// ---- FVFileSystem ----

FVFileSystem::FVFileSystem(FPath* rootPath, bool readOnly)
    : flags(readOnly ? kFlagMounted : uint8_t(kFlagMounted | kFlagWritable))
{
    root = copyOf(rootPath);
    FNPath* native = cmCast<FNPath>(root);
    if (!native)
        return;
    if (native->isFolder()) {
        inner = nativeFileSystem();
        inner->addReference();
        mountRoot = new (std::nothrow) FNPath(*native);
        if (!mountRoot) {
            inner->removeReference();
            inner = nullptr;
        }
        return;
    }
    const FFileType& type = native->getFileType();
    CmIterator* iterator = handlerList().newIterator();
    if (!iterator)
        return;
    while (CmObject* element = iterator->next()) {
        auto* handler = static_cast<FVfsHandler*>(element);
        if (handler->getFileType() && handler->getFileType()->matches(type)) {
            if (handler->getCreateFunction())
                inner = handler->getCreateFunction()(native);
            break;
        }
    }
    delete iterator;
}

FVFileSystem::FVFileSystem(const FVFileSystem& other)
    : FFileSystem(), root(other.root), inner(other.inner), mountRoot(other.mountRoot), flags(other.flags)
{
    if (root)
        root->addReference();
    if (inner)
        inner->addReference();
    if (mountRoot)
        mountRoot->addReference();
}

FVFileSystem::~FVFileSystem()
{
    if (root)
        root->removeReference();
    if (inner)
        inner->removeReference();
    if (mountRoot)
        mountRoot->removeReference();
}

void FVFileSystem::setWritable(bool on)
{
    flags = on ? uint8_t(flags | kFlagWritable) : uint8_t(flags & ~kFlagWritable);
}

FPath* FVFileSystem::toInnerPath(FPath* path) const
{
    if (!path)
        return nullptr;
    if (!mountRoot)
        return copyOf(path);
    if (path->isRoot()) {
        mountRoot->addReference();
        return mountRoot;
    }
    FNPath* result = new (std::nothrow) FNPath(*mountRoot);
    if (!result)
        return nullptr;
    CmTokens tokens(path->getFullPathText().text());
    FString component = tokens.nextToken(kComponentSeparators);
    while (!component.isEmpty()) {
        FString following = tokens.nextToken(kComponentSeparators);
        if (component.equals("..")) {
            result->removeReference();
            return nullptr;
        }
        const bool last = following.isEmpty();
        if (!component.equals("."))
            result->descend(component.text(), last && path->getKind() == kPathFile ? kPathFile : kPathFolder);
        else if (last)
            result->setKind(path->getKind() == kPathFile ? kPathFile : kPathFolder);
        component = following;
    }
    return result;
}

FPath* FVFileSystem::toOuterPath(FPath* innerPath) const
{
    if (!innerPath)
        return nullptr;
    if (!mountRoot)
        return copyOf(innerPath);
    FString folderText = innerPath->getFolderString();
    const FString rootText = mountRoot->getFullPathText();
    if (!rootText.isEmpty()) {
        const int32_t at = folderText.findString(rootText, -1, kCompareExact);
        if (at >= 0)
            folderText.remove(at, rootText.length());
    }
    return new (std::nothrow) FPath(innerPath->getName().text(), folderText.text(),
                                    innerPath->isFolder() ? kPathFolder : kPathFile);
}

FStream* FVFileSystem::createStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!inner || !isWritable())
        return nullptr;
    InnerPath target(*this, path);
    return target ? inner->createStream(target.get(), mode, error) : nullptr;
}

FStream* FVFileSystem::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!inner)
        return nullptr;
    InnerPath target(*this, path);
    return target ? inner->openStream(target.get(), mode, error) : nullptr;
}

bool FVFileSystem::closeStream(FStream* stream)
{
    return inner && inner->closeStream(stream);
}

bool FVFileSystem::removeFile(FPath* path)
{
    if (!inner || !isWritable())
        return false;
    InnerPath target(*this, path);
    return target && inner->removeFile(target.get());
}

bool FVFileSystem::exists(FPath* path)
{
    if (!inner)
        return false;
    InnerPath target(*this, path);
    return target && inner->exists(target.get());
}

bool FVFileSystem::rename(FPath* path, const char* newName)
{
    if (!inner || !isWritable())
        return false;
    // A new name is one component: it cannot point elsewhere.
    if (!newName || FString(newName).findChar('/') >= 0 || FString(newName).findChar('\\') >= 0
        || FString(newName).equals("..") || FString(newName).equals("."))
        return false;
    InnerPath target(*this, path);
    return target && inner->rename(target.get(), newName);
}

bool FVFileSystem::move(FPath* path, FPath* newPath, bool updateSource)
{
    if (!inner || !isWritable())
        return false;
    InnerPath from(*this, path);
    InnerPath to(*this, newPath);
    return from && to && inner->move(from.get(), to.get(), updateSource);
}

FPath* FVFileSystem::copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t* error)
{
    if (!inner)
        return nullptr;
    InnerPath from(*this, source);
    InnerPath to(*this, destination);
    if (!from || !to)
        return nullptr;
    return inner->copy(from.get(), to.get(), progress, error) ? destination : nullptr;
}

bool FVFileSystem::createFolder(FPath* path)
{
    if (!inner || !isWritable())
        return false;
    InnerPath target(*this, path);
    return target && inner->createFolder(target.get());
}

FPath* FVFileSystem::selectFolder(const char* title, FPath* start)
{
    if (!inner || !isWritable())
        return nullptr;
    InnerPath from(*this, start);
    if (start && !from)
        return nullptr;
    FPath* chosen = inner->selectFolder(title, from.get());
    if (!chosen)
        return nullptr;
    FPath* outer = toOuterPath(chosen);
    chosen->removeReference();
    return outer;
}

FPath* FVFileSystem::selectExistingFolder(const char*, FPath*)
{
    return nullptr;
}

bool FVFileSystem::setCurrentFolder(FPath* path)
{
    if (!inner)
        return false;
    InnerPath target(*this, path);
    return target && inner->setCurrentFolder(target.get());
}

bool FVFileSystem::getVolumeName(FPath* path, FString& out)
{
    if (!inner) {
        out.assign("");
        return false;
    }
    InnerPath target(*this, path);
    if (!target) {
        out.assign("");
        return false;
    }
    return inner->getVolumeName(target.get(), out);
}

bool FVFileSystem::removeFolder(FPath* path, bool withContents)
{
    if (!inner || !isWritable())
        return false;
    InnerPath target(*this, path);
    return target && inner->removeFolder(target.get(), withContents);
}

bool FVFileSystem::getFileTime(FPath* path, CmTime* modified, CmTime* created)
{
    if (!inner)
        return false;
    InnerPath target(*this, path);
    return target && inner->getFileTime(target.get(), modified, created);
}

int64_t FVFileSystem::getStreamSize(FStream* stream)
{
    return inner ? inner->getStreamSize(stream) : 0;
}

int64_t FVFileSystem::getFileSize(FPath* path)
{
    if (!inner)
        return 0;
    InnerPath target(*this, path);
    return target ? inner->getFileSize(target.get()) : 0;
}

bool FVFileSystem::makeValidFileName(FString& name, char replacement)
{
    return inner && inner->makeValidFileName(name, replacement);
}

FFileIterator* FVFileSystem::createIterator(FPath* folder, int32_t mode)
{
    if (!inner || !exists(folder))
        return nullptr;
    FPath* innerFolder = toInnerPath(folder);
    if (!innerFolder)
        return nullptr;
    FFileIterator* innerIterator = inner->createIterator(innerFolder, mode);
    if (!innerIterator) {
        innerFolder->removeReference();
        return nullptr;
    }
    auto* iterator = new (std::nothrow) FVFileIterator(this, innerIterator, innerFolder);
    if (!iterator) {
        delete innerIterator;
        innerFolder->removeReference();
    }
    return iterator;
}

// ---- FVFileIterator ----

FVFileIterator::FVFileIterator(FVFileSystem* fileSystem, FFileIterator* innerIterator, FPath* innerFolder)
    : fileSystem(fileSystem), innerIterator(innerIterator), innerFolder(innerFolder)
{
}

FVFileIterator::~FVFileIterator()
{
    delete innerIterator;
    if (currentPath)
        currentPath->removeReference();
    if (innerFolder)
        innerFolder->removeReference();
}

FPath* FVFileIterator::next()
{
    if (currentPath) {
        currentPath->removeReference();
        currentPath = nullptr;
    }
    if (!innerIterator || !fileSystem)
        return nullptr;
    FPath* entry = innerIterator->next();
    if (entry)
        currentPath = fileSystem->toOuterPath(entry);
    return currentPath;
}

void FVFileIterator::restart()
{
    if (innerIterator)
        innerIterator->restart();
}
