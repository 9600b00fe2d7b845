#include "FailingArrays.h"

#include <cstddef>
#include <new>

bool& failNothrowArrays()
{
    static thread_local bool fail = false;
    return fail;
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNothrowArrays())
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}
