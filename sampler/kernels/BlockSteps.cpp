/*
 * Does the work a voice needs once per block, so that the sample loops can run on prepared values.
 * A routine passes canRender first, then startBlock, its own loop and endBlock. startBlock renders
 * the modulators into the buffers of the shared data and returns pointers to them, not copies,
 * while gains, pitch and routing results stay in the voice state. On a note's first block it also
 * seeds the modulation sources and the smoothed gains, which depends on the modulators being
 * rendered by then.
 */
#include "sampler/kernels/BlockSteps.h"

#include <algorithm>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VsLFO.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/NoiseGenerator.h"

namespace render {

// The pointers are tested before what lies behind them, so a voice without shared data is refused
// before its buffers are read. A stretch exactly as long as a buffer passes.
bool canRender(const VoiceRenderState& v, int32_t frames)
{
    if (!v.shared || !v.zone || !v.window || frames < 0)
        return false;
    const VoiceBlockBuffers& b = v.shared->buffers;
    if (!b.ones || !b.ampEnvelope || !b.modEnvelope || !b.stepEnvelope || !b.noise || !b.lfo1 || !b.lfo2)
        return false;
    if (frames > b.blockSize)
        return false;
    return v.channels >= 1 && v.channels <= kMaxRenderChannels;
}

void blockGains(VoiceRenderState& v)
{
    const VstSample& zone = *v.zone;
    // The host or a controller may change these while the note plays.
    float L = float(double(v.noteLevel) * v.shared->masterVolume * double(loadShared(zone.outputGain))) * v.levelScale;
    // Full velocity leaves the level alone. With velocity 0.5 the square is 0.25, so an amount of
    // 1 scales the level by 0.25, an amount of 0.5 by 0.625 and an amount of 0 not at all.
    L = float((1.0 - (1.0 - v.velocity * v.velocity) * double(loadShared(zone.velocityAmount))) * double(L));
    // Read once into a local, so both sides use the same pan even if it changes meanwhile. At 0.5
    // each side gets half; at 0 the right side is silent.
    const double pan = loadShared(zone.pan);
    v.baseGainLeft = float(double(L * v.panGain[0]) * (1.0 - pan));
    v.baseGainRight = float(double(v.panGain[1] * L) * pan);
}

// Blends between the ends of the range: low 0.2, high 0.8 and value 0.5 give 0.5. An index outside
// the routing table is ignored.
void blockAmount(VoiceRenderState& v, int32_t j)
{
    if (j < 0 || j >= kMaxRoutings)
        return;
    const ModAmount a = v.zone->amountNow(j);
    v.amounts[j] = a.low + (a.high - a.low) * a.value;
}

// Needs a voice that canRender accepted, since it follows the shared data and the zone unchecked.
BlockSources startBlock(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    BlockSources block;
    const VoiceRenderShared& shared = *v.shared;
    const VoiceBlockBuffers& buffers = shared.buffers;
    VstSample& zone = *v.zone;
    const double rate = shared.sampleRate * shared.rateFactor;

    const float fatness = loadShared(zone.fatness);
    block.shaperOn = fatness > 0.001f && !(zone.flagsNow() & VstSampleParameters::kFilterBypass) &&
                     loadShared(zone.shaperTable) != nullptr;
    v.blockPitch = float(v.getStreamRate() + (double(v.pitch) + shared.masterTune));
    v.stepScale = float(shared.rateCompensation * loadShared(zone.rateRatio));
    v.blockStep = pitchRatio(v.blockPitch) * v.stepScale;
    v.windowLength = float(v.windowFrames);
    if (block.shaperOn) {
        // Formed in double and rounded once, as the shaper's sound is specified.
        const double a = double(fatness);
        // Fatness 0.4 gives about 0.01, 0.2, 0.6 and 1.1. The fourth value is formed from the
        // third after its rounding to float.
        block.shaper[0] = float(a * 0.025);
        block.shaper[1] = float(a * 0.5);
        block.shaper[2] = float(1.0 - a);
        block.shaper[3] = float(double(block.shaper[2]) + 0.5);
    }
    // Neutral values for voices without these envelopes: slot 12 receives the modulation envelope
    // and slot 13 the amplitude envelope.
    v.sourceValues[12] = 0.0f;
    v.sourceValues[13] = 1.0f;
    if (v.usage & VoiceUsage::noise) {
        v.noiseSource->render(buffers.noise, frames);
        block.noise = buffers.noise;
    }
    // A free LFO's frequency control spans `freeScale` Hz; a synced one follows the tempo.
    auto renderLfo = [&](VsLFO& lfo, float sync, float frequency, double freeScale, float* buffer) {
        // A frequency control at 0.5 means 15 Hz for LFO 1 and 5 Hz for LFO 2, before the rate
        // compensation.
        if (sync == 0.0f)
            lfo.setFreeRate(double(frequency) * freeScale * shared.rateCompensation);
        else
            lfo.setRate(1.0 - double(frequency), shared.tempo, rate);
        lfo.render(buffer, frames);
        return buffer;
    };
    if (v.usage & VoiceUsage::lfo1)
        block.lfo1 = renderLfo(*v.lfo1, loadShared(zone.lfo1Sync), loadShared(zone.lfo1Frequency), 30.0, buffers.lfo1);
    if (v.usage & VoiceUsage::lfo2)
        block.lfo2 = renderLfo(*v.lfo2, loadShared(zone.lfo2Sync), loadShared(zone.lfo2Frequency), 10.0, buffers.lfo2);
    if (v.usage & VoiceUsage::stepEnvelope) {
        v.stepEnvelope->setTempo(shared.tempo);
        v.stepEnvelope->setSampleRate(rate);
        v.stepEnvelope->render(buffers.stepEnvelope, frames);
        block.stepEnvelope = buffers.stepEnvelope;
    }
    if (v.flags & VoiceFlags::modEnvelopeOn) {
        v.modEnvelope->setTempo(shared.tempo);
        v.modEnvelope->setSampleRate(rate);
        v.modEnvelope->render(buffers.modEnvelope, frames);
        block.modEnvelope = buffers.modEnvelope;
    }
    if (v.flags & VoiceFlags::ampEnvelopeOn) {
        v.ampEnvelope->setTempo(shared.tempo);
        v.ampEnvelope->setSampleRate(rate);
        if (v.flags & VoiceFlags::releasePending) {
            // Cleared at once so the release starts a single time. The routing pass comes first
            // because the release time scale needs a current releaseMod, and the scale has to be
            // set before release is called.
            v.flags &= ~VoiceFlags::releasePending;
            if (v.usage & VoiceUsage::releaseTarget) {
                routingPass(v);
                v.ampEnvelope->setReleaseTimeScale(v.releaseMod);
            }
            v.ampEnvelope->release(false);
            // The gain smoothing is tied to the release, up to the longest fade: 0.01 s at 44100
            // Hz is 441 samples, a rate of about 0.00227.
            const float t = std::min(float(v.ampEnvelope->getRemainingTime()), shared.maxFadeTime);
            v.smoothingRate = 1.0f / float(double(t) * shared.sampleRate);
        }
        // On the first block this waits, because the attack time may depend on routings that have
        // not been worked out yet. The buffer is filled further down.
        if (!(v.flags & VoiceFlags::firstBlock))
            v.ampEnvelope->render(buffers.ampEnvelope, frames);
        block.ampEnvelope = buffers.ampEnvelope;
    }
    blockGains(v);
    for (int32_t j = 0; j < v.blockRoutingCount && j < kMaxBlockRoutings; ++j)
        blockAmount(v, v.blockRoutingIndex[j]);
    block.busA = outputs[v.outputIndex[0]];
    block.busB = outputs[v.outputIndex[1]];

    if (v.flags & VoiceFlags::firstBlock) {
        v.flags &= ~VoiceFlags::firstBlock;
        // The routings read single values, so each source gets the first sample of its block
        // before the first pass.
        if (block.noise)
            v.sourceValues[17] = block.noise[0];
        v.sourceValues[1] = block.lfo1 ? block.lfo1[0] : 0.0f;
        v.sourceValues[2] = block.lfo2 ? block.lfo2[0] : 0.0f;
        if (block.modEnvelope)
            v.sourceValues[12] = block.modEnvelope[0];
        if (block.stepEnvelope)
            v.stepValue = block.stepEnvelope[0];
        v.volumeMod = v.volume2Mod = 0.0f;
        routingPass(v);
        if (v.flags & VoiceFlags::ampEnvelopeOn) {
            if (v.usage & VoiceUsage::attackTarget)
                v.ampEnvelope->setAttackTimeScale(v.attackMod);
            if (v.usage & VoiceUsage::releaseTarget)
                v.ampEnvelope->setReleaseTimeScale(v.releaseMod);
            // An envelope already released before its first block is not started again.
            if (v.ampEnvelope->getState() != MPEProcessor::kReleased)
                v.ampEnvelope->start(0.0);
            v.ampEnvelope->render(buffers.ampEnvelope, frames);
            v.sourceValues[13] = buffers.ampEnvelope[0];
            // The second pass lets routings that read the amplitude envelope see its first value,
            // which did not exist during the first pass.
            routingPass(v);
        }
        // Routings add up around 0, and the 1 makes the sum a factor: -0.25 becomes 0.75, no
        // routing becomes 1.
        v.volumeMod = float(double(v.volumeMod) + 1.0);
        v.volume2Mod = float(double(v.volume2Mod) + 1.0);
        const float g = v.volume2Mod * v.volumeMod;
        // Starts the smoothed gains on their targets, so the note does not glide in from older
        // values. A panMod of 0.2 scales the left by 0.8 and the right by 1.2.
        v.smoothedGainLeft = float((1.0 - double(v.panMod)) * double(g * v.baseGainLeft));
        v.smoothedGainRight = float((double(v.panMod) + 1.0) * double(g * v.baseGainRight));
    }
    return block;
}

// Only sets a request. A voice without an amplitude envelope ends with its stream alone.
void endBlock(VoiceRenderState& v)
{
    if (v.streamEnded() || (v.ampEnvelope && v.ampEnvelope->isIdle()))
        v.finishRequested = true;
}

} // namespace render
