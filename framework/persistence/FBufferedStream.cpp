/*
 * Keeps one block of the inner stream in memory and cuts block transfers at multiples of
 * blockSize. read and write move the position through seek, which notices when another block is
 * entered and then drops or flushes the old one. With write back, changed bytes wait between
 * dirtyStart and blockLength until flush writes them. Without a usable block, blockSize is 0 and
 * transfers go straight to the inner stream.
 */
#include "framework/persistence/FBufferedStream.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FBufferPool.h"
#include "framework/core/FMemoryStream.h"
#include <cstdlib>
#include <cstring>

#include "framework/persistence/FFileStream.h"
#include "framework/persistence/UProgressHook.h"

CM_REGISTER_CLASS(FBufferedStream);

namespace {

// Blocks come from the process-wide pool and go back to it.
CmBuffer* allocateBlock(int32_t size)
{
    if (size <= 0)
        return nullptr;
    CmBuffer* buffer = FBufferPool::getInstance().getBuffer(uint32_t(size));
    // A buffer smaller than asked for is given up, since the stream fills the block up to
    // blockSize. The caller then works unbuffered.
    if (buffer && buffer->getCapacity() < uint32_t(size)) {
        buffer->removeReference();
        return nullptr;
    }
    return buffer;
}

} // namespace

FBufferedStream::FBufferedStream(FStream* stream, int32_t size, bool writeBackMode)
    : blockSize(std::max(size, 0)), writeBack(writeBackMode)
{
    blockBuffer = allocateBlock(blockSize);
    block = blockBuffer ? blockBuffer->getData() : nullptr;
    // Must come before attach, which divides the position by blockSize unless it is 0.
    if (block == nullptr)
        blockSize = 0;
    attach(stream);
}

FBufferedStream::FBufferedStream(const FBufferedStream& other)
    : FStream(other), inner(other.inner), blockSize(other.blockSize), blockLength(other.blockLength),
      dirtyStart(other.dirtyStart), blockIndex(other.blockIndex), position(other.position),
      writeBack(other.writeBack), dirty(other.dirty), monitor(other.monitor)
{
    if (inner != nullptr)
        inner->addRef();
    blockBuffer = allocateBlock(blockSize);
    block = blockBuffer ? blockBuffer->getData() : nullptr;
    if (block == nullptr) {
        blockSize = 0;
        blockLength = 0;
        dirty = false;
    } else if (blockLength > 0) {
        std::memcpy(block, other.block, size_t(blockLength));
    }
}

FBufferedStream::~FBufferedStream()
{
    if (inner != nullptr)
        inner->release();
    FBufferPool::getInstance().putBuffer(blockBuffer);
}

void FBufferedStream::attach(FStream* stream)
{
    inner = stream;
    blockLength = 0;
    dirtyStart = 0;
    dirty = false;
    if (inner == nullptr)
        return;
    inner->addRef();
    setByteOrder(inner->getByteOrder());
    position = inner->tell();
    // The index has to fit the starting position: 10000 with blocks of 4096 lies in block 2.
    blockIndex = blockSize > 0 ? int32_t(position / blockSize) : 0;
}

void FBufferedStream::setInner(FStream* stream)
{
    // This extra reference keeps the stream alive when it is the current inner stream and the
    // release below drops the old reference. attach takes its own, so the extra one goes at the
    // end.
    if (stream != nullptr)
        stream->addRef();
    if (inner != nullptr)
        inner->release();
    attach(stream);
    if (stream != nullptr)
        stream->release();
}

bool FBufferedStream::isCanceled() const
{
    return monitor != nullptr && monitor->isCanceled();
}

// Needs a non-null inner stream; read tests that first. A file stream with a sector size above 1
// is read by blocks whatever the count, so its reads start at multiples of blockSize.
bool FBufferedStream::usesBlockReads(int64_t count) const
{
    if (blockSize <= 0)
        return false;
    auto* file = inner->isTypeOf("FFileStream") ? static_cast<FFileStream*>(inner) : nullptr;
    if (file != nullptr && file->getSectorSize() > 1)
        return true;
    return count <= blockSize && !writeBack;
}

