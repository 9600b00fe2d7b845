#pragma once
// Fatal faults (invalid memory access, illegal instruction, arithmetic fault,
// abort) and exceptions that nobody catches end the process after a short
// report: what happened, on which thread, and a backtrace. The report
// goes to stderr and, when a log file is set, is appended to it. Nothing is
// resumed after a fault: state that a fault may have damaged is not trusted.
// Threads that fault together write one whole report each, one after the
// other, and the process ends when the last has written its own.

#include <cstddef>
#include <cstdint>

namespace platform {

// Installs the signal handlers and the terminate handler once for the
// process; later calls do nothing. Unless a log file was set before, reports
// are also appended to "crash.log" in the per-user folder.
// Handlers that were installed before (a debugger's, a host's, a sanitizer's)
// still run after the report.
void installCrashHandler();

// The file that reports are appended to besides stderr; null or empty for
// stderr only. The path is copied; it may be at most 1023 bytes.
void setCrashLogFile(const char* path);

// A line written at the head of every report (the program, its version
// and build), copied; at most 1023 bytes. Null or empty for none.
void setCrashHeader(const char* text);

// Writes the report for an exception that nobody handles and ends the
// process. what is the exception's message, or null when unknown.
[[noreturn]] void crashOnUnhandledException(const char* what);

// What a report knows of the fault, for the entry writer.
struct CrashFault
{
    int signal = 0;              // 0 for an exception that nobody caught
    int code = 0;                // the signal's code (FPE_INTDIV, BUS_ADRALN, ...)
    uintptr_t instruction = 0;   // where the thread stood; 0 when unknown
    const char* description = ""; // "SIGSEGV (invalid memory access)" or the exception's text
};

// Writes to stderr and the log file at once. Made only inside a report: it
// neither allocates nor uses stdio or the locale, so a signal handler may use it.
class CrashOutput
{
public:
    CrashOutput();
    ~CrashOutput();
    CrashOutput(const CrashOutput&) = delete;
    CrashOutput& operator=(const CrashOutput&) = delete;

    CrashOutput& text(const char* s);
    CrashOutput& bytes(const char* data, size_t size);
    // Digits in base 10 or 16, zero-padded to width.
    CrashOutput& number(uint64_t value, unsigned base = 10, int width = 0, bool upper = false);
    // The 32 bytes at an address as two lines of 16 lower-case hex pairs,
    // "??" for a byte that cannot be read.
    CrashOutput& codeBytes(uintptr_t at, const char* lineEnd);
    void backtraceHere();

private:
    int fds[2];
    int count = 0;
};

// Writes the head of every report in place of the plain one (the
// framework's log entry); the thread, the backtrace and the fault line
// follow it. Called inside the signal handler: it may use CrashOutput and
// what it prepared before, nothing that allocates or locks. Null for none.
using CrashEntryWriter = void (*)(const CrashFault& fault, CrashOutput& out);
void setCrashEntryWriter(CrashEntryWriter writer);

// The text set by setCrashHeader, "" for none; safe inside a report.
const char* crashHeader();

// Local time for a report, from the offset to UTC taken when the handler
// was installed (the C library's conversions are not signal-safe).
struct CrashTime
{
    int year, month, day, hour, minute;
};
CrashTime crashLocalTime();

// A module's load segments and GNU build-id, read once before any fault so
// that a report can place an address without taking the loader's locks.
struct CrashModule
{
    char path[1024] = {};
    char buildId[129] = {}; // lower-case hex; empty when the module has none
    struct Segment
    {
        uintptr_t start;
        uintptr_t size;
    } segments[16] = {};
    int segmentCount = 0;
};
// Reads the module that holds the address; false when no module does.
bool readCrashModule(const void* address, CrashModule& module);
// The load segment that holds the address (numbered from 1, both ends
// included) and the offset in it; false when none does.
bool locateInCrashModule(const CrashModule& module, uintptr_t address, int& number, uintptr_t& offset);

} // namespace platform
