/*
 * Connects the studio to DirectMusic ports for MIDI input and output. createMidiDrivers publishes
 * one DirectMusic object in an atomic pointer, where the device's constructor picks it up; a
 * second atomic lets the sockets reach the device's time offset through a static call. Input runs
 * from port to buffer to readPortEvents, which builds host events and gathers system-exclusive
 * data across several buffer events. Output runs from send or dispatch through packEvent into a
 * buffer that playBuffer hands to the port. While a long message goes out in chunks, other events
 * wait in a queue. Where both locks are held, sysexLock is taken before queueLock.
 */
#include "host/framework/PDirectMusicDevice.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "host/framework/PMidiEvent.h"
#include "host/framework/PMmeMidiDevice.h"
#include "host/framework/PStudio.h"
#include "platform/Module.h"
#include "platform/midi/MidiPorts.h"

CM_REGISTER_CLASS(PDirectMusicDevice);

namespace {

// One unit is 100 ns, so the steps of 100 units used for output stamps are 10 microseconds apart.
constexpr double kReferenceUnits = 10000000.0; // reference time units per second

std::atomic<PDirectMusicDevice*> currentDirectMusic{nullptr};
std::atomic<platform::dmusic::IDirectMusic*> sharedDirectMusic{nullptr};

// Without a studio the value stays as the caller set it, so callers preset their default; both
// callers here preset 0.
bool dmIntSetting(const char* group, const char* key, int32_t& value)
{
    PStudio* studio = getStudio();
    return studio && studio->getIntSetting(group, key, value);
}

// Lets go of a socket's port and buffer.
void releasePort(platform::dmusic::IDirectMusicPort*& port, platform::dmusic::IDirectMusicBuffer*& buffer)
{
    if (buffer)
        buffer->release();
    if (port)
        port->release();
    buffer = nullptr;
    port = nullptr;
}

} // namespace

bool createMidiDrivers()
{
    PStudio* studio = getStudio();
    if (!studio)
        return false;
    // The multimedia driver serves as the mark because every full run makes one, while a
    // DirectMusic device is made only if the DirectMusic object exists.
    if (studio->findDeviceOfType(PMmeMidiDevice::kClassName))
        return true; // made already: the drivers exist once
    platform::dmusic::IDirectMusic* object = sharedDirectMusic.load(std::memory_order_acquire);
    if (!object)
    {
        platform::dmusic::createDirectMusic(&object);
        // Published before the device is constructed: the constructor looks here first and would
        // otherwise create a second object.
        if (object)
            sharedDirectMusic.store(object, std::memory_order_release);
    }
    if (object)
    {
        auto* device = new PDirectMusicDevice();
        // A refused device still belongs to this function, so its creation reference is given back
        // here. The same holds for the multimedia driver below.
        if (!studio->addDevice(device, PStudio::kDriverDevice))
            device->removeReference();
    }
    // This platform counts as the NT family: the multimedia driver is always made.
    auto* mme = new PMmeMidiDevice();
    if (!studio->addDevice(mme, PStudio::kDriverDevice))
        mme->removeReference();
    return true;
}

// ---- PDirectMusicDevice ----

PDirectMusicDevice::PDirectMusicDevice() : PMidiInterface(kDeviceName)
{
    // Set even when DirectMusic turns out to be absent; getTimeOffset then reads the initial
    // offset of 0. A device constructed later replaces this one.
    currentDirectMusic.store(this, std::memory_order_release);
    directMusic = sharedDirectMusic.load(std::memory_order_acquire);
    if (!directMusic)
    {
        // Filled in only on this path. When the shared object is reused, createResult keeps its
        // initial 0.
        createResult = platform::dmusic::createDirectMusic(&directMusic);
        if (!directMusic)
        {
            // Absent here ("class not registered"): no alert. A missing
            // interface means a broken installation, which the user is told.
            if (createResult == platform::kENoInterface)
                showQuestionAlert(translateText("DirectMusic is not installed!"), "OK", nullptr);
            return;
        }
        sharedDirectMusic.store(directMusic, std::memory_order_release);
    }
    else
        directMusic->addRef();
    // If activation fails, directMusic stays set, so start still works, but the marker files and
    // the timestamp setting are not read here and the port filter flags keep their initial values.
    if (!platform::succeeded(directMusic->activate(true)))
        return;
    readMarkerFiles();
    int32_t value = 0;
    dmIntSetting(kSettingsGroup, kTimestampKey, value);
    getUseSystemTimestamp().setValue(value);
}

