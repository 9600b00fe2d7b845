#pragma once
// The crash log of our own programs. While a crash handler exists, a fault
// or an exception that nobody catches ends the process after a report on
// stderr and an entry appended to the log: "<program>.LOG" in the per-user
// folder, headed by the program's name, version and build. Nothing resumes
// after a fault and no dialog opens from the crashing process. Only the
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
// The name of a system exception code ("ACCESS_VIOLATION"); "" for others.
const char* getExceptionName(uint32_t code);
