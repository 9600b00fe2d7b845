/*
 * Runs data through compression and back with the zlib engine, both by the whole-stream functions
 * and through FCompressionStream itself. The fixture registers the engine before each test, and
 * its two helpers turn a string into packed bytes and packed bytes into a string, so that tests
 * can cut or alter the packed form in between. The remaining tests cover what surrounds a plain
 * round trip: refused output, cancelling, progress, seeking, ratio estimates, engine lookup and
 * the expanded memory view.
 */
#include "framework/persistence/FCompressionStream.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/persistence/PZlibEngine.h"
#include "framework/persistence/UProgressHook.h"
#include "tests/framework/persistence/CompressionTestSupport.h"

using testsupport::contentOf;
using testsupport::noiseBytes;
using testsupport::streamOf;
using testsupport::textBytes;

namespace {

class FCompressionStreamTest : public ::testing::Test
{
protected:
    // The tests that look an engine up by default or by class id depend on this registration; the
    // others pass their own engine member.
    void SetUp() override { registerZlibEngine(); }

    std::string compress(const std::string& data, float level = 0.5f)
    {
        releaseObjectPointer source(streamOf(data));
        FMemoryStream target;
        // A function that returns a value cannot use the ASSERT macros, so after a failure the
        // caller still receives whatever reached the target.
        EXPECT_TRUE(compressStream(*static_cast<FStream*>(source.get()), target, &engine, level, nullptr));
        return contentOf(target);
    }

    // Decompresses, answering decompressStream's result and the bytes it gave.
    bool decompress(const std::string& packed, std::string& out, int32_t bufferSize = 0)
    {
        releaseObjectPointer source(streamOf(packed));
        FMemoryStream target;
        const bool ok = decompressStream(*static_cast<FStream*>(source.get()), target, &engine, nullptr, bufferSize);
        // Filled in on failure too, so a test can look at the part that was unpacked before the
        // error.
        out = contentOf(target);
        return ok;
    }

    PZlibEngine engine;
};

// Cancels once the progress passed a mark.
class CancellingHook : public UProgressHook
{
public:
    // The base gets the address of the hook's own flag. Raising the flag in setProgress is
    // therefore visible to the running operation, with no further call.
    explicit CancellingHook(int32_t mark) : mark(mark) { setCancelFlag(&flag); }
    void setProgress(int32_t value) override
    {
        UProgressHook::setProgress(value);
        if (value >= mark)
            flag = true;
    }

private:
    int32_t mark;
    bool flag = false;
};

} // namespace

TEST_F(FCompressionStreamTest, RoundTripsThroughTheWholeStreamOperations)
{
    // The sizes surround the 65536-byte block: nothing, one byte, exactly one block, three blocks
    // with 17 bytes over, and noise that hardly shrinks.
    const std::string cases[] = {"", "x", textBytes(65536), textBytes(3 * 65536 + 17), noiseBytes(200000)};
    for (const std::string& data : cases) {
        const std::string packed = compress(data);
        // Even empty input gives packed bytes, because the format has a header and a check value.
        // Zero packed bytes count as damage in the next test.
        ASSERT_FALSE(packed.empty()) << data.size();
        std::string back;
        // A buffer of 1000 does not divide a block evenly (65536 is 65 * 1000 + 536), so output
        // pieces and blocks end at different places.
        EXPECT_TRUE(decompress(packed, back, 1000)) << data.size();
        EXPECT_EQ(back, data) << data.size();
    }
    EXPECT_LT(compress(textBytes(100000)).size(), 5000u);
}

TEST_F(FCompressionStreamTest, DamagedDataIsAFailureNotAShortSuccess)
{
    const std::string data = textBytes(300000) + noiseBytes(50000);
    const std::string packed = compress(data);
    std::string corrupt = packed;
    // Turns over four bits of the middle byte while the length stays the same.
    corrupt[corrupt.size() / 2] ^= 0x55;
    std::string badCheck = packed;
    // The last byte belongs to the check value, so the data unpacks completely and only the final
    // comparison can fail.
    badCheck.back() ^= 0x01;

    const std::string cases[] = {
        packed.substr(0, packed.size() / 2), // cut in the middle
        packed.substr(0, packed.size() - 4), // check value missing
        corrupt,
        badCheck,
        "not compressed at all",
        "",
    };
    for (const std::string& damaged : cases) {
        std::string out;
        EXPECT_FALSE(decompress(damaged, out)) << damaged.size();
        // Bytes unpacked before the damage was met may already be in the target. They may be fewer
        // than the original, but not more.
        EXPECT_LE(out.size(), data.size());
    }
}

