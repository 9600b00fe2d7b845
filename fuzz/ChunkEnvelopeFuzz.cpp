// The chunk envelope reader over arbitrary chunk bytes, held in memory of
// exactly their size as a host hands them over. A chunk without envelope is
// given back untouched at its start; a plain envelope gives exactly the bytes
// behind its marker; a compressed body that decodes completely survives a
// round trip through the writer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "framework/persistence/PZlibEngine.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"

namespace chunkenvelopefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string readAll(VstFileStream& stream)
{
    std::string out;
    char piece[8192];
    for (int64_t got; (got = stream.read(piece, sizeof piece)) > 0;) {
        check(got <= int64_t(sizeof piece));
        out.append(piece, size_t(got));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = registerZlibEngine();
    (void)registered;

    std::unique_ptr<uint8_t[]> host(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(host.get(), data, size);
    VstMemoryStream chunk(host.get(), int64_t(size));
    chunk.setByteSwapped(true);
    VstChunkReader reader(chunk);

    if (!reader.hasEnvelope()) {
        check(reader.getStream() == &chunk);
        check(chunk.tell() == 0);
        return 0;
    }
    check(size >= 4);
    const std::string decoded = readAll(*reader.getStream());
    if (reader.getMarker() == kChunkMarkerPlain) {
        check(reader.isComplete());
        check(decoded == std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
        return 0;
    }
    check(reader.getMarker() == kChunkMarkerCompressed);
    if (!reader.isComplete())
        return 0;

    VstMemoryStream again;
    again.setByteSwapped(true);
    {
        VstChunkWriter writer(again, VstChunkWriter::kModeCompressed);
        check(writer.getSource()->writeAll(decoded.data(), int64_t(decoded.size())));
        check(writer.write());
    }
    again.rewind();
    VstChunkReader second(again);
    check(second.isComplete());
    check(readAll(*second.getStream()) == decoded);
    return 0;
}

} // namespace chunkenvelopefuzz
