// Program files written beside an import: byte for byte what a save of the
// same program writes, each under a name of its own, and a file that cannot
// be written is told with its name once every file is done.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstProgramFileQueue.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace programfilequeuetest {

namespace {

using plugintest::quietHost;

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> alerts;

int32_t recordAlert(const char* message, const char*, const char*, const char*, bool* dontAskAgain)
{
    alerts.emplace_back(message ? message : "");
    if (dontAskAgain)
        *dontAskAgain = false;
    return 1;
}

class AlertRecorder
{
public:
    AlertRecorder() : previous(getQuestionAlertFunction())
    {
        alerts.clear();
        setQuestionAlertFunction(recordAlert);
    }
    ~AlertRecorder() { setQuestionAlertFunction(previous); }

private:
    FQuestionAlertFunction previous;
};

class ProgramFileQueueTest : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(home.path()) / "programs";
        std::filesystem::create_directories(folder / "queued");
        plugintest::writeWave(folder / "tone.wav", 4410);
        sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        // Programs of different sizes: one zone more each.
        for (int32_t p = 0; p < kFiles; ++p) {
            VstSamplerPatch* patch = sampler.getProgramPatch(p);
            patch->setName(("Program " + std::to_string(p)).c_str());
            for (int32_t z = 0; z <= p; ++z)
                ASSERT_TRUE(patch->addSample(
                    plugintest::newPlainZone(sampler, patch, folder / "tone.wav", z * 4, z * 4 + 3, 60 + z)));
        }
    }
    void TearDown() override { sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    static constexpr int32_t kFiles = 12;
    testsupport::TempHome home;
    std::filesystem::path folder;
    VstSamplerEdit sampler{quietHost};
};

} // namespace

// Each file holds exactly what savePatchFile writes for its program at its
// path (the path is part of the content); the same name asked for twice,
// while the first file may still be being written, gives two files.
TEST_P(ProgramFileQueueTest, FilesAreThoseASaveWritesEachUnderItsOwnName)
{
    AlertRecorder recorder;
    std::vector<std::string> written;
    {
        VstProgramFileQueue queue(GetParam());
        EXPECT_EQ(queue.getWorkerCount(), GetParam());
        for (int32_t p = 0; p < kFiles; ++p) {
            VstPath path((folder / "queued" / ("p" + std::to_string(p / 2) + ".fxp")).c_str());
            ASSERT_TRUE(queue.makeUnique(path));
            ASSERT_TRUE(queue.add(sampler, path.getTextPointer(), *sampler.getProgramPatch(p), 0));
            written.push_back(path.getTextPointer());
        }
        EXPECT_TRUE(queue.finish());
    }
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), size_t(kFiles));
    EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(folder / "queued"), {})), size_t(kFiles));
    for (int32_t p = 0; p < kFiles; ++p) {
        SCOPED_TRACE(written[size_t(p)]);
        const std::vector<uint8_t> queued = readFile(written[size_t(p)]);
        ASSERT_GT(queued.size(), 100u);
        ASSERT_TRUE(sampler.savePatchFile(written[size_t(p)].c_str(), *sampler.getProgramPatch(p), 0));
        EXPECT_EQ(readFile(written[size_t(p)]), queued);
    }
    // And each loads as its program.
    for (int32_t p = 0; p < kFiles; ++p) {
        ASSERT_TRUE(sampler.loadProgramFile(written[size_t(p)].c_str(), kFiles));
        EXPECT_EQ(sampler.getProgramPatch(kFiles)->getName(), "Program " + std::to_string(p));
        EXPECT_EQ(sampler.getProgramPatch(kFiles)->getSampleCount(), p + 1);
    }
}

// A worker finishes the file of a name while makeUnique is between its looks
// at the queue and at the disk: the name still counts as taken, and both
// programs land in files of their own.
TEST_P(ProgramFileQueueTest, ANameFreedBetweenMakeUniquesLooksIsStillTaken)
{
    if (GetParam() == 0)
        GTEST_SKIP() << "without workers each file is written within add";
    AlertRecorder recorder;
    std::vector<std::string> written;
    {
        VstProgramFileQueue queue(GetParam());
        std::atomic<bool> letWrite{false};
        std::atomic<bool> armed{false};
        std::atomic<bool> looked{false};
        queue.testBeforeWrite = [&] {
            EXPECT_TRUE(plugintest::pollUntil([&] { return letWrite.load(); }, 1));
        };
        queue.testBetweenLooks = [&] {
            if (!armed.load() || looked.exchange(true))
                return;
            letWrite = true;
            EXPECT_TRUE(queue.finish()); // the first file is in place and no longer queued
        };
        for (int32_t p = 0; p < 2; ++p) {
            VstPath path((folder / "queued" / "twice.fxp").c_str());
            ASSERT_TRUE(queue.makeUnique(path));
            ASSERT_TRUE(queue.add(sampler, path.getTextPointer(), *sampler.getProgramPatch(p), 0));
            written.push_back(path.getTextPointer());
            armed = true;
        }
        letWrite = true;
        EXPECT_TRUE(looked.load());
        EXPECT_TRUE(queue.finish());
    }
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(written[0], written[1]);
    for (int32_t p = 0; p < 2; ++p) {
        ASSERT_TRUE(sampler.loadProgramFile(written[size_t(p)].c_str(), kFiles));
        EXPECT_EQ(sampler.getProgramPatch(kFiles)->getName(), "Program " + std::to_string(p));
        EXPECT_EQ(sampler.getProgramPatch(kFiles)->getSampleCount(), p + 1);
    }
}

// A disk that takes no more: every file that could not be written is told
// with its name once the queue is finished, and no part of one is left.
TEST_P(ProgramFileQueueTest, AFileThatCannotBeWrittenIsToldWithItsName)
{
    AlertRecorder recorder;
    std::vector<std::string> paths;
    bool finished = true;
    {
        VstProgramFileQueue queue(GetParam());
        testsupport::FileSizeLimit limit(64);
        for (int32_t p = 0; p < 4; ++p) {
            paths.push_back((folder / "queued" / ("full" + std::to_string(p) + ".fxp")).string());
            queue.add(sampler, paths.back().c_str(), *sampler.getProgramPatch(p), 0);
        }
        finished = queue.finish();
    }
    EXPECT_FALSE(finished);
    ASSERT_EQ(alerts.size(), paths.size());
    for (const std::string& path : paths) {
        size_t told = 0;
        for (const std::string& alert : alerts)
            if (alert.find(path) != std::string::npos && alert.find(strerrordesc_np(EFBIG)) != std::string::npos)
                ++told;
        EXPECT_EQ(told, 1u) << path;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "queued"));
}

INSTANTIATE_TEST_SUITE_P(Workers, ProgramFileQueueTest, ::testing::Values(0, 3));

} // namespace programfilequeuetest
