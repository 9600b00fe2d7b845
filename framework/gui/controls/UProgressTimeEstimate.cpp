/*
 * Turns the fraction of work done and a millisecond tick count into remaining seconds, filters out
 * repeats and small rises against the last value shown, and builds a new text only for what
 * passes.
 */
#include "framework/gui/controls/UProgressTimeEstimate.h"

#include <algorithm>

#include "framework/foundation/FTranslationHook.h"

namespace {

void appendNumber(FString& text, const char* format, uint32_t number)
{
    FString digits;
    digits.printf(format, int32_t(number));
    text.appendString(digits);
}

} // namespace

bool UProgressTimeEstimate::update(float fraction, uint32_t now, FString& text)
{
    if (fraction == 0) {
        startTick = now;
        return false;
    }
    const float x = std::min(fraction, 1.0f);
    // The unsigned subtraction keeps the difference right when the tick counter wraps past its
    // maximum.
    const float elapsed = float(int32_t(now - startTick)) / 1000.0f;
    if (elapsed < 0.5f || x < 0)
        return false;
    // Nearly no work done gives estimates beyond any count of seconds: keep them in range.
    const float estimate = elapsed / x + 0.5f - elapsed;
    // At 25 % after 10 s this is 10 / 0.25 + 0.5 - 10 = 30.5, cut to 30; the added half rounds to
    // the nearest second. The cap stays below kNoneShown, which must keep meaning that nothing has
    // been shown yet.
    uint32_t remaining = estimate >= 4294967040.0f ? kNoneShown - 1 : uint32_t(std::max(estimate, 0.0f));
    if (remaining > 60) {
        // 1238 s becomes 1230 below 1 % and 1235 below 3 %.
        if (x < 0.01f)
            remaining -= remaining % 10;
        else if (x < 0.03f)
            remaining -= remaining % 5;
    }
    if (remaining == lastShown)
        return false;
    // After 100 s shown, 105 is held back and 106 passes; after 1000 s, 1010 is held back and 1011
    // passes.
    if (remaining > lastShown && remaining - lastShown <= std::max<uint32_t>(remaining / 100, 5))
        return false;
    lastShown = remaining;
    format(remaining, text);
    return true;
}

void UProgressTimeEstimate::format(uint32_t seconds, FString& text)
{
    const uint32_t hours = seconds / 3600, minutes = seconds % 3600 / 60, rest = seconds % 60;
    // Built piece by piece: a translation may be longer than any buffer we would size.
    text = FString(translateText("Estimated Time Remaining:"));
    text.append(" ");
    // Only two units are shown: 3725 s gives 1hour 02minutes and drops the 5 s, 125 s gives
    // 2minutes 05sec.
    if (hours > 0) {
        appendNumber(text, "%d", hours);
        text.append(translateText("hour"));
        text.append(" ");
        appendNumber(text, "%02d", minutes);
        text.append(translateText("minutes"));
    } else if (minutes > 0) {
        appendNumber(text, "%d", minutes);
        text.append(translateText("minutes"));
        text.append(" ");
        appendNumber(text, "%02d", rest);
        text.append(translateText("sec"));
    } else {
        appendNumber(text, "%d", rest);
        text.append(translateText("sec"));
    }
}
