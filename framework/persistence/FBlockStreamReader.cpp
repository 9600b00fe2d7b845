/*
 * Serves small reads from a block filled ahead of need and passes whole blocks directly into the
 * caller's memory. The unread bytes start at bufferOffset and number bytesLeft, and the inner
 * stream stands that far ahead of `position`. Nothing else should move the inner stream while
 * bytes are cached, because read continues from wherever it stands.
 */
#include "framework/persistence/FBlockStreamReader.h"

#include <algorithm>

#include "framework/core/CmClassRecord.h"
#include <cstring>

CM_REGISTER_CLASS(FBlockStreamReader);

// A negative block size counts as 0. The block is then empty and read passes requests straight
// through.
FBlockStreamReader::FBlockStreamReader(FStream* stream, int32_t blockSize)
    : inner(stream), block(size_t(std::max(blockSize, 0)))
{
    if (inner != nullptr) {
        inner->addRef();
        position = inner->tell();
    }
}

FBlockStreamReader::FBlockStreamReader(const FBlockStreamReader& other)
    : FStream(other), inner(other.inner), block(other.block), position(other.position),
      bufferOffset(other.bufferOffset), bytesLeft(other.bytesLeft)
{
    if (inner != nullptr)
        inner->addRef();
}

FBlockStreamReader::~FBlockStreamReader()
{
    if (inner != nullptr)
        inner->release();
}

int64_t FBlockStreamReader::read(void* buffer, int64_t count)
{
    if (inner == nullptr || count <= 0)
        return 0;
    // One call delivers at most INT32_MAX bytes, so callers with larger requests must go by the
    // answered count.
    auto wanted = int32_t(std::min<int64_t>(count, INT32_MAX));
    auto* out = static_cast<uint8_t*>(buffer);
    const auto size = int32_t(block.size());
    int32_t total = 0;

    const int32_t cached = std::min(wanted, bytesLeft);
    if (cached > 0) {
        std::memcpy(out, block.data() + bufferOffset, size_t(cached));
        bufferOffset += cached;
        bytesLeft -= cached;
        total += cached;
        wanted -= cached;
    }
    if (size == 0) {
        // No block to read ahead into: pass the rest straight through.
        if (wanted > 0) {
            const int64_t got = inner->read(out + total, wanted);
            total += got > 0 ? int32_t(got) : 0;
        }
        position += total;
        return total;
    }
    // Bytes are still wanted here only if the cached ones are used up, so direct reads keep the
    // order. With size 8, 3 bytes cached and 20 wanted, 3 come from the block, two full direct
    // reads bring 16, and the last byte comes from a new block, leaving bufferOffset 1 and
    // bytesLeft 7.
    while (wanted >= size) {
        const int64_t got = inner->read(out + total, size);
        if (got <= 0) {
            position += total;
            return total;
        }
        total += int32_t(got);
        wanted -= int32_t(got);
    }
    while (wanted > 0) {
        const int64_t got = inner->read(block.data(), size);
        if (got <= 0)
            break;
        const int32_t chunk = std::min(wanted, int32_t(got));
        std::memcpy(out + total, block.data(), size_t(chunk));
        bufferOffset = chunk;
        bytesLeft = int32_t(got) - chunk;
        total += chunk;
        wanted -= chunk;
    }
    position += total;
    return total;
}

int64_t FBlockStreamReader::seek(int64_t offset, int32_t mode)
{
    int64_t distance = 0;
    if (mode == kSeekCurrent)
        distance = offset;
    else if (mode == kSeekSet)
        distance = offset - position;
    else
        return -1;
    if ((distance >= 0 && distance <= bytesLeft) || (distance < 0 && -distance <= bufferOffset)) {
        // Going forward, position 100 with 20 bytes left and a target of 110 moves the offset up
        // by 10 and leaves 10.
        bufferOffset += int32_t(distance);
        bytesLeft -= int32_t(distance);
        position += distance;
        return position;
    }
    const int64_t target = position + distance;
    if (inner != nullptr)
        inner->seek(target, kSeekSet);
    bytesLeft = 0;
    bufferOffset = 0;
    position = target;
    return position;
}

void FBlockStreamReader::flush()
{
    bytesLeft = 0;
    bufferOffset = 0;
    if (inner == nullptr)
        return;
    inner->flush();
    // The inner stream stands behind the bytes read ahead, so unread ones are skipped: at position
    // 20 with 7 bytes left, an inner stream that stays at 27 makes the new position 27.
    position = inner->tell();
}
