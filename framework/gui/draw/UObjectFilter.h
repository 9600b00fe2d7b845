#pragma once
// Object filters convert an object of one class into a new object of another
// (drag and drop and the clipboard ask for the class they want). The
// converter of the controls keeps the one list of registered filters; the
// class lives down here so that every layer can make filters.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UObjectFilter : public CmObject
{
    CM_DECLARE_CLASS(UObjectFilter, CmObject)
public:
    UObjectFilter() = default;
    UObjectFilter(const char* sourceClass, const char* targetClass)
        : sourceClass(sourceClass ? sourceClass : ""), targetClass(targetClass ? targetClass : "")
    {
    }
    UObjectFilter(const UObjectFilter& other) = default;

    virtual const char* getSourceClass() const { return sourceClass.text(); }
    virtual const char* getTargetClass() const { return targetClass.text(); }
    virtual bool canConvert(CmObject*) { return false; }
    // A new object the caller owns, or null.
    virtual CmObject* convert(CmObject*) { return nullptr; }

private:
    FString sourceClass;
    FString targetClass;
};

// Native paths dropped or pasted become "file" URLs, and back.
class UrlFromPathFilter : public UObjectFilter
{
    CM_DECLARE_CLASS(UrlFromPathFilter, UObjectFilter)
public:
    UrlFromPathFilter() : UObjectFilter("FNPath", "FUrl") {}
    UrlFromPathFilter(const UrlFromPathFilter& other) = default;
    // Exactly a native path; a subclass is refused.
    bool canConvert(CmObject* object) override;
    CmObject* convert(CmObject* object) override;
};

class PathFromUrlFilter : public UObjectFilter
{
    CM_DECLARE_CLASS(PathFromUrlFilter, UObjectFilter)
public:
    PathFromUrlFilter() : UObjectFilter("FUrl", "FNPath") {}
    PathFromUrlFilter(const PathFromUrlFilter& other) = default;
    // A URL of the protocol "file".
    bool canConvert(CmObject* object) override;
    CmObject* convert(CmObject* object) override;
};
