/*
 * Checks the wrapper that lets a foreign FUnknown stand where a CmObject is needed: interface
 * requests go through to the inner object, and storing writes its class id followed by its state.
 * Loading looks that id up and makes a new component, so a ForeignComponent goes in and a
 * registered PersistentComponent comes out. The foreign objects live on the stack and start with
 * one reference, so a final count of 1 proves that the wrappers returned what they took. The later
 * tests reach the wrapper through attribute sets, lists and values, which create it on their own.
 */
#include "framework/foundation/CmDelegatingUnknown.h"

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/CmUID.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FStream.h"
#include "tests/framework/core/AttributeTestSupport.h"
#include "tests/framework/foundation/ComponentTestObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

using componenttest::ForeignComponent;
using componenttest::kPersistentClassId;
using componenttest::PersistentComponent;

// A class id for which loading must find no component; tests put it into classIdToGive to provoke
// that failure.
constexpr FUID kUnknownClassId(0x0BADC1A5, 1, 2, 3);

class CmDelegatingUnknownTest : public ::testing::Test
{
protected:
    // Restoring depends on this registration. It runs before each test of the fixture, so it has
    // to tolerate being repeated.
    void SetUp() override { componenttest::registerPersistent(); }

    static ForeignComponent& withState(ForeignComponent& foreign, int64_t number, const char* text)
    {
        foreign.state.number = number;
        // At most size - 1 characters are copied and the last byte is left as it was, so longer
        // text is cut off.
        std::strncpy(foreign.state.text, text, sizeof(foreign.state.text) - 1);
        return foreign;
    }

    // A wrapper holding a reference of its own on the foreign object.
    static CmDelegatingUnknown* wrap(FUnknown* unknown, CmDelegateOwner* owner = nullptr)
    {
        // The constructor takes over the reference it is given. Without this addRef the wrapper
        // would later release the caller's reference; with it a fresh foreign object goes from 1
        // to 2.
        unknown->addRef();
        return new CmDelegatingUnknown(unknown, owner);
    }

    static CmDelegatingUnknown* madeByName()
    {
        // Creation by class name gives a wrapper with no inner object, which is the state a
        // restore starts from. The caller owns the reference.
        return cmCast<CmDelegatingUnknown>(CmClassRegistry::getInstance()->createObject("CmDelegatingUnknown"));
    }

    // The framework component a wrapper holds after a restore or load.
    static PersistentComponent* componentOf(const CmDelegatingUnknown& wrapper)
    {
        // The result is borrowed from the wrapper. It is null when the inner object is foreign,
        // and also after a restore that made nothing.
        return cmCast<PersistentComponent>(cmObjectOf(wrapper.getInner()));
    }
};

// Counts how often wrappers report to their owner. The last pointer is for comparing addresses:
// once detach has run for a dying wrapper it must not be followed.
struct CountingOwner final : CmDelegateOwner
{
    void attach(CmDelegatingUnknown* wrapper) override
    {
        ++attached;
        last = wrapper;
    }
    void detach(CmDelegatingUnknown* wrapper) override
    {
        ++detached;
        last = wrapper;
    }
    int32_t attached = 0;
    int32_t detached = 0;
    CmDelegatingUnknown* last = nullptr;
};

