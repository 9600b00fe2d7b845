/*
 * Checks how a module folder finds module files, lists them and remembers them between runs, using
 * real files in temporary directories. CountingFolder stands in for a concrete folder: the scan
 * creates a module for a file, then asks it either to restore the module from its cached group or
 * to register it again, and the counters show which way was taken. Folder objects given the same
 * name build the same cache keys, so a second object in one test plays the part of a later run.
 * The cache and the standard folders outlive a single folder object, so some tests use names of
 * their own or undo their registration.
 */
#include "framework/foundation/FModuleFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"
#include "platform/Module.h"
#include "tests/framework/foundation/ModuleTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Counts what the scan asks of the subclass and records where it stood.
class CountingFolder : public FModuleFolder
{
public:
    explicit CountingFolder(const char* name) : FModuleFolder(name) {}

    FModuleBase* createModule(FPath* path) override { return new FModule(*path); }
    // Accepts a group only if registerModule left its mark there. The counter rises before the
    // decision, so a refused restore is counted too.
    bool restoreModule(FDefaults* group, FModuleBase* module) override
    {
        ++restores;
        return restoreAnswer && group && group->getInt("Registered") == 1;
    }
    bool registerModule(FDefaults* group, FModuleBase* module) override
    {
        ++registers;
        FString relative;
        relativePaths.push_back(getRelativePath(module->getPath(), relative) ? relative.text() : "<none>");
        // The mark is written only on success, so a failed registration leaves nothing that
        // restoreModule would accept.
        if (group && registerAnswer)
            group->setInt("Registered", 1);
        return registerAnswer;
    }

    int restores = 0;
    int registers = 0;
    bool restoreAnswer = true;
    bool registerAnswer = true;
    std::vector<std::string> relativePaths;
};

std::string folderName()
{
    // Cache keys begin with the folder's name, so a name of its own keeps a test from finding
    // groups left by another one.
    return "Modules" + moduletest::uniqueStem();
}

FDefaults* groupOf(const FModuleFolder& folder, const std::string& file)
{
    // Builds the key with the folder's own method, so the test reads the very group the scan used.
    // The result may be null and has to be checked before use.
    FNPath path(file.c_str(), kPathFile);
    FString key;
    folder.makeCacheKey(&path, key);
    return getDefaults(key.text(), FModuleFolder::kCacheVersion, false);
}

} // namespace

TEST(FModuleFolderTest, WalksTheTreeForModuleFilesOnce)
{
    testsupport::TempDir dir;
    moduletest::installModule(dir.path(), "a");
    moduletest::installModule(dir.path() + "/sub", "b");
    std::ofstream(dir.path() + "/notes.txt") << "not a module";
    std::ofstream(dir.path() + "/sub/readme") << "not a module";

    CountingFolder folder(folderName().c_str());
    FNPath root(dir.path().c_str(), kPathFolder);
    // Four files lie in the tree, but only a.so and b.so have the module extension.
    EXPECT_EQ(folder.scanFolder(&root), 2);
    EXPECT_EQ(folder.registers, 2);
    EXPECT_EQ(folder.getModules().count(), 2);
    // The location below the scanned folder, known only while the scan runs.
    EXPECT_EQ(std::set<std::string>(folder.relativePaths.begin(), folder.relativePaths.end()),
              (std::set<std::string>{"", "sub"}));
    FNPath inside((dir.path() + "/sub/b.so").c_str(), kPathFile);
    // The old text shows that a failed call empties the string instead of leaving it alone.
    FString relative("stale");
    EXPECT_FALSE(folder.getRelativePath(&inside, relative));
    EXPECT_STREQ(relative.text(), "");

    // Listed modules (same path) are skipped on the next walk.
    EXPECT_EQ(folder.scanFolder(&root), 0);
    EXPECT_EQ(folder.getModules().count(), 2);

    // A type narrows the walk to files of that type.
    CountingFolder typed(folderName().c_str());
    // Of the four files only notes.txt matches. It is listed although it is no module, because
    // CountingFolder registers whatever it is handed.
    FFileType text("Text", nullptr, "txt", "txt");
    EXPECT_EQ(typed.scanFolder(&root, &text), 1);

    FNPath missing((dir.path() + "/missing").c_str(), kPathFolder);
    EXPECT_EQ(folder.scanFolder(&missing), 0);
    // A path to a file instead of a folder finds nothing, just like a missing folder.
    EXPECT_EQ(folder.scanFolder(&inside), 0);
}

