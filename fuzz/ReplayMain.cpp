// Runs the named fuzz target over every file of the given folders (or files),
// so the corpus and every crash once found stay a regression test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ReplayTargets.h"

namespace fs = std::filesystem;

static int (*target)(const uint8_t* data, size_t size) = nullptr;

static int runFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    target(bytes.data(), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    for (const FuzzTarget* t = kFuzzTargets; argc > 1 && t->name; ++t)
        if (std::strcmp(t->name, argv[1]) == 0)
            target = t->run;
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <folder or file>...\n");
        return 2;
    }
    // Targets that reach the settings keep them in a folder of this run's own,
    // never in the user's.
    std::string home;
    if (!std::getenv("QUILLMARK_HOME")) {
        const char* tmp = std::getenv("TMPDIR");
        home = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessel-fuzz-home-XXXXXX";
        if (!mkdtemp(home.data())) {
            std::perror("fuzz_replay: a settings folder of its own");
            return 2;
        }
        setenv("QUILLMARK_HOME", home.c_str(), 1);
    }
    int files = 0, failures = 0;
    for (int i = 2; i < argc; ++i) {
        fs::path root(argv[i]);
        std::error_code ec;
        if (fs::is_directory(root, ec)) {
            std::vector<fs::path> paths;
            for (const auto& entry : fs::recursive_directory_iterator(root, ec))
                if (entry.is_regular_file())
                    paths.push_back(entry.path());
            std::sort(paths.begin(), paths.end());
            for (const auto& p : paths) {
                failures += runFile(p);
                ++files;
            }
        } else {
            failures += runFile(root);
            ++files;
        }
    }
    // An empty input still exercises the target once.
    target(nullptr, 0);
    std::printf("replayed %d inputs\n", files);
    if (!home.empty()) {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    return failures ? 1 : 0;
}