TEST_F(FCompressionStreamTest, ASinkThatRefusesBytesFailsTheCompression)
{
    // Refused while the data is written (full buffers go out) ...
    releaseObjectPointer source(streamOf(noiseBytes(300000)));
    // Noise does not shrink, so 300000 bytes overrun this limit long before the source is used up.
    testsupport::LimitedSink small(70000);
    EXPECT_FALSE(compressStream(*static_cast<FStream*>(source.get()), small, &engine, 0.5f, nullptr));

    // ... and refused only when the compressor finishes.
    releaseObjectPointer shortSource(streamOf("a short text that fits the compressor's buffer"));
    testsupport::LimitedSink tiny(4);
    EXPECT_FALSE(compressStream(*static_cast<FStream*>(shortSource.get()), tiny, &engine, 0.5f, nullptr));
}

TEST_F(FCompressionStreamTest, ACancelLeavesTheFinishedFirstBlock)
{
    const std::string data = textBytes(5 * 65536);
    releaseObjectPointer source(streamOf(data));
    FMemoryStream target;
    // With a mark of 1 the report after the first block already raises the flag, while four of the
    // five blocks are still unread.
    CancellingHook hook(1);
    EXPECT_FALSE(compressStream(*static_cast<FStream*>(source.get()), target, &engine, 0.5f, &hook));
    std::string back;
    // A missing check value makes unpacking fail, so success here shows that a cancelled
    // compression is still finished properly.
    EXPECT_TRUE(decompress(contentOf(target), back));
    EXPECT_EQ(back, data.substr(0, 65536));
}

TEST_F(FCompressionStreamTest, ProgressIsTheByteCountOverTheScale)
{
    releaseObjectPointer source(streamOf(textBytes(150000)));
    FMemoryStream target;
    UProgressHook hook;
    hook.setDivisor(1000);
    EXPECT_TRUE(compressStream(*static_cast<FStream*>(source.get()), target, &engine, 0.5f, &hook));
    // 150000 bytes over a divisor of 1000 give 150.
    EXPECT_EQ(hook.getProgress(), 150);

    // A scale of 0 must not divide by zero.
    source.reset(streamOf("abc"));
    FMemoryStream other;
    hook.setDivisor(0);
    EXPECT_TRUE(compressStream(*static_cast<FStream*>(source.get()), other, &engine, 0.5f, &hook));
    // With a divisor of 0 the plain byte count is reported, and it replaces the 150 left in the
    // same hook.
    EXPECT_EQ(hook.getProgress(), 3);
}

TEST_F(FCompressionStreamTest, SeekingReadsForwardAndStartsOverForEarlierTargets)
{
    const std::string data = textBytes(200) + noiseBytes(1000);
    releaseObjectPointer packed(streamOf(compress(data)));
    auto* stream = new FCompressionStream(static_cast<FStream*>(packed.get()), &engine);
    // Takes over the reference from new, so the stream is released at the end of the test even
    // when an ASSERT leaves early.
    releaseObjectPointer hold(stream);
    ASSERT_TRUE(stream->openForReading(int32_t(data.size())));

    char buffer[100];
    ASSERT_EQ(stream->read(buffer, 100), 100);
    EXPECT_EQ(stream->tell(), 100);
    // An earlier target starts over and lands on the target itself.
    EXPECT_EQ(stream->seek(10, FStreamer::kSeekSet), 10);
    ASSERT_EQ(stream->read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), data.substr(10, 5));
    // The position was 10 + 5 = 15 after the short read, and 15 + 500 = 515.
    EXPECT_EQ(stream->seek(500, FStreamer::kSeekCurrent), 515);
    ASSERT_EQ(stream->read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), data.substr(515, 5));
    // The last read ended at 515 + 5 = 520. A seek relative to the end answers that same position,
    // so nothing has moved.
    EXPECT_EQ(stream->seek(0, FStreamer::kSeekEnd), 520);
    // Forward past the end stops at the end.
    EXPECT_EQ(stream->seek(5000, FStreamer::kSeekSet), int64_t(data.size()));
    // The stream stands at the end of its data here, so this also shows that reading can begin
    // again after the end was reached.
    stream->rewind();
    EXPECT_EQ(stream->tell(), 0);
    ASSERT_EQ(stream->read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), data.substr(0, 8));
}

