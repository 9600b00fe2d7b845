// Kestrel reads "translation.xml" beside its program when it starts, before
// it looks for its plug-in: a copy of the program in a folder of its own with
// a damaged file shows the translation error box (written to stderr in
// headless runs), then finds no plug-in there and ends.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "KestrelRun.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

namespace KestrelTranslationTest {

TEST(KestrelTranslation, StartUpReadsTheFileBesideTheProgram)
{
    testsupport::TempHome home;
    const std::string dir = home.path() + "/program";
    std::filesystem::create_directories(dir);
    const std::string program = dir + "/Kestrel";
    std::error_code failed;
    ASSERT_TRUE(std::filesystem::copy_file(KESTREL_PROGRAM, program, failed)) << failed.message();
    testsupport::writeFile(dir + "/translation.xml",
                           "<LanguageTable>\n<language key=\"de\" extra=\"1\">Deutsch</language>\n</LanguageTable>");
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    const std::string log = home.path() + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(program, log);
    ASSERT_NE(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0)
        e2e::terminate(pid);
    unsetenv("QUILLMARK_NONINTERACTIVE");
    const std::string text = e2e::readText(log);
    ASSERT_NE(ended, 0) << "Kestrel did not end:\n" << text;
    const size_t box = text.find("Translation Error: An error occurred while parsing translation:\n"
                                 "The language tag requires a single key/value pair!\n\n"
                                 "<LanguageTable>\n<language key=\"de\" extra=\"1\">  <====== HERE ======  Deutsch");
    EXPECT_NE(box, std::string::npos) << text;
    const size_t missing = text.find("Plugin \"Kestrel.so\" not found!");
    EXPECT_NE(missing, std::string::npos) << text;
    EXPECT_LT(box, missing) << text;
}

} // namespace KestrelTranslationTest
