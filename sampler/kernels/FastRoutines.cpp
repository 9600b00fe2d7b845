// The dedicated routines for lightly modulated filtered voices: the family
// kernel of the voice's layout, filter and routing count (0 to 2), picked
// per block rather than per note.
#include "sampler/kernels/RoutineTable.h"

#include <cstddef>

namespace {

// `zone` leaves the voice's sends flag as it is; the other two override it for one call.
enum class Sends { zone, never, always };

void runFast(VoiceRenderState& v, float* const* outputs, int32_t frames, RenderFilter filter, Sends sends)
{
    // Voices with more than two routings use the kernel for two.
    const int32_t routings = v.routingCount < 2 ? v.routingCount : 2;
    // Every channel count other than 1 and 2 takes the multichannel kernel.
    const RenderLayout layout = v.channels == 1   ? RenderLayout::mono
                                : v.channels == 2 ? RenderLayout::stereo
                                                  : RenderLayout::multichannel;
    const RenderRoutine kernel = kRenderRoutines[std::size_t(routineIndex(layout, filter, routings))];
    if (sends == Sends::zone) {
        kernel(v, outputs, frames);
        return;
    }
    // The kernel reads the sends choice from `usage`, so the flag is changed around the call and
    // then put back. Left changed, it would decide the sends of later blocks too, even under
    // another routine.
    const uint32_t usage = v.usage;
    v.usage = sends == Sends::always ? usage | VoiceUsage::sends : usage & ~VoiceUsage::sends;
    kernel(v, outputs, frames);
    v.usage = usage;
}

} // namespace

void renderFastSvf(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runFast(v, outputs, frames, RenderFilter::twoPole, Sends::never);
}

void renderFastSvfSends(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runFast(v, outputs, frames, RenderFilter::twoPole, Sends::always);
}

void renderFastLadder(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runFast(v, outputs, frames, RenderFilter::ladder, Sends::zone);
}

void renderFastFilterObject(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runFast(v, outputs, frames, RenderFilter::object, Sends::zone);
}
