#include "framework/gui/window/CrashHandler.h"

#include <atomic>
#include <new>

#include "framework/gui/window/UApplication.h"
#include "platform/Crash.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace {

std::atomic<CrashHandler*> installedHandler{nullptr};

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

CrashHandler::CrashHandler()
{
    CrashHandler* none = nullptr;
    installedHandler.compare_exchange_strong(none, this);
    logFileName = crashLogFileName(platform::programPath(), platform::userFolder());
    platform::installCrashHandler();
    platform::setCrashLogFile(logFileName.c_str());
    updateHeader();
}

CrashHandler::~CrashHandler()
{
    CrashHandler* self = this;
    if (installedHandler.compare_exchange_strong(self, nullptr)) {
        // The process's reports go on to stderr alone.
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
