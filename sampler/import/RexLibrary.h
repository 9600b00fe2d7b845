#pragma once
// The outside REX shared library, which decodes REX and REX2 loop files. It is
// not part of the plug-in: it is loaded at run time, only by full path from
// the plug-in's own folder (a name left to the system's library search could
// pick up any file of that name), bound by its fourteen exports, counted per
// user and unloaded when the last user is done. The wrappers answer
// kRexNotLoaded while it is not loaded.
//
// A library has no version resource on this platform: it states its file
// version in the exported data symbol "REXLibraryVersion", two 32-bit words
// (most significant: major << 16 | minor; least significant: build << 16 |
// private). A library without it counts as version 0, too old.

#include <cstdint>

extern "C" {

// The library's records, in its own layout.
struct REXInfo
{
    int32_t channels;
    int32_t sampleRate;
    int32_t sliceCount;
    int32_t tempo; // beats per minute x 1000
    int32_t originalTempo;
    int32_t ppqLength;
    int32_t timeSignatureNumerator;
    int32_t timeSignatureDenominator;
    int32_t bitDepth;
};
static_assert(sizeof(REXInfo) == 36);

struct REXSliceInfo
{
    int32_t ppqPosition;
    int32_t sampleLength;
};
static_assert(sizeof(REXSliceInfo) == 8);

using REXHandle = void*;
using REXCreateCallback = int32_t (*)(int32_t percentFinished, void* userData);

// The exports' signatures. Every call but "Open", "Close" and "REXDelete"
// answers 1 on success.
using REXOpenFunction = int32_t (*)();
using REXCloseFunction = void (*)(void* argument);
using REXCreateFunction = int32_t (*)(REXHandle* handle, const char* buffer, int32_t size,
                                      REXCreateCallback callback, void* userData);
using REXDeleteFunction = void (*)(REXHandle* handle);
using REXGetInfoFunction = int32_t (*)(REXHandle handle, int32_t infoSize, REXInfo* info);
using REXGetInfoFromBufferFunction = int32_t (*)(int32_t bufferSize, const char* buffer, int32_t infoSize,
                                                 REXInfo* info);
using REXGetCreatorInfoFunction = int32_t (*)(REXHandle handle, int32_t infoSize, void* info);
using REXGetSliceInfoFunction = int32_t (*)(REXHandle handle, int32_t slice, int32_t infoSize, REXSliceInfo* info);
using REXSetOutputSampleRateFunction = int32_t (*)(REXHandle handle, int32_t rate);
using REXRenderSliceFunction = int32_t (*)(REXHandle handle, int32_t slice, int32_t frames, float* buffers[2]);
using REXStartPreviewFunction = int32_t (*)(REXHandle handle);
using REXStopPreviewFunction = int32_t (*)(REXHandle handle);
using REXRenderPreviewBatchFunction = int32_t (*)(REXHandle handle, int32_t frames, float* buffers[2]);
using REXSetPreviewTempoFunction = int32_t (*)(REXHandle handle, int32_t tempo);

} // extern "C"

// Results of the loader and the wrappers.
inline constexpr int32_t kRexSuccess = 1;
inline constexpr int32_t kRexNoResources = 100;
inline constexpr int32_t kRexCannotLoad = 101;
inline constexpr int32_t kRexTooOld = 102;
inline constexpr int32_t kRexNotFound = 103;
inline constexpr int32_t kRexTooNew = 104;
inline constexpr int32_t kRexSystemTooOld = 109;
inline constexpr int32_t kRexNotLoaded = 200;
inline constexpr int32_t kRexAlreadyLoaded = 201;

// The library's file names, tried in this order in the plug-in's folder.
inline constexpr const char* kRexLibraryNames[] = {"REX Shared Library Debug.so", "REX Shared Library Beta.so",
                                                   "REX Shared Library.so"};
inline constexpr const char* kRexVersionSymbol = "REXLibraryVersion";

// A library built for tests takes the records and signatures alone.
#ifndef REX_LIBRARY_RECORDS_ONLY

int32_t loadRexLibrary();
void unloadRexLibrary(void* argument);
bool isRexLibraryLoaded();
// The folder searched instead of the plug-in's own (tests); null restores it.
void setRexLibraryFolder(const char* folder);

int32_t REXCreate(REXHandle* handle, const char* buffer, int32_t size, REXCreateCallback callback, void* userData);
void REXDelete(REXHandle* handle);
int32_t REXGetInfo(REXHandle handle, int32_t infoSize, REXInfo* info);
int32_t REXGetInfoFromBuffer(int32_t bufferSize, const char* buffer, int32_t infoSize, REXInfo* info);
int32_t REXGetCreatorInfo(REXHandle handle, int32_t infoSize, void* info);
int32_t REXGetSliceInfo(REXHandle handle, int32_t slice, int32_t infoSize, REXSliceInfo* info);
int32_t REXSetOutputSampleRate(REXHandle handle, int32_t rate);
int32_t REXRenderSlice(REXHandle handle, int32_t slice, int32_t frames, float* buffers[2]);
int32_t REXStartPreview(REXHandle handle);
int32_t REXStopPreview(REXHandle handle);
int32_t REXRenderPreviewBatch(REXHandle handle, int32_t frames, float* buffers[2]);
int32_t REXSetPreviewTempo(REXHandle handle, int32_t tempo);

#endif
