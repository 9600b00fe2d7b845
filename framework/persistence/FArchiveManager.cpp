#include "framework/persistence/FArchiveManager.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmContainer.h"

CM_REGISTER_CLASS(FFileIteratorUrlWrapper);

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Changes a to z in place and leaves other bytes alone, so the length stays the same and no locale
// takes part. Table keys are made with this.
void upperAscii(FString& text)
{
    if (char* p = text.getBuffer())
        for (; *p; ++p)
            if (*p >= 'a' && *p <= 'z')
                *p = char(*p - 'a' + 'A');
}

void lowerAscii(FString& text)
{
    if (char* p = text.getBuffer())
        for (; *p; ++p)
            if (*p >= 'A' && *p <= 'Z')
                *p = char(*p - 'A' + 'a');
}

// Position of "://" with a scheme of at least one character, or -1.
int32_t schemeEnd(const char* text)
{
    if (!text)
        return -1;
    const char* found = std::strstr(text, "://");
    if (!found || found == text)
        return -1;
    return int32_t(found - text);
}

// The name after "://" as written, up to the next separator.
bool rawArchiveName(const char* text, FString& out)
{
    int32_t end = schemeEnd(text);
    if (end < 0)
        return false;
    const char* start = text + end + 3;
    const char* stop = start;
    while (*stop && !isSeparator(*stop))
        ++stop;
    if (stop == start)
        return false;
    out.assign(start, int32_t(stop - start));
    return true;
}

// A null path gives an empty text. That holds no "://", so callers end in the -1 of schemeEnd
// without a null test of their own.
FString fullTextOf(FPath* path)
{
    FString text;
    if (path)
        path->getFullPath(text);
    return text;
}

std::mutex instanceLock;
std::atomic<FArchiveManager*> theInstance{nullptr};

} // namespace

// ---------------------------------------------------------------------------
// FileSystemEntry

FileSystemEntry::~FileSystemEntry()
{
    // Also runs for an entry that registerEntry refused, so a provider can get detach without ever
    // having been mounted.
    if (provider)
        provider->detach();
}

bool FileSystemEntry::fill()
{
    return provider && provider->getMountInfo(&fileSystem, scheme, name);
}

FString FileSystemEntry::getPrefix() const
{
    FString text(scheme);
    text.append("://");
    text.appendString(name);
    return text;
}

// ---------------------------------------------------------------------------
// FArchiveManager

FArchiveManager::FArchiveManager()
{
    table.setHashFunction(&cmEntryPairHash);
}

FArchiveManager::FArchiveManager(const FArchiveManager& other) : CmObject(other)
{
    // Has to be set before the first add, because the table places its pairs by this hash.
    table.setHashFunction(&cmEntryPairHash);
    std::shared_lock<std::shared_mutex> guard(other.lock);
    std::unique_ptr<CmTIterator<CmEntryPair>> it(other.table.newIterator());
    while (it && !it->atEnd()) {
        CmEntryPair* pair = it->next();
        // Only an entry the table accepted gets a reference; it matches the one the destructor
        // gives back per table entry.
        if (table.add(*pair))
            static_cast<FileSystemEntry*>(pair->value)->addReference();
    }
}

FArchiveManager::~FArchiveManager()
{
    // The entries are copied out, the table is emptied, and only then are the references dropped.
    // Releasing an entry can call the provider's detach, and a provider that looks at the manager
    // from there finds an empty table, not one with released entries.
    std::vector<FileSystemEntry*> entries;
    {
        std::unique_ptr<CmTIterator<CmEntryPair>> it(table.newIterator());
        while (it && !it->atEnd())
            entries.push_back(static_cast<FileSystemEntry*>(it->next()->value));
    }
    table.removeAll();
    for (FileSystemEntry* entry : entries)
        entry->removeReference();
}

FArchiveManager* FArchiveManager::instance()
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the finished object, without taking the mutex.
    FArchiveManager* manager = theInstance.load(std::memory_order_acquire);
    if (manager)
        return manager;
    std::lock_guard<std::mutex> guard(instanceLock);
    // Looks again under the mutex, as another thread may have made the manager between the first
    // load and the lock. The mutex already orders this load, so relaxed is enough.
    manager = theInstance.load(std::memory_order_relaxed);
    if (!manager) {
        manager = new (std::nothrow) FArchiveManager();
        // After a failed allocation this stores null again, so the next call simply retries.
        theInstance.store(manager, std::memory_order_release);
    }
    return manager;
}

void FArchiveManager::releaseInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    // instance() adds no reference for its callers, so a pointer from it must not be used after
    // this call unless the caller took a reference.
    FArchiveManager* manager = theInstance.exchange(nullptr, std::memory_order_acq_rel);
    if (manager)
        manager->removeReference();
}

int32_t FArchiveManager::count() const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    return table.count();
}

