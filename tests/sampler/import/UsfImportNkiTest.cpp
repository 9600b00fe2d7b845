#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportNki.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfVoice.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;

namespace {

using NkiBytes = std::vector<uint8_t>;

void nkiWrite(const fs::path& path, const NkiBytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

NkiBytes nkiRead(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return NkiBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A Kontakt 1 file of this description.
NkiBytes kontakt1(const std::string& text)
{
    NkiBytes out = {'N', 'I', 'K', '1'};
    out.resize(36, 0);
    uLongf size = compressBound(uLong(text.size()));
    NkiBytes packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 6);
    out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(size));
    return out;
}

struct NkiFixture
{
    testsupport::TempDir dir;
    fs::path folder;

    NkiFixture()
    {
        folder = fs::path(dir.path()) / "Library" / "Instruments";
        fs::create_directories(folder.parent_path());
        fs::copy(testsupport::sourcePath("tests/fixtures/nki"), folder, fs::copy_options::recursive);
    }
};

struct NkiOpened
{
    std::unique_ptr<UsfImport> importer;
    int32_t result;

    explicit NkiOpened(const fs::path& path)
    {
        UsfLib lib;
        importer.reset(lib.newFileImport(kUsfFileKontakt));
        result = importer->UsfOpenFile(path.c_str());
    }
    UsfImportNki& nki() { return static_cast<UsfImportNki&>(*importer); }
};

UsfProg* nkiChild(UsfNode* node, int i)
{
    return static_cast<UsfProg*>(node->getChild(i));
}

std::string nkiSamplePath(UsfProg* zone)
{
    char path[1024];
    zone->getVoice()->getSample(0)->getFullPath(path, sizeof path);
    return path;
}

// The element reader over plain text (no inflating).
struct Elements
{
    testsupport::TempDir dir;
    std::unique_ptr<UsfImportAdv> reader;

    explicit Elements(const std::string& text)
    {
        const fs::path path = fs::path(dir.path()) / "text.xml";
        nkiWrite(path, NkiBytes(text.begin(), text.end()));
        auto* data = new UsfDataFile();
        data->markOwned();
        reader = std::make_unique<UsfImportAdv>(data);
        reader->openDataFile(path.c_str(), false);
        reader->resetElementReader();
    }
    std::string next(int32_t depth)
    {
        char name[64];
        return reader->readElement(depth, name, sizeof name) ? name : "(none)";
    }
};

} // namespace

TEST(UsfElementReader, WalksElementsByDepth)
{
    Elements e("<?xml version=\"1.0\"?><Root a=\"1\"><First><Grand x=\"&amp;&quot;&lt;&gt;&apos;\"/></First>"
               "<Empty/><Second/></Root><After/>");
    EXPECT_EQ(e.next(0), "Root");
    EXPECT_EQ(e.reader->getElementDepth(), 0);
    EXPECT_EQ(e.next(1), "First");
    // The grandchild is passed over by reads at depth 1; the self-closing
    // child leaves the depth where it was.
    EXPECT_EQ(e.next(1), "Empty");
    EXPECT_EQ(e.reader->getElementDepth(), 0);
    EXPECT_EQ(e.reader->getAttributeCount(), 0);
    EXPECT_EQ(e.next(1), "Second");
    EXPECT_EQ(e.next(1), "(none)");
    EXPECT_EQ(e.next(0), "After");
    EXPECT_EQ(e.next(0), "(none)");

    Elements g("<Root><First><Grand x=\"&amp;&quot;&lt;&gt;&apos;\" y = \"2\"/></First></Root>");
    EXPECT_EQ(g.next(0), "Root");
    EXPECT_EQ(g.next(1), "First");
    EXPECT_EQ(g.next(2), "Grand");
    EXPECT_STREQ(g.reader->getAttributeValue(0), "&&quot;<>'");
    EXPECT_EQ(g.reader->findAttribute("y"), 1);
    EXPECT_EQ(g.reader->findAttribute("z"), -1);
    // Asking more than one level below the current depth answers nothing.
    EXPECT_EQ(g.next(4), "(none)");
}

