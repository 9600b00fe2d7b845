#pragma once
// A folder that cannot be written to while a body runs, for tests of what a
// failed write does. Root writes whatever a folder's mode says, so there the
// body runs on a thread of its own that sees the folder mounted read-only.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

namespace testsupport {

// Runs `body` while `folder` cannot be written to and answers the error a
// write there gives, 0 when the folder cannot be made read-only.
inline int readOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        body();
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        return EACCES;
    }
    int error = 0;
    std::thread thread([&] {
        const char* text = folder.c_str();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(text, text, nullptr, MS_BIND, nullptr) != 0)
            return;
        if (::mount(nullptr, text, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            error = EROFS;
            body();
        }
        ::umount2(text, MNT_DETACH);
    });
    thread.join();
    return error;
}

} // namespace testsupport
