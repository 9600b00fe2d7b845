#pragma once
// Stand-ins for archived objects while an archive is read or written: each
// carries the archive id that names one object within one archive.
// FXmlReference is a second mention of an object, pointing at the wrapper of
// its first appearance (FXmlInstance, in its own header).

#include <cstdint>

#include "framework/core/CmObject.h"

class FXmlObject : public CmObject
{
    CM_DECLARE_CLASS(FXmlObject, CmObject)

public:
    explicit FXmlObject(int64_t id = 0) : id(id) {}
    FXmlObject(const FXmlObject& other) = default;

    int64_t getId() const { return id; }

    // The wrapped object, or null; no reference added.
    virtual CmObject* getObject() = 0;
    // The attribute set still held, or null; no reference added.
    virtual FAttributes* getAttributes() = 0;

    bool isEqual(const CmObject* other) const override;
    // The difference of the low 32 bits of the ids.
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;

private:
    int64_t id;
};

class FXmlReference : public FXmlObject
{
    CM_DECLARE_CLASS(FXmlReference, FXmlObject)

public:
    explicit FXmlReference(int64_t id = 0) : FXmlObject(id) {}
    FXmlReference(const FXmlReference& other);
    FXmlReference& operator=(const FXmlReference&) = delete;
    ~FXmlReference() override;

    CmObject* getObject() override;
    FAttributes* getAttributes() override;

    FXmlObject* getTarget() const { return target; }
    // Takes a reference on the new target, gives up the one on the old.
    // Refuses a target whose chain of references leads back here.
    bool setTarget(FXmlObject* newTarget);

private:
    FXmlObject* target = nullptr;
};
