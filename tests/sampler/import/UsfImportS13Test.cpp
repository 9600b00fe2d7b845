/*
 * Builds Akai disk images in memory, opens them with the importer and compares the result with the
 * frames they were built from and with the output of the akaiextract tool. An image goes from
 * AkaiDisk::build through a temporary file to openImage; then a partition is opened as a folder, a
 * volume as a file, and programs and samples are read by index. Both sides of the tool comparison
 * are brought into a Listing, so that one equality test covers names, keygroup counts, lengths and
 * rates. Further tests write directly into the built bytes to break block chains, headers and
 * partition sizes, and demand bounded values in bounded time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImportS13.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/TempHome.h"

using namespace disktest;

namespace akaitest {

// Values climb by step from -30000 and start over before 30000, which keeps them inside 16 bits.
// With step 13 the first frames are -30000 and -29987; with step 300 the ramp repeats after 200
// frames. Different steps tell the samples apart.
std::vector<int16_t> ramp(size_t n, int32_t step)
{
    std::vector<int16_t> frames(n);
    for (size_t i = 0; i < n; ++i)
        frames[i] = int16_t(int32_t((i * size_t(step)) % 60000) - 30000);
    return frames;
}

// Two volumes: an S1000 one with a looped mono sample, a stereo pair and a
// program of two keygroups, and an S3000 one whose program of 48 keygroups
// spans two blocks of its (fragmented) chain.
AkaiDisk standardDisk()
{
    AkaiDisk disk;
    AkaiVolume pianos;
    pianos.name = "PIANOS";
    AkaiSample grand;
    grand.name = "GRAND C3";
    // 9000 frames are 18000 bytes, more than two blocks of 8192, so the sample needs a chain of at
    // least three blocks.
    grand.frames = ramp(9000, 13);
    grand.loopEnd = 8000;
    grand.loopLength = 2000;
    AkaiSample left;
    left.name = "STR L";
    left.frames = ramp(3000, 7);
    // Starts as a copy so that both sides agree in their other header values; only the name and
    // the frames differ. The endings L and R are what the tests expect to be joined as "STR".
    AkaiSample right = left;
    right.name = "STR R";
    right.frames = ramp(3000, 11);
    pianos.samples = {grand, left, right};
    // The upper keygroup covers keys 60 to 96 and splits by velocity: GRAND C3 up to 63, the
    // stereo pair from 64. Three entries thus have to become two layers.
    pianos.programs = {{"GRAND", {{24, 59, {{"GRAND C3"}}}, {60, 96, {{"GRAND C3", 0, 63}, {"STR L", 64, 127}, {"STR R", 64, 127}}}}}};
    AkaiVolume synths;
    synths.name = "SYNTHS";
    synths.s3000 = true;
    AkaiSample saw;
    saw.name = "SAW";
    saw.rate = 22050;
    saw.frames = ramp(5000, 300);
    saw.loopEnd = 4000;
    saw.loopLength = 100;
    synths.samples = {saw};
    AkaiProgram big{"BIGSAW", {}};
    // One key for each keygroup, 30 to 77, so that the key range of a loaded keygroup tells which
    // record it was read from.
    for (uint8_t k = 0; k < 48; ++k)
        big.keygroups.push_back({uint8_t(30 + k), uint8_t(30 + k), {{"SAW"}}});
    synths.programs = {big};
    disk.volumes = {pianos, synths};
    return disk;
}

// The 16-bit frames of a WAVE file's data chunk.
std::vector<int16_t> waveFrames(const std::string& path)
{
    // Walks the chunks from byte 12, behind the RIFF header and form type. A file that is missing,
    // too short or without a data chunk gives an empty result, which the caller checks before
    // comparing.
    const Bytes b = readFile(path);
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            std::vector<int16_t> frames;
            // Bounded by the chunk's size and by the file's end, so a size that claims too much
            // cannot read past the buffer; an odd last byte is dropped.
            for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < b.size(); i += 2)
                frames.push_back(int16_t(b[i] | b[i + 1] << 8));
            return frames;
        }
        // Chunks are padded to even length: one of 7 bytes moves the position by 8 + 7 + 1 = 16.
        at += 8 + size + (size & 1);
    }
    return {};
}

// What one disk contains, as either reader sees it. The maps sort by name, so the order in which
// the importer and the tool report things has no influence on the comparison.
struct Listing
{
    // volume -> program -> keygroup count; volume -> sample -> frames and rate
    std::map<std::string, std::map<std::string, int>> programs;
    std::map<std::string, std::map<std::string, std::pair<long, long>>> samples;
    bool operator==(const Listing& o) const { return programs == o.programs && samples == o.samples; }
};

// Lets a failed comparison print its contents, in entries such as "SYNTHS/BIGSAW:48" and
// "SYNTHS/SAW:5000@22050".
std::ostream& operator<<(std::ostream& out, const Listing& l)
{
    for (auto& [v, ps] : l.programs)
        for (auto& [p, k] : ps)
            out << v << "/" << p << ":" << k << " ";
    for (auto& [v, ss] : l.samples)
        for (auto& [s, f] : ss)
            out << v << "/" << s << ":" << f.first << "@" << f.second << " ";
    return out;
}

// Parses the tool's text line by line. A volume line sets the current volume, a program or sample
// line the current item, and the detail lines that follow are stored under both. The "n" answers
// the tool's question about extracting, so only the listing is produced. If the tool is not
// installed nothing matches and the listing stays empty, which the caller's check of two volumes
// catches.
Listing akaiextractListing(const std::string& image, const std::string& scratch)
{
    Listing listing;
    std::istringstream lines(run("echo n | akaiextract '" + image + "' '" + scratch + "' 2>&1"));
    // The anchored indentation separates the levels: two spaces before a volume, four before a
    // program or sample.
    const std::regex volume(R"(^  \d+ \(\d+\) '([^']*)')"), program(R"(^    Program \d+ \(\d+\) '([^']*)')"),
        sample(R"(^    Sample \d+ \(\d+\) '([^']*)')"), groups(R"(Number of key groups: (\d+))"),
        frames(R"(Number of samples: (\d+) \((\d+) Hz\))");
    // Both carry over from line to line. Programs and samples share the one item, so a detail line
    // has to come after the heading it belongs to and before the next. Counts begin at -1, so an
    // item whose details never arrive differs from the importer's value.
    std::string v, item;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, volume))
            v = m[1];
        else if (std::regex_search(line, m, program))
            item = m[1], listing.programs[v][item] = -1;
        else if (std::regex_search(line, m, sample))
            item = m[1], listing.samples[v][item] = {-1, -1};
        else if (std::regex_search(line, m, groups))
            listing.programs[v][item] = std::stoi(m[1]);
        else if (std::regex_search(line, m, frames))
            listing.samples[v][item] = {std::stol(m[1]), std::stol(m[2])};
    }
    return listing;
}

} // namespace akaitest

using namespace akaitest;

TEST(UsfImportS13, ListsAndReadsWhatAkaiextractFinds)
{
    testsupport::TempDir dir;
    const std::string image = dir.path() + "/akai.img";
    // akaiextract reads each file's blocks one after the other, without its
    // chain: its frames are compared on an image whose files are not fragmented.
    AkaiDisk disk = standardDisk();
    disk.fragmented = false;
    ASSERT_TRUE(writeFile(image, disk.build()));
    const Listing oracle = akaiextractListing(image, dir.path() + "/none");
    ASSERT_EQ(oracle.programs.size(), 2u) << oracle;

    auto importer = openImage(image);
    ASSERT_TRUE(importer);
    ASSERT_TRUE(importer->isDiskImport());
    ASSERT_EQ(importer->UsfOpenFolder("Akai"), kUsfOk);
    ASSERT_EQ(importer->getFolderCount(), 1);
    EXPECT_STREQ(importer->getFolderName(0), "Partition A");
    ASSERT_EQ(importer->UsfOpenFolder("Akai/Partition A"), kUsfOk);
    Listing ours;
    // One bank collects the programs of both volumes, so the program just loaded is the last one,
    // not number p.
    UsfBank bank;
    for (int32_t v = 0; v < importer->getFolderProgramCount(); ++v) {
        const std::string volume = importer->getFolderProgramName(v);
        ASSERT_EQ(importer->UsfOpenFile(("Akai/Partition A/" + volume).c_str()), kUsfOk) << volume;
        for (int32_t p = 0; p < importer->getProgramCount(); ++p) {
            ASSERT_EQ(importer->UsfLoadProgram(p, &bank), kUsfOk);
            ours.programs[volume][importer->getProgramName(p)] = bank.getProgram(bank.getProgramCount() - 1)->getChildCount();
        }
        for (int32_t s = 0; s < importer->getInstrumentCount(); ++s) {
            std::unique_ptr<UsfSamp> sample(importer->newSample(s));
            ours.samples[volume][importer->getInstrumentName(s)] = {long(sample->length), long(sample->sampleRate)};
        }
        // The loop's condition and the next volume name read the partition's folder list, so it is
        // opened again after the volume was opened as a file.
        importer->UsfOpenFolder("Akai/Partition A");
    }
    EXPECT_EQ(ours, oracle);

    // akaiextract's frames equal ours.
    const std::string out = dir.path() + "/wav";
    // The answer "y" makes the tool write its WAVE files, named after the samples, into the output
    // folder.
    run("echo y | akaiextract '" + image + "' '" + out + "' > /dev/null 2>&1");
    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/PIANOS"), kUsfOk);
    for (int32_t s = 0; s < importer->getInstrumentCount(); ++s) {
        std::unique_ptr<UsfSamp> sample(importer->newSample(s));
        const std::vector<int16_t> theirs = waveFrames(out + "/" + importer->getInstrumentName(s) + ".wav");
        // Checked first, so that a missing or unreadable WAVE file is not reported as a difference
        // in frames.
        ASSERT_FALSE(theirs.empty()) << importer->getInstrumentName(s);
        const std::vector<int16_t> mine = readAll(*importer, sample.get());
        EXPECT_EQ(mine.size(), theirs.size()) << importer->getInstrumentName(s);
        // Compared as a truth value, so a failure prints the sample's name and not the frames.
        EXPECT_TRUE(mine == theirs) << importer->getInstrumentName(s);
    }
    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/SYNTHS"), kUsfOk);
    std::unique_ptr<UsfSamp> saw(importer->newSample(0));
    // The sample file keeps its rate of 22050 Hz: it plays at its recorded pitch.
    EXPECT_EQ(saw->sampleRate, 22050u);
    EXPECT_EQ(saw->fineTune - saw->tuneOffset, 0);
    // akaiextract takes the 192-byte header of an S3000 sample for a 150-byte
    // one: its frames start 21 frames early, with the header's last bytes.
    const std::vector<int16_t> mine = readAll(*importer, saw.get()), theirs = waveFrames(out + "/SAW.wav");
    ASSERT_EQ(mine.size(), theirs.size());
    // The header difference is 192 - 150 = 42 bytes, or 21 frames of 16 bits. Frame 0 here is
    // frame 21 there, and the last 21 frames have no partner, since both sides hold the same
    // number.
    EXPECT_EQ(std::vector<int16_t>(mine.begin(), mine.end() - 21), std::vector<int16_t>(theirs.begin() + 21, theirs.end()));
}

TEST(UsfImportS13, ProgramsFollowTheirBlockChains)
{
    testsupport::TempDir dir;
    const std::string image = dir.path() + "/akai.img";
    // The disk keeps its fragmented layout here, unlike in the comparison with the tool, so
    // reading block after block without the chain would give wrong keygroups and frames.
    ASSERT_TRUE(writeFile(image, standardDisk().build()));
    auto importer = openImage(image);
    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/SYNTHS"), kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_EQ(program->getChildCount(), 48);
    // Keygroups 42 and on lie in the program's second block, which is not
    // the block behind its first.
    for (int32_t k = 0; k < 48; ++k) {
        int32_t low = 0, high = 0;
        static_cast<UsfProg*>(program->getChild(k))->getKeyRange(low, high);
        EXPECT_EQ(low, 30 + k) << k;
        EXPECT_EQ(high, 30 + k) << k;
    }

    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/PIANOS"), kUsfOk);
    // Sample files too: their frames run on in the next block of the chain.
    std::unique_ptr<UsfSamp> sample(importer->newSample(0));
    EXPECT_EQ(readAll(*importer, sample.get()), ramp(9000, 13));
    // The volume holds three sample files, but the pair counts once: GRAND C3 and STR.
    ASSERT_EQ(importer->getSampleCount(), 2);
    EXPECT_STREQ(importer->getSampleName(1), "STR");
    std::unique_ptr<UsfVoice> pair(importer->getSample(1));
    ASSERT_EQ(pair->getSampleCount(), 2);
    // A fresh bank, because the one above already holds BIGSAW as its program 0.
    UsfBank pianos;
    ASSERT_EQ(importer->UsfLoadProgram(0, &pianos), kUsfOk);
    auto* upper = static_cast<UsfProg*>(pianos.getProgram(0)->getChild(1));
    // The keygroup is named after its keys: 60 is written C3 and 96 is C6.
    EXPECT_STREQ(upper->getName(), "C3:C6");
    ASSERT_EQ(upper->getChildCount(), 2); // the stereo pair makes one layer
    auto* stereo = static_cast<UsfProg*>(upper->getChild(1));
    ASSERT_EQ(stereo->getVoice()->getSampleCount(), 2);
    EXPECT_FLOAT_EQ(stereo->getPan(), 0.0f);
    UsfSamp* grand = static_cast<UsfProg*>(upper->getChild(0))->getVoice()->getSample(0);
    EXPECT_EQ(grand->loopMode, 1);
    // The expected end is rounded down to a multiple of 64; 8000 = 125 * 64 stays as it is. The
    // start is then 8000 - 2000 + 1 = 6001, because both ends belong to the loop: 6001 to 8000 are
    // 2000 frames.
    EXPECT_EQ(grand->loopEnd, 8000u - 8000u % 64);
    EXPECT_EQ(grand->loopStart, grand->loopEnd - 2000 + 1);
    EXPECT_EQ(grand->getKind(), kUsfKindAkaiDisk);
}

TEST(UsfImportS13, TuningWordsAndNames)
{
    // The word is a signed fraction in 1/256 of a semitone: 256 gives 100 cents, 128 gives 50, and
    // 0xFF80, which is -128 as 16 bits, gives -50.
    EXPECT_EQ(UsfImportS13::tuningCents(0x0100), 100);
    EXPECT_EQ(UsfImportS13::tuningCents(0x0080), 50);
    EXPECT_EQ(UsfImportS13::tuningCents(int16_t(0xFF80)), -50);
}

TEST(UsfImportS13, DamagedDisksAreBoundedAndQuick)
{
    testsupport::TempDir dir;
    const Bytes good = standardDisk().build();
    // Searches the 100 volume entries of 16 bytes that start at byte 202. Byte 12 is zero in a
    // free entry, bytes 14 and 15 hold the block number, low byte first. Only the first letter is
    // compared, in the disk's own character code where A is 11, so P is 11 + 15 = 26. That is
    // sufficient while the volumes begin with different letters.
    const auto blockOf = [&](const std::string& volumeName) {
        // The first block of a volume's file directory.
        for (size_t v = 0; v < 100; ++v)
            if (good[202 + 16 * v + 12] != 0 && good[202 + 16 * v] == 11 + (volumeName[0] - 'A'))
                return size_t(good[202 + 16 * v + 14] | good[202 + 16 * v + 15] << 8);
        return size_t(0);
    };
    const size_t pianosDir = blockOf("PIANOS") * 8192;
    // The start block in the first 24-byte directory entry. The cases below write to sample header
    // fields in that block, so the first file of the volume has to be a sample.
    const size_t grandBlock = good[pianosDir + 20] | good[pianosDir + 21] << 8;
    // The block map begins at byte 1802 with two bytes for each block, so an entry can be sent
    // outside the map, or back to its own block to form an endless chain. As a signed 16-bit
    // number the partition size 0x8000 is -32768, which must not move the scan backwards.
    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"chain beyond the block map", [&](Bytes& b) { setLe16(b, 1802 + 2 * grandBlock, 7999); }},
        {"chain onto itself", [&](Bytes& b) { setLe16(b, 1802 + 2 * grandBlock, uint32_t(grandBlock)); }},
        {"header claims more frames than the chain", [&](Bytes& b) {
             // The header now claims 2147483647 frames, while its chain still has only the blocks
             // the sample was built with.
             setLe32(b, grandBlock * 8192 + 34, 0x7FFFFFFF);
             setLe32(b, grandBlock * 8192 + 38, 0x7FFFFFF0);
         }},
        {"program with 255 keygroups", [&](Bytes& b) {
             // Goes through the directory entries and picks the programs by their type byte 0x70,
             // then raises the keygroup count in the program's first block to 255. The chain has
             // far fewer records than that.
             for (size_t i = 0; i < 127; ++i)
                 if (b[pianosDir + 24 * i + 16] == 0x70)
                     b[(b[pianosDir + 24 * i + 20] | b[pianosDir + 24 * i + 21] << 8) * 8192 + 42] = 255;
         }},
        {"sample rate 0", [&](Bytes& b) { setLe16(b, grandBlock * 8192 + 138, 0); }},
        {"negative partition size", [](Bytes& b) { setLe16(b, 0, 0x8000); }},
        {"cut image", [](Bytes& b) { b.resize(40000); }},
        {"thirty partitions", [](Bytes& b) {
             // Every partition one block, each the same header: the scan stops at 26.
             Bytes head(b.begin(), b.begin() + 8192);
             // A size of one block makes each copy of the header a partition of its own, directly
             // followed by the next.
             setLe16(head, 0, 1);
             b.clear();
             for (int i = 0; i < 30; ++i)
                 b.insert(b.end(), head.begin(), head.end());
         }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        const std::string path = dir.path() + "/damaged.img";
        ASSERT_TRUE(writeFile(path, b));
        const auto begin = std::chrono::steady_clock::now();
        auto importer = openImage(path);
        ASSERT_TRUE(importer) << c.name;
        auto& akai = static_cast<UsfImportS13&>(*importer);
        EXPECT_LE(akai.getPartitionCount(), UsfImportS13::kMaxPartitions) << c.name;
        // The result is not checked: with a negative size or a cut image there may be no partition
        // left to open, and the loop then runs over whatever the folder lists.
        importer->UsfOpenFolder("Akai/Partition A");
        for (int32_t v = 0; v < importer->getFolderProgramCount() && v < 4; ++v) {
            const std::string volume = importer->getFolderProgramName(v);
            if (importer->UsfOpenFile(("Akai/Partition A/" + volume).c_str()) != kUsfOk)
                continue;
            UsfBank bank;
            for (int32_t p = 0; p < importer->getProgramCount(); ++p)
                importer->UsfLoadProgram(p, &bank);
            for (int32_t s = 0; s < importer->getInstrumentCount(); ++s) {
                std::unique_ptr<UsfSamp> sample(importer->newSample(s));
                // Five blocks of 8192 bytes hold 5 * 4096 = 20480 frames. The longest sample of
                // the disk has 9000, so this leaves room for whole blocks but not for the inflated
                // header counts.
                EXPECT_LE(sample->length, 5u * 4096) << c.name;
                EXPECT_LE(sample->loopEnd, sample->length) << c.name;
                EXPECT_LE(sample->sampleStart, sample->length) << c.name;
                readAll(*importer, sample.get());
            }
            importer->UsfOpenFolder("Akai/Partition A");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << c.name;
    }
}

TEST(UsfImportS13, AVolumeListsAtMost512Programs)
{
    testsupport::TempDir dir;
    AkaiDisk disk = standardDisk();
    Bytes b = disk.build();
    // Every one of the S3000 volume's 512 entries names a program.
    size_t synths = 0;
    // Byte 12 of the volume entry is 3 for the S3000 volume, which is how it is found without
    // comparing names.
    for (size_t v = 0; v < 100; ++v)
        if (b[202 + 16 * v + 12] == 3)
            synths = size_t(b[202 + 16 * v + 14] | b[202 + 16 * v + 15] << 8) * 8192;
    ASSERT_NE(synths, 0u);
    // Taken before the loop, which overwrites the first entry too. The 512 entries of 24 bytes
    // fill 12288 bytes and so run over into the next block.
    const Bytes first(b.begin() + long(synths), b.begin() + long(synths) + 24);
    for (size_t i = 0; i < 512; ++i) {
        std::memcpy(b.data() + synths + 24 * i, first.data(), 24);
        b[synths + 24 * i + 16] = 0x70;
    }
    const std::string path = dir.path() + "/many.img";
    ASSERT_TRUE(writeFile(path, b));
    auto importer = openImage(path);
    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/SYNTHS"), kUsfOk);
    EXPECT_EQ(importer->getProgramCount(), UsfImportS13::kMaxPrograms);
}

TEST(UsfImportS13, PartitionChains)
{
    testsupport::TempDir dir;
    AkaiDisk disk = standardDisk();
    const Bytes built = disk.build();
    // Cut out as one whole partition, so that it can be placed at other positions of a new image.
    const Bytes first(built.begin(), built.begin() + long(disk.partitionBlocks) * 8192);
    // A partition of one block without volumes, with the tag or without.
    const auto empty = [](bool tag, bool marker) {
        Bytes p(8192, 0);
        setLe16(p, 0, 1);
        const uint8_t mark[12] = {0x00, 0x00, 0x05, 0x0D, 0x0A, 0x1A, 0x0F, 0x27, 0x14, 0x34, 0x19, 0x41};
        if (tag)
            std::memcpy(p.data() + 2, mark, 12);
        if (marker)
            setLe16(p, 198, 0xD1D5);
        return p;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The scan steps from header to header by the partition size. An empty partition in the middle
    // counts, because dropping it would turn C into B; empty ones at the end do not. After a wrong
    // tag, the end marker or a size of 0, which gives no step, the intact third partition must not
    // be found.
    const struct
    {
        const char* name;
        Bytes image;
        int32_t partitions;
    } cases[] = {
        {"a middle partition without volumes keeps its letter", join({first, empty(true, false), first}), 3},
        {"partitions without volumes at the end are dropped", join({first, empty(true, false), empty(true, false)}), 1},
        {"a tag mismatch ends the chain", join({first, empty(false, false), first}), 1},
        {"the end marker ends the chain", join({first, empty(true, true), first}), 1},
        {"a size of 0 ends the chain", join({first, Bytes(8192, 0), first}), 1},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path() + "/chain.img";
        ASSERT_TRUE(writeFile(path, c.image));
        auto importer = openImage(path);
        ASSERT_TRUE(importer) << c.name;
        EXPECT_EQ(static_cast<UsfImportS13&>(*importer).getPartitionCount(), c.partitions) << c.name;
        // Partition C has the same bytes as A at another place of the image. Its frames come out
        // right only if block numbers are counted from the partition's own start.
        if (c.partitions == 3) {
            ASSERT_EQ(importer->UsfOpenFolder("Akai/Partition B"), kUsfOk);
            EXPECT_EQ(importer->getFolderProgramCount(), 0);
            ASSERT_EQ(importer->UsfOpenFile("Akai/Partition C/SYNTHS"), kUsfOk);
            EXPECT_EQ(importer->getProgramCount(), 1);
            std::unique_ptr<UsfSamp> saw(importer->newSample(0));
            EXPECT_EQ(readAll(*importer, saw.get()), ramp(5000, 300));
        }
    }
}

TEST(UsfImportS13, AChainThatStepsBackReadsWhole)
{
    // In a partition of 40 blocks the second volume's sample takes blocks
    // 35, 37, 39, 8, 10, 12 and 14: its chain goes back below its second block.
    testsupport::TempDir dir;
    AkaiDisk disk;
    AkaiVolume first, second;
    first.name = "FIRST";
    second.name = "SECOND";
    second.s3000 = true;
    AkaiSample big, stepping;
    big.name = "BIG";
    big.frames = ramp(50000, 3);
    stepping.name = "STEPPING";
    // 25000 frames and the 192-byte header are 50192 bytes, a little over six blocks of 8192,
    // hence the seven blocks of the chain.
    stepping.frames = ramp(25000, 17);
    first.samples = {big};
    second.samples = {stepping};
    first.programs = {{"ONE", {{0, 127, {{"BIG"}}}}}};
    disk.volumes = {first, second};
    disk.partitionBlocks = 40;
    const std::string path = dir.path() + "/stepping.img";
    ASSERT_TRUE(writeFile(path, disk.build()));
    auto importer = openImage(path);
    ASSERT_EQ(importer->UsfOpenFile("Akai/Partition A/SECOND"), kUsfOk);
    std::unique_ptr<UsfSamp> sample(importer->newSample(0));
    EXPECT_EQ(sample->length, 25000u);
    EXPECT_EQ(readAll(*importer, sample.get()), stepping.frames);
}
