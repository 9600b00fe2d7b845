// The binary forms of skin elements over arbitrary bytes: a run of records,
// each an int32 tag index followed by that element's fields. Every element
// that loads must save, and what it saved must load into a new element of
// its kind and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UITagTable.h"

namespace skinelementbinaryfuzz {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> saved(UIElement& element)
{
    FMemoryStream out;
    check(element.save(out));
    return std::vector<uint8_t>(out.getData(), out.getData() + out.getSize());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    FMemoryStream input(bytes.data(), int32_t(bytes.size()));
    for (int records = 0; records < 64; ++records) {
        int32_t tag = 0;
        if (!readElementTag(input, tag))
            break;
        std::unique_ptr<UIElement> element(createElementForTag(tag));
        if (!element)
            continue;
        if (!element->load(input))
            break;
        const std::vector<uint8_t> first = saved(*element);
        std::vector<uint8_t> copy = first;
        FMemoryStream again(copy.data(), int32_t(copy.size()));
        std::unique_ptr<UIElement> other(element->newInstance());
        check(other->getTag() == tag);
        check(other->load(again));
        check(again.tell() == int64_t(first.size()));
        check(saved(*other) == first);
    }
    return 0;
}

} // namespace skinelementbinaryfuzz
