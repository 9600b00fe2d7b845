#include "framework/core/FBufferPool.h"

#include <vector>

#include "framework/core/FMemoryStream.h"

FBufferPool::FBufferPool() : CmArray(0, 10) {}

FBufferPool::~FBufferPool()
{
    trim(0);
}

FBufferPool& FBufferPool::getInstance()
{
    static FBufferPool pool;
    return pool;
}

CmBuffer* FBufferPool::takeFitting(uint32_t size)
{
    lock.lock();
    CmBuffer* found = nullptr;
    for (int32_t i = 0; i < count(); ++i) {
        auto* buffer = static_cast<CmBuffer*>(at(i));
        if (buffer->getCapacity() >= size) {
            found = buffer;
            removeAt(i);
            break;
        }
    }
    lock.unlock();
    return found;
}

void FBufferPool::acquire(FByteBuffer& target, uint32_t size)
{
    if (size == 0)
        return;
    if (target.getCapacity() == 0) {
        if (CmBuffer* pooled = takeFitting(size)) {
            target.take(*pooled);
            pooled->removeReference();
            return;
        }
    }
    target.reserve(size);
}

void FBufferPool::release(CmBuffer& buffer)
{
    if (buffer.getCapacity() == 0)
        return;
    auto* kept = new (std::nothrow) CmBuffer();
    if (!kept)
        return;
    kept->take(buffer);
    lock.lock();
    const bool added = add(kept);
    lock.unlock();
    if (!added)
        kept->removeReference();
}

CmBuffer* FBufferPool::getBuffer(uint32_t size)
{
    if (size > 0)
        if (CmBuffer* pooled = takeFitting(size))
            return pooled;
    return new (std::nothrow) CmBuffer(size);
}

void FBufferPool::putBuffer(CmBuffer* buffer)
{
    if (!buffer)
        return;
    if (buffer->getCapacity() == 0) {
        buffer->removeReference();
        return;
    }
    lock.lock();
    const bool added = add(buffer);
    lock.unlock();
    if (!added)
        buffer->removeReference();
}

void FBufferPool::trim(int32_t keep)
{
    if (keep < 0)
        return;
    std::vector<CmObject*> dropped;
    lock.lock();
    while (count() > keep) {
        dropped.push_back(at(count() - 1));
        removeAt(count() - 1);
    }
    lock.unlock();
    for (CmObject* buffer : dropped)
        buffer->removeReference();
}
