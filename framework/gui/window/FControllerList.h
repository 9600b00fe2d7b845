#pragma once
// Named sub-controllers of a window, so that a skin description can name the
// controller of each of its parts, also by a dotted path.

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"
#include "framework/gui/value/IController.h"

class FControllerEntry : public CmObject
{
    CM_DECLARE_CLASS(FControllerEntry, CmObject)

public:
    // The entry holds one reference (addRef) on the controller.
    FControllerEntry(const char* name, IController* controller);
    FControllerEntry(const FControllerEntry& other);
    ~FControllerEntry() override;

    const FString& getName() const { return name; }
    IController* getController() const { return controller; }

private:
    FString name;
    IController* controller;
};

class FControllerList : public IController
{
public:
    FControllerList();
    FControllerList(const FControllerList& other);
    FControllerList& operator=(const FControllerList&) = delete;

    // Appended even when the name is present; answers the controller.
    IController* addController(const char* name, IController* controller);
    // The first entry holding that very controller.
    void removeController(IController* controller);
    IController* getControllerAt(int32_t index) const;
    int32_t countControllers() const { return entries.getSize(); }

    // With the flag set, "a.b" is looked up piece by piece.
    void setDottedPaths(bool state) { dottedPaths = state; }
    bool hasDottedPaths() const { return dottedPaths; }

    // Offered to every entry in order: 1 stops at once, 2 is remembered. A
    // message that comes back while it is being offered is answered with 0.
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char*) override { return nullptr; }
    IController* getController(const char* name) override;

private:
    CmLinkedList entries;
    bool dottedPaths = false;
    bool busy = false;
};
