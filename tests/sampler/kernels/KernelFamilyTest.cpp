#include "sampler/kernels/KernelFamilyImpl.h"
#include "sampler/kernels/RoutineTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KernelTestVoice.h"

using namespace kerneltest;

namespace {

const char* layoutName(RenderLayout l)
{
    return l == RenderLayout::mono ? "mono" : l == RenderLayout::stereo ? "stereo" : "multichannel";
}

const char* filterName(RenderFilter f)
{
    static const char* names[] = {"none", "two-pole", "ladder", "filter object"};
    return names[int32_t(f)];
}

std::vector<float> makeSample(int32_t frames, int32_t channels, uint32_t seed = 1)
{
    std::vector<float> s(size_t(frames) * size_t(channels));
    uint32_t x = seed;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            x = x * 214013u + 2531011u;
            const float noise = float((x >> 16) & 0x7fff) / 32768.0f - 0.5f;
            s[size_t(f) * size_t(channels) + size_t(c)] =
                0.6f * float(std::sin(0.05 * f * (c + 1) + c)) + 0.2f * noise;
        }
    return s;
}

// A zone with modulation ranges, sends and a waveshaper table of its own.
struct TestZone
{
    VstSample zone{nullptr, 44100.0, kBlockSize};
    std::vector<float> shaper = std::vector<float>(4096);

    explicit TestZone(const VoiceSetup& s)
    {
        for (int32_t i = 0; i < 4096; ++i)
            shaper[size_t(i)] = float(std::tanh((i - 2047) / 1024.0)) * 0.01f;
        zone.channelCount = s.channels;
        zone.pan = 0.4;
        zone.outputGain = 0.8f;
        zone.velocityAmount = 0.5f;
        zone.rateRatio = s.rateRatio;
        zone.dcfAmount = 0.7f;
        zone.fatness = s.shaper ? 0.4f : 0.0f;
        zone.shaperTable = s.shaper ? shaper.data() : nullptr;
        zone.lfo1Frequency = 0.4f;
        zone.lfo2Frequency = 0.7f;
        zone.lfo2Sync = 0.5f;
        for (int32_t k = 0; k < 12; ++k) {
            zone.modValue[k] = 0.45f + 0.02f * float(k);
            zone.modValueLow[k] = 0.1f;
            zone.modValueHigh[k] = 0.9f;
        }
        for (int32_t k = 0; k < 4; ++k)
            zone.sendLevels[k] = 0.1f * float(k + 1);
    }
    ~TestZone() { zone.shaperTable = nullptr; }
};

// Renders one voice block by block as the voice's block render would:
// level cleared, sends positioned, the anti-denormal offset flipped after.
struct RenderRun
{
    std::vector<std::vector<float>> blocks; // every bus and send of every block, in order
    std::vector<double> levels;
    int32_t blocksRendered = 0;
    bool finished = false;
};

template <class Render>
RenderRun renderBlocks(TestVoice& t, const std::vector<int32_t>& sizes, int32_t releaseAt, Render&& render)
{
    RenderRun run;
    for (size_t n = 0; n < sizes.size(); ++n) {
        if (int32_t(n) == releaseAt)
            t.v.flags |= VoiceFlags::releasePending;
        Outputs out(sizes[n]);
        for (int32_t k = 0; k < 8; ++k)
            t.v.sendBuffers[k] = out.data[Outputs::kBuses + k].data();
        t.v.level = 0.0;
        render(t.v, out.buses, sizes[n]);
        t.v.antiDenormal = -t.v.antiDenormal;
        for (auto& d : out.data)
            run.blocks.push_back(d);
        run.levels.push_back(t.v.level);
        ++run.blocksRendered;
        if (t.v.finishRequested) {
            run.finished = true;
            break;
        }
    }
    return run;
}

// The largest difference between two runs, relative to the larger signal.
double runDifference(const RenderRun& a, const RenderRun& b, double& peak)
{
    double diff = 0.0;
    peak = 0.0;
    for (size_t i = 0; i < a.blocks.size() && i < b.blocks.size(); ++i)
        for (size_t j = 0; j < a.blocks[i].size(); ++j) {
            diff = std::max(diff, std::fabs(double(a.blocks[i][j]) - double(b.blocks[i][j])));
            peak = std::max(peak, std::fabs(double(b.blocks[i][j])));
        }
    return diff;
}

const std::vector<int32_t> kBlocks = {64, 37, 0, 128, 1, 100, 64, 128, 33, 128, 90, 128};

RenderRoutine tableEntry(RenderLayout l, RenderFilter f, int32_t n)
{
    return kRenderRoutines[size_t(routineIndex(l, f, n))];
}

} // namespace

