#pragma once
// The text field of a password: it draws one "*" for each character of its
// text, and its edit field hides what is typed. Only what is drawn is masked;
// the value and the text handed to other code stay readable.

#include "framework/gui/controls/UTextEdit.h"

class UPasswordDisplay : public UTextEdit
{
    CM_DECLARE_REGISTERED_CLASS(UPasswordDisplay, UTextEdit)

public:
    UPasswordDisplay() { cell.setFlag(UTextEditCell::kMasked, true); }
    UPasswordDisplay(const URect& size, int32_t style, UValue* value, const FString& name, int32_t textWidth);
    // Over a new string value with the text (the display keeps the only reference).
    UPasswordDisplay(const URect& size, int32_t style, const char* text, const FString& name, int32_t textWidth);
    UPasswordDisplay(const UPasswordDisplay& other) = default;

    // While masking: a "*" for each character.
    void getDisplayText(FString& out) override;
    // Draws masked.
    void drawText(UDrawDevice& port, const URect& r) override;
};
