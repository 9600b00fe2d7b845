#pragma once
// Readers that take a path get the fuzz input as a file of this process's own.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Paths.h"

namespace fuzzsupport {

// The input written to a temporary file named after the target; empty when
// it cannot be written. The caller removes it.
inline std::string writeInputFile(const char* stem, const uint8_t* data, size_t size)
{
    const std::string path = platform::tempFolder() + "/tessel-" + stem + "-" + std::to_string(getpid());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return {};
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    return path;
}

} // namespace fuzzsupport
