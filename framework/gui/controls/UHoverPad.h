#pragma once
// An invisible control whose value is 1 while the mouse rests on it and 0
// otherwise; one pad in the whole program is the current one. It can wait a
// moment before it reacts, or react only while a modifier key is held.

#include "framework/gui/window/UControl.h"

class UTimer;

class UHoverPad : public UControl
{
    CM_DECLARE_REGISTERED_CLASS(UHoverPad, UControl)
public:
    enum Style : int32_t
    {
        kHesitate = 0x1, // "hesitate": react after 75 ms
        kModified = 0x2, // "modified": react only while a modifier key is held
    };
    static constexpr int32_t kHesitation = 75;

    UHoverPad() = default;
    UHoverPad(const URect& size, UValue* value, int32_t style);
    // A copy starts without a timer of its own: the running one stays the original's.
    UHoverPad(const UHoverPad& other);
    ~UHoverPad() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;

    // The current pad's value goes to 0, the new one's to 1.
    static void setCurrentPad(UHoverPad* pad);
    static UHoverPad* getCurrentPad() { return currentPad; }
    int32_t getStyle() const { return style; }
    UTimer* getTimer() const { return timer; }

private:
    void followModifiers();
    void stopOwnTimer();
    static void dropHeldTextEdit();

    int32_t style = 0;
    UTimer* timer = nullptr;

    static UHoverPad* currentPad;      // one reference
    static UView* heldTextEdit;        // one reference; the holding pad is its dependent
    static UHoverPad* heldTextEditPad;
};
