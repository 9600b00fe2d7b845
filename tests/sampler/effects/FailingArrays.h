// While set (on the calling thread), the nothrow array allocations of this
// test program fail, as the effects' buffer allocations do when memory is short.
#pragma once

bool& failNothrowArrays();
