/*
 * Carries out file, folder and volume operations on Linux through POSIX calls, and hands work on
 * paths inside mounted archives to the file system behind the archive. Operations on a path first
 * sort it: asHostPath lets through native paths outside archives, asNative accepts archive paths
 * too, and FArchiveForward redirects reading calls. A host path then becomes text in a fixed
 * buffer, where empty text means failure, and the system call works on that text. Streams that are
 * opened here go back through closeStream, which also ends URL transfers. Volume questions read
 * the mount table afresh, while a watcher thread announces mounts to listeners kept under one
 * lock. The Face methods at the end offer the same operations through interface pointers and turn
 * the outcomes into result codes.
 */
#include "framework/persistence/FNFileSystem.h"

#include "framework/core/CmClassRecord.h"
#include "platform/FileManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmTime.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHandler.h"
#include "framework/foundation/FUrlStream.h"
#include "framework/persistence/FArchiveManager.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FNFileIterator.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "platform/Volumes.h"

extern char** environ;

CM_REGISTER_CLASS(FNFileSystem);

namespace {

// The type test is what makes the cast valid. Null and other kinds of path, such as a URL, give
// null, which callers treat as a refusal.
FNPath* asNative(FPath* path)
{
    return path != nullptr && path->isTypeOf("FNPath") ? static_cast<FNPath*>(path) : nullptr;
}

bool hasScheme(const char* text)
{
    const char* found = text != nullptr ? std::strstr(text, "://") : nullptr;
    return found != nullptr && found != text;
}

// The module's archive manager when the path lies in a mounted file system.
// Only texts with a scheme can: plain paths never make the manager.
FArchiveManager* archiveManagerOf(FPath* path)
{
    if (path == nullptr)
        return nullptr;
    FString text;
    path->getFullPath(text);
    if (!hasScheme(text.text()))
        return nullptr;
    // A manager that cannot be had counts as "not in an archive", the same answer as for a plain
    // path.
    FArchiveManager* manager = FArchiveManager::instance();
    return manager != nullptr && manager->isArchivePath(path) ? manager : nullptr;
}

bool isArchivePath(FPath* path)
{
    return archiveManagerOf(path) != nullptr;
}

// A path that names a place in the host's file system. Archive paths are
// native path objects too, but their text read as a POSIX path would be a
// relative one ("sample:/LIB/x"): writing through it would make files in
// the current folder.
FNPath* asHostPath(FPath* path)
{
    FNPath* native = asNative(path);
    return native != nullptr && !isArchivePath(native) ? native : nullptr;
}

// The text handed to the system; empty when it does not fit (the call then fails).
struct PathText
{
    explicit PathText(const FNPath& path) { path.getPathText(text); }
    bool empty() const { return text[0] == 0; }
    const char* c_str() const { return text; }
    // Filled with zeros at the start, so the text is terminated and empty() has a defined answer
    // from the beginning.
    char text[kMaxPathText] = {};
};

// A file that must change volumes is copied, then the original removed, so
// that moving between mount points works like a rename. Folders do not move
// across volumes.
bool moveFileAcrossVolumes(const char* from, const char* to)
{
    // lstat looks at the name itself. A symbolic link is therefore refused below with EXDEV, like
    // a folder, and is not silently replaced by a copy of the file it leads to.
    struct stat info {};
    if (::lstat(from, &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV;
        return false;
    }
    // The copy takes the target's name only when whole; only then may the original go.
    if (!platform::copyFileNoReplace(from, to))
        return false;
    // When the original cannot be removed, the new copy is taken away again, so a failed move does
    // not leave the file in two places. errno is kept aside because the second unlink may
    // overwrite the reason that matters.
    if (::unlink(from) != 0) {
        const int saved = errno;
        ::unlink(to);
        errno = saved;
        return false;
    }
    return true;
}

// Never replaces an existing target.
bool renameNoReplace(const char* from, const char* to)
{
    // Empty text comes from a PathText that did not fit. It is turned into an ordinary error here,
    // so callers may pass both texts unchecked.
    if (from[0] == 0 || to[0] == 0) {
        errno = ENOENT;
        return false;
    }
    // The kernel tests for the target and renames in one step, so a file that appears under the
    // new name at the last moment is not overwritten.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EXDEV)
        return moveFileAcrossVolumes(from, to);
    // EINVAL and ENOSYS mean that the flag or the call is not supported, and only these lead to
    // the fallback. Other errors, such as EEXIST for a taken name, are the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag: test first, then rename.
    struct stat info {};
    // lstat also finds a link whose target is missing. Such a name is taken, and a plain rename
    // would replace it.
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from, to) == 0)
        return true;
    return errno == EXDEV && moveFileAcrossVolumes(from, to);
}

// The caller owns the clone and must release it. Both callers also test it for null before use.
FNPath* cloneNative(const FNPath& path)
{
    return static_cast<FNPath*>(path.clone());
}

// The access modes are alternatives and not bits to be added up, hence the three-way choice; a
// mode with neither read nor write opens for reading. O_CLOEXEC keeps the descriptor from being
// inherited by programs that launchDetached starts.
int openFlags(int32_t mode)
{
    int flags = O_CLOEXEC;
    bool read = (mode & kOpenRead) != 0;
    bool write = (mode & kOpenWrite) != 0;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    return flags;
}

// A failed open is tried once more when the mode asks for writing and allows the read-only state
// to be cleared. setWritable also answers false when the owner may already write; the errno of the
// first open is then put back, so the caller sees why the file did not open and not a leftover
// from the attempt to repair it.
int openWithRetry(FNFileSystem& system, FNPath& path, const char* text, int flags, int32_t mode)
{
    int fd = ::open(text, flags, 0666);
    if (fd < 0 && (mode & kOpenWrite) != 0 && (mode & kOpenClearReadOnly) != 0) {
        int saved = errno;
        if (system.setWritable(&path, true))
            fd = ::open(text, flags, 0666);
        else
            errno = saved;
    }
    return fd;
}

} // namespace

// Several system codes share one file error: ENOSPC and EDQUOT both become kFileErrorDiskFull.
// Zero stays zero, and a code that is not listed becomes kFileErrorOther, so a failure is not
// mistaken for success.
int32_t mapSystemError(int32_t code)
{
    switch (code) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return kFileErrorNotFound;
    case EACCES:
    case EPERM:
        return kFileErrorAccessDenied;
    case EIO:
        return kFileErrorDevice;
    case ENOSPC:
    case EDQUOT:
        return kFileErrorDiskFull;
    case ENAMETOOLONG:
    case EILSEQ:
        return kFileErrorInvalidName;
    case EROFS:
        return kFileErrorReadOnly;
    default:
        return kFileErrorOther;
    }
}

void formatSystemError(int32_t code, FString& out)
{
    if (code == 0) {
        out.assign(translateText("No error occurred."));
        return;
    }
    // The English text, whatever locale the host has set.
    const char* text = ::strerrordesc_np(code);
    // The C library gives null for a number it does not know; the number itself is then put into
    // the text below.
    if (text != nullptr) {
        out.assign(text);
        return;
    }
    // Large enough for the longest result: 14 characters of fixed text, at most 11 for a 32-bit
    // number with its sign, and the terminator make 26.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "Unknown error %d", int(code));
    out.assign(buffer);
}

// The volume listeners and the watcher of the mount table. The listener
// list is touched by the watcher's thread too, so it has a lock; the watcher
// is stopped (woken and joined) outside it.
struct FNFileSystem::Volumes
{
    // Guards both members below. It must not be held while the watcher is joined, because the
    // watcher's callback takes it in notifyVolumeChange.
    std::mutex lock;
    // A listener has to be taken out with stopDeviceNotifications before it is destroyed, since
    // messages are posted to whatever the list still holds.
    CmLinkedList listeners; // no references
    // Shared ownership lets checkVolumes go on using the watcher after it has let go of the lock,
    // even if another thread removes the last listener meanwhile.
    std::shared_ptr<platform::MountWatcher> watcher;
};

