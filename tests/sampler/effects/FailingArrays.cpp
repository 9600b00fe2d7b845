/*
 * Replaces the global new and delete so that tests can make buffer allocations fail or count them.
 * The nothrow array form returns null while its flag is set; otherwise requests go through one
 * helper over malloc, which counts them while counting is on. The switches are per thread, so a
 * test must set them on the thread that allocates.
 */
#include "FailingArrays.h"

#include <cstdlib>
#include <new>

bool& failNothrowArrays()
{
    static thread_local bool fail = false;
    return fail;
}

bool& countAllocations()
{
    static thread_local bool counting = false;
    return counting;
}

int64_t& allocationCount()
{
    static thread_local int64_t count = 0;
    return count;
}

namespace {

void* allocate(std::size_t size)
{
    if (countAllocations())
        ++allocationCount();
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    return std::malloc(size ? size : 1);
}

} // namespace

// Every form that pairs with the plain deletes goes through malloc and free.
void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return failNothrowArrays() ? nullptr : allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
