// Program and bank chunks through the host's getChunk and setChunk, and the
// fxp and fxb files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/persistence/PZlibEngine.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace tesselchunktest {

namespace {

using plugintest::bigEndian32;

// Strips the envelope from a chunk, so that offsets in the tests count from the first content
// byte. An empty result is recorded as a failure but does not stop the test, which is why the
// layout tests assert a minimum size before they index.
std::vector<uint8_t> decode(const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> bytes = plugintest::decodeChunk(chunk);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// Drives the built plug-in through the host's dispatch calls. Each test gets a fresh fixture and
// so a host of its own, which lets the layout tests count on untouched defaults.
class TesselChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.load()) << host.error();
        host.start();
    }

    // Index 1 asks for the program, 0 for the bank. The plug-in hands back a pointer to its own
    // memory, so the bytes are copied at once and two chunks can be compared after further calls.
    // A failed call is recorded and gives an empty vector.
    std::vector<uint8_t> getChunk(bool program)
    {
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data);
        EXPECT_GT(size, 0);
        EXPECT_NE(data, nullptr);
        return size > 0 && data ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                                : std::vector<uint8_t>();
    }

    // Takes the chunk by value because the dispatch call wants a writable pointer; the caller's
    // bytes stay as they were for later comparison. The answer is 1 for a chunk taken and 0 for
    // one refused.
    intptr_t setChunk(std::vector<uint8_t> chunk, bool program)
    {
        return host.dispatch(vst::effSetChunk, program ? 1 : 0, intptr_t(chunk.size()), chunk.data());
    }

    float gain() { return host.effect()->getParameter(host.effect(), 0); }
    void setGain(float value) { host.effect()->setParameter(host.effect(), 0, value); }

    VstTestHost host;
};

} // namespace

TEST_F(TesselChunkTest, BankChunkLayout)
{
    const std::vector<uint8_t> chunk = getChunk(false);
    ASSERT_GE(chunk.size(), 4u);
    EXPECT_EQ(bigEndian32(chunk.data()), 0x4F70615Au) << "written compressed (OpaZ)";
    const std::vector<uint8_t> bank = decode(chunk);
    ASSERT_GE(bank.size(), 1024u + 32768u);
    EXPECT_EQ(bigEndian32(&bank[0]), uint32_t(vst::fourCC("Tess")));
    // With no programs the content is 1024 + 32768 = 33792 bytes, so this field holds 33784.
    EXPECT_EQ(bigEndian32(&bank[4]), bank.size() - 8) << "size field counts from offset 8 to the end";
    EXPECT_EQ(bigEndian32(&bank[8]), 4128u);
    EXPECT_EQ(bigEndian32(&bank[16]), 1016u);
    EXPECT_EQ(bigEndian32(&bank[56]), 0u) << "no program is used, so no record follows";
    EXPECT_EQ(bigEndian32(&bank[60]), 18u);
    EXPECT_EQ(bigEndian32(&bank[80]), 16u);
    EXPECT_EQ(bank[92], 255) << "the filler starts with 255";
    EXPECT_EQ(bigEndian32(&bank[1024]), uint32_t(vst::fourCC("TeGl")));
    // The global block counts its size as the bank does, without its own tag and size field: 32768
    // - 8.
    EXPECT_EQ(bigEndian32(&bank[1028]), 32760u);
    EXPECT_EQ(bigEndian32(&bank[1032]), 4128u);
    EXPECT_EQ(bank.size(), 1024u + 32768u);
    // Channel 5 plays program 5, routing -1.
    EXPECT_EQ(bigEndian32(&bank[1040 + 128 + 5 * 4]), 5u);
    // The two tables lie 64 bytes apart, 16 channels of 4 bytes. Channel 5 is 20 bytes into each,
    // at 1188 for its program and 1252 for its routing.
    EXPECT_EQ(bigEndian32(&bank[1040 + 192 + 5 * 4]), 0xFFFFFFFFu);
}

