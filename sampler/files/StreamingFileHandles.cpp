/*
 * Reads byte ranges of files by id and path through a pool of open descriptors. A read or an
 * advice call takes a handle with acquire, which reuses or opens one and counts a user, does its
 * I/O outside the lock and gives the handle back with release. The list runs from most to least
 * recently used and byId points into it; trim closes from the far end but passes over handles with
 * users. A forgotten id leaves byId, so its open handle closes with the last user.
 */
#include "sampler/files/StreamingFileHandles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// Leaves most of a low descriptor limit to the rest of the process.
int32_t keptForLimit(int32_t wanted)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // An eighth of the soft limit, but at least 1: a limit of 256 allows 32 of 64 wanted, a limit
    // of 1024 all 64.
    return std::max<int32_t>(1, std::min<int64_t>(wanted, static_cast<int64_t>(limit.rlim_cur / 8)));
}

bool isShortage(int error)
{
    return error == EMFILE || error == ENFILE;
}

} // namespace

StreamingFileHandles& StreamingFileHandles::instance()
{
    // Outlives static destruction: executers may still read while it runs.
    static StreamingFileHandles* handles = new StreamingFileHandles;
    return *handles;
}

int StreamingFileHandles::openFile(const std::string& path)
{
    int descriptor;
    do {
        // Without O_NONBLOCK, opening a FIFO that has no writer would block here; the flag is
        // taken off below once the file proves regular.
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    // A path that became a FIFO or a device meanwhile is not read.
    struct stat info;
    const int status = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        // Set after close, which may change errno, so that acquire does not take this refusal for
        // a shortage of descriptors.
        errno = EINVAL;
        return -1;
    }
    // The jobs read the pages the voices need, not further along the file.
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM);
    return descriptor;
}

StreamingFileHandles::Handle* StreamingFileHandles::acquire(int32_t fileId, const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock);
    auto found = byId.find(fileId);
    if (found != byId.end()) {
        // Moves the node without copying it, so the iterator in byId and the pointers already
        // given out stay valid.
        handles.splice(handles.begin(), handles, found->second);
        ++found->second->users;
        return &*found->second;
    }
    // Makes room for the one about to be opened. The lock stays held through the open, so two
    // threads asking for a new id do not both add it to byId.
    trim(std::max(0, keptUnderLimit() - 1));
    int descriptor = openFile(path);
    if (descriptor < 0 && isShortage(errno)) {
        // Out of descriptors: the idle ones of other files go first.
        limitedKept = -1;
        trim(0);
        descriptor = openFile(path);
        if (descriptor < 0 && isShortage(errno)) {
            // Counts an open that still found no descriptor after the idle ones were closed; only
            // the first one prints.
            if (shortages++ == 0)
                std::fprintf(stderr, "Tessel: no file descriptor left to stream \"%s\" (%d open for streaming)\n",
                             path.c_str(), static_cast<int>(handles.size()));
        }
    }
    if (descriptor < 0)
        return nullptr;
    // A job queued before its file was released: the descriptor is not kept
    // for an id nobody streams again.
    const bool forgotten = forgottenIds.count(fileId) != 0;
    handles.push_front(Handle{fileId, descriptor, 1, forgotten});
    if (!forgotten)
        byId[fileId] = handles.begin();
    return &handles.front();
}

void StreamingFileHandles::release(Handle* handle)
{
    std::lock_guard<std::mutex> guard(lock);
    if (--handle->users > 0)
        return;
    if (!handle->forgotten) {
        // Opens beside a handle in use go over the limit; the last reader
        // out brings the idle ones back down to it.
        trim(keptUnderLimit());
        return;
    }
    for (auto it = handles.begin(); it != handles.end(); ++it) {
        if (&*it == handle) {
            ::close(it->descriptor);
            handles.erase(it);
            break;
        }
    }
}

int32_t StreamingFileHandles::keptUnderLimit()
{
    if (limitedKept < 0)
        limitedKept = keptForLimit(kept);
    return limitedKept;
}

