#pragma once
// The per-block parts that the stereo effect cores share: feedback and the
// two input gains move from their values to their targets in equal steps
// across a block, and the tiny offset fed in against denormals changes sign
// every block; a sample goes to the outputs, added or in place.

#include <cstdint>

template <class Core>
class FxBlockRamp
{
public:
    FxBlockRamp(Core& core, int32_t frames) : c(core)
    {
        const float inv = 1.0f / float(frames);
        feedbackStep = (c.feedbackTarget - c.feedback) * inv;
        leftStep = (c.leftGainTarget - c.leftGain) * inv;
        rightStep = (c.rightGainTarget - c.rightGain) * inv;
    }
    // The block ends on the targets, whatever rounding the steps left.
    ~FxBlockRamp()
    {
        c.feedback = c.feedbackTarget;
        c.leftGain = c.leftGainTarget;
        c.rightGain = c.rightGainTarget;
        c.offset = -c.offset;
    }
    FxBlockRamp(const FxBlockRamp&) = delete;
    FxBlockRamp& operator=(const FxBlockRamp&) = delete;

    void step()
    {
        c.feedback += feedbackStep;
        c.leftGain += leftStep;
        c.rightGain += rightStep;
    }

private:
    Core& c;
    float feedbackStep, leftStep, rightStep;
};

template <bool Mix>
inline void fxPut(float* outLeft, float* outRight, int32_t i, float left, float right)
{
    if (Mix) {
        outLeft[i] += left;
        outRight[i] += right;
    } else {
        outLeft[i] = left;
        outRight[i] = right;
    }
}
