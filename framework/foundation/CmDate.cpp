/*
 * Holds a calendar date as one unsigned day number and converts it to and from day, month and year
 * by integer arithmetic. julianDay and getDayMonthYear are the two directions; the getters and
 * setters go through them, and comparing, hashing and storing use the number directly. A day
 * number of 0 stands for no valid date. Texts are handled per language: mannerOf picks a set of
 * pictures, names and field order, applyPicture writes with it, and parseDateTimeText splits a
 * text into tokens and reads them with it. The nested Face offers the same date through IDate.
 */
#include "framework/foundation/CmDate.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/foundation/FLanguage.h"

#include "platform/Text.h"

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

CM_REGISTER_CLASS(CmDate);

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonthCapitals[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                        "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const kWeekdayCapitals[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of the year on which each month starts in a common year: March is 31 + 28 + 1 = 60.
// getDayOfYearOfMonth adds the leap day.
const int32_t kMonthStart[12] = {1, 32, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

// Gives the 1-based position in a table of capitals, so 0 is free to mean a null or unknown name.
int32_t nameIndex(const char* text, const char* const* table, int32_t count)
{
    if (!text)
        return 0;
    FString capitals(text);
    capitals.toUpper();
    for (int32_t i = count; i-- > 0;)
        if (capitals.compare(table[i], kCompareDefault) == 0)
            return i + 1;
    return 0;
}

// ---- The languages' manners of writing dates and times ----

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

// One language's way with dates and times. The four pictures are read by applyPicture; the name
// tables serve both writing and reading; order decides only how three bare numbers are read.
struct DateManner
{
    const char* shortDate;
    const char* longDate;
    const char* time;        // with seconds
    const char* timeShort;   // without
    const char* const* months;   // null: English names
    const char* const* weekdays; // null: English names
    DateOrder order;
};

const char* const kGermanMonths[12] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                       "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
const char* const kGermanWeekdays[7] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
const char* const kFrenchMonths[12] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
const char* const kFrenchWeekdays[7] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
const char* const kSpanishMonths[12] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const char* const kSpanishWeekdays[7] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
const char* const kItalianMonths[12] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                        "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
const char* const kItalianWeekdays[7] = {"lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato", "domenica"};

const DateManner kEnglish{"M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", "h:mm tt", nullptr, nullptr,
                          DateOrder::MonthDayYear};
const DateManner kGerman{"dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", "HH:mm", kGermanMonths, kGermanWeekdays,
                         DateOrder::DayMonthYear};
const DateManner kFrench{"dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "HH:mm", kFrenchMonths, kFrenchWeekdays,
                         DateOrder::DayMonthYear};
const DateManner kJapanese{"yyyy/MM/dd", "yyyy/MM/dd dddd", "H:mm:ss", "H:mm", nullptr, nullptr,
                           DateOrder::YearMonthDay};
// The quotes keep the d of "de" from being read as the day: the long picture gives "sábado, 1 de
// enero de 2000".
const DateManner kSpanish{"dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss", "H:mm", kSpanishMonths,
                          kSpanishWeekdays, DateOrder::DayMonthYear};
const DateManner kItalian{"dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", "HH:mm", kItalianMonths, kItalianWeekdays,
                          DateOrder::DayMonthYear};
const DateManner kEastAsian{"yyyy/MM/dd", "yyyy/MM/dd dddd", "H:mm:ss", "H:mm", nullptr, nullptr,
                            DateOrder::YearMonthDay};
// Every other language: numeric dates in ISO order, English names.
const DateManner kOther{"yyyy-MM-dd", "dddd, d MMMM yyyy", "HH:mm:ss", "HH:mm", nullptr, nullptr,
                        DateOrder::DayMonthYear};

// Any index without a case of its own, negative ones included, falls to kOther, so callers need
// not check the language first.
const DateManner& mannerOf(int32_t language)
{
    switch (language) {
    case 0:
        return kEnglish;
    case 1:
        return kGerman;
    case 2:
        return kFrench;
    case 3:
        return kJapanese;
    case 4:
        return kSpanish;
    case 5:
        return kItalian;
    case 9:
    case 17:
        return kEastAsian;
    default:
        return kOther;
    }
}

// Pads with zeros but never cuts: 5 in two digits is "05", while 2000 in two digits stays "2000".
// Negative values are not padded.
void appendNumber(std::string& out, int32_t value, int32_t digits)
{
    std::string text = platform::formatInt(value);
    if (value >= 0 && int32_t(text.size()) < digits)
        out.append(size_t(digits) - text.size(), '0');
    out += text;
}

// Input of applyPicture. Time pictures leave the date fields at 0, but a picture with dddd or MMMM
// needs weekday and month of at least 1, since 0 would index the name table at -1.
struct FormatParts
{
    int32_t day = 0, month = 0, year = 0, weekday = 0;
    int32_t hour = 0, minute = 0, second = 0;
};

// A small picture language: d dd dddd M MM MMMM yyyy h hh H HH mm ss tt and
// 'quoted literal text'; every other character stands for itself.
std::string applyPicture(const char* picture, const DateManner& manner, const FormatParts& parts)
{
    std::string out;
    const char* const* months = manner.months ? manner.months : kMonthNames;
    const char* const* weekdays = manner.weekdays ? manner.weekdays : kWeekdayNames;
    for (const char* p = picture; *p;) {
        const char c = *p;
        if (c == '\'') {
            // Without a closing quote the rest of the picture is literal text. The step below then
            // skips only the opening quote and lands on the terminator; otherwise it skips both
            // quotes.
            const char* end = std::strchr(p + 1, '\'');
            const size_t count = end ? size_t(end - p - 1) : std::strlen(p + 1);
            out.append(p + 1, count);
            p += count + (end ? 2 : 1);
            continue;
        }
        // The length of a run of equal characters selects the form, as in d, dd or dddd. The scan
        // stops at the terminator because c is never zero here.
        size_t run = 1;
        while (p[run] == c)
            ++run;
        switch (c) {
        case 'd':
            // Four or more letters write the name; fewer write the number with at least that many
            // digits.
            if (run >= 4)
                out += weekdays[(parts.weekday - 1) % 7];
            else
                appendNumber(out, parts.day, int32_t(run));
            break;
        case 'M':
            if (run >= 4)
                out += months[(parts.month - 1) % 12];
            else
                appendNumber(out, parts.month, int32_t(run));
            break;
        case 'y':
            appendNumber(out, parts.year, int32_t(run));
            break;
        case 'H':
            appendNumber(out, parts.hour, int32_t(run));
            break;
        case 'h':
            // On the twelve-hour clock 0 and 12 are both written 12, and 13 becomes 1.
            appendNumber(out, parts.hour % 12 == 0 ? 12 : parts.hour % 12, int32_t(run));
            break;
        case 'm':
            appendNumber(out, parts.minute, int32_t(run));
            break;
        case 's':
            appendNumber(out, parts.second, int32_t(run));
            break;
        case 't':
            // The whole run yields one mark, so "tt" writes AM or PM once.
            out += parts.hour < 12 ? "AM" : "PM";
            break;
        default:
            out.append(run, c);
            break;
        }
        p += run;
    }
    return out;
}

// ---- Reading date and time texts ----

struct Token
{
    // For numbers the text is kept beside the value, because the count of digits written later
    // tells a year from a day and a short year from a full one.
    enum Kind { Number, Word, Colon } kind;
    std::string text;
    int32_t value = 0;
};

// Bytes from 0x80 up belong to UTF-8 sequences, so "März" stays one word and 年 counts as a word
// between numbers.
bool isWordByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

// Separators vanish here, so 1/2/2000 and 1-2-2000 give the same tokens and no number is ever
// negative. Colons are kept because they mark a time of day. Any other character makes the whole
// text unreadable.
bool tokenize(std::string_view text, std::vector<Token>& tokens)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            size_t end = i;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // Nine digits at most reach 999999999, which fits in 32 bits, so the conversion below
            // cannot overflow.
            if (end - i > 9)
                return false;
            Token token{Token::Number, std::string(text.substr(i, end - i))};
            platform::parseInt32(token.text, token.value);
            tokens.push_back(std::move(token));
            i = end;
        } else if (isWordByte(c)) {
            size_t end = i;
            while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])))
                ++end;
            tokens.push_back({Token::Word, std::string(text.substr(i, end - i))});
            i = end;
        } else if (c == ':') {
            tokens.push_back({Token::Colon, ":"});
            ++i;
        } else if (c == ' ' || c == '\t' || c == '/' || c == '.' || c == '-' || c == ',' || c == '\'') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

