#pragma once
// A machine that holds only the folders a test names, as the calling thread
// sees it while a SmallMachine lives: a walk over the browser's whole tree
// (its "Expand") then covers the test's files, not every file of the
// machine it runs on. The thread gets a mount namespace and a root of its
// own (a tmpfs holding the kept folders at their own paths); threads it
// starts meanwhile see the same, the others the whole machine.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class SmallMachine
{
public:
    explicit SmallMachine(const std::vector<std::filesystem::path>& kept)
    {
        char pattern[] = "/tmp/small-machine-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        top = pattern;
        oldNamespace = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        oldRoot = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        oldFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (oldNamespace < 0 || oldRoot < 0 || oldFolder < 0 || ::unshare(CLONE_NEWNS) != 0)
            return;
        unshared = true;
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", top.c_str(), "tmpfs", 0, "mode=0755") != 0)
            return;
        for (const std::filesystem::path& folder : kept) {
            const std::filesystem::path inside = std::filesystem::path(top) / folder.relative_path();
            std::error_code error;
            std::filesystem::create_directories(inside, error);
            if (error || ::mount(folder.c_str(), inside.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                return;
        }
        entered = ::chroot(top.c_str()) == 0 && ::chdir("/") == 0;
    }
    ~SmallMachine()
    {
        if (unshared) {
            // Back to the whole machine: its root, its namespace, the folder the thread was in.
            if (oldRoot >= 0 && ::fchdir(oldRoot) == 0)
                (void)!::chroot(".");
            (void)!::setns(oldNamespace, CLONE_NEWNS);
            (void)!::fchdir(oldFolder);
        }
        for (const int fd : {oldNamespace, oldRoot, oldFolder})
            if (fd >= 0)
                ::close(fd);
        if (!top.empty())
            ::rmdir(top.c_str());
    }
    SmallMachine(const SmallMachine&) = delete;
    SmallMachine& operator=(const SmallMachine&) = delete;

    // The thread sees only the kept folders.
    bool ok() const { return entered; }

private:
    std::string top;
    int oldNamespace = -1, oldRoot = -1, oldFolder = -1;
    bool unshared = false, entered = false;
};

} // namespace testsupport
