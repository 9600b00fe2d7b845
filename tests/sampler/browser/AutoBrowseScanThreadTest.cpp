// The media scan on its worker thread: the GUI thread sees its progress
// through posted messages (at most 20 a second), a second scan in the process
// waits for the first and says so, a controller destroyed in the middle of
// its scan stops and waits for its worker first, the last instance's close
// ends every scan first, and closing the window that
// owns a scan is clean whether the scan walks or waits for another
// connection's batch. Also run under ThreadSanitizer.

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
#include "framework/gui/window/UWindow.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/browser/SqliteDatabase.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/TempHome.h"

namespace autobrowsethreadtest {

using Clock = std::chrono::steady_clock;

std::string mediadbIntegrityOf(const std::string& file)
{
    Sqlite::Database db{FNPath(file.c_str(), kPathFile)};
    Sqlite::Query query(&db, "pragma integrity_check", true);
    return query.next() ? query.columnText(0) : "no answer";
}

// 60 folders of 40 wave files below the folder's "lib".
std::string makeLibrary(const std::string& parent)
{
    const std::string top = parent + "/lib";
    for (int32_t f = 0; f < 60; ++f) {
        const std::string folder = top + "/set" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int32_t i = 0; i < 40; ++i)
            std::ofstream(folder + "/s" + std::to_string(i) + ".wav") << "RIFF";
    }
    return top;
}

class AutoBrowseScanThread : public testing::Test
{
protected:
    void SetUp() override
    {
        top = makeLibrary(dir.path());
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

// The last instance's close ends every scan of the process before the
// database closes: the one walking, one waiting for it, one waiting for
// another connection's batch. Their workers have ended when it returns.
TEST_F(AutoBrowseScanThread, EndingTheScansStopsAndJoinsEveryWorkerWhateverItWaitsFor)
{
    for (const bool otherBatch : {false, true}) {
        SCOPED_TRACE(otherBatch ? "another connection holds the write lock" : "walking");
        std::unique_ptr<AutoBrowseDB> other;
        if (otherBatch) {
            other = std::make_unique<AutoBrowseDB>(FNPath((dir.path() + "/a.db").c_str(), kPathFile));
            ASSERT_TRUE(other->beginBatch());
            FolderStack stack(FNPath((top + "/held").c_str(), kPathFolder));
            other->addFile(FNPath((top + "/held/h.wav").c_str(), kPathFile), -1, stack);
        }
        AutoBrowseController first(database.get()), second(database.get());
        first.addScanFolder(top.c_str());
        second.addScanFolder((top + "/set3").c_str());
        ASSERT_TRUE(first.startScan());
        if (!otherBatch)
            while (first.getFilesRead() < 100 && first.isRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(second.startScan());
        const Clock::time_point asked = Clock::now();
        AutoBrowseController::endScans();
        EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1));
        const int64_t read = first.getFilesRead() + second.getFilesRead();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(first.getFilesRead() + second.getFilesRead(), read) << "a worker runs on";
        // What they posted ends their scans as a cancel does.
        deliverUntilDone(first);
        deliverUntilDone(second);
        EXPECT_FALSE(first.isRunning());
        EXPECT_FALSE(second.isRunning());
        if (other) {
            EXPECT_TRUE(other->endBatch());
        }
        other.reset();
        EXPECT_EQ(mediadbIntegrityOf(dir.path() + "/a.db"), "ok");
    }
    // The database is free for the next scan, which records everything.
    AutoBrowseController next(database.get());
    next.addScanFolder(top.c_str());
    next.scan();
    EXPECT_EQ(next.getFilesFound(), 60 * 40);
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

// The editor that started a scan: its window going lets go of the scan.
class ScanOwner : public ICloseWindowNotification
{
public:
    explicit ScanOwner(AutoBrowseController* scanner) : scanner(scanner) {}
    void windowClosed(IWindow*) override
    {
        closedAt = Clock::now();
        if (scanner)
            scanner->release();
        scanner = nullptr;
        releasedAt = Clock::now();
    }
    AutoBrowseController* scanner;
    Clock::time_point closedAt, releasedAt;
};

class AutoBrowseOwnerWindow : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        top = makeLibrary(dir.path());
        file = dir.path() + "/a.db";
        database = std::make_unique<AutoBrowseDB>(FNPath(file.c_str(), kPathFile));
    }
    void TearDown() override
    {
        database.reset();
        PlainSchemeFixture::TearDown();
    }
    testsupport::TempDir dir;
    std::string top, file;
    std::unique_ptr<AutoBrowseDB> database;
};

