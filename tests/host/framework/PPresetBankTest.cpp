/*
 * Checks how a tree of preset banks maps one global index to a bank and a local index and back,
 * how deep that walk goes, and that banks and preset data announce their destruction. The banks
 * are stubs with a fixed count, linked into their parents as they are made, so the order of
 * construction decides the numbering. Releasing the top bank takes the whole tree with it.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "host/framework/FAttribPreset.h"
#include "host/framework/PPresetBank.h"

namespace {

// A bank with a fixed number of presets, made under its parent bank (which
// takes over the reference).
class CountBank : public PPresetBank
{
public:
    CountBank(const char* name, FNode* parent, int32_t count) : PPresetBank(name, parent), count(count)
    {
        if (parent)
            parent->addChild(this);
    }
    int32_t getBankKind() override { return 1; }
    int32_t countPresets() override { return count; }
    const char* getPresetName(int32_t) override { return nullptr; }
    int32_t getCurrentIndex(FNode*) override { return 0; }

private:
    int32_t count;
};

// 3 presets of its own, then sub-banks of 2 and 4 (and a plain node, which
// does not count).
struct Tree
{
    // The members are initialized in the order of their declaration. top has to come first because
    // the others are added to it, and the order of the rest is their order among its children.
    CountBank* top = new CountBank("Top", nullptr, 3);
    CountBank* first = new CountBank("First", top, 2);
    FNode* plain = addPlain(top);
    CountBank* second = new CountBank("Second", top, 4);
    static FNode* addPlain(FNode* parent)
    {
        auto* node = new FNode("Plain", parent);
        parent->addChild(node);
        return node;
    }
    ~Tree() { top->release(); }
};

TEST(PPresetBankTest, GlobalIndicesRunDepthFirstOverTheBankBanks)
{
    Tree tree;
    EXPECT_EQ(PPresetBank::countAllPresets(tree.top), 9);
    // The nine global indices fall into three runs: 0 to 2 in top, 3 and 4 in first, 5 to 8 in
    // second. Index 9 is one past the end and, like -1, has no bank.
    struct Case
    {
        int32_t global;
        PPresetBank* bank;
        int32_t local;
    } cases[] = {{0, tree.top, 0},    {2, tree.top, 2},    {3, tree.first, 0}, {4, tree.first, 1},
                 {5, tree.second, 0}, {8, tree.second, 3}, {9, nullptr, 0},    {-1, nullptr, 0}};
    for (const Case& c : cases) {
        // No case expects -5, so a lookup that finds the bank but forgets to write the local index
        // fails the check.
        int32_t local = -5;
        EXPECT_EQ(PPresetBank::findPreset(tree.top, c.global, local), c.bank) << c.global;
        if (c.bank)
            EXPECT_EQ(local, c.local) << c.global;
    }
    EXPECT_EQ(PPresetBank::getIndexOffset(tree.top), 0);
    // Three presets of top and two of first come before second, so its offset is 5 and its local
    // index 2 becomes 7. Local index 4 is one past its last preset and gives -1, not 9.
    EXPECT_EQ(PPresetBank::getIndexOffset(tree.second), 5);
    EXPECT_EQ(PPresetBank::toGlobalIndex(tree.second, 2), 7);
    EXPECT_EQ(PPresetBank::toGlobalIndex(tree.second, 4), -1);
    EXPECT_EQ(PPresetBank::toGlobalIndex(tree.second, -1), -1);
}

TEST(PPresetBankTest, ADeepChainIsWalkedOnlyToTheDepthBound)
{
    auto* top = new CountBank("Top", nullptr, 0);
    PPresetBank* bank = top;
    // Each new bank goes under the one before and holds one preset, while the top holds none. The
    // total therefore equals the number of levels walked below the top.
    for (int32_t i = 0; i < 1000; ++i) {
        bank = new CountBank("Sub", bank, 1);
    }
    int32_t local = 0;
    EXPECT_EQ(PPresetBank::countAllPresets(top), PPresetBank::kMaxDepth);
    EXPECT_NE(PPresetBank::findPreset(top, PPresetBank::kMaxDepth - 1, local), nullptr);
    // Global index 999 belongs to the lowest bank, far below the bound, so the search gives up
    // with null. The way up from that bank is bounded too.
    EXPECT_EQ(PPresetBank::findPreset(top, 999, local), nullptr);
    EXPECT_LE(PPresetBank::getIndexOffset(bank), PPresetBank::kMaxDepth);
    top->release();
}

// Records the destruction notices it receives.
class Watcher : public CmObject
{
public:
    void update(CmObject* sender, int32_t code) override
    {
        // The sender is being destroyed, so its address is kept for comparison only and must not
        // be followed later.
        if (code == kDestroyed)
            destroyed.push_back(sender);
    }
    std::vector<CmObject*> destroyed;
};

TEST(PPresetBankTest, BankAndPresetDataTellTheirDependentsOfTheirDestruction)
{
    Watcher watcher;
    auto* bank = new CountBank("Top", nullptr, 1);
    auto* data = cmCast<FAttribPreset>(CmClassRegistry::getInstance()->createObject("FAttribPreset"));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->isTypeOf("FAttributes"));
    bank->addDependent(&watcher);
    data->addDependent(&watcher);
    // The addresses are noted while both objects still exist. Comparing whole vectors checks that
    // each sent exactly one notice, in the order of the releases below.
    CmObject* expected[] = {bank, data};
    bank->release();
    data->release();
    EXPECT_EQ(watcher.destroyed, std::vector<CmObject*>(std::begin(expected), std::end(expected)));
}

} // namespace
