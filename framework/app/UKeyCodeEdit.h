#pragma once
// The key input of the key-command editors: it takes one key press, keeps it
// and shows its text. The keys a dialog needs for itself (Tab and Shift+Tab to
// move the focus, the page keys, F1 for help) and the modifier keys alone are
// left to the dialog. Its dependents hear of every key taken (code 1) and read
// it with getKey.

#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/window/UKeyCode.h"

class UKeyCodeEdit : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UKeyCodeEdit, UTextDisplay)

public:
    UKeyCodeEdit();
    UKeyCodeEdit(const URect& size, int32_t style);
    UKeyCodeEdit(const UKeyCodeEdit& other) = default;

    bool onKeyDown(const UKeyCode& key) override;
    void focusIn() override;
    void focusOut() override;

    // The last key taken, its character upper-cased; all zero before the first.
    const UKeyCode& getKey() const { return key; }

    // Whether the key input keeps this key rather than leaving it to the dialog.
    static bool takesKey(const UKeyCode& key);

private:
    void applyFocusLook();

    UKeyCode key;
};
