#pragma once
// The base of every clickable switch and button: its kind decides what a
// click, a held button or Return does to the bound value; it tracks the mouse
// while a button is held, keeps the pressed and hover looks in the view flags,
// shows a focus mark, fires a command when the value changes and tells the
// skin's UI events and the value's target of presses. It owns the frame strip
// that subclasses draw and works out which frame shows the current state.

#include "framework/gui/window/UControl.h"

class UBitmap;
class UDrawPort;

class USwitchBase : public UControl
{
    CM_DECLARE_CLASS(USwitchBase, UControl)

public:
    // Kinds (the low 8 bits of the style).
    enum Kind : int32_t
    {
        kPush = 0,
        kOnOff = 1,
        kOn = 2,
        kOff = 3,
        kButton = 4,
        kMenu = 5,
        kCommandMenu = 6,
        kRepeat = 7,
        kMultiple = 8,
        kNotify = 9,
    };
    // Options (the higher bits of the style).
    static constexpr int32_t kKindMask = 0xFF;
    static constexpr int32_t kImmediate = 0x100;
    static constexpr int32_t kHideDisabledTitle = 0x200;
    static constexpr int32_t kRollover = 0x400;
    static constexpr int32_t kNoDraw = 0x800;
    static constexpr int32_t kModifiedClick = 0x1000;
    static constexpr int32_t kClickThrough = 0x2000;
    static constexpr int32_t kShaped = 0x4000;
    static constexpr int32_t kScheme = 0x8000;
    static constexpr int32_t kAction = 0x10000;
    static constexpr int32_t kToggle = 0x20000;
    // View flags of the looks.
    static constexpr uint32_t kPressedLook = 0x10;
    static constexpr uint32_t kHoverLook = 0x4000;

    // The layers above fill these at start-up: commands are the command
    // layer's actions, UI events the skin's event collection.
    struct Hooks
    {
        // A new action naming the command (one reference for the caller).
        CmObject* (*newAction)(const char* category, const char* name) = nullptr;
        void (*renameAction)(CmObject* action, const char* category, const char* name) = nullptr;
        // Sends "Interpret" with the action along the command dispatch.
        int32_t (*sendInterpret)(CmObject* action) = nullptr;
        // Fires a UI event of the control; false when it has no handlers.
        bool (*fireSwitchEvent)(UView* control, int32_t event) = nullptr;
    };
    static Hooks hooks;

    // A null value is replaced by a plain on/off value only the switch holds.
    USwitchBase();
    USwitchBase(const URect& size, UBitmap* bitmap, int32_t style);
    USwitchBase(const URect& size, UValue* value, UBitmap* bitmap, int32_t style);
    USwitchBase(const USwitchBase& other);
    ~USwitchBase() override;

    virtual void setStyle(int32_t newStyle) { style = newStyle; }
    virtual int32_t getStyle() { return style; }
    // Releases the old bitmap, references the new one (null allowed) and invalidates.
    virtual void setBitmap(UBitmap* newBitmap);
    // Names the command fired on value changes with "action"; null without the command layer.
    virtual CmObject* setCommand(const char* category, const char* name);

    void update(CmObject* sender, int32_t code) override;
    bool onMouseMove(const UPoint&) override { return true; }
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    void showFocus(bool focused) override;

    UBitmap* getBitmap() const { return bitmap; }
    CmObject* getCommand() const { return command; }
    int32_t getKind() const { return style & kKindMask; }
    bool isPressedLook() const { return (flags & kPressedLook) != 0; }
    bool isHovered() const { return (flags & kHoverLook) != 0; }

    // ---- Frames of the strip ----
    int32_t getStateCount();
    int32_t getFramesPerState();
    int32_t getStateIndex();
    int32_t getSubFrame();
    int32_t getFrameIndex();
    int32_t getFrameHeight();
    void drawBitmapFrame(UDrawPort& port, int16_t mode);
    // "Switch Mouse Down" to the value's target; true when it handled it.
    bool sendMouseDownMessage();

    // A bitmap with a transparent colour, or a 32-bit DIB.
    static bool hasTransparency(UBitmap* bitmap);

protected:
    void setPressedLook(bool on) { setFlag(kPressedLook, on); }
    void redrawNow();
    // The pointer in the switch's own coordinates.
    UPoint pointerPosition();
    // One step of the controller's tracking loop; false without a controller.
    bool trackStep();
    bool mouseButtonsHeld();
    void fireEvent(int32_t event);

    int32_t style = 0;
    UBitmap* bitmap = nullptr;
    CmObject* command = nullptr;

private:
    void initValue(UValue* value);
    bool clickStepping(bool notifyOnEdit, bool tracked);
};
