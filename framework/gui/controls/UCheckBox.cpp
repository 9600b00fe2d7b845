/*
 * Passes construction on to the scheme-drawn classes, then fits the control to its title.
 */
#include "framework/gui/controls/UCheckBox.h"

UCheckBox::UCheckBox(const URect& size, UValue* value, const char* title) : UCustomCheckBox(size, value, title)
{
    autoSize(0, 0);
}

URadioButton::URadioButton(const URect& size, UValue* value, const char* title)
    : UCustomRadioButton(size, value, title)
{
    autoSize(0, 0);
}
