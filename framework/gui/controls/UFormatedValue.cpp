#include "framework/gui/controls/UFormatedValue.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/CmTime.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/value/UFloatValue.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* tr(const char* text)
{
    return translateText(text);
}

char* put(char* buffer, const std::string& text)
{
    if (buffer)
        platform::copyUtf8Field(buffer, kFormatBufferSize, text);
    return buffer;
}

} // namespace

// ---- UFormatedValue ----

UFormatedValue::UFormatedValue(int32_t kind, int32_t minimum, int32_t maximum)
    : UIntValue(kind == kFormatDateTime ? INT32_MIN : minimum, kind == kFormatDateTime ? INT32_MAX : maximum),
      kind(kind)
{
}

void UFormatedValue::toString(FString& out) const
{
    formatValueString(out, value, kind);
}

void UFormatedValue::setText(const char* text)
{
    if (kind != kFormatDateTime) {
        UIntValue::setText(text);
        return;
    }
    CmTime time = CmTime::fromUnixTime(value);
    if (!text || !time.parseText(text))
        time = CmTime::fromUnixTime(value);
    updateValue(int32_t(std::clamp<int64_t>(time.toUnixTime(), INT32_MIN, INT32_MAX)));
}

bool UFormatedValue::getTime(CmTime& time) const
{
    if (kind != kFormatDateTime)
        return false;
    time = CmTime::fromUnixTime(value);
    return true;
}

void UFormatedValue::setTime(const CmTime& time)
{
    setValue(int32_t(std::clamp<int64_t>(time.toUnixTime(), INT32_MIN, INT32_MAX)));
}

// ---- Free functions ----

char* formatSampleRate(char* buffer, float hertz)
{
    return put(buffer, platform::formatText("%.3f kHz", double(hertz) / 1000.0));
}

char* formatBitDepth(char* buffer, int32_t bits)
{
    return put(buffer, bits == 32 ? std::string("32 bit float") : platform::formatText("%d bit", bits));
}

char* formatBitRate(char* buffer, int32_t bitsPerSecond)
{
    return put(buffer, platform::formatText("%lu kBit/s", (unsigned long)uint32_t(bitsPerSecond / 1000)));
}

char* formatChannels(char* buffer, uint32_t count)
{
    if (count == 1)
        return put(buffer, tr("Mono"));
    if (count == 2)
        return put(buffer, tr("Stereo"));
    return put(buffer, platform::formatText("%d %s", int(count), tr("Channels")));
}

