#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FPreset.h"
#include "framework/core/FPresetPointer.h"

namespace fpresettest {

// A stored setting: one number.
class PtValue : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PtValue, CmObject)

public:
    explicit PtValue(int32_t value = 0) : value(value) {}
    PtValue(const PtValue& other) : CmObject(), value(other.value) {}
    bool isEqual(const CmObject* other) const override
    {
        auto* v = cmCast<PtValue>(other);
        return v && v->value == value;
    }
    bool save(FArchive& archive) override { return archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override { return archive.stream->readInt32(&value); }
    int32_t value;
};
CM_REGISTER_CLASS(PtValue);

// Records the updates it hears.
class PtOwner : public CmObject
{
public:
    void update(CmObject* sender, int32_t code) override { heard.push_back({sender, code}); }
    std::vector<std::pair<CmObject*, int32_t>> heard;
};

std::vector<std::string> names(FPresetList& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getPresetCount(); ++i)
        out.push_back(list.getPresetName(i));
    return out;
}

FPreset* preset(const char* name, int32_t value = 0)
{
    return new FPreset(name, new PtValue(value), FPreset::kModifiable);
}

TEST(FPresetList, AddInsertsAtTheIndexAndAppendsForMinusOne)
{
    FPresetList list("L");
    EXPECT_EQ(list.addPreset(new PtValue(1), "a", true, -1), 0);
    EXPECT_EQ(list.addPreset(new PtValue(2), "b", true, -1), 1);
    EXPECT_EQ(list.addPreset(new PtValue(3), "c", true, -1), 2);
    EXPECT_EQ(list.addPreset(new PtValue(4), "first", false, 0), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"first", "a", "b", "c"}));
    EXPECT_FALSE(list.canModifyPreset(0));
    EXPECT_TRUE(list.canModifyPreset(1));
    EXPECT_EQ(list.getPresetName(4), nullptr);
    EXPECT_EQ(list.getPresetObject(-1), nullptr);
}

TEST(FPresetList, FixedPresetsKeepTheirNameAndStay)
{
    FPresetList list("L");
    list.addPreset(new PtValue(1), "fixed", false, -1);
    list.addPreset(new PtValue(2), "mine", true, -1);
    EXPECT_FALSE(list.renamePreset(0, "other"));
    EXPECT_STREQ(list.getPresetName(0), "fixed");
    EXPECT_FALSE(list.removePreset(0));
    EXPECT_TRUE(list.renamePreset(1, "yours"));
    EXPECT_STREQ(list.getPresetName(1), "yours");
    EXPECT_TRUE(list.isPresetRenamed(1));
    list.clearPresetRenamed(1);
    EXPECT_FALSE(list.isPresetRenamed(1));
    EXPECT_TRUE(list.removePreset(1));
    EXPECT_EQ(list.getPresetCount(), 1);
}

TEST(FPresetList, RemoveFixedPresetsTakesEveryOneInARow)
{
    FPresetList list("L");
    list.addPreset(new PtValue(1), "f1", false, -1);
    list.addPreset(new PtValue(2), "f2", false, -1);
    list.addPreset(new PtValue(3), "f3", false, -1);
    list.addPreset(new PtValue(4), "user", true, -1);
    EXPECT_TRUE(list.removeFixedPresets());
    EXPECT_EQ(names(list), (std::vector<std::string>{"user"}));
    EXPECT_FALSE(list.removeFixedPresets());
}

TEST(FPresetList, StoreAnswersWhetherThereIsAnythingToKeep)
{
    FPresetList fixedOnly("Fixed");
    fixedOnly.addPreset(new PtValue(1), "f", false, -1);
    FAttributes first;
    EXPECT_FALSE(fixedOnly.storeAttributes(first));

    FPresetList holdsEmpty("Parent");
    holdsEmpty.addSubList("Empty");
    FAttributes second;
    EXPECT_TRUE(holdsEmpty.storeAttributes(second));

    FPresetList none;
    FAttributes set;
    EXPECT_FALSE(none.restoreAttributes(set));
}

