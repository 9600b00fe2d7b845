/*
 * Tests a file type's texts and Mac code, the matching of two types, its stored forms (binary,
 * fixed-size record and attributes) and the process-wide lookup and detection. Lookup and
 * detection share the types that aiffType() registers on its first call and compare results by
 * address, since the registry hands back the registered object itself. Those registrations last
 * for the life of the process, so the helpers guard them with function-local statics.
 */
#include "framework/core/FFileType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/framework/core/StreamTestSupport.h"

namespace ffiletypetest {

using streamtest::contentOf;
using streamtest::PlainArchive;
using streamtest::StreamHolder;
using streamtest::streamOf;

namespace {

FFileType wavType()
{
    return FFileType("Wave File", "WAVE", "WAV", "wav", "audio/wav", "audio/x-wav");
}

// Registered once for the whole process, as the owning formats do at start-up.
const FFileType& aiffType()
{
    // Both objects are static because the registry hands out their addresses long after this
    // function has returned.
    static FFileType type("AIFF File", "AIFF", "aif", "aiff", "audio/aiff", "audio/x-aiff");
    // Has the same extension as the type above. It must be registered second, because
    // FindRegisteredTypes expects a search for "AIF" to stop at the first one.
    static FFileType shadow("Other AIFF", nullptr, "aif");
    // Initialising a static runs the lambda once, so repeated calls of aiffType() do not register
    // the pair again.
    static bool registered = [] {
        registerFileType(&type);
        registerFileType(&shadow);
        return true;
    }();
    (void)registered;
    return type;
}

// Written by magicDetector and read by DetectFromFirstBytes. That test resets the call counter
// before it detects, because the counter only ever goes up.
int detectorCalls = 0;
int lastCount = 0;
bool tailWasZero = false;

// Needs a block of 1024 bytes however small count is, since it reads the last byte of that block
// to see whether the unread tail was zeroed.
const FFileType* magicDetector(const uint8_t* data, int32_t count)
{
    ++detectorCalls;
    lastCount = count;
    // For a full block of 1024 the first test is false and ends the expression, so data[1024], one
    // past the block, is not read.
    tailWasZero = count < 1024 && data[count] == 0 && data[1023] == 0;
    return count >= 4 && std::memcmp(data, "FORM", 4) == 0 ? &aiffType() : nullptr;
}

} // namespace

TEST(FFileType, MacTypeCodes)
{
    // The first character lands in the highest byte: 'A' 0x41, 'I' 0x49, 'F' 0x46, 'F' 0x46 give
    // 0x41494646.
    EXPECT_EQ(FFileType("x", "AIFF").getMacType(), 0x41494646);
    EXPECT_EQ(FFileType("x", nullptr).getMacType(), 0);
    // Missing characters leave zeros in the low bytes: three times '?' (0x3F) fill the upper three
    // bytes, and the last one stays 0.
    EXPECT_EQ(uint32_t(FFileType("x", "???").getMacType()), 0x3F3F3F00u);
    EXPECT_EQ(FFileType("x", "AB").getMacType(), 0x41420000);
}

TEST(FFileType, TypeTextsAreLowerCased)
{
    FFileType type("AIFF File", "AIFF", "AIF", "AIFF", "Audio/AIFF", "AUDIO/X-AIFF");
    // The description is meant for display and keeps its capitals, unlike the four texts checked
    // after it.
    EXPECT_STREQ(type.getDescription().text(), "AIFF File");
    EXPECT_STREQ(type.getExtension().text(), "aif");
    EXPECT_STREQ(type.getUnixType().text(), "aiff");
    EXPECT_STREQ(type.getMimeType().text(), "audio/aiff");
    EXPECT_STREQ(type.getMimeType2().text(), "audio/x-aiff");
    type.setExtension("WAV");
    EXPECT_STREQ(type.getExtension().text(), "wav");

    FFileType copy;
    copy.assign(type);
    EXPECT_STREQ(copy.getMimeType2().text(), "audio/x-aiff");
    EXPECT_EQ(copy.getMacType(), type.getMacType());
    copy.clear();
    EXPECT_EQ(copy.getMacType(), 0);
    EXPECT_TRUE(copy.getDescription().isEmpty());
    EXPECT_FALSE(copy.hasTypeInfo());
}

TEST(FFileType, Matches)
{
    FFileType wav = wavType();
    FFileType mimeOnly("x");
    mimeOnly.setMimeTypes("audio/x-wav", nullptr);
    EXPECT_TRUE(wav.matches(mimeOnly)); // second MIME type against the first
    EXPECT_TRUE(mimeOnly.matches(wav));
    EXPECT_TRUE(wav.isEqual(&mimeOnly));

    FFileType sameMac("Other", "WAVE");
    EXPECT_FALSE(wav.matches(sameMac)); // Mac types never count
    FFileType empty;
    // Two absent texts do not count as a match, so a type without any texts does not even match
    // itself.
    EXPECT_FALSE(empty.matches(empty));

    FFileType dosOnly("Wave", nullptr, "wav");
    // The extension "wav" is the one text both sides have; a single agreeing field is enough.
    EXPECT_TRUE(wav.matches(dosOnly));
    FFileType unixOther("x", nullptr, nullptr, "wav");
    EXPECT_TRUE(wav.matches(unixOther));
    EXPECT_FALSE(dosOnly.matches(unixOther)); // DosType and UnixType are not compared crosswise
}

TEST(FFileType, HasTypeInfo)
{
    EXPECT_TRUE(FFileType("x", "ABCD").hasTypeInfo());
    EXPECT_TRUE(FFileType("x", nullptr, nullptr, "u").hasTypeInfo());
    FFileType mime2Only("x");
    mime2Only.setMimeTypes(nullptr, "a/b");
    // A second MIME type alone is not type information, although matches() does compare it.
    EXPECT_FALSE(mime2Only.hasTypeInfo());
    EXPECT_FALSE(FFileType("Only a description").hasTypeInfo());
}

TEST(FFileType, BinaryForm)
{
    FFileType type("AIFF File", "AIFF", "aif", "aiff", "audio/aiff");
    StreamHolder stored(new FMemoryStream());
    {
        PlainArchive archive(stored.stream, true);
        ASSERT_TRUE(type.save(archive));
    }
    // The Mac code is stored lowest byte first, so 0x41494646 becomes 46 46 49 41. Each text
    // follows as a 32-bit length that counts the terminator, then its bytes: "aif" has length 4,
    // "AIFF File" length 10. The explicit sizes are needed because the literals contain zero
    // bytes, at which a plain std::string constructor would stop.
    const std::string golden = std::string("\x46\x46\x49\x41", 4) + std::string("\x04\0\0\0aif\0", 8) +
                               std::string("\x05\0\0\0aiff\0", 9) + std::string("\x0A\0\0\0AIFF File\0", 14);
    EXPECT_EQ(contentOf(*stored), golden);

    // Saving left the position behind the last byte, so the reader has to start over from the
    // beginning.
    stored->rewind();
    PlainArchive reader(stored.stream, false);
    FFileType loaded;
    ASSERT_TRUE(loaded.load(reader));
    EXPECT_EQ(loaded.getMacType(), 0x41494646);
    EXPECT_STREQ(loaded.getExtension().text(), "aif");
    EXPECT_STREQ(loaded.getUnixType().text(), "aiff");
    EXPECT_STREQ(loaded.getDescription().text(), "AIFF File");
    EXPECT_TRUE(loaded.getMimeType().isEmpty()); // not part of the form

    // Two bytes cannot fill the four-byte Mac code. The load still answers true, and the old code
    // "ABCD" is replaced by 0, so a caller cannot tell a short form from its return value.
    StreamHolder shortStream(streamOf("\x01\x02"));
    PlainArchive shortReader(shortStream.stream, false);
    FFileType broken("x", "ABCD");
    EXPECT_TRUE(broken.load(shortReader));
    EXPECT_EQ(broken.getMacType(), 0);
}

TEST(FFileType, FileTypeInfoRecord)
{
    FFileType type("A description that is longer than sixty-three characters, so it has to be cut",
                   "ABCD", "extension");
    FileTypeInfo info;
    type.toFileTypeInfo(info);
    EXPECT_EQ(info.type, type.getMacType());
    // The extension field holds 8 bytes: seven characters and the terminator, which cuts
    // "extension" to "extensi".
    EXPECT_STREQ(info.extension, "extensi");
    EXPECT_EQ(std::strlen(info.description), 63u);

    FFileType back;
    std::memcpy(info.extension, "ABCDEFGH", 8); // no terminator inside the field
    back.fromFileTypeInfo(info);
    // Reading back has to stop at the field's 8 bytes by itself, and it lower-cases the text as
    // the setters do.
    EXPECT_STREQ(back.getExtension().text(), "abcdefgh");
    EXPECT_EQ(back.getMacType(), type.getMacType());
    EXPECT_TRUE(back.getUnixType().isEmpty());
}

TEST(FFileType, ClassRecord)
{
    CmObject* object = CmClassRegistry::getInstance()->createObject("FFileType");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isA("FFileType"));
    EXPECT_TRUE(object->isTypeOf("CmObject"));
    // The temporary from wavType() is gone after this statement, so the clone must hold texts of
    // its own for the check below.
    auto* cloned = static_cast<FFileType*>(wavType().clone());
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->getMimeType2().text(), "audio/x-wav");
    cloned->release();
    object->release();
}

