#pragma once
// The standard preferences that an application adds by flags: two small
// kinds of their own here, the undo depth whose largest value means
// unlimited and a preference that shows a link.

#include "framework/app/GPreference.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UIntValue.h"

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