namespace {

// The process's file system outlives main; its watcher thread is stopped and
// joined when static objects go. The list is made after the messenger, so it
// goes before the messenger the watchers post to.
struct LiveWatchers
{
    std::mutex lock;
    // Weak pointers, so that this list does not keep a watcher alive after its file system has
    // dropped it.
    std::vector<std::weak_ptr<platform::MountWatcher>> all;
    ~LiveWatchers()
    {
        for (auto& weak : all)
            if (auto watcher = weak.lock())
                watcher->stop();
    }
};

LiveWatchers& liveWatchers()
{
    // Called for the order alone. Static objects are destroyed in the reverse order of their
    // construction, so what exists before the list is made outlives it.
    FMessenger::getInstance();
    static LiveWatchers live;
    return live;
}

// notifyVolumeChange accepts these two names and refuses others, so a new kind of message has to
// be added to its test as well.
constexpr const char* kVolumeMounted = "VolMount";
constexpr const char* kVolumeUnmounted = "VolUnmount";

} // namespace

FNFileSystem::FNFileSystem() : globalDefaultFolder(new FNPath(kPathFile)), volumes(new Volumes) {}

FNFileSystem::~FNFileSystem()
{
    // The mounts go first: their providers are told (detach) while the
    // rest of this object still stands.
    FArchiveManager::releaseInstance();
    // The watcher is moved out under the lock and stopped after the lock is released. Joining it
    // inside could wait forever for a callback that is itself waiting for the lock.
    std::shared_ptr<platform::MountWatcher> watcher;
    {
        std::lock_guard<std::mutex> guard(volumes->lock);
        watcher = std::move(volumes->watcher);
        volumes->listeners.removeAll();
    }
    if (watcher)
        watcher->stop();
    // Only now may the lock and the list go: until stop has returned, the watcher's callback can
    // still reach them.
    delete volumes;
    if (globalDefaultFolder != nullptr)
        globalDefaultFolder->removeReference();
}

namespace {
// Loading and storing must use the same key, or a stored folder would not be found again.
constexpr const char* kGlobalDefaultKey = "Global Default";
} // namespace

bool loadGlobalDefaultFolder()
{
    return FNFileSystem::instance()->getGlobalDefaultFolder()->loadDefaultPath(kGlobalDefaultKey);
}

void storeGlobalDefaultFolder()
{
    FNFileSystem::instance()->getGlobalDefaultFolder()->storeDefaultPath(kGlobalDefaultKey);
}

// The static variable is a pointer, so the object is not destroyed at exit and late callers still
// find it. Its destructor therefore does not stop the watcher at that point; LiveWatchers does.
FNFileSystem* FNFileSystem::instance()
{
    // Made on first use, so no static object of another unit can reach it unbuilt.
    static FNFileSystem* const system = new FNFileSystem();
    return system;
}

// Missing folders are made first: for a file path, createFolder climbs to the parent and creates
// it. An existing file is emptied. The error is filled in when opening fails, but a refused path
// or a folder that cannot be made leaves it as it was.
FStream* FNFileSystem::createStream(FPath* path, int32_t mode, int32_t* error)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr || !createFolder(native))
        return nullptr;
    auto* stream = new FFileStream(mode);
    stream->setPath(native);
    stream->setFileType(native->getFileType());

    PathText text(*native);
    // The comma expression gives a path that is too long the same shape as a failed open, an errno
    // and -1, so one branch below handles both.
    int fd = text.empty() ? (errno = ENAMETOOLONG, -1)
                          : openWithRetry(*this, *native, text.c_str(), openFlags(mode) | O_CREAT | O_TRUNC, mode);
    if (fd < 0) {
        // errno is read before the stream is released, because the release may run calls that
        // change it.
        if (error != nullptr)
            *error = errno;
        stream->removeReference();
        return nullptr;
    }
    stream->setHandle(fd);
    return stream;
}

// The path decides among three sources: an archive entry, a URL when reading was asked for, or a
// host file. A null result leaves the error untouched unless the open call failed or the archive's
// file system set it.
FStream* FNFileSystem::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (FArchiveForward archive{path}) {
        // Archives are read only and hold no whole sectors: whatever access
        // was asked, the entry opens for reading.
        if ((mode & kOpenUnbuffered) != 0)
            return nullptr;
        return archive.system->openStream(archive.inner, kOpenReadShared, error);
    }
    FNPath* native = asHostPath(path);
    if (native == nullptr) {
        if (path != nullptr && (mode & kOpenRead) != 0 && path->isTypeOf("FUrl"))
            return openUrlStream(static_cast<FUrl*>(path));
        return nullptr;
    }
    if (native->isFolder())
        return nullptr;
    auto* stream = new FFileStream(mode);
    stream->setPath(native);
    stream->setFileType(native->getFileType());

    int flags = openFlags(mode);
    bool write = (mode & kOpenWrite) != 0;
    // With O_DSYNC a write returns only after its data has reached the storage, which takes the
    // place of unbuffered writing without asking the caller for aligned buffers.
    if (write && (mode & kOpenUnbuffered) != 0)
        flags |= O_DSYNC;

    PathText text(*native);
    int fd = text.empty() ? (errno = ENAMETOOLONG, -1) : openWithRetry(*this, *native, text.c_str(), flags, mode);
    if (fd < 0) {
        if (error != nullptr)
            *error = errno;
        stream->removeReference();
        return nullptr;
    }
    // This is advice about reading ahead. The result is ignored because a refusal costs speed and
    // not correctness.
    if ((mode & kOpenSequential) != 0)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!write && (mode & kOpenUnbuffered) != 0) {
        // The reader above works in whole blocks of the volume; the data is not
        // meant to stay in the cache.
        struct stat info {};
        // The preferred block size becomes the stream's sector size, for example 4096. If fstat
        // fails or reports nothing usable, the stream keeps the size it had.
        if (::fstat(fd, &info) == 0 && info.st_blksize > 0)
            stream->setSectorSize(int32_t(info.st_blksize));
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_NOREUSE);
    }
    stream->setHandle(fd);
    return stream;
}

// Gives up the caller's reference, so the stream must not be used afterwards. Null counts as
// closed. A URL stream whose handler is found is the exception: the handler is closed and no
// reference is released here.
bool FNFileSystem::closeStream(FStream* stream)
{
    if (stream == nullptr)
        return true;
    if (stream->isTypeOf("FFileStream")) {
        auto* file = static_cast<FFileStream*>(stream);
        if (file->isOpen())
            file->closeHandle();
        // The notice goes out after the handle is closed, when the written data is in the file,
        // and before the release below, while the stream's path can still be read.
        if ((file->getFlags() & (kOpenWrite | kOpenShareWrite)) != 0)
            notifyChange(kFileChangeWritten, file->getPath(), nullptr);
    } else if (stream->isTypeOf("FUrlStream")) {
        auto* urlStream = static_cast<FUrlStream*>(stream);
        FUrl* url = urlStream->getUrl();
        // The handler owns its stream: it ends the transfer and keeps it.
        if (url != nullptr && url->findHandler()) {
            url->getHandler()->close();
            return true;
        }
        // Without a handler nobody else ends the transfer, so it is ended here and the stream is
        // then released like a file stream.
        urlStream->disconnect();
    }
    stream->removeReference();
    return true;
}

FStream* FNFileSystem::openUrlStream(FUrl* url)
{
    FStream* stream = url != nullptr ? url->openStream() : nullptr;
    // closeStream gives a URL stream back to its handler; any other stream
    // (a file URL's file stream) is released there, so the caller gets a
    // reference of its own and the handler keeps its own.
    if (stream != nullptr && !stream->isTypeOf("FUrlStream"))
        stream->addReference();
    return stream;
}

bool FNFileSystem::removeFile(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    if (text.empty())
        return false;
    if (::unlink(text.c_str()) != 0) {
        // setWritable answers true only when it really changed the mode. A file that was already
        // writable is therefore not tried a second time.
        if (!exists(native) || !setWritable(native, true))
            return false;
        if (::unlink(text.c_str()) != 0)
            return false;
    }
    notifyChange(kFileChangeRemoved, native, nullptr);
    return true;
}