int32_t findName(const std::string& word, const char* const* table, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (platform::equalsNoCase(word, table[i]))
            return i + 1;
    return 0;
}

// English names are tried first, then the language's own, so English month names are understood in
// every language. Only English has abbreviations, and the size of 3 is counted in bytes.
int32_t monthOfWord(const std::string& word, const DateManner& manner)
{
    if (int32_t month = findName(word, kMonthNames, 12))
        return month;
    if (manner.months)
        if (int32_t month = findName(word, manner.months, 12))
            return month;
    if (word.size() == 3) // English abbreviations: Jan, Feb, ...
        for (int32_t i = 0; i < 12; ++i)
            if (platform::equalsNoCase(word, std::string_view(kMonthNames[i], 3)))
                return i + 1;
    return 0;
}

bool isWeekdayWord(const std::string& word, const DateManner& manner)
{
    return findName(word, kWeekdayNames, 7) || (manner.weekdays && findName(word, manner.weekdays, 7));
}

// Words that only join the parts of a date ("1 de enero de 2000", 2000年1月1日).
bool isFillerWord(const std::string& word)
{
    return platform::equalsNoCase(word, "de") || word == "年" || word == "月" || word == "日";
}

// Years written with one or two digits fall in 1930 to 2029: 29 gives 2029 and 30 gives 1930. The
// digits count, not the value, so "099" stays 99 and is later refused by parseDateTimeText.
int32_t fullYear(const Token& token)
{
    if (token.text.size() <= 2)
        return token.value < 30 ? 2000 + token.value : 1900 + token.value;
    return token.value;
}

} // namespace

