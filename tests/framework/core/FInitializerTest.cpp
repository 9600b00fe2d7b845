/*
 * Tests four kinds of start-up and shutdown hooks, which join a static list of their kind when
 * constructed and run when runAll() is called for that kind. Each test hook appends its letter to
 * a shared trace, so the order of calls can be read as a string. Pre-initializers run by value,
 * initializers by requirement, post-initializers in order of registration, and terminators only
 * after the initializers have run. The fixture empties the four lists around each test because
 * they are shared by the whole process.
 */
#include "framework/core/FInitializer.h"

#include "framework/core/CmClassRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hook functions leave their letter in the trace; the letter in `failOn`
// answers false.
std::string trace;
char failOn = 0;

// A hook is a plain function pointer and cannot carry a letter with it, so the template makes a
// separate function for each letter.
template <char C>
bool hook()
{
    trace += C;
    return C != failOn;
}

// Every test starts and ends with no lists, so hooks that other source files
// register statically do not run here.
class HookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        clearLists();
        trace.clear();
        failOn = 0;
    }
    void TearDown() override { clearLists(); }

    // Deleting a list forgets the hooks without running them, which keeps one test's leftovers out
    // of the next.
    static void clearLists()
    {
        FPreInitializer::deleteList();
        FInitializer::deleteList();
        FPostInitializer::deleteList();
        FTerminator::deleteList();
    }
};

struct InitializerSpec
{
    FHookFunction function;
    const char* name;
    const char* required;
};

// Template arguments must be known at compile time, so a letter from the table has to be mapped to
// its function by hand.
FHookFunction byLetter(char c)
{
    switch (c) {
    case 'A': return hook<'A'>;
    case 'B': return hook<'B'>;
    case 'C': return hook<'C'>;
    case 'D': return hook<'D'>;
    case 'E': return hook<'E'>;
    case 'F': return hook<'F'>;
    }
    return nullptr;
}

} // namespace

TEST_F(HookTest, InitializersHonourRequirements)
{
    struct Case
    {
        const char* what;
        // Each hook: letter, then the letter it requires or '-' (none).
        std::vector<std::string> hooks;
        char failOn;
        const char* trace;
        bool result;
    };
    // A pass goes through the list in order and skips hooks whose requirement has not run; the
    // third pass runs whatever is left. For "A-", "BC", "C-" the first pass runs A, skips B and
    // runs C, and the second runs B: "ACB". For "BC", "CD", "D-" the passes run D, then C, then B.
    const Case cases[] = {
        {"deferred until its requirement ran", {"A-", "BC", "C-"}, 0, "ACB", true},
        {"missing requirement runs in the third pass", {"A-", "BX", "C-"}, 0, "ACB", true},
        {"missing requirement, alone", {"BX"}, 0, "B", true},
        {"cycle runs in list order", {"DE", "ED"}, 0, "DE", true},
        {"chain over several passes", {"BC", "CD", "D-"}, 0, "DCB", true},
        // With a case-blind match B would run in the second pass, before C.
        {"requirement names compare exactly", {"CB", "Ba", "A-"}, 0, "ACB", true},
        {"a false hook ends everything", {"A-", "F-", "C-"}, 'F', "AF", false},
        {"a false deferred hook", {"A-", "BC", "C-", "E-"}, 'B', "ACEB", false},
        {"no hooks", {}, 0, "", true},
    };
    for (const Case& c : cases) {
        // The fixture calls this once per test, but each row needs empty lists, an empty trace and
        // no failing letter.
        SetUp();
        failOn = c.failOn;
        // Held by pointer, so that a growing vector does not move hooks that have already joined
        // the list.
        std::vector<std::unique_ptr<FInitializer>> hooks;
        static const char* const names[] = {"A", "B", "C", "D", "E", "F"};
        for (const std::string& h : c.hooks) {
            // "X" names no hook at all, and "a" differs from hook "A" in case only. Other letters
            // pick their name by distance from 'A': 'C' gives index 2.
            const char* required = nullptr;
            if (h[1] == 'X')
                required = "X";
            else if (h[1] == 'a')
                required = "a";
            else if (h[1] != '-')
                required = names[h[1] - 'A'];
            hooks.push_back(std::make_unique<FInitializer>(byLetter(h[0]), names[h[0] - 'A'], required));
        }
        EXPECT_EQ(FInitializer::runAll(), c.result) << c.what;
        EXPECT_EQ(trace, c.trace) << c.what;
        // The list is gone: running again calls nothing.
        trace.clear();
        // This holds after a failed run too: in the row "A-", "F-", "C-" the C that was not
        // reached is dropped, not kept for later.
        EXPECT_TRUE(FInitializer::runAll()) << c.what;
        EXPECT_EQ(trace, "") << c.what;
    }
}

