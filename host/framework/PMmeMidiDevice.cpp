/*
 * Drives the Windows MIDI ports: hardware outputs become device inputs, and hardware inputs become
 * device outputs. A timing thread calls dispatch on the output sockets in turn, and receiveEvent
 * wakes it early for events ahead of the published nextDue. Input arrives in driver callbacks,
 * which stamp it and send it on. Output sockets send long messages in chunks while later events
 * wait behind them. Locks nest in one order, the schedule lock, then queueLock, then portLock;
 * another order can deadlock.
 */
#include "host/framework/PMmeMidiDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmUID.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PStudio.h"

CM_REGISTER_CLASS(PMmeMidiDevice);

namespace {

constexpr const char* kTimeBase = "Time Base";

// The default pool is asked only when there is no studio, not when the studio lacks the key.
bool mmeIntSetting(const char* group, const char* key, int32_t& value)
{
    if (PStudio* studio = getStudio())
        return studio->getIntSetting(group, key, value);
    FDefaultPool* pool = getDefaultPool();
    return pool && pool->findInt(group, key, value);
}

// Whether a port of the DirectMusic driver already offers this device.
bool offeredByDirectMusic(PDevice* directMusic, const char* name, bool hardwareInputs)
{
    // The time base port is never reported as offered, so the constructor adds it whatever
    // DirectMusic lists.
    if (!directMusic || !name || std::strcmp(name, kTimeBase) == 0)
        return false;
    // Directions are swapped: a hardware input is an output port of its device.
    const int32_t count = hardwareInputs ? directMusic->countOutputs() : directMusic->countInputs();
    for (int32_t i = 0; i < count; ++i)
    {
        PPort* port = hardwareInputs ? directMusic->getOutput(i) : directMusic->getInput(i);
        // The port's name need only begin with this name, so extra text after it does not prevent
        // a match.
        if (port && port->getName().find(name) == 0)
            return true;
    }
    return false;
}

} // namespace

double PMmeMidiDevice::clockNow()
{
    return platform::midi::nowMs() / 1000.0;
}

uint32_t packShortMessage(PMidiEvent* event)
{
    return platform::midi::packMessage(event->getStatus(), event->getData1(), event->getData2());
}

// Gives a port an id that lasts as long as the settings keep it: the first call generates and
// stores it, later calls find it. An input named Keys is stored under "PortUID Input Keys", so an
// output of the same name has its own id. With neither studio nor pool nothing is kept, and each
// call makes a new id.
FUID loadPortUID(const char* portName, bool input, PDevice* device)
{
    FString key("PortUID ");
    key.append(input ? "Input " : "Output ");
    key.append(portName ? portName : "");
    const char* group = device ? device->getName().text() : PMmeMidiDevice::kDeviceName;
    PStudio* studio = getStudio();
    FDefaultPool* pool = getDefaultPool();
    CmObject* stored = studio ? studio->getObjectSetting(group, key.text())
                              : (pool ? pool->getObject(group, key.text(), "CmObject", 0) : nullptr);
    if (auto* uid = cmCast<CmUID>(stored))
        return uid->getUID();
    FUID id;
    id.generate();
    auto* value = new CmUID(id);
    if (studio)
        studio->setObjectSetting(group, key.text(), value);
    else if (pool)
        pool->setObject(group, key.text(), value, 0);
    else
        value->removeReference();
    return id;
}

// ---- PMmeMidiDevice ----

PMmeMidiDevice::PMmeMidiDevice() : PMidiInterface(kDeviceName)
{
    PDevice* directMusic = nullptr;
    // Starts as true so that without a DirectMusic device no port is filtered out.
    bool ignoreFilter = true;
    if (PStudio* studio = getStudio())
        directMusic = studio->findDeviceByNodeName(PDirectMusicDevice::kDeviceName);
    if (auto* dm = cmCast<PDirectMusicDevice>(directMusic))
        ignoreFilter = dm->ignoresPortFilter();

    const auto outputs = platform::midi::listOutputs();
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const char* name = outputs[i].name.c_str();
        if (!ignoreFilter && offeredByDirectMusic(directMusic, name, false))
            continue;
        addInput(new PMmeMidiOutSocket(this, outputs[i], int32_t(i)), std::strcmp(name, kTimeBase) != 0);
    }
    const auto inputs = platform::midi::listInputs();
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const char* name = inputs[i].name.c_str();
        if (!ignoreFilter && offeredByDirectMusic(directMusic, name, true))
            continue;
        addOutput(new PMmeMidiInSocket(this, inputs[i], int32_t(i)), std::strcmp(name, kTimeBase) != 0);
    }
    int32_t value = 0;
    mmeIntSetting(kDeviceName, kTimestampKey, value);
    getUseSystemTimestamp().setValue(value);
}

