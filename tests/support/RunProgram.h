#pragma once
// Runs a helper program (the registration tool, a test binary) to its end.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The program's exit code; -1 when it could not start or did not exit normally.
inline int runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs tests of this test program (disabled ones too) in a process of their
// own, whatever shard of ctest this one is, with `variables` ("NAME=value")
// added to the environment; its exit code, 128 + the signal that ended it,
// or -1 when it could not start.
inline int runOwnTests(const std::string& filter, const std::vector<std::string>& variables = {})
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    std::vector<std::string> env(variables);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string filterFlag = "--gtest_filter=" + filter;
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self, filterFlag.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0)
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
