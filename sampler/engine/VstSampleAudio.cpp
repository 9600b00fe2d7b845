// A zone's loops, its play range and its binding to the sample file: the
// shared path, the audio file opened and released through the samples pool,
// and what the zone hands to the file.
#include <cstring>
#include <new>

#include "framework/foundation/FPath.h"
#include "framework/foundation/FUrl.h"
#include "platform/Text.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/SharedFields.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFile.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstPath.h"

SampleAudioFileNewDs* VstSample::getAudioFile()
{
    return dynamic_cast<SampleAudioFileNewDs*>(audioFile);
}

double VstSample::getPreloadSeconds()
{
    return pool ? pool->preloadSeconds : 1.6;
}

int32_t VstSample::openFileChannelCount() const
{
    return audioFile && audioFile->isOpen() ? audioFile->getChannelCount() : 0;
}

double VstSample::openFileSampleRate() const
{
    return audioFile && audioFile->isOpen() ? double(audioFile->getSampleRate()) : 0.0;
}

int64_t VstSample::fileFrameCount() const
{
    return audioFile ? audioFile->getFrameCount() : 0;
}

void VstSample::rangeNotice()
{
    if (audioFile)
        audioFile->updatePreload(true);
}

void VstSample::tellFileLoop(int32_t i)
{
    if (!audioFile || i < 0 || i > 1)
        return;
    const VstSampleLoop& loop = loops[2 * loopSet + i];
    SampleLoopRecord record;
    record.start = loop.start;
    record.end = loop.end;
    record.tuning = loop.tune;
    record.crossfadeLength = loop.fade;
    record.mode = loop.mode;
    audioFile->setLoop(&record, i);
}

void VstSample::giveFileBack()
{
    if (!audioFile)
        return;
    SampleAudioFile* file = audioFile;
    storeShared(audioFile, nullptr);
    // A note starting on the zone may have just read the pointer.
    if (pool)
        pool->retireAudioFile(file);
}

void VstSample::reloadAfterRange()
{
    if (audioFile && loaded)
        loadSample(true);
}

void VstSample::reloadIfLoaded()
{
    reloadAfterRange();
}

void VstSample::resetLoops()
{
    EditScope edit(playEdits);
    storeShared(sampleStart, 0.0);
    storeShared(sampleEnd, 0.0);
    for (VstSampleLoop& loop : loops) {
        storeShared(loop.start, 0.0);
        storeShared(loop.end, 0.0);
        storeShared(loop.mode, VstSampleLoop::kModeOff);
        loop.tune = loop.spare = 0.0;
        loop.spareA = loop.spareB = loop.fade = 0;
    }
}

ZonePlayRange VstSampleParameters::playRangeNow() const
{
    ZonePlayRange r;
    for (int32_t tries = 0; tries < EditSequence::kReadTries; ++tries) {
        const uint32_t begun = playEdits.readBegin();
        r.start = loadShared(sampleStart);
        r.end = loadShared(sampleEnd);
        r.range = loadShared(startRange);
        const VstSampleLoop& loop = loops[2 * (loadShared(loopSet) == 1 ? 1 : 0)];
        r.sustainMode = loadShared(loop.mode);
        r.sustainStart = loadShared(loop.start);
        r.sustainEnd = loadShared(loop.end);
        if (playEdits.readEnd(begun))
            break;
    }
    // Still under edit after every try: a mixed record is kept ordered and
    // inside the file.
    if (!(r.end >= 0.0))
        r.end = 0.0;
    // The zone's audio may go meanwhile (its file is retired, not freed, under a block).
    if (SampleAudioFile* file = loadShared(audioFile)) {
        const double last = double(file->getFrameCount() - 1);
        if (r.end > last)
            r.end = last > 0.0 ? last : 0.0;
    }
    if (!(r.start >= 0.0))
        r.start = 0.0;
    if (r.start > r.end)
        r.start = r.end;
    if (r.range < 0)
        r.range = 0;
    return r;
}

namespace {

bool validLoopIndex(int32_t i, int32_t set)
{
    return i >= 0 && i <= 3 && 2 * set + i <= 3;
}

} // namespace

