// Note start of the sampler voice, in the order a note is prepared: the
// zone and its stream, the mode flags, the outputs, the gains, the sample
// range, the modulation set-up, the window, and last the render routine.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/kernels/VoiceStream.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"

using namespace voicestream;

// Ends a note that never got as far as holding anything of a zone. takeZone uses it before the
// zone reference and the key count are taken, so it only sets the state, clears the sounding
// flags, closes the stream and leaves the group; later failures go through finish().
void VstSamplerVoice::endAtStart()
{
    state = kFinished;
    rs.flags &= ~(VoiceFlags::rendered | VoiceFlags::fadeOut | VoiceFlags::rendering | VoiceFlags::releasePending);
    publishFlags();
    closeVoiceStream(rs.stream);
    leaveGroup();
}

// Prepares one note from beginning to end. Each step reads what earlier ones stored: routeOutputs
// tests the raw flag from setModeFlags, setUpModulation moves the start that setSampleRange
// returned, and chooseRoutine needs the flags, usage, routing count and gains in place.
void VstSamplerVoice::startNote(int32_t noteKey, int32_t, VstSample*)
{
    // On null, takeZone has already ended the voice, so nothing is left to undo here.
    VstSample* zone = takeZone(noteKey);
    if (!zone)
        return;
    // The editor may move the range and loops meanwhile: one whole record.
    noteRange = zone->playRangeNow();
    noteSettings = zone->noteSettingsNow();
    setModeFlags(*zone);
    if (!routeOutputs(host->getOutputChannelCount())) {
        finish();
        return;
    }
    setGains(*zone);
    // Passed on by reference: setUpModulation adds the start offset to it. A raw note skips that
    // step and keeps the range's plain start.
    double start = setSampleRange(*zone);
    if (!(rs.flags & VoiceFlags::rawPlay))
        setUpModulation(*zone, start);
    if (zone->ampEnvelope)
        ampEnvelope.setEnvelope(*zone->ampEnvelope);
    // With the envelope on, the routine starts it in the note's first block,
    // after the attack modulation.
    if ((rs.flags & VoiceFlags::rawPlay) || !(rs.flags & VoiceFlags::ampEnvelopeOn))
        ampEnvelope.start(0.0);
    // Comes after the modulation set-up, because both the final start and a possibly endless
    // rs.sampleEnd are settled there.
    fillWindow(start);
    chooseRoutine();
    publishFlags();
}