TEST(FPresetList, MergeMovesPresetsAndMergesSubListsByName)
{
    FPresetList mine("L");
    mine.addPreset(new PtValue(1), "a", true, -1);
    mine.addSubList("Drums")->addPreset(new PtValue(2), "kick", true, -1);

    FPresetList other("L");
    other.addPreset(new PtValue(3), "b", true, -1);
    FPreset* moved = other.getPreset(0);
    other.addSubList("Drums")->addPreset(new PtValue(4), "snare", true, -1);
    other.addSubList("Bass")->addPreset(new PtValue(5), "sub", true, -1);

    mine.mergeFrom(other);
    EXPECT_EQ(names(mine), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(mine.getPreset(1), moved);
    ASSERT_EQ(mine.getSubListCount(), 2);
    EXPECT_EQ(names(*mine.findSubList("Drums")), (std::vector<std::string>{"kick", "snare"}));
    EXPECT_EQ(names(*mine.findSubList("Bass")), (std::vector<std::string>{"sub"}));
    EXPECT_EQ(other.getPresetCount(), 0);
    EXPECT_EQ(other.getSubListCount(), 0);
}

TEST(FPresetList, CopySharesObjectsAndCopiesSubLists)
{
    FPresetList list("L");
    auto* value = new PtValue(7);
    list.addPreset(value, "a", true, -1);
    list.addSubList("S")->addPreset(new PtValue(8), "s", true, -1);
    releaseObjectPointer copy(list.clone());
    auto* copied = static_cast<FPresetList*>(copy.get());
    EXPECT_EQ(copied->getPresetObject(0), value);
    EXPECT_EQ(value->getRefCount(), 2);
    EXPECT_NE(copied->getSubList(0), list.getSubList(0));
    EXPECT_STREQ(copied->getSubList(0)->getPresetName(0), "s");
}

FMemoryStream* saved(CmObject& object)
{
    auto* stream = new FMemoryStream;
    {
        FObjectArchive archive(stream, true);
        EXPECT_TRUE(archive.writeObject(&object));
    }
    stream->rewind();
    return stream;
}

TEST(FPresetList, BinaryFormKeepsTheModifiablePresets)
{
    FPresetList list("Synths");
    list.addPreset(new PtValue(1), "fixed", false, -1);
    list.addPreset(new PtValue(2), "lead", true, -1);
    list.addSubList("gone");
    releaseObjectPointer stream(saved(list));
    FObjectArchive archive(static_cast<FStream*>(stream.get()), false);
    releaseObjectPointer read(archive.readObject("FPresetList"));
    auto* back = static_cast<FPresetList*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getName().text(), std::string("Synths"));
    EXPECT_EQ(names(*back), (std::vector<std::string>{"lead"}));
    EXPECT_EQ(static_cast<PtValue*>(back->getPresetObject(0))->value, 2);
    EXPECT_EQ(back->getSubListCount(), 0);
}

TEST(FPresetList, OlderClassNamesMakeTheNewClasses)
{
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    releaseObjectPointer preset(registry->createObject("PPreset"));
    releaseObjectPointer list(registry->createObject("PPresetList"));
    ASSERT_TRUE(preset.get() && list.get());
    EXPECT_TRUE(preset.get()->isA("FPreset"));
    EXPECT_TRUE(list.get()->isA("FPresetList"));
}

