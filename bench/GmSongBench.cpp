// A 16-channel General MIDI song played by the built Tessel.so in our test
// host, the TimGM6mb presets of its channels imported into the programs of
// those channels, against FluidSynth playing the same song from TimGM6mb, in
// the same run on one pinned core: 48 kHz, 64- and 512-frame blocks,
// FluidSynth's reverb and chorus off. The song is a Standard MIDI File:
// `--midi=FILE` (or GMSONG_MIDI) plays one of the user's; without, a song
// made here (notes of fifteen instruments and a drum kit over eight bars) is
// written as a format-1 file and read back. Each channel plays the preset of
// its first program change (the drum channel bank 128); notes, controllers
// and pitch bends reach both players at the start of the block they fall in.
// Counters: ns of the audio thread per song frame and the voices sounding;
// the run prints ours / FluidSynth per block size (medians with
// --benchmark_repetitions) against the goal of 0.7.

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/FluidPeer.h"
#include "bench/MidiSong.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfImportContext.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfProg.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kRate = 48000.0;
constexpr int32_t kDrumChannel = 9;

// The instrument (GM program) of every channel; the drum channel plays the
// standard kit (bank 128, preset 0).
constexpr int32_t kPrograms[16] = {0, 33, 48, 56, 73, 24, 11, 19, 40, 0, 71, 52, 60, 12, 65, 45};

using midisong::Event;

// Eight bars of 4/4 at 120 beats a minute, then two seconds to die away.
// Every melodic channel plays its own rhythm over a chord progression; the
// drums play a rock beat with sixteenth hi-hats.
std::vector<Event> makeSong()
{
    constexpr int32_t kBeat = int32_t(kRate / 2);
    constexpr int32_t kBars = 8;
    const int32_t roots[4] = {48, 45, 41, 43}; // C, A minor, F, G
    const int32_t chordSteps[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7}, {0, 4, 7}};
    std::vector<Event> song;
    auto note = [&](int32_t channel, int32_t at, int32_t length, int32_t key, int32_t velocity) {
        song.push_back({at, uint8_t(0x90 | channel), uint8_t(std::clamp(key, 0, 127)), uint8_t(velocity)});
        song.push_back({at + length, uint8_t(0x80 | channel), uint8_t(std::clamp(key, 0, 127)), 0});
    };
    uint32_t x = 1;
    auto next = [&] {
        x = x * 214013u + 2531011u;
        return int32_t((x >> 16) & 0x7fff);
    };
    for (int32_t channel = 0; channel < 16; ++channel)
        song.push_back({0, uint8_t(0xC0 | channel), uint8_t(kPrograms[channel]), 0});
    for (int32_t bar = 0; bar < kBars; ++bar) {
        const int32_t barStart = bar * 4 * kBeat;
        const int32_t root = roots[bar % 4];
        const int32_t* chord = chordSteps[bar % 4];
        for (int32_t channel = 0; channel < 16; ++channel) {
            if (channel == kDrumChannel) {
                for (int32_t s = 0; s < 16; ++s) {
                    const int32_t at = barStart + s * kBeat / 4;
                    note(channel, at, kBeat / 8, 42, 70 + next() % 30); // closed hi-hat
                    if (s % 8 == 0)
                        note(channel, at, kBeat / 4, 36, 110); // bass drum
                    if (s % 8 == 4)
                        note(channel, at, kBeat / 4, 38, 100); // snare
                }
                if (bar % 4 == 0)
                    note(channel, barStart, 2 * kBeat, 49, 100); // crash
                continue;
            }
            // Long chords, the bass in eighths, the others in their own
            // subdivision of the bar at their own register.
            const int32_t kind = channel % 4;
            const int32_t octave = channel == 1 ? -12 : 12 * (channel % 3);
            const int32_t steps = kind == 0 ? 1 : kind == 1 ? 8 : kind == 2 ? 4 : 2;
            const int32_t length = 4 * kBeat / steps;
            for (int32_t s = 0; s < steps; ++s) {
                const int32_t at = barStart + s * length;
                const int32_t velocity = 60 + next() % 50;
                if (kind == 0) {
                    for (int32_t k = 0; k < 3; ++k)
                        note(channel, at, length - 200, root + octave + chord[k], velocity);
                } else {
                    note(channel, at, length - 200, root + octave + chord[(s + channel) % 3] + 12 * (s % 2),
                         velocity);
                }
            }
        }
    }
    std::stable_sort(song.begin(), song.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return song;
}

