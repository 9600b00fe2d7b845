/*
 * Pins the behaviour of CmDate, which holds one Julian day number and uses 0 for no date. The
 * tests go from calendar arithmetic through names and setters to text, stored forms and the
 * counted IDate interface. Formatted text depends on the current language and today's date on the
 * time zone, so those tests create a scope object before they call into the date.
 */
#include "framework/foundation/CmDate.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "tests/framework/core/StreamTestSupport.h"
#include "tests/framework/foundation/TimeZoneScope.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

TEST(CmDate, JulianDayTable)
{
    // An expected 0 marks a date that must be refused, such as 29 February 1900, since 1900 is no
    // leap year while 2000 is. Year 99 counts from 1900, so 1.1.99 and 1.1.1999 both give 2451180,
    // which is 365 below 1.1.2000.
    struct Case
    {
        int32_t day, month, year;
        uint32_t julian;
    } cases[] = {
        {1, 1, 2000, 2451545},   {29, 2, 2000, 2451604}, {29, 2, 1900, 0}, {1, 1, 99, 2451180},
        {1, 1, 1999, 2451180},   {1, 1, 1901, 2415386},  {31, 12, 2099, 2488069},
        {0, 1, 2000, 0},         {32, 1, 2000, 0},       {1, 13, 2000, 0}, {31, 4, 2001, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.julian, CmDate::julianDay(c.day, c.month, c.year)) << c.day << "." << c.month << "." << c.year;
        if (c.julian) {
            CmDate date(c.julian);
            // A two-digit year comes back in full, so the expected value is widened the same way:
            // 99 becomes 1999.
            const int32_t fullYear = c.year < 100 ? c.year + 1900 : c.year;
            EXPECT_EQ(c.day, date.getDay());
            EXPECT_EQ(c.month, date.getMonth());
            EXPECT_EQ(fullYear, date.getYear());
        }
    }
}

TEST(CmDate, DayOfYearConstructor)
{
    EXPECT_EQ(2415386u, CmDate(0, 0).getJulian());
    EXPECT_EQ(2451545u, CmDate(1, 2000).getJulian());
    // Year 100 is an offset from 1900 here and means 2000.
    EXPECT_EQ(2451545u, CmDate(1, 100).getJulian());
    // 31 + 29 + 1 = 61 in the leap year 2000; in 2001 the same day is number 60.
    EXPECT_EQ(CmDate(1, 3, 2000).getJulian(), CmDate(61, 2000).getJulian());
    EXPECT_EQ(61, CmDate(1, 3, 2000).getDayOfYear());
    EXPECT_EQ(61, CmDate(1, 3, 2000).getMonthStartDayOfYear());
    EXPECT_EQ(60, CmDate(1, 3, 2001).getMonthStartDayOfYear());
    EXPECT_EQ(0, CmDate(1, 3, 2001).getDayOfYearOfMonth(13));
}

TEST(CmDate, NamesAndWeekdays)
{
    const CmDate newYear(1, 1, 2000);
    EXPECT_STREQ("Saturday", newYear.getWeekdayName());
    EXPECT_STREQ("January", newYear.getMonthName());
    EXPECT_EQ(3, CmDate::monthFromName("mArCh"));
    // Names match in full but without regard to case: an abbreviation gives 0, as null does.
    EXPECT_EQ(0, CmDate::monthFromName("Mar"));
    EXPECT_EQ(0, CmDate::monthFromName(nullptr));
    // Weekdays run from 1 for Monday to 7 for Sunday, so 8 has no name.
    EXPECT_EQ(7, CmDate::weekdayFromName("sunday"));
    EXPECT_EQ(nullptr, CmDate::monthName(0));
    EXPECT_EQ(nullptr, CmDate::weekdayName(8));
    EXPECT_EQ(CmDate(2, 3, 2000).getJulian(), CmDate(2, "MARCH", 2000).getJulian());

    // 2 January 2000 is a Sunday: the Sunday before it is a week earlier.
    const CmDate sunday(2, 1, 2000);
    EXPECT_EQ(CmDate(26, 12, 1999).getJulian(), sunday.lastWeekdayBefore(7).getJulian());
    EXPECT_EQ(CmDate(31, 12, 1999).getJulian(), sunday.lastWeekdayBefore(5).getJulian());
    EXPECT_EQ(0u, sunday.lastWeekdayBefore(0).getJulian());
    // The difference is itself a CmDate, whose Julian number is the count of days.
    EXPECT_EQ(10u, CmDate(11, 1, 2000).minus(newYear).getJulian());
    EXPECT_EQ(CmDate(11, 1, 2000).getJulian(), newYear.plusDays(10).getJulian());
}

