/*
 * Asks the desktop's file manager service to show a path and, when that request fails, opens the
 * folder instead. The asynchronous entry checks the path and leaves the work to a detached thread
 * running the blocking one. That one checks again, as the path may have vanished meanwhile, and
 * runs its programs one after the other, deciding by the first one's exit status.
 */
#include "platform/FileManager.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The exit status of the program; -1 when it cannot be started.
int runAndWait(std::vector<std::string> args)
{
    // These pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The programs' chatter is no concern of ours.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait; giving up then would leave the child unreaped and its
    // status unknown.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// Only absolute paths that exist are shown.
bool statShown(const std::string& path, struct stat& st)
{
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string fileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, since a negative char would index before the table: a comma (0x2C) becomes %2C,
    // the byte 0xC3 becomes %C3.
    for (unsigned char c : path) {
        if (isUnreserved(c)) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

bool showInFileManagerNow(const std::string& path)
{
    struct stat st{};
    if (!statShown(path, st))
        return false;
    // --print-reply makes dbus-send wait for the answer, so its status says
    // whether a file manager took the request (one started on demand too).
    const int shown = runAndWait({"dbus-send", "--session", "--print-reply", "--reply-timeout=5000",
                                  "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                  "org.freedesktop.FileManager1.ShowItems", "array:string:" + fileUri(path),
                                  "string:"});
    if (shown == 0)
        return true;
    std::string folder = path;
    if (!S_ISDIR(st.st_mode)) {
        // A slash is always found, as statShown demands a leading one. "/home/a.txt" gives
        // "/home"; for "/a.txt" the slash is at 0 and the cut would be empty, hence "/".
        const size_t slash = folder.find_last_of('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
    runAndWait({"xdg-open", folder});
    return false;
}

bool showInFileManager(const std::string& path)
{
    struct stat st{};
    if (!statShown(path, st))
        return false;
    // The thread keeps its own copy of path, for the caller's string may be gone before it runs.
    std::thread([path] { showInFileManagerNow(path); }).detach();
    return true;
}

} // namespace platform
