// A measurement, run by hand: every preset of TimGM6mb and FluidR3_GM
// imported and played by the built Tessel.so in our test host beside
// FluidSynth (reverb and chorus off), at three keys and three velocities,
// and how many renders keep within 3 dB and 10 cents of FluidSynth. Levels
// are taken against the median difference of the font's renders (the two
// players' master gains differ); pitch by the drift of the lag at which the
// two match, or by their periods where that fails. Each render outside is
// printed with its figures, and with SURVEY_OUT set they all go to that file.
// SURVEY_ONLY=bank:number,... plays those presets alone, and with
// SURVEY_DUMP=dir each render of both players goes there as raw 32-bit
// floats ("bank-number-key-velocity.ours" and ".theirs"); levels are then
// taken against SURVEY_OFFSET dB (the font's median of a whole survey).
// SURVEY_FONT names another file to play in place of the font.
//
//   test_sampler_import_e2e --gtest_also_run_disabled_tests --gtest_filter='SoundFontSurvey*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../SoundFontPlaySupport.h"

namespace soundfontsurveytest {

namespace {

using namespace soundfontplay;

constexpr int32_t kMelodicKeys[] = {48, 60, 72};
// Kick, snare and closed hi-hat of a kit.
constexpr int32_t kDrumKeys[] = {36, 38, 42};
constexpr int32_t kVelocities[] = {40, 80, 127};
// Half a second a note, in whole blocks; pitch measured from 46 ms to 0.25 s.
constexpr int32_t kFrames = 22528;
constexpr size_t kFrom = 2048, kTo = 11025;

struct Render
{
    int32_t bank, number, key, velocity;
    std::string name;
    double decibels, cents;
    bool silentHere, silentThere;
};

template <const char* kPath>
class SoundFontSurvey : public SoundFontPlayFixture
{
protected:
    SoundFontSurvey() : SoundFontPlayFixture(std::getenv("SURVEY_FONT") ? std::getenv("SURVEY_FONT") : kPath) {}

    void survey()
    {
        std::vector<std::pair<int32_t, int32_t>> all = fluid.presets();
        std::sort(all.begin(), all.end());
        if (const char* only = std::getenv("SURVEY_ONLY")) {
            std::vector<std::pair<int32_t, int32_t>> chosen;
            for (const char* at = only; *at;) {
                int32_t b = 0, n = 0, used = 0;
                if (std::sscanf(at, "%d:%d%n", &b, &n, &used) != 2)
                    break;
                chosen.emplace_back(b, n);
                at += used;
                at += *at == ',';
            }
            all.erase(std::remove_if(all.begin(), all.end(),
                                     [&](const auto& p) {
                                         return std::find(chosen.begin(), chosen.end(), p) == chosen.end();
                                     }),
                      all.end());
        }
        std::vector<Render> renders;
        // At most 128 programs a bank.
        for (size_t first = 0; first < all.size(); first += 128) {
            const size_t end = std::min(all.size(), first + 128);
            std::vector<UsfProg*> programs;
            for (size_t i = first; i < end; ++i) {
                const int32_t index = programNamed(fluid.presetName(all[i].first, all[i].second));
                ASSERT_GE(index, 0) << fluid.presetName(all[i].first, all[i].second);
                programs.push_back(load(index));
            }
            importAndHandOver(programs, kUsfFileSoundFont);
            for (size_t i = first; i < end; ++i) {
                const auto [bankNumber, number] = all[i];
                selectProgram(int32_t(i - first));
                ASSERT_TRUE(fluid.select(bankNumber, number));
                const bool drums = bankNumber == 128;
                for (int32_t key : drums ? kDrumKeys : kMelodicKeys)
                    for (int32_t velocity : kVelocities) {
                        const std::vector<float> theirs = fluid.strike(key, kFrames, velocity);
                        const std::vector<float> ours = strike(key, kFrames, uint8_t(velocity));
                        Render r{bankNumber, number, key, velocity, fluid.presetName(bankNumber, number), 0.0, 0.0,
                                 level(ours) <= 1e-6, level(theirs) <= 1e-6};
                        r.decibels = decibels(level(ours)) - decibels(level(theirs));
                        r.cents = centsAbove(theirs, ours, kFrom, kTo);
                        if (!(std::fabs(r.cents) < 10.0)) {
                            const double byPeriods = periodCentsAbove(theirs, ours, kFrom, kTo);
                            if (std::fabs(byPeriods) < std::fabs(r.cents) || std::isnan(r.cents))
                                r.cents = byPeriods;
                        }
                        if (const char* dir = std::getenv("SURVEY_DUMP")) {
                            const std::string stem = std::string(dir) + "/" + std::to_string(bankNumber) + "-" +
                                                     std::to_string(number) + "-" + std::to_string(key) + "-" +
                                                     std::to_string(velocity);
                            for (const auto& [suffix, x] : {std::pair{".ours", &ours}, std::pair{".theirs", &theirs}})
                                if (FILE* f = std::fopen((stem + suffix).c_str(), "wb")) {
                                    std::fwrite(x->data(), sizeof(float), x->size(), f);
                                    std::fclose(f);
                                }
                        }
                        renders.push_back(r);
                    }
            }
        }
        report(renders);
    }