int64_t FBufferedStream::seek(int64_t offset, int32_t mode)
{
    if (mode == kSeekSet)
        position = offset;
    else if (mode == kSeekCurrent)
        position += offset;
    else if (mode == kSeekEnd)
        return position;
    if (monitor != nullptr)
        monitor->setProgress(int32_t(position));
    if (blockSize > 0) {
        const auto index = int32_t(position / blockSize);
        // flush has to run before blockIndex changes, because it computes its target from the old
        // index. With blocks of 4096, going from 4000 to 4100 changes the index from 0 to 1.
        if (index != blockIndex) {
            if (writeBack)
                flush();
            else
                blockLength = 0;
            blockIndex = index;
        }
    }
    return position;
}

int64_t FBufferedStream::read(void* buffer, int64_t count)
{
    if (isCanceled())
        return -1;
    if (inner == nullptr || count <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    if (usesBlockReads(count)) {
        int64_t total = 0;
        while (total < count) {
            // Without write back, seek empties the block on entering the next one, so the loop
            // loads again. With blocks of 4096, 200 bytes at 4000 come as 96 from block 0 and 104
            // from block 1.
            if (blockLength == 0) {
                inner->seek(blockStart(), kSeekSet);
                const int64_t got = inner->read(block, blockSize);
                blockLength = got > 0 ? int32_t(got) : 0;
            }
            const auto offset = int32_t(position % blockSize);
            // The position lies at or past the end of the loaded bytes, so the read ends short.
            if (offset >= blockLength)
                break;
            const int64_t chunk = std::min<int64_t>(blockLength - offset, count - total);
            std::memcpy(out + total, block + offset, size_t(chunk));
            total += chunk;
            seek(position + chunk, kSeekSet);
        }
        return total;
    }
    // Pending changes go out first, so that the direct read below sees them.
    if (writeBack)
        flush();
    inner->seek(position, kSeekSet);
    const int64_t result = inner->read(buffer, count);
    seek(inner->tell(), kSeekSet);
    return result;
}

int32_t FBufferedStream::fillUpTo(int32_t end)
{
    if (end <= blockLength)
        return end;
    // The block memory still holds bytes of an earlier block: take the
    // missing range from the inner stream, zeros past its end.
    int64_t got = 0;
    if (inner->seek(blockStart() + blockLength, kSeekSet) == blockStart() + blockLength)
        got = std::max<int64_t>(inner->read(block + blockLength, end - blockLength), 0);
    // With blockLength 0, end 100 and 60 bytes found in the inner stream, bytes 60 to 99 are
    // zeroed and 60 is answered. write then sets dirtyStart to 60 at the latest, so the zeros are
    // written as well.
    const auto zeroStart = int32_t(blockLength + got);
    std::memset(block + zeroStart, 0, size_t(end - zeroStart));
    blockLength = end;
    return zeroStart;
}

int64_t FBufferedStream::write(const void* buffer, int64_t count)
{
    if (isCanceled())
        return -1;
    if (inner == nullptr)
        return 0;
    if (count <= 0)
        return 0;
    // With blockSize 0 every count takes this way, so the division by blockSize below is not
    // reached. Pending bytes are flushed first to keep the order of the writes.
    if (count > blockSize) {
        flush();
        inner->seek(position, kSeekSet);
        const int64_t result = inner->write(buffer, count);
        seek(inner->tell(), kSeekSet);
        return result;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto offset = int32_t(position % blockSize);
        const auto chunk = int32_t(std::min<int64_t>(count - done, blockSize - offset));
        // Zeros put in past the inner end are written too: not every inner
        // stream fills a hole it is asked to write beyond.
        const int32_t changedFrom = std::min(fillUpTo(offset), offset);
        if (!dirty || changedFrom < dirtyStart)
            dirtyStart = changedFrom;
        std::memcpy(block + offset, in + done, size_t(chunk));
        // dirty and blockLength must be up to date before the seek below: when the chunk reaches
        // the end of the block, that seek flushes it in write back mode.
        dirty = true;
        blockLength = std::max(blockLength, offset + chunk);
        done += chunk;
        seek(position + chunk, kSeekSet);
    }
    return count;
}

void FBufferedStream::flush()
{
    if (!writeBack || !dirty || inner == nullptr || dirtyStart >= blockLength)
        return;
    // Only the changed range goes out. In block 2 of size 4096, with dirtyStart 60 and blockLength
    // 110, 50 bytes are written at 8252.
    inner->seek(blockStart() + dirtyStart, kSeekSet);
    inner->write(block + dirtyStart, blockLength - dirtyStart);
    dirty = false;
    dirtyStart = 0;
    // Empties the block, so the next block read loads it afresh from the inner stream.
    blockLength = 0;
    inner->seek(position, kSeekSet);
}
