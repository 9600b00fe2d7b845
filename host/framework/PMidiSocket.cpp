/*
 * Connects hardware MIDI to the ports. On the way in, raw bytes are gathered into one pending
 * system-exclusive event, which is sent on when its end byte arrives. On the way out, receiveEvent
 * sends events with a negative time straight away and queues copies of the others by time, and
 * dispatch sends those as they fall due. The output queue, its counter and lastTime change under
 * the output socket's lock, while the pending input message has no lock and belongs to the input
 * path.
 */
#include "host/framework/PMidiSocket.h"

#include "framework/core/CmClassRecord.h"
#include "host/framework/PMidiEvent.h"

CM_REGISTER_CLASS(PMidiInSocket);
CM_REGISTER_CLASS(PMidiOutSocket);

namespace {

constexpr const char* kSystem = "system";

PMidiEvent* asMidi(PEvent* event)
{
    // The flag decides the cast, so an event without it answers null, as a null event does.
    return event && event->hasFlag(PEvent::kMidiEvent) ? static_cast<PMidiEvent*>(event) : nullptr;
}

} // namespace

// ---- PMidiInSocket ----

PMidiInSocket::PMidiInSocket(FNode* owner, const char* name) : PMidiOutput(owner, name, kSystem)
{
    setFlags(getFlags() | kNoPassThrough);
}

PMidiInSocket::~PMidiInSocket()
{
    releasePendingSysex();
}

bool PMidiInSocket::start()
{
    if (!isStarted())
    {
        // Without a connection the socket only counts as started; the first addConnection then
        // opens it.
        if (countConnections() > 0)
            open();
        started.store(true, std::memory_order_release);
    }
    return true;
}

bool PMidiInSocket::stop()
{
    if (isStarted())
    {
        if (isOpen())
            close();
        started.store(false, std::memory_order_release);
    }
    return true;
}

bool PMidiInSocket::addConnection(PPort* port)
{
    const bool result = PMidiOutput::addConnection(port);
    if (countConnections() > 0 && !isOpen() && isStarted())
        open();
    return result;
}

bool PMidiInSocket::removeConnection(PPort* port)
{
    PMidiOutput::removeConnection(port);
    // Losing the last connection closes the socket but leaves it started, so a new connection
    // opens it again.
    if (countConnections() == 0 && isOpen())
        close();
    return true;
}

bool PMidiInSocket::open()
{
    if (!isOpen())
        setOpen(true);
    return true;
}

bool PMidiInSocket::close()
{
    if (isOpen())
    {
        // Bytes that arrive after the next open must not continue a message begun before it.
        releasePendingSysex();
        setOpen(false);
    }
    return true;
}

bool PMidiInSocket::connectThru(PMidiOutSocket*, int32_t, int32_t)
{
    return false;
}

bool PMidiInSocket::disconnectThru(PMidiOutSocket*, int32_t, int32_t)
{
    return false;
}

void PMidiInSocket::releasePendingSysex()
{
    if (pendingSysex)
        pendingSysex->removeReference();
    pendingSysex = nullptr;
}

