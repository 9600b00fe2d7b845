#pragma once
// The crash log of our own programs. While a crash handler exists, a fault
// or an exception that nobody catches ends the process after a report on
// stderr and an entry appended to the log: "<program>.LOG" in the per-user
// folder, headed by the program's name, version, build and the local time,
// then the build-id of the module, the exception code and its name, the
// fault address (load segment and offset when it lies in this module) and
// the code bytes there, in CR LF lines, written from the signal handler
// from what was prepared at installation. Nothing resumes after a fault
// and no dialog opens from the crashing process. Only the
// standalone host installs one (CrashHandlerScope in its entry function); a
// plug-in lives in someone else's process and installs nothing.

#include <cstdint>
#include <string>

class CrashHandler
{
public:
    CrashHandler();
    ~CrashHandler();
    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;

    static CrashHandler* getInstance();
    const std::string& getLogFileName() const { return logFileName; }
    // Writes the head line again from the application's present texts.
    static void updateHeader();

private:
    std::string logFileName;
};

// Made on the stack of the entry function for the whole run.
class CrashHandlerScope
{
public:
    CrashHandlerScope();
    ~CrashHandlerScope();
    CrashHandlerScope(const CrashHandlerScope&) = delete;
    CrashHandlerScope& operator=(const CrashHandlerScope&) = delete;

private:
    CrashHandler* handler;
};

// The log's name for a program file: its name with the characters after the
// last dot replaced by "LOG" when at least three follow it, else the name
// with ".LOG" appended; in the folder.
std::string crashLogFileName(const std::string& programPath, const std::string& folder);
// The system exception code for a signal and its code (SIGFPE with
// FPE_INTDIV is INT_DIVIDE_BY_ZERO); signal 0 is an exception nobody caught.
uint32_t exceptionCodeFor(int signal, int code);
// The name of a system exception code ("ACCESS_VIOLATION"); "" for others.
const char* getExceptionName(uint32_t code);
