#pragma once
// Puts together the data another X client sends for a selection: either one
// property, or an incremental (INCR) transfer of chunks that ends with an
// empty one. Kept apart from the connection so that it can be fed anything.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class SelectionReassembly
{
public:
    enum class Result { Done, More, Failed };

    // `limit`: the most bytes a transfer may deliver; more fails it.
    explicit SelectionReassembly(std::size_t limit);

    // The property that answered the conversion: its type, format (8, 16 or
    // 32) and items packed at 1, 2 or 4 bytes each. With `incremental` (the
    // type was INCR) the data is the owner's lower bound of the size, and the
    // chunks follow through append().
    Result start(uint32_t type, int format, const uint8_t* data, std::size_t size, bool incremental);
    // One chunk of an incremental transfer; an empty one ends it. Every chunk
    // has the type and format of the first.
    Result append(uint32_t type, int format, const uint8_t* data, std::size_t size);

    const std::vector<uint8_t>& data() const { return bytes; }
    std::vector<uint8_t> take() { return std::move(bytes); }
    uint32_t type() const { return dataType; }
    int format() const { return dataFormat; }

private:
    enum class State { Fresh, Chunks, Done, Failed };
    Result fail();
    bool accepts(int format, std::size_t size) const;

    std::size_t limit;
    State state = State::Fresh;
    bool typed = false;
    uint32_t dataType = 0;
    int dataFormat = 0;
    std::vector<uint8_t> bytes;
};

} // namespace platform
