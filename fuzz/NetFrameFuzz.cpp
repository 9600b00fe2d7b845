// Reads arbitrary bytes as a message frame from the network (big-endian, as
// the connection delivers it); a frame that is taken is written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/FMemoryStream.h"
#include "framework/foundation/NMessage.h"

namespace netframefuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 21))
        return 0;
    static uint8_t empty = 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    stream.setByteOrder(1);
    FString receiver;
    FMessage* message = readNetFrame(stream, receiver);
    if (!message)
        return 0;
    FMemoryStream out;
    out.setByteOrder(1);
    if (!writeNetFrame(out, receiver.text(), *message))
        std::abort();
    out.rewind();
    FString again;
    FMessage* back = readNetFrame(out, again);
    if (!back)
        std::abort();
    back->removeReference();
    message->removeReference();
    return 0;
}

} // namespace netframefuzz
