/*
 * Tests a stream that keeps its content in memory, either in a block of its own that grows or in
 * fixed memory lent by the caller, and a second stream that reads and writes through a CmBuffer.
 * The memory stream has a position separate from its size, while the buffer stream uses the
 * buffer's length mark as its position. The stored forms are checked byte by byte, and damaged
 * input must fail without claiming much memory. Further tests cover copying, attributes and access
 * through interfaces.
 */
#include "framework/core/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/framework/core/StreamTestSupport.h"

namespace fmemorystreamtest {

using streamtest::contentOf;
using streamtest::PlainArchive;
using streamtest::StreamHolder;
using streamtest::streamOf;

namespace {

// Takes ints so that bytes above 0x7F can be listed without narrowing errors; each value is cut
// down to one byte.
std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace

TEST(FMemoryStream, GrowsInSteps)
{
    StreamHolder s(new FMemoryStream());
    EXPECT_EQ(s->getData(), nullptr);
    ASSERT_EQ(s->write("x", 1), 1);
    EXPECT_EQ(s->getCapacity(), 4096);
    EXPECT_EQ(s->getSize(), 1);
    std::string more(4096, 'y');
    ASSERT_EQ(s->write(more.data(), 4096), 4096);
    // Capacity goes up in whole steps of 4096: 1 byte takes one step, 4097 bytes take two.
    EXPECT_EQ(s->getCapacity(), 8192);
    EXPECT_EQ(s->getSize(), 4097);
    EXPECT_TRUE(s->isOk());
}

TEST(FMemoryStream, SeeksAndReadsPastTheEnd)
{
    StreamHolder s(streamOf(std::string(100, 'a')));
    // Seeking from the end stops at the size, while the absolute seek to 500 below is accepted
    // although it lies beyond the end.
    EXPECT_EQ(s->seek(10, FStreamer::kSeekEnd), 100);
    EXPECT_EQ(s->seek(-10, FStreamer::kSeekEnd), 90);
    EXPECT_EQ(s->seek(5, FStreamer::kSeekCurrent), 95);
    EXPECT_EQ(s->seek(3, 9), 95); // unknown mode: unchanged
    EXPECT_EQ(s->seek(500, FStreamer::kSeekSet), 500);
    char buffer[8];
    // Nothing can be read at 500, and the failed read pulls the position back to the end at 100.
    EXPECT_EQ(s->read(buffer, 8), 0);
    EXPECT_EQ(s->tell(), 100);

    // A write after a seek beyond the end extends the size.
    s->seek(200, FStreamer::kSeekSet);
    EXPECT_EQ(s->write("z", 1), 1);
    EXPECT_EQ(s->getSize(), 201);

    // A negative position reads and writes nothing.
    s->seek(-5, FStreamer::kSeekSet);
    EXPECT_EQ(s->read(buffer, 8), 0);
    EXPECT_EQ(s->write("q", 1), 0);
    EXPECT_EQ(s->getSize(), 201);
}

TEST(FMemoryStream, CallerMemoryIsNeverGrown)
{
    char memory[16];
    std::memset(memory, '.', sizeof memory);
    {
        // The inner scope ends the stream before the memory is inspected, which shows that the
        // destructor leaves the caller's block alone.
        StreamHolder s(new FMemoryStream(memory, 16));
        EXPECT_FALSE(s->ownsMemory());
        ASSERT_EQ(s->write("0123456789abcdef", 16), 16);
        EXPECT_TRUE(s->isOk());
        // The 16 bytes are full. Lent memory cannot be exchanged for a larger block, so the write
        // fails and marks the stream as failed.
        EXPECT_EQ(s->write("!", 1), 0);
        EXPECT_FALSE(s->isOk());
        EXPECT_EQ(s->getData(), reinterpret_cast<uint8_t*>(memory));
        s->rewind();
        EXPECT_EQ(s->write("x", 1), 0); // the failed flag stays
        EXPECT_FALSE(s->compact());
    }
    EXPECT_EQ(std::string(memory, 16), "0123456789abcdef"); // not freed, not overwritten

    StreamHolder dropped(new FMemoryStream(memory, 16));
    // Size 0 lets go of the lent memory and turns the stream into one that owns its block, so the
    // next write allocates instead of using the caller's array.
    dropped->setSize(0);
    EXPECT_EQ(dropped->getData(), nullptr);
    EXPECT_TRUE(dropped->ownsMemory());
    ASSERT_EQ(dropped->write("ab", 2), 2); // owning from now on
    EXPECT_NE(dropped->getData(), reinterpret_cast<uint8_t*>(memory));
}

TEST(FMemoryStream, SizeCompactTruncate)
{
    StreamHolder s(streamOf("0123456789"));
    s->setSize(5000);
    // 5000 bytes are rounded up to two steps of 4096.
    EXPECT_EQ(s->getCapacity(), 8192);
    EXPECT_EQ(s->getSize(), 5000);
    s->setSize(4);
    // Shrinking the size keeps the block, so bytes beyond the new size still exist in memory until
    // something overwrites them.
    EXPECT_EQ(s->getCapacity(), 8192);
    EXPECT_EQ(contentOf(*s), "0123");
    EXPECT_TRUE(s->compact());
    // Compacting gives up the step size and fits the block to the content exactly.
    EXPECT_EQ(s->getCapacity(), 4);
    s->seek(2, FStreamer::kSeekSet);
    // Truncating cuts at the position, 2, and also shrinks the block to fit.
    EXPECT_TRUE(s->truncate());
    EXPECT_EQ(contentOf(*s), "01");
    EXPECT_EQ(s->getCapacity(), 2);
    // A negative size is treated like 0: the block is released and the position returns to the
    // start.
    s->setSize(-1);
    EXPECT_EQ(s->getData(), nullptr);
    EXPECT_EQ(s->getSize(), 0);
    EXPECT_EQ(s->tell(), 0);

    // Truncating caller memory never lets the size pass the memory.
    char memory[8] = {};
    StreamHolder window(new FMemoryStream(memory, 8));
    window->seek(100, FStreamer::kSeekSet);
    // Position 100 lies beyond the 8 bytes, so the size remains 8. The answer is false because
    // lent memory cannot be shrunk.
    EXPECT_FALSE(window->truncate());
    EXPECT_EQ(window->getSize(), 8);
    window->seek(3, FStreamer::kSeekSet);
    // The false concerns the block alone: the size has been cut to 3 nevertheless.
    EXPECT_FALSE(window->truncate());
    EXPECT_EQ(window->getSize(), 3);
}

TEST(FMemoryStream, CopyAssignTakeClone)
{
    StreamHolder source(streamOf("content"));
    source->setByteOrder(1);
    source->seek(3, FStreamer::kSeekSet);

    FMemoryStream copy(*source);
    EXPECT_EQ(contentOf(copy), "content");
    // A copy stands at its end, not at the source's position 3, so further writes to it append.
    EXPECT_EQ(copy.tell(), 7);
    EXPECT_EQ(copy.getByteOrder(), 1);
    EXPECT_NE(copy.getData(), source->getData());

    auto* cloned = static_cast<FMemoryStream*>(source->clone());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->isA("FMemoryStream"));
    EXPECT_TRUE(cloned->isTypeOf("FStream"));
    EXPECT_EQ(contentOf(*cloned), "content");
    cloned->release();

