/*
 * Performs insert, remove, move and macro commands on a small tree and compares the walk of
 * titles, the stack counts and the reference counts before and after undo and redo. A test creates
 * a command, performs it through the fixture's processor and steps back and forth there. Whether a
 * step is recorded is settled during perform: refused edits, and ordinary edits below built
 * children, leave the undo stack as it was. The stack's hold on a recorded command is separate
 * from the test's own reference, which the test gives back itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeCommand.h"
#include "framework/app/GTreeIterator.h"
#include "framework/foundation/FMessage.h"
#include "platform/gui/Window.h"
#include "tests/framework/app/TreeTestSupport.h"

using namespace treetest;

namespace gtreecommandtest {

class TreeCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        root = tree.getRoot();
        a = tree.addEntry(root, "a");
        b = tree.addEntry(root, "b");
        a1 = tree.addEntry(a, "a1");
    }
    void TearDown() override { platform::setTestMode(false); }

    int32_t undos() { return processor.getUndoStack().count(); }
    int32_t redos() { return processor.getRedoStack().count(); }
    // Depth-first walk, parents before children, titles joined by spaces. The string shows order
    // but not depth: "root b c" reads the same whether c lies in b or behind it.
    std::string all() { return walk(tree, kIterAll | kIterRecursive); }

    GActionProcessor processor;
    GTree tree{"root", nullptr, 0};
    GTreeEntry *root, *a, *b, *a1;
};

TEST_F(TreeCommands, InsertUndoneAndRedoneKeepsItsEntry)
{
    auto* insert = new GTreeInsertCommand(&tree, b, nullptr, "new", false);
    insert->perform("Insert", &processor);
    ASSERT_EQ(undos(), 1);
    GTreeEntry* entry = insert->getEntry();
    ASSERT_NE(entry, nullptr);
    // The id is noted before the undo so that the redo can be shown to link the same object under
    // the same id, not a fresh entry with an equal title.
    const int32_t id = entry->getId();
    EXPECT_TRUE(b->isExpanded());
    EXPECT_EQ(all(), "root a a1 b new");
    processor.undo();
    EXPECT_EQ(all(), "root a a1 b");
    EXPECT_EQ(entry->getRefCount(), 1) << "the command holds the entry";
    processor.redo();
    EXPECT_EQ(all(), "root a a1 b new");
    EXPECT_EQ(tree.findEntryById(id), entry) << "the same entry came back";
    EXPECT_EQ(insert->getState(), GTreeCommand::kExecuted);
    insert->removeReference();
}

TEST_F(TreeCommands, RemoveUndoneReturnsToTheEnd)
{
    auto* remove = new GTreeRemoveCommand(&tree, a, false);
    remove->perform("Remove", &processor);
    EXPECT_EQ(all(), "root b");
    processor.undo();
    EXPECT_EQ(all(), "root b a a1") << "an unsorted parent takes it back at the end";
    processor.redo();
    EXPECT_EQ(all(), "root b");
    processor.undo();
    EXPECT_EQ(a->getParent(), root);
    remove->removeReference();
}

TEST_F(TreeCommands, RemoveUndoneInASortedParentSorts)
{
    GTree sorted("root", nullptr, kTreeSorted);
    GTreeEntry* top = sorted.getRoot();
    for (const char* t : {"m", "c", "x"})
        sorted.addEntry(top, t);
    top->sortChildren(&sorted);
    // Sorted, the children read c m x, so m sits in the middle. An undo that merely appended it
    // would give "c x m", which tells the two behaviours apart below.
    GTreeEntry* m = top->getChildAt(1);
    ASSERT_STREQ(m->getTitle(), "m");
    auto* remove = new GTreeRemoveCommand(&sorted, m, false);
    remove->perform("Remove", &processor);
    processor.undo();
    EXPECT_EQ(childTitles(sorted, top), "c m x");
    remove->removeReference();
}

TEST_F(TreeCommands, MoveUndoneReturnsAndCollapsesTheEmptiedParent)
{
    // a1 is the sole child of a, so moving it empties a. Both flags are set first, since the
    // checks for false would otherwise hold without the command clearing anything.
    a->setExpandedFlag(true);
    a->setOpenedFlag(true);
    auto* move = new GTreeMoveCommand(&tree, a1, b, false);
    move->perform("Move", &processor);
    EXPECT_EQ(all(), "root a b a1");
    EXPECT_FALSE(a->isExpanded());
    EXPECT_FALSE(a->isOpened());
    processor.undo();
    EXPECT_EQ(all(), "root a a1 b");
    processor.redo();
    EXPECT_EQ(all(), "root a b a1");
    move->removeReference();
}

// A parent whose children were built on demand is edited without a step
// on the undo stack, unless the command is always undoable.
TEST_F(TreeCommands, BuiltChildrenAreNotRecorded)
{
    a->setChildrenBuilt(true);
    auto* remove = new GTreeRemoveCommand(&tree, a1, false);
    remove->perform("Remove", &processor);
    EXPECT_EQ(undos(), 0);
    EXPECT_EQ(all(), "root a b");
    EXPECT_EQ(remove->getRefCount(), 1) << "the action went at once";
    remove->removeReference();

    GTreeEntry* a2 = tree.addEntry(a, "a2");
    auto* always = new GTreeRemoveCommand(&tree, a2, true);
    always->perform("Remove", &processor);
    EXPECT_EQ(undos(), 1);
    processor.undo();
    EXPECT_EQ(all(), "root a a2 b");
    always->removeReference();
}

// Refused edits leave no empty step behind and release nothing twice.
TEST_F(TreeCommands, RefusedEditsLeaveNoUndoStep)
{
    auto* owned = new TreeItem("owned");
    GTree informed("root", new TreeItem("top"), kTreeOwnsObjects);
    RecordingInformer informer(&informed);
    GTreeEntry* top = informed.getRoot();
    GTreeEntry* item = informed.addObjectEntry(top, owned);
    informer.refuseRemove = true;
    auto* remove = new GTreeRemoveCommand(&informed, item, false);
    remove->perform("Remove", &processor);
    EXPECT_EQ(undos(), 0);
    EXPECT_EQ(item->getRefCount(), 1);
    EXPECT_TRUE(item->isInParent());
    remove->removeReference();

    // An entry that already left its place.
    item->addReference();
    informer.refuseRemove = false;
    // The reference just taken keeps item alive once it has left the tree, because the next
    // command is built from this pointer. It is given back at the end of this block.
    ASSERT_TRUE(informed.removeEntry(item));
    auto* stale = new GTreeRemoveCommand(&informed, item, false);
    stale->perform("Remove", &processor);
    EXPECT_EQ(undos(), 0);
    stale->removeReference();
    item->removeReference();

    // An insertion that cannot place its entry.
    GTreeEntry* leaf = tree.addEntry(b, "leaf");
    auto* nowhere = new GTreeInsertCommand(&tree, leaf, leaf, nullptr, false);
    nowhere->perform("Insert", &processor);
    EXPECT_EQ(undos(), 0) << "the entry cannot go into itself";
    nowhere->removeReference();

    auto* refusedMove = new GTreeMoveCommand(&tree, a, a1, false);
    refusedMove->perform("Move", &processor);
    EXPECT_EQ(undos(), 0) << "a cannot go below itself";
    refusedMove->removeReference();
    EXPECT_EQ(all(), "root a a1 b leaf");
}

TEST_F(TreeCommands, MacroOfUnrecordedStepsIsNotRecorded)
{
    a->setChildrenBuilt(true);
    auto* macro = new GTreeMacroCommand(&tree);
    macro->getCommands().add(new GTreeRemoveCommand(&tree, a1, false));
    // Neither step survives: the removal runs but is not recorded, as a counts as built, and b
    // cannot move into itself. The macro drops both from its list and, left empty, is not recorded
    // either.
    macro->getCommands().add(new GTreeMoveCommand(&tree, b, b, false));
    macro->perform("Macro", &processor);
    EXPECT_EQ(undos(), 0);
    EXPECT_TRUE(macro->getCommands().isEmpty());
    macro->removeReference();

    auto* kept = new GTreeMacroCommand(&tree);
    GTreeEntry* c = tree.addEntry(root, "c");
    kept->getCommands().add(new GTreeMoveCommand(&tree, c, b, false));
    // The built mark on a does not matter here. What counts is the parent the entry is taken from,
    // and that is root, so this step is recorded.
    kept->getCommands().add(new GTreeRemoveCommand(&tree, a, false));
    kept->perform("Macro", &processor);
    EXPECT_EQ(undos(), 1);
    EXPECT_EQ(all(), "root b c");
    processor.undo();
    // The removal is undone first and puts a behind b, then c leaves b for the end of root: b a c.
    // Undoing from the first step on would give b c a. a1 stays away because its removal was never
    // recorded.
    EXPECT_EQ(all(), "root b a c") << "undone from the last step to the first";
    processor.redo();
    EXPECT_EQ(all(), "root b c");
    kept->removeReference();
}

TEST_F(TreeCommands, MessagesAndAffectedObjects)
{
    auto* item = new TreeItem("item");
    auto* insert = new GTreeInsertCommand(&tree, b, item, nullptr, false);
    FMessage affected("TestAffected");
    affected.setObjectAttribute("Object", b, false);
    EXPECT_EQ(insert->notify(affected), 1);
    affected.setObjectAttribute("Object", a, false);
    EXPECT_EQ(insert->notify(affected), 0);
    FMessage other("Something");
    EXPECT_EQ(insert->notify(other), 0);
    EXPECT_EQ(insert->getState(), GTreeCommand::kNotExecuted);
    FMessage unite("UniteActions");
    EXPECT_EQ(insert->notify(unite), 0);
    insert->removeReference();
    item->removeReference();
}

// Copies hold their own reference on an entry taken out of the tree.
TEST_F(TreeCommands, CopiesReleaseNothingTwice)
{
    auto* remove = new GTreeRemoveCommand(&tree, a, false);
    remove->perform("Remove", &processor);
    auto* copy = static_cast<GTreeRemoveCommand*>(remove->clone());
    // One reference belongs to the command and one to its copy. The tree has none while a is out.
    EXPECT_EQ(a->getRefCount(), 2);
    copy->undo();
    EXPECT_EQ(all(), "root b a a1");
    // The copy has already put a back without the processor knowing. The original's undo now meets
    // a linked entry and must leave it alone.
    processor.undo();
    EXPECT_EQ(all(), "root b a a1") << "the entry is linked once";
    copy->removeReference();
    // The command lives until both the stack and the test let go of it. Only then does the count
    // of a show the tree's reference alone.
    processor.clear();
    remove->removeReference();
    EXPECT_EQ(a->getRefCount(), 1);

    auto* macro = new GTreeMacroCommand(&tree);
    macro->getCommands().add(new GTreeInsertCommand(&tree, b, nullptr, "x", false));
    auto* macroCopy = static_cast<GTreeMacroCommand*>(macro->clone());
    EXPECT_EQ(macroCopy->getCommands().count(), 1);
    EXPECT_NE(macroCopy->getCommands().at(0), macro->getCommands().at(0));
    macroCopy->removeReference();
    macro->removeReference();
}

TEST_F(TreeCommands, WithoutProcessorNothingHappens)
{
    // The default processor is shared by the whole process, so it is put back at the end for later
    // tests. The check in between is an EXPECT, which lets the test go on to that line even when
    // it fails.
    GActionProcessorBase* former = GActionProcessor::defaultProcessor;
    GActionProcessor::defaultProcessor = nullptr;
    auto* remove = new GTreeRemoveCommand(&tree, a, false);
    remove->perform("Remove");
    EXPECT_EQ(all(), "root a a1 b");
    remove->removeReference();
    GActionProcessor::defaultProcessor = former;
}

} // namespace gtreecommandtest
