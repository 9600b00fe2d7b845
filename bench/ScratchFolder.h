#pragma once
// A folder of its own for a benchmark program's files, made at once and
// removed with everything in it when the object goes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder
{
public:
    // The folder is "/tmp/<prefix>-XXXXXX"; without it the program cannot run.
    explicit ScratchFolder(const char* prefix) : folder(std::string("/tmp/") + prefix + "-XXXXXX")
    {
        if (!mkdtemp(folder.data()))
            std::abort();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return folder; }

private:
    std::string folder;
};
