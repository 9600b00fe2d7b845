/*
 * Exercises the file system object from getVstFileSystem() on real files in a temporary folder:
 * lookup, folder creation, copying and modification times. Copying has two ways, chosen by whether
 * a progress hook is passed. Without a hook an existing target is left alone; with one it is
 * replaced, each block is reported, and the copy can be cancelled. A recording hook supplies both
 * the list of reports and the moment of cancelling.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <future>
#include <fstream>
#include <string>
#include <vector>

#include "framework/persistence/UProgressHook.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/support/TempHome.h"

namespace vstfilesystemtest {

namespace {

// A file that cannot be opened reads as an empty text, so a comparison with non-empty content also
// proves that the file is there.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps each reported value and passes it on to the base class. Cancelling depends on the number
// of reports: with cancelAfter at 1, isCanceled() turns true after the first setProgress(), while
// 0 means that it stays false.
class RecordingProgress : public UProgressHook
{
public:
    void setProgress(int32_t value) override
    {
        reported.push_back(value);
        UProgressHook::setProgress(value);
    }
    bool isCanceled() const override { return cancelAfter > 0 && int32_t(reported.size()) >= cancelAfter; }

    std::vector<int32_t> reported;
    int32_t cancelAfter = 0;
};

TEST(VstFileSystemTest, ExistsAndFolders)
{
    testsupport::TempDir dir;
    IVstFileSystem* fs = getVstFileSystem();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is looked up.
    std::ofstream(dir.path() + "/Take.wav") << "x";
    EXPECT_TRUE(fs->exists(VstPath((dir.path() + "/Take.wav").c_str())));
    // Only names in a volume's root folder match another case.
    EXPECT_FALSE(fs->exists(VstPath((dir.path() + "/TAKE.WAV").c_str())));
    // Relies on the machine having /etc: the name is found in another case because it sits
    // directly in the root folder.
    EXPECT_TRUE(fs->exists(VstPath("/ETC")));
    EXPECT_FALSE(fs->exists(VstPath("/no-such-folder-here")));
    EXPECT_FALSE(fs->exists(VstPath()));
    EXPECT_FALSE(fs->exists(VstPath("archive://lib/x.wav")));

    // createFolder makes one level and fails if the parent is missing. A folder that already
    // exists counts as success, so callers need not check first.
    EXPECT_FALSE(fs->createFolder(VstPath((dir.path() + "/missing/child").c_str())));
    EXPECT_TRUE(fs->createFolder(VstPath((dir.path() + "/made").c_str())));
    EXPECT_TRUE(fs->createFolder(VstPath((dir.path() + "/made").c_str())));

    char text[VstPath::kTextSize];
    fs->getPathText(text, VstPath("/a/b.wav"));
    EXPECT_STREQ("/a/b.wav", text);
}

TEST(VstFileSystemTest, CopyWithoutProgressNeverReplacesATarget)
{
    testsupport::TempDir dir;
    IVstFileSystem* fs = getVstFileSystem();
    const std::string source = dir.path() + "/source.bin", target = dir.path() + "/target.bin";
    std::ofstream(source) << "new content";
    std::ofstream(target) << "old";
    // With a null hook an existing target makes the copy fail, and its old content must survive.
    EXPECT_FALSE(fs->copyFile(VstPath(source.c_str()), VstPath(target.c_str()), 0, nullptr));
    EXPECT_EQ("old", readFile(target));

    const std::string fresh = dir.path() + "/fresh.bin";
    EXPECT_TRUE(fs->copyFile(VstPath(source.c_str()), VstPath(fresh.c_str()), 0, nullptr));
    EXPECT_EQ("new content", readFile(fresh));
    EXPECT_FALSE(fs->copyFile(VstPath((dir.path() + "/none").c_str()), VstPath((dir.path() + "/x").c_str()), 0,
                              nullptr));
}

// Opening a FIFO for reading normally blocks until some process opens it for writing, so a copy
// that simply opened its source could hang for good.
TEST(VstFileSystemTest, CopyFromAFifoFailsWithoutWaitingForAWriter)
{
    testsupport::TempDir dir;
    IVstFileSystem* fs = getVstFileSystem();
    const std::string fifo = dir.path() + "/sample.wav";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    RecordingProgress progress;
    // The casts give both list elements the same type; a bare nullptr beside &progress would not
    // let the compiler deduce one.
    for (UProgressHook* hook : {static_cast<UProgressHook*>(nullptr), static_cast<UProgressHook*>(&progress)}) {
        SCOPED_TRACE(hook ? "with progress" : "without progress");
        const std::string target = dir.path() + (hook ? "/copy-progress.wav" : "/copy.wav");
        // The copy runs on its own thread so that the test can stop waiting after five seconds. A
        // future from std::async also waits in its destructor, so a copy still blocked must be
        // released before the test can leave.
        auto copied = std::async(std::launch::async,
                                 [&] { return fs->copyFile(VstPath(fifo.c_str()), VstPath(target.c_str()), 0, hook); });
        if (copied.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Free the blocked open by playing the writer, so the test can end.
            const int peer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            copied.wait();
            if (peer >= 0)
                ::close(peer);
            FAIL() << "copying from a FIFO waited for a writer";
        }
        EXPECT_FALSE(copied.get());
        EXPECT_NE(0, ::access(target.c_str(), F_OK)) << "no target is made";
    }
}

// Blocks are 16384 bytes and the reports are running totals, not block sizes: 40000 bytes give
// 16384, 32768 and then 40000, the last block holding 7232.
TEST(VstFileSystemTest, CopyWithProgressReportsEveryBlockAndStopsOnCancel)
{
    testsupport::TempDir dir;
    IVstFileSystem* fs = getVstFileSystem();
    const std::string source = dir.path() + "/source.bin";
    std::string bytes(40000, 0);
    // A period of 251 does not divide the block size: the second block starts at 16384 % 251 = 69
    // instead of 0, so a repeated or swapped block would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    std::ofstream(source, std::ios::binary) << bytes;

    RecordingProgress progress;
    const std::string target = dir.path() + "/copy.bin";
    EXPECT_TRUE(fs->copyFile(VstPath(source.c_str()), VstPath(target.c_str()), 0, &progress));
    EXPECT_EQ((std::vector<int32_t>{16384, 32768, 40000}), progress.reported);
    EXPECT_EQ(bytes, readFile(target));

    RecordingProgress again;
    std::ofstream(dir.path() + "/short.bin") << "short";
    // The target still holds 40000 bytes from the first copy, so reading back just "short" proves
    // that it was truncated and not merely overwritten at the front.
    EXPECT_TRUE(fs->copyFile(VstPath((dir.path() + "/short.bin").c_str()), VstPath(target.c_str()), 0, &again));
    EXPECT_EQ("short", readFile(target));

    RecordingProgress cancelling;
    cancelling.cancelAfter = 1;
    const std::string cut = dir.path() + "/cut.bin";
    EXPECT_FALSE(fs->copyFile(VstPath(source.c_str()), VstPath(cut.c_str()), 0, &cancelling));
    // The block written before the cancel stays on disk: the call returns false, but the partial
    // target is not removed, which leaves cleaning up to the caller.
    EXPECT_EQ(16384u, readFile(cut).size());
}

TEST(VstFileSystemTest, ModificationTimesCountFrom1601)
{
    testsupport::TempDir dir;
    IVstFileSystem* fs = getVstFileSystem();
    // 0 stands for no time available, both for a missing file and for an empty path.
    EXPECT_EQ(0, fs->getModificationTime(VstPath((dir.path() + "/missing.wav").c_str())));
    EXPECT_EQ(0, fs->getModificationTime(VstPath()));
    const std::string file = dir.path() + "/now.wav";
    std::ofstream(file) << "x";
    // Converts Unix time to seconds since 1601: the span up to 1970 is 134774 days of 86400
    // seconds, which is 11644473600. The tolerance of 5 seconds below allows for the time between
    // the two clock readings.
    const int64_t now = int64_t(std::time(nullptr)) + 11644473600LL;
    EXPECT_NEAR(double(now), double(fs->getModificationTime(VstPath(file.c_str()))), 5.0);
}

} // namespace

} // namespace vstfilesystemtest
