// The pace of a host's blocks: a host at real-time pace, however it groups
// its blocks and however far it fills its buffer in bursts (up to a quarter
// of a second), never makes the voices wait; one that renders as fast as it
// can does so within 0.45 s of audio, and stops once it plays at real time
// again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sampler/kernels/RenderPace.h"

namespace {

struct Phase
{
    int32_t blocks;
    double blockSeconds;
    // The wall time from this block's call to the next one's, by block index.
    std::function<double(int32_t)> interval;
    double ownWait = 0.0; // what the sampler waited within each block
};

struct PaceCase
{
    std::string name;
    std::vector<Phase> phases;
    // Per phase: whether any block was judged ahead, and the last one's judgement.
    std::vector<bool> anyAhead;
    std::vector<bool> endsAhead;
    double aheadWithinSeconds = 0.0; // of the first phase's audio, when it is ahead
};

constexpr double kBlock512 = 512.0 / 44100.0;
constexpr double kBlock64 = 64.0 / 44100.0;

} // namespace

TEST(RenderPace, RealTimeHostsNeverWaitAndFastOnesDo)
{
    const std::vector<PaceCase> cases = {
        {"real time, one block a period",
         {{4000, kBlock512, [](int32_t) { return kBlock512; }}},
         {false},
         {false}},
        {"real time, the period's 64 sub-blocks back to back",
         {{64 * 40, kBlock64, [](int32_t b) { return b % 64 == 63 ? 64 * kBlock64 : 0.0; }}},
         {false},
         {false}},
        {"real time, two buffers at the start and jitter of half a period",
         {{4000, kBlock512, [](int32_t b) { return b < 2 ? 0.0 : kBlock512 * (b % 2 ? 1.5 : 0.5); }}},
         {false},
         {false}},
        {"real time after nine blocks at once",
         {{4000, kBlock512, [](int32_t b) { return b < 8 ? 0.002 / 9 : kBlock512; }}},
         {false},
         {false}},
        {"real time, a quarter of a second filled at once whenever the buffer ran out",
         {{21 * 200, kBlock512, [](int32_t b) { return b % 21 == 20 ? 21 * kBlock512 : 0.0; }}},
         {false},
         {false}},
        {"real time, topping a quarter of a second up in bursts of a tenth",
         {{21, kBlock512, [](int32_t b) { return b == 20 ? 9 * kBlock512 : 0.0; }},
          {9 * 300, kBlock512, [](int32_t b) { return b % 9 == 8 ? 9 * kBlock512 : 0.0; }}},
         {false, false},
         {false, false}},
        {"as fast as it can",
         {{2000, kBlock512, [](int32_t) { return 0.0005; }}},
         {true},
         {true},
         0.45},
        {"as fast as it can, the sampler waiting longer than real time each block",
         {{2000, kBlock512, [](int32_t) { return 0.0005 + 0.03; }, 0.03}},
         {true},
         {true},
         0.45},
        {"as fast as it can, then real time, then fast again",
         {{500, kBlock512, [](int32_t) { return 0.0005; }},
          {500, kBlock512, [](int32_t) { return kBlock512; }},
          {500, kBlock512, [](int32_t) { return 0.0005; }}},
         {true, true, true},
         {true, false, true},
         0.45},
        {"paused between two real-time stretches",
         {{300, kBlock512, [](int32_t b) { return b == 299 ? 5.0 : kBlock512; }},
          {300, kBlock512, [](int32_t) { return kBlock512; }}},
         {false, false},
         {false, false}},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenderPace pace;
        double now = 1000.0;
        for (size_t p = 0; p < c.phases.size(); ++p) {
            const Phase& phase = c.phases[p];
            bool any = false;
            bool last = false;
            double audio = 0.0;
            double firstAhead = -1.0;
            for (int32_t b = 0; b < phase.blocks; ++b) {
                last = pace.block(phase.blockSeconds, now);
                audio += phase.blockSeconds;
                if (last && firstAhead < 0.0)
                    firstAhead = audio;
                any = any || last;
                if (phase.ownWait > 0.0)
                    pace.waited(phase.ownWait);
                now += phase.interval(b);
            }
            EXPECT_EQ(any, c.anyAhead[p]) << "phase " << p;
            EXPECT_EQ(last, c.endsAhead[p]) << "phase " << p;
            if (p == 0 && c.aheadWithinSeconds > 0.0) {
                EXPECT_GT(firstAhead, 0.0);
                EXPECT_LE(firstAhead, c.aheadWithinSeconds + 2 * phase.blockSeconds);
            }
        }
    }
}