// Claims the zone, its key count, its stream and its group place for the note. Each null return
// has been through endAtStart() or finish(), so the caller must not end the voice again.
VstSample* VstSamplerVoice::takeZone(int32_t noteKey)
{
    // A voice taken over while it still sounded was not stopped: its
    // previous note gives its resources back first.
    closeVoiceStream(rs.stream);
    leaveGroup();
    releaseNoteResources();
    rs.levelScale = 1.0f;
    rs.framesRendered = 0;
    rs.finishRequested = false;
    level = 1.0;
    rs.level = 1.0;
    rs.flags = (rs.flags & ~(VoiceFlags::rendered | VoiceFlags::fadeOut | VoiceFlags::releasePending)) |
               VoiceFlags::firstBlock;
    // The cell comes from the voices object and not from noteKey, so it has to be the cell of this
    // very note when startNote runs.
    const KeyMapCell* cell = voices ? voices->getCurrentCell() : nullptr;
    if (!cell || !rs.window || !rs.shared || !host) {
        endAtStart();
        return nullptr;
    }
    // The part's own volume and pan over the channel's.
    volume *= host->getPartVolume(channel);
    // A part pan of exactly 0.5, the centre, counts as not set and leaves the voice's own pan in
    // force.
    if (const double partPan = host->getPartPan(channel); partPan != 0.5)
        pan = partPan;
    // Sensitivity blends between ignoring velocity and following it. With weight 1, sensitivity
    // 0.5 and velocity 0.5 the level is 0.5 + 0.25 = 0.75; with sensitivity 0 it is the cell's
    // weight alone.
    const double sensitivity = host->getVelocitySensitivity();
    rs.noteLevel = float(double(cell->weight) * ((1.0 - sensitivity) + sensitivity * velocity));
    VstSample* zone = cell->zone;
    if (!zone) {
        finish();
        return nullptr;
    }
    // Postings made before this note are older than what it reads of the zone.
    pitchSeen = pitchMail.current();
    filterSeen = filterMail.current();
    rs.zone = zone;
    zone->addReference();
    // Published after the reference is held and the mail positions are noted. Editor updates look
    // voices up by their playing zone, so a posting that finds the voice through this store is
    // newer than those positions.
    playingZone.store(zone, std::memory_order_release);
    // The key indexes keyVoiceCount, hence the clamp to 0..127.
    const int32_t k = std::clamp(noteKey, 0, 127);
    // The count before this voice joined. With a keyVoiceLimit of 1, the second voice on a key
    // reads 1 and passes, while the third reads 2 and has another voice released.
    const int32_t already = zone->keyVoiceCount[k].fetch_add(1, std::memory_order_acq_rel);
    // Remembers which counter was raised, since the zone and key of a later note may differ.
    // countedKey is also the key that setSampleRange and setUpGlide work with.
    countedZone = zone;
    countedKey = k;
    // Checked after the reference and the count are taken, so the exit is finish() and not
    // endAtStart().
    if (loadShared(zone->mute)) {
        finish();
        return nullptr;
    }
    const int32_t channels = loadShared(zone->channelCount);
    if (!openVoiceStream(rs.stream, streamSource, loadShared(zone->audioFile), channels, kMaxRenderChannels,
                         voices ? &voices->getShared().waitForStreams : nullptr)) {
        finish();
        return nullptr;
    }
    rs.channels = channels;
    // Voices per key: past the zone's limit one other voice of it goes.
    if (already > 0 && loadShared(zone->keyVoiceLimit) < already)
        voices->releaseQuietestOfZone(zone, channel, k);
    // A zone without an owner or program belongs to no group and plays ungrouped. The group number
    // is clamped to 0..15 before the host sees it.
    PatchTreeNode* program = zone->owner ? zone->owner->getProgram() : nullptr;
    group = program ? host->getVoiceGroup(program, std::clamp(loadShared(zone->voiceGroup), 0, 15)) : nullptr;
    groupNode = group ? group->addVoice(this) : nullptr;
    if (state == kFinished) {
        // The group's stealing ended this very voice.
        finish();
        return nullptr;
    }
    return zone;
}

// Turns the zone's settings into flags that build on one another, so the order matters: raw play
// rules out the filter, the filter object needs the filter on, and the ladder needs the filter on
// without the object. A filtered note with neither of the last two uses the state in rs.svfState.
void VstSamplerVoice::setModeFlags(const VstSample& zone)
{
    rs.flags &= ~(VoiceFlags::modEnvelopeOn | VoiceFlags::ampEnvelopeOn | VoiceFlags::rawPlay | VoiceFlags::filterOn |
                  VoiceFlags::filterObject | VoiceFlags::ladder);
    if (loadShared(zone.filterModulated))
        rs.flags |= VoiceFlags::modEnvelopeOn;
    if (loadShared(zone.ampEnvelopeOn))
        rs.flags |= VoiceFlags::ampEnvelopeOn;
    if (zone.flagsNow() & VstSampleParameters::kRawPlay)
        rs.flags |= VoiceFlags::rawPlay;
    if (!(rs.flags & VoiceFlags::rawPlay) && loadShared(zone.filterOn))
        rs.flags |= VoiceFlags::filterOn;
    if ((rs.flags & VoiceFlags::filterOn) && noteSettings.filterVendor == 1)
        rs.flags |= VoiceFlags::filterObject;
    if ((rs.flags & VoiceFlags::filterOn) && !(rs.flags & VoiceFlags::filterObject) && noteSettings.filterSlope >= 0.5f)
        rs.flags |= VoiceFlags::ladder;
}

