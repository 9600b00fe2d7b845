// Time per stereo frame of every effect type at 44.1 kHz in blocks of 64
// frames, beside LADSPA plug-ins of Debian's cmt and swh-plugins packages run
// in the same process; then the ratios to those peers and the load of a row
// of four send effects on one core. Each effect runs twice: as a standalone
// block, called in the processor's default mode, so that the adapter turns
// denormal flushing on and off again; and in the mode of the plug-in's block
// in a host that flushes denormals itself (rounding down, as the plug-in's
// process sets it), where the adapter finds the mode set and leaves it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

#include "bench/BenchRun.h"
#include "sampler/files/VstRandom.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"

namespace {

// Registers one benchmark per effect and mode, one for a row of four effects and one per LADSPA
// peer, runs them, then compares the times. All of them read the same looped input, one block per
// pass, and report a counter under one shared name. Collector picks that counter up and files it
// by benchmark name. The summary in main joins the results through those names, so the spelling in
// the registration, the peer table and the pair table has to agree.
constexpr float kRate = 44100.0f;
// Sets the length of the buffers as well as the length of a call, since the copies go by sizeof.
// The input's layout depends on it too: a block is 64 left samples followed by 64 right ones.
constexpr int32_t kBlock = 64;
constexpr int32_t kInputBlocks = 64;

// A few seconds' worth of varied input, looped block by block.
const std::vector<float>& inputSignal()
{
    // Built once, on the first call; later calls return the same 64 * 64 * 2 = 8192 floats, so
    // effects and peers are timed on identical data.
    static const std::vector<float> signal = [] {
        std::vector<float> s(size_t(kBlock * kInputBlocks) * 2);
        VstRandom noise;
        float lp = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            // One-pole low-pass: lp moves a fifth of the way towards the new noise value at each
            // step. The scaling maps 0 to -1 and 16384 to 0.
            lp += ((float(noise.next()) * (1.0f / 16384.0f) - 1.0f) - lp) * 0.2f;
            // The sine repeats after about 483 floats (2 pi / 0.013), so it spans several
            // 64-sample stretches and the blocks differ from one another.
            s[i] = lp * 0.5f + 0.3f * std::sin(float(i) * 0.013f);
        }
        return s;
    }();
    return signal;
}

// ---- Ours ----

// FTZ | DAZ, the flags a flushing host runs with.
constexpr unsigned kFlushMode = 0x8040u;

// Creates the effect, sets it up before the timed loop and releases it afterwards. The two runs of
// an effect differ just in the floating-point mode set ahead of the loop.
void BM_Effect(benchmark::State& state, int32_t index, bool flushingHost)
{
    VsEffect* effect = VsEffectRegistry::createEffect(index);
    if (!effect) {
        state.SkipWithError("effect not created");
        return;
    }
    effect->setSampleRate(kRate, kBlock);
    effect->setActive(true);
    const std::vector<float>& in = inputSignal();
    float l[kBlock], r[kBlock];
    float* pair[2] = {l, r};
    int32_t b = 0;
    // Both are saved because the mode belongs to the thread and would otherwise carry over into
    // the benchmarks that run next.
    const unsigned callerMode = _mm_getcsr();
    const int callerRounding = std::fegetround();
    if (flushingHost) {
        std::fesetround(FE_DOWNWARD);
        // The register is read again here instead of reusing callerMode, which would put the old
        // rounding bits back and undo the line above.
        _mm_setcsr(_mm_getcsr() | kFlushMode);
    }
    for (auto _ : state) {
        // Block b starts at float b * 128: block 3 has its left samples at 384 to 447 and its
        // right ones at 448 to 511. The last block, 63, ends exactly at 8192.
        const float* src = in.data() + size_t(b) * kBlock * 2;
        // The effect works in place on l and r, so they are refilled on each pass; without this it
        // would be fed its own output. The copies count towards the measured time, as they do for
        // the peers.
        std::memcpy(l, src, sizeof l);
        std::memcpy(r, src + kBlock, sizeof r);
        effect->process(pair, kBlock, 120.0, 0.0);
        benchmark::DoNotOptimize(l[0]);
        b = (b + 1) % kInputBlocks;
    }
    // Restores the flush flags and the SSE rounding; fesetround then also resets the rounding of
    // the x87 unit. This runs in both modes.
    _mm_setcsr(callerMode);
    std::fesetround(callerRounding);
    // As an inverted rate the counter holds seconds per frame, despite its name: 1,000,000 passes
    // are 64,000,000 frames, and if they take 0.64 s the value is 1e-8. Collector turns that into
    // 10 ns.
    state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    effect->release();
}

