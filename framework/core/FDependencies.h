#pragma once
// The library-wide dependents manager: holds every (object, dependent)
// relation and announces changes at once or deferred.

#include "framework/core/CmObject.h"

class FDependencies : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FDependencies, CmObject)

public:
    // The manager, or null once it was destroyed at unload.
    static FDependencies* getInstance();

    bool addDependent(CmObject* object, CmObject* dependent);
    bool removeDependent(CmObject* object, CmObject* dependent);
    bool notifyDependents(CmObject* object, int32_t code);
    void queueDeferred(CmObject* object, int32_t code);
    void flushDeferred(CmObject* object = nullptr);
    void cancelDeferred(CmObject* object);
};
