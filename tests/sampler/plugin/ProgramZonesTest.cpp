// Programs that hold zones in program and bank chunks and files, the global
// section's channel records and send effects, and the edit state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "framework/persistence/PZlibEngine.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "EditTestSupport.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

// Works on the raw bytes behind program and bank chunks: decode unwraps what a sampler saved, a
// test checks or patches numbers at known offsets, and plain wraps the result for setChunk to
// read. Most of these tests compare whole contents before and after, so a load that changes too
// much shows as well as one that loses something. The later tests leave the bytes aside and drive
// the selection, relative edits, audition and effect state directly, often through a recording
// editor whose list of codes is compared in order. The global host file name is shared state that
// its test has to clear.
std::vector<uint8_t> decode(const std::vector<uint8_t>& chunk)
{
    // The stream wants a mutable pointer, so it gets a copy and the caller's chunk stays
    // untouched.
    std::vector<uint8_t> copy = chunk;
    // Comes before the reader is built, so that content packed with zlib can be unpacked.
    registerZlibEngine();
    VstMemoryStream stream(copy.data(), int64_t(copy.size()));
    stream.setByteSwapped(true);
    VstChunkReader reader(stream);
    EXPECT_TRUE(reader.isComplete());
    VstFileStream* content = reader.getStream();
    std::vector<uint8_t> bytes(size_t(content->getSize()));
    // The position of the content stream is not taken for granted. The bytes are then copied out,
    // because the stream comes from the reader, which ends with this function.
    content->rewind();
    content->readAll(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

// A four byte tag followed by unpacked content is a form setChunk accepts. It lets tests damage
// single bytes without packing them again, and makes the chunk 4 bytes longer than the content.
std::vector<uint8_t> plain(const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> out = {'O', 'p', 'a', 'q'};
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

class ProgramZonesTest : public edittest::SamplerFixture
{
protected:
    // A zone on keys low..high, left unselected, at the given file.
    VstSample* addZone(VstSamplerPatch* patch, const char* name, const std::string& file, int32_t low, int32_t high)
    {
        VstSample* zone = sampler->getSamplesPool()->newSample(patch);
        EXPECT_NE(zone, nullptr);
        zone->setName(name);
        VstPath path(file.c_str());
        zone->setPath(&path);
        zone->setKeyRange(low, high);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }

    // Program 0: two own zones and a folder with one zone.
    void buildProgram()
    {
        // Gives a record each kind of part: own zones, a nested folder and an alternate record.
        // The file of the folder's zone is never written by the tests using this; the other two
        // exist only where a test writes them first.
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        addZone(program, "Low", (folder / "low.wav").string(), 10, 40);
        addZone(program, "High", (folder / "high.wav").string(), 41, 90);
        VstSamplerPatch* layer = program->addChild("Layer");
        addZone(layer, "Pad", (folder / "missing.wav").string(), 0, 127);
        // true creates the alternate record on demand; with false a program without one gives
        // null, which the round trip test relies on.
        program->getAlternate(true)->appendStep("Legato", 24);
    }

    // The result begins with the program's own tag, so offsets into it are offsets into the
    // program record.
    std::vector<uint8_t> programContent(VstSampler& s, int32_t program = 0)
    {
        VstMemoryStream stream;
        stream.setByteSwapped(true);
        EXPECT_TRUE(s.saveProgramChunk(stream, program));
        std::vector<uint8_t> chunk(stream.getData(), stream.getData() + stream.getSize());
        return decode(chunk);
    }

    std::vector<uint8_t> bankContent(VstSampler& s)
    {
        // getChunk returns a size and points data at bytes that are not freed here, so they are
        // copied at once, before another save can replace them.
        void* data = nullptr;
        const int32_t size = s.getChunk(&data, false);
        EXPECT_GT(size, 0);
        return decode(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size));
    }
};

} // namespace

TEST_F(ProgramZonesTest, ProgramRecordWithZonesLayout)
{
    writeWave(folder / "low.wav", 1000);
    writeWave(folder / "high.wav", 1000);
    buildProgram();
    const std::vector<uint8_t> record = programContent(*sampler);
    ASSERT_GT(record.size(), 2048u + 8u);
    EXPECT_EQ(bigEndian32(&record[0]), uint32_t(vst::fourCC("TePa")));
    // The stated length leaves out the 8 bytes of tag and length itself.
    EXPECT_EQ(bigEndian32(&record[4]) + 8, record.size());
    // Two, not three: the folder's zone is counted in the folder's own record.
    EXPECT_EQ(bigEndian32(&record[16]), 2u) << "own zones";
    EXPECT_EQ(bigEndian32(&record[20]), 1u) << "folders";
    // The zone records follow the header, each tag and length framed.
    size_t at = 2048;
    for (int z = 0; z < 2; ++z) {
        ASSERT_LT(at + 12, record.size());
        EXPECT_EQ(bigEndian32(&record[at]), uint32_t(vst::fourCC("TeSm"))) << z;
        // The number behind the frame is the size of the fixed part of the zone record. The step
        // to the next record uses the framed length instead, which may be larger.
        EXPECT_EQ(bigEndian32(&record[at + 8]), 4128u) << z;
        at += 8 + bigEndian32(&record[at + 4]);
    }
    // Then the folder's whole record, holding its own zone.
    ASSERT_LT(at + 2048, record.size());
    EXPECT_EQ(bigEndian32(&record[at]), uint32_t(vst::fourCC("TePa")));
    // Offsets inside the folder are the same as in the program: zone count at 16, name at 368,
    // first zone at 2048. Folders and programs share one record format.
    EXPECT_EQ(bigEndian32(&record[at + 16]), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[at + 368])), "Layer");
    EXPECT_EQ(bigEndian32(&record[at + 2048]), uint32_t(vst::fourCC("TeSm")));
    // The folder's length covers the zone nested in it, so one step leads behind both.
    at += 8 + bigEndian32(&record[at + 4]);
    // Former flag, 16 stealing modes, then the alternate flag and its record.
    EXPECT_EQ(record[at + 66] << 8 | record[at + 67], 1);
}

