// The colour-set reader over arbitrary bytes: a load either takes the whole
// set or leaves it as it was; what it took is written again and must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UColorSet.h"

namespace colorsetfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    UColorSet set("Kept");
    set.insertColor("Only", UColor(0x123456));
    bool loaded;
    {
        FObjectArchive archive(&input, false);
        loaded = set.load(archive);
    }
    if (!loaded) {
        if (set.getColorCount() != 1 || set.getColorAt(0).getRGB() != 0x123456)
            __builtin_trap();
        return 0;
    }
    FMemoryStream written;
    {
        FObjectArchive archive(&written, true);
        if (!set.save(archive))
            return 0;
    }
    written.rewind();
    UColorSet again;
    {
        FObjectArchive archive(&written, false);
        if (!again.load(archive) || again.getColorCount() != set.getColorCount() ||
            again.getDefaultCount() != set.getDefaultCount())
            __builtin_trap();
    }
    for (int32_t i = 0; i < set.getColorCount(); ++i)
        if (again.getColorAt(i).getRGB() != set.getColorAt(i).getRGB())
            __builtin_trap();
    return 0;
}

} // namespace colorsetfuzz
