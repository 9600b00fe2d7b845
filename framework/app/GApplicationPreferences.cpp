/*
 * Builds the standard preferences that the flags ask for and keeps them in step with the running
 * program through one callback. addPreferences() hands addStandardPreferences() the application's
 * preference manager and preferenceChanged(); each value preference is made with a tag, given its
 * storage and then added under its folders. The callback works in two directions: with apply at
 * zero it fills the value from the program, otherwise it pushes the value into the program. The
 * tag alone tells it which setting is meant, so a new preference needs a tag, an entry in
 * addStandardPreferences() and a case for both directions.
 */
#include "framework/app/GApplicationPreferences.h"

#include <vector>

#include "framework/app/GActionProcessor.h"
#include "framework/app/GApplication.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/UsageProfile.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(GMaxUndoValue);
CM_REGISTER_CLASS(GPrefLink);

// ---- GMaxUndoValue ----

void GMaxUndoValue::toString(FString& out) const
{
    // The maximum stands for unlimited, so with a range of 1 to 100000 the value 100000 shows as
    // "oo" and 99999 as a plain number.
    if (value == maximum)
        out.assign("oo");
    else
        UIntValue::toString(out);
}

// Looks at the first character alone. "20" goes to UIntValue as a number, while "oo", an empty
// text, null, "-5" and " 20" with its leading space all select the maximum. This also makes the
// "oo" that toString() writes readable again.
void GMaxUndoValue::setText(const char* text)
{
    // Typed text is the user's: the target hears of it, as of a number.
    if (text && *text >= '0' && *text <= '9')
        UIntValue::setText(text);
    else
        updateValue(maximum);
}

// ---- GPrefLink ----

UView* GPrefLink::createControl(const URect& rect)
{
    // A link without a title or without a target yields no control, so callers have to accept null
    // here.
    if (getName().isEmpty() || target.isEmpty())
        return nullptr;
    // The height comes from the scheme's metric for data fields and not from the rectangle, whose
    // bottom edge is ignored.
    const int32_t height = UScheme::getDialogMetric("datafieldheight");
    return ULinkView::createTextLink(URect(rect.left, rect.top, rect.right, rect.top + height), getName(), target);
}

// ---- The standard preferences ----

namespace {

// In milliseconds, and inside the range of 0 to 500 that the number box for it accepts.
constexpr int32_t kDefaultDragDelay = 200;

// The order matters: the list value's number goes unchanged to UKnob::setKnobMode() and comes back
// from getKnobMode(), so moving a text would tie it to another mode. The closing null ends the
// loop in newChoiceList().
const char* const kKnobModes[] = {"Circular", "Relative Circular", "Linear", nullptr};
// Ordered by the numbers that USlider::setSliderMode() takes, in the same way as the knob modes.
const char* const kSliderModes[] = {"Jump", "Touch", "Ramp", "Relative", nullptr};
// "Do Nothing" has to stay first, because the frameless mode drops it by starting one entry
// further on.
const char* const kStartupChoices[] = {"Do Nothing",          "Open Last Project",    "Open 'Default' Template",
                                       "Show Open Dialog",    "Show Template Dialog", "Show Open Options Dialog",
                                       nullptr};

// The choices as the user reads them.
UStringListValue* newChoiceList(const char* const* texts)
{
    // Translates into an array of its own and leaves the constant table untouched, so the table
    // keeps the texts by which the translation is looked up.
    std::vector<const char*> translated;
    for (const char* const* t = texts; *t; ++t)
        translated.push_back(translateText(*t));
    // The loop stops before the table's null, so the end mark has to be added again for the list
    // value.
    translated.push_back(nullptr);
    return new UStringListValue(translated.data());
}

// Carries the manager and callback through one call of addStandardPreferences(). It holds the
// manager by reference and so must not outlive it.
class PreferenceAdder
{
public:
    PreferenceAdder(GPreferenceManager& manager, GPreferenceCallback callback) : manager(manager), callback(callback) {}