TEST_F(FCompressionStreamTest, EstimatesTheRatioOfTheFirstBlock)
{
    releaseObjectPointer empty(streamOf(""));
    // With no bytes to measure, the answer is the neutral ratio 1.
    EXPECT_EQ(estimateCompressionRatio(*static_cast<FStream*>(empty.get()), &engine, 0.5f), 1.0f);

    releaseObjectPointer text(streamOf(textBytes(100000)));
    auto* textStream = static_cast<FStream*>(text.get());
    EXPECT_LT(estimateCompressionRatio(*textStream, &engine, 0.5f), 0.2f);
    // The estimate reads a single block of 8192 bytes and leaves the stream behind it. A caller
    // that wants the data afterwards has to seek back.
    EXPECT_EQ(textStream->tell(), 8192);

    releaseObjectPointer noise(streamOf(noiseBytes(100000)));
    // Noise cannot be shortened and the format adds bytes of its own, so the packed block is
    // larger than the block read.
    EXPECT_GT(estimateCompressionRatio(*static_cast<FStream*>(noise.get()), &engine, 0.5f), 1.0f);

    // An engine without a compressor measures nothing.
    FCompressionEngine none;
    releaseObjectPointer again(streamOf(textBytes(100)));
    EXPECT_EQ(estimateCompressionRatio(*static_cast<FStream*>(again.get()), &none, 0.5f), 1.0f);
}

TEST_F(FCompressionStreamTest, TheDefaultEngineAndEnginesByIdAreZlib)
{
    FCompressionEngine* found = findDefaultCompressionEngine();
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->hasClassId(PZlibEngine::kClassId));
    EXPECT_EQ(found->getFlags(), 1);
    // The lookup hands out a reference that the caller has to give back.
    found->removeReference();

    // Lives on the stack, so the streams wrapped around it must drop their references before it
    // goes. The inner block ends them, and the count of 1 afterwards proves it.
    FMemoryStream inner;
    {
        releaseObjectPointer byDefault(new FCompressionStream(&inner));
        EXPECT_NE(static_cast<FCompressionStream*>(byDefault.get())->getEngine(), nullptr);
        releaseObjectPointer byId(new FCompressionStream(&inner, PZlibEngine::kClassId));
        EXPECT_TRUE(static_cast<FCompressionStream*>(byId.get())->getEngine()->hasClassId(PZlibEngine::kClassId));
        auto* unknown = new FCompressionStream(&inner, FUID(1, 2, 3, 4));
        releaseObjectPointer hold(unknown);
        // An unknown id still gives a stream object, but one without an engine. Opening it either
        // way then answers false and reading answers -1.
        EXPECT_EQ(unknown->getEngine(), nullptr);
        EXPECT_FALSE(unknown->openForWriting(0.5f));
        EXPECT_FALSE(unknown->openForReading(10));
        EXPECT_EQ(unknown->read(&inner, 1), -1);
    }
    EXPECT_EQ(inner.getRefCount(), 1);
}

