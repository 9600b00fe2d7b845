#include "framework/gui/value/UDateValue.h"

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/CmTime.h"

#include <algorithm>

CM_REGISTER_CLASS(UDateValue);
CM_REGISTER_CLASS(USecondsValue);

namespace {

int32_t dayNumberOf(const CmDate& date)
{
    const uint32_t julian = date.getJulian();
    return julian > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(julian);
}

} // namespace

UDateValue::UDateValue(int32_t format)
    : UIntValue(int32_t(CmDate::julianDay(1, 1, 1601)), int32_t(CmDate::julianDay(31, 12, 32767))), format(format)
{
    CmDate today;
    today.setToday();
    value = bound(dayNumberOf(today));
    setStepped(true);
}

void UDateValue::toString(FString& out) const
{
    out.assign("");
    CmDate(uint32_t(value)).format(out, format);
}

void UDateValue::setText(const char* text)
{
    CmDate date;
    if (text && date.parseText(text))
        updateValue(dayNumberOf(date));
}

void UDateValue::setFormat(int32_t newFormat)
{
    if (newFormat == format)
        return;
    format = newFormat;
    changed(kChanged);
}

void UDateValue::setDate(const CmDate& date)
{
    setValue(dayNumberOf(date));
}

USecondsValue::USecondsValue(int32_t format) : UIntValue(0, INT32_MAX), format(format) {}

void USecondsValue::toString(FString& out) const
{
    out.assign("");
    CmTime(int64_t(value)).formatTime(out, true);
}

void USecondsValue::setText(const char* text)
{
    CmTime time;
    if (text && time.parseText(text))
        updateValue(int32_t(std::clamp<int64_t>(time.getSeconds(), INT32_MIN, INT32_MAX)));
}