    // A value preference with its tag; `key` names its setting in the group,
    // else `identifier` its setting that the application keeps itself.
    GPreferenceValue* value(int32_t kind, const char* title, int32_t tag, UValue* value, const char* key,
                            const char* identifier = nullptr)
    {
        auto* preference = new GPreferenceValue(kind, translateText(title), callback, tag, value);
        // The key wins if both names are given. With neither, as for the send button, no storage
        // is set at all.
        if (key)
            preference->setStorage(GApplication::kDefaultsGroup, key);
        else if (identifier)
            preference->setStorageName(identifier);
        return preference;
    }
    void add(GPreference* preference, const char* sortKey, const char* folder, const char* subFolder = nullptr)
    {
        // A path of folder names ended by null. Without a subfolder the second entry is already
        // null and the path ends after one folder.
        const char* path[] = {translateText(folder), subFolder ? translateText(subFolder) : nullptr, nullptr};
        manager.addPreference(preference, path, sortKey);
    }

private:
    GPreferenceManager& manager;
    GPreferenceCallback callback;
};

} // namespace

// The flags are tested one by one, so the order of the calls below is the order in which the
// manager receives the preferences, whatever order the flags have. The sort key groups related
// entries, such as the three under "autoSave".
void addStandardPreferences(GPreferenceManager& manager, int32_t flags, bool frameless, GPreferenceCallback callback)
{
    PreferenceAdder adder(manager, callback);
    if (flags & kPrefKnobMode)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "Knob Mode", kTagKnobMode, newChoiceList(kKnobModes),
                              "Knob Mode"),
                  "z Controls", "Editing", "Controls");
    if (flags & kPrefSliderMode)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "Slider Mode", kTagSliderMode, newChoiceList(kSliderModes),
                              "Slider Mode"),
                  "z Controls", "Editing", "Controls");
    if (flags & kPrefShowTips)
        adder.add(adder.value(GPreferenceValue::kCheckBox, "Show Tips", kTagShowTips, nullptr, "Show Tips"), "edit",
                  "General");
    if (flags & kPrefDragDelay) {
        // The controller gets the default before the preference is added, so a callback that reads
        // the delay from then on finds 200 rather than an earlier setting.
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
        // Minutes with one decimal, from half a minute to an hour; preferenceChanged() converts
        // them to the milliseconds that the application keeps.
        auto* minutes = new UFloatValue(0.5f, 60.0f);
        minutes->setPrecision(1);
        GPreferenceValue* interval = adder.value(GPreferenceValue::kNumberBox, "Auto Save Interval",
                                                 kTagAutoSaveInterval, minutes, nullptr, "GApplication - AutosaveInterval");
        interval->setUnit("min");
        adder.add(interval, "autoSave", "General");
        // Nested on purpose: flags of 0x18 add the backup count, while 0x10 alone adds nothing.
        if (flags & kPrefBackupFiles)
            adder.add(adder.value(GPreferenceValue::kNumberBox, "Maximum Backup Files", kTagBackupFiles,
                                  new UIntValue(1, 25), nullptr, "GApplication - AutosaveVersions"),
                      "autoSave", "General");
    }
    // Skipping the first text shifts the numbers: the entry at the start of the list is "Do
    // Nothing" normally and "Open Last Project" in the frameless mode. The callback passes the
    // number on without correcting for this.
    if (flags & kPrefStartup)
        adder.add(adder.value(GPreferenceValue::kOptionMenu, "On Startup", kTagStartup,
                              newChoiceList(frameless ? kStartupChoices + 1 : kStartupChoices), nullptr,
                              "GApplication - StartupAction"),
                  "startup", "General");
    if (flags & kPrefUsageProfile) {
        adder.add(adder.value(GPreferenceValue::kCheckBox, "Usage Profile", kTagUsageProfile, nullptr, "Usage Profile"),
                  "usage profile", "General");
        adder.add(adder.value(GPreferenceValue::kButton, "Send Usage Profile to Quillmark", kTagSendUsageProfile,
                              nullptr, nullptr),
                  "usage profile", "General");
        // The local keeps the page's text alive while the link is constructed from it.
        const FString page = getUsageProfilingPage();
        adder.add(new GPrefLink(translateText("Usage Profiling Info"), page.text()), "usage profile", "General");
    }
}

// ---- The application's usage profile and preferences ----

void GApplication::countCommandUse(const char* key, const char* name, int32_t count)
{
    // With profiling off nothing is counted, so callers need no test of their own.
    if (usageProfiling)
        countUsageProfile(usageProfile, key, name, count);
}

void GApplication::loadUsageProfile()
{
    if (usageProfiling)
        loadUsageProfileFile(usageProfile);
}

void GApplication::saveUsageProfile()
{
    if (usageProfiling)
        saveUsageProfileFile(usageProfile);
}

