// The audio thread walks key map lists while the dispatcher thread rebuilds
// and clears the map; run under AddressSanitizer and ThreadSanitizer.
#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/VstSamplerChannel.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(KeyMapStress, RebuildsWhileTheAudioThreadReads)
{
    TestNode root;
    TestNode program(&root);
    SilentPool pool(&root);
    // Several zones on the same keys, so the lists have cells beyond the head.
    std::vector<VstSample*> zones;
    for (int32_t i = 0; i < 4; ++i) {
        VstSample* z = pool.newSample(&program);
        z->keyLow = 30 + i;
        z->keyHigh = 90;
        z->velocityLow = 0;
        z->velocityHigh = 127;
        program.zones.push_back(z);
        zones.push_back(z);
    }
    AudioEpoch epoch;
    VstSamplerChannel part(0, 0, nullptr, &epoch);
    part.rebuild(&program);

    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio([&] {
        int64_t seen = 0;
        while (!done.load(std::memory_order_relaxed)) {
            epoch.enter();
            const VstKeyMap* map = part.getKeyMap();
            for (int32_t key = 28; key < 92; key += 3)
                for (const KeyMapCell* c = map->getCell(key, 64); c && c->zone; c = c->next)
                    seen += c->zone->keyLow >= 0 ? 1 : 0;
            epoch.leave();
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        EXPECT_GT(seen, 0);
    });

    for (int32_t round = 0; round < 200; ++round) {
        if (round % 3 == 2)
            part.clearCells();
        else
            part.rebuild(&program);
    }
    while (blocks.load() < 100)
        std::this_thread::yield();
    done = true;
    audio.join();
    for (VstSample* z : zones)
        pool.deleteSample(z);
}
