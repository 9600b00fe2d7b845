#pragma once
// The bytes of a 24-bit BMP file (rows bottom-up, each padded to four bytes)
// of a picture given pixel by pixel as 0xRRGGBB, as a paint program saves it.

#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> bmpBytes(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& colour)
{
    const int32_t stride = (w * 3 + 3) & ~3;
    const uint32_t imageSize = uint32_t(stride * h), fileSize = 54 + imageSize;
    std::vector<uint8_t> out(fileSize, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int32_t i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, fileSize);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    put32(34, imageSize);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = &out[54 + size_t((h - 1 - y) * stride + x * 3)];
            p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
        }
    return out;
}

} // namespace testsupport
