// RIFF and IFF chunk trees through the importers' chunk walker, in either
// byte order and with or without padding. The walk ends, every chunk lies
// inside its parent, and no level beyond the walker's stack is entered.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzInputFile.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportAdv.h"

namespace chunkwalkerfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct Walker : UsfImportAdv
{
    Walker() : UsfImportAdv(new UsfDataFile()) { getDataSource()->markOwned(); }

    int64_t chunks = 0;

    void walk(int32_t depth, int64_t parentEnd)
    {
        while (readNextChunk(depth)) {
            ++chunks;
            check(chunks < 1'000'000);
            check(getChunkDataStart() <= getChunkEnd());
            check(parentEnd < 0 || getChunkEnd() <= parentEnd);
            check(depth < kMaxChunkDepth);
            const int64_t end = getChunkEnd();
            if (isChunk("RIFF", nullptr) || isChunk("LIST", nullptr) || isChunk("FORM", nullptr))
                walk(depth + 1, end);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeInputFile("chunk-fuzz", data, size);
    if (path.empty())
        return 0;

    for (int mode = 0; mode < 4; ++mode) {
        Walker walker;
        if (!walker.openDataFile(path.c_str(), mode & 1))
            break;
        walker.beginChunks(mode & 2);
        walker.walk(0, -1);
        check(walker.chunks <= int64_t(size) / 8 + 1);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace chunkwalkerfuzz
