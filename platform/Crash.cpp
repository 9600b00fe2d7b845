#include "platform/Crash.h"

#include "platform/Module.h"
#include "platform/Paths.h"

#include <elf.h>
#include <link.h>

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
#include <string>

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

// Civil date from seconds since 1970, without the C library's time
// conversions, which are not safe in a signal handler.
CrashTime civilTime(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t secs = seconds % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {int(year), int(month), int(day), int(secs / 3600), int(secs / 60 % 60)};
}

std::atomic<long> gUtcOffset{0};
std::atomic<CrashEntryWriter> gEntryWriter{nullptr};

// One entry at a time; the process ends only when every thread that faulted
// together has written its own.
std::atomic<bool> gWriting{false};
std::atomic<int> gCrashing{0};
// The thread that reported an escaped exception: its abort only passes on.
std::atomic<long> gAbortingThread{0};

void pauseBriefly()
{
    timespec pause{0, 10 * 1000000L};
    nanosleep(&pause, nullptr);
}

void writeTime(CrashOutput& report)
{
    const int64_t now = static_cast<int64_t>(time(nullptr));
    const CrashTime t = civilTime(now);
    report.text("Time: ")
        .number(static_cast<uint64_t>(t.year), 10, 4)
        .text("-")
        .number(static_cast<uint64_t>(t.month), 10, 2)
        .text("-")
        .number(static_cast<uint64_t>(t.day), 10, 2)
        .text(" ")
        .number(static_cast<uint64_t>(t.hour), 10, 2)
        .text(":")
        .number(static_cast<uint64_t>(t.minute), 10, 2)
        .text(":")
        .number(static_cast<uint64_t>(now % 60), 10, 2)
        .text(" UTC\n");
}

void writeReport(const char* headline, const CrashFault& fault, const void* address, bool withAddress)
{
    CrashOutput report;
    const CrashEntryWriter writer = gEntryWriter.load();
    if (writer) {
        writer(fault, report);
    } else {
        report.text("\n===================================================================\n");
        if (const char* header = crashHeader(); *header)
            report.text(header).text("\n-------------------------------------------------------------------\n");
    }
    report.text("Fatal error: ").text(headline);
    if (fault.description && *fault.description)
        report.text(": ").text(fault.description);
    if (withAddress)
        report.text(" at address 0x").number(reinterpret_cast<uintptr_t>(address), 16, 16);
    report.text("\n");
    if (!writer) {
        if (fault.instruction)
            report.text("Bytes at CS:EIP:\n").codeBytes(fault.instruction, "\n");
        writeTime(report);
    }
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

void report(const char* headline, const CrashFault& fault, const void* address, bool withAddress)
{
    gCrashing.fetch_add(1);
    // Bounded waits: an entry that hangs (a blocked log) neither keeps the
    // others from theirs nor the process from ending.
    bool owned = false;
    for (int i = 0; i < 300 && !(owned = !gWriting.exchange(true)); ++i)
        pauseBriefly();
    if (owned) {
        writeReport(headline, fault, address, withAddress);
        gWriting.store(false);
    }
    gCrashing.fetch_sub(1);
    for (int i = 0; i < 300 && gCrashing.load() > 0; ++i)
        pauseBriefly();
}

int indexOf(int signal)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kFatalSignals[i] == signal)
            return i;
    }
    return -1;
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    const int saved = errno;
    if (signal != SIGABRT || gAbortingThread.load() != syscall(SYS_gettid)) {
        CrashFault fault;
        fault.signal = signal;
        fault.code = info ? info->si_code : 0;
        fault.description = signalName(signal);
#if defined(__x86_64__)
        if (context)
            fault.instruction = uintptr_t(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
        const bool withAddress = info && info->si_code > 0 && signal != SIGABRT;
        report("signal", fault, info ? info->si_addr : nullptr, withAddress);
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
        const time_t now = time(nullptr);
        tm local{};
        if (localtime_r(&now, &local))
            gUtcOffset.store(local.tm_gmtoff);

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

const char* crashHeader()
{
    const char* header = gHeader.load();
    return header ? header : "";
}

void setCrashEntryWriter(CrashEntryWriter writer)
{
    gEntryWriter.store(writer);
}

CrashTime crashLocalTime()
{
    return civilTime(static_cast<int64_t>(time(nullptr)) + gUtcOffset.load());
}

void crashOnUnhandledException(const char* what)
{
    CrashFault fault;
    fault.description = what ? what : "(unknown)";
    gAbortingThread.store(syscall(SYS_gettid));
    report("unhandled exception", fault, nullptr, false);
    // The abort handler sees the report written and only passes on.
    std::abort();
}

CrashOutput::CrashOutput()
{
    fds[count++] = STDERR_FILENO;
    const char* path = gLogPath.load();
    if (path && *path) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0)
            fds[count++] = fd;
    }
}

