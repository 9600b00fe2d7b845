#pragma once
// A text switch of the push-button kind that shows a help topic when pressed.
// It gives its topic to its window, so the help key there shows the same page.

#include "framework/gui/controls/UTextSwitch.h"

class UHelpSwitch : public UTextSwitch
{
    CM_DECLARE_CLASS(UHelpSwitch, UTextSwitch)

public:
    // A null title is the translated "Help"; a null value is one of the switch's own.
    UHelpSwitch(const URect& rect, const char* title, const char* topic, UValue* value);
    UHelpSwitch(const UHelpSwitch& other) = default;

    void update(CmObject* sender, int32_t code) override;
    bool attached(UView* parent) override;

    const FString& getHelpTopic() const { return topic; }
    // Also the topic of the window the switch lies in.
    void setHelpTopic(const char* text);

private:
    FString topic;
};