TEST(UsfElementReader, Numbers)
{
    Elements e("<N a=\"-12.5\" b=\"3.7x\" c=\"\" d=\"abc\" e=\"99999999999999\" f=\"-99999999999999\" g=\"1.2.5\"/>");
    ASSERT_EQ(e.next(0), "N");
    const UsfImportAdv& r = *e.reader;
    EXPECT_DOUBLE_EQ(r.getAttributeFloat(0), -12.5);
    EXPECT_EQ(r.getAttributeInt(0), -12);
    EXPECT_NEAR(r.getAttributeFloat(1), 3.7, 1e-12);
    EXPECT_EQ(r.getAttributeFloat(2), 0);
    EXPECT_EQ(r.getAttributeFloat(3), 0);
    EXPECT_EQ(r.getAttributeInt(4), INT32_MAX);
    EXPECT_EQ(r.getAttributeInt(5), INT32_MIN);
    EXPECT_NEAR(r.getAttributeFloat(6), 1.25, 1e-12);
}

TEST(UsfElementReader, BoundsWhatTheTextClaims)
{
    std::string many = "<Many";
    for (int i = 0; i < 30; ++i)
        many += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    many += " " + std::string(500, 'n') + "=\"" + std::string(5000, 'v') + "\"/>";
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    const std::string longTag = "<Long " + std::string(20000, 'x') + "><Inner/></Long>";
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::pair<int32_t, std::string>> reads;
    } cases[] = {
        {"many attributes", many + "<Next/>", {{0, "Many"}, {0, "Next"}}},
        {"deep nesting ends the walk", deep + "<x/>", {{0, "d"}, {0, "(none)"}, {0, "(none)"}}},
        // A tag past the buffer counts as self-closing: its child reads at depth 0.
        {"long tag", longTag, {{0, "Long"}, {0, "Inner"}}},
        {"no closing bracket", "<Root><Open a=\"1\"", {{0, "Root"}, {1, "(none)"}, {0, "(none)"}}},
        {"quote never closed", "<Root a=\"x>", {{0, "(none)"}}},
        {"no tag at all", "text without markup", {{0, "(none)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Elements e(c.text);
        for (const auto& [depth, name] : c.reads)
            EXPECT_EQ(e.next(depth), name) << depth;
    }
    Elements m(many);
    ASSERT_EQ(m.next(0), "Many");
    EXPECT_EQ(m.reader->getAttributeCount(), UsfImportAdv::kMaxAttributes);
    EXPECT_STREQ(m.reader->getAttributeValue(9), "9");
}

TEST(UsfImportNki, OpensKontaktOneAndListsItsProgram)
{
    NkiFixture f;
    NkiOpened o(f.folder / "Piano.nki");
    ASSERT_EQ(o.result, kUsfOk);
    EXPECT_EQ(o.nki().getVersion(), 1);
    EXPECT_STREQ(o.importer->getFormatLabel(), "Kontakt 1");
    EXPECT_EQ(o.importer->getFormatValue(), 1000);
    ASSERT_EQ(o.importer->getProgramCount(), 1);
    EXPECT_STREQ(o.importer->getProgramName(0), "Piano & Keys");
}

TEST(UsfImportNki, LoadsGroupsZonesAndSamples)
{
    NkiFixture f;
    NkiOpened o(f.folder / "Piano.nki");
    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* p = bank.getProgram(0);
    EXPECT_STREQ(p->getName(), "Piano & Keys");
    EXPECT_FLOAT_EQ(p->getVolume(), 0.5f);
    EXPECT_EQ(p->tuneCents, 1200);
    // One voice group from the polyphony list, three more made for the
    // group that names voice group 3.
    ASSERT_EQ(p->getGroupCount(), 4);
    EXPECT_EQ(p->getGroupAt(0)->getVoices(), 8);
    EXPECT_EQ(p->getGroupAt(3)->getVoices(), 1);
    EXPECT_EQ(p->getGroupAt(3)->getId(), 3);
    // The group without zones is gone.
    ASSERT_EQ(p->getChildCount(), 2);

    UsfProg* soft = nkiChild(p, 0);
    EXPECT_STREQ(soft->getName(), "Soft");
    EXPECT_EQ(soft->getGroup(), p->getGroupAt(3));
    EXPECT_FLOAT_EQ(soft->getVolume(), 0.5f);
    EXPECT_EQ(soft->tuneCents, -1200);
    EXPECT_FLOAT_EQ(soft->getPan(), -1.0f);
    EXPECT_EQ(soft->getKeyFollow(), 1.0f);
    const UsfFilter filter = soft->getFilter();
    EXPECT_TRUE(filter.on);
    EXPECT_EQ(filter.type, 3);
    EXPECT_EQ(filter.slope, 24);
    EXPECT_FLOAT_EQ(filter.cutoff, 43.6f);
    EXPECT_FLOAT_EQ(filter.resonance, 0.25f);
    ASSERT_EQ(soft->getDimensionCount(), 1);
    EXPECT_EQ(soft->getDimension(0)->source, kUsfSourceKeySwitch);
    EXPECT_EQ(soft->getDimension(0)->low, 24);
    EXPECT_EQ(soft->getDimension(0)->high, 25);
    UsfEnv* amp = soft->getAmpEnvelope();
    ASSERT_TRUE(amp);
    // No hold stage for a hold of 4 ms or less.
    ASSERT_EQ(amp->getStageCount(), 3);
    EXPECT_NEAR(amp->getStageTime(0), 0.01, 1e-6);
    EXPECT_NEAR(amp->getStageTime(1), 0.2, 1e-6);
    EXPECT_NEAR(amp->getStageLevel(2), 0.5, 1e-6);
    EXPECT_NEAR(amp->getStageTime(2), 0.3, 1e-6);
    EXPECT_FLOAT_EQ(soft->getAmpEnvelopeDepth(), 0.75f);
    EXPECT_EQ(soft->bendUp, 6);

    ASSERT_EQ(soft->getChildCount(), 1);
    UsfProg* zone = nkiChild(soft, 0);
    int32_t low, high;
    zone->getKeyRange(low, high);
    EXPECT_EQ(low, 48);
    EXPECT_EQ(high, 72);
    zone->getVelocityRange(low, high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 100);
    EXPECT_FLOAT_EQ(zone->getPan(), 1.0f);
    EXPECT_FLOAT_EQ(zone->getVolume(), 0.8f);
    UsfVoice* voice = zone->getVoice();
    EXPECT_EQ(voice->getRootKey(), 60);
    EXPECT_EQ(voice->getLoopMode(-1), 1);
    EXPECT_EQ(voice->getLoopStart(-1), 441u);
    EXPECT_EQ(voice->getLoopEnd(-1), 441u + 3969 - 1);
    EXPECT_EQ(voice->getLoopFadeType(), 100u);
    EXPECT_EQ(voice->getSample(0)->getKind(), kUsfKindWave);
    EXPECT_EQ(nkiSamplePath(zone), (f.folder / "Piano C3.wav").string());

    UsfProg* loud = nkiChild(p, 1);
    EXPECT_EQ(loud->getReleaseTrigger(), 1);
    EXPECT_FALSE(loud->getFilter().on); // bypassed
    ASSERT_EQ(loud->getChildCount(), 1);
    // Decoded into the instrument's own "Samples" folder.
    EXPECT_EQ(nkiSamplePath(nkiChild(loud, 0)), (f.folder / "Samples" / "Soft C4.wav").string());
}

TEST(UsfImportNki, ReadsSampleHeadersWhenAsked)
{
    NkiFixture f;
    UsfLib lib;
    lib.setReadSampleHeaders(true);
    std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileKontakt));
    ASSERT_EQ(importer->UsfOpenFile((f.folder / "Piano.nki").c_str()), kUsfOk);
    UsfBank bank;
    ASSERT_EQ(importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfSamp* piano = nkiChild(nkiChild(bank.getProgram(0), 0), 0)->getVoice()->getSample(0);
    EXPECT_EQ(piano->getKind(), kUsfKindWave);
    EXPECT_EQ(piano->sampleRate, 44100u);
    EXPECT_EQ(piano->length, 4410u);
    UsfSamp* soft = nkiChild(nkiChild(bank.getProgram(0), 1), 0)->getVoice()->getSample(0);
    EXPECT_EQ(soft->length, 882u);
}

TEST(UsfImportNki, OpensKontaktTwoBanks)
{
    NkiFixture f;
    NkiOpened o(f.folder / "Bank.nkb");
    ASSERT_EQ(o.result, kUsfOk);
    EXPECT_EQ(o.nki().getVersion(), 2);
    EXPECT_STREQ(o.importer->getFormatLabel(), "Kontakt 2");
    ASSERT_EQ(o.importer->getProgramCount(), 3);
    EXPECT_STREQ(o.importer->getProgramName(1), "Second");

    UsfBank bank;
    ASSERT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfOk);
    UsfProg* first = bank.getProgram(0);
    EXPECT_STREQ(first->getName(), "First");
    UsfProg* layer = nkiChild(first, 0);
    EXPECT_FLOAT_EQ(layer->getPan(), 0.25f);
    ASSERT_EQ(layer->getDimensionCount(), 1);
    EXPECT_EQ(layer->getDimension(0)->source, 11);
    EXPECT_EQ(layer->getDimension(0)->low, 64);
    UsfEnv* cutoff = layer->getFilterEnvelope();
    ASSERT_TRUE(cutoff);
    ASSERT_EQ(cutoff->getStageCount(), 4);
    EXPECT_EQ(cutoff->getStageKind(1), kUsfStageHold);
    UsfProg* zone = nkiChild(layer, 0);
    EXPECT_FLOAT_EQ(zone->getPan(), 0.25f);
    EXPECT_EQ(zone->getVoice()->getLoopMode(-1), -3);
    EXPECT_EQ(nkiSamplePath(zone), (f.folder / "Piano C3.wav").string());

    ASSERT_EQ(o.importer->UsfLoadProgram(1, &bank), kUsfOk);
    EXPECT_EQ(nkiSamplePath(nkiChild(nkiChild(bank.getProgram(1), 0), 0)), (f.folder / "Samples" / "Soft C4.wav").string());
    EXPECT_EQ(o.importer->UsfLoadProgram(2, &bank), kUsfErrNothingToImport);
    EXPECT_EQ(bank.getProgramCount(), 2);
}