// A count far beyond the bytes ends with the data instead of being trusted.
TEST(FPresetList, CountsBeyondTheBytesAreRefused)
{
    FPresetList list("L");
    FMultiPreset multi;
    for (int32_t i = 0; i < 3; ++i) {
        list.addPreset(new PtValue(i), "a", true, -1);
        multi.addEntry(new PtValue(i));
    }
    releaseObjectPointer frozen(multi.clone());
    const std::pair<CmObject*, const char*> cases[] = {{&list, "FPresetList"}, {frozen.get(), "FMultiPreset"}};
    // Both write a 16-bit 1 (the ownership mode, the copy flag) before the count 3.
    const std::string stored("\x01\x00\x03\x00\x00\x00", 6);
    for (const auto& [object, className] : cases) {
        releaseObjectPointer stream(saved(*object));
        auto* memory = static_cast<FMemoryStream*>(stream.get());
        std::string bytes(reinterpret_cast<const char*>(memory->getData()), size_t(memory->getSize()));
        const size_t at = bytes.find(stored);
        ASSERT_NE(at, std::string::npos) << className;
        bytes.replace(at + 2, 4, std::string("\xff\xff\xff\x7f", 4));
        FMemoryStream damaged(bytes.data(), int32_t(bytes.size()));
        FObjectArchive archive(&damaged, false);
        releaseObjectPointer read(archive.readObject(className));
        EXPECT_EQ(read.get(), nullptr) << className;
        EXPECT_NE(archive.getStatus(), FArchive::kOk) << className;
    }
}

class PresetPointers : public ::testing::Test
{
protected:
    void TearDown() override { FDependencies::getInstance()->flushDeferred(); }
    PtOwner first, second, third;
};

TEST_F(PresetPointers, ChangesReachEveryOwnerOnceAndTheDependencyLeavesWithTheLastPointer)
{
    releaseObjectPointer target(preset("p"));
    auto* a = new FPresetPointer(target.get(), &first);
    auto* b = new FPresetPointer(target.get(), &second);
    FPresetPointer ownerless(target.get(), nullptr);
    target.get()->changed(kChanged);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 1u);
    a->removeReference();
    target.get()->changed(kChanged);
    EXPECT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 2u);
    b->removeReference();
    ownerless.setPreset(nullptr);
    EXPECT_FALSE(FDependencies::getInstance()->notifyDependents(target.get(), kChanged));
    EXPECT_EQ(target.get()->getRefCount(), 1);
}

TEST_F(PresetPointers, ReplaceTellsEveryOwnerButTheExceptedOne)
{
    releaseObjectPointer old(preset("old"));
    releaseObjectPointer next(preset("new"));
    FPresetPointer a(old.get(), &first), b(old.get(), &second), c(old.get(), &third);
    a.replacePreset(next.get(), &second);
    EXPECT_EQ(a.getPreset(), next.get());
    EXPECT_EQ(b.getPreset(), next.get());
    EXPECT_EQ(c.getPreset(), next.get());
    ASSERT_EQ(first.heard.size(), 1u);
    EXPECT_EQ(first.heard[0], std::make_pair(next.get(), 1));
    EXPECT_TRUE(second.heard.empty());
    EXPECT_EQ(third.heard.size(), 1u);
    EXPECT_EQ(old.get()->getRefCount(), 1);
    EXPECT_EQ(next.get()->getRefCount(), 4);
    // The registry now follows the new preset, once.
    next.get()->changed(kChanged);
    EXPECT_EQ(first.heard.size(), 2u);
    EXPECT_FALSE(FDependencies::getInstance()->notifyDependents(old.get(), kChanged));
}

TEST_F(PresetPointers, ReplacingWithNothingEmptiesThePointers)
{
    releaseObjectPointer old(preset("old"));
    {
        FPresetPointer a(old.get(), &first);
        FPresetPointerList::getGlobal().replacePreset(old.get(), nullptr, nullptr);
        EXPECT_EQ(a.getPreset(), nullptr);
        EXPECT_FALSE(FPresetPointerList::getGlobal().isRegistered(&a));
    }
    EXPECT_EQ(old.get()->getRefCount(), 1);
}

TEST_F(PresetPointers, MultiPresetCollectsChangedEntriesUntilItsChangeIsDelivered)
{
    FMultiPreset multi;
    FPreset* p = preset("p");
    FPreset* q = preset("q");
    p->addReference();
    q->addReference();
    multi.addEntry(p);
    multi.addEntry(q);
    multi.addDependent(&first);
    p->changed(kChanged);
    p->changed(kChanged);
    CmLinkedList changed;
    EXPECT_TRUE(multi.getChangedObjects(changed));
    EXPECT_EQ(changed.count(), 1);
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(first.heard.size(), 1u);
    CmLinkedList after;
    EXPECT_FALSE(multi.getChangedObjects(after));
    multi.removeDependent(&first);
    p->removeReference();
    q->removeReference();
}

