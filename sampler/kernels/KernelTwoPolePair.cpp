/*
 * Renders what is still pending in a two-pole pair without a partner, then does the same for its
 * non-null extra pairs.
 */
#include "sampler/kernels/KernelFamilyImpl.h"

namespace {

void flushOne(TwoPolePair& pair)
{
    using namespace render;
    if (!pair.pending)
        return;
    int32_t next = 0;
    // In the chunks the partner would have taken, so the level measure
    // meets its frames in the same groups.
    for (int32_t done = 0; done < pair.frames; done += kStereoChunk) {
        // The last chunk takes the remainder: 2 * kStereoChunk + 5 frames run as two full chunks
        // and one of 5.
        const int32_t n = pair.frames - done < kStereoChunk ? pair.frames - done : kStereoChunk;
        // Channel count is a template argument, so it is picked here; any count but 1 runs as 2.
        if (pair.object && pair.channels == 1)
            objectPairChunk<1>(pair, next, nullptr, nullptr, nullptr, n, done, nullptr);
        else if (pair.object)
            objectPairChunk<2>(pair, next, nullptr, nullptr, nullptr, n, done, nullptr);
        else if (pair.channels == 1)
            pairChunk<1>(pair, next, nullptr, nullptr, nullptr, n, done, nullptr, [](int32_t) {});
        else
            pairChunk<2>(pair, next, nullptr, nullptr, nullptr, n, done, nullptr, [](int32_t) {});
    }
    // Runs even when frames is 0 and the loop rendered nothing.
    settleFirst(pair);
}

} // namespace

void flushTwoPolePair(TwoPolePair& pair)
{
    flushOne(pair);
    for (TwoPolePair* more : pair.extra) {
        if (more)
            flushOne(*more);
    }
}
