// Envelope points and bends the editor writes reach starting voices through
// snapshots: the audio thread never copies an envelope the GUI is writing.

#include <new>

#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"

namespace {
// Puts the copy in place of the zone's snapshot and frees the old one once
// no block that may have read it runs.
void publishSnapshot(AudioEpoch& epoch, VstSample& zone, int32_t amp, MultiPointEnvelope* copy)
{
    MultiPointEnvelope* old = zone.playedEnvelopes[amp].exchange(copy, std::memory_order_acq_rel);
    if (old) {
        epoch.synchronize();
        delete old;
    }
}

MultiPointEnvelope* snapshotOf(const MultiPointEnvelope* envelope)
{
    return envelope ? new (std::nothrow) MultiPointEnvelope(*envelope) : nullptr;
}
} // namespace

void VstSampler::beginEnvelopeEdit(VstSample* zone)
{
    if (!zone)
        return;
    for (int32_t amp = 0; amp < 2; ++amp)
        if (!zone->playedEnvelopes[amp].load(std::memory_order_acquire))
            publishSnapshot(audioEpoch, *zone, amp, snapshotOf(amp ? zone->ampEnvelope : zone->filterEnvelope));
    // Blocks begun before the snapshots may still copy the zone's own envelopes.
    audioEpoch.synchronize();
}

void VstSampler::envelopesEdited(VstSample* zone)
{
    if (!zone)
        return;
    for (int32_t amp = 0; amp < 2; ++amp)
        if (zone->playedEnvelopes[amp].load(std::memory_order_acquire))
            publishSnapshot(audioEpoch, *zone, amp, snapshotOf(amp ? zone->ampEnvelope : zone->filterEnvelope));
}

void VstSampler::endEnvelopeEdit(VstSample* zone)
{
    if (!zone)
        return;
    for (int32_t amp = 0; amp < 2; ++amp)
        publishSnapshot(audioEpoch, *zone, amp, nullptr);
}
