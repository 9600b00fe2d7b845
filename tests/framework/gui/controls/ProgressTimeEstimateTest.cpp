// The remaining-time line: estimates from work done and time taken, coarse
// while little is done, never rising by small amounts, in translated words of
// any length.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UProgressTimeEstimate.h"

namespace {

struct Estimate
{
    float fraction;
    uint32_t atMs; // since the work was last at 0
    bool shown;
    const char* text; // when shown
};

void expectEstimates(std::initializer_list<Estimate> estimates)
{
    UProgressTimeEstimate estimate(5000);
    FString text;
    EXPECT_FALSE(estimate.update(0.0f, 1000, text)); // at 0: the clock starts here
    EXPECT_EQ(estimate.getStartTick(), 1000u);
    for (const Estimate& e : estimates) {
        SCOPED_TRACE(testing::Message() << e.fraction << " at " << e.atMs << " ms");
        text = FString("unchanged");
        EXPECT_EQ(estimate.update(e.fraction, 1000 + e.atMs, text), e.shown);
        EXPECT_STREQ(text.text(), e.shown ? e.text : "unchanged");
    }
}

TEST(ProgressTimeEstimate, HalfDoneAfterTenSecondsLeavesTenSeconds)
{
    expectEstimates({
        {0.5f, 400, false, nullptr},                                  // under half a second: nothing
        {0.5f, 10000, true, "Estimated Time Remaining: 10sec"},
        {0.5f, 10000, false, nullptr},                                // the same again
        {0.5f, 13000, false, nullptr},                                // up by 3: not more than 5
        {0.5f, 16000, true, "Estimated Time Remaining: 16sec"},       // up by 6
    });
}

TEST(ProgressTimeEstimate, SmallRisesAreHiddenAndFallsShown)
{
    expectEstimates({
        {0.5f, 10000, true, "Estimated Time Remaining: 10sec"},
        {0.4f, 10000, false, nullptr},                                // 15: up by 5, not more
        {0.38f, 10000, true, "Estimated Time Remaining: 16sec"},      // up by 6
        {0.5f, 11000, true, "Estimated Time Remaining: 11sec"},       // any fall shows
    });
}

TEST(ProgressTimeEstimate, BelowOnePercentTheEstimateMovesInTens)
{
    expectEstimates({
        {0.005f, 10000, true, "Estimated Time Remaining: 33minutes 10sec"}, // 1990
        {0.005f, 10100, false, nullptr},                                    // 2010: 20 up is not more than 20
        {0.005f, 10200, true, "Estimated Time Remaining: 33minutes 50sec"}, // 2030
        {0.005f, 10000, true, "Estimated Time Remaining: 33minutes 10sec"}, // lower
    });
}

TEST(ProgressTimeEstimate, BelowThreePercentInFivesAndHoursWithMinutes)
{
    expectEstimates({
        {0.02f, 2000, true, "Estimated Time Remaining: 1minutes 35sec"},    // 98 -> 95
        {0.5f, 3900000, true, "Estimated Time Remaining: 1hour 05minutes"}, // 3900
        {2.0f, 3900000, true, "Estimated Time Remaining: 0sec"},            // beyond the end counts as done
    });
    // Nearly nothing done after a long time: an estimate beyond any count of seconds stays in range.
    UProgressTimeEstimate estimate(0);
    FString text;
    EXPECT_TRUE(estimate.update(1e-12f, 100000, text));
    EXPECT_EQ(estimate.getLastShown(), 0xFFFFFFFEu - 0xFFFFFFFEu % 10);
}

const char* longWords(const char* text)
{
    static const std::string phrase(5000, 'E');
    static const std::string seconds = std::string(300, 's') + "!";
    if (std::strcmp(text, "Estimated Time Remaining:") == 0)
        return phrase.c_str();
    if (std::strcmp(text, "sec") == 0)
        return seconds.c_str();
    return nullptr;
}

TEST(ProgressTimeEstimate, TranslatedWordsOfAnyLengthFit)
{
    setTranslateFunction(longWords);
    FString text;
    UProgressTimeEstimate::format(42, text);
    setTranslateFunction(nullptr);
    EXPECT_EQ(std::string(text.text()), std::string(5000, 'E') + " 42" + std::string(300, 's') + "!");
}

} // namespace
