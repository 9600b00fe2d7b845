// The image readers (PNG, JPEG) over arbitrary bytes: they must fail
// cleanly, never read outside the input, and never allocate without bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/draw/ImageCodecs.h"

namespace imagereaderfuzz {

// The bytes in pieces of varying size, as a stream hands them out.
class PieceSource final : public platform::ImageSource
{
public:
    PieceSource(const uint8_t* data, size_t size) : data(data), size(size) {}
    size_t read(void* buffer, size_t count) override
    {
        const size_t n = std::min({count, size - at, size_t(1) + at % 977});
        if (n > 0)
            std::memcpy(buffer, data + at, n);
        at += n;
        return n;
    }
    int64_t remaining() override { return int64_t(size - at); }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Bitmap bitmap;
    platform::decodeImage(data, size, bitmap);
    // Each reader also on its own, whatever the signature says.
    platform::decodePng(data, size, bitmap);
    platform::decodeJpeg(data, size, bitmap);
    // And read from a stream.
    platform::startImageCodecs();
    PieceSource source(data, size);
    platform::decodeWithCodecs(source, bitmap);
    return 0;
}

} // namespace imagereaderfuzz