TEST_F(TesselChunkTest, ProgramChunkLayout)
{
    const std::vector<uint8_t> program = decode(getChunk(true));
    ASSERT_GE(program.size(), 2048u);
    EXPECT_EQ(bigEndian32(&program[0]), uint32_t(vst::fourCC("TePa")));
    EXPECT_EQ(bigEndian32(&program[8]), 4128u);
    EXPECT_EQ(bigEndian32(&program[16]), 0u) << "zones";
    EXPECT_EQ(bigEndian32(&program[20]), 0u) << "folders";
    // Sixteen-bit fields are stored high byte first, like the 32-bit ones.
    EXPECT_EQ(program[36] << 8 | program[37], 8);
    EXPECT_EQ(program[38] << 8 | program[39], 16);
    // Reads up to the first zero byte, so the rest of the name field is not compared.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&program[368])), "Program 1");
    EXPECT_EQ(bigEndian32(&program[4]) + 8, program.size()) << "the record is the whole chunk without a path";
    // After the header: former flag, 16 stealing modes, alternate flag, then the send slots.
    EXPECT_EQ(bigEndian32(&program[2048 + 2 + 64 + 2]), 0x56734678u) << "VsFx";
}

TEST_F(TesselChunkTest, BankRoundTripRestoresTheGlobalState)
{
    setGain(0.25f);
    host.effect()->setParameter(host.effect(), 2, 0.4f);
    const std::vector<uint8_t> chunk = getChunk(false);
    // Both parameters move away from the saved values first; otherwise a load that did nothing
    // would pass.
    setGain(0.75f);
    host.effect()->setParameter(host.effect(), 2, 0.9f);
    EXPECT_EQ(setChunk(chunk, false), 1);
    EXPECT_NEAR(gain(), 0.25f, 1e-6);
    EXPECT_NEAR(host.effect()->getParameter(host.effect(), 2), 0.4f, 1e-6);
    // Compares the compressed bytes, so it holds only while loading loses nothing and writing the
    // same state twice gives identical output.
    EXPECT_EQ(getChunk(false), chunk) << "what is read writes the same bytes";
}

TEST_F(TesselChunkTest, ProgramRoundTrip)
{
    const std::vector<uint8_t> chunk = getChunk(true);
    EXPECT_EQ(setChunk(chunk, true), 1);
    EXPECT_EQ(getChunk(true), chunk);
    vst::MidiProgramName name{};
    // An input to the call: it selects the program whose name is filled in.
    name.thisProgramIndex = 0;
    host.dispatch(vst::effGetMidiProgramName, 0, 0, &name);
    EXPECT_STREQ(name.name, "Program 1");
}

TEST_F(TesselChunkTest, PlainAndBareContentAreReadToo)
{
    setGain(0.3f);
    const std::vector<uint8_t> bank = decode(getChunk(false));
    setGain(0.8f);
    // This four-byte tag marks content that follows uncompressed, in place of the compressed form
    // that the plug-in itself writes.
    std::vector<uint8_t> plain = {'O', 'p', 'a', 'q'};
    plain.insert(plain.end(), bank.begin(), bank.end());
    EXPECT_EQ(setChunk(plain, false), 1);
    EXPECT_NEAR(gain(), 0.3f, 1e-6);
    setGain(0.8f);
    EXPECT_EQ(setChunk(bank, false), 1) << "no envelope: content from the first byte";
    EXPECT_NEAR(gain(), 0.3f, 1e-6);
}