TEST(CmDate, Setters)
{
    CmDate date(31, 1, 2000);
    // The call succeeds although there is no 31 April, and the date becomes empty; setYear below
    // refuses instead and keeps the old value.
    EXPECT_TRUE(date.setMonth(4));
    EXPECT_EQ(0u, date.getJulian());

    CmDate leap(29, 2, 2000);
    EXPECT_FALSE(leap.setYear(2001));
    EXPECT_EQ(CmDate(29, 2, 2000).getJulian(), leap.getJulian());
    EXPECT_TRUE(leap.setYear(4)); // 1904
    EXPECT_EQ(CmDate(29, 2, 1904).getJulian(), leap.getJulian());

    CmDate day(10, 2, 2001);
    EXPECT_FALSE(day.setDay(0));
    // February 2001 has 28 days: the upper limit follows the month and year held.
    EXPECT_FALSE(day.setDay(29));
    EXPECT_TRUE(day.setDay(28));
    EXPECT_EQ(28, day.getDay());
    EXPECT_FALSE(day.setMonth(13));
}

TEST(CmDate, TodayFollowsTheZone)
{
    // The zone must be in force before both setToday and localtime_r. From 10:00 UTC to midnight
    // the local day here is one ahead of the UTC day, so a date taken from UTC would then fail the
    // comparison.
    timetest::TimeZoneScope zone("Pacific/Kiritimati"); // UTC+14: often a day ahead
    CmDate today;
    today.setToday();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(local.tm_mday, today.getDay());
    EXPECT_EQ(local.tm_year + 1900, today.getYear());
}

TEST(CmDate, FormatInTheLanguage)
{
    const CmDate date(5, 3, 2004); // a Friday
    struct Case
    {
        int32_t language;
        int32_t style;
        const char* text;
    } cases[] = {
        {0, CmDate::kShortDate, "3/5/2004"},
        {0, CmDate::kLongDate, "Friday, March 5, 2004"},
        {1, CmDate::kShortDate, "05.03.2004"},
        {1, CmDate::kLongDate, "Freitag, 5. März 2004"},
        {2, CmDate::kLongDate, "vendredi 5 mars 2004"},
        {4, CmDate::kLongDate, "viernes, 5 de marzo de 2004"},
        {20, CmDate::kShortDate, "2004-03-05"},
    };
    for (const Case& c : cases) {
        timetest::LanguageScope language(c.language);
        FString text;
        ASSERT_TRUE(date.format(text, c.style));
        EXPECT_STREQ(c.text, text.text()) << "language " << c.language;
    }
    // Starting with known text shows that a refused format, for an empty date or an unknown style,
    // leaves the caller's string alone.
    FString text("unchanged");
    EXPECT_FALSE(CmDate().format(text, CmDate::kShortDate));
    EXPECT_FALSE(date.format(text, 2));
    EXPECT_STREQ("unchanged", text.text());
}

