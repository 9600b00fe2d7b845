// The patch-category index of an archive ("patchcategories.bin"). An index
// that reads must write the same entries back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/FMemoryStream.h"
#include "sampler/content/VsPatchCategory.h"

namespace patchcategoryindexfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bounding the size first keeps the cast to int32_t below from changing its value.
    if (size > (1u << 20))
        return 0;
    FMemoryStream input(const_cast<uint8_t*>(data), int32_t(size));
    VsPatchCategoryIndex index;
    if (!index.readFromStream(input))
        return 0;
    FMemoryStream written;
    if (!index.writeToStream(written))
        std::abort();
    // Writing moved the position to the end, so without this the second read would not start at
    // the first byte written.
    written.rewind();
    VsPatchCategoryIndex again;
    // The count is compared before any entry, so that in the loop below an index valid in one list
    // is valid in the other.
    if (!again.readFromStream(written) || again.getEntries().size() != index.getEntries().size())
        std::abort();
    for (size_t i = 0; i < index.getEntries().size(); ++i)
        if (again.getEntries()[i].path != index.getEntries()[i].path ||
            !(again.getEntries()[i].category == index.getEntries()[i].category))
            std::abort();
    return 0;
}

} // namespace patchcategoryindexfuzz