// ---- Calendar arithmetic (32-bit unsigned, truncating) ----

CmDate::CmDate(int32_t dayOfYear, int32_t year)
{
    const uint32_t d = uint32_t(dayOfYear);
    // Without a year the first argument is an offset in days from the epoch.
    if (year == 0) {
        julian = kEpochJulian + d;
        return;
    }
    // Years 1 to 100 mean 1901 to 2000; other values are taken as they are.
    const uint32_t full = uint32_t(year >= 1 && year <= 100 ? 1900 + year : year);
    const uint32_t y = full - 1;
    // Counts the days of the full years before this one, by centuries and then by the years left
    // over. Day 1 of 2000 has y = 1999: 1 + 1721425 + 693960 + 36159 = 2451545. The day is not
    // checked against the year's length, so day 32 is 1 February.
    julian = d + 1721425u + (y / 100u) * 146097u / 4u + (y % 100u) * 1461u / 4u;
}

CmDate::CmDate(int32_t day, int32_t month, int32_t year) : julian(julianDay(day, month, year)) {}

// An unknown month name becomes month 0, which julianDay refuses, leaving day number 0.
CmDate::CmDate(int32_t day, const char* monthName, int32_t year)
    : julian(julianDay(day, monthFromName(monthName), year))
{
}

// Note the argument order: month comes before day. This reverses julianDay and needs a day number
// of at least 1721120; below that the unsigned subtractions wrap and the parts mean nothing.
void CmDate::getDayMonthYear(int32_t& month, int32_t& day, int32_t& year) const
{
    // Works in quarter days, so that the 146097 days of 400 years and the 1461 days of 4 years
    // divide evenly. For 2451545, a is 2921704 and c is 19 centuries.
    uint32_t a = 4u * julian - 6884476u;
    const uint32_t c = (a - 1u) / 146097u;
    // Clearing the low two bits drops the quarters and leaves whole days of the century: 145860
    // here, from which y is 99.
    a = (a - 1u - 146097u * c) & ~3u;
    const uint32_t y = (a + 3u) / 1461u;
    a = ((a - 1461u * y + 7u) / 4u) * 5u;
    // The year runs from March here, so the leap day falls at its end. In the example a is 1535, m
    // is 10 and the day is (2 + 5) / 5 = 1.
    const uint32_t m = (a - 3u) / 153u;
    day = int32_t(((a - 3u) % 153u + 5u) / 5u);
    uint32_t fullYear = 100u * c + y;
    if (m < 10u) {
        month = int32_t(m + 3u);
    } else {
        // Months 10 and 11 are January and February, which belong to the next calendar year: m =
        // 10 after March 1999 is January 2000.
        month = int32_t(m - 9u);
        ++fullYear;
    }
    year = int32_t(fullYear);
}

