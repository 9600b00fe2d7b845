// The reader behind effSetChunk: first byte bit 0 chooses a program chunk
// (set) or a bank chunk; the rest is the chunk as a host hands it over.
// A chunk that is read must write and read back the same way.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sampler/plugin/VstSampler.h"
#include "fuzz/SamplerFuzzSupport.h"

namespace setchunkfuzz {

namespace {

using fuzzsupport::sampler;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 22))
        return 0;
    const bool preset = (data[0] & 1) != 0;
    std::vector<uint8_t> chunk(data + 1, data + size);
    VstSamplerEdit& s = sampler();
    if (s.dispatcher(vst::effSetChunk, preset ? 1 : 0, intptr_t(chunk.size()), chunk.data(), 0) != 1)
        return 0;
    void* written = nullptr;
    const intptr_t length = s.dispatcher(vst::effGetChunk, preset ? 1 : 0, 0, &written, 0);
    if (length <= 0 || !written)
        std::abort();
    std::vector<uint8_t> first(static_cast<uint8_t*>(written), static_cast<uint8_t*>(written) + length);
    if (s.dispatcher(vst::effSetChunk, preset ? 1 : 0, intptr_t(first.size()), first.data(), 0) != 1)
        std::abort();
    const intptr_t again = s.dispatcher(vst::effGetChunk, preset ? 1 : 0, 0, &written, 0);
    if (again != length || std::memcmp(written, first.data(), size_t(length)) != 0)
        std::abort();
    return 0;
}

} // namespace setchunkfuzz
