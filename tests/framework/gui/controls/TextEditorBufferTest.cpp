// The editor's buffer: its archive form byte for byte, damaged forms refused,
// the attribute form (a copy of the bytes) and the value bound to it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UTextEditorBuffer.h"

namespace editorbuffertest {

// The inner block ends the archive before the stream is read, so whatever its destructor still
// does to the stream is in the returned bytes. The result is a copy and outlives the stream.
std::vector<uint8_t> saved(UTextEditorBuffer& buffer)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(buffer.save(archive));
    }
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// Takes the bytes by value because the stream wants a pointer it may write through; the parameter
// also outlives stream and archive. Each call checks as well that the return value of load agrees
// with the status left in the archive, so a refusal has to show in both places.
bool loaded(UTextEditorBuffer& buffer, std::vector<uint8_t> bytes)
{
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    FBinaryArchive archive(&stream, false);
    bool ok = buffer.load(archive);
    EXPECT_EQ(ok, archive.getStatus() == FArchive::kOk);
    return ok;
}

std::string textOf(const UTextEditorBuffer& buffer)
{
    FString text;
    buffer.getText(text);
    return text.text();
}

TEST(TextEditorBuffer, ArchiveFormIsCapacityLengthBlockCursorAndTwoZeros)
{
    UTextEditorBuffer buffer;
    // Three characters give a length of 4, because the terminating zero counts as a used byte.
    buffer.setTextBytes("a\nb", 3);
    buffer.setCursor(2);
    // Room beyond the text is written as zeros, whatever it held.
    buffer.setCapacity(6, 0xEE, false);
    // 26 bytes: capacity 6 and length 4 as little-endian words, a block as long as the capacity
    // and not the length, the cursor 2, then two zero words. The last two bytes of the block lie
    // past the length, so the 0xEE fill would show there if it were written out.
    const std::vector<uint8_t> golden = {6, 0, 0, 0, 4, 0, 0, 0, 'a', '\n', 'b', 0, 0, 0,
                                         2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(golden, saved(buffer));

    UTextEditorBuffer empty;
    // With capacity 0 the block vanishes and only the five four-byte words remain, all zero.
    EXPECT_EQ(std::vector<uint8_t>(20, 0), saved(empty));

    UTextEditorBuffer copy;
    std::vector<uint8_t> withReserved = golden;
    // Offset 18 is the first byte after the cursor (4 + 4 + 6 + 4) and 25 is the last byte of the
    // form, so both reserved words are disturbed, one at each end.
    withReserved[18] = 0x7F; // the reserved words may hold anything
    withReserved[25] = 0x80;
    ASSERT_TRUE(loaded(copy, withReserved));
    EXPECT_EQ(6u, copy.getCapacity());
    EXPECT_EQ(4u, copy.getLength());
    EXPECT_EQ(2, copy.getCursor());
    EXPECT_EQ("a\nb", textOf(copy));
}

TEST(TextEditorBuffer, DamagedArchivesAreRefused)
{
    // 24 bytes: capacity at 0, length at 4, the four-byte block at 8, the cursor at 12 and the
    // reserved words from 16 to 23. The cut cases below are measured against these offsets.
    const std::vector<uint8_t> golden = {4, 0, 0, 0, 4, 0, 0, 0, 'a', '\n', 'b', 0,
                                         2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first four cases spoil a number and the rest run out of bytes. 0x40 in the top byte of
    // the capacity claims 1 GiB with only a few bytes behind it. The cuts stop after 10 bytes
    // (half the block), 12 (just before the cursor) and 22 (two bytes short of the last reserved
    // word).
    std::vector<Case> cases = {
        {"length above the capacity", {4, 0, 0, 0, 5, 0, 0, 0, 'a', '\n', 'b', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative length", {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative capacity", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"capacity beyond the bytes", {0, 0, 0, 0x40, 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"block cut", std::vector<uint8_t>(golden.begin(), golden.begin() + 10)},
        {"cursor missing", std::vector<uint8_t>(golden.begin(), golden.begin() + 12)},
        {"reserved word cut", std::vector<uint8_t>(golden.begin(), golden.end() - 2)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        UTextEditorBuffer buffer;
        // The buffer starts out filled, so that a length of 0 afterwards proves a refused load
        // empties it instead of leaving the old text or half of the new one.
        buffer.setTextBytes("old", 3);
        buffer.setCursor(7);
        EXPECT_FALSE(loaded(buffer, c.bytes)) << c.what;
        EXPECT_EQ(0u, buffer.getLength()) << c.what;
    }
    UTextEditorBuffer buffer;
    // The undamaged bytes do load, so the refusals above come from the damage and not from the
    // base form.
    EXPECT_TRUE(loaded(buffer, golden));
}

TEST(TextEditorBuffer, TextWithoutTerminatorStopsAtTheLength)
{
    // A damaged but well-formed block: no zero among the used bytes.
    std::vector<uint8_t> bytes = {8, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 'X', 'X', 'X', 'X', 'X', 'X',
                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto* buffer = new UTextEditorBuffer;
    // Loading accepts this block: the length 2 fits the capacity 8, and a missing terminator is no
    // reason to refuse.
    ASSERT_TRUE(loaded(*buffer, bytes));
    auto* value = new UTextEditorValue(buffer);
    FString text;
    value->toString(text);
    // Only the length can end the text here. Code that looked for a zero would run on through the
    // X bytes and past the end of the block.
    EXPECT_STREQ("hi", text.text());
    value->release();
    buffer->release();
}

TEST(TextEditorBuffer, AttributesHoldACopyAndMissingEntriesKeepWhatWasThere)
{
    UTextEditorBuffer buffer;
    buffer.setTextBytes("one", 3);
    buffer.setCursor(1);
    FAttributes attributes;
    ASSERT_TRUE(buffer.storeAttributes(attributes));
    buffer.setTextBytes("two!", 4); // the stored attribute must not follow
    // "one" and its terminator make 4 bytes; had the attribute followed the buffer, it would hold
    // the 5 bytes of "two!". Comparing 4 bytes below covers the terminator too.
    ASSERT_EQ(4, attributes.getBinarySize("Data"));
    EXPECT_EQ(0, std::memcmp("one", attributes.getBinaryData("Data"), 4));
    EXPECT_EQ(1, attributes.getInt64Value("Cursor"));

    UTextEditorBuffer restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ("one", textOf(restored));
    EXPECT_EQ(1, restored.getCursor());

    FAttributes none;
    // Position 9 lies beyond the three characters of the text. It comes back unchanged, so neither
    // setCursor nor the restore pulls it into range.
    restored.setCursor(9);
    // Missing entries are no error: the restore still returns true.
    ASSERT_TRUE(restored.restoreAttributes(none));
    EXPECT_EQ("one", textOf(restored));
    EXPECT_EQ(9, restored.getCursor());
}

TEST(TextEditorBuffer, CopiesAndValuesShareOrCopyAsTheyShould)
{
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("x", 1);
    buffer->setCursor(1);
    auto* copy = static_cast<UTextEditorBuffer*>(buffer->clone());
    EXPECT_STREQ("UTextEditorBuffer", copy->getClassName());
    EXPECT_TRUE(copy->isTypeOf("CmBuffer"));
    EXPECT_EQ("x", textOf(*copy));
    EXPECT_EQ(1, copy->getCursor());
    EXPECT_EQ(nullptr, copy->getView());
    copy->release();

    auto* value = new UTextEditorValue(buffer);
    auto* valueCopy = static_cast<UTextEditorValue*>(value->clone());
    // Cloning a value shares the buffer, while cloning the buffer above copies its text and
    // cursor. Two values made this way therefore show the same text.
    EXPECT_EQ(buffer, valueCopy->getBuffer());
    EXPECT_TRUE(valueCopy->isTypeOf("UValue"));
    valueCopy->release();
    value->release();
    buffer->release();

    UTextEditorValue own;
    FString text("not empty");
    // A value without a buffer clears the string it is given, so earlier contents are not mistaken
    // for its text.
    own.toString(text);
    EXPECT_TRUE(text.isEmpty());

    // Made by class id for code that only knows interfaces.
    runInitFunctions();
    FUnknown* made = createHostClassInstance(kTextEditorValueClassID);
    ASSERT_NE(nullptr, made);
    // getValueOf leads from the interface back to the object behind it. Only the created instance
    // is released at the end; madeValue is the same object seen another way and gets no release of
    // its own.
    UValue* madeValue = getValueOf(static_cast<IValue2*>(made));
    ASSERT_NE(nullptr, madeValue);
    EXPECT_STREQ("UTextEditorValue", madeValue->getClassName());
    made->release();
}

TEST(TextEditorBuffer, ReadThroughTheObjectArchiveByClassName)
{
    auto* buffer = new UTextEditorBuffer;
    buffer->setTextBytes("abc", 3);
    buffer->setCursor(3);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(buffer));
    }
    // The original is let go before reading, so the text checked below can only come from the
    // stream.
    buffer->release();
    // Writing left the position at the end of the stream; reading has to begin at the first byte.
    stream.seek(0, 0);
    FBinaryArchive archive(&stream, false);
    CmObject* read = archive.readObject("UTextEditorBuffer");
    ASSERT_NE(nullptr, read);
    auto* restored = static_cast<UTextEditorBuffer*>(read);
    EXPECT_EQ("abc", textOf(*restored));
    EXPECT_EQ(3, restored->getCursor());
    // The object read belongs to the caller, who releases it.
    read->release();
}

} // namespace editorbuffertest
