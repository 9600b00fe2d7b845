#pragma once
// Runs a helper program (the registration tool, a test binary) to its end.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// Starts the program with this environment; its pid, or -1 when it could not start.
inline pid_t spawnProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The program's exit code; -1 when it could not start or did not exit normally.
inline int runProgram(const std::vector<std::string>& args)
{
    const pid_t pid = spawnProgram(args);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a helper program for at most `limit`: its exit code, 128 + the
// signal that ended it, -1 when it could not start, -2 when it had not ended
// by then (it is ended). The limit only bounds a program that hangs.
inline int runProgramWithin(const std::vector<std::string>& args, std::chrono::seconds limit)
{
    const pid_t pid = spawnProgram(args);
    if (pid < 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        usleep(20000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Starts tests of this test program (disabled ones too) in a process of
// their own, whatever shard of ctest this one is, with `variables`
// ("NAME=value") added to the environment; with `marks`, the child's
// descriptor 3 is the write end of a pipe whose read end `marks` receives.
// The child's pid, or -1 when it could not start.
inline pid_t startOwnTests(const std::string& filter, const std::vector<std::string>& variables = {},
                           int* marks = nullptr)
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    std::vector<std::string> env(variables);
    for (char** e = environ; *e; ++e) {
        bool replaced = std::strncmp(*e, "GTEST_", 6) == 0;
        for (const std::string& v : variables)
            replaced = replaced || std::strncmp(*e, v.c_str(), v.find('=') + 1) == 0;
        if (!replaced)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filterFlag = "--gtest_filter=" + filter;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filterFlag.data(), disabled.data(), nullptr};
    int pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (marks) {
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
    }
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (marks) {
        ::close(pipe[1]);
        if (started)
            *marks = pipe[0];
        else
            ::close(pipe[0]);
    }
    return started ? pid : -1;
}

// Runs tests of this test program as `startOwnTests` starts them, to their
// end: the exit code, 128 + the signal that ended it, or -1 when it could
// not start.
inline int runOwnTests(const std::string& filter, const std::vector<std::string>& variables = {})
{
    const pid_t pid = startOwnTests(filter, variables);
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ends a program the test started when the test leaves without having seen
// it end (a failed assertion returns early): a program left running on the
// display would take over the next test's start.
class EndsWithTest
{
public:
    explicit EndsWithTest(pid_t pid) : pid_(pid) {}
    ~EndsWithTest()
    {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    EndsWithTest(const EndsWithTest&) = delete;
    EndsWithTest& operator=(const EndsWithTest&) = delete;

private:
    pid_t pid_;
};

} // namespace testsupport