// stat follows links, so a link that leads nowhere does not exist by this test, while a folder
// does. In an archive the path must also be of the file kind; folders there are the business of
// folderExists.
bool FNFileSystem::exists(FPath* path)
{
    if (FArchiveForward archive{path})
        return archive.inner->getKind() == kPathFile && archive.system->exists(archive.inner);
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    return !text.empty() && ::stat(text.c_str(), &info) == 0;
}

// Has a side effect on success: a host path is marked as a folder. Later code that branches on the
// kind, such as createFolder and the remove method of the face, then treats it as one.
bool FNFileSystem::folderExists(FPath* path)
{
    if (FArchiveForward archive{path})
        return archive.inner->getKind() == kPathFolder && archive.system->exists(archive.inner);
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    if (text.empty() || ::stat(text.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    native->setKind(kPathFolder);
    return true;
}

// The new name is either a bare name or an absolute path. From "/a/b.txt", the name "c.txt" leads
// to "/a/c.txt", while "/d/c.txt" is taken whole. On success the caller's path names the new
// place; on failure it is unchanged.
bool FNFileSystem::rename(FPath* path, const char* newName)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr || newName == nullptr || newName[0] == 0)
        return false;
    // The old state is needed after the rename, for the notification and for the file type, when
    // the caller's path already carries the new name.
    FNPath* oldPath = cloneNative(*native);
    if (oldPath == nullptr)
        return false;
    PathText oldText(*native);

    FNPath target(native->getKind());
    target.setPath(newName);
    bool absolute = isAbsolutePath(&target);
    if (!absolute) {
        // A bare name stays inside the folder: a separator would let it walk elsewhere.
        if (std::strchr(newName, '/') != nullptr || std::strchr(newName, '\\') != nullptr) {
            oldPath->removeReference();
            return false;
        }
        // Starting from a copy of the caller's path keeps its folder and its kind; only the last
        // name is exchanged.
        target.assign(*native);
        target.setName(newName);
    }
    PathText newText(target);

    bool done;
    // An unchanged name is answered without a system call. renameNoReplace would find the file
    // itself under the target name and fail.
    if (!oldText.empty() && std::strcmp(oldText.c_str(), newText.c_str()) == 0)
        done = true; // already so named
    else
        done = !oldText.empty() && renameNoReplace(oldText.c_str(), newText.c_str());

    if (done) {
        if (absolute) {
            // The target was built from text alone, so the known file type is carried over before
            // the target replaces the caller's path.
            target.setFileType(oldPath->peekFileType());
            native->assign(target);
        } else {
            native->setName(newName);
        }
        notifyChange(kFileChangeRenamed, native, oldPath);
    }
    oldPath->removeReference();
    return done;
}

// Changing the type means changing the extension. The path is given its new type and name first,
// so that the path class builds the name, and the file on disk follows.
bool FNFileSystem::changeFileType(FPath* path, const FFileType& type)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    FNPath* before = cloneNative(*native);
    if (before == nullptr)
        return false;
    native->setFileType(type);
    native->addExtension(true);
    FString newName(native->getName());
    // rename works on the clone because it needs a path that still names the existing file; the
    // caller's path already has the new extension.
    bool done = rename(before, newName.text());
    if (!done)
        native->assign(*before); // the file kept its name, so the path keeps it too
    before->removeReference();
    return done;
}

bool FNFileSystem::move(FPath* path, FPath* newPath, bool updateSource)
{
    FNPath* source = asHostPath(path);
    FNPath* destination = asHostPath(newPath);
    if (source == nullptr || destination == nullptr)
        return false;
    // exists does not ask what it finds, so folders can be moved as well. A target that appears
    // after this test is still protected by renameNoReplace.
    if (exists(destination) || !exists(source))
        return false;
    PathText from(*source);
    PathText to(*destination);
    if (!renameNoReplace(from.c_str(), to.c_str()))
        return false;
    // Without this the source keeps naming the place that the file has left.
    if (updateSource)
        source->setPath(to.c_str());
    return true;
}

// Copies one file, not a folder. When the destination is an existing folder, the source's name is
// added, so "/a/x.wav" to "/b" makes "/b/x.wav", and the result is a new path the caller must
// release. Otherwise the result is the destination itself, with no reference added. Callers tell
// the cases apart by comparing pointers. Null means failure.
FPath* FNFileSystem::copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t*)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(destination);
    if (from == nullptr || to == nullptr)
        return nullptr;
    if (from->isFolder() || folderExists(from))
        return nullptr;
    FNPath* made = nullptr;
    if (folderExists(to)) {
        FNPath folder(*to);
        folder.setKind(kPathFolder);
        made = new FNPath(from->getName().text(), folder, kPathFile);
        to = made;
    } else if (to->isFolder()) {
        // The path claims to be a folder, but no such folder exists. It is refused because no file
        // name could be taken from it.
        return nullptr;
    }
    // Either side may lie in a mounted file system; its own form is copied there.
    FArchiveForward fromArchive{from};
    FArchiveForward toArchive{to};
    FPath* result = nullptr;
    // An archive path that no archive file system takes over is refused here. Otherwise its text
    // would be used as a path on the host.
    if ((fromArchive || !isArchivePath(from)) && (toArchive || !isArchivePath(to))) {
        FFileSystem* fromSystem = fromArchive ? fromArchive.system : this;
        FFileSystem* toSystem = toArchive ? toArchive.system : this;
        if (copyFile(fromSystem, fromArchive ? fromArchive.inner : from, toSystem, toArchive ? toArchive.inner : to,
                     progress, false, nullptr) != nullptr)
            result = to;
    }
    // The path made for a folder destination has no other owner when the copy fails.
    if (result == nullptr && made != nullptr)
        made->removeReference();
    return result;
}

// Works from the bottom up by recursion. If only "/a" exists, a request for "/a/b/c" first calls
// itself for "/a/b" and then makes "c". A file path stands for its parent folder, and a folder
// that already exists is a success. If a later step fails, the parents already made stay.
bool FNFileSystem::createFolder(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr || native->getFolderString().length() == 0)
        return false;
    if (native->getKind() == kPathFile) {
        FNPath parent(*native);
        if (!parent.ascend())
            return false;
        return createFolder(&parent);
    }
    if (folderExists(native))
        return true;
    // Ends the recursion: a root that does not exist cannot be created, and there is no parent
    // left to try.
    if (native->isRoot())
        return false;
    FNPath parent(*native);
    if (!parent.ascend())
        return false;
    if (!folderExists(&parent) && !createFolder(&parent))
        return false;
    PathText text(*native);
    // The mode is the widest one; the process's umask takes away what new folders should not
    // grant.
    if (text.empty() || ::mkdir(text.c_str(), 0777) != 0)
        return false;
    native->setKind(kPathFolder);
    notifyChange(kFileChangeWritten, native, nullptr);
    return true;
}

// Without withContents only an empty folder goes, since rmdir refuses others. With it, the entries
// are removed depth first and the first failure stops the work; what was deleted up to then stays
// deleted.
bool FNFileSystem::removeFolder(FPath* path, bool withContents)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    // lstat is essential here: stat would look through a link, and the contents of the folder
    // behind it would be deleted.
    struct stat info {};
    if (text.empty() || ::lstat(text.c_str(), &info) != 0)
        return false;
    // A link that stands for a folder goes as a link; what it leads to stays.
    if (S_ISLNK(info.st_mode))
        return ::unlink(text.c_str()) == 0;
    if (withContents) {
        FNFileIterator iterator(native, 0);
        while (FPath* entry = iterator.next()) {
            // Entries are rebuilt as the iterator moves: work on a copy.
            FNPath item(*static_cast<FNPath*>(entry));
            // Links inside the folder are of the shortcut kind and not of the folder kind, so they
            // go to removeFile, which unlinks the link and leaves its target.
            bool ok = item.getKind() == kPathFolder ? removeFolder(&item, true) : removeFile(&item);
            if (!ok)
                return false;
        }
    }
    return ::rmdir(text.c_str()) == 0;
}

