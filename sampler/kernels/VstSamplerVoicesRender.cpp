// Rendering of the sampler voices: the block buffers and rates, the block
// itself with its rate reduction, and the routing into the effect slots.

#include <algorithm>
#include <cstring>

#include "platform/vst/Vst2.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/kernels/RenderPace.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"

void VstSamplerVoices::freeBuffers()
{
    // The send, part and reduced pointers and the entries of shared.buffers point into the three
    // blocks released here and own nothing themselves, so they are cleared together with them. A
    // second call finds the owners null and frees nothing.
    SampleMemory& memory = SampleMemory::instance();
    if (scratch)
        memory.freeSampleBuffer(scratch);
    // The pointer is taken out before the memory goes, so that a later getBusBuffer finds null and
    // not a freed block.
    if (float* bus = busBlock.exchange(nullptr, std::memory_order_acq_rel))
        memory.freeSampleBuffer(bus);
    if (reducedBlock)
        memory.freeSampleBuffer(reducedBlock);
    scratch = reducedBlock = nullptr;
    shared.buffers = VoiceBlockBuffers{};
    std::fill(std::begin(sendBuffers), std::end(sendBuffers), nullptr);
    std::fill(std::begin(partBuffers), std::end(partBuffers), nullptr);
    std::fill(std::begin(reducedOutputs), std::end(reducedOutputs), nullptr);
}

// Rebuilds what depends on the rate or the block length. A rate of zero or less keeps the former
// one. The send buffers the voices hold go with freeBuffers, so both voice lists are given the new
// ones at the end, or null when the allocation failed.
void VstSamplerVoices::setSampleRateAndBlockSize(double rate, int32_t size)
{
    if (rate > 0.0)
        shared.sampleRate = rate;
    // The zones step through their files by the ratio of the file's rate to
    // the rate the voices render at; the pool keeps that ratio for them.
    if (pool)
        pool->setSampleRate(shared.sampleRate);
    if (size < 1)
        size = 1024;
    // Noted before freeBuffers, which wipes the evidence: both blocks are made on demand and come
    // back just if they were there.
    const bool hadBus = hasBusBuffers();
    const bool hadReduced = reducedBlock != nullptr;
    freeBuffers();
    blockSize = size;
    twoPolePair.allocate(size);
    for (int32_t k = 0; k < 2; ++k) {
        groupPairs[k].allocate(size);
        groupPairs[k].head = &twoPolePair;
        twoPolePair.extra[k] = &groupPairs[k];
    }
    SampleMemory& memory = SampleMemory::instance();
    // One allocation cut into blocks of size floats: 0 to 7 for the shared modulators, 8 to 15 for
    // four stereo sends, 16 to 47 for a left and a right of sixteen parts. kScratchBlocks must be
    // at least 48, and render relies on blocks 8 to 47 lying side by side.
    scratch = memory.allocSampleBuffer(uint64_t(kScratchBlocks) * uint64_t(size));
    if (scratch) {
        std::memset(scratch, 0, sizeof(float) * size_t(kScratchBlocks) * size_t(size));
        auto block = [&](int32_t n) { return scratch + size_t(n) * size_t(size); };
        VoiceBlockBuffers& b = shared.buffers;
        b.modEnvelope = block(0);
        b.ampEnvelope = block(1);
        b.ones = block(2);
        b.zeros = block(3);
        b.stepEnvelope = block(4);
        b.noise = block(5);
        b.lfo1 = block(6);
        b.lfo2 = block(7);
        b.blockSize = size;
        std::fill(b.ones, b.ones + size, 1.0f);
        for (int32_t k = 0; k < 8; ++k)
            sendBuffers[k] = block(8 + k);
        for (int32_t k = 0; k < 32; ++k)
            partBuffers[k] = block(16 + k);
    }
    if (hadBus)
        updateBusBuffers(true);
    // Starts from the request and not from the clamped factor. If the request has gone back to
    // full rate meanwhile, setRateFactor makes no reduced block.
    if (hadReduced)
        setRateFactor(requestedRateFactor);
    for (Voice* v = getActiveHead(); v; v = v->getNext()) {
        auto* voice = samplerVoice(v);
        voice->setSendBuffers(scratch ? sendBuffers : nullptr);
        voice->getAmpEnvelope().setSampleRate(shared.sampleRate);
        voice->getModEnvelope().setSampleRate(shared.sampleRate);
    }
    for (Voice* v = getFreeHead(); v; v = v->getNext())
        samplerVoice(v)->setSendBuffers(scratch ? sendBuffers : nullptr);
}

