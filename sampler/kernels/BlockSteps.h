#pragma once
// The steps every render routine takes once per block: the checks before a
// stretch, the block gains and amounts, the modulators' block renders, the
// first-block set-up and the end check.
// The per-sample pieces are in SampleSteps.h.

#include <cstdint>

#include "sampler/kernels/SampleSteps.h"
#include "sampler/kernels/VoiceRenderState.h"

namespace render {

// False when the stretch cannot be rendered safely: no shared data or block
// buffers (their allocation failed), no zone or window, or more frames than
// a block buffer holds. The voice then renders nothing this stretch.
bool canRender(const VoiceRenderState& v, int32_t frames);

// Base gains of the block from the note level, master volume, zone gain,
// level scale, velocity term, pan gains and the zone's pan.
void blockGains(VoiceRenderState& v);

// Amount control j at its block value from the zone's modulation range.
void blockAmount(VoiceRenderState& v, int32_t j);

// Every routing target cleared, then each routing adds its product.
inline void routingPassOf(VoiceRenderState& v) { routingPass(v); }

// The modulator blocks and buses that the block start hands to the sample loop.
struct BlockSources
{
    const float* noise = nullptr;  // null without noise
    const float* lfo1 = nullptr;   // null when the zone does not read LFO 1
    const float* lfo2 = nullptr;
    const float* modEnvelope = nullptr;
    const float* ampEnvelope = nullptr;
    const float* stepEnvelope = nullptr;
    bool shaperOn = false;
    float shaper[4] = {}; // c1..c4
    float* busA = nullptr;
    float* busB = nullptr;
};

// Block start of a full routine (pitch, shaper, modulator blocks,
// release, gains, amounts, buses, first block); the routine then runs its
// sample loop from `v.position`.
BlockSources startBlock(VoiceRenderState& v, float* const* outputs, int32_t frames);

// Block end: the routine asks the voice to finish when the stream has
// ended or the amplitude envelope is idle.
void endBlock(VoiceRenderState& v);

} // namespace render
