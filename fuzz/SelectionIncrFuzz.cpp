// The clipboard's reassembly of an owner's answer: a first property, then,
// when it was INCR, chunks of any type, format and size in any order. What
// comes out never exceeds the limit, is exactly the chunks put together when
// the transfer ends well, and nothing once it failed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gui/SelectionReassembly.h"

namespace selectionincrfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

// Input: one byte picking the limit, then records of kind (bit 0: INCR), format, type, a 16-bit length and the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using platform::SelectionReassembly;
    if (size < 1)
        return 0;
    const std::size_t limit = 1 + std::size_t(data[0]) * 97;
    SelectionReassembly assembly(limit);
    std::vector<uint8_t> expected;
    std::size_t at = 1;
    bool first = true, incremental = false, ended = false;
    uint32_t firstType = 0;
    int firstFormat = 0;
    while (at + 5 <= size) {
        const uint8_t kind = data[at];
        const int format = data[at + 1];
        const uint32_t type = data[at + 2];
        std::size_t length = std::size_t(data[at + 3]) | std::size_t(data[at + 4]) << 8;
        at += 5;
        if (length > size - at)
            length = size - at;
        const uint8_t* bytes = data + at;
        at += length;
        SelectionReassembly::Result result;
        if (first) {
            incremental = kind & 1;
            result = assembly.start(type, format, bytes, length, incremental);
            if (!incremental && result == SelectionReassembly::Result::Done)
                expected.assign(bytes, bytes + length);
            first = false;
        } else {
            result = assembly.append(type, format, bytes, length);
            if (result != SelectionReassembly::Result::Failed && length) {
                if (expected.empty()) {
                    firstType = type;
                    firstFormat = format;
                }
                // Chunks after the first keep its type and format.
                check(type == firstType && format == firstFormat);
                expected.insert(expected.end(), bytes, bytes + length);
            }
        }
        check(assembly.data().size() <= limit);
        if (ended)
            check(result == SelectionReassembly::Result::Failed);
        if (result == SelectionReassembly::Result::Failed) {
            check(assembly.data().empty());
            ended = true;
        } else if (result == SelectionReassembly::Result::Done) {
            check(assembly.data() == expected);
            check(assembly.format() == 8 || assembly.format() == 16 || assembly.format() == 32);
            check(assembly.data().size() % std::size_t(assembly.format() / 8) == 0);
            ended = true;
        } else {
            check(incremental);
            check(assembly.data() == expected);
        }
    }
    return 0;
}

} // namespace selectionincrfuzz