TEST_F(ProgramZonesTest, ZonesSurviveChunkAndFileRoundTrips)
{
    writeWave(folder / "low.wav", 1000);
    writeWave(folder / "high.wav", 1000);
    buildProgram();
    // Zones learn their files' layout when they open them, as the loaded copies will.
    sampler->loadPlayedPrograms();
    const std::vector<uint8_t> record = programContent(*sampler);

    // Program chunk through the built module, as a host hands it over.
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start();
    std::vector<uint8_t> chunk = plain(record);
    // Index 1 means the program chunk and 0 would be the bank; the size travels in the value
    // argument. 1 is the answer for an accepted chunk.
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    // Contents are compared, not chunks: the chunk sent was unpacked, while the module is free to
    // pack the one it returns.
    EXPECT_EQ(decode(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)), record)
        << "the module writes back the same record";

    // Bank and program files into a second instance.
    const auto bankPath = folder / "zones.fxb";
    const auto programPath = folder / "zones.fxp";
    ASSERT_TRUE(sampler->saveBankFile(bankPath.c_str()));
    ASSERT_TRUE(sampler->saveProgramFile(programPath.c_str(), 0));
    // A second instance, so nothing the first one holds can make the load look complete.
    other = open();
    ASSERT_TRUE(other->loadBankFile(bankPath.c_str()));
    const std::vector<uint8_t> loaded = programContent(*other);
    ASSERT_GE(loaded.size(), record.size());
    // Only the first record.size() bytes can match, since a program that came from a bank file is
    // saved with one more block behind its record.
    EXPECT_EQ(std::vector<uint8_t>(loaded.begin(), loaded.begin() + long(record.size())), record)
        << "the record, followed by the bank file's path";
    EXPECT_EQ(bigEndian32(&loaded[record.size()]), uint32_t(vst::fourCC("Terp")));
    VstSamplerPatch* program = other->getProgramPatch(0);
    ASSERT_EQ(program->getSampleCount(), 2);
    char name[64];
    program->getSample(1)->getName(name);
    EXPECT_STREQ(name, "High");
    EXPECT_EQ(program->getSample(1)->keyLow, 41);
    // The owner is a pointer and can't come from the file; it has to be set to the program that
    // was filled.
    EXPECT_EQ(program->getSample(1)->owner, program);
    ASSERT_EQ(program->getChildCount(), 1);
    EXPECT_EQ(program->getChild(0)->getSampleCount(), 1);
    // Asked with false, so the record is not created by the question itself.
    ASSERT_NE(program->getAlternate(false), nullptr);
    EXPECT_EQ(program->getAlternate(false)->getCount(), 1);

    // Goes to slot 7, past empty slots. The total of 3 includes the folder's zone, and the used
    // count is 7 + 1 = 8 although slots 1 to 6 are empty.
    ASSERT_TRUE(other->loadProgramFile(programPath.c_str(), 7));
    EXPECT_EQ(other->getProgramPatch(7)->getTotalSampleCount(), 3);
    EXPECT_EQ(other->getUsedProgramCount(true), 8);
}

