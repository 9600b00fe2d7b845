#pragma once
// Host classes: objects created by a 16-byte class id. Static initialisers
// cannot create objects yet, so they register init functions; the
// application runs them once while it is constructed, and each registers one
// host class. A second table maps class names to wrap functions.

#include "framework/core/CmObject.h"

// Makes the object's face for its class id (a new object or a shared
// instance); null when it cannot.
using FHostCreateFunction = FUnknown* (*)();
// Builds a wrapper around an existing object; null when it cannot.
using FWrapFunction = FUnknown* (*)(CmObject* object);
using FInitFunction = void (*)();

// The face through which code outside the framework asks for a host class.
class IHostContext : public FUnknown
{
public:
    // 0 with the object in *object, or 1 with *object null.
    virtual tresult createInstance(const FUID& classId, void** object) = 0;

protected:
    ~IHostContext() = default;
};

class FHostClassEntry : public CmObject
{
    CM_DECLARE_CLASS(FHostClassEntry, CmObject)

public:
    FHostClassEntry(const FUID& classId = FUID(), FHostCreateFunction create = nullptr)
        : classId(classId), create(create)
    {
    }

    // Another entry is equal when its class id is.
    bool isEqual(const CmObject* other) const override;

    const FUID& getClassId() const { return classId; }
    FHostCreateFunction getCreateFunction() const { return create; }

private:
    FUID classId;
    FHostCreateFunction create;
};

class FWrapperEntry : public CmObject
{
    CM_DECLARE_CLASS(FWrapperEntry, CmObject)

public:
    // The name is literal text and is not copied.
    FWrapperEntry(const char* className = nullptr, FWrapFunction wrap = nullptr) : className(className), wrap(wrap) {}

    const char* getName() const { return className; }
    FWrapFunction getWrapFunction() const { return wrap; }

private:
    const char* className;
    FWrapFunction wrap;
};

// Appends a function to the init-function list; answers the name (which is
// not stored) so that a static initialiser has something to initialise.
const char* registerInitFunction(const char* name, FInitFunction function);
// Calls the registered functions once, in registration order, then forgets
// them; later calls do nothing.
void runInitFunctions();
// Forgets the registered functions without calling them (application teardown).
void deleteInitFunctions();

// False when the entry could not be made (or there is no create function).
bool registerHostClass(const FUID& classId, FHostCreateFunction create);
// The first registration of the id wins; null for an unknown id.
FUnknown* createHostClassInstance(const FUID& classId);
// 0 when an object was made, 1 otherwise (the out pointer is then null).
tresult createInstance(const FUID& classId, void** object);

bool registerWrapper(const char* className, FWrapFunction wrap);
// Looks for a wrapper of the object's class, then of each base class up to
// CmObject; the first match's wrap function gives the answer.
FUnknown* createWrapperForObject(CmObject* object);
