#include "framework/gui/controls/UHelpSwitch.h"

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"

namespace {
constexpr int32_t kButtonKind = 4;
} // namespace

UHelpSwitch::UHelpSwitch(const URect& rect, const char* title, const char* helpTopic, UValue* v)
    : UTextSwitch(rect, v, nullptr, title ? title : translateText("Help"), kButtonKind),
      topic(helpTopic ? helpTopic : "")
{
    // It hears its value only as the value's target.
    value->setTarget(this, 0, false);
    value->removeDependent(this);
}

void UHelpSwitch::update(CmObject* sender, int32_t code)
{
    UOnlineHelp* help = UOnlineHelp::getInstance();
    if (sender != value || code != kChanged || !help || value->getValue() == 0)
        return;
    help->showTopic(topic.text());
}

bool UHelpSwitch::attached(UView* parent)
{
    if (UWindow* window = getWindow())
        window->setIdentifier(topic);
    return UTextSwitch::attached(parent);
}

void UHelpSwitch::setHelpTopic(const char* text)
{
    topic = FString(text ? text : "");
    if (UWindow* window = getWindow())
        window->setIdentifier(topic);
}
