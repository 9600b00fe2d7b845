/*
 * Runs one child process at a time with posix_spawn: launch first ends the one before, and
 * terminate kills and collects it, so processId is above 0 just while a child is held.
 */
#include "framework/persistence/FNProcess.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "framework/core/FString.h"

extern char** environ;

FNProcess::~FNProcess()
{
    terminate();
}

bool FNProcess::launch(const char* arguments)
{
    terminate();
    FString program;
    getFullPath(program);
    if (program.isEmpty())
        return false;
    bool withArgument = arguments != nullptr && arguments[0] != 0;
    char* argv[] = {const_cast<char*>(program.text()), withArgument ? const_cast<char*>(arguments) : nullptr,
                    nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.text(), nullptr, nullptr, argv, environ) != 0)
        return false;
    processId = int32_t(child);
    return true;
}

void FNProcess::terminate()
{
    // kill with 0 or a negative id would signal a whole process group.
    if (processId <= 0)
        return;
    // The process is ours until collected, so its id cannot name another one yet.
    ::kill(pid_t(processId), SIGKILL);
    int status = 0;
    // A signal may interrupt the wait; without the retry the child could stay a zombie.
    while (::waitpid(pid_t(processId), &status, 0) < 0 && errno == EINTR) {
    }
    processId = 0;
}

bool FNProcess::activate()
{
    return false;
}

bool FNProcess::activateOrLaunch(const char* arguments)
{
    return activate() || launch(arguments);
}
