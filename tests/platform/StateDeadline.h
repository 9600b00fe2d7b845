#pragma once
// The bound of a test's wait for a state (of X, the window system, a thread,
// a file): long enough for a loaded machine, since it only ever bounds a failure.

#include <chrono>
#include <thread>

namespace statedeadline {

inline constexpr std::chrono::milliseconds kLimit = std::chrono::seconds(30);

class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds limit = kLimit) : until(std::chrono::steady_clock::now() + limit) {}
    bool passed() const { return std::chrono::steady_clock::now() >= until; }

private:
    std::chrono::steady_clock::time_point until;
};

// Until `done` holds, looking again after each pause; false after `limit`.
template <class Done>
bool await(Done&& done, std::chrono::milliseconds limit = kLimit,
           std::chrono::milliseconds pause = std::chrono::milliseconds(1))
{
    for (const Deadline deadline(limit); !done();) {
        if (deadline.passed())
            return done();
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace statedeadline
