// The tape delay, overdrive and distortion give the same output bits as the
// loops they replaced: each case renders varied input through the adapter in
// blocks of varied sizes, with parameter and tempo changes between blocks,
// and compares a hash of every output sample with the one the old loops gave.
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_TapeDel.h"
#include "sampler/files/VstRandom.h"
#include "tests/sampler/effects/FxSignalTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace effectsbitexacttest {

namespace {

constexpr float kRate = 44100.0f;
constexpr size_t kFrames = 24000;

enum class Input { Noise, Sine, Extreme, Tiny, Offset };

float sample(Input kind, size_t i, VstRandom& random)
{
    // Drawn before the kind is looked at, so a call uses up one random number whatever it returns.
    // The stored hashes depend on this, because the same generator later chooses the parameter
    // changes.
    const float noise = float(random.next()) * (1.0f / 16384.0f) - 1.0f;
    switch (kind) {
    case Input::Noise:
        return 0.7f * noise;
    case Input::Sine:
        return 0.9f * std::sin(float(i) * 0.031f) + 0.05f * noise;
    case Input::Extreme:
        // Samples 0 to 299 get -2, samples 300 to 599 get 300000, and so on in turn.
        return (i / 300) % 2 ? 3.0e5f : -2.0f; // past the input limit, then loud
    case Input::Tiny:
        // The smallest normal float is about 1.18e-38, so noise between -1 and 1 scaled this way
        // gives denormals or zero.
        return noise * 1e-38f;
    case Input::Offset:
        return 0.6f + 0.2f * noise;
    }
    return 0.0f;
}

// One rendering and its expected result. The start values are set before the first block; an empty
// list of changing parameters keeps them for the whole run. The cases are initialised by position,
// so the order of the fields matters.
struct Case
{
    const char* what;
    std::vector<std::pair<int32_t, float>> start;
    std::vector<int32_t> changing; // parameters moved between blocks
    Input input;
    bool oneBuffer; // both channels in one buffer
    uint64_t hash;  // of the old loops' output
};

// Hashes the bit patterns, not the values, so -0 and 0 count as different and a NaN can be
// compared. Bytes are taken from the low end by shifting, which gives the same hash on any byte
// order. The hash so far is passed in, letting two channels be chained.
uint64_t fnv(uint64_t h, const std::vector<float>& x)
{
    for (float v : x) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int32_t b = 0; b < 4; ++b) {
            h ^= (bits >> (8 * b)) & 0xffu;
            h *= 0x100000001b3ull;
        }
    }
    return h;
}

uint64_t render(const std::function<std::unique_ptr<FX>()>& make, const Case& c)
{
    // Seeded before the effect is built, so earlier cases cannot change the outcome and the same
    // case can be rendered again with the same result.
    fxSeedRandom(12345);
    fxtest::Wrapped wrapped(make(), kRate);
    FXWrapper& effect = *wrapped.effect;
    for (const auto& [index, v] : c.start)
        effect.setParameter(index, v);
    // One generator makes the input first, 48000 draws for both channels, and then picks the
    // parameter changes. An added or removed draw anywhere shifts what follows and changes the
    // hashes.
    VstRandom random;
    std::vector<float> l(kFrames), r(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        l[i] = sample(c.input, i, random);
        // The offset of 77 keeps the channels apart for the inputs that depend on position.
        r[i] = sample(c.input, i + 77, random);
    }
    // The lengths mix multiples of four with odd ones, so vector loops meet remainders and
    // shifting start positions. One round covers 1140 frames; after 21 rounds, 60 frames are left
    // and the last block is cut to that.
    static const int32_t sizes[] = {64, 1, 3, 4, 5, 64, 127, 256, 7, 64, 33, 512};
    size_t pos = 0;
    for (int32_t b = 0; pos < kFrames; ++b) {
        // Changes fall on blocks 3, 10, 17 and so on. The test for an empty list also keeps the
        // modulo below from dividing by zero.
        if (b % 7 == 3 && !c.changing.empty()) {
            const int32_t index = c.changing[random.next() % c.changing.size()];
            float v = float(random.next() % 1001) / 1000.0f;
            // About one change in four jumps to an end of the range, which random steps of a
            // thousandth would rarely hit.
            if (random.next() % 4 == 0)
                v = (random.next() % 2) ? 1.0f : 0.0f;
            effect.setParameter(index, v);
        }
        // Blocks 0 to 39 run at 120, blocks 40 to 79 at 93, then it repeats.
        const double tempo = (b / 40) % 2 ? 93.0 : 120.0;
        const int32_t n = int32_t(std::min<size_t>(size_t(sizes[b % 12]), kFrames - pos));
        // With one buffer both channel pointers are equal, so the effect reads and writes the same
        // samples for left and right. The right vector then keeps its raw input but still enters
        // the hash.
        float* buffers[2] = {l.data() + pos, (c.oneBuffer ? l : r).data() + pos};
        effect.process(buffers, n, tempo, 0.0);
        pos += size_t(n);
    }
    return fnv(fnv(0xcbf29ce484222325ull, l), r);
}