TEST_F(ProgramZonesTest, PlayedZonesOpenTheirFilesAndMissingOnesAreReported)
{
    writeWave(folder / "low.wav", 1000);
    writeWave(folder / "high.wav", 1000);
    buildProgram();
    const std::vector<uint8_t> record = programContent(*sampler);
    other = open();
    std::vector<uint8_t> chunk = plain(record);
    // A missing audio file is no reason to refuse the chunk: it is accepted, the zone keeps its
    // path so that it can be found later, and the sampler remembers that something is missing.
    ASSERT_EQ(other->setChunk(chunk.data(), int32_t(chunk.size()), true), 1);
    VstSamplerPatch* program = other->getProgramPatch(0);
    ASSERT_EQ(program->getTotalSampleCount(), 3) << "the zone of the missing file is kept";
    EXPECT_EQ(program->getSample(0)->loaded, 1) << "channel 0 plays program 0: its audio is opened";
    VstSample* lost = program->getChild(0)->getSample(0);
    EXPECT_EQ(lost->loaded, 0);
    EXPECT_STREQ(lost->getPath()->getTextPointer(), (folder / "missing.wav").c_str());
    EXPECT_TRUE(other->hasMissingSamples());
}

TEST_F(ProgramZonesTest, DamagedZoneRecordsAreRefusedAndChangeNothing)
{
    buildProgram();
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    const std::vector<uint8_t> good = programContent(*sampler);
    const size_t firstZone = 2048;
    const uint32_t zoneLength = bigEndian32(&good[firstZone + 4]);

    // The field is written directly so that the saved record holds a NaN, then set back: the first
    // sampler is the source of the bank saved further down.
    program->getSample(0)->volume = std::numeric_limits<double>::quiet_NaN();
    const std::vector<uint8_t> withNaN = programContent(*sampler);
    program->getSample(0)->volume = 1.0;

    // Starts from the good record each time, so a case differs from it in one number and a refusal
    // can be put down to that number.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        putBigEndian32(bytes, at, value);
        return bytes;
    };
    // Offset 16 is the zone count and 20 the folder count. 0x80000000 is negative as a signed 32
    // bit number, and a folder count of 5 claims four more than the record holds. The cut case
    // drops the second half of the first zone and what follows it.
    const struct
    {
        const char* what;
        std::vector<uint8_t> content;
    } cases[] = {
        {"zone count past the end", with(16, 100000)},
        {"negative zone count", with(16, 0x80000000u)},
        {"zone length past the end", with(firstZone + 4, 0x7FFFFFF0u)},
        {"zone tag", with(firstZone, vst::fourCC("XeSm"))},
        {"folder count past the end", with(20, 5)},
        {"cut inside a zone", std::vector<uint8_t>(good.begin(), good.begin() + long(firstZone + zoneLength / 2))},
        {"zone record size 0", with(firstZone + 4, 0)},
    };

    // Program 3 of a second instance holds something to keep.
    other = open();
    std::vector<uint8_t> goodChunk = plain(good);
    // A program chunk goes to the program of the edit channel, and channel 3 plays program 3
    // unless told otherwise.
    other->setEditChannel(3);
    ASSERT_EQ(other->setChunk(goodChunk.data(), int32_t(goodChunk.size()), true), 1);
    const std::vector<uint8_t> before = programContent(*other, 3);
    for (const auto& c : cases) {
        std::vector<uint8_t> chunk = plain(c.content);
        EXPECT_EQ(other->setChunk(chunk.data(), int32_t(chunk.size()), true), 0) << c.what;
        // Comparing the whole content shows that a refused record leaves nothing half replaced:
        // the old program must stay until the new one has been read in full.
        EXPECT_EQ(programContent(*other, 3), before) << c.what;
        EXPECT_EQ(other->getProgramPatch(3)->getTotalSampleCount(), 3) << c.what;
    }

    // A stored value that is no number is no damage of the record: it takes its default.
    std::vector<uint8_t> nanChunk = plain(withNaN);
    ASSERT_EQ(other->setChunk(nanChunk.data(), int32_t(nanChunk.size()), true), 1);
    EXPECT_EQ(other->getProgramPatch(3)->getSample(0)->volume, 1.0);
    // The load before this replaced program 3, so the good one is put back for the comparison with
    // its earlier content below.
    ASSERT_EQ(other->setChunk(goodChunk.data(), int32_t(goodChunk.size()), true), 1);

    // The same in a bank: the programs stay as they were.
    const std::vector<uint8_t> bank = bankContent(*sampler);
    // The bank's content starts with 1024 bytes of header and 32768 bytes of global section; the
    // first program record follows. The check on the tag guards this sum before bytes are changed
    // relative to it.
    const size_t programAt = 1024 + 32768;
    ASSERT_EQ(bigEndian32(&bank[programAt]), uint32_t(vst::fourCC("TePa")));
    std::vector<uint8_t> damagedBank = bank;
    putBigEndian32(damagedBank, programAt + 16, 100000);
    std::vector<uint8_t> chunk = plain(damagedBank);
    // The damage is in the first program, but program 3 is compared: a bank is taken or refused as
    // a whole.
    EXPECT_EQ(other->setChunk(chunk.data(), int32_t(chunk.size()), false), 0);
    EXPECT_EQ(programContent(*other, 3), before);
}

