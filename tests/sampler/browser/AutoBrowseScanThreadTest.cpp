// The media scan on its worker thread: the GUI thread sees its progress
// through posted messages (at most 20 a second), a second scan in the process
// waits for the first and says so, and a controller destroyed in the middle
// of its scan stops and waits for its worker first. Also run under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UStringValue.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "tests/support/TempHome.h"

namespace autobrowsethreadtest {

using Clock = std::chrono::steady_clock;

class AutoBrowseScanThread : public testing::Test
{
protected:
    void SetUp() override
    {
        top = dir.path() + "/lib";
        for (int32_t f = 0; f < 60; ++f) {
            const std::string folder = top + "/set" + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int32_t i = 0; i < 40; ++i)
                std::ofstream(folder + "/s" + std::to_string(i) + ".wav") << "RIFF";
        }
        database = std::make_unique<AutoBrowseDB>(FNPath((dir.path() + "/a.db").c_str(), kPathFile));
    }
    // The GUI loop: delivers what the worker posted until the scan has ended.
    static void deliverUntilDone(AutoBrowseController& scanner, const std::function<void()>& each = {})
    {
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        while (scanner.isRunning() && Clock::now() < limit) {
            if (FMessenger* messenger = FMessenger::getInstance())
                messenger->deliverMessages();
            if (each)
                each();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static std::string text(UStringValue* value)
    {
        FString out;
        if (value)
            value->toString(out);
        return out.text() ? out.text() : "";
    }

    testsupport::TempDir dir;
    std::string top;
    std::unique_ptr<AutoBrowseDB> database;
};

TEST_F(AutoBrowseScanThread, ProgressReachesTheGuiThreadAtMostTwentyTimesASecond)
{
    AutoBrowseController scanner(database.get());
    scanner.addScanFolder(top.c_str());
    const Clock::time_point started = Clock::now();
    ASSERT_TRUE(scanner.startScan());
    EXPECT_FALSE(scanner.startScan()) << "one scan per controller at a time";
    int32_t changes = 0;
    std::string last;
    bool sawFolder = false;
    deliverUntilDone(scanner, [&] {
        const std::string now = text(scanner.getFolderInfo());
        sawFolder = sawFolder || now.rfind("Current folder: " + top, 0) == 0;
        changes += now != last;
        last = now;
    });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_FALSE(scanner.isRunning());
    EXPECT_EQ(scanner.getFilesFound(), 60 * 40);
    EXPECT_LE(changes, int32_t(seconds * 20) + 2);
    EXPECT_EQ(text(scanner.getFolderInfo()), "") << "cleared when the scan has ended";
    if (seconds > 0.2) {
        EXPECT_TRUE(sawFolder);
    }
}

TEST_F(AutoBrowseScanThread, ASecondScanWaitsForTheFirstAndSaysSo)
{
    AutoBrowseController first(database.get()), second(database.get());
    first.addScanFolder(top.c_str());
    second.addScanFolder((top + "/set3").c_str());
    ASSERT_TRUE(first.startScan());
    while (first.getFilesRead() == 0 && first.isRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(second.startScan());
    bool waited = false;
    deliverUntilDone(second, [&] {
        if (!waited && text(second.getFolderInfo()) == "Waiting for another scan to end ...") {
            waited = true;
            EXPECT_EQ(second.getFilesFound(), 0);
            EXPECT_TRUE(first.isRunning());
        }
    });
    deliverUntilDone(first);
    EXPECT_TRUE(waited);
    EXPECT_EQ(second.getFilesFound(), 40);
    EXPECT_EQ(first.getFilesFound(), 60 * 40);
}

TEST_F(AutoBrowseScanThread, DestroyingTheControllerMidScanStopsAndJoinsItsWorker)
{
    auto scanner = std::make_unique<AutoBrowseController>(database.get());
    scanner->addScanFolder(top.c_str());
    ASSERT_TRUE(scanner->startScan());
    while (scanner->getFilesRead() < 100 && scanner->isRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const Clock::time_point asked = Clock::now();
    scanner.reset();
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
    // What it posted went with it.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->deliverMessages();
    // The database is free for the next scan.
    AutoBrowseController next(database.get());
    next.addScanFolder((top + "/set0").c_str());
    next.scan();
    EXPECT_EQ(next.getFilesFound(), 40);
}

} // namespace autobrowsethreadtest