// Decides where the voice writes: straight to host outputs, or into a pair of effect input buffers
// held in busInput. False means that the host has no outputs at all. It also multiplies the
// program's volume into rs.noteLevel, which is right only once per note, after takeZone has set
// that level afresh.
bool VstSamplerVoice::routeOutputs(int32_t outputCount)
{
    VstSample* zone = rs.zone;
    // Null pointers mean that the voice writes to the host outputs, so a pair left from the
    // previous note must go first.
    busInput[0] = busInput[1] = nullptr;
    if (outputCount <= 0)
        return false;
    // The editor may route the zone while a note starts.
    const int32_t z = std::atomic_ref<int32_t>(zone->output).load(std::memory_order_relaxed);
    // The part's output wins over the zone's unless it is negative. The branch below still tests
    // the zone's own value, so a zone routed to an effect stays there even when its part names an
    // output.
    int32_t o = host->getPartOutput(channel);
    if (o < 0)
        o = z;
    PatchTreeNode* program = zone->owner ? zone->owner->getProgram() : nullptr;
    if (program)
        rs.noteLevel = float(double(rs.noteLevel) * host->getProgramVolume(program));
    const int32_t c = rs.channels;
    if (z >= 0) {
        if (c <= 2) {
            // On a mono output both sides go to the same index; otherwise the right side takes the
            // next output.
            rs.outputIndex[0] = wrapIndex(o, outputCount);
            rs.outputIndex[1] = host->isMonoOutput(rs.outputIndex[0]) ? rs.outputIndex[0]
                                                                        : wrapIndex(o + 1, outputCount);
        } else {
            for (int32_t i = 0; i < c; ++i)
                rs.outputIndex[i] = wrapIndex(o + i, outputCount);
        }
        return true;
    }
    // Negative zone outputs name effect inputs in pairs: -1 and -2 give e = 0 and 1, both slot 0,
    // and -3 and -4 give slot 1. From -9 on, e is 8 or more and the send branch is passed over.
    const int32_t e = -1 - z;
    rs.outputIndex[0] = 0;
    rs.outputIndex[1] = 1;
    VsEffectSlots* inserts = program ? host->getInsertSlots(program) : nullptr;
    VsEffectSlots* sends = program ? host->getSendSlots(program) : nullptr;
    if (inserts && sends) {
        // Parts that play the same program share the buffers of the first of them, so their voices
        // meet in one effect input.
        const int32_t b = voices->getFirstPartOfProgram(channel);
        const bool raw = (rs.flags & VoiceFlags::rawPlay) != 0;
        // A raw note reaches a send only in sustain mode 3, the condition chooseRoutine also sets
        // for its sends routine. useBusBuffers() stands last because calling it requests missing
        // buffers; when it returns false, the note falls through to the insert or output path.
        if (e < 8 && e / 2 < sends->getSlotCount() && sends->getEffect(e / 2) &&
            (!raw || noteRange.sustainMode == 3) && voices->useBusBuffers()) {
            busInput[0] = voices->getBusBuffer(b, e / 2, 0);
            busInput[1] = voices->getBusBuffer(b, e / 2, 1);
        } else if (inserts->hasActiveEffect() || inserts->hasSendLevel()) {
            busInput[0] = voices->getPartBuffer(b, 0);
            busInput[1] = voices->getPartBuffer(b, 1);
        } else {
            int32_t out = host->getPartOutput(channel);
            if (out < 0) {
                out = inserts->getOutput(0);
                // A row whose output was never set names no output: the main pair.
                out = out == VsEffectSlots::kNoOutput || out < 0 ? 0 : out % outputCount;
            }
            out = wrapIndex(out, outputCount);
            rs.outputIndex[0] = out;
            rs.outputIndex[1] = host->isMonoOutput(out) ? out : wrapIndex(out + 1, outputCount);
        }
        // Half a pair is no use to the routine: if either buffer is missing, both are dropped and
        // the note goes to the outputs chosen above.
        if (!busInput[0] || !busInput[1])
            busInput[0] = busInput[1] = nullptr;
    }
    // Further channels fold onto the pair in turn: of four channels, 2 goes where 0 goes and 3
    // where 1 goes.
    for (int32_t i = 2; i < c && i < kMaxRenderChannels; ++i)
        rs.outputIndex[i] = rs.outputIndex[i % 2];
    if (busInput[0]) {
        // The routine writes the effect input pair through indexes 0 and 1.
        for (int32_t i = 0; i < c && i < kMaxRenderChannels; ++i)
            rs.outputIndex[i] = i % 2;
    } else {
        for (int32_t i = 0; i < c && i < kMaxRenderChannels; ++i)
            rs.outputIndex[i] = wrapIndex(rs.outputIndex[i], outputCount);
    }
    return true;
}

