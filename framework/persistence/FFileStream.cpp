/*
 * Reads, writes, seeks and measures an open descriptor through plain system calls. The descriptor
 * arrives through setHandle or by duplication in the copy constructor, and closeHandle or the
 * destructor gives it up. Failures meet in recordLastError, which keeps the first errno until
 * clearError, so a caller can run several operations and ask once at the end. An optional monitor,
 * not owned here, is moved along by read, write, seek and rewind, and can cancel the first two.
 */
#include "framework/persistence/FFileStream.h"
#include "framework/core/CmClassRecord.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/UProgressHook.h"

CM_REGISTER_CLASS(FFileStream);

namespace {

// The system moves at most 32 bits' worth per call; Linux itself stops a
// little below 2 GiB, so larger requests are served in several calls.
constexpr int64_t kMaxTransfer = 0xFFFFFFFFLL;
constexpr size_t kMaxSystemCall = 0x7FFFF000;

} // namespace

FFileStream::FFileStream(int32_t flags) : flags(flags) {}

// The duplicate descriptor shares its file offset with the original, so a read or seek on one copy
// also moves the other. The recorded error is copied too, so a failing duplication is noted only
// when the original had no error.
FFileStream::FFileStream(const FFileStream& other)
    : FStream(other), flags(other.flags), error(other.error), sectorSize(other.sectorSize), monitor(other.monitor)
{
    setPath(other.path);
    if (other.handle != kNoHandle) {
        handle = fcntl(other.handle, F_DUPFD_CLOEXEC, 0);
        if (handle < 0) {
            handle = kNoHandle;
            recordLastError();
        }
    }
}

FFileStream::~FFileStream()
{
    if (path != nullptr)
        path->removeReference();
    closeHandle();
}

// The new path is referenced before the old one is released, so that passing the path already held
// cannot destroy it in between.
void FFileStream::setPath(FNPath* newPath)
{
    if (newPath != nullptr)
        newPath->addReference();
    if (path != nullptr)
        path->removeReference();
    path = newPath;
}

bool FFileStream::closeHandle()
{
    if (handle == kNoHandle)
        return false;
    // The descriptor is gone after close even when it reports an error.
    int result = ::close(handle);
    handle = kNoHandle;
    if (result != 0) {
        recordLastError();
        return false;
    }
    return true;
}

void FFileStream::recordLastError()
{
    setError(errno);
}

// Answers the code passed in, not the one recorded, which may be an earlier one.
int32_t FFileStream::setError(int32_t code)
{
    if (code != 0 && error == 0)
        error = code;
    return code;
}

int32_t FFileStream::getError(bool raw) const
{
    return raw ? error : mapSystemError(error);
}

void FFileStream::formatError(FString& out) const
{
    formatSystemError(error, out);
}

// Answers -1 only when the monitor is cancelled. A system error ends the loop and the bytes read
// so far are returned, so a short count can mean the end of the file or an error; getError tells
// them apart.
int64_t FFileStream::read(void* buffer, int64_t count)
{
    if (monitor != nullptr) {
        if (monitor->isCanceled())
            return -1;
        // The sum is made in unsigned arithmetic because a signed overflow would be undefined;
        // past the 32-bit range the progress wraps.
        monitor->setProgress(int32_t(uint32_t(monitor->getProgress()) + uint32_t(count)));
    }
    if (count <= 0 || buffer == nullptr)
        return 0;
    // The cap can shorten a request: 5 GiB becomes 4294967295 bytes, moved as 2147479552,
    // 2147479552 and 8191 when each call is served in full.
    if (count > kMaxTransfer)
        count = kMaxTransfer;
    int64_t done = 0;
    char* bytes = static_cast<char*>(buffer);
    while (done < count) {
        size_t chunk = size_t(count - done) < kMaxSystemCall ? size_t(count - done) : kMaxSystemCall;
        ssize_t n = ::read(handle, bytes + done, chunk);
        if (n < 0) {
            // A signal arrived before any byte was moved; the same chunk is simply asked for
            // again.
            if (errno == EINTR)
                continue;
            recordLastError();
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Mirrors read: -1 for a cancelled monitor, otherwise the bytes written, which are fewer than
// requested after an error or when the cap applies.
int64_t FFileStream::write(const void* buffer, int64_t count)
{
    if (monitor != nullptr) {
        if (monitor->isCanceled())
            return -1;
        monitor->setProgress(int32_t(uint32_t(monitor->getProgress()) + uint32_t(count)));
    }
    if (count <= 0 || buffer == nullptr)
        return 0;
    if (count > kMaxTransfer)
        count = kMaxTransfer;
    int64_t done = 0;
    const char* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        size_t chunk = size_t(count - done) < kMaxSystemCall ? size_t(count - done) : kMaxSystemCall;
        ssize_t n = ::write(handle, bytes + done, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            recordLastError();
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// The monitor follows before the system call and keeps its new value even if the call fails. A
// seek from the end leaves it alone, since the resulting position is not known yet.
int64_t FFileStream::seek(int64_t offset, int32_t mode)
{
    if (monitor != nullptr) {
        if (mode == kSeekSet)
            monitor->setProgress(int32_t(offset));
        else if (mode == kSeekCurrent)
            monitor->setProgress(int32_t(uint32_t(monitor->getProgress()) + uint32_t(offset)));
    }
    // An unknown mode becomes -1 and is refused as EINVAL without touching the descriptor.
    int whence = mode == kSeekSet ? SEEK_SET : mode == kSeekCurrent ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : -1;
    if (whence < 0) {
        setError(EINVAL);
        return -1;
    }
    off_t result = ::lseek(handle, off_t(offset), whence);
    if (result < 0) {
        recordLastError();
        return -1;
    }
    return int64_t(result);
}

int64_t FFileStream::tell()
{
    off_t result = ::lseek(handle, 0, SEEK_CUR);
    if (result < 0) {
        recordLastError();
        return -1;
    }
    return int64_t(result);
}

void FFileStream::rewind()
{
    if (monitor != nullptr)
        monitor->setProgress(0);
    if (::lseek(handle, 0, SEEK_SET) < 0)
        recordLastError();
}

// fsync waits until the system has passed the data to the device, so frequent calls are costly.
void FFileStream::flush()
{
    if (::fsync(handle) != 0)
        recordLastError();
}

int64_t FFileStream::getSize()
{
    // Unbuffered streams open for writing are measured by seeking to the end and back. A failed
    // return is recorded, but the measured size is still answered.
    if ((flags & kOpenUnbuffered) != 0 && (flags & kOpenWrite) != 0) {
        off_t previous = ::lseek(handle, 0, SEEK_CUR);
        if (previous < 0) {
            recordLastError();
            return -1;
        }
        off_t end = ::lseek(handle, 0, SEEK_END);
        if (end < 0)
            recordLastError();
        if (::lseek(handle, previous, SEEK_SET) < 0)
            recordLastError();
        return end < 0 ? -1 : int64_t(end);
    }
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        recordLastError();
        return -1;
    }
    return int64_t(info.st_size);
}

bool FFileStream::setSize(int64_t size)
{
    // A failure shows only in the recorded error, because the result is the same either way.
    if (::ftruncate(handle, off_t(size)) != 0)
        recordLastError();
    return true;
}

bool FFileStream::isEof()
{
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        recordLastError();
        return false;
    }
    int64_t position = tell();
    // A position beyond the end counts as the end too; a failed tell gives -1 and so answers
    // false.
    return position >= int64_t(info.st_size);
}
