/*
 * Carries one sampler voice from note to note: it keeps a zone's stream, filters, envelopes and
 * gains in `rs` and renders blocks from it. The constructor wires the tables and pointers, and the
 * setters then write gains and modulation values into `rs` for the render routine to read.
 * renderBlock brackets the routine with beginStretch and endStretch, and may render the following
 * voices in the same turn. release and steal mostly raise flags and release envelopes; the sound
 * ends in finish, once the routine has asked for it. The zone reference and the per-key count stay
 * until stop gives them back.
 */
#include "sampler/kernels/VstSamplerVoice.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/SharedFields.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/kernels/VoiceStream.h"
#include "sampler/kernels/VstSamplerVoices.h"

using namespace voicestream;

namespace {

// Curve shapes by number: the LFO wave table each one reads.
constexpr int32_t kCurveShapeTable[10] = {3, 8, 9, 0, 1, 2, 4, 5, 6, 7};

} // namespace

// Many fields of `rs` and both tables point into this very object, which is why the class forbids
// copying. They are set once here, so a note start can pick its modulation sources and targets
// from the tables.
VstSamplerVoice::VstSamplerVoice(ISamplerVoiceHost* hostObject, VstSamplerVoices* owner)
    : Voice(nullptr, 0), host(hostObject), voices(owner)
{
    rs.noteLevel = 1.0f;
    lfo2.setRetrigger(false);
    // With the fade flag up, steal returns at once, so a voice that has had no note yet is not
    // reported to the owner as stolen.
    rs.flags = VoiceFlags::fadeOut;
    rs.windowFrames = kVoiceWindowFrames;
    rs.window = SampleMemory::instance().allocSampleBuffer(kVoiceWindowFloats);
    // The window allocation can fail; the voice is still built and hasWindow() then answers false.
    if (rs.window)
        std::memset(rs.window, 0, sizeof(float) * kVoiceWindowFloats);
    rs.antiDenormal = 1e-9f;
    rs.filters = filters;
    rs.lfo1 = &lfo1;
    rs.lfo2 = &lfo2;
    rs.noiseSource = &noiseSource;
    rs.modEnvelope = &modEnvelope;
    rs.ampEnvelope = &ampEnvelope;
    rs.stepEnvelope = &stepEnvelope;
    rs.shared = owner ? &owner->getShared() : nullptr;
    // Row 3 is also the row updateFilter picks for filter type 0, so each output pointer is valid
    // before the first filter set-up.
    for (int32_t c = 0; c < kMaxRenderChannels; ++c) {
        rs.svfOutput[c] = &rs.svfState[3][c];
        rs.outputIndex[c] = c;
    }
    // Shapes 10 to 15 repeat the table of shape 0, so that the `shape & 15` in modCurve finds a
    // filled entry for any number. Shape 12, for example, reads LFO table 3.
    for (int32_t s = 0; s < 16; ++s)
        curveShapes[s] = getLfoWaveTable(kCurveShapeTable[s < 10 ? s : 0]);
    volume = 1.0;
    setGainOptions(false, true, true);
    for (int32_t i = 0; i < 22; ++i)
        sourceTable[i] = &rs.sourceValues[i];
    // The twelve amounts sit in the sources at 22 to 33 and in the targets at 6 to 17. One routing
    // can therefore write an amount that another reads, which is also how values can run away
    // within a block.
    for (int32_t i = 0; i < 12; ++i)
        sourceTable[22 + i] = &rs.amounts[i];
    sourceTable[34] = &rs.stepValue;
    targetTable[0] = &rs.sourceValues[0];
    targetTable[1] = &rs.cutoffMod;
    targetTable[2] = &rs.resonanceMod;
    targetTable[3] = &rs.volumeMod;
    targetTable[4] = &rs.panMod;
    targetTable[5] = &rs.pitchMod;
    for (int32_t i = 0; i < 12; ++i)
        targetTable[6 + i] = &rs.amounts[i];
    targetTable[18] = &rs.volume2Mod;
    targetTable[19] = &rs.attackMod;
    targetTable[20] = &rs.releaseMod;
    targetTable[21] = &rs.startMod;
    // Every routing slot points at a real float from the start, so following one that no note has
    // set yet does not hit a null pointer.
    for (int32_t k = 0; k < kMaxRoutings; ++k)
        rs.routingSource[k] = rs.routingDepth[k] = rs.routingTarget[k] = &rs.sourceValues[0];
    rs.stream = createVoiceStream();
    streamSource = createVoiceStreamSource();
    if (owner)
        setSendBuffers(owner->getSendBuffers());
}