// Clears what the last note left in the modulation targets and sources, then works out the pan
// gains. The smoothed gains are left at zero here; chooseRoutine sets them for the routines that
// need them at full value from the first frame.
void VstSamplerVoice::setGains(const VstSample& zone)
{
    double p = pan;
    rs.pitchMod = rs.cutoffMod = rs.resonanceMod = rs.volumeMod = rs.volume2Mod = 0.0f;
    rs.panMod = rs.attackMod = rs.releaseMod = rs.startMod = 0.0f;
    rs.sourceValues[1] = rs.sourceValues[2] = rs.sourceValues[12] = rs.sourceValues[17] = 0.0f;
    rs.stepValue = 0.0f;
    rs.sourceValues[13] = 1.0f;
    rs.smoothedGainLeft = rs.smoothedGainRight = 0.0f;
    randomPanDepth = noteSettings.spread;
    if (randomPanDepth >= 1e-5 && !(zone.flagsNow() & VstSampleParameters::kAmpBypass)) {
        float skip;
        // Rendering a single value only moves the noise on, so that successive notes read
        // different table entries; the rendered value itself is dropped.
        noiseSource.render(&skip, 1);
        randomPanValue = 2.0 * noiseSource.getTable()[noiseSource.getPosition() & noiseSource.getMask()] - 1.0;
        // The swing is scaled by the distance to the nearer side. At p = 0.25 and depth 1, random
        // values of -1 and 1 give 0 and 0.5, so the pan cannot leave 0..1 for depths up to 1.
        p = p + std::min(p, 1.0 - p) * randomPanDepth * randomPanValue;
    }
    rs.filterMakeup = 1.0f;
    // Linear pan with unity gain in the centre: p = 0.5 gives both sides the plain volume, and p =
    // 0.25 gives 1.5 left and 0.5 right.
    gainRight = p * 2.0 * volume;
    gainLeft = (1.0 - p) * 2.0 * volume;
    rs.panGain[0] = float(gainLeft);
    rs.panGain[1] = float(gainRight);
}

double VstSamplerVoice::setSampleRange(const VstSample& zone)
{
    rs.sampleEnd = float(noteRange.end);
    rs.noteKey = uint8_t(countedKey);
    rs.sustainLoopMode = noteRange.sustainMode;
    rs.usage = loadShared(zone.usageCopy);
    rs.velocity = velocity;
    rs.pitchBend = pitchBend;
    return noteRange.start;
}

// Sets up everything a raw note does without. The routings come first because setRoutings zeroes
// their targets, and the start offset comes last because startOffsetOf may run those routings on
// the source values filled in between.
void VstSamplerVoice::setUpModulation(const VstSample& zone, double& start)
{
    rs.velocityPower = float(velocity * velocity * velocity * velocity);
    setRoutings(zone);
    for (int32_t c = 0; c < 4; ++c) {
        const ModShaping shaping = zone.shapingNow(kCurveController1 + c);
        // A controller value of 64 becomes 0.5, and 127 becomes about 0.992, just short of one.
        const double x = voices->getPartController(channel, shaping.controller) / 128.0;
        rs.sourceValues[7 + c] = modCurve(shaping, x);
    }
    if (rs.flags & VoiceFlags::filterOn)
        setUpFilter(zone);
    if (rs.sustainLoopMode == 1 && noteRange.sustainEnd > noteRange.sustainStart)
        rs.sampleEnd = 2147483648.0f; // endless: the loop never lets the voice run out
    // Must run before setUpGlide, which may put the previous key into rs.noteKey: the key curves
    // follow the key that was played.
    setNoteSources();
    setUpGlide(zone);
    startModulators(zone);
    start += startOffsetOf(zone);
}

