// The editor thread swaps, switches, resizes and edits effects while another
// thread processes the row without pause. Run under ThreadSanitizer as well:
// the hand-over must be free of data races, and no block may touch an effect
// after it left its slot (AddressSanitizer reports that).
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/files/VstRandom.h"
#include "sampler/files/VstFileStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(EffectSlotsStress, EditsWhileAnotherThreadProcesses)
{
    VsEffectRegistry::registerAll();
    const int32_t types = VsEffectRegistry::getCount();
    ASSERT_GT(types, 0);
    VsEffectSlots row(4, 4);
    // The block size of 64 matches the buffers the audio thread passes in; case 3 below changes
    // the rate but keeps this size.
    row.setSampleRate(44100.0f, 64);

    // A saved row to restore from, now and then.
    VsEffectSlots model(4, 4);
    model.setEffect(0, VsEffectRegistry::createEffectByName("Hall Reverb"));
    model.setEffect(2, VsEffectRegistry::createEffectByName("Chorus"));
    model.setAllActive(true);
    VstMemoryStream saved;
    saved.setByteSwapped(true);
    ASSERT_TRUE(model.save(saved));
    const std::vector<uint8_t> section(saved.getData(), saved.getData() + saved.getSize());

    // Both loops read and count with relaxed order, which sets up no happens-before relation over
    // the row's data. Freedom from races therefore has to come from the row itself, and these
    // counters do not hide a missing hand-over from ThreadSanitizer.
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> nonFinite{0};
    std::thread audio([&] {
        VstRandom noise;
        float l[64], r[64], sumL[64], sumR[64];
        float* pair[2] = {l, r};
        float* sum[2] = {sumL, sumR};
        int64_t n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            for (int32_t i = 0; i < 64; ++i) {
                l[i] = (float(noise.next()) * (1.0f / 16384.0f) - 1.0f) * 0.5f;
                r[i] = (float(noise.next()) * (1.0f / 16384.0f) - 1.0f) * 0.5f;
                sumL[i] = sumR[i] = 0.0f;
            }
            const double tempo = (n & 16) ? 140.0 : 120.0;
            row.processAll(pair, nullptr, 64, tempo, 0.0);
            // The pair already holds what processAll left in it, and the four slots add into one
            // sum that was cleared at the start of the block.
            for (int32_t j = 0; j < 4; ++j)
                row.processSlot(j, pair, sum, 64, tempo, 0.0);
            for (int32_t i = 0; i < 64; ++i)
                if (!std::isfinite(sumL[i]) || !std::isfinite(sumR[i]))
                    nonFinite.fetch_add(1, std::memory_order_relaxed);
            // Counted after the block has finished, since the editor loop waits on this number to
            // know that blocks have gone by.
            blocks.store(++n, std::memory_order_relaxed);
        }
    });

    VstRandom pick;
    for (int32_t step = 0; step < 400; ++step) {
        const int32_t slot = step % 4;
        // Draws 0 and 1 share a branch, so replacing an effect comes up twice as often as another
        // edit; 7 falls to the default.
        switch (pick.next() % 8) {
        case 0:
        case 1:
            row.setEffect(slot, VsEffectRegistry::createEffect(pick.next() % types));
            break;
        case 2:
            row.setActive(slot, (pick.next() & 1) != 0);
            break;
        case 3:
            row.setSampleRate((step & 1) ? 48000.0f : 44100.0f, 64);
            break;
        case 4:
            row.setAllActive(true);
            row.updateActiveFlag();
            break;
        case 5:
            // This thread alone replaces or clears effects, so the pointer stays valid through the
            // loop even while the other thread processes the row. An empty slot gives null and is
            // passed over.
            if (VsEffect* e = row.getEffect(slot)) {
                char text[100];
                for (int32_t p = 0; p < e->getNumParameters(); ++p) {
                    e->setParameter(p, (float(pick.next()) * (1.0f / 32768.0f)));
                    e->getParameterDisplay(p, text);
                }
            }
            break;
        case 6:
            row.setSendLevel(slot, (float(pick.next()) * (1.0f / 32768.0f)));
            row.setOutput(slot, slot * 2);
            break;
        default:
            if (step % 3 == 0) {
                row.clear();
            } else {
                VstMemoryStream in(const_cast<uint8_t*>(section.data()), int64_t(section.size()));
                in.setByteSwapped(true);
                EXPECT_TRUE(row.restore(in));
            }
            break;
        }
        // Let the audio thread run a few blocks between edits.
        const int64_t seen = blocks.load(std::memory_order_relaxed);
        // Waits for two, because the next count to arrive can belong to a block that began before
        // the edit.
        while (blocks.load(std::memory_order_relaxed) < seen + 2)
            std::this_thread::yield();
    }
    stop.store(true);
    audio.join();
    // The 400 steps wait for two more blocks each, so at least 800 have run by now.
    EXPECT_GT(blocks.load(), 400);
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_FALSE(row.isBusy());
}

} // namespace
