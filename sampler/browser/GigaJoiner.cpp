#include "sampler/browser/GigaJoiner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Paths.h"
#include "platform/Trash.h"

namespace {

constexpr const char kFirstEnding[] = "_H1.gi!";
constexpr const char kFirstEndingUpper[] = "_H1.GI!";
constexpr size_t kEndingLength = sizeof(kFirstEnding) - 1;
// The merged file grows under a hidden name (mkostemp's six characters after
// the prefix) and takes its own name only when whole.
constexpr std::string_view kMergePrefix = ".gig-merge-";

bool isMergeFile(std::string_view name)
{
    return name.size() == kMergePrefix.size() + 6 && name.substr(0, kMergePrefix.size()) == kMergePrefix;
}

bool endsWith(const std::string& text, const char* ending, size_t length)
{
    return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// A part is read from a regular file only: a FIFO or a device would block or never end.
int openRegularForReading(const char* path, struct stat& info)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Reads until `size` bytes or the file's end; -1 on a read error.
ssize_t readFully(int fd, uint8_t* into, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

} // namespace

GigaJoiner::GigaJoiner() : buffer(new uint8_t[kBlockSize]) {}

GigaJoiner::~GigaJoiner() { closeAll(); }

void GigaJoiner::init()
{
    closeAll();
    total = 0;
    copied = 0;
    part = 0;
    failed = false;
    kernelCopy = true;
    baseName.clear();
    targetFolder.clear();
    files.clear();
}

std::string GigaJoiner::fileNameOf(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : path ? path : "";
}

int64_t GigaJoiner::openFirstPart(const char* path)
{
    closeAll();
    part = 1;
    copied = 0;
    total = 0;
    failed = false;
    kernelCopy = true;
    files.clear();
    const std::string name = fileNameOf(path);
    if (!endsWith(name, kFirstEnding, kEndingLength) && !endsWith(name, kFirstEndingUpper, kEndingLength))
        return kWrongName;
    baseName = name.substr(0, name.size() - kEndingLength);
    struct stat info {};
    input = openRegularForReading(path, info);
    if (input < 0)
        return kCannotOpen;
    // Only a RIFF file announces a size; anything else would ask for parts
    // up to 4 GB on the strength of four arbitrary bytes.
    uint8_t header[8];
    if (readFully(input, header, sizeof header) != ssize_t(sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        ::lseek(input, 0, SEEK_SET) != 0) {
        closeInput();
        return kNotRiff;
    }
    const uint32_t size = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                          uint32_t(header[7]) << 24;
    total = uint64_t(size) + 8;
    partMode = info.st_mode;
    files.push_back({info.st_dev, info.st_ino});
    return int64_t(total);
}

bool GigaJoiner::setTargetFolder(const char* folder)
{
    targetFolder = folder ? folder : "";
    if (targetFolder.empty() || targetFolder.back() != '/')
        targetFolder += '/';
    return true;
}

std::string GigaJoiner::getOutputName() const { return baseName + ".gig"; }

std::string GigaJoiner::getOutputPath() const { return targetFolder + getOutputName(); }

bool GigaJoiner::ensureOutput()
{
    if (part == 1 && output < 0 && !failed) {
        struct stat existing {};
        if (::lstat(getOutputPath().c_str(), &existing) == 0)
            return false; // never replaced; the rename checks again
        std::string candidate = targetFolder + std::string(kMergePrefix) + "XXXXXX";
        output = ::mkostemp(candidate.data(), O_CLOEXEC);
        if (output >= 0) {
            tempPath = candidate;
            // Locked while this merge lives: a merge that was killed leaves an
            // unlocked file of the instrument's size, which the next one removes.
            ::flock(output, LOCK_EX | LOCK_NB);
            platform::removeStaleTemporaries(targetFolder, isMergeFile);
            // The merged file is readable as its first part was.
            ::fchmod(output, partMode & 0666);
        }
        struct stat info {};
        if (output >= 0 && ::fstat(output, &info) == 0)
            files.push_back({info.st_dev, info.st_ino});
    }
    return output >= 0;
}

bool GigaJoiner::copyBlock()
{
    if (input < 0 || output < 0 || failed || copied >= total)
        return false;
    // The last part may hold more than the header announced: the rest is not copied.
    // The kernel copies larger blocks without passing them through the buffer.
    size_t block = kernelCopy ? kKernelBlock : kBlockSize;
    size_t want = size_t(std::min<uint64_t>(block, total - copied));
    ssize_t got = kernelCopy ? copyInKernel(want) : -1;
    if (got < 0 && !failed) {
        block = kBlockSize;
        want = std::min(want, block);
        got = readFully(input, buffer.get(), want);
        if (got < 0 || !platform::writeAll(output, buffer.get(), size_t(got)))
            failed = true;
    }
    if (failed)
        return false;
    copied += uint64_t(got);
    return size_t(got) == block;
}

ssize_t GigaJoiner::copyInKernel(size_t want)
{
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::copy_file_range(input, nullptr, output, nullptr, want - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (got == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                             errno == EBADF)) {
                kernelCopy = false; // these files need the copy through the buffer
                return -1;
            }
            failed = true;
            return -1;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

int32_t GigaJoiner::nextPart()
{
    closeInput();
    if (failed) {
        discardOutput();
        part = 0;
        return kFailed;
    }
    ++part;
    if (copied < total)
        return part;
    part = 0;
    return finishOutput() ? 0 : kFailed;
}

bool GigaJoiner::openPart(const char* path)
{
    closeInput();
    struct stat info {};
    const int fd = path ? openRegularForReading(path, info) : -1;
    if (fd < 0)
        return false;
    if (isKnownFile({info.st_dev, info.st_ino})) {
        ::close(fd);
        return false;
    }
    input = fd;
    files.push_back({info.st_dev, info.st_ino});
    if (part == 1)
        ensureOutput();
    return output >= 0;
}

void GigaJoiner::closeAll()
{
    closeInput();
    discardOutput();
}

bool GigaJoiner::isKnownFile(const FileId& id) const
{
    return std::any_of(files.begin(), files.end(),
                       [&](const FileId& f) { return f.device == id.device && f.inode == id.inode; });
}

bool GigaJoiner::finishOutput()
{
    if (output < 0) {
        failed = true;
        return false;
    }
    const bool flushed = ::fsync(output) == 0 || errno == EINVAL;
    const bool closed = ::close(output) == 0;
    output = -1;
    if (!flushed || !closed || !platform::renameNoReplace(tempPath, getOutputPath())) {
        failed = true;
        ::unlink(tempPath.c_str());
        tempPath.clear();
        return false;
    }
    tempPath.clear();
    return true;
}

void GigaJoiner::discardOutput()
{
    if (output >= 0) {
        ::close(output);
        output = -1;
    }
    if (!tempPath.empty()) {
        ::unlink(tempPath.c_str());
        tempPath.clear();
    }
}

void GigaJoiner::closeInput()
{
    if (input >= 0) {
        ::close(input);
        input = -1;
    }
}