TEST_F(HookTest, PreInitializersRunInAscendingOrderUntilFalse)
{
    // Declared out of order on purpose: the value in the last argument decides, not the order of
    // construction.
    FPreInitializer five(hook<'E'>, "five", 5);
    FPreInitializer one(hook<'A'>, "one", 1);
    FPreInitializer three(hook<'C'>, "three", 3);
    FPreInitializer alsoOne(hook<'B'>, "also one", 1);
    EXPECT_TRUE(FPreInitializer::runAll());
    // A hook whose value equals the first one's goes in front of it.
    EXPECT_EQ(trace, "BACE");
    trace.clear();
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_EQ(trace, "");

    FPreInitializer first(hook<'A'>, "first", 0);
    FPreInitializer failing(hook<'F'>, "failing", 1);
    // Not reached, since the hook with value 1 answers false first.
    FPreInitializer never(hook<'C'>, "never", 2);
    failOn = 'F';
    EXPECT_FALSE(FPreInitializer::runAll());
    EXPECT_EQ(trace, "AF");
}

TEST_F(HookTest, PostInitializersRunInRegistrationOrderUntilFalse)
{
    FPostInitializer c(hook<'C'>, "c");
    FPostInitializer a(hook<'A'>, "a");
    FPostInitializer f(hook<'F'>, "f");
    // Sits behind the failing hook: it is not called in the first run, and the second run finds
    // the list already gone.
    FPostInitializer b(hook<'B'>, "b");
    failOn = 'F';
    EXPECT_FALSE(FPostInitializer::runAll());
    EXPECT_EQ(trace, "CAF");
    trace.clear();
    EXPECT_TRUE(FPostInitializer::runAll());
    EXPECT_EQ(trace, "");
}

TEST_F(HookTest, TerminatorsAllRunAfterTheInitializers)
{
    // Terminators need the initializers to have run in this process. A run over an empty list is
    // enough.
    FInitializer::runAll();
    FTerminator a(hook<'A'>, "a");
    FTerminator f(hook<'F'>, "f");
    FTerminator b(hook<'B'>, "b");
    failOn = 'B';
    // The three hooks have run, and B's false becomes the overall answer.
    EXPECT_FALSE(FTerminator::runAll());
    EXPECT_EQ(trace, "AFB");
    trace.clear();
    EXPECT_TRUE(FTerminator::runAll());
    EXPECT_EQ(trace, "");
}

