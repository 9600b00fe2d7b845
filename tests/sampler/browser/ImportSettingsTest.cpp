// The "import" settings group: the preview volume's default and the two
// remembered paths of the imports, read at the settings load (missing ones
// stored back empty) and written back at the save.

#include <gtest/gtest.h>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/ImportSettings.h"
#include "tests/support/TempHome.h"

namespace importsettingstest {

// Each test starts with the settings group removed and works on two places that hold the same
// paths: the group in the pool, and the path objects that getImportTargetFolder() and
// getImportSourcePath() return by reference. A load carries values from the group to those
// objects, a store carries them back.
class ImportSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pool = getDefaultPool();
        ASSERT_NE(pool, nullptr);
        pool->removeDefaults(kImportSettingsGroup);
    }
    void TearDown() override
    {
        pool->removeDefaults(kImportSettingsGroup);
        // These objects live outside the pool, so removing the group leaves them set; without the
        // reset a path would carry over into the next test.
        getImportTargetFolder() = FNPath();
        getImportSourcePath() = FNPath();
    }
    FDefaults* group() { return pool->getDefaults(kImportSettingsGroup); }
    static std::string text(const FPath* path) { return path ? path->getFullPathText().text() : "<none>"; }

    testsupport::TempHome home;
    FDefaultPool* pool = nullptr;
};

TEST_F(ImportSettings, ALoadFillsInWhatIsMissingAndKeepsWhatIsThere)
{
    // With no entry in the group, the load has to replace this path with an empty one, not merely
    // skip it.
    getImportTargetFolder() = FNPath("/left/over", kPathFolder);
    loadImportSettings();
    double volume = 0;
    EXPECT_TRUE(group()->findFloat("volume", volume));
    EXPECT_EQ(volume, 800.0);
    for (const char* key : {"targetFolder", "sourcePath"}) {
        auto* stored = cmCast<FNPath>(group()->getObject(key, "FNPath"));
        ASSERT_NE(stored, nullptr) << key;
        EXPECT_EQ(text(stored), "") << key;
    }
    EXPECT_EQ(text(&getImportTargetFolder()), "");

    // Values already present win over the defaults: 250 stays 250 after the second load and does
    // not return to 800.
    group()->setFloat("volume", 250);
    group()->setObject("targetFolder", new FNPath("/samples/out", kPathFolder));
    group()->setObject("sourcePath", new FNPath("/samples/in/part_H1.gi!", kPathFile));
    loadImportSettings();
    EXPECT_EQ(group()->getFloat("volume"), 250.0);
    EXPECT_EQ(text(&getImportTargetFolder()), "/samples/out");
    EXPECT_EQ(text(&getImportSourcePath()), "/samples/in/part_H1.gi!");
}

TEST_F(ImportSettings, TheSaveWritesThePathsTheImportsChanged)
{
    // The load leaves both stored paths empty, so the paths expected below can only have come from
    // the store.
    loadImportSettings();
    getImportTargetFolder() = FNPath("/chosen/folder", kPathFolder);
    getImportSourcePath() = FNPath("/chosen/file.gig", kPathFile);
    storeImportSettings();
    EXPECT_EQ(text(cmCast<FNPath>(group()->getObject("targetFolder", "FNPath"))), "/chosen/folder");
    EXPECT_EQ(text(cmCast<FNPath>(group()->getObject("sourcePath", "FNPath"))), "/chosen/file.gig");
    // The group holds copies: later changes wait for the next save.
    getImportSourcePath() = FNPath("/elsewhere.gig", kPathFile);
    EXPECT_EQ(text(cmCast<FNPath>(group()->getObject("sourcePath", "FNPath"))), "/chosen/file.gig");
}

} // namespace importsettingstest
