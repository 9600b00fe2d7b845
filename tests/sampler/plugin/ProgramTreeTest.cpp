// The program tree: folders, zones, copying and merging, the program record's
// own edge cases, and the sampler's program table operations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

// Builds small trees of programs, folders and zones by hand, changes them through the patch or the
// sampler, and checks the outcome in the fields or in the serialized bytes. recordOf and
// readRecord are the two halves of the byte checks: a test saves a patch, alters single numbers at
// fixed offsets and reads the result into a second patch. Each test gets a freshly opened sampler,
// and zones come from its pool, also those of patches that stand outside its program table. The
// offsets and counts used here pin the record's layout.
std::vector<uint8_t> recordOf(VstSamplerPatch& patch, bool bigEndian = true)
{
    VstMemoryStream stream;
    stream.setByteSwapped(bigEndian);
    EXPECT_TRUE(patch.writeToStream(stream, 0));
    // The bytes are copied out because the stream they sit in ends with this function.
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// The bytes come by value since the stream takes a mutable pointer; the caller's record stays as
// it was for later comparisons. bigEndian is the order the stream starts with, which need not be
// the order the record was written in. The result is returned, not asserted, so that a caller can
// expect either outcome.
bool readRecord(VstSamplerPatch& patch, std::vector<uint8_t> bytes, bool bigEndian = true)
{
    VstMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    stream.setByteSwapped(bigEndian);
    return patch.readFromStream(stream);
}

class ProgramTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<VstSamplerEdit>(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        // Borrowed from the sampler and never deleted here; it also serves the patches that tests
        // create on their own.
        pool = sampler->getSamplesPool();
    }
    void TearDown() override { sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    // The default path names a file no test creates, as most of these tests look at structure and
    // not at audio. Zones keep the order in which they are added, whatever their keys, so tests
    // can address them by index. The checks use EXPECT because ASSERT needs a function that
    // returns void. The zone returned belongs to the patch's tree, not to the caller.
    VstSample* addZone(VstSamplerPatch* patch, int32_t low, int32_t high, const char* file = "/x/zone.wav")
    {
        VstSample* zone = pool->newSample(patch);
        VstPath path(file);
        zone->setPath(&path);
        zone->setKeyRange(low, high);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }

    // Declared before the sampler and so destroyed after it: the temporary home outlives whatever
    // the sampler does on its way out.
    testsupport::TempHome home;
    std::unique_ptr<VstSamplerEdit> sampler;
    VstSamplesPool* pool = nullptr;
};

} // namespace

TEST_F(ProgramTreeTest, FoldersAreLimitedAndNamedByTheirCount)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    // Set before the first addFolder, since a folder copies the groups when it is made. Group 1 is
    // among the two that are copied; group 2 keeps its default of 1.0 in the folder.
    program->settingGroups[1][2] = 0.75;
    VstSamplerPatch* first = program->addFolder();
    VstSamplerPatch* second = program->addFolder();
    program->addFolder();
    EXPECT_EQ(first->getName(), "Folder 1");
    EXPECT_EQ(first->settingGroups[1][2], 0.75) << "a folder takes its parent's first two setting groups";
    EXPECT_EQ(first->settingGroups[2][2], 1.0);
    // Three folders less one leaves two, so the next is named for 2 + 1 = 3 although a "Folder 3"
    // is still there. Names are therefore no unique key among siblings.
    EXPECT_TRUE(program->removeChild(second));
    EXPECT_EQ(program->addFolder()->getName(), "Folder 3") << "named from the count, as the third one already is";
    // The assertion also ends the loop: a null folder adds no child, and the count would then
    // never reach the limit.
    while (program->getChildCount() < VstSamplerPatch::kMaxChildren)
        ASSERT_NE(program->addFolder(), nullptr);
    EXPECT_EQ(program->addFolder(), nullptr);

    // The root's programs are never taken out.
    VstSamplerPatch* rootPatch = sampler->getRootPatch();
    // Selection makes no difference for children of the root: both ways of removing a child have
    // to leave the 128 program slots complete, as programs are addressed by slot number.
    rootPatch->getChild(5)->selected = true;
    EXPECT_FALSE(rootPatch->removeChild(rootPatch->getChild(5)));
    rootPatch->deleteSelectedChildren();
    EXPECT_EQ(rootPatch->getChildCount(), 128);
    // The same call does work below the root: of the 128 folders the one selected goes, which
    // leaves 127.
    first->selected = true;
    program->deleteSelectedChildren();
    EXPECT_EQ(program->getChildCount(), 127);
}

