// Ardour's VST2 scanner (package ardour) loads Tessel.so the way the DAW
// does and writes what the plug-in reported. It runs as its own process,
// started with a fixed argument list and no shell.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/VstTestHost.h"

namespace {

const char* const kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
const char* const kScannerLibraries = "/usr/lib/ardour7";

// Beside a sanitized module, the sanitizer runtimes to preload into the
// scanner (leak checking off: the host's own leaks are not ours to report),
// and the exit helper built beside this test.
std::vector<std::string> sanitizerEnvironment()
{
#ifdef TESSEL_SANITIZER_RUNTIMES
    std::error_code failed;
    const auto helper = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path() / "QuickExit.so";
    return {std::string("LD_PRELOAD=") + TESSEL_SANITIZER_RUNTIMES + ":" + helper.string(),
            "ASAN_OPTIONS=detect_leaks=0"};
#else
    return {};
#endif
}

struct Result
{
    int status = -1;
    bool timedOut = false;
    std::string output;
};

Result runScanner(const std::string& module, const std::string& home)
{
    Result result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);

    std::vector<std::string> env = {"HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
                                    "XDG_CONFIG_HOME=" + home + "/config", "QUILLMARK_HOME=" + home + "/quillmark",
                                    "QUILLMARK_NONINTERACTIVE=1", std::string("LD_LIBRARY_PATH=") + kScannerLibraries,
                                    "PATH=/usr/bin:/bin"};
    for (auto& e : sanitizerEnvironment())
        env.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = kScanner, force = "-f", verbose = "-v", path = module;
    char* argv[] = {program.data(), force.data(), verbose.data(), path.data(), nullptr};

    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, kScanner, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    for (;;) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, 200);
        if (ready > 0) {
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            result.output.append(buffer, size_t(got));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = status;
    return result;
}

std::string attribute(const std::string& text, const std::string& name)
{
    const std::regex pattern("<VST2Info[^>]*\\s" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string("(missing)");
}

} // namespace

TEST(RealHostScan, ArdourScannerLoadsTesselAndReadsItsAnswers)
{
    ASSERT_EQ(access(kScanner, X_OK), 0) << kScanner << " is missing: scripts/install-deps installs the ardour package";
    const std::string module = VstTestHost::defaultModulePath();
    ASSERT_TRUE(std::filesystem::exists(module)) << module;

    const auto home = std::filesystem::temp_directory_path() / ("tessel-scan-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    // A copy in a folder of its own, as a user's VST folder would hold it.
    const auto copy = home / "Tessel.so";
    std::filesystem::copy_file(module, copy, std::filesystem::copy_options::overwrite_existing);

    const Result result = runScanner(copy.string(), home.string());
    std::filesystem::remove_all(home);

    ASSERT_FALSE(result.timedOut) << result.output;
    ASSERT_TRUE(WIFEXITED(result.status)) << result.output;
    EXPECT_EQ(WEXITSTATUS(result.status), 0) << result.output;
    EXPECT_EQ(attribute(result.output, "name"), "Tessel 1") << result.output;
    EXPECT_EQ(attribute(result.output, "creator").rfind("Quillmark", 0), 0u) << result.output;
    EXPECT_EQ(attribute(result.output, "category"), "Instrument");
    EXPECT_EQ(attribute(result.output, "is_instrument"), "1");
    EXPECT_EQ(attribute(result.output, "n_inputs"), "0");
    EXPECT_EQ(attribute(result.output, "n_outputs"), "18");
    EXPECT_EQ(attribute(result.output, "n_midi_inputs"), "1");
    EXPECT_EQ(attribute(result.output, "id"), std::to_string(0x56735372));
}
