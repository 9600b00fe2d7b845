#include "framework/persistence/FArchiveManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/framework/persistence/ArchiveTestSupport.h"
#include "tests/support/TempHome.h"

using namespace archivetest;

namespace {

// Mounts a file system under a scheme and name; counts its detaches.
class TestProvider final : public IArchiveProvider
{
public:
    TestProvider(FFileSystem* system, const char* scheme, const char* name, bool answers = true)
        : system(system), scheme(scheme), name(name), answers(answers)
    {
    }
    tresult queryInterface(const FUID&, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool getMountInfo(FFileSystem** fileSystem, FString& outScheme, FString& outName) override
    {
        if (!answers)
            return false;
        *fileSystem = system;
        outScheme = scheme.c_str();
        outName = name.c_str();
        return true;
    }
    void detach() override { ++detached; }

    FFileSystem* system;
    std::string scheme;
    std::string name;
    bool answers;
    int detached = 0;
};

class FArchiveManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("ArchiveManagerTest"));
        const std::string source = dir.path() + "/source";
        makeFolder(source);
        makeFolder(source + "/drums");
        writeFile(source + "/drums/kick.wav", "kick");
        writeFile(source + "/drums/snare.txt", "snare");
        writeFile(source + "/readme.txt", "read me");
        FNPath path((dir.path() + "/lib.qrf").c_str(), kPathFile);
        FNPath folder(source.c_str(), kPathFolder);
        {
            Held<FResourceArchive> builder(new FResourceArchive(&path));
            ASSERT_TRUE(builder->createFromFolder(&folder, kResourceRecurse, nullptr, nullptr));
        }
        archive = new FResourceArchive(&path);
        ASSERT_TRUE(archive->open());
    }
    void TearDown() override
    {
        if (archive)
            archive->removeReference();
        unregisterStandardFolders();
    }

    testsupport::TempDir dir;
    FResourceArchive* archive = nullptr;
};

std::string fullText(FPath* path)
{
    return path ? path->getFullPathText().text() : "<null>";
}

} // namespace

TEST_F(FArchiveManagerTest, MountedArchiveIsReadThroughItsPaths)
{
    TestProvider provider(archive, "sample", "Lib");
    FArchiveManager manager; // goes before the providers it holds
    ASSERT_TRUE(manager.registerEntry(&provider));

    FNPath kick("sample://lib/drums/kick.wav", kPathFile);
    EXPECT_TRUE(manager.isArchivePath(&kick));
    FString prefix;
    ASSERT_TRUE(FArchiveManager::getArchivePrefix(&kick, prefix));
    EXPECT_STREQ(prefix.text(), "sample://LIB");
    FString scheme;
    ASSERT_TRUE(FArchiveManager::getScheme(&kick, scheme));
    EXPECT_STREQ(scheme.text(), "sample");

    FPath* inner = nullptr;
    FFileSystem* system = manager.resolve(&kick, &inner);
    ASSERT_EQ(system, archive);
    Held<FPath> holdInner(inner);
    EXPECT_EQ(fullText(inner), "/drums/kick.wav");
    EXPECT_EQ(inner->getKind(), kPathFile);
    FStream* stream = system->openStream(inner, kOpenReadShared, nullptr);
    ASSERT_TRUE(stream);
    EXPECT_EQ(readAll(*stream), "kick");
    system->closeStream(stream);

    FNPath root("sample://LIB", kPathFolder);
    Held<FPath> rootInner(manager.toArchivePath(&root));
    EXPECT_EQ(fullText(rootInner.get()), "/");
    EXPECT_TRUE(archive->exists(rootInner.get()));

    // A longer name that only begins like a mounted one is not inside it.
    FNPath longer("sample://LIBRARY/drums", kPathFolder);
    EXPECT_FALSE(manager.isArchivePath(&longer));
    EXPECT_EQ(manager.getFileSystem(&longer), nullptr);
}

