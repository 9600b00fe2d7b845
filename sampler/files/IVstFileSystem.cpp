#include "sampler/files/IVstFileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "framework/persistence/UProgressHook.h"
#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstNativeFileStream.h"

namespace {

IVstFileSystem vstNativeFileSystem;
std::atomic<IVstFileSystem*> installed{nullptr};

// A path the native operations can take: a non-empty text that is not a URL.
const char* nativeText(const VstPath& path)
{
    const char* text = path.getTextPointer();
    if (!text || !text[0] || std::strstr(text, "://"))
        return nullptr;
    return text;
}

// The folder is the root of a mounted file system (its parent lies on another device, or it is "/").
bool isVolumeRoot(const std::string& folder)
{
    struct stat self, parent;
    if (::stat(folder.c_str(), &self) != 0)
        return false;
    if (::stat((folder + "/..").c_str(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool containsNameIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        if (platform::equalsNoCase(entry->d_name, name)) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

int openRetrying(const char* text, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(text, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A source named by a program may be a FIFO or a device: the open must not
// wait for a peer, so it is made without blocking and only a regular file is
// kept, switched back to blocking reads.
int openRegularForReading(const char* text)
{
    const int fd = openRetrying(text, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info;
    const int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool copyDescriptor(int from, int to)
{
    char block[IVstFileSystem::kCopyBlock];
    for (;;) {
        ssize_t got = ::read(from, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        ssize_t done = 0;
        while (done < got) {
            ssize_t put = ::write(to, block + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            done += put;
        }
    }
}

} // namespace

IVstFileSystem* getVstFileSystem()
{
    IVstFileSystem* current = installed.load(std::memory_order_acquire);
    return current ? current : &vstNativeFileSystem;
}

void setVstFileSystem(IVstFileSystem* fileSystem)
{
    installed.store(fileSystem, std::memory_order_release);
}

bool IVstFileSystem::exists(const VstPath& path)
{
    const char* text = nativeText(path);
    if (!text)
        return false;
    struct stat info;
    if (::stat(text, &info) == 0)
        return true;
    // Names in a volume's root folder were looked up without regard to case
    // where the files were made; give them the same chance here.
    std::string full(text);
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
    const std::string name = full.substr(slash + 1);
    if (name.empty() || !isVolumeRoot(folder))
        return false;
    return containsNameIgnoringCase(folder, name);
}

bool IVstFileSystem::createFolder(const VstPath& path)
{
    if (exists(path))
        return true;
    const char* text = nativeText(path);
    if (!text)
        return false;
    return ::mkdir(text, 0777) == 0;
}

void IVstFileSystem::getPathText(char* buffer, const VstPath& path)
{
    path.copyText(buffer);
}

bool IVstFileSystem::copyFile(const VstPath& source, const VstPath& target, int32_t flags, UProgressHook* progress)
{
    if (!progress) {
        const char* from = nativeText(source);
        const char* to = nativeText(target);
        if (!from || !to)
            return false;
        const int input = openRegularForReading(from);
        if (input < 0)
            return false;
        struct stat info;
        if (::fstat(input, &info) != 0) {
            ::close(input);
            return false;
        }
        // O_EXCL: an existing target stays untouched.
        const int output = openRetrying(to, O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 0777);
        if (output < 0) {
            ::close(input);
            return false;
        }
        bool copied = copyDescriptor(input, output);
        ::close(input);
        copied = ::close(output) == 0 && copied;
        if (!copied)
            ::unlink(to);
        return copied;
    }

    VstFileStream in(&source);
    VstFileStream out(&target);
    if (!in.open(kVstStreamRead) || !out.open(kVstStreamWrite))
        return false;
    char block[kCopyBlock];
    uint32_t total = 0;
    for (;;) {
        const int64_t got = in.read(block, kCopyBlock);
        if (got <= 0)
            break;
        const int64_t put = out.write(block, got);
        total += uint32_t(put > 0 ? put : 0);
        progress->setProgress(int32_t(total));
        if (put < got || progress->isCanceled())
            return false;
    }
    // Opening for writing keeps an existing file's bytes: a longer old target
    // would otherwise keep its tail behind the copy.
    return out.setSize(out.tell());
}

int64_t IVstFileSystem::getModificationTime(const VstPath& path)
{
    const char* text = nativeText(path);
    struct stat info;
    if (!text || ::stat(text, &info) != 0)
        return 0;
    return int64_t(info.st_mtim.tv_sec) + kEpochOffset1601;
}

IVstFileStream* IVstFileSystem::openStream(VstFileStream& stream, int32_t mode)
{
    const char* text = nativeText(stream.getPath());
    if (!text)
        return nullptr;
    auto* native = new (std::nothrow) VstNativeFileStream(&stream, text, mode);
    if (native && !native->isValid()) {
        delete native;
        native = nullptr;
    }
    return native;
}