    static void report(const std::vector<Render>& renders)
    {
        std::vector<double> levels;
        for (const Render& r : renders)
            if (!r.silentHere && !r.silentThere)
                levels.push_back(r.decibels);
        std::sort(levels.begin(), levels.end());
        const char* given = std::getenv("SURVEY_OFFSET");
        const double offset = given ? std::atof(given) : levels.empty() ? 0.0 : levels[levels.size() / 2];
        FILE* out = nullptr;
        if (const char* file = std::getenv("SURVEY_OUT"))
            out = std::fopen(file, "a");
        int32_t within = 0, loud = 0, offPitch = 0, unmeasured = 0, silent = 0;
        std::vector<double> deviations, cents;
        for (const Render& r : renders) {
            // No zone on the key on either side.
            if (r.silentHere && r.silentThere) {
                ++within;
                continue;
            }
            const double d = r.decibels - offset;
            const bool levelOut = std::fabs(d) > 3.0;
            const bool pitchOut = !std::isnan(r.cents) && std::fabs(r.cents) > 10.0;
            if (!r.silentHere && !r.silentThere)
                deviations.push_back(std::fabs(d));
            if (!std::isnan(r.cents))
                cents.push_back(std::fabs(r.cents));
            silent += r.silentHere || r.silentThere;
            unmeasured += std::isnan(r.cents);
            loud += levelOut;
            offPitch += pitchOut;
            const bool outside = levelOut || pitchOut || r.silentHere || r.silentThere;
            within += !outside;
            if (outside || out)
                std::fprintf(out ? out : stdout, "%s%d:%d\t%s\tkey %d\tvelocity %d\t%+.2f dB\t%+.1f cents%s\n",
                             outside ? "" : "ok ", r.bank, r.number, r.name.c_str(), r.key, r.velocity, d, r.cents,
                             r.silentHere ? "\tsilent here" : r.silentThere ? "\tsilent in FluidSynth" : "");
        }
        if (out)
            std::fclose(out);
        auto quantile = [](std::vector<double> v, double q) {
            if (v.empty())
                return std::nan("");
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
        };
        std::printf("%zu renders, level offset %+.2f dB: %d within 3 dB and 10 cents, %d outside "
                    "(%d by level, %d by pitch, %d silent on one side); %d without a pitch measure; "
                    "level |dB| median %.2f p90 %.2f; pitch |cents| median %.2f p90 %.2f\n",
                    renders.size(), offset, within, int32_t(renders.size()) - within, loud, offPitch, silent,
                    unmeasured, quantile(deviations, 0.5), quantile(deviations, 0.9), quantile(cents, 0.5),
                    quantile(cents, 0.9));
    }
};

constexpr char kTimGM6mb[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr char kFluidR3[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

using SoundFontSurveyTimGM6mb = SoundFontSurvey<kTimGM6mb>;
using SoundFontSurveyFluidR3 = SoundFontSurvey<kFluidR3>;

} // namespace

TEST_F(SoundFontSurveyTimGM6mb, DISABLED_EveryPresetAtThreeKeysAndVelocities)
{
    survey();
}

TEST_F(SoundFontSurveyFluidR3, DISABLED_EveryPresetAtThreeKeysAndVelocities)
{
    survey();
}

} // namespace soundfontsurveytest