int32_t CmDate::getDay() const
{
    int32_t month, day, year;
    getDayMonthYear(month, day, year);
    return day;
}

int32_t CmDate::getMonth() const
{
    int32_t month, day, year;
    getDayMonthYear(month, day, year);
    return month;
}

int32_t CmDate::getYear() const
{
    int32_t month, day, year;
    getDayMonthYear(month, day, year);
    return year;
}

const char* CmDate::getWeekdayName() const
{
    return weekdayName(getWeekday());
}

const char* CmDate::getMonthName() const
{
    return monthName(getMonth());
}

bool CmDate::isLeapYear() const
{
    return isLeapYear(getYear());
}

int32_t CmDate::getDayOfYear() const
{
    // The difference to 1 January is 0 on that day itself, hence the 1: 1 February gives 31 + 1 =
    // 32.
    return int32_t(julian - julianDay(1, 1, getYear())) + 1;
}

int32_t CmDate::getMonthStartDayOfYear() const
{
    return getDayOfYearOfMonth(getMonth());
}

int32_t CmDate::getDayOfYearOfMonth(int32_t month) const
{
    if (month < 1 || month > 12)
        return 0;
    // The leap day moves only the months after February, and the year asked is this date's own:
    // March starts on day 61 in 2000.
    return kMonthStart[month - 1] + (month >= 3 && isLeapYear() ? 1 : 0);
}

bool CmDate::setDay(int32_t day)
{
    int32_t month, oldDay, year;
    getDayMonthYear(month, oldDay, year);
    if (day == 0 || day > daysInMonth(month, year))
        return false;
    julian = julianDay(day, month, year);
    return true;
}

bool CmDate::setMonth(int32_t month)
{
    if (month < 1 || month > 12)
        return false;
    int32_t oldMonth, day, year;
    getDayMonthYear(oldMonth, day, year);
    julian = julianDay(day, month, year);
    return true;
}

bool CmDate::setYear(int32_t year)
{
    // Short years always mean the 1900s here, unlike in parsed texts: 5 is 1905.
    if (year >= 0 && year <= 99)
        year += 1900;
    int32_t month, day, oldYear;
    getDayMonthYear(month, day, oldYear);
    // Moving 29 February to a common year is refused, and the date stays as it was.
    if (!isValidDay(day, month, year))
        return false;
    julian = julianDay(day, month, year);
    return true;
}

