// The editor's program and bank file commands, run as the menus run them:
// questions and file dialogs answered by the test, the files written and
// read back, a content file remounted and played.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/ArchiveInfoController.h"
#include "sampler/editor/IVsExportHook.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/content/ContentTestSupport.h"
using archivetest::Held;
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/ScriptedUser.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DialogDriver.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/ScratchRoot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace programfilestest {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

using editortest::questions;

// A folder at a fixed place, gone at the end of the scope (a failed assertion too).
struct RemovedAtEnd
{
    // The folder is removed at the start as well as at the end, so files left by a run that was
    // killed do not mix with the new ones. Copying is deleted because the first copy to go out of
    // scope would remove the folder under the other.
    explicit RemovedAtEnd(fs::path where) : path(std::move(where)) { testsupport::removeFolder(path.string()); }
    ~RemovedAtEnd() { testsupport::removeFolder(path.string()); }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
    fs::path path;
};

// Where a program file's chunk starts, behind its header.
constexpr size_t kProgramChunkAt = 60;

// Reads four bytes, highest first: 00 00 01 2C gives 300. The caller makes sure that at + 4 lies
// within the string, since the index is not checked. The cast to uint8_t matters where char is
// signed: a byte such as 0x80 would otherwise widen to a negative number and set the higher bits
// of the result.
uint32_t bigEndianAt(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// The content a program file's chunk decodes to; empty when it does not decode whole.
std::string chunkContent(const std::string& file)
{
    // The file must be at least kProgramChunkAt bytes long, or substr throws; the caller asserts
    // the sizes first. This copy also keeps the bytes alive for as long as the stream reads them.
    std::string chunk = file.substr(kProgramChunkAt);
    VstMemoryStream source(chunk.data(), int64_t(chunk.size()));
    // The byte order is set before the reader is given the stream, because the reader is asked
    // about the envelope straight after it is built.
    source.setByteSwapped(true);
    VstChunkReader reader(source);
    // A chunk without an envelope and one that is cut short both end as an empty string, which the
    // caller has to check for.
    if (!reader.hasEnvelope() || !reader.isComplete())
        return {};
    // The bytes are copied into the returned string here, before the reader goes out of scope at
    // the return.
    auto* decoded = static_cast<VstMemoryStream*>(reader.getStream());
    return std::string(reinterpret_cast<const char*>(decoded->getData()), size_t(decoded->getSize()));
}

// A file that cannot be opened reads as an empty string, just like a file with no bytes. Binary
// mode keeps every byte as it is on disk.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Folders are listed along with files. The names are sorted because a directory iterator promises
// no order, and they sort by byte value: capitals come before "_", and "_" before small letters,
// so "Piano.fxp", "_.fxp", "piano 2.fxp" is the expected order.
Texts filesIn(const fs::path& folder)
{
    Texts names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with a fresh editor on the fixture's sampler, a scripted user who answers
// questions and file dialogs, and a work folder that holds nothing but sine.wav. Tests that list
// the folder with filesIn rely on that start.
class ProgramFiles : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeEditor();
        user.emplace();
        folder = fs::path(home.path()) / "work";
        fs::create_directories(folder);
        wave = folder / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
    }
    void TearDown() override
    {
        // The steps go in reverse of SetUp: the user first, the fixture last.
        user.reset();
        // Settings a test leaves in this group would otherwise carry over into the next test
        // through the shared pool.
        getDefaultPool()->removeDefaults("Default Paths");
        if (contents) {
            // Both global pointers are cleared before the file system is destroyed, so nothing can
            // reach it through them afterwards. Tests that never called contentFiles() have
            // nothing to undo here.
            setVstFileSystem(nullptr);
            FVstFileSystem::setInstance(nullptr);
            contents.reset();
        }
        EditorFixture::TearDown();
    }
    // Program p gets one plain zone over every key on the sine and a name.
    VstSamplerPatch* fill(int32_t p, const char* name, const fs::path& file = {})
    {
        // The zone is added to what the program already holds. An empty file argument stands for
        // the fixture's sine. The returned pointer lets a test set categories or add folders.
        VstSamplerPatch* program = sampler->getProgramPatch(p);
        VstSample* zone = plugintest::newPlainZone(*sampler, program, file.empty() ? wave : file, 0, 127, 60);
        // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(program->addSample(zone));
        sampler->setPatchName(program, name);
        // The change is announced last, when zone and name are both in place.
        sampler->programChanged(program, true);
        return program;
    }
    int32_t zones(int32_t p) { return sampler->getProgramPatch(p)->getTotalSampleCount(); }
    std::string name(int32_t p) { return sampler->getProgramPatch(p)->getName(); }
    // Note 60 of the channel's program sounds (its head may still be on its way from disk).
    bool plays(int32_t channel = 0)
    {
        // Up to 200 tries with 20 ms between them allow at least four seconds for the sample to
        // arrive before the answer is false. A silent first try is therefore not a failure, but a
        // program that stays silent makes the test slow.
        for (int tries = 0; tries < 200; ++tries) {
            // The channel, 0 to 15, goes into the low half of the status byte: channel 2 sends
            // 0x92 for note on and 0x82 for note off.
            host.sendMidi({{0, uint8_t(0x90 | channel), 60, 100}});
            host.render(512);
            // The level is taken while the note is held, before the note off below.
            const float level = peak(host.outputs()[0]);
            host.sendMidi({{0, uint8_t(0x80 | channel), 60, 0}});
            // Waits for the voices to end, 50 blocks at most, so that the tail of one try is not
            // measured as the sound of the next.
            for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            if (level > 0.1f)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The plug-in's file system for content files, as Tessel.so installs it.
    FVstFileSystem& contentFiles()
    {
        // Created on first use, and the same object is returned afterwards. A test that never
        // calls this runs without a content file system, which
        // AboutContentShowsTheMountedContentFilesDescription uses for its first half.
        if (!contents) {
            contents = std::make_unique<FVstFileSystem>();
            // Content files mount under their descriptions' ids, as in the plug-in.
            contents->setFlags(FVstFileSystem::kReadDescriptions);
            // Both global pointers are set, since FVstFileSystem keeps an instance of its own
            // besides the general one. TearDown clears the two again.
            FVstFileSystem::setInstance(contents.get());
            setVstFileSystem(contents.get());
        }
        return *contents;
    }

    // Made by the fixture's makeEditor() in SetUp; this class does not delete it.
    TesselEditor* editor = nullptr;
    // Optional so that the user can start after the editor exists and end before the fixture is
    // taken down.
    std::optional<editortest::ScriptedUser> user;
    fs::path folder, wave;
    // Owns the file system that the two global pointers refer to; null until contentFiles() is
    // called.
    std::unique_ptr<FVstFileSystem> contents;
};

TEST_F(ProgramFiles, ClearAllResetsEveryChannelAfterTheQuestion)
{
    fill(3, "Three");
    // Channels 2 and 9 get programs 42 and 49, and every other setting is moved off the value
    // expected after clearing, so a setting that is not reset shows up in the loop below.
    for (int32_t c : {2, 9}) {
        sampler->setChannelProgram(c, 40 + c, true, false);
        sampler->setChannelLevel(c, 0.25f);
        sampler->setChannelPan(c, 0.1f);
        sampler->setChannelOutputRouting(c, 5);
        sampler->setChannelKeyRange(c, 10, 20);
    }
    sampler->setChannelSolo(4, true);
    sampler->setEditChannel(5);

    // One answer is queued, 2 for Cancel. The second "Clear All" finds no answer left and goes
    // ahead, so a question without a scripted answer counts as agreed to.
    questions().answers = {2};
    EXPECT_TRUE(editor->interpretCommand("Global", "Clear All"));
    EXPECT_EQ(questions().asked, (Texts{"Are you sure you want to clear all programs?"}));
    EXPECT_EQ(zones(3), 1) << "Cancel keeps the programs";

    EXPECT_TRUE(editor->interpretCommand("Global", "Clear All"));
    EXPECT_EQ(zones(3), 0);
    // Default names count from one, so the program at index 3 is "Program 4".
    EXPECT_EQ(name(3), "Program 4");
    for (int32_t c = 0; c < VstSampler::kNumChannels; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(sampler->getChannelProgram(c), c);
        EXPECT_EQ(sampler->getChannelLevel(c), 1.0f);
        EXPECT_EQ(sampler->getChannelPan(c), 0.5f);
        EXPECT_EQ(sampler->getChannelOutput(c), -1);
        EXPECT_FALSE(sampler->isChannelSoloed(c));
        // Bytes 2 and 3 must be back at 0 and 127, the whole keyboard, after the range of 10 to 20
        // set above.
        EXPECT_EQ(sampler->getChannelRecord(c)[2], 0);
        EXPECT_EQ(sampler->getChannelRecord(c)[3], 127);
    }
    EXPECT_EQ(sampler->getEditChannel(), 0);
    char programName[64] = {};
    sampler->getProgramName(programName);
    EXPECT_STREQ(programName, "Tessel");
}

TEST_F(ProgramFiles, ADamagedFileAlertsAndLeavesTheProgramsAsTheyWere)
{
    fill(0, "Keep me");
    fill(7, "Other");
    // The first two files begin with the right four letters, so a check of the opening bytes alone
    // would let them through; the third has no bytes at all. Each must be refused with the same
    // alert.
    const struct
    {
        const char* file;
        std::string bytes;
    } cases[] = {
        {"bad.fxp", "CcnK junk that is no program"},
        {"bad.fxb", "CcnK junk that is no bank"},
        {"cut.fxp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = folder / c.file;
        plugintest::writeBytes(file, c.bytes);
        // The list of questions grows with each alert, so it is emptied for each file to compare
        // exactly one.
        questions().asked.clear();
        EXPECT_FALSE(editor->openProgramOrBankFile(file.c_str(), true, true));
        EXPECT_EQ(questions().asked, (Texts{"Cannot open the Tessel Preset File:\n" + file.string()}));
        EXPECT_EQ(name(0), "Keep me");
        EXPECT_EQ(zones(0), 1);
        EXPECT_EQ(zones(7), 1);
    }
    // The counts show that the zones are still there; this shows that the zone of program 0 still
    // sounds after three failed loads.
    EXPECT_TRUE(plays());
}

TEST_F(ProgramFiles, AProgramFileOpensIntoTheCurrentProgramAndABankIntoAll)
{
    fill(0, "Saved");
    fill(2, "Second");
    const fs::path program = folder / "one.fxp", bank = folder / "all.fxb";
    ASSERT_TRUE(sampler->saveProgramFile(program.c_str(), 0));
    ASSERT_TRUE(sampler->saveBankFile(bank.c_str()));
    // Called directly, this clears without the question that the "Clear All" command asks, which
    // is why the list of questions can be expected empty at the end.
    editor->clearAllPrograms();
    ASSERT_EQ(zones(0), 0);

    EXPECT_TRUE(editor->openProgramOrBankFile(program.c_str(), true, true));
    EXPECT_EQ(name(0), "Saved");
    // Program 2 stays empty after the program file and is filled only by the bank below.
    EXPECT_EQ(zones(2), 0);
    EXPECT_TRUE(plays());
    EXPECT_TRUE(editor->openProgramOrBankFile(bank.c_str(), true, true));
    EXPECT_EQ(name(2), "Second");
    EXPECT_EQ(zones(2), 1);
    // A file of another kind is refused without an alert, unlike a damaged program or bank file.
    EXPECT_FALSE(editor->openProgramOrBankFile(wave.c_str(), true, true)) << "no program or bank kind";
    EXPECT_TRUE(questions().asked.empty());
}

// Programs 0, 2 and 5 hold zones: the bank holds copies 0 to 5, the empty
// ones among them, and nothing above.
TEST_F(ProgramFiles, SaveBankHoldsTheProgramsUpToTheLastWithZones)
{
    fill(0, "Zero");
    fill(2, "Two");
    fill(5, "Five");
    // Two programs without zones get names: 1 lies below the last program with zones and must be
    // saved, 6 lies above it and must not be.
    sampler->setPatchName(sampler->getProgramPatch(1), "Empty one");
    sampler->setPatchName(sampler->getProgramPatch(6), "Empty six");
    const fs::path bank = folder / "bank.fxb";
    questions().files = {bank.string()};
    EXPECT_TRUE(editor->interpretCommand("Global", "Save Bank"));
    EXPECT_EQ(questions().dialogTitles, (Texts{"Save Bank..."}));

    // A second sampler reads the bank, so the names checked come from the file and not from the
    // memory of the sampler that wrote it. It is opened and closed by hand because the fixture
    // looks after its own sampler only.
    VstSamplerEdit reader(plugintest::quietHost);
    reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    ASSERT_TRUE(reader.loadBankFile(bank.c_str()));
    // Programs 3 and 4 were never named and keep their defaults. "Program 7" at index 6 is the
    // reader's own default: "Empty six" was not written.
    const char* expected[] = {"Zero", "Empty one", "Two", "Program 4", "Program 5", "Five", "Program 7"};
    for (int32_t p = 0; p < 7; ++p)
        EXPECT_EQ(reader.getProgramPatch(p)->getName(), expected[p]) << p;
    EXPECT_EQ(reader.getProgramPatch(5)->getTotalSampleCount(), 1);
    reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// Names are legal file names, never "." or "..", and never the same twice.
TEST_F(ProgramFiles, AllProgramsWithoutSampleGoIntoTheFolderOneFilePerProgramAndItsBank)
{
    // The slash and the colon each become "_". The two dot names and the empty one all end up as
    // "_", told apart as "_", "_ 2" and "_ 3". "Piano" and "piano" count as the same name, so that
    // the files also stay apart where case is ignored, and the second gets " 2".
    const char* names[] = {"Bass/Lead: 1", "..", ".", "Piano", "piano", ""};
    for (int32_t p = 0; p < 6; ++p)
        fill(p, names[p]);
    const fs::path drums = folder / "Drums";
    fs::create_directories(drums);
    questions().files = {drums.string()};
    EXPECT_TRUE(editor->interpretCommand("Global", "Save All Programs without Sample"));
    EXPECT_EQ(questions().dialogTitles, (Texts{"Save All Programs without Sample..."}));
    // Six programs give six files, and the bank takes the folder's name. No sample is among them.
    EXPECT_EQ(filesIn(drums), (Texts{"Bass_Lead_ 1.fxp", "Drums.fxb", "Piano.fxp", "_ 2.fxp", "_ 3.fxp", "_.fxp",
                                     "piano 2.fxp"}));
    EXPECT_EQ(filesIn(folder), (Texts{"Drums", "sine.wav"})) << "nothing lands beside the folder";

    VstSamplerEdit reader(plugintest::quietHost);
    reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    // The number added to keep file names apart must not reach the program: the file is "piano
    // 2.fxp", the program in it is still "piano".
    ASSERT_TRUE(reader.loadProgramFile((drums / "piano 2.fxp").c_str(), 0));
    EXPECT_EQ(reader.getProgramPatch(0)->getName(), "piano");
    reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

TEST_F(ProgramFiles, SixteenChannelProgramsWithSamplesSkipProgramsNoChannelPlays)
{
    // The test relies on each channel playing the program of its own number: program 1 is reached
    // by a channel, while 20 lies above the sixteen channels.
    fill(1, "Played");
    fill(20, "Unplayed");
    const fs::path out = folder / "Out";
    fs::create_directories(out);
    questions().files = {out.string()};
    EXPECT_TRUE(editor->interpretCommand("Global", "Save 16 CH Programs with Samples"));
    EXPECT_FALSE(fs::exists(out / "Unplayed.fxp"));
    ASSERT_TRUE(fs::exists(out / "Played.fxp"));
    // The samples go into a folder that has the program file's name without its extension.
    EXPECT_EQ(readFile(out / "Played" / "sine.wav"), readFile(wave));
    // The copy points at the sample beside it.
    fs::remove(wave);
    // With the original sample removed and the programs cleared, any sound below has to come from
    // the file and sample written into Out.
    editor->clearAllPrograms();
    EXPECT_TRUE(editor->openProgramOrBankFile((out / "Played.fxp").c_str(), true, false));
    EXPECT_TRUE(plays());
}

TEST_F(ProgramFiles, TheSaveTitlesNameTheProgramOrFolder)
{
    VstSamplerPatch* program = fill(0, "Keys");
    // The folder inside the program is a patch too, so the same command can be given either one,
    // and its title has to tell them apart.
    VstSamplerPatch* inner = program->addFolder();
    sampler->setPatchName(inner, "Layer");
    const struct
    {
        VstSamplerPatch* patch;
        const char* command;
        const char* title;
    } rows[] = {
        {program, "Save Folder", "Save program \"Keys\""},
        {program, "Save Folder with Samples", "Save program \"Keys\" with samples"},
        {program, "Save Folder without Sample", "Save program \"Keys\" without sample"},
        {inner, "Save Folder", "Save Folder \"Layer\""},
        {inner, "Save Folder with Samples", "Save folder \"Layer\" with samples"},
        {inner, "Save Folder without Sample", "Save folder \"Layer\" without sample"},
    };
    for (const auto& row : rows) {
        // Titles pile up from one dialog to the next, so they are cleared for each row.
        questions().dialogTitles.clear();
        questions().files = {""};
        EXPECT_TRUE(editor->runProgramFileCommand(row.patch, row.command));
        EXPECT_EQ(questions().dialogTitles, (Texts{row.title}));
    }
    // The false return marks a command this method does not handle; the save commands above return
    // true.
    EXPECT_FALSE(editor->runProgramFileCommand(program, "Rename"));
}

// The sample cannot be copied (a folder stands where its file should be
// read): the program is not written, and the user hears of it.
TEST_F(ProgramFiles, SaveWithSamplesThatCannotBeCopiedWritesNothing)
{
    const fs::path odd = folder / "odd.wav";
    // The zone is made while odd.wav is a real sample. Only then does a folder take over the name,
    // so it is the copying that fails and not the making of the zone.
    plugintest::writeBytes(odd, plugintest::sineWave(1000));
    VstSamplerPatch* program = fill(0, "Odd", odd);
    fs::remove(odd);
    fs::create_directories(odd);
    const fs::path target = folder / "saved" / "Odd.fxp";
    // The target's folder exists, so a missing folder cannot be the reason that no file is
    // written.
    fs::create_directories(target.parent_path());
    questions().files = {target.string()};
    // The result is true although nothing is saved: it does not report success. The failure shows
    // in the alert and in the missing file.
    EXPECT_TRUE(editor->saveProgramFile(program, true, true));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(questions().asked, (Texts{"Cannot save the Tessel Preset File:\n" + target.string()}));
}

// A write that fails half-way (the file-size limit stands for a full or
// read-only disk) leaves the file that was there.
TEST_F(ProgramFiles, AFailedSaveKeepsTheOldFile)
{
    VstSamplerPatch* program = fill(0, "Old");
    const fs::path target = folder / "Old.fxp";
    const std::string old = "the old program file";
    plugintest::writeBytes(target, old);
    questions().files = {target.string()};
    // The limit holds for the whole process, so the old value is kept to be put back right after
    // the save.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default the signal for passing the file-size limit ends the process. Ignored, it leaves
    // the write to fail with an error that the save can handle. It is therefore ignored before the
    // limit is lowered and restored after the limit is raised again.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Just the soft limit is lowered, since a process without privileges cannot raise its hard
    // limit again. 64 bytes leave room for the 60 bytes of header and 4 bytes of the chunk.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later: a failing check here would print its message under the
    // 64-byte limit, and a fatal one would leave the test with the limit still in force.
    const bool answered = editor->saveProgramFile(program, false, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(answered);
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(filesIn(folder), (Texts{"Old.fxp", "sine.wav"})) << "no temporary file left";
    EXPECT_EQ(questions().asked, (Texts{"Cannot save the Tessel Preset File:\n" + target.string()}));
}

// The bytes of one saved program, its zone on a fixed (missing) file: what a
// file written today reads like. Its chunk holds the file's own path, which
// the reference has as kKnownPlace: the program is saved in a folder of the
// test's own whose path is as long, and its content compared with that path
// put back. Only references remade on purpose are saved at the known place.
TEST_F(ProgramFiles, ASavedProgramHasTheKnownBytes)
{
    const std::string kKnownPlace = "/tmp/tessel-saved-program";
    // The variable counts as soon as it is set, whatever its value.
    const bool remaking = std::getenv("TESSEL_WRITE_REFERENCES") != nullptr;
    // One of these two is filled, depending on the mode. Both are declared out here so that the
    // folder lives until the end of the test.
    std::optional<RemovedAtEnd> remade;
    std::optional<testsupport::TempDir> own;
    if (remaking) {
        remade.emplace(kKnownPlace);
        fs::create_directories(kKnownPlace);
    } else {
        // Six of the characters are placeholders for a unique ending, so runs side by side do not
        // share a folder. The pattern has 25 characters, as many as kKnownPlace.
        own.emplace("/tmp/tessel-saved-pXXXXXX");
    }
    const std::string place = remaking ? kKnownPlace : own->path();
    // The lengths must agree: the path is swapped inside the decoded content further down, and a
    // longer or shorter one would change the content's size.
    ASSERT_EQ(place.size(), kKnownPlace.size());
    // The sample's path is fixed as well, because the path of the fixture's sine lies in a
    // temporary home and would differ from run to run.
    VstSamplerPatch* program = fill(0, "Golden", "/nowhere/golden/sine.wav");
    program->category = 3;
    program->subCategory = 2;
    const fs::path target = fs::path(place) / "Golden.fxp";
    questions().files = {target.string()};
    EXPECT_TRUE(editor->saveProgramFile(program, false, false));
    const std::string saved = readFile(target);
    const std::string golden = testsupport::sourcePath("tests/fixtures/program-files/golden-program.fxp");
    // When remaking, the new file becomes the reference and nothing is compared.
    if (remaking) {
        plugintest::writeBytes(golden, saved);
        return;
    }
    const std::string expected = readFile(golden);
    // Both files must reach past the header before they are cut up; chunkContent and bigEndianAt
    // do not check this themselves.
    ASSERT_GT(expected.size(), kProgramChunkAt);
    ASSERT_GT(saved.size(), kProgramChunkAt);
    // The header to the chunk's size, the sizes aside: those count the compressed bytes.
    EXPECT_EQ(saved.substr(0, 4), expected.substr(0, 4));
    // Takes bytes 8 to 55, which leaves out the sizes at 4 and at 56.
    EXPECT_EQ(saved.substr(8, kProgramChunkAt - 12), expected.substr(8, kProgramChunkAt - 12));
    // The first size counts what follows the first 8 bytes, the second what follows the header. A
    // file of 400 bytes has to hold 392 and 340.
    EXPECT_EQ(bigEndianAt(saved, 4), saved.size() - 8);
    EXPECT_EQ(bigEndianAt(saved, kProgramChunkAt - 4), saved.size() - kProgramChunkAt);
    EXPECT_EQ(saved.substr(kProgramChunkAt, 4), "OpaZ");
    // The compressed bytes are not compared with each other, since the differing path changes
    // them; the comparison is made on the decoded content.
    std::string content = chunkContent(saved);
    const std::string ownPath = target.string();
    const size_t at = content.find(ownPath);
    ASSERT_NE(at, std::string::npos) << "the chunk holds the file's path";
    // Just the first occurrence is replaced. If the content held the path a second time, the
    // comparison below would fail.
    content.replace(at, ownPath.size(), kKnownPlace + "/Golden.fxp");
    const std::string known = chunkContent(expected);
    ASSERT_FALSE(known.empty());
    EXPECT_EQ(content.size(), known.size());
    // Compared inside EXPECT_TRUE, so a failure names the reference file and does not print two
    // binary strings.
    EXPECT_TRUE(content == known) << "the saved program differs from " << golden;
}

TEST_F(ProgramFiles, ThreeProgramFilesFillTheTargetAndTheNextEmptyPrograms)
{
    for (int32_t p = 0; p < 3; ++p)
        fill(p, ("Source " + std::to_string(p)).c_str());
    Texts files;
    for (int32_t p = 0; p < 3; ++p) {
        files.push_back((folder / ("s" + std::to_string(p) + ".fxp")).string());
        ASSERT_TRUE(sampler->saveProgramFile(files.back().c_str(), p));
    }
    editor->clearAllPrograms();
    // Program 11 lies in the way of the three files, and 126 lies just before the second target
    // used below.
    fill(11, "Taken");
    fill(126, "Late");
    // Several chosen files form one dialog answer, joined with "|".
    questions().files = {files[0] + "|" + files[1] + "|" + files[2]};
    // The first file goes into the target, 10, and each further one into the next empty program:
    // 11 is taken, so the others land in 12 and 13.
    EXPECT_TRUE(editor->loadProgramFiles(sampler->getProgramPatch(10), false));
    EXPECT_EQ(questions().dialogTitles, (Texts{"Load Program(s)..."}));
    EXPECT_EQ(name(10), "Source 0");
    EXPECT_EQ(name(11), "Taken");
    EXPECT_EQ(name(12), "Source 1");
    EXPECT_EQ(name(13), "Source 2");

    // No empty program after the target: the other files are not loaded.
    questions().files = {files[0] + "|" + files[1]};
    EXPECT_TRUE(editor->loadProgramFiles(sampler->getProgramPatch(127), false));
    // The first file still loads into the target. The second is dropped without an alert, and 126
    // shows that the search does not turn back to programs before the target.
    EXPECT_EQ(name(127), "Source 0");
    EXPECT_EQ(name(126), "Late");
    EXPECT_TRUE(questions().asked.empty());
}

// A bank chosen in "Load Program(s)..." is not loaded into one program: the
// alert names the file, says it is a bank and where banks are loaded; the
// program files chosen with it load.
TEST_F(ProgramFiles, ABankGivenToLoadProgramsSaysItIsABankAndWhereBanksLoad)
{
    fill(0, "Source");
    const fs::path bank = folder / "all.fxb", program = folder / "one.fxp";
    ASSERT_TRUE(sampler->saveBankFile(bank.c_str()));
    ASSERT_TRUE(sampler->saveProgramFile(program.c_str(), 0));
    editor->clearAllPrograms();
    // The bank comes first in the list, so it is the file that meets the target program.
    questions().files = {bank.string() + "|" + program.string()};
    EXPECT_TRUE(editor->loadProgramFiles(sampler->getProgramPatch(3), false));
    ASSERT_EQ(questions().asked.size(), 1u);
    const std::string& said = questions().asked.front();
    // rfind with position 0 looks at the start alone, so this checks that the message begins with
    // the path and the reason.
    EXPECT_EQ(said.rfind(bank.string() + "\nis a bank file (fxb), not a program", 0), 0u) << said;
    EXPECT_NE(said.find("Banks are loaded from the Browser page"), std::string::npos) << said;
    EXPECT_EQ(sampler->getProgramPatch(3)->getTotalSampleCount(), 0) << "the bank went into the program";
    // The refused bank still uses up its place: program 3 stays empty and the program file goes on
    // to 4.
    EXPECT_EQ(name(4), "Source");
}

TEST_F(ProgramFiles, LoadFoldersAddsOneFolderPerFileAndEmptiesOneThatFails)
{
    fill(0, "Source");
    const fs::path good = folder / "good.fxp", bad = folder / "bad.fxp";
    ASSERT_TRUE(sampler->saveProgramFile(good.c_str(), 0));
    plugintest::writeBytes(bad, "not a program");
    editor->clearAllPrograms();
    questions().files = {good.string() + "|" + bad.string()};
    VstSamplerPatch* target = sampler->getProgramPatch(4);
    // With true, each file becomes a folder inside the target, where false fills one program after
    // another.
    EXPECT_TRUE(editor->loadProgramFiles(target, true));
    // The program is fetched again, so the checks do not depend on the old pointer still being the
    // one in use after the load.
    target = sampler->getProgramPatch(4);
    ASSERT_EQ(target->getChildCount(), 2);
    EXPECT_EQ(target->getChild(0)->getTotalSampleCount(), 1);
    // The file that fails still leaves its folder behind, with no zones in it, and the alert names
    // it.
    EXPECT_EQ(target->getChild(1)->getTotalSampleCount(), 0);
    EXPECT_EQ(questions().asked, (Texts{"Cannot open the Tessel Preset File:\n" + bad.string()}));
}

// The sample moved into the folder named after the program file: Repair
// finds it there and writes the file anew, the programs played stay.
TEST_F(ProgramFiles, RepairFindsAMovedSampleAndRewritesTheProgramFile)
{
    const fs::path old = folder / "old" / "sine.wav";
    fs::create_directories(old.parent_path());
    // A copy is used, so the later move does not take the fixture's own sine away.
    fs::copy_file(wave, old);
    fill(0, "Kit", old);
    const fs::path kit = folder / "Kit.fxp";
    ASSERT_TRUE(sampler->saveProgramFile(kit.c_str(), 0));
    fs::create_directories(folder / "Kit");
    // Moved after saving: Kit.fxp still holds the path in "old", where there is no file any more.
    fs::rename(old, folder / "Kit" / "sine.wav");

    questions().answers = {2};
    EXPECT_TRUE(editor->interpretCommand("Global", "Repair FXP"));
    EXPECT_TRUE(questions().dialogTitles.empty()) << "Cancel asks for no files";
    // Starts from an empty record, so that the titles and questions counted below belong to the
    // second run alone.
    questions() = {};
    questions().files = {kit.string()};
    EXPECT_TRUE(editor->interpretCommand("Global", "Repair FXP"));
    EXPECT_EQ(questions().dialogTitles, (Texts{"Repair FXP files"}));
    // One question before the repair and one message after it; the first is compared by its
    // opening 26 characters.
    ASSERT_EQ(questions().asked.size(), 2u);
    EXPECT_EQ(questions().asked[0].substr(0, 26), "Repair will overwrite the ");

    VstSamplerEdit reader(plugintest::quietHost);
    reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    // The repaired file is read by a second sampler, which leaves program 0 of the first as it was
    // for the last check.
    ASSERT_TRUE(reader.loadProgramFile(kit.c_str(), 0));
    char text[VstPath::kTextSize] = {};
    reader.getProgramPatch(0)->getSample(0)->getPath()->getText(text);
    EXPECT_EQ(std::string(text), (folder / "Kit" / "sine.wav").string());
    reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    // The repair must not touch the program in memory: its zone still names the old place,
    // although the file now names the new one.
    sampler->getProgramPatch(0)->getSample(0)->getPath()->getText(text);
    EXPECT_EQ(std::string(text), old.string()) << "the program played is not the scratch copy";
}

TEST_F(ProgramFiles, CategoryIndexFillerKeepsWholePathsAndTheInnerPathOfContentFiles)
{
    VsPatchCategoryIndex index;
    CategoryIndexFiller filler(index);
    VstSamplerPatch* program = fill(0, "Indexed");
    program->category = 5;
    program->subCategory = 1;
    // As long as a path may be.
    const std::string longPath = "/" + std::string(990, 'd') + "/" + std::string(20, 'n') + ".fxp";
    // The path has 1 + 990 + 1 + 20 + 4 = 1016 characters and has to come back uncut.
    filler.onProgramExported(VstPath(longPath.c_str()), *program);
    // For a file inside a content file, the scheme and the id are dropped and the path within it
    // is kept, so the entry does not depend on the id it is mounted under.
    filler.onProgramExported(VstUrl("archive://0123ABCD456789EF0123456789ABCDEF/Indexed.fxp"), *program);
    ASSERT_EQ(index.getEntries().size(), 2u);
    EXPECT_EQ(index.getEntries()[0].path, longPath);
    EXPECT_EQ(index.getEntries()[1].path, "Indexed.fxp");
    EXPECT_EQ(index.getEntries()[1].category, (VsPatchCategory{5, 1}));
}

// ---- content files ------------------------------------------------------------------------

class ContentFiles : public ProgramFiles
{
protected:
    // Gives null when the active window is not a modal dialog; the callers check for that.
    static UModalDialog* shownDialog() { return cmCast<UModalDialog>(UWindow::fromHandle(platform::getActiveWindow())); }
    // Clicks the shown dialog's button: 1 OK, -1 Cancel.
    static void clickButton(int32_t tag)
    {
        // The fatal checks here leave just this function, not the test that queued the click.
        UModalDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        UView* button = UModalDialog::findControlByTag(dialog, tag);
        ASSERT_NE(button, nullptr);
        // The middle of the button in its own coordinates, (40, 10) for one of 80 by 20.
        // getScreenPosition then turns the same point into screen coordinates, which clickAt
        // needs.
        UPoint p(button->getWidth() / 2, button->getHeight() / 2);
        button->getScreenPosition(p);
        dialogtest::clickAt({p.x, p.y});
    }
    // The description dialog, when it comes, is answered with the button.
    static void answerDescription(int32_t tag) { dialogtest::drive({[tag] { clickButton(tag); }}); }
    // The text of the content dialog's Path field; the field in `shown`, the
    // dialog's window, is painted over: the path names the test's own folder.
    static std::string blankPathField(UModalDialog* dialog, platform::Bitmap& shown)
    {
        // The way to the field leads from the dialog to its base view, from there to the
        // controller, and so to the value named "Path". A missing link is reported as a failure
        // and gives an empty string.
        UView* base = UView::findView(dialog, [](UView* v, void*) { return v->isTypeOf(UBaseView::kClassName); },
                                      nullptr, nullptr, true);
        IController* c = base ? static_cast<UBaseView*>(base)->getController() : nullptr;
        auto* info = c ? cmCast<ArchiveInfoController>(c->getObject()) : nullptr;
        if (!info) {
            ADD_FAILURE() << "no content dialog";
            return {};
        }
        // Found by the value it is bound to, not by its position, so a change in the dialog's
        // layout does not break the search.
        UView* field = editortest::findBoundControl(dialog, info->getValue("Path"));
        if (!field) {
            ADD_FAILURE() << "no Path field";
            return {};
        }
        UPoint at(0, 0);
        field->localToWindow(at);
        // The loops are clipped to the picture: a field that begins at -5 is painted from 0, and
        // one that reaches past the edge stops there.
        for (int32_t y = std::max(0, at.y); y < at.y + field->getHeight() && y < shown.height(); ++y)
            for (int32_t x = std::max(0, at.x); x < at.x + field->getWidth() && x < shown.width(); ++x)
                shown.at(x, y) = 0xFF000000;
        FString text;
        // The text comes from the controller's value and not from the picture, so painting over
        // the field does not affect it.
        info->getValueText("Path", text);
        return text.text();
    }
    std::string readInside(const std::string& url)
    {
        VstUrl path(url.c_str());
        VstFileStream stream(&path);
        if (!stream.open(kVstStreamRead))
            return {};
        // A negative size is raised to 0, as it would otherwise turn into an enormous length.
        std::string bytes(size_t(std::max<int64_t>(stream.getSize(), 0)), '\0');
        // A short read gives an empty string too, so a caller never compares half a file.
        return stream.readAll(bytes.data(), int64_t(bytes.size())) ? bytes : std::string();
    }
};

TEST_F(ContentFiles, AnExportedContentFilePlaysOnceMountedAgain)
{
    contentFiles();
    fill(0, "Sine Keys");
    sampler->getProgramPatch(0)->category = 4;
    const fs::path file = folder / "Library.kvb";
    // The file dialog's answer and the click in the description dialog are both prepared before
    // the export, because the dialogs run inside that call.
    questions().files = {file.string()};
    answerDescription(1);
    EXPECT_TRUE(editor->exportContentFile(false));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(filesIn(folder), (Texts{"Library.kvb", "sine.wav"})) << "the build file took the chosen name";

    // The original sample goes: what plays now comes from the content file.
    fs::remove(wave);
    Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
    FString token;
    ASSERT_TRUE(contentFiles().mountArchive(path.get(), token, false));
    const std::string inside = std::string("archive://") + token.text() + "/";
    const std::string index = readInside(inside + "patchcategories.bin");
    // The index lists the program by its path inside the content file, as CategoryIndexFiller
    // writes it.
    EXPECT_EQ(index.substr(0, 4), "PCat");
    EXPECT_NE(index.find("Sine Keys.fxp"), std::string::npos);
    EXPECT_NE(readInside(inside + "archive.xml").find("Created with Tessel 1.0"), std::string::npos);
    editor->clearAllPrograms();
    EXPECT_TRUE(editor->openProgramOrBankFile((inside + "Sine Keys.fxp").c_str(), true, false));
    ASSERT_EQ(zones(0), 1);
    char zonePath[VstPath::kTextSize] = {};
    sampler->getProgramPatch(0)->getSample(0)->getPath()->getText(zonePath);
    // Inside the content file, samples lie in a folder per program under "Samples", and the zone
    // refers to that copy, not to the removed wave.
    EXPECT_EQ(std::string(zonePath), inside + "Samples/Sine Keys/sine.wav");
    EXPECT_TRUE(plays());
    // The export also wrote a bank, "all.fxb", next to the programs.
    EXPECT_TRUE(editor->openProgramOrBankFile((inside + "all.fxb").c_str(), true, false));
    EXPECT_EQ(name(0), "Sine Keys");
}

TEST_F(ContentFiles, TheDependencyWarningNamesTheOtherContentFileOnce)
{
    contentFiles();
    const std::string other = folder.string() + "/Other.kvb";
    ASSERT_TRUE(contenttest::packArchive(
        other, folder.string() + "/source",
        {{"archive.xml", contenttest::descriptionXml(contenttest::kGuidA, "Other Library", "Other")},
         {"Samples/sine.wav", plugintest::sineWave(2000)}}));
    // The unpacked files go, so the sample can be reached through the mounted content file alone.
    fs::remove_all(folder / "source");
    Held<FNPath> path(new FNPath(other.c_str(), kPathFile));
    FString token;
    ASSERT_TRUE(contentFiles().mountArchive(path.get(), token, false));
    const std::string inner = std::string("archive://") + token.text() + "/Samples/sine.wav";
    // Two zones in two programs use the same sample: the warning counts 2 samples but lists the
    // library a single time, by the name in its description and not by its file name.
    fill(0, "A", inner);
    fill(1, "B", inner);
    const fs::path file = folder / "New.kvb";
    questions().files = {file.string()};
    // 2 declines. No click is prepared for the description dialog, so the export has to stop at
    // this warning.
    questions().answers = {2};
    EXPECT_FALSE(editor->exportContentFile(false));
    EXPECT_EQ(questions().asked,
              (Texts{"Warning: You are trying to create a Tessel content file which requires 2 sample(s) of other "
                     "content file(s). These samples cannot be exported. Do you want to create the file anyway?"
                     "\n\nDependencies are: \nOther Library"}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ContentFiles, ACancelledOrEmptyExportKeepsAnOlderFile)
{
    contentFiles();
    const fs::path file = folder / "Older.kvb";
    const std::string older = "an older content file";
    plugintest::writeBytes(file, older);
    fill(0, "Something");
    // The description dialog cancelled.
    answerDescription(-1);
    questions().files = {file.string()};
    EXPECT_FALSE(editor->exportContentFile(false));
    EXPECT_EQ(readFile(file), older);
    // Nothing to export: no program plays on the 16 channels.
    answerDescription(1);
    // Program 100 is empty, so with every channel on it the export limited to the channels finds
    // nothing, although program 0 still has its zone.
    for (int32_t c = 0; c < VstSampler::kNumChannels; ++c)
        sampler->setChannelProgram(c, 100, true, false);
    questions().files = {file.string()};
    EXPECT_FALSE(editor->exportContentFile(true));
    EXPECT_EQ(readFile(file), older);
    // Neither attempt leaves a build file behind.
    EXPECT_EQ(filesIn(folder), (Texts{"Older.kvb", "sine.wav"}));
    // A single message for both attempts: cancelling the description dialog does not raise one.
    EXPECT_EQ(questions().asked, (Texts{"Nothing to archive."}));
}

// "About Content" with a content file as an installer leaves it: its
// picture, names, maker and website in the skin's description dialog.
TEST_F(ContentFiles, AboutContentShowsTheMountedContentFilesDescription)
{
    // No content file system is installed yet at this point, which is the case the first message
    // covers. It has to run before contentFiles() is called.
    questions().asked.clear();
    EXPECT_TRUE(editor->interpretCommand("Global", "About Content"));
    EXPECT_EQ(questions().asked,
              (Texts{"Content file(s) not found! Please select \"Locate Tessel Content\" in the Browser."}));

    contentFiles();
    platform::Bitmap picture(128, 128);
    picture.fill(0xFF4FB3D9);
    // A square of 64 by 64 pixels in a second colour, in the middle of the plain one, from 32 to
    // 95 each way.
    for (int32_t y = 32; y < 96; ++y)
        for (int32_t x = 32; x < 96; ++x)
            picture.at(x, y) = 0xFFE8A23A;
    std::vector<uint8_t> png;
    ASSERT_TRUE(platform::encodePng(picture, png, false));
    std::string description = contenttest::descriptionXml(contenttest::kGuidA, "Grand Piano Library", "Grand");
    const std::string maker = "<info name=\"Manufacturer\" value=\"Quillmark Sounds\"/>"
                              "<info name=\"Website\" value=\"https://example.org/grand\"/>";
    // The extra entries go in just before the closing tag, so they are part of the description.
    description.insert(description.rfind("</ArchiveInfo>"), maker);
    // The file lies in the test's own folder, which the dialog's Path field shows.
    const std::string file = (folder / "Grand.kvb").string();
    ASSERT_TRUE(contenttest::packArchive(file, folder.string() + "/source",
                                         {{"archive.xml", description},
                                          {"archive-image.png", std::string(png.begin(), png.end())},
                                          {"Samples/sine.wav", plugintest::sineWave(2000)}}));
    fs::remove_all(folder / "source");
    Held<FNPath> path(new FNPath(file.c_str(), kPathFile));
    FString token;
    ASSERT_TRUE(contentFiles().mountArchive(path.get(), token, false));

    platform::Bitmap shown;
    std::string title, pathShown;
    // The first step looks at the dialog and the second clicks OK. The command runs the dialog
    // itself and returns only once it is closed, so both steps must be queued beforehand.
    dialogtest::drive({[&] {
                           UModalDialog* dialog = shownDialog();
                           ASSERT_NE(dialog, nullptr);
                           const platform::WindowHandle h = dialog->getHandle();
                           title = platform::getWindowText(h);
                           // The picture is taken first and the Path field in it is painted over
                           // afterwards; the dialog on the screen is not changed.
                           shown = xscreenshot::shown(h, [h] { platform::updateWindow(h); });
                           pathShown = blankPathField(dialog, shown);
                       },
                       [] { clickButton(1); }});
    questions().asked.clear();
    EXPECT_TRUE(editor->interpretCommand("Global", "About Content"));
    contentFiles().buildArchive(token.text(), false, false);
    EXPECT_TRUE(questions().asked.empty());
    EXPECT_EQ(title, "About Content...");
    EXPECT_EQ(pathShown, file);
    // Without a picture there is nothing to compare, so the test stops here.
    ASSERT_GT(shown.width(), 0);
    // The reference has the Path field blacked out in the same way, which keeps the comparison
    // free of the temporary folder's name. The path itself was compared as text above.
    editortest::matchReferenceExactly(
        shown, testsupport::sourcePath("tests/fixtures/program-files/about-content.png"));
}

} // namespace programfilestest
