/*
 * Lists native folders in a fixed order and walks whole folder trees. FNFileIterator reads the
 * names of one folder at once, sorts them, and looks up the details of each name only when the
 * position reaches it; restart rereads the folder. FNFileFinder keeps a list of folders still to
 * visit, opens an iterator on the first, and puts the subfolders it meets at the front of that
 * list. Paths handed out belong to the iterator and are overwritten as it moves, so a caller that
 * wants to keep one must copy it.
 */
#include "framework/persistence/FNFileIterator.h"
#include "framework/core/CmClassRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"
#include "platform/Volumes.h"

CM_REGISTER_CLASS(FNFileIterator);

namespace {

FUnknown* createFileIterator()
{
    // Made without a folder: until init is called through the interface, next answers null.
    auto* iterator = new (std::nothrow) FNFileIterator();
    return iterator != nullptr ? iterator->getIFileIterator() : nullptr;
}

void registerFileIteratorClass()
{
    registerHostClass(IFileIterator::kIID, &createFileIterator);
}

// The variable exists so that its initialiser runs the registration at program start.
[[maybe_unused]] const char* fileIteratorInit = registerInitFunction("FNFileIterator", &registerFileIteratorClass);

std::string joinName(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash: "/" and "etc" give "/etc", while "/usr" and "lib" give
    // "/usr/lib".
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool sortsBefore(const std::string& a, const std::string& b)
{
    int order = platform::compareNoCase(a, b);
    // Names that differ only in case can stand side by side here. The byte comparison settles
    // their order, so "README" comes before "readme" on every listing.
    return order != 0 ? order < 0 : a < b;
}

} // namespace

// ---- FNFileIterator ----

struct FNFileIterator::Listing
{
    // A snapshot of the folder. While atEnd is false, info describes names[position]; settle
    // renews both after every change of the position.
    std::string folderText;
    std::vector<std::string> names;
    size_t position = 0;
    struct stat info {};
    bool atEnd = true;
};

FNFileIterator::FNFileIterator() : entry(new FNPath()), listing(new Listing) {}

FNFileIterator::FNFileIterator(FPath* folderPath, int32_t listMode) : FNFileIterator()
{
    init(folderPath, listMode);
}

// The clone continues at the same position over the same names without reading the folder again.
// Its entry is its own, so moving one iterator does not change the path handed out by the other.
FNFileIterator::FNFileIterator(const FNFileIterator& other)
    : FFileIterator(nullptr), mode(other.mode), entry(new FNPath()), listing(new Listing(*other.listing))
{
    if (other.listed != nullptr) {
        listed = new FNPath(*other.listed);
        folder = listed;
    }
}

FNFileIterator::~FNFileIterator()
{
    delete listing;
    // The inherited folder pointer is the same object as listed and must not be released as well.
    entry->removeReference();
    if (listed != nullptr)
        listed->removeReference();
}

// The folder path is copied, so later changes to the caller's path do not matter. Null or a path
// of another class leaves an empty listing and answers false; true says nothing about whether the
// folder could be opened.
bool FNFileIterator::init(FPath* folderPath, int32_t listMode)
{
    if (listed != nullptr) {
        listed->removeReference();
        listed = nullptr;
    }
    mode = listMode;
    if (folderPath != nullptr && folderPath->isTypeOf("FNPath"))
        listed = new FNPath(*static_cast<FNPath*>(folderPath));
    folder = listed;
    restart();
    return listed != nullptr;
}

tresult FNFileIterator::queryInterface(const FUID& iid, void** object)
{
    if (object != nullptr && iid == IFileIterator::kIID) {
        // The face is a member of this object, so a reference on the iterator keeps the returned
        // interface alive.
        addReference();
        *object = static_cast<IFileIterator*>(&face);
        return kResultOk;
    }
    return FFileIterator::queryInterface(iid, object);
}

void FNFileIterator::restart()
{
    *listing = Listing();
    // The listing was emptied first, so each early return below leaves atEnd true and next answers
    // null.
    if (listed == nullptr)
        return;
    char text[kMaxPathText];
    listed->getPathText(text);
    // A folder whose text does not fit, or that cannot be opened, has no entries.
    if (text[0] == 0)
        return;
    DIR* dir = ::opendir(text);
    if (dir == nullptr)
        return;
    listing->folderText = text;
    while (dirent* item = ::readdir(dir)) {
        // The entries for the folder itself and its parent would send a recursive walk round in
        // circles. Other names with a leading dot stay in.
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            listing->names.emplace_back(item->d_name);
    }
    ::closedir(dir);
    // readdir promises no order.
    std::sort(listing->names.begin(), listing->names.end(), sortsBefore);
    settle();
}

// Stands on the first entry from the position on that still exists.
void FNFileIterator::settle()
{
    while (listing->position < listing->names.size()) {
        std::string full = joinName(listing->folderText, listing->names[listing->position]);
        // lstat looks at a link itself, so a link whose target is gone still counts as an entry.
        if (::lstat(full.c_str(), &listing->info) == 0)
            break;
        if (errno != ENOENT) {
            // An entry that exists but cannot be examined is kept with empty details, and current
            // then shows it as a plain file of size 0.
            listing->info = {};
            break;
        }
        ++listing->position; // removed since the folder was read
    }
    listing->atEnd = listing->position >= listing->names.size();
}

// Does not move the position. The shared entry is rebuilt on every call, starting from the listed
// folder and descending by one name.
FPath* FNFileIterator::current()
{
    if (listing->atEnd || listed == nullptr)
        return nullptr;
    const std::string& name = listing->names[listing->position];
    // A link to a folder becomes a shortcut, not a folder. FNFileFinder enters only folders, so
    // links cannot lead it into a cycle.
    const struct stat& info = listing->info;
    // The name keeps its case: on this system another case names another file.
    int32_t kind = S_ISLNK(info.st_mode) ? kPathShortcut : S_ISDIR(info.st_mode) ? kPathFolder : kPathFile;
    entry->assign(*listed);
    entry->descend(name.c_str(), kind);
    // The index carries the low 32 bits of the size: 5 GiB (5368709120) is stored as 1073741824,
    // and 3 GiB as the negative -1073741824.
    entry->setIndex(int32_t(uint32_t(uint64_t(info.st_size) & 0xFFFFFFFFu)));
    int16_t flags = entry->getFlags();
    // The bit is cleared as well as set, so it depends on this name alone, whatever the flags held
    // before.
    entry->setFlags(name[0] == '.' ? int16_t(flags | kPathHidden) : int16_t(flags & ~kPathHidden));
    entry->updateFileType(false);
    return entry;
}

FPath* FNFileIterator::next()
{
    FPath* result = current();
    if (result != nullptr) {
        // Moving on changes the listing but not the entry, so the result still describes the name
        // just passed.
        ++listing->position;
        settle();
    }
    return result;
}

tresult FNFileIterator::Face::queryInterface(const FUID& iid, void** object)
{
    // Identity and reference count are the owner's; the face has no life of its own.
    return owner->queryInterface(iid, object);
}

uint32_t FNFileIterator::Face::addRef()
{
    return owner->addRef();
}

uint32_t FNFileIterator::Face::release()
{
    return owner->release();
}

tresult FNFileIterator::Face::init(IPath* path, uint8_t listMode)
{
    CmObject* object = path != nullptr ? cmObjectOf(path) : nullptr;
    // The check guards the cast below. On a refusal the previous listing stays as it was.
    if (object == nullptr || !object->isTypeOf("FNPath"))
        return kInvalidArgument;
    owner->init(static_cast<FPath*>(object), listMode);
    return kResultOk;
}

IPath* FNFileIterator::Face::next()
{
    FPath* path = owner->next();
    return path != nullptr ? path->getIPath() : nullptr;
}

tresult FNFileIterator::Face::restart()
{
    owner->restart();
    return kResultOk;
}

// ---- FNFileFinder ----

struct FNFileFinder::Walk
{
    // Full texts of folders that are returned but not entered.
    std::vector<std::string> notEntered;
};

// Takes over the caller's reference to start, which is released here if the list refuses it. The
// starts stay unchanged for later resets, while pending is used up by the walk.
FNFileFinder::FNFileFinder(FNPath* start) : pending(new CmLinkedList), starts(new CmLinkedList), walk(new Walk)
{
    pending->setOwnership(CmContainer::kOwned);
    starts->setOwnership(CmContainer::kOwned);
    if (start == nullptr)
        startAtVolumes(126);
    else if (!starts->append(start))
        start->removeReference();
    reset();
}

FNFileFinder::FNFileFinder(int32_t driveMask) : pending(new CmLinkedList), starts(new CmLinkedList), walk(new Walk)
{
    pending->setOwnership(CmContainer::kOwned);
    starts->setOwnership(CmContainer::kOwned);
    startAtVolumes(driveMask);
    reset();
}

FNFileFinder::FNFileFinder(const CmContainer& folders)
    : pending(new CmLinkedList), starts(new CmLinkedList), walk(new Walk)
{
    pending->setOwnership(CmContainer::kOwned);
    starts->setOwnership(CmContainer::kOwned);
    CmIterator* it = folders.newIterator();
    while (it != nullptr && !it->done()) {
        CmObject* element = it->next();
        // Elements of other classes are passed over, and the container keeps its own paths because
        // copies go into the list. If none qualifies, the walk starts at the volumes.
        if (element != nullptr && element->isTypeOf("FNPath")) {
            auto* copy = new FNPath(*static_cast<FNPath*>(element));
            if (!starts->append(copy))
                copy->removeReference();
        }
    }
    delete it;
    if (starts->isEmpty())
        startAtVolumes(126);
    reset();
}

FNFileFinder::~FNFileFinder()
{
    delete iterator;
    if (folder != nullptr)
        folder->removeReference();
    pending->removeReference();
    starts->removeReference();
    delete walk;
}

void FNFileFinder::startAtVolumes(int32_t driveMask)
{
    nativeFileSystem()->collectDrives(*starts, driveMask);
}

// The system's own file systems are never walked into, and with several
// volumes to walk, each one only in its own turn.
void FNFileFinder::noteSkippedMounts()
{
    // Built anew on every reset, so a walk that is started again sees the mounts of that moment.
    walk->notEntered.clear();
    std::vector<platform::MountEntry> table;
    if (platform::readMountTable(table)) {
        for (const platform::MountEntry& mount : table) {
            if (platform::volumeKindOf(mount) == platform::VolumeKind::Unknown && mount.mountPoint != "/")
                walk->notEntered.push_back(mount.mountPoint);
        }
    }
    // With starts "/data" and "/data/photos", the walk of the first returns photos without
    // entering it, and its files come once, in the second walk. next does not check the starts
    // themselves against this list, so naming them here does not block their own turn.
    if (starts->count() > 1) {
        CmIterator* it = starts->newIterator();
        while (it != nullptr && !it->done()) {
            FString text;
            static_cast<FNPath*>(it->next())->getFullPath(text);
            walk->notEntered.emplace_back(text.text());
        }
        delete it;
    }
}

// Can be called in the middle of a walk. The starts are copied into pending because next removes
// and releases what it takes from there.
void FNFileFinder::reset()
{
    delete iterator;
    iterator = nullptr;
    if (folder != nullptr) {
        folder->removeReference();
        folder = nullptr;
    }
    pending->removeAll();
    CmIterator* it = starts->newIterator();
    while (it != nullptr && !it->done()) {
        auto* copy = new FNPath(*static_cast<FNPath*>(it->next()));
        if (!pending->append(copy))
            copy->removeReference();
    }
    delete it;
    noteSkippedMounts();
}

// Finishes a folder before entering its subfolders, the last one found first. For a folder with
// subfolders b and c and file d, the order is b, c, d, the contents of c, then those of b. Null
// means that the walk is over.
FNPath* FNFileFinder::next()
{
    FNFileSystem* system = nativeFileSystem();
    for (;;) {
        if (iterator == nullptr) {
            auto* first = static_cast<FNPath*>(pending->removeFirst());
            if (first == nullptr)
                return nullptr;
            // The folder may have disappeared since it was noted; it is skipped and the next one
            // is tried.
            if (!system->folderExists(first)) {
                first->removeReference();
                continue;
            }
            iterator = system->createIterator(first, 0);
            if (iterator == nullptr) {
                first->removeReference();
                continue;
            }
            // The reference taken from pending passes to folder and is given up when this listing
            // ends.
            folder = first;
        }
        auto* found = static_cast<FNPath*>(iterator->next());
        if (found == nullptr) {
            delete iterator;
            iterator = nullptr;
            folder->removeReference();
            folder = nullptr;
            continue;
        }
        // Folders that are not entered are still returned to the caller.
        if (found->getKind() == kPathFolder && found->isFlag0Clear()) {
            FString text;
            found->getFullPath(text);
            bool enter = std::find(walk->notEntered.begin(), walk->notEntered.end(), std::string(text.text())) ==
                         walk->notEntered.end();
            if (enter) {
                // found is the iterator's reused entry, so the list needs a copy of its own.
                auto* copy = new FNPath(*found);
                if (!pending->prepend(copy))
                    copy->removeReference();
            }
        }
        return found;
    }
}
