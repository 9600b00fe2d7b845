#pragma once
// Switches that show one frame of a bitmap strip, chosen by the switch base
// from their kind, value and looks; an icon over the frame; a switch that
// blinks while it is on and a second value is off; a switch drawn by a
// function of its creator.

#include "framework/gui/controls/USwitchBase.h"

class USwitch : public USwitchBase
{
    CM_DECLARE_CLASS(USwitch, USwitchBase)

public:
    USwitch() = default;
    USwitch(const URect& size, UBitmap* bitmap, int32_t style);
    USwitch(const URect& size, UValue* value, UBitmap* bitmap, int32_t style);
    USwitch(const USwitch& other) = default;

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    // The wheel changes nothing.
    int32_t notify(FMessage& message) override;

    // The bitmap's width and one frame's height; without a bitmap an empty
    // switch takes the scheme's button size.
    void fitToBitmap();

protected:
    // Invalidates and has the window repaint it through its offscreen at once.
    void redrawThroughWindow(const URect& r);
};

class UIconSwitch : public USwitch
{
    CM_DECLARE_CLASS(UIconSwitch, USwitch)

public:
    UIconSwitch() = default;
    UIconSwitch(const URect& size, UBitmap* bitmap, UBitmap* icon, int32_t style);
    UIconSwitch(const URect& size, UValue* value, UBitmap* bitmap, UBitmap* icon, int32_t style);
    UIconSwitch(const UIconSwitch& other);
    ~UIconSwitch() override;

    virtual void setIcon(UBitmap* newIcon);
    virtual UBitmap* getIcon() { return icon; }

    bool draw(const URect& update) override;

    void setIconOffset(const UPoint& offset) { iconOffset = offset; }
    const UPoint& getIconOffset() const { return iconOffset; }

private:
    UPoint iconOffset;
    UBitmap* icon = nullptr;
};

class UBlinkSwitch : public USwitch
{
    CM_DECLARE_CLASS(UBlinkSwitch, USwitch)

public:
    static constexpr uint32_t kBlinking = 0x10000; // view flag while an idle receiver

    UBlinkSwitch() = default;
    UBlinkSwitch(const URect& size, UBitmap* bitmap, UValue* value, UValue* blinkSource);
    UBlinkSwitch(const UBlinkSwitch& other);
    ~UBlinkSwitch() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    UValue* getBlinkSource() const { return blinkSource; }
    bool isBlinking() const { return (flags & kBlinking) != 0; }

private:
    void evaluate();
    void stopBlinking();

    UValue* blinkSource = nullptr; // no reference; we are its dependent
};

class UCustomSwitch : public USwitch
{
    CM_DECLARE_CLASS(UCustomSwitch, USwitch)

public:
    using DrawFunction = void (*)(UDrawPort& port, const URect& bounds, bool pressed, UValue* value);

    UCustomSwitch() = default;
    UCustomSwitch(const URect& size, DrawFunction function, int32_t style, UBitmap* bitmap);
    UCustomSwitch(const URect& size, UValue* value, DrawFunction function, int32_t style, UBitmap* bitmap);
    UCustomSwitch(const UCustomSwitch& other) = default;

    bool draw(const URect& update) override;
    void setDrawFunction(DrawFunction function) { drawFunction = function; }

private:
    DrawFunction drawFunction = nullptr;
};
