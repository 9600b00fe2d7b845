#pragma once
// A text display that keeps its value's text but draws only its background.

#include "framework/gui/controls/UTextDisplay.h"

class USegmentedValueBox : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(USegmentedValueBox, UTextDisplay)

public:
    USegmentedValueBox();
    USegmentedValueBox(const URect& size, int32_t style, const FString& name, UValue* value);
    USegmentedValueBox(const USegmentedValueBox& other) = default;

    void update(CmObject* sender, int32_t code) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override { return UView::drawRect(r); }
    bool onMouseDown(const UPoint& p) override { return UView::onMouseDown(p); }
    // Every key is taken, to no effect.
    bool onKeyDown(const UKeyCode&) override { return true; }
    void focusIn() override {}
    void focusOut() override { invalidate(); }
    bool isValueEditor() override { return true; }
    void drawText(UDrawDevice&, const URect&) override {}

    const FString& getValueText() const { return valueText; }

private:
    FString valueText;
    FString secondText;
    // Part of the class's record; nothing gives them a meaning.
    [[maybe_unused]] int32_t number = 0;
    [[maybe_unused]] int16_t shortNumber = 0;
};
