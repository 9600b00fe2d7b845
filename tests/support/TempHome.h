#pragma once
#include <string>

namespace testsupport {

// A fresh per-user folder for one test: QUILLMARK_HOME points into it while the
// object lives, and the folder is removed afterwards.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return dir; }

private:
    std::string dir;
    std::string previous;
    bool hadPrevious = false;
};

// A fresh empty folder removed at the end of the scope: in the scratch root,
// or made from a mkdtemp template ending in XXXXXX where a test needs a
// folder elsewhere (on another volume, or a path of a fixed length).
class TempDir
{
public:
    TempDir();
    explicit TempDir(std::string pattern);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

} // namespace testsupport
