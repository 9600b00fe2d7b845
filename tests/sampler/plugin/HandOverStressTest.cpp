// What the GUI thread hands to the audio thread while blocks run: the preview
// buffer, whole program trees replaced by chunk loads, and program settings. Run under
// AddressSanitizer and ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "framework/persistence/PZlibEngine.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstAuditionPlayer.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

// The audio thread: block i's events (from `eventsOf`), then 32 frames,
// until done; `blocks` counts them.
template <class Events>
std::thread playBlocks(VstSamplerEdit& sampler, const std::atomic<bool>& done, std::atomic<int64_t>& blocks,
                       Events eventsOf)
{
    // The sampler, the flag and the counter are captured by reference, so they must outlive the
    // thread; callers join it before those locals go. eventsOf is a parameter that ends with this
    // call and is therefore captured by value.
    return std::thread([&sampler, &done, &blocks, eventsOf] {
        std::vector<std::vector<float>> buffers(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(32));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        for (int32_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
            // The list is kept in a named local so that the events handed to processEvents still
            // exist while the block renders.
            MidiList events = eventsOf(i);
            sampler.processEvents(events.events());
            sampler.processReplacing(nullptr, outputs.data(), 32);
            // Counted after the render, so the counter stands for finished blocks.
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
}

// Until `count` more blocks have run.
void waitBlocks(const std::atomic<int64_t>& blocks, int64_t count)
{
    // The first block to finish may have begun before this call, but the second starts after it;
    // callers that need one whole block after a change therefore ask for 2. The loop has no time
    // limit and needs the audio thread to be running.
    const int64_t before = blocks.load();
    while (blocks.load() < before + count)
        std::this_thread::yield();
}

// Reads the programs inside its blocks, as the voices do.
class ReadingSampler : public VstSamplerEdit
{
public:
    using VstSamplerEdit::VstSamplerEdit;

    // Runs within each processReplacing call on the audio thread, after the normal rendering, and
    // walks the zones of programs 0 to 3 while chunk loads swap them.
    void process(float** inputs, float** outputs, int32_t frames) override
    {
        VstSamplerEdit::process(inputs, outputs, frames);
        for (int32_t p = 0; p < 4; ++p) {
            VstSamplerPatch* program = getProgramPatch(p);
            if (!program)
                continue;
            for (int32_t z = 0; z < program->getSampleCount(); ++z)
                if (VstSample* zone = program->getSample(z))
                    (zone->owner == program ? seen : strangers) += 1;
        }
    }

    // Plain integers are enough: the audio thread alone writes them and the test reads them after
    // the join.
    int64_t seen = 0;
    int64_t strangers = 0;
};

// Resets its programs, and so replaces its voice allocator, on request.
class ResettingSampler : public VstSamplerEdit
{
public:
    using VstSamplerEdit::VstSamplerEdit;
    using VstSamplerEdit::resetPrograms;
};

} // namespace

// The player is tested without a sampler: one thread mixes, the other starts, prepares and stops
// previews at full speed with no pacing between rounds.
TEST(HandOverStress, PreviewBuffersComeAndGoWhileBlocksMix)
{
    // Declared before the player, which is built on it, so it is also destroyed after the player.
    AudioEpoch epoch;
    VstAuditionPlayer player(epoch);
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        while (!done.load(std::memory_order_relaxed)) {
            // Each mix runs between enter and leave on the epoch the player was given, so the
            // player can tell when this thread may be using a buffer.
            epoch.enter();
            player.mix(left.data(), right.data(), 64);
            epoch.leave();
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        EXPECT_TRUE(std::isfinite(left[0]));
    });
    // The hand-overs start once the audio thread mixes (a loaded machine may start it late).
    for (int32_t waited = 0; blocks.load() == 0 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The shape changes every round: one or two channels, 32 to 231 frames, looped every third
    // time. Round 3 makes two channels of 35 frames, 70 samples, looping from frame 4 to 35. The
    // shortest length, 32, still lies beyond the loop start at 4.
    for (int32_t round = 0; round < 2000; ++round) {
        auto buffer = std::make_unique<AuditionBuffer>();
        buffer->channels = 1 + round % 2;
        buffer->length = 32 + round % 200;
        buffer->samples.assign(size_t(buffer->length) * size_t(buffer->channels), 0.001f);
        buffer->loop = round % 3 == 0;
        buffer->loopStart = 4;
        buffer->loopEnd = buffer->length;
        // The buffer must be complete before this line, since ownership passes to the player and
        // the audio thread may be reading it at once.
        player.play(std::move(buffer));
        if (round % 5 == 0) {
            // prepare can return null, hence the test. Index 99 is the last of the 100 values
            // asked for, so a buffer that is too short shows up under AddressSanitizer.
            if (float* values = player.prepare(100))
                values[99] = 0.5f;
            player.startPrepared(2, 0, 10, 40);
        }
        // In rounds divisible by 35 the stop follows directly on startPrepared, and in the other
        // multiples of 7 directly on play.
        if (round % 7 == 0)
            player.stop();
        // The result is dropped; the call is there to read the position while the other thread
        // moves it.
        player.getPosition();
    }
    done = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

// Program chunks and bank chunks are loaded in turn while the audio thread keeps reading zones and
// their owners through ReadingSampler.
TEST(HandOverStress, ProgramsReplacedByChunksWhileBlocksRead)
{
    testsupport::TempHome home;
    registerZlibEngine();
    ReadingSampler sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    for (int32_t i = 0; i < 8; ++i) {
        VstSample* zone = sampler.getSamplesPool()->newSample(program);
        VstPath path("/nowhere/zone.wav");
        zone->setPath(&path);
        program->addSample(zone);
    }
    VstMemoryStream programChunk;
    // Set before saving, because the bytes written to this stream are later given to setChunk as a
    // program chunk.
    programChunk.setByteSwapped(true);
    ASSERT_TRUE(sampler.saveProgramChunk(programChunk, 0));
    void* data = nullptr;
    const int32_t size = sampler.getChunk(&data, false);
    ASSERT_GT(size, 0);
    // Both chunks are copied into the test's own memory, so the loads below do not depend on the
    // sampler's buffer or on the stream.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    const std::vector<uint8_t> one(programChunk.getData(), programChunk.getData() + programChunk.getSize());

    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(32));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        while (!done.load(std::memory_order_relaxed))
            sampler.processReplacing(nullptr, outputs.data(), 32);
    });
    for (int32_t round = 0; round < 40; ++round) {
        // Even rounds load the single program, odd rounds the bank, and the last argument of
        // setChunk says which. Each round gets a fresh copy, as setChunk takes a pointer it could
        // write through.
        std::vector<uint8_t> chunk = round % 2 ? bank : one;
        EXPECT_EQ(sampler.setChunk(chunk.data(), int32_t(chunk.size()), round % 2 == 0), 1);
    }
    done = true;
    audio.join();
    // Without this check the next one could pass because no zone was ever read.
    EXPECT_GT(sampler.seen, 0);
    EXPECT_EQ(sampler.strangers, 0) << "every zone read belonged to the program that held it";
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// Replaces the voice allocator ten times while the audio thread sends one note event and renders
// one block after another.
TEST(HandOverStress, AllocatorReplacedWhileBlocksPlayNotes)
{
    testsupport::TempHome home;
    ResettingSampler sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(32));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        note.byteSize = int32_t(sizeof note);
        vst::VstEvents list{};
        list.numEvents = 1;
        // The list holds a pointer to note, so changing note's bytes in the loop changes the event
        // that is sent without rebuilding the list.
        list.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
        for (int32_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
            note.midiData[0] = char(i % 2 ? 0x80 : 0x90);
            note.midiData[1] = char(40 + i % 30);
            note.midiData[2] = 100;
            sampler.processEvents(&list);
            sampler.processReplacing(nullptr, outputs.data(), 32);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    for (int32_t round = 0; round < 10; ++round) {
        // Read before the reset, so blocks that finish during it count towards the two awaited
        // below.
        const int64_t before = blocks.load();
        sampler.resetPrograms();
        while (blocks.load() < before + 2)
            std::this_thread::yield();
        EXPECT_NE(sampler.getVoicer(), nullptr);
    }
    done = true;
    audio.join();
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// Settings the GUI thread changes while notes play: the program's alternate
// (replaced by an edited copy), its effect rows' rate, the rate reduction and
// the resampling quality.
TEST(HandOverStress, ProgramSettingsChangedWhileNotesPlay)
{
    testsupport::TempHome home;
    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    VstSample* zone = sampler.getSamplesPool()->newSample(program);
    VstPath path("/nowhere/zone.wav");
    zone->setPath(&path);
    // The whole keyboard, so that each note-on from the audio thread, keys 40 to 69, starts this
    // zone.
    zone->setKeyRange(0, 127);
    zone->output = -1; // through the program's effects
    ASSERT_TRUE(program->addSample(zone));
    VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
    ASSERT_NE(delay, nullptr);
    // The effect is switched on so that the blocks really run it while its sample rate changes.
    delay->setActive(true);
    program->getInsertEffects(true)->setEffect(0, delay);
    program->editAlternate([](Alternate& own) {
        own.appendStep("a", 36);
        own.enabled = true;
    });
    sampler.programChanged(program, false);

    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio = playBlocks(sampler, done, blocks, [](int32_t i) {
        // Even blocks send a note-on and odd blocks a note-off, one event per block.
        return MidiList({{uint8_t(i % 2 ? 0x80 : 0x90), uint8_t(40 + i % 30), 100}});
    });
    for (int32_t round = 0; round < 200; ++round) {
        program->editAlternate([round](Alternate& own) {
            // Clearing every third round keeps the list between one and three steps: round 0
            // leaves one, round 1 two, round 2 three, and round 3 starts again at one. The audio
            // thread thus meets lists that both grow and shrink.
            if (round % 3 == 0)
                own.removeAllSteps();
            own.appendStep("b", int16_t(36 + round % 4));
            own.setMode(round % 2);
        });
        sampler.setRateFactor(round % 2 ? 0.5f : 1.0f);
        sampler.setResamplingQuality(round % 5);
        // Two blocks pass before the idle call, so at least one runs in full with the new voice
        // rate while the effects have not yet been told of it.
        waitBlocks(blocks, 2);
        sampler.processIdle(); // the effects take the new rate here
    }
    done = true;
    audio.join();
    // Round 199 was odd and left the factor at 0.5, so this compares the rates after a real
    // reduction, and its idle call has already run.
    EXPECT_EQ(program->getInsertEffects(false)->getSampleRate(), float(sampler.voicesRate()));
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// A zone whose file is missing opens it anew at every load and gives it back
// at once; notes starting on the zone meanwhile must never read a freed file.
TEST(HandOverStress, BankWithMissingSampleLoadedWhileNotesPlay)
{
    testsupport::TempHome home;
    registerZlibEngine();
    // effClose through the entry deletes the plug-in, as hosts expect.
    auto* sampler = new VstSamplerEdit(quietHost);
    vst::AEffect* effect = sampler->getAeffect();
    effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0);
    effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0);
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    // Layered zones: every note starts each of them.
    for (int32_t i = 0; i < 8; ++i) {
        VstSample* zone = sampler->getSamplesPool()->newSample(program);
        VstPath path("/nowhere/missing.wav");
        zone->setPath(&path);
        zone->setKeyRange(0, 127);
        ASSERT_TRUE(program->addSample(zone));
    }
    sampler->programChanged(program, false);
    void* data = nullptr;
    const int32_t size = int32_t(effect->dispatcher(effect, vst::effGetChunk, 0, 0, &data, 0));
    ASSERT_GT(size, 0);
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(size_t(effect->numOutputs), std::vector<float>(32));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        // Events and blocks go through the effect's C entries here, the way a host calls them.
        note.byteSize = 24;
        vst::VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
        for (int32_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
            note.midiData[0] = char(i % 2 ? 0x80 : 0x90);
            // Halving i gives each note-on and the note-off after it the same key: blocks 0 and 1
            // use key 40, blocks 2 and 3 key 41.
            note.midiData[1] = char(40 + (i / 2) % 30);
            note.midiData[2] = 100;
            effect->dispatcher(effect, vst::effProcessEvents, 0, 0, &list, 0);
            effect->processReplacing(effect, nullptr, outputs.data(), 32);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The loads start once blocks run (a loaded machine may start the thread late).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (blocks.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_GT(blocks.load(), 0);
    // Loads repeat for two seconds rather than a fixed number of times, so a slow sanitizer build
    // does fewer of them; the check after the join still asks for more than ten.
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int32_t loads = 0;
    int64_t blocksDuringLoads = 0;
    while (std::chrono::steady_clock::now() < stop) {
        const int64_t before = blocks.load();
        EXPECT_EQ(effect->dispatcher(effect, vst::effSetChunk, 0, intptr_t(bank.size()), bank.data(), 0), 1);
        // Adds only the blocks that finished inside this load. A single load may see none, so the
        // sum over all loads is what gets checked.
        blocksDuringLoads += blocks.load() - before;
        ++loads;
        // Every retired file was freed by the end of its load.
        EXPECT_EQ(sampler->getSamplesPool()->retiredFileCount(), 0);
    }
    done = true;
    audio.join();
    EXPECT_GT(loads, 10);
    EXPECT_GT(blocksDuringLoads, 0) << "notes played while the bank loaded";
    // This deletes the sampler, so neither sampler nor effect may be used after it; the audio
    // thread has been joined by then.
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0);
}

// MIDI program changes on the audio thread to programs whose audio is out,
// with notes after them, while the idle passes load the program changed to
// and give back the one before.
TEST(HandOverStress, ProgramChangesLoadAndReleaseAudioWhileNotesPlay)
{
    testsupport::TempHome home;
    const std::string wave = home.path() + "/sine.wav";
    // The file exists here, unlike in the tests above, so loading a program brings in real audio.
    writeBytes(wave, sineWave(4410));
    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    // No channel plays programs 20 to 23.
    for (int32_t p = 20; p < 24; ++p) {
        VstSamplerPatch* program = sampler.getProgramPatch(p);
        for (int32_t z = 0; z < 4; ++z) {
            VstSample* zone = sampler.getSamplesPool()->newSample(program);
            VstPath path(wave.c_str());
            zone->setPath(&path);
            // Four zones of 32 keys, 0 to 31 up to 96 to 127, cover the keyboard, so every note
            // finds a zone in whichever of the four programs is playing.
            zone->setKeyRange(z * 32, z * 32 + 31);
            ASSERT_TRUE(program->addSample(zone));
        }
        sampler.setProgramSlot(p, false);
    }
    std::atomic<bool> done{false};
    std::atomic<int64_t> blocks{0};
    std::thread audio = playBlocks(sampler, done, blocks, [](int32_t i) {
        // Keys climb by 7 and wrap within 20 to 119, so the note-off at key - 7 usually ends the
        // note of the block before: block 1 starts 27 and releases 20. The lowest result is 13,
        // which is still a valid key.
        const uint8_t key = uint8_t(20 + (i * 7) % 100);
        // The program change stands first in the list, ahead of the note it is meant to affect.
        // The program moves on every three blocks: blocks 0 to 2 ask for 20, blocks 3 to 5 for 21,
        // and block 12 for 20 again.
        return MidiList({{0xC0, uint8_t(20 + (i / 3) % 4), 0}, {0x90, key, 100}, {0x80, uint8_t(key - 7), 0}});
    });
    for (int32_t round = 0; round < 300; ++round) {
        // The idle call is paced by blocks, two per round, so program changes keep arriving
        // between one pass and the next.
        sampler.processIdle();
        waitBlocks(blocks, 2);
    }
    done = true;
    audio.join();
    // One more pass with the audio thread stopped, since its last blocks may have changed the
    // program after the final idle call in the loop.
    sampler.processIdle();
    const int32_t played = sampler.getChannelProgram(0);
    // The changes were sent on channel 0 and name only programs 20 to 23, so any other value means
    // they did not take effect.
    EXPECT_GE(played, 20);
    EXPECT_LT(played, 24);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}
