// Banks of imported SoundFont presets handed to the built Tessel.so as a host
// saves and reopens a project: what the chunks answer restores in a fresh
// module and plays the same notes; an import that would take the bank past
// what a chunk carries, or past the program slots, says what it left out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ImportPlaySupport.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/RecordedAlerts.h"

namespace importedbankroundtriptest {

namespace fs = std::filesystem;

namespace {

using namespace usfimporttest;
using namespace importplay;

constexpr const char* kFluid = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char* kTim = "/usr/share/sounds/sf2/TimGM6mb.sf2";

using Bytes = std::vector<uint8_t>;

Bytes chunkOf(VstTestHost& host, int32_t index)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, index, 0, &data);
    return size > 0 && data ? Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size) : Bytes();
}

// A fresh module that took the chunk; null when it refused it.
std::unique_ptr<VstTestHost> restored(Bytes chunk, int32_t index)
{
    auto host = std::make_unique<VstTestHost>();
    EXPECT_TRUE(host->load()) << host->error();
    host->start(float(kPlayRate), kPlayBlock);
    if (host->dispatch(vst::effSetChunk, index, intptr_t(chunk.size()), chunk.data()) != 1)
        return nullptr;
    return host;
}

// Both outputs of a few notes on the given MIDI channels, within the
// preloaded start of every sample.
std::vector<float> notes(VstTestHost& host, const std::vector<uint8_t>& channels)
{
    // The samples reach memory shortly after the chunk.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<VstTestHost::Midi> on, off;
    for (uint8_t channel : channels)
        for (uint8_t key : {48, 60, 67}) {
            on.push_back({0, uint8_t(0x90 | channel), key, 100});
            off.push_back({0, uint8_t(0x80 | channel), key, 0});
        }
    std::vector<float> out;
    host.sendMidi(on);
    for (int32_t b = 0; b < 40; ++b) {
        if (b == 30)
            host.sendMidi(off);
        host.render(kPlayBlock);
        for (const std::vector<float>& channel : host.outputs())
            out.insert(out.end(), channel.begin(), channel.end());
    }
    return out;
}

void expectSameNonSilentSound(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(level(a), 1e-3);
    size_t differing = 0, firstAt = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && !differing++)
            firstAt = i;
    }
    EXPECT_EQ(differing, 0u) << "of " << a.size() << " samples, the first at " << firstAt;
}

class ImportedBankRoundTripTest : public ImportPlayFixture
{
protected:
    void TearDown() override
    {
        setQuestionAlertFunction(nullptr);
        ImportPlayFixture::TearDown();
    }

    // The presets from `first` on (at most `count`) imported into the slots
    // from 0, their samples written below `folder`.
    bool importPresets(const char* file, int32_t first, int32_t count, const std::string& folder)
    {
        EXPECT_TRUE(openFile(file));
        std::vector<UsfProgramItem> items;
        for (int32_t i = first; i < first + count && i < importer->getProgramCount(); ++i)
            if (UsfProg* program = load(i))
                items.push_back(item(program));
        EXPECT_EQ(int32_t(items.size()), count);
        auto c = context(0, kUsfImportReplace, true, folder);
        names.clear();
        for (const UsfProgramItem& i : items)
            names.push_back(cleanUsfProgramName(i.name.c_str()));
        return importUsfPrograms(*c, items, false);
    }

    Bytes bankChunk()
    {
        void* data = nullptr;
        const int32_t size = sampler->getChunk(&data, false);
        return size > 0 ? Bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size) : Bytes();
    }

    int32_t usedPrograms()
    {
        int32_t used = 0;
        for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
            used += sampler->getProgramPatch(p)->isUsed();
        return used;
    }

    std::vector<std::string> names;
};

} // namespace

// The 128 melodic presets of FluidR3 (about 23 MB of content): the bank a
// host saved restores in a fresh module, and so does the program chunk, and
// both play what the module they came from plays, sample for sample.
TEST_F(ImportedBankRoundTripTest, GeneralMidiBankAndProgramRestoreInAFreshModule)
{
    if (!fs::exists(kFluid))
        GTEST_SKIP() << kFluid << " is not installed";
    ASSERT_TRUE(importPresets(kFluid, 0, 128, samples.string()));
    ASSERT_EQ(usedPrograms(), 128);
    const Bytes made = bankChunk();
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(made.size()), Bytes(made).data()), 1);

    const Bytes saved = chunkOf(host, 0);
    ASSERT_FALSE(saved.empty());
    std::unique_ptr<VstTestHost> reopened = restored(saved, 0);
    ASSERT_NE(reopened, nullptr) << "the bank the module saved is refused";
    const std::vector<uint8_t> channels = {0, 1, 5};
    expectSameNonSilentSound(notes(host, channels), notes(*reopened, channels));

    // Against a module that has played nothing yet: the notes above still ring.
    const Bytes program = chunkOf(host, 1);
    ASSERT_FALSE(program.empty());
    std::unique_ptr<VstTestHost> single = restored(program, 1);
    ASSERT_NE(single, nullptr) << "the program the module saved is refused";
    std::unique_ptr<VstTestHost> whole = restored(saved, 0);
    ASSERT_NE(whole, nullptr);
    expectSameNonSilentSound(notes(*whole, {0}), notes(*single, {0}));
}

