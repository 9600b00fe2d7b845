#pragma once
// Helpers of the network tests: a watchdog for calls that must come back
// after their socket is closed from another thread.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace netsupport {

// A call still blocked after five seconds will never return: the run ends
// here instead of hanging in the future's destructor.
template <class T>
void expectReturns(std::future<T>& call)
{
    if (call.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::fprintf(stderr, "watchdog: a blocked network call was not ended by close\n");
        std::_Exit(1);
    }
}

} // namespace netsupport