// The foreign count tells the story: 1 at the start, 2 when wrapped, 3 during the query, 2 after
// its release, 3 with the copy, 2 when that goes and 1 when the wrapper goes.
TEST_F(CmDelegatingUnknownTest, ForwardsEveryRequestToTheInner)
{
    ForeignComponent foreign;
    CountingOwner owner;
    CmDelegatingUnknown* wrapper = wrap(&foreign, &owner);
    EXPECT_EQ(owner.attached, 1);
    EXPECT_EQ(owner.last, wrapper);
    EXPECT_EQ(foreign.references(), 2);

    // FUnknown's id reaches the inner object, with a reference on it.
    void* answer = nullptr;
    ASSERT_EQ(wrapper->queryInterface(kFUnknownIID, &answer), kResultOk);
    // Comparing void pointers adjusts nothing for base classes, so the expected address has to be
    // formed through the interface base the object answers with.
    EXPECT_EQ(answer, static_cast<void*>(static_cast<IAttributePersistence*>(&foreign)));
    EXPECT_EQ(foreign.references(), 3);
    // The reference from the query is given back here; otherwise the counts checked further down
    // would be one too high.
    static_cast<FUnknown*>(answer)->release();
    // The null id too: a foreign object has no framework object to give.
    EXPECT_EQ(wrapper->queryInterface(kNullIID, &answer), kNoInterface);
    EXPECT_EQ(cmObjectOf(wrapper), nullptr);

    // The copy shares the inner with a reference of its own and has no owner.
    CmObject* copy = wrapper->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(copy)->getInner(), &foreign);
    EXPECT_EQ(static_cast<CmDelegatingUnknown*>(copy)->getOwner(), nullptr);
    EXPECT_EQ(foreign.references(), 3);
    EXPECT_TRUE(copy->isEqual(wrapper));
    copy->removeReference();
    // The copy was destroyed without a word to the owner, because it has none of its own.
    EXPECT_EQ(owner.detached, 0);

    // removeReference returns the count that remains. At 0 the wrapper is destroyed, which
    // releases the inner object and detaches from the owner once.
    EXPECT_EQ(wrapper->removeReference(), 0);
    EXPECT_EQ(foreign.references(), 1);
    EXPECT_EQ(owner.detached, 1);

    // Around a framework object the null id answers that object.
    PersistentComponent* component = new PersistentComponent;
    // The wrapper takes over the reference that came with new, so the test does not release the
    // component itself.
    CmDelegatingUnknown framed(static_cast<CmObject*>(component));
    EXPECT_EQ(cmObjectOf(&framed), component);
}

TEST_F(CmDelegatingUnknownTest, EmptyWrappersAnswerNothingAndReleaseNothing)
{
    CmDelegatingUnknown* empty = madeByName();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isTypeOf("CmObject"));
    // The variable starts with its own address, so the null checked below can only come from the
    // failed query.
    void* answer = &answer;
    EXPECT_EQ(empty->queryInterface(kFUnknownIID, &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);

    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_FALSE(empty->save(archive));
    FAttributes attributes;
    // Without an inner object there is neither id nor state to write, so storing fails and must
    // leave no half-filled set behind.
    EXPECT_FALSE(empty->storeAttributes(attributes));
    EXPECT_EQ(attributes.countValues(), 0);
    EXPECT_EQ(empty->removeReference(), 0);
}

TEST_F(CmDelegatingUnknownTest, WrappersAreEqualWhenTheyWrapTheSameInterface)
{
    ForeignComponent first, second;
    CmDelegatingUnknown* a = wrap(&first);
    CmDelegatingUnknown* b = wrap(&first);
    CmDelegatingUnknown* c = wrap(&second);
    CmDelegatingUnknown emptyOne, emptyTwo;
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(c));
    // An empty wrapper equals itself, but two empty ones are not equal: having no inner object
    // does not count as wrapping the same one.
    EXPECT_TRUE(emptyOne.isEqual(&emptyOne));
    EXPECT_FALSE(emptyOne.isEqual(&emptyTwo));
    CmString text("x");
    EXPECT_FALSE(a->isEqual(&text));
    // Wrappers a and b each hold a reference on first, which therefore drops from 3 to 1.
    for (CmDelegatingUnknown* wrapper : {a, b, c})
        wrapper->removeReference();
    EXPECT_EQ(first.references(), 1);
    EXPECT_EQ(second.references(), 1);
}

TEST_F(CmDelegatingUnknownTest, RestoredWrapperMakesTheComponentAgainWithItsState)
{
    ForeignComponent foreign;
    withState(foreign, 42, "hello");
    // Declared after foreign, the pointer is destroyed before it, so the wrapper gives back its
    // reference while the stack object still exists.
    releaseObjectPointer wrapper(wrap(&foreign));

    FAttributes attributes;
    ASSERT_TRUE(wrapper.get()->storeAttributes(attributes));
    char plain[33];
    kPersistentClassId.toString(plain);
    // The set holds two entries: the class id as text under GUID and the state as a nested set
    // under ObjData. The restore below needs both.
    EXPECT_STREQ(attributes.getCString("GUID"), plain);
    FAttributes* state = attributes.getAttributes("ObjData");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getInt64Value("Number"), 42);

    // The counter is static and may have been raised by other tests, so the check compares against
    // its value just before the restore.
    const int32_t made = PersistentComponent::made;
    releaseObjectPointer restored(madeByName());
    auto* fresh = static_cast<CmDelegatingUnknown*>(restored.get());
    ASSERT_TRUE(fresh->restoreAttributes(attributes));
    EXPECT_EQ(PersistentComponent::made, made + 1);
    PersistentComponent* component = componentOf(*fresh);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->state.number, 42);
    EXPECT_STREQ(component->state.text, "hello");

    // The same through the binary attribute form of a containing set.
    releaseObjectPointer again(madeByName());
    // The second route writes and reads bytes, which shows that the nested state does not depend
    // on sharing the original set.
    ASSERT_TRUE(attributetest::roundTripBinary(*wrapper.get(), *again.get()));
    component = componentOf(*static_cast<CmDelegatingUnknown*>(again.get()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->state.number, 42);
    EXPECT_STREQ(component->state.text, "hello");
}