TEST_F(ProgramZonesTest, GlobalSectionChannelRecordsAndSendEffects)
{
    // Tag, size, version, count, levels, pans, programs, routings, eight
    // settings: the 16 channel records start 332 bytes into the section.
    const size_t records = 1024 + 332;
    std::vector<uint8_t> bank = bankContent(*sampler);
    // The number of records stands in the 4 bytes before them.
    ASSERT_EQ(bigEndian32(&bank[records - 4]), 16u);
    // A record is eight 16 bit values, 16 bytes. Channel 3 starts at 48, and byte 13 is the low
    // half of its seventh value, the MIDI channel.
    EXPECT_EQ(bank[records + 3 * 16 + 13], 3) << "channel 3 listens to MIDI channel 3";
    EXPECT_EQ(bigEndian32(&bank[1024 + 824]), uint32_t(vst::fourCC("VsFx"))) << "the global send effects";

    // Each value differs from its neighbours or sits inside its range, so it should come back
    // unchanged. The loop stores the high byte first.
    const int16_t record[8] = {1, 1, 36, 72, 10, 100, 5, 2};
    for (int i = 0; i < 8; ++i) {
        bank[records + 3 * 16 + size_t(2 * i)] = uint8_t(record[i] >> 8);
        bank[records + 3 * 16 + size_t(2 * i) + 1] = uint8_t(record[i]);
    }
    std::vector<uint8_t> chunk = plain(bank);
    ASSERT_EQ(sampler->setChunk(chunk.data(), int32_t(chunk.size()), false), 1);
    EXPECT_EQ(std::vector<int16_t>(sampler->getChannelRecord(3), sampler->getChannelRecord(3) + 8),
              std::vector<int16_t>(record, record + 8));
    // Saving must reproduce the whole bank, so the edited record came back and nothing else moved.
    EXPECT_EQ(bankContent(*sampler), bank) << "written back as read";

    // Out of range: solo 7, key high 300, MIDI channel 40.
    std::vector<uint8_t> wild = bank;
    // -5 is stored as 0xFFFB and has to be read back as a signed number to be raised to 0 and not
    // cut to 127. The others go to the nearest limit: 7 to 1, 300 to 127, 40 to 15. Values inside
    // their range stay as they are.
    const int16_t wildRecord[8] = {1, 7, -5, 300, 10, 100, 40, 2};
    for (int i = 0; i < 8; ++i) {
        wild[records + 3 * 16 + size_t(2 * i)] = uint8_t(uint16_t(wildRecord[i]) >> 8);
        wild[records + 3 * 16 + size_t(2 * i) + 1] = uint8_t(wildRecord[i]);
    }
    chunk = plain(wild);
    ASSERT_EQ(sampler->setChunk(chunk.data(), int32_t(chunk.size()), false), 1);
    EXPECT_EQ(std::vector<int16_t>(sampler->getChannelRecord(3), sampler->getChannelRecord(3) + 8),
              (std::vector<int16_t>{1, 1, 0, 127, 10, 100, 15, 2}));
    // Puts the good bank back, so that a key low of 36 below means "unchanged"; after the wild one
    // it would be 0.
    chunk = plain(bank);
    ASSERT_EQ(sampler->setChunk(chunk.data(), int32_t(chunk.size()), false), 1);

    // 5000 records of 16 bytes would take 80000 bytes, more than the section's 32768, and
    // 0xFFFFFFFF is -1 as a signed count. The last case alters a number 12 bytes into the send
    // effects, which start at 824.
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value;
    } refused[] = {
        {"records past the section", records - 4, 5000},
        {"negative record count", records - 4, 0xFFFFFFFFu},
        {"damaged send effects", 1024 + 836, 0x7FFFFFFFu},
    };
    for (const auto& c : refused) {
        std::vector<uint8_t> damaged = bank;
        putBigEndian32(damaged, c.at, c.value);
        chunk = plain(damaged);
        EXPECT_EQ(sampler->setChunk(chunk.data(), int32_t(chunk.size()), false), 0) << c.what;
        EXPECT_EQ(sampler->getChannelRecord(3)[2], 36) << c.what;
    }
}