// The caller must hold `lock`, shared or exclusive. registerEntry calls this under its exclusive
// lock, where findEntry would lock the same non-recursive mutex a second time.
FileSystemEntry* FArchiveManager::findEntryLocked(const char* name) const
{
    if (!name)
        return nullptr;
    FString key(name);
    if (void* found = *table.lookup(key.text()))
        return static_cast<FileSystemEntry*>(found);
    // Keys are stored upper-cased, so for "Core" the first lookup misses and this one finds
    // "CORE".
    upperAscii(key);
    if (void* found = *table.lookup(key.text()))
        return static_cast<FileSystemEntry*>(found);
    lowerAscii(key);
    return static_cast<FileSystemEntry*>(*table.lookup(key.text()));
}

FileSystemEntry* FArchiveManager::findEntry(const char* name) const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    return findEntryLocked(name);
}

bool FArchiveManager::containsName(const char* name) const
{
    return findEntry(name) != nullptr;
}

// The provider is asked for its mount data before the lock is taken, so getMountInfo runs with the
// table free. Names are unique regardless of ASCII case: once "Core" is mounted, "CORE" is
// refused.
bool FArchiveManager::registerEntry(IArchiveProvider* provider)
{
    if (!provider)
        return false;
    auto* entry = new (std::nothrow) FileSystemEntry(provider);
    if (!entry)
        return false;
    if (!entry->fill() || entry->getName().isEmpty()) {
        entry->removeReference();
        return false;
    }
    FString key(entry->getName());
    upperAscii(key);
    std::unique_lock<std::shared_mutex> guard(lock);
    if (findEntryLocked(key.text()) || !table.insert(key.text(), entry)) {
        // Unlocks first, because releasing the entry calls the provider's detach, which may come
        // back to the manager, and one thread cannot take this mutex twice.
        guard.unlock();
        entry->removeReference();
        return false;
    }
    return true;
}

bool FArchiveManager::unregisterEntry(IArchiveProvider* provider)
{
    FileSystemEntry* found = nullptr;
    bool removed = false;
    {
        std::unique_lock<std::shared_mutex> guard(lock);
        std::unique_ptr<CmTIterator<CmEntryPair>> it(table.newIterator());
        while (it && !it->atEnd()) {
            auto* entry = static_cast<FileSystemEntry*>(it->next()->value);
            // Matches the provider's address, not the name, so the caller has to pass the same
            // object it registered.
            if (entry && entry->getProvider() == provider) {
                found = entry;
                break;
            }
        }
        if (!found)
            return false;
        // The key is rebuilt the way registerEntry made it, since the entry keeps the name in the
        // provider's spelling.
        FString key(found->getName());
        upperAscii(key);
        removed = table.removeKey(key.text());
    }
    // Outside the lock: the provider's detach may look at the manager.
    if (removed)
        found->removeReference();
    return removed;
}

bool FArchiveManager::getArchiveNameOfText(const char* text, FString& out)
{
    if (!rawArchiveName(text, out))
        return false;
    upperAscii(out);
    return true;
}

bool FArchiveManager::getArchiveName(FPath* path, FString& out)
{
    // The temporary text lives until the whole expression ends, so the pointer from text() stays
    // valid during the call.
    return path && getArchiveNameOfText(fullTextOf(path).text(), out);
}

bool FArchiveManager::getScheme(FPath* path, FString& out)
{
    FString text = fullTextOf(path);
    int32_t end = schemeEnd(text.text());
    if (end < 0)
        return false;
    out.assign(text.text(), end);
    return true;
}

bool FArchiveManager::getArchivePrefix(FPath* path, FString& out)
{
    FString text = fullTextOf(path);
    FString name;
    if (!getArchiveNameOfText(text.text(), name))
        return false;
    out.assign(text.text(), schemeEnd(text.text()));
    out.append("://");
    out.appendString(name);
    return true;
}

bool FArchiveManager::isArchivePath(FPath* path) const
{
    FString name;
    return getArchiveName(path, name) && containsName(name.text());
}

bool FArchiveManager::isArchivePathText(const char* text) const
{
    FString name;
    return getArchiveNameOfText(text, name) && containsName(name.text());
}

bool FArchiveManager::isArchiveRootText(const char* text)
{
    int32_t end = schemeEnd(text);
    if (end < 0)
        return false;
    const char* rest = text + end + 3;
    const char* separator = rest;
    while (*separator && !isSeparator(*separator))
        ++separator;
    if (!*separator)
        return *rest != 0;
    return separator != rest && separator[1] == 0;
}

bool FArchiveManager::isArchiveRoot(FPath* path)
{
    return path && isArchiveRootText(fullTextOf(path).text());
}

FFileSystem* FArchiveManager::getFileSystem(FPath* path) const
{
    FString name;
    if (!getArchiveName(path, name))
        return nullptr;
    FileSystemEntry* entry = findEntry(name.text());
    return entry ? entry->getFileSystem() : nullptr;
}

