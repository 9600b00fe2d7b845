/*
 * Runs executors alone, inside macros and through an action processor, and checks what they did
 * from one shared string. Recording executors append a tag and a code to it: "a:x" when a
 * executes, "a:u" when it is undone, "a:r" when it is redone and "a:gone" when it is destroyed.
 * Comparing the whole string therefore checks order, omissions and lifetime together. The tests
 * also follow references: a new executor starts with its creator's reference, which is then handed
 * to a macro or dropped once an action holds its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GExecutor.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "tests/framework/app/UndoTestSupport.h"

using namespace undotest;

namespace {

class Executors : public ::testing::Test
{
protected:
    // The caller gets the creator's reference. Tests either pass it on with addPart and never
    // release the part themselves, or attach the part to an action and then call removeReference.
    RecordingExecutor* part(const char* tag, const char* text = nullptr)
    {
        return new RecordingExecutor(trace, tag, text);
    }
    // Must stay declared before processor. Members are destroyed in reverse order, so executors
    // still held by the processor's actions can write their last "gone" entries while the string
    // exists.
    std::string trace;
    GActionProcessor processor;
};

TEST_F(Executors, AFailingPartRollsBackTheEarlierPartsAndLeavesNothingToKeep)
{
    struct Case
    {
        int32_t failing; // 1-based
        const char* trace;
    };
    // With b failing, c never runs and a is undone; with c failing, b and then a are undone. The
    // failing part itself gets no undo entry in either case.
    for (const Case& c : {Case{2, "a:x b:x a:u "}, Case{3, "a:x b:x c:x b:u a:u "}}) {
        SCOPED_TRACE(c.failing);
        trace.clear();
        auto* macro = new GMacroExecutor();
        const char* tags[] = {"a", "b", "c"};
        for (int32_t i = 0; i < 3; ++i) {
            RecordingExecutor* p = part(tags[i]);
            // The case counts from 1 and the loop from 0, so failing = 2 marks i = 1, which is
            // "b".
            p->fails = i + 1 == c.failing;
            macro->addPart(p);
        }
        macro->run("macro", &processor);
        macro->removeReference();
        // The failure dropped the parts; the action went, as nobody kept it.
        EXPECT_EQ(trace.substr(0, std::string(c.trace).size()), c.trace);
        EXPECT_EQ(processor.getTopUndo(), nullptr);
        // What follows the expected prefix must be just the three destructions, in part order. For
        // failing = 2 this includes c, which was dropped without ever having run.
        std::string gone = trace.substr(std::string(c.trace).size());
        EXPECT_EQ(gone, "a:gone b:gone c:gone ");
    }
}

TEST_F(Executors, AFailingPartReportsFailureWithoutEffectAndUndoesOnlyPartsWithEffect)
{
    GMacroExecutor macro;
    macro.addPart(part("a"));
    RecordingExecutor* idle = part("b");
    idle->noEffect = true;
    macro.addPart(idle);
    RecordingExecutor* failing = part("c");
    failing->fails = true;
    macro.addPart(failing);
    macro.executeNow();
    // The idle b is dropped right after it ran, before c starts, so the rollback finds only a to
    // undo. The remaining parts a and c are destroyed after the undo, not before it.
    EXPECT_EQ(trace, "a:x b:x b:gone c:x a:u a:gone c:gone ");
    EXPECT_TRUE(macro.hasFailed());
    EXPECT_FALSE(macro.hasEffect());
    EXPECT_EQ(macro.countParts(), 0);
}

TEST_F(Executors, PartsWithoutEffectDropOutAndTheRestUndoBackwardsAndRedoForwards)
{
    auto* macro = new GMacroExecutor();
    macro->addPart(part("a"));
    RecordingExecutor* idle = part("b");
    idle->noEffect = true;
    macro->addPart(idle);
    macro->addPart(part("c"));
    macro->run("macro", &processor);
    // From here the recorded action alone keeps the macro alive. The assertion on getTopUndo must
    // come first, because the later reads through macro depend on that action having been kept.
    macro->removeReference();
    ASSERT_NE(processor.getTopUndo(), nullptr);
    EXPECT_EQ(processor.getTopUndo()->getDescription().equals("macro"), true);
    // Three parts were added and b dropped out, so index 1 now means c.
    EXPECT_EQ(macro->countParts(), 2);
    EXPECT_EQ(macro->getPart(0)->getState(), GExecutor::kExecuted);
    trace.clear();
    processor.undo();
    EXPECT_EQ(trace, "c:u a:u ");
    EXPECT_EQ(macro->getState(), GExecutor::kUndone);
    EXPECT_EQ(macro->getPart(1)->getState(), GExecutor::kUndone);
    trace.clear();
    processor.redo();
    EXPECT_EQ(trace, "a:r c:r ");
    EXPECT_EQ(macro->getPart(0)->getState(), GExecutor::kExecuted);

    // A macro of parts that all do nothing has no effect: its action stays out.
    processor.clear();
    // The processor was cleared just before, so a null top undo below can only mean that the new
    // action was not kept. The first macro must not be used after that clear.
    auto* empty = new GMacroExecutor();
    RecordingExecutor* lone = part("d");
    lone->noEffect = true;
    empty->addPart(lone);
    empty->run("nothing", &processor);
    empty->removeReference();
    EXPECT_EQ(processor.getTopUndo(), nullptr);
    // A macro without a single part counts as having no effect too, just like one whose parts were
    // all idle.
    auto* none = new GMacroExecutor();
    none->run("none", &processor);
    none->removeReference();
    EXPECT_EQ(processor.getTopUndo(), nullptr);
}

TEST_F(Executors, ADescriptionJoinsTenPartsAtMostAndThenEndsInDots)
{
    struct Case
    {
        int32_t parts;
        bool described;
        const char* text;
    };
    const char* texts[] = {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12"};
    // Exactly ten descriptions already end in dots although nothing was left out: the dots come
    // with the tenth text, not with the discovery of an eleventh. With none, the call returns
    // false and the text stays empty.
    for (const Case& c : {Case{0, false, ""}, Case{3, true, "p1, p2, p3"},
                          Case{10, true, "p1, p2, p3, p4, p5, p6, p7, p8, p9, p10..."},
                          Case{12, true, "p1, p2, p3, p4, p5, p6, p7, p8, p9, p10..."}}) {
        SCOPED_TRACE(c.parts);
        GMacroExecutor macro;
        for (int32_t i = 0; i < c.parts; ++i) {
            // Each described part is followed by a silent one, so the ten-part case adds twenty
            // parts. If silent parts counted towards the limit, the text would stop at p5.
            macro.addPart(part("x", texts[i]));
            // Parts that cannot describe themselves are passed over.
            macro.addPart(part("y"));
        }
        FString text;
        EXPECT_EQ(macro.getDescription(text), c.described);
        EXPECT_STREQ(text.text(), c.text);
    }
}

TEST_F(Executors, ActionsAskTheirExecutorForADescriptionThroughAMessage)
{
    GAction action("Edit", "Command");
    auto* described = part("a", "Move");
    described->attach(&action, "");
    // attach gave the action a reference of its own, so dropping the creator's here leaves the
    // executor alive for the describe call.
    described->removeReference();
    CmString text;
    EXPECT_TRUE(action.describe(text));
    EXPECT_STREQ(text.text(), "Move");

    GAction silent("Edit", "Command");
    auto* quiet = part("b");
    quiet->attach(&silent, "");
    quiet->removeReference();
    FMessage message("Get Action Description");
    message.setObjectAttribute("Action", &silent, false);
    message.setObjectAttribute("String", &text, false);
    // The results differ by reason: -1 when the message is understood but yields no description,
    // either because the executor has no text or because "String" is absent, and 0 for a message
    // name it does not handle.
    EXPECT_EQ(quiet->notify(message), -1);
    message.removeAttribute("String");
    EXPECT_EQ(quiet->notify(message), -1);
    FMessage other("Something");
    EXPECT_EQ(quiet->notify(other), 0);
}

TEST_F(Executors, MacroExecutorsUniteOnlyPairwiseWithTheSameNumberOfParts)
{
    // Builds a macro with one part per list entry, true standing for the other class. The flag
    // unites sets how the parts answer when asked, so a refusal in spite of true must come from
    // the macro's own checks.
    auto makeMacro = [&](std::initializer_list<bool> other, bool unites) {
        auto* macro = new GMacroExecutor();
        for (bool isOther : other) {
            RecordingExecutor* p = isOther ? new OtherExecutor(trace, "o") : part("p");
            p->unites = unites;
            macro->addPart(p);
        }
        return macro;
    };
    GMacroExecutor* mine = makeMacro({false, false}, true);
    GMacroExecutor* longer = makeMacro({false, false, false}, true);
    EXPECT_FALSE(mine->unite(longer));
    // Two parts against three: the counts are compared before a pair is tried, so no part has been
    // asked.
    EXPECT_EQ(static_cast<RecordingExecutor*>(mine->getPart(0))->uniteCalls, 0);
    GMacroExecutor* same = makeMacro({false, false}, true);
    EXPECT_TRUE(mine->unite(same));
    EXPECT_EQ(static_cast<RecordingExecutor*>(mine->getPart(1))->uniteCalls, 1);
    // The second pair is of another class: refused without asking it.
    GMacroExecutor* mixed = makeMacro({false, true}, true);
    EXPECT_FALSE(mine->unite(mixed));
    EXPECT_EQ(static_cast<RecordingExecutor*>(mine->getPart(1))->uniteCalls, 1);
    // The first part was asked once for same and once for mixed, making 2, while the second stays
    // at 1. Pairs are taken in order, so an earlier pair may already have united when a later one
    // makes the whole call return false.
    EXPECT_EQ(static_cast<RecordingExecutor*>(mine->getPart(0))->uniteCalls, 2);
    for (GMacroExecutor* m : {mine, longer, same, mixed})
        m->removeReference();
}

TEST_F(Executors, UniteActionsLooksAtThePreviousActionsHeldExecutor)
{
    RecordingExecutor* next = part("n");
    GAction action("Edit", "Command");
    next->attach(&action, "");
    GAction previous("Edit", "Command");
    FMessage message("UniteActions");
    message.setObjectAttribute("Action", &action, false);
    message.setObjectAttribute("PrevAction", &previous, false);
    // No attributes at all, then a held object of another class, then a plain value.
    EXPECT_EQ(next->notify(message), 0);
    auto* other = new OtherExecutor(trace, "o");
    other->unites = true;
    // The last argument hands the creator's reference to the attribute, so the test does not
    // release other. It must not be touched once setInt replaces the entry below.
    previous.setObject("Executor", other, true);
    EXPECT_EQ(next->notify(message), 0);
    EXPECT_EQ(other->uniteCalls, 0);
    previous.setInt("Executor", 5);
    EXPECT_EQ(next->notify(message), 0);
    // Its plain executor pointer does not count; the held one of the same class does.
    auto* same = part("s");
    same->unites = true;
    previous.setExecutor(same);
    EXPECT_EQ(next->notify(message), 0);
    // Now the same object sits in the "Executor" attribute, and the result changes from 0 to 1.
    // The entry "s+n" shows the direction: the earlier executor s takes in the later n.
    previous.setObject("Executor", same, true);
    EXPECT_EQ(next->notify(message), 1);
    EXPECT_NE(trace.find("s+n"), std::string::npos);
    next->removeReference();
}

TEST_F(Executors, UndoNowOnlyAfterAnExecution)
{
    RecordingExecutor* e = part("e");
    EXPECT_FALSE(e->undoNow());
    EXPECT_EQ(trace, "");
    e->executeNow();
    EXPECT_EQ(e->getState(), GExecutor::kExecuted);
    EXPECT_TRUE(e->undoNow());
    EXPECT_EQ(e->getState(), GExecutor::kUndone);
    // A second undo is refused because the state is kUndone, no longer kExecuted. The trace
    // accordingly holds a single "e:u".
    EXPECT_FALSE(e->undoNow());
    EXPECT_EQ(trace, "e:x e:u ");
    e->removeReference();
}

TEST_F(Executors, RecordDoneKeepsWorkDoneOutsideWithoutExecutingIt)
{
    RecordingExecutor* e = part("e");
    // Creates the action and files it as already done. The executor moves to kExecuted without an
    // "e:x" entry, which is what allows the undo at the end to run.
    e->recordNew("outside", &processor);
    GAction* top = processor.getTopUndo();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isDone());
    EXPECT_EQ(top->getExecutor(), e);
    EXPECT_EQ(top->getObject("Executor"), e);
    EXPECT_EQ(e->getState(), GExecutor::kExecuted);
    EXPECT_EQ(trace, "");
    // Attaching again keeps one reference for the action.
    e->attach(top, "again");
    // One reference belongs to the test and one to the action. A second attach that added another
    // would give 3 and leave the executor alive for good.
    EXPECT_EQ(e->getRefCount(), 2);
    EXPECT_STREQ(top->getDescription().text(), "again");
    e->removeReference();
    processor.undo();
    EXPECT_EQ(trace, "e:u ");
}

TEST_F(Executors, TheWrappingConstructorPutsItselfInPlaceOfAnExecutedExecutor)
{
    RecordingExecutor* first = part("a", "A");
    GAction* action = editOf(first, "first");
    processor.execute(action);
    auto* macro = new GMacroExecutor(action);
    // The action holds the only reference; the macro took first's place.
    EXPECT_EQ(action->getObject("Executor"), macro);
    EXPECT_EQ(macro->getRefCount(), 1);
    EXPECT_EQ(macro->getState(), GExecutor::kExecuted);
    EXPECT_TRUE(macro->hasEffect());
    ASSERT_EQ(macro->countParts(), 1);
    // The reference that the action held on first has passed to the macro's part list, so the
    // count is still 1.
    EXPECT_EQ(first->getRefCount(), 1);
    // Later parts run at once; one without effect is not kept.
    EXPECT_TRUE(macro->addAndExecute(part("b", "B")));
    RecordingExecutor* idle = part("c");
    idle->noEffect = true;
    // True means that the part ran, not that it was kept: the count below is 2, from a and b,
    // without c.
    EXPECT_TRUE(macro->addAndExecute(idle));
    EXPECT_EQ(macro->countParts(), 2);
    EXPECT_TRUE(macro->containsType("RecordingExecutor"));
    EXPECT_FALSE(macro->containsType("OtherExecutor"));
    // The executor pointer is the caller's to set.
    EXPECT_EQ(action->getExecutor(), first);
    // Undo goes to the executor set here, not to the "Executor" attribute. Without this call it
    // would reach first alone and b would stay executed.
    action->setExecutor(macro);
    trace.clear();
    processor.undo();
    EXPECT_EQ(trace, "b:u a:u ");
    action->removeReference();

    // Nothing executed yet: no wrapping, and the creator keeps its reference.
    auto* fresh = new GAction("Edit", "Command");
    RecordingExecutor* unrun = part("d");
    unrun->attach(fresh, "");
    unrun->removeReference();
    auto* loose = new GMacroExecutor(fresh);
    EXPECT_EQ(fresh->getObject("Executor"), unrun);
    EXPECT_EQ(loose->countParts(), 0);
    // A macro that wrapped nothing has not been executed, so it refuses to run parts late.
    EXPECT_FALSE(loose->addAndExecute(unrun));
    loose->removeReference();
    fresh->removeReference();
}

TEST_F(Executors, AClonedMacroExecutorHoldsClonesOfItsParts)
{
    GMacroExecutor macro;
    macro.addPart(part("a", "A"));
    // Executing before cloning gives the clone a state to carry over: it and its part must read
    // kExecuted without having run themselves.
    macro.executeNow();
    CmObject* copy = macro.clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<GMacroExecutor*>(copy);
    ASSERT_EQ(clone->countParts(), 1);
    EXPECT_NE(clone->getPart(0), macro.getPart(0));
    EXPECT_EQ(clone->getState(), GExecutor::kExecuted);
    EXPECT_EQ(clone->getPart(0)->getState(), GExecutor::kExecuted);
    copy->removeReference();
}

} // namespace
