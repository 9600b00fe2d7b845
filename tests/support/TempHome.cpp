#include "tests/support/TempHome.h"
#include "tests/support/ScratchRoot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {

namespace {

// Scratch roots start so, and hold this lock file while their process lives.
constexpr const char* kRootPrefix = "tessel-test-";
constexpr const char* kOwnerFile = ".owner";
// The root, for the test binaries a test starts.
constexpr const char* kRootVariable = "TESSEL_TEST_SCRATCH_ROOT";

std::string baseFolder()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

std::string makeTempDir(std::string pattern)
{
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp " + pattern + " failed: " + std::strerror(errno));
    return pattern;
}

std::string makeTempDir()
{
    return makeTempDir(baseFolder() + "/" + kRootPrefix + "XXXXXX");
}

// The root of this process; the lock's descriptor stays open while it lives.
std::string root;
pid_t rootOwner = 0;
int rootLock = -1;

// Removes the roots in `base` whose lock nobody holds: their processes have ended.
void sweepStaleRoots(const std::string& base)
{
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strncmp(entry->d_name, kRootPrefix, std::strlen(kRootPrefix)) == 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const std::string folder = base + "/" + name;
        const int fd = ::open((folder + "/" + kOwnerFile).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // not a root, or one still being made
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeFolder(folder);
        ::close(fd);
    }
}

void removeAtExit()
{
    removeScratchRoot();
}

} // namespace

void removeFolder(const std::string& path)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode)) {
        ::unlink(path.c_str());
        return;
    }
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(path.c_str(), info.st_mode | S_IRWXU);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : names)
        removeFolder(path + "/" + name);
    ::rmdir(path.c_str());
}

void makeScratchRoot()
{
    if (rootOwner == ::getpid())
        return;
    // A test binary that a test (a death test's child) or the test launcher
    // started takes their root: both sides name their files there, and the
    // one that made it removes it.
    const std::string base = baseFolder();
    if (const char* made = std::getenv(kRootVariable); made && base == made) {
        // GoogleTest's own temporary files (captured output) go there too.
        setenv("TEST_TMPDIR", (base + "/").c_str(), 1);
        return;
    }
    sweepStaleRoots(base);
    root = makeTempDir();
    // Tests run children as another user in folders of their own below it.
    ::chmod(root.c_str(), 0711);
    // Locked before it gets its name: a sweep never finds the file unlocked.
    const std::string making = root + "/" + kOwnerFile + ".new";
    rootLock = ::open(making.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (rootLock < 0 || ::flock(rootLock, LOCK_EX) != 0 ||
        ::rename(making.c_str(), (root + "/" + kOwnerFile).c_str()) != 0) {
        std::fprintf(stderr, "the scratch folder %s could not be locked: %s\n", root.c_str(), std::strerror(errno));
        std::abort();
    }
    rootOwner = ::getpid();
    setenv("TMPDIR", root.c_str(), 1);
    setenv(kRootVariable, root.c_str(), 1);
    // GoogleTest's own temporary files (captured output) go there too.
    setenv("TEST_TMPDIR", (root + "/").c_str(), 1);
    std::atexit(removeAtExit);
}

void removeScratchRoot()
{
    if (rootOwner == 0 || rootOwner != ::getpid())
        return;
    removeFolder(root);
    ::close(rootLock);
    rootLock = -1;
    rootOwner = 0;
}

TempHome::TempHome() : dir(makeTempDir())
{
    if (const char* old = std::getenv("QUILLMARK_HOME")) {
        previous = old;
        hadPrevious = true;
    }
    setenv("QUILLMARK_HOME", dir.c_str(), 1);
}

TempHome::~TempHome()
{
    if (hadPrevious)
        setenv("QUILLMARK_HOME", previous.c_str(), 1);
    else
        unsetenv("QUILLMARK_HOME");
    removeFolder(dir);
}

TempDir::TempDir() : dir(makeTempDir()) {}

TempDir::TempDir(std::string pattern) : dir(makeTempDir(std::move(pattern))) {}

TempDir::~TempDir()
{
    removeFolder(dir);
}

} // namespace testsupport