TEST_F(FArchiveManagerTest, TextsWithoutSchemeOrNameAreNoArchivePaths)
{
    TestProvider provider(archive, "sample", "x");
    FArchiveManager manager; // goes before the providers it holds
    ASSERT_TRUE(manager.registerEntry(&provider));
    for (const char* text : {"://x", "sample://", "/x", "x", ""})
        EXPECT_FALSE(manager.isArchivePathText(text)) << text;
    EXPECT_TRUE(manager.isArchivePathText("sample://X/a"));

    struct Case
    {
        const char* text;
        bool root;
    } cases[] = {
        {"sample://Lib", true}, {"sample://Lib/", true}, {"sample://Lib/a", false},
        {"sample://", false},   {"://Lib", false},       {"/home/lib", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FArchiveManager::isArchiveRootText(c.text), c.root) << c.text;
}

TEST_F(FArchiveManagerTest, NamesAreUniqueWhateverTheirCase)
{
    TestProvider first(archive, "sample", "Lib");
    TestProvider second(archive, "other", "lib");
    TestProvider silent(archive, "sample", "Quiet", false);
    TestProvider unnamed(archive, "sample", "");
    FArchiveManager manager; // goes before the providers it holds
    ASSERT_TRUE(manager.registerEntry(&first));
    EXPECT_FALSE(manager.registerEntry(&second));
    EXPECT_FALSE(manager.registerEntry(&silent));
    EXPECT_FALSE(manager.registerEntry(&unnamed));
    EXPECT_FALSE(manager.registerEntry(nullptr));
    EXPECT_EQ(manager.count(), 1);
    EXPECT_EQ(manager.findEntry("lib")->getProvider(), &first);
    EXPECT_EQ(manager.findEntry("LIB")->getProvider(), &first);

    EXPECT_FALSE(manager.unregisterEntry(&second));
    const int before = first.detached;
    EXPECT_TRUE(manager.unregisterEntry(&first));
    EXPECT_EQ(first.detached, before + 1);
    EXPECT_EQ(manager.findEntry("LIB"), nullptr);
    EXPECT_FALSE(manager.unregisterEntry(&first));
}

TEST_F(FArchiveManagerTest, ListingGivesNativeLookingPathsWithTypes)
{
    TestProvider provider(archive, "sample", "Lib");
    FArchiveManager manager; // goes before the providers it holds
    ASSERT_TRUE(manager.registerEntry(&provider));
    FNPath drums("sample://lib/drums", kPathFolder);
    std::unique_ptr<FFileIterator> it(manager.createIterator(&drums));
    ASSERT_TRUE(it);
    std::set<std::string> names;
    FPath* first = nullptr;
    while (FPath* entry = it->next()) {
        if (!first)
            first = entry;
        EXPECT_EQ(entry, first); // one path object, rewritten
        names.insert(fullText(entry));
        FString extension;
        entry->getExtension(extension);
        EXPECT_STREQ(entry->peekFileType().getExtension().text(), extension.text());
    }
    EXPECT_EQ(names, (std::set<std::string>{"sample://Lib/drums/kick.wav", "sample://Lib/drums/snare.txt"}));

    FNPath missing("sample://lib/none", kPathFolder);
    std::unique_ptr<FFileIterator> empty(manager.createIterator(&missing));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->next(), nullptr);
    FNPath plain("/lib/drums", kPathFolder);
    EXPECT_EQ(manager.createIterator(&plain), nullptr);
    FNPath unmounted("other://lib/drums", kPathFolder);
    std::unique_ptr<FFileIterator> byName(manager.createIterator(&unmounted));
    EXPECT_TRUE(byName); // the scheme is only text: the name finds the entry
}

TEST_F(FArchiveManagerTest, RootsAreCollectedAndCopiesHoldTheirOwnEntries)
{
    TestProvider provider(archive, "sample", "Lib");
    FArchiveManager manager; // goes before the providers it holds
    CmLinkedList roots;
    roots.setOwnership(1);
    manager.collectRoots(roots);
    EXPECT_EQ(roots.count(), 0);

    ASSERT_TRUE(manager.registerEntry(&provider));
    manager.collectRoots(roots);
    ASSERT_EQ(roots.count(), 1);
    auto* root = static_cast<FPath*>(roots.at(0));
    EXPECT_EQ(fullText(root), "sample://Lib");
    EXPECT_TRUE(root->isFolder());
    roots.removeAll();

    Held<FNPath> byName(manager.getRootPath("LIB"));
    EXPECT_EQ(fullText(byName.get()), "sample://Lib");
    EXPECT_EQ(manager.getRootPath("none"), nullptr);

    {
        std::unique_ptr<FArchiveManager> copy(new FArchiveManager(manager));
        EXPECT_TRUE(copy->containsName("lib"));
    }
    EXPECT_EQ(provider.detached, 0); // the copy let go of its references only
    EXPECT_TRUE(manager.containsName("lib"));
}

TEST(FArchiveManagerInstanceTest, ThreadsArrivingTogetherShareOneInstance)
{
    FArchiveManager::releaseInstance();
    std::vector<FArchiveManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = FArchiveManager::instance(); });
    for (std::thread& thread : threads)
        thread.join();
    for (FArchiveManager* manager : seen)
        EXPECT_EQ(manager, seen[0]);
    ASSERT_TRUE(seen[0]);
    FArchiveManager::releaseInstance();
}

TEST_F(FArchiveManagerTest, ForwardingFindsTheModuleManagersMounts)
{
    TestProvider provider(archive, "sample", "Lib");
    FArchiveManager::releaseInstance();
    ASSERT_TRUE(FArchiveManager::instance()->registerEntry(&provider));
    {
        FNPath kick("sample://LIB/drums/kick.wav", kPathFile);
        FArchiveForward forward(&kick);
        ASSERT_TRUE(forward);
        EXPECT_EQ(forward.system, archive);
        EXPECT_TRUE(forward.system->exists(forward.inner));

        FNPath native("/tmp/drums/kick.wav", kPathFile);
        EXPECT_FALSE(FArchiveForward(&native));
        FNPath unmounted("sample://other/kick.wav", kPathFile);
        EXPECT_FALSE(FArchiveForward(&unmounted));
    }
    FArchiveManager::releaseInstance();
    EXPECT_EQ(provider.detached, 1);
}
