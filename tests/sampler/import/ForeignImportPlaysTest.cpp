// A GigaStudio, a DLS, an EXS24 and a Kontakt instrument, each of one looped sine
// of 441 Hz at key 60, imported into a program and played by the built
// Tessel.so in our test host as a host meets it (a program chunk, then
// MIDI): every key sounds at its pitch.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GigTestFile.h"
#include "ImportPlaySupport.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"

namespace foreignimportplaystest {

namespace fs = std::filesystem;

namespace {

using namespace usfimporttest;

using namespace importplay;

constexpr double kSineHz = 441.0;

class ForeignImportPlays : public ImportPlayFixture
{
protected:
    // Opens the instrument with the importer of its kind, imports its first
    // program into program 0 and hands that to the module.
    void importAndHandOver(int32_t typeCode, const std::string& file)
    {
        path = file;
        UsfLib lib;
        importer.reset(lib.newFileImport(typeCode));
        ASSERT_TRUE(importer);
        ASSERT_EQ(importer->UsfOpenFile(path.c_str()), kUsfOk);
        bank = std::make_unique<UsfBank>();
        ImportPlayFixture::importAndHandOver(load(0), typeCode);
    }

    void expectPitches() { expectInTune({48, 60, 67, 72}, 60, kSineHz); }

    // A GigaStudio file of one instrument named after its mono wave at key
    // 60, whose dimension region loops (and, with `waveLoop`, the wave too).
    std::string writeGig(const char* name, const std::vector<int16_t>& frames, uint32_t loopStart,
                         uint32_t loopLength, bool waveLoop,
                         const std::function<void(gig::DimensionRegion&)>& shape = {})
    {
        const std::string file = (fs::path(home.path()) / (std::string(name) + ".gig")).string();
        gig::File gigFile;
        std::vector<gigtest::GigSample> waves;
        gigtest::GigSample wave = gigtest::addSample(gigFile, name, 1, 44100, int32_t(frames.size()), 1, 60);
        wave.frames = frames;
        if (waveLoop) {
            wave.sample->Loops = 1;
            wave.sample->LoopStart = loopStart;
            wave.sample->LoopEnd = loopStart + loopLength - 1;
            wave.sample->LoopSize = loopLength;
        }
        waves.push_back(wave);
        gig::Instrument* instrument = gigFile.AddInstrument();
        instrument->pInfo->Name = name;
        gig::Region* region = gigtest::addRegion(instrument, wave.sample, 0, 127, {});
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, loopStart, loopLength};
        region->pDimensionRegions[0]->AddSampleLoop(&loop);
        if (shape)
            shape(*region->pDimensionRegions[0]);
        gigtest::save(gigFile, file, waves);
        return file;
    }

    // A DLS file of one instrument named after its mono wave, whose plain
    // region plays it at key 60 with the loop.
    std::string writeDls(const char* name, const std::vector<int16_t>& frames, uint32_t loopStart, uint32_t loopLength,
                         uint32_t rate = 44100, int32_t gainCentibels = 0)
    {
        const std::string file = (fs::path(home.path()) / (std::string(name) + ".dls")).string();
        DLS::File dls;
        DLS::Sample* wave = dls.AddSample();
        wave->pInfo->Name = name;
        wave->Channels = 1;
        wave->BitDepth = 16;
        wave->FrameSize = 2;
        wave->SamplesPerSecond = rate;
        wave->Resize(frames.size());
        DLS::Instrument* instrument = dls.AddInstrument();
        instrument->pInfo->Name = name;
        DLS::Region* region = instrument->AddRegion();
        region->SetSample(wave);
        region->SetKeyRange(0, 127);
        region->UnityNote = 60;
        // The field holds the attenuation, centibels in its high word.
        region->SetGain(-gainCentibels * 65536);
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, loopStart, loopLength};
        region->AddSampleLoop(&loop);
        dls.Save(file);
        wave->Write(const_cast<int16_t*>(frames.data()), frames.size());
        return file;
    }

    // A noise of 4410 frames held for a second at its own pitch and rate:
    // the loop repeats frame for frame, and the note sounds on long past
    // the sample's end.
    void expectLoopHeld(int32_t loopFrames)
    {
        const std::vector<float> held = play(60, 44100);
        EXPECT_EQ(repeatLag(held, 22050, 4096, loopFrames, 8), loopFrames);
        EXPECT_GT(level(std::vector<float>(held.begin() + 39690, held.end())),
                  0.5 * level(std::vector<float>(held.begin() + 441, held.begin() + 4410)))
            << "the note stopped with its sample";
    }
};

} // namespace

TEST_F(ForeignImportPlays, GigaStudioInstrument)
{
    std::vector<int16_t> frames(4410);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
    importAndHandOver(kUsfFileGiga, writeGig("Sine", frames, 400, 4000, true));
    expectPitches();
}

TEST_F(ForeignImportPlays, DlsInstrument)
{
    // A plain DLS region: the wave's unity note and loop in the region's
    // own sample settings.
    std::vector<int16_t> frames(4410);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
    importAndHandOver(kUsfFileGiga, writeDls("Sine", frames, 400, 4000));
    expectPitches();
}

TEST_F(ForeignImportPlays, GigaStudioDimensionRegionLoopHoldsTheNote)
{
    // The loop is the dimension region's own; the wave has none.
    importAndHandOver(kUsfFileGiga, writeGig("Noise", noiseFrames(4410), 400, 4000, false));
    expectLoopHeld(4000);
}

TEST_F(ForeignImportPlays, DlsLoopToTheLastFramePlaysItsWholeLength)
{
    importAndHandOver(kUsfFileGiga, writeDls("Noise", noiseFrames(4410), 400, 4010));
    expectLoopHeld(4010);
}

