#include <gtest/gtest.h>

#include "framework/app/GTree.h"
#include "framework/persistence/FFileArchive.h"
#include "framework/persistence/FResourceArchive.h"

namespace archivetreetest {

// An archive whose root node the test sets.
class RootedArchive : public FFileArchive
{
public:
    void giveRoot(FFileArchiveNode* node) { setRoot(node); }
};

// The archive's tree shows its root node, is made once, and goes with close.
TEST(ArchiveTree, MadeOnRequestAndReleasedByClose)
{
    auto* archive = new RootedArchive();
    EXPECT_EQ(archive->getTree(), nullptr) << "no root, no tree";
    auto* node = new FResourceEntry(true, "");
    archive->giveRoot(node);
    GTree* tree = cmCast<GTree>(archive->getTree());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(archive->getTree(), tree);
    EXPECT_EQ(tree->getRoot()->getDataObject(), node);
    EXPECT_EQ(tree->getFlags(), kTreeSorted);
    tree->addReference();
    EXPECT_TRUE(archive->close());
    EXPECT_EQ(tree->getRefCount(), 1) << "close released the archive's reference";
    tree->removeReference();
    EXPECT_EQ(archive->getTree(), nullptr);
    archive->removeReference();
}

} // namespace archivetreetest
