#pragma once
// Calendar values: a day number shown as a date, and seconds shown as a time
// of day. Both read and write texts in the user's language of the framework,
// never in the process locale.

#include "framework/gui/value/UIntValue.h"

class UDateValue : public UIntValue
{
    CM_DECLARE_REGISTERED_CLASS(UDateValue, UIntValue)

public:
    // Format 0 the short date, 1 the long date. Starts at today, stepped by days.
    explicit UDateValue(int32_t format = 0);
    UDateValue(const UDateValue& other) = default;

    void toString(FString& out) const override;
    // A text that is no date changes nothing.
    void setText(const char* text) override;

    void setFormat(int32_t format);
    int32_t getFormat() const { return format; }
    void setDate(const class CmDate& date);

private:
    int32_t format;
};

class USecondsValue : public UIntValue
{
    CM_DECLARE_REGISTERED_CLASS(USecondsValue, UIntValue)

public:
    // The format number is kept and copied, not read.
    explicit USecondsValue(int32_t format = 0);
    USecondsValue(const USecondsValue& other) = default;

    void toString(FString& out) const override;
    // A text that is no time or date changes nothing.
    void setText(const char* text) override;

    int32_t getFormat() const { return format; }

private:
    int32_t format;
};