PMmeMidiDevice::~PMmeMidiDevice()
{
    // The timing thread works on this object, so it must have ended before the members go.
    stop();
}

platform::ThreadPriority PMmeMidiDevice::threadPriority() const
{
    return highPriority.load(std::memory_order_relaxed) ? platform::ThreadPriority::TimeCritical
                                                        : platform::ThreadPriority::Highest;
}

bool PMmeMidiDevice::start()
{
    PMidiInterface::start();
    // Only hardware outputs need dispatching, so without one no thread is made.
    if (countInputs() > 0 && !running.load(std::memory_order_acquire))
    {
        // Set before the thread exists, because timingLoop leaves on its first pass if it finds
        // running false.
        running.store(true, std::memory_order_release);
        nextDue.store(kNothingDue, std::memory_order_relaxed);
        timingThread = platform::Thread::create(&timingEntry, this, "Windows MIDI Timing", false);
        // If the thread could not be made, running goes back to false so that a later start can
        // try again.
        if (timingThread)
            timingThread->setPriority(threadPriority());
        else
            running.store(false, std::memory_order_release);
    }
    return true;
}

bool PMmeMidiDevice::stop()
{
    // The exchange lets just one of several callers wait for the thread and free it.
    if (running.exchange(false, std::memory_order_acq_rel))
    {
        wake.set();
        // The thread dispatches the sockets stopped below: wait for it to end
        // however long that takes.
        if (timingThread)
            timingThread->wait(platform::kInfinite);
        timingThread.reset();
    }
    PMidiInterface::stop();
    return true;
}

uint32_t PMmeMidiDevice::timingEntry(void* argument)
{
    static_cast<PMmeMidiDevice*>(argument)->timingLoop();
    return 0;
}

void PMmeMidiDevice::timingLoop()
{
    double result = kNothingDue;
    for (;;)
    {
        // Published before the wait, so wakeTimingThread compares against the result of the latest
        // pass.
        nextDue.store(result, std::memory_order_release);
        if (!running.load(std::memory_order_acquire))
            break;
        // The wait also ends by itself, so queued events and the remaining chunks of a long
        // message move on without a signal.
        wake.wait(2);
        result = nextDueTime(clockNow());
    }
}

double PMmeMidiDevice::nextDueTime(double now)
{
    double earliest = kNothingDue;
    const int32_t count = countInputs();
    // dispatch sends what is due as well as answering a time. The fraction is cut off: answers of
    // 12.7 and 15.2 from two sockets give 12.
    for (int32_t i = 0; i < count; ++i)
        if (auto* socket = cmCast<PMmeMidiOutSocket>(getInput(i)))
            earliest = std::min(earliest, std::trunc(socket->dispatch(now)));
    return earliest;
}

double PMmeMidiDevice::wakeTimingThread(double time)
{
    const double mark = nextDue.load(std::memory_order_acquire);
    // With a mark of 12, an event at 11.5 wakes the thread, while one at 12.3 is left to a later
    // pass.
    if (time < mark && running.load(std::memory_order_acquire))
        wake.set();
    return mark;
}

int32_t PMmeMidiDevice::notify(FMessage& message)
{
    if (!message.isNamed("UpdatePriority"))
        return PMidiInterface::notify(message);
    const bool high = message.getIntAttribute("level") > 0;
    // exchange answers the old value, so the threads are touched only when the level really
    // changes. Input sockets opened later pick up the priority in open.
    if (highPriority.exchange(high) != high)
    {
        if (timingThread)
            timingThread->setPriority(threadPriority());
        for (int32_t i = 0; i < countOutputs(); ++i)
            if (auto* socket = cmCast<PMmeMidiInSocket>(getOutput(i)))
                socket->setServicePriority(threadPriority());
    }
    return 1;
}