// Every kernel of the table against the plain reference model: each layout,
// filter and routing count, looped and one-shot samples (the one-shot ends
// inside a block), a release in the middle, every interpolation quality.
TEST(KernelFamilyTest, EveryKernelRendersAsTheReferenceModel)
{
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
        for (RenderFilter filter : {RenderFilter::none, RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
            for (int32_t n = 0; n <= kMaxRoutings; ++n) {
                VoiceSetup s;
                s.layout = layout;
                s.filter = filter;
                s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : (n % 2 ? 8 : 4);
                s.routings = n;
                s.quality = n % 4 == 3 ? 4 : n % 3; // 0 linear, 1 three-point, 2 cubic, 4 three-point
                s.filterType = n % 5;               // 4 plays as a low-pass
                s.loop = n % 2 == 0;
                s.shaper = n % 3 == 1;
                s.sends = n % 2 == 1;
                s.cutoff = filter == RenderFilter::object ? 0.45f : filter == RenderFilter::ladder ? 0.4f : 0.25f;
                s.resonance = filter == RenderFilter::twoPole ? 0.3f : 0.6f;
                s.pitch = 0.3f + 0.05f * float(n);
                TestZone zone(s);
                const std::vector<float> sample = makeSample(s.loop ? 400 : 700, s.channels, uint32_t(n + 1));
                TestVoice a(s, zone.zone, sample);
                TestVoice b(s, zone.zone, sample);
                RefFilterState refState;
                const RenderRun got = renderBlocks(a, kBlocks, 6, tableEntry(layout, filter, n));
                const RenderRun want = renderBlocks(b, kBlocks, 6, [&](VoiceRenderState& v, float* const* o, int32_t f) {
                    refRender(v, refState, o, f, layout, filter);
                });
                const std::string what = std::string(layoutName(layout)) + " " + filterName(filter) + " with " +
                                         std::to_string(n) + " routings";
                double peak = 0.0;
                const double diff = runDifference(got, want, peak);
                EXPECT_GT(peak, 1e-4) << what;
                EXPECT_LE(diff, 1e-6 * std::max(1.0, peak)) << what;
                EXPECT_EQ(got.blocksRendered, want.blocksRendered) << what;
                EXPECT_EQ(got.finished, want.finished) << what;
                EXPECT_EQ(got.levels, want.levels) << what;
                if (!s.loop) {
                    EXPECT_TRUE(got.finished) << what << ": a one-shot sample ends the voice";
                }
            }
        }
    }
}

// Without modulation, filter or shaper the unfiltered kernels play what the
// generic routine plays.
TEST(KernelFamilyTest, UnfilteredKernelsWithoutRoutingsPlayAsTheGenericRoutine)
{
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
        for (int32_t quality : {0, 1, 2}) {
            VoiceSetup s;
            s.layout = layout;
            s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 6;
            s.quality = quality;
            s.lfos = false;
            TestZone zone(s);
            zone.zone.pan = 0.5;
            const std::vector<float> sample = makeSample(400, s.channels);
            TestVoice a(s, zone.zone, sample);
            TestVoice b(s, zone.zone, sample);
            for (TestVoice* t : {&a, &b}) {
                t->v.flags &= ~VoiceFlags::modEnvelopeOn;
                t->v.panGain[0] = t->v.panGain[1] = 1.0f;
                t->ampEnvelope.start(0.0);
            }
            const std::vector<int32_t> sizes = {64, 100, 128, 17, 128};
            const RenderRun got = renderBlocks(a, sizes, -1, tableEntry(layout, RenderFilter::none, 0));
            const RenderRun want = renderBlocks(b, sizes, -1, &renderGeneric);
            double peak = 0.0;
            EXPECT_LE(runDifference(got, want, peak), 1e-6 * std::max(1.0, peak)) << layoutName(layout) << " quality " << quality;
            EXPECT_GT(peak, 1e-4);
        }
    }
}

