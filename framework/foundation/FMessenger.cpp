/*
 * Queues messages for receivers and hands them out in batches, and also calls receivers directly
 * by name or group. A post wraps the message in a record that owns one reference and appends it to
 * the pending queue; deliverMessages swaps that queue with the delivering one and works through it
 * record by record. Sends bypass the queues and list an ActiveCall while the receiver runs, which
 * is what a removal waits on. Names and groups share the receiver lock, and the records hold
 * receivers as bare pointers.
 */
#include "framework/foundation/FMessenger.h"

#include "framework/core/CmAssociation.h"
#include "framework/core/CmBTree.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FIDSet.h"
#include "framework/foundation/FMessage.h"
#include "platform/IdlePath.h"

#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

CM_REGISTER_CLASS(FReceiver);
CM_REGISTER_CLASS(FMessenger);

namespace {

// These three atomics are constant-initialised, so getInstance can already use them when the
// initialiser of loadedMessenger below runs.
std::atomic<FMessenger*> gMessenger{nullptr};
std::atomic<bool> gMessengerCleared{false};
std::atomic<FMessageForwarder> gForwarder{nullptr};

// The receiver id set is shared by every thread that makes receivers.
std::mutex gReceiverIDs;

// Records that left a queue, given back once no lock is held: releasing a
// message may run arbitrary destructors.
class Dropped
{
public:
    ~Dropped()
    {
        while (CmObject* record = list.removeFirst())
            record->removeReference();
    }
    void take(CmObject* record)
    {
        // Without memory for the node the record goes at once.
        if (!list.append(record))
            record->removeReference();
    }

private:
    // Mode 0 means the list neither adds nor gives back references: the one that came out of the
    // queue is passed along and released once, in the destructor.
    CmLinkedList list; // mode 0
};

// Moves the records that match out of the queue, keeping the others' order.
template <class Match>
int32_t extract(CmQueue& queue, Dropped& dropped, Match match)
{
    // The loop steps on only in the else branch, as removeCurrent already leaves the iterator at
    // the following record. With A, B, C queued and B matching, the queue keeps A, C and 1 comes
    // back.
    int32_t removed = 0;
    std::unique_ptr<CmIterator> it(queue.newIterator());
    while (it && !it->done()) {
        auto* record = static_cast<FPostedMessage*>(it->current());
        if (match(record)) {
            queue.removeCurrent(it.get()); // mode 0: the reference comes with it
            dropped.take(record);
            ++removed;
        } else {
            it->next();
        }
    }
    return removed;
}

bool sameName(const FMessage* a, const FMessage* b)
{
    return a && b && a->getNameString().compare(b->getNameString().text(), kCompareDefault) == 0;
}

void forwardToPeers(const char* name, FMessage* message)
{
    if (FMessageForwarder forwarder = gForwarder.load(std::memory_order_acquire))
        forwarder(name, message);
}

FUnknown* provideMessenger()
{
    FMessenger* messenger = FMessenger::getInstance();
    return messenger ? messenger->getInterface() : nullptr;
}

void registerMessengerHostClass()
{
    registerHostClass(IMessenger::kIID, &provideMessenger);
}

const char* const messengerHostClassInit = registerInitFunction("FMessenger", &registerMessengerHostClass);

// The messenger exists from load on.
FMessenger* const loadedMessenger = FMessenger::getInstance();

} // namespace

// ---------------------------------------------------------------------------
// FPostedMessage

FPostedMessage::FPostedMessage(const FPostedMessage& other)
    : CmObject(other), message(other.message), receiver(other.receiver)
{
    if (message)
        message->addReference();
}

FPostedMessage::~FPostedMessage()
{
    if (message)
        message->removeReference();
}

// ---------------------------------------------------------------------------
// FReceiver

struct FReceiver::Number
{
    // Starts at 1 for the receiver that makes it. Copies add one each, and the holder that takes
    // it from 1 to 0 gives the id back.
    std::atomic<int32_t> holders{1};
    int32_t id = -1;
};

FReceiver::FReceiver() : number(new (std::nothrow) Number)
{
    // Without memory for the Number the receiver is still usable, but no id is taken from the set
    // and getNumber answers -1.
    if (number) {
        std::lock_guard<std::mutex> guard(gReceiverIDs);
        number->id = getReceiverIDSet().newID();
    }
}

