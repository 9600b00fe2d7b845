// Running Kestrel (or a copy of it) as a separate program for the e2e tests:
// its standard error goes to a log the tests read while it runs.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/app/ByteStream.h"
#include "host/app/HostSettings.h"
#include "platform/audio/AudioDevice.h"
#include "platform/Registry.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"

extern char** environ;

namespace e2e {

inline std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// How often `part` occurs in `text`.
inline size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A program (FPCh) or bank (FBCh) file of `effect` holding `chunk`, the program named `name`.
inline void writeChunkFile(const std::string& path, bool bank, const std::vector<uint8_t>& chunk,
                           const vst::AEffect& effect, const std::string& name = {})
{
    ByteWriter out;
    out.putMagic("CcnK");
    const size_t mark = out.beginSize();
    if (bank)
        out.putMagic("FBCh");
    else
        out.putMagic("FPCh");
    out.putInt(1);
    out.putInt(effect.uniqueID);
    out.putInt(effect.version);
    out.putInt(bank ? effect.numPrograms : effect.numParams);
    if (bank) {
        out.putZeros(128);
    } else {
        char field[28] = {};
        name.copy(field, sizeof field - 1);
        out.putBytes(field, sizeof field);
    }
    out.putInt(int32_t(chunk.size()));
    out.putBytes(chunk.data(), chunk.size());
    out.endSize(mark);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.bytes.data()), std::streamsize(out.bytes.size()));
}

// An fxp file holding `chunk` as the program chunk of `effect`.
inline void writeProgramFile(const std::string& path, const std::vector<uint8_t>& chunk, const vst::AEffect& effect)
{
    writeChunkFile(path, false, chunk, effect);
}

// Kestrel in this home starts as after its first start: Preferences stay
// closed. The value lies where earlier builds kept it; Kestrel takes it over.
inline bool skipFirstStart()
{
    using namespace platform;
    RegistryKey key;
    const int32_t one = 1;
    return Registry::createKey(RegistryRoot::CurrentUser, std::string(HostSettings::kRoot) + "\\Kestrel",
                               kKeyAllAccess, key)
               == kRegSuccess
           && Registry::setValue(key, "First Start", kRegDword, &one, 4) == kRegSuccess;
}

// Starts `program` with its standard error in `log`; 0 when it could not start.
inline pid_t spawnLogged(const std::string& program, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Leaks of the plug-in's own statics at exit are the plug-in's matter.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("ASAN_OPTIONS");
    return spawned == 0 ? pid : 0;
}

// What follows `marker` in the log once the program wrote it; empty (and a
// failure) when the program ended or `limit` passed first.
inline std::string awaitLog(pid_t pid, const std::string& log, const std::string& marker, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const std::string text = readText(log);
        const size_t at = text.find(marker);
        if (at != std::string::npos)
            return text.substr(at + marker.size());
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0) {
            ADD_FAILURE() << "the program ended before \"" << marker << "\":\n" << text;
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no \"" << marker << "\" in time:\n" << readText(log);
    return {};
}

// Seconds of sound the virtual output has written into the WAV so far: what
// lies on disk, ahead of the sizes in its header, which follow once a second.
// 0 before it wrote its header.
inline double recordedSeconds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint8_t h[44] = {};
    struct stat file{};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || std::memcmp(h, "RIFF", 4) != 0
        || std::memcmp(h + 36, "data", 4) != 0 || ::stat(path.c_str(), &file) != 0)
        return 0;
    const uint32_t rate = uint32_t(h[24]) | uint32_t(h[25]) << 8 | uint32_t(h[26]) << 16 | uint32_t(h[27]) << 24;
    const uint32_t align = uint32_t(h[32]) | uint32_t(h[33]) << 8;
    if (rate == 0 || align == 0 || file.st_size < 44)
        return 0;
    return double((file.st_size - 44) / align) / rate;
}

// Until the virtual output has recorded `seconds` of sound more than it had
// when asked: the audio clock, however slowly the machine runs it. False
// when that took longer than a minute or the program ended.
inline bool awaitRecorded(pid_t pid, const std::string& path, double seconds)
{
    const double until = recordedSeconds(path) + seconds;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (recordedSeconds(path) < until) {
        int status = 0;
        if (std::chrono::steady_clock::now() >= limit || waitpid(pid, &status, WNOHANG) != 0) {
            ADD_FAILURE() << "the output did not record " << seconds << " s more into " << path;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Frames of the WAV's left channel that sound; -1 without a stereo WAV.
inline long soundingFrames(const std::string& path)
{
    platform::audio::Format format;
    std::vector<int16_t> wav;
    if (!platform::audio::readWav16(path, format, wav) || format.channels != 2)
        return -1;
    long frames = 0;
    for (size_t f = 0; f + 1 < wav.size(); f += 2)
        frames += wav[f] != 0;
    return frames;
}

// SIGTERM, then whether the program exited cleanly.
inline bool terminate(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using EndsWithTest = testsupport::EndsWithTest;

} // namespace e2e
