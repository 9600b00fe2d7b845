// The native file system on paths that lie in a file system mounted in the
// module's archive manager.

#include "framework/persistence/FNFileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <set>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/CmTime.h"
#include "framework/persistence/FArchiveManager.h"
#include "framework/persistence/FNFileIterator.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/framework/persistence/ArchiveTestSupport.h"
#include "tests/support/TempHome.h"

namespace fnfilesystemarchivetest {

using namespace archivetest;

namespace {

class TestProvider final : public IArchiveProvider
{
public:
    TestProvider(FFileSystem* system, const char* scheme, const char* name) : system(system), scheme(scheme), name(name)
    {
    }
    tresult queryInterface(const FUID&, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool getMountInfo(FFileSystem** fileSystem, FString& outScheme, FString& outName) override
    {
        *fileSystem = system;
        outScheme = scheme;
        outName = name;
        return true;
    }
    void detach() override { ++detached; }

    FFileSystem* system;
    const char* scheme;
    const char* name;
    int detached = 0;
};

std::string fullText(FPath* path)
{
    return path ? path->getFullPathText().text() : "<null>";
}

// An archive of a small tree, mounted as sample://Lib in the module's manager.
class ArchivePaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("NativeArchiveTest"));
        const std::string source = dir.path() + "/source";
        makeFolder(source);
        makeFolder(source + "/drums");
        writeFile(source + "/drums/kick.wav", "kick");
        writeFile(source + "/drums/loop.wav", noise(100000));
        writeFile(source + "/readme.txt", "read me");
        FNPath path((dir.path() + "/lib.qrf").c_str(), kPathFile);
        FNPath folder(source.c_str(), kPathFolder);
        {
            Held<FResourceArchive> builder(new FResourceArchive(&path));
            ASSERT_TRUE(builder->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr));
        }
        archive = new FResourceArchive(&path);
        ASSERT_TRUE(archive->open());
        provider = std::make_unique<TestProvider>(archive, "sample", "Lib");
        FArchiveManager::releaseInstance();
        ASSERT_TRUE(FArchiveManager::instance()->registerEntry(provider.get()));
    }
    void TearDown() override
    {
        FArchiveManager::releaseInstance();
        if (archive)
            archive->removeReference();
        unregisterStandardFolders();
    }

    testsupport::TempDir dir;
    FResourceArchive* archive = nullptr;
    std::unique_ptr<TestProvider> provider;
    FNFileSystem* system = nativeFileSystem();
};

} // namespace

TEST_F(ArchivePaths, FilesAreTestedSizedAndReadInTheArchive)
{
    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    FNPath loop("sample://LIB/drums/loop.wav", kPathFile);
    FNPath missing("sample://lib/drums/none.wav", kPathFile);
    EXPECT_TRUE(system->exists(&kick));
    EXPECT_FALSE(system->exists(&missing));
    EXPECT_EQ(system->getFileSize(&kick), 4);
    EXPECT_EQ(system->getFileSize(&loop), 100000);
    EXPECT_EQ(system->getFileSize(&missing), 0);

    FStream* stream = system->openStream(&kick, kOpenRead, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "kick");
    EXPECT_TRUE(system->closeStream(stream));
    stream = system->openStream(&loop, kOpenRead | kOpenSequential, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), noise(100000));
    system->closeStream(stream);
    EXPECT_EQ(system->openStream(&missing, kOpenRead, nullptr), nullptr);

    CmTime modified, created;
    FPath inner("/drums/kick.wav", kPathFile);
    EXPECT_EQ(system->getFileTime(&kick, &modified, &created), archive->getFileTime(&inner, nullptr, nullptr));
}