VstSamplerVoice::~VstSamplerVoice()
{
    // The stream goes before the source it was opened on, and the window is freed last.
    closeVoiceStream(rs.stream);
    releaseVoiceStream(rs.stream);
    destroyVoiceStreamSource(streamSource);
    if (rs.window)
        SampleMemory::instance().freeSampleBuffer(rs.window);
}

void VstSamplerVoice::setSendBuffers(float* const* sends)
{
    // Null `sends` clears all eight pointers; beginStretch then drops the sends from the note's
    // usage.
    for (int32_t k = 0; k < 8; ++k)
        sendBases[k] = sends ? sends[k] : nullptr;
}

void VstSamplerVoice::leaveGroup()
{
    // finish and stop both come here for the same note; clearing both pointers makes the second
    // call do nothing.
    if (group && groupNode)
        group->removeNode(groupNode);
    groupNode = nullptr;
    group = nullptr;
}

void VstSamplerVoice::updatePitch()
{
    if (rs.zone)
        updatePitch(ZonePitchSettings::of(*rs.zone));
}

void VstSamplerVoice::updatePitch(const ZonePitchSettings& settings)
{
    if (!rs.zone)
        return;
    double p = 0.0;
    // The sum is in octaves: key 67 on root key 60 without detune gives 7 / 12 = 0.583, and an
    // octave shift of -1 brings it to -0.417. A zone that does not transpose leaves out the detune
    // along with the key distance.
    if (!settings.noTranspose)
        p = (double(rs.noteKey) - settings.rootKey + detune) / 12.0;
    p += settings.fineAndCoarse;
    p += settings.octaveShift;
    // Ten octaves either way is the limit, whatever the zone's settings add up to.
    rs.pitch = float(std::clamp(p, -10.0, 10.0));
}

void VstSamplerVoice::updateFilter()
{
    if (rs.zone)
        updateFilter(ZoneFilterSettings::of(*rs.zone));
}

