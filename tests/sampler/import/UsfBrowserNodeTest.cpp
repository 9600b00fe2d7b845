#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfBankBase.h"
#include "sampler/import/UsfBaseNode.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfVoice.h"
#include "sampler/import/UsfSamp.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/TempHome.h"
#include "ImportTestSupport.h"
#include "GigTestFile.h"
#include "Sf2TestFile.h"

namespace {

const char* const kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// A list that owns the nodes it is given, as the browser's informer does.
struct NodeList : CmLinkedList
{
    NodeList() { setOwnership(kOwned); }
    BrowserNode* node(int32_t i) const { return static_cast<BrowserNode*>(at(i)); }
};

UsfFileNode* timGmNode()
{
    registerUsfFileKinds();
    BrowserNode* node = createNodeForPath(nullptr, FNPath(kTimGm, kPathFile));
    return cmCast<UsfFileNode>(node);
}

// A disk-like source of nested folders: each folder holds one sub-folder
// named "F" and one item, so the tree can be walked to any depth.
class NestedImporter : public UsfImport
{
public:
    NestedImporter() : UsfImport(nullptr) { std::snprintf(formatLabel, sizeof formatLabel, "Nested Disk"); }
    bool isDiskImport() override { return true; }
    int32_t openFolder(const char* folder) override
    {
        opened.push_back(folder);
        return 0;
    }
    int32_t getFolderCount() override { return 1; }
    const char* getFolderName(int32_t) override { return "F"; }
    int32_t getFolderProgramCount() override { return 1; }
    const char* getFolderProgramName(int32_t) override { return "Item"; }
    int32_t openFile(const char*) override { return kUsfErrCannotOpen; }
    void setCode(int32_t code) { formatCode = code; }
    void setVersion(int32_t version) { formatValue = version; }
    std::vector<std::string> opened;
};

UsfFolderNode* firstFolder(BrowserNode* parent, NodeList& keep)
{
    const int32_t before = keep.count();
    parent->getSubNodes(keep);
    for (int32_t i = before; i < keep.count(); ++i)
        if (keep.node(i)->isA("UsfFolderNode"))
            return static_cast<UsfFolderNode*>(keep.node(i));
    return nullptr;
}

// A foreign file node whose importer the test hands in.
class InjectedFileNode : public UsfFileNode
{
public:
    explicit InjectedFileNode(const char* path) : UsfFileNode(nullptr, new FNPath(path, kPathFile)) {}
    // An importer that opened its source.
    void inject(UsfImport* importer)
    {
        importerHolder->reset(importer);
        importerHolder->setOpened(true);
    }
};

// Lists a node's tree into `keep` and answers its sample nodes, in order.
std::vector<UsfSampleNode*> samplesBelow(BrowserNode* node, NodeList& keep)
{
    std::vector<UsfSampleNode*> found;
    const int32_t first = keep.count();
    node->getSubNodes(keep);
    const int32_t last = keep.count();
    for (int32_t i = first; i < last; ++i) {
        BrowserNode* child = keep.node(i);
        if (auto* sample = cmCast<UsfSampleNode>(child)) {
            found.push_back(sample);
            continue;
        }
        EXPECT_TRUE(child->isA("UsfProgramFolderNode")) << child->getClassName();
        const auto below = samplesBelow(child, keep);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

} // namespace

TEST(UsfBrowserNode, SoundFontOpensIntoItsPresetsAndVoices)
{
    UsfFileNode* file = timGmNode();
    ASSERT_NE(file, nullptr);
    releaseObjectPointer holdFile(file);
    EXPECT_STREQ(file->getTypeName(), "Soundfont");
    EXPECT_EQ(file->getUsfFileType(), kUsfFileSoundFont);
    EXPECT_EQ(file->getChildState(), kChildrenUnlisted);

    NodeList programs;
    file->getSubNodes(programs);
    UsfImport* importer = file->getImporter();
    ASSERT_NE(importer, nullptr);
    ASSERT_EQ(programs.count(), importer->getProgramCount());
    ASSERT_EQ(programs.count(), 136);
    for (int32_t i = 0; i < programs.count(); ++i) {
        auto* program = cmCast<UsfProgramNode>(programs.node(i));
        ASSERT_NE(program, nullptr);
        EXPECT_STREQ(program->getName().text(), importer->getProgramName(i));
        EXPECT_EQ(program->getChildState(), kChildrenOne);
        EXPECT_STREQ(program->getIconName(), "programIcon");
        EXPECT_STREQ(program->getTypeName(), "Program");
    }
    FString info;
    EXPECT_TRUE(file->getInfoText(info));
    EXPECT_STREQ(info.text(), "TimGM6mb.sf2 - Soundfont 2.1");

    // Every program lists its voices as leaves whose information is the voice's.
    int32_t looped = 0;
    for (int32_t p = 0; p < programs.count(); ++p) {
        auto* program = static_cast<UsfProgramNode*>(programs.node(p));
        NodeList keep;
        const auto samples = samplesBelow(program, keep);
        ASSERT_NE(program->getProgram(), nullptr) << program->getName().text();
        ASSERT_GT(samples.size(), 0u) << program->getName().text();
        for (UsfSampleNode* sample : samples) {
            EXPECT_EQ(sample->getChildState(), kChildrenLeaf);
            EXPECT_STREQ(sample->getTypeName(), "Sample");
            UsfVoice* voice = sample->getModelNode()->getVoice();
            ASSERT_NE(voice, nullptr);
            SampleInfo sampleInfo;
            ASSERT_TRUE(sample->getSampleInfo(sampleInfo));
            EXPECT_EQ(sampleInfo.channels, voice->getChannelCount());
            EXPECT_EQ(sampleInfo.sampleRate, float(voice->getSampleRate()));
            EXPECT_EQ(sampleInfo.rootKey, voice->getRootKey());
            EXPECT_EQ(uint32_t(sampleInfo.loopEnd), voice->getLoopEnd(sample->getSampleIndex()));
            looped += sampleInfo.loopOn;
        }
        FString programInfo;
        program->getInfoText(programInfo);
        EXPECT_STREQ(programInfo.text(), "Soundfont 2.1");
    }
    EXPECT_GT(looped, 0);

    // A preset's layers are sub-folders of the program.
    NodeList layers;
    programs.node(1)->getSubNodes(layers);
    ASSERT_GT(layers.count(), 1);
    auto* layer = cmCast<UsfProgramFolderNode>(layers.node(0));
    ASSERT_NE(layer, nullptr);
    FString layerInfo;
    layer->getInfoText(layerInfo);
    EXPECT_STREQ(layerInfo.text(), "Soundfont 2.1 - Subfolder");
    EXPECT_STREQ(layer->getIconName(), "folderIcon1");
}

TEST(UsfBrowserNode, NodesOutliveTheTopNodeAndItsImporter)
{
    // The browser lets go of the file node and of its listing while a drag
    // still holds a program and one of its voices.
    const int32_t liveBefore = getObjectCount();
    UsfProgramNode* program = nullptr;
    UsfSampleNode* sample = nullptr;
    {
        UsfFileNode* file = timGmNode();
        ASSERT_NE(file, nullptr);
        NodeList programs;
        file->getSubNodes(programs);
        ASSERT_GT(programs.count(), 3);
        program = cmCast<UsfProgramNode>(programs.node(3));
        program->addReference();
        NodeList keep;
        const auto samples = samplesBelow(program, keep);
        ASSERT_GT(samples.size(), 0u);
        sample = samples.front();
        sample->addReference();
        file->removeReference();
    }
    SampleInfo info;
    EXPECT_TRUE(sample->getSampleInfo(info));
    FString text;
    sample->getInfoText(text);
    EXPECT_STREQ(text.text(), "Soundfont 2.1");
    NodeList again;
    program->getSubNodes(again);
    EXPECT_GT(again.count(), 0);
    again.removeAll();

    program->removeReference();
    EXPECT_TRUE(sample->getSampleInfo(info)); // the voice's program is still held
    sample->removeReference();
    EXPECT_EQ(getObjectCount(), liveBefore); // and all of it goes with the last node
}

TEST(UsfBrowserNode, CopiesShareTheImporter)
{
    UsfFileNode* file = timGmNode();
    ASSERT_NE(file, nullptr);
    NodeList programs;
    file->getSubNodes(programs);
    auto* copy = static_cast<UsfFileNode*>(file->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getOwnCount(), 1);
    EXPECT_EQ(copy->getImporter(), file->getImporter());
    file->removeReference();
    programs.removeAll();
    NodeList fromCopy;
    copy->getSubNodes(fromCopy);
    EXPECT_EQ(fromCopy.count(), 136);
    fromCopy.removeAll();
    copy->removeReference();
}

TEST(UsfBrowserNode, FolderIconsByDepthAndEject)
{
    auto* importer = new NestedImporter();
    auto* device = new UsfDeviceNode(nullptr, importer, "sdz");
    releaseObjectPointer holdDevice(device);
    EXPECT_STREQ(device->getName().text(), "Nested Disk");
    EXPECT_STREQ(device->getIconName(), "discDriveIcon");
    EXPECT_FALSE(device->keepsChildrenOnRefresh());

    NodeList keep;
    const char* const expected[] = {"folderIcon1", "folderIcon2", "folderIcon3",
                                    "folderIcon4", "folderIcon5", "folderIcon5"};
    BrowserNode* parent = device;
    UsfFolderNode* folder = nullptr;
    for (const char* icon : expected) {
        folder = firstFolder(parent, keep);
        ASSERT_NE(folder, nullptr);
        EXPECT_STREQ(folder->getIconName(), icon);
        parent = folder;
    }
    FString source;
    folder->getSourcePath(source);
    EXPECT_STREQ(source.text(), "sdz/F/F/F/F/F/F");
    EXPECT_EQ(importer->opened.back(), "sdz/F/F/F/F/F/");
    FString info;
    folder->getInfoText(info);
    EXPECT_STREQ(info.text(), "Nested Disk - Virtual Folder");
    // Items of a folder are disk-item nodes; they share the source's bank.
    ASSERT_GE(keep.count(), 2);
    EXPECT_TRUE(keep.node(1)->isA("UsfDiscFileNode"));
    EXPECT_EQ(folder->getBankHolder(), device->getBankHolder());

    FMessage eject("MenuSelect");
    eject.setIntAttribute("Tag", 100);
    EXPECT_EQ(device->notify(eject), 1);
    EXPECT_EQ(device->getImporter(), nullptr);
    EXPECT_EQ(folder->getImporter(), nullptr); // the nodes below can no longer reach one
    NodeList none;
    folder->getSubNodes(none);
    EXPECT_EQ(none.count(), 0);
}

TEST(UsfBrowserNode, FileKindsOfTheForeignFormats)
{
    testsupport::TempDir dir;
    registerUsfFileKinds();
    struct Row
    {
        const char* name;
        const char* nodeClass; // null: no node
        int32_t typeCode;
    };
    const Row rows[] = {
        {"a.sf2", "UsfFileNode", 13}, {"a.SF2", "UsfFileNode", 13}, {"b.gig", "UsfFileNode", 12},
        {"c.krz", "UsfFileNode", 4},  {"d.nkb", "UsfFileNode", 15}, {"e.exs", "UsfFileNode", 17},
        {"f.iso", nullptr, 0},        // no sampler disk inside: no node
        {"g.dls", "UsfFileNode", 12}, {"h.sf3", "UsfFileNode", 13},
    };
    for (const Row& row : rows) {
        const std::string path = dir.path() + "/" + row.name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("not a sampler file, just bytes", f);
        std::fclose(f);
        BrowserNode* node = createNodeForPath(nullptr, FNPath(path.c_str(), kPathFile));
        if (!row.nodeClass) {
            EXPECT_EQ(node, nullptr) << row.name;
            continue;
        }
        ASSERT_NE(node, nullptr) << row.name;
        EXPECT_TRUE(node->isA(row.nodeClass)) << row.name;
        EXPECT_EQ(static_cast<UsfFileNode*>(node)->getUsfFileType(), row.typeCode) << row.name;
        // A file that does not open lists nothing and keeps its own icon.
        NodeList children;
        node->getSubNodes(children);
        EXPECT_EQ(children.count(), 0) << row.name;
        EXPECT_EQ(static_cast<UsfFileNode*>(node)->getIconName(), nullptr) << row.name;
        node->removeReference();
    }
}

TEST(UsfBrowserNode, ImportHandsLoadedProgramsToTheRun)
{
    static std::vector<std::string> names;
    static bool keptFolders = false;
    names.clear();
    UsfImportRuns runs;
    runs.importPrograms = [](std::vector<UsfProgramSource>& programs, bool keep, ImportOptions&) {
        for (const UsfProgramSource& p : programs) {
            EXPECT_NE(p.program, nullptr);
            EXPECT_EQ(p.typeCode, kUsfFileSoundFont);
            EXPECT_GT(p.program->getChildCount(), 0);
            names.push_back(p.name.text());
        }
        keptFolders = keep;
        return true;
    };
    const UsfImportRuns saved = getUsfImportRuns();
    setUsfImportRuns(runs);

    UsfFileNode* file = timGmNode();
    ASSERT_NE(file, nullptr);
    releaseObjectPointer holdFile(file);
    NodeList programs;
    file->getSubNodes(programs);
    BrowserNode other(nullptr, "not foreign");
    ImportOptions options;

    // Program nodes: the dragged ones, others left for their own kinds.
    CmLinkedList remaining, next;
    remaining.add(programs.node(2));
    remaining.add(&other);
    remaining.add(programs.node(5));
    auto* first = static_cast<UsfProgramNode*>(programs.node(2));
    EXPECT_TRUE(first->importTo(remaining, next, options));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], programs.node(2)->getName().text());
    EXPECT_EQ(names[1], programs.node(5)->getName().text());
    EXPECT_FALSE(keptFolders);
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(next.at(0), &other);

