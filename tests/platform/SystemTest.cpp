/*
 * Checks processor counts, the affinity mask and memory figures against each other, since the real
 * values depend on the machine. The mask read from the process drives the affinity test: it picks
 * processors from that mask, binds a worker thread to them and expects the count and the mask to
 * shrink to match.
 */
#include "platform/System.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <bit>
#include <thread>
#include <vector>

TEST(SystemTest, CountsProcessors)
{
    const int all = platform::processorCount();
    const int usable = platform::usableProcessorCount();
    EXPECT_GE(all, 1);
    EXPECT_GE(usable, 1);
    std::uint64_t mask = 0;
    ASSERT_TRUE(platform::processAffinityMask(mask));
    EXPECT_NE(mask, 0u);
    // The mask has 64 bits, so its bit count can equal the processor count only up to 64.
    if (usable <= 64) {
        EXPECT_EQ(std::popcount(mask), usable);
    }
}

// A thread restricted to some processors sees exactly those.
TEST(SystemTest, FollowsTheAffinitySet)
{
    std::uint64_t mask = 0;
    ASSERT_TRUE(platform::processAffinityMask(mask));
    std::vector<int> allowed;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask >> cpu & 1)
            allowed.push_back(cpu);
    // Every other allowed processor, so the set has a gap when there are several.
    std::vector<int> chosen;
    // With processors 0 to 3 allowed this picks 0 and 2; with a single one it picks just that.
    for (std::size_t i = 0; i < allowed.size() && chosen.size() < 2; i += 2)
        chosen.push_back(allowed[i]);

    int usable = -1;
    std::uint64_t seen = 0;
    bool restricted = false;
    std::thread worker([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : chosen)
            CPU_SET(cpu, &set);
        // The worker binds itself, so the thread running the tests keeps its own affinity.
        restricted = pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
        usable = platform::usableProcessorCount();
        platform::processAffinityMask(seen);
    });
    worker.join();
    ASSERT_TRUE(restricted);
    EXPECT_EQ(usable, int(chosen.size()));
    std::uint64_t expected = 0;
    for (int cpu : chosen)
        expected |= std::uint64_t(1) << cpu;
    EXPECT_EQ(seen, expected);
}

TEST(SystemTest, ReportsPhysicalMemory)
{
    platform::MemoryStatus status;
    ASSERT_TRUE(platform::memoryStatus(status));
    EXPECT_GT(status.totalPhysical, 16u << 20);
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}