void VstSamplerVoice::updateFilter(const ZoneFilterSettings& zone)
{
    // The sample rate comes from the shared block, so without an owner there is nothing to compute
    // the coefficient from.
    if (!rs.zone || !rs.shared)
        return;
    const int32_t c = rs.channels;
    const int32_t t = std::clamp(zone.filterType, 0, 3);
    // Which row of the filter state is heard for each type: type 1 reads row 1, type 2 row 2, type
    // 3 row 0 and type 0 row 3.
    auto svfRow = [t] { return t == 1 ? 1 : t == 2 ? 2 : t == 3 ? 0 : 3; };
    const bool on = (rs.flags & VoiceFlags::filterOn) != 0;
    const bool ladder = (rs.flags & VoiceFlags::ladder) != 0;
    const bool object = (rs.flags & VoiceFlags::filterObject) != 0;
    if (c <= 2) {
        if (on && !ladder && !object) {
            for (int32_t ch = 0; ch < c; ++ch)
                rs.svfOutput[ch] = &rs.svfState[svfRow()][ch];
        } else if (on && ladder && c == 1) {
            rs.svfOutput[0] = &rs.ladderState[8][0];
        }
    } else {
        // Above two channels the shaper state is cleared as well, and the count is held to the
        // size of the arrays.
        for (int32_t ch = 0; ch < c && ch < kMaxRenderChannels; ++ch) {
            rs.shaperState[ch] = 0.0f;
            if (on)
                rs.svfOutput[ch] = ladder ? &rs.ladderState[8][ch] : &rs.svfState[svfRow()][ch];
        }
    }
    rs.filterMakeup = 1.0f;
    rs.filterDamping = zone.resonance;
    float k = zone.cutoff;
    // Softer notes lower the cutoff, and a low cutoff moves further because the depth is divided
    // by it. Cutoff 0.5, velocity 0.5 and depth 0.1 give 0.5 - 0.05 / 0.5 = 0.4; full velocity
    // changes nothing. The test keeps a cutoff of zero out of the division.
    if (k != 0.0f)
        k = float(k - (1.0 - velocity) * zone.dcfVelocity / k);
    // A filter object gets the cutoff itself, only kept from going negative, and not a coefficient
    // tied to the sample rate.
    if (object) {
        rs.filterCoefficient = std::max(k, 0.0f);
    } else if (t != 0 || k <= 0.99999f) {
        // Dividing by the sample rate keeps the cutoff at the same frequency: at 96000 the
        // coefficient is half of what it is at 48000.
        const float ratio = pitchRatio(float(k * 7.8 + 46.0 / 12.0));
        rs.filterCoefficient = float(ratio * 8.1757982601 * (M_PI / 2.0) / rs.shared->sampleRate);
    } else {
        // Reached only by type 0 with the cutoff practically at its top; the other types compute
        // their coefficient even there.
        rs.filterCoefficient = 1.0f;
    }
    if (!ladder && !object) {
        double d = zone.resonance;
        // Resonance above 0.66 is squeezed so that the squared result stays under 1: a resonance
        // of 1.0 becomes 0.7016 here and about 0.984 below, where it would otherwise give 2.0.
        if (d > 0.66)
            d = (d - 0.66) * 3.0 * 0.04075 + 0.66;
        rs.filterDamping = float(2.0 * d * d);
        // The makeup gain joins without a step, since 8 * 0.5 cubed is exactly 1; it grows to 8 at
        // full resonance. Type 3 stays at 1.
        if (t != 3) {
            const double r = zone.resonance;
            rs.filterMakeup = r >= 0.5 ? float(8.0 * r * r * r) : 1.0f;
        }
    }
    // setVolume writes the same product from its side, so whichever of the two runs last leaves
    // both the gain and the makeup in place.
    rs.panGain[0] = float(rs.filterMakeup * gainLeft);
    rs.panGain[1] = float(rs.filterMakeup * gainRight);
}

float VstSamplerVoice::modCurve(int32_t curve, double x) const
{
    const VstSample* zone = rs.zone;
    // No zone or a curve number outside 0 to 12 gives 0, which also keeps the number from reaching
    // shapingNow.
    if (!zone || curve < 0 || curve > 12)
        return 0.0f;
    return modCurve(zone->shapingNow(curve), x);
}

float VstSamplerVoice::modCurve(const ModShaping& shaping, double x) const
{
    const double o = shaping.offset, r = shaping.range;
    const int32_t shape = shaping.shape;
    // A zone's own table replaces the shape: x from 0 to 1 picks one of 128 entries, and 65535
    // stands for the full range. The offset is centred on 0.5, where it adds nothing; 0 shifts the
    // result by -1 and 1 by +1.
    if (const uint16_t* table = shaping.table)
        return float(loadShared(table[int32_t(x * 127.0) & 127]) * r / 65535.0 + (2.0 * o - 1.0));
    // The range scales the input before the lookup, so a range of 0.5 with x at 1 reads entry
    // 2048, the middle of the shape. Negative input mirrors the positive half. From 1 outwards the
    // result is the range itself, and a missing table gives a straight line.
    const double y = x * r;
    const float* T = curveShapes[shape & 15];
    double c;
    if (y >= 1.0)
        c = r;
    else if (y >= 0.0)
        c = T ? T[int32_t(y * 4096.0) & 4095] : y;
    else if (y > -1.0)
        c = T ? -T[int32_t(-y * 4096.0) & 4095] : y;
    else
        c = -r;
    return float(2.0 * o - 1.0 + c);
}

// ---- Rendering ----

