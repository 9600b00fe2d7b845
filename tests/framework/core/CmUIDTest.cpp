#include "framework/core/CmUID.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FString.h"
#include "tests/framework/core/AttributeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace cmuidtest {

namespace {

const uint8_t kCounting[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::string contentOf(const FMemoryStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// The id a stored text loads into, starting from `start`.
FUID loadedFrom(const std::string& storedText, const FUID& start)
{
    FMemoryStream stream;
    FString(storedText.c_str()).writeToStream(stream);
    stream.rewind();
    FObjectArchive archive(&stream, false);
    CmUID id(start);
    EXPECT_TRUE(id.load(archive));
    return id.getUID();
}

TEST(CmUID, ClassAndEquality)
{
    CmUID id(kCounting);
    EXPECT_STREQ(id.getClassName(), "CmUID");
    EXPECT_TRUE(id.isTypeOf("CmObject"));
    EXPECT_STREQ(id.getClassRecord()->base->getName(), "CmObject");
    CmObject* made = CmClassRegistry::getInstance()->createObject("CmUID");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(static_cast<CmUID*>(made)->getUID().isValid());
    made->removeReference();

    CmUID same(kCounting);
    CmUID other(0, 0, 0xC0000000, 0x46);
    CmString text("0102030405060708090A0B0C0D0E0F10");
    EXPECT_TRUE(id.isEqual(&same));
    EXPECT_FALSE(id.isEqual(&other));
    EXPECT_FALSE(id.isEqual(&text));
    EXPECT_FALSE(id.isEqual(nullptr));

    CmObject* clone = id.clone();
    EXPECT_TRUE(id.isEqual(clone));
    EXPECT_EQ(clone->getRefCount(), 1);
    clone->removeReference();
    EXPECT_FALSE(CmUID(static_cast<const CmUID*>(nullptr)).getUID().isValid());
    EXPECT_EQ(CmUID(&id).getUID(), id.getUID());
    EXPECT_FALSE(CmUID(static_cast<const uint8_t*>(nullptr)).getUID().isValid());
}

TEST(CmUID, TextForms)
{
    CmUID id(kCounting);
    FString plain;
    id.getString(plain);
    EXPECT_STREQ(plain.text(), "0403020106050807090A0B0C0D0E0F10");
    char bytes[33];
    id.toByteString(bytes);
    EXPECT_STREQ(bytes, "0102030405060708090A0B0C0D0E0F10");

    CmUID back;
    EXPECT_TRUE(back.fromByteString("0102030405060708090a0b0c0d0e0f10ZZ"));
    EXPECT_TRUE(back.isEqual(&id));

    struct Base32Case
    {
        uint8_t byte0;
        const char* text;
    };
    const Base32Case cases[] = {{0x00, "00000000000000000000000000"}, {0x1F, "V0000000000000000000000000"},
                                {0x20, "01000000000000000000000000"}};
    for (const Base32Case& c : cases) {
        uint8_t record[16] = {c.byte0};
        CmUID small(record);
        char text[27];
        small.toBase32(text);
        EXPECT_STREQ(text, c.text);
    }
    char text[27];
    id.toBase32(text);
    CmUID fromText;
    EXPECT_TRUE(fromText.fromBase32(text));
    EXPECT_TRUE(fromText.isEqual(&id));
    // The top group holds only 3 bits: all ones is '7'.
    uint8_t ones[16];
    std::fill(std::begin(ones), std::end(ones), 0xFF);
    CmUID(ones).toBase32(text);
    EXPECT_STREQ(text, "VVVVVVVVVVVVVVVVVVVVVVVVV7");
    EXPECT_FALSE(fromText.fromBase32("VVV"));
    EXPECT_TRUE(fromText.isEqual(&id)) << "a short text changes nothing";
}

TEST(CmUID, StoredAsByteOrderText)
{
    CmUID id(kCounting);
    FMemoryStream stream;
    {
        FObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(&id));
    }
    const std::string bytes = contentOf(stream);
    EXPECT_NE(bytes.find(std::string("\x21\0\0\0" "0102030405060708090A0B0C0D0E0F10\0", 37)), std::string::npos);

    stream.rewind();
    FObjectArchive reader(&stream, false);
    CmObject* loaded = reader.readObject("CmUID");
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->isEqual(&id));
    loaded->removeReference();
    EXPECT_EQ(reader.getStatus(), FArchive::kOk);
}

TEST(CmUID, LoadTakesWhatTheTextGives)
{
    const FUID start(0x11111111, 0x11111111, 0x11111111, 0x11111111);
    const FUID counting = FUID::FUIDFromBytes(kCounting);
    // Lower case reads like upper case.
    EXPECT_EQ(loadedFrom("0102030405060708090a0b0c0d0e0f10", start), counting);
    // A shorter text leaves the remaining bytes; a lone digit is no pair.
    FUID expected = start;
    uint8_t record[16];
    expected.toBytes(record);
    record[0] = 0xAB;
    EXPECT_EQ(loadedFrom("AB1", start), FUID::FUIDFromBytes(record));
    // A character that is no hex digit counts as 0.
    record[0] = 0x0B;
    EXPECT_EQ(loadedFrom("xB", start), FUID::FUIDFromBytes(record));
    // An empty text changes nothing.
    EXPECT_EQ(loadedFrom("", start), start);
}

TEST(CmUID, AttributeForm)
{
    CmUID source(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);
    FAttributes set;
    ASSERT_TRUE(source.storeAttributes(set));
    EXPECT_STREQ(set.getCString("GUID"), "0123456789ABCDEF02468ACE13579BDF");

    CmUID direct;
    ASSERT_TRUE(attributetest::roundTrip(source, direct));
    EXPECT_TRUE(direct.isEqual(&source));
    CmUID viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(source, viaBinary));
    EXPECT_TRUE(viaBinary.isEqual(&source));
    CmUID* remade = attributetest::remadeThroughBinary<CmUID>(source);
    ASSERT_NE(remade, nullptr);
    EXPECT_TRUE(remade->isEqual(&source));
    remade->removeReference();

    // A missing or malformed text leaves the id and fails.
    for (const char* text : {static_cast<const char*>(nullptr), "0123", "0123456789ABCDEF02468ACE13579BDF00"}) {
        FAttributes bad;
        if (text)
            bad.setString("GUID", text);
        CmUID kept(source);
        EXPECT_FALSE(kept.restoreAttributes(bad)) << (text ? text : "absent");
        EXPECT_TRUE(kept.isEqual(&source));
    }
}

} // namespace

} // namespace cmuidtest
