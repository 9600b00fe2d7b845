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
#include "sampler/engine/VstPatchNode.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/SampleAudioStream.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/kernels/VstSamplerVoices.h"

// What a voice hands its stream: the file and channel count it started
// with, so the zone changing its file meanwhile cannot reach the stream.
class VoiceStreamSource final : public ISampleAudioStreamSource
{
public:
    SampleAudioFileNewDs* getAudioFile() override { return file; }
    int32_t getChannelCount() override { return channels; }

    SampleAudioFileNewDs* file = nullptr;
    int32_t channels = 1;
};

namespace {

VoiceStreamSource* createVoiceStreamSource()
{
    return new (std::nothrow) VoiceStreamSource;
}

void destroyVoiceStreamSource(VoiceStreamSource* source)
{
    delete source;
}

SampleAudioStream::ISampleAudioStream* createVoiceStream()
{
    return SampleAudioStream::createSampleAudioStream();
}

void releaseVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream)
        stream->release();
}

bool openVoiceStream(SampleAudioStream::ISampleAudioStream* stream, VoiceStreamSource* source, SampleAudioFile* file,
                     int32_t channels, int32_t maxChannels)
{
    if (!stream || !source)
        return false;
    auto* streaming = dynamic_cast<SampleAudioFileNewDs*>(file);
    // The window is sized for the zone's channels; a file with another
    // count would be read past it.
    if (!streaming || streaming->getChannels() != channels || channels < 1 || channels > maxChannels) {
        stream->close();
        return false;
    }
    source->file = streaming;
    source->channels = channels;
    return stream->open(source) && stream->isOpen();
}

void closeVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->close();
}

bool isVoiceStreamOpen(SampleAudioStream::ISampleAudioStream* stream)
{
    return stream && stream->isOpen();
}

void leaveVoiceStreamLoop(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->releaseNote();
}


// Curve shapes by number: the LFO wave table each one reads.
constexpr int32_t kCurveShapeTable[10] = {3, 8, 9, 0, 1, 2, 4, 5, 6, 7};

// A modulo that never gives a negative index.
int32_t wrapIndex(int32_t index, int32_t count)
{
    const int32_t r = index % count;
    return r < 0 ? r + count : r;
}

} // namespace

VstSamplerVoice::VstSamplerVoice(ISamplerVoiceHost* hostObject, VstSamplerVoices* owner)
    : Voice(nullptr, 0), host(hostObject), voices(owner)
{
    rs.noteLevel = 1.0f;
    lfo2.setRetrigger(false);
    rs.flags = VoiceFlags::fadeOut;
    rs.windowFrames = kVoiceWindowFrames;
    rs.window = SampleMemory::instance().allocSampleBuffer(kVoiceWindowFloats);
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
    for (int32_t c = 0; c < kMaxRenderChannels; ++c) {
        rs.svfOutput[c] = &rs.svfState[3][c];
        rs.outputIndex[c] = c;
    }
    for (int32_t s = 0; s < 16; ++s)
        curveShapes[s] = getLfoWaveTable(kCurveShapeTable[s < 10 ? s : 0]);
    volume = 1.0;
    setGainOptions(false, true, true);
    for (int32_t i = 0; i < 22; ++i)
        sourceTable[i] = &rs.sourceValues[i];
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
    for (int32_t k = 0; k < kMaxRoutings; ++k)
        rs.routingSource[k] = rs.routingDepth[k] = rs.routingTarget[k] = &rs.sourceValues[0];
    rs.stream = createVoiceStream();
    streamSource = createVoiceStreamSource();
    if (owner)
        setSendBuffers(owner->getSendBuffers());
}

VstSamplerVoice::~VstSamplerVoice()
{
    closeVoiceStream(rs.stream);
    releaseVoiceStream(rs.stream);
    destroyVoiceStreamSource(streamSource);
    if (rs.window)
        SampleMemory::instance().freeSampleBuffer(rs.window);
}

void VstSamplerVoice::setSendBuffers(float* const* sends)
{
    for (int32_t k = 0; k < 8; ++k)
        sendBases[k] = sends ? sends[k] : nullptr;
}