void VstSamplerVoice::resetStateNotFinite()
{
    // A NaN or infinity anywhere makes the sum one.
    float sum = rs.smoothedGainLeft + rs.smoothedGainRight;
    // Opposite infinities add up to NaN, so one bad value cannot cancel another, and a single test
    // covers the whole state.
    for (const auto& row : rs.svfState)
        for (float x : row)
            sum += x;
    for (const auto& row : rs.ladderState)
        for (float x : row)
            sum += x;
    for (float x : rs.shaperState)
        sum += x;
    if (!std::isfinite(sum)) {
        for (auto& row : rs.svfState)
            std::fill(std::begin(row), std::end(row), 0.0f);
        for (auto& row : rs.ladderState)
            std::fill(std::begin(row), std::end(row), 0.0f);
        // The ladder's feedback as a note starts it.
        for (int32_t ch = 0; ch < kMaxRenderChannels; ++ch)
            rs.ladderState[9][ch] = rs.channels <= 2 ? 0.33333334f : 0.0f;
        std::fill(std::begin(rs.shaperState), std::end(rs.shaperState), 0.0f);
        rs.smoothedGainLeft = rs.smoothedGainRight = 0.0f;
    }
    if (!std::isfinite(rs.level))
        rs.level = 0.0;
    // A routing that reads what it wrote (an amount slot it targets, the
    // output) may grow past every float within a block.
    float mod = rs.pitchMod + rs.cutoffMod + rs.resonanceMod + rs.volumeMod + rs.volume2Mod + rs.panMod +
                rs.attackMod + rs.releaseMod + rs.startMod;
    for (float x : rs.amounts)
        mod += x;
    for (float x : rs.sourceValues)
        mod += x;
    // The totals are all cleared, but amounts and source values lose only their bad entries: pitch
    // bend, wheel and controller values are written only when they change, so wiping the good ones
    // would lose them until the next event.
    if (!std::isfinite(mod)) {
        rs.pitchMod = rs.cutoffMod = rs.resonanceMod = rs.volumeMod = rs.volume2Mod = rs.panMod = 0.0f;
        rs.attackMod = rs.releaseMod = rs.startMod = 0.0f;
        for (float& x : rs.amounts)
            x = std::isfinite(x) ? x : 0.0f;
        for (float& x : rs.sourceValues)
            x = std::isfinite(x) ? x : 0.0f;
    }
    if (rs.filters && (rs.flags & VoiceFlags::filterObject)) {
        for (int32_t i = 0; i < kVoiceFilterCount; ++i)
            if (!rs.filters[i].isFinite())
                rs.filters[i].reset();
    }
}