    // A file: every program inside it.
    names.clear();
    remaining.removeAll();
    next.removeAll();
    remaining.add(file);
    EXPECT_TRUE(file->importTo(remaining, next, options));
    EXPECT_EQ(names.size(), 136u);
    EXPECT_TRUE(keptFolders);
    EXPECT_EQ(next.count(), 0);

    setUsfImportRuns(saved);
}

TEST(UsfBrowserNode, OutsideSampleFilesGiveTheirOwnFormat)
{
    // A Kontakt-like source whose voice plays a WAVE file beside it.
    testsupport::TempDir dir;
    importtest::writeWave(std::filesystem::path(dir.path()) / "tone.wav", 2, std::vector<int16_t>(2 * 300, 7));
    struct Row
    {
        int32_t formatCode;
        const char* file;
        bool answer;
        int32_t channels, sampleEnd;
    };
    const Row rows[] = {
        {kUsfFileKontakt, "tone", true, 2, 300},    // read from the file
        {kUsfFileExs, "missing", false, 1, 0},      // a missing file answers false
        {kUsfFileSoundFont, "missing", true, 1, 0}, // other formats keep the voice's
    };
    for (const Row& row : rows) {
        auto* importer = new NestedImporter();
        importer->setCode(row.formatCode);
        auto* device = new UsfDeviceNode(nullptr, importer, "sdz");
        UsfBank bank;
        UsfFolder* folder = bank.newFolder((dir.path() + "/").c_str(), nullptr);
        UsfSamp* samp = folder->newSample(row.file);
        samp->setNameAndExtension(row.file, "wav");
        samp->setKind(kUsfKindWave);
        samp->channels = 1;
        UsfProg* program = bank.newProgram("P");
        program->getOrCreateVoice()->addSample(samp);
        auto* sample = new UsfSampleNode(device, "s", 0, program);
        SampleInfo info;
        EXPECT_EQ(sample->getSampleInfo(info), row.answer) << row.formatCode;
        EXPECT_EQ(info.channels, row.channels) << row.formatCode;
        EXPECT_EQ(info.sampleEnd, row.sampleEnd) << row.formatCode;
        sample->removeReference();
        device->removeReference();
    }
}