void VstSamplerVoice::setRoutings(const VstSample& zone)
{
    // The rows as one whole (the editor may be changing them); counts and
    // selectors are kept inside the tables.
    const ZoneRoutes routes = zone.routesNow();
    rs.routingCount = uint8_t(std::clamp(routes.count, 0, kMaxRoutings));
    rs.blockRoutingCount = uint8_t(std::clamp(routes.amountCount, 0, kMaxBlockRoutings));
    // The plain number is kept besides the pointer, because chooseRoutine compares it to recognise
    // a single volume routing.
    firstTarget = routes.target[0];
    // Sources and depths come from the same table, so a depth can itself be a moving value. Every
    // target is zeroed here because the routings add to it, and several may share one.
    for (int32_t i = 0; i < rs.routingCount; ++i) {
        rs.routingSource[i] = sourceTable[std::min<int32_t>(routes.source[i], 34)];
        rs.routingDepth[i] = sourceTable[std::min<int32_t>(routes.amount[i], 34)];
        rs.routingTarget[i] = targetTable[std::min<int32_t>(routes.target[i], 21)];
        *rs.routingTarget[i] = 0.0f;
    }
    for (int32_t i = 0; i < rs.blockRoutingCount; ++i)
        rs.blockRoutingIndex[i] = uint8_t(std::min<int32_t>(routes.amountIndex[i], kMaxRoutings - 1));
}

// Mono and stereo share one filter object, and wider zones get one per channel up to
// kVoiceFilterCount. The ladder and svf states are cleared so that the previous note does not ring
// on into this one, and updateFilter runs last, on filters whose rate and type are set.
void VstSamplerVoice::setUpFilter(const VstSample& zone)
{
    const int32_t channels = rs.channels;
    const double rate = rs.shared->sampleRate;
    const int32_t objects = channels <= 2 ? 1 : std::min(channels, kVoiceFilterCount);
    if (rs.flags & VoiceFlags::filterObject) {
        const int32_t type = std::clamp(noteSettings.filter.filterType, 0, 3);
        for (int32_t i = 0; i < objects; ++i) {
            filters[i].setSampleRate(float(rate), float(1.0 / rate));
            filters[i].setType(type);
            filters[i].setTwoStage(noteSettings.filterSlope >= 0.5f);
        }
    }
    const int32_t cleared = channels == 2 ? 2 : channels;
    for (int32_t c = 0; c < cleared; ++c) {
        if (rs.flags & VoiceFlags::ladder) {
            for (auto& row : rs.ladderState)
                row[c] = 0.0f;
            if (channels <= 2)
                rs.ladderState[9][c] = 1.0f / 3.0f;
        } else if (!(rs.flags & VoiceFlags::filterObject)) {
            for (auto& row : rs.svfState)
                row[c] = 0.0f;
        }
    }
    updateFilter(noteSettings.filter);
}

void VstSamplerVoice::setNoteSources()
{
    rs.sourceValues[6] = 0.0f;
    rs.pitchMod = 0.0f;
    // The release applies the note-off curve.
    rs.sourceValues[15] = float(releaseVelocity);
    rs.sourceValues[14] = modCurve(kCurveNote, rs.noteKey / 128.0);
    rs.sourceValues[18] = modCurve(kCurveNote2, rs.noteKey / 128.0);
    rs.sourceValues[3] = modCurve(kCurveVelocity, velocity);
    rs.sourceValues[19] = modCurve(kCurveVelocity2, rs.velocityPower);
    rs.sourceValues[4] = modCurve(kCurvePitch, pitchBend);
    rs.sourceValues[20] = modCurve(kCurvePitch2, pitchBend);
    rs.sourceValues[5] = modCurve(kCurveMod, modWheel);
    rs.sourceValues[21] = modCurve(kCurveMod2, modWheel);
}

