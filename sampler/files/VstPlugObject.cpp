#include "sampler/files/VstPlugObject.h"

#include "sampler/files/SampleMemory.h"

namespace {

std::atomic<int32_t> liveObjects{0};
std::atomic<bool> outOfMemory{false};

} // namespace

void* VstPlugObject::operator new(std::size_t size) noexcept
{
    void* object = placeAlignedBlock(size);
    if (!object) {
        outOfMemory.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    liveObjects.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void VstPlugObject::operator delete(void* object) noexcept
{
    if (!object)
        return;
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
    releaseAlignedBlock(object);
}

int32_t VstPlugObject::getLiveObjectCount()
{
    return liveObjects.load(std::memory_order_relaxed);
}

bool VstPlugObject::takeOutOfMemoryFlag()
{
    return outOfMemory.exchange(false, std::memory_order_relaxed);
}
