#include <gtest/gtest.h>

#include "framework/foundation/FTranslationHook.h"

namespace FTranslationHookTest {

TEST(FillPlaceholder, PutsTheValueInPlaceOfTheFirstMarkerOnly)
{
    struct Case
    {
        const char* text;
        const char* value;
        const char* expected;
    } cases[] = {
        {"Adding File: %s...", "a.wav", "Adding File: a.wav..."},
        {"%s and %s", "x", "x and %s"},
        // A translator's other directives stay text: nothing reads an argument for them.
        {"%n%x %s %d", "v", "%n%x v %d"},
        {"no marker", "v", "no marker"},
        {"%s", "100%s done", "100%s done"},
        {"", "v", ""},
        {nullptr, "v", ""},
        {"[%s]", nullptr, "[]"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fillPlaceholder(c.text, c.value).text(), c.expected) << (c.text ? c.text : "(null)");
}

TEST(FillPlaceholder, FillsANumberIntoTheFirstPercentD)
{
    EXPECT_STREQ(fillPlaceholder("%d samples, %d missing", int64_t(-12)).text(), "-12 samples, %d missing");
    EXPECT_STREQ(fillPlaceholder("%s %d", int64_t(3)).text(), "%s 3");
}

TEST(FillPlaceholders, FillsTwoMarkersInOrderAndNeverInsideTheFirstValue)
{
    EXPECT_STREQ(fillPlaceholders("%s\nContext: %s", "bad %s", "line").text(), "bad %s\nContext: line");
    EXPECT_STREQ(fillPlaceholders("only %s", "one", "two").text(), "only one");
}

TEST(FillPlaceholders, FillsAListInOrderSkippingMissingMarkers)
{
    const FPlaceholderValue values[] = {{"%s", "a%d"}, {"%d", "12"}, {"%s", nullptr}, {"%s", "last"}};
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%s(%d): [%s] %s", "a%d(12): [] last"},
        // No "%d": the number is left out and the next "%s" takes the next value.
        {"%s %s %s %s", "a%d  last %s"},
        {"none", "none"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(fillPlaceholders(c.text, values, 4).text(), c.expected) << c.text;
}

} // namespace FTranslationHookTest
