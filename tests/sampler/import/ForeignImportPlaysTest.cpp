// A GigaStudio, an EXS24 and a Kontakt instrument, each of one looped sine
// of 441 Hz at key 60, imported into a program and played by the built
// Tessel.so in our test host as a host meets it (a program chunk, then
// MIDI): every key sounds at its pitch.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GigTestFile.h"
#include "UsfImportTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/SourcePath.h"

namespace fs = std::filesystem;

namespace {

using namespace usfimporttest;

constexpr double kPlayRate = 44100.0;
constexpr int32_t kPlayBlock = 512;
constexpr double kSineHz = 441.0;

// The period near `expected` frames by the difference of the signal with
// its shifted self, refined between lags; 0 when none is found there.
double periodNear(const std::vector<float>& x, size_t from, size_t window, double expected)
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

class ForeignImportPlays : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kPlayRate), kPlayBlock);
    }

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
        UsfProg* program = load(0);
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

    std::vector<float> play(int32_t key, int32_t frames)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        while (int32_t(left.size()) < frames) {
            host.render(kPlayBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        left.resize(size_t(frames));
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 400; ++b) {
            host.render(kPlayBlock);
            float peak = 0.0f;
            for (float v : host.outputs()[0])
                peak = std::max(peak, std::fabs(v));
            if (peak < 1e-6f)
                break;
        }
        return left;
    }

    // The samples stream in after the program arrived: the first notes may be silent.
    std::vector<float> playWhenLoaded(int32_t key, int32_t frames)
    {
        for (int32_t tries = 0; tries < 100; ++tries) {
            std::vector<float> out = play(key, frames);
            if (level(out) > 1e-4)
                return out;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    void expectPitches()
    {
        for (int32_t key : {48, 60, 67, 72}) {
            SCOPED_TRACE("key " + std::to_string(key));
            const std::vector<float> out = playWhenLoaded(key, 44100);
            ASSERT_FALSE(out.empty()) << "the note never sounded";
            const double expected = kPlayRate / (kSineHz * std::pow(2.0, (key - 60) / 12.0));
            const double period = periodNear(out, 4410, 16384, expected);
            ASSERT_GT(period, 0.0);
            EXPECT_LT(std::fabs(1200.0 * std::log2(expected / period)), 5.0) << "period " << period;
        }
    }

    VstTestHost host;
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