// A turn can end in three ways: the voice was already rendered by an earlier one, it renders
// alone, or it leads a group of up to four voices that filter together.
void VstSamplerVoice::renderBlock(float**, float** outputs, int32_t frames, int32_t offset)
{
    if (renderedAhead) {
        // The voice before it took this block with its own.
        renderedAhead = false;
        // The leading voice has already called endStretch for this one, so no bookkeeping is left.
        return;
    }
    if (!isVoiceStreamOpen(rs.stream) || !rs.zone) {
        finish();
        return;
    }
    resetStateNotFinite();
    // With hundreds of voices the next ones' state has left the near caches
    // by the time they render; asking for it now overlaps the wait with
    // this voice's work. The next voice was asked for in the turn before.
    if (Voice* next = getNext()) {
        prefetchVoice(next);
        prefetchVoice(next->getNext());
    }
    // This has to come before the partner is looked for: it may replace the routine when the sends
    // are dropped, and pairPartner compares routines.
    float* const* target = beginStretch(outputs, offset);
    // A whole block beside a next voice that renders the whole block with
    // the same routine: the two may filter together.
    VstSamplerVoice* partner = offset == 0 && getStartOffset() == 0 && getReleaseOffset() == 0 ? pairPartner() : nullptr;
    TwoPolePair* pair = partner ? voices->getTwoPolePair() : nullptr;
    if (pair) {
        // The routine raises `pending` when it keeps its block for the shared filtering. Clearing
        // it first stops a flag from an earlier pair being taken for this one.
        pair->pending = false;
        rs.pair = pair;
        rs.pairFirst = true;
    }
    routine(rs, target, frames);
    // Cleared straight after the call, so that a later solo turn does not find a pair that belongs
    // to other voices.
    rs.pair = nullptr;
    if (pair && pair->pending) {
        // A mono voice fills one lane of four: the voices after it
        // that render the block by the same routine keep theirs too, and the
        // last filters all of them beside its own.
        VstSamplerVoice* group[4] = {this, partner};
        int32_t count = 2;
        if (rs.channels == 1) {
            // Each step asks the newest member for its own partner, so the group is an unbroken
            // run in the allocator's order. With four voices, the first keeps its block in `pair`,
            // the second in extra[0], the third in extra[1], and the fourth filters.
            for (; count < 4; ++count) {
                TwoPolePair* slot = pair->extra[count - 2];
                VstSamplerVoice* more = group[count - 1]->pairPartner();
                if (!slot || slot->capacity < frames || !more)
                    break;
                group[count] = more;
            }
        }
        // The voices after this one render now, as the allocator would right
        // after it, and skip their turns.
        int32_t rendered = 1;
        // If the second of four voices cannot keep its block, `rendered` ends at 2 and the third
        // and fourth render in their own turns.
        bool keptAll = true;
        // The last member is left out of this loop; with only two voices the loop does not run at
        // all.
        for (int32_t k = 1; k + 1 < count && keptAll; ++k) {
            VstSamplerVoice* keeper = group[k];
            TwoPolePair* slot = pair->extra[k - 1];
            slot->pending = false;
            // Set before endStretch, because finish clears it: a voice that ends in this block
            // must not skip the first turn of its next note.
            keeper->renderedAhead = true;
            keeper->rs.pair = slot;
            keeper->rs.pairFirst = true;
            keeper->routine(keeper->rs, keeper->beginStretch(outputs, 0), frames);
            keeper->rs.pair = nullptr;
            ++rendered;
            // One that could not keep its block rendered alone after the kept
            // ones; the voices after it take their own turns.
            keptAll = slot->pending;
        }
        // The last voice gets the leader's pair with `pairFirst` false, which tells the routine to
        // filter the kept blocks together with its own.
        if (keptAll) {
            VstSamplerVoice* last = group[count - 1];
            last->renderedAhead = true;
            last->rs.pair = pair;
            last->rs.pairFirst = false;
            last->routine(last->rs, last->beginStretch(outputs, 0), frames);
            last->rs.pair = nullptr;
            ++rendered;
        }
        // Runs in both cases, also when a voice broke the chain and no last one took up the pair.
        // The endStretch calls wait until after it, since they may finish a voice and close its
        // stream.
        flushTwoPolePair(*pair);
        for (int32_t k = 0; k < rendered; ++k)
            group[k]->endStretch(frames);
        prefetchComing(group[rendered - 1]->getNext());
        return;
    }
    endStretch(frames);
    prefetchComing(getNext());
}

void VstSamplerVoice::prefetchVoice(Voice* voice)
{
    if (!voice)
        return;
    auto lines = [](const void* from, size_t bytes) {
        const char* at = static_cast<const char*>(from);
        // One prefetch for each 64 bytes. It is only a hint to the processor and changes no state.
        for (size_t k = 0; k < bytes; k += 64)
            __builtin_prefetch(at + k);
    };
    auto* v = samplerVoice(voice);
    // What the allocator's loop, the block start and the block end read.
    lines(v, sizeof(Voice));
    lines(&v->rs, sizeof(VoiceRenderState));
    // This span relies on the order of the members in the class: everything from `renderedAhead`
    // to `filterSeen` is fetched. Were `filterSeen` declared first, the difference would turn
    // negative and become a huge size.
    lines(&v->renderedAhead, size_t(reinterpret_cast<const char*>(&v->filterSeen + 1) -
                                    reinterpret_cast<const char*>(&v->renderedAhead)));
    lines(&v->ampEnvelope, 256);
    lines(&v->modEnvelope, 256);
}

