#pragma once
// Runs one message handler of an object on a thread of its own: the target's
// notify gets "threadEntry" (with the integer "id") on the new thread, and
// when it returns and the target still lives, "threadFinished" (same "id") is
// posted to it through the messenger, so it arrives on the GUI thread.
//
// Nobody keeps the object: it lives with one reference from construction and
// destroys itself on its own thread when the handler is done, so nobody may
// touch it after start. The target must cancel its posted messages before it
// is destroyed, as every receiver does.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/core/FThread.h"

#include <cstdint>

class FNotifiyInThread : public FThread, public CmObject
{
    CM_DECLARE_CLASS(FNotifiyInThread, CmObject)

public:
    // Unless deferStart, starts at once (thread name "FThread"); otherwise
    // the owner calls start. A null name gives the empty name.
    FNotifiyInThread(CmObject* target = nullptr, const char* name = nullptr, int32_t id = 0, bool deferStart = false);
    // The target, name, id and thread settings; the copy has no thread of
    // its own and starts nothing.
    FNotifiyInThread(const FNotifiyInThread& other);
    FNotifiyInThread& operator=(const FNotifiyInThread&) = delete;
    ~FNotifiyInThread() override;

    // The notification name, not the thread's.
    const char* getName() const override { return name.text(); }
    uint32_t run() override;

    CmObject* getTarget() const { return target; }
    int32_t getID() const { return id; }

private:
    CmObject* target;
    FString name;
    int32_t id;
};
