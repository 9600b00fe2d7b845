#pragma once
// MIDI events: channel messages, system-exclusive messages with their shared
// byte chunks, strings of events and the few other registered event kinds.
// MIDI events live in blocks of one process-wide recycling pool, because the
// drivers make one per incoming message on their input threads.

#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FMemoryStream.h"
#include "host/framework/PEvent.h"

// Blocks of the event pool: every block has the pool's size, whatever is asked.
void* allocateEvent(size_t size);
void freeEvent(void* block);
// How many freed blocks the pool keeps for reuse now (at most 2000).
int32_t countCachedEvents();

class PMidiEvent : public PEvent
{
    CM_DECLARE_REGISTERED_CLASS(PMidiEvent, PEvent)

public:
    PMidiEvent() : PMidiEvent(0, 0, 0) {}
    PMidiEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // The event part, the bytes and the payload pointer as they are.
    PMidiEvent(const PMidiEvent& other) = default;
    PMidiEvent& operator=(const PMidiEvent&) = delete;

    static void* operator new(size_t size) { return checked(allocateEvent(size)); }
    static void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocateEvent(size); }
    static void operator delete(void* block) { freeEvent(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { freeEvent(block); }

    uint8_t getStatus() const { return status; }
    void setStatus(uint8_t value) { status = value; }
    // The status without its channel; system messages whole.
    uint8_t getType() const { return status >= 0xF0 ? status : uint8_t(status & 0xF0); }
    void setType(uint8_t type) { status = type >= 0xF0 ? type : uint8_t(type | (status & 0x0F)); }
    uint8_t getChannel() const { return status & 0x0F; }
    void setChannel(uint8_t channel)
    {
        if (status < 0xF0)
            status = uint8_t((status & 0xF0) | (channel & 0x0F));
    }
    uint8_t getData1() const { return data1; }
    void setData1(uint8_t value) { data1 = value; }
    uint8_t getData2() const { return data2; }
    void setData2(uint8_t value) { data2 = value; }
    uint8_t getReleaseVelocity() const { return releaseVelocity; }
    void setReleaseVelocity(uint8_t value) { releaseVelocity = value; }

protected:
    CmObject* payload = nullptr; // the subclass's: a sysex chunk, a string's list

private:
    static void* checked(void* block)
    {
        if (!block)
            throw std::bad_alloc();
        return block;
    }

    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t releaseVelocity = 0;
};

// The bytes of a system-exclusive message, shared by an event and its copies.
class PSysexChunk : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PSysexChunk, CmObject)

public:
    PSysexChunk() { bytes.setGrowthStep(32); }
    PSysexChunk(const PSysexChunk& other) = default;

    const uint8_t* data() const { return bytes.getData(); }
    uint32_t size() const { return bytes.getLength(); }
    bool append(const void* data, uint32_t size);

    // uint32 size, uint32 size again (ignored on reading), the bytes.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "ChunkSize0" and "Chunk0" (the bytes referred to, not copied); read
    // back as "ChunkCounter" pieces.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FByteBuffer bytes;
};

class PSysexEvent : public PMidiEvent
{
    CM_DECLARE_REGISTERED_CLASS(PSysexEvent, PMidiEvent)

public:
    PSysexEvent() : PMidiEvent(0xF0, 0, 0) {}
    // Shares the other's chunk.
    PSysexEvent(const PSysexEvent& other);
    ~PSysexEvent() override;

    bool appendByte(uint8_t byte) { return append(&byte, 1); }
    bool append(const void* bytes, uint32_t size);
    uint32_t getSize() const;
    uint8_t byteAt(int64_t index) const;
    bool isComplete() const;
    // The chunk's bytes; F0 F7 for an event without one (whose size is 0).
    const uint8_t* getData() const;
    PSysexChunk* getChunk() const { return static_cast<PSysexChunk*>(payload); }
};

class PMidiStringBase : public PMidiEvent
{
    CM_DECLARE_REGISTERED_CLASS(PMidiStringBase, PMidiEvent)

public:
    PMidiStringBase() = default;
    PMidiStringBase(const PMidiStringBase& other) = default;

    virtual int32_t count() const = 0;
    virtual CmObject* at(int32_t index) const = 0;
};

// A string owns its elements; a copy holds clones of them and the event
// defaults of its own.
class PMidiString : public PMidiStringBase
{
    CM_DECLARE_REGISTERED_CLASS(PMidiString, PMidiStringBase)

public:
    PMidiString();
    PMidiString(const PMidiString& other);
    ~PMidiString() override;

    int32_t count() const override;
    CmObject* at(int32_t index) const override;
    // Takes over the caller's reference.
    bool addElement(CmObject* element);

private:
    CmLinkedList* list() const { return static_cast<CmLinkedList*>(payload); }
};

// A standard MIDI file meta event (by default the end of a track).
class PSmfEvent : public PEvent
{
    CM_DECLARE_REGISTERED_CLASS(PSmfEvent, PEvent)

public:
    PSmfEvent() = default;
    PSmfEvent(const PSmfEvent& other);
    ~PSmfEvent() override;

    double getLength() override { return 0.0; }

    uint8_t getMetaType() const { return metaType; }
    void setMetaType(uint8_t value) { metaType = value; }
    int32_t getDataSize() const { return dataSize; }
    const uint8_t* getMetaData() const { return data; }
    bool setMetaData(const void* bytes, int32_t size);

private:
    uint8_t metaType = 0x2F;
    int32_t dataSize = 0;
    uint8_t* data = nullptr;
};

class PCrescendo : public PMidiEvent
{
    CM_DECLARE_REGISTERED_CLASS(PCrescendo, PMidiEvent)

public:
    PCrescendo() = default;
    PCrescendo(const PCrescendo& other) = default;

    int32_t first = 100;
    int32_t second = 100;
};