char* formatByteSize(char* buffer, double bytes)
{
    int unit = 1;
    while (bytes > 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    static const char* const units[] = {"Bytes", "KB", "MB", "GB"};
    if (unit == 1)
        return put(buffer, platform::formatText("%d %s", int(truncateToInt32(bytes)), tr(units[0])));
    return put(buffer, platform::formatText("%.2f %s", bytes, tr(units[unit - 1])));
}

char* formatTime(char* buffer, uint32_t seconds, bool twoDigits, int32_t unitMode)
{
    const uint32_t h = seconds / 3600;
    const uint32_t m = (seconds % 3600) / 60;
    const uint32_t s = seconds % 60;
    std::string text;
    int32_t unit = 2;
    uint32_t leading = s;
    if (h != 0) {
        text = platform::formatText(twoDigits ? "%.2u:%.2u:%.2u" : "%u:%.2u:%.2u", h, m, s);
        unit = 0, leading = h;
    } else if (m != 0) {
        text = platform::formatText(twoDigits ? "%.2u:%.2u" : "%u:%.2u", m, s);
        unit = 1, leading = m;
    } else {
        text = platform::formatText(twoDigits ? "%.2u" : "%u", s);
    }
    if (unitMode != 0) {
        text += ' ';
        text += unitMode == 2 ? timeUnitName(unit, leading == 1) : timeUnitLetter(unit);
    }
    return put(buffer, text);
}

char* formatClockTime(char* buffer, uint32_t seconds, bool twoDigits)
{
    return put(buffer, platform::formatText(twoDigits ? "%.2u:%.2u:%.2u" : "%u:%.2u:%.2u", seconds / 3600,
                                            (seconds % 3600) / 60, seconds % 60));
}

FString& formatDuration(FString& out, uint32_t seconds, bool dropSeconds)
{
    if (seconds <= 60) {
        out.assign(platform::formatText("%u %s", seconds, timeUnitName(2, seconds == 1)).c_str());
        return out;
    }
    const uint32_t h = daysOfSeconds(seconds) * 24 + hourOfDay(seconds);
    const uint32_t m = minuteOfHour(seconds);
    uint32_t s = secondOfMinute(seconds);
    std::string text;
    if (h != 0) {
        text += platform::formatText("%u %s", h, timeUnitName(0, h == 1));
        if (dropSeconds)
            s = 0;
        if (m != 0 || s != 0)
            text += ", ";
    }
    if (m != 0) {
        text += platform::formatText("%u %s", m, timeUnitName(1, m == 1));
        if (s != 0)
            text += ", ";
    }
    if (s != 0)
        text += platform::formatText("%u %s", s, timeUnitName(2, s == 1));
    out.assign(text.c_str());
    return out;
}

FString& formatDateTime(FString& out, int32_t timeValue)
{
    const CmTime time = CmTime::fromUnixTime(timeValue);
    CmDate date;
    time.getDate(date);
    FString datePart;
    date.format(datePart, 0);
    FString timePart;
    time.formatTime(timePart, false);
    out = datePart;
    out.append(" ");
    out.appendString(timePart);
    return out;
}

char* formatNumber(char* buffer, double number, int32_t decimals)
{
    FString text;
    formatFloatText(text, number, decimals);
    return put(buffer, text.text());
}

FString& formatNumberString(FString& out, double number, int32_t decimals)
{
    formatFloatText(out, number, decimals);
    return out;
}

char* formatValue(char* buffer, int64_t value, int32_t kind)
{
    switch (kind) {
    case kFormatPlain:
        return put(buffer, platform::formatText("%lld", (long long)value));
    case kFormatSampleRate:
        return put(buffer, platform::formatText("%.3f kHz", double(float(value)) / 1000.0));
    case kFormatChannels:
        return formatChannels(buffer, uint32_t(value));
    case kFormatBitDepth:
        return formatBitDepth(buffer, int32_t(value));
    case kFormatBitRate:
        return put(buffer, platform::formatText("%lu kBit/s", (unsigned long)uint32_t(value / 1000)));
    case kFormatByteSize:
        return formatByteSize(buffer, double(value));
    case kFormatDateTime:
    case kFormatDuration: {
        FString text;
        formatValueString(text, value, kind);
        return put(buffer, text.text());
    }
    default:
        return buffer;
    }
}

FString& formatValueString(FString& out, int64_t value, int32_t kind)
{
    if (kind == kFormatDateTime)
        return formatDateTime(out, int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
    if (kind == kFormatDuration)
        return formatDuration(out, uint32_t(std::clamp<int64_t>(value, 0, UINT32_MAX)), true);
    char buffer[kFormatBufferSize] = {};
    formatValue(buffer, value, kind);
    out.assign(buffer);
    return out;
}

FString& makeCopyName(FString& name)
{
    const char* copyWord = tr("Copy");
    const std::string text(name.text());
    const size_t at = *copyWord ? text.rfind(copyWord) : std::string::npos;
    if (at == std::string::npos) {
        name.assign(platform::formatText("%s %s", text.c_str(), copyWord).c_str());
        return name;
    }
    std::string shortened = text;
    if (at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]))) {
        size_t end = at;
        while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
            --end;
        shortened = text.substr(0, end);
    }
    std::string rest = text.substr(at + std::strlen(copyWord));
    int64_t number = 0;
    const platform::ParseResult read = platform::parseInt64(rest, number);
    if (read.consumed > 0 && number != 0 && number < INT64_MAX)
        name.assign(platform::formatText("%s %s %lld", shortened.c_str(), copyWord, (long long)(number + 1)).c_str());
    else
        name.assign(platform::formatText("%s %s %d", shortened.c_str(), copyWord, 2).c_str());
    return name;
}

const char* timeUnitName(int32_t unit, bool singular)
{
    switch (unit) {
    case 0:
        return tr(singular ? "hour" : "hours");
    case 1:
        return tr(singular ? "minute" : "minutes");
    case 2:
        return tr(singular ? "second" : "seconds");
    default:
        return "";
    }
}

const char* timeUnitLetter(int32_t unit)
{
    switch (unit) {
    case 0:
        return "h";
    case 1:
        return "m";
    case 2:
        return "s";
    default:
        return "";
    }
}

double secondsToHours(double seconds)
{
    return seconds / 3600;
}

uint32_t daysOfSeconds(uint32_t seconds)
{
    return seconds / 86400;
}

uint32_t hourOfDay(uint32_t seconds)
{
    return (seconds % 86400) / 3600;
}

uint32_t minuteOfHour(uint32_t seconds)
{
    return (seconds % 3600) / 60;
}

uint32_t secondOfMinute(uint32_t seconds)
{
    return seconds % 60;
}

double absoluteValue(const double* value)
{
    return value ? std::fabs(*value) : 0.0;
}

namespace {

// The framework's time values show durations in this form.
void appendDuration(FString& out, int64_t seconds, bool dropSeconds)
{
    FString text;
    formatDuration(text, uint32_t(std::clamp<int64_t>(seconds, 0, UINT32_MAX)), dropSeconds);
    out.appendString(text);
}

bool installDurationFormatter()
{
    setDurationFormatter(&appendDuration);
    return true;
}

[[maybe_unused]] FInitializer durationInitializer(&installDurationFormatter, "UFormatedValue");

} // namespace
