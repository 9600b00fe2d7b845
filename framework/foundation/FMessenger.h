#pragma once
// Later delivery of messages. Any thread posts a message for a receiver; the
// GUI thread's loop delivers the queued messages in batches by calling
// deliverMessages (after each window message, in its idle step and when it
// drains waiting window messages, between two flushes of the deferred
// changes). The messenger also keeps receivers under names and in numbered
// groups, so that senders can reach a receiver they do not hold.
//
// Receivers: any FUnknown that answers IMessageReceiver (it gets receive), or
// else a CmObject (it gets notify). The messenger holds no reference on
// receivers: every receiver cancels its messages, and leaves its names and
// groups, before it is destroyed.
//
// Locks, in the order they may be taken when nested: delivery lock, receiver
// lock, queue lock.
//  - Receivers run during delivery with the delivery lock held, so a cancel
//    or pending test from another thread waits until the batch is done (a
//    receiver is never destroyed while it is being delivered to), while the
//    delivering thread may post (into the next batch) and cancel (within the
//    current batch) freely.
//  - The receiver lock guards the names and groups only. It is never held
//    while a receiver runs or while the delivery lock is taken: removing a
//    named receiver cancels its messages after letting go of it, and sends
//    call their receivers without it. A removal (unregister, removeFromGroup,
//    removeGroup) instead waits until sends to the removed receivers that run
//    on other threads have returned, so a receiver removed by its owner is no
//    longer being called.

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CmBTreeDictionary;
class FMessage;
class IMessage;

class IMessageReceiver : public FUnknown
{
public:
    static constexpr FUID kIID{0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03};

    virtual int32_t receive(IMessage* message) = 0;

protected:
    ~IMessageReceiver() = default;
};

// Posting through interfaces; messages must be FMessages.
class IMessenger : public FUnknown
{
public:
    static constexpr FUID kIID{0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D};

    // Takes over the caller's reference to the message.
    virtual void postMessage(FUnknown* receiver, FUnknown* message) = 0;
    // A null message (or one that is no FMessage) cancels everything posted
    // to the receiver; else only the messages of its name.
    virtual void cancelMessages(FUnknown* receiver, FUnknown* message) = 0;
    virtual bool hasPostedMessages(FUnknown* receiver) = 0;

protected:
    ~IMessenger() = default;
};

// A queued message and its receiver.
class FPostedMessage : public CmObject
{
    CM_DECLARE_CLASS(FPostedMessage, CmObject)

public:
    // Takes over one reference to the message.
    FPostedMessage(FMessage* message, FUnknown* receiver) : message(message), receiver(receiver) {}
    // Holds a reference of its own to the same message.
    FPostedMessage(const FPostedMessage& other);
    FPostedMessage& operator=(const FPostedMessage&) = delete;
    ~FPostedMessage() override;

    FMessage* getMessage() const { return message; }
    FUnknown* getReceiver() const { return receiver; }

private:
    FMessage* message;
    FUnknown* receiver;
};

// A receiver with a library-wide number (from 1000, reused after release).
class FReceiver : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FReceiver, CmObject)

public:
    FReceiver();
    // The same number: it goes back to the set when the last receiver that
    // carries it is gone.
    FReceiver(const FReceiver& other);
    FReceiver& operator=(const FReceiver&) = delete;
    ~FReceiver() override;

    int32_t getNumber() const;
    int64_t getValue() const { return value; }
    void setValue(int64_t newValue) { value = newValue; }

    // By number: 1 when the other's is lower, 0 when equal, else -1.
    int32_t compare(const CmObject* other) const override;

private:
    struct Number;
    Number* number;
    int64_t value = 0;
};

// Passes a posted or sent message on to the connected peers of the network
// messenger, which takes its own reference; installed by the application
// layer.
using FMessageForwarder = void (*)(const char* name, FMessage* message);

class FMessenger : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FMessenger, CmObject)

