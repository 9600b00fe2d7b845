/*
 * Tests the envelopes and curves that shape a note: the multi-point envelope and its runner
 * MPEProcessor, the step envelope and its processor, the pitch pattern and the crossfade curve.
 * Timing tests build a shape, hand it to a runner, render blocks and compare samples with values
 * worked out by hand, or with recorded hashes. Storage tests write a memory stream or preset
 * elements, often with damaged values, and check that what is read back is limited or refused.
 * Runners keep their position between render calls, so the order of start, render and release
 * matters.
 */
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/PitchPattern.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VsParamCurve.h"
#include "sampler/files/VstFileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// One preset element as the preset file hands it to restore.
class Element : public IPresetRestoreCallback
{
public:
    // Owns its strings; the pointers given out by the getters stay valid as long as the element
    // lives.
    Element(int32_t index, std::string name, std::vector<std::pair<std::string, std::string>> attributes)
        : index(index), name(std::move(name)), attributes(std::move(attributes))
    {
    }
    int32_t getIndex() override { return index; }
    const char* getName() override { return name.c_str(); }
    int32_t getCount() override { return int32_t(attributes.size()); }
    const char* getAttributeName(int32_t i) override
    {
        return i >= 0 && i < getCount() ? attributes[size_t(i)].first.c_str() : nullptr;
    }
    const char* getAttributeValue(int32_t i) override
    {
        return i >= 0 && i < getCount() ? attributes[size_t(i)].second.c_str() : nullptr;
    }

private:
    int32_t index;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// Collects what store writes, one text line per element in the form "name a=x b=y". The tests
// compare whole lines, so the order of the attributes and the number format count too.
class Lines : public IPresetStoreCallback
{
public:
    int32_t writeElement(const char* name, int32_t count, const char* const* names, const char* const* values) override
    {
        std::string line = name;
        for (int32_t i = 0; i < count; ++i)
            line += std::string(" ") + names[i] + "=" + values[i];
        lines.push_back(line);
        return 1;
    }
    std::vector<std::string> lines;
};

// 1000 Hz makes one duration unit 10000 samples: 0.001 is 10 samples.
constexpr double kRate = 1000.0;

// The shape behind the hand-computed values. A point's duration is the length of the segment that
// starts there: at kRate, 10 samples from 0 up to 1, 20 samples down to 0.5, then the sustain at
// point 2. Its own 10 samples are the release down to point 3, whose duration is not needed.
MultiPointEnvelope straightEnvelope()
{
    MultiPointEnvelope envelope;
    envelope.count = 4;
    envelope.points[0].set(0.001, 0.0, 0.0);
    envelope.points[1].set(0.002, 1.0, 0.0);
    envelope.points[2].set(0.001, 0.5, 0.0);
    envelope.points[3].set(0.0, 0.0, 0.0);
    envelope.sustainIndex = 2;
    envelope.loopStart = 1;
    envelope.loopEnd = 2;
    envelope.update();
    return envelope;
}

std::vector<float> render(MPEProcessor& runner, int32_t n)
{
    // Filled with -7, a level no envelope here reaches, so a sample the runner failed to write
    // stands out.
    std::vector<float> out(size_t(n), -7.0f);
    runner.render(out.data(), n);
    return out;
}

TEST(MPEProcessor, SegmentsSustainAndReleaseFollowTheHandComputedPoints)
{
    MPEProcessor runner(kRate);
    runner.setEnvelope(straightEnvelope());
    runner.start(0);
    const std::vector<float> attack = render(runner, 40);
    // Segment 0 rises 0.1 per sample, segment 1 falls 0.025 per sample from 1,
    // then the sustain point holds 0.5.
    EXPECT_FLOAT_EQ(attack[0], 0.0f);
    EXPECT_FLOAT_EQ(attack[9], 0.9f);
    EXPECT_FLOAT_EQ(attack[10], 1.0f);
    EXPECT_FLOAT_EQ(attack[29], 1.0f - 0.025f * 19);
    EXPECT_FLOAT_EQ(attack[30], 0.5f);
    EXPECT_FLOAT_EQ(attack[39], 0.5f);
    EXPECT_EQ(runner.getState(), MPEProcessor::kSustaining);

    runner.release(false);
    // The release segment is 10 samples long, at 1000 Hz 0.01 s.
    EXPECT_NEAR(runner.getRemainingTime(), 0.01, 1e-12);
    const std::vector<float> tail = render(runner, 15);
    EXPECT_FLOAT_EQ(tail[0], 0.5f);
    // The release falls 0.05 per sample: 0.5 at the first sample, 0.05 at the tenth, 0 from the
    // eleventh on.
    EXPECT_FLOAT_EQ(tail[9], 0.05f);
    for (int32_t i = 10; i < 15; ++i)
        EXPECT_EQ(tail[size_t(i)], 0.0f) << i;
    EXPECT_TRUE(runner.isIdle());
    // An idle runner answers false. The temporary vector lives until the end of the full
    // expression, so the pointer is valid during the call.
    EXPECT_FALSE(runner.render(std::vector<float>(4).data(), 4));
}

// Bent segments render the values they were recorded with (the bent curve
// is read two frames at a time where a call can), in calls of every size,
// across segment ends, the sustain and the release.
TEST(MPEProcessor, BentSegmentsRenderTheRecordedValues)
{
    MultiPointEnvelope envelope;
    envelope.count = 5;
    // 441000 samples a unit: segments of 132, 309 and 176 samples, then the
    // sustain until the release at 900, which takes 2073 samples.
    envelope.points[0].set(0.0003, 0.0, 0.7);
    envelope.points[1].set(0.0007, 1.0, -0.45);
    envelope.points[2].set(0.0004, 0.35, 0.2);
    envelope.points[3].set(0.0047, 0.6, -0.9);
    envelope.points[4].set(0.0, 0.0, 0.0);
    envelope.sustainIndex = 3;
    envelope.update();
    // Renders 2000 samples with a new runner, taking the call sizes from the list in turn, and
    // returns them with their hash.
    auto run = [&](const std::vector<int32_t>& calls) {
        MPEProcessor runner(44100.0);
        runner.setEnvelope(envelope);
        runner.start(0.0);
        std::vector<float> out;
        for (size_t k = 0; out.size() < 2000; ++k) {
            // Checked only between calls, so the release falls on the first call boundary from 900
            // on: at 900 for single samples, 960 for calls of 64 and 952 for the mixed sizes. The
            // three outputs therefore differ, and each has its own hash. The state check keeps the
            // release from being started again on every later call.
            if (out.size() >= 900 && runner.getState() != MPEProcessor::kReleased)
                runner.release(false);
            const std::vector<float> part = render(runner, calls[k % calls.size()]);
            out.insert(out.end(), part.begin(), part.end());
        }
        // The last call may run past 2000; the surplus is cut so that each hash covers the same
        // number of samples.
        out.resize(2000);
        // FNV-1a over the bits.
        uint64_t h = 14695981039346656037ull;
        for (float x : out) {
            // Works on the bits, so a change in the last digit of one sample changes the hash. The
            // shifts take the low byte first whatever the byte order of the machine.
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            for (int32_t i = 0; i < 4; ++i)
                h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
        return std::make_pair(out, h);
    };
    const auto single = run({1});
    // The hashes alone would not say what the curve does; these three checks show that it moves,
    // holds the sustain level 0.6 and falls after the release.
    EXPECT_NE(single.first[100], single.first[400]);
    EXPECT_EQ(single.first[800], 0.6f);
    EXPECT_LT(single.first[1999], 0.6f);
    EXPECT_EQ(single.second, 0x987384f4efddaf41ull);
    EXPECT_EQ(run({64}).second, 0x56faac43b662dec1ull);
    EXPECT_EQ(run({2, 3, 7, 64, 1, 33, 128}).second, 0x8e34b31a7c0fea6aull);
}

TEST(MPEProcessor, LoopRepeatsItsSegmentsUntilRelease)
{
    MultiPointEnvelope envelope = straightEnvelope();
    envelope.flags = MultiPointEnvelope::kFlagLoop;
    MPEProcessor runner(kRate);
    runner.setEnvelope(envelope);
    runner.start(0);
    // Samples 0 to 9 rise and 10 to 29 fall; the fall then repeats from 30, 50 and 70, so 74 is
    // the fifth sample of the third pass.
    const std::vector<float> out = render(runner, 75);
    // On reaching the sustain point the curve jumps back to point 1, and from
    // then on every arrival at the loop end does the same.
    EXPECT_FLOAT_EQ(out[29], 1.0f - 0.025f * 19);
    EXPECT_FLOAT_EQ(out[30], 1.0f);
    EXPECT_FLOAT_EQ(out[49], 1.0f - 0.025f * 19);
    EXPECT_FLOAT_EQ(out[50], 1.0f);
    EXPECT_FLOAT_EQ(out[74], 1.0f - 0.025f * 4);
    EXPECT_EQ(runner.getState(), MPEProcessor::kRunning);

    // Released from inside the loop: from where the curve stands to the point after the sustain.
    runner.release(false);
    const std::vector<float> tail = render(runner, 12);
    // The next sample in the loop would have been 75, five steps below 1: 1 - 0.125 = 0.875. The
    // release starts from there, without a jump to the sustain level.
    EXPECT_NEAR(tail[0], 1.0f - 0.025f * 5, 1e-6);
    EXPECT_EQ(tail[11], 0.0f);
    EXPECT_TRUE(runner.isIdle());
}

TEST(MPEProcessor, SegmentEdgesAndSpecialStarts)
{
    {
        // A segment ending at a fractional position: its last sample is the
        // whole one before, the next segment starts on the following sample.
        MPEProcessor runner(1050.0);
        runner.setEnvelope(straightEnvelope());
        runner.start(0);
        const std::vector<float> out = render(runner, 12);
        // 1050 Hz makes the first segment 10.5 samples long. On the straight line sample 10 would
        // be 10 / 10.5 = 0.952, but it already belongs to the next segment and has to be 1.
        EXPECT_NEAR(out[9], 9.0 / 10.5, 1e-6);
        EXPECT_FLOAT_EQ(out[10], 1.0f);
    }
    {
        // A zero first duration is passed without output.
        MultiPointEnvelope envelope = straightEnvelope();
        envelope.points[0].duration = 0.0;
        MPEProcessor runner(kRate);
        runner.setEnvelope(envelope);
        runner.start(0);
        EXPECT_FLOAT_EQ(render(runner, 1)[0], 1.0f);
    }
    {
        // Sustain at point 0 sustains from the start; a release before any
        // sample starts from the sustain level.
        MultiPointEnvelope envelope = straightEnvelope();
        envelope.sustainIndex = 0;
        MPEProcessor runner(kRate);
        runner.setEnvelope(envelope);
        runner.start(0);
        // The state is already set by start, before anything is rendered.
        EXPECT_EQ(runner.getState(), MPEProcessor::kSustaining);
        EXPECT_FLOAT_EQ(render(runner, 3)[2], 0.0f);
    }
    {
        MPEProcessor runner(kRate);
        runner.setEnvelope(straightEnvelope());
        runner.start(0);
        runner.release(false);
        // The curve still stands at 0 here, yet the release begins at the sustain level 0.5.
        EXPECT_FLOAT_EQ(render(runner, 1)[0], 0.5f);
    }
    {
        // A fast release falls from the current value to 0 in 10 ms.
        MPEProcessor runner(kRate);
        runner.setEnvelope(straightEnvelope());
        runner.start(0);
        render(runner, 35);
        runner.release(true);
        const std::vector<float> out = render(runner, 12);
        // After 35 samples the runner holds the sustain level 0.5, so ten samples to 0 are steps
        // of 0.05: 0.25 at index 5 and 0 at index 10.
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[5], 0.25f);
        EXPECT_EQ(out[10], 0.0f);
        EXPECT_TRUE(runner.isIdle());
    }
    {
        // restart places the runner at an offset and answers the value there.
        MPEProcessor runner(kRate);
        runner.setEnvelope(straightEnvelope());
        // Position 15 is five samples into the fall that starts at 10, so 1 - 0.125 = 0.875.
        // Position 100 is far beyond the last segment before the sustain and gives the sustain
        // level.
        EXPECT_NEAR(runner.restart(15.0), 1.0 - 0.025 * 5, 1e-12);
        EXPECT_NEAR(runner.restart(100.0), 0.5, 1e-12);
    }
}

TEST(MPEProcessor, RemainingTimeOfZeroDurationsAndTempoSync)
{
    MultiPointEnvelope envelope = straightEnvelope();
    envelope.points[2].duration = 0.0;
    envelope.lastLevelIsZero = false;
    MPEProcessor runner(kRate);
    runner.setEnvelope(envelope);
    runner.start(0);
    render(runner, 40);
    runner.setReleaseTimeScale(0.0f);
    runner.release(false);
    // With a zero duration and a zero time scale the release still counts as one sample, 0.001 s
    // at 1000 Hz.
    EXPECT_DOUBLE_EQ(runner.getRemainingTime(), 0.001);

    // Synced at 240 BPM everything runs twice as fast.
    envelope = straightEnvelope();
    envelope.flags = MultiPointEnvelope::kFlagSync;
    runner.setEnvelope(envelope);
    runner.setTempo(240.0);
    runner.start(0);
    const std::vector<float> out = render(runner, 6);
    // Twice as fast as the plain timing means 5 samples for the first segment, so the peak comes
    // at index 5 instead of 10. The factor 240 / 120 shows that 120 BPM is the tempo at which
    // synced durations are unchanged.
    EXPECT_FLOAT_EQ(out[5], 1.0f);
}

TEST(MultiPointEnvelope, EditingKeepsSustainAndLoopInsideThePoints)
{
    MultiPointEnvelope envelope;
    EXPECT_EQ(envelope.getCount(), 4);
    EXPECT_EQ(envelope.getSustainIndex(), 2);
    EXPECT_DOUBLE_EQ(envelope.pointAt(2).duration, 0.0005);
    // 28 insertions at the front bring the 4 points to 32 and push the sustain point along with
    // them, from 2 to 30.
    while (envelope.getCount() < MultiPointEnvelope::kMaxPoints)
        envelope.insertPoint(0);
    EXPECT_EQ(envelope.getSustainIndex(), 30);
    EXPECT_EQ(envelope.insertPoint(0), 0); // full
    EXPECT_EQ(envelope.getCount(), 32);
    envelope.setSustainIndex(-3);
    EXPECT_EQ(envelope.getSustainIndex(), 0);
    envelope.setSustainIndex(99);
    EXPECT_EQ(envelope.getSustainIndex(), 31);
    envelope.setBend(40, 0.5); // ignored
    // More removals than points: the last point can't be removed, so the envelope never becomes
    // empty by editing.
    for (int32_t i = 0; i < 40; ++i)
        envelope.removePoint(0);
    EXPECT_EQ(envelope.getCount(), 1);
    EXPECT_GE(envelope.getSustainIndex(), 0);
}

TEST(MultiPointEnvelope, BinaryFormRoundTripsAndDamageIsRefused)
{
    MultiPointEnvelope envelope = straightEnvelope();
    envelope.flags = MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagLoop;
    envelope.points[1].bend = -0.25;
    VstMemoryStream stream;
    // Stays set for the reading as well, so both directions go through the swapped byte order.
    stream.setByteSwapped(true);
    ASSERT_TRUE(envelope.writeBinary(stream));
    // Three header words, 24 bytes for each of the 4 points (three doubles), then sustain, flags,
    // the two 16-bit loop indices together and a closing word: 124 bytes.
    EXPECT_EQ(stream.getSize(), 4 + 4 + 4 + 4 * 24 + 4 + 4 + 4 + 4);
    stream.rewind();
    MultiPointEnvelope copy;
    ASSERT_TRUE(copy.readBinary(stream));
    EXPECT_EQ(copy.getCount(), 4);
    EXPECT_EQ(copy.getSustainIndex(), 2);
    EXPECT_EQ(copy.getFlags(), envelope.getFlags());
    EXPECT_DOUBLE_EQ(copy.pointAt(1).bend, -0.25);
    EXPECT_DOUBLE_EQ(copy.pointAt(1).duration, 0.002);

    // Counts that can't be true make the read fail; values that are merely out of range are
    // accepted and brought back into it.
    struct Case
    {
        const char* what;
        int32_t count;
        int32_t sustain;
        int16_t loopStart;
        bool accepted;
    };
    const Case cases[] = {
        {"negative count", -1, 2, 1, false},
        {"count beyond the bytes", 1000000, 2, 1, false},
        {"surplus points", 40, 2, 1, true},
        {"sustain outside", 4, 77, 1, true},
        {"negative loop start", 4, 2, -5, true},
    };
    for (const Case& c : cases) {
        VstMemoryStream damaged;
        damaged.writeInt32(2);
        damaged.writeInt32(32);
        damaged.writeInt32(c.count);
        // Writes as many points as the count claims when that is 1 to 99, else two. The 40 surplus
        // points are thus really in the stream, while the count of 1000000 has only two behind it.
        for (int32_t i = 0; i < (c.count > 0 && c.count < 100 ? c.count : 2); ++i) {
            damaged.writeDouble(0.01);
            damaged.writeDouble(0.5);
            damaged.writeDouble(0.0);
        }
        damaged.writeInt32(c.sustain);
        damaged.writeInt32(0);
        damaged.writeInt16(c.loopStart);
        damaged.writeInt16(2);
        damaged.writeInt32(-1);
        damaged.rewind();
        MultiPointEnvelope target;
        EXPECT_EQ(target.readBinary(damaged), c.accepted) << c.what;
        // Checked for refused streams too: a failed read may leave the target partly filled, but
        // its indices must still fit the table of 32 points.
        EXPECT_GE(target.getCount(), 0) << c.what;
        EXPECT_LE(target.getCount(), 32) << c.what;
        EXPECT_GE(target.getSustainIndex(), 0) << c.what;
        EXPECT_LT(target.getSustainIndex(), 32) << c.what;
        EXPECT_GE(target.getLoopStart(), 0) << c.what;
        // Whatever was read, a runner over it stays inside its table.
        MPEProcessor runner(kRate);
        runner.setEnvelope(target);
        runner.start(0);
        std::vector<float> out(64);
        runner.render(out.data(), 64);
        runner.release(false);
        runner.render(out.data(), 64);
    }
}

TEST(MultiPointEnvelope, StoredPointValuesAreHeldInTheirRanges)
{
    // A NaN compares false with every bound, so an ordinary limit by comparison can let it
    // through; it needs its own row.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double duration, level, bend;
        double wantDuration, wantLevel, wantBend;
    } cases[] = {
        {0.25, 0.5, 0.5, 0.25, 0.5, 0.5},   // in range: as stored
        {1e30, 1e30, 1e30, 1.0, 1.0, 1.0},  // huge: the top of the range
        {-1e30, -3.0, -9.0, 0.0, 0.0, -1.0}, // below: the bottom
        {nan, nan, nan, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        VstMemoryStream stream;
        stream.writeInt32(2);
        stream.writeInt32(32);
        stream.writeInt32(4);
        for (int32_t i = 0; i < 4; ++i) {
            // Only point 1 carries the values under test; the other points are ordinary, so the
            // stream as a whole stays readable.
            stream.writeDouble(i == 1 ? c.duration : 0.01);
            stream.writeDouble(i == 1 ? c.level : 0.5);
            stream.writeDouble(i == 1 ? c.bend : 0.0);
        }
        stream.writeInt32(1);
        stream.writeInt32(0);
        stream.writeInt16(1);
        stream.writeInt16(2);
        stream.writeInt32(-1);
        stream.rewind();
        MultiPointEnvelope target;
        ASSERT_TRUE(target.readBinary(stream));
        // Exact comparison works here: values in range pass through the stream as full doubles,
        // and the others become the limits themselves.
        EXPECT_EQ(target.pointAt(1).duration, c.wantDuration) << c.duration;
        EXPECT_EQ(target.pointAt(1).level, c.wantLevel) << c.level;
        EXPECT_EQ(target.pointAt(1).bend, c.wantBend) << c.bend;
    }
}

TEST(MultiPointEnvelope, PresetElementsRoundTripAndSurplusPointsAreDropped)
{
    MultiPointEnvelope envelope = straightEnvelope();
    envelope.flags = MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagLoop;
    Lines lines;
    envelope.store(lines);
    // Four points and one Params element. The sustain index is not written as a number: the point
    // itself is named Sustain in place of MpPoint.
    ASSERT_EQ(lines.lines.size(), 5u);
    EXPECT_EQ(lines.lines[0], "MpPoint duration=0.001000 level=0.000000 bend=0.000000");
    EXPECT_EQ(lines.lines[2], "Sustain duration=0.001000 level=0.500000 bend=0.000000");
    EXPECT_EQ(lines.lines[4], "Params mode=syncloop loopS=1 loopE=2");

    MultiPointEnvelope restored;
    int32_t index = 0;
    // Forty points, the first one marked: the surplus must not land on point 0.
    for (int32_t i = 0; i < 40; ++i) {
        // Only the first point has valid values, so a surplus point written over it would show in
        // the checks of point 0. The other points have a duration above and a level below the
        // range.
        Element point(index++, i == 3 ? "Sustain" : "MpPoint",
                      {{"duration", i == 0 ? "0.25" : "2.0"}, {"level", i == 0 ? "0.75" : "-1"}, {"bend", "0.5"}});
        restored.restore(point);
    }
    Element params(index++, "Params", {{"mode", "loop"}, {"loopS", "-4"}, {"loopE", "9999"}});
    restored.restore(params);
    EXPECT_EQ(restored.getCount(), 32);
    EXPECT_DOUBLE_EQ(restored.pointAt(0).duration, 0.25);
    // Still the first element's value after 40 points, so points 32 to 39 were dropped.
    EXPECT_DOUBLE_EQ(restored.pointAt(0).level, 0.75);
    EXPECT_DOUBLE_EQ(restored.pointAt(1).duration, 1.0); // clamped
    EXPECT_EQ(restored.getSustainIndex(), 3);
    EXPECT_EQ(restored.getFlags(), MultiPointEnvelope::kFlagLoop);
    EXPECT_EQ(restored.getLoopStart(), 0);
    // The loop end 9999 is held at the last of the 32 points, as the start -4 is held at the
    // first.
    EXPECT_EQ(restored.getLoopEnd(), 31);
}

TEST(StepEnvelope, TimingSlewAndDamagedCounts)
{
    StepEnvelope pattern(16, StepEnvelope::kModeAbsolute | StepEnvelope::kModeSync);
    pattern.setDenominator(16);
    StepEnvelopeProcessor runner(&pattern, 48000.0, 120.0);
    // At 120 BPM a whole note lasts 2 s, so a sixteenth is 0.125 s or 6000 samples at 48000 Hz,
    // and 16 steps make 96000. Triplet time takes two thirds of that, 4000 per step.
    EXPECT_EQ(runner.getStepLength(), 6000);
    EXPECT_DOUBLE_EQ(runner.getCycleLength(), 96000.0);
    pattern.mode |= StepEnvelope::kModeTriplet;
    // Hands the changed mode to the runner before its step length is asked again.
    runner.loadFrom(&pattern);
    EXPECT_EQ(runner.getStepLength(), 4000);

    // Free mode at frequency 0: one pass in 100 seconds.
    StepEnvelope slow(16, 0);
    StepEnvelopeProcessor free(&slow, 44100.0, 120.0);
    // 100 s at 44100 Hz, a rate of 0.01 Hz.
    EXPECT_DOUBLE_EQ(free.getCycleLength(), 4410000.0);

    // Bipolar: a jump from -1 to 1 at 44100 Hz arrives on the 221st sample.
    StepEnvelope jump(2, 0);
    jump.steps[0] = 0.0;
    jump.steps[1] = 1.0;
    // Inverts the mapping from the stored 0..1 to 0.01..30 Hz: a cycle of two 1000-sample steps is
    // 2000 samples, 22.05 Hz, and (22.05 - 0.01) / 29.99 is about 0.735.
    jump.frequency = (44100.0 / 2000.0 - 0.01) / 29.99; // 1000 samples per step
    StepEnvelopeProcessor bipolar(&jump, 44100.0, 0.0);
    std::vector<float> out(1300);
    bipolar.render(out.data(), 1300);
    // The first step is at its level at once; the slew applies to the change between steps.
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    // Asked of the runner, because the frequency computed in doubles need not give exactly 1000
    // samples.
    const int32_t step = bipolar.getStepLength();
    EXPECT_LT(out[size_t(step + 219)], 1.0f);
    // The move of 2 takes 221 samples, about 5 ms, and the 1300 samples rendered are enough to see
    // its end near 1220.
    EXPECT_FLOAT_EQ(out[size_t(step + 220)], 1.0f);

    // A denominator no cycle can follow is held at one sample per step.
    StepEnvelope huge(16, StepEnvelope::kModeSync);
    // At 300 BPM a whole note is 0.8 s or 35280 samples; divided by this denominator a step would
    // be far less than one sample and round to a length of 0.
    huge.denominator = 2000000000;
    StepEnvelopeProcessor tiny(&huge, 44100.0, 300.0);
    EXPECT_GE(tiny.getStepLength(), 1);
    tiny.render(out.data(), 100);

    // Stored step counts: surplus values dropped, impossible ones refused.
    for (int32_t stored : {40, -3, 1 << 30}) {
        VstMemoryStream stream;
        stream.writeInt32(1);
        stream.writeInt32(1);
        stream.writeInt32(4);
        stream.writeDouble(0.5);
        stream.writeInt32(stored);
        // 40 values are written whatever the count says, so the count of 40 is honest, and 1 << 30
        // would need 8 GiB of doubles.
        for (int32_t i = 0; i < 40; ++i)
            stream.writeDouble(i / 40.0);
        stream.writeInt32(-1);
        stream.rewind();
        StepEnvelope target;
        const bool read = target.readBinary(stream);
        EXPECT_EQ(read, stored == 40) << stored;
        EXPECT_LE(target.stepCount, 32) << stored;
        EXPECT_GE(target.stepCount, 0) << stored;
        // Runs even after a refused read: whatever state the target was left in, a processor over
        // it must be able to render.
        StepEnvelopeProcessor r(&target, 44100.0, 120.0);
        r.render(out.data(), 1000);
    }
}

TEST(StepEnvelope, StoredLevelsAndRateAreHeldInTheirRanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        // NaN has a different fallback for each field: a step goes to 0.5, the middle of its
        // range, the frequency to 0.
        double stored, wantStep, wantFrequency;
    } cases[] = {{0.25, 0.25, 0.25}, {1e30, 1.0, 1.0}, {-1e30, 0.0, 0.0}, {nan, 0.5, 0.0}};
    for (const Case& c : cases) {
        VstMemoryStream stream;
        stream.writeInt32(1);
        stream.writeInt32(1);
        stream.writeInt32(4);
        // The same stored value is used twice, as the frequency here and as the first step below.
        stream.writeDouble(c.stored);
        stream.writeInt32(2);
        stream.writeDouble(c.stored);
        stream.writeDouble(0.75);
        stream.writeInt32(-1);
        stream.rewind();
        StepEnvelope target;
        ASSERT_TRUE(target.readBinary(stream));
        EXPECT_EQ(target.steps[0], c.wantStep) << c.stored;
        // The neighbour step must come through unchanged, whatever happened to the first.
        EXPECT_EQ(target.steps[1], 0.75);
        EXPECT_EQ(target.frequency, c.wantFrequency) << c.stored;
    }
}