void PMmeMidiDevice::storeSettings()
{
    // Stored under the key that the constructor reads back.
    const int32_t value = usesSystemTimestamp() ? 1 : 0;
    if (PStudio* studio = getStudio())
        studio->setIntSetting(kDeviceName, kTimestampKey, value);
    else if (FDefaultPool* pool = getDefaultPool())
        pool->setInt(kDeviceName, kTimestampKey, value);
}

// ---- PMmeMidiInSocket ----

PMmeMidiInSocket::PMmeMidiInSocket(PMmeMidiDevice* owner, const platform::midi::PortInfo& info, int32_t)
    : PMidiInSocket(owner, info.name.c_str()), device(owner), info(info),
      portUID(loadPortUID(info.name.c_str(), true, owner))
{
}

PMmeMidiInSocket::~PMmeMidiInSocket()
{
    // The base destructor can no longer reach this override, and the callbacks must end while this
    // socket's members still exist.
    close();
}

bool PMmeMidiInSocket::getSystemID(uint8_t id[16])
{
    portUID.toBytes(id);
    return true;
}

bool PMmeMidiInSocket::open()
{
    if (isOpen())
        return true;
    port = platform::midi::openInput(info, *this);
    if (!port)
        return false;
    // Callbacks may come as soon as the port starts, before its own start time can be read, so the
    // current time serves until then.
    startTime.store(platform::midi::nowMs(), std::memory_order_release);
    // onSysexData refuses data while the flag is false, so it is set before the port starts.
    setOpen(true);
    port->start();
    startTime.store(port->startTime(), std::memory_order_release);
    // An id of 0 means there is no thread whose priority could be set.
    if (const uint64_t thread = port->serviceThread())
    {
        serviceThread = platform::Thread::open(thread);
        if (serviceThread && device)
            serviceThread->setPriority(device->threadPriority());
    }
    return true;
}

bool PMmeMidiInSocket::close()
{
    if (!isOpen())
        return true;
    // Cleared first, so that long data arriving during the shutdown is refused.
    setOpen(false);
    serviceThread.reset();
    if (port)
        port->stop(); // no callback runs once this returns
    port.reset();
    // The pending message has no lock, so it is released only after the callbacks have ended.
    releasePendingSysex();
    return true;
}

void PMmeMidiInSocket::setServicePriority(platform::ThreadPriority priority)
{
    if (serviceThread)
        serviceThread->setPriority(priority);
}

void PMmeMidiInSocket::shortMessage(uint32_t message, uint32_t timeMs)
{
    // The status sits in the low byte: 0x643C90 gives 0x90, 0x3C and 0x64.
    onShortMessage(timeMs, uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16));
}

void PMmeMidiInSocket::sysexData(const uint8_t* data, size_t size, uint32_t timeMs)
{
    onSysexData(timeMs, data, uint32_t(size));
}

void PMmeMidiInSocket::onShortMessage(uint32_t timeMs, uint8_t status, uint8_t data1, uint8_t data2)
{
    if (status == 0xFE)
        return; // active sensing
    auto* event = new (std::nothrow) PMidiEvent(status, data1, data2);
    if (!event)
        return;
    event->addFlags(PEvent::kFromInput);
    // The event gets either the clock at arrival or the driver's time, in seconds: startTime 5000
    // and timeMs 250 give 5.25. The cast keeps that sum within 32 bits.
    if (device && device->usesSystemTimestamp())
        event->setTime(PMmeMidiDevice::clockNow());
    else
        event->setTime(uint32_t(startTime.load(std::memory_order_acquire) + timeMs) / 1000.0);
    sendEvent(event);
    event->removeReference();
}

bool PMmeMidiInSocket::onSysexData(uint32_t timeMs, const uint8_t* data, uint32_t size)
{
    if (!data)
        return true;
    if (!isOpen())
        return false;
    if (size)
        receiveSysexBytes(uint32_t(startTime.load(std::memory_order_acquire) + timeMs) / 1000.0, data, size);
    return true;
}

