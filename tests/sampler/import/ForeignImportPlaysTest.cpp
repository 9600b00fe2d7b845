// A GigaStudio, a DLS, an EXS24 and a Kontakt instrument, each of one looped sine
// of 441 Hz at key 60, imported into a program and played by the built
// Tessel.so in our test host as a host meets it (a program chunk, then
// MIDI): every key sounds at its pitch.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GigTestFile.h"
#include "ImportPlaySupport.h"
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
};

} // namespace

TEST_F(ForeignImportPlays, GigaStudioInstrument)
{
    const std::string file = (fs::path(home.path()) / "Sine.gig").string();
    {
        gig::File gigFile;
        std::vector<gigtest::GigSample> waves;
        gigtest::GigSample sine = gigtest::addSample(gigFile, "Sine", 1, 44100, 4410, 1, 60);
        for (size_t i = 0; i < sine.frames.size(); ++i)
            sine.frames[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
        sine.sample->Loops = 1;
        sine.sample->LoopStart = 400;
        sine.sample->LoopEnd = 4399;
        sine.sample->LoopSize = 4000;
        waves.push_back(sine);
        gig::Instrument* instrument = gigFile.AddInstrument();
        instrument->pInfo->Name = "Sine";
        gig::Region* region = gigtest::addRegion(instrument, sine.sample, 0, 127, {});
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, 400, 4000};
        region->pDimensionRegions[0]->AddSampleLoop(&loop);
        gigtest::save(gigFile, file, waves);
    }
    importAndHandOver(kUsfFileGiga, file);
    expectPitches();
}

TEST_F(ForeignImportPlays, DlsInstrument)
{
    // A plain DLS region: the wave's unity note and loop in the region's
    // own sample settings.
    const std::string file = (fs::path(home.path()) / "Sine.dls").string();
    {
        DLS::File dls;
        DLS::Sample* sine = dls.AddSample();
        sine->pInfo->Name = "Sine";
        sine->Channels = 1;
        sine->BitDepth = 16;
        sine->FrameSize = 2;
        sine->SamplesPerSecond = 44100;
        sine->Resize(4410);
        std::vector<int16_t> frames(4410);
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = int16_t(std::lround(12000 * std::sin(2 * M_PI * kSineHz * double(i) / kPlayRate)));
        DLS::Instrument* instrument = dls.AddInstrument();
        instrument->pInfo->Name = "Sine";
        DLS::Region* region = instrument->AddRegion();
        region->SetSample(sine);
        region->SetKeyRange(0, 127);
        region->UnityNote = 60;
        DLS::sample_loop_t loop{sizeof(DLS::sample_loop_t), 0, 400, 4000};
        region->AddSampleLoop(&loop);
        dls.Save(file);
        sine->Write(frames.data(), frames.size());
    }
    importAndHandOver(kUsfFileGiga, file);
    expectPitches();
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
