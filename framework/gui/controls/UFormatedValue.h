#pragma once
// Numbers of recurring kinds (sample rates, channel counts, bit depths, bit
// rates, sizes, dates and durations) as text in one house style, and the
// integer value whose text is one of those kinds. Numbers are printed with a
// point as decimal separator whatever the process locale; dates and times in
// the framework's user language.

#include "framework/gui/value/UIntValue.h"

#include <cstddef>
#include <cstdint>

class CmTime;

// Format kinds.
inline constexpr int32_t kFormatPlain = -1;
inline constexpr int32_t kFormatSampleRate = 0;
inline constexpr int32_t kFormatChannels = 1;
inline constexpr int32_t kFormatBitDepth = 2;
inline constexpr int32_t kFormatBitRate = 3;
inline constexpr int32_t kFormatByteSize = 4;
inline constexpr int32_t kFormatDateTime = 5;
inline constexpr int32_t kFormatDuration = 6;

// Room enough for every text of these functions.
inline constexpr size_t kFormatBufferSize = 128;

// Date-and-time values (kind 5, formatDateTime) count seconds from 1 January
// 1970: an int32 count from the framework's own start (1901) would end in 1969.
class UFormatedValue : public UIntValue
{
    CM_DECLARE_CLASS(UFormatedValue, UIntValue)

public:
    // Kind 5 takes the whole int32 range.
    UFormatedValue(int32_t kind = kFormatPlain, int32_t minimum = 0, int32_t maximum = 0);
    UFormatedValue(const UFormatedValue& other) = default;

    void toString(FString& out) const override;
    // Kind 5 reads a date and time (a text that is none reports the value
    // unchanged); the others read a number.
    void setText(const char* text) override;

    int32_t getFormatKind() const { return kind; }
    // Kind 5 only.
    bool getTime(CmTime& time) const;
    void setTime(const CmTime& time);

private:
    int32_t kind;
};

char* formatSampleRate(char* buffer, float hertz);
char* formatBitDepth(char* buffer, int32_t bits);
char* formatBitRate(char* buffer, int32_t bitsPerSecond);
char* formatChannels(char* buffer, uint32_t count);
char* formatByteSize(char* buffer, double bytes);
// Unit mode 0 none, 2 the word, any other the letter of the leading part.
char* formatTime(char* buffer, uint32_t seconds, bool twoDigits, int32_t unitMode);
char* formatClockTime(char* buffer, uint32_t seconds, bool twoDigits);
FString& formatDuration(FString& out, uint32_t seconds, bool dropSeconds);
FString& formatDateTime(FString& out, int32_t timeValue);
char* formatNumber(char* buffer, double number, int32_t decimals);
FString& formatNumberString(FString& out, double number, int32_t decimals);
// A kind outside the table leaves the buffer as it was.
char* formatValue(char* buffer, int64_t value, int32_t kind);
FString& formatValueString(FString& out, int64_t value, int32_t kind);
// "Song" -> "Song Copy" -> "Song Copy 2" -> "Song Copy 3".
FString& makeCopyName(FString& name);
const char* timeUnitName(int32_t unit, bool singular);
const char* timeUnitLetter(int32_t unit);
double secondsToHours(double seconds);
uint32_t daysOfSeconds(uint32_t seconds);
uint32_t hourOfDay(uint32_t seconds);
uint32_t minuteOfHour(uint32_t seconds);
uint32_t secondOfMinute(uint32_t seconds);
double absoluteValue(const double* value);