// Makes the block on demand but does not give it back: with needed false it just reports. The 128
// buffers are 16 parts by 4 slots by 2 sides. False after a request means the allocation failed.
bool VstSamplerVoices::updateBusBuffers(bool needed)
{
    if (needed && !hasBusBuffers()) {
        // Cleared before the audio thread can see it.
        float* bus = SampleMemory::instance().allocSampleBuffer(uint64_t(128) * uint64_t(blockSize));
        if (bus) {
            std::memset(bus, 0, sizeof(float) * 128 * size_t(blockSize));
            busBlock.store(bus, std::memory_order_release);
        }
    }
    return hasBusBuffers();
}

// Null for a part or side out of range, and also while there is no scratch block, since
// freeBuffers empties the table.
float* VstSamplerVoices::getPartBuffer(int32_t part, int32_t side) const
{
    if (!validPart(part) || side < 0 || side > 1)
        return nullptr;
    return partBuffers[2 * part + side];
}

float* VstSamplerVoices::getBusBuffer(int32_t part, int32_t slot, int32_t side) const
{
    float* bus = busBlock.load(std::memory_order_acquire);
    if (!bus || !validPart(part) || slot < 0 || slot > 3 || side < 0 || side > 1)
        return nullptr;
    // Part 2, slot 1, side 1 is buffer 16 + 2 + 1 = 19; with blocks of 512 it starts at float
    // 9728.
    return bus + size_t(8 * part + 2 * slot + side) * size_t(blockSize);
}

// A request of 0.01 becomes 0.05, 0.97 becomes 1.0 and 0.5 stays. The first test is written as a
// negation so that a NaN ends at 0.05 as well. The voices keep their factor until takeRateFactor
// loads the new one at a block's start.
void VstSamplerVoices::setRateFactor(double factor)
{
    requestedRateFactor = factor;
    double f = factor;
    if (!(f >= 0.05))
        f = 0.05;
    if (f >= 0.95)
        f = 1.0;
    if (f < 1.0 && !reducedBlock) {
        const int32_t n = std::min(std::max(outputCount(), 1), kMaxOutputs);
        // One float more than a block for each output: index 0 carries the last sample of the
        // block before, which renderReduced needs to interpolate across the boundary.
        reducedBlock = SampleMemory::instance().allocSampleBuffer(uint64_t(n) * uint64_t(blockSize + 1));
        if (reducedBlock) {
            std::memset(reducedBlock, 0, sizeof(float) * size_t(n) * size_t(blockSize + 1));
            reducedCount = n;
            for (int32_t i = 0; i < n; ++i)
                reducedOutputs[i] = reducedBlock + size_t(i) * size_t(blockSize + 1);
        }
    }
    // Without the reduced buffers the voices keep the full rate.
    effectiveRateFactor.store(reducedBlock ? f : 1.0, std::memory_order_release);
}

// A code outside -1 to 4 is dropped before any note is touched. The notes end first, so that no
// sounding voice goes on with another quality or keptFrames than it began with.
void VstSamplerVoices::setResamplingQuality(int32_t code)
{
    if (code < -1 || code > 4)
        return;
    allNotesOff();
    shared.quality = code;
    shared.keptFrames = code == -1 ? 0 : code == 0 ? 1 : code == 1 ? 2 : 3;
}

// Wraps instead of failing: index 5 of 4 outputs gives 1. A count of 0 returns early, ahead of a
// division by zero.
int32_t VstSamplerVoices::outputOf(int32_t index, int32_t count)
{
    // An unset output (a negative marker) names no output: the first one.
    if (count <= 0 || index < 0)
        return 0;
    return index % count;
}