// The child exits with 1 if a terminator ran or the skipped run answered true, and with 2 if the
// skipped hook was still listed once the initializers had run.
TEST(HookDeathTest, TerminatorsAreSkippedWhenTheInitializersNeverRan)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, in which nothing has run the initializers.
    EXPECT_EXIT(
        {
            FTerminator::deleteList();
            FTerminator a(hook<'A'>, "a");
            if (FTerminator::runAll() || !trace.empty())
                std::exit(1);
            // The list was deleted all the same.
            FInitializer::runAll();
            std::exit(FTerminator::runAll() && trace.empty() ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(HookTest, EveryKindWithoutHooksAnswersTrue)
{
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_TRUE(FPostInitializer::runAll());
    EXPECT_TRUE(FTerminator::runAll());
}

TEST_F(HookTest, DeletedListsAndDepartedHooksAreNotRun)
{
    FInitializer kept(hook<'A'>, "A");
    // The hook object itself lives on to the end of the test, but it has left the list and is not
    // run.
    FInitializer::deleteList();
    {
        // These two join their lists and end with this block. Had they stayed listed, the runs
        // below would call hooks that no longer exist.
        FInitializer gone(hook<'B'>, "B");
        FPreInitializer goneToo(hook<'C'>, "C", 0);
    }
    FInitializer stays(hook<'D'>, "D");
    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_TRUE(FPreInitializer::runAll());
    EXPECT_EQ(trace, "D");
}

TEST_F(HookTest, HooksMadeByClassNameOrCloneJoinNoList)
{
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    ASSERT_NE(registry, nullptr);
    CmObject* made = registry->createObject("FInitializer");
    ASSERT_NE(made, nullptr);
    CmObject* terminator = registry->createObject("FTerminator");
    ASSERT_NE(terminator, nullptr);

    // Constructed with a function, so this one joins the list; its clone does not. The trace is
    // therefore "A" and not "AA".
    FInitializer original(hook<'A'>, "A", nullptr);
    CmObject* copy = original.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(cmCast<FInitializer>(copy)->getFunction(), original.getFunction());
    EXPECT_STREQ(cmCast<FInitializer>(copy)->getName(), "A");

    EXPECT_TRUE(FInitializer::runAll());
    EXPECT_EQ(trace, "A");
    made->removeReference();
    terminator->removeReference();
    copy->removeReference();
}

TEST_F(HookTest, ClassNamesAndRecords)
{
    FPreInitializer pre;
    FInitializer init;
    FPostInitializer post;
    FTerminator term;
    struct Case
    {
        const CmObject* hook;
        const char* name;
        const CmClassRecord* record;
    };
    // The pre- and post-initializers report names of their own but share the record of CmObject,
    // whereas the other two kinds have their own records.
    const Case cases[] = {
        {&pre, "FPreInitializer", &CmObject::classRecord},
        {&init, "FInitializer", &FInitializer::classRecord},
        {&post, "FPostInitializer", &CmObject::classRecord},
        {&term, "FTerminator", &FTerminator::classRecord},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.hook->getClassName(), c.name);
        EXPECT_TRUE(c.hook->isA(c.name));
        EXPECT_TRUE(c.hook->isTypeOf("CmObject"));
        EXPECT_EQ(c.hook->getClassRecord(), c.record) << c.name;
    }
    EXPECT_EQ(FInitializer::classRecord.base, &CmObject::classRecord);
    EXPECT_EQ(CmClassRegistry::getInstance()->findClass("FTerminator"), &FTerminator::classRecord);
}

TEST_F(HookTest, Comparisons)
{
    // Nothing is run in this test, so the hooks can do without a function.
    FPreInitializer low(nullptr, "low", 1);
    FPreInitializer high(nullptr, "high", 9);
    FPreInitializer alsoLow(nullptr, "also low", 1);
    EXPECT_EQ(low.compare(&high), -1);
    EXPECT_EQ(high.compare(&low), 1);
    EXPECT_EQ(low.compare(&alsoLow), 0);
    CmObject plain;
    // Against an object of another class the comparison falls back to that of the base class.
    EXPECT_EQ(low.compare(&plain), low.CmObject::compare(&plain));

    struct Case
    {
        const char* name;
        const char* required;
        const char* otherName;
        const char* otherRequired;
        int32_t expected;
    };
    // The result is the order of the other's text relative to this one's, reduced to -1, 0 or 1:
    // for "B" against "A" the other's "A" comes first, giving -1. If one side has a requirement,
    // that is compared with the other side's name. In the last row 0xC3 ranks above 'z' (0x7A); as
    // a signed char it would be negative and rank below.
    const Case cases[] = {
        {"B", nullptr, "A", nullptr, -1}, // other's name against this one's
        {"A", nullptr, "B", nullptr, 1},
        {"A", nullptr, "A", nullptr, 0},
        {"A", nullptr, "Z", "A", 0},      // other's requirement against this name
        {"A", nullptr, "Z", "B", 1},
        {"A", "C", "B", nullptr, 1},      // this requirement against the other's name
        {"A", "C", "D", nullptr, -1},
        {"A", "\xC3\xA9", "z", nullptr, 1}, // bytes compare unsigned
    };
    for (const Case& c : cases) {
        FInitializer self(nullptr, c.name, c.required);
        FInitializer other(nullptr, c.otherName, c.otherRequired);
        EXPECT_EQ(self.compare(&other), c.expected) << c.name << " / " << c.otherName;
    }
}
