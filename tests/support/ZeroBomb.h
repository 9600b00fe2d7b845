#pragma once
// A chunk envelope that inflates far beyond its own size: "OpaZ" and a zlib
// stream of that many zero bytes, deflated piece by piece.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> zeroBomb(int64_t count)
{
    std::vector<uint8_t> out = {0x4F, 0x70, 0x61, 0x5A};
    z_stream z{};
    EXPECT_EQ(Z_OK, deflateInit(&z, 9));
    const std::vector<uint8_t> zeros(1 << 20, 0);
    uint8_t piece[1 << 16];
    int flush = Z_NO_FLUSH;
    do {
        const int64_t now = std::min<int64_t>(count, int64_t(zeros.size()));
        count -= now;
        flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = const_cast<uint8_t*>(zeros.data());
        z.avail_in = uInt(now);
        do {
            z.next_out = piece;
            z.avail_out = sizeof piece;
            deflate(&z, flush);
            out.insert(out.end(), piece, piece + (sizeof piece - z.avail_out));
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return out;
}

} // namespace testsupport
