// The browser's nodes of the sampler's own program and bank files, over
// files the sampler wrote: what a program file and a bank list (zones, then
// sub-programs, each zone node naming the zone its program holds at its
// index), icons and type texts, reading a bank's program once at its place,
// files of other plug-ins, files cut short or with damaged counts and sizes
// (a table: every walk ends at once), and categories read and written into
// the file with the media database's row following.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/SqliteDatabase.h"
#include "sampler/browser/VstPatchFileReading.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "tests/sampler/plugin/EditTestSupport.h"

namespace vstpatchnodetest {

namespace {

// The lookup handed to VstPatchNode is a plain function pointer and can capture nothing, so the
// current test's sampler reaches it through this global. SetUp fills it and TearDown clears it.
VstSampler* gSampler = nullptr;
std::string gIconName;

// Ignores the controller it is given: a node that finds any controller gets the test's sampler.
VstSampler* samplerOfController(CmObject*)
{
    return gSampler;
}

// Keeps the name the node asked for and hands back no bitmap, so icons are checked by name without
// loading pictures. A null name is kept as an empty text.
UBitmap* recordIcon(const char* name, const FPath*)
{
    gIconName = name ? name : "";
    return nullptr;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file with the first count bytes. A count below the vector's size makes a cut file;
// it must not exceed that size, as the bytes are read straight from the vector.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t count)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(count));
}

uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The highest byte goes first: 0x01020304 is shifted by 24, 16, 8 and 0 and stored as 01 02 03 04.
// Four bytes must be writable at p.
void putBigEndian(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (24 - 8 * i));
}

// The offsets of the chunk behind an fxp's and an fxb's fields.
constexpr size_t kProgramChunkAt = 60;
// An fxp has seven 4-byte fields, a 28-byte name and a 4-byte chunk size before its chunk: 28 + 28
// + 4 = 60. An fxb has 128 bytes in the name's place: 28 + 128 + 4 = 160. In both, the chunk size
// therefore sits at the chunk's offset minus 4, which plainFile relies on.
constexpr size_t kBankChunkAt = 160;

// The decoded content of a file's chunk.
std::vector<uint8_t> contentOf(const std::vector<uint8_t>& file, size_t chunkAt)
{
    std::vector<uint8_t> chunk(file.begin() + long(chunkAt), file.end());
    VstMemoryStream source(chunk.data(), int64_t(chunk.size()));
    source.setByteSwapped(true);
    VstChunkReader reader(source);
    auto* decoded = static_cast<VstMemoryStream*>(reader.getStream());
    // EXPECT and not ASSERT, because ASSERT can only be used where the function returns nothing.
    EXPECT_TRUE(reader.hasEnvelope() && reader.isComplete());
    // The bytes are copied out, so the result does not depend on the reader or on the local chunk
    // buffer, which both end here.
    return std::vector<uint8_t>(decoded->getData(), decoded->getData() + decoded->getSize());
}

// The same file with its content behind a plain marker, so single fields can be changed.
std::vector<uint8_t> plainFile(const std::vector<uint8_t>& file, size_t chunkAt, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> out(file.begin(), file.begin() + long(chunkAt));
    out.insert(out.end(), {'O', 'p', 'a', 'q'});
    out.insert(out.end(), content.begin(), content.end());
    // Both sizes must follow the new content or the header would contradict the file. With 100
    // bytes of content in an fxp the chunk size becomes 104, marker included; the file is then 164
    // bytes long and its size field holds 156, as it leaves out the first 8 bytes.
    putBigEndian(out.data() + chunkAt - 4, uint32_t(content.size() + 4));
    putBigEndian(out.data() + 4, uint32_t(out.size() - 8));
    return out;
}

// A list that holds the nodes listed into it.
struct OwnedList : CmLinkedList
{
    // The tests drop only the nodes they made themselves; the nodes a walk lists are left to this
    // setting.
    OwnedList() { setOwnership(kOwned); }
};

// The pointers are borrowed from the list, so they must not be used after it is gone. The cast is
// unchecked: the list may hold nothing but browser nodes.
std::vector<BrowserNode*> nodesOf(CmLinkedList& list)
{
    std::vector<BrowserNode*> nodes;
    for (int32_t i = 0; i < list.count(); ++i)
        nodes.push_back(static_cast<BrowserNode*>(list.at(i)));
    return nodes;
}

// "name" for program nodes, "name#index" for zone nodes.
std::vector<std::string> describe(CmLinkedList& list)
{
    std::vector<std::string> out;
    for (BrowserNode* node : nodesOf(list)) {
        std::string text = node->getName().text();
        if (auto* zone = cmCast<VstSampleNode>(node))
            text += "#" + std::to_string(zone->getZoneIndex());
        out.push_back(text);
    }
    return out;
}

// The size test must come first, as std::equal reads as many entries from whole as part has. An
// empty part counts as a prefix, so a file cut too early to list anything passes.
bool isPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

// Joins a sampler, which writes the files, with a small node tree, which reads them back. The root
// carries an import controller as an attribute, and loading a program depends on it; listing does
// not. The lookups for icons and for the sampler are global, so they are installed for one test at
// a time and taken away again.
class VstPatchFiles : public edittest::SamplerFixture
{
protected:
    void SetUp() override
    {
        edittest::SamplerFixture::SetUp();
        ASSERT_TRUE(registerVstPatchFileKinds());
        // The sampler is made by the base class, so this must come after its SetUp.
        gSampler = sampler.get();
        VstPatchNode::setImportSamplerLookup(&samplerOfController);
        BrowserNode::setIconLookup(&recordIcon);
        root = new RootNode("root");
        // A plain node is enough as controller: samplerOfController never looks at it, and the
        // nodes only need to find one.
        controller = new RootNode("controller");
        root->setAttribute("ImportController", controller);
    }
    void TearDown() override
    {
        // The attribute goes first, so that the root does not still name a controller whose
        // reference the test has given up.
        root->setAttribute("ImportController", nullptr);
        controller->removeReference();
        root->removeReference();
        // Both lookups are taken out before the sampler goes, so no node can reach it through them
        // while the base class tears down.
        BrowserNode::setIconLookup(nullptr);
        VstPatchNode::setImportSamplerLookup(nullptr);
        gSampler = nullptr;
        edittest::SamplerFixture::TearDown();
    }

