// A stand-in for the REX shared library with the same C interface. Its loop
// files are our own small format, so tests know every slice:
//   "TREX", int32 channels, int32 tempo x 1000, int32 slice count, then per
//   slice int32 PPQ position, int32 frames, float left level, float right level.
// A slice renders as its two constant levels. A slice whose frame count is
// negative has no information.

#include <cstring>
#include <new>
#include <vector>

#define REX_LIBRARY_RECORDS_ONLY
#include "sampler/import/RexLibrary.h"

// C linkage keeps each exported name unmangled, so it can be looked up by its plain name, and
// default visibility exports it even from a build that hides symbols.
#define REX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Slice
{
    int32_t ppq, frames;
    float left, right;
};

// The object behind a REXHandle: REXCreate allocates it, the other calls cast the handle back to
// it, and REXDelete frees it.
struct Loop
{
    int32_t channels = 1;
    int32_t tempo = 120000;
    int32_t rate = 44100;
    std::vector<Slice> slices;
};

int32_t get32(const char* p)
{
    // Copying the bytes avoids an unaligned read, since the buffer may start at any address. The
    // value is taken in the host's byte order.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

#ifndef REX_NO_VERSION
// The one-declaration form of extern "C" gives this const external linkage; a plain
// namespace-scope const would stay internal and not be exported.
REX_EXPORT const uint32_t REXLibraryVersion[2] = {REX_VERSION_MS, REX_VERSION_LS};
#endif

REX_EXPORT int32_t Open()
{
    return REX_OPEN_RESULT;
}

REX_EXPORT void Close(void*) {}

REX_EXPORT int32_t REXCreate(REXHandle* handle, const char* buffer, int32_t size, REXCreateCallback, void*)
{
    // The size test comes before memcmp, so a short buffer is refused without being read. On
    // failure *handle stays unwritten.
    if (!handle || !buffer || size < 16 || std::memcmp(buffer, "TREX", 4) != 0)
        return 100;
    auto* loop = new (std::nothrow) Loop();
    if (!loop)
        return 100;
    loop->channels = get32(buffer + 4);
    loop->tempo = get32(buffer + 8);
    const int32_t count = get32(buffer + 12);
    // The product is taken in 64 bits so that a huge count cannot wrap past the test. With size
    // 48, 32 bytes follow the header: count 2 passes and count 3 (48 > 32) fails. Extra trailing
    // bytes are accepted.
    if (count < 0 || int64_t(count) * 16 > size - 16) {
        delete loop;
        return 100;
    }
    for (int32_t i = 0; i < count; ++i) {
        const char* p = buffer + 16 + 16 * i;
        float left, right;
        std::memcpy(&left, p + 8, 4);
        std::memcpy(&right, p + 12, 4);
        loop->slices.push_back({get32(p), get32(p + 4), left, right});
    }
    *handle = loop;
    return 1;
}

REX_EXPORT void REXDelete(REXHandle* handle)
{
    if (handle) {
        // Clearing the caller's handle afterwards makes a second call with it delete a null
        // pointer, which does nothing.
        delete static_cast<Loop*>(*handle);
        *handle = nullptr;
    }
}

REX_EXPORT int32_t REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info)
{
    auto* loop = static_cast<Loop*>(handle);
    if (!loop || infoSize != int32_t(sizeof(REXInfo)) || !info)
        return 100;
    *info = {};
    info->channels = loop->channels;
    info->sampleRate = 44100;
    info->sliceCount = int32_t(loop->slices.size());
    info->tempo = loop->tempo;
    info->bitDepth = 16;
    return 1;
}

REX_EXPORT int32_t REXGetInfoFromBuffer(int32_t, const char*, int32_t, REXInfo*)
{
    return 100;
}

REX_EXPORT int32_t REXGetCreatorInfo(REXHandle, int32_t, void*)
{
    return 100;
}

REX_EXPORT int32_t REXGetSliceInfo(REXHandle handle, int32_t slice, int32_t infoSize, REXSliceInfo* info)
{
    auto* loop = static_cast<Loop*>(handle);
    // The range tests must precede the frames test, which indexes the vector. The size 8 stands
    // for the two int32 fields filled below.
    if (!loop || infoSize != 8 || !info || slice < 0 || slice >= int32_t(loop->slices.size()) ||
        loop->slices[size_t(slice)].frames < 0)
        return 100;
    info->ppqPosition = loop->slices[size_t(slice)].ppq;
    info->sampleLength = loop->slices[size_t(slice)].frames;
    return 1;
}

REX_EXPORT int32_t REXSetOutputSampleRate(REXHandle handle, int32_t rate)
{
    auto* loop = static_cast<Loop*>(handle);
    if (!loop || rate != 44100)
        return 100;
    loop->rate = rate;
    return 1;
}

REX_EXPORT int32_t REXRenderSlice(REXHandle handle, int32_t slice, int32_t frames, float* buffers[2])
{
    auto* loop = static_cast<Loop*>(handle);
    // The frame count must match the slice exactly, and a second buffer must be given exactly when
    // the loop has two channels: a mono loop with buffers[1] set returns 100.
    if (!loop || slice < 0 || slice >= int32_t(loop->slices.size()) || !buffers || !buffers[0] ||
        frames != loop->slices[size_t(slice)].frames || (loop->channels == 2) != (buffers[1] != nullptr))
        return 100;
    for (int32_t i = 0; i < frames; ++i) {
        buffers[0][i] = loop->slices[size_t(slice)].left;
        if (buffers[1])
            buffers[1][i] = loop->slices[size_t(slice)].right;
    }
    return 1;
}

REX_EXPORT int32_t REXStartPreview(REXHandle)
{
    return 1;
}

REX_EXPORT int32_t REXStopPreview(REXHandle)
{
    return 1;
}

REX_EXPORT int32_t REXRenderPreviewBatch(REXHandle, int32_t, float*[2])
{
    // Reports success but leaves the buffers untouched.
    return 1;
}

#ifndef REX_NO_PREVIEW_TEMPO
REX_EXPORT int32_t REXSetPreviewTempo(REXHandle, int32_t)
{
    return 1;
}
#endif
