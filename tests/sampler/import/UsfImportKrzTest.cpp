/*
 * Checks the KRZ importer on files built in memory and on FAT disk images built with mkfs.fat and
 * mtools, which must be installed for the disk tests. Each test writes its input into its own
 * temporary folder, gets an importer from UsfLib, opens the file or image, and compares listings,
 * program trees and sample frames with what the fixture put in. Frames follow one numeric pattern,
 * so a read from a wrong position shows up as wrong data. On disks mtools acts as an independent
 * second reader. The damage tests bound object counts, positions and elapsed time as well as
 * result codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportKrz.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfStream.h"
#include "sampler/import/UsfVoice.h"
#include "tests/sampler/import/SamplerDiskTestSupport.h"
#include "tests/support/TempHome.h"

using namespace disktest;

namespace krztest {

// 7919 shares no factor with 60000, so any 60000 consecutive frames all differ, and the values
// stay within -30000..29999, which fits int16_t. Frame 0 is -30000 and frame 1 is -22081, so a
// read that is off by a single frame fails the comparison.
int16_t frameAt(size_t i)
{
    return int16_t(int32_t((i * 7919) % 60000) - 30000);
}

std::vector<int16_t> testFrames(size_t n)
{
    std::vector<int16_t> frames(n);
    for (size_t i = 0; i < n; ++i)
        frames[i] = frameAt(i);
    return frames;
}

// PIANO (mono, frames 0..999, looped from 100), STR-L and STR-R (a split
// pair at 1000 and 1500), PAD (stereo, channels at 2000 and 2500); one
// program whose keymap gives keys 12-13 to PIANO and 14-15 to STR-L.
Bytes standardKrz()
{
    // end is the index of the last frame, not one past it: 999 gives PIANO 1000 frames, and
    // left.end 1499 stops right before STR-R at 1500. The five ranges cover the 3000 frames
    // without gap or overlap; tests slice by these numbers, so change both together.
    KrzHeader piano;
    piano.end = 999;
    piano.loopStart = 100;
    KrzHeader left, right, padLeft, padRight;
    left.start = left.loopStart = 1000;
    left.end = 1499;
    right.start = right.loopStart = 1500;
    right.end = 1999;
    padLeft.start = padLeft.loopStart = 2000;
    padLeft.end = 2499;
    padRight.start = padRight.loopStart = 2500;
    padRight.end = 2999;
    // Objects refer to each other by id: the layer names keymap 200, whose entries name samples 1
    // and 2. No entry names 3 or 4, so STR-R and PAD are reached through the sample lists and not
    // through the program. The last entry has sample id 0 and yields no zone.
    return krzFile({krzSample(1, "PIANO", {piano}, false), krzSample(2, "STR-L", {left}, false),
                    krzSample(3, "STR-R", {right}, false), krzSample(4, "PAD", {padLeft, padRight}, true),
                    krzKeymap(200, "GrandMap", {{0, 1, 1}, {0, 1, 1}, {0, 2, 1}, {0, 2, 1}, {0, 0, 1}}),
                    krzProgram(1, "GRAND", {KrzLayer{0, 127, 0, 0, 200, 0}})},
                   testFrames(3000));
}

// Expected content of a sample that starts at frame from. The pattern depends on the absolute
// index, so the leading frames are generated too and then dropped.
std::vector<int16_t> slice(size_t from, size_t count)
{
    const std::vector<int16_t> all = testFrames(from + count);
    return std::vector<int16_t>(all.begin() + long(from), all.end());
}

// The caller owns the importer, which outlives the local UsfLib that made it. A result of -100
// reports that no importer was created, so a caller that asserts kUsfOk stops before it touches
// the null pointer.
std::unique_ptr<UsfImport> openKrzFile(const std::string& path, int32_t* result)
{
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileKurzweil));
    *result = importer ? importer->UsfOpenFile(path.c_str()) : -100;
    return importer;
}

} // namespace krztest

using namespace krztest;

TEST(UsfImportKrz, ListsAndLoadsAProgramOfAFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/grand.krz";
    ASSERT_TRUE(writeFile(path, standardKrz()));
    int32_t result = 0;
    auto importer = openKrzFile(path, &result);
    ASSERT_EQ(result, kUsfOk);

    ASSERT_EQ(importer->getProgramCount(), 1);
    EXPECT_STREQ(importer->getProgramName(0), "GRAND");
    // Four sample objects give three entries: STR-L and STR-R are joined under their common stem
    // STR, while PAD is already one stereo object. The instrument list below goes the other way
    // and names each channel, five in all.
    ASSERT_EQ(importer->getSampleCount(), 3);
    EXPECT_STREQ(importer->getSampleName(0), "PIANO");
    EXPECT_STREQ(importer->getSampleName(1), "STR");
    EXPECT_STREQ(importer->getSampleName(2), "PAD");
    std::vector<std::string> instruments;
    for (int32_t i = 0; i < importer->getInstrumentCount(); ++i)
        instruments.push_back(importer->getInstrumentName(i));
    EXPECT_EQ(instruments, (std::vector<std::string>{"PIANO", "STR-L", "STR-R", "PAD-L", "PAD-R"}));

    // getSample hands over a new voice that the caller must delete, hence the unique_ptr. In a
    // joined pair the left half comes first.
    std::unique_ptr<UsfVoice> pair(importer->getSample(1));
    ASSERT_EQ(pair->getSampleCount(), 2);
    EXPECT_STREQ(pair->getSample(0)->getName(), "STR-L");
    EXPECT_STREQ(pair->getSample(1)->getName(), "STR-R");
    EXPECT_EQ(readAll(*importer, pair->getSample(1)), slice(1500, 500));

    std::unique_ptr<UsfVoice> pad(importer->getSample(2));
    ASSERT_EQ(pad->getSampleCount(), 2);
    EXPECT_EQ(readAll(*importer, pad->getSample(0)), slice(2000, 500));
    EXPECT_EQ(readAll(*importer, pad->getSample(1)), slice(2500, 500));

    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* program = bank.getProgram(0);
    ASSERT_TRUE(program);
    // The loaded tree has three levels: the program, a layer that takes its name from the keymap,
    // and below it one child per run of keys that share a sample.
    UsfProg* layer = static_cast<UsfProg*>(program->getFirstChild());
    ASSERT_TRUE(layer);
    EXPECT_STREQ(layer->getName(), "GrandMap");
    ASSERT_EQ(layer->getChildCount(), 2);
    // Keymap entry 0 stands for key 12. Entries 0 and 1 name sample 1 and give 12-13, entries 2
    // and 3 name sample 2 and give 14-15.
    struct Zone
    {
        int32_t low, high;
        const char* sample;
    } zones[] = {{12, 13, "PIANO"}, {14, 15, "STR-L"}};
    for (int32_t z = 0; z < 2; ++z) {
        auto* zone = static_cast<UsfProg*>(layer->getChild(z));
        // Preset to -1, so a getKeyRange that writes nothing fails the checks below.
        int32_t low = -1, high = -1;
        zone->getKeyRange(low, high);
        EXPECT_EQ(low, zones[z].low);
        EXPECT_EQ(high, zones[z].high);
        ASSERT_TRUE(zone->getVoice());
        ASSERT_EQ(zone->getVoice()->getSampleCount(), 1);
        EXPECT_STREQ(zone->getVoice()->getSample(0)->getName(), zones[z].sample);
    }
    UsfSamp* piano = static_cast<UsfProg*>(layer->getChild(0))->getVoice()->getSample(0);
    // standardKrz sets neither the rate nor the root key, so these two lines pin what an untouched
    // KrzHeader imports as. A change to its defaults has to be matched here.
    EXPECT_EQ(piano->sampleRate, 44100u);
    EXPECT_EQ(piano->rootKey, 60);
    EXPECT_EQ(piano->length, 1000u);
    EXPECT_EQ(piano->loopStart, 100u);
    // loopEnd is inclusive like the header's end: the last of 1000 frames is 999.
    EXPECT_EQ(piano->loopEnd, 999u);
    EXPECT_EQ(piano->loopMode, 1);
    EXPECT_EQ(piano->fineTune - piano->tuneOffset, 0); // plays at its recorded pitch
    EXPECT_EQ(readAll(*importer, piano), slice(0, 1000));

    // The path of one instrument is the file's path with the instrument name appended as if the
    // file were a folder. sourceOffset counts frames, not bytes: 2500 is padRight.start.
    std::unique_ptr<UsfSamp> located(importer->locatePath((path + "/PAD-R").c_str()));
    ASSERT_TRUE(located);
    EXPECT_EQ(located->sourceOffset, 2500u);
}

TEST(UsfImportKrz, HeaderDetailsFollowTheFile)
{
    testsupport::TempDir dir;
    // The three samples share frames 0-9; this test looks at names, rates and tuning, not at
    // content.
    KrzHeader a, b, fast;
    a.rootKey = 48;
    a.end = b.end = fast.end = 9;
    b.rootKey = 48;
    // The period is in nanoseconds: 1000000000 / 20833 = 48000.77, which rounds to the 48001
    // expected below. Truncation would give 48000.
    fast.period = 20833;
    fast.fine = 5;
    const std::string path = dir.path() + "/dup.krz";
    ASSERT_TRUE(writeFile(path, krzFile({krzSample(1, "BASS", {a}, false), krzSample(2, "BASS", {b}, false),
                                         krzSample(3, "FAST", {fast}, false)},
                                        testFrames(20))));
    int32_t result = 0;
    auto importer = openKrzFile(path, &result);
    ASSERT_EQ(result, kUsfOk);
    ASSERT_EQ(importer->getSampleCount(), 3);
    // Equal names are kept apart, not merged: the second BASS gets its root key as a suffix, with
    // key 48 written as C3.
    EXPECT_STREQ(importer->getSampleName(1), "BASS-C3");
    std::unique_ptr<UsfSamp> sample(importer->newSample(2));
    EXPECT_EQ(sample->sampleRate, 48001u);
    // The net tuning is fineTune minus tuneOffset, and it has the opposite sign of the header's
    // fine value: 5 becomes -5.
    EXPECT_EQ(sample->fineTune - sample->tuneOffset, -5);
}

TEST(UsfImportKrz, KeymapVelocityZonesAndUnmappedSamples)
{
    testsupport::TempDir dir;
    KrzHeader h;
    h.end = 99;
    // Level 1 above level 0: zone 0 takes velocities 0-15, zone 1 the rest.
    const std::vector<uint16_t> levels = {0, 1, 1, 1, 1, 1, 1, 1, 0};
    const std::string path = dir.path() + "/vel.krz";
    ASSERT_TRUE(writeFile(path, krzFile({krzSample(1, "ONE", {h}, false),
                                         krzKeymap(5, "Map", {{0, 1, 1}, {0, 168, 1}, {0, 0, 1}}, levels),
                                         krzProgram(1, "VEL", {KrzLayer{0, 127, 0, 0, 5, 0}})},
                                        testFrames(100))));
    int32_t result = 0;
    auto importer = openKrzFile(path, &result);
    ASSERT_EQ(result, kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    auto* layer = static_cast<UsfProg*>(bank.getProgram(0)->getFirstChild());
    // One usable sample still gives two children, one for each velocity level. The first covers 16
    // velocities, the second 112, which is seven bands of 16 and matches the seven ones in levels.
    ASSERT_EQ(layer->getChildCount(), 2); // sample id 168 maps nothing
    int32_t low, high;
    static_cast<UsfProg*>(layer->getChild(0))->getVelocityRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 15);
    static_cast<UsfProg*>(layer->getChild(1))->getVelocityRange(low, high);
    EXPECT_EQ(low, 16);
    EXPECT_EQ(high, 127);
    // Entry 0 alone names an existing sample, so the key range is the single key 12.
    static_cast<UsfProg*>(layer->getChild(0))->getKeyRange(low, high);
    EXPECT_EQ(low, 12);
    EXPECT_EQ(high, 12);
}

TEST(UsfImportKrz, DamagedFilesAreRefusedOrCutQuickly)
{
    testsupport::TempDir dir;
    const Bytes good = standardKrz();
    // Where the first object's block starts and the size that fits the tables.
    struct Case
    {
        // name labels a failed check, result is the code that opening must return, and maxObjects
        // is an upper bound on the objects kept, not an exact count.
        const char* name;
        Bytes bytes;
        int32_t result;
        int32_t maxObjects;
    };
    std::vector<Case> cases;
    {
        Bytes b = good;
        b[0] = 'X';
        cases.push_back({"no PRAM", b, kUsfErrInvalid, 0});
    }
    {
        // Keeps the 32 bytes ahead of the first block and puts a zero size word behind them. That
        // ends the object list at once, which is a valid empty file and not an error.
        Bytes b(good.begin(), good.begin() + 32);
        b.resize(36, 0);
        cases.push_back({"empty list", b, kUsfOk, 0});
    }
    {
        Bytes b(good.begin(), good.begin() + 100);
        cases.push_back({"cut inside the second block", b, kUsfOk, 1});
    }
    {
        Bytes b = good;
        // Offset 32 holds the first block's signed big-endian size. Valid blocks store it negated,
        // so the parser has to check the sign as well as the distance before it steps on.
        setBe32(b, 32, 0x7FFFFFF0u); // a positive size leading far out of the file
        cases.push_back({"block out of the file", b, kUsfOk, 0});
    }
    {
        Bytes b = good;
        // This is the lowest int32_t, -2147483648. Its positive counterpart does not fit in 32
        // bits, so a plain negation would overflow.
        setBe32(b, 32, 0x80000000u); // a size without magnitude in 32 bits
        cases.push_back({"smallest size", b, kUsfOk, 0});
    }
    {
        Bytes b = good;
        // A length of 3 is less than the four bytes of the size field itself, so stepping by it
        // would land inside the same block.
        setBe32(b, 32, uint32_t(-3)); // shorter than its own head
        cases.push_back({"tiny block", b, kUsfOk, 0});
    }
    {
        Bytes b = good;
        setBe16(b, 32 + 8, 30);
        cases.push_back({"long name field", b, kUsfOk, 1});
    }
    {
        Bytes b = good;
        setBe16(b, 32 + 10 + 5 + 2, 0xFFFF); // PIANO claims 65536 headers
        cases.push_back({"header count", b, kUsfOk, 1});
    }
    {
        // The ids repeat after 256 objects, so the limit has to hold for the number of blocks, not
        // for distinct ids.
        std::vector<KrzObject> many;
        for (int32_t i = 0; i < 3000; ++i)
            many.push_back({50, i & 0xFF, "X", {}});
        cases.push_back({"more objects than the table", krzFile(many, {}), kUsfOk, UsfImportKrz::kMaxObjects});
    }
    {
        std::vector<KrzObject> many;
        KrzHeader h;
        // With an inclusive end, 0 still means one frame, so a pool of a single frame serves all
        // 700 samples.
        h.end = 0;
        for (int32_t i = 0; i < 700; ++i)
            many.push_back(krzSample(i % 1000, "S" + std::to_string(i), {h}, false));
        cases.push_back({"more samples than the visible table", krzFile(many, {0}), kUsfOk, UsfImportKrz::kMaxObjects});
    }
    // Every case reuses one path. The importer is local to the loop body, so it is gone before the
    // next case overwrites the file.
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/damaged.krz";
        ASSERT_TRUE(writeFile(path, c.bytes));
        const auto begin = std::chrono::steady_clock::now();
        int32_t result = 0;
        auto importer = openKrzFile(path, &result);
        // This check does not stop the test, so the calls below also run after a refused open. An
        // importer that failed must still answer its count queries.
        EXPECT_EQ(result, c.result) << c.name;
        auto* krz = static_cast<UsfImportKrz*>(importer.get());
        EXPECT_LE(krz->getObjectCount(), c.maxObjects) << c.name;
        EXPECT_LE(krz->getSampleCount(), UsfImportKrz::kMaxVisible) << c.name;
        UsfBank bank;
        for (int32_t p = 0; p < importer->getProgramCount(); ++p)
            importer->UsfLoadProgram(p, &bank);
        for (int32_t s = 0; s < importer->getSampleCount(); ++s) {
            std::unique_ptr<UsfVoice> voice(importer->getSample(s));
            UsfSamp* sample = voice->getSample(0);
            // Positions stay inside the frames the file holds.
            EXPECT_LE(sample->loopEnd, sample->length) << c.name;
            // A frame takes two bytes, so a file of 100 bytes holds at most 50; the extra 1 is
            // slack. A length taken unchecked from a damaged header would exceed this.
            EXPECT_LE(sample->length, c.bytes.size() / 2 + 1) << c.name;
        }
        // Catches work that grows with a claimed size or count instead of with the bytes present.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << c.name;
    }
}

// --- FAT disks

namespace krztest {

struct FatImage
{
    std::string path;
    // Keys have no leading slash, the same form that mdirListing and ourListing produce. Text
    // files are recorded too, so readers of this map must skip them.
    std::map<std::string, Bytes> files; // full path below the root -> content
};

// Also runs mkfs.fat, which ignores the variable. Error output is merged into the captured text,
// and success is judged by the exit status alone.
bool mtools(const std::string& args)
{
    int status = 0;
    run("MTOOLS_SKIP_CHECK=1 " + args + " 2>&1", &status);
    return status == 0;
}

// mkfs.fat makes the volume; mtools adds folders and files. Small files
// written and partly deleted before the big ones leave holes, so the later
// files are fragmented. The system name in the boot sector becomes one that
// marks a FAT medium.
bool makeFatImage(const testsupport::TempDir& dir, const std::string& name, int32_t fatBits, int32_t kilobytes,
                  FatImage& image)
{
    image.path = dir.path() + "/" + name;
    std::string mkfs = "mkfs.fat -C -F " + std::to_string(fatBits) + " ";
    // FAT32 needs at least 65525 clusters. At 40960 KB there are 81920 sectors of 512 bytes, so
    // one sector per cluster leaves roughly 80600 clusters, while two per cluster would leave too
    // few.
    if (fatBits == 32)
        mkfs += "-S 512 -s 1 ";
    if (!mtools(mkfs + image.path + " " + std::to_string(kilobytes)))
        return false;
    const std::string img = " -i " + image.path + " ";
    // Parents come before children, because mmd does not create missing parent folders.
    for (const char* folder : {"::/PIANO", "::/PIANO/SUB", "::/EMPTY", "::/TEXTS"})
        if (!mtools("mmd" + img + folder))
            return false;
    const auto copy = [&](const std::string& target, const Bytes& content) {
        const std::string local = dir.path() + "/copy.bin";
        writeFile(local, content);
        image.files[target] = content;
        return mtools("mcopy" + img + local + " ::/" + target);
    };
    for (int32_t i = 0; i < 8; ++i)
        if (!copy("FILL" + std::to_string(i) + ".K25", Bytes(700, uint8_t(i))))
            return false;
    // On 512-byte clusters each 700-byte file takes two clusters, so deleting every second one
    // leaves two-cluster holes. The 9000-byte files need 18 clusters and cannot fit into one hole.
    // Deleted names also leave the map, since they must not be listed.
    for (int32_t i = 1; i < 8; i += 2) {
        image.files.erase("FILL" + std::to_string(i) + ".K25");
        if (!mtools("mdel" + img + "::/FILL" + std::to_string(i) + ".K25"))
            return false;
    }
    Bytes big(9000);
    // i * 31 alone repeats every 256 bytes, which would make all 512-byte clusters identical and
    // hide a wrong cluster order. The i / 251 term breaks that: byte 0 is 0, byte 512 is 2.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 + i / 251);
    if (!copy("PIANO/GRAND.KRZ", standardKrz()) || !copy("PIANO/SUB/DEEP.K26", big) ||
        !copy("PIANO/NOTES.TXT", Bytes(100, 'x')) || !copy("TEXTS/README.TXT", Bytes(10, 'y')) ||
        !copy("TOP.KRZ", big))
        return false;
    // The eight characters fill bytes 3-10 exactly; the sector size starts at byte 11 and must
    // stay intact.
    return patchFile(image.path, 3, "KMSI1.00", 8);
}

// Every folder and registered file below the root as mdir lists them.
std::set<std::string> mdirListing(const std::string& path)
{
    std::set<std::string> names;
    std::istringstream lines(run("MTOOLS_SKIP_CHECK=1 mdir -/ -b -i " + path + " ::"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("::/", 0) != 0)
            continue;
        // Drops the "::/" and, for folders, the closing slash: "::/PIANO/SUB/" becomes
        // "PIANO/SUB". The extension test ignores case, but the name is stored as mdir prints it.
        line = line.substr(3);
        const bool folder = !line.empty() && line.back() == '/';
        if (folder)
            line.pop_back();
        std::string upper = line;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        const std::string ext = upper.size() > 4 ? upper.substr(upper.size() - 4) : "";
        if (folder || ext == ".KRZ" || ext == ".K25" || ext == ".K26")
            names.insert(line);
    }
    return names;
}

std::set<std::string> ourListing(UsfImportKrz& krz)
{
    // Parents first: the entries of one folder are consecutive.
    std::map<int32_t, std::string> paths;
    std::set<std::string> names;
    // Entry 0 is the root and adds no prefix. A child's path is built from its parent's, so
    // paths[i] must be filled before entry i is visited, which holds while children have higher
    // indices than their parent.
    for (int32_t i = 0; i < krz.getEntryCount(); ++i) {
        const auto* e = krz.getEntry(i);
        if (e->firstChild > 0)
            for (int32_t c = e->firstChild; c > 0;) {
                paths[c] = (i == 0 ? std::string() : paths[i] + "/") + krz.getEntryName(c);
                const auto* child = krz.getEntry(c);
                // Siblings must have rising indices; anything else ends the chain, so a loop in
                // the links cannot hang the test.
                c = child->next > c ? child->next : -1;
            }
    }
    for (auto& [index, path] : paths)
        names.insert(path);
    return names;
}

Bytes readThroughDisk(UsfImportKrz& krz, const std::string& path, size_t size)
{
    Bytes bytes(size);
    // The first path part stands for the format, and the rest is the path on the disk. Once the
    // file is open, position 0 of the data source is the file's first byte, not the image's.
    if (!krz.openFileByPath(("Kurzweil/" + path).c_str()))
        return {};
    krz.getDataSource()->seek(0);
    krz.getDataSource()->read(bytes.data(), 1, int32_t(size));
    return bytes;
}

} // namespace krztest

TEST(UsfImportDos, ReadsFatVolumesAsMtoolsDoes)
{
    testsupport::TempDir dir;
    for (const auto& [bits, kilobytes] : {std::pair{12, 1440}, std::pair{16, 20480}, std::pair{32, 40960}}) {
        FatImage image;
        ASSERT_TRUE(makeFatImage(dir, "fat" + std::to_string(bits) + ".img", bits, kilobytes, image)) << bits;
        UsfLib lib;
        std::unique_ptr<UsfImport> importer(lib.newImageImport(image.path.c_str()));
        ASSERT_TRUE(importer) << bits;
        // An unchecked cast: it relies on newImageImport choosing UsfImportKrz for this image.
        auto& krz = static_cast<UsfImportKrz&>(*importer);
        EXPECT_FALSE(krz.isFileMode());
        ASSERT_TRUE(krz.isDiskImport()) << bits;
        EXPECT_EQ(krz.getFatBits(), bits);

        const std::set<std::string> expected = mdirListing(image.path);
        // Guards the reference itself: if mdir printed nothing, comparing the sets would prove
        // nothing about nested folders.
        EXPECT_TRUE(expected.count("PIANO/SUB/DEEP.K26")) << bits;
        EXPECT_EQ(ourListing(krz), expected) << bits;

        // The file's clusters are not consecutive, and it reads as mtype gives it.
        for (const auto& [path, content] : image.files) {
            if (path.find(".TXT") != std::string::npos)
                continue;
            const std::string local = dir.path() + "/mtype.bin";
            run("MTOOLS_SKIP_CHECK=1 mtype -i " + image.path + " ::/" + path + " > " + local);
            // Tests the fixture before the importer: if mtype disagrees with the recorded content,
            // the image is wrong and the next check means little.
            EXPECT_EQ(readFile(local), content) << path;
            EXPECT_EQ(readThroughDisk(krz, path, content.size()), content) << bits << " " << path;
        }

        // Browsing and importing through the disk.
        ASSERT_EQ(importer->getFormatCount(), 1);
        EXPECT_STREQ(importer->getFormatName(0), "Kurzweil");
        ASSERT_EQ(importer->UsfOpenFolder("Kurzweil"), kUsfOk);
        std::set<std::string> folders, files;
        for (int32_t i = 0; i < importer->getFolderCount(); ++i)
            folders.insert(importer->getFolderName(i));
        for (int32_t i = 0; i < importer->getFolderProgramCount(); ++i)
            files.insert(importer->getFolderProgramName(i));
        // EMPTY and TEXTS hold nothing registered: they list without entries.
        EXPECT_EQ(folders, (std::set<std::string>{"PIANO", "EMPTY", "TEXTS"}));
        EXPECT_EQ(files, (std::set<std::string>{"FILL0.K25", "FILL2.K25", "FILL4.K25", "FILL6.K25", "TOP.KRZ"}));
        // The first path part is not compared with the format name. PIANO counts one file:
        // NOTES.TXT is not registered, and DEEP.K26 lies one folder further down.
        ASSERT_EQ(importer->UsfOpenFolder("Anything/PIANO"), kUsfOk);
        EXPECT_EQ(importer->getFolderProgramCount(), 1);
        EXPECT_EQ(importer->UsfOpenFolder("Kurzweil/NOWHERE"), kUsfErrNotFound);
        // File paths start from the top, so the failed folder open just before has no effect here.
        ASSERT_EQ(importer->UsfOpenFile("Kurzweil/PIANO/GRAND.KRZ"), kUsfOk);
        ASSERT_EQ(importer->getProgramCount(), 1);
        std::unique_ptr<UsfVoice> pad(importer->getSample(2));
        ASSERT_EQ(pad->getSampleCount(), 2);
        // The right channel starts 5000 bytes into the sample data, so reading it has to follow
        // the file's scattered clusters.
        EXPECT_EQ(readAll(*importer, pad->getSample(1)), slice(2500, 500)) << bits;
        UsfBank bank;
        EXPECT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
        EXPECT_EQ(importer->UsfOpenFile("Kurzweil/PIANO/NONE.KRZ"), kUsfErrNotFound);
    }
}

TEST(UsfImportDos, DamagedVolumesAreRefusedQuickly)
{
    testsupport::TempDir dir;
    FatImage image;
    ASSERT_TRUE(makeFatImage(dir, "base.img", 12, 1440, image));
    const Bytes base = readFile(image.path);
    // Offsets of the standard 1.44 MB layout: FAT at 512, root at 9728, data at 16896.
    const size_t fat = 512, root = 9728;
    size_t pianoEntry = 0;
    for (size_t at = root; at < root + 224 * 32; at += 32)
        if (std::memcmp(base.data() + at, "PIANO   ", 8) == 0)
            pianoEntry = at;
    ASSERT_NE(pianoEntry, 0u);
    const uint32_t pianoCluster = base[pianoEntry + 26] | base[pianoEntry + 27] << 8;
    // Data clusters are numbered from 2, so cluster 2 starts at 16896 and cluster 3 at 17408.
    const size_t pianoDir = 16896 + (pianoCluster - 2) * 512;
    struct Case
    {
        const char* name;
        // Boot sector offsets used below: 11 is bytes per sector, 13 sectors per cluster, 14
        // reserved sectors, 22 sectors per FAT. With 60000 reserved sectors the FAT would start
        // near 30.7 million bytes, in an image of 1474560.
        std::function<void(Bytes&)> damage;
        // Unusable boot fields prevent mounting. Damage to folders or chains does not, so the walk
        // itself has to cope: cluster 0xFF0 is 4080, while this volume's clusters end at 2848.
        bool mounts;
    } cases[] = {
        {"cluster size 0", [](Bytes& b) { b[13] = 0; }, false},
        {"sector size 0", [](Bytes& b) { setLe16(b, 11, 0); }, false},
        {"no FAT", [](Bytes& b) { setLe16(b, 22, 0); }, false},
        {"FAT beyond the image", [](Bytes& b) { setLe16(b, 14, 60000); }, false},
        {"folder leading to its parent", [&](Bytes& b) {
             // PIANO's SUB entry points back at PIANO's own cluster.
             for (size_t at = pianoDir; at < pianoDir + 512; at += 32)
                 if (std::memcmp(b.data() + at, "SUB     ", 8) == 0)
                     setLe16(b, at + 26, pianoCluster);
         }, true},
        {"directory chain loop", [&](Bytes& b) {
             // PIANO's cluster names itself as its successor.
             const size_t at = fat + pianoCluster * 3 / 2;
             uint32_t pair = b[at] | b[at + 1] << 8;
             // FAT12 packs two 12-bit entries into three bytes. An even cluster uses the low 12
             // bits of the pair, an odd one the high 12, and the mask keeps the neighbour's four
             // bits. Cluster 3 sits at byte 4 of the table and is written as 0x030 above the kept
             // low nibble.
             pair = (pianoCluster & 1) ? (pair & 0x000F) | pianoCluster << 4 : (pair & 0xF000) | pianoCluster;
             setLe16(b, at, pair);
         }, true},
        {"cluster beyond the table", [&](Bytes& b) { setLe16(b, pianoEntry + 26, 0xFF0); }, true},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so the damage does not add up.
        Bytes b = base;
        c.damage(b);
        const std::string path = dir.path() + "/damaged.img";
        ASSERT_TRUE(writeFile(path, b));
        const auto begin = std::chrono::steady_clock::now();
        UsfLib lib;
        std::unique_ptr<UsfImport> importer(lib.newImageImport(path.c_str()));
        ASSERT_TRUE(importer) << c.name;
        auto& krz = static_cast<UsfImportKrz&>(*importer);
        EXPECT_EQ(krz.isDiskImport(), c.mounts) << c.name;
        // The healthy image has a dozen entries: the root, four folders and seven registered
        // files. Following a looped folder again and again would soon pass 64.
        EXPECT_LT(krz.getEntryCount(), 64) << c.name;
        // No particular result is required here, since damage may or may not hide a file. Whatever
        // does open has its programs loaded, which sends reads through the damaged structures.
        for (const char* file : {"K/PIANO/GRAND.KRZ", "K/TOP.KRZ", "K/PIANO/SUB/DEEP.K26"})
            if (importer->UsfOpenFile(file) == kUsfOk) {
                UsfBank bank;
                for (int32_t p = 0; p < importer->getProgramCount(); ++p)
                    importer->UsfLoadProgram(p, &bank);
            }
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5)) << c.name;
    }
}

TEST(UsfImportDos, InsigniaDisksStartBehindTheirTag)
{
    testsupport::TempDir dir;
    FatImage image;
    ASSERT_TRUE(makeFatImage(dir, "plain.img", 12, 1440, image));
    // The tag sits at byte 2 of a zero-filled lead-in, and the complete FAT volume follows at
    // kInsigniaOffset. Every disk position therefore has to be shifted by that amount.
    Bytes shifted(UsfImportDos::kInsigniaOffset, 0);
    std::memcpy(shifted.data() + 2, "IINSIGNIA", 9);
    const Bytes plain = readFile(image.path);
    shifted.insert(shifted.end(), plain.begin(), plain.end());
    const std::string path = dir.path() + "/insignia.img";
    ASSERT_TRUE(writeFile(path, shifted));
    UsfLib lib;
    std::unique_ptr<UsfImport> importer(lib.newImageImport(path.c_str()));
    ASSERT_TRUE(importer);
    auto& krz = static_cast<UsfImportKrz&>(*importer);
    // mdir reads the plain image, which has no lead-in, so the listing from the shifted copy must
    // equal that of the original volume.
    EXPECT_EQ(ourListing(krz), mdirListing(image.path));
    EXPECT_EQ(readThroughDisk(krz, "PIANO/GRAND.KRZ", standardKrz().size()), standardKrz());
}