TEST(CmDate, ParseInTheLanguage)
{
    // Numeric forms follow the order of the language: 3/5/2004 is 5 March in language 0. Language
    // 1 also reads 2004-03-05, and the short month "mar" is accepted here though monthFromName
    // refuses it.
    struct Case
    {
        int32_t language;
        const char* text;
        uint32_t julian; // 0: does not parse
    } cases[] = {
        {0, "3/5/2004", CmDate::julianDay(5, 3, 2004)},
        {1, "05.03.2004", CmDate::julianDay(5, 3, 2004)},
        {1, "Freitag, 5. März 2004", CmDate::julianDay(5, 3, 2004)},
        {0, "Friday, March 5, 2004", CmDate::julianDay(5, 3, 2004)},
        {0, "5 mar 04", CmDate::julianDay(5, 3, 2004)},
        {4, "5 de marzo de 2004", CmDate::julianDay(5, 3, 2004)},
        {1, "2004-03-05", CmDate::julianDay(5, 3, 2004)},
        {1, "1.1.99", CmDate::julianDay(1, 1, 1999)},
        {0, "2/30/2004", 0},
        {0, "1/1/123456789", 0},
        {0, "10:30", 0}, // a time alone holds no date
        {0, "yesterday", 0},
        {0, "", 0},
    };
    for (const Case& c : cases) {
        timetest::LanguageScope language(c.language);
        // The 7 stands for a date already held: a failed parse must return false and leave it as
        // it was.
        CmDate date(7u);
        EXPECT_EQ(c.julian != 0, date.parseText(c.text)) << c.text;
        EXPECT_EQ(c.julian ? c.julian : 7u, date.getJulian()) << c.text;
    }
}

TEST(CmDate, StoredForms)
{
    CmDate date(1, 1, 2000);
    streamtest::StreamHolder stream(new FMemoryStream());
    streamtest::PlainArchive writer(stream.stream, true);
    ASSERT_TRUE(date.save(writer));
    // 2451545 is 0x256859, written in four bytes with the lowest first. The length is given
    // because the last byte is zero and would otherwise be dropped from the expected string.
    EXPECT_EQ(std::string("\x59\x68\x25\x00", 4), streamtest::contentOf(*stream));
    stream->rewind();
    streamtest::PlainArchive reader(stream.stream, false);
    CmDate loaded;
    ASSERT_TRUE(loaded.load(reader));
    EXPECT_TRUE(loaded.isEqual(&date));
    EXPECT_FALSE(loaded.load(reader)); // nothing left

    FAttributes attributes;
    ASSERT_TRUE(date.storeAttributes(attributes));
    int64_t julian = 0;
    EXPECT_TRUE(attributes.getInt64("Julian", julian));
    EXPECT_EQ(2451545, julian);
    CmDate restored;
    EXPECT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(2451545u, restored.getJulian());

    EXPECT_EQ(-1, CmDate(1u).compare(&date));
    EXPECT_EQ(2451545u % 97u, date.hash(97));
    CmObject* copy = date.clone();
    EXPECT_TRUE(copy->isEqual(&date));
    copy->removeReference();
}

TEST(CmDate, FaceAndHostClass)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IDate::kIID);
    ASSERT_NE(nullptr, made);
    auto* face = static_cast<IDate*>(made);
    // This is a second view of the same object and adds no reference, so the one that came with
    // made is still the only one to release.
    CmDate* date = cmCast<CmDate>(cmObjectOf(face));
    ASSERT_NE(nullptr, date);
    EXPECT_EQ(0u, date->getJulian());

    char text[128] = "x";
    EXPECT_EQ(kResultFalse, face->format(CmDate::kShortDate, text));

    date->setJulian(2451545);
    int32_t day = 0, month = 0, year = 0;
    EXPECT_EQ(kResultOk, face->getDay(&day));
    EXPECT_EQ(kResultOk, face->getMonth(&month));
    EXPECT_EQ(kResultOk, face->getYear(&year));
    EXPECT_EQ(1, day);
    EXPECT_EQ(1, month);
    EXPECT_EQ(2000, year);
    {
        timetest::LanguageScope language(0);
        EXPECT_EQ(kResultOk, face->format(CmDate::kShortDate, text));
        EXPECT_STREQ("1/1/2000", text);
    }

    void* again = nullptr;
    // The query raises the count from 1 to 2, so two releases follow. The last one ends the
    // object, and neither face nor date may be used after it.
    EXPECT_EQ(kResultOk, date->queryInterface(IDate::kIID, &again));
    EXPECT_EQ(static_cast<void*>(face), again);
    EXPECT_EQ(2, date->getRefCount());
    face->release();
    face->release();
}

TEST(CmDate, ClassRecord)
{
    CmObject* made = CmDate::classRecord.createInstance();
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("CmDate", made->getClassName());
    EXPECT_EQ(0u, cmCast<CmDate>(made)->getJulian());
    made->removeReference();
}
