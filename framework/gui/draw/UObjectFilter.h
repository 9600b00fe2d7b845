#pragma once
// Converters from one class of object to another, registered process-wide:
// drag and drop and the clipboard ask them for the class they want.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UObjectFilter : public CmObject
{
    CM_DECLARE_CLASS(UObjectFilter, CmObject)
public:
    UObjectFilter(const char* sourceClass, const char* targetClass)
        : sourceClass(sourceClass ? sourceClass : ""), targetClass(targetClass ? targetClass : "")
    {
    }
    UObjectFilter(const UObjectFilter& other) = default;

    const char* getSourceClass() const { return sourceClass.text(); }
    const char* getTargetClass() const { return targetClass.text(); }
    virtual bool accept(CmObject* object) { return false; }
    // A new object (one reference for the caller) or null.
    virtual CmObject* convert(CmObject* object) { return nullptr; }

    // The registry takes one reference of its own.
    static void registerFilter(UObjectFilter* filter);
    static void unregisterFilter(UObjectFilter* filter);

private:
    FString sourceClass;
    FString targetClass;
};

// The first conversion of a registered filter whose source class the object
// is, whose target is the class asked for (a class record deriving from it
// counts) and which accepts the object; null when none does.
CmObject* convertWithObjectFilters(CmObject* object, const char* className);

// Native paths dropped or pasted become file URLs.
class UPathUrlFilter : public UObjectFilter
{
    CM_DECLARE_CLASS(UPathUrlFilter, UObjectFilter)
public:
    UPathUrlFilter() : UObjectFilter("FNPath", "FUrl") {}
    UPathUrlFilter(const UPathUrlFilter& other) = default;
    // Exactly a native path; a subclass is refused.
    bool accept(CmObject* object) override;
    CmObject* convert(CmObject* object) override;
};