TEST_F(TesselChunkTest, RefusedOrDamagedChunksAnswerFailureAndChangeNothing)
{
    // The good chunk carries gain 0.25 while the live gain is 0.75. A refused chunk that had been
    // applied even in part, as far as the gain, would show up as 0.25.
    setGain(0.25f);
    const std::vector<uint8_t> good = getChunk(false);
    const std::vector<uint8_t> bank = decode(good);
    setGain(0.75f);

    // Overwrites one big-endian 32-bit field in a fresh copy of the intact bank, so each case has
    // a single defect. The plain envelope keeps the damage at a known place; offsets count from
    // the content, not from the envelope.
    auto plainWith = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> b = bank;
        b[offset] = uint8_t(value >> 24);
        b[offset + 1] = uint8_t(value >> 16);
        b[offset + 2] = uint8_t(value >> 8);
        b[offset + 3] = uint8_t(value);
        std::vector<uint8_t> out = {'O', 'p', 'a', 'q'};
        out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    // Writing the tag's own value changes nothing, so this is an intact plain chunk until the cut.
    // Of the 2000 bytes 4 are envelope, and the remaining 1996 end 972 bytes into the global block
    // that starts at 1024.
    std::vector<uint8_t> cutPlain = plainWith(0, vst::fourCC("Tess"));
    cutPlain.resize(2000);
    // The counts and sizes sit at the edges: 129 is one above the limit, and 0x7FFFFFF0 is so near
    // the signed 32-bit maximum that adding even 16 to it overflows. A reader has to compare such
    // a size with the bytes left before adding it to an offset.
    const struct
    {
        const char* what;
        std::vector<uint8_t> chunk;
    } cases[] = {
        {"cut compressed", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
        {"cut plain", cutPlain},
        {"wrong tag", plainWith(0, vst::fourCC("Xess"))},
        {"old version", plainWith(8, 4104)},
        {"no global tag", plainWith(1024, vst::fourCC("TeGx"))},
        {"global count above 128", plainWith(1036, 129)},
        {"negative program count", plainWith(56, 0xFFFFFFFFu)},
        {"programs announced but absent", plainWith(56, 3)},
        {"huge global size", plainWith(1028, 0x7FFFFFF0u)},
        {"header size beyond the data", plainWith(16, 0x7FFFFFF0u)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        // The empty case goes to the dispatcher directly, to pass a definite null pointer with
        // size 0.
        if (c.chunk.empty()) {
            EXPECT_EQ(host.dispatch(vst::effSetChunk, 0, 0, nullptr), 0) << c.what;
            continue;
        }
        EXPECT_EQ(setChunk(c.chunk, false), 0) << c.what;
        EXPECT_NEAR(gain(), 0.75f, 1e-6) << c.what;
    }
    // Bare content without an envelope, cut inside the 2048-byte program header.
    std::vector<uint8_t> cutProgram = decode(getChunk(true));
    cutProgram.resize(1000);
    EXPECT_EQ(setChunk(cutProgram, true), 0);
}

// Unlike structural damage, a bad value inside a well-formed bank does not refuse the chunk: the
// load answers 1 and the value is replaced.
TEST_F(TesselChunkTest, OutOfRangeGlobalValuesAreCorrected)
{
    const std::vector<uint8_t> bank = decode(getChunk(false));
    auto withFloat = [](std::vector<uint8_t> b, size_t offset, float value) {
        // Copying the bit pattern keeps a NaN intact on its way into the big-endian bytes.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i)
            b[offset + size_t(i)] = uint8_t(bits >> (24 - 8 * i));
        return b;
    };
    auto withDouble = [](std::vector<uint8_t> b, size_t offset, double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int i = 0; i < 8; ++i)
            b[offset + size_t(i)] = uint8_t(bits >> (56 - 8 * i));
        return b;
    };
    // Four tables of 64 bytes follow the block's 16-byte header, so afterOutputs is 1024 + 16 +
    // 256 = 1296, the tune is at 1312 and the gain at 1320. Both are 8-byte doubles.
    const size_t global = 1024, afterOutputs = global + 16 + 4 * 64;
    const size_t tuneAt = afterOutputs + 16, gainAt = tuneAt + 8;
    // The gain parameter reads as half the stored gain: 1.5 gives 0.75. A stored 3.0 is not
    // clamped to the top but falls back to 0.5, a stored gain of 1.0, as NaN does. The tune reads
    // as stored, and 7.0 or NaN gives the middle, 0.5.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bank;
        int32_t parameter;
        float expected;
    } cases[] = {
        {"gain 3.0", withDouble(bank, gainAt, 3.0), 0, 0.5f},
        {"gain NaN", withDouble(bank, gainAt, std::nan("")), 0, 0.5f},
        {"gain 1.5", withDouble(bank, gainAt, 1.5), 0, 0.75f},
        {"tune NaN", withDouble(bank, tuneAt, std::nan("")), 1, 0.5f},
        {"tune 7", withDouble(bank, tuneAt, 7.0), 1, 0.5f},
        {"tune 0.75", withDouble(bank, tuneAt, 0.75), 1, 0.75f},
    };
    for (const auto& c : cases) {
        // 0.2 is none of the expected results, so a pass shows that the chunk set the parameter.
        setGain(0.2f);
        host.effect()->setParameter(host.effect(), 1, 0.2f);
        ASSERT_EQ(setChunk(c.bank, false), 1) << c.what;
        EXPECT_NEAR(host.effect()->getParameter(host.effect(), c.parameter), c.expected, 1e-5) << c.what;
    }
    // Channel programs and the edit channel out of range.
    std::vector<uint8_t> b = bank;
    b[global + 16 + 128 + 3 * 4] = 0x7F; // channel 3 plays program 0x7F000003
    // The field is big-endian, so its lowest byte is the fourth.
    b[afterOutputs + 3] = 20;             // edit channel 20
    ASSERT_EQ(setChunk(b, false), 1);
    vst::MidiProgramName name{};
    // The answer is the channel's program: channel 3 is back on program 3, its default, instead of
    // the stored number.
    EXPECT_EQ(host.dispatch(vst::effGetCurrentMidiProgram, 3, 0, &name), 3);
    // Puts NaN in the first entry of the first table; only the acceptance of the chunk is checked.
    std::vector<uint8_t> levels = withFloat(bank, global + 16, std::nanf(""));
    EXPECT_EQ(setChunk(levels, false), 1);
}

