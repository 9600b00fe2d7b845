#pragma once
// Values that a skin defines in place by their name: "ctrl:" values are
// shared by the elements of one controller, "glob:" values by every window.
// The name says the kind, the range and the initial state:
//   ctrl:int:<min>:<max>:<value>   glob:bool:true
// Pieces after those the kind uses are ignored, so that they can tell
// otherwise equal references apart.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class IController;
class UValue;

// The value the text defines for that controller, made on first use and
// remembered; the caller receives a reference of its own. Null for a text
// that starts with neither "ctrl:" nor "glob:" or defines no value.
UValue* getValueReference(const char* text, IController* controller);
// A new value made from a reference text, not remembered; null when the
// text defines none.
UValue* parseValueReference(const char* text);

// The process-wide registry behind getValueReference. It holds a reference
// to each "glob:" value; "ctrl:" values live as long as the controls using
// them, and the registry forgets each when it is destroyed.
class UValueReferenceRegistry : public CmObject
{
    CM_DECLARE_CLASS(UValueReferenceRegistry, CmObject)

public:
    UValueReferenceRegistry() = default;
    UValueReferenceRegistry(const UValueReferenceRegistry&) = delete;
    ~UValueReferenceRegistry() override;

    // Made on first use, destroyed at process exit.
    static UValueReferenceRegistry& instance();

    UValue* lookup(const char* text, IController* controller);
    // A "ctrl:" value being destroyed leaves the registry.
    void update(CmObject* sender, int32_t code) override;

    int32_t countControllerEntries() const { return int32_t(controllerEntries.size()); }
    int32_t countGlobalEntries() const { return int32_t(globalEntries.size()); }

private:
    struct Entry
    {
        FString text;
        IController* controller;
        UValue* value;
    };

    std::vector<Entry> controllerEntries;
    std::vector<Entry> globalEntries;
};