    FMemoryStream assigned;
    assigned.write("old", 3);
    assigned.assign(*source);
    EXPECT_EQ(contentOf(assigned), "content");
    EXPECT_EQ(assigned.tell(), 7);

    FMemoryStream taker;
    // Noted before the take, since the source has no block afterwards.
    uint8_t* block = source->getData();
    // Moves the block instead of copying it, along with position and byte order. The source ends
    // up empty but owning, ready to be written again.
    taker.take(*source);
    EXPECT_EQ(taker.getData(), block);
    EXPECT_EQ(taker.tell(), 3);
    EXPECT_EQ(taker.getByteOrder(), 1);
    EXPECT_EQ(source->getData(), nullptr);
    EXPECT_EQ(source->getSize(), 0);
    EXPECT_TRUE(source->ownsMemory());
}

TEST(FMemoryStream, CopyToWritesEverythingAtOnce)
{
    StreamHolder source(streamOf("abcdef"));
    // The position must not matter: the copy starts at the first byte, not at the fifth.
    source->seek(4, FStreamer::kSeekSet);
    StreamHolder target(streamOf("XY"));
    target->seek(0, FStreamer::kSeekEnd);
    ASSERT_TRUE(source->copyTo(*target));
    EXPECT_EQ(contentOf(*target), "XYabcdef");
    // The source is left at its start, wherever it stood before.
    EXPECT_EQ(source->tell(), 0);

    char small[3];
    StreamHolder full(new FMemoryStream(small, 3));
    // Six bytes do not fit into the three of the target, which is reported as a failure.
    EXPECT_FALSE(source->copyTo(*full));
}

TEST(FMemoryStream, ArchiveForm)
{
    StreamHolder content(streamOf("abc"));
    StreamHolder stored(new FMemoryStream());
    {
        PlainArchive archive(stored.stream, true);
        ASSERT_TRUE(content->save(archive));
        FMemoryStream empty;
        ASSERT_TRUE(empty.save(archive));
    }
    // The size comes first as 32 bits, lowest byte first, then the content. The empty stream
    // contributes just its size, four zero bytes.
    EXPECT_EQ(contentOf(*stored), bytesOf({3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0}));

    stored->rewind();
    PlainArchive reader(stored.stream, false);
    StreamHolder loaded(streamOf("previous"));
    ASSERT_TRUE(loaded->load(reader));
    EXPECT_EQ(contentOf(*loaded), "abc");
    // Loading leaves the stream at the start, ready for reading, unlike copying and assigning.
    EXPECT_EQ(loaded->tell(), 0);
    // A stored size of 0 leaves the content as it was.
    ASSERT_TRUE(loaded->load(reader));
    EXPECT_EQ(contentOf(*loaded), "abc");
    EXPECT_EQ(reader.status, FArchive::kOk);
}

TEST(FMemoryStream, LoadDetectsBadSizes)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The third row claims 0x7FFFFFFF bytes and supplies one; the last one is -2 as a signed
    // number.
    const Case cases[] = {
        {"short size", bytesOf({3, 0})},
        {"short content", bytesOf({10, 0, 0, 0, 'a', 'b'})},
        {"huge size, few bytes", bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 'a'})},
        {"negative size", bytesOf({0xFE, 0xFF, 0xFF, 0xFF})},
    };
    for (const Case& c : cases) {
        StreamHolder stored(streamOf(c.bytes));
        PlainArchive archive(stored.stream, false);
        FMemoryStream loaded;
        EXPECT_FALSE(loaded.load(archive)) << c.name;
        // A size read from the input is not believed until the bytes arrive. Allocating it in
        // advance would let five bytes of input ask for two gigabytes.
        EXPECT_LE(loaded.getCapacity(), 64 * 1024) << c.name;
    }
    // A long content arrives through several growth stages.
    std::string big(300000, 0);
    // Neighbouring bytes differ and the pattern repeats after 256, so a stage stored a few bytes
    // off would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 13);
    StreamHolder stored(new FMemoryStream());
    // Builds the stored form by hand: the size, then the bytes.
    stored->writeInt32(int32_t(big.size()));
    stored->write(big.data(), int64_t(big.size()));
    stored->rewind();
    PlainArchive archive(stored.stream, false);
    FMemoryStream loaded;
    ASSERT_TRUE(loaded.load(archive));
    EXPECT_EQ(contentOf(loaded), big);
}