TEST(StepEnvelope, PresetElementsAndBinaryRoundTrip)
{
    StepEnvelope pattern(3, StepEnvelope::kModeSync | StepEnvelope::kModeTriplet);
    pattern.steps[0] = 0.25;
    pattern.steps[2] = 1.0;
    pattern.denominator = 8;
    Lines lines;
    pattern.store(lines);
    ASSERT_EQ(lines.lines.size(), 4u);
    EXPECT_EQ(lines.lines[0], "Step level=0.250000");
    // Sync and triplet together are written as the single mode word synct.
    EXPECT_EQ(lines.lines[3], "Params mode=synct frequency=0.000000 denom=8");

    StepEnvelope restored;
    for (int32_t i = 0; i < 33; ++i) {
        Element step(i, "Step", {{"level", "0.125"}});
        // The first 32 steps are taken; the 33rd is answered with false and leaves the count at
        // 32.
        EXPECT_EQ(restored.restore(step), i < 32) << i;
    }
    EXPECT_EQ(restored.stepCount, 32);

    VstMemoryStream stream;
    ASSERT_TRUE(pattern.writeBinary(stream));
    stream.rewind();
    StepEnvelope copy;
    ASSERT_TRUE(copy.readBinary(stream));
    EXPECT_EQ(copy.stepCount, 3);
    EXPECT_EQ(copy.denominator, 8);
    EXPECT_EQ(copy.mode, pattern.mode);
    EXPECT_DOUBLE_EQ(copy.steps[2], 1.0);
}

