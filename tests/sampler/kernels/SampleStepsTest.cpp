#include "sampler/kernels/SampleSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The voice fields the sample steps read and write, over a sample in memory.
struct FakeVoice
{
    // Counted in frames from the start of the window, not from the start of the sample.
    float position = 0.0f;
    float blockStep = 1.0f;
    float windowLength = 128.0f;
    int32_t windowFrames = 128;
    // Frames the window holds beyond windowFrames, so that interpolation can read ahead from its
    // last position. Linear needs 1, the 3-point form 2 and the cubic 3: at position 127.99 the
    // cubic reads frames 127 to 130, which takes 128 + 3 frames.
    int32_t keptFrames = 1;
    // Sample frame at which the newest refill of the window began. It starts at keptFrames and
    // grows by windowFrames with each refill.
    int32_t streamFrame = 0;
    // Points into windowStore, so a copied voice would still point at the store of the one it was
    // copied from.
    float* window = nullptr;
    float fraction = 0.0f;
    float modulationGain = 0.0f;
    float baseGainLeft = 1.0f;
    float baseGainRight = 1.0f;
    float smoothedGainLeft = 1.0f;
    float smoothedGainRight = 1.0f;
    float smoothingRate = 0.01f;
    float antiDenormal = 0.0f;
    double level = 0.0;
    uint8_t peakCounter = 0;
    int32_t outputIndex[8] = {0, 1, 2, 3, 4, 5, 6, 7};

    // Not owned: the vector given to start() has to outlive the rendering.
    const std::vector<float>* sample = nullptr;
    int32_t channels = 1;
    std::vector<float> windowStore;

    // Both first and frames count whole frames; the buffer is interleaved and must hold frames *
    // channels floats. Past the end of the sample it writes zeros, so a window that overlaps the
    // end is still filled completely.
    void readStream(float* buffer, int32_t first, int32_t frames)
    {
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t c = 0; c < channels; ++c) {
                const size_t at = size_t(first + f) * size_t(channels) + size_t(c);
                buffer[f * channels + c] = at < sample->size() ? (*sample)[at] : 0.0f;
            }
    }

    // As a note start does: the kept frames and one refill from the start frame.
    void start(const std::vector<float>& data, int32_t channelCount, int32_t kept)
    {
        sample = &data;
        channels = channelCount;
        keptFrames = kept;
        // Exactly the frames a window holds, so the sanitizer sees any read past it.
        windowStore.assign(size_t((kept + windowFrames) * channelCount), 0.0f);
        window = windowStore.data();
        readStream(window, 0, kept + windowFrames);
        // The window now covers sample frames 0 to kept + 127, and the part that counts as the
        // refill begins at frame kept.
        streamFrame = kept;
        position = 0.0f;
    }
};

// Despite the name this is a sine of amplitude 0.5, advancing 0.01 radian per stored value rather
// than per frame. Neighbouring channels of a frame therefore differ slightly, which lets the tests
// notice swapped channels, and the curve is flat enough to compare with a straight line between
// frames.
std::vector<float> ramp(int32_t frames, int32_t channels)
{
    std::vector<float> v(size_t(frames * channels));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = float(std::sin(0.01 * double(i)) * 0.5);
    return v;
}

} // namespace

