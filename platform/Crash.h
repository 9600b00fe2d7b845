#pragma once
// Fatal faults (invalid memory access, illegal instruction, arithmetic fault,
// abort) and exceptions that nobody catches end the process after a short
// report: what happened, on which thread, and a backtrace. The report
// goes to stderr and, when a log file is set, is appended to it. Nothing is
// resumed after a fault: state that a fault may have damaged is not trusted.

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

} // namespace platform
