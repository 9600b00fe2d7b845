// Icon files read from arbitrary bytes: every image of the directory, the
// best one for a size, and each drawn onto a small canvas at a place the
// input chooses. Counts, offsets, sizes and palettes come from the input.
#include <cstddef>
#include <cstdint>

#include "platform/draw/Icon.h"

namespace iconfilefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    // First two bytes: where the icon is drawn (-128..127 each).
    const int32_t x = int8_t(data[0]), y = int8_t(data[1]);
    data += 2;
    size -= 2;
    platform::Bitmap canvas(48, 40);
    platform::DeviceContext dc(&canvas);
    const int32_t count = platform::countIconImages(data, size);
    for (int32_t i = 0; i < count && i < 64; ++i) {
        platform::Icon icon;
        if (platform::readIconImage(data, size, i, icon))
            platform::drawIcon(dc, x, y, icon, (i % 3) * 16, (i % 2) * 20);
    }
    platform::Icon best;
    if (platform::readIconForSize(data, size, 32, best))
        platform::drawIcon(dc, x, y, best);
    return 0;
}

} // namespace iconfilefuzz