    std::string file(const char* name) const { return (folder / name).string(); }
    // The node the browser makes for the path (null when no kind takes it).
    BrowserNode* nodeFor(const std::string& path)
    {
        FNPath native(path.c_str(), kPathFile);
        return FileNode::createNodeForPath(root, native);
    }
    static std::string iconOf(BrowserNode* node)
    {
        // Set beforehand, so a node that never asks for an icon shows up as "(none)" and not with
        // the name an earlier node left.
        gIconName = "(none)";
        node->getIcon();
        return gIconName;
    }

    // Program 0: zones "a", "b", "c", the sub-program "Sub" with zone "d"
    // and a sub-program "Deeper" of its own.
    void buildProgram()
    {
        program(0)->setName("Drums");
        addZone(program(0), "a", 10, 20);
        addZone(program(0), "b", 21, 30);
        addZone(program(0), "c", 31, 40);
        VstSamplerPatch* sub = program(0)->addChild("Sub");
        ASSERT_NE(sub, nullptr);
        addZone(sub, "d", 50, 60);
        ASSERT_NE(sub->addChild("Deeper"), nullptr);
    }
    // Programs "One", "Two" (two zones) and "Three".
    void buildBank()
    {
        program(0)->setName("One");
        program(1)->setName("Two");
        addZone(program(1), "x", 10, 20);
        addZone(program(1), "y", 21, 30);
        program(2)->setName("Three");
        addZone(program(2), "z", 40, 50);
    }