TEST(SampleStepsTest, PlaysTheSampleTimesTheGainAtEveryRate)
{
    // The kept count goes with the quality: 1 for quality 0, 2 for quality 1 and 3 for quality 2.
    // A smaller one would let the interpolation read past the window.
    struct Case
    {
        float step;
        int32_t channels;
        int32_t quality;
        int32_t kept;
    } cases[] = {{1.0f, 1, 0, 1}, {2.0f, 1, 0, 1}, {1.0f, 2, 0, 1}, {2.0f, 2, 2, 3}, {0.5f, 1, 1, 2}};
    const int32_t frames = 1000;
    const std::vector<float> env(size_t(frames), 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " channels " << c.channels);
        const std::vector<float> data = ramp(4096, c.channels);
        FakeVoice v;
        v.start(data, c.channels, c.kept);
        v.blockStep = c.step;
        // Starting the smoothed gains at their targets keeps smoothing out of the result, so the
        // expected output is a plain product. The two sides differ so that a mix-up of left and
        // right shows.
        v.baseGainLeft = v.smoothedGainLeft = 0.5f;
        v.baseGainRight = v.smoothedGainRight = 0.25f;
        std::vector<float> a(frames), b(frames);
        // In two stretches, as a block split at an event.
        if (c.channels == 1) {
            // The second call continues from the position, window and gains the first one left in
            // v. At step 1, frame 300 lies inside the third window, so the split does not fall on
            // a refill. Passing the envelope from its start again is fine because it is 1
            // throughout.
            render::renderGenericFrames<FakeVoice, 1, false>(v, a.data(), b.data(), env.data(), 300, c.quality, nullptr,
                                                             nullptr);
            render::renderGenericFrames<FakeVoice, 1, false>(v, a.data() + 300, b.data() + 300, env.data(), frames - 300,
                                                             c.quality, nullptr, nullptr);
        } else {
            render::renderGenericFrames<FakeVoice, 2, false>(v, a.data(), b.data(), env.data(), 300, c.quality, nullptr,
                                                             nullptr);
            render::renderGenericFrames<FakeVoice, 2, false>(v, a.data() + 300, b.data() + 300, env.data(), frames - 300,
                                                             c.quality, nullptr, nullptr);
        }
        for (int32_t i = 0; i < frames; ++i) {
            // Output frame i reads sample frame i × step; the cubic runs between the second and third frame.
            const double at = double(i) * c.step + (c.quality == 2 ? 1.0 : 0.0);
            const int32_t whole = int32_t(at);
            const double frac = at - whole;
            auto frame = [&](int32_t f, int32_t ch) {
                return double(data[size_t(f * c.channels + ch)]);
            };
            // A straight line is close enough for the 3-point case too. At a fraction of 0.5 the
            // two differ by about 0.5 * 0.01² / 8 = 6e-6, or 3e-6 after the gain of 0.5, below the
            // tolerance of 1e-5. The cubic case runs at step 2, so its fraction is 0.
            const double left = frame(whole, 0) + frac * (frame(whole + 1, 0) - frame(whole, 0));
            const double right = c.channels == 2 ? frame(whole, 1) + frac * (frame(whole + 1, 1) - frame(whole, 1)) : left;
            ASSERT_NEAR(a[size_t(i)], left * 0.5, 1e-5) << i;
            ASSERT_NEAR(b[size_t(i)], right * 0.25, 1e-5) << i;
        }
    }
}

TEST(SampleStepsTest, StepsBeyondTheWindowStayInsideIt)
{
    // Long enough that the frames reached, up to 3 + 64 * 128 = 8195, are real data and not the
    // zeros past the end.
    const std::vector<float> data = ramp(200000, 1);
    FakeVoice v;
    v.start(data, 1, 3);
    v.blockStep = 4095.0f; // far above one window per sample
    const std::vector<float> env(64, 1.0f);
    std::vector<float> a(64), b(64);
    render::renderGenericFrames<FakeVoice, 1, false>(v, a.data(), b.data(), env.data(), 64, 0, nullptr, nullptr);
    // Each sample moved one whole window on.
    EXPECT_EQ(v.streamFrame, 3 + 63 * 128);
    // Output 10 comes after ten moves of 128 frames, so it reads frame 1280 with a fraction of 0
    // and a gain of 1.
    EXPECT_NEAR(a[10], data[10 * 128], 1e-6);
}

