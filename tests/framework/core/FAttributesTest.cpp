/*
 * Exercises a keyed set of values through its typed getters, lists, nested sets, path lookups and
 * IAttributes interface. Objects enter a set directly, or through storeMember and storeToSubList
 * as nested sets filled by their own storeAttributes, from which restoreAttributes fills a target
 * again. The self-contained tests follow objects as they are replaced by FXmlInstance and
 * FXmlReference wrappers. Ownership is checked through reference counts and through
 * AtNumber::live, a counter shared by the tests here, so an AtNumber leaked in one test can make a
 * later check for zero fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmHashTable.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FXmlInstance.h"
#include "framework/core/FXmlObject.h"
#include "tests/framework/core/ScaleTestSupport.h"

namespace {

// Counts its live instances and stores one number; optionally a member
// object, which may be itself.
class AtNumber : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(AtNumber, CmObject)

public:
    explicit AtNumber(int64_t value = 0) : value(value) { ++live(); }
    // Clones must be counted too, or their destructors would push the count below the true number.
    // The link is not copied, so a clone starts without one.
    AtNumber(const AtNumber& other) : CmObject(other), value(other.value) { ++live(); }
    ~AtNumber() override { --live(); }

    static int& live()
    {
        static int count = 0;
        return count;
    }

    // Reports success with or without a link. The link is passed as not owned, so the set does not
    // take over the reference belonging to whoever set it.
    bool storeAttributes(FAttributes& attributes) override
    {
        attributes.setInt("v", value);
        if (link)
            attributes.setObject("link", link, false);
        return true;
    }
    // Succeeds only if "v" can be read as a number; the link is not restored.
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt64("v", value); }

    int64_t value;
    // May form a cycle, which the self-contained pass has to survive.
    CmObject* link = nullptr;
};

// A snapshot names its class as text, so making a new AtNumber from one depends on this
// registration.
CM_REGISTER_CLASS(AtNumber);

// Refuses to store itself.
class AtMute : public CmObject
{
    // Nothing is overridden, so the refusal comes from the storeAttributes inherited from
    // CmObject.
    CM_DECLARE_CLASS(AtMute, CmObject)
};

// Lists the keys in index order and copies them, so the result stays valid after the set changes.
std::vector<std::string> keysOf(const FAttributes& set)
{
    std::vector<std::string> keys;
    for (int32_t i = 0; i < set.countValues(); ++i)
        keys.emplace_back(set.valueAt(i)->getKey());
    return keys;
}

TEST(FAttributesTest, AStoredKeyKeepsItsPlace)
{
    FAttributes set;
    EXPECT_EQ(set.countValues(), 0);
    set.setInt("a", 1);
    set.setString("b", "text");
    // Replaces the integer under "a" without moving the entry, so the order stays a, b even though
    // the kind of value changes.
    set.setFloat("a", 2.5);
    EXPECT_EQ(keysOf(set), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(set.getDoubleValue("a"), 2.5);
    // Keys are exact bytes.
    set.setInt("A", 3);
    EXPECT_EQ(set.countValues(), 3);
    // The float 2.5 reads as 2; a result of 3 would mean that "A" had overwritten "a".
    EXPECT_EQ(set.getInt64Value("a"), 2);
}

TEST(FAttributesTest, IntegerConversions)
{
    FAttributes set;
    set.setFloat("float", -2.7);
    set.setString("digits", "  42x");
    set.setString("letters", "abc");
    set.setString("null", nullptr, false);
    set.setObject("string", new CmString("7"), true);
    set.setInt("minus", -1);
    set.setInt("one", 1);

    struct Case
    {
        const char* name;
        bool found;
        int64_t value;
    };
    // Floats are cut towards zero (-2.7 gives -2). A text without digits counts as found with the
    // value 0, while a null text, an object and an absent key count as not found, even though the
    // object here is a CmString holding "7".
    for (const Case& c : {Case{"float", true, -2}, Case{"digits", true, 42}, Case{"letters", true, 0},
                          Case{"null", false, 99}, Case{"string", false, 99}, Case{"absent", false, 99}}) {
        // Set afresh for each case, so a failed read can be seen to leave the caller's variable
        // alone.
        int64_t value = 99;
        EXPECT_EQ(set.getInt64(c.name, value), c.found) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    bool flag = true;
    // A negative number reads as false, so the conversion is not a plain test for non-zero.
    ASSERT_TRUE(set.getBool("minus", flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(set.getBool("one", flag));
    EXPECT_TRUE(flag);
    int8_t narrow = 0;
    // Narrow reads keep the low bits without a range check: 0x1234 read as eight bits gives 0x34
    // and still succeeds.
    set.setInt("wide", 0x1234);
    ASSERT_TRUE(set.getInt8("wide", narrow));
    EXPECT_EQ(narrow, 0x34);

    double d = 5.0;
    // Unlike getInt64, getDouble does not accept this text; integers are converted, as the next
    // check shows.
    EXPECT_FALSE(set.getDouble("letters", d));
    EXPECT_TRUE(set.getDouble("minus", d));
    EXPECT_EQ(d, -1.0);
}

TEST(FAttributesTest, TextsAndObjects)
{
    FAttributes set;
    char buffer[] = "borrowed";
    set.setString("borrowed", buffer, false);
    // Compares addresses: a text stored without copying is handed back as the caller's own buffer.
    EXPECT_EQ(set.getCString("borrowed"), buffer);
    set.setFString("copied", FString("copy"));
    FString text("untouched");
    EXPECT_FALSE(set.getFString("absent", text));
    EXPECT_STREQ(text.text(), "untouched");
    ASSERT_TRUE(set.getFString("copied", text));
    EXPECT_STREQ(text.text(), "copy");

    auto* number = new AtNumber(5);
    set.setObject("object", number, true);
    // setObject with null reports success but leaves the stored object in place; putObject with
    // null, further down, removes the key.
    EXPECT_TRUE(set.setObject("object", nullptr, true));
    CmObject* got = set.getObject("object");
    EXPECT_EQ(got, number);
    // getObject adds a reference for the caller, so there are two until it is dropped below.
    EXPECT_EQ(number->getRefCount(), 2);
    got->removeReference();
    // The class name acts as a filter. A mismatch must take no reference either, or the object
    // would outlive its removal and fail the live count below.
    EXPECT_EQ(set.getObject("object", "CmString"), nullptr);
    EXPECT_TRUE(set.putObject("object", nullptr, true));
    EXPECT_FALSE(set.contains("object"));
    EXPECT_EQ(AtNumber::live(), 0);
}

TEST(FAttributesTest, MembersRestoreObjectsAndRefusalsLeaveNothing)
{
    FAttributes set;
    AtNumber source(17);
    // The member is stored as a nested set holding its values, not as a pointer to the source.
    // That is why getAttributes finds it and a different AtNumber can be filled from it.
    ASSERT_TRUE(set.storeMember("member", &source));
    ASSERT_NE(set.getAttributes("member"), nullptr);
    AtNumber target;
    ASSERT_TRUE(set.restoreMember("member", &target));
    EXPECT_EQ(target.value, 17);
    EXPECT_FALSE(set.restoreMember("absent", &target));

    AtMute mute;
    // A refused object must leave neither an empty nested set nor an empty list item, since a
    // later reader would take either for stored data.
    EXPECT_FALSE(set.storeMember("mute", &mute));
    EXPECT_FALSE(set.contains("mute"));
    EXPECT_FALSE(set.storeToSubList("mutes", &mute));
    EXPECT_EQ(set.countListItems("mutes"), 0);
}

TEST(FAttributesTest, BinaryValues)
{
    FAttributes set;
    uint8_t bytes[] = {1, 2, 3, 4};
    set.setBinary("copied", bytes, 4, true);
    set.setBinary("borrowed", bytes, 4, false);
    // Changed after storing: the copied entry must still hold 1, while the borrowed one still
    // points at this array.
    bytes[0] = 9;
    uint8_t out[4] = {};
    ASSERT_TRUE(set.getBinary("copied", out, 4));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(set.getBinaryData("borrowed"), bytes);
    EXPECT_EQ(set.getBinarySize("borrowed"), 4);
    // Asking for more than the four stored bytes fails instead of delivering a part.
    EXPECT_FALSE(set.getBinary("copied", out, 5));
    EXPECT_FALSE(set.getBinary("absent", out, 1));

    auto* memory = new FMemoryStream;
    memory->write("abc", 3);
    // A memory stream stored as an object also counts as binary data, with the stream's length as
    // its size.
    set.setObject("memory", memory, true);
    EXPECT_EQ(set.getBinarySize("memory"), 3);
    EXPECT_EQ(set.getBinarySize("absent"), 0);
}

TEST(FAttributesTest, ListsAppendAndReadInTurn)
{
    FAttributes set;
    set.setInt("n", 5);
    // Appending to a key that holds a plain number replaces it with a list, so the count becomes 2
    // and the 5 is gone.
    set.appendInt("n", 1);
    set.appendInt("n", 2);
    EXPECT_EQ(set.countListItems("n"), 2);
    int64_t value = 0;
    ASSERT_TRUE(set.nextInt("n", value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(set.nextInt("n", value));
    EXPECT_EQ(value, 2);
    // Running off the end fails once and puts the cursor back at the start, so the next call gives
    // 1 again. A read loop can therefore be repeated without an explicit reset.
    EXPECT_FALSE(set.nextInt("n", value));
    ASSERT_TRUE(set.nextInt("n", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(set.resetListCursor("n"));
    EXPECT_FALSE(set.resetListCursor("absent"));

    EXPECT_FALSE(set.appendString("texts", nullptr));
    ASSERT_TRUE(set.appendString("texts", "one", false));
    // The first item decides whether the list copies its texts; an item that asks for the other
    // mode is refused. Object lists keep the same rule, as the refused number below shows.
    EXPECT_FALSE(set.appendString("texts", "two", true));
    FString text;
    ASSERT_TRUE(set.nextString("texts", text));
    EXPECT_STREQ(text.text(), "one");

    AtNumber borrowed(3);
    ASSERT_TRUE(set.addToObjectList("objects", &borrowed, false));
    AtNumber refused(4);
    EXPECT_FALSE(set.addToObjectList("objects", &refused, true));
    EXPECT_EQ(set.countListItems("objects"), 1);
    // A class mismatch gives null but still moves the cursor past the item. With one item in the
    // list, the next call meets the end and rewinds, and the third returns the first item.
    EXPECT_EQ(set.nextFromObjectList("objects", "CmString"), nullptr);
    EXPECT_EQ(set.nextFromObjectList("objects"), nullptr);
    CmObject* first = set.nextFromObjectList("objects");
    EXPECT_EQ(first, &borrowed);
    // Items handed out carry an added reference, which the caller has to drop.
    first->removeReference();

    AtNumber member(8);
    ASSERT_TRUE(set.storeToSubList("sets", &member));
    // The same object can be in an object list and in a sub-list, as the sub-list stores its
    // values and not the object itself.
    ASSERT_TRUE(set.storeToSubList("sets", &borrowed));
    AtNumber target;
    ASSERT_TRUE(set.restoreNextFromSubList("sets", &target));
    EXPECT_EQ(target.value, 8);
    ASSERT_TRUE(set.restoreNextFromSubList("sets", &target));
    EXPECT_EQ(target.value, 3);
    EXPECT_FALSE(set.restoreNextFromSubList("sets", &target));
    // Locals are destroyed in reverse order, so the numbers listed here would go before the set
    // does. Emptying it now lets it drop them while they still exist.
    set.removeAll();
    EXPECT_EQ(set.countValues(), 0);
}

TEST(FAttributesTest, CopiesCloneOwnedObjectsAndSharingSeesOneList)
{
    FAttributes set;
    set.setObject("owned", new AtNumber(1), true);
    set.setString("text", "t");
    FAttributes copy(set);
    EXPECT_EQ(keysOf(copy), keysOf(set));
    CmObject* a = set.getObject("owned");
    CmObject* b = copy.getObject("owned");
    // An owned object is cloned with the set, so changes through one set cannot reach the other's
    // object.
    EXPECT_NE(a, b);
    a->removeReference();
    b->removeReference();
    EXPECT_NE(copy.getCString("text"), set.getCString("text"));

    FAttributes shared;
    shared.setInt("old", 1);
    // Storing a set into another shares the list of values instead of copying it: the target's
    // former content goes, and a value added through one set appears in the other.
    // restoreAttributes shares in the same way.
    ASSERT_TRUE(set.storeAttributes(shared));
    EXPECT_FALSE(shared.contains("old"));
    shared.setInt("new", 2);
    EXPECT_TRUE(set.contains("new"));
    FAttributes other;
    ASSERT_TRUE(other.restoreAttributes(set));
    EXPECT_TRUE(other.contains("new"));
}

TEST(FAttributesTest, AdditionalAttributesOfIntegerKeys)
{
    FIntIDAttributes empty;
    FAttributes set;
    // An empty list is a success that stores nothing, so no nested set appears under the key. A
    // list with nothing but transient values, below, is treated alike.
    EXPECT_TRUE(set.storeAdditionalAttributes(empty));
    EXPECT_FALSE(set.contains(FAttributes::kAdditionalAttributes));

    FIntIDAttributes transient;
    transient.setInt(1, 1, 1);
    EXPECT_TRUE(set.storeAdditionalAttributes(transient));
    EXPECT_FALSE(set.contains(FAttributes::kAdditionalAttributes));

    FIntIDAttributes list;
    // Integer keys turn into text keys byte by byte, lowest first: 65 becomes "A", and 0x64636261
    // becomes the bytes 61 62 63 64, which is "abcd".
    list.setInt(65, 7);
    list.setString(0x64636261, "text");
    list.setFloat(0x42, 1.5, 1); // transient: left out
    ASSERT_TRUE(set.storeAdditionalAttributes(list));
    FAttributes* nested = set.getAttributes(FAttributes::kAdditionalAttributes);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getInt64Value("A"), 7);
    EXPECT_STREQ(nested->getCString("abcd"), "text");
    EXPECT_FALSE(nested->contains("B"));

    FIntIDAttributes back;
    back.setInt(65, 99);
    // The last argument keeps values that are already there, so 65 stays 99 while the missing key
    // is added. The later call without it overwrites 99 with the stored 7.
    ASSERT_TRUE(set.restoreAdditionalAttributes(back, nullptr, true));
    EXPECT_EQ(back.find(65)->getInt(), 99);
    EXPECT_STREQ(back.find(0x64636261)->getString(), "text");
    ASSERT_TRUE(set.restoreAdditionalAttributes(back));
    EXPECT_EQ(back.find(65)->getInt(), 7);
    EXPECT_FALSE(set.restoreAdditionalAttributes(back, "absent"));
}

TEST(FAttributesTest, AdditionalAttributesOfTextKeysCarryObjects)
{
    FAttributeList list;
    auto* number = new AtNumber(4);
    list.setObject("object", number, kAttributeOwned);
    list.setString("name", "x");
    FAttributes set;
    ASSERT_TRUE(set.storeAdditionalAttributes(list, "extra"));
    FAttributeList back;
    ASSERT_TRUE(set.restoreAdditionalAttributes(back, "extra"));
    // The object itself comes back, not a clone.
    EXPECT_EQ(back.findObject("object"), number);
    EXPECT_EQ(number->getRefCount(), 2);
    EXPECT_STREQ(back.findAttributeValue("name")->getString(), "x");
}

TEST(FAttributesTest, PathLookups)
{
    FAttributes set;
    auto* group = new FAttributes;
    auto* inner = new FAttributes;
    inner->setInt("value", 3);
    group->setObject("inner", inner, true);
    set.setObject("group", group, true);
    auto* item = new FAttributes;
    item->setString("label", "in a sub-list");
    set.addToSubList("items", item);

    // The bar separates steps into nested sets; the last step of a findValue path names the value
    // itself.
    EXPECT_EQ(set.findAttributes("group"), group);
    EXPECT_EQ(set.findAttributes("group|inner"), inner);
    EXPECT_EQ(set.findAttributes("absent"), nullptr);
    AttributeVariant value;
    ASSERT_TRUE(set.findValue("group|inner|value", value));
    EXPECT_EQ(value.type, AttributeVariant::kInteger);
    EXPECT_EQ(value.intValue, 3);
    // A plain name that the outer set does not hold is also looked for inside nested content, here
    // in an item of a sub-list.
    ASSERT_TRUE(set.findValue("label", value));
    EXPECT_STREQ(value.string, "in a sub-list");
    EXPECT_FALSE(set.findValue("nothing", value));
}

TEST(FAttributesTest, InterfaceFace)
{
    // Must run before the instance is requested, so that the set's host class has been registered
    // by then.
    runInitFunctions();
    FUnknown* unknown = createHostClassInstance(IAttributes::kIID);
    ASSERT_NE(unknown, nullptr);
    auto* face = static_cast<IAttributes*>(unknown);
    // The set behind the interface is the same object and no reference is added, so this pointer
    // is valid only until the release at the end.
    auto* set = cmCast<FAttributes>(cmObjectOf(face));
    ASSERT_NE(set, nullptr);

    AttributeVariant number = AttributeVariant::fromInteger(12);
    EXPECT_EQ(face->set("n", number), kResultOk);
    AttributeVariant text = AttributeVariant::fromString("hello");
    EXPECT_EQ(face->set("t", text), kResultOk);
    AttributeVariant got;
    ASSERT_EQ(face->get("n", got), kResultOk);
    EXPECT_EQ(got.intValue, 12);
    ASSERT_EQ(face->get("t", got), kResultOk);
    EXPECT_STREQ(got.string, "hello");
    EXPECT_EQ(face->get("absent", got), kResultFalse);

    // An owned object hands its reference to the set.
    auto* member = new AtNumber(2);
    AttributeVariant object = AttributeVariant::fromObject(member);
    // The owner bit offers the variant's reference to the set. The set clears the bit once it has
    // taken the reference, so clearing the variant afterwards releases nothing and the count stays
    // 1.
    object.type |= AttributeVariant::kOwner;
    ASSERT_EQ(face->set("o", object), kResultOk);
    EXPECT_EQ(object.type, AttributeVariant::kObject);
    object.clear();
    EXPECT_EQ(member->getRefCount(), 1);

    // Queued items come back in order; a CmString hands over its text.
    AttributeVariant first = AttributeVariant::fromInteger(1);
    AttributeVariant second = AttributeVariant::fromInteger(2);
    face->queue("q", first);
    face->queue("q", second);
    EXPECT_EQ(face->getQueueItemCount("q"), 2);
    ASSERT_EQ(face->unqueue("q", got), kResultOk);
    EXPECT_EQ(got.intValue, 1);
    // Without the reset the next call would return 2, as the first item has already been read.
    EXPECT_EQ(face->resetQueue("q"), kResultOk);
    ASSERT_EQ(face->unqueue("q", got), kResultOk);
    EXPECT_EQ(got.intValue, 1);
    // "n" holds a plain number, so there is no queue to reset.
    EXPECT_EQ(face->resetQueue("n"), kResultFalse);

    auto* string = new CmString("passed on");
    set->addToObjectList("strings", string, true);
    ASSERT_EQ(face->unqueue("strings", got), kResultOk);
    // The text is moved out of the CmString into the variant, which now owns the characters. The
    // string object stays in its list but is left empty.
    EXPECT_EQ(got.type, AttributeVariant::kString | AttributeVariant::kOwner);
    EXPECT_STREQ(got.string, "passed on");
    EXPECT_TRUE(string->isEmpty());
    EXPECT_EQ(face->unqueue("strings", got), kResultFalse);

    // A set queued without ownership is not taken from its holder.
    FAttributes* nested = new FAttributes;
    AttributeVariant borrowed = AttributeVariant::fromObject(nested->getIAttributes());
    ASSERT_EQ(face->queue("sets", borrowed), kResultOk);
    // Drops the test's own reference while the set is queued; it must still be there when it is
    // unqueued, so the queue has to hold a reference of its own.
    nested->removeReference();
    ASSERT_EQ(face->unqueue("sets", got), kResultOk);
    EXPECT_EQ(cmObjectOf(got.object), nested);
    // Gives up what the variant holds on the nested set before the outer set is released.
    got.clear();

    uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(face->setBinary("b", bytes, 3, true), kResultOk);
    EXPECT_EQ(face->getBinarySize("b"), 3);
    uint8_t out[3] = {};
    EXPECT_EQ(face->copyBinary("b", out, 3), kResultOk);
    EXPECT_EQ(out[2], 3);
    // Four bytes are asked for but three are stored, so the copy is refused as a whole.
    EXPECT_EQ(face->copyBinary("b", out, 4), kResultFalse);
    // The last reference to the set; destroying it also frees the member stored under "o", which
    // the live count confirms.
    face->release();
    EXPECT_EQ(AtNumber::live(), 0);
}

TEST(FAttributesTest, SelfContainedSetsHoldWrappersOnly)
{
    AtNumber shared(6);
    FAttributes set;
    set.setObject("a", &shared, false);
    // The same object under a second key. The first occurrence becomes a full instance and the
    // second just a reference with the same id, so the two stay one object in the snapshot.
    set.setObject("b", &shared, false);
    char buffer[] = "kept";
    set.setString("text", buffer, false);
    uint8_t bytes[2] = {7, 8};
    set.setBinary("bytes", bytes, 2, false);
    ASSERT_TRUE(set.makeSelfContained());

    // Goes through valueAt to see the wrapper itself; getObject on the set, used further down,
    // makes an object from it.
    auto* first = cmCast<FXmlInstance>(set.valueAt(0)->getObject());
    auto* second = cmCast<FXmlReference>(set.valueAt(1)->getObject());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getId(), first->getId());
    EXPECT_STREQ(first->getArchiveClassName().text(), "AtNumber");
    // The borrowed text now lives in a copy, so the change to the buffer below no longer reaches
    // the set. The same holds for the bytes.
    EXPECT_NE(set.getCString("text"), buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(set.getCString("text"), "kept");
    bytes[0] = 0;
    uint8_t out[2] = {};
    ASSERT_TRUE(set.getBinary("bytes", out, 2));
    EXPECT_EQ(out[0], 7);

    // The snapshot makes a new object when asked.
    CmObject* made = set.getObject("a");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, &shared);
    // The number was rebuilt from the values stored in the snapshot, so it carries the 6 of the
    // original.
    EXPECT_EQ(static_cast<AtNumber*>(made)->value, 6);
    made->removeReference();

    FAttributes refused;
    AtMute mute;
    refused.setObject("mute", &mute, false);
    // One object that cannot store itself makes the whole pass report failure.
    EXPECT_FALSE(refused.makeSelfContained());
}

TEST(FAttributesTest, SelfContainedPassEndsOnObjectsThatReachThemselves)
{
    AtNumber a(1), b(2);
    // a leads to b and b leads back to a. The pass wraps a, then b inside it, and on meeting a
    // again writes a reference with a's id; wrapping a a second time would never end.
    a.link = &b;
    b.link = &a;
    FAttributes set;
    set.setObject("a", &a, false);
    ASSERT_TRUE(set.makeSelfContained());
    auto* instance = cmCast<FXmlInstance>(set.valueAt(0)->getObject());
    ASSERT_NE(instance, nullptr);
    FAttributes* stored = instance->getAttributes();
    ASSERT_NE(stored, nullptr);
    auto* inner = cmCast<FXmlInstance>(stored->lookup("link")->getObject());
    ASSERT_NE(inner, nullptr);
    auto* back = cmCast<FXmlReference>(inner->getAttributes()->lookup("link")->getObject());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getId(), instance->getId());
}

TEST(FAttributesTest, ManyValuesTakeTimeInProportion)
{
    scaletest::expectProportional(
        [](int32_t n) {
            FAttributes set;
            std::vector<std::string> names;
            names.reserve(size_t(n));
            for (int32_t i = 0; i < n; ++i)
                names.push_back("value" + std::to_string(i));
            for (int32_t i = 0; i < n; ++i)
                set.setInt(names[size_t(i)].c_str(), i);
            // A few go (each removal moves the entries after it); a new value
            // under a removed name goes last.
            for (int32_t i = 0; i < 100; i += 10)
                EXPECT_TRUE(set.remove(names[size_t(i)].c_str()));
            // The name was removed above, so it is treated as new and goes to the end instead of
            // its former first place.
            set.setInt(names[0].c_str(), -1);
            int64_t sum = 0;
            for (int32_t i = 0; i < n; ++i)
                sum += set.getInt64Value(names[size_t(i)].c_str());
            // Starts at -1 for the new value0. Removed names below 100 count as 0, because reading
            // an absent key gives 0; other indices add their own number.
            int64_t expected = -1;
            for (int32_t i = 0; i < n; ++i)
                expected += i % 10 || i >= 100 ? i : 0;
            EXPECT_EQ(sum, expected);
            ASSERT_EQ(set.countValues(), n - 10 + 1);
            EXPECT_STREQ(set.valueAt(0)->getKey(), "value1");
            // value1 to value9 fill positions 0 to 8 and value10 is gone, so position 9 holds
            // value11.
            EXPECT_STREQ(set.valueAt(9)->getKey(), "value11");
            EXPECT_STREQ(set.valueAt(set.countValues() - 1)->getKey(), "value0");
            EXPECT_FALSE(set.contains(names[10].c_str()));
            EXPECT_TRUE(set.contains(names[100].c_str()));
        },
        100000, 60.0);
}

TEST(FAttributesTest, RemovalsKeepEveryOtherValueFindable)
{
    FAttributes set;
    const int32_t n = 2000;
    for (int32_t i = 0; i < n; ++i)
        set.setInt(("k" + std::to_string(i)).c_str(), i);
    // Mirrors which keys have been removed; the set is compared with it after each step and again
    // at the end.
    std::vector<bool> gone(size_t(n), false);
    uint32_t x = 1;
    for (int32_t round = 0; round < n / 2; ++round) {
        // A fixed start value gives the same order of removals on every run, so a failure can be
        // repeated. Unsigned overflow is well defined, and the upper 16 bits pick the key.
        x = x * 214013u + 2531011u;
        const int32_t i = int32_t((x >> 16) % uint32_t(n));
        // The same key can be drawn twice; the second removal must then answer false.
        EXPECT_EQ(set.remove(("k" + std::to_string(i)).c_str()), !gone[size_t(i)]);
        gone[size_t(i)] = true;
    }
    int32_t left = 0;
    for (int32_t i = 0; i < n; ++i) {
        const std::string name = "k" + std::to_string(i);
        EXPECT_EQ(set.contains(name.c_str()), !gone[size_t(i)]) << name;
        if (!gone[size_t(i)]) {
            EXPECT_EQ(set.getInt64Value(name.c_str()), i);
            // The position advances only past surviving keys. If k0 is gone and k1 is not, k1 must
            // be at position 0, so a removal that disturbs the order of the rest is caught.
            EXPECT_STREQ(set.valueAt(left++)->getKey(), name.c_str()) << "insertion order";
        }
    }
    EXPECT_EQ(set.countValues(), left);
}

} // namespace
