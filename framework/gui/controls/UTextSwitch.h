#pragma once
// Switches that show text: the text button (a bitmap frame, a scheme button or
// a flat rollover face, with its title over it) and the bitmap switch that
// writes one of two texts in one of two fonts according to its state.

#include "framework/gui/controls/USwitch.h"
#include "framework/gui/draw/UFont.h"

class UTextEdit;

class UTextSwitch : public USwitch
{
    CM_DECLARE_CLASS(UTextSwitch, USwitch)

public:
    UTextSwitch();
    // A plain value; the font takes "labelcolor" for the kinds whose low two bits are set.
    UTextSwitch(const URect& size, UBitmap* bitmap, const char* title, int32_t style);
    UTextSwitch(const URect& size, UValue* value, UBitmap* bitmap, const char* title, int32_t style);
    // The title is the text value's text; the text value is referenced.
    UTextSwitch(const URect& size, UBitmap* bitmap, int32_t style, UValue* value, UValue* textValue);
    UTextSwitch(const UTextSwitch& other);
    ~UTextSwitch() override;

    void setName(const FString& text) override;
    void autoSize(int32_t h, int32_t v) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    // The edit field's notifications end the renaming (through the messenger).
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    void setFont(const UFont& f) { font = f; }
    const UFont& getFont() const { return font; }
    void setTextOffset(const UPoint& offset) { textOffset = offset; }
    const UPoint& getTextOffset() const { return textOffset; }
    void setAlignment(int32_t flags) { alignment = flags; }
    int32_t getAlignment() const { return alignment; }
    UValue* getTextValue() const { return textValue; }
    // The field while the title is being edited, else null.
    UTextEdit* getEditField() const { return editField; }

private:
    void initFont(bool labelColour);
    void takeTitle(const FString& title);
    bool isOnLook();

    UFont font;
    UPoint textOffset;
    UValue* textValue = nullptr;
    UTextEdit* editField = nullptr; // a sub-view while editing
    int32_t alignment = 0;
};

class UStateTextSwitch : public USwitch
{
    CM_DECLARE_CLASS(UStateTextSwitch, USwitch)

public:
    UStateTextSwitch() = default;
    UStateTextSwitch(const URect& size, UBitmap* bitmap, const char* inactiveText, const char* activeText,
                     int32_t style);
    UStateTextSwitch(const URect& size, UBitmap* bitmap, const char* inactiveText, const char* activeText,
                     UValue* value, int32_t style);
    UStateTextSwitch(const UStateTextSwitch& other) = default;

    bool draw(const URect& update) override;
    void setTextRect(const URect& r) { textRect = r; }
    const URect& getTextRect() const { return textRect; }
    UFont& getActiveFont() { return activeFont; }
    UFont& getInactiveFont() { return inactiveFont; }

private:
    void init(const char* inactive, const char* active);

    UFont activeFont;
    UFont inactiveFont;
    FString activeText;
    FString inactiveText;
    URect textRect;
};