TEST(SampleStepsTest, InterpolationQualities)
{
    // A line is reproduced by every form; a parabola by the 3-point and cubic forms.
    float line[6], parabola[6];
    // Six points leave room for the cubic, which starting at index 1 reads indices 1 to 4.
    for (int32_t i = 0; i < 6; ++i) {
        line[i] = 2.0f * float(i) + 1.0f;
        parabola[i] = float(i * i);
    }
    for (int32_t quality : {0, 1, 2, 4}) {
        // At index 1 and fraction 0.25 the line is read at 1.25, giving 3.5; the cubic runs one
        // frame later, at 2.25, giving 5.5.
        EXPECT_NEAR(render::interpolate(line, 1, 1, 0.25f, quality), 2.0f * (quality == 2 ? 2.25f : 1.25f) + 1.0f,
                    1e-5)
            << quality;
    }
    // The 3-point form runs between y0 and y1; the cubic between y1 and y2.
    EXPECT_NEAR(render::interpolate(parabola, 1, 1, 0.5f, 1), 1.5f * 1.5f, 1e-5);
    EXPECT_NEAR(render::interpolate(parabola, 1, 1, 0.5f, 4), 1.5f * 1.5f, 1e-5);
    EXPECT_NEAR(render::interpolate(parabola, 1, 1, 0.5f, 2), 2.5f * 2.5f, 1e-5);
}

