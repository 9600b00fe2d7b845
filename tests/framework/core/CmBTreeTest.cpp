/*
 * Tests CmBTree and CmBTreeDictionary by their node structure, their contents and the references
 * they hold. Small trees are printed as text by describe, so a case can state the exact shape
 * before and after a change. Larger ones go through checkTree, which verifies the structural rules
 * node by node and then compares the keys it collected with both directions of iteration. Random
 * runs mirror each operation in a sorted vector. The dictionary stores associations as its tree
 * elements, and its tests repeat under each ownership mode to see which references are taken and
 * given back.
 */
#include "framework/core/CmBTree.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// "(20 40)[(10) (30) (50)]": a node's keys, then its children.
std::string describe(const CmBTreeNode* node)
{
    // An empty tree has a null root and prints as "-".
    if (!node)
        return "-";
    std::string text = "(";
    for (int32_t i = 0; i < node->count; ++i)
        text += (i ? " " : "") + std::to_string(valueOf(node->keys[i]));
    text += ")";
    if (!node->isLeaf()) {
        text += "[";
        // A node with n keys has n + 1 children, hence the <=.
        for (int32_t i = 0; i <= node->count; ++i)
            text += (i ? " " : "") + describe(node->children[i]);
        text += "]";
    }
    return text;
}

// Fewest keys a node other than the root may hold, which is half the order rounded up, less one:
// order 3 gives 1, order 4 gives 2 - 1 = 1, order 5 gives 2 and order 7 gives 3.
int32_t minimumKeys(int32_t order)
{
    return order / 2 - (order % 2 == 0 ? 1 : 0);
}

// Checks one subtree; collects its keys in order and the depth of its leaves.
void checkNode(const CmBTree& tree, const CmBTreeNode* node, const CmBTreeNode* parent, int32_t depth,
               int32_t& leafDepth, std::vector<CmObject*>& keys)
{
    // A failed ASSERT leaves only the current call, so the callers up the recursion carry on and
    // may report further failures that follow from the first.
    const int32_t order = tree.getOrder();
    ASSERT_EQ(node->parent, parent);
    ASSERT_LE(node->count, order - 1);
    // The root may fall below the minimum but must keep one key; an empty tree has no root node at
    // all.
    ASSERT_GE(node->count, parent ? minimumKeys(order) : 1);
    // A node has room for order keys and order + 1 children, one more of each than it may keep.
    // Slots past the count must be null, so that no pointer to a removed element stays behind.
    for (int32_t i = node->count; i < order; ++i)
        ASSERT_EQ(node->keys[i], nullptr) << "stale key slot";
    if (node->isLeaf()) {
        for (int32_t i = 0; i <= order; ++i)
            ASSERT_EQ(node->children[i], nullptr);
        // The first leaf reached sets the depth that all later leaves must match; -1 means none
        // has been seen.
        if (leafDepth < 0)
            leafDepth = depth;
        ASSERT_EQ(depth, leafDepth) << "leaves on different levels";
        keys.insert(keys.end(), node->keys, node->keys + node->count);
        return;
    }
    for (int32_t i = 0; i <= node->count; ++i) {
        ASSERT_NE(node->children[i], nullptr);
        // Everything appended from this position on belongs to the child's whole subtree, so the
        // bounds are checked for its deeper levels too.
        size_t before = keys.size();
        checkNode(tree, node->children[i], node, depth + 1, leafDepth, keys);
        // The child's keys lie between the separators around it.
        for (size_t k = before; k < keys.size(); ++k) {
            if (i > 0) {
                // Equality is allowed on both sides, because a split can leave equal elements to
                // the left and right of an equal separator.
                ASSERT_GE(keys[k]->compare(node->keys[i - 1]), 0);
            }
            if (i < node->count) {
                ASSERT_LE(keys[k]->compare(node->keys[i]), 0);
            }
        }
        // Adding the separator between its two children makes the collected keys come out in tree
        // order.
        if (i < node->count)
            keys.push_back(node->keys[i]);
    }
    for (int32_t i = node->count + 1; i <= order; ++i)
        ASSERT_EQ(node->children[i], nullptr);
}

