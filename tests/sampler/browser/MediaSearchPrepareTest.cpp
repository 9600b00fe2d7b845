// The search for missing samples first records the content archives the
// media database does not know yet, so a sample that now lies in a newly
// installed archive is found there.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "framework/core/FInitializer.h"
#include "sampler/browser/FileLocator.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/browser/MountedArchiveSupport.h"
#include "tests/sampler/engine/EngineTestSupport.h"
#include "tests/support/TempHome.h"

namespace mediasearchpreparetest {

// A 16-bit mono WAVE file of 100 silent frames at 8000 Hz.
std::string silentWave()
{
    auto le = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    const uint32_t data = 200;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) +
           le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

TEST(MediaSearchPrepare, AMissingSampleIsFoundInAnArchiveInstalledSinceTheLastScan)
{
    // As the plug-in's start-up does: the browser installs its media search.
    ASSERT_TRUE(FileLocator::installMediaSearch());
    struct Uninstall
    {
        ~Uninstall() { VstSamplesPool::setMediaSearchHook({}); }
    } uninstall;
    testsupport::TempHome home;
    testsupport::TempDir dir;
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    mediadbtest::MountedArchive archive;
    ASSERT_TRUE(archive.mount(dir.path(), {{"Kits/lost.wav", silentWave()}}));
    const FString& token = archive.token;
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    ASSERT_TRUE(cache);
    {
        contenttest::Held<ArchiveInfo> info(archive.description());
        ASSERT_TRUE(info);
        cache->addOrReplace(info.get());
    }
    ASSERT_FALSE(AutoBrowseDB::getInstance()->isKnownArchive(token.text()));

    // A program whose sample was moved away from where it was.
    TestNode root;
    TestNode program(&root);
    VstSamplesPool* pool = VstSamplesPoolMock::create(&root);
    pool->setSampleRate(8000.0);
    const std::string lost = dir.path() + "/lost.wav";
    std::ofstream(lost, std::ios::binary) << silentWave();
    VstSample* zone = pool->newSample(&program);
    program.zones.push_back(zone);
    VstPath path(lost.c_str());
    VstSample::KeyRecord keys{-1, 0, 1, 127};
    ASSERT_TRUE(zone->setSampleFile(&path, &keys, false, true));
    std::remove(lost.c_str());
    zone->releaseAudio(false);
    zone->loadSample(false);
    ASSERT_EQ(pool->countMissingSamples(false), 1u);

    EXPECT_TRUE(pool->searchMediaDatabase(0, false, nullptr));
    EXPECT_TRUE(AutoBrowseDB::getInstance()->isKnownArchive(token.text()));
    ASSERT_TRUE(zone->path);
    EXPECT_EQ(std::string(zone->path->getTextPointer()),
              std::string("archive://") + token.text() + "/Kits/lost.wav");

    for (VstSample* z : program.zones)
        pool->deleteSample(z);
    program.zones.clear();
    VstSamplesPoolMock::destroyPool(pool);
    cache->removeReference();
    AutoBrowseDB::destroyInstance();
    unregisterStandardFolders();
}

} // namespace mediasearchpreparetest
