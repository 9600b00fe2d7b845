/*
 * Checks which requests a selection announces to its owner, and when. Announcements are normally
 * deferred, so the tests flush them and then read the owner's running count. The plain list and
 * the tree selection differ: emptying an already empty list is announced, while the tree selection
 * stays quiet. Turning notification off suspends the announcements and the duplicate test until it
 * is turned on again.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/core/FDependencies.h"
#include "tests/framework/app/TreeTestSupport.h"

using namespace treetest;

namespace gselectiontest {

// Counts the changes its selection passes on.
class Owner : public CmObject
{
public:
    void update(CmObject*, int32_t code) override
    {
        // Other codes are ignored, so the count reflects selection changes alone.
        if (code == kChanged)
            ++changes;
    }
    int changes = 0;
};

// Returns the total since the owner was created, not the number added by this flush; expected
// values therefore grow from check to check.
int32_t flushed(Owner& owner)
{
    FDependencies::getInstance()->flushDeferred();
    return owner.changes;
}

TEST(GSelection, ListAnnouncesEveryRequest)
{
    Owner owner;
    GSelectionList selection(&owner);
    TreeItem x("x");
    EXPECT_TRUE(selection.add(&x));
    EXPECT_FALSE(selection.add(&x));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(flushed(owner), 1) << "a refused duplicate is not announced";
    EXPECT_FALSE(selection.removeAt(0));
    selection.removeAll();
    EXPECT_EQ(flushed(owner), 2);
    selection.removeAll();
    EXPECT_EQ(flushed(owner), 3) << "an empty list still announces";
    EXPECT_FALSE(selection.remove(&x));
    // Removing an absent item returns false but is still announced, taking the total from 3 to 4.
    EXPECT_EQ(flushed(owner), 4);
}

TEST(GSelection, TreeSelectionIteratesTheObjects)
{
    Owner owner;
    GTree tree("root", nullptr, 0);
    TreeItem item("item");
    GTreeEntry* titled = tree.addEntry(tree.getRoot(), "titled");
    GTreeEntry* shows = tree.addObjectEntry(tree.getRoot(), &item);
    GTreeSelection selection(&owner);
    EXPECT_FALSE(selection.add(nullptr));
    EXPECT_FALSE(selection.add(&item)) << "only entries";
    EXPECT_TRUE(selection.add(titled));
    EXPECT_TRUE(selection.add(shows));
    EXPECT_FALSE(selection.add(shows));
    EXPECT_TRUE(selection.contains(shows));
    // A tree selection stores entries, yet finds one by the object it shows as well. Adding that
    // object directly was refused above.
    EXPECT_TRUE(selection.contains(&item));
    CmIterator* it = selection.newIterator();
    EXPECT_EQ(it->next(), titled);
    // The plain iterator yields the shown object where an entry has one, and the entry itself
    // otherwise, as for titled.
    EXPECT_EQ(it->next(), &item);
    EXPECT_TRUE(it->done());
    delete it;
    CmIterator* elements = selection.newElementIterator();
    elements->next();
    // After one next() the iterator has passed titled and stands on shows, so shows is what gets
    // removed. The next line but one confirms that a single element is left.
    EXPECT_TRUE(selection.removeCurrent(elements));
    delete elements;
    EXPECT_EQ(selection.count(), 1);
    EXPECT_FALSE(selection.contains(&item));
    EXPECT_EQ(flushed(owner), 3) << "two additions and a removal; refusals stay quiet";

    selection.removeAll();
    int32_t before = flushed(owner);
    selection.removeAll();
    EXPECT_EQ(flushed(owner), before) << "an empty tree selection stays quiet";
}

TEST(GSelection, QuietBulkChangesAnnounceOnce)
{
    Owner owner;
    GTree tree("root", nullptr, 0);
    GTreeEntry* entry = tree.addEntry(tree.getRoot(), "e");
    GTreeSelection selection(&owner);
    selection.setNotifying(false);
    EXPECT_TRUE(selection.add(entry));
    EXPECT_TRUE(selection.add(entry)) << "no duplicate test while quiet";
    EXPECT_EQ(flushed(owner), 0);
    selection.setNotifying(true);
    // Read without a flush, because switching notification on announces directly. The flush that
    // follows adds nothing, so two quiet additions cost one announcement.
    EXPECT_EQ(owner.changes, 1) << "at once";
    EXPECT_EQ(flushed(owner), 1);
    auto* copy = static_cast<GTreeSelection*>(selection.clone());
    // The entry added twice is copied twice, and the copy reports to the same owner.
    EXPECT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->getOwner(), &owner);
    copy->removeReference();
}

} // namespace gselectiontest