// ---- PMmeMidiOutSocket ----

PMmeMidiOutSocket::PMmeMidiOutSocket(PMmeMidiDevice* owner, const platform::midi::PortInfo& info, int32_t)
    : PMidiOutSocket(owner, info.name.c_str()), device(owner), info(info),
      portUID(loadPortUID(info.name.c_str(), false, owner))
{
}

PMmeMidiOutSocket::~PMmeMidiOutSocket()
{
    close();
    // close returns early on a closed socket, so the queue is emptied here in either case.
    FScopedLock guard(queueLock);
    dropWaiting();
}

bool PMmeMidiOutSocket::getSystemID(uint8_t id[16])
{
    portUID.toBytes(id);
    return true;
}

bool PMmeMidiOutSocket::open()
{
    if (isOpen())
        return true;
    // The port is opened outside portLock so that the lock is held only for the handover. The open
    // flag follows once the port is in place, because send relies on it.
    std::unique_ptr<platform::midi::OutputPort> opened = platform::midi::openOutput(info);
    if (!opened)
        return false;
    {
        FScopedLock guard(portLock);
        port = std::move(opened);
    }
    setOpen(true);
    return true;
}

// Call with queueLock held. bytesSent must go back to 0 along with the message, or the next one
// would start in its middle.
void PMmeMidiOutSocket::dropWaiting()
{
    waiting.removeAll();
    if (pendingSysex)
        pendingSysex->removeReference();
    pendingSysex = nullptr;
    bytesSent = 0;
}

bool PMmeMidiOutSocket::close()
{
    if (!isOpen())
        return true;
    {
        FScopedLock guard(queueLock);
        dropWaiting();
    }
    {
        FScopedLock guard(portLock);
        port.reset();
    }
    setOpen(false);
    return true;
}

bool PMmeMidiOutSocket::sendLongMessage(const uint8_t* data, uint32_t size)
{
    FScopedLock guard(portLock);
    // close may take the port away after send has tested isOpen, so the pointer is tested again
    // under the lock.
    return port && port->sendLong(data, size);
}

bool PMmeMidiOutSocket::sendShortMessage(uint32_t message)
{
    FScopedLock guard(portLock);
    return port && port->sendShort(message);
}

bool PMmeMidiOutSocket::hasPendingSysex()
{
    FScopedLock guard(queueLock);
    return pendingSysex != nullptr;
}

int32_t PMmeMidiOutSocket::countWaiting()
{
    FScopedLock guard(queueLock);
    return waiting.count();
}

bool PMmeMidiOutSocket::receiveEvent(PEvent* event)
{
    if (!event || !event->hasFlag(PEvent::kMidiEvent))
        return false;
    PMidiOutSocket::receiveEvent(event);
    // The wake comes after the event is queued and the schedule lock is free, so the woken thread
    // can find it.
    if (device)
        device->wakeTimingThread(event->getTime());
    return true;
}

void PMmeMidiOutSocket::send(PEvent* event)
{
    auto* midi = cmCast<PMidiEvent>(event);
    if (!midi || !isOpen())
        return;
    {
        FScopedLock guard(queueLock);
        // While a long message is under way or events wait, a note-on (0x90) joins the queue, but
        // a clock byte (0xF8) goes straight out. A long message that finds nothing ahead of it
        // becomes pendingSysex and sends its first chunk here.
        if (waiting.count() > 0 || pendingSysex)
        {
            if (midi->getStatus() < 0xF8)
            {
                // Behind the message in progress, in arrival order.
                if (auto* copy = cmCast<PEvent>(midi->clone()))
                {
                    // One shared time takes the events' original times out of the ordering.
                    copy->setTime(-1.0);
                    waiting.insert(copy);
                    copy->removeReference();
                }
                return;
            }
        }
        else if (auto* sysex = cmCast<PSysexEvent>(midi))
        {
            // This reference keeps the message alive over several dispatch calls; sendQueued
            // releases it after the last chunk.
            sysex->addReference();
            pendingSysex = sysex;
            bytesSent = 0;
            sendQueued(sysex);
            return;
        }
    }
    // Real-time bytes pass everything that waits.
    sendShortMessage(packShortMessage(midi));
}

