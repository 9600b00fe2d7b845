#pragma once
// Static text: one line in the scheme's label font and colour, aligned inside
// the view, optionally sized to its text. The text is the view's name.

#include "framework/gui/draw/UFont.h"
#include "framework/gui/window/UView.h"

class ULabel : public UView
{
    CM_DECLARE_CLASS(ULabel, UView)

public:
    // Alignment: low four bits 1 left, 2 right, else centred; 0x10 top,
    // 0x20 bottom, else centred.
    static constexpr int32_t kLeft = 0x1, kRight = 0x2, kTop = 0x10, kBottom = 0x20;
    static constexpr int32_t kSizeToText = 0x1;

    ULabel();
    ULabel(const URect& rect, const FString& text, int32_t alignment, int32_t flags);
    ULabel(const ULabel& other);

    bool draw(const URect& update) override;
    void setName(const FString& text) override;
    bool resizeSubViews(const URect& oldSize) override;
    void autoSize(int32_t hMargin, int32_t vMargin) override;
    virtual void setFont(const UFont& newFont);

    const UFont& getFont() const { return font; }
    int32_t getAlignment() const { return alignment; }
    int32_t getLabelFlags() const { return labelFlags; }

private:
    UFont font;
    int32_t alignment = 0;
    int32_t labelFlags = 0;
};

// A label that shows and hides itself with the tick count while it blinks.
class UBlinkingLabel : public ULabel
{
public:
    UBlinkingLabel(const URect& rect, const FString& text, int32_t alignment, int32_t flags);
    ~UBlinkingLabel() override;

    // A copy is a plain label: blinking belongs to the registered original.
    CmObject* clone() const override { return ULabel::clone(); }
    int32_t notify(FMessage& message) override;

    void setBlinking(bool on);
    bool isBlinking() const { return blinking; }
    int32_t getPeriod() const { return period; }

private:
    bool blinking = false;
    int32_t period = 500;
};