// The order matters. Posted settings come before the awaited notes, so a quality change cannot end
// notes started here; the rate factor comes before the offline preparation, which may override it;
// the send buffers are cleared before anything is added to them. The effects run last, on what the
// voices left.
void VstSamplerVoices::render(float** inputs, float** outputs, int32_t frames)
{
    const int32_t n = std::min(outputCount(), kMaxOutputs);
    if (frames <= 0 || n <= 0)
        return;
    takePostedSettings();
    startAwaitedNotes();
    // A block longer than the buffers is rendered in pieces that fit.
    if (frames > blockSize) {
        // With blocks of 512, 1200 frames become pieces of 512, 512 and 176. Each piece fits, so
        // the recursion goes one level deep. The pieces get null input pointers, not shifted ones.
        float* pieces[kMaxOutputs];
        float* inPieces[kMaxOutputs] = {};
        for (int32_t done = 0; done < frames; done += blockSize) {
            const int32_t m = std::min(blockSize, frames - done);
            for (int32_t i = 0; i < n; ++i)
                pieces[i] = outputs[i] + done;
            render(inputs ? inPieces : nullptr, pieces, m);
        }
        return;
    }
    if (!scratch) {
        // Without the scratch block the voices have nowhere to render their
        // modulators; they stay silent until the buffers can be had.
        return;
    }
    takeRateFactor();
    // A host that renders faster than real time without saying it is offline
    // waits for us all the same: its voices wait for their streams as offline.
    const bool offline = host && host->getProcessLevel() == vst::kVstProcessLevelOffline;
    const double started = RenderPace::now();
    const bool ahead = pace.block(double(frames) / shared.sampleRate, started);
    shared.waitForStreams = offline || ahead;
    if (shared.waitForStreams) {
        waitForStreaming(frames);
        pace.waited(RenderPace::now() - started);
    }
    // offline implies a host, which prepareOfflineBlock uses without asking.
    if (offline)
        prepareOfflineBlock();
    shared.tempo = host ? host->getTempo() : 120.0;
    shared.masterVolume = host ? host->getMasterVolume() : 1.0;
    shared.masterTune = host ? host->getMasterTune() : 0.0;
    const bool effects = host && (host->areEffectsActive() || host->areEffectsForced());
    // One memset covers 8 send and 32 part buffers, which holds just as long as they stay adjacent
    // in scratch, beginning with sendBuffers[0].
    if (effects)
        std::memset(sendBuffers[0], 0, sizeof(float) * 40 * size_t(blockSize));
    if (float* bus = busBlock.load(std::memory_order_acquire); bus && host && host->areSendSlotsInUse())
        std::memset(bus, 0, sizeof(float) * 128 * size_t(blockSize));
    if (shared.rateFactor != voicesRateFactor) {
        // The block that sees a new factor only moves the effects to it.
        if (host)
            host->setEffectSampleRate(shared.rateFactor * shared.sampleRate);
        // This block adds nothing to the outputs and does not advance the voices. The next one
        // finds both factors equal and renders.
        voicesRateFactor = shared.rateFactor;
        return;
    }
    std::fill(std::begin(outputTouched), std::end(outputTouched), false);
    // 512 frames at 0.5 give m = 256. Very short blocks, and factors that save four frames or
    // fewer, run at full rate: 64 frames at 0.94 give 60, which is not below 60. The reducedCount
    // test covers an output count that has grown since the buffers were made.
    const int32_t m = int32_t(shared.rateFactor * frames);
    if (shared.rateFactor < 1.0 && reducedBlock && 4 < m && m < frames - 4 && reducedCount >= n) {
        renderReduced(inputs, outputs, frames, m, n, effects);
        return;
    }
    Voicer::render(inputs, outputs, frames);
    if (effects)
        runEffects(outputs, frames, n);
}

void VstSamplerVoices::processEvents(vst::VstEvents* events)
{
    // A quality change ends every note: taken before this block's events, it
    // never ends the notes they start (a chunk restored just before them).
    takePostedSettings();
    Voicer::processEvents(events);
}

