// What a host hands Tessel.so and gets back: chunks restored before the first
// block, banks that keep the sound, the host's chunk file names, and a
// process that stays the host's own.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace tesselstatetest {

namespace {

using namespace plugintest;

constexpr int32_t kBlock = 512;
// Samples at or below this level count as silence, both in finding where a note starts and in
// counting gaps after it.
constexpr float kQuiet = 1e-8f;

// Program 0: one plain zone over every key on the sine; `shape` adds to it.
std::vector<uint8_t> sineChunk(const std::filesystem::path& wave, bool bank,
                               const std::function<void(VstSamplerEdit&, VstSample&)>& shape = {})
{
    // An empty `shape`, the default, must not be called, as std::function would throw, so it is
    // checked first. The patch argument is dropped because callers here need just the sampler and
    // the zone.
    return plainZoneChunk(wave, bank, [&](VstSamplerEdit& maker, VstSamplerPatch&, VstSample& zone) {
        if (shape)
            shape(maker, zone);
    });
}

// The dispatcher's index picks the kind of chunk: 0 for a bank, 1 for a single program. The
// plug-in's answer is handed on as it is; the tests take 1 as accepted. The chunk is passed as a
// writable pointer, so tests that need their bytes again load a copy.
intptr_t setChunk(VstTestHost& host, std::vector<uint8_t>& chunk, bool bank)
{
    return host.dispatch(vst::effSetChunk, bank ? 0 : 1, intptr_t(chunk.size()), chunk.data());
}

// The plug-in hands out a pointer to memory of its own, so the bytes are copied at once. A size of
// zero or less, or a pointer left null, comes back as an empty vector, which the size checks in
// the tests then catch.
std::vector<uint8_t> getChunk(VstTestHost& host, bool bank)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, bank ? 0 : 1, 0, &data);
    return size > 0 && data ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                            : std::vector<uint8_t>();
}

// Renders `blocks` blocks; the first output of all of them.
std::vector<float> renderBlocks(VstTestHost& host, int32_t blocks)
{
    // The blocks are joined end to end, so index i is the i-th frame after the call: frame 3 of
    // the second block is at 512 + 3 = 515.
    std::vector<float> left;
    for (int32_t b = 0; b < blocks; ++b) {
        host.render(kBlock);
        left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
    return left;
}

// Returns the frame index of the first sample beyond kQuiet in either direction, or -1 when the
// whole signal is silent or empty.
int32_t firstSounding(const std::vector<float>& signal)
{
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > kQuiet)
            return int32_t(i);
    return -1;
}

// Each test gets a fixture of its own, and with it a TempHome of its own, so files one test writes
// are not seen by the next.
class TesselStateTest : public ::testing::Test
{
protected:
    // The file is written on the first call; later calls in the same test return the same path
    // without touching it, so chunks made earlier keep pointing at unchanged audio.
    std::filesystem::path sine()
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        if (!std::filesystem::exists(wave))
            writeBytes(wave, sineWave(20000));
        return wave;
    }

    testsupport::TempHome home;
};

} // namespace

