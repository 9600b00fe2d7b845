#include "platform/Paths.h"

#include "platform/Guid.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace platform {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool writeAll(int fd, const void* bytes, std::size_t size)
{
    const char* data = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool makeFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    if (isFolder(path))
        return true;
    // Create each missing component from the root down.
    for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string part = path.substr(0, pos);
        if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    return isFolder(path);
}

namespace {

// <user folder>, not made; empty when no home is known.
std::string userFolderName()
{
    std::string folder = environment("QUILLMARK_HOME");
    if (folder.empty()) {
        // XDG: a relative XDG_CONFIG_HOME is invalid and is ignored.
        const std::string config = environment("XDG_CONFIG_HOME");
        if (!config.empty() && config.front() == '/') {
            folder = config + "/Quillmark";
        } else {
            const std::string home = homeFolder();
            if (home.empty())
                return {};
            folder = home + "/.config/Quillmark";
        }
    }
    return withoutTrailingSlashes(folder);
}

} // namespace

std::string userFolder()
{
    const std::string folder = userFolderName();
    // The folder holds the registry and settings: private to the user.
    return !folder.empty() && makeFolders(folder, 0700) ? folder : std::string();
}

std::string settingsFolderName(std::string_view application)
{
    // The name becomes one path component: it may not climb out of the user folder.
    if (application.empty() || application == "." || application == ".."
        || application.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    const std::string base = userFolderName();
    return base.empty() ? std::string() : base + "/" + std::string(application);
}

std::string settingsFolder(std::string_view application)
{
    const std::string folder = settingsFolderName(application);
    return !folder.empty() && !userFolder().empty() && makeFolders(folder, 0700) ? folder : std::string();
}

std::string tempFolder()
{
    std::string folder = environment("TMPDIR");
    if (folder.empty() || !isFolder(folder))
        folder = "/tmp";
    return withoutTrailingSlashes(folder);
}

namespace {

// A writer's temporary file: "." + name + "." + 12 hex digits + ".tmp".
constexpr std::size_t kTemporaryIdLength = 12;
constexpr std::string_view kTemporarySuffix = ".tmp";
// A writer locks its temporary file from its creation to its rename, and the
// lock dies with the writer. The age covers the instants between creating
// and locking, and between closing and renaming.
constexpr time_t kStaleTemporaryAge = 60;

bool isTemporaryOf(std::string_view entry, const std::string& name)
{
    const std::size_t prefix = 1 + name.size() + 1;
    if (entry.size() != prefix + kTemporaryIdLength + kTemporarySuffix.size() || entry[0] != '.'
        || entry.substr(1, name.size()) != name || entry[prefix - 1] != '.'
        || entry.substr(prefix + kTemporaryIdLength) != kTemporarySuffix)
        return false;
    for (char c : entry.substr(prefix, kTemporaryIdLength))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

// Temporary files of earlier writes that were cut short (a kill, a crash)
// would stay for good: a write removes those that nobody holds.
void removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& isTemporary)
{
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporary(entry->d_name))
            continue;
        struct stat seen;
        if (fstatat(dirFd, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)
            || now - seen.st_mtime < kStaleTemporaryAge)
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held;
        // Unlocked means its writer is gone; the name must still be the file that was locked.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0
            && fstatat(dirFd, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == seen.st_dev
            && held.st_ino == seen.st_ino)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

std::string folderOfPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeFileAtomically(const std::string& path, std::string_view data)
{
    if (path.empty() || path.back() == '/')
        return false;
    const std::size_t slash = path.rfind('/');
    const std::string folder = folderOfPath(path);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);

    // A hidden name beside the target, so the rename stays within one file system.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        const Guid id = generateGuid();
        temp = folder + "/." + name + "." + formatHex(id.data1, 8) + formatHex(id.data2, 4) + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // Held until the file is closed: a later write sees that this one is still going on.
    flock(fd, LOCK_EX | LOCK_NB);
    removeStaleTemporaries(folder, [&name](std::string_view entry) { return isTemporaryOf(entry, name); });

    // Keep the permissions of the file being replaced.
    struct stat old;
    bool ok = true;
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, data.data(), data.size());
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        unlink(temp.c_str());
        errno = error;
        return false;
    }
    // Make the rename itself durable; the data is already safe either way.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool fileHolds(const std::string& path, std::string_view data)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uint64_t(info.st_size) == data.size();
    // One read for the whole file (settings files are small); a file that
    // grows meanwhile reads more than its size and differs.
    std::string content;
    if (same) {
        content.resize(data.size() + 1);
        std::size_t got = 0;
        while (got < content.size()) {
            const ssize_t n = read(fd, content.data() + got, content.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        same = got == data.size() && std::string_view(content.data(), got) == data;
    }
    close(fd);
    return same;
}

bool writeFileIfChanged(const std::string& path, std::string_view data)
{
    return fileHolds(path, data) || writeFileAtomically(path, data);
}

} // namespace platform
