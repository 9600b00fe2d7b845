#pragma once
// Memory blocks that their users have finished with, kept for the next user
// who needs a block of at least a given size: the XML object-archive writer
// and the buffered stream take and return their buffers here. One
// process-wide pool, safe to use from any thread.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/FThread.h"

class CmBuffer;
class FByteBuffer;

class FBufferPool : public CmArray
{
    CM_DECLARE_CLASS(FBufferPool, CmArray)

public:
    FBufferPool();
    FBufferPool(const FBufferPool&) = delete;
    FBufferPool& operator=(const FBufferPool&) = delete;
    ~FBufferPool() override;

    static FBufferPool& getInstance();

    // Gives an empty target the memory of the first pooled buffer large
    // enough; otherwise grows the target to at least size.
    void acquire(FByteBuffer& target, uint32_t size);
    // Keeps the buffer's memory in the pool; the buffer stays the caller's, empty.
    void release(CmBuffer& buffer);
    // A buffer of at least size that the caller owns; capacity 0 when memory ran out.
    CmBuffer* getBuffer(uint32_t size);
    // Takes over the caller's reference on the buffer.
    void putBuffer(CmBuffer* buffer);
    // Releases pooled buffers from the end until at most count remain.
    void trim(int32_t count);

private:
    // The first pooled buffer of at least size, out of the pool; null when none.
    CmBuffer* takeFitting(uint32_t size);

    FLock lock{"FLock"};
};
