#include "framework/gui/window/CrashHandler.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Module.h"

namespace CrashHandlerTest {

TEST(CrashHandlerTest, LogIsTheProgramsNameWithLogInTheFolder)
{
    struct Case
    {
        const char* program;
        const char* log;
    };
    const Case cases[] = {
        {"/tools/Host.exe", "/home/u/Host.LOG"},
        {"/usr/bin/Kestrel", "/home/u/Kestrel.LOG"},
        {"/opt/name.longer", "/home/u/name.LOG"},
        // Fewer than three characters after the dot: appended, never the program itself.
        {"/opt/lib.so", "/home/u/lib.so.LOG"},
        {"/opt/.hidden", "/home/u/.hidden.LOG"},
        {"/opt/trailing.", "/home/u/trailing..LOG"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(crashLogFileName(test.program, "/home/u"), test.log) << test.program;
}

TEST(CrashHandlerTest, ExceptionCodesHaveTheirNames)
{
    EXPECT_STREQ(getExceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(getExceptionName(0xC0000094), "INT_DIVIDE_BY_ZERO");
    EXPECT_STREQ(getExceptionName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_STREQ(getExceptionName(0xC0000017), "");
}

TEST(CrashHandlerTest, SignalsMapToExceptionCodes)
{
    struct Case
    {
        int signal;
        int code;
        uint32_t exception;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005}, {SIGFPE, FPE_INTDIV, 0xC0000094}, {SIGFPE, FPE_FLTDIV, 0xC000008E},
        {SIGILL, ILL_ILLOPC, 0xC000001D},   {SIGILL, ILL_PRVOPC, 0xC0000096}, {SIGBUS, BUS_ADRALN, 0x80000002},
        {SIGABRT, 0, 0x40000015},           {0, 0, 0xE06D7363},
    };
    for (const Case& test : cases)
        EXPECT_EQ(exceptionCodeFor(test.signal, test.code), test.exception) << test.signal << " " << test.code;
}

namespace {

std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Runs body in a child process with a crash handler for its run and
// answers the log it left. The death test runs the whole test again in the
// child: the folder is named after the parent and the case, which both know.
std::string crashLogOf(const char* tag, void (*body)(), const std::string& stderrPattern)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!std::getenv("CRASH_TEST_PARENT"))
        setenv("CRASH_TEST_PARENT", std::to_string(getpid()).c_str(), 1);
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       (std::string("crash-home-") + std::getenv("CRASH_TEST_PARENT") + "-" + tag);
    std::filesystem::create_directories(home);
    const char* previous = std::getenv("QUILLMARK_HOME");
    const std::string saved = previous ? previous : "";
    setenv("QUILLMARK_HOME", home.c_str(), 1);

    const std::string program = std::filesystem::path(platform::programPath()).filename().string();
    EXPECT_DEATH(
        {
            CrashHandlerScope scope;
            body();
            std::fprintf(stderr, "went on after the fault\n");
            std::exit(0);
        },
        stderrPattern);

    std::ifstream log(home / (program + ".LOG"));
    std::stringstream text;
    text << log.rdbuf();
    if (previous)
        setenv("QUILLMARK_HOME", saved.c_str(), 1);
    else
        unsetenv("QUILLMARK_HOME");
    std::filesystem::remove_all(home);
    return text.str();
}

void writeToLowMemory()
{
    volatile uintptr_t address = 8;
    *reinterpret_cast<volatile int*>(address) = 1;
}

void divideByZero()
{
    // In assembly, so that no sanitizer check stands before the fault.
    int zero = 0;
    int result;
    asm volatile("cltd; idivl %1" : "=a"(result) : "r"(zero), "a"(1) : "edx");
}

void callAbort()
{
    std::abort();
}

void faultOnTwoThreads()
{
    std::latch start(2);
    auto fault = [&start](const char* name) {
        prctl(PR_SET_NAME, name, 0, 0, 0);
        start.arrive_and_wait();
        writeToLowMemory();
    };
    std::thread first(fault, "faulter-one");
    std::thread second(fault, "faulter-two");
    first.join();
    second.join();
}

// One whole entry: the head with the local time, the build-id of the
// module, the exception, where it happened, the code bytes, then the
// thread and its backtrace up to the closing rule.
std::string entryPattern(const std::string& exception, const std::string& faultModule, const std::string& thread)
{
    const std::string program = std::filesystem::path(platform::programPath()).filename().string();
    return R"(\r\n={67}\r\n)" + escaped(program) +
           R"( Version Uninitialized Build  - \d{1,2}\.\d{1,2}\.\d{4} \d{0,2}:\d{2}\r\n-{67}\r\n)"
           R"(Build ID is [0-9a-f]{40}\r\n)" + escaped(platform::programPath()) + R"(\r\n-{67}\r\n)" +
           "Exception code: " + escaped(exception) + R"(\r\n)" +
           R"(Fault address:  [0-9A-F]{8} [0-9A-F]{2}:[0-9A-F]{8} )" + faultModule + R"(\r\n)" +
           R"(Bytes at CS:EIP:\r\n(([0-9a-f?]{2} ){15}[0-9a-f?]{2}\r\n){2}\r\n)" +
           R"(Fatal error: signal: [^\n]*\nProcess \d+, thread \d+ ")" + thread + R"("\nBacktrace:\n[^=]*={67}\n)";
}

} // namespace

// Each kind of fault leaves one whole entry naming it; a fault in our own
// code is placed in a segment of the program.
TEST(CrashHandlerTest, EachFaultWritesOneWholeEntry)
{
    struct Case
    {
        const char* what;
        void (*body)();
        const char* exception;
        bool inProgram;
    };
    const Case cases[] = {
        {"invalid access", writeToLowMemory, "C0000005 ACCESS_VIOLATION", true},
        {"integer divide", divideByZero, "C0000094 INT_DIVIDE_BY_ZERO", true},
        {"abort", callAbort, "40000015 SIGABRT (abort)", false},
    };
    for (const Case& test : cases) {
        const std::string log = crashLogOf(test.what, test.body, "Exception code: " + escaped(test.exception));
        const std::string pattern =
            entryPattern(test.exception, test.inProgram ? escaped(platform::programPath()) : "", "[^\"]*");
        EXPECT_TRUE(std::regex_match(log, std::regex(pattern))) << test.what << "\n" << log;
        EXPECT_EQ(log.find("went on"), std::string::npos) << test.what;
    }
}

// Two threads that fault at once write an entry each, one after the other,
// never mixed. On a loaded machine the second may not reach its fault before
// the first has ended the process: then one whole entry stands alone.
TEST(CrashHandlerTest, TwoThreadsFaultingTogetherNeverMixTheirEntries)
{
    const std::string log = crashLogOf("two threads", faultOnTwoThreads, "ACCESS_VIOLATION");
    const std::string one = entryPattern("C0000005 ACCESS_VIOLATION", escaped(platform::programPath()), "faulter-one");
    const std::string two = entryPattern("C0000005 ACCESS_VIOLATION", escaped(platform::programPath()), "faulter-two");
    EXPECT_TRUE(std::regex_match(
        log, std::regex("(" + one + two + ")|(" + two + one + ")|(" + one + ")|(" + two + ")")))
        << log;
}

// A fault in a child process ends it after the report: on stderr and in
// the log, headed by the program's line. Nothing runs after the fault.
TEST(CrashHandlerTest, AFaultEndsTheProcessAfterItsEntry)
{
    const std::string program = std::filesystem::path(platform::programPath()).filename().string();
    // The code bytes at the fault: two lines of 16 bytes in hex.
    const std::string log =
        crashLogOf("fault", writeToLowMemory,
                   escaped(program) + " Version Uninitialized Build (.|\n)*ACCESS_VIOLATION(.|\n)*Bytes at CS:EIP:\r\n"
                                      "([0-9a-f][0-9a-f] ){15}[0-9a-f][0-9a-f]\r\n([0-9a-f?][0-9a-f?] ){15}"
                                      "(.|\n)*SIGSEGV");
    EXPECT_NE(log.find(program + " Version Uninitialized Build"), std::string::npos) << log;
    EXPECT_NE(log.find("SIGSEGV"), std::string::npos);
    EXPECT_EQ(log.find("went on"), std::string::npos);
}

} // namespace CrashHandlerTest
