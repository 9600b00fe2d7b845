// The compressing stream's reader over arbitrary compressed bytes. The first
// byte picks the size of the reads and whether the stream is sought back and
// read again; the rest is the compressed data. Reads never answer more than
// asked, a failure stays a failure, the position counts what was read, and
// data that decompresses completely survives a round trip through the
// compressor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FCompressionStream.h"
#include "framework/persistence/PZlibEngine.h"

namespace compressingstreamfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Enough for any real test input, small enough that a deflate bomb stays quick.
constexpr int64_t kOutputLimit = 4 << 20;

// Reads everything (up to the limit) in pieces; the last answer of read.
int64_t readAll(FCompressionStream& stream, int64_t piece, std::string& out)
{
    std::string buffer(size_t(piece), '\0');
    int64_t got = 0;
    while (int64_t(out.size()) < kOutputLimit) {
        const int64_t before = stream.tell();
        got = stream.read(buffer.data(), piece);
        check(got >= -1 && got <= piece);
        if (got < 0) {
            check(stream.read(buffer.data(), 1) == -1);
            return got;
        }
        check(stream.tell() == before + got);
        out.append(buffer.data(), size_t(got));
        if (got == 0)
            break;
    }
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int64_t pieces[] = {1, 7, 100, 4096, 65536, 65537, 200000, 1 << 20};
    const uint8_t options = data[0];
    const int64_t piece = pieces[options & 7];
    const bool seekBack = (options & 8) != 0;

    static PZlibEngine engine;
    auto* inner = new FMemoryStream(const_cast<uint8_t*>(data + 1), int32_t(size - 1));
    auto* stream = new FCompressionStream(inner, &engine);
    std::string out;
    int64_t last = -1;
    if (stream->openForReading(-1)) {
        last = readAll(*stream, piece, out);
        if (seekBack && !out.empty()) {
            // Starting over must give the same bytes again.
            const int64_t target = int64_t(out.size()) / 2;
            if (stream->seek(target, FStreamer::kSeekSet) == target) {
                std::string again;
                readAll(*stream, piece, again);
                const size_t common = std::min(again.size(), out.size() - size_t(target));
                check(std::memcmp(again.data(), out.data() + target, common) == 0);
            }
        }
    }
    stream->removeReference();
    inner->removeReference();

    if (last == 0 && int64_t(out.size()) < (1 << 20)) {
        auto* plain = new FMemoryStream(out.data(), int32_t(out.size()));
        FMemoryStream packed;
        check(compressStream(*plain, packed, &engine, 0.5f, nullptr));
        packed.rewind();
        FMemoryStream unpacked;
        check(decompressStream(packed, unpacked, &engine, nullptr, 0));
        check(unpacked.getSize() == int64_t(out.size()));
        check(out.empty() || std::memcmp(unpacked.getData(), out.data(), out.size()) == 0);
        plain->removeReference();
    }
    return 0;
}

} // namespace compressingstreamfuzz
