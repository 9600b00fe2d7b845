// Listing a folder of 10,000 files into the browser page's tree (the folder
// listing, each file's node by its kind, the sorted entries the folder view
// shows) against `ls -l` of the same folder, in one run. Goal: within a few
// times the tool. The tool is timed from its start to its end, its output
// thrown away.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ScratchFolder.h"
#include "framework/app/GTree.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/FolderNode.h"
#include "sampler/browser/RootNode.h"

extern char** environ;

namespace {

constexpr int kFiles = 10000;

// The folder of the files, removed when the program ends.
const std::string& folder()
{
    struct Files : ScratchFolder
    {
        Files() : ScratchFolder("tessel-browser-bench")
        {
            for (int i = 0; i < kFiles; ++i) {
                const char* kinds[] = {".wav", ".aif"};
                const std::string name = path() + "/Sample " + std::to_string(i) + kinds[i % 2];
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    };
    static const Files files;
    return files.path();
}

class OneFolderRoot : public RootNode
{
public:
    void getSubNodes(CmContainer& list) override
    {
        appendNew(list, new FolderNode(this, new FNPath(folder().c_str(), kPathFolder)));
    }
};

void BM_FolderIntoTheBrowserTree(benchmark::State& state)
{
    auto* filter = new BrowserNodeFilter;
    auto* controller = new BrowserController(filter, "bench");
    auto* root = new OneFolderRoot;
    controller->setRootNode(root);
    root->removeReference();
    GTree* tree = controller->getInformer()->getTree();
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* entry = tree->getRoot()->getFirstChild();
    for (auto _ : state) {
        tree->rebuildChildren(entry);
        tree->setExpanded(entry, true);
        benchmark::DoNotOptimize(entry->countChildren(false));
    }
    state.counters["entries"] = double(entry->countChildren(false));
    controller->removeReference();
    filter->removeReference();
}
BENCHMARK(BM_FolderIntoTheBrowserTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLong(benchmark::State& state)
{
    const std::string target = folder();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("-l"), const_cast<char*>(target.c_str()),
                        nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("ls could not be started");
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_LsLong)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
