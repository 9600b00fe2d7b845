// Programs of sampler disks and files (Kurzweil on a FAT disk, E-mu, Roland,
// Akai S1000 and S3000) imported into programs and played by the built
// Tessel.so in our test host, as a host meets them (a program chunk, then
// MIDI): each plays its tone at the pitch of the key, whatever the rate its
// sample was recorded at.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "UsfImportTestSupport.h"
#include "sampler/import/UsfImportContext.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/SourcePath.h"

namespace diskplaystest {

using namespace disktest;

constexpr double kRate = 44100.0;
constexpr int32_t kBlock = 512;
constexpr int32_t kNoteFrames = 44100;
// Every test disk's tone: 441 Hz on key 69.
constexpr double kToneHz = 441.0;
constexpr int32_t kToneKey = 69;

// A sine of `period` frames; at 44100 Hz a period of 100 is 441 Hz.
std::vector<int16_t> sine(size_t count, double period)
{
    std::vector<int16_t> frames(count);
    for (size_t i = 0; i < count; ++i)
        frames[i] = int16_t(std::lround(12000.0 * std::sin(2.0 * M_PI * double(i) / period)));
    return frames;
}

// The period near `expected` frames, by the difference of the signal with
// its shifted self, refined between lags; 0 when there is none.
double periodOf(const std::vector<float>& x, size_t from, size_t window, double expected)
{
    const int32_t lo = std::max(2, int32_t(expected / 1.41));
    const int32_t hi = int32_t(expected * 1.41) + 1;
    if (from + window + size_t(hi) + 2 > x.size())
        return 0.0;
    std::vector<double> d(size_t(hi) + 2, 0.0);
    for (int32_t tau = lo - 1; tau <= hi + 1; ++tau) {
        double sum = 0.0, energy = 0.0;
        for (size_t i = from; i < from + window; ++i) {
            const double a = x[i], b = x[i + size_t(tau)];
            sum += (a - b) * (a - b);
            energy += a * a + b * b;
        }
        d[size_t(tau)] = energy > 0.0 ? sum / energy : 1.0;
    }
    int32_t best = lo;
    for (int32_t tau = lo; tau <= hi; ++tau)
        if (d[size_t(tau)] < d[size_t(best)])
            best = tau;
    if (best == lo || best == hi)
        return 0.0;
    const double a = d[size_t(best) - 1], b = d[size_t(best)], c = d[size_t(best) + 1];
    const double curve = a - 2 * b + c;
    return best + (curve > 0.0 ? 0.5 * (a - c) / curve : 0.0);
}

double level(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

class DiskImportPlays : public usfimporttest::ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
    }

    void useImporter(UsfImport* made)
    {
        importer.reset(made);
        bank = std::make_unique<UsfBank>();
    }

    // Imports the open item's program into program 0 of the sampler made
    // here and hands the program to the module as a host does.
    void importAndHandOver(int32_t index, int32_t typeCode)
    {
        UsfProg* program = load(index);
        ASSERT_NE(program, nullptr);
        auto c = std::make_unique<UsfImportContext>(sampler.get(), importer.get(), typeCode);
        UsfImportSettings settings;
        settings.targetFolder.setPath(samples.c_str());
        settings.targetProgram = 0;
        settings.importMode = kUsfImportReplace;
        settings.createDirectories = true;
        ASSERT_TRUE(askUsfImportOptions(*c, usfRememberedTargetFolder(), false, &settings));
        ASSERT_TRUE(importUsfPrograms(*c, {item(program)}, false));
        void* data = nullptr;
        const int32_t size = sampler->getChunk(&data, true);
        ASSERT_GT(size, 0);
        std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
    }

    std::vector<float> play(int32_t key)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        while (int32_t(left.size()) < kNoteFrames) {
            host.render(kBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        left.resize(size_t(kNoteFrames));
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 400; ++b) {
            host.render(kBlock);
            float peak = 0.0f;
            for (float v : host.outputs()[0])
                peak = std::max(peak, std::fabs(v));
            if (peak < 1e-6f)
                break;
        }
        return left;
    }