TEST_F(PresetPointers, ReplaceAllNeedsTheSameEntryCount)
{
    FMultiPreset mine, two, three;
    mine.addEntry(preset("a", 1));
    mine.addEntry(preset("b", 2));
    two.addEntry(preset("c", 3));
    two.addEntry(preset("d", 4));
    three.addEntry(preset("e", 5));
    CmObject* before = mine.getEntryPreset(0);
    mine.replaceAll(&three, nullptr);
    EXPECT_EQ(mine.getEntryPreset(0), before);
    mine.replaceAll(&two, nullptr);
    EXPECT_EQ(mine.getEntryPreset(0), two.getEntryPreset(0));
    EXPECT_EQ(mine.getEntryPreset(1), two.getEntryPreset(1));
    EXPECT_TRUE(mine.isEqual(&two));
    EXPECT_FALSE(mine.isEqual(&three));
}

TEST_F(PresetPointers, ACopiedMultiPresetFreezesItsPartsThroughSaveAndLoad)
{
    // The parts compare by their own equality.
    FMultiPreset multi;
    multi.addEntry(new PtValue(1));
    multi.addEntry(new PtValue(2));
    releaseObjectPointer copy(multi.clone());
    auto* frozen = static_cast<FMultiPreset*>(copy.get());
    EXPECT_TRUE(frozen->isCopy());
    EXPECT_NE(frozen->getEntryPreset(0), multi.getEntryPreset(0));
    EXPECT_TRUE(frozen->isEqual(&multi));

    releaseObjectPointer stream(saved(*frozen));
    FObjectArchive archive(static_cast<FStream*>(stream.get()), false);
    releaseObjectPointer read(archive.readObject("FMultiPreset"));
    auto* back = static_cast<FMultiPreset*>(read.get());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isCopy());
    EXPECT_EQ(back->getEntryCount(), 2);
    EXPECT_TRUE(back->isEqual(&multi));

    FAttributes attributes;
    ASSERT_TRUE(frozen->storeAttributes(attributes));
    FMultiPreset restored;
    EXPECT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_TRUE(restored.isCopy());
    EXPECT_EQ(restored.getEntryCount(), 2);
    FAttributes empty;
    EXPECT_FALSE(restored.restoreAttributes(empty));
}

// An archive can name an object that is still being read: a part that would
// hold its holder is refused, so no ring keeps both alive.
TEST_F(PresetPointers, APartThatReachesBackToItsHolderIsRefused)
{
    auto* outer = new FMultiPreset;
    auto* inner = new FMultiPreset;
    FAttributes innerSet;
    innerSet.setInt("IsCopy", 1);
    innerSet.addToObjectList("Objects", outer, false);
    ASSERT_TRUE(inner->restoreAttributes(innerSet));
    EXPECT_EQ(inner->getEntryCount(), 1);
    FAttributes outerSet;
    outerSet.setInt("IsCopy", 1);
    outerSet.addToObjectList("Objects", inner, false);
    releaseObjectPointer value(new PtValue(3));
    outerSet.addToObjectList("Objects", value.get(), false);
    ASSERT_TRUE(outer->restoreAttributes(outerSet));
    ASSERT_EQ(outer->getEntryCount(), 1);
    EXPECT_TRUE(cmCast<PtValue>(outer->getEntryPreset(0)));
    EXPECT_TRUE(presetGraphReaches(inner, outer));
    EXPECT_FALSE(presetGraphReaches(outer, inner));
    inner->removeReference();
    EXPECT_EQ(outer->getRefCount(), 1);
    outer->removeReference();
}

} // namespace fpresettest
