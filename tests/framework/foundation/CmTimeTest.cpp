#include "framework/foundation/CmTime.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmDate.h"
#include "tests/framework/core/StreamTestSupport.h"
#include "tests/framework/foundation/TimeZoneScope.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using timetest::LanguageScope;
using timetest::TimeZoneScope;

namespace {

// Seconds since 1970 of a universal date and time.
int64_t utc(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return int64_t(timegm(&parts));
}

} // namespace

TEST(CmTime, LocalTimesFollowTheZoneRules)
{
    struct Case
    {
        const char* zone;
        int32_t day, month, year, hour, minute;
        int64_t unixTime;
        bool daylight;
    } cases[] = {
        {"Europe/Berlin", 15, 1, 2005, 10, 0, utc(2005, 1, 15, 9, 0), false},
        {"Europe/Berlin", 1, 7, 2005, 10, 0, utc(2005, 7, 1, 8, 0), true},
        {"Europe/Berlin", 27, 3, 2005, 1, 59, utc(2005, 3, 27, 0, 59), false},
        {"Europe/Berlin", 27, 3, 2005, 3, 0, utc(2005, 3, 27, 1, 0), true},
        // The United States' rules of 2005: 3 April 2:00 to 30 October 2:00 (1:00 standard time).
        {"America/New_York", 3, 4, 2005, 1, 59, utc(2005, 4, 3, 6, 59), false},
        {"America/New_York", 3, 4, 2005, 3, 0, utc(2005, 4, 3, 7, 0), true},
        {"America/New_York", 30, 10, 2005, 0, 59, utc(2005, 10, 30, 4, 59), true},
        {"America/New_York", 30, 10, 2005, 2, 0, utc(2005, 10, 30, 7, 0), false},
        // ... and of 2007 on: the second Sunday of March.
        {"America/New_York", 11, 3, 2007, 3, 0, utc(2007, 3, 11, 7, 0), true},
        // Past the 32-bit counts of both 1901 and 1970.
        {"America/New_York", 4, 7, 2100, 12, 30, utc(2100, 7, 4, 16, 30), true},
    };
    for (const Case& c : cases) {
        TimeZoneScope zone(c.zone);
        const CmDate date(c.day, c.month, c.year);
        const CmTime time = CmTimeFromDate(date, c.hour, c.minute, 0);
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-"
                     + std::to_string(c.day) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute));
        EXPECT_EQ(c.unixTime, time.toUnixTime());
        EXPECT_EQ(c.daylight, time.isDaylightSaving());
        EXPECT_EQ(c.hour, time.getHour());
        EXPECT_EQ(c.minute, time.getMinute());
        CmDate back;
        time.getDate(back);
        EXPECT_EQ(date.getJulian(), back.getJulian());

        // The same wall clock through the (date, time) form.
        const CmTime clock(c.hour, c.minute, 0);
        EXPECT_EQ(time.getSeconds(), CmTime(date, clock).getSeconds());
    }
}

// The date of a time is the local date, also where universal time has
// already moved to another day.
TEST(CmTime, DateIsTheLocalDate)
{
    {
        TimeZoneScope zone("America/New_York");
        const CmTime evening = CmTimeFromDate(CmDate(10, 1, 2005), 20, 0, 0);
        CmDate date;
        evening.getDate(date);
        EXPECT_EQ(CmDate(10, 1, 2005).getJulian(), date.getJulian());
    }
    {
        TimeZoneScope zone("Europe/Berlin");
        const CmTime night = CmTimeFromDate(CmDate(10, 1, 2005), 0, 30, 0);
        CmDate date;
        night.getDate(date);
        EXPECT_EQ(CmDate(10, 1, 2005).getJulian(), date.getJulian());
        EXPECT_EQ(0, night.getHour());
        EXPECT_EQ(23, night.getRawHour()); // universal time
    }
}

TEST(CmTime, TimesOfDayCarryTheStandardOffset)
{
    TimeZoneScope zone("Europe/Berlin");
    EXPECT_EQ(-3600, CmTime::standardOffset());
    const CmTime ten(10, 0, 0);
    EXPECT_EQ(-3600 + 36000, ten.getSeconds());
    EXPECT_EQ(10, ten.getHour());
    EXPECT_EQ(9, ten.getRawHour());
    EXPECT_FALSE(ten.isDaylightSaving());

    CmTime now;
    now.setNow();
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    EXPECT_LT(now.getSeconds(), 2 * 86400);
    EXPECT_EQ(local.tm_hour, now.getHour());

    // The plain (date, hour, minute, second) form counts in standard time.
    const CmTime plain(CmDate(1, 7, 2005), 10, 0, 0);
    EXPECT_EQ(utc(2005, 7, 1, 9, 0), plain.toUnixTime());
}

TEST(CmTime, TimeZoneWithHistoricOffsetKeepsTimesOfDay)
{
    // In 1901 this zone ran on local mean time (+5:53:20); a time of day has no date.
    TimeZoneScope zone("Asia/Kolkata");
    const CmTime time(10, 15, 0);
    EXPECT_EQ(10, time.getHour());
    EXPECT_EQ(15, time.getMinute());
}