CrashOutput::~CrashOutput()
{
    for (int i = 1; i < count; ++i)
        close(fds[i]);
}

CrashOutput& CrashOutput::text(const char* s)
{
    return s ? bytes(s, std::strlen(s)) : *this;
}

CrashOutput& CrashOutput::bytes(const char* data, size_t size)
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
    return *this;
}

CrashOutput& CrashOutput::number(uint64_t value, unsigned base, int width, bool upper)
{
    if (base < 2 || base > 16)
        base = 10;
    const char* digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[64];
    int n = 0;
    do {
        digits[n++] = digitChars[value % base];
        value /= base;
    } while (value != 0 && n < 64);
    while (n < width && n < 64)
        digits[n++] = '0';
    char out[64];
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return bytes(out, static_cast<size_t>(n));
}

// Read through the kernel, so a bad address faults nobody.
CrashOutput& CrashOutput::codeBytes(uintptr_t at, const char* lineEnd)
{
    for (int line = 0; line < 2; ++line) {
        for (int i = 0; i < 16; ++i) {
            unsigned char byte = 0;
            iovec local{&byte, 1};
            iovec remote{reinterpret_cast<void*>(at + uintptr_t(line * 16 + i)), 1};
            if (i > 0)
                text(" ");
            if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == 1)
                number(byte, 16, 2);
            else
                text("??");
        }
        text(lineEnd);
    }
    return *this;
}

void CrashOutput::backtraceHere()
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    for (int i = 0; i < count; ++i)
        backtrace_symbols_fd(frames, n, fds[i]);
}

namespace {

struct ModuleSearch
{
    uintptr_t address;
    CrashModule* module;
    bool found;
};

int findModule(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ModuleSearch*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum && !holds; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        holds = ph.p_type == PT_LOAD && search->address >= start && search->address < start + ph.p_memsz;
    }
    if (!holds)
        return 0;
    CrashModule& module = *search->module;
    module = CrashModule{};
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && module.segmentCount < 16) {
            module.segments[module.segmentCount++] = {info->dlpi_addr + ph.p_vaddr,
                                                      ph.p_memsz > ph.p_filesz ? ph.p_memsz : ph.p_filesz};
        } else if (ph.p_type == PT_NOTE && !module.buildId[0]) {
            // Notes: name size, descriptor size, type, then both padded to 4.
            const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
            size_t left = ph.p_memsz;
            while (left >= sizeof(ElfW(Nhdr))) {
                const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                const size_t nameSize = (note->n_namesz + 3u) & ~size_t{3};
                const size_t descSize = (note->n_descsz + 3u) & ~size_t{3};
                if (nameSize > left - sizeof *note || descSize > left - sizeof *note - nameSize)
                    break;
                const char* name = reinterpret_cast<const char*>(at + sizeof *note);
                const unsigned char* desc = at + sizeof *note + nameSize;
                if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                    static const char hex[] = "0123456789abcdef";
                    const size_t n = note->n_descsz < 64 ? note->n_descsz : 64;
                    for (size_t b = 0; b < n; ++b) {
                        module.buildId[2 * b] = hex[desc[b] >> 4];
                        module.buildId[2 * b + 1] = hex[desc[b] & 15];
                    }
                    module.buildId[2 * n] = '\0';
                    break;
                }
                at += sizeof *note + nameSize + descSize;
                left -= sizeof *note + nameSize + descSize;
            }
        }
    }
    // The program itself has an empty name here.
    const std::string path = info->dlpi_name && info->dlpi_name[0] ? std::string(info->dlpi_name) : programPath();
    std::strncpy(module.path, path.c_str(), sizeof module.path - 1);
    search->found = true;
    return 1;
}

} // namespace

bool readCrashModule(const void* address, CrashModule& module)
{
    ModuleSearch search{reinterpret_cast<uintptr_t>(address), &module, false};
    dl_iterate_phdr(findModule, &search);
    return search.found;
}

bool locateInCrashModule(const CrashModule& module, uintptr_t address, int& number, uintptr_t& offset)
{
    for (int i = 0; i < module.segmentCount; ++i) {
        const CrashModule::Segment& segment = module.segments[i];
        if (address >= segment.start && address - segment.start <= segment.size) {
            number = i + 1;
            offset = address - segment.start;
            return true;
        }
    }
    return false;
}

} // namespace platform
