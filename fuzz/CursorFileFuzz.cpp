// Cursor files read from arbitrary bytes: the directory, its count and the
// image offsets must never lead a read outside the bytes, and what is made
// is destroyed once.
#include <cstddef>
#include <cstdint>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UCursor.h"

namespace cursorfilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(const_cast<uint8_t*>(data), int32_t(size));
    UCursor* cursor = UCursor::createFromStream(stream);
    if (!cursor)
        return 0;
    if (platform::CursorHandle handle = cursor->getHandle()) {
        const platform::Bitmap& image = handle->image;
        volatile uint32_t sum = 0;
        for (int32_t y = 0; y < image.height(); ++y)
            for (int32_t x = 0; x < image.width(); ++x)
                sum = sum + image.at(x, y);
    }
    auto* copy = static_cast<UCursor*>(cursor->clone());
    cursor->release();
    if (copy)
        copy->release();
    return 0;
}

} // namespace cursorfilefuzz