    RootNode* root = nullptr;
    RootNode* controller = nullptr;
};

// The same file is read in two ways, by listing its nodes and by loading its program, and the two
// results are then matched zone by zone.
TEST_F(VstPatchFiles, AProgramFileListsItsZonesThenItsSubProgramEachZoneNodeNamingItsZone)
{
    buildProgram();
    const std::string path = file("drums.fxp");
    ASSERT_TRUE(sampler->saveProgramFile(path.c_str(), 0));

    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    auto* fxp = cmCast<VstProgramNode>(node);
    ASSERT_TRUE(fxp && node->isA("VstProgramNode"));
    // The node comes from FileNode's factory but is not a FileNode itself, so code that tests for
    // that type does not match program files.
    EXPECT_FALSE(node->isTypeOf("FileNode"));
    EXPECT_EQ(std::string(node->getName().text()), "drums");
    EXPECT_STREQ(node->getTypeName(), "Tessel fxp");
    EXPECT_EQ(iconOf(node), "icon.fxp");

    OwnedList children;
    node->getSubNodes(children);
    // Only the direct children appear. "d" and "Deeper" belong to "Sub" and come when that node is
    // asked in turn.
    ASSERT_EQ(describe(children), (std::vector<std::string>{"a#0", "b#1", "c#2", "Sub"}));
    // The file's saved-from path follows its program record.
    ASSERT_NE(fxp->getSavedFromPath(), nullptr);
    EXPECT_STREQ(fxp->getSavedFromPath()->getTextPointer(), path.c_str());

    // Each zone node names the zone that the program read for it holds at its index.
    VstSamplerPatch* loaded = fxp->loadProgram();
    ASSERT_NE(loaded, nullptr);
    // Zone "d" is not counted here; it belongs to the sub-program.
    ASSERT_EQ(loaded->getSampleCount(), 3);
    for (BrowserNode* child : nodesOf(children))
        if (auto* zone = cmCast<VstSampleNode>(child)) {
            char name[65] = {};
            ASSERT_NE(zone->getZone(), nullptr);
            zone->getZone()->getName(name);
            EXPECT_EQ(std::string(name), zone->getName().text());
        }

    BrowserNode* sub = nodesOf(children)[3];
    EXPECT_TRUE(sub->isA("VstPatchNode"));
    EXPECT_STREQ(sub->getTypeName(), "Program");
    EXPECT_EQ(iconOf(sub), "folderIcon1");
    OwnedList below;
    sub->getSubNodes(below);
    // Zone indexes start again at 0 in each program, so "d" is #0 although three zones precede it
    // in the file.
    ASSERT_EQ(describe(below), (std::vector<std::string>{"d#0", "Deeper"}));
    EXPECT_EQ(iconOf(nodesOf(below)[1]), "folderIcon2");
    VstSamplerPatch* subProgram = static_cast<VstPatchNode*>(sub)->loadProgram();
    ASSERT_NE(subProgram, nullptr);
    EXPECT_EQ(subProgram->getName(), "Sub");
    EXPECT_EQ(subProgram->getSampleCount(), 1);
    EXPECT_EQ(subProgram->getChildCount(), 1);
    node->removeReference();
}

TEST_F(VstPatchFiles, ABankListsItsProgramsAndReadsEachOnceAtItsRecord)
{
    buildBank();
    const std::string path = file("kit.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));

    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    auto* bank = cmCast<VstBankNode>(node);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(std::string(node->getName().text()), "kit");
    EXPECT_STREQ(node->getTypeName(), "Tessel fxb");
    EXPECT_EQ(iconOf(node), "icon.fxb");
    void* category = nullptr;
    // A bank as a whole has no category and refuses the interface, while the program nodes below
    // it grant it.
    EXPECT_NE(node->queryInterface(kICategoryNodeIID, &category), kResultOk);

    OwnedList programs;
    node->getSubNodes(programs);
    ASSERT_EQ(describe(programs), (std::vector<std::string>{"One", "Two", "Three"}));
    ASSERT_NE(bank->getSavedFromPath(), nullptr);
    EXPECT_STREQ(bank->getSavedFromPath()->getTextPointer(), path.c_str());
    auto* two = cmCast<VstPatchProgramNode>(nodesOf(programs)[1]);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(two->getTypeName(), "Program");
    EXPECT_EQ(iconOf(two), "icon.fxp");
    ASSERT_EQ(two->queryInterface(kICategoryNodeIID, &category), kResultOk);
    // A granted interface comes with a reference of its own, which the caller must give back.
    static_cast<ICategoryNode*>(category)->release();

    OwnedList zones;
    two->getSubNodes(zones);
    EXPECT_EQ(describe(zones), (std::vector<std::string>{"x#0", "y#1"}));

    // The program is read from its own record, once: a second ask reads nothing.
    VstSamplerPatch* loaded = two->loadProgram();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "Two");
    EXPECT_EQ(loaded->getSampleCount(), 2);
    // With the file gone, the same pointer can only come from what the node kept. "Three" was
    // listed but never loaded, so it has nothing kept and its load must fail: listing alone does
    // not read a program.
    std::filesystem::remove(path);
    EXPECT_EQ(two->loadProgram(), loaded);
    auto* three = cmCast<VstPatchNode>(nodesOf(programs)[2]);
    EXPECT_EQ(three->loadProgram(), nullptr);
    node->removeReference();
}

TEST_F(VstPatchFiles, WithoutTheImportPageControllerNoProgramIsRead)
{
    buildBank();
    const std::string path = file("kit.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    // Taken away before the node is made. The bank still lists its three programs, as that needs
    // the file alone, but loading one finds no sampler to read it with.
    root->setAttribute("ImportController", nullptr);
    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    OwnedList programs;
    node->getSubNodes(programs);
    ASSERT_EQ(programs.count(), 3);
    EXPECT_EQ(static_cast<VstPatchNode*>(nodesOf(programs)[0])->loadProgram(), nullptr);
    node->removeReference();
}

TEST_F(VstPatchFiles, FilesOfAnotherPlugInListNothing)
{
    buildProgram();
    buildBank();
    const std::string fxp = file("other.fxp"), fxb = file("other.fxb");
    ASSERT_TRUE(sampler->saveProgramFile(fxp.c_str(), 0));
    ASSERT_TRUE(sampler->saveBankFile(fxb.c_str()));
    for (const std::string& path : {fxp, fxb}) {
        std::vector<uint8_t> bytes = readBytes(path);
        // Bytes 16 to 19 of the header hold the plug-in's id, behind four 4-byte fields. The rest
        // of the file stays valid, so the id alone must cause the refusal.
        std::memcpy(bytes.data() + 16, "Xmpl", 4);
        writeBytes(path, bytes, bytes.size());
    }
    // The browser leaves them to no kind of its own; a node made anyway lists nothing.
    EXPECT_EQ(nodeFor(fxp), nullptr);
    // Made directly, past the factory that has just refused the paths, to show that the nodes
    // check the id themselves.
    auto* program = new VstProgramNode(root, new FNPath(fxp.c_str(), kPathFile));
    auto* bank = new VstBankNode(root, new FNPath(fxb.c_str(), kPathFile));
    // One list takes the children of both nodes, so a count of 0 clears the two together.
    OwnedList listed;
    program->getSubNodes(listed);
    bank->getSubNodes(listed);
    EXPECT_EQ(listed.count(), 0);
    EXPECT_EQ(program->loadProgram(), nullptr);
    program->removeReference();
    bank->removeReference();
}

// Files cut short anywhere list a part of what the whole file lists, at
// once: the files as written (compressed), and their decoded content cut at
// every seventh byte.
TEST_F(VstPatchFiles, FilesCutAtEverySeventhByteListAPrefixOfTheWhole)
{
    buildProgram();
    buildBank();
    const std::string fxp = file("whole.fxp"), fxb = file("whole.fxb");
    ASSERT_TRUE(sampler->saveProgramFile(fxp.c_str(), 0));
    ASSERT_TRUE(sampler->saveBankFile(fxb.c_str()));
    struct Case
    {
        std::string path;
        size_t chunkAt;
    };
    for (const Case& c : {Case{fxp, kProgramChunkAt}, Case{fxb, kBankChunkAt}}) {
        SCOPED_TRACE(c.path);
        const std::vector<uint8_t> compressed = readBytes(c.path);
        const std::vector<uint8_t> content = contentOf(compressed, c.chunkAt);
        // Made and listed while the file is still whole, so the comparison has its full list and
        // does not depend on whether the factory would take a cut file.
        BrowserNode* whole = nodeFor(c.path);
        ASSERT_NE(whole, nullptr);
        auto* fileNode = cmCast<VstFileNode>(whole);
        OwnedList all;
        whole->getSubNodes(all);
        const std::vector<std::string> full = describe(all);
        // Guards the checks below: against an almost empty full list the prefix test would prove
        // little. The program file gives four entries and the bank three.
        ASSERT_GE(full.size(), 3u);
        const auto started = std::chrono::steady_clock::now();
        // The file's head and the chunk's start at every seventh byte, the
        // rest of the compressed body more sparsely: its content is cut below.
        for (size_t length = 0; length < compressed.size(); length += length < 2048 ? 7 : 301) {
            // Lengths run 0, 7, 14 up to 2044 and 2051, then go on in steps of 301 to 2352, 2653
            // and further. At 0 the file is empty.
            writeBytes(c.path, compressed, length);
            OwnedList part;
            whole->getSubNodes(part);
            ASSERT_TRUE(isPrefix(describe(part), full)) << length;
            // Programs that were still listed are loaded from the cut file too. The result does
            // not matter, only that the call comes back in time.
            for (BrowserNode* listed : nodesOf(part))
                if (auto* program = cmCast<VstPatchNode>(listed))
                    program->loadProgram();
        }
        std::vector<uint8_t> cut = content;
        for (size_t length = 0; length < content.size(); length += 7) {
            // The buffer stays whole, but the stream is told of only length bytes, so the walk
            // meets the end of its data there.
            VstMemoryStream stream(cut.data(), int64_t(length));
            stream.setByteSwapped(true);
            OwnedList part;
            // The walkers are called directly, past the file header and the decoding, so the cut
            // falls inside the records themselves. A bank's content starts with its head and a
            // program file's with a program record, so each needs its own walker.
            if (c.chunkAt == kBankChunkAt)
                listBankPrograms(stream, *cmCast<VstBankNode>(whole), part);
            else
                listProgramRecord(stream, fileNode, &part);
            ASSERT_TRUE(isPrefix(describe(part), full)) << length;
        }
        // The limit covers all cuts of one file together, not a single walk.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        whole->removeReference();
    }
}

// Counts, sizes and lengths the file gives wrongly end the walk at once;
// what was listed before the damage stays.
TEST_F(VstPatchFiles, DamagedCountsAndSizesEndTheWalkAtOnce)
{
    buildProgram();
    buildBank();
    const std::string fxp = file("damaged.fxp"), fxb = file("damaged.fxb");
    ASSERT_TRUE(sampler->saveProgramFile(fxp.c_str(), 0));
    ASSERT_TRUE(sampler->saveBankFile(fxb.c_str()));
    const std::vector<uint8_t> programFile = readBytes(fxp), bankFile = readBytes(fxb);
    const std::vector<uint8_t> program = contentOf(programFile, kProgramChunkAt);
    const std::vector<uint8_t> bank = contentOf(bankFile, kBankChunkAt);
    // The head's length field does not count the 8 bytes that come before what it measures, and
    // neither does the global section's. With lengths of 120 and 40 the head ends at 128, and the
    // first program starts at 128 + 8 + 40 = 176.
    const uint32_t bankHead = bigEndian(bank.data() + 16) + 8;
    const uint32_t firstProgram = bankHead + 8 + bigEndian(bank.data() + bankHead + 4);
    // Offsets in a program record: its size field (4), zone and sub-program
    // counts (16, 20), the first zone record's length behind the 2048-byte
    // head; in a bank's head its length (16) and program count (56).
    struct Case
    {
        // One damaged field and what the walk may still list. In a bank, an offset of 0 is a mark:
        // the loop replaces it by the place of the second program's size field.
        const char* what;
        bool inBank;
        uint32_t at;
        uint32_t value;
        std::vector<std::string> listed;
    };
    // Read as signed numbers, values from 0x80000000 up are negative. A length of 0xFFFFFFF8 is
    // -8, which together with an 8-byte record start moves the walk by 0, so a careless loop would
    // stand still. A program file with a wrong record size still lists everything, while in a bank
    // the program with the wrong size is left out and "One" before it stays.
    const std::vector<Case> cases = {
        {"zone count without bytes", false, 16, 0x7FFFFFFF, {}},
        {"negative zone count", false, 16, 0xFFFFFFFF, {}},
        {"negative zone record length", false, 2048 + 4, 0xFFFFFFF8, {}},
        {"zone record longer than the data", false, 2048 + 4, 0x7FFFFFF0, {}},
        {"sub-program count without bytes", false, 20, 0x7FFFFFFF, {}},
        {"negative sub-program count", false, 20, 0x80000000, {}},
        {"negative program record size", false, 4, 0x80000000, {"a#0", "b#1", "c#2", "Sub"}},
        {"program record size pointing back", false, 4, 16, {"a#0", "b#1", "c#2", "Sub"}},
        {"program count without bytes", true, 56, 0x7FFFFFFF, {"One", "Two", "Three"}},
        {"negative program count", true, 56, 0xFFFFFFFF, {}},
        {"negative head length", true, 16, 0xFFFFFFF8, {}},
        {"negative global section length", true, bankHead + 4, 0xFFFFFFF0, {}},
        {"second program's size pointing back", true, 0, 16, {"One"}},
        {"second program's size past the data", true, 0, 0xFFFFFF00, {"One"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so one damage does not carry over into the next.
        std::vector<uint8_t> content = c.inBank ? bank : program;
        uint32_t at = c.at;
        if (c.inBank && at == 0) {
            // The second program record starts behind the first one's size.
            const uint32_t second = firstProgram + 8 + bigEndian(content.data() + firstProgram + 4);
            // The size field lies 4 bytes into the record. With a first program at 176 and a size
            // of 3000, the second starts at 176 + 8 + 3000 = 3184 and the value goes to 3188.
            at = second + 4;
        }
        putBigEndian(content.data() + at, c.value);
        const std::string& path = c.inBank ? fxb : fxp;
        // The damage is put behind the plain marker, because a changed byte in the compressed body
        // could stop the decoding before the walk reached the field.
        const std::vector<uint8_t> damaged =
            plainFile(c.inBank ? bankFile : programFile, c.inBank ? kBankChunkAt : kProgramChunkAt, content);
        writeBytes(path, damaged, damaged.size());
        BrowserNode* node = nodeFor(path);
        // The header is intact, so the factory must still take the file; the damage shows only
        // when the node is walked.
        ASSERT_NE(node, nullptr);
        OwnedList listed;
        const auto started = std::chrono::steady_clock::now();
        node->getSubNodes(listed);
        // A count of 0x7FFFFFFF means about two billion rounds if it were believed, so a walk that
        // goes on past its data is likely to break this limit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(describe(listed), c.listed);
        node->removeReference();
    }
}

TEST_F(VstPatchFiles, SubProgramsNestedBeyondThirtyTwoLevelsAreNotWalked)
{
    addZone(program(0), "top", 10, 20);
    VstSamplerPatch* level = program(0);
    for (int32_t depth = 0; depth < 40 && level; ++depth)
        level = level->addChild(("L" + std::to_string(depth)).c_str());
    // The loop stops at the first child that cannot be made. A level that is still set here proves
    // that all 40, L0 to L39, exist, so it is not the sampler that limits the depth.
    ASSERT_NE(level, nullptr);
    const std::string path = file("deep.fxp");
    ASSERT_TRUE(sampler->saveProgramFile(path.c_str(), 0));
    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    OwnedList listed;
    node->getSubNodes(listed);
    // Not even "L0" appears: the sub-program is dropped as a whole when its nesting goes too deep,
    // while the zone before it stays.
    EXPECT_EQ(describe(listed), (std::vector<std::string>{"top#0"}));
    node->removeReference();
}

TEST_F(VstPatchFiles, CategoriesAreReadAndWrittenInTheFileAndTheMediaDatabaseFollows)
{
    buildProgram();
    // Set before saving, so both the file and the row that the scan makes from it start with 3 and
    // 2.
    program(0)->category = 3;
    program(0)->subCategory = 2;
    const std::string path = file("cat.fxp");
    ASSERT_TRUE(sampler->saveProgramFile(path.c_str(), 0));
    // The process's database, made anew under this test's home.
    AutoBrowseDB::destroyInstance();
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    ASSERT_NE(database, nullptr);
    {
        // The scan puts the file's row into the database. Without that row there would be nothing
        // to follow the later change.
        AutoBrowseController scanner(database, sampler.get());
        scanner.addScanFolder(folder.string().c_str());
        scanner.scan();
    }
    // Asks the database anew at each call, so the same check serves before and after the change.
    // No row gives -1.
    auto storedCategory = [&] {
        Sqlite::Query query(database->getDatabase(), "select categ from files where path=?", true);
        query.bindText(1, path.c_str());
        return query.next() ? query.columnInt(0) : -1;
    };
    ASSERT_EQ(storedCategory(), AutoBrowseDB::makeCategoryCode(3, 2));

    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    ICategoryNode* categories = nullptr;
    ASSERT_EQ(node->queryInterface(kICategoryNodeIID, reinterpret_cast<void**>(&categories)), kResultOk);
    int16_t category = 0, sub = 0;
    ASSERT_TRUE(categories->getCategory(category, sub));
    EXPECT_EQ(category, 3);
    EXPECT_EQ(sub, 2);
    FString info;
    ASSERT_TRUE(node->getInfoText(info));
    const VsPatchCategory code{3, 2};
    const std::string line = std::string("\nCategory: ") + VsPatchCategoryIndex::getCategoryName(code, false) + " - " +
                             VsPatchCategoryIndex::getSubCategoryName(code, false);
    const std::string text = info.text();
    // Must hold before the subtraction below, which would wrap around for a text shorter than the
    // line. Only the end is compared, as the text before it tells other facts of the file.
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);

    ASSERT_TRUE(categories->setCategory(4, 1));
    int16_t inFile = 0, subInFile = 0;
    // Reads the file through the sampler and not through the node, so a value merely remembered by
    // the node would not pass. The last argument, false, asks for reading; both numbers start at 0
    // and come back as 4 and 1.
    ASSERT_TRUE(sampler->readWriteProgramCategory(path.c_str(), inFile, subInFile, false));
    EXPECT_EQ(inFile, 4);
    EXPECT_EQ(subInFile, 1);
    EXPECT_EQ(storedCategory(), AutoBrowseDB::makeCategoryCode(4, 1));
    // The program still reads whole, with the new category.
    OwnedList children;
    node->getSubNodes(children);
    // Three zones and "Sub": writing the category must leave the other records readable.
    EXPECT_EQ(children.count(), 4);
    EXPECT_EQ(cmCast<VstPatchNode>(node)->loadProgram()->category, 4);
    categories->release();
    node->removeReference();

    // A category the index has no name for gives no line.
    BrowserNode* fresh = nodeFor(path);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->queryInterface(kICategoryNodeIID, reinterpret_cast<void**>(&categories)), kResultOk);
    // Writing succeeds although the number has no name; only the line in the info text is left
    // out.
    ASSERT_TRUE(categories->setCategory(99, 0));
    FString unnamed;
    EXPECT_TRUE(fresh->getInfoText(unnamed));
    EXPECT_EQ(std::string(unnamed.text()).find("Category:"), std::string::npos);
    categories->release();
    fresh->removeReference();
    // The instance is shared by the whole process, so it is dropped here and a later test does not
    // get a database made under this test's home.
    AutoBrowseDB::destroyInstance();
}

TEST_F(VstPatchFiles, ABanksProgramTakesACategoryButCannotWriteIt)
{
    buildBank();
    program(1)->category = 2;
    const std::string path = file("kit.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    // Kept to show at the end that the bank was not touched, byte for byte.
    const std::vector<uint8_t> before = readBytes(path);
    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    OwnedList programs;
    node->getSubNodes(programs);
    ASSERT_EQ(programs.count(), 3);
    auto* two = cmCast<VstPatchProgramNode>(nodesOf(programs)[1]);
    ASSERT_NE(two, nullptr);
    int16_t category = 0, sub = 0;
    // Without a loaded program and a path of its own nothing tells it.
    EXPECT_FALSE(two->getCategory(category, sub));
    VstSamplerPatch* loaded = two->loadProgram();
    ASSERT_NE(loaded, nullptr);
    // False means that nothing was written to a file. The loaded program takes 5 and 3 all the
    // same, and from then on getCategory answers from it and not with the 2 that was saved.
    EXPECT_FALSE(two->setCategory(5, 3));
    EXPECT_EQ(loaded->category, 5);
    EXPECT_EQ(loaded->subCategory, 3);
    ASSERT_TRUE(two->getCategory(category, sub));
    EXPECT_EQ(category, 5);
    EXPECT_EQ(sub, 3);
    EXPECT_EQ(readBytes(path), before);
    node->removeReference();
}

TEST_F(VstPatchFiles, NamesThatAreNotUtf8ReadAsWindows1252)
{
    buildBank();
    const std::string path = file("latin.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    const std::vector<uint8_t> written = readBytes(path);
    std::vector<uint8_t> content = contentOf(written, kBankChunkAt);
    // Overwrites the first match in place. Both texts must have the same length, or bytes behind
    // the match would change or old ones remain; the content keeps its size, so the lengths stored
    // in it stay right.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = std::search(content.begin(), content.end(), from.begin(), from.end());
        ASSERT_NE(at, content.end()) << from;
        std::copy(to.begin(), to.end(), at);
    };
    // The length is given because the text would otherwise end at its zero byte. Searching with
    // that zero finds the name itself, and the new fourth letter takes its place.
    replace(std::string("Two\0", 4), "Caf\xE9");
    // A lone "x" could match almost anywhere, so the search includes the end of the sample path
    // that stands before the zone's name.
    replace(std::string(".wav\0x\0", 7), std::string(".wav\0\x80\0", 7));
    const std::vector<uint8_t> plain = plainFile(written, kBankChunkAt, content);
    writeBytes(path, plain, plain.size());
    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    OwnedList programs;
    node->getSubNodes(programs);
    // A single E9 byte is not valid UTF-8 and reads as é. The 80 byte below is the sharper test:
    // Windows-1252 has the euro sign there, while Latin-1 has a control character.
    ASSERT_EQ(describe(programs), (std::vector<std::string>{"One", "Caf\u00e9", "Three"}));
    OwnedList zones;
    nodesOf(programs)[1]->getSubNodes(zones);
    EXPECT_EQ(describe(zones), (std::vector<std::string>{"\u20ac#0", "y#1"}));
    node->removeReference();
}

// The editor's search for missing samples starts from the file's saved-from
// path and looks around the opened file, over the new program only.
TEST_F(VstPatchFiles, AProgramReadWithAnEditorSearchesItsSamplesAroundTheFile)
{
    // Notes the sampler's state during the call, as the walk root is changed back before
    // loadProgram returns and could not be checked afterwards. The owner must be set before any
    // search starts.
    struct SearchingEditor : plugintest::RecordingEditor
    {
        bool searchInDirectories(const char* path, bool bank) override
        {
            searched = path ? path : "";
            bankFlag = bank;
            chunkPath = owner->getChunkFilePath();
            walkRoot = owner->getSamplesPool()->getWalkRoot();
            return true;
        }
        VstSampler* owner = nullptr;
        std::string searched, chunkPath;
        bool bankFlag = false;
        PatchTreeNode* walkRoot = nullptr;
    } editor;
    editor.owner = sampler.get();
    buildBank();
    const std::string path = file("kit.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    // Moved since it was saved: the saved-from path names the old place.
    const std::string moved = file("moved.fxb");
    // Now two paths differ: the file holds the old one as its saved-from path, and the node knows
    // the new one.
    std::filesystem::rename(path, moved);
    BrowserNode* node = nodeFor(moved);
    ASSERT_NE(node, nullptr);
    OwnedList programs;
    node->getSubNodes(programs);
    ASSERT_EQ(programs.count(), 3);
    // A third path, so that finding the saved-from path during the search proves that the load set
    // it and did not just leave the old value.
    sampler->setChunkFilePath("/elsewhere/other.fxb");
    sampler->setEditorController(&editor);
    VstSamplerPatch* loaded = static_cast<VstPatchNode*>(nodesOf(programs)[1])->loadProgram();
    // The editor is a local object, so it is detached straight after the load, before a failing
    // check could leave the test and the sampler with a dead pointer.
    sampler->setEditorController(nullptr);
    ASSERT_NE(loaded, nullptr);
    // The search is given the place where the file is now, while the chunk path names the place
    // where it was saved. The walk root is the new program, so samples of other programs are not
    // searched.
    EXPECT_EQ(editor.searched, moved);
    EXPECT_TRUE(editor.bankFlag);
    EXPECT_EQ(editor.chunkPath, path);
    EXPECT_EQ(editor.walkRoot, loaded);
    EXPECT_NE(sampler->getSamplesPool()->getWalkRoot(), loaded);
    node->removeReference();
}

TEST_F(VstPatchFiles, ABankNodeImportsItsBankAndHandsNothingOn)
{
    buildBank();
    const std::string path = file("kit.fxb");
    ASSERT_TRUE(sampler->saveBankFile(path.c_str()));
    // Empties the sampler, so that "Two" and its two zones can only come back from the file.
    sampler->clearProgramsFrom(0);
    BrowserNode* node = nodeFor(path);
    ASSERT_NE(node, nullptr);
    IImportItem* item = nullptr;
    ASSERT_EQ(node->queryInterface(kIImportItemIID, reinterpret_cast<void**>(&item)), kResultOk);
    // Plain lists and not OwnedList, because the test drops node itself and TearDown drops root.
    CmLinkedList remaining, next;
    remaining.add(node);
    // The root plays the rest of the drop: an item behind the bank that must not be passed on.
    remaining.add(root);
    ImportOptions options(sampler.get());
    EXPECT_TRUE(item->importTo(remaining, next, options));
    EXPECT_EQ(next.count(), 0) << "the rest of a drop with a bank stays out";
    EXPECT_EQ(program(1)->getName(), "Two");
    EXPECT_EQ(program(1)->getSampleCount(), 2);
    item->release();
    node->removeReference();
}

} // namespace vstpatchnodetest
