// Indexes the lines of arbitrary bytes as the text viewer does, checks that
// every start lies inside the text and after the one before, and searches
// every line once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UTextStreamViewer.h"

namespace textlineindexfuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    auto* stream = new FMemoryStream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    std::vector<int64_t> starts;
    UTextStreamViewer::indexLines(*stream, starts);
    if (starts.empty() || starts[0] != 0)
        __builtin_trap();
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] <= starts[i - 1] || starts[i] >= int64_t(size))
            __builtin_trap();
    auto* viewer = new UTextStreamViewer(URect(0, 0, 100, 100), stream);
    viewer->find("\xC3\xA9", 0);
    viewer->updateSize();
    viewer->release();
    stream->release();
    return 0;
}

} // namespace textlineindexfuzz