// All structural invariants, the count, and both iteration directions.
void checkTree(const CmBTree& tree)
{
    std::vector<CmObject*> keys;
    if (const CmBTreeNode* root = tree.getRoot()) {
        int32_t leafDepth = -1;
        // The root counts as depth 1, so the depth of the leaves equals height(), and 0 is left
        // for the empty tree.
        checkNode(tree, root, nullptr, 1, leafDepth, keys);
        ASSERT_EQ(leafDepth, tree.height());
    } else {
        ASSERT_EQ(tree.height(), 0);
    }
    ASSERT_EQ(int32_t(keys.size()), tree.count());
    // This compares pointers, not values, so equal elements in the wrong order are noticed as
    // well.
    ASSERT_EQ(forwardElements(tree), keys);
    std::vector<CmObject*> backward;
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    // A new iterator stands on the first element, so the backward walk has to start with last. It
    // ends when previous steps off the front.
    iterator->last();
    while (!iterator->done())
        backward.push_back(iterator->previous());
    std::reverse(backward.begin(), backward.end());
    ASSERT_EQ(backward, keys);
}

class BTreeTest : public CountedItemTest
{
protected:
    // May be called again on a tree that already has elements; setting the same mode again leaves
    // them in place.
    static void fill(CmBTree& tree, std::initializer_list<int> values)
    {
        tree.setOwnership(CmContainer::kOwned);
        for (int value : values)
            ASSERT_TRUE(tree.add(new CountedItem(value)));
    }
    // The probe only has to compare equal. The tree removes and releases its own element, and the
    // probe is gone on return, so it does not disturb later live counts.
    static bool removeValue(CmBTree& tree, int value)
    {
        CountedItem probe(value);
        return tree.remove(&probe);
    }
};

TEST_F(BTreeTest, ClassNamesAndOrder)
{
    // Orders below 3 are raised to 3. By the rule in minimumKeys an order of 2 would allow nodes
    // without keys.
    for (int32_t order : {-1, 0, 1, 2, 3}) {
        CmBTree tree(order);
        EXPECT_EQ(tree.getOrder(), 3) << order;
    }
    CmBTree tree(5);
    EXPECT_EQ(tree.getOrder(), 5);
    EXPECT_TRUE(tree.isTypeOf("CmBTree"));
    EXPECT_TRUE(tree.isTypeOf("CmContainer"));
    EXPECT_FALSE(tree.isTypeOf("CmBTreeDictionary"));
    CmBTreeDictionary dictionary;
    EXPECT_TRUE(dictionary.isTypeOf("CmBTreeDictionary"));
    EXPECT_TRUE(dictionary.isTypeOf("CmBTree"));
    EXPECT_TRUE(dictionary.isTypeOf("CmObject"));

    for (const CmClassRecord* record : {&CmBTree::classRecord, &CmBTreeDictionary::classRecord}) {
        CmObject* made = record->createInstance();
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassName(), record->getName());
        // The cast holds for both records, because the dictionary derives from CmBTree.
        EXPECT_EQ(static_cast<CmBTree*>(made)->getOrder(), 3);
        made->removeReference();
    }
    EXPECT_EQ(CmBTree::classRecord.base, &CmContainer::classRecord);
    EXPECT_EQ(CmBTreeDictionary::classRecord.base, &CmBTree::classRecord);
}

TEST_F(BTreeTest, SplitsPushTheMedianUp)
{
    CmBTree tree(3);
    // Order 3 allows two keys in a node. The third makes the leaf (1 2 3) overflow; it splits and
    // 2 moves up into a new root. Adding 4 and 5 then overflows (3 4 5), and 4 joins 2 in the
    // root.
    fill(tree, {1, 2, 3});
    EXPECT_EQ(describe(tree.getRoot()), "(2)[(1) (3)]");
    fill(tree, {4, 5});
    EXPECT_EQ(describe(tree.getRoot()), "(2 4)[(1) (3) (5)]");
    EXPECT_EQ(tree.height(), 2);

    CmBTree four(4);
    // Four keys have two in the middle. The upper one, at index 4 / 2 = 2, moves up, leaving two
    // keys on the left and one on the right.
    fill(four, {1, 2, 3, 4});
    EXPECT_EQ(describe(four.getRoot()), "(3)[(1 2) (4)]");
    checkTree(four);
}

