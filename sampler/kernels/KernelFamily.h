#pragma once
// The render kernel family, declared: one routine per sample layout, filter
// and number of per-sample routings. The definition (KernelFamilyImpl.h) is
// instantiated once per layout and filter in its own translation unit, so
// the routine table takes the kernels' addresses without compiling them.

#include <cstdint>

#include "sampler/kernels/VoiceRenderState.h"

namespace render {

template <RenderLayout L, RenderFilter F, int32_t N>
void renderKernel(VoiceRenderState& v, float* const* outputs, int32_t frames);

} // namespace render