// The flat order puts a folder's zones before the program's own: 0 to 2 are in the folder, 3 and 4
// are the program's, and 5 is past the end and gives null.
TEST_F(ProgramTreeTest, FlatIndexAndPathLookup)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSamplerPatch* folder = program->addChild("Layer");
    VstSample* inFolder = addZone(folder, 0, 10);
    addZone(folder, 11, 20);
    addZone(folder, 21, 30);
    VstSample* own = addZone(program, 31, 40);
    addZone(program, 41, 50);
    const struct
    {
        int32_t index;
        VstSample* expected;
    } flat[] = {{0, inFolder}, {3, own}, {5, nullptr}};
    for (const auto& c : flat) {
        // A copy, so that c.index is still right for the failure message whatever the call does
        // with its argument.
        int32_t index = c.index;
        EXPECT_EQ(program->getSampleByFlatIndex(index), c.expected) << c.index;
    }
    EXPECT_EQ(program->getTotalSampleCount(), 5);
    EXPECT_EQ(program->findPatchByPath("Program 1/Layer"), folder) << "the program's own name is skipped";
    // Empty parts between slashes are passed over, while an unknown first part fails the whole
    // lookup even if a later part would match. An empty path means the patch itself.
    EXPECT_EQ(program->findPatchByPath("//Layer/"), folder);
    EXPECT_EQ(program->findPatchByPath("Elsewhere/Layer"), nullptr);
    EXPECT_EQ(program->findPatchByPath(""), program);
    std::vector<std::string> names;
    // Names are collected from the folder outwards and stop at the program; the root adds none.
    folder->collectNamePath(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Layer", "Program 1"}));
    // Starts as an inverted range, so that real keys show in both ends. The 0 comes from the
    // folder's zone 0-10 and the 50 from the program's zone 41-50: the extent reaches into
    // folders.
    int32_t low = 127, high = 0;
    program->getKeyExtent(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 50);
}

TEST_F(ProgramTreeTest, ClearingEmptiesAndRenames)
{
    VstSamplerPatch* program = sampler->getProgramPatch(4);
    program->setName("Strings");
    program->category = 7;
    VstSamplerPatch* folder = program->addFolder();
    addZone(folder, 0, 10);
    VstSample* kept = addZone(program, 11, 20);
    VstSample* selected = addZone(program, 21, 30);
    selected->setSelected(true);
    // With true this is a deletion of selected zones and no reset: name, folder and unselected
    // zones stay, and the folder pointer is used again below.
    program->clear(true);
    EXPECT_EQ(program->getSampleCount(), 1) << "only the selection goes";
    EXPECT_EQ(program->getSample(0), kept);
    EXPECT_EQ(program->getName(), "Strings");
    addZone(folder, 11, 20);
    // A folder has no slot number to be named after, so a full clear gives it the fixed name.
    folder->clear(false);
    EXPECT_EQ(folder->getName(), "Default");
    // A full clear also drops the folders, so the folder pointer must not be used after this. The
    // name comes from the slot, counted from one: slot 4 is "Program 5".
    program->clear(false);
    EXPECT_EQ(program->getTotalSampleCount(), 0);
    EXPECT_EQ(program->getChildCount(), 0);
    EXPECT_EQ(program->getName(), "Program 5");
    EXPECT_EQ(program->category, 0);
}