// Hosts restore their state and start the transport with a note in the very
// first block (an offline bounce does exactly this).
TEST_F(TesselStateTest, ANoteInTheFirstBlockAfterAChunkPlaysFromItsFrame)
{
    // All twelve combinations of three sample rates, rate set before or after the chunk, and
    // program or bank chunk.
    const struct
    {
        float rate;
        bool rateAfterChunk;
        bool bank;
    } cases[] = {
        {44100.0f, false, false}, {48000.0f, false, false}, {96000.0f, false, false},
        {44100.0f, true, false},  {48000.0f, true, false},  {96000.0f, true, false},
        {44100.0f, false, true},  {48000.0f, false, true},  {96000.0f, false, true},
        {44100.0f, true, true},   {48000.0f, true, true},   {96000.0f, true, true},
    };
    // Indexed by the case's `bank` flag: element 0 is the program chunk, element 1 the bank chunk.
    std::vector<uint8_t> chunks[2] = {sineChunk(sine(), false), sineChunk(sine(), true)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.rateAfterChunk ? " rate after" : " rate before")
                                        << (c.bank ? " bank" : " program"));
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        if (c.rateAfterChunk) {
            // The chunk arrives between open and the first sample rate, so the sampler has to
            // restore it before it knows the rate, the block size or that it is switched on.
            // Processing starts only with effMainsChanged at the end.
            host.dispatch(vst::effOpen);
            ASSERT_EQ(setChunk(host, chunks[c.bank], c.bank), 1);
            // The host's time info has to name the same rate as the effSetSampleRate call after
            // it, or the plug-in would be told two different rates.
            host.timeInfo.sampleRate = c.rate;
            host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.rate);
            host.dispatch(vst::effSetBlockSize, 0, kBlock);
            host.dispatch(vst::effMainsChanged, 0, 1);
        } else {
            host.start(c.rate, kBlock);
            ASSERT_EQ(setChunk(host, chunks[c.bank], c.bank), 1);
        }
        // The note starts at frame 100 of the first block. The sine's opening zero lands there, so
        // the first frame above kQuiet is 101, whatever the rate.
        host.sendMidi({{100, 0x90, 60, 100}});
        // Well past the 5 ms a note that is cut takes to fade.
        const std::vector<float> out = renderBlocks(host, 8);
        // The sine starts at 0: its first frame is the only quiet one.
        EXPECT_EQ(firstSounding(out), 101);
        // A note that started on time could still be cut soon after. Of the 8 * 512 = 4096 frames
        // rendered, the 3995 from 101 on are checked, and fewer than 100 of them may be quiet.
        int32_t silent = 0;
        for (size_t i = 101; i < out.size(); ++i)
            silent += std::fabs(out[i]) <= kQuiet;
        EXPECT_LT(silent, 100) << "only the sine's zero crossings are quiet";
    }
}

namespace {

// Offsets in a bank's content: the global section starts at 1024.
constexpr size_t kQualityAt = 1344;
// One 32-bit big-endian program index per channel starts here, at 1168; channel 4's is at 1168 + 3
// * 4 = 1180.
constexpr size_t kChannelProgramsAt = 1024 + 16 + 128;
// Each record takes 16 bytes, so the block is 256 bytes long and ends at 1612; tests check the
// bank's size against that before they write into it.
constexpr size_t kRecordsAt = 1356; // 16 records of 8 int16

// Writes the high byte first: 300 becomes 1, 44. The caller makes sure that `at + 1` lies inside
// the bytes.
void putBigEndian16(std::vector<uint8_t>& bytes, size_t at, int16_t value)
{
    bytes[at] = uint8_t(uint16_t(value) >> 8);
    bytes[at + 1] = uint8_t(value);
}

// Both arguments count from 0: field 3 of channel 1 is recordAt(0, 3) = 1356 + 6 = 1362, and field
// 2 of channel 4 is recordAt(3, 2) = 1356 + 48 + 4 = 1408.
size_t recordAt(int32_t channel, int32_t field)
{
    return kRecordsAt + size_t(channel) * 16 + size_t(field) * 2;
}

// A loaded instance at 44.1 kHz restored from `chunk`.
bool restored(VstTestHost& host, std::vector<uint8_t>& chunk, bool bank)
{
    // When loading fails nothing else is tried, and the caller can print host.error(). True means
    // that the module was loaded and also accepted the chunk.
    if (!host.load())
        return false;
    host.start(44100.0f, kBlock);
    return setChunk(host, chunk, bank) == 1;
}

// Notes on their own and together, at pitches between the sample's frames.
std::vector<float> renderPhrase(VstTestHost& host)
{
    // The result holds, for each block, all of output 1 and then all of the next output, not
    // interleaved frames. It is meant for comparing two runs as a whole; the order of events must
    // stay the same for both.
    std::vector<float> all;
    const std::vector<std::vector<VstTestHost::Midi>> blocks = {
        {{0, 0x90, 60, 90}},
        {{200, 0x90, 63, 40}},
        {{10, 0x80, 60, 0}, {300, 0x93, 67, 120}},
        {},
        {{0, 0x80, 63, 0}, {0, 0x83, 67, 0}},
        {},
    };
    // Blocks without events are still rendered, so held notes and the tails after the last
    // note-offs are part of the comparison.
    for (const auto& events : blocks) {
        if (!events.empty())
            host.sendMidi(events);
        host.render(kBlock);
        for (const auto& channel : host.outputs())
            all.insert(all.end(), channel.begin(), channel.end());
    }
    return all;
}

// The largest absolute sample value; an empty signal gives 0.
float peak(const std::vector<float>& signal)
{
    float most = 0.0f;
    for (float v : signal)
        most = std::max(most, std::fabs(v));
    return most;
}

} // namespace

