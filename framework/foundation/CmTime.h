#pragma once
// Points in time as a signed 64-bit count of seconds from 1 January 1901
// 00:00 universal time. Local dates and times come from the system's
// time-zone rules (the TZ of the process), daylight saving included.
//
// A time of day without a date (the (hour, minute, second) form, setNow, a
// parsed text that held only a time) lies on the first day of the count and
// is shifted by the zone's present standard offset; such values are read
// back with that same offset, not with the zone's rules for 1901.

#include "framework/core/CmObject.h"

class CmDate;
class FString;
class IDate;

class ITime : public FUnknown
{
public:
    static constexpr FUID kIID{0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024};

    virtual tresult getHour(int32_t* hour) = 0; // local
    virtual tresult getMinute(int32_t* minute) = 0; // local
    virtual tresult getSecond(int32_t* second) = 0;
    virtual tresult setNow() = 0;
    // kInvalidArgument when the date is null or no CmDate stands behind it.
    virtual tresult getDate(IDate* date) = 0;

protected:
    ~ITime() = default;
};

class CmTime : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmTime, CmObject)

public:
    // Seconds from the count's start (1 January 1901) to 1 January 1970.
    static constexpr int64_t kUnixEpoch = int64_t(2440588 - 2415386) * 86400;

    CmTime() = default;
    explicit CmTime(int64_t seconds) : seconds(seconds) {}
    // A time of day (see above).
    CmTime(int32_t hour, int32_t minute, int32_t second);
    // The date and time counted in the zone's present standard time, without
    // daylight saving; CmTimeFromDate gives the local time of the zone's rules.
    CmTime(const CmDate& date, int32_t hour, int32_t minute, int32_t second);
    // The date at the local time of day of `time`.
    CmTime(const CmDate& date, const CmTime& time);
    CmTime(const CmTime& other) : CmObject(other), seconds(other.seconds) {}
    CmTime& operator=(const CmTime& other)
    {
        seconds = other.seconds;
        return *this;
    }

    tresult queryInterface(const FUID& iid, void** object) override;
    ITime* getITime() { return &face; }

    int64_t getSeconds() const { return seconds; }
    void setSeconds(int64_t value) { seconds = value; }
    // Conversions to and from the system's count (seconds since 1970 UTC).
    int64_t toUnixTime() const { return seconds - kUnixEpoch; }
    static CmTime fromUnixTime(int64_t unixSeconds) { return CmTime(unixSeconds + kUnixEpoch); }

    // The current local time of day.
    void setNow();

    // The count itself, day by day.
    int32_t getRawHour() const;
    int32_t getRawMinute() const;
    int32_t getRawSecond() const;

    bool isDaylightSaving() const;
    // The local wall-clock time as a count of the same kind.
    CmTime toLocal() const;
    int32_t getHour() const;
    int32_t getMinute() const;
    int32_t getSecond() const;
    // The local date.
    void getDate(CmDate& date) const;

    bool formatTime(FString& out, bool withSeconds) const;
    bool formatDuration(FString& out, bool dropSeconds) const;
    bool appendDuration(FString& out, bool dropSeconds) const;
    bool parseText(const char* text);

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;
    // Class version 1 stores 64 bits; version 0 data (32-bit unsigned) still reads.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The zone's present standard offset, seconds west of universal time.
    static int64_t standardOffset();

private:
    class Face final : public ITime
    {
    public:
        explicit Face(CmTime* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult getHour(int32_t* hour) override;
        tresult getMinute(int32_t* minute) override;
        tresult getSecond(int32_t* second) override;
        tresult setNow() override;
        tresult getDate(IDate* date) override;

        CmTime* owner;
    };

    int64_t seconds = 0;
    Face face{this};
};

// The local date and time of day as a count (the zone's rules decide the offset).
CmTime CmTimeFromDate(const CmDate& date, int32_t hour, int32_t minute, int32_t second);

// Appends a number of seconds as text: up to 60 as seconds, otherwise hours,
// minutes and seconds joined by ", " (the flag drops the seconds). The GUI
// installs its localised form; without it the units are English, passed
// through the translation hook.
using FDurationFormatter = void (*)(FString& out, int64_t seconds, bool dropSeconds);
void setDurationFormatter(FDurationFormatter formatter);
void formatDuration(FString& out, int64_t seconds, bool dropSeconds);