FReceiver::FReceiver(const FReceiver& other) : CmObject(other), number(other.number), value(other.value)
{
    if (number)
        number->holders.fetch_add(1, std::memory_order_relaxed);
}

FReceiver::~FReceiver()
{
    if (number && number->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        {
            std::lock_guard<std::mutex> guard(gReceiverIDs);
            getReceiverIDSet().freeID(number->id);
        }
        delete number;
    }
}

int32_t FReceiver::getNumber() const
{
    return number ? number->id : -1;
}

int32_t FReceiver::compare(const CmObject* other) const
{
    const FReceiver* receiver = cmCast<FReceiver>(other);
    if (!receiver)
        return CmObject::compare(other);
    const int32_t mine = getNumber();
    const int32_t theirs = receiver->getNumber();
    return theirs < mine ? 1 : (theirs == mine ? 0 : -1);
}

// ---------------------------------------------------------------------------
// FMessenger

FMessenger::FMessenger() : named(new (std::nothrow) CmBTreeDictionary(3)) {}

FMessenger::~FMessenger()
{
    // Only the messenger that getInstance hands out clears the shared pointer; another instance
    // leaves it alone. When the values differ, the exchange writes the one it found into its first
    // argument, hence the local copy of this.
    FMessenger* self = this;
    gMessenger.compare_exchange_strong(self, nullptr);

    delete groups;
    if (named) {
        std::unique_ptr<CmIterator> it(named->newIterator());
        while (it && !it->done()) {
            // The key reference made in registerNamedReceiver is given back by hand, here as in
            // unregisterNamedReceiver. removeAll has to follow straight on, since the entries now
            // point at keys that may be gone.
            if (auto* entry = static_cast<CmAssociation*>(it->next()))
                entry->getKey()->removeReference();
        }
        named->removeAll();
        named->removeReference();
    }
    for (CmQueue& queue : queues) {
        while (CmObject* record = queue.removeFirst())
            record->removeReference();
    }
}

TESSEL_IDLE_PATH FMessenger* FMessenger::getInstance()
{
    if (FMessenger* messenger = gMessenger.load(std::memory_order_acquire))
        return messenger;
    // clearInstance sets this flag before it nulls the pointer, so a thread that reads that null
    // also sees the flag. Without the test, a first call made after clearInstance would still
    // build the messenger.
    if (gMessengerCleared.load(std::memory_order_acquire))
        return nullptr;
    static FMessenger* const made = [] {
        static FMessenger global;
        gMessenger.store(&global, std::memory_order_release);
        return &global;
    }();
    (void)made;
    return gMessenger.load(std::memory_order_acquire);
}

void FMessenger::clearInstance()
{
    gMessengerCleared.store(true, std::memory_order_release);
    gMessenger.store(nullptr, std::memory_order_release);
}

void FMessenger::setForwarder(FMessageForwarder forwarder)
{
    gForwarder.store(forwarder, std::memory_order_release);
}