TEST(FFileType, FindRegisteredTypes)
{
    const FFileType& aiff = aiffType();
    // The search ignores case and tries several texts of a type: here the extension, then the
    // second MIME type, then the Unix type.
    EXPECT_EQ(findFileType("AIF"), &aiff); // registered first wins
    EXPECT_EQ(findFileType("audio/x-aiff"), &aiff);
    EXPECT_EQ(findFileType("aiff"), &aiff);
    EXPECT_EQ(findFileType(""), nullptr);
    EXPECT_EQ(findFileType(nullptr), nullptr);
    EXPECT_EQ(findFileType("nothing-like-it"), nullptr);
}

TEST(FFileType, DetectFromFirstBytes)
{
    // A detector stays registered for the rest of the process; the static keeps a repeated run of
    // this test from adding it again.
    static bool registered = [] {
        registerFileTypeDetector(&magicDetector);
        return true;
    }();
    (void)registered;

    detectorCalls = 0;
    StreamHolder empty(streamOf(""));
    EXPECT_EQ(detectFileType(*empty), nullptr);
    EXPECT_EQ(detectorCalls, 0);

    StreamHolder ten(streamOf("FORMabcdef"));
    EXPECT_EQ(detectFileType(*ten), &aiffType());
    // The detector is told how many bytes were really read, and the rest of its block is zero, so
    // it cannot mistake leftovers for content.
    EXPECT_EQ(lastCount, 10);
    EXPECT_TRUE(tailWasZero);
    // Detection does not put the position back. A caller that wants to read the file afterwards
    // has to rewind first.
    EXPECT_EQ(ten->tell(), 10);

    StreamHolder other(streamOf(std::string(2000, 'x')));
    EXPECT_EQ(detectFileType(*other), nullptr);
    // At most 1024 bytes are looked at, even when the stream holds 2000.
    EXPECT_EQ(lastCount, 1024);
    EXPECT_EQ(other->tell(), 1024);
}