TEST_F(ProgramTreeTest, AssignMergesZonesFoldersAndProgramParts)
{
    // Stands outside the program table, so the merge can't rely on source and target sharing a
    // parent; it is handed the sampler's pool for its zones.
    auto source = std::make_unique<VstSamplerPatch>("Piano", nullptr, pool);
    source->category = 3;
    source->subCategory = 2;
    source->polyphony[0] = 4;
    addZone(source.get(), 20, 50);
    VstSamplerPatch* layer = source->addFolder();
    layer->setName("Hammers");
    addZone(layer, 0, 10);

    VstSamplerPatch* empty = sampler->getProgramPatch(1);
    // Each zone is moved so that its low key lands on 100. The folder's zone 0-10 becomes 100-110.
    // The zone 20-50 would become 100-130, so it is pushed down by 3 to 97-127 and keeps its width
    // of 30.
    empty->assign(*source, 100, true);
    EXPECT_EQ(empty->getName(), "Piano");
    EXPECT_EQ(empty->polyphony[0], 4);
    ASSERT_EQ(empty->getSampleCount(), 1);
    EXPECT_EQ(empty->getSample(0)->keyLow, 97) << "moved to the start key, kept whole below 127";
    EXPECT_EQ(empty->getSample(0)->keyHigh, 127);
    EXPECT_TRUE(empty->getSample(0)->isSelected());
    EXPECT_EQ(empty->getSample(0)->owner, empty);
    ASSERT_EQ(empty->getChildCount(), 1);
    EXPECT_EQ(empty->getChild(0)->getName(), "Hammers");
    EXPECT_EQ(empty->getChild(0)->getSample(0)->keyLow, 100);

    VstSamplerPatch* used = sampler->getProgramPatch(2);
    used->setName("Program 3");
    addZone(used, 60, 70);
    // A start key of -1 leaves the keys alone, so the merged zone still begins at 20. The target
    // held a zone already: it keeps its name and its polyphony of 16 and takes only the two
    // categories from the source's program settings checked here.
    used->assign(*source, -1, true);
    EXPECT_EQ(used->getName(), "Program 3") << "a program that holds zones keeps its name";
    EXPECT_EQ(used->polyphony[0], 16);
    EXPECT_EQ(used->category, 3);
    EXPECT_EQ(used->subCategory, 2);
    EXPECT_EQ(used->getSampleCount(), 2);
    EXPECT_EQ(used->getSample(1)->keyLow, 20);

    // A copy holds new zones of its own.
    std::unique_ptr<VstSamplerPatch> copy = used->duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTotalSampleCount(), used->getTotalSampleCount());
    EXPECT_NE(copy->getSample(0), used->getSample(0));
    EXPECT_EQ(copy->getSample(0)->owner, copy.get());
    // Equal bytes with different zone pointers show a deep copy: the folder and its zone are part
    // of the record too.
    EXPECT_EQ(recordOf(*copy), recordOf(*used));
}

TEST_F(ProgramTreeTest, RecordEdgeCases)
{
    auto patch = std::make_unique<VstSamplerPatch>("Bass", nullptr, pool);
    patch->category = 12;
    patch->subCategory = 5;
    patch->viewFlags = 6;
    patch->gain = 0.5f;
    patch->stealModes[3] = 2;
    patch->settingGroups[5][1] = 0.125;
    const std::vector<uint8_t> record = recordOf(*patch);
    EXPECT_EQ(record[40] << 8 | record[41], 12) << "category at 40";
    EXPECT_EQ(record[42] << 8 | record[43], 5) << "sub-category at 42";

    const std::vector<uint8_t> little = recordOf(*patch, false);
    auto back = std::make_unique<VstSamplerPatch>("", nullptr, pool);
    // The record is little-endian while the stream is set to big-endian, so the reader has to
    // notice the order from the tag alone.
    ASSERT_TRUE(readRecord(*back, little, true)) << "a reversed tag switches the byte order";
    EXPECT_EQ(back->getName(), "Bass");
    EXPECT_EQ(back->viewFlags, 6);
    EXPECT_EQ(back->gain, 0.5f);
    EXPECT_EQ(back->stealModes[3], 2);
    EXPECT_EQ(back->settingGroups[5][1], 0.125);
    // Saving again compares the whole record, including fields not checked one by one above.
    EXPECT_EQ(recordOf(*back), record);

    std::vector<uint8_t> odd = record;
    // Offset 304 holds the first polyphony value, and 500 is cut to the limit of 128. Offset 368
    // is where the name starts; a zero there makes it empty, and an empty name is read as
    // "Default".
    putBigEndian32(odd, 304, 500);
    odd[368] = 0;
    ASSERT_TRUE(readRecord(*back, odd));
    EXPECT_EQ(back->polyphony[0], 128);
    EXPECT_EQ(back->getName(), "Default");

    // 130 folder records: the first 128 are kept, the other two skipped.
    for (int32_t i = 0; i < VstSamplerPatch::kMaxChildren; ++i)
        patch->addFolder();
    std::vector<uint8_t> full = recordOf(*patch);
    const std::vector<uint8_t> folder = recordOf(*patch->getChild(0));
    // The folders begin right after the 2048 byte header, as this patch has no zones. Each record
    // takes 8 bytes of tag and length plus the length it states, so the loop ends just behind the
    // last folder.
    size_t end = 2048;
    for (int32_t i = 0; i < VstSamplerPatch::kMaxChildren; ++i)
        end += 8 + bigEndian32(&full[end + 4]);
    // Both copies go in at the same offset, behind the folders and before the data that follows
    // them. begin() is asked for anew each time because an insert can move the vector's storage.
    full.insert(full.begin() + long(end), folder.begin(), folder.end());
    full.insert(full.begin() + long(end), folder.begin(), folder.end());
    // Count and length must agree with the inserted bytes. The length leaves out its own 8 bytes
    // of tag and size and is set last, when the final size is known.
    putBigEndian32(full, 20, 130);
    putBigEndian32(full, 4, uint32_t(full.size() - 8));
    ASSERT_TRUE(readRecord(*back, full));
    EXPECT_EQ(back->getChildCount(), 128);
    EXPECT_EQ(back->gain, 0.5f) << "what follows the folders is still read";
}