TEST_F(FCompressionStreamTest, TheDestructorFinishesTheCompressedData)
{
    const std::string data = textBytes(1000);
    FMemoryStream target;
    {
        auto* stream = new FCompressionStream(&target, &engine);
        releaseObjectPointer hold(stream);
        ASSERT_TRUE(stream->openForWriting(1.0f));
        EXPECT_EQ(stream->write(data.data(), int64_t(data.size())), int64_t(data.size()));
        // The position counts the bytes handed in, not the packed bytes, of which none have come
        // out yet.
        EXPECT_EQ(stream->tell(), int64_t(data.size()));
        EXPECT_EQ(target.getSize(), 0); // still in the compressor
    }
    std::string back;
    // Possible only if the destructor, run at the end of the block above, wrote both the held-back
    // data and the check value.
    EXPECT_TRUE(decompress(contentOf(target), back));
    EXPECT_EQ(back, data);
}

TEST_F(FCompressionStreamTest, ExpandedViewHoldsTheWholeContent)
{
    const std::string data = textBytes(5000);
    releaseObjectPointer packed(streamOf(compress(data)));
    auto* stream = new FCompressionStream(static_cast<FStream*>(packed.get()), &engine);
    releaseObjectPointer hold(stream);
    ASSERT_TRUE(stream->openForReading(int32_t(data.size())));
    {
        ExpandedStreamView view(stream);
        // A packed stream is unpacked into a separate memory stream, which is what the view hands
        // out.
        ASSERT_NE(view.get(), stream);
        EXPECT_TRUE(view.isComplete());
        auto* memory = cmCast<FMemoryStream>(static_cast<CmObject*>(view.get()));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(contentOf(*memory), data);
    }

    // Cut short: the view holds what came and says so.
    releaseObjectPointer cut(streamOf(compress(data).substr(0, 40)));
    auto* cutStream = new FCompressionStream(static_cast<FStream*>(cut.get()), &engine);
    releaseObjectPointer holdCut(cutStream);
    // Opening succeeds although the data is cut. The loss shows only once the view reads to the
    // end.
    ASSERT_TRUE(cutStream->openForReading(int32_t(data.size())));
    ExpandedStreamView cutView(cutStream);
    EXPECT_FALSE(cutView.isComplete());

    FMemoryStream plain;
    ExpandedStreamView same(&plain);
    // A stream that is not compressed is handed out as it is, with no copy made.
    EXPECT_EQ(same.get(), &plain);
}

TEST_F(FCompressionStreamTest, ExpandedViewOfAFalseSizeHoldsWhatCame)
{
    // The stored size claims far more than the data holds: the view takes
    // what arrives, over several stages, and says it is incomplete.
    const std::string data = noiseBytes(300000);
    releaseObjectPointer packed(streamOf(compress(data)));
    auto* stream = new FCompressionStream(static_cast<FStream*>(packed.get()), &engine);
    releaseObjectPointer hold(stream);
    // Claims 2147483632 bytes where 300000 follow, so the claim cannot be taken as the amount to
    // reserve or to expect.
    ASSERT_TRUE(stream->openForReading(0x7FFFFFF0));
    ExpandedStreamView view(stream);
    EXPECT_FALSE(view.isComplete());
    auto* memory = cmCast<FMemoryStream>(static_cast<CmObject*>(view.get()));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(contentOf(*memory), data);
}

TEST_F(FCompressionStreamTest, StartingOverReturnsToWhereTheCompressedDataBegan)
{
    const std::string data = textBytes(3000);
    releaseObjectPointer inner(streamOf("head:" + compress(data)));
    auto* innerStream = static_cast<FStream*>(inner.get());
    // Skips the five bytes of "head:", so the packed data begins at offset 5 of the inner stream.
    innerStream->seek(5, FStreamer::kSeekSet);
    auto* stream = new FCompressionStream(innerStream, &engine);
    releaseObjectPointer hold(stream);
    // No real size is given here, and the seeks below work without one.
    ASSERT_TRUE(stream->openForReading(-1));
    char buffer[8];
    ASSERT_EQ(stream->read(buffer, 8), 8);
    ASSERT_EQ(stream->seek(2000, FStreamer::kSeekCurrent), 2008);
    // Going back from 2008 to 3 means unpacking again from the start. That start is offset 5 of
    // the inner stream; from offset 0 the decompressor would be fed "head:".
    EXPECT_EQ(stream->seek(3, FStreamer::kSeekSet), 3);
    ASSERT_EQ(stream->read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), data.substr(3, 8));
}