TEST(FFileType, AttributeForm)
{
    FFileType source("AIFF File", "AIFF", "aif", "aiff", "audio/aiff");
    FAttributes set;
    ASSERT_TRUE(source.storeAttributes(set));
    EXPECT_EQ(set.getInt64Value("MacType"), 0x41494646);
    EXPECT_STREQ(set.getCString("DosType"), "aif");
    EXPECT_STREQ(set.getCString("UnixType"), "aiff");
    EXPECT_STREQ(set.getCString("Name"), "AIFF File");
    EXPECT_EQ(set.countValues(), 4); // the MIME types are not stored

    FFileType direct;
    // The same type goes through three routes: attributes directly, attributes in binary form, and
    // a new object made from the binary form. The loop below expects the same fields from each.
    ASSERT_TRUE(attributetest::roundTrip(source, direct));
    FFileType viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(source, viaBinary));
    FFileType* remade = attributetest::remadeThroughBinary<FFileType>(source);
    ASSERT_NE(remade, nullptr);
    for (const FFileType* type : {static_cast<const FFileType*>(&direct), static_cast<const FFileType*>(&viaBinary),
                                  static_cast<const FFileType*>(remade)}) {
        EXPECT_EQ(type->getMacType(), source.getMacType());
        EXPECT_STREQ(type->getExtension().text(), "aif");
        EXPECT_STREQ(type->getUnixType().text(), "aiff");
        EXPECT_STREQ(type->getDescription().text(), "AIFF File");
        EXPECT_TRUE(type->getMimeType().isEmpty());
    }
    // The remade object came back as a pointer with a reference to give up, unlike the two locals.
    remade->removeReference();
}

TEST(FFileType, AttributeFormOfPartialTypes)
{
    FFileType dosOnly(nullptr, nullptr, "wav");
    FAttributes set;
    ASSERT_TRUE(dosOnly.storeAttributes(set));
    // Empty fields are left out of the set altogether, so one filled field out of four gives one
    // value.
    ASSERT_EQ(set.countValues(), 1);
    EXPECT_STREQ(set.valueAt(0)->getKey(), "DosType");

    // Absent keys leave their fields; texts are taken as stored.
    FFileType kept("Kept", "ABCD", "old");
    FAttributes empty;
    ASSERT_TRUE(kept.restoreAttributes(empty));
    EXPECT_EQ(kept.getMacType(), FFileType::macTypeFromText("ABCD"));
    EXPECT_STREQ(kept.getExtension().text(), "old");
    FAttributes upper;
    upper.setString("DosType", "WAV");
    ASSERT_TRUE(kept.restoreAttributes(upper));
    // setExtension() would have turned this into "wav"; restoring bypasses the lower-casing.
    EXPECT_STREQ(kept.getExtension().text(), "WAV");
    EXPECT_STREQ(kept.getDescription().text(), "Kept");
}

} // namespace ffiletypetest