// 136 presets at once into 128 slots: the slots are filled, and the user
// learns how many went in and which eight stayed out.
TEST_F(ImportedBankRoundTripTest, MorePresetsThanSlotsNameTheOnesLeftOut)
{
    if (!fs::exists(kTim))
        GTEST_SKIP() << kTim << " is not installed";
    testsupport::recordAlerts();
    EXPECT_FALSE(importPresets(kTim, 0, 136, samples.string()));
    EXPECT_EQ(usedPrograms(), 128);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    const std::string& message = testsupport::recordedAlerts()[0];
    EXPECT_NE(message.find("No more Tessel programs available!"), std::string::npos) << message;
    EXPECT_NE(message.find("128 programs imported, 8 left out: "), std::string::npos) << message;
    for (size_t i = 128; i < 136; ++i)
        EXPECT_NE(message.find(names[i]), std::string::npos) << names[i] << " in " << message;
    EXPECT_EQ(message.find(names[127] + ","), std::string::npos) << message;
}

// A relative target folder is taken from where the import runs: the zones
// name their files absolutely, and the bank restores wherever the host runs.
TEST_F(ImportedBankRoundTripTest, RelativeTargetFolderGivesABankThatRestores)
{
    if (!fs::exists(kTim))
        GTEST_SKIP() << kTim << " is not installed";
    const fs::path before = fs::current_path();
    fs::current_path(home.path());
    const bool imported = importPresets(kTim, 0, 1, "relative/import");
    fs::current_path(before);
    ASSERT_TRUE(imported);
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    ASSERT_GT(program->getTotalSampleCount(), 0);
    std::vector<VstSample*> zones;
    std::function<void(VstSamplerPatch*)> collect = [&](VstSamplerPatch* patch) {
        for (int32_t i = 0; i < patch->getSampleCount(); ++i)
            zones.push_back(patch->getSample(i));
        for (int32_t i = 0; i < patch->getChildCount(); ++i)
            collect(patch->getChild(i));
    };
    collect(program);
    ASSERT_FALSE(zones.empty());
    for (VstSample* zone : zones) {
        const std::string path = zone->getPath()->getTextPointer();
        EXPECT_TRUE(fs::path(path).is_absolute()) << path;
        EXPECT_EQ(path.rfind((fs::path(home.path()) / "relative/import").string(), 0), 0u) << path;
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    const Bytes made = bankChunk();
    ASSERT_FALSE(made.empty());
    std::unique_ptr<VstTestHost> reopened = restored(made, 0);
    ASSERT_NE(reopened, nullptr);
    EXPECT_GT(level(notes(*reopened, {0})), 1e-3);
}

// Zones with the longest paths fill the bank to just below what a chunk
// carries: it round-trips through the module whole. An import that would
// take it past the bound is refused with the message, the slot unchanged.
TEST_F(ImportedBankRoundTripTest, FullestBankRoundTripsAndTheImportPastItIsRefused)
{
    if (!fs::exists(kTim))
        GTEST_SKIP() << kTim << " is not installed";
    VstSamplesPool* pool = sampler->getSamplesPool();
    const std::string longName(200, 'z');
    std::string folder = home.path();
    // Paths of about the longest a zone keeps.
    while (folder.size() + longName.size() < VstPath::kTextSize - 24)
        folder += "/" + longName;
    // Zones of one path length: every record is as long as the first.
    int32_t zones = 0;
    auto addZone = [&](VstSamplerPatch* patch) {
        VstSample* zone = pool->newSample(patch);
        ASSERT_NE(zone, nullptr);
        char number[16];
        std::snprintf(number, sizeof number, "%08d.wav", zones++);
        const VstPath path((folder + "/" + number).c_str());
        zone->setPath(&path);
        zone->setKeyRange(zones % 128, zones % 128);
        ASSERT_TRUE(patch->addSample(zone));
    };
    int64_t content = VstSampler::kBankContentOverhead;
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        content += VstSampler::programContentSize(*sampler->getProgramPatch(p));
    VstSamplerPatch* first = sampler->getProgramPatch(1);
    const int64_t empty = VstSampler::programContentSize(*first);
    addZone(first);
    const int64_t zoneBytes = VstSampler::programContentSize(*first) - empty;
    ASSERT_GT(zoneBytes, VstPath::kTextSize);
    // Room left for less than two more.
    const int64_t total = (kMaxChunkContent - content) / zoneBytes - 1;
    ASSERT_LT(total, int64_t(VstSamplerPatch::kMaxZones) * 127);
    for (int32_t p = 1; p < VstSampler::kNumPrograms; ++p)
        while (zones < total && sampler->getProgramPatch(p)->getSampleCount() < VstSamplerPatch::kMaxZones)
            addZone(sampler->getProgramPatch(p));

    const Bytes made = bankChunk();
    ASSERT_FALSE(made.empty()) << "the fullest bank is not saved";
    const int64_t written = int64_t(plugintest::decodeChunk(made).size());
    EXPECT_LE(written, kMaxChunkContent);
    // Programs after the last used one are not written.
    EXPECT_GT(written, kMaxChunkContent - (int64_t(1) << 20));
    std::unique_ptr<VstTestHost> reopened = restored(made, 0);
    ASSERT_NE(reopened, nullptr) << "the fullest bank is refused";

    testsupport::recordAlerts();
    EXPECT_FALSE(importPresets(kTim, 0, 1, samples.string()));
    EXPECT_FALSE(sampler->getProgramPatch(0)->isUsed());
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    const std::string& message = testsupport::recordedAlerts()[0];
    EXPECT_NE(message.find("more than 64 MB"), std::string::npos) << message;
    EXPECT_NE(message.find("0 programs imported, 1 left out: " + names[0]), std::string::npos) << message;
    EXPECT_FALSE(bankChunk().empty());
}

} // namespace importedbankroundtriptest