PDirectMusicDevice::~PDirectMusicDevice()
{
    if (directMusic)
    {
        directMusic->activate(false);
        platform::dmusic::IDirectMusic* shared = directMusic;
        // Clears the shared pointer only if it still names this object, and does so before the
        // release so that a later constructor does not pick up the pointer given back here. The
        // exchange overwrites its expected value on failure, hence the local copy.
        sharedDirectMusic.compare_exchange_strong(shared, nullptr, std::memory_order_acq_rel);
        directMusic->release();
        directMusic = nullptr;
    }
    PDirectMusicDevice* self = this;
    // A newer device may have taken this place; the comparison keeps its entry intact.
    currentDirectMusic.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

// Looks for two file names in the program's own folder; the contents are not read.
// "enableemulated" turns emulated ports on, while "ignoreportfilter" does that and lifts the port
// filter too, so the scan can stop there. With neither file the filter applies and emulated ports
// are off.
void PDirectMusicDevice::readMarkerFiles()
{
    ignorePortFilter = false;
    emulatedOff = true;
    const std::filesystem::path folder = std::filesystem::path(platform::programPath()).parent_path();
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened yields an empty loop instead of
    // an exception, and the defaults set above stand.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        const FString name(entry.path().filename().string().c_str());
        if (name.compare("ignoreportfilter", kCompareDefault) == 0)
        {
            ignorePortFilter = true;
            emulatedOff = false;
            break;
        }
        if (name.compare("enableemulated", kCompareDefault) == 0)
            emulatedOff = false;
    }
}

double PDirectMusicDevice::getClockTime()
{
    return platform::midi::nowMs() / 1000.0; // no master clock on this platform
}

double PDirectMusicDevice::getTimeOffset()
{
    PDirectMusicDevice* device = currentDirectMusic.load(std::memory_order_acquire);
    return device ? device->timeOffset : 0.0;
}

bool PDirectMusicDevice::start()
{
    if (!directMusic)
        return false;
    PMidiInterface::start();
    clockAtStart = getClockTime();
    // Both terms come from the same tick count here, so the offset is close to 0. It matters once
    // getClockTime reads a different clock, because input adds the offset and output subtracts it.
    timeOffset = platform::midi::nowMs() / 1000.0 - getClockTime();
    int32_t value = 0;
    // Read again at each start, so a changed setting takes effect without building a new device.
    dmIntSetting(kSettingsGroup, kTimestampKey, value);
    getUseSystemTimestamp().setValue(value);
    return true;
}

bool PDirectMusicDevice::stop()
{
    if (!directMusic)
        return false;
    PMidiInterface::stop();
    return true;
}

int32_t PDirectMusicDevice::notify(FMessage& message)
{
    if (message.isNamed("UpdatePriority"))
    {
        // A level above 0 makes threadPriority return 15, and level 0 or below makes it return 2.
        highPriority = message.getIntAttribute("level") > 0;
        return 1;
    }
    // Answered with 0 here, so the base class does not see this message.
    if (message.isNamed(kConnectMidiThru))
        return 0;
    return PMidiInterface::notify(message);
}

// ---- PDirectMusicInSocket ----

PDirectMusicInSocket::PDirectMusicInSocket(PDirectMusicDevice* owner, const char* name, const platform::Guid& id)
    : PMidiInSocket(owner, name), device(owner), portID(id)
{
}

PDirectMusicInSocket::~PDirectMusicInSocket()
{
    detach();
}

bool PDirectMusicInSocket::getSystemID(uint8_t id[16])
{
    std::memcpy(id, &portID, 16);
    return true;
}

// The old port and buffer are given back before the new ones are referenced, so the caller must
// hold its own references during the call, above all when it passes the same port again. The
// socket opens only with both a port and a buffer.
void PDirectMusicInSocket::attach(platform::dmusic::IDirectMusicPort* newPort,
                                  platform::dmusic::IDirectMusicBuffer* newBuffer)
{
    detach();
    port = newPort;
    buffer = newBuffer;
    if (port)
        port->addRef();
    if (buffer)
        buffer->addRef();
    setOpen(port && buffer);
}