TEST(SampleStepsTest, GainSmoothing)
{
    // With d the distance to the target, the polynomial step is (4.5 - 3.5 * d) * rate * d: 0.01
    // for d = 1 and 0.01375 for d = 0.5. For d = 2 it would be (4.5 - 7) * 0.01 * 2 = -0.05, away
    // from the target, which is why a large jump takes a fixed step instead.
    struct Case
    {
        float current;
        float target;
        float rate;
        float expected;
    } cases[] = {
        {0.0f, 2.0f, 0.01f, 0.1f},                                    // large jump: fixed step
        {2.0f, 0.0f, 0.01f, 1.9f},                                    // and down
        {0.0f, 1.0f, 0.01f, float((4.5 - 3.5) * 0.01 * 1.0)},         // polynomial step
        {1.0f, 0.5f, 0.01f, float(1.0 - (4.5 - 1.75) * 0.01 * 0.5)},  // and down
        {0.5f, 0.505f, 0.01f, 0.505f},                                // within the rate: snap
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(render::smoothGain(c.current, c.target, c.rate), c.expected) << c.current << "->" << c.target;
}

TEST(SampleStepsTest, LevelSeesOneSampleIn33AndNoNegatives)
{
    FakeVoice v;
    // The louder 0.9 on the first 32 calls must leave no trace, as the 33rd call is the one
    // measured. The -2 on the right would win if the meter took absolute values.
    for (int32_t i = 0; i < 33; ++i)
        render::measureLevel(v, i == 32 ? 0.7f : 0.9f, -2.0f);
    EXPECT_EQ(v.level, double(0.7f));
    // Back at zero, so the next 33 calls form a full cycle of their own.
    EXPECT_EQ(v.peakCounter, 0);
    for (int32_t i = 0; i < 33; ++i)
        render::measureLevel(v, -1.0f, -1.0f);
    // A measured negative sample neither raises the level nor lowers it.
    EXPECT_EQ(v.level, double(0.7f));
}

TEST(SampleStepsTest, MultiChannelZonesWriteEachChannelToItsOutputAndFeedTheSends)
{
    const int32_t channels = 4;
    const std::vector<float> data = ramp(1024, channels);
    FakeVoice v;
    v.start(data, channels, 1);
    v.baseGainLeft = v.smoothedGainLeft = 0.5f;
    // If a channel did take the right gain, it would come out silent and fail the comparison
    // below.
    v.baseGainRight = v.smoothedGainRight = 0.0f; // the right gain is not used
    // More than one window of 128 frames, so the loop also covers a refill with four channels.
    const int32_t frames = 200;
    std::vector<std::vector<float>> outs(4, std::vector<float>(frames));
    float* outputs[4] = {outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data()};
    // Two buffers for each of the four sends: send k writes its left to 2k and its right to 2k +
    // 1.
    std::vector<std::vector<float>> sendStore(8, std::vector<float>(frames));
    float* sends[8];
    for (int32_t k = 0; k < 8; ++k)
        sends[k] = sendStore[size_t(k)].data();
    const float sendLevels[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    const std::vector<float> env(frames, 1.0f);
    render::renderGenericMultiFrames<FakeVoice, true>(v, outputs, channels, env.data(), frames, 0, sends, sendLevels);
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t j = 0; j < channels; ++j)
            ASSERT_NEAR(outs[size_t(j)][size_t(i)], data[size_t(i * channels + j)] * 0.5f, 1e-6);
    // Send 1 has level 0.5 and takes outputs 0 and 1 after the gain. Channels 2 and 3 are not
    // mixed in: adding channel 2 would roughly double this value.
    EXPECT_NEAR(sendStore[2][50], outs[0][50] * 0.5f, 1e-7);
    EXPECT_NEAR(sendStore[3][50], outs[1][50] * 0.5f, 1e-7);
    // Send 2 has level 0, so its buffer keeps the zeros it was created with.
    EXPECT_EQ(sendStore[4][50], 0.0f);
    EXPECT_GT(v.level, 0.0);
}

namespace {

// Each routing is three pointers at the same index, and they may point at any slot. One routing's
// target can therefore be another's source, which makes the order of the rows matter.
struct RoutingVoice
{
    float slots[8] = {};
    float* routingSource[12] = {};
    float* routingDepth[12] = {};
    float* routingTarget[12] = {};
    int32_t routingCount = 0;
};

} // namespace

TEST(SampleStepsTest, RoutingStagesStoreThenAddInOrder)
{
    // slots: 0 source a, 1 source b, 2 depth full, 3 depth none, 4 depth negative, 5 target x, 6 target y
    RoutingVoice v;
    // A depth slot runs from 0 to 1 and acts as 2 * depth - 1: 1 gives a factor of 1, 0.5 gives 0
    // and 0 gives -1.
    v.slots[0] = 0.5f;
    v.slots[1] = 0.25f;
    v.slots[2] = 1.0f;
    v.slots[3] = 0.5f;
    v.slots[4] = 0.0f;
    v.slots[5] = 9.0f; // stale values the stages must not keep
    v.slots[6] = 9.0f;
    float* s = v.slots;
    // 1: a*full -> x; 2: b*negative -> x; 3: x (as source) * full -> y; 4: a * none -> y
    const int32_t sources[] = {0, 1, 5, 0}, depths[] = {2, 4, 2, 3}, targets[] = {5, 5, 6, 6};
    for (int32_t k = 0; k < 4; ++k) {
        v.routingSource[k] = s + sources[k];
        v.routingDepth[k] = s + depths[k];
        v.routingTarget[k] = s + targets[k];
    }
    v.routingCount = 4;
    render::routingStages<4>(v);
    // Routing 1 stores 0.5 over the stale 9 and routing 2 adds -0.25. Storing both times would
    // leave -0.25, and adding both times 9.25.
    EXPECT_FLOAT_EQ(v.slots[5], 0.5f - 0.25f);
    // Routing 3 stores x, 0.25 by then, and routing 4 adds 0.5 * 0. A second store in place of the
    // add would leave 0 here.
    EXPECT_FLOAT_EQ(v.slots[6], 0.25f); // sees x written by the stages before it
    // Both targets are made stale again, so the pass cannot succeed on what the stages left
    // behind.
    v.slots[5] = v.slots[6] = 9.0f;
    render::routingPass(v);
    // The pass clears every target first, so routing 3 reads x after routings 1 and 2.
    EXPECT_FLOAT_EQ(v.slots[5], 0.25f);
    EXPECT_FLOAT_EQ(v.slots[6], 0.25f);
    // With no routings neither form may touch a target, not even to clear it, although the row
    // pointers are still set.
    v.routingCount = 0;
    v.slots[5] = 3.0f;
    render::routingStages<0>(v);
    render::routingPass(v);
    EXPECT_EQ(v.slots[5], 3.0f);
}

TEST(SampleStepsTest, FourFrameStereoInterpolationMatchesTheFrameByFrameForms)
{
    // Values of very different sizes, so that any change in the order or
    // width of the arithmetic shows in the last bits.
    std::vector<float> window(size_t((3 + 128) * 2));
    // A fixed seed gives the same values on each run, so a failure can be repeated. The unsigned
    // multiplication wraps by definition, and each draw is a whole number from 0 to 32767.
    uint32_t x = 1;
    auto next = [&] {
        x = x * 214013u + 2531011u;
        return (x >> 16) & 0x7fff;
    };
    // A value in [-1, 1) is scaled by a power of two from 1/1024 to 2. The compiler may take the
    // two draws in either order, but both sides of the comparison read the same window.
    for (float& s : window)
        s = (float(next()) / 16384.0f - 1.0f) * float(1 << (next() % 12)) / 1024.0f;
    // Six groups of four and three left over, so the incomplete last group is tested too. The
    // arrays have four spare entries beyond 32 for forms that work in whole groups.
    const int32_t n = 27;
    float at[32 + 4];
    // Seven bits of whole frame and fifteen of fraction fit a float exactly, so adding them does
    // not round, and the position stays below 128.
    for (int32_t i = 0; i < n; ++i)
        at[i] = float(next() % 128) + float(next()) / 32768.0f;
    // The nearest float is still below 128, so the whole frame is 127 and the cubic reads up to
    // frame 130, the last one in the window.
    at[n - 1] = 127.99999f;
    const float anti = 1e-9f;
    struct Case
    {
        render::Interp mode;
        int32_t quality;
    } cases[] = {{render::Interp::Linear, 0}, {render::Interp::ThreePoint, 1}, {render::Interp::Cubic, 2}};
    for (const Case& c : cases) {
        // The kernel and generic forms are each held to their own reference function,
        // interpolateAt and interpolate, and are not compared with each other.
        for (bool kernelForm : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "quality " << c.quality << (kernelForm ? " kernel" : " generic"));
            float l[32 + 4], r[32 + 4];
            float positions[32 + 4];
            // The forms work on a copy, while the check below takes its positions from at, so it
            // does not depend on what a call leaves in this array.
            std::copy(at, at + n, positions);
            // Mode and form are template arguments, so the run-time case has to be spelled out as
            // one call for each combination.
            if (kernelForm) {
                if (c.mode == render::Interp::Linear)
                    render::interpolateStereo<render::Interp::Linear, render::CubicForm::kernel>(window.data(), positions, n, 127, anti, l, r);
                else if (c.mode == render::Interp::ThreePoint)
                    render::interpolateStereo<render::Interp::ThreePoint, render::CubicForm::kernel>(window.data(), positions, n, 127, anti, l, r);
                else
                    render::interpolateStereo<render::Interp::Cubic, render::CubicForm::kernel>(window.data(), positions, n, 127, anti, l, r);
            } else {
                if (c.mode == render::Interp::Linear)
                    render::interpolateStereo<render::Interp::Linear, render::CubicForm::generic>(window.data(), positions, n, 127, anti, l, r);
                else if (c.mode == render::Interp::ThreePoint)
                    render::interpolateStereo<render::Interp::ThreePoint, render::CubicForm::generic>(window.data(), positions, n, 127, anti, l, r);
                else
                    render::interpolateStereo<render::Interp::Cubic, render::CubicForm::generic>(window.data(), positions, n, 127, anti, l, r);
            }
            // The processor's own cubic (AVX where it has it) gives the same.
            float bestL[32 + 4], bestR[32 + 4];
            if (c.mode == render::Interp::Cubic) {
                std::copy(at, at + n, positions);
                (kernelForm ? render::kStereoCubicKernel : render::kStereoCubicGeneric)(window.data(), positions, n, 127,
                                                                                      anti, bestL, bestR);
            } else {
                // Linear and 3-point have no separate processor version here; copying their result
                // lets the loop below treat all three modes alike.
                std::copy(l, l + n, bestL);
                std::copy(r, r + n, bestR);
            }
            for (int32_t i = 0; i < n; ++i) {
                // Exact equality on purpose, since a tolerance would hide the reordered or wider
                // arithmetic this test looks for.
                ASSERT_EQ(bestL[i], l[i]) << i;
                ASSERT_EQ(bestR[i], r[i]) << i;
                const int32_t whole = int32_t(at[i]);
                const float f = at[i] - float(whole);
                const int32_t k = whole & 127;
                float wantL, wantR;
                if (kernelForm) {
                    // Left and right alternate in the window, so a stride of 2 from the first or
                    // second float picks out one channel. The anti term is added after
                    // interpolating, in the same order as the batch form.
                    wantL = render::interpolateAt(window.data(), 2, k, f, c.mode) + anti;
                    wantR = render::interpolateAt(window.data() + 1, 2, k, f, c.mode) + anti;
                } else {
                    wantL = render::interpolate(window.data(), 2, k, f, c.quality) + anti;
                    wantR = render::interpolate(window.data() + 1, 2, k, f, c.quality) + anti;
                }
                ASSERT_EQ(l[i], wantL) << i;
                ASSERT_EQ(r[i], wantR) << i;
            }
        }
    }
}