// The decoded content is edited and loaded as it is, without encoding it again, then saved and
// decoded to see what the sampler kept. Codes are clamped to 0 to 4: -1 is stored as 0, 99 as 4,
// and those in between stay.
TEST_F(TesselStateTest, TheBankStoresTheResamplingQualityTheVoicesPlay)
{
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start();
    const std::vector<uint8_t> fresh = decodeChunk(getChunk(host, true));
    ASSERT_GT(fresh.size(), kQualityAt + 4);
    EXPECT_EQ(bigEndian32(&fresh[kQualityAt]), 1u) << "a fresh instance's voices interpolate with code 1";
    // Codes outside the option's table would play sample-and-hold (-1) or be
    // stored while the voices ignore them.
    const struct
    {
        int32_t read;
        uint32_t stored;
    } cases[] = {{-1, 0}, {0, 0}, {2, 2}, {4, 4}, {99, 4}};
    // Every round starts from the fresh bank, so the quality is the one value that differs between
    // the chunks loaded into this host.
    for (const auto& c : cases) {
        std::vector<uint8_t> bank = fresh;
        putBigEndian32(bank, kQualityAt, uint32_t(c.read));
        ASSERT_EQ(setChunk(host, bank, true), 1) << c.read;
        EXPECT_EQ(bigEndian32(&decodeChunk(getChunk(host, true))[kQualityAt]), c.stored) << c.read;
    }
}