void PDirectMusicInSocket::detach()
{
    // A half-assembled message goes with the port, since its remaining bytes would have come from
    // there. The pointers end up null, so the destructor may call this again after an explicit
    // detach.
    if (pending)
        pending->removeReference();
    pending = nullptr;
    releasePort(port, buffer);
    setOpen(false);
}

// A missing port or buffer gives the same result as a read with nothing to fetch, which ends the
// loop in readPortEvents.
platform::HResult PDirectMusicInSocket::readPort()
{
    return port && buffer ? port->read(buffer) : platform::kSFalse;
}

// Converts a port stamp to host seconds: 25000000 units with an offset of 0.25 give 2.75. With the
// system timestamp setting on, the stamp is ignored and the time of the call is used.
double PDirectMusicInSocket::stampTime(int64_t stamp)
{
    if (device && device->usesSystemTimestamp())
        return platform::midi::nowMs() / 1000.0;
    return double(stamp) / kReferenceUnits + PDirectMusicDevice::getTimeOffset();
}

// Uses up the caller's reference: the event must not be touched after this returns. A receiver
// that keeps it needs a reference of its own.
void PDirectMusicInSocket::handOn(PMidiEvent* event, int64_t stamp)
{
    event->addFlags(PEvent::kFromInput);
    event->setTime(stampTime(stamp));
    sendEvent(event);
    event->removeReference();
}

void PDirectMusicInSocket::readPortEvents()
{
    if (!buffer)
        return;
    buffer->resetReadPtr();
    if (readPort() == platform::kSFalse)
        return;
    for (;;)
    {
        platform::dmusic::ReferenceTime stamp = 0;
        uint32_t group = 0;
        uint32_t length = 0;
        uint8_t* data = nullptr;
        // The buffer is used up: it is emptied, rewound and filled again from the port. The loop
        // ends when a read returns kSFalse, so one call drains what the port holds.
        if (buffer->getNextEvent(&stamp, &group, &length, &data) != platform::kSOk)
        {
            buffer->flush();
            buffer->resetReadPtr();
            if (readPort() == platform::kSFalse)
                return;
            continue;
        }
        if (!data || !length)
            continue;
        const uint8_t b = data[0];
        const uint8_t d1 = length > 1 ? data[1] : 0;
        const uint8_t d2 = length > 2 ? data[2] : 0;
        // Starts a new system-exclusive message and drops an unfinished one, whose end can no
        // longer arrive in order.
        if (b == 0xF0)
        {
            if (pending)
                pending->removeReference();
            pending = new (std::nothrow) PSysexEvent();
            if (pending)
            {
                pending->setTime(stampTime(stamp));
                if (pending->getSize() + uint64_t(length) <= PMidiInSocket::kMaxSysexSize)
                    pending->append(data, length);
            }
        }
        else if (b < 0x80 || b == 0xF7)
        {
            if (pending)
            {
                // Added in 64 bits so that a large length cannot wrap round and pass the limit.
                if (pending->getSize() + uint64_t(length) > PMidiInSocket::kMaxSysexSize)
                {
                    pending->removeReference(); // never ends: dropped
                    pending = nullptr;
                }
                else
                    pending->append(data, b == 0xF7 ? 1 : length);
            }
        }
        else
        {
            PMidiEvent* event = nullptr;
            // Channel messages are matched without their channel, so 0x93 is handled as 0x90,
            // while the event still gets the full status byte. From 0xF0 up the low four bits tell
            // the message type and must stay.
            switch (b >= 0xF0 ? b : (b & 0xF0))
            {
            case 0x80:
            case 0x90:
            case 0xA0:
            case 0xB0:
            case 0xE0:
                event = new (std::nothrow) PMidiEvent(b, d1, d2);
                break;
            case 0xC0:
            case 0xD0:
            case 0xF1:
            case 0xF3:
            case 0xF5:
                event = new (std::nothrow) PMidiEvent(b, d1, 0);
                break;
            case 0xF8:
            case 0xFA:
            case 0xFB:
            case 0xFC:
                event = new (std::nothrow) PMidiEvent(b, 0, 0);
                break;
            default:
                break; // song position, tune request, active sensing, reset...
            }
            if (event)
                handOn(event, stamp);
        }
        // Checked after each buffer event, since the end may come in the first piece or a later
        // one. The pointer is cleared before sending, so the finished message is no longer the one
        // being assembled.
        if (pending && pending->isComplete())
        {
            PSysexEvent* done = pending;
            pending = nullptr;
            sendEvent(done);
            done->removeReference();
        }
    }
}