void PMidiInSocket::appendSysex(const uint8_t* bytes, uint32_t count)
{
    if (!pendingSysex || !count)
        return;
    // The sum is taken in 64 bits so that a large count cannot wrap below the limit. With 1048570
    // bytes held, 6 more fit, while 7 drop the whole message; data bytes are then ignored until
    // the next F0.
    if (pendingSysex->getSize() + uint64_t(count) > kMaxSysexSize)
    {
        releasePendingSysex();
        droppedSysex.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    pendingSysex->append(bytes, count);
}

// F0 01 02 F8 03 F7 leaves as F0 01 02 03 F7: 01 02 go in together, F8 is skipped and 03 follows.
// The state between calls is pendingSysex, so the same bytes split over two blocks give the same
// message.
void PMidiInSocket::receiveSysexBytes(double time, const uint8_t* bytes, uint32_t count)
{
    if (!bytes)
        return;
    uint32_t i = 0;
    while (i < count)
    {
        const uint8_t b = bytes[i];
        if (b < 0x80)
        {
            // A run of data bytes goes in with one append.
            uint32_t end = i + 1;
            while (end < count && bytes[end] < 0x80)
                ++end;
            appendSysex(bytes + i, end - i);
            i = end;
            continue;
        }
        ++i;
        if (b == 0xF0)
        {
            // A new F0 discards a message that never got its end.
            releasePendingSysex();
            pendingSysex = new (std::nothrow) PSysexEvent();
            if (pendingSysex)
            {
                pendingSysex->setTime(time);
                pendingSysex->appendByte(0xF0);
            }
        }
        else if (b == 0xF7)
        {
            if (!pendingSysex)
                continue;
            appendSysex(&b, 1);
            // Appending the end byte can itself pass the limit and drop the message, so the
            // pointer is read again.
            if (PSysexEvent* event = pendingSysex)
            {
                // The reference moves to the local pointer first, so the socket no longer holds
                // the message while its receivers run.
                pendingSysex = nullptr;
                sendEvent(event);
                event->removeReference();
            }
        }
        // Other status and real-time bytes neither join nor end the message.
    }
}

// ---- PMidiOutSocket ----

PMidiOutSocket::PMidiOutSocket(FNode* owner, const char* name) : PMidiInput(owner, name, kSystem, nullptr, 0)
{
    setFlags(getFlags() | kNoPassThrough);
}

PMidiOutSocket::~PMidiOutSocket()
{
    FScopedLock guard(lock);
    clearScheduled();
}

bool PMidiOutSocket::start()
{
    if (!isStarted())
    {
        if (countConnections() > 0)
            open();
        {
            FScopedLock guard(lock);
            // dispatch reads and writes lastTime under this lock, so the reset takes it too.
            lastTime = 0.0;
        }
        started.store(true, std::memory_order_release);
    }
    return true;
}

bool PMidiOutSocket::stop()
{
    if (isStarted())
    {
        if (isOpen())
            close();
        started.store(false, std::memory_order_release);
    }
    return true;
}

bool PMidiOutSocket::addConnection(PPort* port)
{
    const bool result = PMidiInput::addConnection(port);
    if (countConnections() > 0 && !isOpen() && isStarted())
        open();
    return result;
}

bool PMidiOutSocket::removeConnection(PPort* port)
{
    const bool result = PMidiInput::removeConnection(port);
    if (countConnections() == 0 && isOpen())
        close();
    return result;
}

void PMidiOutSocket::insertScheduled(PEvent* event)
{
    // Counts only what the queue accepted, or the counter would drift from the real length. The
    // queue holds its own reference, so callers release theirs.
    if (scheduled.insert(event))
        scheduledCount.fetch_add(1, std::memory_order_release);
}

PEvent* PMidiOutSocket::popScheduled()
{
    // The queue's reference passes to the caller, who releases it after use.
    PEvent* event = scheduled.popFrontEvent();
    if (event)
        scheduledCount.fetch_sub(1, std::memory_order_release);
    return event;
}

void PMidiOutSocket::removeScheduled(PEvent* event)
{
    if (scheduled.remove(static_cast<CmIDLink*>(event)))
        scheduledCount.fetch_sub(1, std::memory_order_release);
}

void PMidiOutSocket::clearScheduled()
{
    scheduled.removeAll();
    scheduledCount.store(0, std::memory_order_release);
}

bool PMidiOutSocket::receiveEvent(PEvent* event)
{
    PMidiEvent* midi = asMidi(event);
    if (!midi)
        return false;
    midi->clearMark();
    // An immediate all-notes-off clears the queue first, so no note scheduled earlier sounds after
    // it. releaseNotes takes the lock itself, hence the call ahead of the guard.
    if (midi->getTime() < 0.0 && midi->getType() == 0xB0 && midi->getData1() == 123)
        releaseNotes();

    FScopedLock guard(lock);
    midi->addReference();
    schedule(midi);
    // A queued note brings its own note-off: a clone with type 0x80 and the release velocity,
    // placed at the note's end. A note sent at once gets none.
    if (midi->getType() == 0x90 && midi->getTime() > 0.0 && !midi->hasFlag(PEvent::kNoAutoNoteOff))
    {
        if (auto* off = cmCast<PMidiEvent>(midi->clone()))
        {
            off->setType(0x80);
            off->setData2(midi->getReleaseVelocity());
            off->setTime(midi->getEnd());
            off->setLength(0.0);
            insertScheduled(off);
            off->removeReference();
        }
    }
    midi->removeReference();
    return true;
}

void PMidiOutSocket::schedule(PEvent* event)
{
    if (!event)
        return;
    if (event->getTime() < 0.0)
    {
        send(event);
        playBuffer();
        return;
    }
    if (auto* copy = cmCast<PEvent>(event->clone()))
    {
        insertScheduled(copy);
        copy->removeReference();
    }
}

double PMidiOutSocket::dispatch(double now)
{
    if (scheduledCount.load(std::memory_order_acquire) == 0)
        return kNothingPending;
    FScopedLock guard(lock);
    while (PEvent* head = scheduled.first())
    {
        // Only times strictly before now are due. With 1.0, 1.5 and 2.0 queued and now at 1.6, the
        // first two go out and the answer is 1.5.
        if (!(head->getTime() < now))
        {
            playBuffer();
            return lastTime;
        }
        lastTime = head->getTime();
        PEvent* event = popScheduled();
        send(event);
        event->removeReference();
    }
    playBuffer();
    return kNothingPending;
}

CmObject* PMidiOutSocket::flushPending(PPort* source)
{
    FScopedLock guard(lock);
    PEvent* event = scheduled.first();
    while (event)
    {
        // The next event is read first, because removal takes this one out of the list.
        PEvent* next = event->getNextEvent();
        if (!source || event->getSource() == source)
        {
            event->addReference();
            removeScheduled(event);
            PMidiEvent* midi = asMidi(event);
            // Note-offs still go out so that notes already sounding end; other removed events are
            // dropped.
            if (midi && midi->getType() == 0x80)
            {
                midi->setTime(lastTime + 0.1);
                send(midi);
            }
            event->removeReference();
        }
        event = next;
    }
    playBuffer();
    return nullptr;
}

// Suppose a note-on and note-off for key 60 wait at 2.0 and 2.5, and a lone note-off for key 64 at
// 2.2. The note-on turns its own note-off into 0xFE, which the loop then passes over, so only the
// one for 64 is sent. clearScheduled drops the rest.
void PMidiOutSocket::releaseNotes()
{
    FScopedLock guard(lock);
    PEvent* event = scheduled.first();
    while (event)
    {
        PEvent* next = event->getNextEvent();
        PMidiEvent* midi = asMidi(event);
        if (midi && midi->getType() == 0x90)
        {
            // Its note never sounds, so its note-off must not go out either.
            for (PEvent* later = next; later; later = later->getNextEvent())
            {
                PMidiEvent* off = asMidi(later);
                if (off && off->getType() == 0x80 && off->getChannel() == midi->getChannel() &&
                    off->getData1() == midi->getData1())
                {
                    off->setType(0xFE);
                    // One note-off for each note-on: a further one belongs to another note.
                    break;
                }
            }
        }
        else if (midi && midi->getType() == 0x80)
        {
            midi->addReference(); // the queue lets go of it
            removeScheduled(midi);
            midi->setTime(lastTime + 0.1);
            send(midi);
            midi->removeReference();
        }
        event = next;
    }
    playBuffer();
    clearScheduled();
}