TEST(FMemoryStream, HostClassAndFaces)
{
    // Comes before the lookup, so that classes registered by init functions can be found by their
    // id.
    runInitFunctions();
    FUnknown* face = createHostClassInstance(FMemoryStream::kClassId);
    ASSERT_NE(face, nullptr);
    CmObject* object = cmObjectOf(face);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isA("FMemoryStream"));
    auto* stream = static_cast<FMemoryStream*>(object);
    EXPECT_EQ(stream->getSize(), 0);

    void* again = nullptr;
    ASSERT_EQ(stream->queryInterface(FMemoryStream::kClassId, &again), kResultOk);
    // Asking for the class id gives the same pointer and adds a reference, which has to be
    // released separately.
    EXPECT_EQ(again, face);
    EXPECT_EQ(stream->getRefCount(), 2);
    static_cast<FUnknown*>(again)->release();

    IBStream* bstream = nullptr;
    // A different interface of the same object: what is written through it shows up in the stream
    // below.
    ASSERT_EQ(face->queryInterface(IBStream::kIID, reinterpret_cast<void**>(&bstream)), kResultOk);
    int32_t written = 0;
    EXPECT_EQ(bstream->write("ok", 2, &written), kResultOk);
    bstream->release();
    EXPECT_EQ(contentOf(*stream), "ok");
    // The last reference goes here, so the stream must not be used afterwards; its content is
    // therefore checked first.
    face->release();
}

