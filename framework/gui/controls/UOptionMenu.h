#pragma once
// The drop-down choice control: a text display showing the current choice of
// its value with a small arrow box at its right edge and, optionally, a title
// beside it. A click, the wheel or the arrow keys change the value. The
// choices are a menu value's own menu (the value is the chosen entry's tag or
// position) or a menu built on the spot from the value's range, one entry per
// number titled with the value's text for it. Buttons that offer a menu show
// a value's choices without a control through popupValue.

#include <cstdint>

#include "framework/gui/controls/UTextDisplay.h"

class CmObject;
class UDrawPort;
class UMenu;
class UMenuValue;
class UPoint;
class UValue;

// A value that shows its choices in a popup of its own instead of the menu.
class IMenuPopup : public FUnknown
{
public:
    static constexpr FUID kIID{0xE6D7CD01, 0xFD384476, 0x9EEBF970, 0x5C05E337};

    // The control's rectangle on the screen; true when the popup was shown.
    virtual bool showPopup(const URect& screenRect) = 0;

protected:
    ~IMenuPopup() = default;
};

class UOptionMenu : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UOptionMenu, UTextDisplay)

public:
    // Style bits of their own; the display's bits keep their meaning.
    enum OptionStyle : int32_t
    {
        kBorder = 0x1,           // "border"
        kNoTitle = 0x2,          // "no-title": neither focusable nor sized at construction
        kTitleRight = 0x4,       // "title-right": the focus mark left of the box
        kSizeDisplay = 0x10,     // "size-display": no automatic width at construction
        kLed = 0x20,             // "led"
        kTransparent = 0x200,    // "transparent"
        kNoDropDown = 0x8000,    // "nodropdown"
        kCommandMenu = 0x20000,  // "commandmenu"
        kCanSelect = 0x40000,    // entries are asked before the menu shows
        kMenuBreak = 0x80000,    // "menubreak"
        kPopupSelect = 0x100000, // "popupselect"
        kRollover = 0x200000,    // "rollover"
        kHidden = 0x400000,      // "invisible"
        kHideFirst = 0x800000,   // "hidefirst"
    };
    // Bits of the menu state word.
    static constexpr uint16_t kKeyboardAccess = 0x400, kChoicesOpen = 0x1000;
    static constexpr int32_t kArrowBoxWidth = 12, kLedArrowBoxWidth = 7;
    static constexpr int32_t kPenLabelInactive = 21;
    static constexpr int32_t kBrushButtonFace = 0;

    UOptionMenu() = default;
    UOptionMenu(const URect& size, int32_t style, UValue* value, const FString& name, int32_t width);
    // Over a new menu value for the menu that only the control holds.
    UOptionMenu(const URect& size, int32_t style, UMenu* menu, const FString& name, int32_t width, bool tagMode);
    UOptionMenu(const UOptionMenu& other);
    ~UOptionMenu() override;

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseMove(const UPoint&) override { return true; }
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool onKeyDown(const UKeyCode& key) override;
    void focusOut() override {}
    void showFocus(bool show) override;
    bool resizeSubViews(const URect& oldClient) override;
    void autoSize(int32_t hMargin, int32_t vMargin) override;
    void updateClientRect() override;
    bool onFrameMouseDown(const UPoint& p, int32_t buttons) override;
    bool isValueEditor() override { return true; }
    void getDisplayText(FString& out) override;
    UFont& getTextFont() override;

    // ---- Added operations, in this order ----
    // The menu of the menu value behind the value (through proxies), or null.
    virtual UMenu* getMenu();
    // A new position-mode menu value for the menu, bound as the old value was.
    virtual void setMenu(UMenu* menu);

    // Where a list of the choices opens and how large it is (left and top
    // offset it from the bottom-left corner; 0 or less: the defaults).
    void setPopupSize(const URect& r) { popupSize = r; }
    const URect& getPopupSize() const { return popupSize; }
    // Space opens the choices, and a click beside the box takes the focus.
    void setKeyboardAccess(bool state);
    uint16_t getMenuState() const { return menuState; }
    bool isOpen() const { return menuState & kChoicesOpen; }

    // Shows the value's choices at a screen point and sets the value to the
    // chosen one between beginEdit and endEdit. Answers the chosen entry's
    // position (a menu value in tag mode) or the number set; negative when
    // nothing was chosen. In command mode no entry is marked.
    static int32_t popupValue(const UPoint& where, UValue* value, bool menuBreak, bool commandMode);
    // A new menu (the caller's reference): one entry per number from the
    // minimum to the maximum, with the number as tag and the target, the
    // current one checked unless in command mode.
    static UMenu* buildMenuFromValue(UValue* value, CmObject* target, bool menuBreak, bool commandMode);
    // The menu value behind a value, looking through value proxies; null for any other value.
    static UMenuValue* findMenuValue(UValue* value);

private:
    bool has(int32_t bits) const { return (style & bits) != 0; }
    int32_t arrowBoxWidth() const { return has(kLed) ? kLedArrowBoxWidth : kArrowBoxWidth; }
    bool isMouseOver() const { return (flags & kStateFlag) != 0; }
    bool isHiddenAtMinimum();
    void drawDropButton(UDrawPort& port);
    // Redraws the drop button as the open state says; true when it was drawn.
    bool redrawDropButton();
    void openChoices();
    void openMenuValue(UValue* v, UMenuValue* menuValue, const UPoint& where);
    void openBuiltMenu(UValue* v, const UPoint& where);
    // The choices in a string list that pops up below the control.
    void openList(UValue* v, UMenuValue* menuValue, const UPoint& where);
    // Border, vertical bar, type-ahead.
    static constexpr uint64_t kPopupListStyle = 0x8000012;

    URect popupSize;
    uint16_t menuState = 0;
};