// The host may read the chunk some time after asking for it. The pointer is therefore kept across
// the idle calls and the bytes are copied only afterwards, unlike in getChunk above.
TEST_F(TesselChunkTest, ChunkMemoryStaysValidAcrossIdle)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    host.dispatch(vst::effIdle);
    host.dispatch(vst::effEditIdle);
    usleep(300000); // the plug-in's own idle timer runs meanwhile
    std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_EQ(bigEndian32(copy.data()), 0x4F70615Au);
}

TEST_F(TesselChunkTest, HostLoadNoticesCheckThePlugInId)
{
    // Besides Qz7k, the accepted ids share the upper three bytes 0x567353, "VsS", whatever the
    // last byte is in these cases. VsTr differs in the third byte and is refused, and so is the
    // bank's own content tag. A null info answers 0, neither yes nor no.
    const struct
    {
        int32_t id;
        intptr_t answer;
    } cases[] = {
        {vst::fourCC("VsSr"), 1}, {vst::fourCC("Qz7k"), 1}, {int32_t(0x567353FF), 1},
        {int32_t(0x56735300), 1}, {vst::fourCC("VsTr"), -1}, {vst::fourCC("Tess"), -1},
    };
    for (const auto& c : cases) {
        vst::VstPatchChunkInfo info{};
        info.pluginUniqueID = c.id;
        EXPECT_EQ(host.dispatch(vst::effBeginLoadBank, 0, 0, &info), c.answer) << std::hex << c.id;
        EXPECT_EQ(host.dispatch(vst::effBeginLoadProgram, 0, 0, &info), c.answer) << std::hex << c.id;
    }
    EXPECT_EQ(host.dispatch(vst::effBeginLoadBank, 0, 0, nullptr), 0);
}

// ---- fxp and fxb, in-process -----------------------------------------------

namespace {

// Host callback for a sampler created directly in the test: it reports version 2400 and answers 0
// to everything else.
intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a load opens it.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Calls the sampler class directly, without the built module, because saving and loading files are
// methods of the class. The sampler is declared after the temporary home and so is destroyed
// before it.
class TesselFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(home.path()) / "files";
        std::filesystem::create_directories(folder);
        sampler = std::make_unique<VstSamplerEdit>(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    }
    void TearDown() override { sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    testsupport::TempHome home;
    std::filesystem::path folder;
    std::unique_ptr<VstSamplerEdit> sampler;
};

} // namespace

TEST_F(TesselFileTest, BankFileRoundTripAndLayout)
{
    sampler->setParameter(0, 0.3f);
    const auto path = folder / "My Bank.fxb";
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_GE(file.size(), 160u + 4u);
    EXPECT_EQ(bigEndian32(&file[0]), uint32_t(vst::fourCC("CcnK")));
    EXPECT_EQ(bigEndian32(&file[4]), file.size() - 8);
    EXPECT_EQ(bigEndian32(&file[8]), uint32_t(vst::fourCC("FBCh")));
    EXPECT_EQ(bigEndian32(&file[16]), uint32_t(vst::fourCC("VsSr")));
    EXPECT_EQ(bigEndian32(&file[24]), 1u);
    // The header is 160 bytes and the chunk fills the rest of the file. This length leaves out the
    // whole header, while the size at offset 4 leaves out only the first 8 bytes.
    EXPECT_EQ(bigEndian32(&file[156]), file.size() - 160);
    EXPECT_EQ(bigEndian32(&file[160]), 0x4F70615Au);

    sampler->setParameter(0, 0.9f);
    ASSERT_TRUE(sampler->loadBankFile(path.c_str()));
    EXPECT_NEAR(sampler->getParameter(0), 0.3f, 1e-6);
    char name[64];
    sampler->getProgramName(name);
    EXPECT_STREQ(name, "My Bank") << "the bank takes the file's name";
    EXPECT_EQ(sampler->getChunkFilePath(), path.string());
}