bool FNFileSystem::setCurrentFolder(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    // The current folder belongs to the whole process, so this changes what relative paths mean in
    // its other threads too.
    return !text.empty() && ::chdir(text.c_str()) == 0;
}

// Zero stands for an empty file, a folder, a missing file and a refused path alike. Callers that
// must tell them apart have to ask exists first.
int64_t FNFileSystem::getFileSize(FPath* path)
{
    if (FArchiveForward archive{path})
        return archive.system->getFileSize(archive.inner);
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return 0;
    PathText text(*native);
    struct stat info {};
    if (text.empty() || ::stat(text.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return 0;
    return int64_t(info.st_size);
}

// Asks the open descriptor and not the path, so the answer is right even if the file has been
// renamed since it was opened. A failure is recorded in the stream.
int64_t FNFileSystem::getStreamSize(FStream* stream)
{
    if (stream == nullptr || !stream->isTypeOf("FFileStream"))
        return 0;
    auto* file = static_cast<FFileStream*>(stream);
    struct stat info {};
    if (::fstat(file->getHandle(), &info) != 0) {
        file->setError(errno);
        return 0;
    }
    return int64_t(info.st_size);
}

// True means that the mode was changed, not merely that it is now as wanted. The mode 0444 becomes
// 0644 when made writable, and 0664 becomes 0444 when made read-only. Asking for the state a file
// already has gives false, on which the retries in openWithRetry and removeFile rely.
bool FNFileSystem::setWritable(FPath* path, bool writable)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    if (text.empty() || ::stat(text.c_str(), &info) != 0)
        return false;
    // The mask drops the file type bits and keeps the permissions together with the set-id and
    // sticky bits, so chmod does not lose those.
    mode_t mode = info.st_mode & 07777;
    // Read-only means no one may write; writable gives the owner write access.
    mode_t wanted = writable ? (mode | S_IWUSR) : (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    if (wanted == mode)
        return false;
    return ::chmod(text.c_str(), wanted) == 0;
}

// Receives the kind of change, the path and, for a rename, the former path. Nothing is done with
// them here.
void FNFileSystem::notifyChange(int32_t, FPath*, FPath*) {}

bool FNFileSystem::shellFileOperation(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    // The item goes to the trash and is not deleted, so there is no second attempt with changed
    // permissions as in removeFile.
    if (text.empty() || !platform::moveToTrash(text.c_str()))
        return false;
    notifyChange(kFileChangeRemoved, native, nullptr);
    return true;
}

// The argument list must end with a null pointer, and a bare program name is searched for in PATH.
// True means that the program was started; how it ends is not reported.
bool launchDetached(char* const argv[])
{
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == 0)
        return false;
    pid_t child = 0;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv, environ) != 0)
        return false;
    // A finished child stays in the process table until someone waits for it. The thread does that
    // without holding up the caller, and it captures the process id by value because this function
    // returns at once.
    std::thread([child] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended; only then is it repeated.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

namespace {

bool spawnDetached(const char* program, const char* argument)
{
    // The casts are needed by the signature of posix_spawnp, which does not write to the strings.
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    return launchDetached(argv);
}

} // namespace

bool FNFileSystem::openWithProgram(const char* program, FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    FString full;
    native->getFullPath(full);
    // Null or empty stands for the user's default application, which xdg-open looks up. The path
    // goes over as one argument without a shell, so spaces and quotes in it need no escaping.
    return spawnDetached(program != nullptr && program[0] != 0 ? program : "xdg-open", full.text());
}

bool FNFileSystem::revealInExplorer(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    bool folder = native->isFolder();
    // The test follows the kind of the path: a folder path must lead to a real folder, while for
    // other paths it is enough that something is there.
    if (folder ? !folderExists(native) : !exists(native))
        return false;
    FString full;
    native->getFullPath(full);
    // Worked on as a copy: "/music/" becomes "/music", while the root "/" keeps its only character
    // because the loop stops at length one.
    std::string shown = full.text();
    // A folder's text ends with its separator; the file manager wants the folder itself.
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    platform::showInFileManager(shown);
    return false;
}

// ---- Files, folders and listings ----

bool FNFileSystem::getFileTime(FPath* path, CmTime* modified, CmTime* created)
{
    if (FArchiveForward archive{path})
        return archive.system->getFileTime(archive.inner, modified, created);
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    // statx is needed because the older stat structure has no birth time. Its mask tells
    // afterwards whether the file system really supplied one.
    struct statx info {};
    if (text.empty() || ::statx(AT_FDCWD, text.c_str(), 0, STATX_MTIME | STATX_BTIME, &info) != 0)
        return false;
    // Either output may be null when the caller does not need it. Only whole seconds are passed
    // on.
    if (modified != nullptr)
        *modified = CmTime::fromUnixTime(info.stx_mtime.tv_sec);
    // File systems that keep no birth time give the last change instead.
    if (created != nullptr)
        *created = CmTime::fromUnixTime((info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec
                                                                            : info.stx_mtime.tv_sec);
    return true;
}

// The caller owns the iterator. The mode reaches only the native iterator; an archive lists in its
// own way.
FFileIterator* FNFileSystem::createIterator(FPath* folder, int32_t mode)
{
    if (FArchiveManager* manager = archiveManagerOf(folder))
        return manager->createIterator(folder);
    FNPath* native = asNative(folder);
    return native != nullptr ? new FNFileIterator(native, mode) : nullptr;
}

// Creates the folders found below the source under the destination, without files. Hidden folders
// are returned by the finder but not entered, so such a folder is made without its sub-folders.
bool FNFileSystem::copyFolderStructure(FPath* source, FPath* destination)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(destination);
    if (from == nullptr || to == nullptr)
        return false;
    FNPath top(*from);
    top.setKind(kPathFolder);
    FNPath target(*to);
    target.setKind(kPathFolder);
    // Decided once before the walk, since the folders made on the way do not change it.
    bool targetInside = target.isInside(top);

    // The finder takes over the reference to this new path, so it is not released here.
    FNFileFinder finder(new FNPath(top));
    while (FNPath* entry = finder.next()) {
        if (entry->getKind() != kPathFolder)
            continue;
        // With the target inside the source, the walk would meet the folders it has just made and
        // copy them into themselves again and again.
        if (targetInside && (entry->isEqualNoCase(target) || entry->isInside(target)))
            continue;
        // The names from the source down to the entry.
        std::vector<std::string> names;
        // Climbs from the entry to the source and puts each name in front. For the source "/a" and
        // the entry "/a/b/c" the list becomes "b", "c", and below the target "/t" that gives
        // "/t/b/c".
        FNPath up(*entry);
        while (!up.isEqualNoCase(top)) {
            // Reaching a root without meeting the source means that the relative names cannot be
            // worked out, so the whole operation gives up.
            if (up.isRoot())
                return false;
            names.insert(names.begin(), up.getName().text());
            if (!up.ascend())
                return false;
        }
        FNPath made(target);
        for (const std::string& name : names)
            made.descend(name.c_str(), kPathFolder);
        createFolder(&made);
    }
    return true;
}

// A negative depth copies the whole tree, zero copies only the files directly in the folder, and a
// positive number allows that many levels of sub-folders.
void FNFileSystem::copyFolder(FPath* source, FPath* destination, int32_t depth)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(destination);
    if (from == nullptr || to == nullptr)
        return;
    FNPath guard(*to);
    copyFolderGuarded(*from, *to, depth, guard);
}

