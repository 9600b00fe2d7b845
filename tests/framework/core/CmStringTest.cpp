#include "framework/core/CmString.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FAttributes.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/framework/core/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DefaultCaseScope
{
public:
    explicit DefaultCaseScope(bool caseSensitive) : previous(isDefaultCaseSensitive())
    {
        setDefaultCaseSensitive(caseSensitive);
    }
    ~DefaultCaseScope() { setDefaultCaseSensitive(previous); }

private:
    bool previous;
};

} // namespace

TEST(CmString, ClassNamesAndRecord)
{
    CmString s("abc");
    EXPECT_STREQ("CmString", s.getClassName());
    EXPECT_TRUE(s.isA("CmString"));
    EXPECT_FALSE(s.isA("CmObject"));
    EXPECT_TRUE(s.isTypeOf("CmString"));
    EXPECT_TRUE(s.isTypeOf("CmObject"));
    const CmClassRecord* record = s.getClassRecord();
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("CmString", record->getName());
    ASSERT_NE(nullptr, record->base);
    EXPECT_STREQ("CmObject", record->base->getName());
    EXPECT_EQ(0, record->version);

    CmObject* made = record->createInstance();
    ASSERT_NE(nullptr, made);
    CmString* madeString = cmCast<CmString>(made);
    ASSERT_NE(nullptr, madeString);
    EXPECT_EQ(nullptr, madeString->getBuffer());
    made->removeReference();

    CmObject* copy = s.clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->isEqual(&s));
    EXPECT_NE(static_cast<const FString&>(s).getBuffer(), cmCast<CmString>(copy)->getBuffer());
    EXPECT_EQ(1, copy->getRefCount());
    copy->removeReference();
}

TEST(CmString, EqualityAndOrderFollowTheDefaultMode)
{
    CmString lower("abc");
    CmString upper("ABC");
    CmString other("abd");
    CmObject plain;
    {
        DefaultCaseScope scope(true);
        EXPECT_FALSE(lower.isEqual(&upper));
        EXPECT_EQ(1, lower.compare(&upper));
        EXPECT_EQ(-1, lower.compare(&other));
        EXPECT_EQ(1, other.compare(&lower));
    }
    {
        DefaultCaseScope scope(false);
        EXPECT_TRUE(lower.isEqual(&upper));
        EXPECT_EQ(0, lower.compare(&upper));
    }
    // Anything that is no CmString compares by identity.
    EXPECT_FALSE(lower.isEqual(&plain));
    EXPECT_TRUE(lower.isEqual(&lower));
    EXPECT_EQ(plain.compare(&lower) == 0, false);
    EXPECT_EQ(-plain.compare(&lower), lower.compare(&plain));
    // The text operations stay reachable beside the object comparison.
    EXPECT_EQ(0, lower.compare("abc"));
    EXPECT_EQ(0, lower.compare("ABC", kCompareNoCase));
}

TEST(CmString, HashOfTheText)
{
    EXPECT_EQ(306u, CmString("ab").hash(1000));
    EXPECT_EQ(0u, CmString().hash(1000));
    EXPECT_EQ(0u, CmString("ab").hash(0));
    // Bytes count unsigned; the sum never overflows for large tables.
    EXPECT_EQ((0xC3u * 64 + 0xA9u) % 65521u, CmString("\xC3\xA9").hash(65521));
    const uint32_t big = 0xFFFFFFFBu;
    EXPECT_EQ(uint32_t(((uint64_t('a') * 64 + 'b') * 64 + 'c') % big), CmString("abc").hash(big));
    // Equal texts hash alike.
    EXPECT_EQ(CmString("key").hash(97), CmString(FString("key")).hash(97));
}

TEST(CmString, Constructors)
{
    EXPECT_STREQ("ab", CmString("abc", 2).text());
    EXPECT_STREQ("---", CmString(3, '-').text());
    EXPECT_STREQ("a", CmString(FString("abc"), 1).text());
    FString source("hello");
    FStringRange range;
    source.getRange(range, 1, 3);
    EXPECT_STREQ("ell", CmString(range).text());
}