// Each case changes one field in an otherwise untouched bank and plays one note into a new
// instance. The cases show the fields: 1 is solo, 2 and 3 the lowest and highest key, 4 and 5 the
// lowest and highest velocity, 6 the MIDI channel counted from 0, and 7 the velocity curve.
TEST_F(TesselStateTest, ChannelRecordsOfABankReachTheParts)
{
    const std::vector<uint8_t> bank = decodeChunk(sineChunk(sine(), true));
    ASSERT_GT(bank.size(), kRecordsAt + 256);
    const struct
    {
        // The pairs on either side of a limit show that it is inclusive: with a highest key of 59,
        // key 59 plays and 60 does not. A stored MIDI channel of 5 answers to status 0x95, which
        // is channel 6. Solo on channel 2 silences a note meant for channel 1.
        const char* what;
        int32_t channel, field;
        int16_t value;
        uint8_t status, key, velocity;
        bool sounds;
    } cases[] = {
        {"key high 59, key 60", 0, 3, 59, 0x90, 60, 100, false},
        {"key high 59, key 59", 0, 3, 59, 0x90, 59, 100, true},
        {"key low 61, key 60", 0, 2, 61, 0x90, 60, 100, false},
        {"velocity high 99, velocity 100", 0, 5, 99, 0x90, 60, 100, false},
        {"velocity high 99, velocity 99", 0, 5, 99, 0x90, 60, 99, true},
        {"velocity low 101, velocity 100", 0, 4, 101, 0x90, 60, 100, false},
        {"MIDI channel 6, played on 1", 0, 6, 5, 0x90, 60, 100, false},
        {"MIDI channel 6, played on 6", 0, 6, 5, 0x95, 60, 100, true},
        {"channel 2 soloed", 1, 1, 1, 0x90, 60, 100, false},
        {"channel 1 soloed", 0, 1, 1, 0x90, 60, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> changed = bank;
        putBigEndian16(changed, recordAt(c.channel, c.field), c.value);
        VstTestHost host;
        ASSERT_TRUE(restored(host, changed, true)) << host.error();
        host.sendMidi({{0, c.status, c.key, c.velocity}});
        EXPECT_EQ(peak(renderBlocks(host, 2)) > 0.01f, c.sounds);
    }

    // The velocity curve: a fixed curve plays a soft note at full level.
    const std::vector<uint8_t> sensitive =
        decodeChunk(sineChunk(sine(), true, [](VstSamplerEdit&, VstSample& zone) { zone.velocityAmount = 1.0f; }));
    // The zone's velocityAmount is 1, so that velocity acts on its level and a soft note of
    // velocity 20 tells the curves apart. Curves 0 and 3 land in elements 0 and 1 through `curve /
    // 3`.
    float peaks[2] = {};
    for (int16_t curve : {0, 3}) {
        std::vector<uint8_t> changed = sensitive;
        putBigEndian16(changed, recordAt(0, 7), curve);
        VstTestHost host;
        ASSERT_TRUE(restored(host, changed, true)) << host.error();
        host.sendMidi({{0, 0x90, 60, 20}});
        peaks[curve / 3] = peak(renderBlocks(host, 2));
    }
    // Without this check a silent curve 0 would let the ratio below pass for any sound at all,
    // since ten times zero is zero.
    EXPECT_GT(peaks[0], 0.0f);
    EXPECT_GT(peaks[1], 10.0f * peaks[0]);
}

TEST_F(TesselStateTest, ARestoredBankPlaysLikeTheInstanceThatSavedIt)
{
    // A fresh instance given a program: its bank restored into another fresh
    // instance plays the same, sample for sample.
    std::vector<uint8_t> program = sineChunk(sine(), false);
    // The original receives a program chunk and the copy receives the bank saved from it, so
    // whatever the bank fails to carry shows up as a difference in the output. The comparison is
    // exact, with no tolerance.
    VstTestHost original;
    ASSERT_TRUE(restored(original, program, false)) << original.error();
    const std::vector<float> played = renderPhrase(original);
    std::vector<uint8_t> saved = getChunk(original, true);
    VstTestHost copy;
    ASSERT_TRUE(restored(copy, saved, true)) << copy.error();
    EXPECT_TRUE(renderPhrase(copy) == played);

    // Every channel record set: channel 4 shares program 1 with channel 1 on
    // MIDI channel 1 over part of the keyboard, with its own velocity curve.
    std::vector<uint8_t> bank = decodeChunk(saved);
    // Program indexes count from 0, so this puts channel 4 on program 1.
    putBigEndian32(bank, kChannelProgramsAt + 3 * 4, 0);
    for (int32_t c = 0; c < 16; ++c) {
        // For channel 4 (c = 3) this gives 0, 1, 62, 100, 3, 117, 0, 3: soloed, keys 62 to 100,
        // velocities 3 to 117, MIDI channel 1, curve 3. Of the phrase's notes on MIDI channel 1,
        // key 63 at velocity 40 fits that range and key 60 falls below it.
        const int16_t record[8] = {int16_t(c % 3),          int16_t(c == 0 || c == 3), int16_t(c == 3 ? 62 : 30 + c),
                                   int16_t(c == 3 ? 100 : 90 + c), int16_t(c),         int16_t(120 - c),
                                   int16_t(c == 3 ? 0 : (c + 1) % 16), int16_t(c % 4)};
        for (int32_t f = 0; f < 8; ++f)
            putBigEndian16(bank, recordAt(c, f), record[f]);
    }
    VstTestHost first;
    ASSERT_TRUE(restored(first, bank, true)) << first.error();
    const std::vector<float> withRecords = renderPhrase(first);
    // If the records had no effect, the last comparison of this test would prove nothing about
    // them.
    EXPECT_FALSE(withRecords == played) << "the records change what is heard";
    std::vector<uint8_t> resaved = getChunk(first, true);
    const std::vector<uint8_t> resavedContent = decodeChunk(resaved);
    ASSERT_GT(resavedContent.size(), kRecordsAt + 256);
    // All 256 bytes of records must come back unchanged: loading may not adjust values that are in
    // range, and saving may not drop a field.
    EXPECT_TRUE(std::equal(bank.begin() + long(kRecordsAt), bank.begin() + long(kRecordsAt + 256),
                           resavedContent.begin() + long(kRecordsAt)));
    VstTestHost second;
    ASSERT_TRUE(restored(second, resaved, true)) << second.error();
    EXPECT_TRUE(renderPhrase(second) == withRecords);
}

// The host's chunk file names whatever the host's buffer holds, and a path of
// any length the system allows travels with the chunk.
TEST_F(TesselStateTest, ChunkFileNamesAreTakenWhole)
{
    // The name is more than 1500 characters long, which shows that no short fixed length cuts it
    // on the way into the chunk.
    const std::string longPath = home.path() + "/" + std::string(1500, 'p') + ".fxp";
    VstTestHost saver;
    ASSERT_TRUE(saver.load()) << saver.error();
    saver.start();
    saver.chunkFile = longPath;
    const std::vector<uint8_t> program = getChunk(saver, false);
    const std::vector<uint8_t> content = decodeChunk(program);
    ASSERT_GT(content.size(), 8u);
    // Content is a row of records, each with a four-byte tag, a four-byte big-endian size and then
    // the body. The size at byte 4 leaves out the 8 header bytes, so a first body of 1000 bytes
    // puts the path record at 1008.
    const size_t pathAt = bigEndian32(&content[4]) + 8;
    // The path record is the last one: 8 header bytes, the text and its terminating null. The null
    // is counted in the record's size too.
    ASSERT_EQ(content.size(), pathAt + 8 + longPath.size() + 1);
    EXPECT_EQ(bigEndian32(&content[pathAt]), uint32_t(vst::fourCC("Terp")));
    EXPECT_EQ(bigEndian32(&content[pathAt + 4]), longPath.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&content[pathAt + 8])), longPath);

    std::vector<uint8_t> copy = program;
    VstTestHost reader;
    ASSERT_TRUE(reader.load()) << reader.error();
    reader.start();
    EXPECT_EQ(setChunk(reader, copy, false), 1) << "what was written is read";
    // A name in a full host buffer, for a bank.
    reader.chunkFile = home.path() + "/" + std::string(vst::kChunkFileBufferSize - home.path().size() - 6, 'b') + ".fxb";
    // The name is the home path, a slash, the letters and four characters of extension, which
    // comes to kChunkFileBufferSize - 1. With its terminating null it fills the buffer to the last
    // byte.
    std::vector<uint8_t> bank = getChunk(reader, true);
    EXPECT_EQ(setChunk(reader, bank, true), 1);
}