TEST_F(ProgramZonesTest, EditChannelFollowsTheChannelsProgram)
{
    RecordingEditor editor;
    VstSamplerPatch* program = sampler->getProgramPatch(10);
    VstSample* first = addZone(program, "A", "/x/a.wav", 0, 60);
    VstSample* second = addZone(program, "B", "/x/b.wav", 61, 127);
    // Done before the editor is attached, so its notifications don't get into the recorded codes.
    sampler->setChannelProgram(3, 10, false, false);
    sampler->setEditorController(&editor);

    sampler->setEditChannel(3);
    EXPECT_EQ(sampler->getEditChannel(), 3);
    EXPECT_EQ(sampler->getEditPatch(), program);
    EXPECT_EQ(sampler->getEditSample(), first) << "no zone selected: the first zone";
    // The codes are compared as a sequence: the order in which the editor is told is checked along
    // with what it is told.
    EXPECT_EQ(editor.codes, (std::vector<int32_t>{1001, 1000, 1002}));

    editor.codes.clear();
    sampler->setEditChannel(3);
    sampler->setEditChannel(16);
    EXPECT_TRUE(editor.codes.empty()) << "the current channel and channels above 15 change nothing";

    // The result says whether the selection changed. The second, equal call returns false and
    // sends nothing, so a single code is recorded.
    EXPECT_TRUE(sampler->setSampleSelected(second, true, true));
    EXPECT_FALSE(sampler->setSampleSelected(second, true, true));
    EXPECT_EQ(editor.codes, (std::vector<int32_t>{1004}));
    sampler->setEditChannel(0);
    EXPECT_FALSE(second->isSelected()) << "changing the edit channel deselects every program";

    // Selecting everything while the edit channel takes a program.
    sampler->setChannelProgram(0, 10, false, true);
    EXPECT_TRUE(first->isSelected());
    EXPECT_TRUE(second->isSelected());
    EXPECT_EQ(sampler->getEditSample(), first);
    // The editor is a local that ends before the fixture's sampler, which must not keep a pointer
    // to it.
    sampler->setEditorController(nullptr);
}

TEST_F(ProgramZonesTest, RelativeZoneEdits)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSample* reference = addZone(program, "R", "/x/r.wav", 0, 127);
    VstSample* low = addZone(program, "L", "/x/l.wav", 0, 127);
    VstSample* high = addZone(program, "H", "/x/h.wav", 0, 127);
    VstSample* unselected = addZone(program, "U", "/x/u.wav", 0, 127);
    for (VstSample* zone : {reference, low, high})
        zone->setSelected(true);
    // The edit zone is the reference: the value set is meant for it, and the other selected zones
    // move in relation to its change.
    sampler->setEditSample(reference);
    sampler->setRelativeEditMode(true);

    // Pan (1) is proportional: reference 0.5 moving to 0.75.
    reference->setParameter(1, 0.5f);
    low->setParameter(1, 0.2f);
    high->setParameter(1, 0.8f);
    unselected->setParameter(1, 0.3f);
    sampler->beginZoneGesture();
    sampler->setZoneParameter(1, 0.75f);
    EXPECT_TRUE(sampler->isRelativeEditActive());
    EXPECT_NEAR(reference->getParameter(1), 0.75f, 1e-6);
    EXPECT_NEAR(low->getParameter(1), 0.6f, 1e-6);
    EXPECT_NEAR(high->getParameter(1), 0.9f, 1e-6);
    EXPECT_NEAR(unselected->getParameter(1), 0.3f, 1e-6) << "only selected zones and the edit zone";
    // Still in the same gesture: the whole way to the top is covered, which puts each selected
    // zone at 1 wherever it began.
    sampler->setZoneParameter(1, 1.0f);
    EXPECT_NEAR(low->getParameter(1), 1.0f, 1e-6) << "the end of the range reaches every zone";
    sampler->endZoneGesture();

    // Volume (0) is multiplicative: reference 0.25 moving to 0.5 doubles.
    reference->setParameter(0, 0.25f);
    low->setParameter(0, 0.2f);
    high->setParameter(0, 0.7f);
    sampler->beginZoneGesture();
    sampler->setZoneParameter(0, 0.5f);
    EXPECT_NEAR(low->getParameter(0), 0.4f, 1e-6);
    EXPECT_NEAR(high->getParameter(0), 1.0f, 1e-6) << "clamped to 1";
    sampler->endZoneGesture();

    // An envelope point's level (147: level of the first envelope's point 1) edits proportionally too.
    reference->setParameter(147, 0.5f);
    low->setParameter(147, 0.2f);
    high->setParameter(147, 0.8f);
    sampler->beginZoneGesture();
    sampler->setZoneParameter(147, 0.75f);
    EXPECT_NEAR(low->getParameter(147), 0.6f, 1e-5);
    EXPECT_NEAR(high->getParameter(147), 0.9f, 1e-5);
    sampler->endZoneGesture();

    // An unselected edit zone still takes the value.
    sampler->setRelativeEditMode(false);
    sampler->setEditSample(unselected);
    sampler->setZoneParameter(1, 0.125f);
    EXPECT_NEAR(unselected->getParameter(1), 0.125f, 1e-6);
    EXPECT_NEAR(low->getParameter(1), 0.125f, 1e-6);
    sampler->setZoneParameter(1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(low->getParameter(1), 0.125f, 1e-6) << "a value that is no number changes nothing";
}