TEST(PitchPattern, BinaryFormAndRefusedEnabledWord)
{
    PitchPattern pattern;
    pattern.enabled = true;
    pattern.pattern = 2;
    pattern.start[2] = 3;
    pattern.end[2] = -4;
    pattern.transpose[1] = -7;
    VstMemoryStream stream;
    ASSERT_TRUE(pattern.writeBinary(stream));
    EXPECT_EQ(stream.getSize(), 22);
    stream.rewind();
    PitchPattern copy;
    // Selected before the read, since the running value and direction checked below belong to
    // pattern 2.
    copy.pattern = 2;
    ASSERT_TRUE(copy.readBinary(stream));
    EXPECT_TRUE(copy.enabled);
    EXPECT_EQ(copy.transpose[1], -7);
    // The read also sets the running state: value begins at start[2] = 3, and direction is -1
    // because end[2] = -4 lies below it.
    EXPECT_EQ(copy.value, 3);
    EXPECT_EQ(copy.direction, -1);

    VstMemoryStream bad;
    bad.writeInt32(1);
    bad.writeInt16(2);
    bad.rewind();
    EXPECT_FALSE(copy.readBinary(bad));
    // A refused read puts the stream back to where it began, so the caller can try to read
    // something else there.
    EXPECT_EQ(bad.tell(), 0);
    // copy was enabled by the successful read above, so the refusal has to switch it off, not just
    // leave it alone.
    EXPECT_FALSE(copy.enabled);
}