// The sampler's send row: four send effects, each processed into the output pair.
void BM_SendChain(benchmark::State& state)
{
    VsEffectSlots row(4, 0);
    row.setSampleRate(kRate, kBlock);
    const char* names[4] = {"Hall Reverb", "Stereo Delay", "Chorus", "Early Reflection"};
    for (int32_t j = 0; j < 4; ++j) {
        row.setEffect(j, VsEffectRegistry::createEffectByName(names[j]));
        row.setActive(j, true);
    }
    const std::vector<float>& in = inputSignal();
    // A buffer pair per slot, all filled with the same input block.
    float sends[4][2][kBlock];
    float outL[kBlock], outR[kBlock];
    float* out[2] = {outL, outR};
    int32_t b = 0;
    for (auto _ : state) {
        const float* src = in.data() + size_t(b) * kBlock * 2;
        for (int32_t j = 0; j < 4; ++j) {
            std::memcpy(sends[j][0], src, sizeof sends[j][0]);
            std::memcpy(sends[j][1], src + kBlock, sizeof sends[j][1]);
        }
        // The output pair starts each pass from silence, so nothing carries over from the block
        // before.
        std::memset(outL, 0, sizeof outL);
        std::memset(outR, 0, sizeof outR);
        for (int32_t j = 0; j < 4; ++j) {
            float* pair[2] = {sends[j][0], sends[j][1]};
            row.processSlot(j, pair, out, kBlock, 120.0, 0.0);
        }
        benchmark::DoNotOptimize(outL[0]);
        b = (b + 1) % kInputBlocks;
    }
    // A pass counts as 64 frames although four effects ran, so the figure is the cost of the whole
    // row per frame.
    state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- LADSPA peers ----

struct Peer
{
    // Also the lookup key: it follows "Peer/" in the benchmark name and must match the pair table
    // in main letter for letter.
    const char* key;    // name in the report
    const char* module; // file in /usr/lib/ladspa
    // Picks the plug-in inside the module, which may hold several: cmt.so serves both freeverb3
    // and fbdelay_5s.
    const char* label;
    int32_t instances;  // mono plug-ins run once per channel
    // Names are compared exactly. One that matches no port is ignored without a message, and the
    // port keeps its default.
    std::map<std::string, float> settings; // port name -> value (others: their default)
};

// Turns a port's LADSPA hints into a start value. LOW, MIDDLE and HIGH lie a quarter, half and
// three quarters of the way between the bounds. For LOW between 1 and 10000 that gives 2500.75 on
// a linear port, but 10 on a logarithmic one.
float defaultOf(const LADSPA_PortRangeHint& hint, float rate)
{
    const LADSPA_PortRangeHintDescriptor d = hint.HintDescriptor;
    float lo = hint.LowerBound, hi = hint.UpperBound;
    // Such bounds are multiples of the sample rate: 0.5 becomes 22050. They must be scaled before
    // anything is interpolated.
    if (LADSPA_IS_HINT_SAMPLE_RATE(d)) {
        lo *= rate;
        hi *= rate;
    }
    // Bounds of zero or below have no logarithm, so those ports fall back to linear interpolation.
    const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC(d) && lo > 0 && hi > 0;
    auto between = [&](float w) {
        return logarithmic ? std::exp(std::log(lo) * (1 - w) + std::log(hi) * w) : lo * (1 - w) + hi * w;
    };
    switch (d & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
    case LADSPA_HINT_DEFAULT_LOW: return between(0.25f);
    case LADSPA_HINT_DEFAULT_MIDDLE: return between(0.5f);
    case LADSPA_HINT_DEFAULT_HIGH: return between(0.75f);
    case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
    case LADSPA_HINT_DEFAULT_0: return 0;
    case LADSPA_HINT_DEFAULT_1: return 1;
    case LADSPA_HINT_DEFAULT_100: return 100;
    case LADSPA_HINT_DEFAULT_440: return 440;
    // A port without a default hint starts at its lower bound if it declares one, else at zero.
    default: return LADSPA_IS_HINT_BOUNDED_BELOW(d) ? lo : 0.0f;
    }
}

// Loads one peer and keeps its instances ready to run. The plug-in's ports hold pointers into this
// object's buffers and control values, so it must stay where it was built and must not be copied.
// Callers check ok before running it.
class PeerPlugin
{
public:
    explicit PeerPlugin(const Peer& peer)
    {
        const std::string path = std::string("/usr/lib/ladspa/") + peer.module;
        // RTLD_NOW resolves the symbols at load, so a missing one fails here and not inside a
        // timed loop. RTLD_LOCAL keeps one module's symbols from being used to resolve another's.
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return;
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(module, "ladspa_descriptor"));
        // desc is set by the loop condition itself: it stays on the matching plug-in after the
        // break, and is null when the list ends without a match or the entry point is missing.
        for (unsigned long i = 0; fn && (desc = fn(i)) != nullptr; ++i)
            if (std::strcmp(desc->Label, peer.label) == 0)
                break;
        if (!desc)
            return;
        // Sized once, before any port is connected, because connect_port hands out addresses of
        // the elements; a later resize could leave the ports dangling. Two mono instances share
        // these values.
        controls.resize(desc->PortCount, 0.0f);
        for (int32_t n = 0; n < peer.instances; ++n) {
            LADSPA_Handle h = desc->instantiate(desc, (unsigned long)kRate);
            if (!h)
                return;
            // Stored at once, so that if a second instance fails to start, the destructor still
            // cleans up the first.
            handles.push_back(h);
            // Count the audio ports of a single-instance plug-in to alternate between the
            // channels: first port left, second right. With just one audio input it reads the left
            // channel alone.
            int32_t audioIn = 0, audioOut = 0;
            for (unsigned long p = 0; p < desc->PortCount; ++p) {
                const LADSPA_PortDescriptor pd = desc->PortDescriptors[p];
                if (LADSPA_IS_PORT_CONTROL(pd)) {
                    float v = defaultOf(desc->PortRangeHints[p], kRate);
                    auto it = peer.settings.find(desc->PortNames[p]);
                    if (it != peer.settings.end())
                        v = it->second;
                    // Control outputs get a slot too, since LADSPA wants every port connected
                    // before run.
                    controls[p] = v;
                    desc->connect_port(h, p, &controls[p]);
                } else if (LADSPA_IS_PORT_INPUT(pd)) {
                    // A mono instance n reads channel n; a stereo one both.
                    desc->connect_port(h, p, peer.instances > 1 ? in[n] : in[audioIn++ % 2]);
                } else {
                    desc->connect_port(h, p, peer.instances > 1 ? out[n] : out[audioOut++ % 2]);
                }
            }
            // Optional in LADSPA: a plug-in may leave activate null, and likewise deactivate.
            if (desc->activate)
                desc->activate(h);
        }
        ok = true;
    }
    // When loading failed early there are no handles, so a null desc is never touched here.
    ~PeerPlugin()
    {
        for (LADSPA_Handle h : handles) {
            if (desc->deactivate)
                desc->deactivate(h);
            desc->cleanup(h);
        }
        // The module stays loaded: some plug-ins keep process-wide tables.
    }
    // Expects 64 left samples followed by 64 right ones. Input and output are separate buffers, so
    // a plug-in cannot overwrite what it reads.
    void run(const float* src)
    {
        std::memcpy(in[0], src, sizeof in[0]);
        std::memcpy(in[1], src + kBlock, sizeof in[1]);
        for (LADSPA_Handle h : handles)
            desc->run(h, kBlock);
    }

    // Becomes true after all instances are created, connected and activated; any early return in
    // the constructor leaves it false.
    bool ok = false;
    float in[2][kBlock] = {};
    float out[2][kBlock] = {};

private:
    void* module = nullptr;
    const LADSPA_Descriptor* desc = nullptr;
    std::vector<LADSPA_Handle> handles;
    std::vector<float> controls;
};

