// Program and bank files as the host writes and reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "host/app/ByteStream.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"

using namespace hosttest;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so tests that index
// into the result depend on an earlier successful save.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // load right after it sees all the bytes. An existing file is replaced, not appended to.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class HostFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { plugin.reset(makeInstance(fake)); }
    std::string file(const char* name) const { return dir.path() + "/" + name; }

    testsupport::TempDir dir;
    FakeEffect fake{2, true, 3, 2};
    // Declared after fake so that it is destroyed first, while the effect it points to still
    // exists.
    std::unique_ptr<PluginInstance> plugin;
};

} // namespace

TEST_F(HostFilesTest, RegularBankRoundTripEndsOnTheCurrentProgram)
{
    // Each program gets a different first value, 0.1, 0.2 and 0.3. The effect shows only its
    // current program, so saving has to step through all three and return to program 1.
    for (int p = 0; p < 3; ++p)
        fake.params[size_t(p)] = {0.1f * float(p + 1), 0.5f};
    fake.program = 1;
    ASSERT_EQ(plugin->saveBankFile(file("bank.fxb")), 1);
    EXPECT_EQ(fake.program, 1);
    const std::vector<uint8_t> bytes = readFile(file("bank.fxb"));
    // Header 28 + future 128 + three programs of 56 + 8 bytes each.
    ASSERT_EQ(bytes.size(), 8u + 20u + 128u + 3u * (8u + 20u + 28u + 8u));
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FxBk");
    // byteSize counts what follows it.
    EXPECT_EQ(ByteReader(bytes.data() + 4, 4).getInt(), int32_t(bytes.size() - 8));

    // Wipes the values, so that the ones compared below can only have come from the file.
    for (auto& values : fake.params)
        values = {0.0f, 0.0f};
    // Differs from the program that was current when saving: loading must keep the plug-in's own
    // position, 2, and not go back to 1.
    fake.program = 2;
    ASSERT_EQ(plugin->loadBankFile(file("bank.fxb")), 1);
    EXPECT_EQ(fake.program, 2);
    for (int p = 0; p < 3; ++p)
        EXPECT_FLOAT_EQ(fake.params[size_t(p)][0], 0.1f * float(p + 1));
}

TEST_F(HostFilesTest, ProgramNamesAreCutTo27Bytes)
{
    fake.names[0] = std::string(40, 'n');
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    const std::vector<uint8_t> bytes = readFile(file("p.fxp"));
    // The name field starts after the 28 header bytes and is 28 bytes long. The last one is kept
    // for the terminator, so a name of 40 characters leaves 27.
    const std::string name(bytes.begin() + 28, bytes.begin() + 56);
    EXPECT_EQ(name, std::string(27, 'n') + '\0');
    fake.names[0] = "old";
    ASSERT_EQ(plugin->loadProgramFile(file("p.fxp")), 1);
    EXPECT_EQ(fake.names[0], std::string(27, 'n'));
}

TEST_F(HostFilesTest, ChunkProgramAndBankRoundTrip)
{
    // This flag alone moves saving and loading from single parameter values to the opaque chunk.
    fake.effect.flags |= vst::effFlagsProgramChunks;
    fake.chunk = {1, 2, 3, 4, 5};
    ASSERT_EQ(plugin->saveProgramFile(file("c.fxp")), 1);
    ASSERT_EQ(plugin->loadProgramFile(file("c.fxp")), 1);
    EXPECT_EQ(fake.chunkSet, fake.chunk);
    EXPECT_EQ(fake.chunkSetIndex, 1);
    // Other bytes and another length than the program chunk, so what the first load left behind
    // cannot pass for the bank.
    fake.chunk = {9, 8, 7};
    ASSERT_EQ(plugin->saveBankFile(file("c.fxb")), 1);
    ASSERT_EQ(plugin->loadBankFile(file("c.fxb")), 1);
    EXPECT_EQ(fake.chunkSet, fake.chunk);
    EXPECT_EQ(fake.chunkSetIndex, 0);
}

