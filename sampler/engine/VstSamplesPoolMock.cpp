// The samples pool the sampler uses: zones' audio through the process-wide
// disk-streaming manager.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <string>

#include "framework/core/FString.h"
#include "framework/core/ProcessorCount.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "platform/Thread.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/StreamingScheduler.h"
#include "sampler/files/VstPlatformHelpers.h"

using StreamingManager = SampleAudioFileNewDs::Manager;

namespace {

uint32_t tickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string fillCount(const char* text, int32_t count)
{
    return fillPlaceholder(translateText(text), count).text();
}

} // namespace

VstSamplesPoolMock* VstSamplesPoolMock::create(PatchTreeNode* rootPatch)
{
    VstSamplesPoolMock* pool = new VstSamplesPoolMock(rootPatch);
    if (!pool)
        return nullptr;
    StreamingManager& manager = StreamingManager::instance();
    if (!manager.isReady())
        manager.configure(4096, 100, 1);
    int32_t milliseconds = 700;
    VstSettingsGroup(StreamingManager::kSettingsGroup).findInt(StreamingManager::kPreloadKey, milliseconds);
    pool->preloadSeconds = milliseconds / 1000.0;
    return pool;
}

void VstSamplesPoolMock::destroyPool(VstSamplesPool*& pool)
{
    if (pool)
        pool->removeReference();
    pool = nullptr;
}

void VstSamplesPoolMock::shutdownStreaming()
{
    StreamingManager::instance().shutdown();
}

SampleAudioFile* VstSamplesPoolMock::openAudioFile(FPath* location, VstSample* zone)
{
    if (!location || !zone)
        return nullptr;
    VstPath path;
    if (!path.assignFrameworkPath(location) && zone->path)
        path.assign(*zone->path);
    return StreamingManager::instance().openFile(path, zone);
}

void VstSamplesPoolMock::releaseAudioFile(SampleAudioFile*& file)
{
    if (!file)
        return;
    // Every file of this pool is a streaming file: the manager opened it.
    SampleAudioFileNewDs* streaming = static_cast<SampleAudioFileNewDs*>(file);
    streaming->unpinAllPages();
    StreamingManager::instance().releaseFile(streaming);
    file = nullptr;
}

uint32_t VstSamplesPoolMock::getCacheSizeMb()
{
    return uint32_t(std::max(0, StreamingManager::instance().getCacheSizeMb()));
}

uint32_t VstSamplesPoolMock::getTotalMemoryMb()
{
    return uint32_t(std::max(0, StreamingManager::instance().getTotalMemoryMb()));
}

void VstSamplesPoolMock::setMemoryLimits(uint32_t totalMb, uint32_t cacheMb)
{
    StreamingManager::instance().setMemoryLimits(int32_t(std::min<uint32_t>(totalMb, INT32_MAX)),
                                                 int32_t(std::min<uint32_t>(cacheMb, INT32_MAX)));
}

void VstSamplesPoolMock::setSampleRate(double rate)
{
    if (!(std::abs(rate - sampleRate) > 1e-7))
        return;
    sampleRate = rate;
    {
        VstSampleIterator walk(getWalkRoot());
        while (VstSample* zone = walk.next())
            zone->setSampleRate(rate);
    }
    setPreloadTime(preloadSeconds, true);
}

bool VstSamplesPoolMock::takeDiskActivity()
{
    return StreamingManager::instance().takePagesRead();
}

bool VstSamplesPoolMock::takeStreamUnderrun()
{
    return StreamingManager::instance().takeOverload() != 0;
}

double VstSamplesPoolMock::setPreloadTime(double seconds, bool force)
{
    if (std::abs(seconds - preloadSeconds) > 1e-7 || force) {
        StreamingManager& manager = StreamingManager::instance();
        manager.addUser();
        preloadSeconds = seconds;
        VstSampleIterator walk(getWalkRoot());
        while (VstSample* zone = walk.next())
            zone->reloadIfLoaded();
        manager.removeUser();
    }
    return preloadSeconds;
}

namespace {

uint32_t pendingRequests()
{
    StreamingManager& manager = StreamingManager::instance();
    SampleAudioFileNewDs::StreamingScheduler* scheduler = manager.getScheduler();
    if (!scheduler)
        return 0;
    // In the order a request moves (ring, dispatch, job queue, executer):
    // one that moves on while we look is seen at its next stage.
    uint32_t pending = scheduler->getRing().getQueued();
    pending += uint32_t(std::max(0, scheduler->getDispatching()));
    if (synthcommon::Scheduler::JobSchedulerImp* jobs = scheduler->getJobScheduler())
        pending += uint32_t(std::max(0, jobs->getQueuedJobCount()));
    pending += uint32_t(std::max(0, synthcommon::Scheduler::JobSchedulerImp::gLockToStopExecution.getInside()));
    return pending;
}

} // namespace

void VstSamplesPoolMock::waitForStreaming(int32_t milliseconds)
{
    const int32_t limit = int32_t(tickCount() + uint32_t(std::max(milliseconds, 500)));
    while (int32_t(tickCount()) - limit < 0) {
        if (pendingRequests() == 0)
            return;
        platform::sleepMs(1);
    }
    platform::sleepMs(20);
}

bool VstSamplesPoolMock::getStatusText(FString& text)
{
    const ProcessorCount processors;
    if (processors.usable < 2)
        return false;
    std::string status = " - " + fillCount("Detected %d CPU core(s)", processors.usable);
    SampleAudioFileNewDs::StreamingScheduler* scheduler = StreamingManager::instance().getScheduler();
    const int32_t disks = scheduler ? scheduler->getExecuterCount() : 0;
    if (disks > 1)
        status += " - " + fillCount("Detected %d hard disks with samples currently in use", disks);
    text.assign(status.c_str());
    return true;
}
