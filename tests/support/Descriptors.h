#pragma once
// The file descriptors the test process holds.

#include <cstdint>
#include <filesystem>

namespace testsupport {

inline int32_t openDescriptorCount()
{
    int32_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace testsupport
