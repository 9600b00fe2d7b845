// Every binary reader over a compressing stream: such a stream cannot tell
// its size (a seek to its end answers its own position), so readers must be
// bounded by the bytes that arrive, not by what a seek reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FBinaryArchiveContext.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/PZlibEngine.h"
#include "tests/framework/core/ArchiveTestObjects.h"
#include "tests/framework/persistence/CompressionTestSupport.h"

ARCHIVE_TEST_OBJECTS_REGISTER();

using testsupport::contentOf;
using testsupport::noiseBytes;
using testsupport::streamOf;

namespace {

int32_t valueOf(CmObject* object)
{
    auto* item = cmCast<ArItem>(object);
    return item ? item->value : INT32_MIN;
}

class CompressedArchiveReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerZlibEngine();
        archivetest::liveObjects() = 0;
    }
    void TearDown() override { EXPECT_EQ(archivetest::liveObjects(), 0) << "objects leaked"; }

    // A stream that reads the bytes back through the engine; the size is
    // given to it like the stores of compressed data do, or left unknown.
    FStream* inflating(const std::string& plain, bool sizeKnown = true)
    {
        releaseObjectPointer source(streamOf(plain));
        FMemoryStream packed;
        EXPECT_TRUE(compressStream(*static_cast<FStream*>(source.get()), packed, &engine, 0.5f, nullptr));
        auto* stream = new FCompressionStream(streamOf(contentOf(packed)), &engine);
        stream->getInnerStream()->removeReference(); // the stream holds its own
        EXPECT_TRUE(stream->openForReading(sizeKnown ? int32_t(plain.size()) : -1));
        return stream;
    }

    PZlibEngine engine;
};

// Objects of several shapes: shared references, a class version, a large
// buffer and an attribute set with every stored value kind.
template <class Archive>
std::string archived(FAttributes& set, CmBuffer& buffer)
{
    FMemoryStream stream;
    Archive archive(&stream, true);
    auto* shared = new ArDerived(7);
    releaseObjectPointer holdShared(shared);
    ArNode first(1, shared);
    shared->addReference();
    ArNode second(2, shared);
    shared->addReference();
    EXPECT_TRUE(archive.writeObject(&first));
    EXPECT_TRUE(archive.writeObject(&second));
    EXPECT_TRUE(archive.writeObject(&buffer));
    EXPECT_TRUE(archive.writeObject(&set));
    EXPECT_EQ(archive.getStatus(), FArchive::kOk);
    return contentOf(stream);
}

void fillSet(FAttributes& set)
{
    set.setInt("int", -5);
    set.setFloat("float", 0.5);
    set.setString("text", "words");
    for (int i = 0; i < 3; ++i) {
        set.appendInt("ints", i);
        set.appendFloat("floats", i / 4.0);
        set.appendString("texts", std::to_string(i).c_str());
    }
    auto* nested = new FAttributes;
    nested->setInt("inner", 9);
    set.addToSubList("sets", nested);
    const std::string block = noiseBytes(100000, 3);
    set.setBinary("block", block.data(), uint32_t(block.size()), true);
}

void expectSet(FAttributes& read)
{
    EXPECT_EQ(read.getInt64Value("int"), -5);
    EXPECT_EQ(read.getDoubleValue("float"), 0.5);
    EXPECT_STREQ(read.getCString("text"), "words");
    EXPECT_EQ(read.countListItems("ints"), 3);
    EXPECT_EQ(read.countListItems("floats"), 3);
    EXPECT_EQ(read.countListItems("texts"), 3);
    releaseObjectPointer nested(read.nextFromSubList("sets"));
    ASSERT_NE(nested.get(), nullptr);
    EXPECT_EQ(static_cast<FAttributes*>(nested.get())->getInt64Value("inner"), 9);
    const std::string block = noiseBytes(100000, 3);
    ASSERT_EQ(read.getBinarySize("block"), int32_t(block.size()));
    std::string got(block.size(), '\0');
    EXPECT_TRUE(read.getBinary("block", got.data(), uint32_t(got.size())));
    EXPECT_EQ(got, block);
}

