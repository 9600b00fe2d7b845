#pragma once
// Hammers a pool from several threads: each thread holds a few blocks at a
// time, stamps them with its own pattern and checks the stamp before giving
// them back, so a block handed to two holders at once shows up.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace pooltest {

template <class Allocate, class Free>
void hammer(int32_t blockSize, Allocate allocate, Free release)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    constexpr int kHeld = 4;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> stamp(size_t(blockSize), uint8_t(t + 1));
            for (int round = 0; round < kRounds; ++round) {
                void* held[kHeld];
                for (void*& block : held) {
                    block = allocate();
                    if (!block) {
                        ++faults;
                        return;
                    }
                    std::memcpy(block, stamp.data(), stamp.size());
                }
                for (void* block : held) {
                    if (std::memcmp(block, stamp.data(), stamp.size()) != 0)
                        ++faults;
                    release(block);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
}

} // namespace pooltest