void VstSample::setLoopStart(int32_t i, double frame)
{
    if (!validLoopIndex(i, loopSet))
        return;
    {
        EditScope edit(playEdits);
        storeShared(activeLoop(i).start, frame);
    }
    tellFileLoop(i);
}

void VstSample::setLoopEnd(int32_t i, double frame)
{
    if (!validLoopIndex(i, loopSet))
        return;
    const int64_t n = fileFrameCount();
    if (audioFile && n != 0 && frame >= double(n))
        frame = double(n - 1);
    {
        EditScope edit(playEdits);
        storeShared(activeLoop(i).end, frame);
    }
    tellFileLoop(i);
}

void VstSample::setLoopFade(int32_t i, int32_t frames)
{
    if (!validLoopIndex(i, loopSet))
        return;
    storeShared(activeLoop(i).fade, frames);
    tellFileLoop(i);
}

void VstSample::setLoopTune(int32_t i, double tune)
{
    if (!validLoopIndex(i, loopSet))
        return;
    storeShared(activeLoop(i).tune, tune);
    tellFileLoop(i);
}

void VstSample::setLoopMode(int32_t i, int32_t mode)
{
    if (!validLoopIndex(i, loopSet))
        return;
    {
        EditScope edit(playEdits);
        storeShared(activeLoop(i).mode, mode);
    }
    const bool reverseLoop = mode == VstSampleLoop::kModeReverse;
    if (i == 0 && reverseLoop != ((state & kStateReverseLoop) != 0)) {
        setStateBit(kStateReverseLoop, reverseLoop);
        reloadAfterRange();
        return;
    }
    tellFileLoop(i);
}

void VstSample::setOneShot(bool on)
{
    setFlag(kRawPlay, on);
    setLoopMode(0, on ? VstSampleLoop::kModeOneShot : VstSampleLoop::kModeContinuous);
}

void VstSample::setLoopSet(int32_t set)
{
    if (set != 0 && set != 1)
        return;
    {
        EditScope edit(playEdits);
        storeShared(loopSet, set);
    }
    tellFileLoop(0);
    tellFileLoop(1);
}

void VstSample::copyLoop(int32_t fromIndex, int32_t toIndex)
{
    const VstSampleLoop& from = activeLoop(fromIndex);
    VstSampleLoop& to = activeLoop(toIndex);
    {
        EditScope edit(playEdits);
        storeShared(to.start, from.start);
        storeShared(to.end, from.end);
        storeShared(to.fade, from.fade);
        storeShared(to.tune, from.tune);
        storeShared(to.mode, from.mode == VstSampleLoop::kModeContinuous ? VstSampleLoop::kModeContinuous
                                                                          : VstSampleLoop::kModeOff);
    }
    tellFileLoop(toIndex);
}

void VstSample::copyLoopToReleaseLoop()
{
    copyLoop(0, 1);
}

void VstSample::copyReleaseLoopToLoop()
{
    copyLoop(1, 0);
}

void VstSample::setSampleRange(double start, double end, int32_t range)
{
    if (start == sampleStart && end == sampleEnd && range == startRange)
        return;
    if (audioFile) {
        const int64_t n = fileFrameCount();
        if (end >= double(n))
            end = double(n - 1);
        if (start >= end) {
            start = 0.0;
            end = double(n - 1);
        }
        if (double(range) > sampleEnd)
            range = sampleEnd > 0.0 ? int32_t(sampleEnd) : 0;
    }
    {
        EditScope edit(playEdits);
        storeShared(sampleStart, start);
        storeShared(sampleEnd, end);
        storeShared(startRange, range);
    }
    if (audioFile)
        reloadAfterRange();
}

void VstSample::setReverse(bool on)
{
    setStateBit(kStateReverse, on);
    reloadAfterRange();
}

bool VstSample::loadSample(bool force)
{
    if (loaded && audioFile && !force)
        return true;
    return loadFrom(force, true);
}

