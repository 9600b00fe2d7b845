#pragma once
// The events that travel between the host's MIDI ports: reference-counted
// objects that are their own list links, so a time-ordered queue holds them
// without nodes of its own.

#include <cstdint>

#include "framework/foundation/CmIDLinkedList.h"

// The read-only face of an event.
class IEvent : public FUnknown
{
public:
    static constexpr FUID kIID{0x88AB30A8, 0x31784413, 0x8EA2586B, 0xF7AA320B};
    // What getSourceInterface asks the source for.
    static constexpr FUID kSourceIID{0x7A6F999F, 0xBDBC4BCC, 0xAC403DAB, 0xACE8A171};

    // No reference is kept for the caller.
    virtual FUnknown* getSourceInterface() = 0;
    // The event behind this one in its queue; null unless `other` belongs to
    // an event (it only proves the caller knows events).
    virtual IEvent* getNext(FUnknown* other) = 0;
    virtual double getTime() = 0;
    virtual double getLength() = 0;
    virtual double getEnd() = 0;
    virtual double getOffset() = 0;
    virtual bool isEventQuery() = 0;

protected:
    ~IEvent() = default;
};

class PEvent : public CmIDLink, public IEvent
{
    CM_DECLARE_REGISTERED_CLASS(PEvent, CmIDLink)

public:
    enum Flags : uint16_t
    {
        kMidiEvent = 0x0004,
        kResetEvent = 0x0010,
        kFromInput = 0x0080,
        kSendAtOnce = 0x0100, // placed right behind the last event sent
        kNoAutoNoteOff = 0x0200,
        kMark = 0x0800,
    };

    PEvent() = default;
    // Unlinked, same source, one more reference on the user data.
    PEvent(const PEvent& other);
    PEvent& operator=(const PEvent&) = delete;
    ~PEvent() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    virtual void setTime(double value) { time = value; }
    double getTime() override { return time; }
    virtual void setLength(double value) { length = value; }
    double getLength() override { return length; }
    // The length becomes end - time, never below 0.
    virtual void setEnd(double end);
    double getEnd() override { return getTime() + getLength(); }
    virtual void setOffset(double value) { offset = value; }
    double getOffset() override { return offset; }
    // Moves the start later by d: the visible part begins d further into
    // the content. The length has no lower bound here.
    virtual void trimStart(double d);
    virtual void trimEnd(double d);

    FUnknown* getSourceInterface() override;
    IEvent* getNext(FUnknown* other) override;
    using CmIDLink::getNext;
    bool isEventQuery() override { return false; }

    void clearMark()
    {
        if (flags & kMark)
            flags = uint16_t(flags & ~kMark);
    }

    CmObject* getSource() const { return source; }
    void setSource(CmObject* object) { source = object; }
    CmObject* getUserData() const { return userData; }
    // Takes a reference on the new data, gives back the old.
    void setUserData(CmObject* object);
    uint16_t getFlags() const { return flags; }
    void setFlags(uint16_t value) { flags = value; }
    void addFlags(uint16_t value) { flags = uint16_t(flags | value); }
    bool hasFlag(uint16_t value) const { return (flags & value) != 0; }

    PEvent* getNextEvent() const { return static_cast<PEvent*>(getNext()); }

private:
    CmObject* source = nullptr; // compared by identity only, not held
    CmObject* userData = nullptr;
    uint16_t flags = 0;
    double time = -1.0; // negative: no time stamp, deliver at once
    double length = 0.0;
    double offset = 0.0;
};

// Events in ascending time; equal times keep their arrival order. The queue
// holds one reference on each event; popFront hands it to the caller. The
// container operations that would ignore the order are refused.
class PEventQueue : public CmIDLinkedList
{
    CM_DECLARE_CLASS(PEventQueue, CmIDLinkedList)

public:
    PEventQueue() { setOwnership(kShared); }
    // Events are links and can be in one queue only: a copy starts empty.
    PEventQueue(const PEventQueue& other) : CmIDLinkedList() { setOwnership(kShared); }
    PEventQueue& operator=(const PEventQueue&) = delete;

    bool insert(PEvent* event);

    bool add(CmObject*) override { return false; }
    bool remove(CmObject*) override { return false; }
    CmObject* find(CmObject*) const override { return nullptr; }
    bool contains(CmObject*) const override { return false; }
    using CmIDLinkedList::remove;

    PEvent* first() const { return static_cast<PEvent*>(getFirst()); }
    PEvent* popFrontEvent() { return static_cast<PEvent*>(popFront()); }
};

// A queue whose clearing may be asked for from two threads at once: the
// second asker only marks the clear as pending.
class PEventQueueLocked : public PEventQueue
{
    CM_DECLARE_REGISTERED_CLASS(PEventQueueLocked, PEventQueue)

public:
    PEventQueueLocked() = default;
    PEventQueueLocked(const PEventQueueLocked& other) : PEventQueue(other) {}

    void removeAll() override;
    bool isClearPending() const { return clearPending.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<int32_t> busy{0};
    std::atomic<uint8_t> clearPending{0};
};
