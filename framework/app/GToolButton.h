#pragma once
// Choosing the editing tool: a button per tool (the edit controller's tool
// group and the tool popup hold them), which opens the tool's option menu
// when the tool already chosen is clicked again, and a small popup window of
// the visible tools that opens at the mouse.

#include <cstdint>

#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/controls/USwitch.h"

class GEditController;
class GTool;
class UBitmap;
class UValue;

class GToolButton : public UIconSwitch
{
    CM_DECLARE_REGISTERED_CLASS(GToolButton, UIconSwitch)

public:
    GToolButton() = default;
    // Takes over one reference on the tool from the creator; shows its icon
    // and title and, for a tool with options, follows the current option.
    GToolButton(const URect& size, UBitmap* bitmap, GTool* tool, int32_t style, UValue* value = nullptr);
    GToolButton(const GToolButton& other);
    GToolButton& operator=(const GToolButton&) = delete;
    ~GToolButton() override;

    void update(CmObject* sender, int32_t code) override;
    bool onMouseDown(const UPoint& p) override;

    GTool* getTool() const { return tool; }

protected:
    // The tool's options below the button; a chosen other option becomes current.
    void runOptionMenu();

private:
    GTool* tool = nullptr;
};

// The size of a tool group's button: one of the four frames of the bitmap,
// 30 x 30 without one.
void getToolButtonRect(UBitmap* bitmap, URect& out);

class GToolPopup : public UPopupWindow
{
    CM_DECLARE_CLASS(GToolPopup, UPopupWindow)

public:
    // Builds the buttons of the controller's visible tools and shows the
    // popup at the mouse; without the skin's switch bitmap it stays empty
    // and hidden. The controller is not counted.
    GToolPopup(GEditController* controller, bool rightClick);
    GToolPopup(const GToolPopup& other);
    GToolPopup& operator=(const GToolPopup&) = delete;

    void update(CmObject* sender, int32_t code) override;
    bool onMouseUp(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;

    GEditController* getController() const { return controller; }
    bool isRightClick() const { return rightClick; }

private:
    void setActiveButtons(const UPoint* p);

    GEditController* controller = nullptr;
    bool rightClick = false;
};