template <class Archive>
void readBack(FStream* stream, const std::string& bufferBytes)
{
    Archive archive(stream, false);
    releaseObjectPointer first(archive.readObject(ArNode::kClassName));
    releaseObjectPointer second(archive.readObject(ArNode::kClassName));
    releaseObjectPointer buffer(archive.readObject(CmBuffer::kClassName));
    releaseObjectPointer set(archive.readObject(FAttributes::kClassName));
    ASSERT_EQ(archive.getStatus(), FArchive::kOk);
    auto* a = static_cast<ArNode*>(first.get());
    auto* b = static_cast<ArNode*>(second.get());
    ASSERT_TRUE(a && b && buffer.get() && set.get());
    EXPECT_EQ(a->value, 1);
    EXPECT_EQ(b->value, 2);
    EXPECT_EQ(valueOf(a->child), 7);
    EXPECT_EQ(a->child, b->child) << "one object for both references";
    EXPECT_EQ(static_cast<ArItem*>(a->child)->loadedVersion, 3);
    auto* bytes = static_cast<CmBuffer*>(buffer.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->getData()), bytes->getCapacity()), bufferBytes);
    expectSet(*static_cast<FAttributes*>(set.get()));
    // Nothing is left to read.
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
}

TEST_F(CompressedArchiveReadTest, ObjectArchivesReadThroughTheStream)
{
    FAttributes set;
    fillSet(set);
    const std::string bufferBytes = noiseBytes(70000, 9);
    CmBuffer buffer(uint32_t(bufferBytes.size()));
    std::memcpy(buffer.getData(), bufferBytes.data(), bufferBytes.size());
    const std::string plain = archived<FObjectArchive>(set, buffer);
    for (bool sizeKnown : {true, false}) {
        releaseObjectPointer stream(inflating(plain, sizeKnown));
        readBack<FObjectArchive>(static_cast<FStream*>(stream.get()), bufferBytes);
    }
}

TEST_F(CompressedArchiveReadTest, CompactArchivesReadThroughTheStream)
{
    FAttributes set;
    fillSet(set);
    const std::string bufferBytes = noiseBytes(70000, 9);
    CmBuffer buffer(uint32_t(bufferBytes.size()));
    std::memcpy(buffer.getData(), bufferBytes.data(), bufferBytes.size());
    const std::string plain = archived<FBinaryArchive>(set, buffer);
    releaseObjectPointer stream(inflating(plain));
    readBack<FBinaryArchive>(static_cast<FStream*>(stream.get()), bufferBytes);
}

TEST_F(CompressedArchiveReadTest, SkippedBodiesAndTheirClassEntriesThroughTheStream)
{
    // The first list element's class is unknown to the reader; the class
    // entry of the next element's class sits in its skipped body, so the
    // reader has to go back for it.
    ArList list;
    list.add(new ArHidden(1, new ArDerived(5)));
    list.add(new ArDerived(6));
    list.add(new ArShort(8));
    list.add(new ArItem(9));
    FMemoryStream out;
    {
        FObjectArchive archive(&out, true);
        ASSERT_TRUE(archive.writeObject(&list));
    }
    list.clear();
    const std::string plain = archivetest::renamed(contentOf(out), "ArHidden", "ArHiddex");
    releaseObjectPointer stream(inflating(plain));
    FObjectArchive archive(static_cast<FStream*>(stream.get()), false);
    releaseObjectPointer read(archive.readObject(ArList::kClassName));
    ASSERT_NE(read.get(), nullptr);
    EXPECT_EQ(archive.getStatus(), FArchive::kOk);
    auto& elements = static_cast<ArList*>(read.get())->elements;
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0], nullptr);
    EXPECT_EQ(valueOf(elements[1]), 6);
    EXPECT_EQ(static_cast<ArItem*>(elements[1])->loadedVersion, 3);
    EXPECT_EQ(valueOf(elements[2]), 8) << "the unread tail is skipped";
    EXPECT_EQ(valueOf(elements[3]), 9);
}

TEST_F(CompressedArchiveReadTest, CutArchivesFailThroughTheStream)
{
    ArList list;
    list.add(new ArNode(1, new ArItem(2)));
    list.add(new ArItem(3));
    FMemoryStream out;
    {
        FObjectArchive archive(&out, true);
        ASSERT_TRUE(archive.writeObject(&list));
    }
    list.clear();
    const std::string whole = contentOf(out);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        releaseObjectPointer stream(inflating(whole.substr(0, cut)));
        FObjectArchive archive(static_cast<FStream*>(stream.get()), false);
        CmObject* read = archive.readObject(nullptr);
        EXPECT_EQ(read, nullptr) << cut;
        if (read)
            read->removeReference();
        EXPECT_NE(archive.getStatus(), FArchive::kOk) << cut;
    }
}