void CmDate::setToday()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Today is taken in local time. If the clock's value cannot be converted, a moment just after
    // the system's epoch is tried, and failing that the date becomes 0.
    if (!localtime_r(&now, &local)) {
        now = 1;
        if (!localtime_r(&now, &local)) {
            julian = 0;
            return;
        }
    }
    // The C library counts months from 0 and years from 1900.
    julian = julianDay(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

CmDate CmDate::lastWeekdayBefore(int32_t weekday) const
{
    if (weekday < 1 || weekday > 7)
        return CmDate(0u);
    // The remainder by 7 is 0 on a Monday, while weekday counts Monday as 1. The result lies 1 to
    // 7 days back, never on the day itself: from Saturday 2451545 (remainder 5), Friday is 1 day
    // back and Saturday is 7. Adding 7 undoes the unsigned wrap before the remainder is taken.
    return CmDate(julian - (((julian % 7u) - uint32_t(weekday) + 7u) % 7u + 1u));
}

bool CmDate::isLeapYear(int32_t year)
{
    // Century years are leap only when 400 divides them: 2000 is, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t CmDate::daysInMonth(int32_t month, int32_t year)
{
    // Zero days for an impossible month lets isValidDay refuse every day in it without a month
    // check of its own.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDaysPerMonth[month - 1];
}

bool CmDate::isValidDay(int32_t day, int32_t month, int32_t year)
{
    return day >= 1 && day <= daysInMonth(month, year);
}

// Turns a checked date into its day number, or 0 when there is no such day. Years below 100 have
// 1900 added before the check, so leap days are judged by the full year.
uint32_t CmDate::julianDay(int32_t day, int32_t month, int32_t year)
{
    if (year < 100)
        year += 1900;
    if (!isValidDay(day, month, year))
        return 0;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last; 1836 is 12 * 153.
    const bool early = month <= 2;
    const uint32_t y = uint32_t(early ? year - 1 : year);
    // For 1 January 2000, y is 1999: 1 + 693960 + 306 + 36159 + 1721119 = 2451545. For January and
    // February, 153 * month - 457 wraps below zero and adding 1836 brings it back, so the sum must
    // stay unsigned and be complete before the division.
    return uint32_t(day) + (y / 100u) * 146097u / 4u + (153u * uint32_t(month) - 457u + (early ? 1836u : 0u)) / 5u
         + (y % 100u) * 1461u / 4u + 1721119u;
}

int32_t CmDate::monthFromName(const char* name)
{
    return nameIndex(name, kMonthCapitals, 12);
}

int32_t CmDate::weekdayFromName(const char* name)
{
    return nameIndex(name, kWeekdayCapitals, 7);
}

const char* CmDate::monthName(int32_t month)
{
    // Null outside 1 to 12, so callers must test before using the name as text.
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : nullptr;
}

const char* CmDate::weekdayName(int32_t weekday)
{
    return weekday >= 1 && weekday <= 7 ? kWeekdayNames[weekday - 1] : nullptr;
}

// ---- Texts ----

bool CmDate::format(FString& out, int32_t style) const
{
    // Day number 0 must be turned away before it is split, because getDayMonthYear has no meaning
    // for it.
    if (julian == 0 || (style != kShortDate && style != kLongDate))
        return false;
    FormatParts parts;
    getDayMonthYear(parts.month, parts.day, parts.year);
    // Very small day numbers can split into nonsense, so the parts are checked before they index
    // the name tables.
    if (!isValidDay(parts.day, parts.month, parts.year) || parts.year < 1)
        return false;
    parts.weekday = getWeekday();
    const DateManner& manner = mannerOf(getUILanguageIndex());
    out.assign(applyPicture(style == kLongDate ? manner.longDate : manner.shortDate, manner, parts).c_str());
    return true;
}

bool CmDate::parseText(const char* text)
{
    DateTimeFields fields;
    // A failed parse leaves the date unchanged. A time of day in the text is accepted but dropped,
    // while a time alone is refused.
    if (!parseDateTimeText(text, getUILanguageIndex(), fields) || !fields.hasDate)
        return false;
    julian = julianDay(fields.day, fields.month, fields.year);
    return true;
}

// Sorts the tokens into a time, a named month and bare numbers in one pass, then settles the time
// and the date separately. The fields are reset first and may be partly filled on failure, so they
// count only when the result is true.
bool parseDateTimeText(const char* text, int32_t language, DateTimeFields& fields)
{
    fields = DateTimeFields();
    std::vector<Token> tokens;
    if (!text || !tokenize(text, tokens))
        return false;
    const DateManner& manner = mannerOf(language);

    // The pointers stay valid because tokens no longer grows after tokenize.
    std::vector<const Token*> numbers;
    int32_t namedMonth = 0;
    int32_t meridiem = 0; // 1 AM, 2 PM
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // Colons of a time are stepped over together with its numbers, so one met here is stray,
        // as in "5:" or ":30".
        if (token.kind == Token::Colon)
            return false;
        // AM and PM may stand anywhere in the text. A second month name is not stored and falls
        // through to the weekday and filler test, which refuses it.
        if (token.kind == Token::Word) {
            if (platform::equalsNoCase(token.text, "AM"))
                meridiem = 1;
            else if (platform::equalsNoCase(token.text, "PM"))
                meridiem = 2;
            else if (int32_t month = monthOfWord(token.text, manner); month && !namedMonth)
                namedMonth = month;
            else if (!isWeekdayWord(token.text, manner) && !isFillerWord(token.text))
                return false;
            continue;
        }
        // A number followed by a colon starts the time of day.
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon && tokens[i + 2].kind == Token::Number) {
            if (fields.hasTime)
                return false;
            fields.hasTime = true;
            fields.hour = token.value;
            fields.minute = tokens[i + 2].value;
            // Skips the colon and the minutes; the loop's own step then moves past the hour's
            // place.
            i += 2;
            if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Colon && tokens[i + 2].kind == Token::Number) {
                fields.second = tokens[i + 2].value;
                i += 2;
            }
            continue;
        }
        numbers.push_back(&token);
    }

    if (meridiem) {
        // AM or PM makes sense only with a twelve-hour time, so "PM" alone and "13:00 PM" are
        // refused.
        if (!fields.hasTime || fields.hour < 1 || fields.hour > 12)
            return false;
        // The remainder turns 12 into 0 first: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        fields.hour = fields.hour % 12 + (meridiem == 2 ? 12 : 0);
    }
    // Upper bounds are enough, since tokens hold no negative numbers.
    if (fields.hasTime && (fields.hour > 23 || fields.minute > 59 || fields.second > 59))
        return false;

    if (namedMonth) {
        if (numbers.size() != 2)
            return false;
        // With the month named, only day and year need telling apart, whatever the language's
        // order: three digits or a value above 31 can only be a year. "2000 January 5" and "45
        // January 5" both start with the year.
        const bool yearFirst = numbers[0]->text.size() >= 3 || numbers[0]->value > 31;
        const Token& day = *numbers[yearFirst ? 1 : 0];
        const Token& year = *numbers[yearFirst ? 0 : 1];
        fields.day = day.value;
        fields.month = namedMonth;
        fields.year = fullYear(year);
    } else if (numbers.size() == 3) {
        DateOrder order = manner.order;
        // A first number of three or more digits is a year in any language, so 2000-01-02 is 2
        // January even where the month normally comes first.
        if (numbers[0]->text.size() >= 3)
            order = DateOrder::YearMonthDay;
        const Token* d;
        const Token* m;
        const Token* y;
        switch (order) {
        case DateOrder::MonthDayYear:
            m = numbers[0], d = numbers[1], y = numbers[2];
            break;
        case DateOrder::DayMonthYear:
            d = numbers[0], m = numbers[1], y = numbers[2];
            break;
        default:
            y = numbers[0], m = numbers[1], d = numbers[2];
            break;
        }
        fields.day = d->value;
        fields.month = m->value;
        fields.year = fullYear(*y);
    } else if (!numbers.empty()) {
        // One, two or more than three bare numbers cannot be assigned to day, month and year.
        return false;
    }
    if (namedMonth || !numbers.empty()) {
        // The lower bound of 100 keeps julianDay from adding 1900 to a year such as "099".
        if (!CmDate::isValidDay(fields.day, fields.month, fields.year) || fields.year < 100 || fields.year > 9999)
            return false;
        fields.hasDate = true;
    }
    // An empty text, or one with only a weekday, passes every test above but yields nothing, so it
    // fails here.
    return fields.hasDate || fields.hasTime;
}

