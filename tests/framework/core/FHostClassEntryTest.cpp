/*
 * Tests three process-wide lists: create functions found by class id, wrapper functions found by
 * class name, and init functions that are run once. It also checks how the entry objects for
 * classes and wrappers compare and clone. Nothing here removes a class or wrapper registration, so
 * the tests share whatever earlier ones left behind. That is why the case that needs an empty
 * wrapper list runs in a process of its own.
 */
#include "framework/core/FHostClassEntry.h"

#include "framework/core/CmClassRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Objects handed out by the create functions below.
class Made : public CmObject
{
    CM_DECLARE_CLASS(Made, CmObject)

public:
    explicit Made(int32_t which = 0) : which(which) {}
    int32_t which;
};

FUnknown* makeFirst()
{
    return new Made(1);
}
FUnknown* makeSecond()
{
    return new Made(2);
}
FUnknown* makeNothing()
{
    return nullptr;
}

// A static shared instance, as the subsystems' services are handed out.
Made sharedService(7);
// Hands out the static object without adding a reference, so callers in these tests must not
// release what they get from it.
FUnknown* shareService()
{
    return &sharedService;
}

// Maps a created object back to the number of the function that made it; null and objects of
// another class give -1.
int32_t whichOf(FUnknown* unknown)
{
    Made* made = cmCast<Made>(cmObjectOf(unknown));
    return made ? made->which : -1;
}

// A small registered hierarchy for the wrapper lookup.
class WrapBase : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(WrapBase, CmObject)
};
class WrapMiddle : public WrapBase
{
    CM_DECLARE_REGISTERED_CLASS(WrapMiddle, WrapBase)
};
class WrapLeaf : public WrapMiddle
{
    CM_DECLARE_REGISTERED_CLASS(WrapLeaf, WrapMiddle)
};
class WrapOther : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(WrapOther, CmObject)
};

// Wrappers answer a static marker object that tells which wrapper ran.
Made baseWrapper(10);
Made middleWrapper(20);
CmObject* lastWrapped = nullptr;
FUnknown* wrapAsBase(CmObject* object)
{
    // Remembered so that the test can check that the wrapper received the very object that was
    // looked up, even when it was found through a base class.
    lastWrapped = object;
    return &baseWrapper;
}
FUnknown* wrapAsMiddle(CmObject* object)
{
    lastWrapped = object;
    return &middleWrapper;
}
FUnknown* wrapNothing(CmObject* object)
{
    lastWrapped = object;
    return nullptr;
}

// Records whether the lookup asked the object anything.
class Untouchable : public CmObject
{
public:
    const CmClassRecord* getClassRecord() const override
    {
        touched = true;
        return CmObject::getClassRecord();
    }
    // Mutable because getClassRecord() is const and still has to leave its mark.
    mutable bool touched = false;
};

std::string initTrace;
void initA()
{
    initTrace += 'A';
}
void initB()
{
    initTrace += 'B';
}
// Registers a further function while the list is being run, to show that a run copes with a list
// that grows under it.
void initRegistersAnother()
{
    initTrace += 'R';
    registerInitFunction("late", initA);
}

} // namespace

CM_REGISTER_CLASS(WrapBase);
CM_REGISTER_CLASS(WrapMiddle);
CM_REGISTER_CLASS(WrapLeaf);
CM_REGISTER_CLASS(WrapOther);

