#include "platform/Crash.h"

#include "platform/Paths.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

// Everything a signal handler touches here is async-signal-safe: fixed
// buffers, write(2), open(2) and backtrace after it was loaded once.

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

struct sigaction gPrevious[kSignalCount];
std::once_flag gInstallOnce;

// Two buffers so that a new path never tears the one a handler is reading.
char gLogPaths[2][1024];
std::atomic<const char*> gLogPath{nullptr};
std::mutex gLogPathMutex;

char gHeaders[2][1024];
std::atomic<const char*> gHeader{nullptr};

std::atomic<bool> gReporting{false};
std::atomic<bool> gReportDone{false};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic fault)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGSYS: return "SIGSYS (bad system call)";
    default: return "unknown signal";
    }
}

// Writes to stderr and to the log file at once.
class Report
{
public:
    Report()
    {
        fds[count++] = STDERR_FILENO;
        const char* path = gLogPath.load();
        if (path && *path) {
            const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd >= 0)
                fds[count++] = fd;
        }
    }
    ~Report()
    {
        for (int i = 1; i < count; ++i)
            close(fds[i]);
    }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    Report& text(const char* s)
    {
        if (s)
            bytes(s, std::strlen(s));
        return *this;
    }

    Report& number(uint64_t value, unsigned base = 10, int width = 0)
    {
        char digits[32];
        int n = 0;
        do {
            const unsigned d = static_cast<unsigned>(value % base);
            digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            value /= base;
        } while (value != 0 && n < 32);
        while (n < width && n < 32)
            digits[n++] = '0';
        char out[32];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        bytes(out, static_cast<size_t>(n));
        return *this;
    }

    void backtraceHere()
    {
        void* frames[64];
        const int n = backtrace(frames, 64);
        for (int i = 0; i < count; ++i)
            backtrace_symbols_fd(frames, n, fds[i]);
    }

private:
    void bytes(const char* data, size_t size)
    {
        for (int i = 0; i < count; ++i) {
            size_t done = 0;
            while (done < size) {
                const ssize_t w = write(fds[i], data + done, size - done);
                if (w <= 0)
                    break;
                done += static_cast<size_t>(w);
            }
        }
    }

    int fds[2];
    int count = 0;
};

// Civil date from seconds since 1970 (UTC), without the C library's
// time conversions, which are not safe in a signal handler.
void writeTime(Report& report)
{
    const int64_t now = static_cast<int64_t>(time(nullptr));
    int64_t days = now / 86400;
    const int64_t secs = now % 86400;
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    report.text("Time: ")
        .number(static_cast<uint64_t>(year), 10, 4)
        .text("-")
        .number(static_cast<uint64_t>(month), 10, 2)
        .text("-")
        .number(static_cast<uint64_t>(day), 10, 2)
        .text(" ")
        .number(static_cast<uint64_t>(secs / 3600), 10, 2)
        .text(":")
        .number(static_cast<uint64_t>(secs / 60 % 60), 10, 2)
        .text(":")
        .number(static_cast<uint64_t>(secs % 60), 10, 2)
        .text(" UTC\n");
}

// The 32 bytes at the faulting instruction, two lines of 16; "??" for a byte
// that cannot be read (read through the kernel, so a bad address faults nobody).
void writeCodeBytes(Report& report, uintptr_t at)
{
    report.text("Bytes at CS:EIP:\n");
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < 16; ++i) {
            unsigned char byte = 0;
            iovec local{&byte, 1};
            iovec remote{reinterpret_cast<void*>(at + uintptr_t(line * 16 + i)), 1};
            if (i > 0)
                report.text(" ");
            if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == 1)
                report.number(byte, 16, 2);
            else
                report.text("??");
        }
        report.text("\n");
    }
}