// Routings whose depth is neutral (0.5) add nothing: every kernel with n
// such routings renders exactly what the kernel without routings renders.
TEST(KernelFamilyTest, RoutingsAtZeroDepthRenderAsNoRoutings)
{
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
        for (RenderFilter filter : {RenderFilter::none, RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
            VoiceSetup none;
            none.layout = layout;
            none.filter = filter;
            none.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 5;
            none.lfos = true;
            TestZone zone(none);
            const std::vector<float> sample = makeSample(400, none.channels);
            TestVoice plain(none, zone.zone, sample);
            const RenderRun want = renderBlocks(plain, kBlocks, 6, tableEntry(layout, filter, 0));
            for (int32_t n = 1; n <= kMaxRoutings; ++n) {
                VoiceSetup s = none;
                s.routings = n;
                s.neutralDepth = 0.5f;
                TestVoice t(s, zone.zone, sample);
                // Same advance rule and glide as the voice without routings.
                t.v.usage = plain.v.usage | (t.v.usage & VoiceUsage::releaseTarget);
                t.v.usage &= ~VoiceUsage::releaseTarget;
                t.v.glideIncrement = 0.0f;
                const RenderRun got = renderBlocks(t, kBlocks, 6, tableEntry(layout, filter, n));
                ASSERT_EQ(got.blocks.size(), want.blocks.size());
                EXPECT_EQ(got.blocks, want.blocks) << layoutName(layout) << " " << filterName(filter) << " " << n;
            }
        }
    }
}

// Routings onto the pitch alone (as a SoundFont's envelope and vibrato rows)
// leave the voice on the block-wise loop; one more routing, onto the volume
// at neutral depth, keeps it on the frame-by-frame loop. Both render the
// same bits, with the pitch moving per frame or held for the block.
TEST(KernelFamilyTest, PitchOnlyRoutingsRenderAsTheFrameByFrameLoop)
{
    // Source and amount of each pitch row: envelopes, LFO 1, the step
    // envelope and held sources.
    const RoutingRow pitchRows[4] = {{12, 22, 5}, {1, 23, 5}, {34, 5, 5}, {13, 3, 5}};
    int32_t variation = 0;
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo}) {
        for (RenderFilter filter : {RenderFilter::none, RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
            for (int32_t quality : {0, 1, 2}) {
                for (int32_t n = 1; n <= 3; ++n) {
                    ++variation;
                    VoiceSetup s;
                    s.layout = layout;
                    s.filter = filter;
                    s.channels = layout == RenderLayout::mono ? 1 : 2;
                    s.quality = quality;
                    s.filterType = variation % 4;
                    s.loop = variation % 3 != 0;
                    s.sends = variation % 2 == 0;
                    s.pitch = variation % 3 == 0 ? 1.7f : variation % 3 == 1 ? -1.3f : 0.3f;
                    s.cutoff = filter == RenderFilter::object ? 0.45f : filter == RenderFilter::ladder ? 0.4f : 0.25f;
                    s.resonance = filter == RenderFilter::twoPole ? 0.3f : 0.6f;
                    TestZone zone(s);
                    const std::vector<float> sample = makeSample(s.loop ? 400 : 700, s.channels, uint32_t(variation));
                    auto bind = [&](TestVoice& t, int32_t rows) {
                        VoiceRenderState& r = t.v;
                        r.routingCount = uint8_t(rows);
                        for (int32_t k = 0; k < n; ++k) {
                            r.routingSource[k] = sourceCell(r, pitchRows[k].source);
                            r.routingDepth[k] = sourceCell(r, pitchRows[k].amount);
                            r.routingTarget[k] = &r.pitchMod;
                        }
                        if (rows > n) {
                            r.routingSource[n] = sourceCell(r, 3);
                            r.routingDepth[n] = &t.neutral;
                            r.routingTarget[n] = &r.volumeMod;
                        }
                        r.blockRoutingIndex[0] = 0;
                        r.blockRoutingIndex[1] = 1;
                        r.blockRoutingCount = 2;
                    };
                    for (bool perSample : {true, false}) {
                        TestVoice a(s, zone.zone, sample);
                        TestVoice b(s, zone.zone, sample);
                        bind(a, n);
                        bind(b, n + 1);
                        for (TestVoice* t : {&a, &b}) {
                            t->v.usage &= ~VoiceUsage::pitchPerSample;
                            t->v.usage |= perSample ? VoiceUsage::pitchPerSample : 0u;
                        }
                        const RenderRun got = renderBlocks(a, kBlocks, 6, tableEntry(layout, filter, n));
                        const RenderRun want = renderBlocks(b, kBlocks, 6, tableEntry(layout, filter, n + 1));
                        const std::string what = std::string(layoutName(layout)) + " " + filterName(filter) +
                                                 " quality " + std::to_string(quality) + " with " + std::to_string(n) +
                                                 (perSample ? " rows per frame" : " rows held");
                        double peak = 0.0;
                        runDifference(got, want, peak);
                        EXPECT_GT(peak, 1e-4) << what;
                        EXPECT_EQ(got.blocks, want.blocks) << what;
                        EXPECT_EQ(got.levels, want.levels) << what;
                        EXPECT_EQ(got.finished, want.finished) << what;
                        const float stateA[] = {a.v.position, a.v.fraction, a.v.pitchMod, a.v.volumeMod,
                                                a.v.sourceValues[render::kSourceOutput]};
                        const float stateB[] = {b.v.position, b.v.fraction, b.v.pitchMod, b.v.volumeMod,
                                                b.v.sourceValues[render::kSourceOutput]};
                        EXPECT_EQ(0, std::memcmp(stateA, stateB, sizeof stateA)) << what;
                    }
                }
            }
        }
    }
}

