#pragma once
// Installs copies of the test component module under chosen names (the name
// decides what the module plays, see tests/modules/TestComponents.h).

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "framework/foundation/FNPath.h"
#include "tests/modules/TestComponents.h"

namespace moduletest {

namespace fs = std::filesystem;

// A stem no other test of the process uses, so that its class ids are new to
// the process-wide component registry. `tags` are the behaviour words.
inline std::string uniqueStem(const std::string& tags = "")
{
    static std::atomic<int> counter{0};
    return "m" + std::to_string(::getpid()) + "x" + std::to_string(++counter) + tags;
}

// Copies the module to folder/stem.so and answers the file's path.
inline std::string installModule(const std::string& folder, const std::string& stem,
                                 const char* source = TESSEL_TEST_COMPONENTS)
{
    fs::create_directories(folder);
    std::string target = folder + "/" + stem + ".so";
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    return target;
}

// Moves the file's modification time by whole seconds.
inline void touch(const std::string& path, int seconds)
{
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

inline FUID classId(const std::string& stem, int32_t index)
{
    return testcomponents::classIdFor(stem.c_str(), index);
}

} // namespace moduletest