void check(const std::function<std::unique_ptr<FX>()>& make, const std::vector<Case>& cases)
{
    // The message is evaluated only on a mismatch, so a passing case is rendered once; a failing
    // one is rendered again to print the hash it gave.
    for (const Case& c : cases)
        EXPECT_EQ(render(make, c), c.hash) << c.what << ": 0x" << std::hex << render(make, c);
}

} // namespace

TEST(EffectBitExact, TapeDelay)
{
    const std::vector<int32_t> heads = {5, 6, 7, 8, 9, 10};
    check([] { return std::make_unique<FX_TapeDel>(); },
          {
              {"defaults", {}, {}, Input::Noise, false, 0xc266e743d5f318f0},
              {"short, feedback, vintage",
               {{2, 0.1f}, {3, 0.9f}, {4, 0.6f}, {10, 0.8f}},
               heads,
               Input::Noise,
               false,
               0xd6c0f32aa52086f5},
              {"full vintage, moving",
               {{2, 0.12f}, {3, 1.0f}, {4, 1.0f}},
               {0, 2, 3, 4, 5, 9, 10},
               Input::Sine,
               false,
               0xa6079f72c14f6673},
              {"synced",
               {{1, 1.0f}, {2, 0.7f}, {3, 0.7f}, {4, 0.3f}},
               {2, 3, 6, 8},
               Input::Offset,
               false,
               0x1e468d8bb86d4217},
              {"synced, heads closer than a block",
               {{1, 1.0f}, {2, 0.0f}, {3, 0.8f}, {4, 0.4f}},
               {3, 5, 6},
               Input::Noise,
               false,
               0xdd8583d969920e99},
              {"one buffer", {{2, 0.08f}, {3, 0.8f}, {4, 0.5f}}, heads, Input::Sine, true, 0x63dd6ab5163739b0},
              {"extreme",
               {{2, 0.05f}, {3, 1.0f}, {4, 0.2f}, {10, 1.0f}},
               {0, 3, 4},
               Input::Extreme,
               false,
               0x3f718d80698394b1},
              {"tiny", {{2, 0.05f}, {3, 0.6f}, {4, 0.7f}}, {}, Input::Tiny, false, 0x3154fbb3816bcb25},
          });
}

TEST(EffectBitExact, Overdrive)
{
    const std::vector<int32_t> all = {0, 2, 3, 4};
    check([] { return std::make_unique<FX_Overdrive>(); },
          {
              {"defaults", {}, {}, Input::Noise, false, 0xc8af219f6efd666d},
              {"moving", {{4, 0.7f}}, all, Input::Noise, false, 0xbdd3bfb776a5f74},
              {"hot", {{2, 1.0f}, {3, 0.9f}, {4, 0.5f}}, all, Input::Sine, false, 0x96874fbd90e17755},
              {"low bias", {{2, 0.3f}, {3, 0.1f}, {4, 1.0f}}, {0, 2}, Input::Offset, false, 0xd2427b3ae86cbee0},
              {"one buffer", {{2, 0.6f}, {4, 0.8f}}, all, Input::Sine, true, 0xd141a409b4746e7f},
              {"extreme", {{4, 0.9f}}, all, Input::Extreme, false, 0xf53b5675eb7fdf7a},
              {"tiny", {{4, 0.9f}}, {}, Input::Tiny, false, 0x9ebf9a6ec921bb25},
          });
}

