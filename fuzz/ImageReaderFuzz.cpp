// The image readers (PNG, JPEG) over arbitrary bytes: they must fail
// cleanly, never read outside the input, and never allocate without bound.
#include <cstddef>
#include <cstdint>

#include "platform/draw/ImageCodecs.h"

namespace imagereaderfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::Bitmap bitmap;
    platform::decodeImage(data, size, bitmap);
    // Each reader also on its own, whatever the signature says.
    platform::decodePng(data, size, bitmap);
    platform::decodeJpeg(data, size, bitmap);
    return 0;
}

} // namespace imagereaderfuzz
