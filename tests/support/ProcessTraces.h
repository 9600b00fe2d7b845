#pragma once
// What of a process a loaded module may leave behind: its threads, its
// descriptors and the lines of its mappings that name the module.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessTraces
{
    std::set<std::string> threads;
    std::set<std::string> descriptors;
    std::vector<std::string> mappings;
};

inline ProcessTraces tracesOf(const std::string& module)
{
    namespace fs = std::filesystem;
    ProcessTraces traces;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        traces.threads.insert(task.path().filename().string() + " " + name);
    }
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fd.path(), unreadable).string();
        // The listing's own descriptor.
        if (target.rfind("/proc/", 0) != 0)
            traces.descriptors.insert(fd.path().filename().string() + " " + target);
    }
    std::ifstream maps("/proc/self/maps");
    const std::string name = fs::path(module).filename().string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            traces.mappings.push_back(line);
    return traces;
}

inline std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += "\n  " + item;
    return text;
}

inline std::vector<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::vector<std::string> more;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(more));
    return more;
}

// What the module added to the process since `before` once its teardown has
// run: threads end and descriptors close as the teardown runs, and a
// leftover stays for good. A leftover is printed.
inline bool nothingLeftSince(const ProcessTraces& before, const std::string& module, const char* when)
{
    ProcessTraces after;
    const auto clean = [&] {
        return added(before.threads, after.threads).empty() && added(before.descriptors, after.descriptors).empty();
    };
    for (int32_t look = 0; look < 200; ++look) {
        after = tracesOf(module);
        if (clean())
            return true;
        usleep(10000);
    }
    std::fprintf(stderr, "left %s: threads%s\ndescriptors%s\n", when,
                 listed(added(before.threads, after.threads)).c_str(),
                 listed(added(before.descriptors, after.descriptors)).c_str());
    return false;
}

} // namespace testsupport
