/*
 * Weighs the audio asked for against the clock time between calls, less reported waits; the lead
 * switches the state to ahead, and only a finished window switches it back.
 */
#include "sampler/kernels/RenderPace.h"

#include <time.h>

#include <algorithm>

double RenderPace::now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool RenderPace::block(double seconds, double at)
{
    double wall = 0.0;
    if (last >= 0.0)
        wall = std::max(0.0, at - last - ownWait);
    last = at;
    ownWait = 0.0;
    // A host that fell behind (or paused) banks nothing for later.
    lead = std::max(0.0, lead - wall) + seconds;
    longestBlock = std::max(longestBlock, seconds);
    windowAudio += seconds;
    windowWall += wall;
    // With blocks of 0.2 s the lead must pass 0.6 s, not 0.4.
    if (!ahead && lead > std::max(kAheadSeconds, kAheadBlocks * longestBlock))
        ahead = true;
    if (windowAudio >= kWindowSeconds) {
        // 1 s of audio over 0.9 s gives 1 < 1.125: back.
        if (ahead && windowAudio < kRealTimeRatio * windowWall) {
            ahead = false;
            lead = 0.0;
        }
        windowAudio = 0.0;
        windowWall = 0.0;
        longestBlock = seconds;
    }
    return ahead;
}
