#pragma once
// The remaining-time line of a progress display: estimated from the work done
// and the time since it was last at 0, shown in the user's language. It never
// jumps up by small amounts, counts down freely, and is coarser while less
// than 1 % or 3 % of the work is done.

#include <cstdint>

#include "framework/core/FString.h"

class UProgressTimeEstimate
{
public:
    static constexpr uint32_t kNoneShown = 0xFFFFFFFF;

    explicit UProgressTimeEstimate(uint32_t startTick) : startTick(startTick) {}

    // The fraction of the work done (0 restarts the clock) at the tick count
    // `now`; true with the new text when the remaining time shown changes.
    bool update(float fraction, uint32_t now, FString& text);
    // "Estimated Time Remaining: 1hour 05minutes", in the user's language;
    // translated words of any length fit.
    static void format(uint32_t seconds, FString& text);

    uint32_t getStartTick() const { return startTick; }
    uint32_t getLastShown() const { return lastShown; }

private:
    uint32_t startTick;
    uint32_t lastShown = kNoneShown;
};