void VstSamplerVoice::prefetchComing(Voice* coming)
{
    // The voice that renders in the next turn was asked for in this one:
    // its own pointers can be followed now, to the stream and the frames
    // it reads first; and the voice after it is asked for.
    if (!coming)
        return;
    prefetchVoice(coming->getNext());
    const VoiceRenderState& s = samplerVoice(coming)->rs;
    if (const void* stream = s.stream) {
        for (int32_t k = 0; k < 4; ++k)
            __builtin_prefetch(static_cast<const char*>(stream) + 64 * k);
    }
    // A position outside the window, or NaN, counts as frame 0. In a stereo voice position 10.5
    // gives frame 10, so sample 20 of the interleaved data.
    const int32_t at = int32_t(s.position >= 0.0f && s.position < float(kVoiceWindowFrames) ? s.position : 0.0f);
    const char* frames = s.frames16 ? reinterpret_cast<const char*>(s.frames16 + at * s.channels)
                                    : reinterpret_cast<const char*>(s.window ? s.window + at * s.channels : nullptr);
    if (frames) {
        for (int32_t k = 0; k < 4; ++k)
            __builtin_prefetch(frames + 64 * k);
    }
}

VstSamplerVoice* VstSamplerVoice::pairPartner() const
{
    Voice* next = getNext();
    // The next voice must be active for the whole block: an offset or a waiting note-off would
    // split its block, and the shared filtering needs full ones.
    if (!next || next->getState() != kActive || next->getStartOffset() != 0 || next->getReleaseOffset() != 0 ||
        (next->isNoteOffPending() && !next->isReleased()))
        return nullptr;
    auto* partner = samplerVoice(next);
    // A voice that has not rendered yet ends at once when stolen, and one
    // fading for its steal ends within the block: both take their turn.
    if (partner->routine != routine || partner->renderedAhead || !isVoiceStreamOpen(partner->rs.stream) ||
        !partner->rs.zone || !(partner->rs.flags & VoiceFlags::rendered) || (partner->rs.flags & VoiceFlags::fadeOut))
        return nullptr;
    return partner;
}

float* const* VstSamplerVoice::beginStretch(float** outputs, int32_t offset)
{
    // Published before anything else is touched, so that a stop on another thread already waits
    // while the zone is being read.
    rs.flags |= VoiceFlags::rendered | VoiceFlags::rendering;
    publishFlags();
    takeZoneUpdates();
    host->noteChannelActive(channel);
    level = 0.0;
    rs.level = 0.0;
    rs.velocity = velocity;
    rs.pitchBend = pitchBend;
    if (rs.usage & VoiceUsage::sends) {
        // Without the send buffers or the zone's send levels (their memory
        // could not be had) the note feeds no send.
        for (int32_t k = 0; k < 8; ++k) {
            // The sends are all or nothing: one missing buffer out of eight drops them for the
            // rest of the note.
            if (!sendBases[k] || !rs.zone->sendLevels)
                rs.usage &= ~VoiceUsage::sends;
        }
        if (!(rs.usage & VoiceUsage::sends) && routine == &renderFastSvfSends)
            routine = &renderFastSvf;
    }
    const bool sends = (rs.usage & VoiceUsage::sends) != 0;
    // The offset is added only when the sends are in use, so no null base is ever moved.
    for (int32_t k = 0; k < 8; ++k)
        rs.sendBuffers[k] = sends ? sendBases[k] + offset : nullptr;
    rs.finishRequested = false;
    // With a bus the voice renders into its own input there. The two pointers are kept in a member
    // because the caller uses the array after this returns.
    if (busInput[0]) {
        stretchTarget[0] = busInputAt[0] = busInput[0] + offset;
        stretchTarget[1] = busInputAt[1] = busInput[1] + offset;
        return stretchTarget;
    }
    return outputs;
}