TEST_F(ArchivePaths, ArchivesAreNeverWrittenThroughTheNativeSystem)
{
    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    // Write access is not granted: the entry still opens, for reading.
    FStream* stream = system->openStream(&kick, kOpenWrite | kOpenShareWrite, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_LE(stream->write("boom", 4), 0);
    EXPECT_EQ(readAll(*stream), "kick");
    system->closeStream(stream);
    // Unbuffered whole-sector reading has no meaning inside an archive.
    EXPECT_EQ(system->openStream(&kick, kOpenRead | kOpenUnbuffered, nullptr), nullptr);

    // Read as a POSIX path the text is relative ("sample:/lib/..."): nothing
    // may appear in the current folder.
    testsupport::TempDir cwd;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
    FNPath fresh("sample://lib/drums/new.wav", kPathFile);
    FNPath folder("sample://lib/more", kPathFolder);
    EXPECT_EQ(system->createStream(&fresh, kOpenWrite, nullptr), nullptr);
    EXPECT_FALSE(system->createFolder(&folder));
    EXPECT_FALSE(system->removeFile(&kick));
    EXPECT_FALSE(system->rename(&kick, "snare.wav"));
    EXPECT_FALSE(system->setWritable(&kick, true));
    EXPECT_FALSE(system->isWritable(&kick));
    EXPECT_FALSE(fileExists("sample:"));
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(system->exists(&kick));
}

TEST_F(ArchivePaths, FoldersAreListedAndTestedInTheArchive)
{
    FNPath drums("sample://lib/drums", kPathFolder);
    FNPath drumsAsFile("sample://lib/drums", kPathFile);
    FNPath root("sample://LIB", kPathFolder);
    EXPECT_TRUE(system->folderExists(&drums));
    EXPECT_TRUE(system->folderExists(&root));
    EXPECT_FALSE(system->folderExists(&drumsAsFile)); // only a folder path names a folder there
    EXPECT_FALSE(system->exists(&drums));              // and only a file path a file

    std::unique_ptr<FFileIterator> it(system->createIterator(&drums, 0));
    ASSERT_TRUE(it);
    std::set<std::string> names;
    while (FPath* entry = it->next()) {
        names.insert(fullText(entry));
        EXPECT_TRUE(system->exists(entry)) << fullText(entry); // entries lead back into the archive
    }
    EXPECT_EQ(names, (std::set<std::string>{"sample://Lib/drums/kick.wav", "sample://Lib/drums/loop.wav"}));

    std::unique_ptr<FFileIterator> top(system->createIterator(&root, 0));
    ASSERT_TRUE(top);
    bool sawFolder = false;
    while (FPath* entry = top->next()) {
        if (entry->isFolder()) {
            sawFolder = true;
            EXPECT_TRUE(system->folderExists(entry)) << fullText(entry);
        }
    }
    EXPECT_TRUE(sawFolder);
}

TEST_F(ArchivePaths, ArchivePathsAreTheirOwnVolume)
{
    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    FNPath native(dir.path().c_str(), kPathFolder);
    EXPECT_EQ(system->getDriveFlags(&kick), kDriveArchive);
    EXPECT_NE(system->getDriveFlags(&native), kDriveArchive);

    FString volume;
    EXPECT_TRUE(system->getVolumeName(&kick, volume));
    EXPECT_STREQ(volume.text(), "sample://LIB");

    uint64_t freeBytes = 1, totalBytes = 1;
    EXPECT_TRUE(system->getFreeSpace(&kick, &freeBytes, &totalBytes));
    EXPECT_EQ(freeBytes, 0u);
    EXPECT_EQ(totalBytes, 0u);

    EXPECT_TRUE(system->isAbsolutePath(&kick));
    Held<FPath> root(system->getRootFolder(&kick));
    EXPECT_EQ(fullText(root.get()), "sample://lib");
    EXPECT_TRUE(root && root->isFolder());
    EXPECT_FALSE(system->isHidden(&kick)); // hidden only by the path's own mark
    kick.setFlags(kPathHidden);
    EXPECT_TRUE(system->isHidden(&kick));

    struct Case
    {
        const char* text;
        bool root;
    } cases[] = {{"sample://Lib", true}, {"sample://lib/", true}, {"sample://Lib/drums", false}, {"other://x", false}};
    for (const Case& c : cases)
        EXPECT_EQ(system->isRootText(c.text), c.root) << c.text;

    CmLinkedList drives;
    drives.setOwnership(1);
    ASSERT_TRUE(system->collectDrives(drives, kDriveArchive));
    ASSERT_EQ(drives.count(), 1);
    EXPECT_EQ(fullText(static_cast<FPath*>(drives.at(0))), "sample://Lib");
    EXPECT_TRUE(static_cast<FPath*>(drives.at(0))->isFolder());
    drives.removeAll();
    ASSERT_TRUE(system->collectDrives(drives, kDriveAll & ~kDriveArchive));
    for (int32_t i = 0; i < drives.count(); ++i)
        EXPECT_NE(fullText(static_cast<FPath*>(drives.at(i))), "sample://Lib");
}

TEST_F(ArchivePaths, FilesAreCopiedOutOfTheArchive)
{
    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    FNPath target(dir.path().c_str(), kPathFolder);
    Held<FPath> copied(system->copy(&kick, &target, nullptr));
    ASSERT_TRUE(copied);
    EXPECT_EQ(fullText(copied.get()), dir.path() + "/kick.wav");
    EXPECT_EQ(readFile(dir.path() + "/kick.wav"), "kick");
    // The destination now exists: a second copy does not replace it.
    EXPECT_EQ(system->copy(&kick, &target, nullptr), nullptr);
    FNPath drums("sample://lib/drums", kPathFolder);
    EXPECT_EQ(system->copy(&drums, &target, nullptr), nullptr);
}

TEST_F(ArchivePaths, DestroyingTheFileSystemUnmountsEverything)
{
    {
        FNFileSystem other;
    }
    EXPECT_EQ(provider->detached, 1);
    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    EXPECT_FALSE(system->exists(&kick));
    EXPECT_NE(system->getDriveFlags(&kick), kDriveArchive);
}

TEST_F(ArchivePaths, FinderWalksIntoArchiveFolders)
{
    FNFileFinder finder(new FNPath("sample://lib", kPathFolder));
    std::set<std::string> names;
    while (FNPath* found = finder.next())
        names.insert(found->getName().text());
    EXPECT_EQ(names, (std::set<std::string>{"drums", "kick.wav", "loop.wav", "readme.txt"}));
}

} // namespace fnfilesystemarchivetest