TEST(FMemoryStream, CreatedByClassName)
{
    CmObject* object = CmClassRegistry::getInstance()->createObject("FMemoryStream");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FStream"));
    EXPECT_FALSE(object->isA("FStream"));
    object->release();
    // FStream exists as a base class that the objects report, but the registry makes no object of
    // it.
    EXPECT_EQ(CmClassRegistry::getInstance()->createObject("FStream"), nullptr);
}

// ---------------------------------------------------------------------------
// FBufferStream and CmBuffer

TEST(FBufferStream, MarkIsThePosition)
{
    CmBuffer buffer("abcdefgh", 8);
    // Puts the mark, and with it the stream's position, at the end of the 8 bytes.
    buffer.setLength(8);
    FBufferStream stream(&buffer);
    char out[4];
    EXPECT_EQ(stream.read(out, 4), 0); // at the end: the mark goes back to the start
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Ten bytes are asked for and four remain. The read has to stop there; a full ten would also
    // overrun the four-byte array.
    EXPECT_EQ(stream.read(out, 10), 4);
    EXPECT_EQ(std::string(out, 4), "efgh");

    CmBuffer ten(10);
    FBufferStream tens(&ten);
    // The distance from the end counts backwards here: 10 - 3 = 7. The memory stream takes a
    // negative offset for the same move.
    EXPECT_EQ(tens.seek(3, FStreamer::kSeekEnd), 7);
    EXPECT_EQ(tens.seek(-3, FStreamer::kSeekEnd), 7); // beyond the size: refused
    EXPECT_EQ(tens.seek(20, FStreamer::kSeekSet), 20); // reserves
    EXPECT_GE(ten.getCapacity(), 20u);
    // 20 - 25 would be negative, so the seek is refused and the position stays.
    EXPECT_EQ(tens.seek(-25, FStreamer::kSeekCurrent), 20);
    tens.rewind();
    EXPECT_EQ(tens.tell(), 0);
}

TEST(FBufferStream, WritesAppend)
{
    CmBuffer buffer;
    FBufferStream stream(&buffer);
    EXPECT_EQ(stream.write("hello", 5), 5);
    EXPECT_EQ(buffer.getLength(), 5u);
    // The new block has room for the 5 bytes and a further 4096, not a rounded multiple as in the
    // memory stream.
    EXPECT_EQ(buffer.getCapacity(), 4096u + 5u);
    EXPECT_TRUE(stream.writeInt32(7));
    // Five characters and a four-byte integer: the second write went behind the first.
    EXPECT_EQ(stream.tell(), 9);

    // Without a buffer the stream transfers nothing, and a seek answers -1 to tell this from
    // position 0.
    FBufferStream empty;
    char c;
    EXPECT_EQ(empty.read(&c, 1), 0);
    EXPECT_EQ(empty.write("x", 1), 0);
    EXPECT_EQ(empty.seek(0, 0), -1);
    FBufferStream shared(stream);
    // Copying the stream shares the buffer and therefore its mark, so both streams have one common
    // position.
    EXPECT_EQ(shared.getBuffer(), &buffer);
}

