#pragma once
// What a note of key 60 sounds like in the test host: the peak of each block.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/host/VstTestHost.h"

namespace editortest {

inline float blockPeak(const std::vector<float>& block)
{
    float p = 0.0f;
    for (float v : block)
        p = std::max(p, std::fabs(v));
    return p;
}

// The peak of each of `blocks` blocks of a note released after `held` of them.
inline std::vector<float> notePeaks(VstTestHost& host, int32_t held, int32_t blocks, int32_t blockSize)
{
    std::vector<float> peaks;
    host.sendMidi({{0, 0x90, 60, 100}});
    for (int32_t b = 0; b < blocks; ++b) {
        if (b == held)
            host.sendMidi({{0, 0x80, 60, 0}});
        host.render(blockSize);
        peaks.push_back(blockPeak(host.outputs()[0]));
    }
    if (held >= blocks)
        host.sendMidi({{0, 0x80, 60, 0}});
    return peaks;
}

} // namespace editortest