const std::vector<Peer>& peers()
{
    // Static, because main registers pointers to these entries and the benchmarks follow them
    // later, when they run.
    static const std::vector<Peer> list = {
        {"cmt freeverb3", "cmt.so", "freeverb3", 1, {}},
        {"swh plate", "plate_1423.so", "plate", 1, {}},
        {"swh lcrDelay", "lcr_delay_1436.so", "lcrDelay", 1, {{"Feedback", 50.0f}, {"Dry/Wet level", 0.5f}}},
        {"swh tapeDelay x2", "tape_delay_1211.so", "tapeDelay", 2, {{"Tap 1 level (dB)", -6.0f}, {"Tap 2 level (dB)", -6.0f}, {"Tap 3 level (dB)", -6.0f}, {"Tap 4 level (dB)", -6.0f}}},
        {"cmt fbdelay_5s x2", "cmt.so", "fbdelay_5s", 2, {{"Delay (Seconds)", 0.38f}, {"Feedback", 0.5f}, {"Dry/Wet Balance", 0.5f}}},
        {"swh multivoiceChorus x2", "multivoice_chorus_1201.so", "multivoiceChorus", 2, {{"Number of voices", 2.0f}}},
        {"swh flanger x2", "flanger_1191.so", "flanger", 2, {{"Feedback", -0.7f}}},
        {"swh lfoPhaser x2", "phasers_1217.so", "lfoPhaser", 2, {{"LFO rate (Hz)", 1.0f}}},
        {"swh sc4", "sc4_1882.so", "sc4", 1, {{"Threshold level (dB)", -20.0f}, {"Ratio (1:n)", 4.0f}}},
        {"swh sc1 x2", "sc1_1425.so", "sc1", 2, {{"Threshold level (dB)", -20.0f}, {"Ratio (1:n)", 4.0f}, {"Attack time (ms)", 10.0f}, {"Release time (ms)", 100.0f}}},
        {"swh fastLookaheadLimiter", "fast_lookahead_limiter_1913.so", "fastLookaheadLimiter", 1, {{"Input gain (dB)", 10.0f}, {"Limit (dB)", -3.0f}}},
        {"swh gate x2", "gate_1410.so", "gate", 2, {{"Threshold (dB)", -20.0f}, {"Attack (ms)", 1.0f}, {"Hold (ms)", 50.0f}, {"Decay (ms)", 100.0f}}},
        {"swh dj_eq", "dj_eq_1901.so", "dj_eq", 1, {{"Lo gain (dB)", 6.0f}, {"Hi gain (dB)", -6.0f}}},
        {"swh singlePara x2", "single_para_1203.so", "singlePara", 2, {{"Gain (dB)", 12.0f}, {"Frequency (Hz)", 1000.0f}}},
        {"swh foverdrive x2", "foverdrive_1196.so", "foverdrive", 2, {{"Drive level", 2.0f}}},
        {"swh decimator x2", "decimator_1202.so", "decimator", 2, {{"Bit depth", 8.0f}, {"Sample rate (Hz)", 11025.0f}}},
    };
    return list;
}

