#include "framework/foundation/FChunkHeap.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kHeader = uint32_t(FChunkHeap::kHeaderSize);
constexpr int32_t kMinimumChunk = 16;

// Headers follow blocks of any size, so they are read and written bytewise.
struct Header
{
    uint32_t dataSize;
    uint32_t flags;

    bool inUse() const { return (flags & 0xFF) != 0; }
};

Header readHeader(const uint8_t* at)
{
    Header header;
    std::memcpy(&header, at, sizeof header);
    return header;
}

void writeHeader(uint8_t* at, uint32_t dataSize, bool inUse)
{
    Header header = readHeader(at);
    header.dataSize = dataSize;
    header.flags = (header.flags & ~0xFFu) | (inUse ? 1u : 0u);
    std::memcpy(at, &header, sizeof header);
}

// First fit inside one chunk; the header of the taken block, or null.
uint8_t* takeFrom(const FChunkHeap::Chunk& chunk, uint32_t size)
{
    auto* at = static_cast<uint8_t*>(chunk.memory);
    uint8_t* previousFree = nullptr;
    uint64_t remaining = chunk.size;
    while (remaining >= uint64_t(size) + kHeader) {
        Header header = readHeader(at);
        if (header.dataSize == 0) {
            writeHeader(at, size, false);
            return at;
        }
        if (header.inUse()) {
            previousFree = nullptr;
        } else if (header.dataSize < size) {
            if (previousFree) {
                Header previous = readHeader(previousFree);
                uint64_t joined = uint64_t(previous.dataSize) + header.dataSize + kHeader;
                if (joined >= size) {
                    writeHeader(previousFree, uint32_t(joined), false);
                    return previousFree;
                }
            }
            previousFree = at;
        } else {
            // Split only when the rest makes a block of at least one byte: a
            // rest of data size 0 would read as the untouched end of the chunk.
            uint64_t rest = uint64_t(header.dataSize) - size;
            if (uint64_t(header.dataSize) > 2 * uint64_t(size) && rest > kHeader) {
                writeHeader(at, size, false);
                writeHeader(at + kHeader + size, uint32_t(rest - kHeader), false);
            }
            return at;
        }
        remaining -= uint64_t(header.dataSize) + kHeader;
        at += header.dataSize + kHeader;
    }
    return nullptr;
}

} // namespace

FChunkHeap::FChunkHeap(int32_t initialChunkSize)
    : chunkSize(initialChunkSize > kMinimumChunk ? initialChunkSize : kMinimumChunk)
{
}

FChunkHeap::~FChunkHeap()
{
    for (int32_t i = 0; i < chunks.count(); ++i)
        std::free(chunks.at(i)->memory);
}

void* FChunkHeap::allocate(int32_t size)
{
    if (size < 0)
        return nullptr;
    // A block of data size 0 would look like the untouched end of its chunk
    // and be handed out again.
    uint32_t wanted = size > 0 ? uint32_t(size) : 1u;

    FScopedLock hold(lock);
    for (int32_t i = 0; i < chunks.count(); ++i) {
        if (uint8_t* block = takeFrom(*chunks.at(i), wanted)) {
            writeHeader(block, readHeader(block).dataSize, true);
            return block + kHeader;
        }
    }

    // A new chunk at least twice the request (and never too small for the
    // request and its header). The size is kept only when the chunk is made.
    int64_t nextSize = chunkSize;
    while (int64_t(wanted) > nextSize / 2 || nextSize < int64_t(wanted) + kHeader)
        nextSize *= 2;
    if (nextSize > INT32_MAX)
        return nullptr;
    auto* memory = static_cast<uint8_t*>(std::calloc(size_t(nextSize), 1));
    if (!memory)
        return nullptr;
    if (!chunks.add(Chunk{uint32_t(nextSize), memory})) {
        std::free(memory);
        return nullptr;
    }
    chunkSize = int32_t(nextSize);
    writeHeader(memory, wanted, true);
    return memory + kHeader;
}

void FChunkHeap::free(void* block)
{
    if (!block)
        return;
    FScopedLock hold(lock);
    uint8_t* at = static_cast<uint8_t*>(block) - kHeader;
    writeHeader(at, readHeader(at).dataSize, false);
}

int32_t FChunkHeap::getChunkSize()
{
    FScopedLock hold(lock);
    return chunkSize;
}

int32_t FChunkHeap::getChunkCount()
{
    FScopedLock hold(lock);
    return chunks.count();
}
