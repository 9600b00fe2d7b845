#pragma once
// Four channels' recursive filters in the lanes of one register, fed four
// frames at a time: the rows (one channel's four frames each) are turned
// into four frames of lanes, each frame stepped in order, and turned back.

#include <xmmintrin.h>

template <class Step>
inline void stepFourFrames(__m128& r0, __m128& r1, __m128& r2, __m128& r3, Step&& step)
{
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    r0 = step(r0);
    r1 = step(r1);
    r2 = step(r2);
    r3 = step(r3);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
}
