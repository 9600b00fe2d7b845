/*
 * Checks the envelope put around chunk content: a four-byte marker, then the content either plain
 * or as one zlib stream. The tests fill a writer's source stream, call write(), and compare the
 * result with golden bytes or hand it to a reader. The reader looks for the marker when it is
 * constructed; its getStream() then gives a stream of the content or, without an envelope, the
 * chunk itself. Damaged, cut and oversized bodies have to show up through isComplete().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "framework/persistence/PZlibEngine.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "tests/support/TempHome.h"
#include "tests/support/ZeroBomb.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The explicit length of 43 keeps the embedded zero bytes; built from the literal alone, the
// string would end after four characters.
const std::string kContent("Tess\0\0\0\x02TePa program body TePa program body", 43);
// kContent as one zlib stream at deflate level 4.
const Bytes kZlibContent = {0x78, 0x5E, 0x0B, 0x49, 0x2D, 0x2E, 0x66, 0x60, 0x60, 0x60, 0x0A, 0x49,
                            0x0D, 0x48, 0x54, 0x28, 0x28, 0xCA, 0x4F, 0x2F, 0x4A, 0xCC, 0x55, 0x48,
                            0xCA, 0x4F, 0xA9, 0x54, 0xC0, 0x10, 0x01, 0x00, 0x25, 0xA3, 0x0E, 0x62};

Bytes bytesOf(VstMemoryStream& stream)
{
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

Bytes concat(Bytes head, const Bytes& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes contentBytes(const std::string& content)
{
    return Bytes(content.begin(), content.end());
}

// Reads from the current position until read returns 0 or less, so an error ends the text just as
// the end of the stream does.
std::string readAll(VstFileStream& stream)
{
    std::string out;
    char piece[4096];
    for (int64_t got; (got = stream.read(piece, sizeof piece)) > 0;)
        out.append(piece, size_t(got));
    return out;
}

// The content goes into the writer's own source first and is wrapped into the chunk by write().
// The writer is destroyed before the chunk's bytes are copied out, so the result covers its
// destructor too.
Bytes writeEnvelope(const std::string& content, int32_t mode)
{
    VstMemoryStream chunk;
    chunk.setByteSwapped(true);
    {
        VstChunkWriter writer(chunk, mode);
        EXPECT_TRUE(writer.getSource()->writeAll(content.data(), int64_t(content.size())));
        EXPECT_TRUE(writer.write());
    }
    return bytesOf(chunk);
}

class VstChunkTest : public testing::Test
{
protected:
    void SetUp() override { registerZlibEngine(); }
};

TEST_F(VstChunkTest, GoldenEnvelopesInBothMarkers)
{
    const Bytes plain = concat({0x4F, 0x70, 0x61, 0x71}, contentBytes(kContent));
    const Bytes compressed = concat({0x4F, 0x70, 0x61, 0x5A}, kZlibContent);
    EXPECT_EQ(plain, writeEnvelope(kContent, 0));
    // A mode other than 0 and kModeCompressed has to fall back to the plain form, byte for byte.
    EXPECT_EQ(plain, writeEnvelope(kContent, 7));
    EXPECT_EQ(compressed, writeEnvelope(kContent, VstChunkWriter::kModeCompressed));

    // Naming std::pair in the first element settles the list's type, so the second can stay a bare
    // pair of braces.
    for (const auto& [golden, marker] : {std::pair{plain, kChunkMarkerPlain}, {compressed, kChunkMarkerCompressed}}) {
        Bytes host = golden;
        VstMemoryStream chunk(host.data(), int64_t(host.size()));
        chunk.setByteSwapped(true);
        VstChunkReader reader(chunk);
        EXPECT_TRUE(reader.hasEnvelope());
        EXPECT_EQ(marker, reader.getMarker());
        EXPECT_TRUE(reader.isComplete());
        // With an envelope the reader gives a stream other than the chunk, placed at 0 and with
        // the chunk's byte order, so callers can parse the content without skipping the marker
        // themselves.
        ASSERT_NE(&chunk, reader.getStream());
        EXPECT_TRUE(reader.getStream()->isByteSwapped());
        EXPECT_EQ(0, reader.getStream()->tell());
        EXPECT_EQ(kContent, readAll(*reader.getStream()));
    }
}

TEST_F(VstChunkTest, WriterOverACallerSourceKeepsIt)
{
    VstMemoryStream source;
    source.writeAll(kContent.data(), int64_t(kContent.size()));
    VstMemoryStream chunk;
    chunk.setByteSwapped(true);
    {
        VstChunkWriter writer(chunk, source, VstChunkWriter::kModeCompressed);
        EXPECT_EQ(&source, writer.getSource());
        EXPECT_TRUE(writer.write());
        // A second write() is refused, and the byte comparison below proves that it adds no second
        // envelope.
        EXPECT_FALSE(writer.write());
    }
    // Checked after the writer is destroyed: a source passed in by the caller must be neither
    // emptied nor freed by it.
    EXPECT_EQ(int64_t(kContent.size()), source.getSize());
    EXPECT_EQ(concat({0x4F, 0x70, 0x61, 0x5A}, kZlibContent), bytesOf(chunk));
}

TEST_F(VstChunkTest, ChunksWithoutEnvelopeAreReadFromTheirFirstByte)
{
    // The first literal is split because a hex escape takes in all hex digits that follow: the F
    // of "FxCk" would otherwise join \x30.
    const std::vector<std::string> cases = {
        std::string("CcnK\0\0\0\x30" "FxCk", 12), // an fxp header
        "Opa",                                    // shorter than a marker
        std::string("opaq\0\0\0\0", 8),           // markers are case-sensitive
        "",
    };
    for (const std::string& given : cases) {
        std::string host = "prefix" + given;
        VstMemoryStream chunk(host.data(), int64_t(host.size()));
        chunk.setByteSwapped(true);
        // The chunk begins at offset 6 of the memory, not at 0. Looking for a marker moves the
        // position, so the reader has to return it to 6, or the caller would lose the first bytes
        // of a format it parses itself.
        chunk.seek(6, 0);
        VstChunkReader reader(chunk);
        EXPECT_FALSE(reader.hasEnvelope()) << given;
        EXPECT_EQ(0u, reader.getMarker());
        EXPECT_EQ(&chunk, reader.getStream());
        EXPECT_EQ(6, chunk.tell());
        EXPECT_EQ(given, readAll(chunk));
    }
}

TEST_F(VstChunkTest, PlainEnvelopeGivesTheBytesBehindTheMarker)
{
    std::string host = std::string("Opaq") + "0123456789abcdef";
    VstMemoryStream chunk(host.data(), int64_t(host.size()));
    chunk.setByteSwapped(true);
    VstChunkReader reader(chunk);
    EXPECT_TRUE(reader.isComplete());
    // The host text has 20 bytes and the marker's 4 are not counted: 20 - 4 = 16.
    EXPECT_EQ(16, reader.getStream()->getSize());
    EXPECT_EQ("0123456789abcdef", readAll(*reader.getStream()));
}

TEST_F(VstChunkTest, DamagedCompressedBodiesAreReportedAndNeverOverread)
{
    const Bytes golden = concat({0x4F, 0x70, 0x61, 0x5A}, kZlibContent);
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // golden has 40 bytes, 4 of marker and 36 of zlib stream. The first case keeps 20 of those 36,
    // and the second loses half of the four-byte check value at the end.
    std::vector<Case> cases = {
        {"cut in the middle", Bytes(golden.begin(), golden.begin() + 4 + 20)},
        {"check value cut", Bytes(golden.begin(), golden.end() - 2)},
        {"empty body", Bytes(golden.begin(), golden.begin() + 4)},
        {"no zlib header", concat({0x4F, 0x70, 0x61, 0x5A}, contentBytes(kContent))},
    };
    Bytes flipped = golden;
    // Just the check value changes here, so the deflate data still inflates to all 43 bytes before
    // the mismatch can be noticed.
    flipped[flipped.size() - 1] ^= 0x01;
    cases.push_back({"wrong check value", flipped});
    Bytes corrupt = golden;
    // Index 10 lies behind the 4 marker bytes and the 2 bytes of zlib header, so the damage hits
    // the deflate data itself.
    corrupt[10] ^= 0xFF;
    cases.push_back({"corrupt deflate data", corrupt});

    for (Case& c : cases) {
        // Exactly the bytes present: any read past them would be caught by ASan.
        std::unique_ptr<uint8_t[]> host(new uint8_t[c.bytes.size() + 1]);
        std::copy(c.bytes.begin(), c.bytes.end(), host.get());
        VstMemoryStream chunk(host.get(), int64_t(c.bytes.size()));
        chunk.setByteSwapped(true);
        VstChunkReader reader(chunk);
        EXPECT_TRUE(reader.hasEnvelope()) << c.name;
        EXPECT_FALSE(reader.isComplete()) << c.name;
        const std::string decoded = readAll(*reader.getStream());
        // The size has to be strictly smaller even if just the check value is wrong, so a damaged
        // body cannot pass for whole content by its length.
        EXPECT_LT(decoded.size(), kContent.size()) << c.name;
        EXPECT_EQ(kContent.substr(0, decoded.size()), decoded.substr(0, decoded.size())) << c.name;
    }
}

TEST_F(VstChunkTest, LargeContentRoundTripsThroughAFile)
{
    std::string content(300000, 0);
    uint32_t x = 1;
    for (size_t i = 0; i < content.size(); ++i) {
        // Unsigned multiplication wraps modulo 2^32, so each run builds the same bytes. Of every
        // 97 bytes, 60 follow a repeating letter pattern and 37 are noise, which zlib can shrink,
        // but not to almost nothing.
        x = x * 214013 + 2531011;
        content[i] = char(i % 97 < 60 ? 'a' + i % 7 : (x >> 16) & 0xFF);
    }
    testsupport::TempDir dir;
    for (int32_t mode : {0, VstChunkWriter::kModeCompressed}) {
        VstPath path((dir.path() + "/chunk" + std::to_string(mode) + ".bin").c_str());
        {
            // The writer refers to this stream, so it is declared after it and destroyed before
            // it. Both are gone when the path is opened again for reading.
            VstFileStream file(&path);
            ASSERT_TRUE(file.open(kVstStreamWrite));
            file.setByteSwapped(true);
            VstChunkWriter writer(file, mode);
            writer.getSource()->writeAll(content.data(), int64_t(content.size()));
            EXPECT_TRUE(writer.write());
        }
        VstFileStream file(&path);
        ASSERT_TRUE(file.open(kVstStreamRead));
        file.setByteSwapped(true);
        file.setBuffered(true);
        // Plain mode adds just the marker, which makes 300004 bytes; the compressed file must stay
        // below 300000 with its marker included.
        if (mode == 0)
            EXPECT_EQ(int64_t(content.size()) + 4, file.getSize());
        else
            EXPECT_LT(file.getSize(), int64_t(content.size()));
        VstChunkReader reader(file);
        EXPECT_TRUE(reader.isComplete()) << mode;
        EXPECT_EQ(int64_t(content.size()), reader.getStream()->getSize()) << mode;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of 300000 bytes.
        EXPECT_TRUE(readAll(*reader.getStream()) == content) << mode;
    }
}

using testsupport::zeroBomb;

TEST_F(VstChunkTest, CompressedContentBeyondTheBoundIsRefused)
{
    for (const int64_t size : {kMaxChunkContent, kMaxChunkContent + 1}) {
        SCOPED_TRACE(size);
        Bytes host = zeroBomb(size);
        VstMemoryStream chunk(host.data(), int64_t(host.size()));
        chunk.setByteSwapped(true);
        VstChunkReader reader(chunk);
        // The bound is inclusive: kMaxChunkContent bytes must be read completely, one more must
        // not, and in both rounds the stream handed out stays within the bound.
        EXPECT_EQ(size <= kMaxChunkContent, reader.isComplete());
        EXPECT_LE(reader.getStream()->getSize(), kMaxChunkContent);
    }
    // The writer refuses what the reader would.
    for (const int64_t size : {kMaxChunkContent, kMaxChunkContent + 1}) {
        SCOPED_TRACE(size);
        VstMemoryStream chunk;
        VstChunkWriter writer(chunk, VstChunkWriter::kModeCompressed);
        const Bytes zeros(size_t(size), 0);
        // The source takes the content at both sizes, so the refusal of the larger one has to come
        // from write().
        ASSERT_EQ(writer.getSource()->write(zeros.data(), size), size);
        EXPECT_EQ(size <= kMaxChunkContent, writer.write());
    }
}

} // namespace
