#pragma once
// "text" and the base of the text-like controls: a view element with a text
// style, an alignment, an optional background, a display width and units.

#include "framework/gui/skin/UIViewElement.h"

class UBrush;

class UITextElement : public UIViewElement
{
public:
    UITextElement() = default;
    ~UITextElement() override;

    // The view attributes, then "style", "just", "bgcolor", "displaywidth", "units".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The view fields, style, alignment, the background (a flag and its
    // colour), display width, units, then the view extras.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UITextElement; }
    int32_t getTag() const override { return UITag::kText; }

    // What "just" defaults to: centred, for every text element but the option menu.
    virtual int32_t getDefaultAlignment() const { return 0; }

    int32_t getStyle() const { return style; }
    int32_t getAlignment() const { return alignment; }
    // Null without "bgcolor".
    UBrush* getBackground() const { return background; }
    int32_t getDisplayWidth() const { return displayWidth; }
    const FString& getUnits() const { return units; }

protected:
    // The fields after the view fields, for the text family's own forms.
    bool loadTextFields(FStream& stream);
    bool saveTextFields(FStream& stream);
    void setBackground(UBrush* brush);

    int32_t style = 0;
    // Set from the class's default when "just" is read.
    int32_t alignment = 0;
    UBrush* background = nullptr;
    int32_t displayWidth = -1;
    FString units;
};