// A stereo sample whose two channels are equal sounds like the mono sample
// through the mono kernel of the same filter and routing count.
TEST(KernelFamilyTest, StereoWithEqualChannelsRendersAsMono)
{
    for (RenderFilter filter : {RenderFilter::none, RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
        for (int32_t n : {0, 3, 12}) {
            VoiceSetup mono;
            mono.layout = RenderLayout::mono;
            mono.filter = filter;
            mono.channels = 1;
            mono.routings = n;
            mono.shaper = true;
            VoiceSetup stereo = mono;
            stereo.layout = RenderLayout::stereo;
            stereo.channels = 2;
            TestZone zone(mono);
            const std::vector<float> one = makeSample(500, 1);
            std::vector<float> two(one.size() * 2);
            for (size_t i = 0; i < one.size(); ++i)
                two[2 * i] = two[2 * i + 1] = one[i];
            TestVoice m(mono, zone.zone, one);
            TestVoice st(stereo, zone.zone, two);
            const RenderRun a = renderBlocks(m, kBlocks, 6, tableEntry(RenderLayout::mono, filter, n));
            const RenderRun b = renderBlocks(st, kBlocks, 6, tableEntry(RenderLayout::stereo, filter, n));
            ASSERT_EQ(a.blocks.size(), b.blocks.size());
            EXPECT_EQ(a.blocks, b.blocks) << filterName(filter) << " " << n;
        }
    }
}

// Ten octaves up at a huge rate ratio, and a per-sample pitch far beyond the
// tables: every read stays inside the window (the sanitizer checks the
// window, which is allocated at its exact size) and the output stays finite.
TEST(KernelFamilyTest, HugeStepsReadNothingOutsideTheWindow)
{
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
        for (RenderFilter filter : {RenderFilter::none, RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
            for (int32_t quality : {-1, 0, 1, 2, 4, 9}) {
                for (int32_t routings : {0, 6}) {
                    VoiceSetup s;
                    s.layout = layout;
                    s.filter = filter;
                    s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 8;
                    s.quality = quality;
                    s.pitch = 10.0f;
                    s.rateRatio = 300.0;
                    s.routings = routings; // with 6 routings the pitch follows a routing per sample
                    TestZone zone(s);
                    const std::vector<float> sample = makeSample(2000, s.channels);
                    TestVoice t(s, zone.zone, sample);
                    t.v.keptFrames = quality < 0 ? 0 : t.v.keptFrames;
                    t.stepEnvelope.setTempo(300.0);
                    const RenderRun run = renderBlocks(t, {128, 128, 128, 128}, -1, tableEntry(layout, filter, s.routings));
                    for (const auto& b : run.blocks)
                        for (float x : b)
                            ASSERT_TRUE(std::isfinite(x)) << layoutName(layout) << " " << filterName(filter);
                    EXPECT_GE(t.v.position, 0.0f);
                    EXPECT_LT(t.v.position, 256.0f);
                }
            }
        }
    }
}

// A loud burst and then a long silence through resonant filters: no filter
// state and no output ever becomes a subnormal number (which would slow the
// processor down by orders of magnitude), and everything stays finite.
TEST(KernelFamilyTest, SilenceAfterSoundStaysNormalAndFinite)
{
    for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
        for (RenderFilter filter : {RenderFilter::twoPole, RenderFilter::ladder, RenderFilter::object}) {
            VoiceSetup s;
            s.layout = layout;
            s.filter = filter;
            s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 3;
            // Resonant but decaying: the two-pole's damping stays above 0.
            s.resonance = filter == RenderFilter::twoPole ? 0.6f : 0.95f;
            s.lfos = false;
            s.loop = true;
            TestZone zone(s);
            std::vector<float> sample = makeSample(400, s.channels);
            for (size_t i = size_t(s.channels) * 100; i < sample.size(); ++i)
                sample[i] = 0.0f; // the loop (frames 100 to 300) is silence
            TestVoice t(s, zone.zone, sample);
            t.v.flags &= ~VoiceFlags::modEnvelopeOn;
            t.ampEnvelope.start(0.0);
            t.v.flags &= ~VoiceFlags::ampEnvelopeOn; // full level, never ending
            const std::vector<int32_t> sizes(200, 128);
            const auto start = std::chrono::steady_clock::now();
            const RenderRun run = renderBlocks(t, sizes, -1, tableEntry(layout, filter, 0));
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (const auto& b : run.blocks)
                for (float x : b) {
                    ASSERT_TRUE(std::isfinite(x));
                    ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << layoutName(layout) << " " << filterName(filter);
                }
            for (int32_t c = 0; c < s.channels; ++c) {
                for (const auto& row : t.v.svfState)
                    EXPECT_NE(std::fpclassify(row[c]), FP_SUBNORMAL);
                for (const auto& row : t.v.ladderState)
                    EXPECT_NE(std::fpclassify(row[c]), FP_SUBNORMAL);
            }
            // 200 blocks of a few voices' work; generous for a sanitizer build.
            EXPECT_LT(seconds, 5.0);
        }
    }
}

