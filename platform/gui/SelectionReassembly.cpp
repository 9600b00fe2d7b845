/*
 * Gathers the bytes of a selection, whole or in chunks, together with their type and format. start
 * takes a fresh object straight to Done, or to Chunks for an incremental transfer, where append
 * adds data until an empty chunk ends it. A refused call drops the bytes and leaves the object
 * Failed, after which both calls keep failing.
 */
#include "platform/gui/SelectionReassembly.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// An owner's size hint only reserves this much at first: it is a claim, not data.
constexpr std::size_t kMostReservedAhead = std::size_t(4) << 20;
} // namespace

SelectionReassembly::SelectionReassembly(std::size_t limitBytes) : limit(limitBytes) {}

SelectionReassembly::Result SelectionReassembly::fail()
{
    state = State::Failed;
    bytes.clear();
    bytes.shrink_to_fit();
    return Result::Failed;
}

bool SelectionReassembly::accepts(int format, std::size_t size) const
{
    if (format != 8 && format != 16 && format != 32)
        return false;
    // Data must be whole units: 6 bytes fail for format 32, while 0 bytes pass for each allowed
    // format.
    return size % std::size_t(format / 8) == 0;
}

SelectionReassembly::Result SelectionReassembly::start(uint32_t type, int format, const uint8_t* data,
                                                       std::size_t size, bool incremental)
{
    if (state != State::Fresh || (size && !data))
        return fail();
    if (incremental) {
        // The hint is one 32-bit number; a malformed one only loses the reservation.
        uint32_t hint = 0;
        if (format == 32 && size >= 4)
            std::memcpy(&hint, data, 4);
        // reserve sets no bound, so a hint that is too small does no harm.
        bytes.reserve(std::min({std::size_t(hint), limit, kMostReservedAhead}));
        state = State::Chunks;
        return Result::More;
    }
    if (!accepts(format, size) || size > limit)
        return fail();
    dataType = type;
    dataFormat = format;
    typed = true;
    bytes.assign(data, data + size);
    state = State::Done;
    return Result::Done;
}

SelectionReassembly::Result SelectionReassembly::append(uint32_t type, int format, const uint8_t* data,
                                                        std::size_t size)
{
    if (state != State::Chunks || (size && !data))
        return fail();
    if (size == 0) {
        // Some owners end with a property of another type: only emptiness counts.
        if (!typed) {
            // With no data chunk before it, the empty one is the only source of a type; an
            // unusable format becomes 8.
            dataType = type;
            dataFormat = accepts(format, 0) ? format : 8;
            typed = true;
        }
        state = State::Done;
        return Result::Done;
    }
    if (!accepts(format, size))
        return fail();
    if (!typed) {
        dataType = type;
        dataFormat = format;
        typed = true;
    } else if (type != dataType || format != dataFormat) {
        return fail();
    }
    // Subtracting cannot wrap, as the stored bytes never exceed the limit, whereas adding the
    // sizes could: with limit 100 and 90 held, 11 more are refused.
    if (size > limit - bytes.size())
        return fail();
    bytes.insert(bytes.end(), data, data + size);
    return Result::More;
}

} // namespace platform