void VstSamplerVoice::endStretch(int32_t frames)
{
    level = rs.level;
    rs.framesRendered += frames;
    rs.flags &= ~VoiceFlags::rendering;
    // The tiny offset against denormals changes sign after each stretch, so it does not push the
    // signal steadily one way.
    rs.antiDenormal = -rs.antiDenormal;
    // A voice on a bus has not touched the outputs, so it marks none; a mono voice on the outputs
    // marks two.
    if (!busInput[0]) {
        const int32_t marks = rs.channels <= 2 ? 2 : rs.channels;
        for (int32_t i = 0; i < marks; ++i)
            voices->markOutputUsed(rs.outputIndex[i]);
    }
    // Finishing waits until here because it closes the stream the routine was reading.
    if (rs.finishRequested)
        finish();
    publishFlags();
}

void VstSamplerVoice::takeZoneUpdates()
{
    VstSample* target = nullptr;
    ZonePitchSettings pitchSettings;
    ZoneFilterSettings filterSettings;
    // take() advances the seen number before the zones are compared, so a posting meant for
    // another zone is used up and dropped, not tried again in each block.
    const bool pitchTaken = pitchMail.take(pitchSeen, target, pitchSettings) && target == rs.zone;
    const bool filterTaken = filterMail.take(filterSeen, target, filterSettings) && target == rs.zone;
    if (!pitchTaken && !filterTaken)
        return;
    // The block runs rounding down; a recompute gives what a note started
    // now gets, which is computed outside the block.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    if (pitchTaken)
        updatePitch(pitchSettings);
    if (filterTaken)
        updateFilter(filterSettings);
    std::fesetround(rounding);
}

// ---- Note end ----

bool VstSamplerVoice::release(double)
{
    VstSample* zone = rs.zone;
    if (!zone)
        return false;
    // The editor may switch the envelope meanwhile.
    const bool ampOn = loadShared(zone->ampEnvelopeOn) != 0;
    // Loop mode 3 plays on through a note-off, and so does mode 4 unless the amp envelope is on.
    // Both still report the release as handled.
    if (rs.sustainLoopMode == 3 || (rs.sustainLoopMode == 4 && !ampOn))
        return true;
    rs.sourceValues[15] = modCurve(kCurveNoteOffVelocity, releaseVelocity);
    if (!ampOn)
        ampEnvelope.release(true);
    // A voice already fading for a steal keeps that fade; the steps below would give it an
    // ordinary release.
    if (rs.flags & VoiceFlags::fadeOut)
        return true;
    if (!(rs.flags & VoiceFlags::rawPlay))
        modEnvelope.release(false);
    if (ampOn)
        rs.flags |= VoiceFlags::releasePending | VoiceFlags::ampEnvelopeOn;
    // Mode 4 stays in its loop while the envelope releases; the other modes that get here play on
    // past the loop.
    if (rs.sustainLoopMode != 4)
        leaveVoiceStreamLoop(rs.stream);
    // A smoothing time of 5 ms: at 48000 this is 1 / 240 for each frame.
    rs.smoothingRate = float(1.0 / (rs.shared->sampleRate * 0.005));
    publishFlags();
    return true;
}

bool VstSamplerVoice::steal()
{
    if (rs.flags & VoiceFlags::fadeOut)
        return true;
    rs.flags |= VoiceFlags::fadeOut;
    // Nothing has been heard yet, so there is nothing to fade and the voice ends on the spot. Its
    // stream, group and zone are left for stop to give back.
    if (!(rs.flags & VoiceFlags::rendered)) {
        state = kFinished;
        rs.flags &= ~VoiceFlags::fadeOut;
    } else {
        // The fade runs through the amp envelope, so that is switched on even for a zone that
        // plays without one.
        rs.flags |= VoiceFlags::releasePending | VoiceFlags::ampEnvelopeOn;
        ampEnvelope.release(true);
    }
    publishFlags();
    if (voices)
        voices->voiceStolen(this);
    return true;
}

void VstSamplerVoice::finish()
{
    // Ends the sound but not the claim on the zone: the reference and the per-key count stay until
    // stop, which may come later.
    renderedAhead = false;
    rs.flags &= ~(VoiceFlags::rendered | VoiceFlags::fadeOut | VoiceFlags::rendering);
    state = kFinished;
    closeVoiceStream(rs.stream);
    leaveGroup();
    publishFlags();
}

