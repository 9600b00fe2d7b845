#pragma once
// The sampler's pseudo-random generator: the classic linear congruential
// constants, so that tables and random effects come out the same on every
// run and platform (the C runtime's rand differs between libraries and is
// shared with the host).

#include <cstdint>

class VstRandom
{
public:
    static constexpr int32_t kMax = 32767;

    explicit VstRandom(uint32_t seed = 1) : state(seed) {}

    // The next value, 0 to kMax.
    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7fff);
    }
    void skip(int32_t count)
    {
        while (count-- > 0)
            next();
    }

private:
    uint32_t state;
};