TEST_F(AutoBrowseOwnerWindow, ClosingTheOwnersWindowMidScanStopsTheScanAtOnce)
{
    struct Case
    {
        const char* what;
        bool otherBatch; // another connection holds the write lock: the scan waits
    };
    for (const Case& c : {Case{"walking", false}, Case{"waiting for another batch", true}}) {
        SCOPED_TRACE(c.what);
        // The other connection: another process's scan, as far as the file's locks go.
        std::unique_ptr<AutoBrowseDB> other;
        if (c.otherBatch) {
            other = std::make_unique<AutoBrowseDB>(FNPath(file.c_str(), kPathFile));
            ASSERT_TRUE(other->beginBatch());
            FolderStack stack(FNPath((top + "/held").c_str(), kPathFolder));
            other->addFile(FNPath((top + "/held/h.wav").c_str(), kPathFile), -1, stack);
        }
        auto* scanner = new AutoBrowseController(database.get());
        scanner->addScanFolder(top.c_str());
        ScanOwner owner(scanner);
        auto* window = new UWindow(URect(10, 10, 210, 110), UWindow::kTitle, FString("editor"));
        window->addCloseNotification(&owner);
        window->show();
        pump();
        ASSERT_TRUE(scanner->startScan());
        if (c.otherBatch) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_TRUE(scanner->isRunning());
            EXPECT_EQ(scanner->getFilesRead(), 0);
        } else {
            while (scanner->getFilesRead() < 100 && scanner->isRunning())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(scanner->isRunning());
        }
        EXPECT_TRUE(window->close());
        EXPECT_EQ(owner.scanner, nullptr);
        EXPECT_LT(owner.releasedAt - owner.closedAt, std::chrono::seconds(1));
        // What the worker posted went with the controller.
        pump();
        if (other) {
            EXPECT_TRUE(other->endBatch());
        }
        other.reset();
        EXPECT_EQ(mediadbIntegrityOf(file), "ok");
        // The database is free for the next scan, which records everything.
        AutoBrowseController next(database.get());
        next.addScanFolder(top.c_str());
        next.scan();
        EXPECT_EQ(next.getFilesFound(), 60 * 40);
    }
}

TEST_F(AutoBrowseOwnerWindow, AScanWaitsForAnotherConnectionsBatchLongerThanTheGuiThreadWould)
{
    AutoBrowseDB other(FNPath(file.c_str(), kPathFile));
    ASSERT_TRUE(other.beginBatch());
    const std::string held = dir.path() + "/held";
    FolderStack stack(FNPath(held.c_str(), kPathFolder));
    other.addFile(FNPath((held + "/h.wav").c_str(), kPathFile), -1, stack);
    AutoBrowseController scanner(database.get());
    scanner.addScanFolder(top.c_str());
    ASSERT_TRUE(scanner.startScan());
    // Past the GUI thread's two seconds: the scan has not given up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(scanner.getFilesRead(), 0);
    EXPECT_TRUE(other.endBatch());
    scanner.waitForScan();
    EXPECT_EQ(scanner.getFilesFound(), 60 * 40);
    EXPECT_GT(database->getFileId(FNPath((top + "/set59/s39.wav").c_str(), kPathFile)), 0);
    EXPECT_GT(database->getFileId(FNPath((held + "/h.wav").c_str(), kPathFile)), 0);
}

} // namespace autobrowsethreadtest
