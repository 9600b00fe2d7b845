// Kestrel started on what a user's machine really holds: a plug-in link that
// leads nowhere, a plug-in file cut short, a settings registry that is
// damaged or not a file, a program file of another plug-in, and a crash.
// Each is told in words that name the file; none crashes Kestrel.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KestrelRun.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

using e2e::countOf;

// Starts the real Kestrel program as a child process in a temporary home, with one thing broken
// beforehand, and judges it by its log and by how it ended. The fixture points the recording into
// the test's folder, the helpers prepare a broken copy, run it or register the driver, and the
// tests then search the log for the exact path at fault. A start that should play needs the driver
// registered first, and teardown takes that registration back.
class KestrelStartup : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    }
    void TearDown() override
    {
        // The result goes unchecked, because some tests never register the driver or leave a
        // registry that cannot hold it.
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
    }

    // The registration tool's standard error.
    std::string registerDriver()
    {
        // A shell runs the tool here because the redirection 2> needs one; the single quotes keep
        // a path with spaces in one piece. The exit status is dropped, so callers judge by the
        // returned text alone.
        const std::string log = dir + "/regserver.log";
        testsupport::runProgram(
            {"/bin/sh", "-c", std::string("'") + REGSERVER_TOOL + "' '" + PELLOW_MODULE + "' 2>'" + log + "'"});
        return e2e::readText(log);
    }

    // A copy of Kestrel in the test's folder, beside `module` as its plug-in.
    std::string kestrelBeside(const std::function<void(const std::string&)>& module)
    {
        // The plug-in's path is the program's own with ".so" added, which is why the copy's name
        // and the module's must stay paired. `module` gets a path where nothing exists yet and
        // decides what to put there.
        const std::string program = dir + "/Kestrel";
        fs::copy_file(KESTREL_PROGRAM, program);
        module(dir + "/Kestrel.so");
        return program;
    }

    // Runs `program` until it ends by itself; its log, and whether it exited (not crashed).
    std::string runToEnd(const std::string& program, bool& exited)
    {
        const std::string log = dir + "/kestrel.log";
        const pid_t pid = e2e::spawnLogged(program, log);
        int status = 0;
        // There is no time limit, so this helper suits only starts that end by themselves.
        // `exited` is true for any exit code, failure included, and false when a signal ended the
        // program.
        waitpid(pid, &status, 0);
        exited = WIFEXITED(status);
        return e2e::readText(log);
    }

    // Kestrel started: it plays into the virtual output and ends cleanly on SIGTERM.
    void expectPlaysAndEnds()
    {
        const std::string log = dir + "/kestrel.log";
        const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        ASSERT_NE(pid, 0);
        const bool plays = !e2e::awaitLog(pid, log, "Virtual output: recording into", std::chrono::seconds(120)).empty();
        EXPECT_TRUE(plays);
        // A child that never played is killed and reaped here, so that it does not outlive the
        // test.
        if (!plays) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
    }

    // `home` must stay declared before `dir`, since members are initialised in this order and
    // `dir` reads its path.
    testsupport::TempHome home;
    const std::string dir = home.path();
};

TEST_F(KestrelStartup, AMissingPlugInNamesTheFileItsLinkLeadsTo)
{
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    // The relative target is resolved from the link's own folder, so the message must name
    // gone/Tessel.so under `dir`, not the link Kestrel.so.
    const std::string program = kestrelBeside([&](const std::string& link) {
        fs::create_symlink("gone/Tessel.so", link);
    });
    bool exited = false;
    const std::string log = runToEnd(program, exited);
    EXPECT_TRUE(exited) << log;
    EXPECT_NE(log.find("Plugin \"" + dir + "/gone/Tessel.so\" not found!"), std::string::npos) << log;
}

TEST_F(KestrelStartup, APlugInFileCutShortIsRefusedWithAMessage)
{
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    const std::string program = kestrelBeside([](const std::string& module) {
        // `canonical` follows links to the real module. Keeping the first third leaves the
        // beginning intact, so the file still starts like a module but ends too early.
        const fs::path real = fs::canonical(fs::path(KESTREL_PROGRAM).replace_extension(".so"));
        fs::copy_file(real, module);
        fs::resize_file(module, fs::file_size(real) / 3);
    });
    bool exited = false;
    const std::string log = runToEnd(program, exited);
    EXPECT_TRUE(exited) << "no crash inside the loader\n" << log;
    EXPECT_NE(log.find("Plugin could not be loaded: " + dir + "/Kestrel.so: cut short"), std::string::npos) << log;
}

