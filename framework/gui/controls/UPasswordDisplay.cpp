/*
 * Draws a text field's content as stars while its stored text stays as it is. The constructors
 * mark the edit cell as masked, and drawText turns masking on for the inherited drawing, during
 * which getDisplayText substitutes the stars.
 */
#include "framework/gui/controls/UPasswordDisplay.h"

#include <string>

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(UPasswordDisplay);

UPasswordDisplay::UPasswordDisplay(const URect& size, int32_t style, UValue* value, const FString& name,
                                   int32_t textWidth)
    : UTextEdit(size, style, value, name, textWidth)
{
    cell.setFlag(UTextEditCell::kMasked, true);
}

UPasswordDisplay::UPasswordDisplay(const URect& size, int32_t style, const char* text, const FString& name,
                                   int32_t textWidth)
    : UTextEdit(size, style, text, name, textWidth)
{
    cell.setFlag(UTextEditCell::kMasked, true);
}

void UPasswordDisplay::getDisplayText(FString& out)
{
    UTextEdit::getDisplayText(out);
    if (!isMasking())
        return;
    // One mark per character: the bytes of a multi-byte character count once.
    std::string stars;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "aé" is the bytes 61 C3 A9
    // and gives two stars.
    for (const char* p = out.text(); p && *p; ++p)
        if ((uint8_t(*p) & 0xC0) != 0x80)
            stars += '*';
    out = FString(stars.c_str());
}

void UPasswordDisplay::drawText(UDrawDevice& port, const URect& r)
{
    // Limited to this call, so getDisplayText returns the real text to callers outside drawing.
    setMasking(true);
    UTextEdit::drawText(port, r);
    setMasking(false);
}