TEST(UsfImportNki, SamplePathsNeverLeaveTheInstrumentsFolders)
{
    NkiFixture f;
    for (const fs::path& p : {fs::path(f.dir.path()), f.folder.parent_path()})
        fs::copy_file(f.folder / "Piano C3.wav", p / "secret.wav");
    NkiOpened o(f.folder / "Escape.nki");
    ASSERT_EQ(o.result, kUsfOk);
    UsfBank bank;
    EXPECT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfWarnMissingSamples);
    UsfProg* group = nkiChild(bank.getProgram(0), 0);
    ASSERT_EQ(group->getChildCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nkiSamplePath(nkiChild(group, i)), (f.folder / "secret.wav").string()) << i;
}

TEST(UsfImportNki, DecodesEncodedPaths)
{
    NkiFixture f;
    NkiOpened o(f.folder / "Piano.nki");
    const std::string base = f.folder.string() + "/";
    const std::string up = f.folder.parent_path().parent_path().string() + "/";
    std::string folder, name;
    ASSERT_TRUE(o.nki().decodeSamplePath("file_ex", "@bbd003abcf1234567wave.wav", folder, name));
    EXPECT_EQ(folder, up + "abc/");
    EXPECT_EQ(name, "wave.wav");
    ASSERT_TRUE(o.nki().decodeSamplePath("file", "Sub\\Dir/x.wav", folder, name));
    EXPECT_EQ(folder, base + "Sub/Dir/");
    ASSERT_TRUE(o.nki().decodeSamplePath("file", "C:\\Samples\\y.aif", folder, name));
    EXPECT_EQ(folder, "C:/Samples/");
    EXPECT_EQ(name, "y.aif");
    for (const char* bad : {"", "q", "d01", "d009abc", "f123", "@d003abc", "d999x"})
        EXPECT_FALSE(o.nki().decodeSamplePath("file_ex", bad, folder, name)) << bad;
    EXPECT_FALSE(o.nki().decodeSamplePath("file_zz", "x.wav", folder, name));
}