TEST(CmBuffer, EqualityCloneAndArchive)
{
    CmBuffer buffer("wxyz", 4);
    buffer.setLength(2);
    auto* copy = static_cast<CmBuffer*>(buffer.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(buffer.isEqual(copy));
    EXPECT_EQ(copy->getLength(), 2u);
    copy->setLength(0);
    EXPECT_TRUE(buffer.isEqual(copy)); // the mark does not count
    *copy->byteAt(0) = 'W';
    EXPECT_FALSE(buffer.isEqual(copy));
    copy->release();

    StreamHolder stored(new FMemoryStream());
    {
        PlainArchive archive(stored.stream, true);
        ASSERT_TRUE(buffer.save(archive));
    }
    // Size 4 and mark 2 come first, then the four bytes of the whole block, including those behind
    // the mark.
    EXPECT_EQ(contentOf(*stored), bytesOf({4, 0, 0, 0, 2, 0, 0, 0, 'w', 'x', 'y', 'z'}));
    stored->rewind();
    PlainArchive reader(stored.stream, false);
    // Starts with a different size to show that loading replaces the block rather than filling
    // part of it.
    CmBuffer loaded(100);
    ASSERT_TRUE(loaded.load(reader));
    EXPECT_TRUE(loaded.isEqual(&buffer));
    EXPECT_EQ(loaded.getLength(), 2u);
}

TEST(CmBuffer, LoadRefusesBadInput)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The second row is complete in length but puts the mark at 3 in a buffer of 2, which has to
    // be refused as well.
    const Case cases[] = {
        {"short header", bytesOf({4, 0, 0, 0, 2})},
        {"mark beyond the size", bytesOf({2, 0, 0, 0, 3, 0, 0, 0, 'a', 'b'})},
        {"short content", bytesOf({4, 0, 0, 0, 0, 0, 0, 0, 'a'})},
        {"huge size", bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'a'})},
    };
    for (const Case& c : cases) {
        StreamHolder stored(streamOf(c.bytes));
        PlainArchive archive(stored.stream, false);
        CmBuffer loaded;
        EXPECT_FALSE(loaded.load(archive)) << c.name;
        // The failure is also recorded in the archive, so code that checks its status later still
        // notices it.
        EXPECT_EQ(archive.status, FArchive::kReadError) << c.name;
        EXPECT_LE(loaded.getCapacity(), 64u * 1024u) << c.name;
    }
}

TEST(FMemoryStream, AttributeForm)
{
    FMemoryStream source;
    source.write("content", 7);
    FAttributes set;
    // Storing makes no copy, so the source must stay alive and unchanged for as long as the set is
    // used.
    ASSERT_TRUE(source.storeAttributes(set));
    // The set points at the stream's memory.
    EXPECT_EQ(set.getBinaryData("Data"), source.getData());
    EXPECT_EQ(set.getBinarySize("Data"), 7);

    FMemoryStream direct;
    // Longer than the 7 bytes to be restored, so a restore that merely overwrote the front would
    // leave a visible tail.
    direct.write("longer old content", 18);
    ASSERT_TRUE(attributetest::roundTrip(source, direct));
    EXPECT_EQ(contentOf(direct), "content");
    EXPECT_EQ(direct.tell(), 0);
    FMemoryStream viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(source, viaBinary));
    EXPECT_EQ(contentOf(viaBinary), "content");

    FAttributes named;
    named.setBinary("Other", "xyz", 3, true);
    FMemoryStream fromOther;
    ASSERT_TRUE(fromOther.restoreFrom(named, "Other"));
    EXPECT_EQ(contentOf(fromOther), "xyz");
    // No value empties the stream.
    ASSERT_TRUE(fromOther.restoreAttributes(named));
    EXPECT_EQ(fromOther.getSize(), 0);

    // A window onto caller memory cannot take more than it has.
    char window[2] = {};
    FMemoryStream small(window, 2);
    EXPECT_FALSE(small.restoreFrom(named, "Other"));
    // The refused restore sets the failed flag, which also blocks later writes.
    EXPECT_FALSE(small.isOk());
}

TEST(FMemoryStreamGap, WriteBeyondTheEndLeavesZerosInTheGap)
{
    FMemoryStream stream;
    // Fill the block once, then shrink the size so old bytes lie beyond it.
    std::string junk(64, 'J');
    stream.write(junk.data(), int64_t(junk.size()));
    // Cuts the size to 4 but keeps the block, so bytes 4 to 63 still hold 'J'.
    stream.setSize(4);
    stream.seek(40, FStreamer::kSeekSet);
    // Writes at 40 and 41, which makes the size 42. The 36 bytes from 4 to 39 now belong to the
    // content without having been written, and must read as zeros, not as the old 'J'.
    stream.write("xy", 2);
    ASSERT_EQ(stream.getSize(), 42);
    stream.seek(4, FStreamer::kSeekSet);
    char gap[36];
    ASSERT_EQ(stream.read(gap, 36), 36);
    EXPECT_EQ(std::string(gap, 36), std::string(36, '\0'));
}

} // namespace fmemorystreamtest
