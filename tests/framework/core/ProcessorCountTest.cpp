#include "framework/core/ProcessorCount.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

namespace {

// The processors of the current affinity set among 0..63.
std::vector<int> allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

} // namespace

TEST(ProcessorCountTest, CountsTheAffinitySet)
{
    ProcessorCount count;
    const std::vector<int> allowed = allowedProcessors();
    EXPECT_GE(count.processors, 1);
    EXPECT_EQ(count.usable, int32_t(allowed.size()));
    for (int cpu : allowed) {
        if (cpu < count.processors) {
            EXPECT_TRUE(count.isUsable(cpu)) << cpu;
        }
    }
    EXPECT_FALSE(count.isUsable(count.processors));
    EXPECT_FALSE(count.isUsable(-1));
}

TEST(ProcessorCountTest, ARestrictedThreadSeesOnlyItsProcessors)
{
    const std::vector<int> allowed = allowedProcessors();
    if (allowed.size() < 2)
        GTEST_SKIP() << "needs two usable processors";
    // Restrict a thread of its own to the first and last allowed processor,
    // so the rest of the test process keeps its set.
    const int first = allowed.front(), last = allowed.back();
    ProcessorCount seen;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        CPU_SET(last, &set);
        if (sched_setaffinity(0, sizeof set, &set) == 0)
            seen = ProcessorCount();
    }).join();
    EXPECT_EQ(seen.usable, 2);
    EXPECT_TRUE(seen.isUsable(first));
    EXPECT_TRUE(seen.isUsable(last));
    for (int cpu = first + 1; cpu < last; ++cpu)
        EXPECT_FALSE(seen.isUsable(cpu)) << cpu;
}