TEST_F(ProgramTreeTest, AReadGainIsKeptInTheEditorsRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values above 2 are cut to 2, even 1e30. Negative values, infinities and NaN are not
    // cut but replaced by the default of 1, so infinity ends lower than 1e30 does.
    const struct {
        float stored, read;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {2.0f, 2.0f}, {2.5f, 2.0f}, {1e30f, 2.0f},
                 {-0.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {inf, 1.0f}, {-inf, 1.0f}};
    for (const auto& c : cases) {
        auto patch = std::make_unique<VstSamplerPatch>("Pad", nullptr, pool);
        patch->gain = c.stored;
        auto back = std::make_unique<VstSamplerPatch>("", nullptr, pool);
        ASSERT_TRUE(readRecord(*back, recordOf(*patch))) << c.stored;
        EXPECT_EQ(back->gain, c.read) << c.stored;
    }
}

TEST_F(ProgramTreeTest, ClearingAndInsertingPrograms)
{
    for (int32_t p = 0; p < 6; ++p)
        addZone(sampler->getProgramPatch(p), p, p);
    sampler->getProgramPatch(2)->setName("Drums");
    // Slots 4 and 5 are emptied, which leaves 0 to 3 in use. The later call with 128 starts behind
    // the last slot and must change nothing.
    sampler->clearProgramsFrom(4);
    EXPECT_EQ(sampler->getUsedProgramCount(true), 4);
    EXPECT_EQ(sampler->getProgramPatch(4)->getName(), "Program 5");
    sampler->clearProgramsFrom(128);

    // The old slot 1 moves to 2 and "Drums" from 2 to 3. The used count goes from 4 to 5 although
    // the new slot is empty, because it counts up to the last program in use.
    VstSamplerPatch* inserted = sampler->insertProgramAt(1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted, sampler->getProgramPatch(1));
    EXPECT_EQ(inserted->getTotalSampleCount(), 0);
    EXPECT_EQ(inserted->getName(), "Program 2");
    EXPECT_EQ(sampler->getProgramPatch(3)->getName(), "Drums") << "the programs behind move up";
    // The program table and the root's child list both hold the order and have to be shifted
    // together.
    EXPECT_EQ(sampler->getProgramPatch(3), sampler->getRootPatch()->getChild(3));
    EXPECT_EQ(sampler->getUsedProgramCount(true), 5);
    EXPECT_EQ(sampler->insertProgramAt(128), nullptr);
    // Every channel plays what its program number now names, not the program that moved away.
    VstSamplerVoices* voices = sampler->getVoices();
    ASSERT_NE(voices, nullptr);
    sampler->insertProgramAt(0);
    for (int32_t c = 0; c < VstSampler::kNumChannels; ++c)
        EXPECT_EQ(voices->getPartProgram(c), sampler->getProgramPatch(sampler->getChannelProgram(c))) << c;
}

TEST_F(ProgramTreeTest, MergingAProgramChunkKeepsTheZonesThere)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    addZone(program, 0, 10);
    addZone(program, 11, 20);
    VstMemoryStream chunk;
    chunk.setByteSwapped(true);
    ASSERT_TRUE(sampler->saveProgramChunk(chunk, 0));
    // Saving leaves the position at the end, and so does each load; without a rewind the next load
    // would find nothing to read.
    chunk.rewind();
    // With true the two zones from the chunk join the two already there, giving 4; with false they
    // replace them, giving 2.
    ASSERT_TRUE(sampler->loadProgramChunk(chunk, 0, true));
    EXPECT_EQ(sampler->getProgramPatch(0)->getSampleCount(), 4);
    chunk.rewind();
    ASSERT_TRUE(sampler->loadProgramChunk(chunk, 0, false));
    EXPECT_EQ(sampler->getProgramPatch(0)->getSampleCount(), 2);
}