    // The samples stream in after the program arrived: the first notes may be silent.
    std::vector<float> playWhenLoaded(int32_t key)
    {
        for (int32_t tries = 0; tries < 100; ++tries) {
            std::vector<float> out = play(key);
            if (level(out) > 1e-4)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // The tone sounds at 441 Hz on key 69 and follows the keys around it.
    void expectInTune()
    {
        for (int32_t key : {kToneKey, kToneKey + 12, kToneKey - 7}) {
            SCOPED_TRACE("key " + std::to_string(key));
            const std::vector<float> out = playWhenLoaded(key);
            ASSERT_FALSE(out.empty()) << "the note never sounded";
            const double expected = kRate / (kToneHz * std::pow(2.0, (key - kToneKey) / 12.0));
            const double period = periodOf(out, 4410, 16384, expected);
            ASSERT_GT(period, 0.0);
            EXPECT_LT(std::fabs(1200.0 * std::log2(period / expected)), 5.0) << "period " << period << ", expected " << expected;
        }
    }

    VstTestHost host;
};

} // namespace diskplaystest

using namespace diskplaystest;

TEST_F(DiskImportPlays, AKurzweilProgramOnAFatDisk)
{
    // The tone's sample lies in a file that mtools copies onto a FAT disk.
    KrzHeader tone;
    tone.rootKey = kToneKey;
    tone.end = 49999;
    tone.flags = 0x90; // has data, not looped
    std::vector<KrzEntry> entries(117, KrzEntry{0, 1, 1}); // keys 12 to 127
    entries.push_back({0, 0, 1});
    const Bytes krz = krzFile({krzSample(1, "TONE", {tone}, false), krzKeymap(300, "ToneMap", entries),
                               krzProgram(1, "TONE", {KrzLayer{0, 127, 0, 0, 300, 0}})},
                              sine(50000, 100.0));
    const std::string image = home.path() + "/kurzweil.img", file = home.path() + "/tone.krz";
    ASSERT_TRUE(writeFile(file, krz));
    ASSERT_EQ(std::system(("mkfs.fat -C " + image + " 1440 > /dev/null && MTOOLS_SKIP_CHECK=1 mmd -i " + image +
                           " ::/SOUNDS && MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + file + " ::/SOUNDS/TONE.KRZ")
                              .c_str()),
              0);
    ASSERT_TRUE(patchFile(image, 3, "KMSI1.00", 8));
    UsfLib lib;
    useImporter(lib.newImageImport(image.c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Kurzweil/SOUNDS/TONE.KRZ"), kUsfOk);
    importAndHandOver(0, kUsfFileKurzweil);
    expectInTune();
}

TEST_F(DiskImportPlays, AnEmuPreset)
{
    UsfLib lib;
    useImporter(lib.newImageImport(testsupport::sourcePath("tests/fixtures/emu/emu-disk.img").c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Emu/SOUNDS/E4BANK"), kUsfOk);
    ASSERT_STREQ(importer->getProgramName(1), "Tone");
    importAndHandOver(1, kUsfDiskEmu);
    expectInTune();
}

TEST_F(DiskImportPlays, ARolandPatch)
{
    UsfLib lib;
    useImporter(lib.newImageImport(testsupport::sourcePath("tests/fixtures/roland/roland-disk.img").c_str()));
    ASSERT_TRUE(importer);
    ASSERT_EQ(importer->UsfOpenFile("Roland/Vol One/Perf C"), kUsfOk);
    ASSERT_STREQ(importer->getProgramName(0), "Tone");
    importAndHandOver(0, kUsfDiskRoland);
    expectInTune();
}

TEST_F(DiskImportPlays, AkaiProgramsOfBothRates)
{
    // The same tone recorded at 44100 Hz on an S1000 volume and at 22050 Hz
    // on an S3000 volume: both sound 441 Hz on key 69.
    AkaiDisk disk;
    AkaiVolume s1000, s3000;
    s1000.name = "S1000";
    s3000.name = "S3000";
    s3000.s3000 = true;
    AkaiSample full, half;
    full.name = "TONE";
    full.rootKey = kToneKey;
    full.frames = sine(50000, 100.0);
    half = full;
    half.rate = 22050;
    half.frames = sine(25000, 50.0);
    s1000.samples = {full};
    s3000.samples = {half};
    s1000.programs = s3000.programs = {{"TONE", {{0, 127, {{"TONE"}}}}}};
    disk.volumes = {s1000, s3000};
    disk.partitionBlocks = 40;
    const std::string image = home.path() + "/akai.img";
    ASSERT_TRUE(writeFile(image, disk.build()));
    for (const char* volume : {"S1000", "S3000"}) {
        SCOPED_TRACE(volume);
        UsfLib lib;
        useImporter(lib.newImageImport(image.c_str()));
        ASSERT_TRUE(importer);
        ASSERT_EQ(importer->UsfOpenFile((std::string("Akai/Partition A/") + volume).c_str()), kUsfOk);
        importAndHandOver(0, kUsfDiskAkai);
        expectInTune();
    }
}
