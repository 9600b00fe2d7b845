#pragma once
// The standard preferences that an application adds by flags: two small
// kinds of their own here, the undo depth whose largest value means
// unlimited and a preference that shows a link.

#include "framework/app/GPreference.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UIntValue.h"

class GPreferenceManager;

// The flags that choose the standard preferences.
enum GApplicationPreferenceFlags : int32_t
{
    kPrefKnobMode = 0x1,
    kPrefShowTips = 0x2,
    kPrefMaximumUndo = 0x4,
    kPrefAutoSave = 0x8,
    kPrefBackupFiles = 0x10, // only with kPrefAutoSave
    kPrefStartup = 0x20,
    kPrefDragDelay = 0x40,
    kPrefSliderMode = 0x80,
    kPrefUsageProfile = 0x100,
};

// The tags by which the change callback tells the standard preferences apart.
enum GApplicationPreferenceTag : int32_t
{
    kTagShowTips = 1000,
    kTagMaximumUndo = 1001,
    kTagAutoSave = 1002,
    kTagAutoSaveInterval = 1003,
    kTagBackupFiles = 1004,
    kTagStartup = 1005,
    kTagKnobMode = 1006,
    kTagDragDelay = 1007,
    kTagSliderMode = 1008,
    kTagUsageProfile = 1009,
    kTagSendUsageProfile = 1011,
};

// Adds the preferences the flags choose to the manager, each value
// preference tied to the callback with its tag. In the frameless mode the
// start-up choices leave out "Do Nothing".
void addStandardPreferences(GPreferenceManager& manager, int32_t flags, bool frameless, GPreferenceCallback callback);

class GMaxUndoValue : public UIntValue
{
    CM_DECLARE_REGISTERED_CLASS(GMaxUndoValue, UIntValue)

public:
    explicit GMaxUndoValue(int32_t minimum = 0, int32_t maximum = 1) : UIntValue(minimum, maximum) {}
    GMaxUndoValue(const GMaxUndoValue& other) = default;
    ~GMaxUndoValue() override = default;

    // "oo" at the maximum.
    void toString(FString& out) const override;
    // A text that does not begin with a digit selects the maximum.
    void setText(const char* text) override;
};

class GPrefLink : public GPreference
{
    CM_DECLARE_REGISTERED_CLASS(GPrefLink, GPreference)

public:
    explicit GPrefLink(const char* title = nullptr, const char* target = nullptr)
        : GPreference(title), target(target ? target : "")
    {
    }
    GPrefLink(const GPrefLink& other) = default;
    ~GPrefLink() override = default;

    // A text link of the title to the target; none without either.
    UView* createControl(const URect& rect) override;
    bool isValueItem() const override { return true; }

    const FString& getTarget() const { return target; }

private:
    FString target;
};