int32_t songFrames(const std::vector<Event>& song)
{
    return (song.empty() ? 0 : song.back().frame) + int32_t(2 * kRate);
}

using benchrun::quietHost;

const std::string& scratchFolder()
{
    return benchrun::scratchFolder("gmsongbench");
}

// The file named on the command line or in GMSONG_MIDI; empty: the song made here.
std::string songPath;

// The song's events as read from its file, the program changes and the
// messages neither player is given taken out; each channel's program is
// its first program change.
struct PlayedSong
{
    std::vector<Event> events;
    int32_t programs[16] = {};
    std::string name;
    std::string error;
    int32_t notes = 0;
    int32_t laterProgramChanges = 0;
};

const PlayedSong& playedSong()
{
    static const PlayedSong played = [] {
        PlayedSong p;
        std::string path = songPath;
        if (path.empty()) {
            path = scratchFolder() + "/song.mid";
            if (!midisong::writeFile(path, makeSong(), kRate)) {
                p.error = "cannot write " + path;
                return p;
            }
            p.name = "the song made here (written as a Standard MIDI File and read back)";
        } else {
            p.name = path;
        }
        const midisong::Song song = midisong::readFile(path, kRate);
        if (!song.error.empty()) {
            p.error = song.error;
            return p;
        }
        bool programSet[16] = {};
        bool sounded[16] = {};
        for (int32_t c = 0; c < 16; ++c)
            p.programs[c] = c == kDrumChannel ? 0 : -1;
        for (const Event& e : song.events) {
            const int32_t kind = e.status & 0xF0;
            const int32_t channel = e.status & 15;
            if (kind == 0xC0) {
                if (!programSet[channel] && !sounded[channel])
                    p.programs[channel] = e.data1;
                else
                    ++p.laterProgramChanges;
                programSet[channel] = true;
                continue;
            }
            if (kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0) {
                if (kind == 0x90 && e.data2 > 0) {
                    sounded[channel] = true;
                    ++p.notes;
                }
                p.events.push_back(e);
            }
        }
        // A channel without a program change plays the piano; the made song
        // names its programs with program changes at its start.
        for (int32_t c = 0; c < 16; ++c)
            if (p.programs[c] < 0)
                p.programs[c] = 0;
        return p;
    }();
    return played;
}

// The name FluidSynth gives the preset of a channel: the importer lists its
// programs by these names.
std::string presetName(fluid_synth_t* synth, int32_t font, int32_t channel)
{
    fluid_sfont_t* f = fluid_synth_get_sfont_by_id(synth, font);
    const int32_t program = playedSong().programs[channel];
    fluid_preset_t* p = f ? fluid_sfont_get_preset(f, channel == kDrumChannel ? 128 : 0, program) : nullptr;
    return p ? fluid_preset_get_name(p) : "";
}

