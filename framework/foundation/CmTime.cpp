#include "framework/foundation/CmTime.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FTranslationHook.h"

#include "platform/Text.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>

// Version 1: the count is stored in 64 bits.
CM_REGISTER_CLASS_VERSION(CmTime, 1);

namespace {

constexpr int64_t kDay = 86400;
// Beyond this the system's calendar functions are not asked.
constexpr int64_t kLargestCount = int64_t(1) << 50;

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t floorMod(int64_t a, int64_t b)
{
    return a - floorDiv(a, b) * b;
}

// Values on the first day of the count (and the day around it, which the
// offset may reach) are times of day without a date.
bool isTimeOfDay(int64_t value)
{
    return value > -kDay && value < 2 * kDay;
}

struct LocalClock
{
    int64_t local; // wall-clock seconds on the count's own day grid
    bool daylight;
};

LocalClock localClock(int64_t value)
{
    if (isTimeOfDay(value) || value < -kLargestCount || value > kLargestCount)
        return {value - CmTime::standardOffset(), false};
    tzset();
    const std::time_t unixTime = std::time_t(value - CmTime::kUnixEpoch);
    std::tm parts{};
    if (!localtime_r(&unixTime, &parts))
        return {value - CmTime::standardOffset(), false};
    return {value + parts.tm_gmtoff, parts.tm_isdst > 0};
}

int64_t plainCount(const CmDate& date, int32_t hour, int32_t minute, int32_t second)
{
    return (int64_t(date.getJulian()) - int64_t(CmDate::kEpochJulian)) * kDay + 3600 * int64_t(hour)
         + 60 * int64_t(minute) + second + CmTime::standardOffset();
}

std::atomic<FDurationFormatter> durationFormatter{nullptr};

void appendUnit(std::string& out, int64_t count, const char* one, const char* many)
{
    if (!out.empty())
        out += ", ";
    out += platform::formatInt(count);
    out += ' ';
    out += translateText(count == 1 ? one : many);
}

void builtInDuration(FString& out, int64_t seconds, bool dropSeconds)
{
    std::string text;
    if (seconds <= 60) {
        appendUnit(text, seconds, "second", "seconds");
    } else {
        const int64_t hours = seconds / 3600;
        const int64_t minutes = seconds % 3600 / 60;
        const int64_t rest = seconds % 60;
        if (hours)
            appendUnit(text, hours, "hour", "hours");
        if (minutes || !hours)
            appendUnit(text, minutes, "minute", "minutes");
        if (rest && !dropSeconds)
            appendUnit(text, rest, "second", "seconds");
    }
    out.append(text.c_str());
}

} // namespace

int64_t CmTime::standardOffset()
{
    tzset();
    return int64_t(timezone);
}

CmTime::CmTime(int32_t hour, int32_t minute, int32_t second)
    : seconds(3600 * int64_t(hour) + 60 * int64_t(minute) + second + standardOffset())
{
}

CmTime::CmTime(const CmDate& date, int32_t hour, int32_t minute, int32_t second)
    : seconds(plainCount(date, hour, minute, second))
{
}

CmTime::CmTime(const CmDate& date, const CmTime& time)
    : seconds(CmTimeFromDate(date, time.getHour(), time.getMinute(), time.getSecond()).seconds)
{
}

CmTime CmTimeFromDate(const CmDate& date, int32_t hour, int32_t minute, int32_t second)
{
    int32_t month, day, year;
    date.getDayMonthYear(month, day, year);
    if (date.isValid() && CmDate::isValidDay(day, month, year)) {
        std::tm parts{};
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = day;
        parts.tm_hour = hour;
        parts.tm_min = minute;
        parts.tm_sec = second;
        parts.tm_isdst = -1; // the zone's rules decide
        tzset();
        errno = 0;
        const std::time_t made = mktime(&parts);
        if (made != std::time_t(-1) || errno == 0)
            return CmTime(int64_t(made) + CmTime::kUnixEpoch);
    }
    return CmTime(plainCount(date, hour, minute, second));
}

void CmTime::setNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    tzset();
    if (!localtime_r(&now, &parts))
        return;
    seconds = standardOffset() + 3600 * int64_t(parts.tm_hour) + 60 * int64_t(parts.tm_min) + parts.tm_sec;
}

int32_t CmTime::getRawHour() const
{
    return int32_t(floorMod(seconds, kDay) / 3600);
}

int32_t CmTime::getRawMinute() const
{
    return int32_t(floorMod(seconds, 3600) / 60);
}

int32_t CmTime::getRawSecond() const
{
    return int32_t(floorMod(seconds, 60));
}

bool CmTime::isDaylightSaving() const
{
    return localClock(seconds).daylight;
}

CmTime CmTime::toLocal() const
{
    return CmTime(localClock(seconds).local);
}

