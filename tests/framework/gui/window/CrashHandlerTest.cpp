#include "framework/gui/window/CrashHandler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// A fault in a child process ends it after the report: on stderr and in
// the log, headed by the program's line. Nothing runs after the fault.
TEST(CrashHandlerTest, AFaultEndsTheProcessAfterItsEntry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs this body again in a child: it takes the parent's folder.
    if (!std::getenv("CRASH_TEST_HOME"))
        setenv("CRASH_TEST_HOME",
               (std::filesystem::temp_directory_path() / ("crash-home-" + std::to_string(getpid()))).c_str(), 1);
    const std::filesystem::path home = std::getenv("CRASH_TEST_HOME");
    std::filesystem::create_directories(home);
    const char* previous = std::getenv("QUILLMARK_HOME");
    const std::string saved = previous ? previous : "";
    setenv("QUILLMARK_HOME", home.c_str(), 1);

    const std::string program = std::filesystem::path(platform::programPath()).filename().string();
    auto crash = [] {
        CrashHandlerScope scope;
        volatile uintptr_t address = 8;
        *reinterpret_cast<volatile int*>(address) = 1;
        std::fprintf(stderr, "went on after the fault\n");
        std::exit(0);
    };
    // The code bytes at the fault: two lines of 16 bytes in hex.
    EXPECT_DEATH(crash(), program + " Version Uninitialized Build (.|\n)*SIGSEGV(.|\n)*Bytes at CS:EIP:\n"
                                    "([0-9a-f][0-9a-f] ){15}[0-9a-f][0-9a-f]\n([0-9a-f?][0-9a-f?] ){15}");

    std::ifstream log(home / (program + ".LOG"));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find(program + " Version Uninitialized Build"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("SIGSEGV"), std::string::npos);
    EXPECT_EQ(text.str().find("went on"), std::string::npos);

    if (previous)
        setenv("QUILLMARK_HOME", saved.c_str(), 1);
    else
        unsetenv("QUILLMARK_HOME");
    std::filesystem::remove_all(home);
    unsetenv("CRASH_TEST_HOME");
}

} // namespace CrashHandlerTest
