/*
 * Checks how a 16-byte id is built, printed and parsed. Ids come from four 32-bit numbers, from
 * raw bytes or from generate(), go out through the text forms and are read back for comparison.
 * The helpers wrap the calls that write into caller-supplied buffers and return strings.
 */
#include "framework/core/FUID.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte is different, 1 to 16, so any swap in the byte order shows up in the text.
FUID countingId()
{
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = uint8_t(i + 1);
    return FUID::FUIDFromBytes(bytes);
}

std::string plain(const FUID& id)
{
    // 32 hex digits and the terminating zero.
    char text[33];
    id.toString(text);
    return text;
}

std::string registry(const FUID& id)
{
    // 32 hex digits, 4 dashes, 2 braces and the terminating zero.
    char text[39];
    id.toRegistryString(text);
    return text;
}

} // namespace

TEST(FUID, FourLongFormLaysOutComBytes)
{
    FUID unknown(0, 0, 0xC0000000, 0x46);
    // The last two numbers are stored high byte first: 0xC0000000 starts with C0 at byte 8, and
    // 0x46 ends up in byte 15.
    const uint8_t expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    EXPECT_EQ(0, std::memcmp(unknown.data(), expected, 16));
    EXPECT_EQ("0000000000000000C000000000000046", plain(unknown));
    EXPECT_EQ("{00000000-0000-0000-C000-000000000046}", registry(unknown));

    FUID id(0x12345678, 0x9ABCDEF0, 0x11223344, 0x55667788);
    EXPECT_EQ(0x12345678u, id.getLong1());
    EXPECT_EQ(0x9ABCDEF0u, id.getLong2());
    EXPECT_EQ(0x11223344u, id.getLong3());
    EXPECT_EQ(0x55667788u, id.getLong4());
}

TEST(FUID, PlainFormPrintsFieldsAsNumbers)
{
    // The first 4 bytes are read as a little-endian number, so 01 02 03 04 prints as 04030201. The
    // next two pairs swap likewise to 0605 and 0807, and the last 8 bytes print in order.
    EXPECT_EQ("0403020106050807090A0B0C0D0E0F10", plain(countingId()));
}

TEST(FUID, TextFormsRoundTrip)
{
    FUID id;
    ASSERT_TRUE(id.generate());
    EXPECT_TRUE(id.isValid());

    FUID back;
    EXPECT_TRUE(back.fromString(plain(id).c_str()));
    EXPECT_EQ(id, back);

    FUID fromRegistry;
    EXPECT_TRUE(fromRegistry.fromRegistryString(registry(id).c_str()));
    EXPECT_EQ(id, fromRegistry);

    FUID lower;
    std::string text = plain(countingId());
    // Parsing has to accept lower-case digits, though printing uses capitals.
    for (char& c : text)
        c = char(tolower(c));
    EXPECT_TRUE(lower.fromString(text.c_str()));
    EXPECT_EQ(countingId(), lower);
}

TEST(FUID, WrongLengthsAreRefusedAndLeaveTheId)
{
    FUID id = countingId();
    // Lengths 0, 31 and 33: only exactly 32 digits are accepted.
    for (const char* text : {"", "0403020106050807090A0B0C0D0E0F1", "0403020106050807090A0B0C0D0E0F100"})
        EXPECT_FALSE(id.fromString(text)) << text;
    EXPECT_FALSE(id.fromRegistryString("{00000000-0000-0000-C000-00000000004}"));
    EXPECT_FALSE(id.fromString(nullptr));
    EXPECT_EQ(countingId(), id);
}

TEST(FUID, NullIdAndGeneration)
{
    FUID id;
    EXPECT_FALSE(id.isValid());
    FUID a, b;
    ASSERT_TRUE(a.generate());
    ASSERT_TRUE(b.generate());
    EXPECT_NE(a, b);
}

TEST(FUID, SourceForms)
{
    FUID unknown(0, 0, 0xC0000000, 0x46);
    char text[128];
    unknown.print(text, FUID::kFUIDForm);
    EXPECT_STREQ("FUID (0x00000000, 0x00000000, 0xC0000000, 0x00000046)", text);
    unknown.print(text, FUID::kInlineForm);
    EXPECT_STREQ("INLINE_UID (0x00000000, 0x00000000, 0xC0000000, 0x00000046)", text);
    // A style that is neither of the two named ones gives the class declaration form.
    unknown.print(text, 7);
    EXPECT_STREQ("DECLARE_CLASS_IID (Interface, 0x00000000, 0x00000000, 0xC0000000, 0x00000046)", text);
}