TEST_F(ProgramZonesTest, AuditionMixesIntoTheFirstTwoOutputs)
{
    sampler->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    const int32_t outputs = sampler->getAeffect()->numOutputs;
    // The sampler writes to each output it reports, so each needs a buffer, though the audition is
    // expected in the first two only.
    std::vector<std::vector<float>> buffers(size_t(outputs), std::vector<float>(8));
    std::vector<float*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());

    // Three interleaved frames, left then right. The right side is the negative of the left, so
    // swapped or mixed channels would show.
    const float stereo[] = {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
    ASSERT_TRUE(sampler->startAudition(stereo, 2, 1, 3, 3, 2.0f, true));
    sampler->processReplacing(nullptr, pointers.data(), 8);
    // Frames 0, 1, 2, then the loop from 1 to 3.
    const float left[] = {0.2f, 0.4f, 0.6f, 0.4f, 0.6f, 0.4f, 0.6f, 0.4f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(buffers[0][size_t(i)], left[i], 1e-6) << i;
        EXPECT_NEAR(buffers[1][size_t(i)], -left[i], 1e-6) << i;
        EXPECT_EQ(buffers[2][size_t(i)], 0.0f);
    }
    sampler->stopAudition();
    sampler->processReplacing(nullptr, pointers.data(), 8);
    EXPECT_EQ(buffers[0][0], 0.0f);
    // A sound without frames is refused, not started and ended at once.
    EXPECT_FALSE(sampler->startAudition(stereo, 2, 0, 0, 0, 1.0f, false));

    // A prepared mono buffer goes to both outputs, without a loop.
    float* values = sampler->prepareAudition(4);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 4; ++i)
        values[i] = 0.5f;
    ASSERT_TRUE(sampler->startPreparedAudition(1, 2, 0, 0));
    sampler->processReplacing(nullptr, pointers.data(), 8);
    EXPECT_EQ(buffers[0], (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(buffers[1], buffers[0]);
    // Each start uses up the prepared buffer; another needs a new prepareAudition first.
    EXPECT_FALSE(sampler->startPreparedAudition(1, 0, 0, 0)) << "the prepared buffer is playing now";

    // A zone's preview is at most ten seconds.
    writeWave(folder / "long.wav", 30 * 44100);
    VstSample* zone = addZone(sampler->getProgramPatch(0), "Long", (folder / "long.wav").string(), 0, 127);
    ASSERT_TRUE(sampler->auditionZone(zone, 1.0f, false));
    // The file lasts 30 seconds, and 10 * 44100 = 441000 frames of it are taken.
    EXPECT_EQ(sampler->getAuditionPlayer().getLength(), 441000);
    VstSample* lost = addZone(sampler->getProgramPatch(0), "Lost", (folder / "lost.wav").string(), 0, 127);
    // The failed preview also ends the one started above: nothing plays afterwards.
    EXPECT_FALSE(sampler->auditionZone(lost, 1.0f, false));
    EXPECT_FALSE(sampler->getAuditionPlayer().isPlaying());
}


namespace {

// Global because the host callback is a plain function that can't carry state of its own. While it
// is empty the host gives no file name.
std::string gChunkFile;

intptr_t namingHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterGetChunkFile && !gChunkFile.empty()) {
        // Bounded to 1024 bytes and always terminated, so a long name is cut and can't run past
        // the buffer.
        std::snprintf(static_cast<char*>(ptr), 1024, "%s", gChunkFile.c_str());
        return 1;
    }
    return 0;
}