TEST_F(HostFilesTest, DamagedFilesAreRefusedAndTheProgramsKept)
{
    for (int p = 0; p < 3; ++p)
        fake.params[size_t(p)] = {0.25f, 0.75f};
    ASSERT_EQ(plugin->saveBankFile(file("bank.fxb")), 1);
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    const std::vector<uint8_t> bank = readFile(file("bank.fxb"));
    const std::vector<uint8_t> program = readFile(file("p.fxp"));
    // Neither 0.25 nor 0.75 from the files, so even one value applied from a damaged file would
    // show.
    for (auto& values : fake.params)
        values = {0.5f, 0.5f};

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool isBank;
    };
    std::vector<Case> cases;
    // The first two programs in this file are complete. A loader that applied programs while
    // reading would change them before reaching the cut, and the test would fail.
    cases.push_back({"bank cut in its last program", {bank.begin(), bank.end() - 3}, true});
    // The 64-byte record loses one byte, so its last parameter has three of its four bytes.
    cases.push_back({"program cut in its values", {program.begin(), program.end() - 1}, false});
    std::vector<uint8_t> manyParams = program;
    // The count is stored high byte first in bytes 24 to 27. Together with the next line it
    // becomes 0x1000007F, about 268 million parameters or over a gigabyte of values, in a 64-byte
    // file.
    manyParams[27] = 0x7F; // numParams far beyond the file
    manyParams[24] = 0x10;
    cases.push_back({"program with a huge parameter count", manyParams, false});
    std::vector<uint8_t> manyPrograms = bank;
    manyPrograms[24] = 0x00;
    manyPrograms[27] = 0x04; // four programs, three present
    cases.push_back({"bank with more programs than present", manyPrograms, true});
    cases.push_back({"empty file", {}, true});
    for (const Case& c : cases) {
        writeFile(file("damaged"), c.bytes);
        const int32_t answer = c.isBank ? plugin->loadBankFile(file("damaged")) : plugin->loadProgramFile(file("damaged"));
        EXPECT_EQ(answer, 0) << c.what;
        for (const auto& values : fake.params)
            EXPECT_EQ(values, (std::vector<float>{0.5f, 0.5f})) << c.what;
    }

    fake.effect.flags |= vst::effFlagsProgramChunks;
    fake.chunk = {1, 2, 3, 4};
    ASSERT_EQ(plugin->saveBankFile(file("c.fxb")), 1);
    std::vector<uint8_t> chunkBank = readFile(file("c.fxb"));
    // Offset 156 is the high byte of the chunk size, which turns 4 into 0x40000004. The size must
    // be checked against the bytes that are left before anything is allocated or handed on.
    chunkBank[8 + 20 + 128 + 0] = 0x40; // chunkSize of a gigabyte
    writeFile(file("damaged"), chunkBank);
    EXPECT_EQ(plugin->loadBankFile(file("damaged")), 0);
    // The effect stores whatever effSetChunk brings, so an empty chunkSet shows that the call was
    // not made.
    EXPECT_TRUE(fake.chunkSet.empty());
}

TEST_F(HostFilesTest, ForeignFilesAreRefusedAndSkipped)
{
    fake.names[0] = "mine";
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    std::vector<uint8_t> twice = readFile(file("p.fxp"));
    const size_t one = twice.size();
    twice.insert(twice.end(), twice.begin(), twice.end());
    // Byte 19 is the lowest byte of the id, so flipping one bit is enough to make the record
    // foreign.
    twice[19] ^= 1; // the first record's fxID
    fake.names[0] = "kept";
    ByteReader in(twice);
    EXPECT_EQ(plugin->readProgram(in), 0);
    // A refused record is still consumed whole, which leaves the reader at the start of the next
    // one.
    EXPECT_EQ(in.position(), one);
    EXPECT_EQ(fake.names[0], "kept");
    // The plug-in may decide: a positive answer accepts the foreign record.
    fake.loadAnswer = 1;
    // A new reader is needed, since the first one has already moved past the foreign record.
    ByteReader again(twice);
    EXPECT_EQ(plugin->readProgram(again), 1);

    // A chunk bank for a plug-in without chunks is passed over whole.
    fake.loadAnswer = 0;
    fake.effect.flags |= vst::effFlagsProgramChunks;
    fake.chunk = {1, 2, 3};
    ASSERT_EQ(plugin->saveBankFile(file("c.fxb")), 1);
    // The flag was needed only to write the file. The id still matches, so the refusal below comes
    // from the missing chunk support.
    fake.effect.flags &= ~vst::effFlagsProgramChunks;
    const std::vector<uint8_t> chunkBank = readFile(file("c.fxb"));
    ByteReader bankIn(chunkBank);
    EXPECT_EQ(plugin->readBank(bankIn), 0);
    // The 163 bytes, 160 up to the end of the size field and 3 of chunk, are skipped although none
    // are used, so a caller can go on reading behind them.
    EXPECT_EQ(bankIn.position(), chunkBank.size());
}

