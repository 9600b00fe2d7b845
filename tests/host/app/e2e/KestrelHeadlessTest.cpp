// Kestrel started without a display, as `make run` starts it on a server: the
// terminal is all the user has, so it says which default bank plays (or why
// none does) and that nothing can play it without a MIDI pipe; program and
// bank files the plug-in refuses, and files that are no regular files, are
// told and change nothing.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "KestrelRun.h"
#include "PlainZoneChunk.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace kestrelheadlesstest {

namespace fs = std::filesystem;

using e2e::writeChunkFile;

class KestrelHeadless : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* display = std::getenv("DISPLAY"))
            savedDisplay = display;
        unsetenv("DISPLAY");
        unsetenv("QUILLMARK_MIDI_IN");
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        ASSERT_TRUE(reference.load(fs::path(KESTREL_PROGRAM).replace_extension(".so").string())) << reference.error();
    }
    void TearDown() override
    {
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
        if (!savedDisplay.empty())
            setenv("DISPLAY", savedDisplay.c_str(), 1);
    }

    // Runs `program` with `hook` until its blocks play, then ends it; its log.
    std::string runWithHook(const std::string& program, const std::string& hook)
    {
        const std::string hookFile = dir + "/hook", log = dir + "/kestrel.log";
        std::ofstream(hookFile) << hook;
        setenv("KESTREL_TEST_HOOK", hookFile.c_str(), 1);
        const pid_t pid = e2e::spawnLogged(program, log);
        unsetenv("KESTREL_TEST_HOOK");
        EXPECT_NE(pid, 0);
        if (!pid)
            return {};
        const e2e::EndsWithTest ends(pid);
        EXPECT_FALSE(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty());
        EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
        return e2e::readText(log);
    }

    testsupport::TempHome home;
    const std::string dir = home.path();
    std::string savedDisplay;
    VstTestHost reference;
};

TEST_F(KestrelHeadless, TheTerminalSaysWhichDefaultBankPlaysOrWhyNoneAndThatNoMidiInputCanPlay)
{
    // Kestrel beside a copy of the plug-in: the default bank is the one beside that copy.
    const std::string program = dir + "/Kestrel", bank = dir + "/tesseldef.fxb";
    fs::copy_file(KESTREL_PROGRAM, program);
    fs::copy_file(fs::canonical(fs::path(KESTREL_PROGRAM).replace_extension(".so")), dir + "/Tessel.so");
    fs::create_symlink("Tessel.so", dir + "/Kestrel.so");
    const auto wave = fs::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(4410));
    const std::vector<uint8_t> good = plugintest::plainZoneChunk(wave, true);

    const struct
    {
        const char* bankFile; // "good", "damaged" or none
        std::string told;
    } cases[] = {
        {nullptr, "Kestrel: no display, and no default bank (\"" + bank + "\" is missing): Tessel 1 holds no sounds"},
        {"good", "Kestrel: no display: playing the default bank \"" + bank + "\"."},
        {"damaged", "Kestrel: no display, and Tessel 1 did not load its default bank \"" + bank + "\": it holds no sounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bankFile ? c.bankFile : "no bank");
        fs::remove(bank);
        if (c.bankFile)
            writeChunkFile(bank, true, std::string(c.bankFile) == "good" ? good : std::vector<uint8_t>(200, 7),
                           *reference.effect());
        const std::string log = runWithHook(program, "sleep 0\n");
        EXPECT_EQ(e2e::countOf(log, c.told), 1u) << log;
        EXPECT_EQ(e2e::countOf(log, "Kestrel: no MIDI input is chosen, and $QUILLMARK_MIDI_IN is not set: nothing "
                                    "plays. Start Kestrel with $QUILLMARK_MIDI_IN naming a pipe"),
                  1u)
            << log;
    }
}

TEST_F(KestrelHeadless, FilesThePlugInRefusesOrThatAreNoFilesAreToldAndChangeNothing)
{
    const std::string fxp = dir + "/damaged.fxp", fxb = dir + "/damaged.fxb", pipe = dir + "/pipe";
    // Tessel's own id and sizes that hold, but no chunk it can read.
    writeChunkFile(fxp, false, std::vector<uint8_t>(300, 1), *reference.effect(), "Renamed");
    writeChunkFile(fxb, true, std::vector<uint8_t>(300, 1), *reference.effect());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string log = runWithHook(KESTREL_PROGRAM, "name\nprogram " + fxp + "\nname\nbank " + fxb +
                                                             "\nname\nprogram " + pipe + "\nbank " + pipe +
                                                             "\nsleep 0\n");
    // The name before and after every refusal: never the damaged file's.
    EXPECT_EQ(e2e::countOf(log, "Kestrel: program name \"Tessel\""), 3u) << log;
    EXPECT_EQ(e2e::countOf(log, "Renamed"), 0u) << log;
    // Tessel says why, naming the file Kestrel names to it; Kestrel adds no second message.
    for (const auto& [kind, file, told] : {std::tuple{"program", fxp, "Tessel: The program in \""},
                                           std::tuple{"bank", fxb, "Tessel: The programs in \""}}) {
        EXPECT_NE(log.find(std::string("Kestrel: ") + kind + " " + file + ": 0"), std::string::npos) << log;
        EXPECT_EQ(e2e::countOf(log, told + file + "\" could not be loaded: "), 1u) << log;
    }
    EXPECT_EQ(e2e::countOf(log, "refused the"), 0u) << log;
    // A named pipe is never opened for reading: the start goes on at once.
    for (const char* kind : {"program", "bank"})
        EXPECT_NE(log.find(std::string("Kestrel: ") + kind + " " + pipe + ": -1"), std::string::npos) << log;
    EXPECT_EQ(e2e::countOf(log, "It is no regular file (a named pipe, a device or a folder)"), 2u) << log;
}

} // namespace kestrelheadlesstest
