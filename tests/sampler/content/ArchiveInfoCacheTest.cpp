#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FXmlArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/TempHome.h"

using namespace contenttest;

namespace {

struct Asked
{
    std::vector<std::string> messages;
    int32_t answer = 1;
    bool tick = false;
};
Asked* asked = nullptr;

int32_t answerQuestion(const char* message, const char*, const char*, const char*, bool* dontAskAgain)
{
    asked->messages.push_back(message ? message : "");
    if (asked->tick && dontAskAgain)
        *dontAskAgain = true;
    return asked->answer;
}

std::string locatedPath;
FPath* locate(const char*)
{
    return new FNPath(locatedPath.c_str(), kPathFile);
}

class ArchiveInfoCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("Tessel"));
        asked = &questions;
    }
    void TearDown() override
    {
        setQuestionAlertFunction(nullptr);
        ArchiveInfoCache::setLocateFunction(nullptr);
        asked = nullptr;
        unregisterStandardFolders();
    }

    std::string file(const char* name, bool create)
    {
        const std::string path = dir.path() + "/" + name;
        if (create)
            writeFile(path, "kvb");
        return path;
    }

    static ArchiveInfo* describe(const std::string& path, const char* guid, const char* name)
    {
        Held<FNPath> native(new FNPath(path.c_str(), kPathFile));
        auto* info = new ArchiveInfo(native.get());
        if (guid)
            info->setAttribute("GUID", guid);
        info->setAttribute("FriendlyName", name);
        info->setAttribute("ShortName", name);
        return info;
    }

    // Writes the descriptions as the cache file, in this order, duplicates included.
    static void writeCacheFile(const std::vector<ArchiveInfo*>& infos)
    {
        CmLinkedList list;
        list.setOwnership(CmContainer::kOwned);
        for (ArchiveInfo* info : infos)
            list.append(info);
        ASSERT_TRUE(saveObjectToFile(ArchiveInfoCache::kFileName, ArchiveInfoCache::kDocumentName, list, false));
    }

    // One run of the plug-in: the cache is loaded, looked at and saved again.
    static std::vector<std::string> run(std::vector<std::string>* missing = nullptr)
    {
        Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
        std::vector<std::string> names;
        for (int32_t i = 0; i < cache->getCached().count(); ++i) {
            auto* info = static_cast<ArchiveInfo*>(cache->getCached().at(i));
            names.push_back(text(*info, "ShortName").empty() ? "<path " + text(*info, "Path") + ">"
                                                             : text(*info, "ShortName"));
        }
        if (missing) {
            missing->clear();
            for (int32_t i = 0; i < cache->getMissing().count(); ++i)
                missing->push_back(text(*static_cast<ArchiveInfo*>(cache->getMissing().at(i)), "Path"));
        }
        return names;
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    Asked questions;
};

using Names = std::vector<std::string>;

TEST_F(ArchiveInfoCacheTest, MissingArchivesAndIdlessDescriptionsSurviveRestarts)
{
    writeCacheFile({describe(file("a.kvb", true), kGuidA, "A"), describe(file("gone.kvb", false), kGuidB, "Gone"),
                    describe(file("c.kvb", true), nullptr, "C"), describe(file("d.kvb", true), nullptr, "D"),
                    describe(file("e.kvb", false), nullptr, "E")});
    // Headless: the question is answered "Retry", and the file is still not there.
    std::vector<std::string> missing;
    EXPECT_EQ(run(&missing), (Names{"A", "Gone", "C", "D", "E"}));
    EXPECT_EQ(missing, (std::vector<std::string>{file("gone.kvb", false), file("e.kvb", false)}));
    EXPECT_EQ(run(), (Names{"A", "Gone", "C", "D", "E"}));

    // The drive is back: nothing is missing any more.
    file("gone.kvb", true);
    file("e.kvb", true);
    EXPECT_EQ(run(&missing), (Names{"A", "Gone", "C", "D", "E"}));
    EXPECT_TRUE(missing.empty());
}