void VstSamplerVoice::setUpGlide(const VstSample&)
{
    const float glide = noteSettings.glide;
    // Glide from the part's previous key.
    rs.sourceValues[16] = 0.0f;
    rs.glideDirection = 0.0f;
    const int32_t previous = voices->getLastKey(channel);
    const int32_t d = countedKey - previous;
    if (glide == 0.0f || d == 0 || !voices->isPortamentoOn(channel)) {
        rs.glideTarget = rs.glideIncrement = 0.0f;
        return;
    }
    rs.noteKey = uint8_t(std::clamp(previous, 0, 127));
    // From key 60 down to 48, d is -12: the target is 1 octave and the direction -1.
    rs.glideTarget = float(std::abs(d) / 12.0);
    rs.glideDirection = d > 0 ? 1.0f : -1.0f;
    // The whole distance takes glide * 3 seconds whatever its size: at 48000 Hz and a glide of
    // 0.5, one octave is split into 72000 steps.
    rs.glideIncrement = float(rs.glideTarget / (double(glide) * rs.shared->sampleRate * 3.0));
}

void VstSamplerVoice::startModulators(const VstSample& zone)
{
    lfo1.setShape(noteSettings.lfo1Waveform);
    lfo2.setShape(noteSettings.lfo2Waveform);
    lfo1.setFade(noteSettings.lfo1Delay);
    lfo2.setFade(noteSettings.lfo2Delay);
    lfo1.start();
    lfo2.start();
    if (zone.filterEnvelope)
        modEnvelope.setEnvelope(*zone.filterEnvelope);
    if (rs.flags & VoiceFlags::modEnvelopeOn)
        modEnvelope.start(0.0);
    if ((rs.usage & VoiceUsage::stepEnvelope) && zone.stepEnvelope) {
        stepEnvelope.loadFrom(zone.stepEnvelope);
        stepEnvelope.restart();
    }
}

// Returns how many frames to skip at the start. A modulated start takes precedence; otherwise a
// zone with legato mode 2 skips the whole start range when the legato is taken.
double VstSamplerVoice::startOffsetOf(const VstSample& zone)
{
    if ((rs.usage & VoiceUsage::startTarget) && rs.routingCount > 0) {
        // The routings run once here: the start is modulated at note start only.
        for (int32_t i = 0; i < rs.routingCount; ++i)
            *rs.routingTarget[i] += (*rs.routingDepth[i] * 2.0f - 1.0f) * *rs.routingSource[i];
        const double m = rs.startMod;
        // Negative modulation counts back from the end of the range. With a range of 1000, 0.25
        // gives 250, -0.25 gives 750, and -1.5 gives -500, which becomes 0.
        const double e = m >= 0.0 ? m * noteRange.range : (m + 1.0) * noteRange.range;
        // A negative total never moves the start backwards.
        return e > 0.0 ? e : 0.0;
    }
    if (loadShared(zone.legato) == 2 && voices->isLegatoTaken())
        return noteRange.range;
    return 0.0;
}