// A path the sampler's path cannot hold whole is refused: cut, it would name
// another file in a folder that exists.
TEST_F(TesselStateTest, AFileSaveUnderAPathTooLongFailsAndWritesNothing)
{
    // The path is built from folders of at most 200 characters, because file systems limit a
    // single name, commonly to 255. The loop stops about 100 characters short of kTextSize, so the
    // folder itself still fits and only the file name added to it crosses the limit.
    std::filesystem::path folder = home.path();
    while (folder.string().size() < size_t(VstPath::kTextSize) - 100)
        folder /= std::string(std::min<size_t>(200, size_t(VstPath::kTextSize) - 100 - folder.string().size()), 'd');
    std::filesystem::create_directories(folder);
    // A slash, 150 letters and the extension add 155 characters to a folder about 100 short of the
    // limit. A cut would therefore fall among the letters and name a file inside this folder,
    // where the is_empty check would find it.
    const std::string tooLong = (folder / (std::string(150, 'n') + ".fxb")).string();
    ASSERT_GT(tooLong.size(), size_t(VstPath::kTextSize - 1));

    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    EXPECT_FALSE(sampler.saveBankFile(tooLong.c_str()));
    EXPECT_FALSE(sampler.saveProgramFile(tooLong.c_str(), 0));
    EXPECT_FALSE(sampler.loadBankFile(tooLong.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "no file under a cut name";
    // The same folder with a short name works for saving and loading, so the refusals above come
    // from the length and not from the folder.
    const std::string fits = (folder / "bank.fxb").string();
    EXPECT_TRUE(sampler.saveBankFile(fits.c_str()));
    EXPECT_TRUE(sampler.loadBankFile(fits.c_str()));
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// A snapshot of what the process does on a fatal signal and on std::terminate, taken before and
// after the module runs and then compared.
struct ProcessHandlers
{
    struct sigaction actions[std::size(kFatalSignals)];
    std::terminate_handler terminate;

    static ProcessHandlers now()
    {
        ProcessHandlers h{};
        // With a null new action, sigaction only reads the current one, so taking the snapshot
        // changes nothing.
        for (size_t i = 0; i < std::size(kFatalSignals); ++i)
            sigaction(kFatalSignals[i], nullptr, &h.actions[i]);
        h.terminate = std::get_terminate();
        return h;
    }
    // Compares the handler address and flags of each signal, then the terminate handler. Signal
    // masks are not part of the comparison.
    bool operator==(const ProcessHandlers& o) const
    {
        for (size_t i = 0; i < std::size(kFatalSignals); ++i)
            if (reinterpret_cast<void*>(actions[i].sa_sigaction) != reinterpret_cast<void*>(o.actions[i].sa_sigaction) ||
                actions[i].sa_flags != o.actions[i].sa_flags)
                return false;
        return terminate == o.terminate;
    }
};

// In a process of its own, where the module has not run before: loads
// Tessel.so, starts its threads and plays; exits 0 when the host's handlers
// are as they were.
void runTesselAndCompareHandlers(const std::filesystem::path& wave)
{
    // The chunk is made before the first snapshot, so anything the maker does in this process is
    // already in `before` and cannot be taken for a change by the module.
    std::vector<uint8_t> program = sineChunk(wave, false);
    const ProcessHandlers before = ProcessHandlers::now();
    {
        // The inner scope ends the host before the second snapshot, so handlers are compared after
        // the module has been through its whole life. Exit code 2 means that the restore failed, 3
        // that nothing was heard and 1 that a handler changed.
        VstTestHost host;
        if (!restored(host, program, false))
            std::_Exit(2);
        host.sendMidi({{0, 0x90, 60, 100}});
        const bool played = peak(renderBlocks(host, 4)) > 0.01f;
        if (!played)
            std::_Exit(3);
    }
    // std::_Exit ends the child without running static destructors or atexit handlers, so nothing
    // can replace the exit code that the parent checks.
    std::_Exit(ProcessHandlers::now() == before ? 0 : 1);
}

} // namespace

// A plug-in lives in the host's process: a crash of the host is the host's to report.
TEST_F(TesselStateTest, TheModuleLeavesTheHostsFaultHandlersAlone)
{
    // In this style the child runs the test binary afresh instead of continuing a fork of a
    // process where earlier tests have already loaded the module. The child goes through this test
    // from its start, so it also writes a sine file of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path wave = sine();
    EXPECT_EXIT(runTesselAndCompareHandlers(wave), testing::ExitedWithCode(0), "");
}

namespace {

// The host callback is a plain function with no state of its own, so the test sets its answer
// here. An empty string means that the host has no chunk file name.
std::string gHostChunkFile;
std::vector<std::string> gAlerts;

// Answers two questions: the VST version, as 2400 for 2.4, and the chunk file name if one is set.
// Everything else gets 0. The copy includes the terminating null, so the buffer behind `ptr` needs
// one byte more than the name has characters.
intptr_t chunkFileHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterGetChunkFile && ptr && !gHostChunkFile.empty()) {
        std::memcpy(ptr, gHostChunkFile.c_str(), gHostChunkFile.size() + 1);
        return 1;
    }
    return 0;
}

// Notes whether the busy flag was up while the sampler reported changes.
class BusyWatchingEditor : public RecordingEditor
{
public:
    // The base class records the call as usual; the flag is then sampled while the sampler is
    // still inside its report, which is the moment the test cares about.
    void onProgramChanged(int32_t code) override
    {
        RecordingEditor::onProgramChanged(code);
        busyWhileReported.push_back(batch);
    }
    void onChunkLoaded() override
    {
        RecordingEditor::onChunkLoaded();
        busyWhileReported.push_back(batch);
    }
    std::vector<bool> busyWhileReported;
};

} // namespace