TEST_F(KestrelStartup, ADamagedRegistryIsMovedAsideAndKestrelPlays)
{
    std::string noise(6000, 0);
    // The bytes look random but are the same on each run: i = 0 gives 0x00, i = 1 gives 0xEF, i =
    // 2 gives 0xDE. Zero bytes occur among them, hence the sized string and the binary stream.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char(i * 2654435761u >> 11);
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the tool starts.
    std::ofstream(dir + "/registry.db", std::ios::binary) << noise;
    const std::string said = registerDriver();
    EXPECT_EQ(countOf(said, "Settings registry \"" + dir + "/registry.db\""), 1u) << said;
    EXPECT_NE(said.find("moved to \"" + dir + "/registry.db.damaged\""), std::string::npos) << said;
    EXPECT_EQ(e2e::readText(dir + "/registry.db.damaged"), noise);

    // Kestrel, which found the registry whole, tells what was lost, before
    // the editor's line.
    std::ofstream(dir + "/hook") << "sleep 0\n";
    // The child takes its environment when it is spawned; unsetting the variable straight
    // afterwards keeps it from later starts without changing this one.
    setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty());
    EXPECT_TRUE(e2e::terminate(pid));
    const std::string told = e2e::readText(log);
    EXPECT_NE(told.find("Question: The settings registry \"" + dir + "/registry.db\" was damaged and a new one was "
                        "started.\nThe settings kept there are back at their defaults, among them the audio "
                        "driver's:\nPellow's buffer size"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("The damaged file is kept as \"" + dir + "/registry.db.damaged\"."), std::string::npos) << told;
    // A missing first text would give npos, the largest value, and fail the comparison; the second
    // is known to be there from the wait above.
    EXPECT_LT(told.find("was damaged and a new one"), told.find("blocks of ")) << told;
}

// Started straight after its registry was found damaged and moved aside, so
// with no driver registered: the failure says why and gives the command, and
// that command, run as printed, lets Kestrel play.
TEST_F(KestrelStartup, WithNoDriverRegisteredTheFailureNamesTheCauseAndTheCommand)
{
    // No registration comes first, so it is Kestrel itself that must find the damage and move the
    // file.
    std::ofstream(dir + "/registry.db", std::ios::binary) << std::string(6000, '\x5a');
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    ASSERT_NE(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string said = e2e::readText(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << said;
    EXPECT_NE(said.find("moved to \"" + dir + "/registry.db.damaged\""), std::string::npos) << said;
    const std::string lead = "Audio Engine could not be started !\nNo audio driver is registered. Register Pellow, "
                             "the driver beside Kestrel, with:\n";
    const size_t at = said.find(lead);
    ASSERT_NE(at, std::string::npos) << said;
    // Headless, the alert's line goes on with its button and the answer.
    const size_t from = at + lead.size();
    // With `from` at 200 and " [OK]" found at 260, this takes the 60 characters between. Without
    // the button the rest of the log is taken, and the comparison below fails.
    const std::string command = said.substr(from, said.find(" [OK]", from) - from);
    const std::string dist = fs::path(KESTREL_PROGRAM).parent_path().string();
    EXPECT_EQ(command, dist + "/regserver " + dist + "/Pellow.so");

    ASSERT_EQ(testsupport::runProgram({"/bin/sh", "-c", command}), 0) << command;
    expectPlaysAndEnds();
}

TEST_F(KestrelStartup, ARegistryThatIsAFolderIsToldOnceNamingIt)
{
    fs::create_directory(dir + "/registry.db");
    // The tool's own complaint goes to regserver.log, so the count of one below covers Kestrel's
    // log alone.
    registerDriver();
    bool exited = false;
    const std::string log = runToEnd(KESTREL_PROGRAM, exited);
    EXPECT_TRUE(exited) << log;
    EXPECT_EQ(countOf(log, "Settings registry \"" + dir + "/registry.db\": it is not a file"), 1u) << log;
}

TEST_F(KestrelStartup, AProgramFileOfAnotherPlugInIsRefused)
{
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    VstTestHost reference;
    ASSERT_TRUE(reference.load(fs::path(KESTREL_PROGRAM).replace_extension(".so").string())) << reference.error();
    // A copy of the struct, so the changed id does not touch the loaded plug-in. The other fields
    // stay equal, which leaves the id as the reason for refusal.
    vst::AEffect other = *reference.effect();
    other.uniqueID = 0x616D7379; // another synth's id
    const std::string programFile = dir + "/other.fxp";
    // Parentheses matter: they make 64 bytes of value 1, where braces would make two bytes, 64 and
    // 1.
    e2e::writeProgramFile(programFile, std::vector<uint8_t>(64, 1), other);
    const std::string hook = dir + "/hook";
    std::ofstream(hook) << "program " << programFile << "\n";
    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty());
    EXPECT_TRUE(e2e::terminate(pid));
    const std::string text = e2e::readText(log);
    // The hook's command is echoed with its result, and 0 is what a refused file gives.
    EXPECT_NE(text.find("program " + programFile + ": 0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"" + programFile + "\" is a program file of another plug-in"), std::string::npos) << text;
}

TEST_F(KestrelStartup, TheCrashLogCarriesKestrelsVersion)
{
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    ASSERT_NE(pid, 0);
    // The signal waits until recording has begun, so the crash meets a Kestrel that is fully up.
    ASSERT_FALSE(e2e::awaitLog(pid, log, "Virtual output: recording into", std::chrono::seconds(120)).empty());
    kill(pid, SIGSEGV);
    // Once the process is reaped it can write no more, so the crash log can be read whole.
    waitpid(pid, nullptr, 0);
    const std::string crashLog = e2e::readText(dir + "/Kestrel.LOG");
    // An empty text would pass the search for "Version Uninitialized" below, so it has to stop the
    // test here.
    ASSERT_FALSE(crashLog.empty()) << e2e::readText(log);
    EXPECT_EQ(crashLog.find("Version Uninitialized"), std::string::npos) << crashLog;
    EXPECT_NE(crashLog.find("Kestrel Version " TESSEL_VERSION), std::string::npos) << crashLog;
}

} // namespace
