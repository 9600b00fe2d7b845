#pragma once
// The "DirectMusic" driver device. DirectMusic is created in process through
// COM; on this platform no such class is registered, so the device stays
// without ports and the "Windows MIDI" driver serves the machine's ports.
// Its sockets turn DirectMusic buffer events into host events (input) and
// pack host events into DirectMusic buffers (output).

#include <atomic>
#include <cstdint>

#include "host/framework/PMidiInterface.h"
#include "host/framework/PMidiSocket.h"
#include "platform/midi/DirectMusic.h"

class PMidiEvent;
class PSysexEvent;

class PDirectMusicDevice : public PMidiInterface
{
    CM_DECLARE_REGISTERED_CLASS(PDirectMusicDevice, PMidiInterface)

public:
    static constexpr const char* kDeviceName = "DirectMusic";
    static constexpr const char* kSettingsGroup = "Direct Music";
    static constexpr const char* kTimestampKey = "Use System Timestamp";

    PDirectMusicDevice();
    PDirectMusicDevice(const PDirectMusicDevice&) = delete;
    ~PDirectMusicDevice() override;

    // False, doing nothing, without DirectMusic.
    bool start() override;
    bool stop() override;
    int32_t notify(FMessage& message) override;

    bool hasDirectMusic() const { return directMusic != nullptr; }
    // The result of creating the DirectMusic object.
    platform::HResult getCreateResult() const { return createResult; }
    bool ignoresPortFilter() const { return ignorePortFilter; }
    bool emulatedPortsOff() const { return emulatedOff; }
    int32_t threadPriority() const { return highPriority ? 15 : 2; }

    // Master-clock seconds; the tick count without a master clock.
    double getClockTime();
    // System time minus master-clock time, taken at start; 0 without a device.
    static double getTimeOffset();

private:
    void readMarkerFiles();

    platform::dmusic::IDirectMusic* directMusic = nullptr;
    platform::HResult createResult = 0;
    double clockAtStart = 0.0;
    double timeOffset = 0.0;
    bool ignorePortFilter = false;
    bool emulatedOff = true;
    bool highPriority = true;
};

// Creates the MIDI driver devices and adds them to the studio: DirectMusic
// when it exists, and the "Windows MIDI" driver (always on this platform,
// which counts as the NT family). False without a studio.
bool createMidiDrivers();

class PDirectMusicInSocket : public PMidiInSocket
{
    CM_DECLARE_CLASS(PDirectMusicInSocket, PMidiInSocket)

public:
    PDirectMusicInSocket(PDirectMusicDevice* owner, const char* name, const platform::Guid& id);
    PDirectMusicInSocket(const PDirectMusicInSocket&) = delete;
    ~PDirectMusicInSocket() override;

    bool getSystemID(uint8_t id[16]) override;

    // Sets the port the socket reads (taking a reference) and its buffer;
    // the input thread does this when it opens the socket.
    void attach(platform::dmusic::IDirectMusicPort* port, platform::dmusic::IDirectMusicBuffer* buffer);
    void detach();

    platform::HResult readPort();
    // Turns the buffered DirectMusic events into host events, handed on
    // through the connections.
    void readPortEvents();

private:
    void handOn(PMidiEvent* event, int64_t stamp);
    double stampTime(int64_t stamp);

    PDirectMusicDevice* device;
    platform::Guid portID;
    platform::dmusic::IDirectMusicPort* port = nullptr;
    platform::dmusic::IDirectMusicBuffer* buffer = nullptr;
    PSysexEvent* pending = nullptr; // the message being assembled
};

class PDirectMusicOutSocket : public PMidiOutSocket
{
    CM_DECLARE_CLASS(PDirectMusicOutSocket, PMidiOutSocket)

public:
    static constexpr uint32_t kSysexChunk = 256;
    static constexpr uint32_t kPlayThreshold = 8172;

    PDirectMusicOutSocket(PDirectMusicDevice* owner, const char* name, const platform::Guid& id);
    PDirectMusicOutSocket(const PDirectMusicOutSocket&) = delete;
    ~PDirectMusicOutSocket() override;

    bool getSystemID(uint8_t id[16]) override;
    void send(PEvent* event) override;
    void playBuffer() override;
    double dispatch(double now) override;
    void releaseNotes() override;
    bool isIdle() override;

    // Sets the port and buffer the socket packs into (references taken) and
    // opens it; the output lock's open does this with a created port.
    void attach(platform::dmusic::IDirectMusicPort* port, platform::dmusic::IDirectMusicBuffer* buffer);
    void detach();

    platform::HResult packStructured(int64_t stamp, uint32_t group, uint32_t message);
    platform::HResult packUnstructured(int64_t stamp, uint32_t group, uint32_t length, const uint8_t* bytes);
    uint32_t usedBytes();

    // Stamps and packs one event (the next chunk of a system-exclusive one).
    void packEvent(PEvent* event);

private:
    PDirectMusicDevice* device;
    platform::Guid portID;
    platform::dmusic::IDirectMusicPort* port = nullptr;
    platform::dmusic::IDirectMusicBuffer* buffer = nullptr;
    FLock queueLock{"PDirectMusicOutSocket queue"};
    PEventQueue waiting;
    int64_t lastUntimedStamp = 10000000;
    int64_t lastTimedStamp = 10000000;
    FLock sysexLock{"PDirectMusicOutSocket sysex"};
    // Changed under sysexLock; read without it to see whether one waits.
    std::atomic<PSysexEvent*> pendingSysex{nullptr};
    uint32_t sysexPacked = 0;
};
