// Installed content archives in the plug-in: it mounts the archives the
// registry lists when it starts, a zone whose sample lives inside one plays
// through the built Tessel.so, and the archive's programs answer their
// categories from its index.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FRegistry.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/content/ContentTestSupport.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

namespace fs = std::filesystem;

using plugintest::sineAt;
using plugintest::sineWave;

constexpr int32_t kFrames = 20000;
constexpr int32_t kBlock = 512;
constexpr float kQuiet = 1e-8f;

class TesselArchivePlaysTest : public ::testing::Test
{
protected:
    // The archive holds the only copy of the sample; the registry lists it
    // as installed, as an installer does.
    void install()
    {
        const std::string archive = dir.path() + "/Library.kvb";
        // The category index: "PCat", version 1, one program with its codes 7 and 2.
        const std::string index = std::string("PCat") + std::string("\1\0\0\0\1\0\0\0", 8) + "Programs/Bass.fxp" +
                                  std::string("\0\7\0\2\0", 5);
        ASSERT_TRUE(contenttest::packArchive(
            archive, dir.path() + "/source",
            {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidA, "Library", "Lib")},
             {"Samples/sine.wav", sineWave(kFrames)},
             {"patchcategories.bin", index}}));
        fs::remove_all(dir.path() + "/source");
        FNPath value((std::string(ArchiveInfoCache::kRegistryKey) + "\\Library").c_str(), kPathFile);
        ASSERT_TRUE(FRegistry::writeRegistryString(0, &value, archive.c_str()));
    }

    // Program 0 with one plain zone over every key (root key 60) whose
    // sample is named inside the archive.
    std::vector<uint8_t> program()
    {
        VstSamplerEdit maker(plugintest::quietHost);
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        VstSamplerPatch* patch = maker.getProgramPatch(0);
        VstSample* zone = maker.getSamplesPool()->newSample(patch);
        const VstPath path((std::string("archive://") + contenttest::kTokenA + "/Samples/sine.wav").c_str());
        zone->setPath(&path);
        zone->setKeyRange(0, 127);
        zone->rootKey = 60;
        zone->velocityAmount = 0.0f;
        zone->ampEnvelopeOn = 0;
        zone->filterOn = 0;
        EXPECT_TRUE(patch->addSample(zone));
        void* data = nullptr;
        const int32_t size = maker.getChunk(&data, true);
        EXPECT_GT(size, 0);
        std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return chunk;
    }

    // Key 60 for `blocks` blocks from the start of a block, then released
    // until quiet; the first output.
    std::vector<float> play(int32_t blocks)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, 60, 100}});
        for (int32_t b = 0; b < blocks; ++b) {
            host.render(kBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int32_t b = 0; b < 100; ++b) {
            host.render(kBlock);
            bool quiet = true;
            for (float v : host.outputs()[0])
                quiet = quiet && std::fabs(v) <= kQuiet;
            if (quiet)
                break;
        }
        return left;
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    VstTestHost host;
};

} // namespace

TEST_F(TesselArchivePlaysTest, ASampleInsideAnInstalledArchivePlays)
{
    install();
    const std::vector<uint8_t> chunk = program();
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);

    // The streaming thread reads the sample's head into memory first.
    std::vector<float> out;
    plugintest::pollUntil([&] {
        out = play(8);
        int32_t silent = 0;
        for (float v : out)
            silent += std::fabs(v) <= kQuiet;
        return silent < 200;
    });
    // Channel level 1 and master 1; the centre pan halves each side.
    int32_t mismatches = 0;
    for (size_t i = 0; i < out.size(); ++i)
        mismatches += std::fabs(out[i] - 0.5 * sineAt(int64_t(i))) > 1e-5;
    EXPECT_EQ(mismatches, 0);
}

TEST_F(TesselArchivePlaysTest, AnArchiveThatIsNotInstalledLeavesItsZoneSilent)
{
    const std::vector<uint8_t> chunk = program();
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (float v : play(4))
        ASSERT_LE(std::fabs(v), kQuiet);
}

TEST_F(TesselArchivePlaysTest, ProgramsOfAnInstalledArchiveAnswerTheirCategoriesFromItsIndex)
{
    install();
    VstSamplerEdit sampler(plugintest::quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    const std::string inside = std::string("archive://") + contenttest::kTokenA + "/Programs/";
    int16_t category = 0, subCategory = 0;
    EXPECT_TRUE(sampler.readWriteProgramCategory((inside + "Bass.fxp").c_str(), category, subCategory, false));
    EXPECT_EQ(category, 7);
    EXPECT_EQ(subCategory, 2);
    EXPECT_FALSE(sampler.readWriteProgramCategory((inside + "Lead.fxp").c_str(), category, subCategory, false));
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}