TEST(UsfBrowserNode, FileIconsByFormatVersion)
{
    struct Row
    {
        const char* path;
        int32_t version; // -1: never opened
        const char* icon; // null: the file's own icon
    };
    const Row rows[] = {
        {"/x/a.gig", -1, nullptr},      {"/x/a.gig", 0, "giga1Icon"},     {"/x/a.gig", 1999, "giga1Icon"},
        {"/x/a.gig", 2500, "giga2Icon"}, {"/x/a.gig", 3999, "giga3Icon"}, {"/x/a.gig", 4000, nullptr},
        {"/x/a.nki", 2200, "kontakt2Icon"}, {"/x/a.nkb", 2200, nullptr},  {"/x/a.nki", 3000, nullptr},
        {"/x/a.sf2", 2500, nullptr},
    };
    for (const Row& row : rows) {
        auto* node = new InjectedFileNode(row.path);
        if (row.version >= 0) {
            auto* importer = new NestedImporter();
            importer->setVersion(row.version);
            node->inject(importer);
        }
        const char* icon = node->getIconName();
        if (row.icon)
            EXPECT_STREQ(icon, row.icon) << row.path << " " << row.version;
        else
            EXPECT_EQ(icon, nullptr) << row.path << " " << row.version;
        node->removeReference();
    }
}

