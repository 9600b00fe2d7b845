#include "sampler/files/VstNativeFileStream.h"

#include "sampler/files/StreamingFileHandles.h"

#include <errno.h>
#include <stdint.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr off_t kUnadvisedBytes = 16384;
} // namespace

VstNativeFileStream::VstNativeFileStream(VstFileStream* owner, const char* path, int32_t mode) : owner(owner)
{
    const bool reading = (mode & kVstStreamRead) != 0;
    const bool writing = (mode & kVstStreamWrite) != 0;
    if (!path || !path[0] || (!reading && !writing))
        return;
    int flags = O_CLOEXEC;
    if (writing) {
        flags |= (reading ? O_RDWR : O_WRONLY) | O_CREAT;
        if (mode & kVstStreamUnbuffered)
            flags |= O_DSYNC;
    } else {
        flags |= O_RDONLY;
    }
    // O_NONBLOCK: opening a FIFO or a device named by a damaged program
    // must not wait for a peer; only regular files are kept, in blocking mode.
    for (bool retried = false;;) {
        do {
            handle = ::open(path, flags | O_NONBLOCK, 0666);
        } while (handle < 0 && errno == EINTR);
        // Out of descriptors: those streaming keeps idle are given back first.
        if (handle >= 0 || retried || (errno != EMFILE && errno != ENFILE) ||
            StreamingFileHandles::instance().closeIdle() == 0)
            break;
        retried = true;
    }
    if (handle < 0)
        return;
    // Of the status flags F_SETFL can change, only O_NONBLOCK was set. It
    // changes no read of a regular file, so a file only read keeps it: a
    // load of thousands of samples makes one system call less each.
    struct stat info;
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || (writing && ::fcntl(handle, F_SETFL, 0) != 0)) {
        ::close(handle);
        handle = -1;
        return;
    }
    writable = writing;
    openedSize = int64_t(info.st_size);
    if (!writing && (mode & kVstStreamUnbuffered))
        ::posix_fadvise(handle, 0, 0, POSIX_FADV_NOREUSE);
    // A file within the 16 kB the system reads ahead of a first read at
    // its start comes in whole whatever the advice: it is given none.
    if ((mode & kVstStreamSequential) && info.st_size > kUnadvisedBytes)
        ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
}

VstNativeFileStream::~VstNativeFileStream()
{
    closeHandle();
}

void VstNativeFileStream::closeHandle()
{
    if (handle >= 0)
        ::close(handle);
    handle = -1;
}

bool VstNativeFileStream::setSize(int64_t size)
{
    if (handle < 0 || size < 0)
        return false;
    return ::ftruncate(handle, off_t(size)) == 0;
}

int64_t VstNativeFileStream::getSize()
{
    if (handle < 0)
        return 0;
    if (!writable)
        return openedSize;
    struct stat info;
    if (::fstat(handle, &info) != 0)
        return 0;
    return int64_t(info.st_size);
}

int64_t VstNativeFileStream::tell()
{
    return handle < 0 ? -1 : position;
}

void VstNativeFileStream::rewind()
{
    if (handle >= 0)
        position = 0;
}

int64_t VstNativeFileStream::seek(int64_t offset, int32_t mode)
{
    if (handle < 0 || mode < 0 || mode > 2)
        return -1;
    // As lseek: a position before the start fails and leaves the position;
    // one past the end is taken.
    const int64_t base = mode == 0 ? 0 : mode == 1 ? position : getSize();
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    position = base + offset;
    return position;
}

int64_t VstNativeFileStream::write(const void* data, int64_t count)
{
    if (handle < 0 || count < 0 || (count > 0 && !data))
        return -1;
    const auto* bytes = static_cast<const char*>(data);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(handle, bytes + done, size_t(count - done), off_t(position));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done > 0 ? done : -1;
        done += put;
        position += put;
    }
    return done;
}

int64_t VstNativeFileStream::read(void* data, int64_t count)
{
    if (handle < 0 || count < 0 || (count > 0 && !data))
        return -1;
    auto* bytes = static_cast<char*>(data);
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(handle, bytes + done, size_t(count - done), off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += got;
        position += got;
    }
    return done;
}
