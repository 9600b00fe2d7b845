/*
 * Events built on PMidiEvent draw their memory from one process-wide block pool through
 * allocateEvent and freeEvent, which switch to the plain heap once the pool has been destroyed.
 * The inherited payload pointer carries either a reference-counted sysex chunk, shared between
 * copies, or a string's element list, cloned on copying. Subclasses must therefore settle
 * ownership of payload in their own copy constructor and destructor, since PMidiEvent only copies
 * the pointer. Sysex bytes arrive through append and leave through an archive or attributes, while
 * PSmfEvent stands apart with a private byte array.
 */
#include "host/framework/PMidiEvent.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FRecyclingBlockPool.h"

CM_REGISTER_CLASS(PMidiEvent);
CM_REGISTER_CLASS(PSysexChunk);
CM_REGISTER_CLASS(PSysexEvent);
CM_REGISTER_ABSTRACT_CLASS(PMidiStringBase);
CM_REGISTER_CLASS(PMidiString);
CM_REGISTER_CLASS(PSmfEvent);
CM_REGISTER_CLASS(PCrescendo);

namespace {

constexpr int32_t kCachedEvents = 2000;
// One block size must fit each pooled class. A larger PMidiEvent subclass has to be added here,
// otherwise allocateEvent refuses it: plain new then throws and the nothrow form gives null.
constexpr size_t kEventBlock =
    std::max({sizeof(PMidiEvent), sizeof(PSysexEvent), sizeof(PMidiString), sizeof(PCrescendo)});

// The pool lives from the first event to the end of the program; events
// freed later still (by other static objects going away) go to the heap.
struct EventPool
{
    FRecyclingBlockPool pool{kCachedEvents, int32_t(kEventBlock)};
    // The destructor body runs before the pool member is destroyed, so the flag is already set
    // while the pool goes away. The flag is static and trivially destructible, which keeps it
    // readable afterwards.
    ~EventPool() { gone.store(true, std::memory_order_release); }
    static std::atomic<bool> gone;
};
std::atomic<bool> EventPool::gone{false};

EventPool& eventPool()
{
    static EventPool instance;
    return instance;
}

} // namespace

void* allocateEvent(size_t size)
{
    if (size > kEventBlock)
        return nullptr;
    // Heap blocks get the full block size too, so a block's size never depends on where it came
    // from.
    if (EventPool::gone.load(std::memory_order_acquire))
        return std::malloc(kEventBlock);
    return eventPool().pool.allocate();
}

void freeEvent(void* block)
{
    if (!block)
        return;
    if (EventPool::gone.load(std::memory_order_acquire))
        std::free(block); // the pool's blocks come from malloc too
    else
        eventPool().pool.free(block);
}

int32_t countCachedEvents()
{
    return eventPool().pool.getFreeCount();
}

PMidiEvent::PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2) : status(status), data1(data1), data2(data2)
{
    addFlags(kMidiEvent);
}

// ---- PSysexChunk ----

bool PSysexChunk::append(const void* data, uint32_t size)
{
    if (!size)
        return true;
    if (!data)
        return false;
    // Long messages arrive in many small pieces: grow by half at least, or
    // the copying would take quadratic time.
    const uint64_t needed = uint64_t(bytes.getLength()) + size;
    // With 1000 bytes stored and a capacity of 1000, adding 10 asks for max(1010, 1500) = 1500. A
    // total beyond 32 bits skips this step and is left to the buffer's own append.
    if (needed > bytes.getCapacity() && needed <= UINT32_MAX)
    {
        const uint64_t grown = std::max<uint64_t>(needed, uint64_t(bytes.getCapacity()) * 3 / 2);
        bytes.setCapacity(uint32_t(std::min<uint64_t>(grown, UINT32_MAX)));
    }
    return bytes.append(data, size);
}

bool PSysexChunk::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    const uint32_t n = size();
    return stream && stream->writeUInt32(n) && stream->writeUInt32(n) &&
           (n == 0 || stream->write(data(), n) == int64_t(n));
}

bool PSysexChunk::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    uint32_t n = 0;
    uint32_t again = 0;
    if (!stream || !stream->readUInt32(&n) || !stream->readUInt32(&again))
        return false;
    // The size comes from the file: grow only with what was really read.
    FByteBuffer read;
    // A size of 10000 is read as 4096, 4096 and 1808 bytes. The chunk's own buffer is touched only
    // after the last piece, so a short read leaves the old content in place.
    uint8_t piece[4096];
    for (uint32_t done = 0; done < n;)
    {
        const uint32_t want = std::min<uint32_t>(sizeof piece, n - done);
        if (stream->read(piece, want) != int64_t(want) || !read.append(piece, want))
            return false;
        done += want;
    }
    bytes.setCapacity(n);
    if (n)
        std::memcpy(bytes.getData(), read.getData(), n);
    bytes.setLength(n);
    return true;
}