TEST_F(TesselStateTest, FailedSavesSayWhyAndLoadsHoldTheEditorBusy)
{
    // Collects the messages instead of asking anyone and returns an answer at once, so a failed
    // save cannot hold up the test.
    setQuestionAlertFunction([](const char* message, const char*, const char*, const char*, bool*) {
        gAlerts.emplace_back(message);
        return 1;
    });
    const std::string message = "Error during save preset: not enough memory.\nPlease free some memory and try again!";
    {
        // Asking a sampler that was never opened for a bank is the first failure: it returns 0 and
        // raises exactly one alert with the text above.
        VstSamplerEdit unopened(chunkFileHost);
        void* data = nullptr;
        EXPECT_EQ(unopened.dispatcher(vst::effGetChunk, 0, 0, &data, 0), 0);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], message);
    }
    VstSamplerEdit sampler(chunkFileHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    // Remembered because a save that runs out of memory halves the preload time, while the failure
    // provoked next has another cause and must leave it alone.
    const double preload = sampler.getSamplesPool()->preloadSeconds;
    // A record that cannot be written: a chunk file name the record cannot hold.
    gHostChunkFile = "/" + std::string(4095, 'x');
    void* data = nullptr;
    EXPECT_EQ(sampler.dispatcher(vst::effGetChunk, 0, 0, &data, 0), 0);
    EXPECT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(sampler.getSamplesPool()->preloadSeconds, preload) << "halved only when memory ran out";
    // With no name set, chunkFileHost answers 0 and the saves from here on succeed.
    gHostChunkFile.clear();

    // The editor's busy flag is up for the whole load and as it was afterwards.
    BusyWatchingEditor editor;
    sampler.setEditorController(&editor);
    const int32_t size = int32_t(sampler.dispatcher(vst::effGetChunk, 0, 0, &data, 0));
    ASSERT_GT(size, 0);
    // The chunk lies in memory the sampler handed out, so it is copied before the same sampler is
    // told to load it.
    std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    ASSERT_EQ(sampler.dispatcher(vst::effSetChunk, 0, size, bank.data(), 0), 1);
    // The loop below passes on an empty list, so this first makes sure that the load reported
    // something. The program file load further down is checked in the same way.
    ASSERT_FALSE(editor.busyWhileReported.empty());
    for (bool busy : editor.busyWhileReported)
        EXPECT_TRUE(busy);
    EXPECT_FALSE(editor.batch);
    const std::string file = home.path() + "/program.fxp";
    ASSERT_TRUE(sampler.saveProgramFile(file.c_str(), 0));
    editor.busyWhileReported.clear();
    ASSERT_TRUE(sampler.loadProgramFile(file.c_str(), 0));
    ASSERT_FALSE(editor.busyWhileReported.empty());
    for (bool busy : editor.busyWhileReported)
        EXPECT_TRUE(busy);
    EXPECT_FALSE(editor.batch);
    // The editor is declared after the sampler and so is destroyed before it; it has to be
    // detached first, or the sampler would keep a pointer to an object that is gone.
    sampler.setEditorController(nullptr);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    setQuestionAlertFunction(nullptr);
    gAlerts.clear();
}

