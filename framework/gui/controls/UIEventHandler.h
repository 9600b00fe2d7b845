#pragma once
// The actions a skin attaches to the UI events of one view (an animation or
// a script), one slot per event, and the rule by which firing an event stops
// the action that runs and starts the next.

#include "framework/core/CmObject.h"

class UIEventEntry;

class UIEventHandler : public CmObject
{
    CM_DECLARE_CLASS(UIEventHandler, CmObject)

public:
    UIEventHandler() = default;
    UIEventHandler(const UIEventHandler& other) : CmObject(other) {}

    // Runs the action; nothing here.
    virtual void execute() {}
    // Ends the action: `immediately` when another handler of the same view
    // takes over, false when an event without a handler arrives (the action
    // may then run out by itself).
    virtual void stop(bool /*immediately*/) {}
    // The handler's own report that its action ended.
    virtual void finished();

    void setEntry(UIEventEntry* holder) { entry = holder; }
    UIEventEntry* getEntry() const { return entry; }

private:
    UIEventEntry* entry = nullptr; // no reference
};

class UIEventEntry : public CmObject
{
public:
    enum Event : int32_t
    {
        kNoEvent = -1,
        kMouseOver = 0,  // "onMouseover"
        kMouseOut = 1,   // "onMouseout"
        kMouseDown = 2,  // "onMousedown"
        kMouseUp = 3,    // "onMouseup"
        kSwitchOn = 4,   // "onSwitchon"
        kSwitchOff = 5,  // "onSwitchoff"
    };
    static constexpr int32_t kEventCount = 6;

    UIEventEntry() = default;
    // A copy holds the same handlers, each with a reference of its own, and runs none.
    UIEventEntry(const UIEventEntry& other);
    ~UIEventEntry() override;

    // Takes over the caller's reference; the slot's former handler is released.
    void setHandler(int32_t event, UIEventHandler* handler);
    UIEventHandler* getHandler(int32_t event) const;
    // Always true.
    bool fire(int32_t event);
    void clearCurrent() { current = nullptr; }
    UIEventHandler* getCurrent() const { return current; }

private:
    UIEventHandler* handlers[kEventCount] = {};
    UIEventHandler* current = nullptr; // no reference: one of the slots or none
};
