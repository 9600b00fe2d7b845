/*
 * Fills the up and down ratio tables once, from a static object while the program loads, so the
 * getters hand out the tables without a check.
 */
#include "sampler/engine/PitchRatio.h"

#include <cmath>
#include <mutex>

namespace {

float gUp[kPitchTableSize];
float gDown[kPitchTableSize];
std::once_flag gBuilt;

struct Builder
{
    Builder() { buildPitchRatioTables(); }
} gBuilder;

} // namespace

void buildPitchRatioTables()
{
    std::call_once(gBuilt, [] {
        for (int32_t i = 0; i < kPitchTableSize; ++i) {
            // Entry 32768 is 6 octaves: 64 up, 1/64 down.
            const double r = std::pow(2.0, double(i) * 12.0 / 65536.0);
            gUp[i] = float(r);
            gDown[i] = float(1.0 / r);
        }
    });
}

const float* getPitchTableUp()
{
    return gUp;
}

const float* getPitchTableDown()
{
    return gDown;
}
