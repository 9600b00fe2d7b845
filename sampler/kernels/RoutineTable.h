#pragma once
// The render routines a voice can run, chosen once per note: one table
// indexed by sample layout x filter mode x number of active routings, plus
// the generic routines for raw play and a single volume routing.

#include <array>
#include <cstdint>

#include "sampler/kernels/VoiceRenderState.h"

inline constexpr int32_t kRoutingsPerGroup = kMaxRoutings + 1;
inline constexpr int32_t kRoutineTableSize = kRenderLayoutCount * kRenderFilterCount * kRoutingsPerGroup;

using RoutineTable = std::array<RenderRoutine, kRoutineTableSize>;

constexpr int32_t routineIndex(RenderLayout layout, RenderFilter filter, int32_t routings)
{
    return (int32_t(layout) * kRenderFilterCount + int32_t(filter)) * kRoutingsPerGroup + routings;
}

// The table itself; every entry is set.
extern const RoutineTable kRenderRoutines;

// The routine for a voice; a layout, filter or routing count out of range
// gives null, and the caller keeps its previous routine.
RenderRoutine findRenderRoutine(int32_t layout, int32_t filter, int32_t routings);

// Raw play: amplitude envelope, pitch bend and gain smoothing only.
void renderGeneric(VoiceRenderState& v, float* const* outputs, int32_t frames);
void renderGenericSends(VoiceRenderState& v, float* const* outputs, int32_t frames);
// One routing onto "Volume" or "Volume (2)", nothing else modulated.
void renderSingleVolume(VoiceRenderState& v, float* const* outputs, int32_t frames);
void renderSingleVolumeSends(VoiceRenderState& v, float* const* outputs, int32_t frames);

// Filtered voices with at most two routings and none of LFO 2, noise,
// waveshaper and glide: one routine per filter serves every layout and
// routing count, choosing the family kernel once per block. The two-pole
// one comes without and with the sends; the ladder and filter-object ones
// feed the sends when the zone does.
void renderFastSvf(VoiceRenderState& v, float* const* outputs, int32_t frames);
void renderFastSvfSends(VoiceRenderState& v, float* const* outputs, int32_t frames);
void renderFastLadder(VoiceRenderState& v, float* const* outputs, int32_t frames);
void renderFastFilterObject(VoiceRenderState& v, float* const* outputs, int32_t frames);