TEST(FModuleFolderTest, UnchangedModulesComeFromTheCacheAndChangedOnesRegisterAgain)
{
    testsupport::TempDir dir;
    const std::string file = moduletest::installModule(dir.path(), "cached");
    const std::string name = folderName();
    FNPath root(dir.path().c_str(), kPathFolder);

    CountingFolder first(name.c_str());
    ASSERT_EQ(first.scanFolder(&root), 1);
    FDefaults* group = groupOf(first, file);
    ASSERT_NE(group, nullptr);
    FNPath path(file.c_str(), kPathFile);
    // CountingFolder never writes this time itself, so it comes from the scan. It is what later
    // runs compare with the file.
    EXPECT_EQ(group->getInt(FModuleFolder::kLastModified), moduleFileTime(&path));

    // A later run: the description is taken from the cache.
    CountingFolder second(name.c_str());
    // The list of the new object is empty, so the file counts as new here, yet its key leads to
    // the group written by the first scan.
    EXPECT_EQ(second.scanFolder(&root), 1);
    EXPECT_EQ(second.restores, 1);
    EXPECT_EQ(second.registers, 0);

    // The file changed since: the group is dropped and the module registered anew.
    moduletest::touch(file, 10);
    CountingFolder third(name.c_str());
    EXPECT_EQ(third.scanFolder(&root), 1);
    // The file time is compared first: with a stale time restoreModule is not even asked.
    EXPECT_EQ(third.restores, 0);
    EXPECT_EQ(third.registers, 1);
    // Looked up again because the scan dropped the old group, so the earlier pointer must not be
    // used any more.
    group = groupOf(third, file);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getInt(FModuleFolder::kLastModified), moduleFileTime(&path));

    // A cache the subclass refuses is dropped too.
    CountingFolder refusing(name.c_str());
    refusing.restoreAnswer = false;
    EXPECT_EQ(refusing.scanFolder(&root), 1);
    EXPECT_EQ(refusing.restores, 1);
    EXPECT_EQ(refusing.registers, 1);

    // A module that fails registration is not listed.
    CountingFolder failing(name.c_str());
    // Both answers must be false. The scan before left a valid, marked group, so with
    // restoreAnswer true the module would be listed from the cache and never reach registration.
    failing.restoreAnswer = false;
    failing.registerAnswer = false;
    EXPECT_EQ(failing.scanFolder(&root), 0);
    EXPECT_EQ(failing.getModules().count(), 0);
    EXPECT_FALSE(failing.addModuleFile(&path));
}

TEST(FModuleFolderTest, CacheKeysFollowTheModuleFolder)
{
    FString program;
    // The registration is shared by the whole process, so the test removes it at the end only if
    // it was not there before.
    const bool hadFolders = getStandardFolderText(kFolderProgram, program);
    ASSERT_TRUE(registerStandardFolders("ModuleFolderTest"));
    ASSERT_TRUE(getStandardFolderText(kFolderProgram, program));
    const std::string base = program.text();

    FModuleFolder folder("Comp");
    // Inside the folder the key is the folder's name and the path below it, without the extension.
    // "/CompOld" begins with the same letters as "/Comp" but is another folder, so a plain prefix
    // comparison would give a wrong key.
    const struct
    {
        std::string path;
        std::string key;
    } cases[] = {
        {base + "/Comp/x.so", "Comp/x"},
        {base + "/Comp/sub/deeper/x.so", "Comp/sub/deeper/x"},
        // Outside the folder the whole folder text keeps keys apart.
        {"/opt/shared/x.so", "Comp/opt/shared/x"},
        {base + "/CompOld/x.so", "Comp" + base + "/CompOld/x"},
    };
    for (const auto& test : cases) {
        FNPath path(test.path.c_str(), kPathFile);
        FString key;
        folder.makeCacheKey(&path, key);
        EXPECT_STREQ(key.text(), test.key.c_str()) << test.path;
    }
    if (!hadFolders)
        unregisterStandardFolders();
}

TEST(FModuleFolderTest, ScanWalksTheOwnFolderInTheProgramFolderOnce)
{
    FString program;
    const bool hadFolders = getStandardFolderText(kFolderProgram, program);
    ASSERT_TRUE(registerStandardFolders("ModuleFolderTest"));
    ASSERT_TRUE(getStandardFolderText(kFolderProgram, program));
    const std::string name = folderName();
    const std::string own = std::string(program.text()) + "/" + name;

    {
        // The block ends the folder object before its directory is removed below.
        CountingFolder folder(name.c_str());
        // The own folder is made when missing.
        EXPECT_EQ(folder.scan(), 0);
        EXPECT_TRUE(fs::is_directory(own));
        // Finding nothing still counts as scanned, which is why the next scan() returns 0 although
        // a module has been installed by then.
        EXPECT_TRUE(folder.isScanned());

        moduletest::installModule(own, "first");
        EXPECT_EQ(folder.scan(), 0); // scanned already
        EXPECT_EQ(folder.registers, 0);
        EXPECT_EQ(folder.rescan(), 1);
        moduletest::installModule(own, "second");
        EXPECT_EQ(folder.rescan(), 1); // "first" is listed already
        EXPECT_EQ(folder.getModules().count(), 2);
    }
    std::error_code ignored;
    // The directory lies in the real program folder, so it has to go. With the error code a failed
    // removal does not throw.
    fs::remove_all(own, ignored);
    if (!hadFolders)
        unregisterStandardFolders();
}

TEST(FModuleFolderTest, ModuleFilesAreKnownByTheirType)
{
    FModuleFolder folder("Types");
    EXPECT_STREQ(folder.getModuleFileType().getExtension().text(), platform::kModuleExtension);
    EXPECT_STREQ(folder.getModuleFileType().getDescription().text(), "Module");
    // Compares addresses: folders of different names share one type object, which outlives the
    // temporary folder.
    EXPECT_EQ(&folder.getModuleFileType(), &FModuleFolder("Other").getModuleFileType());

    // Case does not matter and only the last extension counts, so "a.so.1" is refused. A path of
    // kind kPathKind3 is accepted even without an extension.
    const struct
    {
        const char* path;
        int16_t kind;
        bool accepted;
    } cases[] = {
        {"/x/a.so", kPathFile, true},
        {"/x/a.SO", kPathFile, true},
        {"/x/a.dll", kPathFile, false},
        {"/x/a.so.1", kPathFile, false},
        {"/x/bundle", kPathKind3, true},
    };
    for (const auto& test : cases) {
        FNPath path(test.path, test.kind);
        EXPECT_EQ(folder.acceptsPath(&path), test.accepted) << test.path;
    }
    EXPECT_FALSE(folder.acceptsPath(nullptr));
}
