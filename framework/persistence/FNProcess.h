#pragma once
// Starts a program and keeps hold of it: the launcher names the program file
// and owns the process it started, which ends with the launcher.

#include <cstdint>

#include "framework/foundation/FNPath.h"

class FNProcess : public FNPath
{
    CM_DECLARE_CLASS(FNProcess, FNPath)

public:
    FNProcess() = default;
    // The program file.
    explicit FNProcess(const char* program) : FNPath(program, kPathFile) {}
    FNProcess(const FNProcess&) = delete;
    FNProcess& operator=(const FNProcess&) = delete;
    // Ends the process it started.
    ~FNProcess() override;

    // Starts the program with the text as its one argument (none when empty),
    // directly, never through a shell. A process started before is ended
    // first. True when it started.
    bool launch(const char* arguments);
    // Ends the started process at once and collects it.
    void terminate();
    // Brings a window of the started process to the front. Windows of other
    // programs are not reachable here: always false.
    bool activate();
    // activate, else launch.
    bool activateOrLaunch(const char* arguments);

    // 0 when nothing runs.
    int32_t getProcessId() const { return processId; }

private:
    int32_t processId = 0;
};