void GApplication::sendUsageProfile()
{
    // Unlike loading and saving, this does not stop when profiling is off; it passes the state
    // along and leaves the decision to sendUsageProfileFile().
    sendUsageProfileFile(usageProfile, usageProfiling, getApplicationName().text());
}

void GApplication::addPreferences(int32_t flags)
{
    if (GPreferenceManager* manager = GPreferenceManager::getApplicationManager())
        addStandardPreferences(*manager, flags, isFrameless(), &GApplication::preferenceChanged);
}

// Static, since the manager calls it through a plain function pointer; the application and the
// controller are therefore looked up on each call and may be null.
void GApplication::preferenceChanged(UValue* value, int32_t apply)
{
    if (!value)
        return;
    GApplication* application = getInstance();
    UController* controller = UController::getInstance();
    const int32_t tag = value->getTag();
    // Reading direction. The first switch serves settings that live outside the application, so
    // they work without one; the second needs the application. A value whose source is absent
    // keeps what it had.
    if (!apply) {
        switch (tag) {
        case kTagShowTips:
            if (controller)
                value->setValue(controller->areTooltipsEnabled() ? 1 : 0);
            break;
        case kTagMaximumUndo: {
            const int32_t limit = GActionProcessor::getMaxUndo();
            // The processor's -1 for unlimited becomes the value's maximum, which GMaxUndoValue
            // shows as "oo". The writing direction below maps it back, so 100000 itself cannot be
            // set as a real limit.
            value->setValue(limit == -1 ? value->getMax() : limit);
            break;
        }
        case kTagKnobMode:
            value->setValue(UKnob::getKnobMode());
            break;
        case kTagDragDelay:
            if (controller)
                value->setValue(int32_t(controller->getDragDelay()));
            break;
        case kTagSliderMode:
            value->setValue(USlider::getSliderMode());
            break;
        case kTagSendUsageProfile:
            value->setValue(0);
            break;
        default:
            break;
        }
        if (!application)
            return;
        switch (tag) {
        case kTagAutoSave:
            value->setValue(application->isAutoSave() ? 1 : 0);
            break;
        case kTagAutoSaveInterval:
            // The application counts milliseconds: 150000 is shown as 2.5 minutes.
            if (auto* minutes = cmCast<UFloatValue>(value))
                minutes->setFloat(float(application->getAutoSaveInterval()) / 60000.0f);
            break;
        case kTagBackupFiles:
            value->setValue(application->getAutoSaveFiles());
            break;
        case kTagStartup:
            value->setValue(application->getStartupAction());
            break;
        case kTagUsageProfile:
            value->setValue(application->isUsageProfiling() ? 1 : 0);
            break;
        default:
            break;
        }
        return;
    }
    // Writing direction. Cases that are complete without the application return at once; the
    // others fall through to the second switch.
    switch (tag) {
    case kTagShowTips:
        if (controller)
            controller->setTooltipsEnabled(value->getValue() != 0);
        return;
    case kTagMaximumUndo:
        GActionProcessor::setMaxUndo(value->getValue() == value->getMax() ? -1 : value->getValue());
        return;
    case kTagKnobMode:
        UKnob::setKnobMode(int16_t(value->getValue()));
        // The new mode is already set in UKnob when the application hears of it.
        if (application)
            application->knobModeChanged(value->getValue());
        return;
    case kTagDragDelay:
        if (controller)
            controller->setDragDelay(uint32_t(value->getValue()));
        return;
    case kTagSliderMode:
        USlider::setSliderMode(int16_t(value->getValue()));
        return;
    default:
        break;
    }
    if (!application)
        return;
    switch (tag) {
    case kTagAutoSave:
        application->setAutoSave(value->getValue() != 0);
        break;
    case kTagAutoSaveInterval:
        // The product is cut to whole milliseconds: 0.5 minutes gives 30000.
        if (auto* minutes = cmCast<UFloatValue>(value))
            application->setAutoSaveInterval(int32_t(minutes->getFloat() * 60000.0f));
        break;
    case kTagBackupFiles:
        application->setAutoSaveFiles(value->getValue());
        break;
    case kTagStartup:
        application->setStartupAction(value->getValue());
        break;
    case kTagUsageProfile:
        application->setUsageProfiling(value->getValue() != 0);
        break;
    case kTagSendUsageProfile:
        // Setting the button back reports 0 here again, which sends nothing.
        if (value->getValue() != 0) {
            application->sendUsageProfile();
            value->setValue(0);
        }
        break;
    default:
        break;
    }
}
