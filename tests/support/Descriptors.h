#pragma once
// The file descriptors the test process holds.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// Those open on files inside the folder: the sanitizers' runtime opens and
// closes pipes of its own on any thread, which a count of all would see.
inline int32_t openDescriptorCountUnder(const std::string& folder)
{
    std::error_code error;
    std::string prefix = std::filesystem::weakly_canonical(folder, error).string();
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.compare(0, prefix.size(), prefix) == 0)
            ++count;
    }
    return count;
}

} // namespace testsupport
