#include "framework/foundation/FRegistryEntry.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kUser = 1;

class FRegistryEntryTest : public testing::Test
{
protected:
    testsupport::TempHome home;

    // The text of a value, or "<none>" when it cannot be read as text.
    static std::string read(const char* text, int16_t kind = kPathFile)
    {
        FNPath path(text, kind);
        FString value;
        return FRegistry::readRegistryString(kUser, &path, value) ? std::string(value.text()) : "<none>";
    }

    static void write(const char* text, const char* value, int16_t kind = kPathFile)
    {
        FNPath path(text, kind);
        ASSERT_TRUE(FRegistry::writeRegistryString(kUser, &path, value));
    }

    static FRegistryEntry* entry(const char* text, const char* value, int16_t kind = kPathFile)
    {
        return new FRegistryEntry(kUser, new FNPath(text, kind), value);
    }
};

TEST_F(FRegistryEntryTest, BackupPathsSitBesideTheValue)
{
    FRegistryBackup backup("Kestrel.bak");
    FNPath value("Software/Q/Level", kPathFile);
    releaseObjectPointer forValue(backup.backupPathFor(&value));
    ASSERT_NE(forValue.get(), nullptr);
    EXPECT_STREQ(static_cast<FPath*>(forValue.get())->getFullPathText().text(), "Software/Q/Kestrel.bak.Level");

    FNPath key("Software/Q", kPathFolder);
    releaseObjectPointer forDefault(backup.backupPathFor(&key));
    ASSERT_NE(forDefault.get(), nullptr);
    auto* path = static_cast<FPath*>(forDefault.get());
    EXPECT_EQ(path->getKind(), kPathFile);
    EXPECT_STREQ(path->getFullPathText().text(), "Software/Q/Kestrel.bak");

    EXPECT_EQ(backup.backupPathFor(nullptr), nullptr);
}

TEST_F(FRegistryEntryTest, DefaultNameComesFromTheApplication)
{
    setRegistryBackupApplicationName("Kestrel");
    EXPECT_STREQ(FRegistryBackup().getName().text(), "Kestrel.bak");
    EXPECT_STREQ(FRegistryBackup("").getName().text(), "Kestrel.bak");
    EXPECT_STREQ(FRegistryBackup("Mine").getName().text(), "Mine");
    CmObject* made = FRegistryBackup::classRecord.createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(cmCast<FRegistryBackup>(made)->getName().text(), "Kestrel.bak");
    made->removeReference();
    setRegistryBackupApplicationName(nullptr);
}

TEST_F(FRegistryEntryTest, ApplyOverMissingValueThenRevertDeletesBoth)
{
    FRegistryBackup backup("B");
    releaseObjectPointer held(entry("Software/Q/Theme", "Dark"));
    auto* e = static_cast<FRegistryEntry*>(held.get());
    EXPECT_FALSE(e->isApplied());
    EXPECT_TRUE(e->apply(&backup));
    EXPECT_EQ(read("Software/Q/Theme"), "Dark");
    EXPECT_EQ(read("Software/Q/B.Theme"), "~~~");
    EXPECT_TRUE(e->isApplied());

    EXPECT_TRUE(e->revert(&backup));
    EXPECT_EQ(read("Software/Q/Theme"), "<none>");
    EXPECT_EQ(read("Software/Q/B.Theme"), "<none>");
    // With nothing saved there is nothing to put back.
    EXPECT_FALSE(e->revert(&backup));
}

TEST_F(FRegistryEntryTest, ApplyingTwiceKeepsTheTextBeforeTheSecondChange)
{
    write("Software/Q/Theme", "Old");
    FRegistryBackup backup("B");
    releaseObjectPointer first(entry("Software/Q/Theme", "First"));
    releaseObjectPointer second(entry("Software/Q/Theme", "Second"));
    EXPECT_TRUE(static_cast<FRegistryEntry*>(first.get())->apply(&backup));
    EXPECT_EQ(read("Software/Q/B.Theme"), "Old");
    EXPECT_TRUE(static_cast<FRegistryEntry*>(second.get())->apply(&backup));
    EXPECT_EQ(read("Software/Q/B.Theme"), "First");
    EXPECT_TRUE(static_cast<FRegistryEntry*>(second.get())->revert(&backup));
    EXPECT_EQ(read("Software/Q/Theme"), "First");
    EXPECT_EQ(read("Software/Q/B.Theme"), "<none>");
}