TEST(FHostClassEntryTest, LookupByClassId)
{
    const FUID first(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    // Differs from the id above in the last bit only, so a comparison that skips part of the id
    // would mix up the two.
    const FUID twice(0x11111111, 0x22222222, 0x33333333, 0x44444445);
    const FUID empty(0x51111111, 0x22222222, 0x33333333, 0x44444444);
    const FUID shared(0x61111111, 0x22222222, 0x33333333, 0x44444444);
    const FUID unknown(0x71111111, 0x22222222, 0x33333333, 0x44444444);
    ASSERT_TRUE(registerHostClass(first, makeFirst));
    ASSERT_TRUE(registerHostClass(twice, makeFirst));
    ASSERT_TRUE(registerHostClass(twice, makeSecond));
    ASSERT_TRUE(registerHostClass(empty, makeNothing));
    ASSERT_TRUE(registerHostClass(shared, shareService));
    // A null function is refused, which leaves this id unregistered for the last row of the table.
    EXPECT_FALSE(registerHostClass(unknown, nullptr));

    struct Case
    {
        const FUID* id;
        tresult result;
        int32_t which; // -1: nothing made
    };
    const Case cases[] = {
        {&first, kResultOk, 1},
        {&twice, kResultOk, 1}, // the first registration wins
        {&empty, kResultFalse, -1},
        {&shared, kResultOk, 7},
        {&unknown, kResultFalse, -1},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so the null check below proves that a failed call clears the
        // result instead of leaving it untouched.
        void* out = reinterpret_cast<void*>(uintptr_t(1));
        EXPECT_EQ(createInstance(*c.id, &out), c.result);
        auto* made = static_cast<FUnknown*>(out);
        EXPECT_EQ(whichOf(made), c.which);
        if (c.which < 0)
            EXPECT_EQ(out, nullptr);
        else if (made != &sharedService)
            made->release();

        // The same lookup without a result code: failure is told by null alone.
        FUnknown* direct = createHostClassInstance(*c.id);
        EXPECT_EQ(whichOf(direct), c.which);
        if (direct && direct != &sharedService)
            direct->release();
    }
    // The table asked for the shared service twice, once by each route. The count is still 1, so
    // creating adds no reference to what the create function returned.
    EXPECT_EQ(sharedService.getRefCount(), 1);
    // The id is known here; the call fails because there is nowhere to put the result.
    EXPECT_EQ(createInstance(first, nullptr), kResultFalse);
}

TEST(FHostClassEntryTest, EntriesAreEqualByClassId)
{
    const FUID a(1, 2, 3, 4);
    const FUID b(1, 2, 3, 5);
    FHostClassEntry one(a, makeFirst);
    FHostClassEntry sameId(a, makeSecond);
    FHostClassEntry otherId(b, makeFirst);
    CmObject plain;
    // The create functions differ and the entries are still equal: the class id alone decides.
    EXPECT_TRUE(one.isEqual(&sameId));
    EXPECT_FALSE(one.isEqual(&otherId));
    EXPECT_FALSE(one.isEqual(&plain));
    EXPECT_TRUE(one.isEqual(&one));
    EXPECT_TRUE(one.isTypeOf("FHostClassEntry"));
    EXPECT_TRUE(one.isTypeOf("CmObject"));

    CmObject* copy = one.clone();
    ASSERT_NE(copy, nullptr);
    auto* entry = cmCast<FHostClassEntry>(copy);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getClassId(), a);
    EXPECT_EQ(entry->getCreateFunction(), &makeFirst);
    // The clone belongs to the caller, who gives up its reference here; cmCast above returned the
    // same object without adding one.
    copy->removeReference();

    FWrapperEntry wrapper("WrapBase", wrapAsBase);
    CmObject* wrapperCopy = wrapper.clone();
    ASSERT_NE(wrapperCopy, nullptr);
    EXPECT_STREQ(cmCast<FWrapperEntry>(wrapperCopy)->getName(), "WrapBase");
    EXPECT_EQ(cmCast<FWrapperEntry>(wrapperCopy)->getWrapFunction(), &wrapAsBase);
    EXPECT_TRUE(wrapperCopy->isA("FWrapperEntry"));
    wrapperCopy->removeReference();
}

// Shows that an empty wrapper list ends the lookup before the object is asked for its class
// record. The child process exits with 0 only if there was no wrapper and the object stayed
// untouched.
TEST(FHostClassEntryDeathTest, NoWrapperRegisteredLeavesTheObjectAlone)
{
    // The threadsafe style starts the test program anew for the child instead of merely forking,
    // so registrations made by earlier tests do not carry over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, in which no test has registered a wrapper yet.
    EXPECT_EXIT(
        {
            Untouchable object;
            FUnknown* wrapper = createWrapperForObject(&object);
            std::exit(!wrapper && !object.touched ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FHostClassEntryTest, WrappersFollowTheClassChain)
{
    ASSERT_TRUE(registerWrapper("WrapBase", wrapAsBase));
    // Registered after the base's wrapper, yet it wins for WrapMiddle and WrapLeaf: the search
    // goes by the object's class chain, nearest class first, and not by registration order.
    ASSERT_TRUE(registerWrapper("WrapMiddle", wrapAsMiddle));
    ASSERT_TRUE(registerWrapper("WrapMiddle", wrapNothing)); // later: never reached
    ASSERT_TRUE(registerWrapper("wrapother", wrapAsBase));   // names compare exactly
    EXPECT_FALSE(registerWrapper(nullptr, wrapAsBase));
    EXPECT_FALSE(registerWrapper("WrapOther", nullptr));

    WrapBase base;
    WrapMiddle middle;
    WrapLeaf leaf;
    WrapOther other;
    struct Case
    {
        CmObject* object;
        FUnknown* wrapper;
    };
    const Case cases[] = {
        {&base, &baseWrapper},
        {&middle, &middleWrapper}, // own class wins over the base's
        {&leaf, &middleWrapper},   // found on a base class
        {&other, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that a null afterwards means no wrapper was called for this
        // object.
        lastWrapped = nullptr;
        EXPECT_EQ(createWrapperForObject(c.object), c.wrapper) << c.object->getClassName();
        EXPECT_EQ(lastWrapped, c.wrapper ? c.object : nullptr);
    }
    EXPECT_EQ(createWrapperForObject(nullptr), nullptr);
}

TEST(FHostClassEntryTest, InitFunctionsRunOnceInOrder)
{
    // Clears the list before the trace is emptied; functions left over from elsewhere would
    // otherwise run within the traced run below.
    runInitFunctions(); // whatever static initialisers registered
    initTrace.clear();
    EXPECT_STREQ(registerInitFunction("a", initA), "a");
    registerInitFunction("r", initRegistersAnother);
    registerInitFunction("b", initB);
    // The name comes back even for a null function, but nothing is added that a run could call.
    EXPECT_EQ(registerInitFunction("none", nullptr), std::string("none"));
    // Runs A, then R, which appends another initA, then B, and finally the appended one: "ARBA".
    runInitFunctions();
    // The function registered while the list ran comes last in the same run.
    EXPECT_EQ(initTrace, "ARBA");
    // A function is used up by running it, so a second run adds no letters.
    runInitFunctions();
    EXPECT_EQ(initTrace, "ARBA");

    registerInitFunction("dropped", initB);
    deleteInitFunctions();
    runInitFunctions();
    EXPECT_EQ(initTrace, "ARBA");
}