FPath* FArchiveManager::toArchivePath(FPath* path) const
{
    FString prefix;
    if (!getArchivePrefix(path, prefix))
        return nullptr;
    FString text = fullTextOf(path);
    // Case is ignored because the prefix carries the upper-cased name and the text the caller's
    // spelling.
    if (text.compareNString(prefix, prefix.length(), kCompareNoCase) != 0)
        return nullptr;
    FString rest(text.text() + prefix.length());
    if (rest.isEmpty())
        rest.appendChars(kPathSeparator, 1);
    else if (!isSeparator(rest.charAt(0)))
        return nullptr; // the name goes on: "LIBRARY" is not inside "LIB"
    return new (std::nothrow) FPath(rest.text(), path->getKind());
}

FFileSystem* FArchiveManager::resolve(FPath* path, FPath** innerPath) const
{
    if (innerPath)
        *innerPath = nullptr;
    FFileSystem* system = getFileSystem(path);
    if (!system || !innerPath)
        return nullptr;
    *innerPath = toArchivePath(path);
    // The caller gets both results or neither: when the conversion fails, the file system is
    // withheld as well.
    return *innerPath ? system : nullptr;
}

FFileIterator* FArchiveManager::createIterator(FPath* folder) const
{
    FString name;
    if (!getArchiveName(folder, name))
        return nullptr;
    FileSystemEntry* entry = findEntry(name.text());
    if (!entry)
        return nullptr;
    FPath* inner = toArchivePath(folder);
    if (!inner)
        return nullptr;
    auto* wrapper = new (std::nothrow) FFileIteratorUrlWrapper(inner, entry);
    // The wrapper's constructor took its own reference, so the one from toArchivePath is given
    // back. If the wrapper could not be allocated, this is what frees the path.
    inner->removeReference();
    return wrapper;
}

FNPath* FArchiveManager::getRootPath(const char* name) const
{
    FileSystemEntry* entry = findEntry(name);
    if (!entry)
        return nullptr;
    // The text comes from the entry, not from `name`: asking for "core" when the provider mounted
    // "Core" gives a path ending in "Core".
    return new (std::nothrow) FNPath(entry->getPrefix().text(), kPathFolder);
}

void FArchiveManager::collectRoots(CmContainer& container) const
{
    std::shared_lock<std::shared_mutex> guard(lock);
    std::unique_ptr<CmTIterator<CmEntryPair>> it(table.newIterator());
    while (it && !it->atEnd()) {
        auto* entry = static_cast<FileSystemEntry*>(it->next()->value);
        auto* root = new (std::nothrow) FNPath(entry->getPrefix().text(), kPathFolder);
        // A root the container does not take has no other owner and is released here.
        if (root && !container.add(root))
            root->removeReference();
    }
}

// ---------------------------------------------------------------------------
// FArchiveForward

FArchiveForward::FArchiveForward(FPath* path)
{
    // Only texts with "://" can name a mounted system: the manager is not
    // made for plain native paths.
    if (!path || schemeEnd(fullTextOf(path).text()) < 0)
        return;
    // resolve sets `system` and `inner` together or leaves both null, which is why the bool
    // operator can test `system` alone.
    if (FArchiveManager* manager = FArchiveManager::instance())
        system = manager->resolve(path, &inner);
}

FArchiveForward::~FArchiveForward()
{
    if (inner)
        inner->removeReference();
}

// ---------------------------------------------------------------------------
// FFileIteratorUrlWrapper

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(FPath* innerPath, FileSystemEntry* entry)
    : FFileIterator(innerPath)
{
    if (folder)
        folder->addReference();
    if (!entry)
        return;
    prefix = entry->getPrefix();
    if (entry->getFileSystem() && folder)
        innerIterator = entry->getFileSystem()->createIterator(folder, 1);
}

FFileIteratorUrlWrapper::FFileIteratorUrlWrapper(const FFileIteratorUrlWrapper& other)
    : FFileIterator(other.folder), result(other.result), prefix(other.prefix), innerIterator(other.innerIterator)
{
    if (folder)
        folder->addReference();
    // The iterator object itself is shared, so next() on either wrapper advances both.
    if (innerIterator)
        innerIterator->addReference();
}

FFileIteratorUrlWrapper::~FFileIteratorUrlWrapper()
{
    if (innerIterator)
        innerIterator->removeReference();
    if (folder)
        folder->removeReference();
    // Cleared because the base destructor runs after this body and should not see a path whose
    // reference is already gone.
    innerIterator = nullptr;
    folder = nullptr;
}

FPath* FFileIteratorUrlWrapper::wrap(FPath* innerResult)
{
    if (!innerResult)
        return nullptr;
    FString text(prefix);
    FString inner = fullTextOf(innerResult);
    if (inner.isEmpty() || !isSeparator(inner.charAt(0)))
        text.appendChars(kPathSeparator, 1);
    text.appendString(inner);
    result.setPathWithKind(text.text(), innerResult->getKind());
    result.updateFileType(false);
    return &result;
}

FPath* FFileIteratorUrlWrapper::current()
{
    return innerIterator ? wrap(innerIterator->current()) : nullptr;
}

FPath* FFileIteratorUrlWrapper::next()
{
    // Without an inner iterator the listing is empty: null from the first call on.
    return innerIterator ? wrap(innerIterator->next()) : nullptr;
}
