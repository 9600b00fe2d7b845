/*
 * Moves items into the trash of their own volume and offers the no-replace rename and copy that
 * avoid overwriting files. moveToTrash compares device numbers to choose the home trash or a trash
 * at the volume's top folder, then moveIntoTrash writes the record and renames the item beside it.
 * renameNoReplace is the last step of both trashing and copying, so a name clash shows up there as
 * EEXIST. Failures travel through errno, which is why it is saved around clean-up calls.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace platform {

namespace {

bool makeFolderChain(const std::string& path)
{
    // Each prefix that ends before a slash is created in turn: "/a/b" makes "/a", then "/a/b".
    // Starting at 1 skips the root, and a folder that is already there counts as success.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Bytes outside the unreserved set escaped, as the record stores paths.
std::string escapePath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so the shift below gives a valid index
    // into hex. A space becomes "%20", and a two-byte UTF-8 letter becomes two escapes.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".". Callers strip trailing slashes first
// where they matter, since "/a/b/" would give "/a/b".
std::string parentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The device of the nearest folder on the path that exists.
bool deviceOfNearest(std::string path, dev_t& device)
{
    // Climbing lets a trash folder that has not been created yet be judged by the folder it would
    // be created in. The guard ends the loop for relative paths, whose parent stays "." for ever.
    for (int guard = 0; guard < 4096 && !path.empty(); ++guard) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            device = info.st_dev;
            return true;
        }
        if (path == "/")
            return false;
        path = parentOf(path);
    }
    return false;
}

// The highest folder above the item that is still on its device.
std::string topFolderOf(const std::string& folder, dev_t device)
{
    // With a volume mounted at "/media/usb", the folder "/media/usb/a/b" climbs to "/media/usb"
    // and stops, because "/media" is on another device.
    std::string top = folder;
    while (top != "/") {
        std::string up = parentOf(top);
        struct stat info {};
        if (::stat(up.c_str(), &info) != 0 || info.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// A trash folder of a volume that is a real folder of this user (no link).
bool isOwnFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// Tries the user's folder inside the shared trash first, then a private one at the volume's top.
// EEXIST from mkdir may also mean a file, a link or another user's folder, so isOwnFolder decides.
// Empty when neither can be used.
std::string volumeTrashFolder(const std::string& top)
{
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(::getuid());
    // The administrator's shared trash: a sticky folder, not a link.
    struct stat shared {};
    const std::string sharedPath = base + "/.Trash";
    if (::lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        const std::string own = sharedPath + "/" + uid;
        if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && isOwnFolder(own))
            return own;
    }
    const std::string own = base + "/.Trash-" + uid;
    if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && isOwnFolder(own))
        return own;
    return {};
}

bool moveIntoTrash(const std::string& full, const std::string& trash, const std::string& recordedPath)
{
    const std::string files = trash + "/files";
    const std::string infos = trash + "/info";
    if (!makeFolderChain(files) || !makeFolderChain(infos))
        return false;
    const std::string base = full.substr(full.find_last_of('/') + 1);
    char date[32];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + escapePath(recordedPath) + "\nDeletionDate=" + date + "\n";

    // The record is made first and exclusively: it reserves the name in the trash.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        // The first try keeps the item's own name; later ones add a number, as in "notes.txt",
        // "notes.txt 2", "notes.txt 3". Record and item share the name, which is how they are
        // paired.
        const std::string name = attempt == 1 ? base : base + " " + std::to_string(attempt);
        const std::string infoPath = infos + "/" + name + ".trashinfo";
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A short write counts as a failure, so an incomplete record is removed and the item stays
        // where it was.
        bool written = ::write(fd, record.data(), record.size()) == ssize_t(record.size());
        written = ::close(fd) == 0 && written;
        if (written && renameNoReplace(full, files + "/" + name))
            return true;
        // Taken before unlink, which may change errno. An incomplete record is reported as EIO,
        // since a short write sets no errno.
        const int saved = written ? errno : EIO;
        ::unlink(infoPath.c_str());
        if (written && saved == EEXIST)
            continue; // a stray file of that name without a record
        errno = saved;
        return false;
    }
    return false;
}

} // namespace

std::string homeTrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is ignored and HOME is tried instead.
    if (data != nullptr && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/.local/share/Trash";
}

bool moveToTrash(const std::string& path, std::string* trashUsed)
{
    struct stat item {};
    // lstat looks at the link itself, so a link whose target is gone can still be trashed.
    if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &item) != 0)
        return false;
    std::string full = path;
    // Without this, "/a/b/" would yield "/a/b" as its own parent and an empty name in the trash.
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    if (full == "/")
        return false;
    // A link's own device is the folder's that holds it.
    const std::string folder = parentOf(full);
    struct stat holder {};
    if (::stat(folder.c_str(), &holder) != 0)
        return false;

    const std::string home = homeTrashFolder();
    dev_t homeDevice = 0;
    std::string trash;
    std::string recorded = full;
    // The home trash may not exist yet, so its device is that of its nearest existing ancestor.
    if (!home.empty() && deviceOfNearest(home, homeDevice) && homeDevice == holder.st_dev) {
        trash = home;
    } else {
        // For the item "/media/usb/a/b.txt" with top folder "/media/usb", the recorded path
        // becomes "a/b.txt", which stays valid when the volume is mounted elsewhere.
        const std::string top = topFolderOf(folder, holder.st_dev);
        trash = volumeTrashFolder(top);
        // A volume's trash records paths relative to the volume's top folder.
        if (top != "/")
            recorded = full.substr(top.size() + 1);
    }
    // The trash must itself lie on the item's volume: nothing is copied.
    dev_t trashDevice = 0;
    // Checked again after creation because the trash may be reached through a link to another
    // device. Whatever fails in this condition is reported as EXDEV.
    if (trash.empty() || !makeFolderChain(trash) || !deviceOfNearest(trash, trashDevice) ||
        trashDevice != holder.st_dev) {
        errno = EXDEV;
        return false;
    }
    if (!moveIntoTrash(full, trash, recorded))
        return false;
    if (trashUsed)
        *trashUsed = trash;
    return true;
}

bool renameNoReplace(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty()) {
        errno = ENOENT;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST among them, are final. These two can mean that the file system or
    // kernel lacks the flag, so the slower ways below are tried.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a hard link never replaces, then the old name goes.
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0)
            return false;
        ::unlink(from.c_str());
        return true;
    }
    // Folders cannot be hard linked, so the target is looked up first and then a plain rename is
    // used.
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool copyFileNoReplace(const std::string& from, const std::string& to)
{
    struct stat target {};
    // Only an early way out that spares a useless copy; the rename at the end is what refuses a
    // target that appeared meanwhile.
    if (::lstat(to.c_str(), &target) == 0) {
        errno = EEXIST;
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a pipe without a writer. The flag is cleared again
    // once fstat has shown a regular file.
    int input = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (input < 0)
        return false;
    struct stat info {};
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(input);
        errno = EINVAL;
        return false;
    }
    ::fcntl(input, F_SETFL, 0);
    const std::string folder = parentOf(to);
    // Placed in the target's folder so that the final rename stays within one file system.
    std::string temporary = folder + "/.copy-XXXXXX";
    int output = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (output < 0) {
        ::close(input);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t n = ::read(input, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than offered, so the rest is offered again from where it
        // stopped.
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(output, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok)
            break;
    }
    int saved = errno;
    // The mode drops the set-user, set-group and sticky bits. The times are set after the last
    // write, which would change them, and fsync puts the data on disk before the target's name can
    // appear.
    if (ok) {
        ::fchmod(output, info.st_mode & 0777);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(output, times);
        ok = ::fsync(output) == 0;
        saved = errno;
    }
    ::close(input);
    // close stands first in the condition so that it runs even after an earlier failure, whose
    // errno is then kept. It can itself report a late write error.
    if (::close(output) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && !renameNoReplace(temporary, to)) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        errno = saved;
    }
    return ok;
}

} // namespace platform
