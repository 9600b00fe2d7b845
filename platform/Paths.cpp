#include "platform/Paths.h"

#include "platform/Guid.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool writeAll(int fd, const char* data, std::size_t size)
{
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

} // namespace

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

std::string userFolder()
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
    folder = withoutTrailingSlashes(folder);
    // The folder holds the registry and settings: private to the user.
    return makeFolders(folder, 0700) ? folder : std::string();
}

std::string settingsFolder(std::string_view application)
{
    // The name becomes one path component: it may not climb out of the user folder.
    if (application.empty() || application == "." || application == ".."
        || application.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
        return {};
    const std::string base = userFolder();
    if (base.empty())
        return {};
    const std::string folder = base + "/" + std::string(application);
    return makeFolders(folder, 0700) ? folder : std::string();
}

std::string tempFolder()
{
    std::string folder = environment("TMPDIR");
    if (folder.empty() || !isFolder(folder))
        folder = "/tmp";
    return withoutTrailingSlashes(folder);
}

bool writeFileAtomically(const std::string& path, std::string_view data)
{
    if (path.empty() || path.back() == '/')
        return false;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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

} // namespace platform
