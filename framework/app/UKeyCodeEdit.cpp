/*
 * Turns one key press into a stored key code and its display text. onKeyDown asks takesKey first:
 * a refused key returns false and leaves the field as it was. An accepted key is stored, then
 * shown, then announced, so a dependent that calls getKey on the notice already reads the new key.
 */
#include "framework/app/UKeyCodeEdit.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UController.h"

CM_REGISTER_CLASS(UKeyCodeEdit);

namespace keycodeedit {

bool isModifierKey(uint8_t code) { return code == UKeyCode::kShift || code == UKeyCode::kCtrl || code == UKeyCode::kAlt; }

// Only a to z change, 'a' (97) to 'A' (65); zero and every other code pass through.
uint8_t upperOf(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

bool takes(const UKeyCode& k)
{
    // Shift pressed alone may arrive with its own modifier bit set; the last test, which wants no
    // modifiers, would let it through.
    if (!k.character && isModifierKey(k.code))
        return false;
    // The match is exact, so Tab with Ctrl, or with Ctrl and Shift, is taken.
    if (k.code == UKeyCode::kTab && (k.modifiers == 0 || k.modifiers == kModifierShift))
        return false;
    if (k.modifiers == 0 &&
        (k.code == UKeyCode::kPageUp || k.code == UKeyCode::kPageDown || k.code == UKeyCode::kF1 || isModifierKey(k.code)))
        return false;
    return true;
}

} // namespace keycodeedit

UKeyCodeEdit::UKeyCodeEdit() { setFocusable(true); }

UKeyCodeEdit::UKeyCodeEdit(const URect& size, int32_t style) : UTextDisplay(size, style, nullptr, FString(), 0)
{
    setFocusable(true);
}

bool UKeyCodeEdit::takesKey(const UKeyCode& k) { return keycodeedit::takes(k); }

bool UKeyCodeEdit::onKeyDown(const UKeyCode& k)
{
    if (!takesKey(k))
        return false;
    key = k;
    key.character = keycodeedit::upperOf(key.character);
    FString text;
    key.toString(text, true);
    setText(text.text() ? text.text() : "");
    changed(kChanged);
    return true;
}

void UKeyCodeEdit::focusIn() { applyFocusLook(); }

void UKeyCodeEdit::focusOut() { applyFocusLook(); }

// The text keeps the field's data colour: painted in the brush's own colour
// the captured key would not show.
void UKeyCodeEdit::applyFocusLook()
{
    const UBrush back = getBrush();
    UFont look = getTextFont();
    setFont(look);
    setBrush(back);
    drawRect(URect(0, 0, getWidth(), getHeight()));
}