// Expects an hour from 0 to 23 and checks none of the values; the language decides between the
// twelve- and twenty-four-hour clock.
void formatTimeOfDay(FString& out, int32_t language, int32_t hour, int32_t minute, int32_t second, bool withSeconds)
{
    const DateManner& manner = mannerOf(language);
    FormatParts parts;
    parts.hour = hour;
    parts.minute = minute;
    parts.second = second;
    out.assign(applyPicture(withSeconds ? manner.time : manner.timeShort, manner, parts).c_str());
}

// ---- Object slots ----

bool CmDate::isEqual(const CmObject* other) const
{
    if (const CmDate* date = cmCast<CmDate>(other))
        return julian == date->julian;
    return CmObject::isEqual(other);
}

int32_t CmDate::compare(const CmObject* other) const
{
    // Compared rather than subtracted, because an unsigned difference would wrap when the other
    // date is later.
    if (const CmDate* date = cmCast<CmDate>(other))
        return julian < date->julian ? -1 : julian > date->julian ? 1 : 0;
    return CmObject::compare(other);
}

uint32_t CmDate::hash(uint32_t tableSize) const
{
    // Dates that isEqual finds equal share a day number and so a slot. A table size of 0 would
    // otherwise divide by zero.
    return tableSize ? julian % tableSize : 0;
}

