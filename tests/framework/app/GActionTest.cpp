/*
 * Exercises actions as trees: performing, undoing, redoing, removing, searching, cloning and
 * describing them, and the typed attributes they carry. An action sends named messages to its
 * executor, and the trace executors here log each one to a common string, so call order can be
 * compared as text. Whether an action counts as done is decided by its executor during "Execute",
 * and groups drop the parts that were not marked. The executors are locals declared before the
 * actions that point to them, so they outlive those actions.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/foundation/FMessage.h"

namespace {

// Writes "<tag>:<message>" for every message and marks the action done on "Execute" when asked.
class TraceExecutor : public CmObject
{
public:
    TraceExecutor(std::string& trace, const char* tag, bool marksDone = true, const char* text = nullptr)
        : trace(trace), tag(tag), marksDone(marksDone), text(text)
    {
    }
    // Stands in for a real executor and answers 1 unless it is asked for a description and has
    // none, which gives -1. The done mark is set for "Execute" alone; undo and redo are merely
    // logged.
    int32_t notify(FMessage& message) override
    {
        trace += tag + ":" + message.getName() + " ";
        auto* action = static_cast<GAction*>(message.getObjectAttribute("Action"));
        if (message.isNamed("Execute") && marksDone && action)
            action->setDone(true);
        if (message.isNamed("Get Action Description")) {
            if (!text)
                return -1;
            auto* s = static_cast<CmString*>(message.getObjectAttribute("String"));
            // The separator depends on what earlier executors wrote: "One" goes into an empty
            // string as it is, and "Two" then makes it "One, Two".
            if (!s->isEmpty())
                s->append(", ");
            s->append(text);
            return 1;
        }
        return 1;
    }
    // A reference, so several executors write into one string and their relative order shows.
    std::string& trace;
    std::string tag;
    bool marksDone;
    const char* text;
};

// Returns an action with the creator's reference, which the tests hand to addSubAction. The
// executor is stored as a plain pointer, so a local object can serve.
GAction* leaf(const char* name, CmObject* executor)
{
    auto* a = new GAction("Edit", name);
    a->setExecutor(executor);
    return a;
}

TEST(GActionTest, GroupOfIdleSubActionsEndsEmptyAndNotDone)
{
    std::string trace;
    TraceExecutor idle(trace, "x", false);
    GAction group("Macro", "M");
    group.addSubAction(leaf("a", &idle));
    group.addSubAction(leaf("b", &idle));
    // Performing succeeds even though no part did anything; the lack of an effect shows in the
    // missing parts and in isDone.
    EXPECT_TRUE(group.perform());
    EXPECT_EQ(0, group.countSubActions(false));
    EXPECT_FALSE(group.isDone());
}

TEST(GActionTest, UndoRunsPartsBackwardsThenOwnExecutorRedoForwards)
{
    std::string trace;
    TraceExecutor a(trace, "a"), b(trace, "b"), c(trace, "c"), g(trace, "g");
    GAction group("Macro", "M");
    group.setExecutor(&g);
    group.addSubAction(leaf("a", &a));
    group.addSubAction(leaf("b", &b));
    group.addSubAction(leaf("c", &c));
    group.perform();
    EXPECT_EQ("a:Execute b:Execute c:Execute g:Execute ", trace);
    EXPECT_TRUE(group.isDone());
    trace.clear();
    group.undo();
    // Undo is not an exact mirror of perform. The parts run backwards, but the group's own
    // executor comes last in both directions, so g follows a instead of preceding c.
    EXPECT_EQ("c:Undo b:Undo a:Undo g:Undo ", trace);
    trace.clear();
    group.redo();
    EXPECT_EQ("a:Redo b:Redo c:Redo g:Redo ", trace);
}

TEST(GActionTest, PerformKeepsOnlyPartsThatDidSomething)
{
    std::string trace;
    TraceExecutor busy(trace, "busy"), idle(trace, "idle", false);
    GAction group;
    GAction* kept = leaf("kept", &busy);
    // The idle part comes first on purpose of the check below: removing index 0 during perform
    // must not make the loop skip the part that moves into its place.
    group.addSubAction(leaf("dropped", &idle));
    group.addSubAction(kept);
    group.perform();
    ASSERT_EQ(1, group.countSubActions(false));
    EXPECT_EQ(kept, group.getSubActionAt(0));
    // The group has no executor of its own, so its done state comes from the part that was kept.
    EXPECT_TRUE(group.isDone());
}

TEST(GActionTest, RemovingFromNestedGroupDropsGroupsLeftWithoutExecutor)
{
    std::string trace;
    TraceExecutor e(trace, "e");
    GAction root;
    auto* bare = new GAction("Edit", "bare");       // no executor of its own
    auto* inner = new GAction("Edit", "inner");     // holds only the target
    GAction* target = leaf("target", &e);
    inner->addSubAction(target);
    bare->addSubAction(inner);
    root.addSubAction(bare);
    // The target sits three levels down. Taking it out leaves inner empty and without an executor,
    // so inner goes; bare is then in the same position and goes too, which brings the total to 0.
    EXPECT_TRUE(root.removeSubAction(target));
    EXPECT_EQ(0, root.countSubActions(true));

    // A group that still has an executor below it stays.
    auto* group = new GAction("Edit", "group");
    GAction* first = leaf("first", &e);
    GAction* second = leaf("second", &e);
    group->addSubAction(first);
    group->addSubAction(second);
    root.addSubAction(group);
    EXPECT_TRUE(root.removeSubAction(first));
    // The count with true covers all levels: group and second. Group has no executor itself but
    // stays because second below it has one.
    EXPECT_EQ(2, root.countSubActions(true));
    EXPECT_TRUE(root.usesExecutor(&e));
    GAction stranger;
    // An action that is not below the root is refused, and having the root as argument does not
    // make it a part of stranger either.
    EXPECT_FALSE(root.removeSubAction(&stranger));
    EXPECT_FALSE(stranger.removeSubAction(&root));
}

TEST(GActionTest, CollectAndFindWalkDepthFirst)
{
    GAction root;
    auto* a = new GAction("Edit", "a");
    a->addSubAction(new GAction("Edit", "a1"));
    root.addSubAction(a);
    root.addSubAction(new GAction("Edit", "b"));
    CmLinkedList all;
    root.collectSubActions(all);
    std::string names;
    for (int32_t i = 0; i < all.count(); ++i)
        names += static_cast<GAction*>(all.at(i))->getName().text() + std::string(" ");
    EXPECT_EQ("a a1 b ", names);
    // With true, a, a1 and b are counted; with false, just the direct parts a and b. The root is
    // never included, in the counts or in the collected list.
    EXPECT_EQ(3, root.countSubActions(true));
    EXPECT_EQ(2, root.countSubActions(false));

    struct ByName : GActionFilter
    {
        bool accept(GAction* action) override { return action->getName().equals("b") || action->getName().equals("a1"); }
    } filter;
    // Both a1 and b pass the filter. Depth-first order reaches a1 inside a before b, whereas a
    // search level by level would have returned b.
    EXPECT_STREQ("a1", root.findSubAction(filter)->getName().text());
}

TEST(GActionTest, CloneLeavesOutNotCopiedEntriesAndSharesHeldObjects)
{
    GAction action("Edit", "Size");
    action.setDescription("Resize");
    action.setInt("Kept", 7);
    action.setInt("Private", 8, kActionAttributeNotCopied);
    auto* held = new CmString("x");
    // The count goes from 1 to 2 here. Passing true to setObject hands over the creator's
    // reference without adding one, so it still reads 2 afterwards.
    held->addReference(); // the test's own, to watch the count
    action.setObject("Held", held, true);
    EXPECT_EQ(2, held->getRefCount());
    action.addSubAction(new GAction("Edit", "part"));
    action.setDone(true);

    auto* copy = static_cast<GAction*>(action.clone());
    EXPECT_TRUE(copy->isDone());
    EXPECT_STREQ("Resize", copy->getDescription().text());
    EXPECT_EQ(7, copy->getInt("Kept"));
    EXPECT_EQ(0, copy->getInt("Private"));
    EXPECT_EQ(8, action.getInt("Private"));
    EXPECT_EQ(held, copy->getObject("Held"));
    // The clone shares the string and adds its own reference, 2 + 1 = 3. Sub-actions, in contrast,
    // are cloned, as the differing pointers show.
    EXPECT_EQ(3, held->getRefCount());
    EXPECT_EQ(1, copy->countSubActions(false));
    EXPECT_NE(action.getSubActionAt(0), copy->getSubActionAt(0));
    copy->release();

    // A duplicate carries the attributes but starts afresh: not done and without parts, where the
    // clone had both.
    GAction* dup = action.duplicate();
    EXPECT_FALSE(dup->isDone());
    EXPECT_EQ(0, dup->countSubActions(false));
    EXPECT_EQ(7, dup->getInt("Kept"));
    EXPECT_EQ(nullptr, dup->getExecutor());
    dup->release();

    GAction bare;
    auto* bareCopy = static_cast<GAction*>(bare.clone());
    // Cloning an action without attributes must not create an empty container for the copy.
    EXPECT_EQ(nullptr, bareCopy->getAttributes().getContainer());
    bareCopy->release();
    action.removeAttribute("Held");
    // Back to the test's own reference, which also proves that copy and dup gave theirs back when
    // they were released.
    EXPECT_EQ(1, held->getRefCount());
    held->release();
}

TEST(GActionTest, AttributeConversions)
{
    GAction action;
    EXPECT_EQ(0, action.getInt("Missing"));
    EXPECT_EQ(nullptr, action.getString("Missing"));
    action.setString("Digits", "1234");
    // Text is converted to a number on reading, but a number is not converted to text: getString
    // returns null for an integer entry.
    EXPECT_EQ(1234, action.getInt("Digits"));
    action.setInt("Number", 5);
    EXPECT_EQ(nullptr, action.getString("Number"));
    EXPECT_DOUBLE_EQ(5.0, action.getFloat("Number"));
    action.setFloat("Ratio", 2.75);
    // The fraction is cut off, not rounded: 2.75 reads as 2, where rounding would give 3.
    EXPECT_EQ(2, action.getInt("Ratio"));
    action.setInt("Number", 6); // replaced, not added
    EXPECT_EQ(6, action.getInt("Number"));

    CmString object("o");
    // The object is a local, so false is needed: the attribute must not take over a reference to
    // it.
    action.setObject("Object", &object, false);
    EXPECT_EQ(&object, action.getObject("Object"));
    action.setObject("Object", nullptr, false);
    // Setting a null object removes the entry instead of storing an empty one.
    EXPECT_FALSE(action.getAttributes().contains("Object"));

    int local = 0;
    action.setPointer("Pointer", &local);
    EXPECT_EQ(&local, action.getPointer("Pointer"));
    EXPECT_TRUE(action.getAttributes().findAttributeValue("Pointer")->isTransient());
    EXPECT_EQ(nullptr, action.getPointer("Number"));
    EXPECT_TRUE(action.removeAttribute("Pointer"));
    EXPECT_FALSE(action.removeAttribute("Pointer"));
    action.clearAttributes();
    EXPECT_EQ(0, action.getAttributes().count());
}

TEST(GActionTest, DescribeAsksEveryExecutor)
{
    std::string trace;
    CmString text("before");
    GAction nobody;
    nobody.addSubAction(new GAction("Edit", "x"));
    EXPECT_FALSE(nobody.describe(text));
    // Failing to find a description leaves the caller's text untouched.
    EXPECT_STREQ("before", text.text());

    TraceExecutor one(trace, "1", true, "One"), two(trace, "2", true, "Two"), silent(trace, "3");
    GAction group;
    group.setExecutor(&one);
    group.addSubAction(leaf("s", &silent));
    group.addSubAction(leaf("t", &two));
    CmString out;
    EXPECT_TRUE(group.describe(out));
    // The group's own executor is asked before its parts, unlike in perform. The silent one
    // between them adds neither text nor a separator.
    EXPECT_STREQ("One, Two", out.text());
}

} // namespace
