#pragma once
// The numeric field: a text display with a small up/down arrow gadget at its
// right end and, optionally, a thin value bar under the text. The value moves
// by the arrows, the keys, the wheel, presses and drags in the field (as the
// process-wide mouse mode says), the popup slider, or typing into the edit
// cell that opens over the field. Every burst of steps is one edit.

#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/controls/UTextEdit.h"

class UDrawPort;

class UValueBox : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UValueBox, UTextDisplay)

public:
    // Style bits besides the text display's.
    static constexpr int32_t kKeepFocusAfterEdit = 0x100;
    static constexpr int32_t kNoArrows = 0x8000;
    static constexpr int32_t kHorizontalPopup = 0x10000;
    static constexpr int32_t kVerticalPopup = 0x20000;
    static constexpr int32_t kNoAltPopup = 0x40000;
    static constexpr int32_t kValueBar = 0x80000;
    static constexpr int32_t kBarFromCentre = 0x100000;
    static constexpr int32_t kCloseOnEditEnd = 0x200000;
    static constexpr int32_t kCloseAfterStep = 0x400000;

    // What a primary press in the field does.
    enum MouseMode : int32_t
    {
        kTextInput = 0,     // "Text Input on Left-Click"
        kClickSteps = 1,    // "Increment/Decrement on Left/Right-Click"
        kDragSteps = 2,     // "Increment/Decrement on Left-Click and Drag"
    };

    static constexpr int32_t kBarHeight = 7;
    static constexpr int32_t kArrowWidth = 10;
    static constexpr int32_t kLedArrowWidth = 7;

    UValueBox();
    // Without a value the box makes its own integer value 0..100.
    UValueBox(const URect& size, int32_t style, UValue* value, const FString& name, int32_t textWidth);
    UValueBox(const URect& size, int32_t style, int32_t initial, int32_t minimum, int32_t maximum, const FString& name,
              int32_t textWidth);
    // The copy's cell is closed and belongs to the copy.
    UValueBox(const UValueBox& other);
    ~UValueBox() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool isFocusable() override;
    void focusIn() override;
    void focusOut() override;
    void showFocus(bool show) override;
    void autoSize(int32_t hMargin, int32_t vMargin) override;
    void updateClientRect() override;
    bool onFrameMouseDown(const UPoint& p, int32_t part) override;
    void setValue(UValue* value) override;
    bool isValueEditor() override { return true; }

    // The process-wide mouse mode, read at each press. A mode outside 0..2
    // (from settings, a host or a skin) is refused (false) and the current one kept.
    static int32_t getMouseMode();
    static bool setMouseMode(int32_t mode);

    // Moves the value by n steps (positive raises): 1 % of a large range, or units.
    void step(int32_t n);
    UTextEditCell& getCell() { return cell; }

protected:
    void drawArrows(UDrawPort& port, int32_t pressed);
    void drawValueBar(UDrawPort& port);
    void openPopup(bool below);

private:
    void init(bool ownValue);
    bool isFramed() const { return (style & kFramed) != 0; }
    int32_t arrowWidth() const { return isLedLook() ? kLedArrowWidth : kArrowWidth; }
    // In outer coordinates.
    URect valueBarArea();
    int32_t barHandleLeft(const URect& bar);
    void beginBurst();
    void endBurst();
    // A single step of units in one edit.
    void framedUnitSteps(bool up, int32_t count);
    bool trackingStep();
    void runArrowRepeat(const UPoint& press);
    void runClickRepeat(int32_t direction);
    void runDrag();
    void runMiddleButton(const UPoint& press);
    UColor namedColor(const char* name);

    UTextEditCell cell;
    // The bar's height joins the box's once, however often it is sized.
    bool barHeightAdded = false;
};
