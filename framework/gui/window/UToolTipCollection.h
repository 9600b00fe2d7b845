#pragma once
// The one tooltip follower of the process: the controller tells it where the
// mouse is over a window; it finds the frontmost view there that has a tip,
// hands that view's text to the window's tooltip control, and tells every
// registered display (a status line bound to the tip) which view it is.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/value/IController.h"
#include "platform/gui/Window.h"

class UStringValue;
class UView;

class IToolTipDisplay
{
public:
    virtual void showToolTip(UView* root, const UPoint& where, UView* view) = 0;
    virtual void hideToolTip() = 0;

protected:
    ~IToolTipDisplay() = default;
};

class UToolTipCollection : public CmObject
{
    CM_DECLARE_CLASS(UToolTipCollection, CmObject)

public:
    enum Options : int32_t
    {
        kShowNative = 0x1,
        kTellDisplays = 0x2,
    };

    static UToolTipCollection& instance();

    // The mouse moved over a root view (a window), at a point in its coordinates.
    bool updateTip(UView* root, const UPoint& where);
    void refreshDisplays(UView* view);
    bool hideTip();
    void viewGone(UView* view);
    UView* findTipView(UView* root, const UPoint& where);
    void getTipText(UView* view, const UPoint& where, FString& out);

    void addDisplay(IToolTipDisplay* display);
    void removeDisplay(IToolTipDisplay* display);
    // A mouse message of a native control (button, edit field, scroll bar),
    // from its window procedure: the tooltip control of the window it sits in
    // sees only that window's own messages otherwise.
    static void relayFromControl(platform::WindowHandle control, uint32_t message, platform::WParam wParam,
                                 platform::LParam lParam);
    bool showsInDisplays() const { return options & kTellDisplays; }
    int32_t getOptions() const { return options; }
    void setOptions(int32_t value) { options = value; }
    UView* getCurrentView() const { return current; }
    const FString& getCurrentText() const { return currentText; }

private:
    UView* current = nullptr;
    FString currentText;
    int32_t reserved = 0;
    int32_t options = kShowNative | kTellDisplays;
    std::vector<IToolTipDisplay*> displays;
};

// A controller that shows the current tip as the string value "tipValue", so a
// skin can show it in a status line; it follows the mouse over the tracked
// view while the GUI is idle.
class UToolTipDisplay : public FController, public IToolTipDisplay
{
    CM_DECLARE_CLASS(UToolTipDisplay, FController)

public:
    UToolTipDisplay();
    UToolTipDisplay(const UToolTipDisplay&) = delete;
    ~UToolTipDisplay() override;

    UValue* getParameter(const char* name) override;
    // The tip value's text becomes the tracked view's tip for the point (in its own coordinates).
    virtual void describeView(const UPoint& local);
    void setIdleTracking(bool state);
    void setRootFilter(UView* root) { rootFilter = root; }
    UView* getTrackedView() const { return trackedView; }
    UStringValue* getTipValue() const { return tipValue; }

    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    void showToolTip(UView* root, const UPoint& where, UView* view) override;
    void hideToolTip() override;

private:
    UView* rootFilter = nullptr;
    UStringValue* tipValue = nullptr;
    UView* trackedView = nullptr;
    UPoint mousePosition;
    bool idleRegistered = false;
};