TEST_F(BTreeTest, EqualElementsKeepInsertionOrder)
{
    CmBTree tree(3);
    tree.setOwnership(CmContainer::kOwned);
    for (int tag : {0, 1, 2})
        tree.add(new CountedItem(7, tag));
    auto tagAt = [](const CmBTreeNode* node, int32_t i) { return static_cast<CountedItem*>(node->keys[i])->tag; };
    // The third equal item splits the leaf, so tag 1 becomes the separator with an equal element
    // on each side. A search that looked on one side only would miss one of them.
    EXPECT_EQ(tagAt(tree.getRoot(), 0), 1);
    EXPECT_EQ(tagAt(tree.getRoot()->children[0], 0), 0);
    EXPECT_EQ(tagAt(tree.getRoot()->children[1], 0), 2);
    std::vector<int> tags;
    for (CmObject* element : forwardElements(tree))
        tags.push_back(static_cast<CountedItem*>(element)->tag);
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
    CountedItem seven(7);
    EXPECT_EQ(tree.countEqual(&seven), 3);
}

// Each case builds an order-3 tree, removes one value and checks the shape.
TEST_F(BTreeTest, RemovalBorrowsMergesAndShrinks)
{
    struct Case
    {
        const char* what;
        std::vector<int> values;
        int removed;
        const char* before;
        const char* after;
    };
    // A leaf that runs empty takes a key through the parent if its sibling has one to spare:
    // without 30, separator 40 comes down and 50 goes up. If the sibling (50) is at its minimum,
    // it merges with the separator into (40 50). In the last case (1) merges into (2 3), which
    // leaves its parent without keys; that parent merges with (6) around 4, the old root
    // disappears and the height falls from 3 to 2.
    const Case cases[] = {
        {"borrow from the right", {20, 40, 10, 30, 50, 60}, 30, "(20 40)[(10) (30) (50 60)]", "(20 50)[(10) (40) (60)]"},
        {"merge with the right", {20, 40, 10, 30, 50}, 30, "(20 40)[(10) (30) (50)]", "(20)[(10) (40 50)]"},
        {"borrow from the left", {20, 40, 10, 30, 50, 35}, 50, "(20 40)[(10) (30 35) (50)]", "(20 35)[(10) (30) (40)]"},
        {"merge with the left", {20, 40, 10, 30, 50}, 50, "(20 40)[(10) (30) (50)]", "(20)[(10) (30 40)]"},
        {"root loses its last key", {2, 1, 3}, 1, "(2)[(1) (3)]", "(2 3)"},
        {"inner key: successor moves up", {2, 1, 3}, 2, "(2)[(1) (3)]", "(1 3)"},
        {"only element", {5}, 5, "(5)", "-"},
        {"two levels collapse",
         {1, 2, 3, 4, 5, 6, 7},
         1,
         "(4)[(2)[(1) (3)] (6)[(5) (7)]]",
         "(4 6)[(2 3) (5) (7)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CmBTree tree(3);
        tree.setOwnership(CmContainer::kOwned);
        for (int value : c.values)
            tree.add(new CountedItem(value));
        // If the tree was not built as expected, the shape after the removal would say nothing, so
        // the test stops here.
        ASSERT_EQ(describe(tree.getRoot()), c.before);
        EXPECT_TRUE(removeValue(tree, c.removed));
        EXPECT_EQ(describe(tree.getRoot()), c.after);
        checkTree(tree);
        // The temporary probe lives until the end of this statement, so it is valid during the
        // search and no longer counted in the line below.
        EXPECT_FALSE(tree.contains(std::make_unique<CountedItem>(c.removed).get()));
        // One item fewer shows that the removed one was destroyed and that moving keys between
        // nodes released no other.
        EXPECT_EQ(CountedItem::live(), int(c.values.size()) - 1);
        tree.removeAll();
    }
}

TEST_F(BTreeTest, EmptyTreeAnswersNothing)
{
    CmBTree tree;
    CountedItem one(1);
    EXPECT_EQ(tree.find(&one), nullptr);
    EXPECT_FALSE(tree.contains(&one));
    EXPECT_FALSE(tree.remove(&one));
    EXPECT_FALSE(tree.removeAt(0));
    EXPECT_EQ(tree.countEqual(&one), 0);
    EXPECT_FALSE(tree.add(nullptr));
    EXPECT_FALSE(tree.remove(nullptr));
    EXPECT_EQ(tree.find(nullptr), nullptr);
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    EXPECT_TRUE(iterator->done());
    // last on an empty tree must cope with the missing root.
    iterator->last();
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
    // An iterator that is done has no current element, so there is nothing to remove.
    EXPECT_FALSE(tree.removeCurrent(iterator.get()));
}

TEST_F(BTreeTest, FindUsesCompareAndAnswersTheStoredElement)
{
    CmBTree tree(4);
    fill(tree, {5, 3, 9, 1, 7});
    CountedItem seven(7), eight(8);
    CmObject* found = tree.find(&seven);
    ASSERT_NE(found, nullptr);
    // The answer is the element held by the tree, not the probe, so a caller can get at a stored
    // object through an equal one.
    EXPECT_NE(found, &seven);
    EXPECT_EQ(valueOf(found), 7);
    EXPECT_EQ(tree.find(&eight), nullptr);
    EXPECT_TRUE(tree.contains(&seven));
    // Positions follow the sorted order 1, 3, 5, 7, 9 and not the order of insertion, so 7 is at
    // index 3 and index 5 is past the end.
    EXPECT_EQ(tree.indexOf(&seven), 3);
    EXPECT_TRUE(tree.containsIdentical(found));
    EXPECT_FALSE(tree.containsIdentical(&seven));
    EXPECT_EQ(valueOf(tree.at(2)), 5);
    EXPECT_EQ(tree.at(5), nullptr);
}

TEST_F(BTreeTest, IteratorProtocol)
{
    CmBTree tree(3);
    // This order of insertion builds (4)[(2)[(1) (3)] (6)[(5) (7)]], three levels deep, so each
    // step of the walk moves between a leaf and an inner node.
    fill(tree, {4, 2, 6, 1, 3, 5, 7});
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    EXPECT_EQ(iterator->getContainer(), &tree);
    EXPECT_EQ(valueOf(iterator->current()), 1);
    // previous from the first element answers it and leaves the iterator done
    EXPECT_EQ(valueOf(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->previous(), nullptr);
    // Once done, the iterator stays done in both directions until first or last sets it again.
    iterator->last();
    EXPECT_EQ(valueOf(iterator->next()), 7);
    EXPECT_TRUE(iterator->done());
    iterator->first();
    EXPECT_EQ(valueOf(iterator->next()), 1);
    EXPECT_EQ(valueOf(iterator->next()), 2);
    // next and previous both answer the current element and move afterwards. After answering 1 and
    // 2 the iterator stands on 3, so previous answers 3 and moves back to 2.
    EXPECT_EQ(valueOf(iterator->previous()), 3);
    EXPECT_EQ(valueOf(iterator->current()), 2);
    EXPECT_EQ(forwardValues(tree), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(backwardValues(tree), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(BTreeTest, RemoveCurrentTakesTheVeryElementAndStopsTheIterator)
{
    CmBTree tree(3);
    tree.setOwnership(CmContainer::kOwned);
    // All six compare equal, so only the tag tells which one was removed.
    for (int tag = 0; tag < 6; ++tag)
        tree.add(new CountedItem(1, tag));
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    iterator->next();
    iterator->next();
    auto* target = static_cast<CountedItem*>(iterator->current());
    ASSERT_EQ(target->tag, 2);
    // The removal must take the element the iterator stands on, tag 2; a search by compare could
    // settle on any of its equals.
    EXPECT_TRUE(tree.removeCurrent(iterator.get()));
    // Removing can move keys between nodes or drop nodes, and the iterator ends up done. A loop
    // that removes while walking has to set it again each time.
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_FALSE(tree.removeCurrent(iterator.get()));
    std::vector<int> tags;
    for (CmObject* element : forwardElements(tree))
        tags.push_back(static_cast<CountedItem*>(element)->tag);
    EXPECT_EQ(tags, (std::vector<int>{0, 1, 3, 4, 5}));
    checkTree(tree);
}

// Equal elements spread over both sides of equal separators: every one of
// them is found by position, in any order of removal.
TEST_F(BTreeTest, RemoveAtFindsEveryEqualElement)
{
    for (int32_t order : {3, 4, 5}) {
        SCOPED_TRACE(order);
        CmBTree tree(order);
        tree.setOwnership(CmContainer::kOwned);
        // Tags divisible by 3 get value 1, which makes 14 items of value 1 and 26 of value 2,
        // enough for runs of equals to span several nodes.
        for (int tag = 0; tag < 40; ++tag)
            tree.add(new CountedItem(tag % 3 == 0 ? 1 : 2, tag));
        // The fixed seed gives the same indexes on every run, so a failure can be repeated.
        std::mt19937 generator(7);
        while (!tree.isEmpty()) {
            // The tree is not empty inside the loop, so the modulo never divides by zero and the
            // index stays below the count.
            int32_t index = int32_t(generator() % uint32_t(tree.count()));
            ASSERT_TRUE(tree.removeAt(index)) << "index " << index << " of " << tree.count();
            checkTree(tree);
        }
        EXPECT_FALSE(tree.removeAt(0));
        EXPECT_EQ(CountedItem::live(), 0);
    }
}

TEST_F(BTreeTest, RandomInsertAndRemoveKeepInvariants)
{
    for (int32_t order : {3, 4, 7}) {
        SCOPED_TRACE(order);
        // Each order gets a sequence of its own, yet the same one on every run.
        std::mt19937 generator(uint32_t(order) * 7919u);
        CmBTree tree(order);
        tree.setOwnership(CmContainer::kOwned);
        std::vector<int> model; // sorted values
        // The ASSERT inside leaves only the lambda; the loop that called it goes on.
        auto check = [&] {
            checkTree(tree);
            ASSERT_EQ(forwardValues(tree), model);
        };
        for (int step = 0; step < 3000; ++step) {
            int value = int(generator() % 1000);
            ASSERT_TRUE(tree.add(new CountedItem(value)));
            // upper_bound keeps the vector sorted, so it can be compared directly with the tree's
            // forward walk.
            model.insert(std::upper_bound(model.begin(), model.end(), value), value);
            // checkTree visits every node and walks the tree twice, so it runs at every 97th step
            // only.
            if (step % 97 == 0)
                check();
        }
        check();
        // Removals by position and insertions balance on average. Removals by value that find
        // something bring the size down to zero in the end.
        for (int step = 0; !model.empty(); ++step) {
            switch (generator() % 3) {
            case 0: { // by value, present or not
                // Stored values stay below 1000, so 1000 to 1099 are sure to be absent and
                // exercise the refusal.
                int value = int(generator() % 1100);
                auto at = std::lower_bound(model.begin(), model.end(), value);
                bool present = at != model.end() && *at == value;
                ASSERT_EQ(removeValue(tree, value), present) << value;
                if (present)
                    model.erase(at);
                break;
            }
            case 1: { // by position
                // The loop condition guarantees that the model is not empty here, and it has the
                // same size as the tree.
                int32_t index = int32_t(generator() % uint32_t(model.size()));
                ASSERT_TRUE(tree.removeAt(index));
                model.erase(model.begin() + index);
                break;
            }
            default: { // an occasional insertion keeps the tree from only shrinking
                int value = int(generator() % 1000);
                tree.add(new CountedItem(value));
                model.insert(std::upper_bound(model.begin(), model.end(), value), value);
                break;
            }
            }
            // Checked at every step, because a leaked or wrongly released item may leave the
            // tree's shape correct.
            ASSERT_EQ(CountedItem::live(), int(model.size()));
            if (step % 97 == 0)
                check();
        }
        check();
        // Removing the last element must drop the root node too, not leave it empty.
        EXPECT_EQ(tree.getRoot(), nullptr);
    }
}

TEST_F(BTreeTest, RemoveAllAndDestructionFollowTheMode)
{
    Items items{1, 2, 3};
    {
        CmBTree notOwned;
        CmBTree shared;
        shared.setOwnership(CmContainer::kShared);
        for (CountedItem* item : items.items) {
            notOwned.add(item);
            shared.add(item);
        }
        // One reference belongs to items and one to the shared tree; the tree that does not own
        // its elements takes none.
        EXPECT_EQ(items[0]->getRefCount(), 2);
        shared.removeAll();
        EXPECT_EQ(items[0]->getRefCount(), 1);
        EXPECT_EQ(shared.getRoot(), nullptr);
        EXPECT_EQ(shared.count(), 0);
        // This item is left in the tree on purpose, so that the destructor and not removeAll has
        // to give its reference back.
        shared.add(items[1]);
    }
    EXPECT_EQ(items[1]->getRefCount(), 1);

    CmBTree owned(4);
    fill(owned, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    owned.removeAll();
    // The nine owned items are gone and the three of items remain.
    EXPECT_EQ(CountedItem::live(), 3);
    EXPECT_TRUE(owned.isEmpty());
}

TEST_F(BTreeTest, CopiesKeepOrderModeAndElements)
{
    CmBTree tree(5);
    fill(tree, {3, 1, 2});
    CmBTree copy(tree);
    EXPECT_EQ(copy.getOrder(), 5);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(forwardValues(copy), (std::vector<int>{1, 2, 3}));
    // An owning tree clones each element for its copy, as otherwise both would release the same
    // items.
    EXPECT_EQ(CountedItem::copies(), 3);

    CmObject* cloned = tree.clone();
    EXPECT_STREQ(cloned->getClassName(), "CmBTree");
    EXPECT_EQ(static_cast<CmBTree*>(cloned)->getOrder(), 5);
    cloned->removeReference();

    CmBTree other(3);
    fill(other, {9});
    other.assign(tree);
    // assign takes over the order along with the elements, and the 9 held before is dropped.
    EXPECT_EQ(other.getOrder(), 5);
    EXPECT_EQ(forwardValues(other), (std::vector<int>{1, 2, 3}));
    // Self-assignment must not empty the tree before copying from it.
    other.assign(other);
    EXPECT_EQ(other.count(), 3);
}

// ---- dictionary ----

class BTreeDictionaryTest : public CountedItemTest
{
};

TEST_F(BTreeDictionaryTest, LookupsByKey)
{
    CmBTreeDictionary dictionary;
    dictionary.setOwnership(CmContainer::kOwned);
    // 37 and 50 have no common factor, so (key * 37) % 50 produces each key from 0 to 49 exactly
    // once, in scrambled order. The value records the turn on which the key was added.
    for (int key = 0; key < 50; ++key)
        ASSERT_TRUE(dictionary.add(new CountedItem((key * 37) % 50), new CountedItem(1000 + key)));
    checkTree(dictionary);
    for (int key = 0; key < 50; ++key) {
        CountedItem probe(key);
        // find answers the stored key, while lookup answers the value that belongs to it.
        CmObject* stored = dictionary.find(&probe);
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored, &probe) << "the stored key object answers";
        EXPECT_EQ(valueOf(stored), key);
        // Finds the turn that added this key: for key 24 it stops at 2, as 2 * 37 = 74 and 74 % 50
        // = 24, so the value must be 1002. It always ends, because every key was added on some
        // turn.
        int inserted = 0;
        while ((inserted * 37) % 50 != key)
            ++inserted;
        EXPECT_EQ(valueOf(dictionary.lookup(&probe)), 1000 + inserted);
        EXPECT_TRUE(dictionary.contains(&probe));
        EXPECT_EQ(dictionary.countEqual(&probe), 1);
    }
    CountedItem absent(77);
    EXPECT_EQ(dictionary.lookup(&absent), nullptr);
    EXPECT_EQ(dictionary.find(&absent), nullptr);
    EXPECT_FALSE(dictionary.contains(&absent));
    EXPECT_EQ(dictionary.lookup(nullptr), nullptr);
    // Iteration yields the associations in key order.
    EXPECT_TRUE(forwardElements(dictionary).front()->isTypeOf("CmAssociation"));
}

TEST_F(BTreeDictionaryTest, RefusesRepeatedKeysAndForeignObjects)
{
    Items items{1, 2, 3};
    CmBTreeDictionary dictionary;
    ASSERT_TRUE(dictionary.add(items[0], items[1]));
    // A different object with an equal key: repeats are found by compare, not by address.
    CountedItem otherOne(1);
    // add(key, value) deletes its own association; key and value are untouched.
    EXPECT_FALSE(dictionary.add(&otherOne, items[2]));
    EXPECT_EQ(items[2]->getRefCount(), 1);

    auto* association = new CmAssociation(&otherOne, items[2]);
    EXPECT_FALSE(dictionary.add(association));
    // A refused association still belongs to the caller, who has to release it. Doing so leaves
    // its key and value alone, so a key on the stack does no harm.
    EXPECT_EQ(association->getRefCount(), 1);
    association->removeReference();

    // The elements must be associations; a bare item is refused, and so is a pair without a key.
    EXPECT_FALSE(dictionary.add(items[2]));
    EXPECT_FALSE(dictionary.add(static_cast<CmObject*>(nullptr)));
    EXPECT_FALSE(dictionary.add(nullptr, items[2]));
    EXPECT_EQ(dictionary.count(), 1);
}

// What each mode does to keys, values and associations on removal.
TEST_F(BTreeDictionaryTest, RemoveReleasesAsTheModeSays)
{
    struct Case
    {
        int16_t mode;
        int32_t keyCountAfter; // the test's own reference included; 0: destroyed
    };
    const Case cases[] = {{CmContainer::kNotOwned, 1}, {CmContainer::kOwned, 0}, {CmContainer::kShared, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CmBTreeDictionary dictionary;
        dictionary.setOwnership(c.mode);
        auto* key = new CountedItem(1);
        auto* value = new CountedItem(2);
        // In owned mode this hands over the only references to key and value. In the other modes
        // the test keeps its own and must release them at the end.
        ASSERT_TRUE(dictionary.add(key, value));
        if (c.mode == CmContainer::kShared) {
            EXPECT_EQ(key->getRefCount(), 2);
        }
        auto* association = static_cast<CmAssociation*>(dictionary.at(0));
        // The association made by add belongs to the dictionary alone, whatever the mode.
        EXPECT_EQ(association->getRefCount(), 1);

        CountedItem probe(1);
        // In owned mode this destroys key and value, so both pointers are dead afterwards and the
        // branch below counts live items instead of reading them.
        EXPECT_TRUE(dictionary.remove(&probe));
        EXPECT_FALSE(dictionary.remove(&probe));
        EXPECT_TRUE(dictionary.isEmpty());
        if (c.keyCountAfter == 0) {
            EXPECT_EQ(CountedItem::live(), 1); // only the probe
        } else {
            EXPECT_EQ(key->getRefCount(), c.keyCountAfter);
            EXPECT_EQ(value->getRefCount(), c.keyCountAfter);
            key->removeReference();
            value->removeReference();
        }
    }
}

TEST_F(BTreeDictionaryTest, RemoveAllAndDestructionFollowTheMode)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        Items kept{1, 2, 3, 4};
        // References the dictionary holds on each key and value.
        const int32_t held = mode == CmContainer::kNotOwned ? 0 : 1;
        {
            CmBTreeDictionary dictionary(4);
            dictionary.setOwnership(mode);
            auto fill = [&] {
                // An owning dictionary releases references it never added. The extra one per item
                // pays for that and lets kept hold on to its own.
                if (mode == CmContainer::kOwned)
                    for (CountedItem* item : kept.items)
                        item->addReference(); // handed over to the dictionary
                dictionary.add(kept[0], kept[1]);
                // An association made outside: the dictionary takes the
                // caller's reference in modes 0 and 1, one of its own in mode 2.
                auto* association = new CmAssociation(kept[2], kept[3]);
                ASSERT_TRUE(dictionary.add(association));
                // In shared mode the dictionary has added its own reference to the association, so
                // the caller's has to be given back or the association would leak.
                if (mode == CmContainer::kShared)
                    association->removeReference();
            };
            fill();
            for (CountedItem* item : kept.items)
                EXPECT_EQ(item->getRefCount(), 1 + held);
            // Must release keys and values as well as associations, and must leave the mode as it
            // was, because the second fill depends on it.
            dictionary.removeAll();
            EXPECT_EQ(dictionary.getOwnership(), mode);
            EXPECT_TRUE(dictionary.isEmpty());
            for (CountedItem* item : kept.items)
                EXPECT_EQ(item->getRefCount(), 1);
            // Filled again so that the destructor has entries to release when the scope ends.
            fill();
        }
        for (CountedItem* item : kept.items)
            EXPECT_EQ(item->getRefCount(), 1);
    }
}

TEST_F(BTreeDictionaryTest, ReplaceValue)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        Items items{1, 2, 3};
        {
            CmBTreeDictionary dictionary;
            dictionary.setOwnership(mode);
            dictionary.add(items[0], items[1]);
            // The old value's reference is given back and the new value's taken as the mode says.
            // In shared mode items[1] therefore falls from 2 to 1 while items[2] rises to 2.
            EXPECT_TRUE(dictionary.replaceValue(items[0], items[2]));
            EXPECT_EQ(dictionary.lookup(items[0]), items[2]);
            EXPECT_EQ(items[1]->getRefCount(), 1);
            EXPECT_EQ(items[2]->getRefCount(), mode == CmContainer::kShared ? 2 : 1);
            CountedItem absent(9);
            // replaceValue does not add: with an absent key it refuses and leaves the value to the
            // caller.
            EXPECT_FALSE(dictionary.replaceValue(&absent, items[1]));
        }
        EXPECT_EQ(items[2]->getRefCount(), 1);
    }
    CmBTreeDictionary owned;
    owned.setOwnership(CmContainer::kOwned);
    owned.add(new CountedItem(1), new CountedItem(2));
    CountedItem one(1);
    EXPECT_TRUE(owned.replaceValue(&one, new CountedItem(3)));
    // The three are the stored key, the probe and the new value; the old value 2 was destroyed by
    // the replacement.
    EXPECT_EQ(CountedItem::live(), 3);
    EXPECT_EQ(valueOf(owned.lookup(&one)), 3);
}

TEST_F(BTreeDictionaryTest, CopiesInEveryMode)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        // Reset in each round, so that the count below belongs to this mode's clone alone.
        CountedItem::copies() = 0;
        Items items{1, 2, 3, 4};
        for (CountedItem* item : items.items)
            item->addReference(); // for an owning source to give back
        {
            CmBTreeDictionary source;
            source.setOwnership(mode);
            source.add(items[0], items[1]);
            source.add(items[2], items[3]);
            CmObject* copy = source.clone();
            ASSERT_NE(copy, nullptr);
            auto* dictionary = static_cast<CmBTreeDictionary*>(copy);
            EXPECT_STREQ(copy->getClassName(), "CmBTreeDictionary");
            EXPECT_EQ(dictionary->getOwnership(), mode);
            EXPECT_EQ(dictionary->count(), 2);
            // The key passed in is the original, yet it also finds the cloned key of an owned
            // copy, because lookup goes by compare.
            EXPECT_EQ(valueOf(dictionary->lookup(items[2])), 4);
            // Only a shared dictionary shares its associations.
            if (mode == CmContainer::kShared) {
                EXPECT_EQ(dictionary->at(0), source.at(0));
            } else {
                EXPECT_NE(dictionary->at(0), source.at(0));
            }
            // Only an owning dictionary clones contents: two keys and two values make 4. In the
            // other modes the copy refers to the same keys and values.
            EXPECT_EQ(CountedItem::copies(), mode == CmContainer::kOwned ? 4 : 0);
            copy->removeReference();
            // Copying from itself must keep both entries and not release them first.
            source.copyFrom(source);
            EXPECT_EQ(source.count(), 2);
        }
        EXPECT_EQ(CountedItem::live(), 4);
        // An owning source has used up the extra reference on each item. In the other modes it is
        // still there, and the loop below gives it back.
        for (CountedItem* item : items.items)
            EXPECT_EQ(item->getRefCount(), mode == CmContainer::kOwned ? 1 : 2);
        if (mode != CmContainer::kOwned)
            for (CountedItem* item : items.items)
                item->removeReference();
    }
}