void VstSamplerVoices::takePostedSettings()
{
    // The exchange leaves the empty marker behind, so a posted value is applied once, and one
    // posted meanwhile waits for the next call.
    if (const int32_t quality = pendingQuality.exchange(kNoPendingQuality, std::memory_order_acq_rel);
        quality != kNoPendingQuality)
        setResamplingQuality(quality);
    if (const float fade = pendingFadeTime.exchange(-1.0f, std::memory_order_acq_rel); fade > 0.0f)
        shared.maxFadeTime = fade;
}

void VstSamplerVoices::takeRateFactor()
{
    const double factor = effectiveRateFactor.load(std::memory_order_acquire);
    if (factor == shared.rateFactor)
        return;
    shared.rateFactor = factor;
    if (shared.rateFactor < 1.0) {
        // Index 0 may still hold a sample from an earlier reduced stretch; interpolating from it
        // would click.
        for (int32_t i = 0; i < reducedCount; ++i)
            reducedOutputs[i][0] = 0.0f;
    }
}

void VstSamplerVoices::waitForStreaming(int32_t frames)
{
    // The host waits for us: the pages the voices asked for arrive before
    // they are read, so nothing is lost to a slow disk.
    if (pool)
        pool->waitForStreaming(1 + int32_t(1000.0 * frames / shared.sampleRate));
}

// Runs after takeRateFactor, which may have put the reduced factor back. Moving voicesRateFactor
// along with it keeps render from spending a block on the change, which would leave a gap in the
// export.
void VstSamplerVoices::prepareOfflineBlock()
{
    if (host->isFullQualityExport()) {
        shared.rateFactor = 1.0;
        if (voicesRateFactor != 1.0) {
            host->setEffectSampleRate(shared.sampleRate);
            voicesRateFactor = 1.0;
        }
    }
}

void VstSamplerVoices::renderReduced(float** inputs, float** outputs, int32_t frames, int32_t m, int32_t n,
                                     bool effects)
{
    float* targets[kMaxOutputs];
    for (int32_t i = 0; i < n; ++i) {
        // The voices write from index 1 on; index 0 keeps the sample carried over.
        std::memset(reducedOutputs[i] + 1, 0, sizeof(float) * size_t(m));
        targets[i] = reducedOutputs[i] + 1;
    }
    // Taken from the whole m and not from the factor, since m was cut down: 100 frames at 0.333
    // give m = 33 and a compensation of 100 / 33.
    shared.rateCompensation = 1.0 / (double(m) / frames);
    // Offsets were set in host frames and must fall inside the shorter block: offset 100 of 512
    // becomes 50 of 256. The product is taken in 64 bits so that it cannot overflow.
    for (Voice* v = getActiveHead(); v; v = v->getNext()) {
        if (v->getStartOffset() != 0)
            v->setStartOffset(int32_t(int64_t(v->getStartOffset()) * m / frames));
        if (v->getReleaseOffset() != 0)
            v->setReleaseOffset(int32_t(int64_t(v->getReleaseOffset()) * m / frames));
    }
    Voicer::render(inputs, targets, m);
    if (effects)
        runEffects(targets, m, n);
    shared.rateCompensation = 1.0;
    // Stretched back to the host rate, from the last sample of the block before.
    for (int32_t i = 0; i < n; ++i) {
        if (!outputTouched[i])
            continue;
        const float* src = reducedOutputs[i];
        for (int32_t j = 0; j < frames; ++j) {
            // With 512 frames and m = 256, j = 3 gives x = 1.5: halfway between src[1] and src[2].
            // x stays below m, so p + 1 reaches m at most, the last sample rendered.
            const double x = double(j) * m / frames;
            const int32_t p = int32_t(x);
            const float f = float(x - p);
            const float a = src[p];
            const float b = src[std::min(p + 1, m)];
            outputs[i][j] += a + (b - a) * f;
        }
        reducedOutputs[i][0] = src[m];
    }
}

