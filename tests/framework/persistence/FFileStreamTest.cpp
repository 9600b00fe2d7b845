#include "framework/persistence/FFileStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/UProgressHook.h"
#include "tests/support/TempHome.h"

namespace {

class FFileStreamTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    FNFileSystem* system = nativeFileSystem();

    FNPath pathOf(const char* name) { return FNPath((dir.path() + "/" + name).c_str(), kPathFile); }

    FFileStream* create(FNPath& path, const std::string& content)
    {
        auto* stream = static_cast<FFileStream*>(system->createStream(&path, kOpenReadWriteShared, nullptr));
        if (stream != nullptr)
            stream->write(content.data(), int64_t(content.size()));
        return stream;
    }
};

TEST_F(FFileStreamTest, ReadAtTheEndAnswersZeroWithoutError)
{
    FNPath path = pathOf("a.bin");
    FFileStream* stream = create(path, "hello");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getPath(), &path);
    stream->rewind();
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(stream->isEof());
    EXPECT_FALSE(stream->hasError());
    EXPECT_TRUE(stream->isOk());
    system->closeStream(stream);
}

TEST_F(FFileStreamTest, CancelledMonitorStopsTransfersBeforeTheFile)
{
    FNPath path = pathOf("m.bin");
    FFileStream* stream = create(path, "0123456789");
    ASSERT_NE(stream, nullptr);
    UProgressHook monitor;
    bool cancel = false;
    monitor.setCancelFlag(&cancel);
    stream->setMonitor(&monitor);

    stream->seek(2, FStreamer::kSeekSet);
    EXPECT_EQ(monitor.getProgress(), 2);
    char buffer[4];
    EXPECT_EQ(stream->read(buffer, 4), 4);
    EXPECT_EQ(monitor.getProgress(), 6); // advanced by the requested count
    stream->seek(-1, FStreamer::kSeekCurrent);
    EXPECT_EQ(monitor.getProgress(), 5);

    cancel = true;
    EXPECT_EQ(stream->read(buffer, 4), -1);
    EXPECT_EQ(stream->write("xx", 2), -1);
    EXPECT_EQ(stream->tell(), 5);
    stream->rewind();
    EXPECT_EQ(monitor.getProgress(), 0);
    stream->setMonitor(nullptr);
    system->closeStream(stream);
}

TEST_F(FFileStreamTest, FirstErrorWinsUntilCleared)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    FNPath full("/dev/full", kPathFile);
    auto* stream = static_cast<FFileStream*>(system->openStream(&full, kOpenWrite, nullptr));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->write("abc", 3), 0);
    EXPECT_EQ(stream->getError(true), ENOSPC);
    EXPECT_EQ(stream->getError(false), kFileErrorDiskFull);
    FString text;
    stream->formatError(text);
    EXPECT_STREQ(text.text(), "No space left on device");

    char byte;
    EXPECT_EQ(stream->read(&byte, 1), 0); // write-only: EBADF, dropped
    EXPECT_EQ(stream->getError(true), ENOSPC);
    stream->clearError();
    EXPECT_FALSE(stream->hasError());
    EXPECT_EQ(stream->read(&byte, 1), 0);
    EXPECT_EQ(stream->getError(true), EBADF);
    EXPECT_EQ(stream->getError(false), kFileErrorOther);
    system->closeStream(stream);
}

TEST_F(FFileStreamTest, ShrinkingKeepsThePositionBeyondTheEnd)
{
    FNPath path = pathOf("s.bin");
    FFileStream* stream = create(path, "0123456789");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_TRUE(stream->setSize(4));
    EXPECT_EQ(stream->tell(), 10);
    EXPECT_EQ(stream->getSize(), 4);
    EXPECT_EQ(system->getStreamSize(stream), 4);
    EXPECT_TRUE(stream->isEof());
    system->closeStream(stream);
}

TEST_F(FFileStreamTest, SizeOfAWriteThroughStreamLeavesThePosition)
{
    FNPath path = pathOf("w.bin");
    system->closeStream(create(path, "0123456789"));
    auto* stream = static_cast<FFileStream*>(system->openStream(&path, kOpenWrite | kOpenUnbuffered, nullptr));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->seek(3, FStreamer::kSeekSet), 3);
    EXPECT_EQ(stream->getSize(), 10);
    EXPECT_EQ(stream->tell(), 3);
    system->closeStream(stream);
}

TEST_F(FFileStreamTest, ClonesShareTheFileAndCloseOnce)
{
    FNPath path = pathOf("c.bin");
    FFileStream* stream = create(path, "abcdef");
    ASSERT_NE(stream, nullptr);
    auto* copy = static_cast<FFileStream*>(stream->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getHandle(), stream->getHandle());
    EXPECT_EQ(copy->getPath(), &path);
    system->closeStream(stream);
    // The clone's own descriptor still reads the file.
    EXPECT_EQ(copy->seek(0, FStreamer::kSeekSet), 0);
    char buffer[6];
    EXPECT_EQ(copy->read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    int handle = copy->getHandle();
    copy->removeReference();
    EXPECT_EQ(::fcntl(handle, F_GETFD), -1); // closed with the clone
}

TEST(FileErrorTest, SystemCodesMapToFrameworkCodes)
{
    const struct
    {
        int32_t system;
        int32_t framework;
    } cases[] = {
        {0, 0},
        {ENOENT, kFileErrorNotFound},
        {EACCES, kFileErrorAccessDenied},
        {EIO, kFileErrorDevice},
        {ENOSPC, kFileErrorDiskFull},
        {ENAMETOOLONG, kFileErrorInvalidName},
        {EROFS, kFileErrorReadOnly},
        {EBUSY, kFileErrorOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapSystemError(c.system), c.framework) << c.system;

    FString text;
    formatSystemError(0, text);
    EXPECT_STREQ(text.text(), "No error occurred.");
    formatSystemError(ENOENT, text);
    EXPECT_STREQ(text.text(), "No such file or directory");
}

} // namespace