TEST_F(ProgramTreeTest, MissingSamplesAreFoundAroundTheBankFile)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(home.path()) / "banks";
    fs::create_directories(folder / "Samples");
    fs::create_directories(folder / "mybank");
    writeWave(folder / "Samples" / "kick.wav", 100);
    writeWave(folder / "mybank" / "snare.wav", 100);
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSample* kick = addZone(program, 36, 36, "/gone/kick.wav");
    VstSample* snare = addZone(program, 38, 38, "/gone/snare.wav");
    VstSample* lost = addZone(program, 40, 40, "/gone/nowhere.wav");
    // No file of this name is created: the search takes its folders from the path alone.
    const std::string bank = (folder / "mybank.fxb").string();
    // Channel 0 plays program 0: its zones want their audio.
    sampler->loadPlayedPrograms();
    EXPECT_TRUE(sampler->hasMissingSamples());

    // The result tells whether everything was found, not whether anything changed. Here it is
    // false, yet the two zones that were found have new paths and the third keeps its old one.
    EXPECT_FALSE(sampler->searchSamples(bank.c_str(), false, nullptr)) << "one file is nowhere";
    EXPECT_EQ(std::string(snare->getPath()->getTextPointer()), (folder / "mybank" / "snare.wav").string())
        << "the folder named like the bank";
    EXPECT_EQ(std::string(kick->getPath()->getTextPointer()), (folder / "Samples" / "kick.wav").string());
    EXPECT_STREQ(lost->getPath()->getTextPointer(), "/gone/nowhere.wav");
    EXPECT_TRUE(sampler->hasMissingSamples());

    fs::create_directories(folder.parent_path() / "Samples");
    writeWave(folder.parent_path() / "Samples" / "nowhere.wav", 100);
    EXPECT_TRUE(sampler->searchSamples(bank.c_str(), false, nullptr)) << "found in the parent folder's Samples";
    EXPECT_EQ(std::string(lost->getPath()->getTextPointer()), (folder.parent_path() / "Samples" / "nowhere.wav").string());
    EXPECT_FALSE(sampler->getSamplesPool()->missingSamplesNoticed);
    EXPECT_EQ(kick->loaded, 1);
    EXPECT_TRUE(sampler->searchSamples(bank.c_str(), false, nullptr)) << "nothing missing: nothing to do";
}

TEST_F(ProgramTreeTest, BanksOfGivenPrograms)
{
    addZone(sampler->getProgramPatch(2), 10, 20);
    VstSamplerPatch* five = sampler->getProgramPatch(5);
    addZone(five, 30, 40);
    addZone(five, 41, 50);
    five->setName("Five");
    // A sparse table: null entries are left out of the bank, which here gets two programs.
    VstSamplerPatch* out[128] = {};
    out[0] = sampler->getProgramPatch(2);
    out[3] = five;
    const std::string path = home.path() + "/two.fxb";
    ASSERT_TRUE(sampler->saveBankFile(path.c_str(), out));

    // Changed after saving, so that settings read back from the file would show as a different
    // value.
    sampler->setParameter(0, 0.2f);
    auto detached = std::make_unique<VstSamplerPatch>("Scratch", nullptr, pool);
    VstSamplerPatch* in[128] = {};
    in[1] = sampler->getProgramPatch(7);
    in[2] = detached.get();
    // The file's programs go to the non-null entries in order, whatever slots they were saved
    // from: the one saved from entry 0 lands in entry 1, and the one from entry 3 lands in entry
    // 2. A target may stand outside the sampler's table.
    ASSERT_TRUE(sampler->loadBankFile(path.c_str(), in));
    EXPECT_EQ(sampler->getProgramPatch(7)->getSampleCount(), 1);
    EXPECT_EQ(sampler->getProgramPatch(7)->getSample(0)->keyLow, 10);
    EXPECT_EQ(detached->getName(), "Five");
    EXPECT_EQ(detached->getSampleCount(), 2);
    EXPECT_NEAR(sampler->getParameter(0), 0.2f, 1e-6) << "the global settings stay";
    EXPECT_EQ(sampler->getProgramPatch(2)->getSampleCount(), 1) << "the other programs stay";
    // Loading chosen programs is no change of bank, so the name must not become that of the file.
    char name[64];
    sampler->getProgramName(name);
    EXPECT_STRNE(name, "two");
}
