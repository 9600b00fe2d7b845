#pragma once
// A linear-interpolating sample-rate converter for blocks: each call turns a
// block of input frames into a block of output frames, carrying the phase
// and the last two input samples of every channel into the next call. Its
// output trails its input by one input sample.

#include <cstdint>

class FxRateConverter
{
public:
    FxRateConverter();

    void init(double inputRate, double outputRate);
    void clear();
    // The input frames that the next n output frames read.
    int32_t inputCount(int32_t n) const;
    void processStereo(const float* const* inputs, float* const* outputs, int32_t inputFrames, int32_t outputFrames);
    void processMono(const float* input, float* output, int32_t inputFrames, int32_t outputFrames);

    double getInputRate() const { return inputRate; }
    double getOutputRate() const { return outputRate; }
    double getRatio() const { return ratio; }
    double getStep() const { return step; }
    float getPhase() const { return phase; }

private:
    struct Channel
    {
        float a = 0.0f, b = 0.0f;         // the interpolation points
        float last = 0.0f, previous = 0.0f; // the last two input samples of the previous block
    };
    // Returns the phase after the block.
    float run(Channel& channel, const float* input, float* output, int32_t inputFrames, int32_t outputFrames) const;

    double inputRate = 44100.0;
    double outputRate = 48000.0;
    double ratio = 48000.0 / 44100.0;
    double step = 44100.0 / 48000.0;
    float phase = 0.0f;
    Channel channels[2];
    float offset = 1e-7f;
};