// ---- PDirectMusicOutSocket ----

PDirectMusicOutSocket::PDirectMusicOutSocket(PDirectMusicDevice* owner, const char* name, const platform::Guid& id)
    : PMidiOutSocket(owner, name), device(owner), portID(id)
{
}

PDirectMusicOutSocket::~PDirectMusicOutSocket()
{
    detach();
}

bool PDirectMusicOutSocket::getSystemID(uint8_t id[16])
{
    std::memcpy(id, &portID, 16);
    return true;
}

void PDirectMusicOutSocket::attach(platform::dmusic::IDirectMusicPort* newPort,
                                   platform::dmusic::IDirectMusicBuffer* newBuffer)
{
    detach();
    if (!newPort || !newBuffer)
        return;
    newPort->addRef();
    newBuffer->addRef();
    port = newPort;
    buffer = newBuffer;
    // Both stamp sequences start again with a new port; the first untimed event gets 10000100.
    lastUntimedStamp = lastTimedStamp = 10000000; // one second of the master clock
    FScopedLock guard(sysexLock);
    pendingSysex.store(nullptr, std::memory_order_release);
    sysexPacked = 0;
    setOpen(true);
}

void PDirectMusicOutSocket::detach()
{
    if (!isOpen() && !port)
        return;
    // Must come before setOpen(false), because send does nothing on a closed socket.
    releaseNotes();
    setOpen(false);
    {
        FScopedLock guard(getLock());
        clearScheduled();
        FScopedLock queueGuard(queueLock);
        waiting.removeAll();
    }
    if (port)
        port->activate(false);
    releasePort(port, buffer);
    FScopedLock guard(sysexLock);
    if (PSysexEvent* message = pendingSysex.exchange(nullptr))
        message->removeReference();
    sysexPacked = 0;
}

platform::HResult PDirectMusicOutSocket::packStructured(int64_t stamp, uint32_t group, uint32_t message)
{
    return buffer ? buffer->packStructured(stamp, group, message) : platform::kSFalse;
}

platform::HResult PDirectMusicOutSocket::packUnstructured(int64_t stamp, uint32_t group, uint32_t length,
                                                          const uint8_t* bytes)
{
    return buffer ? buffer->packUnstructured(stamp, group, length, bytes) : platform::kSFalse;
}

uint32_t PDirectMusicOutSocket::usedBytes()
{
    uint32_t used = 0;
    if (buffer)
        buffer->getUsedBytes(&used);
    return used;
}

// The buffer is emptied after it is handed over, which lets the next events reuse it and brings
// usedBytes back to 0.
void PDirectMusicOutSocket::playBuffer()
{
    if (isOpen() && port && usedBytes() > 0)
    {
        port->playBuffer(buffer);
        buffer->flush();
    }
}

// Reads pendingSysex without sysexLock, so it does not wait for a thread that is packing. Events
// already in the buffer but not yet played do not count as work left.
bool PDirectMusicOutSocket::isIdle()
{
    FScopedLock guard(queueLock);
    return waiting.count() == 0 && !pendingSysex.load(std::memory_order_acquire);
}

// Packs at most one event per call, and not always the one passed in. A null event means "carry
// on": the next chunk of the unfinished message, or else the first waiting event. packEvent takes
// sysexLock again on the same thread, so that lock has to be re-entrant.
void PDirectMusicOutSocket::send(PEvent* event)
{
    if (!isOpen())
        return;
    FScopedLock sysexGuard(sysexLock);
    PEvent* chosen = event;
    bool taken = false;
    {
        FScopedLock queueGuard(queueLock);
        PSysexEvent* message = pendingSysex.load(std::memory_order_relaxed);
        // Nothing may be packed between the chunks of a message, so a new event joins the queue
        // and the message's next chunk goes out in its place.
        if (message && event != message)
        {
            if (event)
            {
                event->addReference();
                waiting.insert(event);
                event->removeReference();
            }
            chosen = message;
        }
        else if (!message && waiting.count() > 0)
        {
            if (event)
            {
                event->addReference();
                waiting.insert(event);
                event->removeReference();
            }
            chosen = waiting.popFrontEvent();
            taken = true;
            if (!event && cmCast<PSysexEvent>(chosen))
            {
                chosen->removeReference(); // left over with nothing to follow
                return;
            }
        }
    }
    if (chosen)
        packEvent(chosen);
    if (taken && chosen)
        chosen->removeReference();
}