TEST_F(TesselFileTest, ProgramFileRoundTripAndLayout)
{
    const auto path = folder / "one.fxp";
    ASSERT_TRUE(sampler->saveProgramFile(path.c_str(), 0));
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_GE(file.size(), 60u + 4u);
    EXPECT_EQ(bigEndian32(&file[0]), uint32_t(vst::fourCC("CcnK")));
    EXPECT_EQ(bigEndian32(&file[8]), uint32_t(vst::fourCC("FPCh")));
    EXPECT_EQ(bigEndian32(&file[24]), 3920u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[28])), "Program 1");
    // A program file has a shorter header of 60 bytes, with the name at 28 and the chunk length in
    // the last four.
    EXPECT_EQ(bigEndian32(&file[56]), file.size() - 60);
    // The file was saved from program 0 but may be loaded into another slot. The same file then
    // fails for slot 200, so that refusal comes from the slot number alone.
    EXPECT_TRUE(sampler->loadProgramFile(path.c_str(), 4));
    EXPECT_FALSE(sampler->loadProgramFile(path.c_str(), 200));
}

TEST_F(TesselFileTest, AcceptedAndRefusedFileIds)
{
    const auto path = folder / "bank.fxb";
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    const std::vector<uint8_t> original = readFile(path);
    // Offset 0 holds the file magic, 8 the kind of file, 16 the plug-in id and 24 the version. A
    // program file's kind is refused here because a bank is being loaded.
    const struct
    {
        size_t offset;
        uint32_t value;
        bool accepted;
    } cases[] = {
        {16, uint32_t(vst::fourCC("Qz7k")), true}, {16, 0x56735341u, true},  {16, uint32_t(vst::fourCC("VsTr")), false},
        {0, uint32_t(vst::fourCC("CcnX")), false}, {8, uint32_t(vst::fourCC("FxBk")), false},
        {8, uint32_t(vst::fourCC("FPCh")), false}, {24, 0xFFFFFFFFu, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = original;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + size_t(i)] = uint8_t(c.value >> (24 - 8 * i));
        writeFile(path, bytes);
        EXPECT_EQ(sampler->loadBankFile(path.c_str()), c.accepted) << c.offset << " " << std::hex << c.value;
    }
    // The 400 bytes keep the full header and 240 bytes of chunk, while the header still announces
    // the original length.
    std::vector<uint8_t> cut(original.begin(), original.begin() + 400);
    writeFile(path, cut);
    EXPECT_FALSE(sampler->loadBankFile(path.c_str()));
    EXPECT_FALSE(sampler->loadBankFile((folder / "missing.fxb").c_str()));
}

TEST_F(TesselFileTest, DefaultBankBesideTheModuleIsLoadedAtFirstOpen)
{
    // The default bank is looked up beside the module, so a copy in the temporary folder is loaded
    // and the build folder stays untouched.
    const auto moduleCopy = folder / "Tessel.so";
    std::filesystem::copy_file(VstTestHost::defaultModulePath(), moduleCopy);
    sampler->setParameter(0, 0.3f);
    ASSERT_TRUE(sampler->saveBankFile((folder / "tesseldef.fxb").c_str()));

    VstTestHost host;
    ASSERT_TRUE(host.load(moduleCopy.string())) << host.error();
    EXPECT_NEAR(host.effect()->getParameter(host.effect(), 0), 0.5f, 1e-6) << "nothing is loaded before effOpen";
    host.start();
    EXPECT_NEAR(host.effect()->getParameter(host.effect(), 0), 0.3f, 1e-6);
    EXPECT_EQ(host.text(vst::effGetProgramName), "tesseldef");
    // The default bank is read when the plug-in opens, so the module is unloaded and loaded again
    // to make it read the damaged file.
    host.unload();

    // A damaged default bank leaves the fresh state.
    std::vector<uint8_t> bytes = readFile(folder / "tesseldef.fxb");
    bytes.resize(bytes.size() / 2);
    writeFile(folder / "tesseldef.fxb", bytes);
    ASSERT_TRUE(host.load(moduleCopy.string()));
    host.start();
    EXPECT_NEAR(host.effect()->getParameter(host.effect(), 0), 0.5f, 1e-6);
    // The name also stays at its default, so nothing of the failed load is kept, neither the gain
    // nor the file name.
    EXPECT_EQ(host.text(vst::effGetProgramName), "Tessel");
}

} // namespace tesselchunktest