TEST(CmTime, ParseAndFormat)
{
    TimeZoneScope zone("America/New_York");
    {
        LanguageScope language(0);
        CmTime time;
        ASSERT_TRUE(time.parseText("7/4/2010 3:04:05 PM"));
        EXPECT_EQ(utc(2010, 7, 4, 19, 4, 5), time.toUnixTime());
        FString text;
        ASSERT_TRUE(time.formatTime(text, true));
        EXPECT_STREQ("3:04:05 PM", text.text());
        ASSERT_TRUE(time.formatTime(text, false));
        EXPECT_STREQ("3:04 PM", text.text());

        ASSERT_TRUE(time.parseText("10:30"));
        EXPECT_EQ(18000 + 10 * 3600 + 30 * 60, time.getSeconds());
        ASSERT_TRUE(time.parseText("12:05 AM"));
        EXPECT_EQ(0, time.getHour());

        const CmTime before(77);
        time = before;
        EXPECT_FALSE(time.parseText("25:00"));
        EXPECT_FALSE(time.parseText("soon"));
        EXPECT_FALSE(time.parseText(nullptr));
        EXPECT_EQ(77, time.getSeconds());
    }
    {
        LanguageScope language(1);
        CmTime time;
        ASSERT_TRUE(time.parseText("04.07.2010 15:04"));
        EXPECT_EQ(utc(2010, 7, 4, 19, 4), time.toUnixTime());
        FString text;
        time.formatTime(text, true);
        EXPECT_STREQ("15:04:00", text.text());
    }
}

TEST(CmTime, Durations)
{
    struct Case
    {
        int64_t seconds;
        bool dropSeconds;
        const char* text;
    } cases[] = {
        {1, false, "1 second"},
        {45, false, "45 seconds"},
        {60, false, "60 seconds"},
        {61, false, "1 minute, 1 second"},
        {3725, false, "1 hour, 2 minutes, 5 seconds"},
        {3725, true, "1 hour, 2 minutes"},
        {7200, false, "2 hours"},
    };
    for (const Case& c : cases) {
        FString text("old");
        EXPECT_TRUE(CmTime(c.seconds).formatDuration(text, c.dropSeconds));
        EXPECT_STREQ(c.text, text.text());
    }
    FString appended("took ");
    CmTime(2).appendDuration(appended, false);
    EXPECT_STREQ("took 2 seconds", appended.text());
}

TEST(CmTime, StoredForms)
{
    CmTime late = CmTime::fromUnixTime(utc(2200, 1, 1, 0, 0));
    streamtest::StreamHolder stream(new FMemoryStream());
    {
        streamtest::PlainArchive writer(stream.stream, true);
        ASSERT_TRUE(late.save(writer));
    }
    EXPECT_EQ(8, stream->getSize());
    stream->rewind();
    {
        streamtest::PlainArchive reader(stream.stream, false);
        reader.version = 1;
        CmTime loaded;
        ASSERT_TRUE(loaded.load(reader));
        EXPECT_TRUE(loaded.isEqual(&late));
    }
    EXPECT_EQ(1, CmTime::classRecord.version);

    // Data of the 32-bit form: an unsigned count.
    streamtest::StreamHolder old(streamtest::streamOf(std::string("\x00\x00\x00\xF0", 4)));
    streamtest::PlainArchive oldReader(old.stream, false);
    CmTime fromOld;
    ASSERT_TRUE(fromOld.load(oldReader));
    EXPECT_EQ(int64_t(0xF0000000u), fromOld.getSeconds());

    FAttributes attributes;
    ASSERT_TRUE(late.storeAttributes(attributes));
    CmTime restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(late.getSeconds(), restored.getSeconds());

    EXPECT_EQ(-1, CmTime(-5).compare(&late));
    EXPECT_EQ(1, late.compare(&fromOld));
}

TEST(CmTime, FaceAndHostClass)
{
    TimeZoneScope zone("Europe/Berlin");
    runInitFunctions();
    FUnknown* made = createHostClassInstance(ITime::kIID);
    ASSERT_NE(nullptr, made);
    auto* face = static_cast<ITime*>(made);
    CmTime* time = cmCast<CmTime>(cmObjectOf(face));
    ASSERT_NE(nullptr, time);
    time->setSeconds(CmTimeFromDate(CmDate(1, 7, 2005), 10, 20, 30).getSeconds());

    int32_t hour = 0, minute = 0, second = 0;
    EXPECT_EQ(kResultOk, face->getHour(&hour));
    EXPECT_EQ(kResultOk, face->getMinute(&minute));
    EXPECT_EQ(kResultOk, face->getSecond(&second));
    EXPECT_EQ(10, hour);
    EXPECT_EQ(20, minute);
    EXPECT_EQ(30, second);

    CmDate date;
    EXPECT_EQ(kResultOk, face->getDate(date.getIDate()));
    EXPECT_EQ(CmDate(1, 7, 2005).getJulian(), date.getJulian());
    EXPECT_EQ(kInvalidArgument, face->getDate(nullptr));
    face->release();
}