tresult FMessenger::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IMessenger::kIID) {
        *object = static_cast<IMessenger*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// --- Queues ----------------------------------------------------------------

void FMessenger::append(FPostedMessage* record)
{
    FScopedLock guard(queueLock);
    if (pending->append(record)) {
        // Counted under the queue lock, in step with the queue, so that deliverMessages can test
        // for work without taking a lock.
        pendingCount.fetch_add(1, std::memory_order_release);
        return;
    }
    record->removeReference(); // no memory: the message is dropped
}

void FMessenger::enqueue(FUnknown* receiver, FMessage* message)
{
    auto* record = new (std::nothrow) FPostedMessage(message, receiver);
    if (!record) {
        message->removeReference();
        return;
    }
    append(record);
}

void FMessenger::postMessage(FUnknown* receiver, FMessage* message, bool unique)
{
    if (!message)
        return;
    auto* record = new (std::nothrow) FPostedMessage(message, receiver);
    if (!record) {
        message->removeReference();
        return;
    }
    {
        // The test and the append are one step, so two threads posting the
        // same unique message cannot both find the queue without it.
        FScopedLock guard(queueLock);
        bool waiting = false;
        if (unique) {
            std::unique_ptr<CmIterator> it(pending->newIterator());
            while (it && !it->done() && !waiting) {
                auto* other = static_cast<FPostedMessage*>(it->next());
                waiting = other->getReceiver() == receiver && sameName(other->getMessage(), message);
            }
        }
        if (!waiting && pending->append(record)) {
            pendingCount.fetch_add(1, std::memory_order_release);
            return;
        }
    }
    // A duplicate (or no memory for the queue node): the message is released.
    record->removeReference();
}

void FMessenger::cancelMessages(FUnknown* receiver, FMessage* message)
{
    // Declared outside the inner block so that its destructor, which releases the records, runs
    // after both locks are let go.
    Dropped dropped;
    {
        FScopedLock delivery(deliveryLock);
        FScopedLock queue(queueLock);
        auto match = [&](FPostedMessage* record) {
            return record->getReceiver() == receiver && (!message || sameName(record->getMessage(), message));
        };
        if (!pending->isEmpty())
            pendingCount.fetch_sub(extract(*pending, dropped, match), std::memory_order_release);
        if (!delivering->isEmpty())
            extract(*delivering, dropped, match);
    }
}

bool FMessenger::hasPostedMessages(FUnknown* receiver)
{
    FScopedLock delivery(deliveryLock);
    FScopedLock queue(queueLock);
    if (!receiver)
        return !pending->isEmpty();
    // The record being delivered right now has already left its queue, so a receiver asking from
    // within receive or notify does not find that message.
    for (CmQueue* list : {pending, delivering}) {
        std::unique_ptr<CmIterator> it(list->newIterator());
        while (it && !it->done()) {
            if (static_cast<FPostedMessage*>(it->next())->getReceiver() == receiver)
                return true;
        }
    }
    return false;
}

TESSEL_IDLE_PATH void FMessenger::deliverMessages()
{
    if (blocked.load(std::memory_order_relaxed))
        return;
    // The blocked test comes first, so a blocked call does not use up the skip. An unblocked one
    // does, even when nothing is waiting.
    if (skipNext.exchange(false, std::memory_order_relaxed))
        return;
    if (pendingCount.load(std::memory_order_acquire) == 0)
        return;

    // This lock must let its own thread in again: a receiver may cancel or start a nested delivery
    // while it is held here.
    FScopedLock delivery(deliveryLock);
    {
        FScopedLock queue(queueLock);
        // Say the outer batch A, B, C is busy with A while D waits. The nested call makes the
        // batch B, C, D and delivers all three, and the outer loop then finds it empty. Swapping
        // in this case would send B and C back to pending, behind the newer D.
        if (delivering->isEmpty()) {
            std::swap(pending, delivering);
        } else {
            // A delivery nested in a receiver (a modal loop): the new records
            // go behind what the outer batch has not delivered yet.
            while (CmObject* record = pending->removeFirst()) {
                if (!delivering->append(record))
                    record->removeReference();
            }
        }
        pendingCount.store(0, std::memory_order_release);
    }

    // Only this thread touches the batch while the delivery lock is held;
    // a receiver that cancels removes records from it under the same lock.
    while (CmObject* record = delivering->removeFirst()) {
        delivered.fetch_add(1, std::memory_order_relaxed);
        // The record is out of the queue by now, and its reference keeps the message alive through
        // the call even if the receiver cancels everything.
        deliver(static_cast<FPostedMessage*>(record));
        record->removeReference();
    }
}

void FMessenger::deliver(FPostedMessage* record)
{
    FUnknown* receiver = record->getReceiver();
    FMessage* message = record->getMessage();
    if (!receiver || !message)
        return;
    void* face = nullptr;
    if (receiver->queryInterface(IMessageReceiver::kIID, &face) == kResultOk && face) {
        auto* messageReceiver = static_cast<IMessageReceiver*>(face);
        messageReceiver->receive(static_cast<IMessage*>(message));
        messageReceiver->release();
        return;
    }
    CmObject* object = cmObjectOf(receiver);
    if (object && object->isTypeOf(CmObject::kClassName))
        object->notify(*message);
}

// --- Calls that run without the receiver lock -------------------------------

void FMessenger::beginCall(ActiveCall& call, CmObject* receiver)
{
    // Callers hold the receiver lock from the lookup until this returns. A removal on another
    // thread needs the same lock, so it either comes before the lookup or finds the call in the
    // list.
    call.receiver = receiver;
    call.thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> guard(callMutex);
    call.next = activeCalls;
    activeCalls = &call;
}

void FMessenger::endCall(ActiveCall& call)
{
    {
        std::lock_guard<std::mutex> guard(callMutex);
        // Several threads share the list and their calls may end in any order, so the entry is
        // searched for. It has to be unlinked before the sender's stack frame, where it lives,
        // goes away.
        for (ActiveCall** link = &activeCalls; *link; link = &(*link)->next) {
            if (*link == &call) {
                *link = call.next;
                break;
            }
        }
    }
    callEnded.notify_all();
}

void FMessenger::waitForCalls(CmObject* receiver)
{
    // Calls on this thread are further up its own stack: waiting for them
    // would wait forever.
    const std::thread::id self = std::this_thread::get_id();
    // Calls are matched by receiver alone, so a send that reached it through another name or group
    // is waited for too.
    std::unique_lock<std::mutex> guard(callMutex);
    callEnded.wait(guard, [&] {
        for (ActiveCall* call = activeCalls; call; call = call->next) {
            if (call->receiver == receiver && call->thread != self)
                return false;
        }
        return true;
    });
}

// --- Named receivers -------------------------------------------------------

CmObject* FMessenger::lookupNamed(const char* name) const
{
    // Callers hold the receiver lock. The dictionary is null when its allocation failed in the
    // constructor; every name is then unknown.
    if (!named)
        return nullptr;
    CmString key(name);
    return named->lookup(&key);
}

bool FMessenger::registerNamedReceiver(const char* name, CmObject* receiver)
{
    FScopedLock guard(receiverLock);
    if (!named || !receiver)
        return false;
    auto* key = new (std::nothrow) CmString(name);
    if (!key)
        return false;
    if (named->add(key, receiver))
        return true;
    key->removeReference();
    return false;
}

bool FMessenger::unregisterNamedReceiver(const char* name)
{
    CmObject* receiver = nullptr;
    {
        FScopedLock guard(receiverLock);
        if (!named)
            return false;
        CmString probe(name);
        // find answers the key object stored at registration, not the equal probe. It is fetched
        // before remove, after which nothing here could reach it to release it.
        CmObject* key = named->find(&probe);
        if (!key)
            return false;
        receiver = named->lookup(&probe);
        named->remove(&probe);
        key->removeReference();
    }
    // Outside the receiver lock: a receiver running in a batch holds the
    // delivery lock and may itself want the receiver lock. Nothing can post
    // to the name any more, and every post that found it appended its record
    // while holding the receiver lock, so the cancel sees them all.
    cancelMessages(receiver, nullptr);
    waitForCalls(receiver);
    return true;
}

void FMessenger::postToNamedReceiver(const char* name, FMessage* message, bool forward)
{
    if (!message)
        return;
    if (forward) {
        bool known = false;
        {
            FScopedLock guard(receiverLock);
            known = lookupNamed(name) != nullptr;
        }
        // The message is still ours: nothing has been queued yet.
        if (known)
            forwardToPeers(name, message);
    }
    {
        FScopedLock guard(receiverLock);
        // When forwarding, this is a second lookup, because the lock was let go for the forwarder.
        // If the name was unregistered meanwhile, nothing is queued and the message is released
        // below.
        if (CmObject* receiver = lookupNamed(name)) {
            enqueue(receiver, message);
            return;
        }
    }
    message->removeReference();
}

int32_t FMessenger::sendToNamedReceiver(const char* name, FMessage* message, bool forward)
{
    if (!message)
        return 0;
    ActiveCall call;
    CmObject* receiver = nullptr;
    {
        FScopedLock guard(receiverLock);
        receiver = lookupNamed(name);
        if (!receiver)
            return 0;
        beginCall(call, receiver);
    }
    if (forward)
        forwardToPeers(name, message);
    // Unlike the post methods, a send does not release the message: the caller keeps its reference
    // during and after the call.
    const int32_t result = receiver->notify(*message);
    endCall(call);
    return result;
}

// --- Groups ----------------------------------------------------------------

CmLinkedList* FMessenger::groupAt(int32_t number) const
{
    if (!groups || number < 1 || number > groups->count())
        return nullptr;
    return static_cast<CmLinkedList*>(groups->at(number - 1));
}

bool FMessenger::isGroupMember(CmLinkedList* group, CmObject* receiver) const
{
    // The group may have been removed and released since the caller looked it up. Its address is
    // therefore searched for in the list first, and only a group still found there is
    // dereferenced.
    return groups && groups->containsIdentical(group) && group->containsIdentical(receiver);
}

int32_t FMessenger::createGroup()
{
    FScopedLock guard(receiverLock);
    if (!groups) {
        groups = new (std::nothrow) CmLinkedList;
        if (!groups)
            return 0;
        groups->setOwnership(CmContainer::kOwned);
    }
    auto* group = new (std::nothrow) CmLinkedList; // mode 0: receivers are not referenced
    if (!group || !groups->append(group)) {
        if (group)
            group->removeReference();
        return 0;
    }
    // The new group is the last one, so the count is its number: a third group gets 3, which
    // groupAt maps to index 2. Once group 1 is removed, it answers to 2.
    return groups->count();
}

bool FMessenger::removeGroup(int32_t number)
{
    CmLinkedList members; // mode 0
    {
        FScopedLock guard(receiverLock);
        CmLinkedList* group = groupAt(number);
        if (!group)
            return false;
        // Copied first, because removing the group from the owning list releases it. The waiting
        // then happens without the receiver lock, which a running receiver may need in order to
        // finish.
        members.addAll(*group);
        groups->removeElement(group);
    }
    std::unique_ptr<CmIterator> it(members.newIterator());
    while (it && !it->done())
        waitForCalls(it->next());
    return true;
}

bool FMessenger::addToGroup(int32_t number, CmObject* receiver)
{
    FScopedLock guard(receiverLock);
    CmLinkedList* group = groupAt(number);
    return group && group->append(receiver);
}

bool FMessenger::removeFromGroup(int32_t number, CmObject* receiver)
{
    {
        FScopedLock guard(receiverLock);
        CmLinkedList* group = groupAt(number);
        if (!group || !group->removeElement(receiver))
            return false;
    }
    waitForCalls(receiver);
    return true;
}

void FMessenger::postToGroup(int32_t number, FMessage* message)
{
    if (!message)
        return;
    {
        FScopedLock guard(receiverLock);
        if (CmLinkedList* group = groupAt(number)) {
            std::unique_ptr<CmIterator> it(group->newIterator());
            while (it && !it->done()) {
                CmObject* receiver = it->next();
                // Three members get three clones, and a member whose clone fails is passed over.
                // The receiver lock is held for the whole loop, so no member can leave halfway.
                // The original is released below even when the number is unknown.
                if (auto* copy = static_cast<FMessage*>(message->clone()))
                    enqueue(receiver, copy);
            }
        }
    }
    message->removeReference();
}

bool FMessenger::sendToGroup(int32_t number, FMessage* message)
{
    CmLinkedList members; // mode 0
    CmLinkedList* group = nullptr;
    {
        FScopedLock guard(receiverLock);
        if (!groups)
            return false;
        group = groupAt(number);
        if (!group || !message)
            return true;
        // Working from a copy lets receivers run without the lock and change the group from within
        // notify. A member added meanwhile is not in the copy and misses this message.
        members.addAll(*group);
    }
    std::unique_ptr<CmIterator> it(members.newIterator());
    while (it && !it->done()) {
        CmObject* receiver = it->next();
        ActiveCall call;
        {
            // A member removed meanwhile (by an earlier member, or by
            // another thread) is not called any more.
            FScopedLock guard(receiverLock);
            if (!isGroupMember(group, receiver))
                continue;
            beginCall(call, receiver);
        }
        receiver->notify(*message);
        endCall(call);
    }
    return true;
}

// --- The interface face ----------------------------------------------------

void FMessenger::Face::postMessage(FUnknown* receiver, FUnknown* message)
{
    // The type test is what makes the downcast valid. This path goes straight to enqueue, so it
    // does not look for duplicates.
    CmObject* object = cmObjectOf(message);
    if (object && object->isTypeOf(FMessage::kClassName))
        owner.enqueue(receiver, static_cast<FMessage*>(object));
}

void FMessenger::Face::cancelMessages(FUnknown* receiver, FUnknown* message)
{
    CmObject* object = cmObjectOf(message);
    owner.cancelMessages(receiver, object && object->isTypeOf(FMessage::kClassName) ? static_cast<FMessage*>(object)
                                                                                     : nullptr);
}
