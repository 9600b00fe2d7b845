#pragma once
// An object stored inline in an archive: its archive class name and the
// attribute set read for it, until the first getObject turns them into the
// object itself.

#include "framework/core/FString.h"
#include "framework/core/FXmlObject.h"

class FXmlInstance : public FXmlObject
{
    CM_DECLARE_CLASS(FXmlInstance, FXmlObject)

public:
    // Takes over the caller's reference to the attribute set.
    FXmlInstance(int64_t id = 0, const char* className = nullptr, FAttributes* attributes = nullptr);
    // The same object and attributes, each with a reference added.
    FXmlInstance(const FXmlInstance& other);
    FXmlInstance& operator=(const FXmlInstance&) = delete;
    ~FXmlInstance() override;

    // On the first call the object is made by its class name and restored
    // from the attributes (dropped when that fails); the attributes are then
    // given up. Later calls answer the same object, or null. No reference added.
    CmObject* getObject() override;
    FAttributes* getAttributes() override { return attributes; }

    const FString& getArchiveClassName() const { return className; }

private:
    CmObject* object = nullptr;
    FAttributes* attributes;
    bool restoring = false;
    FString className;
};