// A region's boost (a negative attenuation) plays whole, also past the
// 6 dB a zone's "Volume" holds.
TEST_F(ForeignImportPlays, DlsRegionBoostsPlayTheirWholeGain)
{
    std::vector<int16_t> frames(4410);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(std::lround(2000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
    auto levelOf = [&](int32_t gainCentibels) {
        importAndHandOver(kUsfFileGiga, writeDls(("Sine" + std::to_string(gainCentibels)).c_str(), frames, 400, 4000,
                                                 44100, gainCentibels));
        const std::vector<float> note = play(60, 22050);
        return level(std::vector<float>(note.begin() + 4410, note.end()));
    };
    const double plain = levelOf(0);
    ASSERT_GT(plain, 0.0);
    for (const int32_t gain : {60, 120, -60}) {
        SCOPED_TRACE(gain);
        EXPECT_NEAR(20.0 * std::log10(levelOf(gain) / plain), gain / 10.0, 0.2);
    }
}

// A dimension region's crossfade on the velocity or the mod wheel plays,
// against the same region without it, silent below the fade's start, the
// fade's share within it and whole past its end.
TEST_F(ForeignImportPlays, GigaStudioCrossfadePlaysItsLevelAtTheValuesItNames)
{
    std::vector<int16_t> frames(4410);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = int16_t(std::lround(8000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
    struct Case
    {
        const char* what;
        gig::leverage_ctrl_t::type_t type;
        uint controller;
    };
    const Case cases[] = {
        {"velocity", gig::leverage_ctrl_t::type_velocity, 0},
        {"mod wheel", gig::leverage_ctrl_t::type_controlchange, 1},
    };
    constexpr int32_t kFadeStart = 40, kFadeEnd = 80;
    const int32_t values[] = {20, 60, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool velocity = c.type == gig::leverage_ctrl_t::type_velocity;
        auto levels = [&](const char* name, bool faded) {
            importAndHandOver(kUsfFileGiga, writeGig(name, frames, 400, 4000, true, [&](gig::DimensionRegion& d) {
                                  if (!faded)
                                      return;
                                  d.AttenuationController.type = c.type;
                                  d.AttenuationController.controller_number = c.controller;
                                  d.Crossfade = {uint8_t(kFadeStart), uint8_t(kFadeEnd), 127, 127};
                              }));
            std::vector<double> out;
            for (const int32_t v : values) {
                if (!velocity) {
                    host.sendMidi({{0, 0xB0, 1, uint8_t(v)}});
                    host.render(kPlayBlock);
                }
                const std::vector<float> note = play(60, 22050, uint8_t(velocity ? v : 100));
                out.push_back(level(std::vector<float>(note.begin() + 4410, note.end())));
            }
            return out;
        };
        const std::vector<double> plain = levels(velocity ? "PlainV" : "PlainW", false);
        const std::vector<double> faded = levels(velocity ? "FadedV" : "FadedW", true);
        for (size_t i = 0; i < plain.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "at " << values[i]);
            ASSERT_GT(plain[i], 0.0);
            const double share = std::clamp(double(values[i] - kFadeStart) / (kFadeEnd - kFadeStart), 0.0, 1.0);
            const double gain = faded[i] / plain[i];
            if (share == 0.0)
                EXPECT_LT(gain, 0.01) << "the fade's start let the note through";
            else
                EXPECT_NEAR(20.0 * std::log10(gain), 20.0 * std::log10(share), 1.0) << "gain " << gain;
        }
    }
}

// A wave whose header gives a rate no file can have leaves its program out,
// and the import says which and why instead of answering success.
TEST_F(ForeignImportPlays, ADlsWaveOfAnImpossibleRateLeavesItsProgramOutAndTheImportSaysWhy)
{
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    for (const uint32_t rate : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rate);
        path = writeDls("Broken", noiseFrames(4410), 400, 4000, rate);
        UsfLib lib;
        importer.reset(lib.newFileImport(kUsfFileGiga));
        ASSERT_TRUE(importer);
        ASSERT_EQ(importer->UsfOpenFile(path.c_str()), kUsfOk);
        bank = std::make_unique<UsfBank>();
        std::vector<UsfProgramItem> items{item(load(0))};
        ASSERT_NE(items[0].program, nullptr);
        auto c = context(0, kUsfImportReplace, false, {}, kUsfFileGiga);
        testsupport::recordAlerts();
        EXPECT_FALSE(importUsfPrograms(*c, items, false));
        EXPECT_EQ(c->importedCount, 0);
        const std::vector<std::string>& told = testsupport::recordedAlerts();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("has an impossible sample rate (" + std::to_string(rate) + " Hz)"), std::string::npos)
            << told[0];
        setQuestionAlertFunction(previous);
    }
}

TEST_F(ForeignImportPlays, Exs24Instrument)
{
    const fs::path folder = fs::path(home.path()) / "exs";
    fs::copy(testsupport::sourcePath("tests/fixtures/exs"), folder, fs::copy_options::recursive);
    importAndHandOver(kUsfFileExs, (folder / "Sine.exs").string());
    expectPitches();
}

TEST_F(ForeignImportPlays, KontaktInstrument)
{
    const fs::path folder = fs::path(home.path()) / "nki";
    fs::copy(testsupport::sourcePath("tests/fixtures/nki"), folder, fs::copy_options::recursive);
    importAndHandOver(kUsfFileKontakt, (folder / "Sine.nki").string());
    expectPitches();
}

} // namespace foreignimportplaystest