// ---- Note start ----

void VstSamplerVoice::endAtStart()
{
    state = kFinished;
    rs.flags &= ~(VoiceFlags::rendered | VoiceFlags::fadeOut | VoiceFlags::rendering | VoiceFlags::releasePending);
    publishFlags();
    closeVoiceStream(rs.stream);
    leaveGroup();
}

void VstSamplerVoice::leaveGroup()
{
    if (group && groupNode)
        group->removeNode(groupNode);
    groupNode = nullptr;
    group = nullptr;
}

void VstSamplerVoice::startNote(int32_t noteKey, int32_t, VstSample*)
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
    const KeyMapCell* cell = voices ? voices->getCurrentCell() : nullptr;
    if (!cell || !rs.window || !rs.shared || !host) {
        endAtStart();
        return;
    }
    // The part's own volume and pan over the channel's.
    volume *= host->getPartVolume(channel);
    if (const double partPan = host->getPartPan(channel); partPan != 0.5)
        pan = partPan;
    const double sensitivity = host->getVelocitySensitivity();
    rs.noteLevel = float(double(cell->weight) * ((1.0 - sensitivity) + sensitivity * velocity));
    VstSample* zone = cell->zone;
    if (!zone) {
        finish();
        return;
    }
    // Postings made before this note are older than what it reads of the zone.
    pitchSeen = pitchMail.current();
    filterSeen = filterMail.current();
    rs.zone = zone;
    zone->addReference();
    playingZone.store(zone, std::memory_order_release);
    const int32_t k = std::clamp(noteKey, 0, 127);
    const int32_t already = zone->keyVoiceCount[k].fetch_add(1, std::memory_order_acq_rel);
    countedZone = zone;
    countedKey = k;
    if (zone->mute) {
        finish();
        return;
    }
    const int32_t channels = zone->channelCount;
    if (!openVoiceStream(rs.stream, streamSource, zone->audioFile, channels, kMaxRenderChannels)) {
        finish();
        return;
    }
    rs.channels = channels;
    if (already > 0 && zone->keyVoiceLimit < already)
        voices->releaseQuietestOfZone(zone, channel, k);
    {
        VstPatchNode* program = zone->owner ? zone->owner->getProgram() : nullptr;
        group = program ? host->getVoiceGroup(program, std::clamp(zone->voiceGroup, 0, 15)) : nullptr;
        groupNode = group ? group->addVoice(this) : nullptr;
        if (state == kFinished) {
            finish();
            return;
        }
    }

    rs.flags &= ~(VoiceFlags::modEnvelopeOn | VoiceFlags::ampEnvelopeOn | VoiceFlags::rawPlay | VoiceFlags::filterOn |
                  VoiceFlags::filterObject | VoiceFlags::ladder);
    if (zone->filterModulated)
        rs.flags |= VoiceFlags::modEnvelopeOn;
    if (zone->ampEnvelopeOn)
        rs.flags |= VoiceFlags::ampEnvelopeOn;
    if (zone->flagsNow() & VstSampleParameters::kRawPlay)
        rs.flags |= VoiceFlags::rawPlay;
    if (!(rs.flags & VoiceFlags::rawPlay) && zone->filterOn)
        rs.flags |= VoiceFlags::filterOn;
    if ((rs.flags & VoiceFlags::filterOn) && zone->filterVendor == 1)
        rs.flags |= VoiceFlags::filterObject;
    if ((rs.flags & VoiceFlags::filterOn) && !(rs.flags & VoiceFlags::filterObject) && zone->filterSlope >= 0.5f)
        rs.flags |= VoiceFlags::ladder;

    if (!routeOutputs(host->getOutputChannelCount())) {
        finish();
        return;
    }

    // Gains.
    double p = pan;
    rs.pitchMod = rs.cutoffMod = rs.resonanceMod = rs.volumeMod = rs.volume2Mod = 0.0f;
    rs.panMod = rs.attackMod = rs.releaseMod = rs.startMod = 0.0f;
    rs.sourceValues[1] = rs.sourceValues[2] = rs.sourceValues[12] = rs.sourceValues[17] = 0.0f;
    rs.stepValue = 0.0f;
    rs.sourceValues[13] = 1.0f;
    rs.smoothedGainLeft = rs.smoothedGainRight = 0.0f;
    randomPanDepth = zone->spread;
    if (randomPanDepth >= 1e-5 && !(zone->flagsNow() & VstSampleParameters::kAmpBypass)) {
        float skip;
        noiseSource.render(&skip, 1);
        randomPanValue = 2.0 * noiseSource.getTable()[noiseSource.getPosition() & noiseSource.getMask()] - 1.0;
        p = p + std::min(p, 1.0 - p) * randomPanDepth * randomPanValue;
    }
    rs.filterMakeup = 1.0f;
    gainRight = p * 2.0 * volume;
    gainLeft = (1.0 - p) * 2.0 * volume;
    rs.panGain[0] = float(gainLeft);
    rs.panGain[1] = float(gainRight);

    // Sample.
    double start = zone->sampleStart;
    rs.sampleEnd = float(zone->sampleEnd);
    rs.noteKey = uint8_t(k);
    const int32_t loopSet = std::clamp(zone->loopSet, 0, 1);
    const VstSampleLoop& sustainLoop = zone->loops[2 * loopSet];
    rs.sustainLoopMode = sustainLoop.mode;
    rs.usage = zone->usageCopy;
    rs.velocity = velocity;
    rs.pitchBend = pitchBend;

    if (!(rs.flags & VoiceFlags::rawPlay)) {
        rs.velocityPower = float(velocity * velocity * velocity * velocity);
        // Counts and selectors from the zone are kept inside the tables.
        rs.routingCount = uint8_t(std::clamp(zone->activeRouteCount, 0, kMaxRoutings));
        rs.blockRoutingCount = uint8_t(std::clamp(zone->activeAmountCount, 0, kMaxBlockRoutings));
        for (int32_t i = 0; i < rs.routingCount; ++i) {
            rs.routingSource[i] = sourceTable[std::min<int32_t>(zone->activeSource[i], 34)];
            rs.routingDepth[i] = sourceTable[std::min<int32_t>(zone->activeAmount[i], 34)];
            rs.routingTarget[i] = targetTable[std::min<int32_t>(zone->activeTarget[i], 21)];
            *rs.routingTarget[i] = 0.0f;
        }
        for (int32_t i = 0; i < rs.blockRoutingCount; ++i)
            rs.blockRoutingIndex[i] = uint8_t(std::min<int32_t>(zone->activeAmountIndex[i], kMaxRoutings - 1));
        for (int32_t c = 0; c < 4; ++c) {
            const double x = voices->getPartController(channel, zone->controllerNumber[c]) / 128.0;
            rs.sourceValues[7 + c] = modCurve(9 + c, x);
        }
        if (rs.flags & VoiceFlags::filterOn) {
            const double rate = rs.shared->sampleRate;
            const int32_t objects = channels <= 2 ? 1 : std::min(channels, kVoiceFilterCount);
            if (rs.flags & VoiceFlags::filterObject) {
                const int32_t type = std::clamp(zone->filterType, 0, 3);
                for (int32_t i = 0; i < objects; ++i) {
                    filters[i].setSampleRate(float(rate), float(1.0 / rate));
                    filters[i].setType(type);
                    filters[i].setTwoStage(zone->filterSlope >= 0.5f);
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
            updateFilter();
        }
        if (rs.sustainLoopMode == 1 && sustainLoop.end > sustainLoop.start)
            rs.sampleEnd = 2147483648.0f;
        rs.sourceValues[6] = 0.0f;
        rs.pitchMod = 0.0f;
        rs.sourceValues[15] = float(releaseVelocity);
        rs.sourceValues[14] = modCurve(0, rs.noteKey / 128.0);
        rs.sourceValues[18] = modCurve(1, rs.noteKey / 128.0);
        rs.sourceValues[3] = modCurve(2, velocity);
        rs.sourceValues[19] = modCurve(3, rs.velocityPower);
        rs.sourceValues[4] = modCurve(5, pitchBend);
        rs.sourceValues[20] = modCurve(6, pitchBend);
        rs.sourceValues[5] = modCurve(7, modWheel);
        rs.sourceValues[21] = modCurve(8, modWheel);
        // Glide from the part's previous key.
        rs.sourceValues[16] = 0.0f;
        rs.glideDirection = 0.0f;
        const int32_t previous = voices->getLastKey(channel);
        const int32_t d = k - previous;
        if (zone->glide == 0.0f || d == 0 || !voices->isPortamentoOn(channel)) {
            rs.glideTarget = rs.glideIncrement = 0.0f;
        } else {
            rs.noteKey = uint8_t(std::clamp(previous, 0, 127));
            rs.glideTarget = float(std::abs(d) / 12.0);
            rs.glideDirection = d > 0 ? 1.0f : -1.0f;
            rs.glideIncrement = float(rs.glideTarget / (double(zone->glide) * rs.shared->sampleRate * 3.0));
        }
        lfo1.setShape(zone->lfo1Waveform);
        lfo2.setShape(zone->lfo2Waveform);
        lfo1.setFade(zone->lfo1Delay);
        lfo2.setFade(zone->lfo2Delay);
        lfo1.start();
        lfo2.start();
        if (zone->filterEnvelope)
            modEnvelope.setEnvelope(*zone->filterEnvelope);
        if (rs.flags & VoiceFlags::modEnvelopeOn)
            modEnvelope.start(0.0);
        if ((rs.usage & VoiceUsage::stepEnvelope) && zone->stepEnvelope) {
            stepEnvelope.loadFrom(zone->stepEnvelope);
            stepEnvelope.restart();
        }
        if ((rs.usage & VoiceUsage::startTarget) && rs.routingCount > 0) {
            for (int32_t i = 0; i < rs.routingCount; ++i)
                *rs.routingTarget[i] += (*rs.routingDepth[i] * 2.0f - 1.0f) * *rs.routingSource[i];
            const double m = rs.startMod;
            const double e = m >= 0.0 ? m * zone->startRange : (m + 1.0) * zone->startRange;
            if (e > 0.0)
                start += e;
        } else if (zone->legato == 2 && voices->isLegatoTaken()) {
            start += zone->startRange;
        }
    }
    if (zone->ampEnvelope)
        ampEnvelope.setEnvelope(*zone->ampEnvelope);
    if ((rs.flags & VoiceFlags::rawPlay) || !(rs.flags & VoiceFlags::ampEnvelopeOn))
        ampEnvelope.start(0.0);

    start = std::min(start, double(rs.sampleEnd) - 2.0);
    if (!(start >= 0.0))
        start = 0.0;
    rs.keptFrames = std::clamp(rs.shared->keptFrames, 0, 3);
    rs.quality = rs.shared->quality;
    rs.position = 0.0f;
    rs.streamFrame = int32_t(start) + rs.keptFrames;
    updatePitch();
    rs.readStream(rs.window, int32_t(start), rs.keptFrames + rs.windowFrames);
    rs.flags &= ~VoiceFlags::fadeOut;
    rs.shaperState[0] = rs.shaperState[1] = 0.0f;
    rs.smoothingRate = 1.0f / float(double(rs.shared->maxFadeTime) * rs.shared->sampleRate);
    chooseRoutine();
    publishFlags();
}

bool VstSamplerVoice::routeOutputs(int32_t outputCount)
{
    VstSample* zone = rs.zone;
    busInput[0] = busInput[1] = nullptr;
    if (outputCount <= 0)
        return false;
    int32_t o = host->getPartOutput(channel);
    if (o < 0)
        o = zone->output;
    VstPatchNode* program = zone->owner ? zone->owner->getProgram() : nullptr;
    if (program)
        rs.noteLevel = float(double(rs.noteLevel) * host->getProgramVolume(program));
    const int32_t z = zone->output;
    const int32_t c = rs.channels;
    if (z >= 0) {
        if (c <= 2) {
            rs.outputIndex[0] = wrapIndex(o, outputCount);
            rs.outputIndex[1] = host->isMonoOutput(rs.outputIndex[0]) ? rs.outputIndex[0]
                                                                        : wrapIndex(o + 1, outputCount);
        } else {
            for (int32_t i = 0; i < c; ++i)
                rs.outputIndex[i] = wrapIndex(o + i, outputCount);
        }
        return true;
    }
    const int32_t e = -1 - z;
    rs.outputIndex[0] = 0;
    rs.outputIndex[1] = 1;
    VsEffectSlots* inserts = program ? host->getInsertSlots(program) : nullptr;
    VsEffectSlots* sends = program ? host->getSendSlots(program) : nullptr;
    if (inserts && sends) {
        const int32_t b = voices->getFirstPartOfProgram(channel);
        const bool raw = (rs.flags & VoiceFlags::rawPlay) != 0;
        if (e < 8 && e / 2 < sends->getSlotCount() && sends->getEffect(e / 2) &&
            (!raw || rs.sustainLoopMode == 3) && voices->updateBusBuffers(true)) {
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
        if (!busInput[0] || !busInput[1])
            busInput[0] = busInput[1] = nullptr;
    }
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

void VstSamplerVoice::chooseRoutine()
{
    VstSample* zone = rs.zone;
    const bool sends = (rs.usage & VoiceUsage::sends) != 0;
    auto placeGains = [&] {
        const double g = (1.0 - (1.0 - velocity * velocity) * zone->velocityAmount) *
                         (double(rs.noteLevel) * host->getMasterVolume() * zone->outputGain) * rs.levelScale;
        rs.smoothedGainLeft = float((1.0 - zone->pan) * g * rs.panGain[0]);
        rs.smoothedGainRight = float(g * rs.panGain[1] * zone->pan);
    };
    if (rs.flags & VoiceFlags::rawPlay) {
        placeGains();
        const bool withSends = (zone->flagsNow() & VstSampleParameters::kRawPlay) && rs.sustainLoopMode == 3 && sends;
        routine = withSends ? &renderGenericSends : &renderGeneric;
        return;
    }
    if (rs.routingCount <= 2 && (rs.usage & VoiceUsage::filter) && !(rs.usage & 0x56) &&
        (rs.flags & VoiceFlags::filterOn)) {
        if (zone->filterVendor == 1)
            routine = &renderFastFilterObject;
        else if (zone->filterSlope >= 0.5f)
            routine = &renderFastLadder;
        else
            routine = sends ? &renderFastSvfSends : &renderFastSvf;
        return;
    }
    const int32_t target = rs.routingCount == 1 ? zone->activeTarget[0] : -1;
    if (rs.routingCount == 1 && (target == 3 || target == 18) && !(rs.flags & VoiceFlags::modEnvelopeOn) &&
        !(rs.usage & 0x77)) {
        placeGains();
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
    const int32_t mode = zone->renderMode;
    const int32_t layout = rs.channels == 1 ? 0 : rs.channels == 2 ? 1 : 2;
    RenderRoutine chosen = nullptr;
    if (mode >= 0 && mode <= 11 && kLayout[mode] == layout)
        chosen = findRenderRoutine(kLayout[mode], kFilter[mode], rs.routingCount);
    routine = chosen ? chosen : (sends ? &renderGenericSends : &renderGeneric);
}

ZonePitchSettings ZonePitchSettings::of(const VstSample& zone)
{
    ZonePitchSettings settings;
    settings.noTranspose = (zone.flagsNow() & VstSampleParameters::kNoTranspose) != 0;
    settings.rootKey = zone.rootKey;
    settings.fineAndCoarse = ((double(zone.tuneFine) - 0.5) * 2.0 + zone.tuneCoarse) / 12.0;
    settings.octaveShift = zone.octave - 5;
    return settings;
}

ZoneFilterSettings ZoneFilterSettings::of(const VstSample& zone)
{
    ZoneFilterSettings settings;
    settings.cutoff = zone.cutoff;
    settings.resonance = zone.resonance;
    settings.dcfVelocity = zone.dcfVelocity;
    settings.filterType = zone.filterType;
    return settings;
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
    if (!settings.noTranspose)
        p = (double(rs.noteKey) - settings.rootKey + detune) / 12.0;
    p += settings.fineAndCoarse;
    p += settings.octaveShift;
    rs.pitch = float(std::clamp(p, -10.0, 10.0));
}

void VstSamplerVoice::updateFilter()
{
    if (rs.zone)
        updateFilter(ZoneFilterSettings::of(*rs.zone));
}

void VstSamplerVoice::updateFilter(const ZoneFilterSettings& zone)
{
    if (!rs.zone || !rs.shared)
        return;
    const int32_t c = rs.channels;
    const int32_t t = std::clamp(zone.filterType, 0, 3);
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
        for (int32_t ch = 0; ch < c && ch < kMaxRenderChannels; ++ch) {
            rs.shaperState[ch] = 0.0f;
            if (on)
                rs.svfOutput[ch] = ladder ? &rs.ladderState[8][ch] : &rs.svfState[svfRow()][ch];
        }
    }
    rs.filterMakeup = 1.0f;
    rs.filterDamping = zone.resonance;
    float k = zone.cutoff;
    if (k != 0.0f)
        k = float(k - (1.0 - velocity) * zone.dcfVelocity / k);
    if (object) {
        rs.filterCoefficient = std::max(k, 0.0f);
    } else if (t != 0 || k <= 0.99999f) {
        const float ratio = pitchRatio(float(k * 7.8 + 46.0 / 12.0));
        rs.filterCoefficient = float(ratio * 8.1757982601 * (M_PI / 2.0) / rs.shared->sampleRate);
    } else {
        rs.filterCoefficient = 1.0f;
    }
    if (!ladder && !object) {
        double d = zone.resonance;
        if (d > 0.66)
            d = (d - 0.66) * 3.0 * 0.04075 + 0.66;
        rs.filterDamping = float(2.0 * d * d);
        if (t != 3) {
            const double r = zone.resonance;
            rs.filterMakeup = r >= 0.5 ? float(8.0 * r * r * r) : 1.0f;
        }
    }
    rs.panGain[0] = float(rs.filterMakeup * gainLeft);
    rs.panGain[1] = float(rs.filterMakeup * gainRight);
}

float VstSamplerVoice::modCurve(int32_t curve, double x) const
{
    const VstSample* zone = rs.zone;
    if (!zone || curve < 0 || curve > 12)
        return 0.0f;
    double o, r;
    int32_t shape;
    if (curve < 9) {
        o = zone->directMod[curve].offset;
        r = zone->directMod[curve].range;
        shape = zone->directModShape[curve];
    } else {
        o = zone->controllerModOffset[curve - 9];
        r = zone->controllerModRange[curve - 9];
        shape = zone->controllerModShape[curve - 9];
    }
    if (const uint16_t* table = zone->modTable[curve])
        return float(table[int32_t(x * 127.0) & 127] * r / 65535.0 + (2.0 * o - 1.0));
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

void VstSamplerVoice::renderBlock(float**, float** outputs, int32_t frames, int32_t offset)
{
    if (!isVoiceStreamOpen(rs.stream) || !rs.zone) {
        finish();
        return;
    }
    // With hundreds of voices the next one's state has left the near caches
    // by the time it renders; asking for it now overlaps the wait with
    // this voice's work.
    if (Voice* next = getNext()) {
        const char* state = reinterpret_cast<const char*>(&static_cast<VstSamplerVoice*>(next)->rs);
        __builtin_prefetch(next);
        for (size_t at = 0; at < sizeof(VoiceRenderState); at += 64)
            __builtin_prefetch(state + at);
    }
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
            if (!sendBases[k] || !rs.zone->sendLevels)
                rs.usage &= ~VoiceUsage::sends;
        }
        if (!(rs.usage & VoiceUsage::sends) && routine == &renderFastSvfSends)
            routine = &renderFastSvf;
    }
    const bool sends = (rs.usage & VoiceUsage::sends) != 0;
    for (int32_t k = 0; k < 8; ++k)
        rs.sendBuffers[k] = sends ? sendBases[k] + offset : nullptr;
    float* pair[2];
    float* const* target = outputs;
    if (busInput[0]) {
        pair[0] = busInputAt[0] = busInput[0] + offset;
        pair[1] = busInputAt[1] = busInput[1] + offset;
        target = pair;
    }
    rs.finishRequested = false;
    routine(rs, target, frames);
    level = rs.level;
    rs.framesRendered += frames;
    rs.flags &= ~VoiceFlags::rendering;
    rs.antiDenormal = -rs.antiDenormal;
    if (!busInput[0]) {
        const int32_t marks = rs.channels <= 2 ? 2 : rs.channels;
        for (int32_t i = 0; i < marks; ++i)
            voices->markOutputUsed(rs.outputIndex[i]);
    }
    if (rs.finishRequested)
        finish();
    publishFlags();
}

void VstSamplerVoice::takeZoneUpdates()
{
    VstSample* target = nullptr;
    ZonePitchSettings pitchSettings;
    ZoneFilterSettings filterSettings;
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
    if (rs.sustainLoopMode == 3 || (rs.sustainLoopMode == 4 && !zone->ampEnvelopeOn))
        return true;
    rs.sourceValues[15] = modCurve(4, releaseVelocity);
    if (!zone->ampEnvelopeOn)
        ampEnvelope.release(true);
    if (rs.flags & VoiceFlags::fadeOut)
        return true;
    if (!(rs.flags & VoiceFlags::rawPlay))
        modEnvelope.release(false);
    if (zone->ampEnvelopeOn)
        rs.flags |= VoiceFlags::releasePending | VoiceFlags::ampEnvelopeOn;
    if (rs.sustainLoopMode != 4)
        leaveVoiceStreamLoop(rs.stream);
    rs.smoothingRate = float(1.0 / (rs.shared->sampleRate * 0.005));
    publishFlags();
    return true;
}

bool VstSamplerVoice::steal()
{
    if (rs.flags & VoiceFlags::fadeOut)
        return true;
    rs.flags |= VoiceFlags::fadeOut;
    if (!(rs.flags & VoiceFlags::rendered)) {
        state = kFinished;
        rs.flags &= ~VoiceFlags::fadeOut;
    } else {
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
    closeVoiceStream(rs.stream);
    leaveGroup();
    releaseNoteResources();
}

void VstSamplerVoice::releaseNoteResources()
{
    if (countedZone) {
        countedZone->keyVoiceCount[countedKey].fetch_sub(1, std::memory_order_acq_rel);
        countedZone = nullptr;
    }
    if (rs.zone) {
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
        randomPanDepth = rs.zone->spread;
        if (randomPanDepth >= 1e-5 && !(rs.zone->flagsNow() & VstSampleParameters::kAmpBypass))
            p = p + randomPanDepth * std::min(p, 1.0 - p) * randomPanValue;
    }
    volume = value * (host ? host->getPartVolume(channel) : 1.0);
    gainLeft = (1.0 - p) * 2.0 * volume;
    gainRight = p * 2.0 * volume;
    rs.panGain[0] = float(gainLeft * rs.filterMakeup);
    rs.panGain[1] = float(gainRight * rs.filterMakeup);
}

void VstSamplerVoice::setPan(double value)
{
    const double partPan = host ? host->getPartPan(channel) : 0.5;
    pan = partPan == 0.5 ? value : partPan;
    setVolume(voices ? voices->getChannelVolume(channel) : 0.0);
}

void VstSamplerVoice::setPitchBend(double value)
{
    pitchBend = value;
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    rs.sourceValues[4] = modCurve(5, value);
    rs.sourceValues[20] = modCurve(6, value);
}

void VstSamplerVoice::setModWheel(double value)
{
    modWheel = value;
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    rs.sourceValues[5] = modCurve(7, value);
    rs.sourceValues[21] = modCurve(8, value);
}

void VstSamplerVoice::setController(int32_t number, int32_t value)
{
    if (!rs.zone || (released && !(rs.zone->flagsNow() & VstSampleParameters::kControllerInRelease)))
        return;
    const double x = value / 128.0;
    for (int32_t k = 0; k < 4; ++k) {
        if (rs.zone->controllerNumber[k] == number)
            rs.sourceValues[7 + k] = modCurve(9 + k, x);
    }
}

void VstSamplerVoice::setAftertouch(double value)
{
    rs.sourceValues[6] = float(value);
}
