/*
 * Starts real system programs through FNProcess and checks them from outside, by the file a child
 * makes and by sending signal 0 to its process id.
 */
#include "tests/platform/StateDeadline.h"
#include "framework/persistence/FNProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "tests/support/TempHome.h"

namespace {

bool present(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

TEST(FNProcessTest, StartsTheProgramWithOneArgumentAndEndsIt)
{
    testsupport::TempDir dir;
    std::string made = dir.path() + "/a file; rm -rf x";
    {
        FNProcess touch("/usr/bin/touch");
        ASSERT_TRUE(touch.activateOrLaunch(made.c_str()));
        // The child runs on its own, so the file may appear only after the launch has returned.
        for (const statedeadline::Deadline limit; !limit.passed() && !present(made);)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(present(made)); // one argument, spaces and all, no shell
    }

    FNProcess sleeper("/bin/sleep");
    ASSERT_TRUE(sleeper.launch("30"));
    int32_t id = sleeper.getProcessId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(::kill(id, 0), 0);
    EXPECT_FALSE(sleeper.activate());
    sleeper.terminate();
    EXPECT_EQ(sleeper.getProcessId(), 0);
    // An ended child that nobody has waited for still answers signal 0, so this also needs
    // terminate to collect it.
    EXPECT_NE(::kill(id, 0), 0);

    FNProcess missing((dir.path() + "/no-such-program").c_str());
    EXPECT_FALSE(missing.launch(""));
    EXPECT_EQ(missing.getProcessId(), 0);
}

} // namespace