TEST(CrossfadeCurve, FadeInEvaluation)
{
    XFadeEnvelope curve;
    // Positions are stored as 0..65535 for 0..1; with the full range and no bend the fade gives
    // back x itself.
    curve.y[0] = 0;
    curve.y[1] = 65535;
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_NEAR(evaluateFadeIn(curve, x), x, 1e-6);
    curve.curveIn = 0.5f;
    // A bend of 0.5 acts as a cube root: 0.125 becomes 0.5. The bend of -0.5 is its mirror image:
    // 1 - cube root of (1 - 0.875) = 0.5.
    EXPECT_NEAR(evaluateFadeIn(curve, 0.125f), 0.5f, 1e-6);
    curve.curveIn = -0.5f;
    EXPECT_NEAR(evaluateFadeIn(curve, 0.875f), 0.5f, 1e-6);

    curve.curveIn = 0.0f;
    // About 0.25 and 0.75: below the first position the fade is fully out, above the second fully
    // in.
    curve.y[0] = 16384;
    curve.y[1] = 49151;
    EXPECT_EQ(evaluateFadeIn(curve, 0.1f), 0.0f);
    EXPECT_EQ(evaluateFadeIn(curve, 0.9f), 1.0f);

    // Two equal positions: a step, never a division by zero.
    curve.y[1] = curve.y[0];
    // Both positions are now at about 0.25, so 0.2 lies before the step and 0.3 after it.
    EXPECT_EQ(evaluateFadeIn(curve, 0.2f), 0.0f);
    EXPECT_EQ(evaluateFadeIn(curve, 0.3f), 1.0f);

    VsParamCurve full;
    full.y[0] = full.y[1] = 65535;
    EXPECT_FLOAT_EQ(full.getValue(0.3f), 1.0f);
}

} // namespace