// Places the start inside the sample and loads the first window from there.
void VstSamplerVoice::fillWindow(double start)
{
    start = std::min(start, double(rs.sampleEnd) - 2.0);
    // Written as a negated test so that NaN also ends at 0, like the negative start of a very
    // short sample: with an end of 1, the line above gives -1.
    if (!(start >= 0.0))
        start = 0.0;
    rs.keptFrames = std::clamp(rs.shared->keptFrames, 0, 3);
    rs.quality = rs.shared->quality;
    rs.position = 0.0f;
    rs.streamFrame = int32_t(start) + rs.keptFrames;
    updatePitch(noteSettings.pitch);
    rs.readWindowFrames(int32_t(start), rs.keptFrames + rs.windowFrames, 0, nullptr);
    rs.flags &= ~VoiceFlags::fadeOut;
    rs.shaperState[0] = rs.shaperState[1] = 0.0f;
    // One over the fade length in frames: a maxFadeTime of 0.01 at 48000 Hz gives 1/480.
    rs.smoothingRate = 1.0f / float(double(rs.shared->maxFadeTime) * rs.shared->sampleRate);
}

// Picks the narrowest routine that can play the note, trying raw play, the fast filters, a single
// volume routing and the mode table in that order. Each path assigns routine, so none is carried
// over from an earlier note.
void VstSamplerVoice::chooseRoutine()
{
    VstSample* zone = rs.zone;
    const bool sends = (rs.usage & VoiceUsage::sends) != 0;
    // Puts the smoothed gains at their final values, so the note does not rise from the zeros of
    // setGains. At velocityAmount 1 the velocity factor is the velocity squared, 0.25 for velocity
    // 0.5; at 0 it is 1.
    auto placeGains = [&] {
        const ZoneNoteSettings& n = noteSettings;
        const double g = (1.0 - (1.0 - velocity * velocity) * n.velocityAmount) *
                         (double(rs.noteLevel) * host->getMasterVolume() * n.outputGain) * rs.levelScale;
        rs.smoothedGainLeft = float((1.0 - n.pan) * g * rs.panGain[0]);
        rs.smoothedGainRight = float(g * rs.panGain[1] * n.pan);
    };
    if (rs.flags & VoiceFlags::rawPlay) {
        placeGains();
        const bool withSends = (zone->flagsNow() & VstSampleParameters::kRawPlay) && rs.sustainLoopMode == 3 && sends;
        routine = withSends ? &renderGenericSends : &renderGeneric;
        return;
    }
    if (rs.routingCount <= 2 && (rs.usage & VoiceUsage::filter) && !(rs.usage & 0x56) &&
        (rs.flags & VoiceFlags::filterOn)) {
        if (noteSettings.filterVendor == 1)
            routine = &renderFastFilterObject;
        else if (noteSettings.filterSlope >= 0.5f)
            routine = &renderFastLadder;
        else
            routine = sends ? &renderFastSvfSends : &renderFastSvf;
        return;
    }
    const int32_t target = rs.routingCount == 1 ? firstTarget : -1;
    if (rs.routingCount == 1 && (target == 3 || target == 18) && !(rs.flags & VoiceFlags::modEnvelopeOn) &&
        !(rs.usage & 0x77)) {
        placeGains();
        // startNote leaves an enabled envelope to the routine's first block; on this path it is
        // started here instead.
        ampEnvelope.start(0.0);
        routine = sends ? &renderSingleVolumeSends : &renderSingleVolume;
        return;
    }
    // Render modes 0..11 to layout and filter.
    static constexpr int8_t kLayout[12] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 1, 0};
    static constexpr int8_t kFilter[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 3, 3};
    // A mode outside the table, or one whose layout does not fit the zone's
    // channels, would leave a routine of another note reading this window
    // wrongly: such a note plays through the generic routine.
    const int32_t mode = loadShared(zone->renderMode);
    // Mode 4 stands for layout 1 with filter 1, so it suits a two-channel zone; on a mono zone the
    // layouts differ and chosen stays null.
    const int32_t layout = rs.channels == 1 ? 0 : rs.channels == 2 ? 1 : 2;
    RenderRoutine chosen = nullptr;
    if (mode >= 0 && mode <= 11 && kLayout[mode] == layout)
        chosen = findRenderRoutine(kLayout[mode], kFilter[mode], rs.routingCount);
    // Also covers a combination for which findRenderRoutine returns null.
    routine = chosen ? chosen : (sends ? &renderGenericSends : &renderGeneric);
}