TEST(EffectBitExact, Distortion)
{
    const std::vector<int32_t> all = {0, 2, 3, 4, 5};
    check([] { return std::make_unique<FX_Distort>(); },
          {
              {"defaults", {}, {}, Input::Noise, false, 0x149f1d4d1c3fd417},
              {"moving", {{4, 0.7f}}, all, Input::Noise, false, 0x5b4b931cd5faf70e},
              {"low-pass",
               {{2, 0.8f}, {3, 0.2f}, {4, 0.6f}, {5, 0.2f}},
               {0, 2, 3},
               Input::Sine,
               false,
               0x88856b73bb9c06ba},
              {"high-pass",
               {{2, 0.5f}, {3, 0.8f}, {4, 0.9f}, {5, 0.8f}},
               {0, 2, 4},
               Input::Noise,
               false,
               0x7454b846f7a12a95},
              {"flat tone", {{2, 0.4f}, {4, 0.9f}, {5, 0.5f}}, {0, 3}, Input::Offset, false, 0x3d96dba5185700ef},
              {"one buffer", {{2, 0.6f}, {4, 0.8f}, {5, 0.7f}}, all, Input::Sine, true, 0x745b16e56f841cf1},
              {"extreme", {{4, 0.9f}, {5, 0.9f}}, all, Input::Extreme, false, 0x849eda1182f4ba5},
              {"tiny", {{4, 0.9f}, {5, 0.1f}}, {}, Input::Tiny, false, 0x6def7eebb4940d25},
          });
}

// The overdrive and the distortion limit their own input, in the first pass
// of their vector loops: every sample, in the vector part of a block, in its
// last frames, with one buffer for both channels and with the mix at 0, comes
// out as when the adapter limits the block first. The input holds NaN,
// infinities, values past the limit and denormals, in blocks of every length
// modulo eight.
TEST(EffectBitExact, OwnInputGuardMatchesTheAdapters)
{
    // Eight entries, matching the "% 8" that picks from them below.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e5f, -2.0e6f, 1.0e-40f, -3.0e-39f, -0.0f};
    struct Kind
    {
        const char* name;
        std::function<std::unique_ptr<FX>()> make;
    };
    const Kind kinds[] = {{"Overdrive", [] { return std::make_unique<FX_Overdrive>(); }},
                          {"Distortion", [] { return std::make_unique<FX_Distort>(); }}};
    for (const Kind& kind : kinds) {
        for (const float mix : {0.5f, 0.0f}) {
            for (const bool oneBuffer : {false, true}) {
                fxtest::Wrapped own(kind.make(), kRate), adapter(kind.make(), kRate);
                adapter.fx().guardsInput = false; // the adapter limits, the class then finds nothing to limit
                // If the class did not claim the guard, both effects would take the same path and
                // the comparison would prove nothing.
                ASSERT_TRUE(own.fx().guardsInput) << kind.name;
                for (fxtest::Wrapped* w : {&own, &adapter}) {
                    w->effect->setParameter(0, mix);
                    w->effect->setParameter(2, 0.7f);
                }
                VstRandom random;
                std::vector<float> l(4096), r(4096);
                for (size_t i = 0; i < l.size(); ++i) {
                    l[i] = sample(Input::Sine, i, random);
                    r[i] = random.next() % 9 == 0 ? bad[random.next() % 8] : sample(Input::Noise, i, random);
                    if (random.next() % 13 == 0)
                        l[i] = bad[random.next() % 8];
                }
                // Copied before processing, because the effects overwrite their input and both
                // must start from the same samples.
                std::vector<float> l2 = l, r2 = r;
                size_t pos = 0;
                // Lengths run from 1 to 17 and start over, which covers blocks too short for a
                // vector of eight as well as those with one or two full vectors and a remainder.
                for (int32_t n = 1; pos < l.size(); n = n % 17 + 1) {
                    const int32_t frames = int32_t(std::min<size_t>(size_t(n), l.size() - pos));
                    float* a[2] = {l.data() + pos, (oneBuffer ? l : r).data() + pos};
                    float* b[2] = {l2.data() + pos, (oneBuffer ? l2 : r2).data() + pos};
                    // Both effects get the same frames in the same blocks, so their inner state
                    // advances in step and a difference can only come from where the limiting is
                    // done.
                    own.effect->process(a, frames, 120.0, 0.0);
                    adapter.effect->process(b, frames, 120.0, 0.0);
                    pos += size_t(frames);
                }
                // Comparing hashes of the bits avoids the trap that a NaN is unequal to itself and
                // that -0 equals 0. With one buffer the right vectors are untouched copies, so the
                // left ones decide.
                EXPECT_EQ(fnv(fnv(0xcbf29ce484222325ull, l), r), fnv(fnv(0xcbf29ce484222325ull, l2), r2))
                    << kind.name << ", mix " << mix << (oneBuffer ? ", one buffer" : "");
            }
        }
    }
}

} // namespace effectsbitexacttest
