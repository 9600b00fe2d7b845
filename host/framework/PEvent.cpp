/*
 * Implements the host's timed event and the queues that hold it. Events are their own list links,
 * so inserting one changes the event itself, and the queue sorts by getTime. User data is held by
 * reference, while the source is only borrowed. The locked queue adds a counter that lets one
 * caller at a time do the clearing.
 */
#include "host/framework/PEvent.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(PEvent);
CM_REGISTER_CLASS(PEventQueueLocked);

PEvent::PEvent(const PEvent& other)
    : CmIDLink(), IEvent(), source(other.source), userData(other.userData), flags(other.flags), time(other.time),
      length(other.length), offset(other.offset)
{
    if (userData)
        userData->addReference();
}

PEvent::~PEvent()
{
    if (userData)
        userData->removeReference();
}

tresult PEvent::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IEvent::kIID)
    {
        addReference();
        *object = static_cast<IEvent*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

void PEvent::setUserData(CmObject* object)
{
    // The new reference is taken first: if the same object is set again and this event holds its
    // last reference, releasing first would destroy it.
    if (object)
        object->addReference();
    if (userData)
        userData->removeReference();
    userData = object;
}

void PEvent::setEnd(double end)
{
    const double value = end - getTime();
    setLength(value < 0.0 ? 0.0 : value);
}

// The end stays put: time 4, length 3, offset 0 trimmed by 1 become 5, 2 and 1.
void PEvent::trimStart(double d)
{
    setTime(getTime() + d);
    setLength(getLength() - d);
    setOffset(getOffset() + d);
}

void PEvent::trimEnd(double d)
{
    const double value = getLength() - d;
    setLength(value < 0.0 ? 0.0 : value);
}

FUnknown* PEvent::getSourceInterface()
{
    if (!source)
        return nullptr;
    void* face = nullptr;
    if (source->queryInterface(kSourceIID, &face) != kResultOk || !face)
        return nullptr;
    FUnknown* unknown = static_cast<FUnknown*>(face);
    unknown->release(); // the source outlives its events; no reference is kept
    return unknown;
}

IEvent* PEvent::getNext(FUnknown* other)
{
    if (!other || !cmCast<PEvent>(cmObjectOf(other)))
        return nullptr;
    PEvent* next = getNextEvent();
    return next ? static_cast<IEvent*>(next) : nullptr;
}

bool PEventQueue::insert(PEvent* event)
{
    if (!event)
        return false;
    const double time = event->getTime();
    CmIDLink* behind = getLast();
    // Searches from the back and stops at an equal time: 2 put into 1, 2, 3 lands behind the
    // existing 2. Untimed events (-1) go ahead of timed ones.
    while (behind && static_cast<PEvent*>(behind)->getTime() > time)
        behind = behind->getPrevious();
    return behind ? insertAfter(behind, event) : prepend(event);
}

void PEventQueueLocked::removeAll()
{
    // The count before the increment decides: a caller that sees 0 clears, any other leaves the
    // links alone and only sets the flag.
    if (busy.fetch_add(1, std::memory_order_acq_rel) != 0)
        clearPending.store(1, std::memory_order_release);
    else
    {
        PEventQueue::removeAll();
        clearPending.store(0, std::memory_order_release);
    }
    busy.fetch_sub(1, std::memory_order_acq_rel);
}
