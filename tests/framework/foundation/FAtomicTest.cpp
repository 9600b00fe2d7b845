#include "framework/foundation/FAtomic.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FAtomic, OperationsAnswerTheValueBefore)
{
    int32_t counter = 1;
    EXPECT_EQ(atomicDecrement(&counter), 1);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(atomicIncrement(&counter), 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(atomicAdd(&counter, -5), 1);
    EXPECT_EQ(counter, -4);
    counter = INT32_MAX;
    EXPECT_EQ(atomicIncrement(&counter), INT32_MAX);
    EXPECT_EQ(counter, INT32_MIN) << "wraps like the processor";
}

TEST(FAtomic, CompareExchangeStoresOnlyOnAMatch)
{
    int32_t word = 7;
    EXPECT_FALSE(atomicCompareExchange(&word, 6, 9));
    EXPECT_EQ(word, 7);
    EXPECT_TRUE(atomicCompareExchange(&word, 7, 9));
    EXPECT_EQ(word, 9);
}

TEST(FAtomic, CountersStayExactUnderSeveralThreads)
{
    constexpr int kThreads = 8;
    constexpr int kSteps = 100000;
    int32_t counter = 0;
    int32_t total = 0;
    int32_t exchanged = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kSteps; ++i) {
                // Half the threads count up, half count up and down again.
                atomicIncrement(&counter);
                if (t % 2)
                    atomicDecrement(&counter);
                atomicAdd(&total, 3);
                // An add built from compare-exchange loses nothing either.
                int32_t seen;
                do
                    seen = std::atomic_ref<int32_t>(exchanged).load();
                while (!atomicCompareExchange(&exchanged, seen, seen + 1));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, kThreads / 2 * kSteps);
    EXPECT_EQ(total, 3 * kThreads * kSteps);
    EXPECT_EQ(exchanged, kThreads * kSteps);
}

} // namespace