class AnsweringEditor : public RecordingEditor
{
public:
    // Keeps what was asked and gives back the prepared answer: 1 keeps the present outputs and
    // makes the load fail, 0 lets the bank through.
    int32_t confirmOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround) override
    {
        asked.push_back({mono, stereo, surround});
        return answer;
    }
    bool searchInDirectories(const char* path, bool bank) override
    {
        // A null path is stored as an empty string, since std::string can't be built from null.
        loaded.push_back({path ? path : "", bank});
        return false;
    }

    int32_t answer = 1;
    std::vector<std::vector<int32_t>> asked;
    std::vector<std::pair<std::string, bool>> loaded;
};

} // namespace

TEST_F(ProgramZonesTest, BankChunksTellTheEditorAndAskAboutOtherOutputs)
{
    // An old bank (no name of its own) takes the host file's name.
    std::vector<uint8_t> bank = bankContent(*sampler);
    // The version is the third number of the global section. Lowered to 4117 it marks a bank from
    // before names were stored, so the sampler has to ask the host for the file.
    putBigEndian32(bank, 1024 + 8, 4117);
    gChunkFile = "/songs/Strings.fxb";
    // An instance of its own, because the host function is fixed when a sampler is made and the
    // fixture's doesn't name a file.
    VstSamplerEdit named(namingHost);
    named.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    AnsweringEditor editor;
    named.setEditorController(&editor);
    std::vector<uint8_t> chunk = plain(bank);
    ASSERT_EQ(named.setChunk(chunk.data(), int32_t(chunk.size()), false), 1);
    char name[64];
    named.getProgramName(name);
    EXPECT_STREQ(name, "Strings");
    ASSERT_EQ(editor.loaded.size(), 1u);
    EXPECT_EQ(editor.loaded[0], (std::pair<std::string, bool>{"/songs/Strings.fxb", true}));
    EXPECT_TRUE(editor.asked.empty()) << "same outputs: no question";

    // Outputs 4 mono, 4 stereo, one 5.1 are saved 588 bytes into the section.
    putBigEndian32(bank, 1024 + 588, 2);
    chunk = plain(bank);
    EXPECT_EQ(named.setChunk(chunk.data(), int32_t(chunk.size()), false), 0) << "the editor keeps the outputs";
    // The editor is asked about the bank's outputs, not the present ones.
    EXPECT_EQ(editor.asked, (std::vector<std::vector<int32_t>>{{2, 4, 1}}));
    editor.answer = 0;
    EXPECT_EQ(named.setChunk(chunk.data(), int32_t(chunk.size()), false), 1);
    // Detached while the editor still exists: it was declared after the sampler and is destroyed
    // first. The name is then cleared so it doesn't reach a later test.
    named.setEditorController(nullptr);
    named.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    gChunkFile.clear();
}

TEST_F(ProgramZonesTest, EnvelopesAndCurvesCopiedToTheSelection)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSample* source = addZone(program, "S", "/x/s.wav", 0, 10);
    VstSample* selected = addZone(program, "T", "/x/t.wav", 11, 20);
    VstSample* other = addZone(program, "U", "/x/u.wav", 21, 30);
    selected->setSelected(true);
    // The copy calls below take no target: they work on the selected zones of the edit patch, so
    // it has to be set first.
    sampler->setEditPatch(program);
    sampler->setEditSample(source);
    // Makes the envelope's point count differ from a new zone's; otherwise the check on the
    // unselected zone would prove nothing.
    source->ampEnvelope->insertPoint(1);
    source->stepEnvelope->setStepCount(5);
    // true creates the curve if there is none. The checks below use false, so a null result really
    // means that nothing was copied.
    XFadeEnvelope* curve = source->getModulationCurve(3, true);
    ASSERT_NE(curve, nullptr);
    curve->curveIn = 0.25f;

    sampler->copyEnvelopeToSelected(source->ampEnvelope, 1);
    sampler->copyStepEnvelopeToSelected(source->stepEnvelope);
    sampler->copyModulationCurveToSelected(curve, 3, true);
    EXPECT_EQ(selected->ampEnvelope->count, source->ampEnvelope->count);
    EXPECT_NE(other->ampEnvelope->count, source->ampEnvelope->count) << "not selected";
    EXPECT_EQ(selected->stepEnvelope->stepCount, 5);
    ASSERT_NE(selected->getModulationCurve(3, false), nullptr);
    EXPECT_EQ(selected->getModulationCurve(3, false)->curveIn, 0.25f);
    // A copied curve alone is not enough: its table has to be marked as set in the target too.
    EXPECT_TRUE(selected->isModulationTableSet(3));
    EXPECT_EQ(other->getModulationCurve(3, false), nullptr);
}

