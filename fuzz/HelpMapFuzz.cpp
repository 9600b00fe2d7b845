// Help maps read from arbitrary bytes: names and values of any length, the
// file lines and the stopping colon must never read past the text, and every
// page reference must name one of the files read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/gui/controls/UOnlineHelp.h"

namespace helpmapfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    UOnlineHelp::Map map;
    UOnlineHelp::parseMap(data, size, map);
    for (const auto& [name, reference] : map.topics) {
        int32_t file = -1;
        std::string page;
        UOnlineHelp::splitReference(reference, int32_t(map.files.size()), file, page);
        if (file < 0 || (!map.files.empty() && file >= int32_t(map.files.size())))
            std::abort();
    }
    return 0;
}

} // namespace helpmapfuzz
