#pragma once
// A damped comb filter and an all-pass delay over buffers they are given, and
// a stereo reverberator of eight parallel combs and four serial all-passes
// per channel, the right channel's lines 23 samples longer than the left's.

#include <cstdint>

// The circular line of a comb or all-pass over a buffer it is given.
class FxReverbLine
{
public:
    // The buffer stays the caller's; a null buffer or a size below 1 leaves
    // the filter without a line.
    void setBuffer(float* data, int32_t length);
    void mute();

protected:
    void next()
    {
        if (++index >= size)
            index = 0;
    }

    float* buffer = nullptr;
    int32_t size = 0;
    int32_t index = 0;
};

// Without a line the comb is silent.
class FxComb : public FxReverbLine
{
public:
    void clear()
    {
        store = 0.0f;
        index = 0;
    }
    void setDamp(float x)
    {
        damp1 = x;
        damp2 = 1.0f - x;
    }
    float getDamp() const { return damp1; }
    void setFeedback(float x) { feedback = x; }
    float getFeedback() const { return feedback; }
    float process(float input);

private:
    float feedback = 0.0f;
    float store = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 1.0f;
};

// Without a line the delayed part is 0.
class FxAllPass : public FxReverbLine
{
public:
    void clear() { index = 0; }
    void setFeedback(float x) { feedback = x; }
    float getFeedback() const { return feedback; }
    float process(float input);

private:
    float feedback = 0.0f;
};

class FxReverbModel
{
public:
    static constexpr int32_t kCombs = 8;
    static constexpr int32_t kAllPasses = 4;
    static constexpr int32_t kStereoSpread = 23;
    static const int32_t kCombLengths[kCombs];
    static const int32_t kAllPassLengths[kAllPasses];

    FxReverbModel();
    FxReverbModel(const FxReverbModel&) = delete;
    FxReverbModel& operator=(const FxReverbModel&) = delete;

    // Clears the lines, except in hold mode, which keeps its sound.
    void mute();
    // Every buffer advances by `stride` samples per frame.
    void processReplace(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames,
                        int32_t stride);
    void processMix(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames,
                    int32_t stride);

    // Values in the user's 0 .. 1 scale.
    void setRoomSize(float x);
    float getRoomSize() const;
    void setDamp(float x);
    float getDamp() const;
    void setWet(float x);
    float getWet() const;
    void setDry(float x);
    float getDry() const;
    void setWidth(float x);
    float getWidth() const;
    // At 0.5 and above the reverb holds its sound and takes no input.
    void setMode(float x);
    float getMode() const;
    // 0 room size, 1 damp, 2 width, 3 mode, 4 wet, others 0.
    float getParameter(int32_t index) const;

private:
    void update();
    template <bool Mix>
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int32_t frames,
             int32_t stride);

    float gain = 0.0f;
    float roomSize = 0.0f, roomSize1 = 0.0f;
    float damp = 0.0f, damp1 = 0.0f;
    float wet = 0.0f, wet1 = 0.0f, wet2 = 0.0f;
    float dry = 0.0f;
    float width = 0.0f;
    float mode = 0.0f;

    FxComb combLeft[kCombs], combRight[kCombs];
    FxAllPass allPassLeft[kAllPasses], allPassRight[kAllPasses];

    // The lines of all 24 filters, one after the other.
    static constexpr int32_t kStorage = 2 * (11024 + 1563) + 24 * kStereoSpread;
    float storage[kStorage];
};