TEST_F(FRegistryEntryTest, ApplyingTheStoredTextMakesNoBackup)
{
    write("Software/Q/Theme", "Dark");
    FRegistryBackup backup("B");
    releaseObjectPointer held(entry("Software/Q/Theme", "Dark"));
    EXPECT_TRUE(static_cast<FRegistryEntry*>(held.get())->apply(&backup));
    EXPECT_EQ(read("Software/Q/B.Theme"), "<none>");
}

TEST_F(FRegistryEntryTest, DefaultValueOfAKey)
{
    write("Software/Q/Shell", "before", kPathFolder);
    FRegistryBackup backup("B");
    releaseObjectPointer held(entry("Software/Q/Shell", "after", kPathFolder));
    auto* e = static_cast<FRegistryEntry*>(held.get());
    EXPECT_TRUE(e->apply(&backup));
    EXPECT_EQ(read("Software/Q/Shell", kPathFolder), "after");
    EXPECT_EQ(read("Software/Q/Shell/B"), "before");
    EXPECT_TRUE(e->revert(&backup));
    EXPECT_EQ(read("Software/Q/Shell", kPathFolder), "before");
    EXPECT_EQ(read("Software/Q/Shell/B"), "<none>");
}

TEST_F(FRegistryEntryTest, WithoutBackupAndWithoutPath)
{
    releaseObjectPointer held(entry("Software/Q/Plain", nullptr));
    auto* e = static_cast<FRegistryEntry*>(held.get());
    EXPECT_TRUE(e->apply(nullptr));
    EXPECT_EQ(read("Software/Q/Plain"), "");
    EXPECT_TRUE(e->isApplied());
    EXPECT_FALSE(e->revert(nullptr));
    write("Software/Q/Plain", "changed");
    EXPECT_FALSE(e->isApplied());

    // A copy shares the path and outlives the original.
    auto* copy = static_cast<FRegistryEntry*>(e->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPath(), e->getPath());
    held.reset();
    EXPECT_TRUE(copy->apply(nullptr));
    EXPECT_TRUE(copy->isApplied());
    copy->removeReference();

    CmObject* made = FRegistryEntry::classRecord.createInstance();
    ASSERT_NE(made, nullptr);
    auto* empty = cmCast<FRegistryEntry>(made);
    ASSERT_NE(empty, nullptr);
    FRegistryBackup backup("B");
    EXPECT_FALSE(empty->apply(nullptr));
    EXPECT_FALSE(empty->apply(&backup));
    EXPECT_FALSE(empty->isApplied());
    EXPECT_FALSE(empty->revert(&backup));
    made->removeReference();
}

TEST_F(FRegistryEntryTest, FailedBackupLeavesTheValueAlone)
{
    // A backup name too long for a value name cannot be written: the old
    // text must then stay, since it could never be put back.
    write("Software/Q/Theme", "Old");
    FRegistryBackup backup(std::string(17000, 'b').c_str());
    releaseObjectPointer held(entry("Software/Q/Theme", "New"));
    EXPECT_FALSE(static_cast<FRegistryEntry*>(held.get())->apply(&backup));
    EXPECT_EQ(read("Software/Q/Theme"), "Old");
}

TEST_F(FRegistryEntryTest, RestoreThatCannotWriteKeepsTheBackup)
{
    write("Software/Q/Theme", "Old");
    FRegistryBackup backup("B");
    releaseObjectPointer held(entry("Software/Q/Theme", "New"));
    auto* e = static_cast<FRegistryEntry*>(held.get());
    EXPECT_TRUE(e->apply(&backup));
    // Root 3 does not exist: nothing is read, nothing changes.
    FNPath path("Software/Q/Theme", kPathFile);
    EXPECT_FALSE(backup.restore(3, &path));
    EXPECT_EQ(read("Software/Q/B.Theme"), "Old");
    EXPECT_TRUE(e->revert(&backup));
    EXPECT_EQ(read("Software/Q/Theme"), "Old");
}

} // namespace
