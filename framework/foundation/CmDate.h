#pragma once
// Calendar dates as Julian day numbers (2451545 is 1 January 2000; 0 is no
// valid date). Texts are formatted and parsed in the user-interface language
// by our own tables, never through the process locale. Months are 1-12,
// weekdays 1-7 with 1 = Monday.

#include "framework/core/CmObject.h"

class FString;

class IDate : public FUnknown
{
public:
    static constexpr FUID kIID{0xC7C3FC58, 0x10D14FD0, 0x923DBFF3, 0x6627C573};

    virtual tresult getDay(int32_t* day) = 0;
    virtual tresult getMonth(int32_t* month) = 0;
    virtual tresult getYear(int32_t* year) = 0;
    virtual tresult setToday() = 0;
    // 0 formatted, 1 not; the text holds at most 127 bytes and a terminator.
    virtual tresult format(int32_t style, char* text) = 0;

protected:
    ~IDate() = default;
};

class CmDate : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmDate, CmObject)

public:
    static constexpr uint32_t kEpochJulian = 2415386; // 1 January 1901
    // Format styles.
    static constexpr int32_t kShortDate = 0;
    static constexpr int32_t kLongDate = 1;

    CmDate() = default;
    explicit CmDate(uint32_t julian) : julian(julian) {}
    // Day of year (1 = 1 January) of a year; year 0 counts the days from
    // 1 January 1901 (day 0), years 1-100 are 1901-2000.
    CmDate(int32_t dayOfYear, int32_t year);
    CmDate(int32_t day, int32_t month, int32_t year);
    CmDate(int32_t day, const char* monthName, int32_t year);
    CmDate(const CmDate& other) : CmObject(other), julian(other.julian) {}
    CmDate& operator=(const CmDate& other)
    {
        julian = other.julian;
        return *this;
    }

    tresult queryInterface(const FUID& iid, void** object) override;
    IDate* getIDate() { return &face; }

    uint32_t getJulian() const { return julian; }
    void setJulian(uint32_t value) { julian = value; }
    bool isValid() const { return julian != 0; }

    int32_t getDay() const;
    int32_t getMonth() const;
    int32_t getYear() const;
    void getDayMonthYear(int32_t& month, int32_t& day, int32_t& year) const;
    // 1 = Monday ... 7 = Sunday.
    int32_t getWeekday() const { return int32_t(julian % 7) + 1; }
    const char* getWeekdayName() const;
    const char* getMonthName() const; // null when the date gives no month 1-12
    bool isLeapYear() const;
    int32_t getDayOfYear() const;
    int32_t getMonthStartDayOfYear() const;
    int32_t getDayOfYearOfMonth(int32_t month) const; // 0 for a month outside 1-12

    bool setDay(int32_t day);
    bool setMonth(int32_t month);
    bool setYear(int32_t year);
    void setToday();

    CmDate lastWeekdayBefore(int32_t weekday) const;
    CmDate plusDays(int32_t days) const { return CmDate(julian + uint32_t(days)); }
    CmDate minus(const CmDate& other) const { return CmDate(julian - other.julian); }

    bool format(FString& out, int32_t style) const;
    bool parseText(const char* text);

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    uint32_t hash(uint32_t tableSize) const override;
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    static bool isLeapYear(int32_t year);
    // Years below 100 are 1900-1999; 0 for an impossible date.
    static uint32_t julianDay(int32_t day, int32_t month, int32_t year);
    static int32_t daysInMonth(int32_t month, int32_t year);
    static bool isValidDay(int32_t day, int32_t month, int32_t year);
    static int32_t monthFromName(const char* name);   // 1-12, 0 when unknown
    static int32_t weekdayFromName(const char* name); // 1-7, 0 when unknown
    static const char* monthName(int32_t month);      // null outside 1-12
    static const char* weekdayName(int32_t weekday);  // null outside 1-7

private:
    class Face final : public IDate
    {
    public:
        explicit Face(CmDate* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        tresult getDay(int32_t* day) override;
        tresult getMonth(int32_t* month) override;
        tresult getYear(int32_t* year) override;
        tresult setToday() override;
        tresult format(int32_t style, char* text) override;

        CmDate* owner;
    };

    uint32_t julian = 0;
    Face face{this};
};

// What a date or time text held, as read by parseDateTimeText.
struct DateTimeFields
{
    bool hasDate = false;
    bool hasTime = false;
    int32_t day = 0, month = 0, year = 0;
    int32_t hour = 0, minute = 0, second = 0;
};

// Reads a date, a time of day, or both, written in the manner of the
// language (index of the language table): numeric dates in the language's
// order (a four-digit first number is a year), month names of the language
// or English, times as h:mm[:ss] with an optional AM or PM. False when the
// text holds anything else or an impossible date or time.
bool parseDateTimeText(const char* text, int32_t language, DateTimeFields& fields);
// The time of day in the language's manner.
void formatTimeOfDay(FString& out, int32_t language, int32_t hour, int32_t minute, int32_t second, bool withSeconds);