TEST(SampleStepsTest, FourFrameMonoInterpolationMatchesTheFrameByFrameForms)
{
    uint32_t x = 7;
    auto next = [&] {
        x = x * 214013u + 2531011u;
        return (x >> 16) & 0x7fff;
    };
    struct Case
    {
        render::Interp mode;
        int32_t quality;
        int32_t kept;
    } cases[] = {{render::Interp::Linear, 0, 1}, {render::Interp::ThreePoint, 1, 2}, {render::Interp::Cubic, 2, 3}};
    for (const Case& c : cases) {
        // Exactly the frames the form may read, so the sanitizer sees any read past them.
        std::vector<float> window(size_t(c.kept + 128));
        for (float& s : window)
            s = (float(next()) / 16384.0f - 1.0f) * float(1 << (next() % 12)) / 1024.0f;
        // Five groups of four and three left over.
        const int32_t n = 23;
        float at[24 + 4], positions[24 + 4];
        for (int32_t i = 0; i < n; ++i)
            at[i] = float(next() % 128) + float(next()) / 32768.0f;
        // The position at the end of the window sits in a full group of four here, whereas the
        // stereo test has it in the incomplete last one.
        at[0] = 127.99999f;
        for (bool kernelForm : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "quality " << c.quality << (kernelForm ? " kernel" : " generic"));
            // The call takes a second output even for one channel; its contents are not checked.
            float out[24 + 4], unused[24 + 4];
            std::copy(at, at + n, positions);
            if (kernelForm) {
                if (c.mode == render::Interp::Linear)
                    render::interpolateFrames<1, render::Interp::Linear, render::CubicForm::kernel>(window.data(), positions, n, 127, 0.0f, out, unused);
                else if (c.mode == render::Interp::ThreePoint)
                    render::interpolateFrames<1, render::Interp::ThreePoint, render::CubicForm::kernel>(window.data(), positions, n, 127, 0.0f, out, unused);
                else
                    render::interpolateFrames<1, render::Interp::Cubic, render::CubicForm::kernel>(window.data(), positions, n, 127, 0.0f, out, unused);
            } else {
                if (c.mode == render::Interp::Linear)
                    render::interpolateFrames<1, render::Interp::Linear, render::CubicForm::generic>(window.data(), positions, n, 127, 0.0f, out, unused);
                else if (c.mode == render::Interp::ThreePoint)
                    render::interpolateFrames<1, render::Interp::ThreePoint, render::CubicForm::generic>(window.data(), positions, n, 127, 0.0f, out, unused);
                else
                    render::interpolateFrames<1, render::Interp::Cubic, render::CubicForm::generic>(window.data(), positions, n, 127, 0.0f, out, unused);
            }
            for (int32_t i = 0; i < n; ++i) {
                const int32_t whole = int32_t(at[i]);
                const float f = at[i] - float(whole);
                // The stride is 1 for mono, and no anti term is added because the calls above pass
                // 0.
                const float want = kernelForm ? render::interpolateAt(window.data(), 1, whole & 127, f, c.mode)
                                              : render::interpolate(window.data(), 1, whole & 127, f, c.quality);
                ASSERT_EQ(out[i], want) << i;
            }
        }
    }
}
