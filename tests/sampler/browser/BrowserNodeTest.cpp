/*
 * Checks a browser node on its own: child state, root lookup, ordering, filtering, cloning and the
 * handling of node lists. The nodes are built in memory from paths that these tests never create
 * on disk. PathNode stands in for nodes that have a path, and its constructors and destructor keep
 * liveNodes in step, so the lifetime tests set that counter to 0 first and read it after each
 * release.
 */
#include <gtest/gtest.h>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/IImportItem.h"

namespace {

// The static's initialiser runs once, so repeated calls give the same pointer and the type is
// registered a single time.
FFileType& waveType()
{
    static FFileType* type = [] {
        auto* t = new FFileType("Node Test Wave", nullptr, "ntwav");
        registerFileType(t);
        return t;
    }();
    return *type;
}

int liveNodes = 0;

// A node with a path, as file and folder nodes have, that counts its lives and
// carries an interface.
class PathNode : public BrowserNode, public IProgramItem
{
    CM_DECLARE_CLASS(PathNode, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    PathNode(BrowserNode* parent, const char* name, const char* path, int16_t kind)
        : BrowserNode(parent, name), path(path ? new FNPath(path, kind) : nullptr)
    {
        ++liveNodes;
    }
    // The copy gets an FNPath of its own, because each destructor drops one reference on its path;
    // the interface base is built fresh instead of copied.
    PathNode(const PathNode& other)
        : BrowserNode(other), IProgramItem(), path(other.path ? new FNPath(*other.path) : nullptr)
    {
        ++liveNodes;
    }
    ~PathNode() override
    {
        --liveNodes;
        if (path)
            path->removeReference();
    }
    FPath* getPath() const override { return path; }

private:
    FNPath* path;
};

// A successful answer costs the caller a release: the clone test sees the own count go from 1 to 2
// here.
tresult PathNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return BrowserNode::queryInterface(iid, object);
}

class RootLikeNode : public BrowserNode
{
public:
    RootLikeNode() : BrowserNode(nullptr, "root") {}
    // Ends the climb through the parents; a chain without such a node at its top yields null, as
    // the orphan shows.
    BrowserNode* getRoot() override { return this; }
};

} // namespace

TEST(BrowserNode, ChildStateTable)
{
    struct Row
    {
        int32_t state;
        bool any, several, expandable;
    };
    // State -1 has no sub nodes yet can still be expanded; only -2 rules that out. State 1 has sub
    // nodes but not several.
    const Row rows[] = {
        {2, true, true, true},      {1, true, false, true},    {0, false, false, true},
        {-1, false, false, true},   {-2, false, false, false},
    };
    BrowserNode node(nullptr, "n");
    // A new node counts as having several children until a state is set.
    EXPECT_EQ(node.getChildState(), 2);
    for (const Row& row : rows) {
        node.setChildState(row.state);
        EXPECT_EQ(node.hasSubNodes(false), row.any) << row.state;
        EXPECT_EQ(node.hasSubNodes(true), row.several) << row.state;
        EXPECT_EQ(node.isExpandable(), row.expandable) << row.state;
    }
}

TEST(BrowserNode, RootThroughParents)
{
    RootLikeNode root;
    BrowserNode top(&root, "top");
    BrowserNode child(&top, "child");
    BrowserNode orphan(nullptr, "orphan");
    EXPECT_EQ(child.getRoot(), &root);
    EXPECT_EQ(top.getRoot(), &root);
    EXPECT_EQ(orphan.getRoot(), nullptr);
}

