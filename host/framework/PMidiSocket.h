#pragma once
// Driver sockets: how a MIDI driver shows the machine's hardware to the
// port model. A hardware input is a PMidiInSocket, an output port that
// delivers what the hardware receives; a hardware output is a
// PMidiOutSocket, an input port that schedules what it receives and hands
// it to the hardware when it is due. A socket is open while it is started
// and has a connection.
//
// Sockets stand for one hardware port each and hold its lock and its queued
// events: they are not copied.

#include <atomic>
#include <cstdint>

#include "framework/core/FThread.h"
#include "host/framework/PEvent.h"
#include "host/framework/PMidiPort.h"

class PSysexEvent;
class PMidiOutSocket;

class PMidiInSocket : public PMidiOutput
{
    CM_DECLARE_REGISTERED_CLASS(PMidiInSocket, PMidiOutput)

public:
    // A system-exclusive message that grows past this without its end is
    // dropped: a sender that never ends one must not use up the memory.
    static constexpr uint32_t kMaxSysexSize = 1u << 20;

    PMidiInSocket() : PMidiInSocket(nullptr, "") {}
    PMidiInSocket(FNode* owner, const char* name);
    PMidiInSocket(const PMidiInSocket&) = delete;
    ~PMidiInSocket() override;

    bool start() override;
    bool stop() override;
    bool addConnection(PPort* port) override;
    bool removeConnection(PPort* port) override;

    // ---- Driver operations ----
    virtual bool open();
    // Drivers stop their input first: the pending message belongs to it.
    virtual bool close();
    virtual bool connectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);
    virtual bool disconnectThru(PMidiOutSocket* output, int32_t sourceChannel, int32_t destinationChannel);
    virtual CmObject* getExtension() { return nullptr; }

    // System-exclusive data arriving as raw bytes on the driver's input path.
    // A message may span blocks; its time is that of the block with its F0.
    void receiveSysexBytes(double time, const uint8_t* bytes, uint32_t count);

    bool isOpen() const { return openFlag.load(std::memory_order_acquire); }
    bool isStarted() const { return started.load(std::memory_order_acquire); }
    // Messages dropped for passing kMaxSysexSize.
    uint32_t countDroppedSysex() const { return droppedSysex.load(std::memory_order_relaxed); }

protected:
    void setOpen(bool value) { openFlag.store(value, std::memory_order_release); }
    void releasePendingSysex();

private:
    void appendSysex(const uint8_t* bytes, uint32_t count);

    std::atomic<bool> openFlag{false};
    std::atomic<bool> started{false};
    PSysexEvent* pendingSysex = nullptr; // one reference; the input path's own
    std::atomic<uint32_t> droppedSysex{0};
};

class PMidiOutSocket : public PMidiInput
{
    CM_DECLARE_REGISTERED_CLASS(PMidiOutSocket, PMidiInput)

public:
    // What dispatch answers when nothing waits: 30 days.
    static constexpr double kNothingPending = 2592000.0;

    PMidiOutSocket() : PMidiOutSocket(nullptr, "") {}
    PMidiOutSocket(FNode* owner, const char* name);
    PMidiOutSocket(const PMidiOutSocket&) = delete;
    ~PMidiOutSocket() override;

    bool start() override;
    bool stop() override;
    CmObject* flushPending(PPort* source) override;
    bool receiveEvent(PEvent* event) override;
    bool addConnection(PPort* port) override;
    bool removeConnection(PPort* port) override;

    // ---- Driver operations ----
    virtual bool open() { return true; }
    virtual bool close() { return true; }
    // Called with the lock held.
    virtual void schedule(PEvent* event);
    // Sends to the hardware now; called with the lock held.
    virtual void send(PEvent* event) {}
    // Hands what send collected to the hardware; called with the lock held.
    virtual void playBuffer() {}
    // Sends what is due before `now` (seconds); answers the time of the last
    // event sent, or kNothingPending when the queue ran empty.
    virtual double dispatch(double now);
    // Sends the pending note-offs at once and drops everything else waiting.
    virtual void releaseNotes();
    virtual bool isIdle() { return true; }

    bool isOpen() const { return openFlag.load(std::memory_order_acquire); }
    bool isStarted() const { return started.load(std::memory_order_acquire); }
    double getLastTime() const { return lastTime; }
    // Events waiting in the schedule.
    int32_t countScheduled() const { return scheduledCount.load(std::memory_order_acquire); }

protected:
    void setOpen(bool value) { openFlag.store(value, std::memory_order_release); }
    FLock& getLock() { return lock; }
    // Under the lock only.
    PEventQueue& getScheduled() { return scheduled; }
    void insertScheduled(PEvent* event);
    PEvent* popScheduled();
    void removeScheduled(PEvent* event);
    void clearScheduled();
    void setLastTime(double value) { lastTime = value; }

private:
    std::atomic<bool> openFlag{false};
    std::atomic<bool> started{false};
    FLock lock{"PMidiOutSocket"};
    PEventQueue scheduled;
    // Mirrors the queue's length so that dispatch can see an empty queue
    // without the lock and without racing the senders that fill it.
    std::atomic<int32_t> scheduledCount{0};
    double lastTime = 0.0;
};
