#pragma once
// The bytes the process holds allocated right now, module and test alike: the
// sanitizer's allocator count where one runs (it replaces malloc), else the
// C library's. Freed blocks a sanitizer keeps in quarantine are not counted.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSEL_LIVE_HEAP_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSEL_LIVE_HEAP_SANITIZER 1
#endif

#ifdef TESSEL_LIVE_HEAP_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace testsupport {

inline size_t liveHeapBytes()
{
#ifdef TESSEL_LIVE_HEAP_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks + mallinfo2().hblkhd;
#endif
}

} // namespace testsupport