TEST(BrowserNode, CompareTable)
{
    PathNode folder(nullptr, "zeta", "/tmp/zeta", kPathFolder);
    PathNode file(nullptr, "alpha.ntwav", "/tmp/alpha.ntwav", kPathFile);
    BrowserNode upper(nullptr, "Piano");
    BrowserNode lower(nullptr, "piano");
    BrowserNode later(nullptr, "Strings");
    struct Row
    {
        const BrowserNode* a;
        const CmObject* b;
        int32_t expected;
    };
    // Pairs run in both directions to show that swapping the sides flips the sign. "Strings" comes
    // after "piano" although 'S' is the smaller byte, so case is ignored first and the bytes only
    // settle ties.
    const Row rows[] = {
        {&folder, &file, -1},   // the folder first, whatever the names say
        {&file, &folder, 1},
        {&upper, &lower, -1},   // case twins: a stable order, by the exact bytes
        {&lower, &upper, 1},
        {&upper, &upper, 0},
        {&upper, &later, -1},
        {&later, &lower, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.a->compare(row.b), row.expected) << row.a->getName().text();

    // Anything that is not a node is ordered by address.
    FNPath notANode("/tmp/x", kPathFile);
    // Where the two objects lie is known only at run time, so the expected sign is worked out
    // here.
    const int32_t byAddress = &upper < static_cast<const void*>(&notANode) ? -1 : 1;
    EXPECT_EQ(upper.compare(&notANode) < 0, byAddress < 0);
    EXPECT_EQ(upper.compare(nullptr), upper.CmObject::compare(nullptr));
}

TEST(BrowserNode, FilterShowsFoldersAndSwitchedOnFileTypes)
{
    BrowserNodeFilter filter;
    PathNode folder(nullptr, "f", "/tmp/f", kPathFolder);
    PathNode wave(nullptr, "a.ntwav", "/tmp/a.ntwav", kPathFile);
    BrowserNode plain(nullptr, "no path");

    EXPECT_TRUE(folder.accept(&filter));
    EXPECT_TRUE(plain.accept(&filter));
    EXPECT_FALSE(wave.accept(&filter)); // an empty list hides every file

    // The second call switches on a type that is already on and must not add another entry.
    filter.setFileType(&waveType(), true);
    filter.setFileType(&waveType(), true);
    EXPECT_EQ(filter.getFileTypeCount(), 1);
    EXPECT_TRUE(wave.accept(&filter));
    EXPECT_EQ(filter.getChangeCount(), 4);

    // Suspending holds back the change count only: the type is still switched off, and the wave is
    // hidden again.
    filter.setSuspended(true);
    filter.setFileType(&waveType(), false);
    EXPECT_EQ(filter.getChangeCount(), 4); // a suspended filter announces nothing
    EXPECT_FALSE(wave.accept(&filter));
}

TEST(BrowserNode, OwnCountAndCloneStartFresh)
{
    liveNodes = 0;
    auto* node = new PathNode(nullptr, "p", "/tmp/p.ntwav", kPathFile);
    void* face = nullptr;
    ASSERT_EQ(node->queryInterface(kIProgramItemIID, &face), kResultOk);
    EXPECT_EQ(node->getOwnCount(), 2);
    EXPECT_EQ(node->getRefCount(), 1); // interface users leave the object count alone

    // Cloned while the own count is 2, so a copied counter would show up as 2 instead of 1.
    auto* copy = static_cast<PathNode*>(node->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOwnCount(), 1);
    EXPECT_EQ(copy->getRefCount(), 1);
    EXPECT_STREQ(copy->getName().text(), node->getName().text());
    EXPECT_EQ(liveNodes, 2);

    // Pairs with the queryInterface above; the node lives on until its object reference goes too.
    static_cast<IProgramItem*>(face)->release();
    EXPECT_EQ(node->getOwnCount(), 1);
    node->removeReference();
    EXPECT_EQ(liveNodes, 1);
    // The own count reaching 0 deletes the node too.
    EXPECT_EQ(copy->release(), 0u);
    EXPECT_EQ(liveNodes, 0);
}

TEST(BrowserNode, BaseHandsEveryNodeOnToRestAndAppendsByOwnership)
{
    BrowserNode node(nullptr, "n");
    CmLinkedList nodes, deleted, rest;
    BrowserNode a(nullptr, "a"), b(nullptr, "b");
    nodes.add(&a);
    nodes.add(&b);
    node.deleteFromDisk(nodes, deleted, rest);
    EXPECT_EQ(deleted.count(), 0);
    ASSERT_EQ(rest.count(), 2);
    EXPECT_EQ(rest.at(0), &a);

    liveNodes = 0;
    {
        CmLinkedList owned;
        owned.setOwnership(CmContainer::kOwned);
        CmLinkedList shared;
        shared.setOwnership(CmContainer::kShared);
        // With either ownership the list ends up holding the sole reference, so leaving the scope
        // takes liveNodes from 2 to 0. A leftover creator's reference would keep a node alive.
        BrowserNode::appendNew(owned, new PathNode(nullptr, "o", nullptr, kPathFile));
        BrowserNode::appendNew(shared, new PathNode(nullptr, "s", nullptr, kPathFile));
        EXPECT_EQ(owned.at(0)->getRefCount(), 1);
        EXPECT_EQ(shared.at(0)->getRefCount(), 1);
        EXPECT_EQ(liveNodes, 2);
    }
    EXPECT_EQ(liveNodes, 0);
}