TEST(UsfImportNki, EncryptedProgramsAreRefusedWhole)
{
    NkiFixture f;
    NkiOpened o(f.folder / "Encrypted.nki");
    ASSERT_EQ(o.result, kUsfOk);
    UsfBank bank;
    EXPECT_EQ(o.importer->UsfLoadProgram(0, &bank), kUsfErrEncrypted);
    EXPECT_EQ(bank.getProgramCount(), 0);
}

TEST(UsfImportNki, DamagedFilesAreRefusedWithoutHanging)
{
    NkiFixture f;
    const std::string zone = "<NiSS_Zone groupIdx=\"0\"><Sample><V name=\"file\" value=\"Piano C3.wav\"/></Sample></NiSS_Zone>";
    const std::string group = "<Groups><NiSS_Group name=\"G\" index=\"0\"/></Groups>";
    const struct
    {
        const char* what;
        NkiBytes bytes;
        int32_t open;
        int32_t load;
    } cases[] = {
        {"sound", kontakt1("<NiSS_Program name=\"P\">" + group + "<Zones>" + zone + "</Zones></NiSS_Program>"), kUsfOk,
         kUsfOk},
        {"no description", NkiBytes(200, 0), kUsfErrInvalid, kUsfErrNotFound},
        {"not compressed", [] {
             NkiBytes b(36, 0);
             b.insert(b.end(), {'x', 0x01, 0x02, 0x03, 0x04});
             return b;
         }(), kUsfErrInvalid, kUsfErrNotFound},
        {"wrong root", kontakt1("<Other name=\"P\"/>"), kUsfErrInvalid, kUsfErrNotFound},
        {"huge voice group", kontakt1("<NiSS_Program name=\"P\"><Groups><NiSS_Group name=\"G\"><Parameters>"
                                      "<V name=\"voiceGroup\" value=\"2000000000\"/></Parameters></NiSS_Group>"
                                      "</Groups><Zones>" + zone + "</Zones></NiSS_Program>"),
         kUsfOk, kUsfOk},
        {"zone of a group far away", kontakt1("<NiSS_Program name=\"P\">" + group + "<Zones><NiSS_Zone groupIdx=\"99999999999\">"
                                              "<Sample><V name=\"file\" value=\"a.wav\"/></Sample></NiSS_Zone></Zones></NiSS_Program>"),
         kUsfOk, kUsfErrNothingToImport},
        {"description cut short", [] {
             NkiBytes b = kontakt1("<NiSS_Program name=\"P\"><Groups><NiSS_Group name=\"G\"/></Groups></NiSS_Program>");
             b.resize(b.size() - 12);
             return b;
         }(), kUsfOk, kUsfErrNothingToImport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nkiWrite(f.folder / "Damaged.nki", c.bytes);
        NkiOpened o(f.folder / "Damaged.nki");
        EXPECT_EQ(o.result, c.open);
        UsfBank bank;
        EXPECT_EQ(o.importer->UsfLoadProgram(0, &bank), c.load);
        if (bank.getProgramCount() > 0)
            EXPECT_LE(bank.getProgram(0)->getGroupCount(), UsfImportNki::kMaxVoiceGroups);
    }
    for (const char* name : {"Piano.nki", "Bank.nkb"}) {
        const NkiBytes whole = nkiRead(f.folder / name);
        for (size_t cut = 0; cut < whole.size(); cut += 7) {
            SCOPED_TRACE(cut);
            nkiWrite(f.folder / "Cut.nki", NkiBytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
            NkiOpened o(f.folder / "Cut.nki");
            for (int32_t p = 0; p < o.importer->getProgramCount(); ++p) {
                UsfBank bank;
                const int32_t result = o.importer->UsfLoadProgram(p, &bank);
                EXPECT_TRUE(result == kUsfOk || result == kUsfWarnMissingSamples || result == kUsfErrNothingToImport ||
                            result == kUsfErrNotFound)
                    << result;
            }
        }
    }
}