// Takes over one reference from the caller and needs queueLock held. A short event is sent and
// released at once. A long one sends a single chunk per call and keeps the reference until its
// last byte, with bytesSent as the position. A message that begins with F0 and is two and a half
// chunks long takes three calls, the first from send and the others from dispatch.
void PMmeMidiOutSocket::sendQueued(PEvent* event)
{
    auto* sysex = cmCast<PSysexEvent>(event);
    if (!sysex)
    {
        if (auto* midi = cmCast<PMidiEvent>(event))
            sendShortMessage(packShortMessage(midi));
        event->removeReference();
        return;
    }
    const uint32_t size = sysex->getSize();
    const uint8_t* bytes = sysex->getData();
    uint8_t chunk[kChunkSize];
    uint32_t length = std::min(size - bytesSent, kChunkSize);
    uint32_t filled = 0;
    if (bytesSent == 0 && size > 0 && bytes[0] != 0xF0)
    {
        // A message without its start gets one; the byte counts as sent.
        chunk[filled++] = 0xF0;
        --length;
    }
    std::memcpy(chunk + filled, bytes + bytesSent, length);
    filled += length;
    bytesSent += length;
    if (filled)
        sendLongMessage(chunk, filled);
    // An empty message also ends here, with nothing sent.
    if (bytesSent >= size)
    {
        if (pendingSysex == sysex)
            pendingSysex = nullptr;
        bytesSent = 0;
        sysex->removeReference();
    }
}

double PMmeMidiOutSocket::dispatch(double now)
{
    {
        FScopedLock guard(queueLock);
        // Each pass takes one step, either the next chunk of the current message or one waiting
        // event, so a long message is spread over several passes and the other sockets get their
        // turn in between.
        if (pendingSysex)
            sendQueued(pendingSysex);
        else if (PEvent* next = waiting.popFrontEvent())
        {
            if (auto* sysex = cmCast<PSysexEvent>(next))
            {
                // The reference that came with the pop becomes the one pendingSysex holds, so none
                // is added.
                pendingSysex = sysex;
                bytesSent = 0;
            }
            sendQueued(next);
        }
    }
    // queueLock is free again here. The base takes the schedule lock and calls send, which takes
    // queueLock; holding queueLock across this call would reverse that order and could deadlock
    // with a sender.
    return PMidiOutSocket::dispatch(now);
}

// The waiting queue is emptied before the note-offs are sent, since send may put them into that
// same queue behind a long message. pendingSysex is left alone, so a message under way still
// reaches its end.
void PMmeMidiOutSocket::releaseNotes()
{
    FScopedLock guard(getLock());
    {
        FScopedLock queueGuard(queueLock);
        waiting.removeAll();
    }
    PEventQueue& scheduled = getScheduled();
    for (PEvent* event = scheduled.first(); event;)
    {
        PEvent* next = event->getNextEvent();
        auto* midi = cmCast<PMidiEvent>(event);
        if (midi && midi->getType() == 0x80)
        {
            // Removal gives up the queue's reference, so this one keeps the event alive through
            // send.
            midi->addReference();
            removeScheduled(midi);
            midi->setTime(getLastTime() + 0.1);
            send(midi);
            midi->removeReference();
        }
        event = next;
    }
    clearScheduled();
}

// Works on the schedule only: events already in the waiting queue stay there and still go out. A
// null source selects all scheduled events. Selected note-offs are sent, since their notes may be
// sounding, and the other selected events are dropped.
CmObject* PMmeMidiOutSocket::flushPending(PPort* source)
{
    FScopedLock guard(getLock());
    PEventQueue& scheduled = getScheduled();
    for (PEvent* event = scheduled.first(); event;)
    {
        PEvent* next = event->getNextEvent();
        if (!source || event->getSource() == source)
        {
            event->addReference();
            removeScheduled(event);
            auto* midi = cmCast<PMidiEvent>(event);
            if (midi && midi->getType() == 0x80)
            {
                midi->setTime(-1.0);
                send(midi);
            }
            event->removeReference();
        }
        event = next;
    }
    return nullptr;
}