void BM_Peer(benchmark::State& state, const Peer* peer)
{
    // Loading and set-up come before the loop over state and so are not timed. The floating-point
    // mode is left as it was found.
    PeerPlugin plugin(*peer);
    if (!plugin.ok) {
        state.SkipWithError("LADSPA plug-in not found (install cmt and swh-plugins)");
        return;
    }
    const std::vector<float>& in = inputSignal();
    int32_t b = 0;
    for (auto _ : state) {
        plugin.run(in.data() + size_t(b) * kBlock * 2);
        benchmark::DoNotOptimize(plugin.out[0][0]);
        b = (b + 1) % kInputBlocks;
    }
    state.counters["ns/frame"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Collects ns per frame by benchmark name for the summary.
class Collector : public benchmark::ConsoleReporter
{
public:
    // Called by the library for each batch of results. Skipped benchmarks and those without the
    // counter get no entry, which the summary has to allow for.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("ns/frame");
            if (run.error_occurred || it == run.counters.end())
                continue;
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // Single repetitions are stored too, each overwriting the one before; the median is
            // reported after them and so is the value that stays.
            nsPerFrame[run.run_name.function_name] = it->second.value * 1e9;
        }
        // Without this call the usual result table would not be printed.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nsPerFrame;
};

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the loop, which registers benchmarks by index and takes their names from the
    // registry.
    VsEffectRegistry::registerAll();
    for (int32_t i = 0; i < VsEffectRegistry::getCount(); ++i) {
        const std::string name = VsEffectRegistry::getName(i);
        benchmark::RegisterBenchmark(("Ours/" + name).c_str(), BM_Effect, i, false);
        benchmark::RegisterBenchmark(("Ours in a flushing host/" + name).c_str(), BM_Effect, i, true);
    }
    benchmark::RegisterBenchmark("Ours/Send row of four", BM_SendChain);
    for (const Peer& p : peers())
        benchmark::RegisterBenchmark((std::string("Peer/") + p.key).c_str(), BM_Peer, &p);

    benchrun::pinToOneCore();
    benchmark::Initialize(&argc, argv);
    std::printf("before the runs: %s\n", benchrun::loadAverage().c_str());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // Ours against the peer of the same kind; goal: at most its time.
    const struct
    {
        // Completes the name "Ours/..." and must equal the effect's registered name. An effect may
        // appear against several peers, as Hall Reverb does.
        const char* ours;
        const char* peer;
    } pairs[] = {
        {"Hall Reverb", "cmt freeverb3"},      {"Non-Linear Reverb", "cmt freeverb3"},
        {"Early Reflection", "cmt freeverb3"}, {"Hall Reverb", "swh plate"},
        {"Delay", "swh lcrDelay"},             {"Stereo Delay", "swh lcrDelay"},
        {"Tape Delay", "swh lcrDelay"},        {"Tape Delay", "swh tapeDelay x2"},
        {"Stereo Delay", "cmt fbdelay_5s x2"},
        {"Chorus", "swh multivoiceChorus x2"}, {"Ensemble", "swh multivoiceChorus x2"},
        {"Flanger", "swh flanger x2"},         {"Phaser", "swh lfoPhaser x2"},
        {"Compressor", "swh sc4"},
        {"Compressor", "swh sc1 x2"},          {"Multiband", "swh sc4"},
        {"Limiter", "swh fastLookaheadLimiter"}, {"Gate", "swh gate x2"},
        {"Shelf EQ", "swh dj_eq"},             {"Parametric EQ", "swh singlePara x2"},
        {"Overdrive", "swh foverdrive x2"},    {"Distortion", "swh foverdrive x2"},
        {"Bit Reduction", "swh decimator x2"},
    };
    // The verdict goes by the standalone block; the flushing host's ratio beside it.
    std::printf("\n%-20s %-26s %10s %10s %10s %7s %9s\n", "ours", "peer", "ours ns", "flushing", "peer ns", "ratio",
                "flushing");
    for (const auto& p : pairs) {
        auto o = collector.nsPerFrame.find(std::string("Ours/") + p.ours);
        auto f = collector.nsPerFrame.find(std::string("Ours in a flushing host/") + p.ours);
        auto q = collector.nsPerFrame.find(std::string("Peer/") + p.peer);
        // Either side can be missing, for instance when a command-line filter left it out or a
        // plug-in is not installed; the row is then dropped.
        if (o == collector.nsPerFrame.end() || q == collector.nsPerFrame.end())
            continue;
        const double ratio = o->second / q->second;
        // A missing flushing run shows as 0.00 in both of its columns. Both ratios divide by the
        // same peer time.
        const double flushing = f != collector.nsPerFrame.end() ? f->second : 0.0;
        // The verdict uses the unrounded ratio, so 1.004 prints as 1.00x and still counts as over.
        std::printf("%-20s %-26s %10.2f %10.2f %10.2f %6.2fx %8.2fx %s\n", p.ours, p.peer, o->second, flushing,
                    q->second, ratio, flushing / q->second, ratio <= 1.0 ? "ok" : "OVER 1.0x");
    }
    auto chain = collector.nsPerFrame.find("Ours/Send row of four");
    if (chain != collector.nsPerFrame.end()) {
        // Seconds per frame times frames per second, as a percentage: 100 ns per frame is 0.441 %.
        // The 2 % goal is reached at about 453 ns.
        const double load = chain->second * 1e-9 * kRate * 100.0;
        std::printf("\nsend row of four (Hall Reverb, Stereo Delay, Chorus, Early Reflection): %.2f ns/frame = %.3f %% of one core at 44.1 kHz (goal < 2 %%) %s\n",
                    chain->second, load, load < 2.0 ? "ok" : "OVER");
    }
    std::printf("after the runs: %s\n", benchrun::loadAverage().c_str());
    benchmark::Shutdown();
    // The verdicts are just printed; a result over its goal does not change the exit code.
    return 0;
}
