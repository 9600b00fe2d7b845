// Shortening texts with "..." to fit a width, on a device where every character is 10 pixels wide.

#include <gtest/gtest.h>

#include "framework/core/FString.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/draw/UOffscreen.h"

namespace textabbreviation {

class TenPixelCharacters : public UOffscreen
{
public:
    int32_t getStringWidth(const char* text) override
    {
        int32_t n = 0;
        for (const char* p = text; *p; ++p)
            n += (uint8_t(*p) & 0xC0) != 0x80;
        return n * 10;
    }
};

TEST(TextAbbreviation, CandidatesAreTriedUntilOneIsNarrower)
{
    struct Case
    {
        const char* text;
        int32_t width, mode;
        bool answer;
        const char* expected;
    };
    const Case cases[] = {
        {"Seven!!", 10, 1, false, "Seven!!"},           // fewer than 8 characters: left alone
        {"Exactly8", 80, 1, true, "Exactly8"},          // fits as it is
        {"Oscillators", 70, 1, true, "O...rs"},         // the middle goes, one more each side per step
        {"Oscillators", 100, 1, true, "Os...ors"},      // narrower, not equal
        {"Oscillators", 20, 1, true, "Oscillators"},    // nothing fits: unchanged
        {"Oscillators", 90, 0, true, "Osc...rs"},       // mode 0 keeps the last two
        {"Oscillators", 30, 0, true, "Oscillators"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9", 70, 1, true, "\xC3\x84...\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TenPixelCharacters port;
        FString text(c.text);
        EXPECT_EQ(abbreviateText(port, text, URect(0, 0, c.width, 20), c.mode), c.answer) << c.text << " " << c.width;
        EXPECT_STREQ(text.text(), c.expected) << c.text << " " << c.width << " mode " << c.mode;
    }
}

} // namespace textabbreviation