// A bank made with a larger disk-streaming cache gets one at least that
// large; a smaller one leaves the cache as it is.
TEST_F(TesselStateTest, ABankGrowsTheStreamingCacheToItsOwnSize)
{
    // The same place as byte 652 of the global section, which starts at 1024.
    constexpr size_t kCacheSizeAt = 1676;
    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplesPool* pool = sampler.getSamplesPool();
    const uint32_t total = pool->getTotalMemoryMb(), before = pool->getCacheSizeMb();
    void* data = nullptr;
    const int32_t size = int32_t(sampler.dispatcher(vst::effGetChunk, 0, 0, &data, 0));
    std::vector<uint8_t> bank = decodeChunk(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size));
    ASSERT_GT(bank.size(), kCacheSizeAt + 4);
    EXPECT_EQ(bigEndian32(&bank[kCacheSizeAt]), before);
    // The smaller size has to come first: the larger one grows the cache, and `before` would no
    // longer describe it. With a total of 1000 MB and a cache of 64, a wish for 32 leaves 64 and a
    // wish for 80 gives 80; no bank gets more than 900, nine tenths of the total.
    for (uint32_t wanted : {before / 2, before + 16}) {
        putBigEndian32(bank, kCacheSizeAt, wanted);
        std::vector<uint8_t> copy = bank;
        ASSERT_EQ(sampler.dispatcher(vst::effSetChunk, 0, intptr_t(copy.size()), copy.data(), 0), 1);
        EXPECT_EQ(pool->getCacheSizeMb(), std::max(before, std::min(wanted, uint32_t(0.9 * total)))) << wanted;
    }
    pool->setMemoryLimits(total, before);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