int32_t CmTime::getHour() const
{
    return int32_t(floorMod(localClock(seconds).local, kDay) / 3600);
}

int32_t CmTime::getMinute() const
{
    return int32_t(floorMod(localClock(seconds).local, 3600) / 60);
}

int32_t CmTime::getSecond() const
{
    return int32_t(floorMod(localClock(seconds).local, 60));
}

void CmTime::getDate(CmDate& date) const
{
    date.setJulian(uint32_t(floorDiv(localClock(seconds).local, kDay) + int64_t(CmDate::kEpochJulian)));
}

bool CmTime::formatTime(FString& out, bool withSeconds) const
{
    const int64_t local = localClock(seconds).local;
    formatTimeOfDay(out, getUILanguageIndex(), int32_t(floorMod(local, kDay) / 3600),
                    int32_t(floorMod(local, 3600) / 60), int32_t(floorMod(local, 60)), withSeconds);
    return true;
}

bool CmTime::formatDuration(FString& out, bool dropSeconds) const
{
    out.assign("");
    return appendDuration(out, dropSeconds);
}

bool CmTime::appendDuration(FString& out, bool dropSeconds) const
{
    ::formatDuration(out, seconds, dropSeconds);
    return true;
}

bool CmTime::parseText(const char* text)
{
    DateTimeFields fields;
    if (!parseDateTimeText(text, getUILanguageIndex(), fields))
        return false;
    if (!fields.hasDate) {
        seconds = standardOffset() + 3600 * int64_t(fields.hour) + 60 * int64_t(fields.minute) + fields.second;
        return true;
    }
    seconds = CmTimeFromDate(CmDate(fields.day, fields.month, fields.year), fields.hour, fields.minute, fields.second)
                  .seconds;
    return true;
}

bool CmTime::isEqual(const CmObject* other) const
{
    if (const CmTime* time = cmCast<CmTime>(other))
        return seconds == time->seconds;
    return CmObject::isEqual(other);
}

int32_t CmTime::compare(const CmObject* other) const
{
    if (const CmTime* time = cmCast<CmTime>(other))
        return seconds < time->seconds ? -1 : seconds > time->seconds ? 1 : 0;
    return CmObject::compare(other);
}

uint32_t CmTime::hash(uint32_t tableSize) const
{
    return tableSize ? uint32_t(uint64_t(seconds) % tableSize) : 0;
}

bool CmTime::load(FArchive& archive)
{
    if (!archive.stream)
        return false;
    if (archive.getVersion() >= 1)
        return archive.stream->readInt64(&seconds);
    uint32_t stored = 0;
    if (!archive.stream->readUInt32(&stored))
        return false;
    seconds = stored;
    return true;
}

bool CmTime::save(FArchive& archive)
{
    return archive.stream && archive.stream->writeInt64(seconds);
}

bool CmTime::storeAttributes(FAttributes& attributes)
{
    return attributes.setInt("Seconds", seconds);
}

bool CmTime::restoreAttributes(FAttributes& attributes)
{
    return attributes.getInt64("Seconds", seconds);
}

tresult CmTime::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == ITime::kIID) {
        addReference();
        *object = static_cast<ITime*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

tresult CmTime::Face::getHour(int32_t* hour)
{
    if (!hour)
        return kInvalidArgument;
    *hour = owner->getHour();
    return kResultOk;
}

tresult CmTime::Face::getMinute(int32_t* minute)
{
    if (!minute)
        return kInvalidArgument;
    *minute = owner->getMinute();
    return kResultOk;
}

tresult CmTime::Face::getSecond(int32_t* second)
{
    if (!second)
        return kInvalidArgument;
    *second = owner->getRawSecond();
    return kResultOk;
}

tresult CmTime::Face::setNow()
{
    owner->setNow();
    return kResultOk;
}

tresult CmTime::Face::getDate(IDate* date)
{
    CmDate* target = date ? cmCast<CmDate>(cmObjectOf(date)) : nullptr;
    if (!target)
        return kInvalidArgument;
    owner->getDate(*target);
    return kResultOk;
}

void setDurationFormatter(FDurationFormatter formatter)
{
    durationFormatter.store(formatter);
}

void formatDuration(FString& out, int64_t seconds, bool dropSeconds)
{
    if (FDurationFormatter formatter = durationFormatter.load())
        formatter(out, seconds, dropSeconds);
    else
        builtInDuration(out, seconds, dropSeconds);
}

namespace {

FUnknown* createTimeFace()
{
    CmTime* time = new (std::nothrow) CmTime();
    return time ? time->getITime() : nullptr;
}

void registerTimeHostClass()
{
    registerHostClass(ITime::kIID, &createTimeFace);
}

[[maybe_unused]] const char* const timeHostClassInit = registerInitFunction("CmTime", &registerTimeHostClass);

} // namespace