void StreamingFileHandles::trim(int32_t keep)
{
    int32_t open = static_cast<int32_t>(handles.size());
    // Handles in use count towards the total but stay open: with 5 open, 2 of them in use, and a
    // keep of 2, the 3 idle ones are closed.
    for (auto it = handles.end(); it != handles.begin() && open > keep;) {
        --it;
        if (it->users > 0)
            continue;
        ::close(it->descriptor);
        if (!it->forgotten)
            byId.erase(it->fileId);
        it = handles.erase(it);
        --open;
    }
}

int64_t StreamingFileHandles::read(int32_t fileId, const std::string& path, void* buffer, int64_t bytes, int64_t offset)
{
    if (!buffer || bytes < 0 || offset < 0)
        return -1;
    Handle* handle = acquire(fileId, path);
    if (!handle)
        return -1;
    int64_t done = 0;
    auto* target = static_cast<char*>(buffer);
    while (done < bytes) {
        // pread takes the offset itself and leaves the descriptor's position alone, so threads can
        // share one handle. The loop goes on after a short read and stops at the end of the file:
        // 100 bytes asked for at offset 950 of a 1000-byte file return 50.
        const ssize_t got = ::pread(handle->descriptor, target + done, static_cast<size_t>(bytes - done),
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            done = -1;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    release(handle);
    return done;
}

void StreamingFileHandles::adviseWillNeed(int32_t fileId, const std::string& path, int64_t offset, int64_t bytes)
{
    // To posix_fadvise a length of 0 means up to the end of the file, so it is turned away here.
    if (bytes <= 0 || offset < 0)
        return;
    if (Handle* handle = acquire(fileId, path)) {
        ::posix_fadvise(handle->descriptor, offset, bytes, POSIX_FADV_WILLNEED);
        release(handle);
    }
}

void StreamingFileHandles::adopt(int32_t fileId, int descriptor, bool random)
{
    if (descriptor < 0)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // From here the descriptor belongs to this class: a second one for the same id is closed, not
    // handed back.
    if (byId.count(fileId) != 0) {
        ::close(descriptor);
        return;
    }
    trim(std::max(0, keptUnderLimit() - 1));
    if (random)
        ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_RANDOM);
    handles.push_front(Handle{fileId, descriptor, 0, false});
    byId[fileId] = handles.begin();
}

void StreamingFileHandles::forget(int32_t fileId)
{
    std::lock_guard<std::mutex> guard(lock);
    // Only a new id joins the queue, so set and queue hold the same ids, and dropping the oldest
    // from both bounds them at kForgottenKept.
    if (forgottenIds.insert(fileId).second) {
        forgottenOrder.push_back(fileId);
        if (forgottenOrder.size() > kForgottenKept) {
            forgottenIds.erase(forgottenOrder.front());
            forgottenOrder.pop_front();
        }
    }
    auto found = byId.find(fileId);
    if (found == byId.end())
        return;
    Handles::iterator handle = found->second;
    byId.erase(found);
    if (handle->users > 0) {
        handle->forgotten = true; // its last reader closes it
        return;
    }
    ::close(handle->descriptor);
    handles.erase(handle);
}

int32_t StreamingFileHandles::closeIdle()
{
    std::lock_guard<std::mutex> guard(lock);
    const int32_t before = static_cast<int32_t>(handles.size());
    // Called when the process ran short: its limit may have changed.
    limitedKept = -1;
    trim(0);
    return before - static_cast<int32_t>(handles.size());
}

int32_t StreamingFileHandles::getOpenCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<int32_t>(handles.size());
}

int32_t StreamingFileHandles::getShortageCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return shortages;
}

void StreamingFileHandles::setKeptLimit(int32_t count)
{
    std::lock_guard<std::mutex> guard(lock);
    kept = std::max(1, count);
    // Makes the next open work the limit out again from the new count.
    limitedKept = -1;
    trim(kept);
}