bool PSysexChunk::storeAttributes(FAttributes& attributes)
{
    return attributes.setInt("ChunkSize0", int64_t(size())) &&
           attributes.setBinary("Chunk0", data(), size(), false);
}

bool PSysexChunk::restoreAttributes(FAttributes& attributes)
{
    int32_t count = 1;
    // storeAttributes writes no counter, so its output is read back as the single piece "0".
    if (!attributes.getInt32("ChunkCounter", count))
        count = 1;
    // One character names a piece: codes from "0" up to the end of ASCII.
    count = std::min(count, 127 - 48 + 1);
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string suffix(1, char(48 + i));
        uint32_t n = 0;
        if (!attributes.getUInt32(("ChunkSize" + suffix).c_str(), n))
            continue; // a piece without its size adds nothing
        const std::string name = "Chunk" + suffix;
        const void* data = attributes.getBinaryData(name.c_str());
        const int32_t have = attributes.getBinarySize(name.c_str());
        if (!data || have <= 0)
            continue;
        // A value shorter than its size gives what it has.
        append(data, std::min(n, uint32_t(have)));
    }
    return true;
}

// ---- PSysexEvent ----

PSysexEvent::PSysexEvent(const PSysexEvent& other) : PMidiEvent(other)
{
    // The base copy has already taken the pointer, so only the reference is missing. Both events
    // now show the same bytes, and appending to one also lengthens the other.
    if (payload)
        payload->addReference();
}

PSysexEvent::~PSysexEvent()
{
    if (payload)
        payload->removeReference();
}

bool PSysexEvent::append(const void* bytes, uint32_t size)
{
    if (!payload)
    {
        payload = new (std::nothrow) PSysexChunk();
        if (!payload)
            return false;
    }
    getChunk()->append(bytes, size);
    return true;
}

uint32_t PSysexEvent::getSize() const
{
    return payload ? getChunk()->size() : 0;
}

// An index outside the message gives 0, the same as a real zero byte; compare with getSize to tell
// them apart.
uint8_t PSysexEvent::byteAt(int64_t index) const
{
    return index >= 0 && index < int64_t(getSize()) ? getChunk()->data()[index] : 0;
}

bool PSysexEvent::isComplete() const
{
    const uint32_t n = getSize();
    return n && getChunk()->data()[n - 1] == 0xF7;
}

const uint8_t* PSysexEvent::getData() const
{
    static const uint8_t empty[2] = {0xF0, 0xF7};
    return payload ? getChunk()->data() : empty;
}

// ---- PMidiString ----

PMidiString::PMidiString()
{
    payload = new CmLinkedList();
}

// Delegating to the default constructor gives the copy a list of its own instead of the other's
// payload pointer.
PMidiString::PMidiString(const PMidiString& other) : PMidiString()
{
    for (int32_t i = 0; i < other.count(); ++i)
        if (CmObject* element = other.at(i))
            if (CmObject* copy = element->clone())
                list()->add(copy);
}

PMidiString::~PMidiString()
{
    // The list must own its elements before removeAll, so that emptying it also releases them.
    list()->setOwnership(CmContainer::kOwned);
    list()->removeAll();
    delete list();
}

int32_t PMidiString::count() const
{
    return list()->count();
}

CmObject* PMidiString::at(int32_t index) const
{
    return list()->at(index);
}

bool PMidiString::addElement(CmObject* element)
{
    return element && list()->add(element);
}

// ---- PSmfEvent ----

PSmfEvent::PSmfEvent(const PSmfEvent& other) : PEvent(other), metaType(other.metaType)
{
    if (other.data && other.dataSize > 0)
        setMetaData(other.data, other.dataSize);
}

PSmfEvent::~PSmfEvent()
{
    delete[] data;
}

// The old bytes go first, so null or a size of 0 simply clears the event and counts as success. If
// allocation fails, the event stays empty with size 0.
bool PSmfEvent::setMetaData(const void* bytes, int32_t size)
{
    delete[] data;
    data = nullptr;
    dataSize = 0;
    if (!bytes || size <= 0)
        return true;
    data = new (std::nothrow) uint8_t[size_t(size)];
    if (!data)
        return false;
    std::memcpy(data, bytes, size_t(size));
    dataSize = size;
    return true;
}
