/*
 * Covers the importer base classes, the library object that picks an importer, and the name list
 * they use. Calls go in through the public Usf functions, which check and complete paths, skip
 * work already done and turn failures into result codes before or after calling an importer's own
 * slots; ProbeImport stands in for those slots to make this visible. The chunk, name and folder
 * helpers are tried on small files made on the spot. Drive functions depend on an earlier search,
 * as that fills the list they index.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "Sf2TestFile.h"
#include "platform/BlockDevice.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfList1.h"
#include "tests/support/TempHome.h"

using sf2test::Bytes;
using sf2test::writeFile;
using sf2test::chunk;
using sf2test::list;

namespace {

// An importer whose slots record their calls and do as the test says.
class ProbeImport : public UsfImportAdv
{
public:
    ProbeImport() : UsfImportAdv(new UsfDataFile()) { data->markOwned(); }

    // Records the folder as the base class passes it on, after its checks, and returns what the
    // test has set, so a failing folder can be played without one on disk.
    int32_t openFolder(const char* folder) override
    {
        lastFolder = folder;
        ++folderCalls;
        return folderResult;
    }
    int32_t openFile(const char* path) override
    {
        lastFile = path;
        return kUsfOk;
    }
    int32_t getProgramCount() override { return 2; }
    // The word "zones" gives the program two key ranges, 36 to 47 and 48 to 72; "throw" fails
    // before a program exists; another word, such as "empty", leaves a program without children.
    int32_t loadProgram(int32_t position, UsfBank* bank) override
    {
        if (behaviour == "throw")
            throw std::runtime_error("broken");
        UsfProg* p = bank->newProgram("P");
        if (behaviour == "zones") {
            p->newChild(nullptr)->setKeyRange(36, 47);
            p->newChild(nullptr)->setKeyRange(48, 72);
        }
        return kUsfOk;
    }

    std::string lastFolder, lastFile, behaviour;
    int32_t folderResult = kUsfOk;
    int folderCalls = 0;
};


} // namespace

TEST(UsfLib, FactoryByTypeCode)
{
    UsfLib lib;
    for (int32_t code : {0, 5, 99})
        EXPECT_EQ(lib.newFileImport(code), nullptr) << code;
    const struct
    {
        int32_t code;
        const char* label;
    } made[] = {{kUsfFileSoundFont, "Soundfont"}, {kUsfFileGiga, "Giga files"}, {kUsfFileExs, "EXS24"}, {kUsfFileKontakt, "Kontakt"},
                  {kUsfFileKurzweil, "Kurzweil"}};
    for (const auto& m : made) {
        std::unique_ptr<UsfImport> importer(lib.newFileImport(m.code));
        ASSERT_NE(importer, nullptr);
        EXPECT_EQ(importer->getFormatCode(), m.code);
        EXPECT_STREQ(importer->getFormatLabel(), m.label);
    }
    // An image that cannot be opened and a drive index with no search before it both give null, so
    // callers have to test the pointer.
    EXPECT_EQ(lib.newImageImport("/nonexistent.iso"), nullptr);
    EXPECT_EQ(lib.getDriveName(0), nullptr);
    EXPECT_EQ(lib.newDriveImport(0), nullptr);
}

TEST(UsfLib, DetectsDiskTypes)
{
    // Places the text in a zeroed header of n bytes and cuts it where the header ends, so a short
    // header cannot be overrun.
    auto probe = [](size_t at, const char* text, size_t n = 16) {
        std::vector<uint8_t> b(n, 0);
        std::memcpy(b.data() + at, text, std::min(std::strlen(text), n - at));
        return b;
    };
    std::vector<uint8_t> akai(16, 0);
    const uint8_t mark[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
    std::memcpy(akai.data() + 2, mark, 12);
    // The place of a mark counts as much as its text: S770 is looked for at 4, EMU3 at 0. The
    // length counts too: with 13 bytes the EMU3 mark is complete, yet the header is refused as too
    // short. MSWIN4.1 at 3 is not taken for a FAT disk, though KMSI at the same place is.
    const struct
    {
        std::vector<uint8_t> bytes;
        int32_t type;
    } cases[] = {
        {akai, kUsfDiskAkai},
        {probe(4, "S770"), kUsfDiskRoland},
        {probe(0, "EMU3"), kUsfDiskEmu},
        {probe(0, "EMU3", 13), kUsfDiskNone},
        {probe(3, "KMSI"), kUsfDiskFat},
        {probe(3, "MSWIN4.1"), kUsfDiskNone},
        {probe(3, "+HvYXIHC"), kUsfDiskFat},
        {probe(2, "IINSIGNI"), kUsfDiskFat},
        {probe(0, "nothing"), kUsfDiskNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsfLib::detectDiskType(c.bytes.data(), int32_t(c.bytes.size())), c.type);
    EXPECT_TRUE(UsfLib::isNrgImage("/x/disk.nrg"));
    EXPECT_TRUE(UsfLib::isNrgImage("/x/DISK.NRG"));
    EXPECT_FALSE(UsfLib::isNrgImage("/x/disk.iso"));
    EXPECT_FALSE(UsfLib::isNrgImage("nrg"));
}

TEST(UsfImport, CurrentFolderAndFile)
{
    ProbeImport probe;
    EXPECT_EQ(probe.UsfOpenFolder("/Samples"), kUsfOk);
    EXPECT_STREQ(probe.getCurrentFolder(), "/Samples/");
    EXPECT_EQ(probe.lastFolder, "/Samples/");
    // The folder is compared after its closing slash has been added, so "/Samples" and "/Samples/"
    // are the same folder and the slot is not called again.
    EXPECT_EQ(probe.UsfOpenFolder("/Samples/"), kUsfOk);
    EXPECT_EQ(probe.folderCalls, 1);

    probe.UsfOpenFile("/Samples/b.sf2");
    EXPECT_STREQ(probe.getCurrentFolder(), "/Samples/");
    probe.UsfOpenFile("/Kits/a.sf2");
    EXPECT_STREQ(probe.getCurrentFolder(), "/Kits/");
    EXPECT_STREQ(probe.getCurrentFile(), "/Kits/a.sf2");
    // Clearing the record first shows that the second open of the current file succeeds without
    // reaching the slot.
    probe.lastFile.clear();
    EXPECT_EQ(probe.UsfOpenFile("/Kits/a.sf2"), kUsfOk);
    EXPECT_EQ(probe.lastFile, "");
    // Changing the folder drops the current file, so the same file would be opened anew
    // afterwards.
    EXPECT_EQ(probe.UsfOpenFolder("/Other"), kUsfOk);
    EXPECT_STREQ(probe.getCurrentFile(), "");

    // The slot's own error does not reach the caller; a folder that fails to open is reported as
    // not found.
    probe.folderResult = kUsfErrNoFunction;
    EXPECT_EQ(probe.UsfOpenFolder("/None"), kUsfErrNotFound);
    const std::string tooLong(2000, 'x');
    EXPECT_EQ(probe.UsfOpenFile(tooLong.c_str()), kUsfErrBadPath);
    EXPECT_EQ(probe.UsfOpenFolder(tooLong.c_str()), kUsfErrBadPath);
}

TEST(UsfImport, LoadProgramResults)
{
    // With a program count of 2, positions 2 and -1 are refused. An exception from the slot ends
    // in UsfLoadProgram and becomes a reading error, and a program without zones counts as nothing
    // to import. On success the program's range spans its zones, from 36 of the first to 72 of the
    // second.
    const struct
    {
        const char* behaviour;
        int32_t position;
        int32_t result;
    } cases[] = {
        {"zones", 2, kUsfErrNotFound}, {"zones", -1, kUsfErrNotFound}, {"throw", 0, kUsfErrReading},
        {"empty", 0, kUsfErrNothingToImport}, {"zones", 1, kUsfOk},
    };
    for (const auto& c : cases) {
        ProbeImport probe;
        probe.behaviour = c.behaviour;
        UsfBank bank;
        EXPECT_EQ(probe.UsfLoadProgram(c.position, &bank), c.result) << c.behaviour;
        if (c.result == kUsfOk) {
            int32_t low, high;
            bank.getProgram(0)->getKeyRange(low, high);
            EXPECT_EQ(std::make_pair(low, high), std::make_pair(36, 72));
        }
    }
    EXPECT_STREQ(UsfImport::getResultText(-10), "Error: An error happened while reading the item");
    EXPECT_STREQ(UsfImport::getResultText(2), "");
}

TEST(UsfImportAdv, ChunkWalker)
{
    testsupport::TempDir dir;
    const Bytes file = list("RIFF", "WAVE", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(5, 2))});
    ProbeImport probe;
    ASSERT_TRUE(probe.openDataFile(writeFile(dir.path(), "a.wav", file).c_str(), false));
    // The argument is the nesting level: 0 reads the outer chunk, 1 the next chunk inside it. Each
    // call at the same level moves on to the following sibling, so the calls have to follow the
    // file's order.
    ASSERT_TRUE(probe.readNextChunk(0));
    EXPECT_TRUE(probe.isChunk("RIFF", "WAVE"));
    EXPECT_FALSE(probe.isChunk("RIFF", "AIFF"));
    ASSERT_TRUE(probe.readNextChunk(1));
    // A short name matches an identifier filled up with a blank, and a null form type is not
    // compared.
    EXPECT_TRUE(probe.isChunk("fmt", nullptr));
    ASSERT_TRUE(probe.readNextChunk(1));
    EXPECT_TRUE(probe.isChunk("data", nullptr));
    EXPECT_EQ(probe.getChunkSize(), 5u);
    EXPECT_FALSE(probe.readNextChunk(1)); // the pad byte is no chunk
    EXPECT_FALSE(probe.readNextChunk(0));

    // Starts again from the file's beginning, this time with chunk sizes rounded up to even: the 5
    // bytes of data now count as 6, pad byte included.
    probe.beginChunks(true);
    probe.readNextChunk(0);
    probe.readNextChunk(1);
    probe.readNextChunk(1);
    EXPECT_EQ(probe.getChunkSize(), 6u);
    EXPECT_EQ(probe.getChunkEnd(), probe.getChunkDataStart() + 6);

    // A child claiming more than its parent ends with the parent; levels are
    // entered one at a time and the stack is never passed.
    Bytes overrun = list("RIFF", "TEST", {chunk("big ", Bytes(8, 0))});
    // Bytes 16 and 17 are the low half of the child's size, which now claims 65535 bytes instead
    // of 8. Its end is held to the parent's, 28, which is also the file's size.
    overrun[12 + 4] = 0xFF, overrun[12 + 5] = 0xFF;
    ProbeImport walker;
    ASSERT_TRUE(walker.openDataFile(writeFile(dir.path(), "b.bin", overrun).c_str(), false));
    ASSERT_TRUE(walker.readNextChunk(0));
    ASSERT_TRUE(walker.readNextChunk(1));
    EXPECT_EQ(walker.getChunkEnd(), int64_t(overrun.size()));
    EXPECT_FALSE(walker.readNextChunk(1));
    // Level 3 would skip level 2, which has not been entered; kMaxChunkDepth is the first index
    // behind the stack.
    EXPECT_FALSE(walker.readNextChunk(3));
    EXPECT_FALSE(walker.readNextChunk(UsfImportAdv::kMaxChunkDepth));
}

TEST(UsfImportAdv, NamesPathsAndNumbers)
{
    ProbeImport probe;
    // The slashes at both ends make no empty parts.
    EXPECT_EQ(probe.splitPath("/A/B/"), 2);
    EXPECT_STREQ(probe.getPathPart(0), "A");
    EXPECT_STREQ(probe.getPathPart(1), "B");
    EXPECT_EQ(probe.splitPath(""), 0);
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "/p";
    EXPECT_EQ(probe.splitPath(deep.c_str()), UsfImportAdv::kMaxPathParts);

    // The name is changed in place, so it needs a writable array. Outer blanks go, characters
    // unfit for a file name become underscores and the control character 0x7f becomes a hyphen.
    char name[32] = "  a/b*c\x7f  ";
    probe.cleanName(name);
    EXPECT_STREQ(name, "a_b_c-");
    char latin[8] = "caf\xe9";
    probe.cleanName(latin);
    EXPECT_STREQ(latin, "caf_");
    char blanks[8] = "   ";
    UsfImportAdv::trimTrailingBlanks(blanks);
    EXPECT_STREQ(blanks, "");

    char note[16];
    // Octaves start at -2: 61 / 12 is 5, less 2 gives octave 3, and the remainder 1 is C#.
    // Likewise 127 gives 10 - 2 = 8 with remainder 7, a G.
    EXPECT_STREQ(UsfImportAdv::getNoteName(61, note), "C#3");
    EXPECT_STREQ(UsfImportAdv::getNoteName(127, note), "G8");
    EXPECT_STREQ(UsfImportAdv::getNoteName(0, note), "C-2");
    // Halves go away from zero; a plain cast, or adding 0.5 and rounding down, would give -2.
    EXPECT_EQ(UsfImportAdv::roundToInt(-2.5), -3);
    EXPECT_EQ(UsfImportAdv::roundToInt(2.4), 2);
    EXPECT_DOUBLE_EQ(UsfImportAdv::clampValue(5, 0, 3), 3);
    EXPECT_NEAR(UsfImportAdv::decibelToGain(-6), 0.501, 0.001);
    EXPECT_TRUE(UsfImportAdv::equalTextNoCase("Krz", "kRZ"));

    // An unregistered extension gives -1, while a name that is nothing but a registered extension
    // gives 0, so both have to be told from a real type.
    EXPECT_EQ(probe.getFileTypeOfName("x.krz"), -1);
    probe.addFileExtension(".krz", 4);
    EXPECT_EQ(probe.getFileTypeOfName("BANK.KRZ"), 4);
    EXPECT_EQ(probe.getFileTypeOfName("bank.krz"), 4);
    EXPECT_EQ(probe.getFileTypeOfName(".krz"), 0);
    for (int i = 0; i < 30; ++i)
        probe.addFileExtension(".xyz", 9); // the table holds 20; the rest is refused
    probe.addMatchingFile("a.KRZ");
    probe.addMatchingFile("b.wav");
    EXPECT_EQ(probe.getFileCount(), 1);
}

TEST(UsfImportAdv, ListsFoldersAndFindsSampleFiles)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/sub");
    std::filesystem::create_directories(dir.path() + "/samples");
    // Hidden folders are left out, hence the count of 2 below.
    std::filesystem::create_directories(dir.path() + "/.hidden");
    writeFile(dir.path(), "bank.sf2", Bytes(4));
    writeFile(dir.path(), "notes.txt", Bytes(4));
    writeFile(dir.path(), "samples/kick.wav", Bytes(4));
    UsfLib lib;
    std::unique_ptr<UsfImport> sf2(lib.newFileImport(kUsfFileSoundFont));
    ASSERT_EQ(sf2->UsfOpenFolder(dir.path().c_str()), kUsfOk);
    EXPECT_EQ(sf2->getFolderCount(), 2);
    ASSERT_EQ(sf2->getFolderProgramCount(), 1);
    EXPECT_STREQ(sf2->getFolderProgramName(0), "bank.sf2");
    EXPECT_EQ(sf2->UsfOpenFolder((dir.path() + "/missing").c_str()), kUsfErrNotFound);

    auto& adv = static_cast<UsfImportAdv&>(*sf2);
    // Opening the file makes its folder current again after the failed open, and the search
    // folders are built from there.
    sf2->UsfOpenFile((dir.path() + "/bank.sf2").c_str());
    adv.buildSampleSearchFolders();
    // The folder goes in as the first guess and comes back as the place where the file was found;
    // kick.wav is not in /nowhere/ but turns up in samples.
    char folder[UsfImport::kPathSize] = "/nowhere/";
    ASSERT_TRUE(adv.findSampleFile(folder, "kick.wav"));
    EXPECT_EQ(std::string(folder), dir.path() + "/samples/");
    EXPECT_FALSE(adv.findSampleFile(folder, "snare.wav"));
}

TEST(UsfList1, UniqueAndSortedNames)
{
    UsfList1<int32_t> unique;
    unique.unique = true;
    // Repeated names are numbered from 2, while the records keep the order of adding: "Pad(3)"
    // holds 2.
    for (int i = 0; i < 3; ++i)
        unique.add("Pad", i);
    unique.add("", 9);
    EXPECT_STREQ(unique.getName(0), "Pad");
    EXPECT_STREQ(unique.getName(1), "Pad(2)");
    EXPECT_STREQ(unique.getName(2), "Pad(3)");
    EXPECT_STREQ(unique.getName(3), "untitled");
    EXPECT_EQ(*unique.getRecord(2), 2);
    EXPECT_EQ(unique.getName(4), nullptr);
    EXPECT_EQ(unique.getRecord(4), nullptr);
    const std::string longName(300, 'n');
    // Both names have to be cut, and the second must still leave room for its number, or the two
    // would be equal. find begins behind the given index, so 4 makes it skip the first of them.
    unique.add(longName.c_str(), 0);
    unique.add(longName.c_str(), 0);
    EXPECT_LT(std::strlen(unique.getName(5)), size_t(UsfList1<int32_t>::kNameBufferSize));
    EXPECT_EQ(unique.find(unique.getName(5), 4), 5);

    UsfList1<int32_t> sorted;
    sorted.sorted = true;
    sorted.add("b", 1);
    sorted.add("A", 2);
    sorted.add("a", 3);
    EXPECT_STREQ(sorted.getName(0), "A");
    EXPECT_STREQ(sorted.getName(1), "a");
    EXPECT_STREQ(sorted.getName(2), "b");
    // Case counts when finding: the "A" at index 0 is passed over.
    EXPECT_EQ(sorted.find("a", -1), 1);
    EXPECT_EQ(sorted.find("a", 1), -1);
}

TEST(UsfLib, SearchFindsSamplerDisksOnRemovableDrives)
{
    // A fake /sys/block with three removable drives whose "devices" are
    // image files: an E-mu disk, a Roland disk and an unknown one.
    testsupport::TempDir dir;
    const std::filesystem::path sys = dir.path() + "/sys", dev = dir.path() + "/dev";
    std::filesystem::create_directories(dev);
    const struct
    {
        const char* name;
        size_t at;
        const char* mark;
    } drives[] = {{"sdb", 0, "EMU3"}, {"sdc", 0, "unknown"}, {"sdd", 4, "S770"}};
    for (const auto& d : drives) {
        std::filesystem::create_directories(sys / "block" / d.name);
        FILE* f = std::fopen((sys / "block" / d.name / "removable").c_str(), "w");
        std::fputs("1\n", f);
        std::fclose(f);
        Bytes image(8192, 0);
        std::memcpy(image.data() + d.at, d.mark, std::strlen(d.mark));
        writeFile(dir.path(), (std::string("dev/") + d.name).c_str(), image);
    }
    platform::setBlockDeviceRoots(sys.c_str(), dev.c_str());
    UsfLib lib;
    // Both arrays hold two entries, and the last argument tells the search how many it may fill;
    // with 1 it stops at the first disk.
    int32_t positions[2] = {-1, -1}, types[2] = {0, 0};
    EXPECT_EQ(lib.SearchForSamplerDisk(positions, types, 1), 1);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(types[0], kUsfDiskEmu);
    EXPECT_EQ(lib.SearchForSamplerDisk(positions, types, 2), 2);
    // Positions refer to the list of drives, not of hits: the unknown sdc keeps position 1, so the
    // Roland disk is at 2.
    EXPECT_EQ(positions[1], 2);
    EXPECT_EQ(types[1], kUsfDiskRoland);
    EXPECT_EQ(lib.getDiskCount(), 3); // a second search adds no entries
    EXPECT_STREQ(lib.getDriveName(2), "sdd");
    // The E-mu drive opens through its importer.
    std::unique_ptr<UsfImport> emu(lib.newDriveImport(0));
    ASSERT_NE(emu, nullptr);
    EXPECT_EQ(emu->getFormatCode(), kUsfDiskEmu);
    EXPECT_EQ(lib.newDriveImport(7), nullptr);
    platform::setBlockDeviceRoots(nullptr, nullptr);
}
