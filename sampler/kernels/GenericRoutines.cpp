// The routines for raw play and for a lone volume routing: the amplitude
// envelope, pitch bend and gain smoothing, no filter or per-sample modulation.
#include <algorithm>

#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/VstSample.h"
#include "sampler/kernels/SampleSteps.h"
#include "sampler/kernels/RoutineTable.h"
#include "sampler/kernels/BlockSteps.h"

namespace {

// The send buffers when the voice feeds the sends and all of them exist.
float* const* activeSends(VoiceRenderState& v)
{
    if (!(v.usage & VoiceUsage::sends))
        return nullptr;
    // All or nothing, because the sample loops write to every send buffer without testing it.
    for (float* buffer : v.sendBuffers) {
        if (!buffer)
            return nullptr;
    }
    return v.sendBuffers;
}

// Block start shared by the four routines; the amplitude envelope block (or
// the ones block without an envelope).
const float* genericBlockStart(VoiceRenderState& v, int32_t frames, bool singleVolume)
{
    // The order matters: tempo and rate are set before the envelope is started, released or
    // rendered, and the envelope and base gains must be ready before the first-block part reads
    // them.
    const VoiceRenderShared& shared = *v.shared;
    // Lets the loops multiply by an envelope value in either case instead of testing for one at
    // each sample.
    const float* env = shared.buffers.ones;
    if (v.flags & VoiceFlags::ampEnvelopeOn) {
        v.ampEnvelope->setTempo(shared.tempo);
        v.ampEnvelope->setSampleRate(shared.sampleRate * shared.rateFactor);
        // Standing in for a kernel, the routine starts the envelope that the
        // note start left to the first block.
        if ((v.flags & VoiceFlags::firstBlock) && v.ampEnvelope->isIdle())
            v.ampEnvelope->start(0.0);
        if (v.flags & VoiceFlags::releasePending) {
            // Comes after the start above, so a note released before its first block has a running
            // envelope to release.
            v.flags &= ~VoiceFlags::releasePending;
            v.ampEnvelope->release(false);
            const float fade = std::min(float(v.ampEnvelope->getRemainingTime()), shared.maxFadeTime);
            // One over the fade length in samples: a fade of 0.02 s at 48000 Hz is 960 samples, a
            // rate of about 0.00104.
            v.smoothingRate = 1.0f / float(double(fade) * shared.sampleRate);
        }
        v.ampEnvelope->render(shared.buffers.ampEnvelope, frames);
        env = shared.buffers.ampEnvelope;
    }
    render::blockGains(v);
    if (v.flags & VoiceFlags::firstBlock) {
        v.flags &= ~VoiceFlags::firstBlock;
        // Target and smoothed gains begin equal, so the first samples do not glide from values of
        // an earlier note.
        v.targetGainLeft = v.smoothedGainLeft = v.baseGainLeft;
        v.targetGainRight = v.smoothedGainRight = v.baseGainRight;
        v.modulationGain = env[0];
    }
    // One routing needs one amount, so only the first entry of the block's list is brought up to
    // date.
    if (singleVolume && v.blockRoutingCount > 0)
        render::blockAmount(v, v.blockRoutingIndex[0]);
    v.windowLength = float(v.windowFrames);
    // Unlike render::startBlock, this adds the pitch bend directly, a sixth of its value: a bend
    // of 3 raises blockPitch by 0.5.
    v.blockPitch = float(v.getStreamRate() + (double(v.pitch) + shared.masterTune) +
                         v.pitchBend * double(1.0f / 6.0f));
    v.stepScale = float(shared.rateCompensation * loadShared(v.zone->rateRatio));
    v.blockStep = pitchRatio(v.blockPitch) * v.stepScale;
    return env;
}

// The lone routing of a single-volume voice for one sample: its product
// into "Volume" or "Volume (2)", both made factors; the gain product.
inline float singleVolumeGain(VoiceRenderState& v, float env)
{
    // Stored before the product is formed, since the routing's source may be this very slot.
    v.sourceValues[13] = env;
    // Both are cleared because the routing writes just one of them. A product of 0.5 into
    // volumeMod gives 1.5 there and 1 in the other, so the gain is 1.5.
    v.volumeMod = 0.0f;
    v.volume2Mod = 0.0f;
    *v.routingTarget[0] = render::routingProduct(*v.routingDepth[0], *v.routingSource[0]);
    v.volumeMod = float(double(v.volumeMod) + 1.0);
    v.volume2Mod = float(double(v.volume2Mod) + 1.0);
    return v.volume2Mod * v.volumeMod;
}

// Mono and stereo share this loop. The channel count is a template argument, so the choice between
// them costs nothing per sample.
template <int32_t Channels>
void singleVolumeFrames(VoiceRenderState& v, float* busA, float* busB, const float* env, int32_t frames,
                        float* const* sends)
{
    float pos = v.position;
    const float step = render::limitStep(v.blockStep);
    const float* levels = sends ? v.zone->sendLevels : nullptr;
    for (int32_t i = 0; i < frames; ++i) {
        // Comes before the position is split, so the window holds the frames that the
        // interpolation reads.
        render::refillWindow(v, pos, Channels);
        v.modulationGain = singleVolumeGain(v, env[i]);
        v.targetGainLeft = v.modulationGain * v.baseGainLeft;
        v.targetGainRight = v.modulationGain * v.baseGainRight;
        v.smoothedGainLeft = render::smoothGain(v.smoothedGainLeft, v.targetGainLeft, v.smoothingRate);
        v.smoothedGainRight = render::smoothGain(v.smoothedGainRight, v.targetGainRight, v.smoothingRate);
        // The envelope multiplies the gains after their smoothing, so smoothingRate does not blunt
        // its attack or release.
        const float e = v.sourceValues[13];
        const float gL = e * v.smoothedGainLeft;
        const float gR = e * v.smoothedGainRight;
        const int32_t whole = int32_t(pos);
        v.fraction = pos - float(whole);
        // The mask wraps the frame index into the window, which works only while kWindowFrames is
        // a power of two. The fraction is taken from the unwrapped position: 130.25 gives frame
        // 130 and fraction 0.25.
        const int32_t p = whole & (render::kWindowFrames - 1);
        float outL, outR;
        if constexpr (Channels == 1) {
            // The small offset keeps a fading signal out of the denormal range, where arithmetic
            // can be slow.
            const float s = render::interpolate(v.window, 1, p, v.fraction, v.quality) + v.antiDenormal;
            outL = s * gL;
            outR = s * gR;
        } else {
            // Stereo frames are interleaved, so the right channel starts one value later and both
            // step by two.
            outL = (render::interpolate(v.window, 2, p, v.fraction, v.quality) + v.antiDenormal) * gL;
            outR = (render::interpolate(v.window + 1, 2, p, v.fraction, v.quality) + v.antiDenormal) * gR;
        }
        render::measureLevel(v, outL, outR);
        // Added rather than assigned, so what is already on the bus stays.
        busA[i] += outL;
        busB[i] += outR;
        if (sends) {
            for (int32_t k = 0; k < 4; ++k) {
                const float level = levels[k];
                // Each send owns two neighbouring buffers, left then right: send 3 writes to 6 and
                // 7.
                sends[2 * k][i] += level * outL;
                sends[2 * k + 1][i] += level * outR;
            }
        }
        pos += step;
    }
    // The loop works on a local copy, and the next block continues from the value stored here.
    v.position = pos;
}

// For more than two channels. All of them share one gain, formed from the left base gain, and each
// goes to its own output.
template <bool Sends>
void singleVolumeMultiFrames(VoiceRenderState& v, float* const* outputs, const float* env, int32_t frames,
                             float* const* sends)
{
    float pos = v.position;
    const float step = render::limitStep(v.blockStep);
    const int32_t channels = v.channels;
    for (int32_t i = 0; i < frames; ++i) {
        render::refillWindow(v, pos, channels);
        v.modulationGain = singleVolumeGain(v, env[i]);
        v.smoothedGainLeft =
            render::smoothGain(v.smoothedGainLeft, v.modulationGain * v.baseGainLeft, v.smoothingRate);
        const float gain = v.sourceValues[13] * v.smoothedGainLeft;
        const int32_t whole = int32_t(pos);
        v.fraction = pos - float(whole);
        const int32_t p = whole & (render::kWindowFrames - 1);
        for (int32_t j = 0; j < channels; ++j) {
            const float out = (render::interpolate(v.window + j, channels, p, v.fraction, v.quality) +
                               v.antiDenormal) * gain;
            if (double(out) > v.level)
                v.level = out;
            outputs[v.outputIndex[j]][i] += out;
            if constexpr (Sends) {
                // Sends are stereo, so only the first two channels feed them, channel 0 into the
                // even buffers and channel 1 into the odd ones.
                if (j < 2) {
                    for (int32_t k = 0; k < 4; ++k)
                        sends[2 * k + j][i] += v.zone->sendLevels[k] * out;
                }
            }
        }
        pos += step;
    }
    v.position = pos;
}

void runGeneric(VoiceRenderState& v, float* const* outputs, int32_t frames, bool wantSends, bool singleVolume)
{
    // Must come first, as the block start uses the shared data and the zone without testing them.
    if (!render::canRender(v, frames))
        return;
    v.useFloatWindow();
    const float* env = genericBlockStart(v, frames, singleVolume);
    float* const* sends = wantSends ? activeSends(v) : nullptr;
    const float* levels = sends ? v.zone->sendLevels : nullptr;
    // singleVolumeGain follows the pointers of routing 0 unchecked, so a voice without routings
    // has to take the plain loops.
    if (singleVolume && v.routingCount < 1) {
        // Nothing to route: the lone routing was refused at note start.
        singleVolume = false;
    }
    // Mono voices use two buses as well, since their one signal is panned between left and right.
    if (v.channels <= 2) {
        float* busA = outputs[v.outputIndex[0]];
        float* busB = outputs[v.outputIndex[1]];
        if (singleVolume) {
            if (v.channels == 1)
                singleVolumeFrames<1>(v, busA, busB, env, frames, sends);
            else
                singleVolumeFrames<2>(v, busA, busB, env, frames, sends);
        } else if (v.channels == 1) {
            if (sends)
                render::renderGenericFrames<VoiceRenderState, 1, true>(v, busA, busB, env, frames, v.quality, sends, levels);
            else
                render::renderGenericFrames<VoiceRenderState, 1, false>(v, busA, busB, env, frames, v.quality, nullptr, nullptr);
        } else {
            if (sends)
                render::renderGenericFrames<VoiceRenderState, 2, true>(v, busA, busB, env, frames, v.quality, sends, levels);
            else
                render::renderGenericFrames<VoiceRenderState, 2, false>(v, busA, busB, env, frames, v.quality, nullptr, nullptr);
        }
    } else if (singleVolume) {
        if (sends)
            singleVolumeMultiFrames<true>(v, outputs, env, frames, sends);
        else
            singleVolumeMultiFrames<false>(v, outputs, env, frames, nullptr);
    } else {
        if (sends)
            render::renderGenericMultiFrames<VoiceRenderState, true>(v, outputs, v.channels, env, frames, v.quality, sends, levels);
        else
            render::renderGenericMultiFrames<VoiceRenderState, false>(v, outputs, v.channels, env, frames, v.quality, nullptr, nullptr);
    }
    // Runs after the loop, so the end test sees the stream and the envelope as this block left
    // them.
    render::endBlock(v);
}

} // namespace

// The four entry points differ in two flags, sends and lone volume routing. Asking for sends is no
// guarantee: activeSends can still refuse, and the voice then plays to its outputs alone.
void renderGeneric(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runGeneric(v, outputs, frames, false, false);
}

void renderGenericSends(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runGeneric(v, outputs, frames, true, false);
}

void renderSingleVolume(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runGeneric(v, outputs, frames, false, true);
}

void renderSingleVolumeSends(VoiceRenderState& v, float* const* outputs, int32_t frames)
{
    runGeneric(v, outputs, frames, true, true);
}
