// A bank or program that Tessel.so refuses (a host's chunk, the default bank
// beside the module) leaves what was there, and says why in one line on
// stderr at once.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sampler/editor/EditorTestSupport.h"

namespace refusedloadtest {

namespace fs = std::filesystem;

// What the plug-in writes to stderr while `run` runs.
std::string stderrOf(const std::function<void()>& run)
{
    std::fflush(stderr);
    char name[] = "/tmp/refused-stderr-XXXXXX";
    const int file = mkstemp(name);
    const int saved = dup(2);
    dup2(file, 2);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    std::ifstream in(name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    unlink(name);
    return text;
}

void putBigEndian(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(value >> shift));
}

// An fxb file around a bank chunk, its sizes as the chunk's.
std::vector<uint8_t> bankFile(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> file;
    putBigEndian(file, 0x43636E4B); // "CcnK"
    putBigEndian(file, uint32_t(152 + chunk.size()));
    putBigEndian(file, 0x46424368); // "FBCh"
    putBigEndian(file, 1);
    putBigEndian(file, 0x56735372); // "VsSr"
    putBigEndian(file, 1);
    putBigEndian(file, 1);
    file.resize(file.size() + 128, 0);
    putBigEndian(file, uint32_t(chunk.size()));
    file.insert(file.end(), chunk.begin(), chunk.end());
    return file;
}

// The chunk with its programs cut short, its envelope left whole.
std::vector<uint8_t> cutPrograms(std::vector<uint8_t> chunk)
{
    chunk.resize(chunk.size() * 2 / 3);
    return chunk;
}

struct RefusedLoad : ::testing::Test, editortest::TesselInHost
{
    void SetUp() override
    {
        wave = fs::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
    }
    void TearDown() override
    {
        ::unsetenv("TESSEL_MODULE");
    }
    // The zone's program is there: the note plays (a restore returns once
    // its audio is in memory, a refused one leaves it as it was).
    bool plays()
    {
        host.sendMidi({{0, 0x90, 60, 100}});
        float peak = 0.0f;
        for (int32_t b = 0; b < 3; ++b) {
            host.render(512);
            for (float v : host.outputs()[0])
                peak = std::max(peak, std::fabs(v));
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        return peak > 0.01f;
    }
    fs::path wave;
};

// A host that names the file it read (audioMasterGetChunkFile) finds that file named.
TEST_F(RefusedLoad, ARefusedHostChunkKeepsTheProgramsAndSaysWhyOnStderr)
{
    const std::vector<uint8_t> bank = plugintest::plainZoneChunk(wave, true);
    const std::vector<uint8_t> program = plugintest::plainZoneChunk(wave, false);
    std::vector<uint8_t> foreign(bank);
    foreign[8] ^= 0x5A;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> chunk;
        intptr_t isProgram;
        const char* line;
        std::string chunkFile = {}; // the file the host names (audioMasterGetChunkFile), if any
    } cases[] = {
        {"bytes of no chunk", std::vector<uint8_t>(300, 0x41), 0,
         "Tessel: The programs the host saved could not be restored: it was not saved by Tessel. The programs stay as they were.\n"},
        {"a bank cut short", cutPrograms(bank), 0,
         "Tessel: The programs the host saved could not be restored: its data is incomplete or damaged. The programs stay as they were.\n"},
        {"a program cut short", cutPrograms(program), 1,
         "Tessel: The program the host saved could not be restored: its data is incomplete or damaged. The program stays as it was.\n"},
        {"bytes of no chunk from a file the host names", std::vector<uint8_t>(300, 0x41), 0,
         "Tessel: The programs in \"/songs/live set.fxb\" could not be loaded: it was not saved by Tessel. "
         "The programs stay as they were.\n",
         "/songs/live set.fxb"},
        {"a program cut short from a file the host names", cutPrograms(program), 1,
         "Tessel: The program in \"/songs/lead.fxp\" could not be loaded: its data is incomplete or damaged. "
         "The program stays as it was.\n",
         "/songs/lead.fxp"},
    };
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, 512);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
    ASSERT_TRUE(plays());
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.chunkFile = c.chunkFile;
        intptr_t answer = -1;
        const std::string said = stderrOf([&] {
            answer = host.dispatch(vst::effSetChunk, int32_t(c.isProgram), intptr_t(c.chunk.size()), c.chunk.data());
        });
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(said, c.line);
        EXPECT_TRUE(plays()) << "the old program stays";
    }
    host.chunkFile.clear();
}

// A default bank beside the module that does not load: the instance opens
// without it and says why; no default bank at all is no fault.
TEST_F(RefusedLoad, ADamagedDefaultBankIsToldOnStderr)
{
    const fs::path folder = fs::path(home.path()) / "plugin";
    fs::create_directories(folder);
    const fs::path module = folder / "Tessel.so";
    fs::copy_file(VstTestHost::defaultModulePath(), module);
    ::setenv("TESSEL_MODULE", module.c_str(), 1);
    const std::string bankPath = (folder / "tesseldef.fxb").string();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        std::string line;
    } cases[] = {
        {"no default bank", {}, ""},
        {"no bank file", std::vector<uint8_t>(400, 0x41),
         "Tessel: The default bank \"" + bankPath + "\" could not be loaded: it is not a Tessel bank file. "
             "Tessel starts without it.\n"},
        {"a bank cut short", bankFile(cutPrograms(plugintest::plainZoneChunk(wave, true))),
         "Tessel: The default bank \"" + bankPath + "\" could not be loaded: its data is incomplete or damaged. "
             "Tessel starts without it.\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(bankPath);
        if (!c.file.empty())
            plugintest::writeBytes(bankPath, std::string(c.file.begin(), c.file.end()));
        VstTestHost opened;
        ASSERT_TRUE(opened.load(module.string())) << opened.error();
        const std::string said = stderrOf([&] { opened.start(44100.0f, 512); });
        EXPECT_EQ(said, c.line);
        opened.unload();
    }
}

} // namespace refusedloadtest
