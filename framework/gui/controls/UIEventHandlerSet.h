#pragma once
// The actions a skin attaches to the UI events of one control (an animation or
// a script), one slot per event, and the rule by which firing an event stops
// the action that runs and starts the next.

#include "framework/core/CmObject.h"

class UIEventHandlerSet;

class UIEventHandler : public CmObject
{
    CM_DECLARE_CLASS(UIEventHandler, CmObject)

public:
    UIEventHandler() = default;
    UIEventHandler(const UIEventHandler& other) : CmObject(other) {}

    // Runs the action; nothing here.
    virtual void start() {}
    // Ends the action early: `interrupted` when another handler of the same
    // control takes over, false when an event without a handler arrives.
    virtual void stop(bool /*interrupted*/) {}
    // The handler's own report that its action ended.
    virtual void finished();

    void setOwner(UIEventHandlerSet* set) { owner = set; }
    UIEventHandlerSet* getOwner() const { return owner; }

private:
    UIEventHandlerSet* owner = nullptr; // no reference
};

class UIEventHandlerSet : public CmObject
{
    CM_DECLARE_CLASS(UIEventHandlerSet, CmObject)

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

    UIEventHandlerSet() = default;
    // A copy holds the same handlers, each with a reference of its own, and runs none.
    UIEventHandlerSet(const UIEventHandlerSet& other);
    ~UIEventHandlerSet() override;

    // Takes over the caller's reference; the slot's former handler is released.
    void setHandler(int32_t event, UIEventHandler* handler);
    UIEventHandler* getHandler(int32_t event) const;
    // Always true.
    bool fire(int32_t event);
    void clearRunning() { running = nullptr; }
    UIEventHandler* getRunning() const { return running; }

private:
    UIEventHandler* handlers[kEventCount] = {};
    UIEventHandler* running = nullptr; // no reference: one of the slots or none
};
