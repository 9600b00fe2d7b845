#include "framework/foundation/FNotifiyInThread.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"

#include <new>

FNotifiyInThread::FNotifiyInThread(CmObject* target, const char* name, int32_t id, bool deferStart)
    : target(target), name(name), id(id)
{
    if (!deferStart)
        start(0, "FThread");
}

FNotifiyInThread::FNotifiyInThread(const FNotifiyInThread& other)
    : FThread(), CmObject(other), target(other.target), name(other.name), id(other.id)
{
    // Two objects closing one thread handle would close it twice; the copy
    // keeps the settings only.
    setPriority(other.getPriority());
    setAffinity(other.getProcessor());
}

FNotifiyInThread::~FNotifiyInThread() = default;

uint32_t FNotifiyInThread::run()
{
    FMessenger* messenger = FMessenger::getInstance();
    if (target && messenger) {
        target->addReference();
        FMessage* entry = new (std::nothrow) FMessage("threadEntry");
        if (entry) {
            entry->setIntAttribute("id", id);
            target->notify(*entry);
        }
        if (target->removeReference() != 0) {
            if (FMessage* finished = new (std::nothrow) FMessage("threadFinished")) {
                finished->setIntAttribute("id", id);
                messenger->postMessage(target, finished, false);
            }
        }
        if (entry)
            entry->removeReference();
    }
    // The last reference: the object ends here, on its own thread.
    removeReference();
    return 0;
}