TEST_F(ArchiveInfoCacheTest, TheUsersAnswersDecideAboutMissingArchives)
{
    setQuestionAlertFunction(answerQuestion);
    writeCacheFile({describe(file("gone.kvb", false), kGuidA, "Gone"), describe(file("kept.kvb", true), kGuidB, "Kept")});

    questions.answer = 3; // "Remove path"
    std::vector<std::string> missing;
    EXPECT_EQ(run(&missing), (Names{"Kept"}));
    EXPECT_EQ(missing, (std::vector<std::string>{file("gone.kvb", false)}));
    ASSERT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(questions.messages[0],
              "The following located content file could not be found!\n\"" + file("gone.kvb", false) + "\"");
    EXPECT_EQ(run(), (Names{"Kept"}));

    // "Locate content": the chosen file becomes the archive's path.
    writeCacheFile({describe(file("old.kvb", false), kGuidA, "Moved")});
    locatedPath = file("new.kvb", true);
    ArchiveInfoCache::setLocateFunction(locate);
    questions.answer = 2;
    EXPECT_EQ(run(&missing), (Names{"Moved"}));
    EXPECT_TRUE(missing.empty());
    Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
    FNPath moved(locatedPath.c_str(), kPathFile);
    EXPECT_TRUE(cache->find(&moved));
}

TEST_F(ArchiveInfoCacheTest, TickedBoxStopsFurtherQuestionsOfTheLoad)
{
    setQuestionAlertFunction(answerQuestion);
    questions.tick = true;
    writeCacheFile({describe(file("x.kvb", false), nullptr, "X"), describe(file("y.kvb", false), nullptr, "Y"),
                    describe(file("z.kvb", false), nullptr, "Z")});
    std::vector<std::string> missing;
    EXPECT_EQ(run(&missing), (Names{"X", "Y", "Z"}));
    EXPECT_EQ(questions.messages.size(), 1u);
    EXPECT_EQ(missing.size(), 3u);
}

TEST_F(ArchiveInfoCacheTest, DuplicatesAreCleanedUp)
{
    // A path twice: one fresh description of it, to be read again at the next mount.
    writeCacheFile({describe(file("twice.kvb", true), kGuidA, "First"), describe(file("other.kvb", true), kGuidB, "B"),
                    describe(file("twice.kvb", true), kGuidA, "Second")});
    EXPECT_EQ(run(), (Names{"B", "<path " + file("twice.kvb", false) + ">"}));

    // One id on two paths: the later one stays.
    writeCacheFile({describe(file("one.kvb", true), kGuidA, "Earlier"), describe(file("two.kvb", true), kGuidA, "Later"),
                    describe(file("three.kvb", true), nullptr, "Idless")});
    EXPECT_EQ(run(), (Names{"Later", "Idless"}));
}

TEST_F(ArchiveInfoCacheTest, RegistryListsInstalledArchives)
{
    const std::string cached = file("cached.kvb", true);
    writeCacheFile({describe(cached, kGuidA, "Cached")});
    auto value = [](const char* name) {
        return FNPath((std::string(ArchiveInfoCache::kRegistryKey) + "\\" + name).c_str(), kPathFile);
    };
    FNPath installed = value("installed"), absent = value("absent"), again = value("again"), empty = value("empty"),
           number = value("number");
    FRegistry::writeRegistryString(0, &installed, file("installed.kvb", true).c_str());
    FRegistry::writeRegistryString(0, &absent, file("absent.kvb", false).c_str());
    FRegistry::writeRegistryString(0, &again, cached.c_str());
    FRegistry::writeRegistryString(0, &empty, "");
    FRegistry::writeRegistryInt(0, &number, 7);

    std::vector<std::string> missing;
    EXPECT_EQ(run(&missing), (Names{"Cached", "<path " + file("installed.kvb", false) + ">"}));
    EXPECT_EQ(missing, (std::vector<std::string>{file("absent.kvb", false)}));
}

TEST_F(ArchiveInfoCacheTest, AddOrReplaceKeysOnThePath)
{
    Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
    Held<ArchiveInfo> first(describe(file("p.kvb", true), kGuidA, "First"));
    cache->addOrReplace(first.get());
    cache->addOrReplace(first.get());
    EXPECT_EQ(cache->getCached().count(), 1);
    Held<ArchiveInfo> second(describe(file("p.kvb", true), kGuidA, "Second"));
    cache->addOrReplace(second.get());
    ASSERT_EQ(cache->getCached().count(), 1);
    EXPECT_EQ(cache->getCached().at(0), second.get());
    Held<ArchiveInfo> pathless(new ArchiveInfo());
    cache->addOrReplace(pathless.get());
    EXPECT_EQ(cache->getCached().count(), 1);
    EXPECT_EQ(cache->findByToken(kTokenA), second.get());
    FNPath path(file("p.kvb", false).c_str(), kPathFile);
    EXPECT_TRUE(cache->removeByPath(&path));
    EXPECT_FALSE(cache->removeByPath(&path));
}

} // namespace