TEST_F(HostFilesTest, AChunkFileOfAnotherPlugInIsRefusedWithAMessage)
{
    fake.effect.flags |= vst::effFlagsProgramChunks;
    fake.chunk = {1, 2, 3};
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    ASSERT_EQ(plugin->saveBankFile(file("b.fxb")), 1);
    // The same files, marked as another plug-in's (fxID at bytes 16 to 19).
    for (const char* name : {"p.fxp", "b.fxb"}) {
        std::vector<uint8_t> bytes = readFile(file(name));
        // A xor with a value other than zero always changes the byte, so the id is certain to
        // differ.
        bytes[19] ^= 0x55;
        std::ofstream(file((std::string("other-") + name).c_str()), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The two ways to a refusal, by the host's id check and by the plug-in's own answer, must look
    // the same to the user.
    const struct
    {
        const char* what;
        intptr_t pluginAnswer;
    } cases[] = {{"the host compares the ids", 0}, {"the plug-in refuses", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.loadAnswer = c.pluginAnswer;
        testsupport::recordAlerts();
        // Set back in each round, so a chunk delivered in one case cannot be mistaken for one of
        // the next.
        fake.chunkSetIndex = -1;
        EXPECT_EQ(plugin->loadProgramFile(file("other-p.fxp")), 0);
        EXPECT_EQ(plugin->loadBankFile(file("other-b.fxb")), 0);
        EXPECT_EQ(fake.chunkSetIndex, -1) << "nothing reached the plug-in";
        // One message per load, in the order of the calls: the program first, then the bank.
        ASSERT_EQ(testsupport::recordedAlerts().size(), 2u);
        EXPECT_NE(testsupport::recordedAlerts()[0].find(file("other-p.fxp")), std::string::npos);
        EXPECT_NE(testsupport::recordedAlerts()[0].find("program file of another plug-in"), std::string::npos);
        EXPECT_NE(testsupport::recordedAlerts()[1].find("bank file of another plug-in"), std::string::npos);
    }
    // Its own files load, without a word.
    fake.loadAnswer = 0;
    testsupport::recordAlerts();
    EXPECT_EQ(plugin->loadProgramFile(file("p.fxp")), 1);
    EXPECT_EQ(fake.chunkSetIndex, 1);
    EXPECT_EQ(plugin->loadBankFile(file("b.fxb")), 1);
    EXPECT_EQ(fake.chunkSetIndex, 0);
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
    setQuestionAlertFunction(nullptr);
}

// A chunk the plug-in refuses: a plug-in of Kestrel's own maker tells the
// user itself (it is named the file), so Kestrel says nothing; for any other
// plug-in, or one that threw, Kestrel names the file.
TEST_F(HostFilesTest, AChunkThePlugInRefusesIsToldByKestrelUnlessThePlugInIsOfItsOwnMaker)
{
    fake.effect.flags |= vst::effFlagsProgramChunks;
    fake.chunk = {1, 2, 3};
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    ASSERT_EQ(plugin->saveBankFile(file("b.fxb")), 1);
    // The maker's name counts alone or as the first word of a longer name. A different word that
    // merely begins with the same letters does not count, and a throw brings the message back
    // whatever the vendor.
    const struct
    {
        const char* vendor;
        bool throws;
        bool toldByKestrel;
    } cases[] = {
        {"", false, true},
        {"Other Audio", false, true},
        {"Quillmarks", false, true},
        {"Quillmark Audio", false, false},
        {"Quillmark", false, false},
        {"Quillmark Audio", true, true},
    };
    // The ids match in this test, so the chunk does reach the plug-in and the refusal is its
    // answer to effSetChunk.
    fake.chunkAnswer = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + (c.throws ? ", throwing" : ""));
        fake.vendor = c.vendor;
        fake.chunkThrows = c.throws;
        testsupport::recordAlerts();
        // The exception must not leave the load: a plug-in that throws gives 0, just like one that
        // refuses.
        EXPECT_EQ(plugin->loadProgramFile(file("p.fxp")), 0);
        EXPECT_EQ(plugin->loadBankFile(file("b.fxb")), 0);
        if (c.toldByKestrel) {
            ASSERT_EQ(testsupport::recordedAlerts().size(), 2u);
            EXPECT_NE(testsupport::recordedAlerts()[0].find("refused the program in \"" + file("p.fxp") + "\""),
                      std::string::npos);
            EXPECT_NE(testsupport::recordedAlerts()[1].find("refused the bank in \"" + file("b.fxb") + "\""),
                      std::string::npos);
        } else {
            EXPECT_TRUE(testsupport::recordedAlerts().empty());
        }
    }
    setQuestionAlertFunction(nullptr);
}

// A save or load that fails says so, naming the file and the system's
// reason; a failed save keeps the old file.
TEST_F(HostFilesTest, SaveFailuresAreReportedAndTheOldFileKept)
{
    ASSERT_EQ(plugin->saveProgramFile(file("p.fxp")), 1);
    const std::vector<uint8_t> before = readFile(file("p.fxp"));
    testsupport::recordAlerts();
    // The folder does not exist, so the file cannot be created. -1 stands for a file that could
    // not be written or read, while 0 means that there was nothing fit to save or load.
    EXPECT_EQ(plugin->saveProgramFile(dir.path() + "/missing/p.fxp"), -1);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_EQ(testsupport::recordedAlerts()[0],
              "The file could not be saved.\n" + dir.path() + "/missing/p.fxp\nNo such file or directory");
    // A folder that cannot be written to: program and bank alike.
    std::vector<std::string> told;
    const int error = testsupport::readOnlyFolder(dir.path(), [&] {
        testsupport::recordAlerts();
        EXPECT_EQ(plugin->saveProgramFile(file("p.fxp")), -1);
        EXPECT_EQ(plugin->saveBankFile(file("b.fxb")), -1);
        // Copied out of the lambda because the expected text depends on the error number, which is
        // known only when readOnlyFolder returns.
        told = testsupport::recordedAlerts();
    });
    ASSERT_NE(error, 0) << "the folder could not be made read-only";
    // A read-only mount and missing write permission give different system texts, and which one
    // applies depends on how the folder was closed to writing.
    const std::string reason = error == EROFS ? "Read-only file system" : "Permission denied";
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "The file could not be saved.\n" + file("p.fxp") + "\n" + reason);
    EXPECT_EQ(told[1], "The file could not be saved.\n" + file("b.fxb") + "\n" + reason);
    // Compares every byte, so a save that emptied or partly rewrote the old file before failing
    // would be caught.
    EXPECT_EQ(readFile(file("p.fxp")), before);
    EXPECT_FALSE(std::filesystem::exists(file("b.fxb")));

    // Loads: a file that is not there, and one that holds no program or bank.
    std::ofstream(file("text.fxp")) << "not a program";
    testsupport::recordAlerts();
    EXPECT_EQ(plugin->loadProgramFile(file("gone.fxp")), -1);
    // This file can be opened and read, so the answer is 0 for unusable content and not -1 as for
    // the absent file above.
    EXPECT_EQ(plugin->loadBankFile(file("text.fxp")), 0);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 2u);
    EXPECT_EQ(testsupport::recordedAlerts()[0],
              "The file could not be read.\n" + file("gone.fxp") + "\nNo such file or directory");
    EXPECT_NE(testsupport::recordedAlerts()[1].find("\"" + file("text.fxp") + "\" is no bank file"), std::string::npos)
        << testsupport::recordedAlerts()[1];
    setQuestionAlertFunction(nullptr);

    // A plug-in without programs saves no bank.
    fake.effect.numPrograms = 0;
    // The answer is 0 and not -1, since no write was tried, and no empty file may be left behind.
    EXPECT_EQ(plugin->saveBankFile(file("none.fxb")), 0);
    EXPECT_FALSE(std::filesystem::exists(file("none.fxb")));
}
