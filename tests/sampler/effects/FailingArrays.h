// Allocation hooks of the effects test program, per calling thread: nothrow
// array allocations fail while failNothrowArrays() is set, as the effects'
// buffer allocations do when memory is short; allocationCount() counts every
// operator new while countAllocations() is set.
#pragma once

#include <cstdint>

bool& failNothrowArrays();
bool& countAllocations();
int64_t& allocationCount();