bool VstSample::loadFrom(bool force, bool giveBackFirst)
{
    loaded = 0;
    state &= ~kStateReleased;
    state |= kStateWanted;
    if (!force && giveBackFirst && audioFile)
        giveFileBack();
    if (path) {
        // Both allocators' flags are read (and so cleared) together.
        const bool objectsShort = VstPlugObject::takeOutOfMemoryFlag();
        const bool memoryShort = SampleMemory::instance().takeOutOfMemoryFlag();
        if (objectsShort || memoryShort)
            return false;
        if (!audioFile && pool) {
            FPath* location = nullptr;
            if (path->isUrl()) {
                char text[VstPath::kTextSize];
                path->copyText(text);
                location = new (std::nothrow) FUrl(text);
            } else {
                location = new (std::nothrow) FPath();
                if (location)
                    path->toFrameworkPath(location);
            }
            if (location) {
                // A note may start on the zone while it loads (a program
                // dropped in while it plays): the file is handed over whole.
                storeShared(audioFile, pool->openAudioFile(location, this));
                location->removeReference();
            }
        }
        if (audioFile && audioFile->isOpen()) {
            storeShared(channelCount, audioFile->getChannelCount());
            const int64_t n = audioFile->getFrameCount();
            if (n <= 0) {
                giveFileBack();
                return false;
            }
            const double last = double(n - 1);
            double start = sampleStart, end = sampleEnd;
            if (!(start < last) || !(start >= 0.0))
                start = 0.0;
            if (!(end < double(n)))
                end = last;
            if (end <= start || end >= double(n)) {
                start = 0.0;
                end = last;
            }
            if (start != sampleStart || end != sampleEnd) {
                EditScope edit(playEdits);
                storeShared(sampleStart, start);
                storeShared(sampleEnd, end);
            }
            setSampleRate(engineRate);
            if (!(state & kStatePreview)) {
                audioFile->updateLayout((state & kStateReverse) != 0, true);
                state &= ~kStateReverseLoop;
                for (int32_t i = 0; i < 4; ++i) {
                    VstSampleLoop& loop = loops[i];
                    const double loopStart = loop.start < double(n) ? loop.start : 0.0;
                    double loopEnd = loop.end < last ? loop.end : last;
                    if (loopEnd < loopStart)
                        loopEnd = loopStart;
                    if (loopStart != loop.start || loopEnd != loop.end) {
                        EditScope edit(playEdits);
                        storeShared(loop.start, loopStart);
                        storeShared(loop.end, loopEnd);
                    }
                }
                if (activeLoop(0).mode == VstSampleLoop::kModeReverse)
                    state |= kStateReverseLoop;
                tellFileLoop(0);
                tellFileLoop(1);
            }
            loaded = 1;
            updateModulationState();
            return true;
        }
        if (audioFile)
            giveFileBack();
    }
    if (loaded)
        updateModulationState();
    return loaded != 0;
}

void VstSample::releaseAudio(bool keepReleased)
{
    state &= ~kStateWanted;
    loaded = 0;
    if (keepReleased)
        state |= kStateReleased;
    giveFileBack();
}

void VstSample::takePath(VstPath* newPath)
{
    // The new path is taken before the old one is given back: they may be one object.
    VstPath* taken = nullptr;
    if (newPath)
        taken = pool ? pool->acquirePath(newPath, false) : new (std::nothrow) VstPath(*newPath);
    if (path) {
        if (pool)
            pool->releasePath(path);
        else
            path->removeReference();
    }
    path = taken;
}

void VstSample::setPath(const VstPath* newPath)
{
    const bool wanted = (state & kStateWanted) != 0;
    loaded = 0;
    state &= ~kStateWanted;
    state |= kStateReleased;
    giveFileBack();
    state &= ~kStateReleased;
    takePath(const_cast<VstPath*>(newPath));
    if (wanted)
        loadFrom(false, true);
}

