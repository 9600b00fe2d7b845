// Module files whose parameter structure a host asks for are read without
// being loaded: the ELF section table and the resource block over arbitrary
// bytes. Whatever is found lies inside the image.
#include <cstdint>
#include <vector>

#include "platform/Resources.h"

namespace moduleresourcefuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> resource;
    if (platform::readResourceFromImage(data, size, "VSTXML", 1, resource))
        check(resource.size() <= size);
    // The same bytes taken as a resource section of their own, asked for a
    // numbered and a named resource.
    const uint8_t* found = nullptr;
    uint32_t length = 0;
    if (platform::findResourceInSection(data, size, "VSTXML", 1, &found, &length))
        check(found >= data && found + length <= data + size);
    if (platform::findResourceInSection(data, size, platform::kResourceData, "name", &found, &length))
        check(found >= data && found + length <= data + size);
    return 0;
}

} // namespace moduleresourcefuzz
