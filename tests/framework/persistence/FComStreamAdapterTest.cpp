/*
 * Checks that an adapter offering the COM stream interfaces passes calls on to an FStream and
 * translates results, counts and positions correctly. In the tests the adapter and the stream are
 * counted separately: adapt wraps a stream the test already owns, and the test later releases the
 * adapter first and then its own hold on the stream. Memory streams cover most cases, a probe
 * subclass records seeks and can refuse reads, and a file on disk covers the size query for a real
 * file.
 */
#include "framework/persistence/FComStreamAdapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileStream.h"
#include "framework/persistence/FNFileSystem.h"
#include "tests/support/TempHome.h"

namespace {

// A memory stream that remembers the last seek it was asked for and can be
// told to fail its reads.
class ProbeStream : public FMemoryStream
{
public:
    // A result of -1 is the stream's way to report an error here, as distinct from 0 at the end of
    // the data, and the adapter has to keep the two apart.
    int64_t read(void* buffer, int64_t count) override { return failReads ? -1 : FMemoryStream::read(buffer, count); }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        lastOffset = offset;
        lastMode = mode;
        return FMemoryStream::seek(offset, mode);
    }
    using FMemoryStream::read;
    using FMemoryStream::seek;

    bool failReads = false;
    int64_t lastOffset = 0;
    // Differs from the modes 0 and 1 that the tests pass, so a seek that never arrives cannot look
    // like a recorded one.
    int32_t lastMode = -1;
};

FComStreamAdapter* adapt(FStream* stream)
{
    return new FComStreamAdapter(stream);
}

} // namespace

