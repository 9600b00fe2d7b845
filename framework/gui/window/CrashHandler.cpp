#include "framework/gui/window/CrashHandler.h"

#include <signal.h>

#include <atomic>
#include <new>

#include "framework/gui/window/UApplication.h"
#include "platform/Crash.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace {

std::atomic<CrashHandler*> installedHandler{nullptr};

// Read at installation: the entry is written from inside the signal handler,
// where nothing may allocate or take a lock.
platform::CrashModule ownModule;

constexpr const char* kRule = "===================================================================";
constexpr const char* kLine = "-------------------------------------------------------------------";

// An exception that nobody caught, in the code the C++ runtime raises for it.
constexpr uint32_t kLanguageException = 0xE06D7363;
// Abort ends the program as a fatal application exit.
constexpr uint32_t kFatalAppExit = 0x40000015;

void writeCrashLog(const platform::CrashFault& fault, platform::CrashOutput& out)
{
    out.text("\r\n").text(kRule).text("\r\n");
    const platform::CrashTime now = platform::crashLocalTime();
    out.text(platform::crashHeader()).text(" - ").number(unsigned(now.day)).text(".").number(unsigned(now.month));
    out.text(".").number(unsigned(now.year), 10, 4).text(" ");
    if (now.hour != 0)
        out.number(unsigned(now.hour));
    out.text(":").number(unsigned(now.minute), 10, 2).text("\r\n").text(kLine).text("\r\n");
    // The build-id names the exact build the addresses below belong to.
    if (ownModule.buildId[0])
        out.text("Build ID is ").text(ownModule.buildId).text("\r\n").text(ownModule.path).text("\r\n").text(kLine).text("\r\n");

    const uint32_t code = exceptionCodeFor(fault.signal, fault.code);
    const char* name = getExceptionName(code);
    out.text("Exception code: ").number(code, 16, 8, true).text(" ").text(*name ? name : fault.description).text("\r\n");

    // Addresses in other modules are not placed: finding their module would
    // take the loader's lock inside the handler.
    int section = 0;
    uintptr_t offset = 0;
    const bool placed = platform::locateInCrashModule(ownModule, fault.instruction, section, offset);
    out.text("Fault address:  ").number(fault.instruction & 0xffffffffu, 16, 8, true).text(" ");
    out.number(unsigned(section), 16, 2, true).text(":").number(offset & 0xffffffffu, 16, 8, true).text(" ");
    out.text(placed ? ownModule.path : "").text("\r\n");
    out.text("Bytes at CS:EIP:\r\n").codeBytes(fault.instruction, "\r\n").text("\r\n");
}

std::string programFileName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string crashLogFileName(const std::string& programPath, const std::string& folder)
{
    std::string name = programFileName(programPath);
    const size_t dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension.
    if (dot != std::string::npos && dot > 0 && name.size() - dot - 1 >= 3)
        name = name.substr(0, dot + 1) + "LOG";
    else
        name += ".LOG";
    return folder.empty() ? name : folder + "/" + name;
}

const char* getExceptionName(uint32_t code)
{
    struct Entry
    {
        uint32_t code;
        const char* name;
    };
    static constexpr Entry names[] = {
        {0x80000001, "GUARD_PAGE"},          {0x80000002, "DATATYPE_MISALIGNMENT"},
        {0x80000003, "BREAKPOINT"},          {0x80000004, "SINGLE_STEP"},
        {0xC0000005, "ACCESS_VIOLATION"},    {0xC0000006, "IN_PAGE_ERROR"},
        {0xC0000008, "INVALID_HANDLE"},      {0xC000001D, "ILLEGAL_INSTRUCTION"},
        {0xC0000025, "NONCONTINUABLE_EXCEPTION"}, {0xC0000026, "INVALID_DISPOSITION"},
        {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"}, {0xC000008D, "FLT_DENORMAL_OPERAND"},
        {0xC000008E, "FLT_DIVIDE_BY_ZERO"},  {0xC000008F, "FLT_INEXACT_RESULT"},
        {0xC0000090, "FLT_INVALID_OPERATION"}, {0xC0000091, "FLT_OVERFLOW"},
        {0xC0000092, "FLT_STACK_CHECK"},     {0xC0000093, "FLT_UNDERFLOW"},
        {0xC0000094, "INT_DIVIDE_BY_ZERO"},  {0xC0000095, "INT_OVERFLOW"},
        {0xC0000096, "PRIV_INSTRUCTION"},    {0xC00000FD, "STACK_OVERFLOW"},
    };
    for (const Entry& entry : names) {
        if (entry.code == code)
            return entry.name;
    }
    return "";
}

uint32_t exceptionCodeFor(int signal, int code)
{
    switch (signal) {
    case 0: return kLanguageException;
    case SIGSEGV: return 0xC0000005;
    case SIGBUS: return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL: return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT: return kFatalAppExit;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
        }
    default: return 0;
    }
}

CrashHandler::CrashHandler()
{
    CrashHandler* none = nullptr;
    installedHandler.compare_exchange_strong(none, this);
    logFileName = crashLogFileName(platform::programPath(), platform::userFolder());
    if (installedHandler.load() == this)
        platform::readCrashModule(reinterpret_cast<const void*>(&writeCrashLog), ownModule);
    platform::installCrashHandler();
    platform::setCrashLogFile(logFileName.c_str());
    updateHeader();
    platform::setCrashEntryWriter(writeCrashLog);
}

CrashHandler::~CrashHandler()
{
    CrashHandler* self = this;
    if (installedHandler.compare_exchange_strong(self, nullptr)) {
        // The process's reports go on to stderr alone.
        platform::setCrashEntryWriter(nullptr);
        platform::setCrashLogFile(nullptr);
        platform::setCrashHeader(nullptr);
    }
}

CrashHandler* CrashHandler::getInstance()
{
    return installedHandler.load();
}

void CrashHandler::updateHeader()
{
    if (!installedHandler.load())
        return;
    std::string header = programFileName(platform::programPath());
    const UApplication* application = UApplication::getInstance();
    header += " Version ";
    header += application ? application->getVersion().text() : "Uninitialized";
    header += " Build ";
    if (application)
        header += application->getVersionDetail().text();
    platform::setCrashHeader(header.c_str());
}

CrashHandlerScope::CrashHandlerScope() : handler(new (std::nothrow) CrashHandler)
{
}

CrashHandlerScope::~CrashHandlerScope()
{
    delete handler;
}
