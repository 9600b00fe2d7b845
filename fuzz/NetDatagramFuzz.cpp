// Reads arbitrary bytes as an announcement or good-bye datagram, and writes
// what it read again: a datagram that is taken must compose and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/foundation/NMessage.h"

namespace netdatagramfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    NDatagram datagram;
    if (!parseNetDatagram(reinterpret_cast<const char*>(data), int32_t(size), datagram))
        return 0;
    const std::string text = composeNetDatagram(datagram);
    NDatagram again;
    if (text.size() < size_t(kNetMaxDatagram)
        && (!parseNetDatagram(text.c_str(), int32_t(text.size()) + 1, again) || again.port != datagram.port
            || again.goodbye != datagram.goodbye))
        std::abort();
    return 0;
}

} // namespace netdatagramfuzz