bool CmDate::load(FArchive& archive)
{
    // The day number is the whole stored state, so this must read exactly what save writes.
    return archive.stream && archive.stream->readUInt32(&julian);
}

bool CmDate::save(FArchive& archive)
{
    return archive.stream && archive.stream->writeUInt32(julian);
}

bool CmDate::storeAttributes(FAttributes& attributes)
{
    // restoreAttributes reads the same key; change both together or stored dates are lost.
    return attributes.setInt("Julian", int64_t(julian));
}

bool CmDate::restoreAttributes(FAttributes& attributes)
{
    return attributes.getUInt32("Julian", julian);
}

tresult CmDate::queryInterface(const FUID& iid, void** object)
{
    // IDate is served by the face inside this object, so the reference is taken on the date
    // itself, which must outlive any use of the pointer.
    if (object && iid == IDate::kIID) {
        addReference();
        *object = static_cast<IDate*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

// ---- The IDate face ----

tresult CmDate::Face::getDay(int32_t* day)
{
    if (!day)
        return kInvalidArgument;
    *day = owner->getDay();
    return kResultOk;
}

tresult CmDate::Face::getMonth(int32_t* month)
{
    if (!month)
        return kInvalidArgument;
    *month = owner->getMonth();
    return kResultOk;
}

tresult CmDate::Face::getYear(int32_t* year)
{
    if (!year)
        return kInvalidArgument;
    *year = owner->getYear();
    return kResultOk;
}

tresult CmDate::Face::setToday()
{
    owner->setToday();
    return kResultOk;
}

tresult CmDate::Face::format(int32_t style, char* text)
{
    FString formatted;
    // A null buffer and a date or style that cannot be formatted give the same result, and in
    // either case nothing is written.
    if (!text || !owner->format(formatted, style))
        return kResultFalse;
    // The caller's buffer has to offer 128 bytes, since its real size is not known here.
    platform::copyUtf8Field(text, 128, std::string_view(formatted.text(), size_t(formatted.length())));
    return kResultOk;
}

namespace {

// Passes out the IDate face rather than the date object, or null when there is no memory.
FUnknown* createDateFace()
{
    CmDate* date = new (std::nothrow) CmDate();
    return date ? date->getIDate() : nullptr;
}

void registerDateHostClass()
{
    registerHostClass(IDate::kIID, &createDateFace);
}

// Exists for its initialiser alone, which hands over registerDateHostClass during static
// initialisation; nothing reads the variable, hence the attribute.
[[maybe_unused]] const char* const dateHostClassInit = registerInitFunction("CmDate", &registerDateHostClass);

} // namespace