// Needs a host; render calls it just when there is one.
void VstSamplerVoices::runEffects(float** outputs, int32_t frames, int32_t n)
{
    const double tempo = host->getTempo();
    const double position = host->getSongPosition();
    // Each program's effects run once, on the buffers of its lowest part.
    PatchTreeNode* handled[kParts] = {};
    int32_t handledCount = 0;
    for (int32_t part = 0; part < kParts; ++part) {
        PatchTreeNode* program = parts[part]->getPatch();
        if (!program || std::find(handled, handled + handledCount, program) != handled + handledCount)
            continue;
        handled[handledCount++] = program;
        runProgramEffects(part, program, outputs, frames, n, tempo, position);
    }
    // Forced effects alone bring the programs' slots this far, but not the global sends.
    if (host->areEffectsActive())
        runGlobalSends(outputs, frames, n, tempo, position);
}

void VstSamplerVoices::runProgramEffects(int32_t part, PatchTreeNode* program, float** outputs, int32_t frames,
                                         int32_t n, double tempo, double position)
{
    // Parts that share a program share the buffers of its first part, so these are indexed by P,
    // while the output setting is asked of part.
    const int32_t P = firstPartOfProgram[part].load(std::memory_order_relaxed);
    VsEffectSlots* inserts = host->getInsertSlots(program);
    VsEffectSlots* sends = host->getSendSlots(program);
    if (!inserts)
        return;
    const bool active = inserts->hasActiveEffect();
    const bool sending = inserts->hasSendLevel();
    int32_t out = host->getPartOutput(part);
    if (out < 0)
        out = inserts->getSlotCount() > 0 ? inserts->getOutput(0) : VsEffectSlots::kNoOutput;
    const int32_t left = outputOf(out, n);
    // A mono output takes both sides. Otherwise the right side is the next output, wrapping to 0
    // after the last one.
    const int32_t right = host->isMonoOutput(left) ? left : (left + 1) % n;
    float* outPair[2] = {outputs[left], outputs[right]};
    float* partPair[2];
    if (!active && !sending) {
        // The part's voices went straight into its outputs.
        partPair[0] = outPair[0];
        partPair[1] = outPair[1];
    } else {
        partPair[0] = partBuffers[2 * P];
        partPair[1] = partBuffers[2 * P + 1];
    }
    // Runs ahead of the inserts, so what the send slots leave in partPair passes through the
    // inserts too.
    if (sends && host->areSendSlotsInUse() && sends->getEffectCount() > 0 && useBusBuffers()) {
        for (int32_t j = 0; j < 4; ++j) {
            float* bus[2] = {getBusBuffer(P, j, 0), getBusBuffer(P, j, 1)};
            sends->processSlot(j, bus, partPair, frames, tempo, position);
        }
    }
    if (active)
        inserts->processAll(partPair, nullptr, frames, tempo, position);
    // Tapped after the inserts. The levels are added, so several programs can feed one send within
    // a block.
    if (sending) {
        for (int32_t k = 0; k < 4; ++k) {
            const float level = inserts->getSendLevel(k);
            for (int32_t i = 0; i < frames; ++i) {
                sendBuffers[2 * k][i] += partPair[0][i] * level;
                sendBuffers[2 * k + 1][i] += partPair[1][i] * level;
            }
        }
    }
    // Skipped when partPair is the output pair itself, which would otherwise be added to itself
    // and doubled.
    if (active || sending) {
        for (int32_t i = 0; i < frames; ++i) {
            outPair[0][i] += partPair[0][i];
            outPair[1][i] += partPair[1][i];
        }
    }
    markOutputUsed(left);
    markOutputUsed(right);
}

void VstSamplerVoices::runGlobalSends(float** outputs, int32_t frames, int32_t n, double tempo, double position)
{
    VsEffectSlots* global = host->getGlobalSends();
    if (!global)
        return;
    // Four at most, because there are four stereo pairs of send buffers.
    for (int32_t j = 0; j < 4 && j < global->getSlotCount(); ++j) {
        const int32_t left = outputOf(global->getOutput(j), n);
        const int32_t right = host->isMonoOutput(left) ? left : (left + 1) % n;
        float* sendPair[2] = {sendBuffers[2 * j], sendBuffers[2 * j + 1]};
        float* outPair[2] = {outputs[left], outputs[right]};
        global->processSlot(j, sendPair, outPair, frames, tempo, position);
        markOutputUsed(left);
        markOutputUsed(right);
    }
}
