#pragma once
// Runs a helper program (the registration tool, a test binary) to its end.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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
