// Archive lookups, stream reads and description-cache use on one thread
// while another mounts and unmounts: the mount list and the process-wide
// cache must hold up (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "framework/foundation/FNPath.h"
#include "framework/persistence/FResourceArchive.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/TempHome.h"

using namespace contenttest;

namespace {

// Opens the URL through the file system set in SetUp and reads until a read gives zero or less. A
// failed open returns a marker text, so the caller can tell "not mounted" from an empty or damaged
// read.
std::string readWhole(const std::string& url)
{
    VstUrl path(url.c_str());
    VstFileStream stream(&path);
    if (!stream.open(kVstStreamRead))
        return "<no stream>";
    std::string bytes;
    char block[64];
    for (int64_t got; (got = stream.read(block, sizeof block)) > 0;)
        bytes.append(block, size_t(got));
    return bytes;
}

class ArchiveMountStressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerStandardFolders("Tessel"));
        fileSystem = std::make_unique<FVstFileSystem>();
        // With this flag a mount takes its name from the GUID in the description, which is why the
        // test can look it up as kTokenA.
        fileSystem->setFlags(FVstFileSystem::kReadDescriptions);
        FVstFileSystem::setInstance(fileSystem.get());
        setVstFileSystem(fileSystem.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared before the object it points to is destroyed.
        setVstFileSystem(nullptr);
        fileSystem.reset();
        unregisterStandardFolders();
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::unique_ptr<FVstFileSystem> fileSystem;
};

TEST_F(ArchiveMountStressTest, LookupsFromOtherThreadsOverlapMountsSafely)
{
    const std::string file = dir.path() + "/lib.kvb";
    ASSERT_TRUE(packArchive(file, dir.path() + "/src",
                            {{"archive.xml", descriptionXml(kGuidA, "Lib", "L")}, {"Sub/deep.txt", "deep"}}));
    const std::string url = std::string("archive://") + kTokenA + "/Sub/deep.txt";
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            // The archive may be unmounted at any moment, so null is a normal result. A found
            // archive comes with a reference that has to be given back.
            if (FResourceArchive* archive = fileSystem->findArchive(kTokenA))
                archive->removeReference();
            const std::string got = readWhole(url);
            // Only two outcomes are right: the whole content or no stream at all. A partial text
            // would mean that an unmount pulled the archive away during a read.
            if (got != "deep") {
                EXPECT_EQ(got, "<no stream>");
            }
            // Takes and drops the process-wide description cache each time.
            char buffer[VstPath::kTextSize];
            fileSystem->getPathText(buffer, VstUrl(url.c_str()));
        }
    });
    // Each pass mounts the archive and then retries until it is unmounted again, so the next pass
    // starts without a mount.
    for (int i = 0; i < 40; ++i) {
        Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
        FString name;
        ASSERT_TRUE(fileSystem->mountArchive(path.get(), name, false));
        // A stream of the reader may hold the mount for a moment.
        while (!fileSystem->buildArchive(kTokenA, false, false))
            std::this_thread::yield();
    }
    // The reader is stopped and joined before the mounts are counted, so no stream of its own can
    // still be open.
    stop.store(true);
    reader.join();
    EXPECT_EQ(fileSystem->countMounts(), 0);
}

TEST_F(ArchiveMountStressTest, CacheEndingOnOneThreadIsNotReusedOnAnother)
{
    // Each thread adds its own archives; every addition must reach the file.
    std::atomic<int32_t> added{0};
    // Both threads run this same body, and the prefixes keep their file names apart: a0 to a29 and
    // b0 to b29. No entry replaces another, so 60 additions must give 60 cached descriptions.
    auto work = [&](const char* prefix) {
        for (int i = 0; i < 30; ++i) {
            // Held only for one pass. When neither thread holds the cache it can end, and the next
            // pass must then get one that still knows the earlier entries.
            Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
            const std::string file = dir.path() + "/" + prefix + std::to_string(i) + ".kvb";
            writeFile(file, "kvb");
            Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
            Held<ArchiveInfo> info(new ArchiveInfo(path.get()));
            info->setAttribute("ShortName", prefix);
            cache->addOrReplace(info.get());
            added.fetch_add(1);
        }
    };
    std::thread other(work, "b");
    // The main thread works alongside the other one instead of waiting for it.
    work("a");
    other.join();
    Held<ArchiveInfoCache> cache(ArchiveInfoCache::instance());
    // An addition lost between one cache ending and the next one starting would make this count
    // too small.
    EXPECT_EQ(cache->getCached().count(), added.load());
}

} // namespace