TEST_F(CompressedArchiveReadTest, BinaryAttributeFormReadsThroughTheStream)
{
    FAttributes set;
    fillSet(set);
    // A text too long for a list is passed over; what follows stays readable.
    const std::string longText(FStream::kMaxLengthString + 10, 'x');
    set.appendString("long", longText.c_str());
    set.appendString("long", "short");
    FMemoryStream out;
    FBinaryArchiveContext writer(&out, true);
    ASSERT_TRUE(writeBinaryAttributesTop(writer, set));
    const std::string plain = contentOf(out);

    for (bool sizeKnown : {true, false}) {
        releaseObjectPointer stream(inflating(plain, sizeKnown));
        FBinaryArchiveContext reader(static_cast<FStream*>(stream.get()), false);
        FAttributes read;
        ASSERT_TRUE(readBinaryAttributesTop(reader, read));
        expectSet(read);
        EXPECT_EQ(read.countListItems("long"), 1);
    }
    // Every cut fails, through the stream as from memory.
    for (size_t cut = 0; cut < plain.size(); cut += 997) {
        releaseObjectPointer stream(inflating(plain.substr(0, cut)));
        FBinaryArchiveContext reader(static_cast<FStream*>(stream.get()), false);
        FAttributes read;
        EXPECT_FALSE(readBinaryAttributesTop(reader, read)) << cut;
    }
}

TEST_F(CompressedArchiveReadTest, TypedReadsThroughTheStream)
{
    FMemoryStream out;
    const int32_t numbers[3] = {1, -2, 3};
    out.writeInt32Array(numbers, 3);
    out.writeDouble(2.5);
    out.writeLengthString("length string");
    FString("stored string").writeToStream(out);
    // A stored string beyond the limit is passed over.
    out.writeInt32(100000);
    const std::string filler(100000, 'y');
    out.write(filler.data(), int64_t(filler.size()));
    out.writeInt16(77);
    releaseObjectPointer holder(inflating(contentOf(out)));
    auto& stream = *static_cast<FStream*>(holder.get());

    int32_t readNumbers[3] = {};
    ASSERT_TRUE(stream.readInt32Array(readNumbers, 3));
    EXPECT_EQ(readNumbers[1], -2);
    double value = 0;
    ASSERT_TRUE(stream.readDouble(&value));
    EXPECT_EQ(value, 2.5);
    char* text = stream.readLengthString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "length string");
    std::free(text);
    FString stored;
    ASSERT_TRUE(stored.readFromStream(stream));
    EXPECT_STREQ(stored.text(), "stored string");
    EXPECT_FALSE(stored.readFromStream(stream));
    int16_t after = 0;
    ASSERT_TRUE(stream.readInt16(&after));
    EXPECT_EQ(after, 77);
    EXPECT_FALSE(stream.readInt16(&after));
}

TEST_F(CompressedArchiveReadTest, FalseSizesFailWithoutReservingThem)
{
    // Sizes far beyond the data: each read fails once the bytes run out.
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    archivetest::Bytes binary;
    binary.i32(1).str("b").i16(2).i16(FBinaryArchiveContext::kBinary).i32(0x7FFFFFF0).raw("abc", 3);
    archivetest::Bytes ints;
    ints.i32(1).str("l").i16(2).i16(FBinaryArchiveContext::kIntList).i32(0x7FFFFFF0).raw("12345678", 8);
    archivetest::Bytes entries;
    entries.i32(0x7FFFFFF0).str("a").i16(1).raw("12345678", 8);
    const Case cases[] = {{"binary block", binary.text}, {"integer list", ints.text}, {"entries", entries.text}};
    for (const Case& c : cases) {
        for (bool compressed : {false, true}) {
            releaseObjectPointer stream(compressed ? inflating(c.bytes) : streamOf(c.bytes));
            FBinaryArchiveContext reader(static_cast<FStream*>(stream.get()), false);
            FAttributes read;
            EXPECT_FALSE(readBinaryAttributesTop(reader, read)) << c.what;
        }
    }

    // An object of an unknown class whose body claims more than there is.
    const std::string unknown = archivetest::Bytes().i32(-1).str("Nobody").i16(0).i32(0x7FFFFFFF).i32(1).text;
    releaseObjectPointer stream(inflating(unknown));
    FObjectArchive archive(static_cast<FStream*>(stream.get()), false);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getStatus(), FArchive::kReadError);
}

} // namespace
