/*
 * Checks that preset banks survive being closed and opened again, by storing snapshots of a
 * one-parameter node and reading them back through a new bank object with the same id. The id
 * leads a bank to its list in the pool, which lives under a temporary home folder, so a PresetHome
 * must exist before a bank is used. Most checks follow one path: set the node's level, store or
 * replace a preset, release the bank, reopen it and compare the level it gives a fresh node.
 * Further tests cover sub-banks and their depth-first numbering, the two record forms, the depth
 * bound and the search for a preset by content.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UIntValue.h"
#include "host/framework/FAttribPreset.h"
#include "host/framework/PDeviceNode.h"
#include "host/framework/PHostPresets.h"
#include "tests/support/TempHome.h"

namespace hostpresetstest {

// A node with one parameter, "Level" (tag 10), which its snapshot holds.
class LevelNode : public PDeviceNode
{
public:
    LevelNode() : PDeviceNode("Synth", nullptr, nullptr) { level.setTag(10); }
    // The selector decides what key means: an index for kTagAt, a tag for the ByTag queries. Names
    // and values come back as pointers cast to intptr_t, so the value points at the node's own
    // member and is valid only while the node lives.
    intptr_t getParameterInfo(int32_t selector, int32_t key, const char*) override
    {
        switch (selector) {
        case kCountParameters:
            return 1;
        case kTagAt:
            return key == 0 ? 10 : -1;
        case kNameByTag:
            return key == 10 ? intptr_t("Level") : 0;
        case kValueByTag:
            return key == 10 ? intptr_t(&level) : 0;
        case kAutomatableByTag:
            return key == 10;
        default:
            return 0;
        }
    }
    UIntValue level{0, 100};
};

// A per-user folder of its own, where the pool keeps the banks' lists.
struct PresetHome
{
    // The temporary home is a member and so is ready before this body runs. The folders are thus
    // registered inside it and not in the real home.
    PresetHome() { EXPECT_TRUE(registerStandardFolders("PHostPresetsTest")); }
    testsupport::TempHome home;
};

// The caller owns the returned reference and must release it. Two calls with the same id give
// separate objects that read the same stored list.
PHostPresets* makeBank(const char* id)
{
    auto* bank = new PHostPresets;
    bank->setBankID(id);
    return bank;
}

// A preset without a name is passed over, since strcmp must not see null. The result is -1 when
// nothing matches.
int32_t indexNamed(PPresetBank& bank, const char* name)
{
    for (int32_t i = 0; i < bank.countPresets(); ++i)
        if (const char* each = bank.getPresetName(i); each && std::strcmp(each, name) == 0)
            return i;
    return -1;
}

// The level the named preset of a freshly opened bank gives a node.
int32_t levelOfPreset(const char* id, const char* name)
{
    PHostPresets* bank = makeBank(id);
    LevelNode node;
    // Starts from a known level, so a different result must have come from the preset. A missing
    // preset and a failed apply both give -1, which no stored level here equals.
    node.level.setValue(0);
    int32_t index = indexNamed(*bank, name);
    int32_t level = index >= 0 && bank->applyPreset(index, &node) ? node.level.getValue() : -1;
    bank->release();
    return level;
}

int32_t countAfterReopen(const char* id)
{
    PHostPresets* bank = makeBank(id);
    int32_t count = bank->countPresets();
    bank->release();
    return count;
}

TEST(PHostPresetsTest, StoreReplaceAndRemoveRoundTripThroughThePool)
{
    PresetHome home;
    {
        PHostPresets* bank = makeBank("Synth");
        LevelNode node;
        node.level.setValue(10);
        ASSERT_TRUE(bank->storePreset(&node, "Soft"));
        node.level.setValue(80);
        ASSERT_TRUE(bank->storePreset(&node, "Loud"));
        EXPECT_EQ(bank->countPresets(), 2);
        EXPECT_FALSE(bank->storePreset(&node, "Loud")); // the name is taken
        // Releasing the bank before the checks below means that they see what reached the pool,
        // not what this object held in memory.
        bank->release();
    }
    EXPECT_EQ(countAfterReopen("Synth"), 2);
    EXPECT_EQ(levelOfPreset("Synth", "Soft"), 10);
    EXPECT_EQ(levelOfPreset("Synth", "Loud"), 80);

    struct Case
    {
        const char* title; // of the replacement; null keeps the name
        const char* gone;
        const char* kept;
        int32_t level;
    };
    // The cases build on each other. The first keeps the name "Soft" and changes its level from 10
    // to 55; the second renames that same preset to "Gentle" with level 33. Swapping them would
    // leave no "Soft" to replace.
    const Case cases[] = {{nullptr, nullptr, "Soft", 55}, {"Gentle", "Soft", "Gentle", 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        PHostPresets* bank = makeBank("Synth");
        LevelNode node;
        node.level.setValue(c.level);
        // Looks up the name the preset has at this moment: the old one when it is being renamed,
        // otherwise the one it keeps.
        EXPECT_TRUE(bank->replacePreset(indexNamed(*bank, c.gone ? c.gone : c.kept), &node, c.title));
        bank->release();
        // Replacing must not add an entry, so the count stays at 2 in both cases.
        EXPECT_EQ(countAfterReopen("Synth"), 2);
        EXPECT_EQ(levelOfPreset("Synth", c.kept), c.level);
        if (c.gone)
            EXPECT_EQ(levelOfPreset("Synth", c.gone), -1);
    }

    PHostPresets* bank = makeBank("Synth");
    EXPECT_TRUE(bank->removePreset(indexNamed(*bank, "Loud")));
    bank->release();
    EXPECT_EQ(countAfterReopen("Synth"), 1);
    EXPECT_EQ(levelOfPreset("Synth", "Loud"), -1);
}

TEST(PHostPresetsTest, AFailingReplaceKeepsTheOldPresetAndIndicesAreBounded)
{
    PresetHome home;
    PHostPresets* bank = makeBank("Synth");
    LevelNode node;
    node.level.setValue(42);
    ASSERT_TRUE(bank->storePreset(&node, "Keep"));
    ASSERT_TRUE(bank->storePreset(&node, "Other"));
    const int32_t keep = indexNamed(*bank, "Keep");

    // A node whose snapshot stores nothing.
    PDeviceNode empty("Empty", nullptr, nullptr);
    // The old preset must survive when no new snapshot can be made, which the reopened bank
    // confirms at the end with level 42.
    EXPECT_FALSE(bank->replacePreset(keep, &empty, nullptr));
    EXPECT_FALSE(bank->replacePreset(keep, &node, "Other")); // another preset's name
    // The bank holds two presets, so 2 is the first index past the end; -1 and 1000 lie further
    // out on either side.
    for (int32_t index : {-1, 2, 1000}) {
        EXPECT_FALSE(bank->replacePreset(index, &node, "New"));
        EXPECT_FALSE(bank->removePreset(index));
        EXPECT_EQ(bank->getPresetName(index), nullptr);
        EXPECT_EQ(bank->getPresetData(index), nullptr);
        EXPECT_FALSE(bank->applyPreset(index, &node));
    }
    EXPECT_FALSE(bank->storePreset(nullptr, "X"));
    EXPECT_FALSE(bank->applyPreset(keep, nullptr));
    bank->release();
    EXPECT_EQ(countAfterReopen("Synth"), 2);
    EXPECT_EQ(levelOfPreset("Synth", "Keep"), 42);

    // Without an id there is no list, and nothing answers.
    PHostPresets none;
    EXPECT_EQ(none.countPresets(), 0);
    EXPECT_FALSE(none.storePreset(&node, "X"));
    EXPECT_EQ(none.addSubBank("Sub"), nullptr);
}

TEST(PHostPresetsTest, SubBanksComeFromTheSubListsAndNumberDepthFirst)
{
    PresetHome home;
    LevelNode node;
    {
        PHostPresets* bank = makeBank("Drums");
        // Stores level i under the prefix followed by i, so a preset's name tells its level.
        // ASSERT_TRUE leaves just this lambda on failure, and the test itself goes on.
        auto store = [&](PPresetBank* into, int32_t count, const char* prefix) {
            for (int32_t i = 0; i < count; ++i) {
                node.level.setValue(i);
                std::string name = std::string(prefix) + std::to_string(i);
                ASSERT_TRUE(into->storePreset(&node, name.c_str()));
            }
        };
        store(bank, 3, "Top ");
        // The parent bank owns the sub-bank, so the pointer is used without a release and is
        // invalid once the parent goes.
        PPresetBank* first = bank->addSubBank("First");
        ASSERT_NE(first, nullptr);
        store(first, 2, "First ");
        PPresetBank* second = bank->addSubBank("Second");
        ASSERT_NE(second, nullptr);
        store(second, 4, "Second ");
        bank->release();
    }

    // Both record forms bring the bank back with its sub-banks.
    PHostPresets* original = makeBank("Drums");
    original->setName("Drum Kits");
    // Set on the parent alone; the sub-banks of the restored bank are expected to report 3 as
    // well.
    original->setStorageType(3);
    FAttributes attributes;
    ASSERT_TRUE(original->storeAttributes(attributes));
    FMemoryStream bytes;
    {
        FObjectArchive archive(&bytes, true);
        ASSERT_TRUE(original->save(archive));
    }
    // The original is gone before the restoring starts, so the restored banks rely on the record
    // and the pool.
    original->release();
    auto* fromAttributes = new PHostPresets;
    ASSERT_TRUE(fromAttributes->restoreAttributes(attributes));
    auto* fromBytes = new PHostPresets;
    bytes.seek(0, FStream::kSeekSet);
    {
        FObjectArchive archive(&bytes, false);
        ASSERT_TRUE(fromBytes->load(archive));
    }
    for (PHostPresets* bank : {fromAttributes, fromBytes}) {
        EXPECT_STREQ(bank->getBankName(), "Drum Kits");
        EXPECT_EQ(bank->getStorageType(), 3);
        EXPECT_STREQ(bank->getBankID(), "Drums");
        ASSERT_EQ(bank->countSubBanks(), 2);
        auto* second = cmCast<PHostPresets>(bank->getSubBank(1));
        ASSERT_NE(second, nullptr);
        EXPECT_STREQ(second->getBankName(), "Second");
        EXPECT_EQ(second->getStorageType(), 3);
        EXPECT_STREQ(second->getBankID(), "Drums");
        // Three presets in the bank itself, two in "First" and four in "Second" make 9.
        EXPECT_EQ(PPresetBank::countAllPresets(bank), 9);
        // Numbers run through the bank's own presets first and then through its sub-banks in
        // order. Local index 2 in "Second" is therefore 3 + 2 + 2 = 7, and local index 4 is past
        // its four presets.
        EXPECT_EQ(PPresetBank::toGlobalIndex(second, 2), 7);
        EXPECT_EQ(PPresetBank::toGlobalIndex(second, 4), -1);
        int32_t local = -1;
        // The reverse way: number 4 less the bank's own three leaves index 1 in "First". Number 9
        // is one past the last preset and finds no bank.
        EXPECT_EQ(PPresetBank::findPreset(bank, 4, local), bank->getSubBank(0));
        EXPECT_EQ(local, 1);
        EXPECT_EQ(PPresetBank::findPreset(bank, 9, local), nullptr);
        // A sub-bank's preset applies to the node.
        int32_t index = indexNamed(*second, "Second 3");
        ASSERT_GE(index, 0);
        // Moves the level away from 3, so that the value read afterwards must come from the
        // preset.
        node.level.setValue(90);
        EXPECT_TRUE(second->applyPreset(index, &node));
        EXPECT_EQ(node.level.getValue(), 3);
    }
    fromAttributes->release();
    fromBytes->release();

    // A record of a later version is refused.
    FMemoryStream later;
    {
        FObjectArchive archive(&later, true);
        // The record is written by hand, the integers straight to the stream and the strings
        // through the archive, so these calls must stay in this order.
        later.writeInt32(101);
        FString("Later").writeToArchive(archive);
        later.writeInt32(0);
        FString("Drums").writeToArchive(archive);
    }
    later.seek(0, FStream::kSeekSet);
    PHostPresets refused;
    FObjectArchive archive(&later, false);
    EXPECT_FALSE(refused.load(archive));
}

TEST(PHostPresetsTest, SubBanksOfADeepPoolAreBuiltOnlyToTheDepthBound)
{
    PresetHome home;
    LevelNode node;
    {
        PHostPresets* bank = makeBank("Deep");
        PPresetBank* into = bank;
        // Builds a chain eight levels longer than the bound, with one preset per level. Adding
        // sub-banks is not stopped at the bound; the restoring below is what cuts the chain.
        for (int32_t depth = 0; depth < PPresetBank::kMaxDepth + 8 && into; ++depth) {
            ASSERT_TRUE(into->storePreset(&node, "P"));
            into = into->addSubBank("S");
        }
        ASSERT_NE(into, nullptr);
        bank->release();
    }
    PHostPresets* bank = makeBank("Deep");
    FAttributes attributes;
    ASSERT_TRUE(bank->storeAttributes(attributes));
    bank->release();
    PHostPresets restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    int32_t depth = 0;
    // There is one sub-bank per level, so following the first child counts the depth.
    for (FNode* at = &restored; at->countChildren() > 0; at = at->getChild(0))
        ++depth;
    EXPECT_EQ(depth, PPresetBank::kMaxDepth);
    // The top bank adds one preset to those of the kMaxDepth levels below it. The last valid
    // number is therefore kMaxDepth, and kMaxDepth + 1 finds nothing.
    EXPECT_EQ(PPresetBank::countAllPresets(&restored), PPresetBank::kMaxDepth + 1);
    int32_t local = -1;
    EXPECT_NE(PPresetBank::findPreset(&restored, PPresetBank::kMaxDepth, local), nullptr);
    EXPECT_EQ(PPresetBank::findPreset(&restored, PPresetBank::kMaxDepth + 1, local), nullptr);
}

TEST(PHostPresetsTest, PresetDataIsFoundByItsBytesWhateverItsName)
{
    PresetHome home;
    PHostPresets* bank = makeBank("Synth");
    LevelNode node;
    node.level.setValue(20);
    ASSERT_TRUE(bank->storePreset(&node, "Twenty"));
    node.level.setValue(70);
    ASSERT_TRUE(bank->storePreset(&node, "Seventy"));

    CmObject* data = bank->makePresetData(&node);
    ASSERT_NE(cmCast<FAttribPreset>(data), nullptr);
    // The snapshot was taken at level 70 and matches the stored "Seventy", though it is a separate
    // object and was given no name. At 71 the content differs and the search gives -1.
    EXPECT_EQ(bank->indexOfPreset(data), indexNamed(*bank, "Seventy"));
    EXPECT_STREQ(bank->getPresetNameOf(data), "Seventy");
    node.level.setValue(71);
    CmObject* other = bank->makePresetData(&node);
    EXPECT_EQ(bank->indexOfPreset(other), -1);

    CmArray chosen;
    chosen.add(data);
    chosen.add(other);
    // One of the two entries matches a stored preset, and that is enough for true. An empty
    // selection removes nothing and gives false.
    EXPECT_TRUE(bank->removePresets(chosen));
    EXPECT_EQ(bank->countPresets(), 1);
    CmArray none;
    EXPECT_FALSE(bank->removePresets(none));
    // Emptied before the references are dropped, so the array does not list objects that are gone.
    chosen.removeAll();
    data->release();
    other->release();
    bank->release();
}

} // namespace
