#pragma once
// An editable text field with an arrow button at its right edge that opens
// the choices of a second value (the list value); choosing one writes its
// text into the field's value.

#include <cstdint>

#include "framework/gui/window/UControl.h"

class UFont;
class UUpDownBox;

class UComboBox : public UControl
{
    CM_DECLARE_CLASS(UComboBox, UControl)

public:
    static constexpr int32_t kUpdateTargetOnSelect = 0x1;
    static constexpr int32_t kButtonWidth = 13;
    static constexpr int32_t kButtonTag = 100;

    UComboBox() = default;
    // A text edit of the style over the value is the field; the list value gets a reference of ours.
    UComboBox(const URect& r, int32_t editStyle, UValue* value, UValue* listValue, const char* name,
              int32_t editOption);
    // Takes over the caller's reference on the edit control.
    UComboBox(const URect& r, UValue* value, UValue* listValue, UView* editControl);
    UComboBox(const UComboBox& other);
    ~UComboBox() override;

    void update(CmObject* sender, int32_t code) override;
    bool onKeyDown(const UKeyCode& key) override;
    void focusIn() override;
    // Passed to the edit when it is a text display.
    void setFont(const UFont& font);
    // Passed to the edit when it is a text edit.
    void setTextAlignment(int32_t code);

    void setListValue(UValue* value);
    UValue* getListValue() const { return listValue; }
    // Takes over the caller's reference.
    void setEditControl(UView* control);
    UView* getEditControl() const { return edit; }
    void setUpdateTargetOnSelect(bool state);
    bool isUpdateTargetOnSelect() const { return (comboFlags & kUpdateTargetOnSelect) != 0; }
    void setPopupHeight(int32_t height) { popupHeight = height; }
    int32_t getPopupHeight() const { return popupHeight; }

    // The chosen index, or -1.
    int32_t openList();
    // The choices as a native popup menu; the chosen command, or -1.
    int32_t openMenu();

private:
    void build(UView* editControl);
    // The field shows the list value's text; the target hears of it only with the flag.
    void takeListText();
    // Below the box, on the screen.
    UPoint popupPoint();

    UValue* listValue = nullptr;
    UView* edit = nullptr; // a subview
    int32_t popupHeight = 100;
    int32_t comboFlags = kUpdateTargetOnSelect;
};
