#pragma once
// A per-user folder of its own for each input of a target that runs over the
// settings registry. Two folders are taken in turn: switching to one closes
// the registry of the other, so that its files can be removed before use.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Paths.h"

namespace fuzzsupport {

class AlternatingHome
{
public:
    explicit AlternatingHome(const char* stem) : stem(stem) {}
    ~AlternatingHome()
    {
        std::error_code error;
        for (unsigned i = 0; i < 2; ++i)
            std::filesystem::remove_all(folder(i), error);
    }
    AlternatingHome(const AlternatingHome&) = delete;
    AlternatingHome& operator=(const AlternatingHome&) = delete;

    // The next folder, empty and made, as QUILLMARK_HOME.
    std::string next()
    {
        const std::string path = folder(run++);
        std::error_code error;
        std::filesystem::remove_all(path, error);
        std::filesystem::create_directories(path, error);
        setenv("QUILLMARK_HOME", path.c_str(), 1);
        return path;
    }

private:
    std::string folder(unsigned index) const
    {
        return platform::tempFolder() + "/tessel-" + stem + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(index % 2);
    }

    const char* stem;
    unsigned run = 0;
};

} // namespace fuzzsupport
