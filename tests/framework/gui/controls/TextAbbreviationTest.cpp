// Shortening texts with "..." to fit a width, on a device where every character is 10 pixels wide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/controls/UTextDisplay.h"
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
    void drawStringAligned(const char* text, const URect&, int32_t, int32_t) override { drawn.push_back(text); }

    std::vector<std::string> drawn;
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

// A display too narrow for its text cuts the middle out, within the field less its text margin.
TEST(TextAbbreviation, ATextDisplayShortensItsMiddleToFitInsideItsMargin)
{
    struct Case
    {
        const char* text;
        const char* units;
        int32_t width;
        const char* expected;
    };
    const Case cases[] = {
        {"Oscillators", "", 81, "O...rs"},      // "Os...ors" is 80 wide: not narrower than 81 less the margin
        {"Oscillators", "", 91, "Os...ors"},
        {"Oscillators", "", 120, "Oscillators"}, // fits
        {"1000", "samples", 81, "10...es"},      // the units are shortened with the value
    };
    for (const Case& c : cases) {
        auto* display = new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kAbbreviate, nullptr, FString(), 0);
        display->setText(c.text);
        display->setUnits(c.units);
        ASSERT_EQ(display->getTextMargin(), 1);
        TenPixelCharacters port;
        display->drawText(port, URect(0, 0, c.width, 20));
        ASSERT_EQ(port.drawn.size(), 1u);
        EXPECT_EQ(port.drawn[0], c.expected) << c.text << " in " << c.width;
        display->release();
    }
}

} // namespace textabbreviation
