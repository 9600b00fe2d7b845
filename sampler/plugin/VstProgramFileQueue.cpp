#include "sampler/plugin/VstProgramFileQueue.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstPreparedPatchFile.h"
#include "sampler/plugin/VstSampler.h"

namespace {

// Enough to keep the cores of a desktop busy with files of a few 100 kB each.
constexpr int32_t kMostWorkers = 4;

int32_t usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

} // namespace

VstProgramFileQueue::VstProgramFileQueue(int32_t count)
{
    if (count < 0)
        count = std::max(1, std::min(kMostWorkers, usableCores() - 1));
    for (int32_t i = 0; i < count; ++i) {
        try {
            workers.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            break; // fewer workers, or none: the files are then written at once
        }
    }
}

VstProgramFileQueue::~VstProgramFileQueue()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

bool VstProgramFileQueue::makeUnique(VstPath& path) const
{
    // The queue first, then the disk, for each name: a worker renames its
    // file into place before it drops the name from `pending`, so a name it
    // has let go is then seen on disk.
    auto taken = [&] {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (pending.count(path.getTextPointer()))
                return true;
        }
        if (testBetweenLooks)
            testBetweenLooks();
        return path.exists();
    };
    if (!path.getTextPointer())
        return false;
    if (!taken())
        return true;
    // The next free number, as VstPath::makeUnique counts.
    char name[VstPath::kTextSize];
    if (!path.getFileName(name))
        return false;
    std::string base(name), extension;
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) {
        extension = base.substr(dot);
        base.resize(dot);
    }
    for (int32_t n = 1; n < INT32_MAX; ++n) {
        char candidate[VstPath::kTextSize];
        std::snprintf(candidate, sizeof candidate, "%s%d%s", base.c_str(), n, extension.c_str());
        if (!path.setFileName(candidate))
            return false;
        if (!taken())
            return true;
    }
    return false;
}

bool VstProgramFileQueue::add(VstSampler& sampler, const char* path, VstSamplerPatch& patch, int32_t program)
{
    // A file inside an archive being made goes in through the archive, on this thread.
    if (VstPath(path).isUrl())
        return sampler.savePatchFile(path, patch, program);
    std::unique_ptr<VstPreparedPatchFile> file = sampler.preparePatchFile(path, patch, program);
    if (!file)
        return false;
    if (workers.empty()) {
        write(std::move(file));
        std::lock_guard<std::mutex> guard(lock);
        return failures.empty() || failures.back().path != path;
    }
    std::unique_lock<std::mutex> guard(lock);
    // A few files ahead of the writers: the laid-out content waiting stays small.
    changed.wait(guard, [&] { return waiting.size() < workers.size() * 2; });
    pending.insert(file->path);
    waiting.push_back(std::move(file));
    guard.unlock();
    changed.notify_all();
    return true;
}

void VstProgramFileQueue::write(std::unique_ptr<VstPreparedPatchFile> file)
{
    int error = 0;
    bool memory = false;
    if (testBeforeWrite)
        testBeforeWrite();
    const bool written = VstSampler::writePreparedPatchFile(*file, error, memory);
    std::lock_guard<std::mutex> guard(lock);
    if (!written)
        failures.push_back({file->path, error, memory});
    pending.erase(file->path);
}

void VstProgramFileQueue::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            return;
        std::unique_ptr<VstPreparedPatchFile> file = std::move(waiting.front());
        waiting.pop_front();
        ++busy;
        guard.unlock();
        changed.notify_all();
        write(std::move(file));
        guard.lock();
        --busy;
        changed.notify_all();
    }
}

bool VstProgramFileQueue::finish()
{
    std::vector<Failure> failed;
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return waiting.empty() && busy == 0; });
        failed.swap(failures);
    }
    for (const Failure& failure : failed)
        VstSampler::reportPatchFileFailure(failure.path.c_str(), failure.error, failure.memory);
    return failed.empty();
}
