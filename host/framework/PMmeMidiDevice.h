#pragma once
// The "Windows MIDI" driver device over the machine's MIDI ports (the
// platform's midi module: ALSA sequencer ports and the virtual provider).
// Every input port becomes a PMmeMidiInSocket, every output port a
// PMmeMidiOutSocket. Input arrives on the port's own thread; output goes out
// at once or, when it has to wait (system-exclusive messages, timed events),
// from a timing thread that wakes every 2 ms.

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/core/FUID.h"
#include "host/framework/PMidiInterface.h"
#include "host/framework/PMidiSocket.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/midi/MidiPorts.h"

class PSysexEvent;

class PMmeMidiDevice : public PMidiInterface
{
    CM_DECLARE_REGISTERED_CLASS(PMmeMidiDevice, PMidiInterface)

public:
    static constexpr const char* kDeviceName = "Windows MIDI";
    static constexpr const char* kTimestampKey = "Use System Timestamp";
    static constexpr double kNothingDue = 2592000.0;

    // Lists the machine's ports.
    PMmeMidiDevice();
    PMmeMidiDevice(const PMmeMidiDevice&) = delete;
    ~PMmeMidiDevice() override;

    bool start() override;
    bool stop() override;
    int32_t notify(FMessage& message) override;
    void storeSettings() override;

    // Dispatches every output socket; the earliest answer in whole seconds.
    double nextDueTime(double now);
    // Wakes the timing thread when the time lies before its next-due mark.
    double wakeTimingThread(double time);
    bool isTimingThreadRunning() const { return running.load(std::memory_order_acquire); }
    platform::ThreadPriority threadPriority() const;

    // The drivers' clock in seconds: the millisecond tick count.
    static double clockNow();

private:
    static uint32_t timingEntry(void* argument);
    void timingLoop();

    std::atomic<bool> running{false};
    std::unique_ptr<platform::Thread> timingThread;
    platform::Event wake{platform::Event::Reset::Auto};
    std::atomic<double> nextDue{kNothingDue};
    std::atomic<bool> highPriority{true};
};

// The persistent id of a port ("PortUID Input <name>" or "PortUID Output
// <name>" in the device's settings group), made once and kept.
FUID loadPortUID(const char* portName, bool input, PDevice* device);

// The three bytes of a short message as the ports take them.
uint32_t packShortMessage(PMidiEvent* event);

class PMmeMidiInSocket : public PMidiInSocket, public platform::midi::InputHandler
{
    CM_DECLARE_CLASS(PMmeMidiInSocket, PMidiInSocket)

public:
    PMmeMidiInSocket(PMmeMidiDevice* owner, const platform::midi::PortInfo& info, int32_t deviceId);
    PMmeMidiInSocket(const PMmeMidiInSocket&) = delete;
    ~PMmeMidiInSocket() override;

    bool open() override;
    // Stops the port first: when it returns no input callback runs.
    bool close() override;
    bool getSystemID(uint8_t id[16]) override;

    void onShortMessage(uint32_t timeMs, uint8_t status, uint8_t data1, uint8_t data2);
    // False when the socket is closed.
    bool onSysexData(uint32_t timeMs, const uint8_t* data, uint32_t size);
    void setServicePriority(platform::ThreadPriority priority);

    // ---- platform::midi::InputHandler ----
    void shortMessage(uint32_t message, uint32_t timeMs) override;
    void sysexData(const uint8_t* data, size_t size, uint32_t timeMs) override;

private:
    PMmeMidiDevice* device;
    platform::midi::PortInfo info;
    FUID portUID;
    std::unique_ptr<platform::midi::InputPort> port;
    std::unique_ptr<platform::Thread> serviceThread;
    std::atomic<uint32_t> startTime{0};
};

class PMmeMidiOutSocket : public PMidiOutSocket
{
    CM_DECLARE_CLASS(PMmeMidiOutSocket, PMidiOutSocket)

public:
    static constexpr uint32_t kChunkSize = 128;

    PMmeMidiOutSocket(PMmeMidiDevice* owner, const platform::midi::PortInfo& info, int32_t deviceId);
    PMmeMidiOutSocket(const PMmeMidiOutSocket&) = delete;
    ~PMmeMidiOutSocket() override;

    bool open() override;
    bool close() override;
    bool receiveEvent(PEvent* event) override;
    CmObject* flushPending(PPort* source) override;
    void send(PEvent* event) override;
    double dispatch(double now) override;
    void releaseNotes() override;
    bool getSystemID(uint8_t id[16]) override;

    // What goes to the port; the chunks of a long message are at most 128 bytes.
    virtual bool sendLongMessage(const uint8_t* data, uint32_t size);
    virtual bool sendShortMessage(uint32_t message);

    bool hasPendingSysex();
    int32_t countWaiting();

private:
    // One event, or the next chunk of the pending system-exclusive message.
    void sendQueued(PEvent* event);
    void dropWaiting();

    PMmeMidiDevice* device;
    platform::midi::PortInfo info;
    FUID portUID;
    FLock portLock{"PMmeMidiOutSocket port"};
    std::unique_ptr<platform::midi::OutputPort> port;
    FLock queueLock{"PMmeMidiOutSocket"};
    PEventQueue waiting;
    PSysexEvent* pendingSysex = nullptr;
    uint32_t bytesSent = 0;
};