TEST_F(CmDelegatingUnknownTest, BinaryArchiveRoundTrip)
{
    ForeignComponent foreign;
    withState(foreign, -7, "binary");
    releaseObjectPointer wrapper(wrap(&foreign));

    FMemoryStream* stream = new FMemoryStream;
    {
        FObjectArchive writer(stream, true);
        // The same wrapper is written twice: first framed as an object, so that readObject can
        // create it by class, then as bare content for load on an existing wrapper.
        ASSERT_TRUE(writer.writeObject(wrapper.get()));
        // Straight, not framed as an object: the class id string, then the state.
        ASSERT_TRUE(wrapper.get()->save(writer));
        // The marker follows the wrapper data. Reading it back intact proves that loading consumed
        // exactly the bytes that saving wrote.
        ASSERT_TRUE(stream->writeInt32(0x5EED));
    }
    stream->rewind();
    {
        FObjectArchive reader(stream, false);
        releaseObjectPointer read(reader.readObject("CmDelegatingUnknown"));
        ASSERT_NE(read.get(), nullptr);
        PersistentComponent* component = componentOf(*static_cast<CmDelegatingUnknown*>(read.get()));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->state.number, -7);
        EXPECT_STREQ(component->state.text, "binary");

        CmDelegatingUnknown plain;
        // The read order must mirror the write order: the framed object, the bare content, then
        // the marker.
        ASSERT_TRUE(plain.load(reader));
        ASSERT_NE(componentOf(plain), nullptr);
        EXPECT_STREQ(componentOf(plain)->state.text, "binary");
        int32_t marker = 0;
        EXPECT_TRUE(stream->readInt32(&marker));
        EXPECT_EQ(marker, 0x5EED);
    }
    // The archives are closed in their own blocks before the test gives up its reference on the
    // stream.
    stream->release();
}

TEST_F(CmDelegatingUnknownTest, UnknownClassIdLeavesNoInnerAndKeepsTheArchiveInStep)
{
    ForeignComponent foreign;
    withState(foreign, 5, "lost");
    // The foreign object now reports an id that has no component behind it. Saving still succeeds,
    // since the id is looked up when loading.
    foreign.classIdToGive = kUnknownClassId;
    releaseObjectPointer wrapper(wrap(&foreign));

    FMemoryStream* stream = new FMemoryStream;
    {
        FObjectArchive writer(stream, true);
        ASSERT_TRUE(wrapper.get()->save(writer));
        ASSERT_TRUE(stream->writeInt32(0x5EED));
    }
    stream->rewind();
    {
        FObjectArchive reader(stream, false);
        CmDelegatingUnknown loaded;
        // Load reports failure because no component could be made, yet it still has to move past
        // the state.
        EXPECT_FALSE(loaded.load(reader));
        EXPECT_EQ(loaded.getInner(), nullptr);
        // The state was read past all the same: what follows is intact.
        int32_t marker = 0;
        EXPECT_TRUE(stream->readInt32(&marker));
        EXPECT_EQ(marker, 0x5EED);
    }
    stream->release();

    // An archive cut short before the id: nothing is made and the inner stays.
    FMemoryStream* empty = new FMemoryStream;
    {
        FObjectArchive reader(empty, false);
        // Starting with an inner object separates this case from the one above: when not even an
        // id can be read, the wrapper keeps what it had.
        CmDelegatingUnknown loaded(static_cast<CmObject*>(new PersistentComponent));
        EXPECT_FALSE(loaded.load(reader));
        EXPECT_NE(loaded.getInner(), nullptr);
    }
    empty->release();

    FAttributes attributes;
    ASSERT_TRUE(wrapper.get()->storeAttributes(attributes));
    CmDelegatingUnknown restored;
    // The attribute form fails in the same way, although the set itself was stored completely.
    EXPECT_FALSE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getInner(), nullptr);
}

