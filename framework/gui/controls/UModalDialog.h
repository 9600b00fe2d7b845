#pragma once
// The window of every modal dialog: it runs in the controller's nested loop
// over an owner that is disabled meanwhile, presses its focus control on
// Return, closes on Escape, offers the standard OK/Cancel row and a help
// button, and makes the dialog scheme current for the views built for it.

#include "framework/gui/window/UWindow.h"

class UControl;
class UScheme;

// The native owner a modal window disabled, and the window it was found from.
// Inside a host the owner is our editor's root; the count of open states keeps
// the controller from touching the floating panels while one is open.
struct UModalState
{
    UWindow* heldWindow = nullptr;
    platform::WindowHandle disabledOwner = nullptr;

    // Holds the view's window (else the controller's active window) and
    // disables the first ancestor of its native window that is not a child;
    // nothing while a window is held.
    void begin(UView* view);
    // Shows the panels again, enables the owner and lets the window go; nothing without an owner.
    void end();
    // The same, but the held window goes even when no owner was disabled.
    void endAndRelease();

    static int32_t getOpenCount();
};

class UModalDialog : public UWindow
{
    CM_DECLARE_CLASS(UModalDialog, UWindow)

public:
    static constexpr const char* kNativeClass = "QuillmarkModalWindowClass";
    static constexpr int32_t kAddedStyle = kDialogStyle; // 0x400f2
    static constexpr int32_t kTitleOnly = -2;            // the style word becomes 0x40040

    // A null title gives an empty one. The native window exists after construction.
    UModalDialog(const URect& size, int32_t style, const char* title);
    // The copy holds its own reference to the focus control and no modal state.
    UModalDialog(const UModalDialog& other);
    ~UModalDialog() override;

    // Passed on to the object behind the window's controller.
    void update(CmObject* sender, int32_t code) override;
    // The dialog scheme, not the application's.
    UScheme* getScheme() override;
    bool onKeyDown(const UKeyCode& key) override;
    // A running loop never keeps a dialog from closing.
    bool canClose() override { return true; }
    // Ends the loop; the native window stays until the dialog is destroyed.
    virtual bool closeWindow();
    // Closing a dialog ends its loop; its creator releases it afterwards.
    bool destroy() override { return closeWindow(); }
    bool createNativeWindow() override;
    // Shows the dialog and pumps messages until it closes.
    virtual bool runModal();

    // The control Return presses (a reference is held); null clears.
    void setFocusControl(UControl* control);
    UControl* getFocusControl() const { return focusControl; }
    // The OK button (its target's tag okTag) and, unless cancelTag is -2, Cancel.
    // `position` receives the row's origin in window coordinates.
    void addButtons(int32_t okTag, int32_t cancelTag, UPoint* position = nullptr);
    void addHelpButton(const char* topic);
    // Depth first: the first control below the view with the tag; null when none.
    static UControl* findControlByTag(UView* view, int32_t tag);

    // Sizes itself around its subviews with the margins, or to a client size,
    // leaving the subviews where and as large as they are.
    void sizeAroundViews(int32_t horizontal, int32_t vertical);
    void setClientSizeKeepingViews(const UPoint& clientSize);

    const UModalState& getModalState() const { return modalState; }
    static platform::LResult modalProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                       platform::LParam lParam);

protected:
    // Brings the whole window onto the screen's work area; one nobody placed
    // (at the screen's origin, or still where this centred it before it took
    // its final size) centred on its owner.
    void moveOnScreen() override;

    UControl* focusControl = nullptr;
    bool centred = false;
    platform::IPoint centredAt{};
    UModalState modalState;
    UScheme* savedScheme = nullptr;
};
