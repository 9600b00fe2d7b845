/*
 * Checks the functions that turn numbers into display texts, and UFormatedValue, which joins an
 * integer with one of these formats and can also take its value from text. Most of the functions
 * write into a buffer of the caller and return the text; the duration and copy name functions work
 * on an FString. Text that cannot be read as a value leaves the old value in place.
 */
#include "framework/gui/controls/UFormatedValue.h"

#include "framework/foundation/CmTime.h"

#include <clocale>
#include <ctime>
#include <string>

namespace {

// Returns a std::string, so the text is copied out before the local buffer goes away.
std::string valueText(int64_t value, int32_t kind)
{
    char buffer[kFormatBufferSize] = {};
    return formatValue(buffer, value, kind);
}

// Switches the whole process to a German locale and puts the old one back at the end of the scope,
// even when a check fails. The members depend on their order: previous must be read before german
// changes the locale. It keeps a copy, because a later setlocale call may overwrite the text
// behind the returned pointer.
struct LocaleScope
{
    std::string previous{std::setlocale(LC_ALL, nullptr)};
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
};

} // namespace

// Every text of this table prints the same under a decimal-comma locale.
TEST(UFormatedValueTest, KindsAndUnits)
{
    // Stands before the table, because the texts are made while the table is being initialised.
    LocaleScope locale;
    EXPECT_TRUE(locale.german) << "de_DE.UTF-8 is not installed";
    char buffer[kFormatBufferSize];
    struct Case
    {
        // Owns its text, since many rows format into the same buffer. With plain pointers those
        // rows would all show the last text written.
        std::string actual;
        const char* expected;
    } cases[] = {
        {valueText(44100, kFormatSampleRate), "44.100 kHz"},
        {valueText(6, kFormatChannels), "6 Channels"},
        {valueText(1, kFormatChannels), "Mono"},
        {valueText(24, kFormatBitDepth), "24 bit"},
        {valueText(32, kFormatBitDepth), "32 bit float"},
        {valueText(128000, kFormatBitRate), "128 kBit/s"},
        {valueText(5000000000LL, kFormatPlain), "5000000000"},
        {valueText(3605, kFormatDuration), "1 hour"},
        {formatByteSize(buffer, 1536), "1.50 KB"},
        {formatByteSize(buffer, 1024), "1024 Bytes"},
        {formatByteSize(buffer, 1025), "1.00 KB"},
        {formatByteSize(buffer, 5.0 * 1024 * 1024 * 1024 * 1024), "5120.00 GB"},
        {formatTime(buffer, 59, true, 1), "59 s"},
        {formatTime(buffer, 3600, false, 2), "1:00:00 hour"},
        {formatTime(buffer, 7322, false, 2), "2:02:02 hours"},
        {formatTime(buffer, 125, true, 0), "02:05"},
        {formatClockTime(buffer, 59, false), "0:00:59"},
        {formatNumber(buffer, 3.0, -1), "3"},
        {formatNumber(buffer, 1.5, -1), "1.5"},
        {formatNumber(buffer, 1.25, -1), "1.25"},
        {formatNumber(buffer, -0.0001, 2), "0.00"},
        {formatSampleRate(buffer, 48000.0f), "48.000 kHz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual);
    // An unknown kind writes nothing, and the buffer comes back as it was.
    char untouched[kFormatBufferSize] = "kept";
    EXPECT_STREQ("kept", formatValue(untouched, 1, 99));
}

TEST(UFormatedValueTest, Durations)
{
    // With drop set, seconds disappear once there is an hour: 3661 loses its last second, while 61
    // keeps it. Hours do not roll over into days, so 90061 is 25 * 3600 + 60 + 1.
    struct Case
    {
        uint32_t seconds;
        bool drop;
        const char* expected;
    } cases[] = {{1, false, "1 second"},  {0, false, "0 seconds"}, {60, false, "60 seconds"},
                 {61, true, "1 minute, 1 second"}, {3600, true, "1 hour"}, {3605, true, "1 hour"},
                 {3661, false, "1 hour, 1 minute, 1 second"}, {3661, true, "1 hour, 1 minute"},
                 {7200, false, "2 hours"}, {90061, false, "25 hours, 1 minute, 1 second"}};
    for (const Case& c : cases) {
        FString out;
        formatDuration(out, c.seconds, c.drop);
        EXPECT_STREQ(c.expected, out.text()) << c.seconds;
    }
}

TEST(UFormatedValueTest, CopyNames)
{
    struct Case
    {
        const char* name;
        const char* expected;
    } cases[] = {{"Song", "Song Copy"},          {"Song Copy", "Song Copy 2"}, {"Song Copy 3", "Song Copy 4"},
                 {"Song Copy 0", "Song Copy 2"}, {"SongCopy", "SongCopy Copy 2"}};
    for (const Case& c : cases) {
        FString name(c.name);
        makeCopyName(name);
        EXPECT_STREQ(c.expected, name.text()) << c.name;
    }
}

TEST(UFormatedValueTest, ValueTextsAndDateEntry)
{
    auto* rate = new UFormatedValue(kFormatSampleRate, 0, 192000);
    rate->setValue(44100);
    FString text;
    rate->toString(text);
    EXPECT_STREQ("44.100 kHz", text.text());
    // Entered as plain hertz, although the value displays itself in kHz.
    rate->getIValue2()->setText("48000");
    EXPECT_EQ(48000, rate->getValue());
    rate->getIValue2()->setText("fast");
    EXPECT_EQ(48000, rate->getValue());
    rate->removeReference();

    auto* when = new UFormatedValue(kFormatDateTime);
    EXPECT_EQ(INT32_MIN, when->getMin());
    const int64_t now = int64_t(std::time(nullptr));
    // Cut to the full minute, for example 125 to 120, so the text read back below gives the same
    // value whether or not it shows seconds.
    CmTime time = CmTime::fromUnixTime(now - now % 60);
    when->setTime(time);
    EXPECT_EQ(time.toUnixTime(), when->getValue());
    when->toString(text);
    const int32_t before = when->getValue();
    when->getIValue2()->setText("no date at all");
    EXPECT_EQ(before, when->getValue());
    // Moves the value away first; otherwise the check below would pass even if the text were
    // ignored.
    when->setValue(0);
    when->getIValue2()->setText(text.text());
    EXPECT_EQ(before, when->getValue());
    CmTime back;
    EXPECT_TRUE(when->getTime(back));
    EXPECT_EQ(time.getSeconds(), back.getSeconds());
    when->removeReference();
}