// Each channel of a multichannel zone takes the gain of its side: the
// zone's pan gains split left (even) and right (odd) channels instead of
// the left gain silencing or scaling every channel alike.
TEST(KernelFamilyTest, MultichannelChannelsTakeTheirOwnSidesGain)
{
    VoiceSetup s;
    s.layout = RenderLayout::multichannel;
    s.channels = 4;
    s.lfos = false;
    s.quality = 0;
    s.pitch = 0.0f;
    TestZone zone(s);
    zone.zone.pan = 0.5;
    std::vector<float> sample(size_t(400) * 4, 0.5f);
    TestVoice t(s, zone.zone, sample);
    t.v.flags = VoiceFlags::firstBlock;
    t.v.panGain[0] = 1.0f;
    t.v.panGain[1] = 0.25f;
    Outputs out(64);
    tableEntry(RenderLayout::multichannel, RenderFilter::none, 0)(t.v, out.buses, 64);
    const float left = out.buses[0][10];
    const float right = out.buses[1][10];
    EXPECT_GT(left, 0.0f);
    EXPECT_NEAR(right, left * 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(out.buses[2][10], left);
    EXPECT_FLOAT_EQ(out.buses[3][10], right);
    EXPECT_NEAR(double(left), 0.5 * double(t.v.baseGainLeft), 1e-6);
}

// More channels than a family handles: nine channels end the voice without
// a read; the filter object's six objects filter the first six channels of
// an eight-channel zone and the last two play unfiltered.
TEST(KernelFamilyTest, ChannelsBeyondTheFamilyAreHandledAtBlockStart)
{
    {
        VoiceSetup s;
        s.layout = RenderLayout::multichannel;
        s.channels = 8;
        TestZone zone(s);
        const std::vector<float> sample = makeSample(400, 8);
        TestVoice t(s, zone.zone, sample);
        t.v.channels = 9;
        Outputs out(64);
        tableEntry(RenderLayout::multichannel, RenderFilter::none, 0)(t.v, out.buses, 64);
        EXPECT_TRUE(t.v.finishRequested);
        for (int32_t b = 0; b < Outputs::kBuses; ++b)
            for (float x : out.data[b])
                EXPECT_EQ(x, 0.0f);
    }
    VoiceSetup s;
    s.layout = RenderLayout::multichannel;
    s.channels = 8;
    s.filter = RenderFilter::object;
    s.cutoff = 0.2f;
    TestZone zone(s);
    const std::vector<float> sample = makeSample(400, 8);
    TestVoice filtered(s, zone.zone, sample);
    VoiceSetup plainSetup = s;
    plainSetup.filter = RenderFilter::none;
    TestVoice plain(plainSetup, zone.zone, sample);
    const RenderRun a = renderBlocks(filtered, {128, 128}, -1, tableEntry(RenderLayout::multichannel, RenderFilter::object, 0));
    const RenderRun b = renderBlocks(plain, {128, 128}, -1, tableEntry(RenderLayout::multichannel, RenderFilter::none, 0));
    for (size_t block = 0; block < 2; ++block) {
        const size_t base = block * (Outputs::kBuses + 8);
        EXPECT_EQ(a.blocks[base + 6], b.blocks[base + 6]);
        EXPECT_EQ(a.blocks[base + 7], b.blocks[base + 7]);
        EXPECT_NE(a.blocks[base + 0], b.blocks[base + 0]);
        EXPECT_NE(a.blocks[base + 5], b.blocks[base + 5]);
    }
}

// A kernel with a routing left unbound (a selector the binding refused)
// reads and writes the spare cell instead of following a null pointer.
TEST(KernelFamilyTest, UnboundRoutingsUseTheSpareCell)
{
    VoiceSetup s;
    s.layout = RenderLayout::stereo;
    s.routings = 3;
    TestZone zone(s);
    const std::vector<float> sample = makeSample(400, 2);
    TestVoice t(s, zone.zone, sample);
    t.v.routingSource[1] = nullptr;
    t.v.routingTarget[2] = nullptr;
    const RenderRun run = renderBlocks(t, {64, 64}, -1, tableEntry(RenderLayout::stereo, RenderFilter::none, 3));
    EXPECT_EQ(run.blocksRendered, 2);
    EXPECT_EQ(t.v.routingSource[1], &t.v.sourceValues[0]);
    EXPECT_EQ(t.v.routingTarget[2], &t.v.sourceValues[0]);
}

// The filter state a note's first block starts from is clear, whatever the
// previous note (or a note start that prepared another filter) left there.
TEST(KernelFamilyTest, FirstBlockStartsFromAClearFilterState)
{
    for (RenderFilter filter : {RenderFilter::twoPole, RenderFilter::ladder}) {
        VoiceSetup s;
        s.layout = RenderLayout::stereo;
        s.filter = filter;
        TestZone zone(s);
        const std::vector<float> sample = makeSample(400, 2);
        TestVoice clean(s, zone.zone, sample);
        TestVoice stale(s, zone.zone, sample);
        for (int32_t c = 0; c < 2; ++c) {
            for (auto& row : stale.v.svfState)
                row[c] = 0.7f;
            for (auto& row : stale.v.ladderState)
                row[c] = -0.4f;
        }
        const RenderRun a = renderBlocks(clean, {64, 64}, -1, tableEntry(RenderLayout::stereo, filter, 0));
        const RenderRun b = renderBlocks(stale, {64, 64}, -1, tableEntry(RenderLayout::stereo, filter, 0));
        EXPECT_EQ(a.blocks, b.blocks) << filterName(filter);
    }
}

// The filter values follow their inputs once every 33 samples, counted from
// the note's first sample across block boundaries.
TEST(KernelFamilyTest, FilterRefreshFallsOnEvery33rdSampleAcrossBlocks)
{
    VoiceSetup s;
    s.layout = RenderLayout::mono;
    s.channels = 1;
    s.filter = RenderFilter::twoPole;
    s.lfos = false;
    s.cutoff = 0.2f;
    TestZone zone(s);
    const std::vector<float> sample = makeSample(400, 1);
    TestVoice t(s, zone.zone, sample);
    t.v.flags &= ~VoiceFlags::modEnvelopeOn;
    const RenderRoutine kernel = tableEntry(RenderLayout::mono, RenderFilter::twoPole, 0);
    Outputs out(16);
    kernel(t.v, out.buses, 16); // samples 0..15: the first block sets f
    const float first = t.v.filterTemp[render::kFilterFrequency];
    EXPECT_FLOAT_EQ(first, 0.2f);
    t.v.cutoffMod = 0.1f;
    kernel(t.v, out.buses, 16); // 16..31: no refresh
    EXPECT_EQ(t.v.filterTemp[render::kFilterFrequency], first);
    kernel(t.v, out.buses, 16); // 32..47: refresh at 32
    EXPECT_FLOAT_EQ(t.v.filterTemp[render::kFilterFrequency], 0.3f);
    EXPECT_EQ(t.v.peakCounter, 15);
}

// Filter values at their limits and the ladder's coefficients.
TEST(KernelFamilyTest, FilterValuesAndLadderCoefficients)
{
    struct Case
    {
        float f, r, pole, gain, k;
    } cases[] = {
        {1.0f, 0.875f, -0.4000000059604645f, 1.076923131942749f, 0.7845708131790161f},
        {0.5f, 0.5f, 0.30000001192092896f, 0.5384615063667297f, 1.1187561750411987f},
        {0.0f, 0.875f, 1.0f, 0.0f, 3.9375f},
        {1.0f, 0.1f, -0.4000000059604645f, 1.076923131942749f, 0.0f},
    };
    for (const Case& c : cases) {
        render::LadderCoefficients k;
        render::ladderCoefficients(c.f, c.r, k);
        EXPECT_EQ(k.pole, c.pole);
        EXPECT_EQ(k.gain, c.gain);
        EXPECT_FLOAT_EQ(k.feedbackGain, c.k);
    }
    EXPECT_EQ(render::clampTwoPoleCutoff(5.0f), 1.2f);
    EXPECT_EQ(render::clampTwoPoleCutoff(-1.0f), 0.0f);
    EXPECT_EQ(render::clampLadderResonance(2.0f), 0.875f);
    // A constant input settles the two-pole filter at low = q × x, band 0.
    float band = 0, low = 0, notch = 0, high = 0;
    for (int32_t i = 0; i < 20000; ++i)
        render::twoPoleStep(0.5f, 0.3f, 0.6f, band, low, notch, high);
    EXPECT_NEAR(low, 0.3f, 1e-5f);
    EXPECT_NEAR(band, 0.0f, 1e-5f);
    EXPECT_NEAR(notch, 0.5f, 1e-5f);
}

// The filter object takes 18000 × c³ hertz; at a reduced render rate the
// hertz scale once by the rate's inverse (not by its cube).
TEST(KernelFamilyTest, FilterObjectCutoffFollowsTheVoicesRate)
{
    for (double rateFactor : {1.0, 0.5}) {
        VoiceSetup s;
        s.layout = RenderLayout::mono;
        s.channels = 1;
        s.filter = RenderFilter::object;
        s.cutoff = 0.5f;
        s.lfos = false;
        TestZone zone(s);
        zone.zone.dcfAmount = 0.5f;
        const std::vector<float> sample = makeSample(400, 1);
        TestVoice t(s, zone.zone, sample);
        t.shared.rateFactor = rateFactor;
        Outputs out(16);
        tableEntry(RenderLayout::mono, RenderFilter::object, 0)(t.v, out.buses, 16);
        EXPECT_FLOAT_EQ(t.v.filterTemp[render::kFilterFrequency], float(2250.0 / rateFactor));
    }
}

// Interpolation at each quality; a quality the kept frames cannot serve
// falls back to one that reads only frames the window holds.
TEST(KernelFamilyTest, InterpolationByQualityAndKeptFrames)
{
    const float w[6] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    EXPECT_FLOAT_EQ(render::interpolateAt(w, 1, 1, 0.25f, render::resolveInterp(0, 1)), 1.25f);
    EXPECT_FLOAT_EQ(render::interpolateAt(w, 1, 1, 0.25f, render::resolveInterp(1, 2)), 1.25f);
    EXPECT_FLOAT_EQ(render::interpolateAt(w, 1, 1, 0.25f, render::resolveInterp(2, 3)), 2.25f);
    EXPECT_FLOAT_EQ(render::interpolateAt(w, 1, 1, 0.25f, render::resolveInterp(4, 3)), 1.25f);
    EXPECT_EQ(render::resolveInterp(2, 1), render::Interp::Linear);
    EXPECT_EQ(render::resolveInterp(1, 0), render::Interp::Hold);
    EXPECT_EQ(render::resolveInterp(-1, 0), render::Interp::Hold);
    EXPECT_FLOAT_EQ(render::interpolateAt(w, 1, 3, 0.9f, render::Interp::Hold), 3.0f);
}

// The dedicated filtered routines play the family kernel of the voice's
// layout and routing count; the two-pole pair without and with the sends.
TEST(KernelFamilyTest, FastFilteredRoutinesPlayTheFamilyKernel)
{
    struct Case
    {
        RenderRoutine fast;
        RenderFilter filter;
        int32_t sends; // -1 none, 1 always, 0 as the zone says
    } cases[] = {{&renderFastSvf, RenderFilter::twoPole, -1},
                 {&renderFastSvfSends, RenderFilter::twoPole, 1},
                 {&renderFastLadder, RenderFilter::ladder, 0},
                 {&renderFastFilterObject, RenderFilter::object, 0}};
    for (const Case& c : cases) {
        for (RenderLayout layout : {RenderLayout::mono, RenderLayout::stereo, RenderLayout::multichannel}) {
            for (int32_t n = 0; n <= 2; ++n) {
                VoiceSetup s;
                s.layout = layout;
                s.filter = c.filter;
                s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 3;
                s.routings = n;
                s.sends = true;
                TestZone zone(s);
                const std::vector<float> sample = makeSample(400, s.channels);
                TestVoice a(s, zone.zone, sample);
                VoiceSetup t = s;
                t.sends = c.sends >= 0;
                TestVoice b(t, zone.zone, sample);
                const RenderRun got = renderBlocks(a, kBlocks, 6, c.fast);
                const RenderRun want = renderBlocks(b, kBlocks, 6, tableEntry(layout, c.filter, n));
                EXPECT_EQ(got.blocks, want.blocks) << filterName(c.filter) << " " << layoutName(layout) << " " << n;
                EXPECT_EQ(a.v.usage, b.v.usage | (c.sends < 0 ? VoiceUsage::sends : 0u));
            }
        }
    }
}

namespace {

// FNV-1a over the bits of everything a run produced.
struct RunHash
{
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    void run(const RenderRun& r)
    {
        for (const auto& block : r.blocks)
            bytes(block.data(), block.size() * sizeof(float));
        bytes(r.levels.data(), r.levels.size() * sizeof(double));
        const int32_t tail[2] = {r.blocksRendered, r.finished ? 1 : 0};
        bytes(tail, sizeof tail);
    }
};

// The variations a layout and filter are rendered in: plain voices of every
// tap or filter type and interpolation (the paths without modulation),
// then sends, shaper, a filter envelope off, routings, and high and low
// pitches.
uint64_t layoutFilterHash(RenderLayout layout, RenderFilter filter)
{
    RunHash hash;
    int32_t variation = 0;
    for (int32_t type = 0; type < 5; ++type) {
        for (int32_t quality : {0, 1, 2}) {
            for (int32_t kind = 0; kind < 7; ++kind) {
                ++variation;
                VoiceSetup s;
                s.layout = layout;
                s.filter = filter;
                s.channels = layout == RenderLayout::mono ? 1 : layout == RenderLayout::stereo ? 2 : 3 + variation % 4;
                s.quality = quality;
                s.filterType = type;
                s.lfos = kind >= 5;
                s.sends = kind == 1 || kind == 6;
                s.shaper = kind == 2;
                s.routings = kind == 5 ? 1 + variation % 3 : kind == 6 ? 12 : 0;
                s.loop = kind != 4;
                s.pitch = kind == 3 ? 1.7f : kind == 4 ? -1.3f : 0.3f;
                s.cutoff = filter == RenderFilter::object ? 0.45f : filter == RenderFilter::ladder ? 0.4f : 0.25f;
                s.resonance = filter == RenderFilter::twoPole ? 0.3f : 0.6f;
                TestZone zone(s);
                const std::vector<float> sample = makeSample(s.loop ? 400 : 700, s.channels, uint32_t(variation));
                TestVoice t(s, zone.zone, sample);
                if (kind == 0)
                    t.v.flags &= ~VoiceFlags::modEnvelopeOn;
                const RenderRun r = renderBlocks(t, kBlocks, 6, tableEntry(layout, filter, s.routings));
                hash.run(r);
                const float state[] = {t.v.position, t.v.smoothedGainLeft, t.v.smoothedGainRight, t.v.fraction,
                                       t.v.sourceValues[render::kSourceOutput]};
                hash.bytes(state, sizeof state);
            }
        }
    }
    return hash.h;
}

} // namespace

// The sound of every kernel family, bit for bit, as it was recorded: any
// change to the kernels' arithmetic or the order of their operations shows
// here, whichever path (plain, filtered, modulated) a voice takes.
TEST(KernelFamilyTest, EveryFilterModeRendersTheRecordedSamples)
{
    struct Recorded
    {
        RenderLayout layout;
        RenderFilter filter;
        uint64_t hash;
    };
    const Recorded recorded[] = {
        {RenderLayout::mono, RenderFilter::none, 0xad4f6cbffa95451cull},
        {RenderLayout::mono, RenderFilter::twoPole, 0xb2a273525bd4e2eaull},
        {RenderLayout::mono, RenderFilter::ladder, 0xbe0ec8f5c48d0429ull},
        {RenderLayout::mono, RenderFilter::object, 0x5a4a2dd75509ccffull},
        {RenderLayout::stereo, RenderFilter::none, 0xde5b06fc6edc3410ull},
        {RenderLayout::stereo, RenderFilter::twoPole, 0x9ce105b2e611b37bull},
        {RenderLayout::stereo, RenderFilter::ladder, 0x73d82e5b04300f48ull},
        {RenderLayout::stereo, RenderFilter::object, 0x93cb7451ee3f6a3aull},
        {RenderLayout::multichannel, RenderFilter::none, 0x2f976ee35bfce45aull},
        {RenderLayout::multichannel, RenderFilter::twoPole, 0xb53dec8f6c6be333ull},
        {RenderLayout::multichannel, RenderFilter::ladder, 0xd811abe2207ead2bull},
        {RenderLayout::multichannel, RenderFilter::object, 0xf55c66da6a37bc58ull},
    };
    for (const Recorded& r : recorded)
        EXPECT_EQ(layoutFilterHash(r.layout, r.filter), r.hash)
            << std::hex << layoutName(r.layout) << " " << filterName(r.filter);
}