// A file the importer refuses says why once for each time the person opens
// it, not on every listing of its children, and again when it is imported.
TEST(UsfBrowserNode, ARefusedFileSaysWhyWhenOpenedAndWhenImported)
{
    testsupport::TempDir dir;
    registerUsfFileKinds();
    namespace gt = gigtest;
    const gt::Bytes wave = gt::wave("tone", 1, gt::Bytes(400, 0));
    const gt::Bytes instruments = gt::list("LIST", "lins", {gt::instrument("Inst")});
    const gt::Bytes table = gt::chunk("ptbl", gt::cat({gt::le32(8), gt::le32(1), gt::le32(0)}));
    const gt::Bytes dls = gt::list("RIFF", "DLS ", {instruments, table, gt::list("LIST", "wvpl", {wave})});
    const size_t tableAt = 12 + instruments.size();
    // Each file, and what the browser says of it below "cannot be opened".
    const struct
    {
        const char* name;
        gt::Bytes bytes;
        std::string why;
    } cases[] = {
        {"nothing.sf2", gt::Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'},
         "Error: file is not valid\nThe chunk \"pdta\" is missing: the file is damaged."},
        {"eight.sf2", gt::Bytes{'R', 'I', 'F', 'F', 0x40, 0x9C, 0, 0},
         "Error: file is not valid\nThe file holds only 8 bytes: it ends inside its header, so it was cut short."},
        {"header.dls", gt::Bytes(dls.begin(), dls.begin() + 9),
         "Error: file is not valid\nThe file holds only 9 bytes: it ends inside its header, so it was cut short."},
        {"instruments.dls", gt::Bytes(dls.begin(), dls.begin() + 30),
         "Error: file is not valid\nThe instrument list claims " + std::to_string(instruments.size() - 8) +
             " bytes, but the file holds only 10 of them: the file was cut short."},
        {"table.dls", gt::Bytes(dls.begin(), dls.begin() + std::ptrdiff_t(tableAt + 12)),
         "Error: file is not valid\nThe pool table claims 12 bytes, but the file holds only 4 of them: the file was "
         "cut short."},
        {"lists.dls", gt::Bytes(dls.begin(), dls.begin() + 16),
         "Error: file is not valid\nThe file's header claims " + std::to_string(dls.size()) +
             " bytes, but the file holds only 16 of them: it was cut short before its wave pool."},
        {"waves.dls", gt::list("RIFF", "DLS ", {gt::list("LIST", "lins", {}), gt::list("LIST", "wvpl", {wave})}),
         "Error: No program in this file\nThe file holds 1 wave but no instrument that could be read: its "
         "instrument list is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path() + "/" + c.name;
        testsupport::writeFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        BrowserNode* node = createNodeForPath(nullptr, FNPath(path.c_str(), kPathFile));
        ASSERT_NE(node, nullptr);
        releaseObjectPointer hold(node);
        testsupport::recordAlerts();
        NodeList children;
        node->getSubNodes(children);
        node->getSubNodes(children);
        EXPECT_EQ(children.count(), 0);
        ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
        EXPECT_EQ(testsupport::recordedAlerts()[0], "\"" + std::string(c.name) + "\" cannot be opened.\n" + c.why);
        CmLinkedList remaining, next;
        remaining.add(node);
        ImportOptions options;
        EXPECT_FALSE(static_cast<UsfFileNode*>(node)->importTo(remaining, next, options));
        EXPECT_EQ(testsupport::recordedAlerts().size(), 2u);
        setQuestionAlertFunction(nullptr);
    }
}


// A dragged program whose load brings nothing is named with the reason:
// alone before any option is asked, beside others in the run's report.
TEST(UsfBrowserNode, AProgramThatLoadsNothingIsToldWithItsReason)
{
    static std::vector<std::string> handed;
    UsfImportRuns runs;
    runs.importPrograms = [](std::vector<UsfProgramSource>& programs, bool, ImportOptions&) {
        for (const UsfProgramSource& p : programs)
            handed.push_back(std::string(p.name.text()) + ": " + (p.program ? "loaded" : p.failure));
        return true;
    };
    const UsfImportRuns saved = getUsfImportRuns();
    setUsfImportRuns(runs);
    testsupport::TempDir dir;
    registerUsfFileKinds();
    sf2test::File font;
    font.samples = {{"Tone", 0, 1000, 100, 900}, {"Gone", 1500, 9000, 1600, 1700}};
    font.instruments = {{"Tone", {{sf2test::sampleId(0)}}}, {"Gone", {{sf2test::sampleId(1)}}}};
    font.presets = {{"Kept", 0, 0, {{sf2test::instrumentId(0)}}}, {"Lost", 1, 0, {{sf2test::instrumentId(1)}}}};
    const std::string path = sf2test::writeFile(dir.path(), "lost.sf2", font.build());
    BrowserNode* node = createNodeForPath(nullptr, FNPath(path.c_str(), kPathFile));
    ASSERT_NE(node, nullptr);
    releaseObjectPointer hold(node);
    NodeList programs;
    node->getSubNodes(programs);
    ASSERT_EQ(programs.count(), 2);
    const std::string why = "sample \"Gone\" lies beyond the file's sample data";
    struct Case
    {
        std::vector<int32_t> dragged;
        bool answer;
        std::vector<std::string> handed;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {{1}, false, {}, {"Nothing could be imported:\nProgram \"Lost\" left out: " + why}},
        {{0, 1}, true, {"Kept: loaded", "Lost: " + why}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged.size());
        handed.clear();
        testsupport::recordAlerts();
        CmLinkedList remaining, next;
        for (int32_t n : c.dragged)
            remaining.add(programs.node(n));
        ImportOptions options;
        EXPECT_EQ(static_cast<UsfProgramNode*>(programs.node(c.dragged[0]))->importTo(remaining, next, options),
                  c.answer);
        EXPECT_EQ(handed, c.handed);
        EXPECT_EQ(testsupport::recordedAlerts(), c.told);
        setQuestionAlertFunction(nullptr);
    }
    // A DLS instrument without a region: its load answers that it holds nothing.
    const std::string dls = sf2test::writeFile(dir.path(), "choir.dls", sf2test::plainDls("Choir"));
    BrowserNode* dlsNode = createNodeForPath(nullptr, FNPath(dls.c_str(), kPathFile));
    ASSERT_NE(dlsNode, nullptr);
    releaseObjectPointer holdDls(dlsNode);
    NodeList instruments;
    dlsNode->getSubNodes(instruments);
    ASSERT_EQ(instruments.count(), 1);
    handed.clear();
    testsupport::recordAlerts();
    CmLinkedList remaining, next;
    remaining.add(instruments.node(0));
    ImportOptions options;
    EXPECT_FALSE(static_cast<UsfProgramNode*>(instruments.node(0))->importTo(remaining, next, options));
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(testsupport::recordedAlerts(),
              std::vector<std::string>{"Nothing could be imported:\nProgram \"Choir\" left out: Nothing to import "
                                       "inside this program"});
    setQuestionAlertFunction(nullptr);
    setUsfImportRuns(saved);
}
