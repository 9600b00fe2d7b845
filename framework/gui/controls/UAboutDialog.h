#pragma once
// The about box, which also serves as the splash window of the start-up: one
// picture (or the application's name), centred on the screen. As an about
// box it runs modally until clicked; as a splash window it fades in and stays
// up without a loop, showing the status texts of the start-up.

#include "framework/gui/controls/UModalDialog.h"

class UBitmap;
class UFont;
class ULabel;

class UAboutDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UAboutDialog, UModalDialog)

public:
    static constexpr int32_t kFadeSteps = 21;
    static constexpr uint32_t kFadeStepMs = 40;

    // The bitmap resource of the program module; without it the name shows.
    UAboutDialog(bool fading, const char* title, int32_t bitmapId, bool framed);
    // The bitmap may be null; the picture holds its own reference.
    UAboutDialog(bool fading, const char* title, UBitmap* bitmap, bool framed);
    UAboutDialog(const UAboutDialog& other);
    ~UAboutDialog() override;

    // A splash window fades in and returns; an about box runs, then gives
    // back the dialog's reference.
    void open();
    void setStatusText(const char* text);
    void setStatusLabel(ULabel* label) { statusLabel = label; }
    ULabel* getStatusLabel() const { return statusLabel; }
    bool isFading() const { return fading; }

    // A label sized to its text in the font, added to the parent.
    static ULabel* addLabel(UView* parent, const URect& rect, const char* text, const UFont& font, int32_t alignment);
    // The same on the view's area moved in by dx from the sides and dy from
    // the top or bottom that the alignment names.
    static ULabel* addInsetLabel(UView* view, const char* text, const UFont& font, int32_t alignment, int32_t dx,
                                 int32_t dy);

    // One more line of text, centred in the rectangle (client coordinates) in the font.
    ULabel* addTextLine(const URect& rect, const char* text, const UFont& font);

    bool onMouseDown(const UPoint& p) override;

private:
    static int32_t styleFor(bool fading, bool framed, bool picture);
    void layout(UBitmap* bitmap);

    bool fading = false;
    ULabel* statusLabel = nullptr; // not counted
};