// The guard is the first destination: when it lies inside the source it is
// met while listing, and copying it would copy into itself without end.
void FNFileSystem::copyFolderGuarded(FNPath& source, FNPath& destination, int32_t depth, const FNPath& guard)
{
    FNFileIterator iterator(&source, 1);
    while (FPath* listed = iterator.next()) {
        // A copy, because the iterator rebuilds its entry when it moves on. Shortcuts match
        // neither branch below and are left out.
        FNPath entry(*static_cast<FNPath*>(listed));
        if (entry.getKind() == kPathFolder) {
            // A depth of 2 becomes 1 in the sub-folders and 0 one level further down, where
            // folders are skipped. A negative depth is passed on as -1 and so does not run out.
            if (depth == 0 || entry.isEqualNoCase(guard))
                continue;
            FNPath sub(destination);
            sub.descend(entry.getName().text(), kPathFolder);
            if (createFolder(&sub))
                copyFolderGuarded(entry, sub, depth < 0 ? -1 : depth - 1, guard);
        } else if (entry.getKind() == kPathFile) {
            FNPath file(destination);
            file.descend(entry.getName().text(), kPathFile);
            FPath* copied = copy(&entry, &file, nullptr);
            // copy returns a new path when a folder of that name already stood in the destination;
            // only that one has to be released, as the other is the local variable.
            if (copied != nullptr && copied != &file)
                copied->removeReference();
        }
    }
}

// The result tells whether the folder held nothing but removable folders; the folder itself is
// left for the caller to remove. In "/a" with an empty "b/c" and a file "x.txt", "c" goes first,
// then "b", and the file makes the answer for "/a" false. An empty folder answers true, and a path
// that is not native answers false.
bool FNFileSystem::removeEmptyFolders(FPath* folder)
{
    FNPath* native = asNative(folder);
    if (native == nullptr)
        return false;
    bool onlyFolders = true;
    FNFileIterator iterator(native, 0);
    while (FPath* listed = iterator.next()) {
        FNPath entry(*static_cast<FNPath*>(listed));
        if (entry.getKind() == kPathFolder && removeEmptyFolders(&entry))
            removeFolder(&entry, false);
        else
            onlyFolders = false;
    }
    return onlyFolders;
}

// The first entry settles the question, so nothing is counted. A path that is not native counts as
// empty.
bool FNFileSystem::isFolderEmpty(FPath* folder)
{
    FNPath* native = asNative(folder);
    if (native == nullptr)
        return true;
    FNFileIterator iterator(native, 0);
    return iterator.current() == nullptr;
}

// The matches come back in the container and not through the result. The comparison is exact,
// including case, and takes folders of that name as well as files.
bool FNFileSystem::findFiles(const char* name, FPath* folder, CmContainer& found)
{
    FNPath* native = asNative(folder);
    if (native == nullptr || name == nullptr)
        return false;
    // Sub-folders are gathered as copies and searched after this listing, so matches in a folder
    // come before those deeper down. Shortcuts are not gathered, which keeps a link to a parent
    // from causing an endless search.
    std::vector<FNPath> folders;
    FNFileIterator iterator(native, 1);
    while (FPath* listed = iterator.next()) {
        auto* entry = static_cast<FNPath*>(listed);
        if (std::strcmp(entry->getName().text(), name) == 0) {
            auto* match = new FNPath(*entry);
            // A path that the container refuses is still owned here and must be released.
            if (!found.add(match))
                match->removeReference();
        }
        if (entry->getKind() == kPathFolder)
            folders.emplace_back(*entry);
    }
    for (FNPath& sub : folders)
        findFiles(name, &sub, found);
    return false;
}

// ---- Names ----

bool FNFileSystem::makeValidFileName(FString& name, char replacement)
{
    // The longest name a folder entry holds here, cut between characters.
    constexpr size_t kMaxNameBytes = 255;
    // Zero as the replacement asks for the default, an underscore.
    const char use = replacement != 0 ? replacement : '_';
    bool changed = false;
    // If a two-byte character lies on bytes 255 and 256, the name is cut to 254 bytes so that half
    // a character does not remain.
    size_t keep = platform::truncatedUtf8Length(std::string_view(name.text()), kMaxNameBytes);
    if (int32_t(keep) < name.length()) {
        name.remove(int32_t(keep));
        changed = true;
    }
    // Multi-byte characters hold no ASCII bytes, so a byte scan is safe.
    if (char* p = name.getBuffer()) {
        for (; *p != 0; ++p) {
            // One byte takes the place of one byte, so the length stays the same: "a/b?.txt"
            // becomes "a_b_.txt". The loop ends before the terminator, which strchr would
            // otherwise find in the list.
            if (std::strchr("\\*?/:<>|\"", *p) != nullptr) {
                *p = use;
                changed = true;
            }
        }
    }
    return changed;
}

bool FNFileSystem::makeValidFolderText(FString& text, char replacement)
{
    bool changed = false;
    if (char* p = text.getBuffer()) {
        for (; *p != 0; ++p) {
            // Separators stay, since this text is a whole folder path and not a single name.
            // Without a replacement given, "/a*b/c?" becomes "/axb/cS", and the other forbidden
            // characters become underscores.
            if (*p == kPathSeparator || std::strchr("\\*?:<>|\"", *p) == nullptr)
                continue;
            *p = replacement != 0 ? replacement : *p == '?' ? 'S' : *p == '*' ? 'x' : '_';
            changed = true;
        }
    }
    return changed;
}

bool FNFileSystem::formatSize(FPath* path, FString& out, int32_t largestUnit)
{
    double size = double(getFileSize(path));
    // Empty and unreadable files give false and leave the output text as it was.
    if (size <= 0.0)
        return false;
    int32_t unit = kSizeBytes;
    // Each step divides by 1024 until the size fits or the largest allowed unit is reached. 1536
    // bytes become "1.500 KB", while exactly 1024 stay in bytes because the test asks for more
    // than 1024.
    if (largestUnit != kSizeBytes) {
        while (size > 1024.0 && unit != largestUnit && unit < kSizeGB) {
            size *= 0.0009765625;
            ++unit;
        }
    }
    // The unit constants count from one, in this order, hence the index less one below.
    const char* units[] = {"Bytes", "KB", "MB", "GB"};
    const char* unitText = translateText(units[unit - 1]);
    // Bytes are whole: a fraction of a byte means nothing.
    std::string text = unit == kSizeBytes ? platform::formatText("%.0f %s", size, unitText)
                                          : platform::formatText("%.3f %s", size, unitText);
    out.assign(text.c_str());
    return true;
}

bool FNFileSystem::isAbsolutePath(FPath* path)
{
    if (isArchivePath(path)) {
        const FString& folder = path->getFolderString();
        // Inside an archive a path is relative when its folder text is longer than two characters
        // and begins with two dots.
        return !(folder.length() > 2 && folder.charAt(0) == '.' && folder.charAt(1) == '.');
    }
    FNPath* native = asNative(path);
    return native != nullptr && native->isAbsolute();
}

bool FNFileSystem::isRootText(const char* text)
{
    // Text without a scheme cannot name an archive root, so the manager is not called for it.
    if (hasScheme(text)) {
        FArchiveManager* manager = FArchiveManager::instance();
        if (manager != nullptr && manager->isArchivePathText(text))
            return FArchiveManager::isArchiveRootText(text);
    }
    return text != nullptr && FNPath().isRootText(text);
}

// ---- Shortcuts ----