namespace {

// The bank with its global section rebuilt as an older version wrote it:
// the fields up to the smoothing time, then what that version held.
std::vector<uint8_t> asOlderBank(const std::vector<uint8_t>& bank, int32_t version)
{
    // Offsets from here on count from the start of the section: common fields up to 328, channel
    // records and what follows them up to 604, the name up to 652 and the cache size up to 656.
    constexpr size_t kSection = 1024, kSectionSize = 32768;
    constexpr size_t kCommon = 328, kRecordsEnd = 604, kNameEnd = 652, kCacheEnd = 656;
    const auto from = bank.begin() + long(kSection);
    std::vector<uint8_t> section(from, from + long(kCommon));
    putBigEndian32(section, 8, uint32_t(version));
    if (version <= 4112) {
        // Versions up to 4112 have no channel records: 496 zero bytes follow the common fields.
        // The block after them is a tag, a big-endian size of 6 and six bytes of content, which a
        // reader can step over by its size.
        section.resize(section.size() + 496);
        // A block these versions could carry, skipped whole.
        const uint8_t block[] = {'T', 'e', 'C', 'm', 0, 0, 0, 6, 1, 2, 3, 4, 5, 6};
        section.insert(section.end(), std::begin(block), std::end(block));
    } else {
        section.insert(section.end(), from + long(kCommon), from + long(kRecordsEnd));
        if (version < 4118) {
            section.resize(section.size() + 220);
        } else {
            section.insert(section.end(), from + long(kRecordsEnd), from + long(kNameEnd));
            if (version >= 4122)
                section.insert(section.end(), from + long(kNameEnd), from + long(kCacheEnd));
            section.resize(section.size() + (version >= 4122 ? 168 : version >= 4120 ? 172 : 188));
        }
    }
    // Whatever the version held, the section is filled with zeros to its full 32768 bytes, so the
    // programs behind it stay at 1024 + 32768 = 33792.
    section.resize(kSectionSize);
    std::vector<uint8_t> older(bank.begin(), from);
    older.insert(older.end(), section.begin(), section.end());
    older.insert(older.end(), from + long(kSectionSize), bank.end());
    return older;
}

// Copies the bits of the double into an integer and writes them from the top byte down: 0.6 is
// 0x3FE3333333333333, so the bytes begin 0x3F, 0xE3, 0x33.
void putBigEndianDouble(std::vector<uint8_t>& bytes, size_t at, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes[at + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
}

} // namespace

TEST_F(TesselStateTest, GlobalSectionsOfOlderVersionsAreRead)
{
    std::vector<uint8_t> bank = decodeChunk(sineChunk(sine(), true));
    ASSERT_GT(bank.size(), 1024u + 32768u);
    putBigEndianDouble(bank, 1024 + 296, 0.6); // master gain
    const float sensitivity = 0.4f;
    uint32_t bits;
    std::memcpy(&bits, &sensitivity, 4);
    putBigEndian32(bank, 1024 + 600, bits);
    // The whole 48-byte name field is cleared first, so "Older" ends in a null and nothing of the
    // previous name remains behind it.
    std::memset(&bank[1024 + 604], 0, 48);
    std::memcpy(&bank[1024 + 604], "Older", 5);
    putBigEndian16(bank, recordAt(0, 3), 59); // channel 1 plays keys up to 59

    // The versions sit on both sides of each change in layout. Up to 4112 the sensitivity, the
    // name and the key limit are absent and defaults apply, so key 60 sounds. From 4113 the
    // records and the sensitivity are read, and from 4118 the name as well.
    const struct
    {
        int32_t version;
        float sensitivity;
        const char* name;
        bool key60Sounds;
    } cases[] = {
        {4105, 0.0f, "Tessel", true}, {4112, 0.0f, "Tessel", true}, {4113, 0.4f, "Tessel", false},
        {4117, 0.4f, "Tessel", false}, {4118, 0.4f, "Older", false}, {4119, 0.4f, "Older", false},
        {4120, 0.4f, "Older", false}, {4121, 0.4f, "Older", false}, {4122, 0.4f, "Older", false},
        {4127, 0.4f, "Older", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::vector<uint8_t> older = asOlderBank(bank, c.version);
        VstTestHost host;
        ASSERT_TRUE(restored(host, older, true)) << host.error();
        vst::AEffect* effect = host.effect();
        // Parameter 0 shows half the stored gain, so 0.6 reads as 0.3. The gain lies at byte 296,
        // within the common fields, and is therefore expected from every version.
        EXPECT_NEAR(effect->getParameter(effect, 0), 0.3f, 1e-6);
        EXPECT_NEAR(effect->getParameter(effect, 2), c.sensitivity, 1e-6);
        EXPECT_EQ(host.text(vst::effGetProgramName), c.name);
        host.sendMidi({{0, 0x90, 60, 100}});
        EXPECT_EQ(peak(renderBlocks(host, 2)) > 0.01f, c.key60Sounds);
        host.sendMidi({{0, 0x80, 60, 0}, {0, 0x90, 59, 100}});
        EXPECT_GT(peak(renderBlocks(host, 2)), 0.01f) << "the programs behind the section are read";
    }
}

} // namespace tesselstatetest
