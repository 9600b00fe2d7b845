// Named trees: unique sibling names, paths, storing and restoring, node ids.

#include <gtest/gtest.h>

#include <cstring>

#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "host/framework/FNode.h"
#include "host/framework/FNodeID.h"

namespace {

FNode* child(FNode& parent, const char* name)
{
    auto* node = new FNode(name, nullptr);
    EXPECT_TRUE(parent.addChild(node));
    return node;
}

std::string nameOf(const FNode* node)
{
    return node ? node->getName().text() : "<null>";
}

} // namespace

TEST(FNode, SiblingNamesStayUnique)
{
    FNode top;
    child(top, "Input");
    FNode* second = child(top, "Input");
    FNode* third = child(top, "Input");
    EXPECT_EQ(nameOf(second), "Input 2");
    EXPECT_EQ(nameOf(third), "Input 3");
    // Already "Input 2" while "Input" exists: unchanged.
    second->setName("Input");
    EXPECT_EQ(nameOf(second), "Input 2");
    ASSERT_TRUE(top.removeChild(second));
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
    EXPECT_EQ(nameOf(child(top, "Input")), "Input 2");
    // Adding a child twice changes nothing.
    FNode* again = top.getChild(0);
    EXPECT_TRUE(top.addChild(again));
    EXPECT_EQ(top.countChildren(), 3);
    EXPECT_EQ(top.getChildIndex(again), 0);
}

TEST(FNode, EmptyNames)
{
    FNode alone("Old", nullptr);
    alone.setName("");
    EXPECT_EQ(nameOf(&alone), "Old");
    alone.setName(nullptr);
    EXPECT_EQ(nameOf(&alone), "");
    FNode top;
    FNode* a = child(top, "A");
    FNode* b = child(top, "B");
    a->setName("");
    EXPECT_EQ(nameOf(a), "");
    b->setName("");
    EXPECT_EQ(nameOf(b), " 2");
}

TEST(FNode, PathsAndLookup)
{
    FNode top("Top", nullptr);
    FNode* a = child(top, "A");
    FNode* b = child(*a, "B");
    FNode* c = child(*b, "C");
    FString path;
    top.getPath(path, nullptr);
    EXPECT_STREQ(path.text(), "");
    c->getPath(path, nullptr);
    EXPECT_STREQ(path.text(), "A\\B\\C");
    c->getPath(path, a);
    EXPECT_STREQ(path.text(), "B\\C");
    EXPECT_EQ(top.lookupPath("A\\B", false), b);
    EXPECT_EQ(top.lookupPath("A\\", false), nullptr);
    EXPECT_EQ(top.lookupPath("", true), &top);
    EXPECT_EQ(top.lookupPath("", false), nullptr);
    EXPECT_TRUE(a->isAncestorOf(c));
    EXPECT_FALSE(c->isAncestorOf(a));
    EXPECT_EQ(b->getIndex(), 0);
    EXPECT_EQ(top.getIndex(), -1);
    EXPECT_EQ(top.countLeaves(), 1);
}

TEST(FNode, FindChildThroughTheTranslation)
{
    FNode top;
    FNode* key = child(top, "Volume");
    FNode::findOriginalText = [](const char* text) -> const char* {
        return std::strcmp(text, "Lautstärke") == 0 ? "Volume" : nullptr;
    };
    EXPECT_EQ(top.findChild("Lautstärke"), key);
    EXPECT_EQ(top.findChildUntranslated("Lautstärke"), nullptr);
    FNode::findOriginalText = nullptr;
    EXPECT_EQ(top.findChild("Lautstärke"), nullptr);
}

TEST(FNode, CollectNodesOrder)
{
    FNode a("A", nullptr);
    FNode* b = child(a, "B");
    child(*b, "C");
    child(a, "D");
    CmArray nodes;
    a.collectNodes(nodes, true, true);
    std::string order;
    for (int32_t i = 0; i < nodes.count(); ++i)
        order += static_cast<FNode*>(nodes.at(i))->getName().text();
    EXPECT_EQ(order, "ACBD");
}

TEST(FNode, StoreAndRestoreTheSubtree)
{
    FNode top("Top", nullptr);
    FNode* a = child(top, "A");
    child(*a, "Deep");
    child(top, "B");
    auto* attributes = new FAttributes;
    ASSERT_TRUE(top.storeAttributes(*attributes));
    FNode copy;
    ASSERT_TRUE(copy.restoreAttributes(*attributes));
    EXPECT_EQ(nameOf(&copy), "Top");
    ASSERT_EQ(copy.countChildren(), 2);
    EXPECT_EQ(nameOf(copy.getChild(0)), "A");
    EXPECT_EQ(nameOf(copy.getChild(1)), "B");
    EXPECT_EQ(copy.getChild(0)->getParent(), &copy);
    // Stored objects are the same nodes: their children come along.
    EXPECT_EQ(nameOf(copy.lookupPath("A\\Deep", false)), "Deep");
    attributes->release();
}

TEST(FNode, MakeChildNamesUnique)
{
    FNode top;
    FNode* one = child(top, "x");
    FNode* two = child(top, "y");
    // Restored names are taken as they stand, so a damaged list can repeat one.
    auto* attributes = new FAttributes;
    attributes->setString("IDString", "Input 2");
    one->restoreAttributes(*attributes);
    two->restoreAttributes(*attributes);
    attributes->release();
    EXPECT_FALSE(top.makeChildNamesUnique());
    EXPECT_EQ(nameOf(one), "Input 2");
    EXPECT_EQ(nameOf(two), "Input");
    EXPECT_TRUE(top.makeChildNamesUnique());
}

TEST(FNodeID, PathsInBothByteOrders)
{
    auto build = [](bool bigEndian) {
        std::vector<uint8_t> bytes;
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
        };
        for (const char* name : {"Top", "A", "B"}) {
            put32(FNodeID::kMarker);
            put32(uint32_t(std::strlen(name) + 1));
            bytes.insert(bytes.end(), name, name + std::strlen(name) + 1);
        }
        return bytes;
    };
    for (bool bigEndian : {true, false}) {
        const std::vector<uint8_t> bytes = build(bigEndian);
        FNodeID id;
        id.write(bytes.data(), int64_t(bytes.size()));
        FString path;
        ASSERT_TRUE(id.getPath(path, false)) << bigEndian;
        EXPECT_STREQ(path.text(), "A\\B");
        FString full;
        ASSERT_TRUE(id.getPath(full, true));
        EXPECT_STREQ(full.text(), bigEndian ? "Top\\A\\B" : "Top\\A\\B");
        FNodeID copy(id);
        EXPECT_TRUE(copy.equals(id));
    }
    FNodeID junk;
    junk.write("JUNKJUNK", 8);
    FString path;
    EXPECT_FALSE(junk.getPath(path, true));
    EXPECT_TRUE(FNodeID().equals(FNodeID()));
}