void PDirectMusicOutSocket::packEvent(PEvent* event)
{
    auto* midi = cmCast<PMidiEvent>(event);
    if (!midi)
        return;
    FScopedLock guard(sysexLock);
    const double t = midi->getTime();
    int64_t stamp;
    // Stamps keep rising within each sequence. With offset 0 and a last timed stamp of 10000000,
    // an event at 2.5 s gets 25000000 and a second one at 2.5 s gets 25000100. An event to be sent
    // at once goes 100 behind the last timed one without moving that mark.
    if (midi->hasFlag(PEvent::kSendAtOnce))
        stamp = lastTimedStamp + 100;
    else if (t < 0.0)
        stamp = lastUntimedStamp = lastUntimedStamp + 100;
    else
        stamp = lastTimedStamp = std::max(int64_t((t - PDirectMusicDevice::getTimeOffset()) * kReferenceUnits),
                                          lastTimedStamp + 100);

    auto* sysex = cmCast<PSysexEvent>(midi);
    if (!sysex)
    {
        // Short messages collect in the buffer; only above kPlayThreshold bytes is it played from
        // here.
        if (packStructured(stamp, 0, packShortMessage(midi)) == platform::kSOk && usedBytes() > kPlayThreshold)
            playBuffer();
        return;
    }
    // Plays the short messages packed earlier, so they go out ahead of the system-exclusive data
    // and the chunk starts in an empty buffer.
    if (usedBytes() > 0)
        playBuffer();
    const uint32_t size = sysex->getSize();
    if (size == 0)
        return;
    if (!pendingSysex.load(std::memory_order_relaxed))
    {
        // The message outlives this call while its chunks go out, so the socket holds a reference
        // until the last one is packed.
        sysex->addReference();
        pendingSysex.store(sysex, std::memory_order_release);
        sysexPacked = 0;
        if (sysex->getData()[0] != 0xF0)
        {
            const uint8_t start = 0xF0;
            packUnstructured(stamp, 0, 1, &start);
            stamp += 100;
        }
    }
    PSysexEvent* message = pendingSysex.load(std::memory_order_relaxed);
    // A 600-byte message goes out as 256, 256 and 88 bytes, one chunk per call. If packing fails,
    // sysexPacked does not move and the next call tries the same chunk again.
    const uint32_t length = std::min(message->getSize() - sysexPacked, kSysexChunk);
    if (packUnstructured(stamp, 0, length, message->getData() + sysexPacked) == platform::kSOk)
    {
        sysexPacked += length;
        playBuffer();
    }
    if (sysexPacked >= message->getSize())
    {
        pendingSysex.store(nullptr, std::memory_order_release);
        sysexPacked = 0;
        message->removeReference();
    }
}

double PDirectMusicOutSocket::dispatch(double now)
{
    if (pendingSysex.load(std::memory_order_acquire))
    {
        // Does not wait: if another thread holds the lock, this round is skipped. The return value
        // is 0.0 either way while the message is unfinished.
        if (sysexLock.tryLock())
        {
            send(nullptr);
            sysexLock.unlock();
        }
        return 0.0;
    }
    PEvent* next = nullptr;
    {
        FScopedLock sysexGuard(sysexLock);
        FScopedLock queueGuard(queueLock);
        next = waiting.popFrontEvent();
    }
    // The base class gets its turn only when no message is unfinished and nothing waits here, so
    // held-back events go out before newly scheduled ones.
    if (!next)
        return PMidiOutSocket::dispatch(now);
    const double time = next->getTime();
    packEvent(next);
    next->removeReference();
    return time;
}

void PDirectMusicOutSocket::releaseNotes()
{
    // Moves one chunk or one waiting event along before the base class releases the notes.
    send(nullptr);
    PMidiOutSocket::releaseNotes();
}