// Covers inner objects that cannot be stored and sets that cannot be fully restored. In the second
// group the restore returns false throughout, but what is left in the wrapper differs: a valid
// GUID creates the component before its state is applied, so a missing or unusable ObjData leaves
// a component without restored state.
TEST_F(CmDelegatingUnknownTest, PersistenceFailures)
{
    ForeignComponent refusing;
    refusing.refusePersistence = true;
    releaseObjectPointer wrapper(wrap(&refusing));
    FAttributes attributes;
    EXPECT_FALSE(wrapper.get()->storeAttributes(attributes));
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_FALSE(wrapper.get()->save(archive));

    struct Case
    {
        const char* name;
        // Puts the broken content into an otherwise empty set. Some of these functions refer to
        // the local buffer plain, so they must not outlive this test.
        std::function<void(FAttributes&)> fill;
        bool makesComponent;
    };
    char plain[33];
    kPersistentClassId.toString(plain);
    const Case cases[] = {
        {"no GUID", [](FAttributes&) {}, false},
        {"GUID not an id", [](FAttributes& set) { set.setString("GUID", "not an id"); }, false},
        {"no ObjData", [&](FAttributes& set) { set.setString("GUID", plain); }, true},
        {"ObjData not a set",
         [&](FAttributes& set) {
             set.setString("GUID", plain);
             set.setInt("ObjData", 1);
         },
         true},
        {"state refused",
         [&](FAttributes& set) {
             set.setString("GUID", plain);
             set.putObject("ObjData", new FAttributes, true);
         },
         true},
    };
    for (const Case& c : cases) {
        FAttributes set;
        c.fill(set);
        CmDelegatingUnknown restored;
        EXPECT_FALSE(restored.restoreAttributes(set)) << c.name;
        // The return value alone does not tell the cases apart; this checks whether the component
        // was already made when the restore failed.
        EXPECT_EQ(componentOf(restored) != nullptr, c.makesComponent) << c.name;
    }
}

// ---- Interface values in the attribute family ----

TEST_F(CmDelegatingUnknownTest, AttributeFaceKeepsForeignInterfacesInOwnedWrappers)
{
    ForeignComponent foreign;
    {
        FAttributes set;
        // The record carries no owner flag, so the set has to take a reference for its wrapper: 1
        // becomes 2.
        AttributeVariant borrowed = AttributeVariant::fromObject(&foreign);
        ASSERT_EQ(set.getIAttributes()->set("borrowed", borrowed), kResultOk);
        EXPECT_EQ(foreign.references(), 2); // the wrapper's own

        // A record that owns its reference hands it to the wrapper.
        foreign.addRef();
        AttributeVariant owned = AttributeVariant::fromObject(&foreign);
        // The flags are combined as int and narrowed back to the 16-bit type field.
        owned.type = int16_t(AttributeVariant::kObject | AttributeVariant::kOwner);
        ASSERT_EQ(set.getIAttributes()->set("owned", owned), kResultOk);
        // The owner flag is cleared once the reference has moved, so the record will not release
        // it again. The count stays at 3: the test's own and one for each wrapper.
        EXPECT_EQ(owned.type, AttributeVariant::kObject);
        EXPECT_EQ(foreign.references(), 3);

        releaseObjectPointer stored(set.getObject("borrowed"));
        auto* wrapper = cmCast<CmDelegatingUnknown>(stored.get());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->getInner(), &foreign);

        AttributeVariant none;
        none.type = AttributeVariant::kObject;
        // An object record without an object is refused and leaves no entry under the name.
        EXPECT_EQ(set.getIAttributes()->set("none", none), kResultFalse);
        EXPECT_FALSE(set.contains("none"));

        // A framework object is kept as it is.
        CmString text("framework");
        AttributeVariant framework = AttributeVariant::fromObject(&text);
        ASSERT_EQ(set.getIAttributes()->set("framework", framework), kResultOk);
        releaseObjectPointer kept(set.getObject("framework"));
        EXPECT_EQ(kept.get(), &text);
        // text is declared after the set and destroyed before it, so the entry has to go first or
        // the set would keep a pointer to a dead object.
        set.remove("framework");
    }
    // Destroying the set destroys both wrappers, which takes the count from 3 back to 1.
    EXPECT_EQ(foreign.references(), 1);
}