void writeReport(const char* headline, const char* detail, const void* address, bool withAddress,
                 uintptr_t instruction = 0)
{
    Report report;
    report.text("\n===================================================================\n");
    if (const char* header = gHeader.load(); header && *header)
        report.text(header).text("\n-------------------------------------------------------------------\n");
    report.text("Fatal error: ").text(headline);
    if (detail)
        report.text(": ").text(detail);
    if (withAddress)
        report.text(" at address 0x").number(reinterpret_cast<uintptr_t>(address), 16, 16);
    report.text("\n");
    if (instruction)
        writeCodeBytes(report, instruction);
    writeTime(report);
    char threadName[17] = {};
    prctl(PR_GET_NAME, threadName, 0, 0, 0);
    report.text("Process ")
        .number(static_cast<uint64_t>(getpid()))
        .text(", thread ")
        .number(static_cast<uint64_t>(syscall(SYS_gettid)))
        .text(" \"")
        .text(threadName)
        .text("\"\nBacktrace:\n");
    report.backtraceHere();
    report.text("===================================================================\n");
}

int indexOf(int signal)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kFatalSignals[i] == signal)
            return i;
    }
    return -1;
}

void waitForOtherReport()
{
    // Another thread is writing its report; give it a moment to finish before
    // this fault ends the process.
    for (int i = 0; i < 200 && !gReportDone.load(); ++i) {
        timespec pause{0, 10 * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    if (!gReporting.exchange(true)) {
        const bool fault = info && info->si_code > 0 && signal != SIGABRT;
        uintptr_t instruction = 0;
#if defined(__x86_64__)
        if (fault && context)
            instruction = uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
        writeReport("signal", signalName(signal), info ? info->si_addr : nullptr, fault, instruction);
        gReportDone.store(true);
    } else {
        waitForOtherReport();
    }

    // Hand over to whatever was there before: the default action ends the
    // process; an earlier handler (a debugger's, a sanitizer's) runs next.
    const int index = indexOf(signal);
    if (index >= 0)
        sigaction(signal, &gPrevious[index], nullptr);
    else
        ::signal(signal, SIG_DFL);
    errno = saved;
    // A fault repeats when the instruction runs again on return; a signal that
    // was sent (abort, kill) has to be sent again.
    if (!info || info->si_code <= 0 || signal == SIGABRT)
        raise(signal);
}

// An exception that nobody catches arrives here before any unwinding, so the
// backtrace still shows the throw.
void onTerminate()
{
    const char* what = "(not a standard exception)";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
    } else {
        what = "(terminate without an exception)";
    }
    crashOnUnhandledException(what);
}

} // namespace

void installCrashHandler()
{
    std::call_once(gInstallOnce, [] {
        // backtrace loads its unwinder on first use, which is not safe inside
        // a handler: do it now.
        void* frame[1];
        backtrace(frame, 1);

        struct sigaction action{};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kSignalCount; ++i)
            sigaction(kFatalSignals[i], &action, &gPrevious[i]);
        std::set_terminate(onTerminate);
    });
    // Reports also go to the per-user folder unless a log file was chosen.
    static std::once_flag defaultLog;
    std::call_once(defaultLog, [] {
        if (gLogPath.load())
            return;
        const std::string folder = userFolder();
        if (!folder.empty())
            setCrashLogFile((folder + "/crash.log").c_str());
    });
}

void setCrashLogFile(const char* path)
{
    std::lock_guard<std::mutex> lock(gLogPathMutex);
    if (!path || !*path) {
        gLogPath.store(nullptr);
        return;
    }
    const char* current = gLogPath.load();
    char* target = current == gLogPaths[0] ? gLogPaths[1] : gLogPaths[0];
    std::strncpy(target, path, sizeof gLogPaths[0] - 1);
    target[sizeof gLogPaths[0] - 1] = '\0';
    gLogPath.store(target);
}

void setCrashHeader(const char* text)
{
    std::lock_guard<std::mutex> lock(gLogPathMutex);
    if (!text || !*text) {
        gHeader.store(nullptr);
        return;
    }
    const char* current = gHeader.load();
    char* target = current == gHeaders[0] ? gHeaders[1] : gHeaders[0];
    std::strncpy(target, text, sizeof gHeaders[0] - 1);
    target[sizeof gHeaders[0] - 1] = '\0';
    gHeader.store(target);
}

void crashOnUnhandledException(const char* what)
{
    if (!gReporting.exchange(true)) {
        writeReport("unhandled exception", what ? what : "(unknown)", nullptr, false);
        gReportDone.store(true);
    } else {
        waitForOtherReport();
    }
    // The abort handler sees the report written and only passes on.
    std::abort();
}

} // namespace platform