bool VstSample::setSampleFile(const VstPath* newPath, KeyRecord* keys, bool keepSettings, bool applyInfo)
{
    if (!newPath)
        return false;
    loaded = 0;
    state &= ~kStateWanted;
    state |= kStateReleased;
    giveFileBack();
    state &= ~kStateReleased;
    takePath(const_cast<VstPath*>(newPath));
    if (!path)
        return false;

    char fileName[VstPath::kTextSize] = {};
    path->getFileName(fileName);
    if (char* dot = std::strrchr(fileName, '.'))
        *dot = 0;
    platform::copyUtf8Field(name, sizeof name, fileName);

    if (keys && keys->rootKey != -2) {
        if (keys->rootKey < 0)
            keys->rootKey = 36;
        keyLow = keys->rootKey < 127 ? keys->rootKey : 127;
        rootKey = keyHigh = keyLow;
        velocityHigh = keys->velocityHigh;
        velocityLow = keys->velocityLow;
        scratch = 0.0f;
    }
    updateModulationState();

    AudioFile* file = new (std::nothrow) AudioFile(*path, 1);
    if (!file)
        return false;
    bool result = false;
    if (file->open(1)) {
        if (!keepSettings) {
            const bool oneShot = (flags & kRawPlay) && activeLoop(0).mode == VstSampleLoop::kModeOneShot;
            applyFileInfo(applyInfo, applyInfo, file);
            if (oneShot)
                setOneShot(true);
        }
        setFlag(kSelected, true);
        result = true;
    }
    file->removeReference();
    return result;
}

namespace {

int32_t clampKey(int32_t key)
{
    return key < 0 ? 0 : key > 127 ? 127 : key;
}

} // namespace

void VstSample::applyFileInfo(bool applyRanges, bool applyRootAndTune, AudioFile* file)
{
    AudioFile* made = nullptr;
    if (!file) {
        if (!path)
            return;
        made = new (std::nothrow) AudioFile(*path, 1);
        if (!made)
            return;
        file = made;
    }
    for (VstSampleLoop& loop : loops)
        loop.clear();
    if (file->isOpen() || file->open(1)) {
        const AudioKeyInfo& info = file->getKeyInfo();
        if (info.hasInfo) {
            const int32_t root = info.rootKey;
            if (root >= 0 && root <= 127) {
                if (applyRootAndTune)
                    rootKey = root;
                if (applyRanges) {
                    const int32_t oldLow = keyLow, oldHigh = keyHigh;
                    keyLow = clampKey(info.lowKey);
                    keyHigh = clampKey(info.highKey > info.lowKey ? info.highKey : info.lowKey);
                    if ((oldLow != keyLow || oldHigh != keyHigh) && audioFile)
                        rangeNotice();
                }
            }
            if (applyRanges && info.lowVelocity >= 0 && info.lowVelocity <= 126 && info.highVelocity >= 0 &&
                info.highVelocity <= 126 && info.lowVelocity < info.highVelocity) {
                velocityLow = info.lowVelocity;
                velocityHigh = info.highVelocity;
            }
            const bool sustain = info.sustainLoopMode != 0;
            const bool release = info.releaseLoopMode != 0;
            if (sustain) {
                loops[0].mode = VstSampleLoop::kModeContinuous;
                loops[0].start = info.sustainLoopStart;
                loops[0].end = info.sustainLoopEnd;
            }
            if (release) {
                loops[1].mode = VstSampleLoop::kModeContinuous;
                if (info.releaseLoopEnd > info.releaseLoopStart || !sustain) {
                    loops[1].start = info.releaseLoopStart;
                    loops[1].end = info.releaseLoopEnd;
                } else {
                    loops[1].start = info.sustainLoopStart;
                    loops[1].end = info.sustainLoopEnd;
                }
            } else if (sustain) {
                loops[1].mode = VstSampleLoop::kModeContinuous;
                loops[1].start = info.sustainLoopStart;
                loops[1].end = info.sustainLoopEnd;
            }
            if (audioFile) {
                // The file's loops land in set A whatever set is active.
                for (int32_t i = 0; i < 2; ++i) {
                    SampleLoopRecord record;
                    record.start = loops[i].start;
                    record.end = loops[i].end;
                    record.tuning = loops[i].tune;
                    record.crossfadeLength = loops[i].fade;
                    record.mode = loops[i].mode;
                    audioFile->setLoop(&record, i);
                }
            }
            if (applyRootAndTune && info.detune >= -100 && info.detune <= 100)
                tuneFine = float(info.detune) / 200.0f + 0.5f;
        }
    }
    if (made)
        made->removeReference();
}
