// Bit reduction: clears low mantissa bits of each held sample's float pattern
// and lowers the sample rate by a hold with a slew-limited ramp.
#pragma once

#include "sampler/effects/FX.h"

class FX_Degrade : public FX
{
public:
    FX_Degrade();
    ~FX_Degrade() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    uint32_t bitMask() const { return mask; }
    int32_t holdLength() const { return N; }

private:
    void updateMask();

    float mix = 0.5f;
    int32_t N = 1;
    float sigma = 1.5f;
    float lambda = 0.0f;
    float addOffset = 12.5001f, subOffset = 12.5f;
    uint32_t mask = 0xffffffffu;

    int32_t holdCounter = 1; // not reset by a new rate
    float level[2] = {};
    float increment[2] = {};
};