// Removing through an iterator or by index gives back exactly what removing
// by key gives back: the association, and in modes 1 and 2 the references
// on its key and value.
TEST_F(BTreeDictionaryTest, RemovingThroughTheIteratorOrByIndexReleasesLikeRemove)
{
    enum Way { kByIterator, kByIndex };
    for (Way way : {kByIterator, kByIndex}) {
        for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kOwned, CmContainer::kShared}) {
            // The message shows both loop values with any failure.
            SCOPED_TRACE(testing::Message() << "way " << way << " mode " << mode);
            auto* key = new CountedItem(1);
            auto* value = new CountedItem(2);
            Items others{5, 6};
            CmBTreeDictionary dictionary;
            dictionary.setOwnership(mode);
            ASSERT_TRUE(dictionary.add(key, value));
            ASSERT_TRUE(dictionary.add(others[0], others[1]));
            if (mode == CmContainer::kOwned) {
                // Handed over: the dictionary's references are the only ones.
                others[0]->addReference();
                others[1]->addReference();
            }
            auto* association = static_cast<CmAssociation*>(dictionary.at(0));
            // The extra reference keeps the association alive through the removal, so its count
            // can still be read. It must fall from 2 to 1.
            association->addReference(); // watched
            if (way == kByIterator) {
                // A new iterator stands on the smallest key, 1, which is also index 0, so both
                // ways remove the same pair.
                std::unique_ptr<CmIterator> iterator(dictionary.newIterator());
                EXPECT_TRUE(dictionary.removeCurrent(iterator.get()));
            } else {
                EXPECT_TRUE(dictionary.removeAt(0));
            }
            EXPECT_EQ(dictionary.count(), 1);
            EXPECT_EQ(association->getRefCount(), 1) << "the dictionary's association was given back";
            association->removeReference();
            if (mode == CmContainer::kOwned) {
                // The survivors are the two items in others, which belong to the pair that stays.
                EXPECT_EQ(CountedItem::live(), 2) << "owned key and value are destroyed";
            } else {
                EXPECT_EQ(key->getRefCount(), 1);
                EXPECT_EQ(value->getRefCount(), 1);
                key->removeReference();
                value->removeReference();
            }
            // One entry is left, so index 1 is past the end.
            EXPECT_FALSE(dictionary.removeAt(1));
            EXPECT_FALSE(dictionary.removeCurrent(nullptr));
        }
    }
}

} // namespace
