/*
 * Checks how a tagged value holds numbers, texts, objects and interfaces: who owns the payload,
 * what a getter answers for a kind it does not read, and what survives saving and loading. The
 * ownership tests read reference counts directly, so an extra or missing reference shows as a
 * wrong number. The stored-form tests save a value to bytes with savedBody, may overwrite the
 * leading flags with withFlags, and feed the result to a fresh value through loadBody. Keyed
 * values store their key in front of that same body, which is why the key tests prepend key bytes
 * to a saved body.
 */
#include <gtest/gtest.h>

#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FMemoryStream.h"

#include <cstring>
#include <string>

namespace fattributevaluetest {

namespace {

using V = FAttributeValue;

// A foreign interface that counts its references and answers no framework object.
class CountedUnknown : public FUnknown
{
public:
    // The out pointer is cleared as well as the call refused, so a caller that looks at the
    // pointer alone also finds nothing.
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    // Reaching zero deletes nothing, so an instance can live on the stack and its count can still
    // be read after the holders are gone.
    uint32_t release() override { return uint32_t(--count); }
    // Starts at one for the test's own reference; one shared holder therefore shows as 2.
    int32_t count = 1;
};

// Copies by length, so zero bytes inside a saved body are kept. A stream without data gives an
// empty string, because building a std::string from a null pointer is undefined.
std::string contentOf(const FMemoryStream& stream)
{
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

// The value's body (flags first) as its save writes it.
std::string savedBody(V& value, bool expectSaved = true)
{
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    // The bytes are returned even when the save is refused, so a caller can see how far writing
    // got before it failed.
    EXPECT_EQ(value.save(archive), expectSaved);
    return contentOf(stream);
}

// Replaces the two flag bytes, low byte first, and leaves the payload as it was: 0x150 becomes
// 0x50, 0x01. The body must hold at least two bytes.
std::string withFlags(std::string body, uint16_t flags)
{
    body[0] = char(flags & 0xFF);
    body[1] = char(flags >> 8);
    return body;
}

// Loads a value body; the archive goes before the answer is looked at, so a
// value that relied on the archive's own references would be caught.
bool loadBody(V& value, const std::string& body)
{
    FMemoryStream* stream = new FMemoryStream();
    stream->write(body.data(), int64_t(body.size()));
    // Writing leaves the position at the end; without the rewind the archive would find nothing to
    // read.
    stream->rewind();
    bool loaded = false;
    {
        FObjectArchive archive(stream, false);
        loaded = value.load(archive);
    }
    stream->release();
    return loaded;
}

// The constructor keeps just the bits 1 and 2 of its argument: 7 is 4 + 2 + 1, and the 4 is
// dropped.
TEST(FAttributeValueTest, ConstructionTakesTheTwoCallerBits)
{
    EXPECT_EQ(V().getFlags(), 0);
    EXPECT_EQ(V(1).getFlags(), V::kTransient);
    EXPECT_EQ(V(2).getFlags(), V::kNotCopied);
    EXPECT_EQ(V(7).getFlags(), V::kTransient | V::kNotCopied);
    EXPECT_TRUE(V().isEmpty());
}

// A setter swaps the kind bits but must carry the caller bits over. The value starts with both of
// them (3 = 1 + 2), so losing either one in any of these setters fails the comparison.
TEST(FAttributeValueTest, SettersKeepTheCallerBits)
{
    V value(3);
    value.setInt(5);
    EXPECT_EQ(value.getFlags(), V::kInteger | V::kCallerMask);
    value.setFloat(1.5);
    EXPECT_EQ(value.getFlags(), V::kFloat | V::kCallerMask);
    value.setString("x", true);
    EXPECT_EQ(value.getFlags(), V::kString | V::kCallerMask);
    value.setPointer(&value);
    EXPECT_EQ(value.getFlags(), V::kPointer | V::kCallerMask);
    EXPECT_EQ(value.getPointer(), &value);
}

// Two references are expected while the value holds the string: the one from new, kept by the
// test, and the one taken for kShared.
TEST(FAttributeValueTest, StoringTheHeldObjectAgainChangesNothing)
{
    CmString* string = new CmString("held");
    V value;
    value.setObject(string, V::kShared);
    EXPECT_EQ(string->getRefCount(), 2);
    // kOwned would normally hand over the caller's reference. As the object is already held, the
    // call changes neither the count nor the mode, so the test still has its own reference to drop
    // at the end.
    value.setObject(string, V::kOwned);
    EXPECT_EQ(value.getFlags(), V::kObject | V::kShared);
    EXPECT_EQ(string->getRefCount(), 2);
    // Gives back the value's shared reference, leaving the one from new.
    value.clear();
    EXPECT_EQ(string->getRefCount(), 1);
    string->removeReference();
}

TEST(FAttributeValueTest, CopiesCloneOwnedObjectsAndShareSharedOnes)
{
    V owned;
    owned.setObject(new CmString("o"), V::kOwned);
    {
        // Two copies are made so that they can be compared with each other as well as with the
        // source; a clone shared between them would pass the first two checks.
        V first(owned);
        V second(owned);
        EXPECT_NE(first.getObject(), owned.getObject());
        EXPECT_NE(second.getObject(), owned.getObject());
        EXPECT_NE(first.getObject(), second.getObject());
        EXPECT_STREQ(first.getString(), "o");
        EXPECT_EQ(first.getFlags(), V::kObject | V::kOwned);
    }

    CmString* string = new CmString("s");
    V shared(2);
    shared.setObject(string, V::kShared);
    EXPECT_EQ(string->getRefCount(), 2);
    {
        V first(shared);
        V second(shared);
        EXPECT_EQ(first.getObject(), string);
        // Four references: the test's, the one held by shared, and one for each copy. Both copies
        // give theirs back at the end of the block.
        EXPECT_EQ(string->getRefCount(), 4);
        // kNotCopied does not stop the copy constructor; the bit is simply carried into the copy.
        EXPECT_EQ(second.getFlags(), V::kObject | V::kShared | V::kNotCopied);
    }
    EXPECT_EQ(string->getRefCount(), 2);

    // A borrowed object is never released, neither by the value nor its copies.
    V borrowed;
    borrowed.setObject(string, V::kBorrowed);
    {
        V copy(borrowed);
        EXPECT_EQ(copy.getObject(), string);
    }
    borrowed.clear();
    EXPECT_EQ(string->getRefCount(), 2);
    shared.clear();
    string->removeReference();
}

TEST(FAttributeValueTest, CopiesOfTextsOwnTheirStringsOrBorrowTheSamePointer)
{
    V owned;
    owned.setString("text", true);
    V copy(owned);
    // Changing the source after copying shows that the copy has its own characters.
    owned.setString("changed", true);
    EXPECT_STREQ(copy.getString(), "text");

    const char* caller = "caller";
    V borrowed;
    borrowed.setString(caller, false);
    V borrowedCopy(borrowed);
    // Compares addresses, not characters: a borrowed text is never duplicated on copying.
    EXPECT_EQ(borrowedCopy.getString(), caller);
    EXPECT_EQ(borrowedCopy.getFlags(), V::kBorrowedString);
}

TEST(FAttributeValueTest, SetStringMovesBetweenOwnedAndBorrowedTexts)
{
    V value(1);
    // A null text to be copied becomes an empty string, while a borrowed null stays null, so the
    // two calls give different answers from getString.
    value.setString(nullptr, true);
    ASSERT_NE(value.getString(), nullptr);
    EXPECT_STREQ(value.getString(), "");
    value.setString(nullptr, false);
    EXPECT_EQ(value.getString(), nullptr);
    EXPECT_EQ(value.getFlags(), V::kBorrowedString | V::kTransient);

    const char* caller = "borrowed";
    value.setString(caller, false);
    EXPECT_EQ(value.getString(), caller);
    value.setString("own", true);
    EXPECT_NE(value.getString(), caller);
    EXPECT_STREQ(value.getString(), "own");
    // An owned string takes the next copied text in place.
    const char* before = value.getString();
    // The source here is the value's own buffer, so the setter must not destroy the old characters
    // before it has read them.
    value.setString(before, true);
    EXPECT_STREQ(value.getString(), "own");
    value.setString("again", true);
    EXPECT_STREQ(value.getString(), "again");
    EXPECT_EQ(value.getFlags(), V::kString | V::kTransient);
}

TEST(FAttributeValueTest, GettersConvertOnlyWhatTheyRead)
{
    struct Case
    {
        const char* text;
        int64_t asInt;
        double asFloat;
    };
    // Parsing stops at the first character that does not fit. "1e3" is 1 as an integer, because
    // the 'e' ends it, but 1000 as a float, and a text with no leading number gives 0.
    const Case cases[] = {
        {"12abc", 12, 12.0},    {"abc", 0, 0.0},        {"  -42 ", -42, -42.0},
        {"+7", 7, 7.0},         {"3.75", 3, 3.75},      {"", 0, 0.0},
        {"1e3", 1, 1000.0},
    };
    for (const Case& c : cases) {
        V text;
        text.setString(c.text, true);
        EXPECT_EQ(text.getInt(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(text.getFloat(), c.asFloat) << c.text;
        V borrowed;
        borrowed.setString(c.text, false);
        EXPECT_EQ(borrowed.getInt(), c.asInt) << c.text;
        // A CmString held as an object is read like a text, so its conversions must match those of
        // the plain texts above.
        V object;
        object.setObject(new CmString(c.text), V::kOwned);
        EXPECT_EQ(object.getInt(), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(object.getFloat(), c.asFloat) << c.text;
        EXPECT_STREQ(object.getString(), c.text);
    }

    V number;
    // Numbers are not converted into each other at this level: an integer read of the float 2.9
    // gives 0, not 2. FAttributes::getInt64 does convert floats, as its own tests show.
    number.setFloat(2.9);
    EXPECT_EQ(number.getInt(), 0);
    EXPECT_EQ(number.getString(), nullptr);
    number.setInt(9);
    EXPECT_EQ(number.getFloat(), 0.0);
    EXPECT_EQ(number.getString(), nullptr);
    EXPECT_EQ(number.getObject(), nullptr);
}

// Clearing drops the payload but leaves the kind bits. A cleared text therefore still reports
// kString while its pointer is null, so the kind alone does not prove that there is content.
TEST(FAttributeValueTest, ClearKeepsTheKind)
{
    V text;
    text.setString("t", true);
    text.clear();
    EXPECT_EQ(text.getKind(), V::kString);
    EXPECT_EQ(text.getString(), nullptr);
    V number;
    number.setInt(4);
    number.clear();
    EXPECT_EQ(number.getKind(), V::kInteger);
    EXPECT_EQ(number.getInt(), 0);
}

// Detaching passes the value's reference to the caller. The kind and ownership bits stay, but the
// pointer is null, so the later clear has nothing to release and the count remains 1.
TEST(FAttributeValueTest, DetachHandsTheObjectOverWithoutRelease)
{
    CmString* string = new CmString("d");
    V value;
    value.setObject(string, V::kOwned);
    EXPECT_EQ(value.detachObject(), string);
    EXPECT_EQ(value.getObject(), nullptr);
    EXPECT_EQ(value.getFlags(), V::kObject | V::kOwned);
    value.clear();
    EXPECT_EQ(string->getRefCount(), 1);
    string->removeReference();

    V number;
    number.setInt(1);
    // A value of another kind has no object to give and answers null.
    EXPECT_EQ(number.detachObject(), nullptr);
}

TEST(FAttributeValueTest, InterfacesAreTransientAndCountedWhenShared)
{
    CountedUnknown unknown;
    {
        V value(2);
        value.setInterface(&unknown, V::kShared);
        // The value was built with 2, which is kNotCopied alone; kTransient was added by
        // setInterface.
        EXPECT_EQ(value.getFlags(), V::kInterface | V::kShared | V::kTransient | V::kNotCopied);
        EXPECT_EQ(unknown.count, 2);
        value.setInterface(&unknown, V::kShared);
        // Storing the interface already held takes no second reference, just as with objects.
        EXPECT_EQ(unknown.count, 2);
        V copy(value);
        EXPECT_EQ(unknown.count, 3);
        EXPECT_EQ(copy.getInterface(), &unknown);
        EXPECT_EQ(copy.getObject(), nullptr); // no framework object behind it
    }
    // Both the value and its copy have given back their references, leaving the initial one.
    EXPECT_EQ(unknown.count, 1);

    // A framework object behind an interface is what getObject answers.
    CmString* string = new CmString("behind");
    V value;
    value.setInterface(string, V::kBorrowed);
    EXPECT_EQ(value.getObject(), string);
    // getObject looks through the interface but getString does not. EXPECT_STREQ with a null
    // expectation passes only for a null pointer, not for an empty string.
    EXPECT_STREQ(value.getString(), nullptr);
    string->removeReference();
}

TEST(FAttributeValueTest, KeysCompareExactly)
{
    FStringIDAttribute lower("volume");
    FStringIDAttribute upper("Volume");
    FStringIDAttribute same("volume");
    FStringIDAttribute unnamed(nullptr);
    EXPECT_FALSE(lower.isEqual(&upper));
    EXPECT_TRUE(lower.isEqual(&same));
    // Bytes are compared, so 'v' (0x76) sorts after 'V' (0x56). The reversed call must give the
    // opposite sign or sorting by key would be inconsistent.
    EXPECT_GT(lower.compare(&upper), 0);
    EXPECT_LT(upper.compare(&lower), 0);
    // A null key is stored as an empty one, so getKey can be used without a null check here.
    EXPECT_STREQ(unnamed.getKey(), "");

    lower.setInt(1);
    same.setString("other", true);
    EXPECT_TRUE(lower.isEqual(&same)); // values never take part

    // Keys compare as unsigned numbers. Taken as a signed 32-bit value this one would be -1 and
    // sort before 1.
    FIntIDAttribute high(0xFFFFFFFFu);
    FIntIDAttribute low(1);
    EXPECT_EQ(high.compare(&low), 1);
    EXPECT_EQ(low.compare(&high), -1);
    EXPECT_EQ(low.compare(&low), 0);
    EXPECT_TRUE(FIntIDAttribute(1).isEqual(&low));

    // Copying a keyed entry takes both its key and its value; lower was given 1 above.
    FStringIDAttribute copy(lower);
    EXPECT_STREQ(copy.getKey(), "volume");
    EXPECT_EQ(copy.getInt(), 1);
}

TEST(FAttributeValueTest, ClassNames)
{
    FStringIDAttribute entry("k");
    EXPECT_STREQ(entry.getClassName(), "FStringIDAttribute");
    EXPECT_TRUE(entry.isTypeOf("FAttributeValue"));
    EXPECT_TRUE(entry.isTypeOf("CmObject"));
    // isA asks for the exact class, whereas isTypeOf also accepts base classes. Code that wants
    // any kind of attribute value must use isTypeOf.
    EXPECT_FALSE(entry.isA("FAttributeValue"));
    FIntIDAttribute key(1);
    EXPECT_TRUE(key.isTypeOf("FAttributeValue"));
    EXPECT_STREQ(V().getClassName(), "FAttributeValue");
}

TEST(FAttributeValueTest, ArchiveRoundTripOfEachStoredKind)
{
    FMemoryStream* stream = new FMemoryStream();
    {
        FObjectArchive writer(stream, true);
        // The caller bits differ between entries (2 here, 1 on the object entry below), so the
        // flag checks after reading show that each bit survives the trip.
        FStringIDAttribute number("n", 2);
        number.setInt(-5);
        FStringIDAttribute real("r");
        real.setFloat(0.25);
        FStringIDAttribute text("t");
        text.setString("hello", true);
        FIntIDAttribute object(0x41424344u, 1);
        // The object is written inside its entry, so reading it back also covers an object nested
        // in another object's data.
        object.setObject(new CmString("inside"), V::kOwned);
        for (CmObject* value : {static_cast<CmObject*>(&number), static_cast<CmObject*>(&real),
                                static_cast<CmObject*>(&text), static_cast<CmObject*>(&object)})
            EXPECT_TRUE(writer.writeObject(value));
        // kTransient does not prevent writing: the object entry carries it and is still stored.
        // Leaving transient values out is up to the code that stores a list.
        EXPECT_EQ(writer.getStatus(), FArchive::kOk);
    }
    stream->rewind();
    FObjectArchive reader(stream, false);
    // The reads must follow the writing order and ask for the matching class. Each holder drops
    // the reference its read gave when the test ends.
    releaseObjectPointer number(reader.readObject("FStringIDAttribute"));
    releaseObjectPointer real(reader.readObject("FStringIDAttribute"));
    releaseObjectPointer text(reader.readObject("FStringIDAttribute"));
    releaseObjectPointer object(reader.readObject("FIntIDAttribute"));
    // Stops here on a failed read, because the casts below would otherwise work on null pointers.
    ASSERT_TRUE(number.get() && real.get() && text.get() && object.get());

    auto* n = static_cast<FStringIDAttribute*>(number.get());
    EXPECT_STREQ(n->getKey(), "n");
    EXPECT_EQ(n->getInt(), -5);
    EXPECT_EQ(n->getFlags(), V::kInteger | V::kNotCopied);
    EXPECT_DOUBLE_EQ(static_cast<V*>(real.get())->getFloat(), 0.25);
    EXPECT_STREQ(static_cast<V*>(text.get())->getString(), "hello");
    EXPECT_EQ(static_cast<V*>(text.get())->getFlags(), V::kString);
    auto* o = static_cast<FIntIDAttribute*>(object.get());
    EXPECT_EQ(o->getKey(), 0x41424344u);
    // A loaded object comes back owned, so the value releases it without help from the reader.
    EXPECT_EQ(o->getFlags(), V::kObject | V::kOwned | V::kTransient);
    EXPECT_STREQ(o->getString(), "inside");
    stream->release();
}

// A refused save still leaves the two bytes of the 16-bit flags in the stream. A caller that sees
// the failure therefore cannot assume that nothing was written.
TEST(FAttributeValueTest, SaveFailsForKindsWithoutStoredForm)
{
    V borrowed;
    borrowed.setString("b", false);
    EXPECT_EQ(savedBody(borrowed, false).size(), 2u); // the flags are written first
    V pointer;
    pointer.setPointer(&pointer);
    EXPECT_EQ(savedBody(pointer, false).size(), 2u);
    V empty;
    EXPECT_EQ(savedBody(empty, false).size(), 2u);
    CountedUnknown unknown;
    V foreign;
    // An interface with no framework object behind it has no class to save, unlike a CmString.
    foreign.setInterface(&unknown, V::kBorrowed);
    EXPECT_EQ(savedBody(foreign, false).size(), 2u);
}

// Flags read from a file keep only what the stored form can carry.
TEST(FAttributeValueTest, LoadedFlagsAreCheckedAgainstTheStoredForm)
{
    V text;
    text.setString("stored text", true);
    const std::string textBody = savedBody(text);
    V object;
    object.setObject(new CmString("stored object"), V::kOwned);
    const std::string objectBody = savedBody(object);
    V number;
    number.setInt(77);
    const std::string numberBody = savedBody(number);

    // One body with its flags replaced; the payload stays as saved, so flags and payload may
    // disagree on purpose.
    struct Case
    {
        const char* what;
        const std::string* body;
        uint16_t storedFlags;
        bool loads;
        // Not looked at when the load is expected to fail.
        uint16_t flagsAfter;
    };
    // Exactly one storable kind must be set: 0x009 combines 0x001 and 0x008 and is refused.
    // Ownership bits are then brought into line: an object with none (0x002) gains 0x010, one with
    // both (0x032) keeps just 0x020, and a number loses them. Unknown bits go, so 0xFC01 becomes
    // 0x001, while 0x040 and 0x080 are kept.
    const Case cases[] = {
        // A text marked borrowed would hand out the CmString pointer as characters.
        {"borrowed text", &textBody, 0x018, true, 0x008},
        {"text with owned bit", &textBody, 0x028 | 0x040, true, 0x008 | 0x040},
        // A loaded object always holds the reference its read gave.
        {"borrowed object", &objectBody, 0x002, true, 0x012},
        {"shared object", &objectBody, 0x012 | 0x080, true, 0x012 | 0x080},
        {"owned object", &objectBody, 0x022, true, 0x022},
        {"owned and shared object", &objectBody, 0x032, true, 0x022},
        {"unknown high bits", &numberBody, 0xFC01, true, 0x001},
        {"integer with ownership bits", &numberBody, 0x031, true, 0x001},
        {"two kinds", &numberBody, 0x009, false, 0},
        {"object and text", &objectBody, 0x00A, false, 0},
        {"pointer", &numberBody, 0x200, false, 0},
        {"interface", &objectBody, 0x150, false, 0},
        {"empty", &numberBody, 0x000, false, 0},
    };
    for (const Case& c : cases) {
        V loaded;
        EXPECT_EQ(loadBody(loaded, withFlags(*c.body, c.storedFlags)), c.loads) << c.what;
        if (!c.loads)
            continue;
        EXPECT_EQ(loaded.getFlags(), c.flagsAfter) << c.what;
        // The address of the body tells which payload to expect, as several cases share one body.
        if (c.body == &textBody) {
            EXPECT_STREQ(loaded.getString(), "stored text") << c.what;
        } else if (c.body == &objectBody) {
            EXPECT_STREQ(loaded.getString(), "stored object") << c.what;
        } else {
            EXPECT_EQ(loaded.getInt(), 77) << c.what;
        }
    }
}

TEST(FAttributeValueTest, ShortReadsFail)
{
    V number;
    number.setInt(0x0102030405060708);
    const std::string numberBody = savedBody(number);
    V real;
    real.setFloat(2.5);
    const std::string realBody = savedBody(real);
    V text;
    text.setString("a longer stored text", true);
    const std::string textBody = savedBody(text);

    for (const std::string* body : {&numberBody, &realBody, &textBody}) {
        // Cuts of 0 and 1 break the flags, 2 leaves the flags without a payload, and size - 1
        // loses just the last payload byte.
        for (size_t cut : {size_t(0), size_t(1), size_t(2), body->size() - 1}) {
            V loaded;
            EXPECT_FALSE(loadBody(loaded, body->substr(0, cut))) << cut;
        }
        // The uncut body must load, which shows that the failures above come from the missing
        // bytes.
        V whole;
        EXPECT_TRUE(loadBody(whole, *body));
    }
}

TEST(FAttributeValueTest, KeyedLoadsCheckTheKey)
{
    // An overlong key is passed over and the value still read.
    std::string overlong;
    const int32_t size = 60000;
    // A stored text key is a four-byte length followed by that many characters, with the value
    // body after them. The key must be skipped in full, or the value would be read from the middle
    // of the 'k' run.
    overlong.append(reinterpret_cast<const char*>(&size), 4);
    overlong.append(size_t(size), 'k');
    V number;
    number.setInt(3);
    overlong += savedBody(number);
    FStringIDAttribute entry("old");
    EXPECT_TRUE(loadBody(entry, overlong));
    // The old key is not kept: an entry whose stored key was passed over ends up with an empty
    // one.
    EXPECT_STREQ(entry.getKey(), "");
    EXPECT_EQ(entry.getInt(), 3);

    // Four 0xff bytes are the length -1. The explicit size keeps exactly these four bytes.
    std::string negative("\xff\xff\xff\xff", 4);
    FStringIDAttribute refused;
    EXPECT_FALSE(loadBody(refused, negative + savedBody(number)));

    std::string truncatedKey;
    // Announces ten characters but supplies three, so the key ends before its stated length.
    const int32_t keySize = 10;
    truncatedKey.append(reinterpret_cast<const char*>(&keySize), 4);
    truncatedKey += "abc";
    FStringIDAttribute cut;
    EXPECT_FALSE(loadBody(cut, truncatedKey));

    FIntIDAttribute shortKey;
    // An integer key takes four bytes; two are not enough, and the load fails before any value is
    // read.
    EXPECT_FALSE(loadBody(shortKey, std::string("\x01\x02", 2)));
}

} // namespace

} // namespace fattributevaluetest