// The bank chunk of a sampler whose program n holds the import of channel
// n's preset (the samples written below the scratch folder); empty when the
// SoundFont is missing or an import fails.
std::vector<uint8_t> importedBank()
{
    static const std::vector<uint8_t> chunk = [] {
        std::vector<uint8_t> out;
        if (!std::filesystem::exists(kSoundFont))
            return out;
        const std::string samples = scratchFolder() + "/import";
        std::filesystem::create_directories(samples);
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = new_fluid_synth(settings);
        const int32_t font = fluid_synth_sfload(synth, kSoundFont, 0);
        auto sampler = std::make_unique<VstSamplerEdit>(&quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        UsfLib lib;
        std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
        auto bank = std::make_unique<UsfBank>();
        bool ok = font >= 0 && importer && importer->UsfOpenFile(kSoundFont) >= 0;
        for (int32_t channel = 0; ok && channel < 16; ++channel) {
            const std::string name = presetName(synth, font, channel);
            int32_t index = -1;
            for (int32_t i = 0; i < importer->getProgramCount(); ++i)
                if (name == importer->getProgramName(i))
                    index = i;
            const int32_t before = bank->getProgramCount();
            if (index < 0 || importer->UsfLoadProgram(index, bank.get()) < 0 || bank->getProgramCount() == before) {
                ok = false;
                break;
            }
            // As the browser's program node prepares a program before it lists it.
            UsfProg* program = bank->getProgram(before);
            program->splitStereoVoices();
            program->pruneEmpty();
            if (program->hasDimensionsBelow()) {
                program->flatten();
                program->groupByDimensions();
            }
            UsfImportContext context(sampler.get(), importer.get(), kUsfFileSoundFont);
            UsfImportSettings chosen;
            chosen.targetFolder.setPath(samples.c_str());
            chosen.targetProgram = channel;
            chosen.importMode = kUsfImportReplace;
            chosen.createDirectories = true;
            UsfProgramItem item;
            item.importer = importer.get();
            item.program = program;
            item.name = program->getName() ? program->getName() : "";
            ok = askUsfImportOptions(context, usfRememberedTargetFolder(), false, &chosen) &&
                 importUsfPrograms(context, {item}, false);
        }
        void* data = nullptr;
        const int32_t size = ok ? sampler->getChunk(&data, false) : 0;
        if (size > 0 && data)
            out.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        bank.reset();
        importer.reset();
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        sampler.reset();
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return out;
    }();
    return chunk;
}

void setSongCounters(benchmark::State& state, int32_t frames, double voiceBlocks, int64_t blocks)
{
    state.counters["ns_per_song_frame"] = benchmark::Counter(double(state.iterations()) * frames,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["song_frames"] = frames;
    if (blocks > 0)
        state.counters["voices"] = voiceBlocks / double(blocks);
    state.counters["core_share"] = benchmark::Counter(double(state.iterations()) * frames / kRate,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: frames per block.
void TesselSong(benchmark::State& state)
{
    const int32_t block = int32_t(state.range(0));
    if (!playedSong().error.empty()) {
        state.SkipWithError(playedSong().error.c_str());
        return;
    }
    const std::vector<uint8_t>& chunk = importedBank();
    if (chunk.empty()) {
        state.SkipWithError("TimGM6mb is missing or its presets do not import");
        return;
    }
    VstTestHost host;
    if (!host.load()) {
        state.SkipWithError(host.error().c_str());
        return;
    }
    host.start(float(kRate), block);
    std::vector<uint8_t> bank(chunk);
    if (host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data()) != 1) {
        state.SkipWithError("the module refuses the bank");
        return;
    }
    // The samples' heads reach the cache shortly after the chunk.
    for (int32_t i = 0; i < 100; ++i) {
        host.render(block);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::vector<Event>& song = playedSong().events;
    const int32_t frames = songFrames(song);
    int64_t blocks = 0;
    for (auto _ : state) {
        size_t next = 0;
        for (int32_t at = 0; at < frames; at += block) {
            std::vector<VstTestHost::Midi> events;
            while (next < song.size() && song[next].frame < at + block) {
                const Event& e = song[next++];
                events.push_back({0, e.status, e.data1, e.data2});
            }
            if (!events.empty())
                host.sendMidi(events);
            host.render(block);
            ++blocks;
        }
        benchmark::DoNotOptimize(host.outputs()[0].data());
    }
    setSongCounters(state, frames, 0.0, 0);
}

void FluidSong(benchmark::State& state)
{
    const int32_t block = int32_t(state.range(0));
    if (!playedSong().error.empty()) {
        state.SkipWithError(playedSong().error.c_str());
        return;
    }
    fluidpeer::Fluid f;
    if (!fluidpeer::startSynth(f, state, kRate, 256, kSoundFont, FLUID_INTERP_DEFAULT))
        return;
    const int32_t font = fluid_sfont_get_id(fluid_synth_get_sfont(f.synth, 0));
    for (int32_t channel = 0; channel < 16; ++channel)
        fluid_synth_program_select(f.synth, channel, font, channel == kDrumChannel ? 128 : 0,
                                   playedSong().programs[channel]);
    const std::vector<Event>& song = playedSong().events;
    const int32_t frames = songFrames(song);
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    double voiceBlocks = 0.0;
    int64_t blocks = 0;
    for (auto _ : state) {
        size_t next = 0;
        for (int32_t at = 0; at < frames; at += block) {
            while (next < song.size() && song[next].frame < at + block) {
                const Event& e = song[next++];
                const int32_t channel = e.status & 15;
                switch (e.status & 0xF0) {
                case 0x90:
                    if (e.data2 > 0) {
                        fluid_synth_noteon(f.synth, channel, e.data1, e.data2);
                        break;
                    }
                    [[fallthrough]];
                case 0x80: fluid_synth_noteoff(f.synth, channel, e.data1); break;
                case 0xB0: fluid_synth_cc(f.synth, channel, e.data1, e.data2); break;
                case 0xE0: fluid_synth_pitch_bend(f.synth, channel, e.data1 | (e.data2 << 7)); break;
                default: break;
                }
            }
            fluid_synth_write_float(f.synth, block, left.data(), 0, 1, right.data(), 0, 1);
            voiceBlocks += fluid_synth_get_active_voice_count(f.synth);
            ++blocks;
        }
        benchmark::DoNotOptimize(left.data());
    }
    setSongCounters(state, frames, voiceBlocks, blocks);
}

} // namespace

BENCHMARK(TesselSong)->Arg(64)->Arg(512)->ArgNames({"block"})->Unit(benchmark::kMillisecond);
BENCHMARK(FluidSong)->Arg(64)->Arg(512)->ArgNames({"block"})->Unit(benchmark::kMillisecond);

namespace {

// Ours / FluidSynth per block size.
void printRatios(const std::map<std::string, double>& times)
{
    for (const char* block : {"block:64", "block:512"}) {
        const auto ours = times.find(std::string("TesselSong/") + block);
        const auto peer = times.find(std::string("FluidSong/") + block);
        if (ours == times.end() || peer == times.end() || peer->second <= 0.0)
            continue;
        const double ratio = ours->second / peer->second;
        std::printf("GM song, %-9s ours %7.1f ns, FluidSynth %7.1f ns per frame: ratio %.2f (goal <= 0.7) %s\n", block,
                    ours->second, peer->second, ratio, ratio <= 0.7 ? "met" : "missed");
    }
}

} // namespace

int main(int argc, char** argv)
{
    scratchFolder();
    if (const char* fromEnvironment = std::getenv("GMSONG_MIDI"))
        songPath = fromEnvironment;
    // --midi=FILE is ours; the rest goes to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--midi=", 7) == 0)
            songPath = argv[i] + 7;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    const PlayedSong& song = playedSong();
    if (song.error.empty())
        std::printf("song: %s, %d notes, %.1f s%s\n", song.name.c_str(), song.notes, songFrames(song.events) / kRate,
                    song.laterProgramChanges ? " (later program changes left out)" : "");
    else
        std::printf("song: %s\n", song.error.c_str());
    benchrun::PerUnitReporter reporter("song_frames");
    const int result = benchrun::runPinned(argc, argv, reporter, [&] { printRatios(reporter.times); });
    std::filesystem::remove_all(scratchFolder());
    return result;
}
