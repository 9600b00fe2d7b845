#pragma once
// The one tooltip follower of the process: the controller tells it where the
// mouse is over a window; it finds the frontmost view there that has a tip,
// hands that view's text to the window's tooltip control, and tells every
// registered display (a status line bound to the tip) which view it is.

#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"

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
