// Raw MIDI bytes through the port parser: every message it hands on is whole
// and well formed, and system-exclusive pieces stay within their size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/midi/MidiParser.h"

namespace midiparserfuzz {

namespace {

class CheckingSink : public platform::midi::MessageSink
{
public:
    void shortMessage(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if (status < 0x80 || status == 0xF0 || status == 0xF7 || data1 > 0x7F || data2 > 0x7F)
            std::abort();
        if (status >= 0xF8 || status == 0xF6)
            if (data1 || data2)
                std::abort();
    }
    void sysexData(const uint8_t* data, size_t size) override
    {
        if (size == 0 || size > platform::midi::MidiParser::kSysexPiece)
            std::abort();
        size_t from = 0;
        if (data[0] == 0xF0)
            from = 1; // a new message, perhaps after one that was cut off
        else if (!inMessage)
            std::abort();
        for (size_t i = from; i < size; ++i)
            if (data[i] > 0x7F && !(data[i] == 0xF7 && i == size - 1))
                std::abort();
        inMessage = data[size - 1] != 0xF7 && size == platform::midi::MidiParser::kSysexPiece;
    }
    bool inMessage = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::midi::MidiParser parser;
    CheckingSink sink;
    // The first byte splits the input in two feeds, as reads of a port do.
    const size_t split = size ? data[0] % (size + 1) : 0;
    parser.feed(data, split, sink);
    parser.feed(data + split, size - split, sink);
    return 0;
}

} // namespace midiparserfuzz