TEST_F(CmDelegatingUnknownTest, ForeignInterfaceValuesSurviveTheBinaryAttributeForm)
{
    ForeignComponent foreign;
    withState(foreign, 99, "set");
    FAttributes set;
    AttributeVariant record = AttributeVariant::fromObject(&foreign);
    ASSERT_EQ(set.getIAttributes()->set("component", record), kResultOk);

    FAttributes read;
    ASSERT_TRUE(attributetest::throughBinary(set, read));
    // The value is asked for as a wrapper, and the component inside it is a new one rather than
    // foreign.
    releaseObjectPointer object(read.getObject("component", "CmDelegatingUnknown"));
    ASSERT_NE(object.get(), nullptr);
    PersistentComponent* component = componentOf(*static_cast<CmDelegatingUnknown*>(object.get()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->state.number, 99);
    EXPECT_STREQ(component->state.text, "set");
}

TEST_F(CmDelegatingUnknownTest, AttributeListObjectWrapsForeignInterfaces)
{
    ForeignComponent foreign;
    {
        FAttributeListObject list;
        ASSERT_TRUE(list.setObject("foreign", &foreign));
        EXPECT_EQ(foreign.references(), 2);
        // The list hands out a borrowed pointer, unlike the set's getObject above, so nothing is
        // released here.
        auto* wrapper = cmCast<CmDelegatingUnknown>(list.getObject("foreign"));
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->getInner(), &foreign);

        CmString text("framework");
        ASSERT_TRUE(list.setObject("framework", &text));
        EXPECT_EQ(list.getObject("framework"), &text);
        EXPECT_EQ(text.getRefCount(), 1); // borrowed
        // The list holds text without a reference, so the entry must be gone before text is
        // destroyed at the end of the block.
        list.remove("framework");

        EXPECT_FALSE(list.setObject("null", nullptr));
        EXPECT_FALSE(list.contains("null"));
    }
    EXPECT_EQ(foreign.references(), 1);
}

TEST_F(CmDelegatingUnknownTest, InterfaceValueArchiveRoundTrip)
{
    ForeignComponent foreign;
    withState(foreign, 12, "value");

    FMemoryStream* stream = new FMemoryStream;
    {
        FStringIDAttribute value("key");
        // With kShared the value takes a reference of its own, so foreign stands at 2 for as long
        // as the value lives.
        value.setInterface(&foreign, FAttributeValue::kShared);
        FObjectArchive writer(stream, true);
        ASSERT_TRUE(value.save(writer));
        EXPECT_EQ(foreign.references(), 2); // the temporary wrapper gave its reference back

        // The second record differs from the first in its class id alone, so the reader meets one
        // value that loads and one that cannot.
        foreign.classIdToGive = kUnknownClassId;
        ASSERT_TRUE(value.save(writer));
        ASSERT_TRUE(stream->writeInt32(0x5EED));
    }
    EXPECT_EQ(foreign.references(), 1);
    stream->rewind();
    {
        FObjectArchive reader(stream, false);
        FStringIDAttribute value;
        ASSERT_TRUE(value.load(reader));
        EXPECT_STREQ(value.getKey(), "key");
        EXPECT_EQ(value.getKind(), FAttributeValue::kInterface);
        // The loaded interface belongs to a component made during loading, and the value comes
        // back marked as transient.
        EXPECT_TRUE(value.isTransient());
        auto* component = cmCast<PersistentComponent>(cmObjectOf(value.getInterface()));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getRefCount(), 1); // the value's own reference only
        EXPECT_EQ(component->state.number, 12);
        EXPECT_STREQ(component->state.text, "value");

        // No component of that class id: the value stays without interface.
        FStringIDAttribute missing;
        EXPECT_FALSE(missing.load(reader));
        EXPECT_EQ(missing.getInterface(), nullptr);
        int32_t marker = 0;
        EXPECT_TRUE(stream->readInt32(&marker));
        EXPECT_EQ(marker, 0x5EED);
    }
    stream->release();

    // An interface without persistence has nothing to store.
    ForeignComponent refusing;
    refusing.refusePersistence = true;
    FAttributeValue value;
    // kBorrowed takes no reference, which is why the count is still 1 at the end.
    value.setInterface(&refusing, FAttributeValue::kBorrowed);
    FMemoryStream plain;
    FObjectArchive writer(&plain, true);
    EXPECT_FALSE(value.save(writer));
    EXPECT_EQ(refusing.references(), 1);
}

} // namespace