bool FNFileSystem::resolveShortcut(FPath* path)
{
    FNPath* native = asNative(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    // Only a link can be resolved. For anything else the path stays as it is and the answer is
    // false.
    if (text.empty() || ::lstat(text.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    // Follows a chain of links to its end and returns memory that must be freed with free. It
    // gives null when the target is missing, and the path then keeps naming the link.
    char* target = ::realpath(text.c_str(), nullptr);
    if (target == nullptr)
        return false;
    bool folder = ::stat(target, &info) == 0 && S_ISDIR(info.st_mode);
    native->setPathWithKind(target, folder ? kPathFolder : kPathFile);
    std::free(target);
    return true;
}

bool FNFileSystem::createShortcut(FPath* target, FPath* shortcut)
{
    FNPath* to = asNative(target);
    FNPath* link = asNative(shortcut);
    if (to == nullptr || link == nullptr)
        return false;
    FString targetText;
    to->getFullPath(targetText);
    // makeUnique works on the caller's own path object and comes before the link's text is taken,
    // so the link is made under the name the caller sees afterwards.
    if (targetText.isEmpty() || !link->makeUnique())
        return false;
    PathText linkText(*link);
    // symlink stores the text without looking at it, so the target need not exist yet.
    return !linkText.empty() && ::symlink(targetText.text(), linkText.c_str()) == 0;
}

// ---- Volumes and drives ----

namespace {

int32_t driveFlagOf(platform::VolumeKind kind)
{
    switch (kind) {
    // NoRoot shares the answer of network mounts; getDriveFlags uses it for a path that no mount
    // in the table holds.
    case platform::VolumeKind::NoRoot:
    case platform::VolumeKind::Remote:
        return kDriveRemote;
    case platform::VolumeKind::Removable:
        return kDriveRemovable;
    case platform::VolumeKind::Fixed:
        return kDriveFixed;
    case platform::VolumeKind::CdRom:
        return kDriveCdRom;
    case platform::VolumeKind::RamDisk:
        return kDriveRamDisk;
    case platform::VolumeKind::Unknown:
        break;
    }
    return kDriveUnknown;
}

// The text to look the path up with: where it really is when it exists.
std::string lookupText(const FNPath& path)
{
    // Links are resolved first because mounts are found by comparing text: a link in the home
    // folder to "/media/disk" must be looked up under "/media/disk". A path that does not exist
    // yet keeps its own text.
    FString full;
    path.getFullPath(full);
    std::string text = full.text();
    if (char* real = ::realpath(text.c_str(), nullptr)) {
        text = real;
        std::free(real);
    }
    return text;
}

// The mount that holds the path, or -1; false when the table cannot be read.
bool mountOf(const FNPath& path, std::vector<platform::MountEntry>& table, int& index)
{
    if (!platform::readMountTable(table))
        return false;
    index = platform::findMountOf(table, lookupText(path));
    return true;
}

// The nearest folder from the path up that the system can tell about.
template <class Query>
bool queryNearest(const FNPath& path, Query query)
{
    // Lets questions about a volume be answered for a path that is still to be created:
    // "/data/new/file" is tried first, then "/data/new", then "/data".
    FNPath at(path);
    // The limit ends the loop even if climbing does not arrive at a root.
    for (int guard = 0; guard < 1024; ++guard) {
        PathText text(at);
        if (!text.empty() && query(text.c_str()))
            return true;
        if (at.isRoot() || !at.ascend())
            return false;
    }
    return false;
}

// Removable media and discs: what comes and goes as the user puts it in.
bool isMediaVolume(const platform::MountEntry& entry)
{
    platform::VolumeKind kind = platform::volumeKindOf(entry);
    return kind == platform::VolumeKind::Removable || kind == platform::VolumeKind::CdRom;
}

} // namespace

int32_t FNFileSystem::getDriveFlags(FPath* path)
{
    if (isArchivePath(path))
        return kDriveArchive;
    FNPath* native = asNative(path);
    if (native == nullptr)
        return kDriveUnknown;
    std::vector<platform::MountEntry> table;
    int index = -1;
    if (!mountOf(*native, table, index))
        return kDriveUnknown;
    if (index < 0)
        return driveFlagOf(platform::VolumeKind::NoRoot);
    return driveFlagOf(platform::volumeKindOf(table[size_t(index)]));
}

// Expects a single drive flag and not a mask of several. Kinds without a name, such as RAM disks
// and archives, give null, which callers must handle.
const char* FNFileSystem::getDriveTypeName(int32_t flags)
{
    switch (flags) {
    case kDriveFixed:
        return translateText("Harddisk");
    case kDriveRemovable:
        return translateText("Removable Drive");
    case kDriveCdRom:
        return translateText("Compact Disc");
    case kDriveRemote:
        return translateText("Network Drive");
    default:
        return nullptr;
    }
}

bool FNFileSystem::collectDrives(CmContainer& drives, int32_t filter)
{
    // The archive roots are added before the mount table is read, so the container may hold some
    // even when the result is false.
    if ((filter & kDriveArchive) != 0)
        if (FArchiveManager* manager = FArchiveManager::instance())
            manager->collectRoots(drives);
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return false;
    for (const platform::MountEntry& mount : platform::visibleMounts(table)) {
        if ((driveFlagOf(platform::volumeKindOf(mount)) & filter) == 0)
            continue;
        // Single files mounted in place (a container's /etc/hosts) are no volumes.
        struct stat info {};
        // Only a mount point known not to be a folder is dropped. If stat fails, as it may for a
        // network share that does not answer, the volume stays in the list.
        if (::stat(mount.mountPoint.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            continue;
        auto* root = new FNPath(mount.mountPoint.c_str(), kPathFolder);
        if (!drives.add(root))
            root->removeReference();
    }
    return true;
}

// A non-null result is a new path that the caller must release, even when the given path is
// already a root.
FPath* FNFileSystem::getRootFolder(FPath* path)
{
    FNPath* native = asNative(path);
    if (native == nullptr)
        return nullptr;
    if (isArchivePath(native)) {
        // The mounted file system's root, scheme://name, as the path writes it.
        auto* root = new FNPath(*native);
        for (int guard = 0; guard < 1024 && !FArchiveManager::isArchiveRoot(root); ++guard)
            if (!root->ascend())
                break;
        return root;
    }
    std::vector<platform::MountEntry> table;
    int index = -1;
    // On the host the root is the mount point of the volume, so "/media/disk/a/b" gives
    // "/media/disk" and not "/". Without a usable mount, the climb below goes by the text of the
    // path alone.
    if (native->isAbsolute() && mountOf(*native, table, index) && index >= 0)
        return new FNPath(table[size_t(index)].mountPoint.c_str(), kPathFolder);
    auto* root = new FNPath(*native);
    while (!root->isRoot() && root->ascend()) {
    }
    return root;
}

bool FNFileSystem::getVolumeName(FPath* path, FString& out)
{
    if (isArchivePath(path))
        return FArchiveManager::getArchivePrefix(path, out);
    FNPath* native = asNative(path);
    if (native == nullptr)
        return false;
    std::vector<platform::MountEntry> table;
    int index = -1;
    if (mountOf(*native, table, index) && index >= 0) {
        std::string label = platform::volumeLabel(table[size_t(index)]);
        if (!label.empty()) {
            // Keeps the first character and lowers the rest: "BACKUP" becomes "Backup". The
            // boundary search keeps a first character of several bytes whole.
            size_t first = platform::nextCharBoundary(label, 0);
            platform::toLowerInPlace(label.data() + first, label.size() - first);
            out.assign(label.c_str());
            return true;
        }
    }
    // Without a label the name of the drive kind stands in. If there is none either, the text is
    // emptied and the result is false.
    const char* kindName = getDriveTypeName(getDriveFlags(native));
    out.assign(kindName != nullptr ? kindName : "");
    return kindName != nullptr && kindName[0] != 0;
}

bool FNFileSystem::getFreeSpace(FPath* path, uint64_t* freeBytes, uint64_t* totalBytes)
{
    // The total is cleared before anything can fail, so it has a defined value on each return. The
    // free size is left alone on failure.
    if (totalBytes != nullptr)
        *totalBytes = 0;
    // An archive has no room to write to, so zero free bytes is a valid answer and counts as
    // success.
    if (isArchivePath(path)) {
        if (freeBytes != nullptr)
            *freeBytes = 0;
        return true;
    }
    FNPath* native = asNative(path);
    if (native == nullptr)
        return false;
    struct statvfs info {};
    if (!queryNearest(*native, [&](const char* text) { return ::statvfs(text, &info) == 0; }))
        return false;
    // f_bavail counts the blocks open to ordinary users, without the reserve kept for root. Both
    // factors are widened first: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, more than
    // 32 bits can hold.
    if (freeBytes != nullptr)
        *freeBytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    if (totalBytes != nullptr)
        *totalBytes = uint64_t(info.f_blocks) * uint64_t(info.f_frsize);
    return true;
}

uint32_t FNFileSystem::getVolumeSerial(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return 0;
    struct statfs info {};
    if (!queryNearest(*native, [&](const char* text) { return ::statfs(text, &info) == 0; }))
        return 0;
    // The file system id is opaque, so its bytes are copied into two words and folded into one.
    // The assertion stops the build where the id has another size. Zero is also the answer when
    // the volume cannot be queried.
    uint32_t words[2];
    static_assert(sizeof words == sizeof info.f_fsid);
    std::memcpy(words, &info.f_fsid, sizeof words);
    return words[0] ^ words[1];
}

// Finds the disk through sysfs. For device 8:1 the link under /sys/dev/block leads to the folder
// of the partition; its parent is the disk, whose "dev" file holds "8:0", and makedev turns that
// into 2048. File systems without a block device, such as tmpfs, have no entry there and give
// false.
bool FNFileSystem::getDeviceNumberText(FPath* path, FString& out)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    struct stat info {};
    if (!queryNearest(*native, [&](const char* text) { return ::stat(text, &info) == 0; }))
        return false;
    // The block device of the file system; for a partition, the disk that holds it.
    std::string block = "/sys/dev/block/" + std::to_string(major(info.st_dev)) + ":" +
                        std::to_string(minor(info.st_dev));
    char* real = ::realpath(block.c_str(), nullptr);
    if (real == nullptr)
        return false;
    std::string device = real;
    std::free(real);
    struct stat partition {};
    // Only the folder of a partition has a file named "partition". For a whole disk the folder is
    // already the right one and is not shortened.
    if (::stat((device + "/partition").c_str(), &partition) == 0)
        device = device.substr(0, device.rfind('/'));
    int fd = ::open((device + "/dev").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[32] = {};
    // One byte of the zeroed buffer is left out of the read, so the text is terminated when sscanf
    // scans it.
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned diskMajor = 0, diskMinor = 0;
    if (n <= 0 || std::sscanf(text, "%u:%u", &diskMajor, &diskMinor) != 2)
        return false;
    out.assign(platform::formatUInt(uint64_t(makedev(diskMajor, diskMinor))).c_str());
    return true;
}

// Looks at the owner's write bit and then at the volume. It does not test whether the current user
// is the owner.
bool FNFileSystem::isWritable(FPath* path)
{
    FNPath* native = asHostPath(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    if (text.empty() || ::stat(text.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) == 0)
        return false;
    std::vector<platform::MountEntry> table;
    int index = -1;
    // When the volume is unknown, the permission bit alone decides.
    if (!mountOf(*native, table, index) || index < 0)
        return true;
    const platform::MountEntry& mount = table[size_t(index)];
    return !platform::isReadOnlyMount(mount) && platform::volumeKindOf(mount) != platform::VolumeKind::CdRom;
}

// Null and paths that cannot be looked up count as hidden. On the host only the last name is
// examined, so "x" inside ".cache" is not hidden itself. lstat keeps a link with a missing target
// from being taken for a missing entry.
bool FNFileSystem::isHidden(FPath* path)
{
    if (path == nullptr)
        return true;
    if (isArchivePath(path))
        return (path->getFlags() & kPathHidden) != 0;
    FNPath* native = asNative(path);
    if (native == nullptr)
        return false;
    PathText text(*native);
    struct stat info {};
    if (text.empty() || ::lstat(text.c_str(), &info) != 0)
        return true;
    return native->getName().charAt(0) == '.';
}

// ---- Volume notifications ----

bool FNFileSystem::startDeviceNotifications(CmObject* listener)
{
    if (listener == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(volumes->lock);
    // The first listener starts the watcher; further ones share it.
    if (volumes->listeners.isEmpty() && !volumes->watcher) {
        auto watcher = std::make_shared<platform::MountWatcher>();
        // The callback holds a bare pointer to this object, so the watcher must be stopped before
        // the object goes. The destructor sees to that.
        if (watcher->start([this](const platform::MountChanges& changes) { announceMountChanges(changes); })) {
            LiveWatchers& live = liveWatchers();
            // Taken while volumes->lock is held. Code that needs both locks must keep this order.
            std::lock_guard<std::mutex> liveGuard(live.lock);
            // Clears out watchers that have ended, or the list would grow each time the
            // notifications are stopped and started again.
            live.all.erase(std::remove_if(live.all.begin(), live.all.end(),
                                          [](const std::weak_ptr<platform::MountWatcher>& w) { return w.expired(); }),
                           live.all.end());
            live.all.push_back(watcher);
            volumes->watcher = std::move(watcher);
        }
    }
    return volumes->listeners.append(listener);
}

bool FNFileSystem::stopDeviceNotifications(CmObject* listener)
{
    std::shared_ptr<platform::MountWatcher> last;
    bool removed;
    {
        std::lock_guard<std::mutex> guard(volumes->lock);
        removed = listener != nullptr && volumes->listeners.removeElement(listener);
        // The watcher goes with the last listener. Moving it out leaves the member null, so the
        // next registration starts a new one.
        if (volumes->listeners.isEmpty())
            last = std::move(volumes->watcher);
    }
    // Joined outside the lock: the watcher may be waiting for it to announce.
    if (last)
        last->stop();
    return removed;
}

// Takes charge of the caller's reference to the root path: with an unknown name it is released at
// once, otherwise it goes to the message. announceMountChanges can therefore pass a new path and
// forget it.
bool FNFileSystem::notifyVolumeChange(const char* name, FPath* rootPath)
{
    bool known = name != nullptr && (std::strcmp(name, kVolumeMounted) == 0 || std::strcmp(name, kVolumeUnmounted) == 0);
    if (!known) {
        if (rootPath != nullptr)
            rootPath->removeReference();
        return false;
    }
    auto* message = new FMessage(name);
    if (rootPath != nullptr)
        message->setObjectAttribute("kRootPath", rootPath, true);
    FMessenger* messenger = FMessenger::getInstance();
    {
        // Held during the whole round, so that a listener cannot be taken out while messages are
        // being posted.
        std::lock_guard<std::mutex> guard(volumes->lock);
        CmIterator* it = volumes->listeners.newIterator();
        while (messenger != nullptr && it != nullptr && !it->done()) {
            CmObject* listener = it->next();
            // Each listener gets a message of its own; the first one serves only as the pattern
            // and is released at the end. Posting matters because this can run on the watcher's
            // thread.
            messenger->postMessage(listener, new FMessage(*message));
        }
        delete it;
    }
    message->removeReference();
    return true;
}

// Removals are announced before additions, so when one disc replaces another at the same mount
// point, the last news is that it is mounted. Fixed and network volumes are passed over.
void FNFileSystem::announceMountChanges(const platform::MountChanges& changes)
{
    for (const platform::MountEntry& mount : changes.removed)
        if (isMediaVolume(mount))
            notifyVolumeChange(kVolumeUnmounted, new FNPath(mount.mountPoint.c_str(), kPathFolder));
    for (const platform::MountEntry& mount : changes.added)
        if (isMediaVolume(mount))
            notifyVolumeChange(kVolumeMounted, new FNPath(mount.mountPoint.c_str(), kPathFolder));
}

void FNFileSystem::checkVolumes()
{
    std::shared_ptr<platform::MountWatcher> watcher;
    {
        std::lock_guard<std::mutex> guard(volumes->lock);
        watcher = volumes->watcher;
    }
    // Runs outside the lock because a check may find changes, and announcing them takes the same
    // lock.
    if (watcher)
        watcher->checkNow();
}

// ---- The IFileSystem face ----

namespace {

// An interface with no object behind it, or one that is not an FNPath, gives null, which the face
// methods answer with kInvalidArgument. Archive paths pass, as they are of the same class.
FNPath* nativeBehind(IPath* path)
{
    CmObject* object = path != nullptr ? cmObjectOf(path) : nullptr;
    return object != nullptr && object->isTypeOf("FNPath") ? static_cast<FNPath*>(object) : nullptr;
}

FUnknown* createFileSystemFace()
{
    return FNFileSystem::instance()->getIFileSystem();
}

// Gives the loader the signature of a callback without a result; the answer of the load is
// dropped.
void loadGlobalDefaultFolderFromPool()
{
    loadGlobalDefaultFolder();
}

void registerFileSystemFaces()
{
    // Both interface ids lead to the same face, so older and newer callers share one object.
    registerHostClass(IFileSystem::kIID, &createFileSystemFace);
    registerHostClass(IFileSystem::kIID2, &createFileSystemFace);
    if (getDefaultPool() != nullptr) {
        FDefaultPool::addLoadCallback(&loadGlobalDefaultFolderFromPool);
        FDefaultPool::addSaveCallback(&storeGlobalDefaultFolder);
    }
}

// The variable exists for its initializer, which hands over the function while static objects are
// being set up.
[[maybe_unused]] const char* fileSystemInit = registerInitFunction("FNFileSystem", &registerFileSystemFaces);

// The interface face passes only access and sharing on.
constexpr int32_t kFaceModeMask = 15;

} // namespace

// No reference is added for the face. The object from instance() is not deleted, so a pointer to
// its face stays valid.
tresult FNFileSystem::queryInterface(const FUID& iid, void** object)
{
    if (object != nullptr && (iid == IFileSystem::kIID || iid == IFileSystem::kIID2)) {
        *object = static_cast<IFileSystem*>(&face);
        return kResultOk;
    }
    return FFileSystem::queryInterface(iid, object);
}

tresult FNFileSystem::Face::queryInterface(const FUID& iid, void** object)
{
    return owner->queryInterface(iid, object);
}

tresult FNFileSystem::Face::createStream(IPath* path, int32_t mode, IBStream** stream)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr || stream == nullptr)
        return kInvalidArgument;
    // The reference to the new stream goes out with its interface, and the caller gives it back
    // through closeStream. The output is written on failure too, as null.
    FStream* made = owner->createStream(native, mode & kFaceModeMask, nullptr);
    *stream = made != nullptr ? made->getIBStream() : nullptr;
    return made != nullptr ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::openStream(IPath* path, int32_t mode, IBStream** stream)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr || stream == nullptr)
        return kInvalidArgument;
    FStream* made = owner->openStream(native, mode & kFaceModeMask, nullptr);
    *stream = made != nullptr ? made->getIBStream() : nullptr;
    return made != nullptr ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::closeStream(IBStream* stream)
{
    CmObject* object = stream != nullptr ? cmObjectOf(stream) : nullptr;
    // The cast below is valid only for stream objects, so other objects are refused even if they
    // come with an interface.
    if (object == nullptr || !object->isTypeOf("FStream"))
        return kInvalidArgument;
    owner->closeStream(static_cast<FStream*>(object));
    return kResultOk;
}

tresult FNFileSystem::Face::remove(IPath* path)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr)
        return kInvalidArgument;
    // The kind of the path decides, not what is on the disk: a path marked as a folder is removed
    // with all its contents. createPath asks for the file kind, and a successful folderExists
    // changes it.
    bool done = native->isFolder() ? owner->removeFolder(native, true) : owner->removeFile(native);
    return done ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::exists(IPath* path, bool* result)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr)
        return kInvalidArgument;
    // The answer comes twice, as the result code and in the optional output, which may be null.
    bool found = owner->exists(native);
    if (result != nullptr)
        *result = found;
    return found ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::rename(IPath* path, const char* newName)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr)
        return kInvalidArgument;
    return owner->rename(native, newName) ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::move(IPath* path, IPath* destination, bool updateSource)
{
    FNPath* source = nativeBehind(path);
    FNPath* target = nativeBehind(destination);
    if (source == nullptr || target == nullptr)
        return kInvalidArgument;
    return owner->move(source, target, updateSource) ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::makeValidFileName(char* name)
{
    if (name == nullptr)
        return kInvalidArgument;
    FString text;
    text.assign(name);
    int32_t length = text.length();
    // False means that the name was already valid and the buffer is untouched.
    if (!owner->makeValidFileName(text, 0) || std::strcmp(text.text(), name) == 0)
        return kResultFalse;
    // The caller's buffer holds the old text; the new one is never written longer.
    int32_t copy = text.length() < length ? text.length() : length;
    std::memcpy(name, text.text(), size_t(copy));
    // The copied length is at most that of the old text, so the terminator falls inside the
    // caller's buffer: "a:b" becomes "a_b" in the same four bytes.
    name[copy] = 0;
    return kResultOk;
}

tresult FNFileSystem::Face::createPath(const char* text, IPath** path)
{
    if (text == nullptr || path == nullptr)
        return kInvalidArgument;
    // The new path's reference passes to the caller along with the interface.
    auto* made = new FNPath(text, kPathFile);
    *path = made->getIPath();
    return kResultOk;
}

tresult FNFileSystem::Face::selectFile(bool save, const char* title, const FileTypeInfo* type, IPath** path)
{
    if (type == nullptr || path == nullptr)
        return kInvalidArgument;
    FFileType fileType;
    fileType.fromFileTypeInfo(*type);
    FPath* chosen = save ? owner->selectFileToSaveOfType(title, fileType, nullptr, nullptr, nullptr, nullptr)
                         : owner->selectFileToOpenOfType(title, fileType, nullptr, nullptr, nullptr);
    *path = chosen ? chosen->getIPath() : nullptr; // the path's reference goes with its face
    return chosen ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::folderExists(IPath* path)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr)
        return kInvalidArgument;
    return owner->folderExists(native) ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::createFolder(IPath* path)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr)
        return kInvalidArgument;
    return owner->createFolder(native) ? kResultOk : kResultFalse;
}

// The cast keeps the bits, so serials above 0x7FFFFFFF appear as negative numbers. The call
// succeeds even when the serial is zero because the volume could not be queried.
tresult FNFileSystem::Face::getVolumeSerial(IPath* path, int32_t* serial)
{
    if (nativeBehind(path) == nullptr || serial == nullptr)
        return kInvalidArgument;
    *serial = int32_t(owner->getVolumeSerial(nativeBehind(path)));
    return kResultOk;
}

tresult FNFileSystem::Face::selectFolder(bool mayCreate, const char* title, IPath* start, IPath** path)
{
    if (path == nullptr)
        return kInvalidArgument;
    // A start folder that is not a native path is treated as none given and does not make the call
    // fail.
    FNPath* from = start ? nativeBehind(start) : nullptr;
    FPath* chosen = mayCreate ? owner->selectFolder(title, from) : owner->selectExistingFolder(title, from);
    *path = chosen ? chosen->getIPath() : nullptr;
    return chosen ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::getFileTime(IPath* path, int32_t order, FUnknown* time)
{
    FNPath* native = nativeBehind(path);
    if (native == nullptr || time == nullptr || (order != 0 && order != 1))
        return kInvalidArgument;
    CmObject* object = cmObjectOf(time);
    if (object == nullptr || !object->isTypeOf("CmTime"))
        return kInvalidArgument;
    auto* given = static_cast<CmTime*>(object);
    // getFileTime fills both times; the one that was not asked for lands here and is dropped.
    CmTime other;
    // Order 0 puts the creation time into the caller's object, order 1 the time of the last
    // change.
    bool read = order == 0 ? owner->getFileTime(native, &other, given) : owner->getFileTime(native, given, &other);
    return read ? kResultOk : kResultFalse;
}

tresult FNFileSystem::Face::showFileDialog(const char*, const FileTypeInfo* types, int32_t, int16_t, IPath*,
                                           int32_t, FUnknown** result)
{
    if (types == nullptr || result == nullptr)
        return kInvalidArgument;
    *result = nullptr;
    return kResultFalse;
}