public:
    FMessenger();
    FMessenger(const FMessenger&) = delete;
    FMessenger& operator=(const FMessenger&) = delete;
    // Remaining messages are released undelivered.
    ~FMessenger() override;

    // The library's messenger; null once the GUI has shut down (clearInstance).
    static FMessenger* getInstance();
    static void clearInstance();
    static void setForwarder(FMessageForwarder forwarder);

    // The IMessenger id answers the interface; not reference counted.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IMessenger* getInterface() { return &face; }

    // Takes over the caller's reference. With unique, a message of the same
    // name still waiting for the same receiver (not yet taken for delivery)
    // keeps its place and the new one is released.
    void postMessage(FUnknown* receiver, FMessage* message, bool unique = false);
    // The receiver's waiting messages, all of them or those named like the
    // given message; also the undelivered rest of a running batch.
    void cancelMessages(FUnknown* receiver, FMessage* message = nullptr);
    // With a null receiver: anything waiting for the next batch.
    bool hasPostedMessages(FUnknown* receiver = nullptr);

    // The GUI loop's entry: delivers everything posted so far, oldest first,
    // on the calling thread. Messages posted meanwhile wait for the next call.
    void deliverMessages();
    // How many posted messages were delivered so far: a reader that saw the
    // same count twice knows none reached its receiver in between.
    uint64_t deliveredCount() const { return delivered.load(std::memory_order_relaxed); }
    // The next delivery call returns at once.
    void skipNextDispatch() { skipNext.store(true, std::memory_order_relaxed); }
    // While blocked, delivery calls do nothing. Answers the previous setting.
    bool setBlocked(bool state) { return blocked.exchange(state, std::memory_order_relaxed); }

    // False when the name is taken.
    bool registerNamedReceiver(const char* name, CmObject* receiver);
    // Also drops the messages still posted to that receiver.
    bool unregisterNamedReceiver(const char* name);
    // Takes over the message; released at once when nobody has the name.
    void postToNamedReceiver(const char* name, FMessage* message, bool forward = false);
    // The receiver's notify answer; 0 when nobody has the name.
    int32_t sendToNamedReceiver(const char* name, FMessage* message, bool forward = false);

    // Groups are numbered from 1 by position; removing one renumbers the later ones.
    int32_t createGroup();
    bool removeGroup(int32_t number);
    bool addToGroup(int32_t number, CmObject* receiver);
    bool removeFromGroup(int32_t number, CmObject* receiver);
    // A clone to every member; the message passed in is released.
    void postToGroup(int32_t number, FMessage* message);
    // False only when no group was ever created.
    bool sendToGroup(int32_t number, FMessage* message);

private:
    class Face : public IMessenger
    {
    public:
        explicit Face(FMessenger& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void postMessage(FUnknown* receiver, FUnknown* message) override;
        void cancelMessages(FUnknown* receiver, FUnknown* message) override;
        bool hasPostedMessages(FUnknown* receiver) override { return owner.hasPostedMessages(receiver); }

    private:
        FMessenger& owner;
    };

    // A send that is calling its receiver right now; lives on the sender's stack.
    struct ActiveCall
    {
        CmObject* receiver = nullptr;
        std::thread::id thread;
        ActiveCall* next = nullptr;
    };

    void append(FPostedMessage* record);
    void enqueue(FUnknown* receiver, FMessage* message);
    void deliver(FPostedMessage* record);
    CmObject* lookupNamed(const char* name) const;
    CmLinkedList* groupAt(int32_t number) const;
    bool isGroupMember(CmLinkedList* group, CmObject* receiver) const;
    void beginCall(ActiveCall& call, CmObject* receiver);
    void endCall(ActiveCall& call);
    void waitForCalls(CmObject* receiver);

    Face face{*this};
    CmBTreeDictionary* named;
    FLock queueLock{"FLock"};
    FLock deliveryLock{"FLock"};
    mutable FLock receiverLock{"FLock"};
    // Swapped when a batch starts; records are held by the queue (mode 0, one
    // reference each).
    CmQueue queues[2];
    CmQueue* pending = &queues[0];
    CmQueue* delivering = &queues[1];
    std::atomic<int32_t> pendingCount{0};
    std::atomic<bool> skipNext{false};
    std::atomic<uint64_t> delivered{0};
    std::atomic<bool> blocked{false};
    CmLinkedList* groups = nullptr;

    std::mutex callMutex;
    std::condition_variable callEnded;
    ActiveCall* activeCalls = nullptr;
};