TEST(FComStreamAdapterTest, AnswersTheStreamInterfacesAndHoldsTheStream)
{
    auto* stream = new FMemoryStream;
    FComStreamAdapter* adapter = adapt(stream);
    // One reference comes from new and belongs to the test, the second is taken by the adapter.
    EXPECT_EQ(stream->getRefCount(), 2);

    for (const FUID& iid : {kFUnknownIID, ISequentialStream::kIID, IStream::kIID}) {
        void* object = nullptr;
        EXPECT_EQ(adapter->queryInterface(iid, &object), kResultOk);
        EXPECT_EQ(object, static_cast<IStream*>(adapter));
        // A successful query adds a reference, so releasing it brings the count back to 1 for the
        // next id.
        EXPECT_EQ(adapter->release(), 1u);
    }
    // Starts out non-null so that the check below proves a refused query clears the pointer.
    void* object = &object;
    EXPECT_EQ(adapter->queryInterface(IBStream::kIID, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);

    EXPECT_EQ(adapter->addRef(), 2u);
    EXPECT_EQ(adapter->release(), 1u);
    EXPECT_EQ(adapter->release(), 0u);
    // The last release ended the adapter and gave back its reference, leaving the one from new.
    EXPECT_EQ(stream->getRefCount(), 1);
    stream->removeReference();
}

TEST(FComStreamAdapterTest, ReadsWritesAndSeeksThroughTheStream)
{
    auto* stream = new FMemoryStream;
    FComStreamAdapter* adapter = adapt(stream);
    uint32_t count = 99;
    EXPECT_EQ(adapter->Write("abcdef", 6, &count), kResultOk);
    EXPECT_EQ(count, 6u);

    uint64_t position = 99;
    // Mode 1 counts from the current position: the write ended at 6, and 6 - 4 = 2. That leaves
    // four bytes for the read of eight below.
    EXPECT_EQ(adapter->Seek(-4, 1, &position), kResultOk);
    EXPECT_EQ(position, 2u);
    char buffer[8] = {};
    EXPECT_EQ(adapter->Read(buffer, 8, &count), kResultOk);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    // At the end a read is still a success with nothing read.
    EXPECT_EQ(adapter->Read(buffer, 8, &count), kResultOk);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(adapter->SetSize(3), kResultOk);
    EXPECT_EQ(stream->getSize(), 3);
    EXPECT_EQ(adapter->Clone(nullptr), kStgInsufficientMemory);
    EXPECT_EQ(adapter->CopyTo(nullptr, 1, nullptr, nullptr), kNotImplemented);
    EXPECT_EQ(adapter->Commit(0), kResultOk);
    adapter->release();
    stream->removeReference();
}

TEST(FComStreamAdapterTest, FailuresOfTheStreamAreNotReportedAsSuccess)
{
    // A window onto four bytes of caller memory takes no more than four.
    char memory[4] = {};
    auto* window = new FMemoryStream(memory, 4);
    FComStreamAdapter* adapter = adapt(window);
    uint32_t count = 99;
    EXPECT_EQ(adapter->Write("abcdefgh", 8, &count), kStgMediumFull);
    // Only an upper bound is checked, so the adapter may take part of the data or none of it.
    EXPECT_LE(count, 4u);
    EXPECT_EQ(adapter->SetSize(100), kStgMediumFull);
    adapter->release();
    window->removeReference();

    auto* probe = new ProbeStream;
    probe->write("xyz", 3);
    probe->failReads = true;
    adapter = adapt(probe);
    char buffer[4];
    count = 99;
    EXPECT_EQ(adapter->Read(buffer, 4, &count), kStgReadFault);
    EXPECT_EQ(count, 0u);
    uint64_t position = 77;
    // Ten bytes before the start is no valid target. The caller's 77 must survive, since a failed
    // seek has no position to report.
    EXPECT_EQ(adapter->Seek(-10, 0, &position), kStgSeekError);
    EXPECT_EQ(position, 77u);
    adapter->release();
    probe->removeReference();
}

TEST(FComStreamAdapterTest, SeeksCarryTheWholeDistance)
{
    auto* probe = new ProbeStream;
    FComStreamAdapter* adapter = adapt(probe);
    // Cut down to 32 bits this distance would be 5, so a narrowing anywhere on the way shows up.
    const int64_t far = (int64_t(1) << 32) + 5;
    adapter->Seek(far, 1, nullptr);
    EXPECT_EQ(probe->lastOffset, far);
    EXPECT_EQ(probe->lastMode, 1);
    adapter->release();
    probe->removeReference();
}

TEST(FComStreamAdapterTest, StatGivesTheSizeAndKeepsThePosition)
{
    auto* stream = new ProbeStream;
    stream->write("0123456789", 10);
    stream->seek(4, FStreamer::kSeekSet);
    FComStreamAdapter* adapter = adapt(stream);
    StreamStatistics statistics;
    // Fills the structure with a nonzero pattern, so the fields expected to be 0 or null below
    // must really be written by Stat.
    std::memset(static_cast<void*>(&statistics), 0xAB, sizeof statistics);
    EXPECT_EQ(adapter->Stat(&statistics, 0), kResultOk);
    EXPECT_EQ(statistics.type, 2u);
    EXPECT_EQ(statistics.size, 10u);
    EXPECT_EQ(statistics.name, nullptr);
    EXPECT_EQ(statistics.mode, 0u);
    // Finding the size must not move the stream: it was put at 4, away from both ends, to make a
    // missing restore visible.
    EXPECT_EQ(stream->tell(), 4);
    EXPECT_EQ(adapter->Stat(nullptr, 0), kResultOk);
    adapter->release();
    stream->removeReference();

    testsupport::TempDir dir;
    FNPath path((dir.path() + "/file.bin").c_str(), kPathFile);
    FNFileSystem* system = nativeFileSystem();
    auto* file = static_cast<FFileStream*>(system->createStream(&path, kOpenReadWriteShared, nullptr));
    ASSERT_NE(file, nullptr);
    file->write("abcdefg", 7);
    adapter = adapt(file);
    EXPECT_EQ(adapter->Stat(&statistics, 0), kResultOk);
    // The structure still held 10 from the memory stream, so 7 can only come from this call.
    EXPECT_EQ(statistics.size, 7u);
    EXPECT_EQ(file->tell(), 7);
    adapter->release();
    system->closeStream(file);
}
