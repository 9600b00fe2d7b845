/*
 * Reads, sleeps on and advances one time source, chosen in the constructor: the monotonic clock
 * while steppedTime is null, otherwise an atomic counter in the object or in a shared file
 * mapping. Stepped time moves only by atomic operations, so threads and processes can share it
 * without a lock.
 */
#include "platform/audio/AudioClock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::audio {

namespace {

std::uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
}

} // namespace

Clock& Clock::instance()
{
    // The environment is read once, on the first call.
    static Clock clock(std::getenv("QUILLMARK_AUDIO_CLOCK"));
    return clock;
}

Clock::Clock(const char* mode)
{
    if (!mode || std::strncmp(mode, "stepped", 7) != 0)
        return;
    // Set first, so each failure below falls back to the private counter.
    steppedTime = &ownTime;
    if (mode[7] != ':' || !mode[8])
        return;
    const int fd = open(mode + 8, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st{};
    // A new file grows with zero bytes and starts at time 0; a long enough one keeps its time.
    if (fstat(fd, &st) == 0 && st.st_size < off_t(sizeof(std::uint64_t)) && ftruncate(fd, sizeof(std::uint64_t)) != 0) {
        close(fd);
        return;
    }
    void* p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping outlives the descriptor.
    close(fd);
    if (p == MAP_FAILED)
        return;
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the shared clock needs lock-free atomics");
    mapping = p;
    steppedTime = static_cast<std::atomic<std::uint64_t>*>(p);
}

Clock::~Clock()
{
    if (mapping)
        munmap(mapping, sizeof(std::uint64_t));
}

std::uint64_t Clock::nowNs() const
{
    return steppedTime ? steppedTime->load(std::memory_order_acquire) : monotonicNs();
}

void Clock::sleepUntilNs(std::uint64_t deadlineNs)
{
    if (steppedTime) {
        std::uint64_t now = steppedTime->load(std::memory_order_acquire);
        // A failed exchange reloads now, so the clock never goes back: if another thread has
        // reached 10, a sleep until 8 changes nothing.
        while (now < deadlineNs && !steppedTime->compare_exchange_weak(now, deadlineNs, std::memory_order_acq_rel))
            ;
        return;
    }
    timespec ts{time_t(deadlineNs / 1000000000u), long(deadlineNs % 1000000000u)};
    // The deadline is absolute, so resuming after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
        ;
}

void Clock::advanceNs(std::uint64_t ns)
{
    if (steppedTime)
        steppedTime->fetch_add(ns, std::memory_order_acq_rel);
}

} // namespace platform::audio