TEST_F(ProgramZonesTest, TempoAndEffectFlags)
{
    // Starts at a value the sampler would not report, so the 0 below shows that it was written.
    double ppq = -1.0;
    EXPECT_EQ(sampler->getTempo(&ppq), 120.0) << "no host tempo: the global tempo";
    EXPECT_EQ(ppq, 0.0);

    EXPECT_FALSE(sampler->areEffectsActive());
    VstSample* zone = addZone(sampler->getProgramPatch(2), "Z", "/x/z.wav", 0, 127);
    // The send level has no effect on the flags until a channel plays this program, which the next
    // line arranges.
    zone->setSendLevel(1, 0.5f);
    sampler->setChannelProgram(0, 2, false, false);
    EXPECT_TRUE(sampler->areEffectsActive()) << "a played zone sends";
    EXPECT_FALSE(sampler->isAnyEffectInUse());
    // -1 puts the zone on an effect bus. The field is written directly, so the same program is set
    // again, with the third argument true, for the flags to be taken anew.
    zone->output = -1;
    sampler->setChannelProgram(0, 2, true, false);
    EXPECT_TRUE(sampler->isAnyEffectInUse()) << "a played zone sits on an effect bus";
    // Two channels have to leave program 2: channel 0, which was given it above, and channel 2,
    // which plays it from the start.
    sampler->setChannelProgram(0, 0, false, false);
    sampler->setChannelProgram(2, 3, false, false);
    EXPECT_FALSE(sampler->areEffectsActive()) << "no channel plays that program any more";
}

// The bank's rate reduction, resampling quality and fade time reach the
// voices by the next block.
TEST_F(ProgramZonesTest, BankRenderSettingsReachTheVoices)
{
    std::vector<uint8_t> bank = bankContent(*sampler);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bank[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // Copies the float's bit pattern without converting the value: 0.5 becomes 0x3F000000 and not
    // 0.
    auto bits = [](float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    // 16 bytes for tag, size, version and count, then levels, pans, programs and routings with 16
    // values of 4 bytes each.
    const size_t afterOutputs = 1024 + 16 + 4 * 64;
    put32(afterOutputs + 44, bits(0.5f)); // rate factor
    put32(afterOutputs + 48, 3);           // resampling quality
    put32(afterOutputs + 52, bits(0.2f)); // fade time
    // The size is the content plus the 4 byte tag. The vector from plain lives until the end of
    // this statement, so the chunk must be fully read within the call.
    ASSERT_EQ(sampler->setChunk(plain(bank).data(), int32_t(bank.size() + 4), false), 1);

    std::vector<std::vector<float>> buffers(size_t(sampler->getAeffect()->numOutputs), std::vector<float>(512));
    std::vector<float*> outputs;
    for (auto& b : buffers)
        outputs.push_back(b.data());
    // Loading alone is not expected to update the voices; the settings are handed over when a
    // block is processed.
    sampler->processReplacing(nullptr, outputs.data(), 512);
    const VstSamplerVoices* voices = sampler->getVoices();
    EXPECT_EQ(voices->getRateFactor(), 0.5);
    EXPECT_EQ(voices->getShared().quality, 3);
    EXPECT_FLOAT_EQ(voices->getShared().maxFadeTime, 0.2f);
}

// A rate reduction reaches the effect rows through idle work: they resize
// their buffers there, never on the audio thread.
TEST_F(ProgramZonesTest, RateReductionReachesTheEffectRowsAtIdle)
{
    // Asked with true so that the row exists; program 0 would otherwise have no insert effects to
    // resize.
    VsEffectSlots* inserts = sampler->getProgramPatch(0)->getInsertEffects(true);
    std::vector<std::vector<float>> buffers(size_t(sampler->getAeffect()->numOutputs), std::vector<float>(512));
    std::vector<float*> outputs;
    for (auto& b : buffers)
        outputs.push_back(b.data());
    const float rate = sampler->getSampleRate();
    sampler->setRateFactor(0.5f);
    // A block runs between the change and the idle call: it must leave the effects' rate alone,
    // which tells the two places apart.
    sampler->processReplacing(nullptr, outputs.data(), 512);
    EXPECT_EQ(inserts->getSampleRate(), rate) << "not from the audio thread";
    sampler->processIdle();
    EXPECT_EQ(inserts->getSampleRate(), rate * 0.5f);
    EXPECT_EQ(sampler->getGlobalSendEffects()->getSampleRate(), rate * 0.5f);
}
