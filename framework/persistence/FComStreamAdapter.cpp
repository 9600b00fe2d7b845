/*
 * Presents an FStream through the COM IStream interface by forwarding reads, writes, seeks and
 * size queries to it and turning its signed 64-bit results into result codes and unsigned counts.
 * The adapter counts its own references, and the release that drops the last one deletes it, which
 * in turn gives back its reference to the stream. A null stream is accepted: reads and seeks then
 * fail, and Stat reports size 0.
 */
#include "framework/persistence/FComStreamAdapter.h"

#include <cstring>

#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FFileStream.h"

FComStreamAdapter::FComStreamAdapter(FStream* stream) : stream(stream)
{
    if (stream)
        stream->addReference();
}

FComStreamAdapter::~FComStreamAdapter()
{
    if (stream)
        stream->removeReference();
}

tresult FComStreamAdapter::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidPointer;
    // The interfaces form one single-inheritance chain, so the same IStream pointer serves all
    // three ids.
    if (iid == kFUnknownIID || iid == ISequentialStream::kIID || iid == IStream::kIID) {
        addRef();
        *object = static_cast<IStream*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t FComStreamAdapter::addRef()
{
    // Relaxed order is enough: the caller already holds a reference, so the count cannot reach
    // zero meanwhile.
    return uint32_t(refCount.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t FComStreamAdapter::release()
{
    // The old count is kept in a local because, once it has dropped, another thread's release may
    // delete the object. Acquire-release order makes the other threads' earlier work visible
    // before the delete.
    const int32_t before = refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
        return 0;
    }
    return uint32_t(before - 1);
}

tresult FComStreamAdapter::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!buffer && count > 0)
        return kStgInvalidPointer;
    const int64_t got = stream ? stream->read(buffer, int64_t(count)) : -1;
    // A negative count stored as unsigned would tell the caller that far
    // more than its buffer was filled.
    if (got < 0 || got > int64_t(count)) {
        if (countRead)
            *countRead = 0;
        return kStgReadFault;
    }
    if (countRead)
        *countRead = uint32_t(got);
    return kResultOk;
}

tresult FComStreamAdapter::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!buffer && count > 0)
        return kStgInvalidPointer;
    int64_t put = stream ? stream->write(buffer, int64_t(count)) : 0;
    if (put < 0 || put > int64_t(count))
        put = 0;
    if (countWritten)
        *countWritten = uint32_t(put);
    // If 100 bytes are asked and the stream takes 60, the caller gets the count 60 and
    // kStgMediumFull.
    return put == int64_t(count) ? kResultOk : kStgMediumFull;
}

tresult FComStreamAdapter::Seek(int64_t move, uint32_t origin, uint64_t* newPosition)
{
    if (!stream || origin > 2)
        return kStgInvalidFunction;
    const int64_t position = stream->seek(move, int32_t(origin));
    if (position < 0)
        return kStgSeekError;
    if (newPosition)
        *newPosition = uint64_t(position);
    return kResultOk;
}

tresult FComStreamAdapter::SetSize(uint64_t size)
{
    FMemoryStream* memory = cmCast<FMemoryStream>(static_cast<CmObject*>(stream));
    if (!memory)
        return kResultOk;
    // Checked before the cast to int64_t, which could not hold a larger size.
    if (size > uint64_t(INT64_MAX))
        return kStgMediumFull;
    memory->setSize(int64_t(size));
    return memory->getSize() == int64_t(size) ? kResultOk : kStgMediumFull;
}

tresult FComStreamAdapter::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*)
{
    return kNotImplemented;
}

tresult FComStreamAdapter::Commit(uint32_t)
{
    return kResultOk;
}

tresult FComStreamAdapter::Revert()
{
    return kResultOk;
}

tresult FComStreamAdapter::LockRegion(uint64_t, uint64_t, uint32_t)
{
    return kResultOk;
}

tresult FComStreamAdapter::UnlockRegion(uint64_t, uint64_t, uint32_t)
{
    return kResultOk;
}

tresult FComStreamAdapter::Stat(StreamStatistics* statistics, uint32_t)
{
    if (!statistics)
        return kResultOk;
    // Zeroing also leaves name null, so the caller gets no string to free.
    std::memset(static_cast<void*>(statistics), 0, sizeof *statistics);
    statistics->type = 2;
    if (!stream)
        return kResultOk;
    int64_t size = 0;
    if (FFileStream* file = cmCast<FFileStream>(static_cast<CmObject*>(stream))) {
        size = file->getSize();
    } else {
        // The end position serves as the size, so the old position is taken before the seek and
        // put back after it.
        const int64_t position = stream->tell();
        size = stream->seek(0, FStreamer::kSeekEnd);
        stream->seek(position, FStreamer::kSeekSet);
    }
    statistics->size = size > 0 ? uint64_t(size) : 0;
    return kResultOk;
}

tresult FComStreamAdapter::Clone(IStream** copy)
{
    if (copy)
        *copy = nullptr;
    return kStgInsufficientMemory;
}