void VstSamplerVoice::stop()
{
    // The allocator frees voices on the audio thread, between blocks; a
    // caller on another thread waits until the routine has returned, since
    // the voice's resources may not go while it renders.
    while (getFlags() & VoiceFlags::rendering)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The stream is closed before the zone's reference is given up, as it plays from that zone.
    closeVoiceStream(rs.stream);
    leaveGroup();
    releaseNoteResources();
}

void VstSamplerVoice::releaseNoteResources()
{
    // Clearing the pointer keeps a second call from lowering the key's count twice. The count is
    // atomic, so other threads may read it meanwhile.
    if (countedZone) {
        countedZone->keyVoiceCount[countedKey].fetch_sub(1, std::memory_order_acq_rel);
        countedZone = nullptr;
    }
    if (rs.zone) {
        // Other threads lose sight of the zone before its reference goes, so they do not pick it
        // up from here afterwards.
        playingZone.store(nullptr, std::memory_order_release);
        if (voices)
            voices->retireZone(rs.zone);
        else
            rs.zone->removeReference();
        rs.zone = nullptr;
    }
}

// ---- Channel values ----

void VstSamplerVoice::setVolume(double value)
{
    double p = pan;
    if (rs.zone) {
        randomPanDepth = loadShared(rs.zone->spread);
        // The random shift is scaled by the distance to the nearer side. At pan 0.75 that is 0.25,
        // so full depth and a random value of 1 reach 1.0 and go no further.
        if (randomPanDepth >= 1e-5 && !(rs.zone->flagsNow() & VstSampleParameters::kAmpBypass))
            p = p + randomPanDepth * std::min(p, 1.0 - p) * randomPanValue;
    }
    volume = value * (host ? host->getPartVolume(channel) : 1.0);
    // A linear balance: the centre gives both sides the plain volume, and a hard side gives one
    // twice the volume and the other none.
    gainLeft = (1.0 - p) * 2.0 * volume;
    gainRight = p * 2.0 * volume;
    rs.panGain[0] = float(gainLeft * rs.filterMakeup);
    rs.panGain[1] = float(gainRight * rs.filterMakeup);
}

void VstSamplerVoice::setPan(double value)
{
    const double partPan = host ? host->getPartPan(channel) : 0.5;
    // A part pan of exactly 0.5 counts as not set and lets the given value through; any other part
    // pan replaces it.
    pan = partPan == 0.5 ? value : partPan;
    // The gains depend on the pan, so they are computed again from the channel's volume. Without
    // an owner the volume is 0.
    setVolume(voices ? voices->getChannelVolume(channel) : 0.0);
}

void VstSamplerVoice::setPitchBend(double value)
{
    // Kept even when the rest is skipped, because beginStretch copies it for the routine. After
    // release the modulation sources follow only in zones that allow controllers there.
    pitchBend = value;
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    rs.sourceValues[4] = modCurve(kCurvePitch, value);
    rs.sourceValues[20] = modCurve(kCurvePitch2, value);
}

void VstSamplerVoice::setModWheel(double value)
{
    // The wheel position is remembered in any case; the two curves below turn the one value into
    // two separate modulation sources.
    modWheel = value;
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    rs.sourceValues[5] = modCurve(kCurveMod, value);
    rs.sourceValues[21] = modCurve(kCurveMod2, value);
}

void VstSamplerVoice::setController(int32_t number, int32_t value)
{
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    // Dividing by 128 puts 64 at exactly 0.5, while the top value of 127 gives 0.992.
    const double x = value / 128.0;
    for (int32_t k = 0; k < 4; ++k) {
        // Each of the four curves names the controller it listens to, and several may name the
        // same one, so the loop does not stop at a match. The number and the curve come from one
        // copy of the settings.
        const ModShaping shaping = rs.zone->shapingNow(kCurveController1 + k);
        if (shaping.controller == number)
            rs.sourceValues[7 + k] = modCurve(shaping, x);
    }
}

void VstSamplerVoice::setAftertouch(double value)
{
    // Aftertouch goes in as it is, without a curve, and also after the release.
    rs.sourceValues[6] = float(value);
}
