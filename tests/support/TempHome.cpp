#include "tests/support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

static std::string makeTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessel-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

TempHome::TempHome() : dir(makeTempDir())
{
    if (const char* old = std::getenv("QUILLMARK_HOME")) {
        previous = old;
        hadPrevious = true;
    }
    setenv("QUILLMARK_HOME", dir.c_str(), 1);
}

TempHome::~TempHome()
{
    if (hadPrevious)
        setenv("QUILLMARK_HOME", previous.c_str(), 1);
    else
        unsetenv("QUILLMARK_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TempDir::TempDir() : dir(makeTempDir()) {}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace testsupport
