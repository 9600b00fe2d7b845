/*
 * Exercises the tree in memory: placing, removing, moving and sorting entries, walking them, and
 * finding them by id, index or path. Further tests attach an informer that can refuse edits, build
 * children on demand and tell viewers about changes. Its trace and counters show when it was
 * asked, while title strings show what the tree did. The last group checks reference counts and
 * links when data objects, informers, copies or the root go away. Most tests build a tree of their
 * own; SmallTree serves those that need several levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/CmLinkedList.h"
#include "tests/framework/app/TreeTestSupport.h"

using namespace treetest;

namespace gtreetest {

// root > a (a1, a2 > a21), b, c (c1)
struct SmallTree
{
    // Entries are added in the order of the walk, and an unsorted parent appends, so the walk
    // reads root a a1 a2 a21 b c c1.
    SmallTree() : tree("root", nullptr, 0)
    {
        GTreeEntry* root = tree.getRoot();
        a = tree.addEntry(root, "a");
        a1 = tree.addEntry(a, "a1");
        a2 = tree.addEntry(a, "a2");
        a21 = tree.addEntry(a2, "a21");
        b = tree.addEntry(root, "b");
        c = tree.addEntry(root, "c");
        c1 = tree.addEntry(c, "c1");
    }
    GTree tree;
    GTreeEntry *a, *a1, *a2, *a21, *b, *c, *c1;
};

TEST(GTree, InsertPositionsAndFailures)
{
    GTree tree("root", nullptr, 0);
    GTreeEntry* root = tree.getRoot();
    EXPECT_EQ(root->getChildren(), nullptr);
    tree.addEntry(root, "b");
    struct Case
    {
        const char* title;
        int32_t index;
        bool placed;
        const char* children;
    } cases[] = {
        {"a", 0, true, "a b"},          // 0 prepends
        {"c", 2, true, "a b c"},        // the count appends
        {"x", 4, false, "a b c"},       // beyond the count fails
        {"ab", 1, true, "a ab b c"},    // in front of the index-th
        {"d", -1, true, "a ab b c d"},  // unsorted parent: appended
    };
    int32_t lastId = tree.getLastId();
    // The cases build on one another: each starts from the children the previous one left,
    // beginning with "b" alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GTreeEntry* entry = tree.addEntry(root, c.title, c.index);
        EXPECT_EQ(entry != nullptr, c.placed);
        // The refused "x" uses up an id as well. With b as 1, the cases take 2 for a, 3 for c, 4
        // for x, 5 for ab and 6 for d, so ids can have gaps.
        EXPECT_EQ(tree.getLastId(), ++lastId) << "an id is given even when placing fails";
        if (entry) {
            EXPECT_EQ(entry->getId(), lastId);
            EXPECT_EQ(entry->getParent(), root);
            EXPECT_EQ(entry->getFlags(), GTreeEntry::kNewEntryFlags);
        }
        EXPECT_EQ(childTitles(tree, root), c.children);
    }
    EXPECT_TRUE(tree.isModified());
    // A failed insertion into an entry without children leaves no empty list behind.
    GTreeEntry* leaf = root->getFirstChild();
    EXPECT_EQ(tree.addEntry(leaf, "x", 1), nullptr);
    EXPECT_EQ(leaf->getChildren(), nullptr);
}

TEST(GTree, LastChildLeavingFreesTheList)
{
    GTree tree("root", nullptr, 0);
    GTreeEntry* a = tree.addEntry(tree.getRoot(), "a");
    GTreeEntry* a1 = tree.addEntry(a, "a1");
    EXPECT_TRUE(tree.removeEntry(a1));
    EXPECT_EQ(a->getChildren(), nullptr);
    // The tree's query looks for actual children, whereas the entry's own hasChildren also answers
    // true for an entry that merely may have some. Clearing that permission below turns the second
    // answer as well.
    EXPECT_TRUE(tree.hasChildren(a, false) == false);
    EXPECT_TRUE(a->hasChildren()) << "still a folder";
    a->setMayHaveChildren(false);
    EXPECT_FALSE(a->hasChildren());
    EXPECT_FALSE(tree.removeEntry(tree.getRoot()));
}

TEST(GTree, LeavesSortBeforeFoldersWithoutInformer)
{
    GTree tree("root", nullptr, kTreeSorted);
    GTreeEntry* root = tree.getRoot();
    GTreeEntry* folder = tree.addEntry(root, "a folder");
    GTreeEntry* z = tree.addEntry(root, "z");
    z->setMayHaveChildren(false);
    GTreeEntry* m = tree.addEntry(root, "m");
    m->setMayHaveChildren(false);
    // The sort has to be called here. The entries were placed while they still counted as folders,
    // and clearing the flag afterwards does not move them.
    root->sortChildren(&tree);
    EXPECT_EQ(childTitles(tree, root), "m z a folder");
    root->setSortKey(-1);
    root->sortChildren(&tree);
    EXPECT_EQ(childTitles(tree, root), "z m a folder") << "direction applies to titles only";
    (void)folder;
}

// Titles 00..NN in reverse order, sorted: up to 40 children go one by one
// through the sorted insertion, more through a quicksort; both must order.
TEST(GTree, SortsFortyAndFortyOneChildren)
{
    for (int count : {40, 41}) {
        SCOPED_TRACE(count);
        GTree tree("root", nullptr, 0);
        GTreeEntry* root = tree.getRoot();
        std::string expected;
        for (int i = count - 1; i >= 0; --i) {
            char title[8];
            // Two digits with a leading zero make text order equal to number order; otherwise "10"
            // would sort before "9".
            std::snprintf(title, sizeof title, "%02d", i);
            tree.addEntry(root, title)->setMayHaveChildren(false);
        }
        for (int i = 0; i < count; ++i) {
            char title[8];
            std::snprintf(title, sizeof title, "%02d", i);
            expected += (i ? " " : "") + std::string(title);
        }
        root->setSorted(true);
        // An arbitrary value, there to show that sorting resets the row count to -1.
        root->setRowCount(7);
        root->sortChildren(&tree);
        EXPECT_EQ(childTitles(tree, root), expected);
        EXPECT_EQ(root->countChildren(false), count);
        EXPECT_EQ(root->getRowCount(), -1);
        root->reverseOrder(&tree);
        root->reverseOrder(&tree);
        EXPECT_EQ(childTitles(tree, root), expected) << "reversing twice restores the order";
        EXPECT_EQ(root->getSortKey(), 0);
    }
}

TEST(GTree, SortedInsertionPlacesTies)
{
    GTree tree("root", nullptr, kTreeSorted);
    GTreeEntry* root = tree.getRoot();
    for (const char* t : {"b", "d", "b", "a", "c", "e"})
        tree.addEntry(root, t)->setMayHaveChildren(false);
    // Every new entry is a folder while it is placed, so it goes behind the leaves.
    EXPECT_EQ(childTitles(tree, root), "b d b a c e");
    // Now the entries are leaves and are ordered by title. The two entries titled b end up side by
    // side and neither is lost.
    root->sortChildren(&tree);
    EXPECT_EQ(childTitles(tree, root), "a b b c d e");
}

TEST(GTree, IteratorWalksAndReverses)
{
    SmallTree t;
    EXPECT_EQ(walk(t.tree, kIterAll | kIterRecursive), "root a a1 a2 a21 b c c1");
    EXPECT_EQ(walkBackwards(t.tree, kIterAll | kIterRecursive), "c1 c b a21 a2 a1 a root");
    t.a21->setMayHaveChildren(false);
    t.a1->setMayHaveChildren(false);
    t.b->setMayHaveChildren(false);
    t.c1->setMayHaveChildren(false);
    // The folder walk goes by the permission to have children. With a21, a1, b and c1 turned into
    // leaves, root, a, a2 and c remain.
    EXPECT_EQ(walk(t.tree, kIterFolders | kIterRecursive), "root a a2 c");
    EXPECT_EQ(walkBackwards(t.tree, kIterFolders | kIterRecursive), "c a2 a root");
    // Collapsed entries are visited, their children skipped.
    t.tree.getRoot()->setExpandedFlag(true);
    t.a->setExpandedFlag(true);
    // Of the entries with children, a2 and c are left collapsed. They appear themselves, but a21
    // and c1 do not, so a21 has no index in this walk.
    EXPECT_EQ(walk(t.tree, kIterAll | kIterRecursive | kIterExpandedOnly), "root a a1 a2 b c");
    EXPECT_EQ(walkBackwards(t.tree, kIterAll | kIterRecursive | kIterExpandedOnly), "c b a2 a1 a root");
    EXPECT_EQ(t.tree.indexOfEntry(t.a21, kIterAll | kIterRecursive | kIterExpandedOnly), -1);
    // Without the recursive flag the walk does not go below the root.
    EXPECT_EQ(walk(t.tree, kIterAll), "root");

    // A walk below a start entry leaves out the start itself. The depth belongs to the entry that
    // next() will hand out: it is 0 while a1 is due, and once a2 has been returned a21 is due, at
    // depth 1.
    GTreeIterator below(&t.tree, t.a, kIterAll | kIterRecursive);
    EXPECT_EQ(below.getDepth(), 0);
    EXPECT_EQ(below.next(), t.a1);
    EXPECT_EQ(below.next(), t.a2);
    EXPECT_EQ(below.getDepth(), 1);
    EXPECT_EQ(below.next(), t.a21);
    EXPECT_TRUE(below.isDone()) << "the walk stays in the subtree";
    GTreeIterator empty(&t.tree, t.b, kIterAll | kIterRecursive);
    EXPECT_TRUE(empty.isDone());
}

TEST(GTree, QueriesNumberTheWalk)
{
    SmallTree t;
    const int32_t all = kIterAll | kIterRecursive;
    EXPECT_EQ(t.tree.countEntries(all), 8);
    // Numbers start at 0 with the root: root, a, a1, a2, a21 makes a21 number 4. Valid numbers end
    // at 7, so 8, the count, finds nothing.
    EXPECT_EQ(t.tree.getEntryAt(4, all), t.a21);
    EXPECT_EQ(t.tree.getEntryAt(8, all), nullptr);
    EXPECT_EQ(t.tree.indexOfEntry(t.c1, all), 7);
    EXPECT_EQ(t.tree.findEntryById(t.b->getId()), t.b);
    EXPECT_EQ(t.a21->getDepth(), 3);
    // Counts the whole subtree without the entry itself, one less than the 8 of the full walk.
    EXPECT_EQ(t.tree.getRoot()->countChildren(true), 7);
    EXPECT_TRUE(t.tree.getRoot()->containsEntry(t.a21, true));
    EXPECT_FALSE(t.tree.getRoot()->containsEntry(t.a21, false));
}

TEST(GTree, PathsRoundTrip)
{
    SmallTree t;
    FString path("unchanged");
    // An entry's path relative to itself succeeds and leaves the string as it was, so a caller
    // must not expect it to be emptied.
    EXPECT_TRUE(t.tree.getPath(t.a, path, '/', t.a));
    EXPECT_STREQ(path.text(), "unchanged");
    for (GTreeEntry* entry : {t.tree.getRoot(), t.a, t.a21, t.c1}) {
        ASSERT_TRUE(t.tree.getPath(entry, path, '/'));
        EXPECT_EQ(t.tree.findEntryByPath(path.text(), '/'), entry) << path.text();
    }
    EXPECT_STREQ(path.text(), "root/c/c1");
    // A relative path leaves out the title of its start entry. Finding the entry again therefore
    // needs the same start.
    ASSERT_TRUE(t.tree.getPath(t.a21, path, '/', t.tree.getRoot()));
    EXPECT_STREQ(path.text(), "a/a2/a21");
    EXPECT_EQ(t.tree.findEntryByPath(path.text(), '/', t.tree.getRoot()), t.a21);
    EXPECT_EQ(t.tree.findEntryByPath("root/a/", '/'), nullptr);
    GTreeEntry* unnamed = t.tree.addEntry(t.a, "");
    EXPECT_EQ(t.tree.findEntryByPath("root/a/", '/'), unnamed) << "a trailing separator finds an empty title";
    EXPECT_EQ(t.tree.findEntryByPath("", '/'), nullptr);
    EXPECT_EQ(t.tree.findEntryByPath("other", '/'), nullptr);
}

TEST(GTree, RemovesAndMovesUnderAnInformer)
{
    GTree tree("root", new TreeItem("top"), kTreeOwnsObjects);
    RecordingInformer informer(&tree);
    ASSERT_EQ(tree.getInformer(), &informer);
    GTreeEntry* root = tree.getRoot();
    GTreeEntry* x = tree.addObjectEntry(root, new TreeItem("x", true));
    GTreeEntry* y = tree.addObjectEntry(root, new TreeItem("y", true));
    GTreeEntry* z = tree.addObjectEntry(root, new TreeItem("z"));
    GTreeEntry* titled = tree.addEntry(root, "titled");
    EXPECT_FALSE(z->mayHaveChildren()) << "the informer said no";

    informer.refuseMove = true;
    EXPECT_FALSE(tree.moveEntry(z, x));
    EXPECT_EQ(childTitles(tree, root), "x y z titled");
    informer.refuseMove = false;
    // Asking again after the refusal is what puts the same move into the trace twice: the informer
    // records the question, not the outcome.
    EXPECT_TRUE(tree.moveEntry(z, x));
    EXPECT_EQ(childTitles(tree, x), "z");
    EXPECT_EQ(z->getParent(), x);

    CmLinkedList two;
    two.append(x);
    two.append(titled);
    EXPECT_TRUE(tree.moveEntries(two, y));
    EXPECT_EQ(childTitles(tree, y), "x titled");
    CmLinkedList intoItself;
    intoItself.append(y);
    EXPECT_FALSE(tree.moveEntries(intoItself, x)) << "x lies below y";
    CmLinkedList mixed;
    mixed.append(z);
    mixed.append(y);
    // z lies below x and y below root. A list has to share one parent, and neither entry is
    // removed when it does not.
    EXPECT_FALSE(tree.removeEntries(mixed)) << "two parents";

    informer.refuseRemove = true;
    EXPECT_FALSE(tree.removeEntry(z));
    EXPECT_EQ(childTitles(tree, x), "z");
    informer.refuseRemove = false;
    EXPECT_TRUE(tree.removeEntry(z));
    EXPECT_EQ(x->getChildren(), nullptr);
    // The move of y into its own subtree and the removal with two parents are missing, since they
    // fail before the informer is asked. titled, which has no data object, moved along without a
    // record of its own.
    EXPECT_EQ(informer.trace,
              "move z top>x; move z top>x; move x top>y; remove z from x; remove z from x; ");
}

TEST(GTree, ChildrenBuiltOnDemand)
{
    auto* top = new TreeItem("top", true);
    top->childNames = {"k2", "k1"};
    GTree tree("root", top, kTreeOwnsObjects | kTreeSorted);
    RecordingInformer informer(&tree);
    GTreeEntry* root = tree.getRoot();
    EXPECT_TRUE(tree.buildChildren(root));
    // The names were given as k2, k1; the sorted tree puts built children in order.
    EXPECT_EQ(childTitles(tree, root), "k1 k2");
    EXPECT_FALSE(tree.buildChildren(root)) << "children are there";
    // Discarding makes root count as not built, so the next call asks the informer again.
    root->discardChildren();
    top->childNames.clear();
    EXPECT_TRUE(tree.buildChildren(root));
    // Built but empty is a state of its own. The answer is true without another question to the
    // informer, whose count stays at 2.
    EXPECT_TRUE(tree.buildChildren(root)) << "built, nothing came";
    EXPECT_EQ(informer.builds, 2);
    EXPECT_FALSE(tree.setExpanded(root, true));
    EXPECT_FALSE(root->isExpanded());
    EXPECT_TRUE(tree.setExpanded(root, false));
}

TEST(GTree, NotifiesViewersOfChangedEntries)
{
    auto* top = new TreeItem("top", true);
    top->childNames = {"k"};
    GTree tree("root", top, kTreeOwnsObjects);
    RecordingInformer informer(&tree);
    UpdateRecorder viewer(tree);
    informer.addViewer(&viewer);
    GTreeEntry* plain = tree.addEntry(tree.getRoot(), "plain");
    informer.notifyEntryChanged(plain, false, true);
    EXPECT_EQ(viewer.trace, "plain:200 ") << "never built: no rebuild, no state save";
    viewer.trace.clear();
    GTreeEntry* root = tree.getRoot();
    root->releaseChildren();
    ASSERT_TRUE(tree.buildChildren(root));
    // The change is announced for the data object this time, not for the entry. Root has been
    // built, so its children are built anew: one build by the call above and one here make 2.
    informer.notifyEntryChanged(top, true, true);
    EXPECT_EQ(viewer.trace, "top:0 top:300 ");
    EXPECT_TRUE(root->isExpanded()) << "the root is expanded after its rebuild";
    EXPECT_EQ(informer.builds, 2);
    // viewer is declared after informer and therefore destroyed first, so it is taken off the list
    // while both still exist.
    informer.removeViewer(&viewer);
}

TEST(GTree, InformerOrderFoldsCaseOnThePlatform)
{
    GTree tree("root", nullptr, kTreeOwnsObjects);
    RecordingInformer informer(&tree);
    GTreeEntry* root = tree.getRoot();
    GTreeEntry* abc = tree.addObjectEntry(root, new TreeItem("abc"));
    GTreeEntry* abd = tree.addObjectEntry(root, new TreeItem("ABD"));
    GTreeEntry* folder = tree.addObjectEntry(root, new TreeItem("zzz", true));
    GTreeEntry* upper = tree.addObjectEntry(root, new TreeItem("\xC3\x89t\xC3\xA9"));  // Été
    GTreeEntry* lower = tree.addObjectEntry(root, new TreeItem("\xC3\xA9t\xC3\xA9"));  // été
    // Compared byte by byte, "ABD" would come first, as capitals have the lower codes. With case
    // folded, c against d decides.
    EXPECT_LT(informer.compareEntries(abc, abd), 0);
    // With this informer folders come first, the reverse of the order a tree uses without one.
    EXPECT_EQ(informer.compareEntries(folder, abc), -1) << "folders first, whatever the titles";
    EXPECT_EQ(informer.compareEntries(upper, lower), 0) << "Latin-1 letters fold as well";
}

TEST(GTree, TwoInformersKeepTheFirstLink)
{
    GTree tree("root", nullptr, 0);
    auto* first = new GTreeInformer(&tree, 0);
    auto* second = new GTreeInformer(&tree, 0);
    EXPECT_EQ(tree.getInformer(), first);
    // The second informer never held the tree's link, so its end must not clear it. Only the end
    // of the first one does.
    second->removeReference();
    EXPECT_EQ(tree.getInformer(), first);
    CmObject* copy = first->clone();
    first->removeReference();
    // The copy is still alive at this point, yet the tree does not link to it.
    EXPECT_EQ(tree.getInformer(), nullptr);
    copy->removeReference();
    EXPECT_EQ(tree.getRefCount(), 1) << "the copy held a reference of its own";
}

// The data object announces its destruction: the entry forgets it at once,
// also the root, and survives its own removal until its update returns.
TEST(GTree, DestroyedDataObjectsAreForgotten)
{
    auto* top = new TreeItem("top");
    GTree tree("root", top, kTreeWatchesObjects);
    RecordingInformer informer(&tree);
    auto* item = new TreeItem("item");
    GTreeEntry* entry = tree.addObjectEntry(tree.getRoot(), item);
    // The entry is about to be taken out of the tree by its own data object. This reference keeps
    // it readable for the checks that follow.
    entry->addReference();
    // Under kTreeWatchesObjects the tree takes no reference on its objects, so this release
    // destroys the item.
    item->removeReference();
    EXPECT_EQ(entry->getDataObject(), nullptr);
    EXPECT_FALSE(entry->isInParent());
    EXPECT_EQ(tree.getRoot()->getChildren(), nullptr);
    entry->removeReference();

    top->removeReference();
    EXPECT_EQ(tree.getRoot()->getDataObject(), nullptr) << "the root keeps no dangling pointer";
    EXPECT_EQ(tree.findEntryOf(top), nullptr);
}

TEST(GTree, TreeWithoutRootIsEmpty)
{
    GTree full("root", nullptr, 0);
    GTree tree("root", nullptr, 0);
    // Moves the root over to the other tree and leaves full without one. The calls below have to
    // cope with a null root: queries answer null, 0 or an empty walk, and the bulk operations do
    // nothing.
    tree.takeOver(full);
    ASSERT_EQ(full.getRoot(), nullptr);
    GTree& empty = full;
    const int32_t all = kIterAll | kIterRecursive;
    EXPECT_EQ(empty.countEntries(all), 0);
    EXPECT_EQ(empty.getEntryAt(0, all), nullptr);
    EXPECT_EQ(empty.findEntryByPath("root", '/'), nullptr);
    EXPECT_EQ(empty.findEntryById(0), nullptr);
    EXPECT_TRUE(empty.expandAll(true));
    empty.sortAll();
    empty.buildAllChildren();
    empty.discardAllBuiltChildren();
    empty.discardRootChildren();
    EXPECT_EQ(walkBackwards(empty, all), "");
    EXPECT_EQ(empty.addEntry(empty.getRoot(), "x"), nullptr);
}

TEST(GTree, CopiesHoldTheirOwnReferences)
{
    auto* tree = new GTree("root", nullptr, kTreeSharesObjects);
    auto* item = new TreeItem("item");
    GTreeEntry* entry = tree->addObjectEntry(tree->getRoot(), item);
    tree->addEntry(entry, "child");
    // One reference is the test's and one the entry's. The copy of the entry adds a third.
    EXPECT_EQ(item->getRefCount(), 2);
    auto* entryCopy = static_cast<GTreeEntry*>(entry->clone());
    EXPECT_EQ(entryCopy->getDataObject(), item);
    // The copy shares the child list itself, not just equal children, and takes id 0 in place of
    // the original's.
    EXPECT_EQ(entryCopy->getChildren(), entry->getChildren());
    EXPECT_EQ(entryCopy->getId(), 0);
    EXPECT_EQ(item->getRefCount(), 3);
    auto* treeCopy = static_cast<GTree*>(tree->clone());
    EXPECT_EQ(treeCopy->getRoot(), tree->getRoot());
    EXPECT_EQ(treeCopy->getInformer(), nullptr);
    tree->removeReference();
    // The copy of the tree kept the shared root alive past the original tree. The ? stands where
    // the entry without a title of its own is met.
    EXPECT_EQ(walk(*treeCopy, kIterAll | kIterRecursive), "root ? child");
    treeCopy->removeReference();
    // The child lives on through the list held by entryCopy. Its parent link is cleared when the
    // original entry goes and is not turned to the copy.
    EXPECT_EQ(entryCopy->getFirstChild()->getParent(), nullptr) << "its parent is gone";
    entryCopy->removeReference();
    EXPECT_EQ(item->getRefCount(), 1);
    item->removeReference();
}

} // namespace gtreetest
