#include "framework/app/GApplicationPreferences.h"

#include <vector>

#include "framework/app/GPreferenceManager.h"
#include "framework/app/UsageProfile.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(GMaxUndoValue);
CM_REGISTER_CLASS(GPrefLink);

// ---- GMaxUndoValue ----

void GMaxUndoValue::toString(FString& out) const
{
    if (value == maximum)
        out.assign("oo");
    else
        UIntValue::toString(out);
}

void GMaxUndoValue::setText(const char* text)
{
    if (text && *text >= '0' && *text <= '9')
        UIntValue::setText(text);
    else
        setValue(maximum);
}

// ---- GPrefLink ----

UView* GPrefLink::createControl(const URect& rect)
{
    if (getName().isEmpty() || target.isEmpty())
        return nullptr;
    const int32_t height = UScheme::getDialogMetric("datafieldheight");
    return ULinkView::createTextLink(URect(rect.left, rect.top, rect.right, rect.top + height), getName(), target);
}

// ---- The standard preferences ----

namespace {

constexpr const char* kGroup = "GApplication";
constexpr int32_t kDefaultDragDelay = 200;

const char* const kKnobModes[] = {"Circular", "Relative Circular", "Linear", nullptr};
const char* const kSliderModes[] = {"Jump", "Touch", "Ramp", "Relative", nullptr};
const char* const kStartupChoices[] = {"Do Nothing",          "Open Last Project",    "Open 'Default' Template",
                                       "Show Open Dialog",    "Show Template Dialog", "Show Open Options Dialog",
                                       nullptr};

// The choices as the user reads them.
UStringListValue* newChoices(const char* const* texts)
{
    std::vector<const char*> translated;
    for (const char* const* t = texts; *t; ++t)
        translated.push_back(translateText(*t));
    translated.push_back(nullptr);
    return new UStringListValue(translated.data());
}

class Adder
{
public:
    Adder(GPreferenceManager& manager, GPreferenceCallback callback) : manager(manager), callback(callback) {}

    // A value preference with its tag; `key` names its setting in the group,
    // else `identifier` its setting that the application keeps itself.
    GPreferenceValue* value(int32_t kind, const char* title, int32_t tag, UValue* value, const char* key,
                            const char* identifier = nullptr)
    {
        auto* preference = new GPreferenceValue(kind, translateText(title), callback, tag, value);
        if (key)
            preference->setStorage(kGroup, key);
        else if (identifier)
            preference->setStorageName(identifier);
        return preference;
    }
    void add(GPreference* preference, const char* sortKey, const char* folder, const char* subFolder = nullptr)
    {
        const char* path[] = {translateText(folder), subFolder ? translateText(subFolder) : nullptr, nullptr};
        manager.addPreference(preference, path, sortKey);
    }

private:
    GPreferenceManager& manager;
    GPreferenceCallback callback;
};

} // namespace

void addStandardPreferences(GPreferenceManager& manager, int32_t flags, bool frameless, GPreferenceCallback callback)
{
    Adder adder(manager, callback);
    if (flags & kPrefKnobMode)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "Knob Mode", kTagKnobMode, newChoices(kKnobModes),
                              "Knob Mode"),
                  "z Controls", "Editing", "Controls");
    if (flags & kPrefSliderMode)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "Slider Mode", kTagSliderMode, newChoices(kSliderModes),
                              "Slider Mode"),
                  "z Controls", "Editing", "Controls");
    if (flags & kPrefShowTips)
        adder.add(adder.value(GPreferenceValue::kCheckBox, "Show Tips", kTagShowTips, nullptr, "Show Tips"), "edit",
                  "General");
    if (flags & kPrefDragDelay) {
        if (UController* controller = UController::getInstance())
            controller->setDragDelay(kDefaultDragDelay);
        GPreferenceValue* delay =
            adder.value(GPreferenceValue::kNumberBox, "Drag Delay", kTagDragDelay, new UIntValue(0, 500), "Drag Delay");
        delay->setUnit("ms");
        adder.add(delay, "edit", "Editing");
    }
    if (flags & kPrefMaximumUndo)
        adder.add(adder.value(GPreferenceValue::kNumberBox, "Maximum Undo", kTagMaximumUndo,
                              new GMaxUndoValue(1, 100000), "Maximum Undo"),
                  "edit", "General");
    if (flags & kPrefAutoSave) {
        adder.add(adder.value(GPreferenceValue::kCheckBox, "Auto Save", kTagAutoSave, nullptr, nullptr,
                              "GApplication - AutosaveOnOff"),
                  "autoSave", "General");
        auto* minutes = new UFloatValue(0.5f, 60.0f);
        minutes->setPrecision(1);
        GPreferenceValue* interval = adder.value(GPreferenceValue::kNumberBox, "Auto Save Interval",
                                                 kTagAutoSaveInterval, minutes, nullptr, "GApplication - AutosaveInterval");
        interval->setUnit("min");
        adder.add(interval, "autoSave", "General");
        if (flags & kPrefBackupFiles)
            adder.add(adder.value(GPreferenceValue::kNumberBox, "Maximum Backup Files", kTagBackupFiles,
                                  new UIntValue(1, 25), nullptr, "GApplication - AutosaveVersions"),
                      "autoSave", "General");
    }
    if (flags & kPrefStartup)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "On Startup", kTagStartup,
                              newChoices(frameless ? kStartupChoices + 1 : kStartupChoices), nullptr,
                              "GApplication - StartupAction"),
                  "startup", "General");
    if (flags & kPrefUsageProfile) {
        adder.add(adder.value(GPreferenceValue::kCheckBox, "Usage Profile", kTagUsageProfile, nullptr, "Usage Profile"),
                  "usage profile", "General");
        adder.add(adder.value(GPreferenceValue::kButton, "Send Usage Profile to Quillmark", kTagSendUsageProfile,
                              nullptr, nullptr),
                  "usage profile", "General");
        const FString page = getUsageProfilingPage();
        adder.add(new GPrefLink(translateText("Usage Profiling Info"), page.text()), "usage profile", "General");
    }
}
