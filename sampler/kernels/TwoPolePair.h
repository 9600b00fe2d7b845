#pragma once
// Two voices of one layout (mono or stereo) whose two-pole filters run side
// by side. The filter's chain of dependent steps takes most of a voice's
// time; two voices in the four lanes of one register take that chain once
// for both (a mono voice fills one of its two lanes). Two voices with filter
// objects run their objects' samples in one loop, each chain beside the
// other's. The first voice of a pair
// interpolates its block and keeps the frames, gains and coefficient
// refreshes here instead of filtering and mixing them; the next voice in the
// render order filters both, and mixes the first voice's frames into its
// buses before its own, so every bus sample sums its voices in the order of
// rendering one after the other.

#include <cstdint>
#include <memory>

struct VoiceRenderState;

struct TwoPolePair
{
    // The first voice's kept block waits for its partner.
    bool pending = false;
    VoiceRenderState* first = nullptr;
    int32_t frames = 0;
    int32_t capacity = 0;
    int32_t channels = 2;
    // The voices filter through their filter objects; the first voice's
    // refreshes hold its hertz and resonance.
    bool object = false;

    // The first voice's mix.
    float* busL = nullptr;
    float* busR = nullptr;
    bool sends = false;
    const float* sendLevels = nullptr;
    double level = 0.0;
    // A mono voice measures its level where its counter ticks.
    uint8_t counter = 0;

    // The first voice's filter, left and right (mono: left, right idle).
    float band[2] = {};
    float low[2] = {};
    float notch[2] = {};
    float high[2] = {};
    int32_t tap[2] = {};
    float f = 0.0f;
    float q = 0.0f;

    // Its interpolated frames and gains; the refreshes of its coefficients
    // (frame, f, q) in the order of the frames.
    std::unique_ptr<float[]> left, right, gainL, gainR, refreshF, refreshQ;
    std::unique_ptr<int32_t[]> refreshFrame;
    int32_t refreshes = 0;
    // Blocks two voices filtered together; of them, blocks of a mono group
    // of three or four voices.
    int64_t partnered = 0;
    int64_t grouped = 0;
    // A mono voice fills one lane: up to three mono voices keep their blocks,
    // the first here and the next ones in `extra`, and the voice after them
    // filters all four in the four lanes. A later keeper's `head` is the
    // first's pair, where the group's partner looks.
    TwoPolePair* extra[2] = {};
    TwoPolePair* head = nullptr;

    // Off the audio thread: room for blocks of up to `frames` frames.
    void allocate(int32_t frames)
    {
        const auto n = size_t(frames > 0 ? frames : 0);
        for (auto* a : {&left, &right, &gainL, &gainR, &refreshF, &refreshQ})
            a->reset(new float[n + 4]());
        refreshFrame.reset(new int32_t[n + 4]());
        capacity = frames;
        pending = false;
    }
};

// Filters and mixes the kept block of a first voice whose partner did not
// take it, exactly as the pair would have; then those of the later keepers
// of a mono group, in their order.
void flushTwoPolePair(TwoPolePair& pair);
