#pragma once
// The standard check box and radio button: the scheme-drawn ones under names
// of their own, sized to their titles.

#include "framework/gui/controls/UCheckBoxBase.h"

class UCheckBox : public UCustomCheckBox
{
    CM_DECLARE_CLASS(UCheckBox, UCustomCheckBox)

public:
    UCheckBox() = default;
    UCheckBox(const URect& size, UValue* value, const char* title);
    UCheckBox(const UCheckBox& other) = default;
};

class URadioButton : public UCustomRadioButton
{
    CM_DECLARE_CLASS(URadioButton, UCustomRadioButton)

public:
    URadioButton() = default;
    URadioButton(const URect& size, UValue* value, const char* title);
    URadioButton(const URadioButton& other) = default;
};