TEST(FStringObject, CountsAndInterfaces)
{
    const int32_t before = getObjectCount();
    FStringObject* object = new FStringObject;
    EXPECT_EQ(before + 1, getObjectCount());
    object->setText("name");
    EXPECT_STREQ("name", object->getString().text());

    void* found = nullptr;
    EXPECT_EQ(kResultOk, object->queryInterface(FStringObject::kIID, &found));
    EXPECT_EQ(object, found);
    EXPECT_EQ(kResultOk, object->queryInterface(kFUnknownIID, &found));
    EXPECT_EQ(object, found);
    EXPECT_EQ(kNoInterface, object->queryInterface(kNullIID, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(nullptr, cmObjectOf(object));

    EXPECT_EQ(2u, object->release());
    EXPECT_EQ(1u, object->release());
    EXPECT_EQ(0u, object->release());
    EXPECT_EQ(before, getObjectCount());
}

TEST(CmString, SplitStringToList)
{
    struct Case
    {
        const char* text;
        char separator;
        bool trim;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"a, ,b", ',', true, {"a", "b"}},
        {"a, ,b", ',', false, {"a", " ", "b"}},
        {" File / Open ", '/', true, {"File", "Open"}},
        {"", ',', true, {}},
        {",,", ',', false, {}},
        {"abc", ',', false, {"abc"}},
        {"1x2X3", 'x', false, {"1", "2X3"}},
        {"\xC3\xA9|\xC3\xA9", '\xA9', false, {"\xC3\xA9|\xC3\xA9"}}, // never inside a character
    };
    for (const Case& c : cases) {
        CmLinkedList list;
        EXPECT_EQ(int32_t(c.pieces.size()), splitStringToList(c.text, list, c.separator, c.trim)) << c.text;
        EXPECT_EQ(CmContainer::kOwned, list.getOwnership());
        ASSERT_EQ(int32_t(c.pieces.size()), list.count());
        for (int32_t i = 0; i < list.count(); ++i) {
            const CmString* piece = cmCast<CmString>(list.at(i));
            ASSERT_NE(nullptr, piece);
            EXPECT_EQ(c.pieces[size_t(i)], piece->text()) << c.text;
            EXPECT_EQ(1, piece->getRefCount());
        }
    }
    {
        DefaultCaseScope scope(false);
        CmLinkedList list;
        EXPECT_EQ(3, splitStringToList("1x2X3", list, 'x', false));
    }
    CmLinkedList list;
    list.add(new CmString("kept"));
    EXPECT_EQ(2, splitStringToList("new", list, ',', false)); // adds after what is there
    EXPECT_EQ(2, splitStringToList(nullptr, list, ',', false));
}

TEST(CmString, SavesAndLoadsItsText)
{
    streamtest::StreamHolder stream(streamtest::streamOf(""));
    streamtest::PlainArchive writer(stream.stream, true);
    CmString original("key");
    EXPECT_TRUE(original.save(writer));
    EXPECT_EQ(std::string("\x04\0\0\0key\0", 8), streamtest::contentOf(*stream));

    stream->rewind();
    streamtest::PlainArchive reader(stream.stream, false);
    CmString loaded("old");
    EXPECT_TRUE(loaded.load(reader));
    EXPECT_TRUE(loaded.isEqual(&original));
    // Nothing left to read.
    EXPECT_FALSE(loaded.load(reader));
}

TEST(CmString, AttributeForm)
{
    CmString source("caf\xC3\xA9 au lait");
    FAttributes set;
    ASSERT_TRUE(source.storeAttributes(set));
    EXPECT_STREQ(set.getCString("s"), source.text());

    CmString direct("old");
    ASSERT_TRUE(attributetest::roundTrip(source, direct));
    EXPECT_TRUE(direct.isEqual(&source));
    CmString viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(source, viaBinary));
    EXPECT_TRUE(viaBinary.isEqual(&source));
    CmString* remade = attributetest::remadeThroughBinary<CmString>(source);
    ASSERT_NE(remade, nullptr);
    EXPECT_TRUE(remade->isEqual(&source));
    remade->removeReference();

    FAttributes empty;
    CmString untouched("kept");
    EXPECT_FALSE(untouched.restoreAttributes(empty));
    EXPECT_STREQ(untouched.text(), "kept");
}
