// Importing key commands from the older text form and from the XML archives,
// exporting them, and the file dialogs both ask. Fixtures: the text files in
// tests/fixtures/app/keycommands; the export's golden file lies beside them
// (TESSEL_WRITE_REFERENCES=1 writes it again; check it by eye).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/app/GMacroCommand.h"
#include "framework/app/KeyCommandImport.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileDialogHook.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

// Defined outside this file. The last test calls its function directly instead of relying on
// program start.
extern "C" FPreInitializer tesselKeyCommandFileTypesStartup;

namespace keycommandimporttest {

namespace fs = std::filesystem;

// Alert texts are compared in full, so rewording one in the program means changing it here too.
constexpr const char* kNotKeyFile = "This is not a key commands file!";
constexpr const char* kBadVersion = "Can not import this version of key commands file!";

std::string fixture(const char* name)
{
    return testsupport::sourcePath("tests/fixtures/app/keycommands") + "/" + name;
}

// The commands the fixtures name, with two keys of their own before an import.
void fill(GCommandManager& manager)
{
    // Keeps these managers away from the user's key commands file, which a persistent manager
    // reads and writes.
    manager.setPersistent(false);
    for (const char* name : {"Copy", "Paste", "Select Up"})
        manager.addCommand("Edit", name, nullptr);
    for (const char* name : {"In", "Out", "Fit"})
        manager.addCommand("Zoom", name, nullptr);
    manager.addKeyCommand("Edit", "Paste", UKeyCode('V', 0, 4));
    // Virtual key 48 without modifiers prints as F9. Together with Ctrl+V above this is the state
    // kBefore describes.
    manager.addKeyCommand("Zoom", "Fit", UKeyCode(0, 48, 0));
}

// "Category/Name Key" for every binding, sorted.
std::vector<std::string> bindings(const GCommandManager& manager)
{
    // A command with two keys gives two entries. Sorting makes the comparison independent of the
    // order in which the keys were bound.
    std::vector<std::string> out;
    for (int32_t i = 0; i < manager.getKeyCommandCount(); ++i) {
        GKeyCommand* k = manager.getKeyCommandAt(i);
        FString key;
        k->getKey().toString(key);
        out.push_back(std::string(k->getCategory().text()) + "/" + k->getName().text() + " " + key.text());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Must match the keys bound in fill and stay in sorted order, since it is compared with the result
// of bindings.
const std::vector<std::string> kBefore = {"Edit/Paste Ctrl+V", "Zoom/Fit F9"};

// The path the next file dialog answers (none: cancelled), and what it was asked.
struct DialogAnswer
{
    std::string path;
    // Stays -1 until a dialog has been asked, so a dialog that never opened cannot pass for kind
    // 0.
    int32_t kind = -1;
    std::string title;
    std::vector<std::string> types;
};
// Global because the dialog hook is a plain function pointer and has no other way to reach the
// test's data.
DialogAnswer answer;

// Stands in for the file dialog. It records the request, then answers with the prepared path and a
// result count of 1, or with 0 for a cancelled dialog.
int32_t answerDialog(const FFileDialogRequest& request, CmLinkedList& results)
{
    answer.kind = request.kind;
    answer.title = request.title ? request.title : "";
    answer.types.clear();
    // The request may come without a type list, in which case no types are recorded.
    for (int32_t i = 0; request.fileTypes && i < request.fileTypes->count(); ++i) {
        auto* type = static_cast<FFileType*>(request.fileTypes->at(i));
        answer.types.push_back(std::string(type->getDescription().text()) + " " + type->getExtension().text());
    }
    if (answer.path.empty())
        return 0;
    auto* path = new FNPath(answer.path.c_str(), kPathFile);
    results.add(path);
    // Gives up the local reference once the path is in the result list.
    path->release();
    return 1;
}

// Gives each test a freshly filled manager, a temporary folder and the fake dialog. The dialog
// hook is global, so the former one is saved and put back afterwards.
class KeyCommandImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::recordAlerts();
        previousDialog = getFileDialogFunction();
        setFileDialogFunction(&answerDialog);
        // Clears the path left by an earlier test, so a dialog counts as cancelled unless the test
        // sets one.
        answer = DialogAnswer();
        fill(manager);
    }
    void TearDown() override
    {
        setFileDialogFunction(previousDialog);
        setQuestionAlertFunction(nullptr);
    }
    bool importFile(const std::string& path)
    {
        FNPath file(path.c_str(), kPathFile);
        return importKeyCommandsFrom(manager, file);
    }
    bool exportFile(GCommandManager& from, const std::string& path)
    {
        FNPath file(path.c_str(), kPathFile);
        return exportKeyCommandsTo(from, file);
    }
    std::vector<std::string>& alerts = testsupport::recordedAlerts();
    testsupport::TempHome home;
    testsupport::TempDir folder;
    GCommandManager manager;
    FFileDialogFunction previousDialog = nullptr;
};

// An import replaces the old bindings as a whole: version-1.0.key leaves no trace of Paste's
// Ctrl+V. Refused files change nothing, and neither does a file that names no known command,
// although that one counts as imported.
TEST_F(KeyCommandImport, TextFormFixtures)
{
    struct Case
    {
        const char* file;
        bool imported;
        const char* alert; // null: none
        std::vector<std::string> keys;
    } cases[] = {
        {"version-1.0.key", true, nullptr,
         {"Edit/Copy Ctrl+C", "Zoom/Fit Pad /", "Zoom/In Pad +", "Zoom/Out Pad -"}},
        {"version-1.1.key", true, nullptr, {"Edit/Paste Ctrl+C", "Zoom/In +", "Zoom/Out Pad -"}},
        {"version-1.2.key", false, kBadVersion, kBefore},
        {"version-0.key", false, kBadVersion, kBefore},
        {"no-header.key", false, kNotKeyFile, kBefore},
        {"empty-first-line.key", false, kNotKeyFile, kBefore},
        {"shift-arrow.key", true, nullptr, {"Edit/Copy Ctrl+C"}},
        {"unknown-first.key", true, nullptr, {"Zoom/In F7", "Zoom/Out Ctrl+C"}},
        {"all-unknown.key", true, nullptr, kBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removes the keys of the previous case first, because fill only adds its own.
        manager.removeAllKeyCommands();
        fill(manager);
        alerts.clear();
        EXPECT_EQ(importFile(fixture(c.file)), c.imported);
        EXPECT_EQ(bindings(manager), c.keys);
        EXPECT_EQ(alerts, c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    }
}

// With a decimal comma, a locale-dependent parser would stop at the point and read 1.1 as 1. The
// plus would then become a keypad key, and the unsupported 1.2 would be accepted.
TEST_F(KeyCommandImport, TheVersionIsReadWithoutTheLocale)
{
    valuetest::GermanLocale german;
    if (!german.isActive())
        GTEST_SKIP() << "no German locale installed";
    EXPECT_TRUE(importFile(fixture("version-1.1.key")));
    EXPECT_EQ(bindings(manager), (std::vector<std::string>{"Edit/Paste Ctrl+C", "Zoom/In +", "Zoom/Out Pad -"}))
        << "1.1, not 1: the plus is no keypad key";
    EXPECT_FALSE(importFile(fixture("version-1.2.key")));
    EXPECT_EQ(alerts, std::vector<std::string>{kBadVersion});
}

TEST_F(KeyCommandImport, LongLinesGoOnAsFurtherLinesAndNothingOverflows)
{
    // Starts with a line ahead of the header and mixes LF and CRLF line ends; the final line has
    // no line end at all. In the long Zoom line the first piece takes 6 characters and 1017
    // spaces, leaving 83 spaces and the complete F3 entry as the next line.
    std::string text = "first\n# Key Commands File\r\n# Version: 1.1\n";
    // 1023 bytes make a piece; the rest of the line is a line of its own.
    text += "\"Zoom\"" + std::string(1100, ' ') + "\"Zoom\" \"In\" \"F3\"\n";
    // Nothing but quotes, far more than one piece holds. It must bind nothing and raise no alert.
    text += std::string(3000, '"') + "\n";
    // The key text runs past the end of its piece and has no closing quote there. The result is
    // the single key X, and the remainder binds nothing.
    text += "\"Edit\" \"Copy\" \"" + std::string(2000, 'x') + "\n";
    text += "\"Zoom\" \"Out\" \"F4\"";
    FMemoryStream stream(text.data(), int32_t(text.size()));
    ASSERT_TRUE(readKeyCommandsText(manager, stream));
    EXPECT_EQ(bindings(manager), (std::vector<std::string>{"Edit/Copy X", "Zoom/In F3", "Zoom/Out F4"}));
    EXPECT_TRUE(alerts.empty());
}

// Compares an export with the golden file and then imports it into a second manager, which must
// end up with the same bindings.
TEST_F(KeyCommandImport, ExportMatchesTheGoldenFileAndReadsBackWithoutTheTextForm)
{
    manager.addKeyCommand("Edit", "Copy", UKeyCode('C', 0, 4));
    manager.addKeyCommand("Edit", "Copy", UKeyCode(0, 41, 0));
    // A plus without modifiers is a useful case because key texts also use the plus as a
    // separator, as in Ctrl+C.
    manager.addKeyCommand("Zoom", "In", UKeyCode('+', 0, 0));
    const std::string out = folder.path() + "/Mine.key";
    // The target already exists, so the export has to replace it completely.
    testsupport::writeFile(out, "an older export");
    ASSERT_TRUE(exportFile(manager, out));
    const std::string golden = fixture("export.key");
    // With the variable set, the golden file is overwritten first and the comparison below cannot
    // fail.
    if (std::getenv("TESSEL_WRITE_REFERENCES"))
        testsupport::writeFile(golden, testsupport::readFile(out));
    EXPECT_EQ(testsupport::readFile(out), testsupport::readFile(golden));
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "Mine.key") << "no temporary file stays";

    GCommandManager other;
    fill(other);
    FNPath file(out.c_str(), kPathFile);
    ASSERT_TRUE(importKeyCommandsFrom(other, file));
    EXPECT_EQ(bindings(other), bindings(manager));
    EXPECT_TRUE(alerts.empty()) << "the text form was not tried";
}

// The file extension picks the contents: "mac" carries macros and no keys, and upper case works
// too.
TEST_F(KeyCommandImport, MacrosGoToAndComeFromMacFiles)
{
    manager.setMacrosEnabled(true);
    GMacroCommand* twice = manager.addMacro("Twice");
    ASSERT_NE(twice, nullptr);
    twice->addCommand(manager.findCommand("Edit", "Copy"));
    // The same command twice on purpose: repeated steps must survive the round trip, hence the
    // count of 2 below.
    twice->addCommand(manager.findCommand("Edit", "Copy"));
    const std::string out = folder.path() + "/Mine.MAC";
    ASSERT_TRUE(exportFile(manager, out));
    const std::string written = testsupport::readFile(out);
    EXPECT_NE(written.find("MacroCommands"), std::string::npos);
    EXPECT_EQ(written.find("Categories"), std::string::npos) << "no key commands in a macro file";

    GCommandManager other;
    fill(other);
    // The receiving manager needs the flag as well, being separate from the one that exported.
    other.setMacrosEnabled(true);
    FNPath file(out.c_str(), kPathFile);
    ASSERT_TRUE(importKeyCommandsFrom(other, file));
    auto* read = cmCast<GMacroCommand>(other.findCommand("Macro", "Twice"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getCommandCount(), 2);
    EXPECT_EQ(bindings(other), kBefore) << "the keys stay as they were";

    // A text file named "mac" is no macro file.
    const std::string text = folder.path() + "/old.mac";
    testsupport::writeFile(text, testsupport::readFile(fixture("version-1.1.key")));
    FNPath textFile(text.c_str(), kPathFile);
    // The same text is accepted with the extension "key". For "mac" there is no fallback to the
    // text form, and the bindings stay.
    EXPECT_FALSE(importKeyCommandsFrom(other, textFile));
    EXPECT_EQ(bindings(other), kBefore);
}

// Goes through the entry points that ask for a file. Import offers both types even with macros
// disabled, while export adds the macro type only in the later call, with the flag set and a macro
// present.
TEST_F(KeyCommandImport, TheDialogsOfferTheTypesAndCancelDoesNothing)
{
    // No path has been set yet, so the dialog answers as cancelled and the import returns false.
    EXPECT_FALSE(importKeyCommands(&manager));
    EXPECT_EQ(answer.kind, 0);
    EXPECT_EQ(answer.title, "Import Key Commands");
    EXPECT_EQ(answer.types, (std::vector<std::string>{"Key Commands File key", "Macro Commands File mac"}));
    EXPECT_EQ(bindings(manager), kBefore);

    answer.path = fixture("version-1.1.key");
    EXPECT_TRUE(importKeyCommands(&manager));
    EXPECT_EQ(bindings(manager), (std::vector<std::string>{"Edit/Paste Ctrl+C", "Zoom/In +", "Zoom/Out Pad -"}));

    // Cancels again. Left alone, the path would send the export to the fixture just imported.
    answer.path.clear();
    EXPECT_FALSE(exportKeyCommands(&manager));
    EXPECT_EQ(answer.kind, 2);
    EXPECT_EQ(answer.title, "Export Key Commands");
    EXPECT_EQ(answer.types, std::vector<std::string>{"Key Commands File key"});
    manager.setMacrosEnabled(true);
    manager.addMacro("Twice");
    answer.path = folder.path() + "/chosen.key";
    EXPECT_TRUE(exportKeyCommands(&manager));
    EXPECT_EQ(answer.types, (std::vector<std::string>{"Key Commands File key", "Macro Commands File mac"}));
    EXPECT_TRUE(fs::exists(answer.path));

    // The export does not create missing folders. It reports failure instead.
    answer.path = folder.path() + "/missing folder/chosen.key";
    EXPECT_FALSE(exportKeyCommands(&manager)) << "a file that cannot be written";
}

// Needs no manager or dialog, hence no fixture. It runs the start-up hook, which must return true,
// and then finds both types by extension.
TEST(KeyCommandFileTypes, AreRegisteredAtStartUp)
{
    // The hook the pre-initializer list runs once the program starts.
    ASSERT_TRUE(tesselKeyCommandFileTypesStartup.getFunction()());
    const FFileType* keys = findFileType("key");
    ASSERT_NE(keys, nullptr);
    EXPECT_STREQ(keys->getDescription().text(), "Key Commands File");
    EXPECT_EQ(keys->getMacType(), FFileType::macTypeFromText("TEXT"));
    const FFileType* macros = findFileType("mac");
    ASSERT_NE(macros, nullptr);
    EXPECT_STREQ(macros->getDescription().text(), "Macro Commands File");
}

} // namespace keycommandimporttest
