/*
 * Drives a test application through the same messages that menus and the system send, and compares
 * the answers, the files written and the requests recorded. Most tests call start() from the
 * shared fixture, put a document in application->active, send CanInterpret or Interpret, and then
 * look at the temporary folder or at the document's counters. Dialog answers are queued
 * beforehand, so no test waits for a user. The start-up tests must store defaults and recent files
 * before the application starts, and waitForSkin() is the step that reads the settings and runs
 * the start-up action. The last test checks the model base without an application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GEditController.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GModel.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/FAttributes.h"
#include "framework/core/CmClassRecord.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/ApplicationTestSupport.h"
#include "tests/framework/app/UndoTestSupport.h"

namespace applicationtest_main {

using namespace applicationtest;

using Lines = std::vector<std::string>;

// Lists a folder so that a test can prove that no extra file was left in it. The names are sorted
// because readdir promises no order, and a folder that can't be opened gives an empty list.
std::vector<std::string> folderEntries(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string fullPath(const FNPath* path)
{
    FString text;
    if (path)
        path->getFullPath(text);
    return text.text();
}

// Adds nothing to the shared fixture; the class exists to give these tests their suite name.
class Application : public ApplicationFixture
{
};

// Compares the registered commands and their keys with a table written out by hand. Thirty rows
// give 29 commands, because "Delete" takes two rows with one key each.
TEST_F(Application, RegistersTheThirtyRowCommandTable)
{
    start(UController::kWindowMode);
    application->registerCommands();
    struct Row
    {
        const char* category;
        const char* name;
        // Holds a character, a code for keys without one, and the modifiers. A row with neither
        // character nor code means a command without a key.
        UKeyCode key; // all zero: none
    };
    // The modifiers are bits and are joined by or: Ctrl with Shift is 4 | 1 = 5, and Ctrl with Alt
    // is 4 | 2 = 6.
    const uint8_t ctrl = 4, alt = 2, shift = 1;
    const Row rows[] = {
        {"File", "New", {'N', 0, ctrl}},
        {"File", "Open", {'O', 0, ctrl}},
        {"File", "Close", {'W', 0, ctrl}},
        {"File", "Save", {'S', 0, ctrl}},
        {"File", "Save New Version", {'S', 0, uint8_t(ctrl | alt)}},
        {"File", "Save As", {'S', 0, uint8_t(ctrl | shift)}},
        {"File", "Revert", {}},
        {"File", "Quit", {'Q', 0, ctrl}},
        {"File", "Preferences", {}},
        {"File", "Key Commands", {}},
        {"Edit", "Undo", {'Z', 0, ctrl}},
        {"Edit", "Redo", {'Z', 0, uint8_t(ctrl | shift)}},
        {"Edit", "History", {}},
        {"Edit", "Cut", {'X', 0, ctrl}},
        {"Edit", "Copy", {'C', 0, ctrl}},
        {"Edit", "Paste", {'V', 0, ctrl}},
        {"Edit", "Delete", {0, 22, 0}},
        {"Edit", "Select All", {'A', 0, ctrl}},
        {"Edit", "Select None", {'A', 0, uint8_t(ctrl | shift)}},
        {"Navigate", "Left", {0, 11, 0}},
        {"Navigate", "Right", {0, 13, 0}},
        {"Navigate", "Up", {0, 12, 0}},
        {"Navigate", "Down", {0, 14, 0}},
        {"Navigate", "Add Left", {0, 11, shift}},
        {"Navigate", "Add Right", {0, 13, shift}},
        {"Navigate", "Add Up", {0, 12, shift}},
        {"Navigate", "Add Down", {0, 14, shift}},
        {"Navigate", "Top", {0, 10, 0}},
        {"Navigate", "Bottom", {0, 9, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.category) + "/" + row.name);
        ASSERT_NE(manager.findCommand(row.category, row.name), nullptr);
        CmLinkedList keys;
        // The lookup must fail for rows such as "Revert" and "History", so a key bound to them by
        // mistake is noticed as much as a missing one.
        const bool bound = manager.findKeyCommands(row.category, row.name, keys);
        EXPECT_EQ(bound, row.key.character != 0 || row.key.code != 0);
        if (bound) {
            // Looks at the first key of the command. For "Delete" that is the key with code 22;
            // the second one is checked after the loop.
            const UKeyCode& key = static_cast<GKeyCommand*>(keys.at(0))->getKey();
            EXPECT_EQ(std::toupper(key.character), row.key.character); // key commands keep the lower case
            EXPECT_EQ(key.code, row.key.code);
            EXPECT_EQ(key.modifiers, row.key.modifiers);
        }
    }
    // The second "Delete" row adds Backspace to the same command.
    CmLinkedList deleteKeys;
    ASSERT_TRUE(manager.findKeyCommands("Edit", "Delete", deleteKeys));
    ASSERT_EQ(deleteKeys.count(), 2);
    EXPECT_EQ(static_cast<GKeyCommand*>(deleteKeys.at(1))->getKey().code, 1);
    // 25 rows of the table have a key: 7 in File, 8 in Edit and 10 in Navigate. The second key of
    // "Delete" makes 26.
    EXPECT_EQ(manager.getKeyCommandCount(), 26);
    int32_t commands = 0;
    for (int32_t i = 0; i < manager.getCategoryCount(); ++i)
        commands += manager.getCategoryAt(i)->getCommandCount();
    // Adds up the categories: 10 in File, 9 in Edit and 10 in Navigate. A command beyond the table
    // would pass the loop above but not this sum.
    EXPECT_EQ(commands, 29);

    // A closed manager takes nothing.
    manager.removeAllCommands();
    // The commands are removed before the manager is closed, so that finding nothing after the
    // second registration shows it was refused. The manager is opened again before the fixture
    // ends.
    manager.setClosed(true);
    application->registerCommands();
    EXPECT_EQ(manager.findCommand("File", "New"), nullptr);
    manager.setClosed(false);
}

// CanInterpret has three answers: 1 when the command can run now, -1 when it is the application's
// own but can't run in this state, and 0 when the application doesn't know it and others may take
// it.
TEST_F(Application, AnswersCanInterpretByTheStateOfDocumentsAndWindows)
{
    start(UController::kWindowMode);
    TestDocument* saved = document("saved", "saved.tdoc");
    TestDocument* changedUntitled = document("changed", nullptr);
    changedUntitled->modified = true;
    auto* window = new UWindow(URect(0, 0, 100, 100), 0, FString("doc"));
    // The state a row is asked in: no document, an unchanged document with a path, a changed one
    // without a path, or no document but an open document window.
    enum State { kNone, kSaved, kChangedUntitled, kWindow };
    struct Row
    {
        const char* category;
        const char* name;
        State state;
        int32_t answer;
    };
    // "Save" and "Save New Version" need a changed document, while "Save As" also takes an
    // unchanged one. "Revert" needs a path to read from, so the untitled document answers -1
    // although it has changes. "Close" looks at the windows and not at the active document. "Save"
    // under the category "Other" answers 0, so the category counts as well as the name.
    const Row rows[] = {
        {"Edit", "Undo", kNone, 1},
        {"Edit", "Redo", kNone, 1},
        {"File", "New", kNone, 1},
        {"File", "Open", kNone, 1},
        {"File", "Preferences", kNone, 1},
        {"File", "Key Commands", kNone, 1},
        {"File", "Quit", kNone, 1},
        {"File", "Close", kNone, -1},
        {"File", "Close", kWindow, 1},
        {"File", "Save", kNone, -1},
        {"File", "Save", kSaved, -1},
        {"File", "Save", kChangedUntitled, 1},
        {"File", "Save New Version", kSaved, -1},
        {"File", "Save New Version", kChangedUntitled, 1},
        {"File", "Save As", kNone, -1},
        {"File", "Save As", kSaved, 1},
        {"File", "Revert", kNone, -1},
        {"File", "Revert", kChangedUntitled, -1},
        {"File", "Revert", kSaved, 1},
        {"Edit", "Cut", kSaved, 0},
        {"Edit", "History", kSaved, 0},
        {"Navigate", "Left", kSaved, 0},
        {"Other", "Save", kSaved, 0},
    };
    UController* controller = UController::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.category) + "/" + row.name + " state " + std::to_string(row.state));
        application->active = row.state == kSaved ? saved : row.state == kChangedUntitled ? changedUntitled : nullptr;
        // The window is known to the controller just for its own rows; left there, it would turn
        // the answer for "Close" in another state into 1.
        if (row.state == kWindow)
            controller->addDocWindow(window);
        EXPECT_EQ(send("CanInterpret", row.category, row.name), row.answer);
        if (row.state == kWindow)
            controller->removeWindow(window);
    }
    window->release();

    // Running: the application's commands answer 1, others go on.
    application->recordOnly = true;
    application->active = nullptr;
    EXPECT_EQ(send("Interpret", "File", "New"), 1);
    EXPECT_EQ(send("Interpret", "File", "Save"), 1); // nothing to save, still ours
    EXPECT_EQ(send("Interpret", "Edit", "Cut"), 0);
    EXPECT_EQ(application->requests, (Lines{"new"}));
    // A message without category and name must be passed on with 0.
    FMessage bare("Interpret");
    EXPECT_EQ(application->notify(bare), 0);
}

// Follows one document out to its file and back, first by a given path and then through the
// dialog, and ends with the cases in which opening gives null.
TEST_F(Application, SavesAndOpensADocumentThroughItsArchive)
{
    start(UController::kWindowMode);
    TestDocument* original = document("first words", "story.tdoc");
    original->modified = true;
    application->active = original;
    EXPECT_EQ(send("Interpret", "File", "Save"), 1);
    // The document is told of the save once, and its changed mark is cleared with it.
    EXPECT_EQ(original->saved, 1);
    EXPECT_FALSE(original->modified);
    ASSERT_TRUE(fileExists(file("story.tdoc")));
    EXPECT_EQ(folderEntries(folder.path()), (Lines{"story.tdoc"})); // no temporary file stays
    ASSERT_NE(GApplication::getRecentDocuments()->getAt(0), nullptr);
    EXPECT_EQ(fullPath(cmCast<FNPath>(GApplication::getRecentDocuments()->getAt(0))), file("story.tdoc"));

    FNPath path(file("story.tdoc").c_str(), kPathFile);
    // A given path is read from the file even though the same document is already open, so the
    // result is a new object with the stored text.
    GDocument* read = application->openDocument(&path, false);
    ASSERT_NE(read, nullptr);
    auto* copy = cmCast<TestDocument>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_STREQ(copy->text.text(), "first words");
    EXPECT_EQ(fullPath(copy->getPath()), file("story.tdoc"));
    // openDocument hands out a reference that the caller must release, here and for the second
    // result below.
    read->release();

    // Through the dialog a path that is open already answers the open document,
    // and the folder is remembered for the next dialog.
    answers().paths = {file("story.tdoc")};
    // Without a path the dialog is asked, and the path it answers is looked up among the open
    // documents first.
    GDocument* again = application->openDocument(nullptr, false);
    EXPECT_EQ(answers().titles, (Lines{"Open"}));
    ASSERT_NE(again, nullptr);
    // Both open documents have this path, so either one is a right answer; a third object would
    // mean that the file was read again.
    EXPECT_TRUE(again == original || again == copy);
    again->release();
    FNPath remembered(kPathFolder);
    // The folder of the chosen file is stored under "Project", and a fresh path object can load it
    // from there.
    ASSERT_TRUE(remembered.loadDefaultPath("Project"));
    EXPECT_EQ(fullPath(&remembered), folder.path());

    // A cancelled dialog, a missing file and a file that holds no document read nothing.
    answers().paths = {""};
    // An empty path is how the queued answers stand for a cancelled dialog.
    EXPECT_EQ(application->openDocument(nullptr, false), nullptr);
    FNPath missing(file("missing.tdoc").c_str(), kPathFile);
    EXPECT_EQ(application->openDocument(&missing, false), nullptr);
    writeFile(file("junk.tdoc"), "not an archive");
    FNPath junk(file("junk.tdoc").c_str(), kPathFile);
    // The file exists but its content is no archive, so reading must end in null and not in a
    // half-filled document.
    EXPECT_EQ(application->openDocument(&junk, false), nullptr);
    // A document its class refuses is dropped.
    TestDocument::accept = false;
    // The same path opened without trouble above, so the null here comes from the document class
    // refusing and not from the file.
    EXPECT_EQ(application->openDocument(&path, false), nullptr);
}

// Shows that a save which fails on the way leaves the old file as it was, and that a failed "Save
// As" leaves the document with its old path.
TEST_F(Application, AFailingSaveKeepsTheOldFileAndAnswersFalse)
{
    start(UController::kWindowMode);
    TestDocument* d = document("kept", "kept.tdoc");
    // This good save provides the bytes that the later failures are compared with, and sets the
    // saved counter to 1.
    ASSERT_TRUE(application->saveDocument(d, nullptr));
    const std::string before = readFile(file("kept.tdoc"));
    ASSERT_FALSE(before.empty());

    // The text is changed before the failing save, so a file that was overwritten too early would
    // differ from the bytes kept above.
    d->text = FString("lost");
    d->failSave = true;
    EXPECT_FALSE(application->saveDocument(d, nullptr));
    EXPECT_EQ(readFile(file("kept.tdoc")), before);
    // A failed save must also remove what it wrote on the way, so the document is again the single
    // entry in the folder.
    EXPECT_EQ(folderEntries(folder.path()), (Lines{"kept.tdoc"}));
    EXPECT_EQ(d->saved, 1); // not told of the failed save

    // A target that cannot be written: the same, and "Save As" puts the old path back.
    d->failSave = false;
    d->modified = true;
    application->active = d;
    // The folder in this path doesn't exist, so the file can't be created there, whatever the
    // document does.
    answers().paths = {folder.path() + "/no such folder/elsewhere.tdoc"};
    // The answer 1 says that the command was the application's own, not that the save worked. The
    // outcome has to be read from the path and the file.
    EXPECT_EQ(send("Interpret", "File", "Save As"), 1);
    EXPECT_EQ(fullPath(d->getPath()), file("kept.tdoc"));
    EXPECT_EQ(readFile(file("kept.tdoc")), before);

    // A given path is written, the document keeps its own.
    FNPath other(file("other.tdoc").c_str(), kPathFile);
    // Unlike "Save As", a path passed to saveDocument serves for this one call. The document stays
    // tied to kept.tdoc.
    EXPECT_TRUE(application->saveDocument(d, &other));
    EXPECT_TRUE(fileExists(file("other.tdoc")));
    EXPECT_EQ(fullPath(d->getPath()), file("kept.tdoc"));
    // Without any path there is nothing to write.
    TestDocument* untitled = document("untitled", nullptr);
    EXPECT_FALSE(application->saveDocument(untitled, nullptr));
}

// Saves two new versions in a row and checks the numbered names, then takes an untitled document
// through a cancelled and an answered dialog.
TEST_F(Application, SaveNewVersionWritesNumberedFilesAndLeavesTheOldOne)
{
    start(UController::kWindowMode);
    TestDocument* d = document("one", "song.tdoc");
    ASSERT_TRUE(application->saveDocument(d, nullptr));
    const std::string first = readFile(file("song.tdoc"));
    application->active = d;
    // The second round starts from song-01.tdoc and must give song-02.tdoc: the number is counted
    // up and not added a second time, as in song-01-01.tdoc.
    const char* expected[] = {"song-01.tdoc", "song-02.tdoc"};
    for (const char* name : expected) {
        d->text = FString(name);
        // Marks a new change for each round, since an unchanged document has no new version to
        // offer.
        d->modified = true;
        EXPECT_EQ(send("Interpret", "File", "Save New Version"), 1);
        // The document moves on to the new file, which is why the next round counts from there.
        EXPECT_EQ(fullPath(d->getPath()), file(name));
        ASSERT_TRUE(fileExists(file(name)));
    }
    EXPECT_EQ(readFile(file("song.tdoc")), first);
    EXPECT_EQ(folderEntries(folder.path()), (Lines{"song-01.tdoc", "song-02.tdoc", "song.tdoc"}));
    // The newest path stands at position 0 of the recent documents, so the last version written is
    // found first.
    EXPECT_EQ(fullPath(cmCast<FNPath>(GApplication::getRecentDocuments()->getAt(0))), file("song-02.tdoc"));

    // An untitled document asks for its path, offering the suggested name; cancelling writes nothing.
    TestDocument* untitled = document("fresh", nullptr);
    untitled->modified = true;
    application->active = untitled;
    answers().paths = {""};
    EXPECT_EQ(send("Interpret", "File", "Save"), 1);
    // After the cancelled dialog the document still has no path, so the next "Save" asks again.
    EXPECT_EQ(untitled->getPath(), nullptr);
    answers().paths = {file("fresh.tdoc")};
    EXPECT_EQ(send("Interpret", "File", "Save"), 1);
    // The command sent was "Save" both times, but for a document without a path the dialog is the
    // one titled "Save As".
    EXPECT_EQ(answers().titles, (Lines{"Save As", "Save As"}));
    EXPECT_TRUE(fileExists(file("fresh.tdoc")));
}

// Asks to revert twice, first refusing and then agreeing, and checks that the document is dropped
// just in the second case.
TEST_F(Application, RevertReadsTheSavedVersionOnlyWhenConfirmed)
{
    start(UController::kWindowMode);
    TestDocument* d = document("saved text", "revert.tdoc");
    ASSERT_TRUE(application->saveDocument(d, nullptr));
    // The file keeps "saved text" while the document now holds "unsaved", so the text found at the
    // end tells which of the two was used.
    d->text = FString("unsaved");
    application->active = d;
    // Answer 2 declines the question and 1 agrees to it. Declining must leave the document alone,
    // so its discarded counter stays at 0.
    answers().questionAnswer = 2;
    EXPECT_EQ(send("Interpret", "File", "Revert"), 1);
    EXPECT_EQ(answers().questions, (Lines{"Revert to the previously saved version?"}));
    EXPECT_EQ(d->discarded, 0);
    const size_t keptBefore = application->kept.size();
    answers().questionAnswer = 1;
    EXPECT_EQ(send("Interpret", "File", "Revert"), 1);
    EXPECT_EQ(d->discarded, 1);
    // Reverting doesn't change the old document in place. It is discarded, and one more document
    // is read from the file and kept by the application.
    ASSERT_EQ(application->kept.size(), keptBefore + 1);
    EXPECT_STREQ(application->kept.back()->text.text(), "saved text");
    // The recorded request carries the mark "reopen", which sets it apart from an ordinary opening
    // of the same path.
    EXPECT_EQ(application->requests.back(), "open " + file("revert.tdoc") + " reopen");
}

// Sends the messages by which the system hands a file to the program, and checks both the answer
// and the number of documents opened by each.
TEST_F(Application, OpensFilesHandedOverByTheirType)
{
    start(UController::kWindowMode);
    TestDocument* d = document("handed over", "handed.tdoc");
    // The file has to be a real archive on disk, because the first row does open it.
    ASSERT_TRUE(application->saveDocument(d, nullptr));
    writeFile(file("other.txt"), "text");
    struct Row
    {
        const char* command;
        std::string path;
        int32_t answer;
        size_t opened;
    };
    // "OpenFile" is answered with 1 even for the text file, which opens nothing: the message was
    // understood, but the type is not one of ours. "Print" is not taken and answers 0.
    const Row rows[] = {
        {"OpenFile", file("handed.tdoc"), 1, 1},
        {"OpenFile", file("other.txt"), 1, 0}, // not a document of ours
        {"Print", file("handed.tdoc"), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.path);
        // The rows share one application, so the number opened is measured as a difference and not
        // as a total.
        const size_t before = application->kept.size();
        FMessage message("ServiceAction");
        message.setStringAttribute("Command", row.command);
        message.setObjectAttribute("Path", new FNPath(row.path.c_str(), kPathFile), true);
        EXPECT_EQ(application->notify(message), row.answer);
        EXPECT_EQ(application->kept.size() - before, row.opened);
    }
    // A path of the command line goes the same way.
    FNPath path(file("handed.tdoc").c_str(), kPathFile);
    EXPECT_TRUE(application->canOpenDocument(path));
    // The overload that takes an FPath is called through the base class, the way a path from the
    // command line arrives.
    UApplication& base = *application;
    EXPECT_TRUE(base.openDocument(static_cast<const FPath&>(path)));
    // The text file exists, so the refusal comes from its type and not from a missing file.
    EXPECT_FALSE(application->canOpenDocument(FNPath(file("other.txt").c_str(), kPathFile)));
}

// ---- start-up ---------------------------------------------------------------------------------

struct StartupRow
{
    int32_t mode;
    int32_t stored;      // "Startup Action"; -1 none stored
    bool ctrl;
    bool documentOpen;
    bool recentEntry;
    // The request lines that should be recorded. The entry "last" is replaced in the test by "open
    // " and the full path, because the temporary folder isn't known when the table is built.
    Lines expected;
};

class ApplicationStartup : public ApplicationFixture, public ::testing::WithParamInterface<StartupRow>
{
};

// Prepares the stored action, the recent list, the open document and the Ctrl key, lets the
// application finish its start, and compares the requests it recorded.
TEST_P(ApplicationStartup, RunsTheChosenActionUnlessADocumentIsOpen)
{
    const StartupRow& row = GetParam();
    // A row with -1 has nothing stored, so the whole group is removed; this also clears a value
    // from an earlier row.
    if (row.stored >= 0)
        getDefaultPool()->setInt(GApplication::kDefaultsGroup, "Startup Action", row.stored);
    else
        getDefaultPool()->removeDefaults(GApplication::kDefaultsGroup);
    const std::string last = file("last.tdoc");
    writeFile(last, "x");
    // The recent entry must be there before the application starts, as it is for a program that
    // was used before.
    if (row.recentEntry) {
        FNPath path(last.c_str(), kPathFile);
        GApplication::getRecentDocuments()->addPath(&path);
    }
    // With recordOnly the chosen action leaves a line of text, so the files needn't be real
    // documents; last.tdoc holds a single letter.
    start(row.mode).recordOnly = true;
    if (row.documentOpen)
        document("open", "open.tdoc");
    // The key has to be down while waitForSkin() runs, since that is when the action is chosen. It
    // is let go straight after, so that later tests don't start with Ctrl held.
    platform::injectKeyState(platform::VK_CONTROL, row.ctrl);
    application->waitForSkin();
    platform::injectKeyState(platform::VK_CONTROL, false);
    Lines expected;
    for (const std::string& line : row.expected)
        expected.push_back(line == "last" ? "open " + last : line);
    EXPECT_EQ(application->requests, expected);
    getDefaultPool()->removeDefaults(GApplication::kDefaultsGroup);
}

// Short names for the table. Window mode is the frameless one, where documents have windows of
// their own and no common frame.
constexpr int32_t kFrame = UController::kFrameMode;
constexpr int32_t kFrameless = UController::kWindowMode;

// The same number can mean different things in the two modes: 0 does nothing with a frame but
// opens the last document without one, and 4 asks for a new document with a frame but for the
// options without one. Ctrl leads to the options whatever is stored, and an open document stops
// the action even with Ctrl held. Action 1 without a recent entry requests nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplicationStartup,
    ::testing::Values(StartupRow{kFrame, 0, false, false, true, {}},
                      StartupRow{kFrameless, 0, false, false, true, {"last"}},
                      StartupRow{kFrame, 1, false, false, true, {"last"}},
                      StartupRow{kFrame, 1, false, false, false, {}},
                      StartupRow{kFrame, 2, false, false, true, {"open - reopen"}},
                      StartupRow{kFrame, 3, false, false, true, {"open -"}},
                      StartupRow{kFrame, 4, false, false, true, {"new"}},
                      StartupRow{kFrame, 5, false, false, true, {"options"}},
                      StartupRow{kFrameless, 4, false, false, true, {"options"}},
                      StartupRow{kFrame, 0, true, false, true, {"options"}},
                      StartupRow{kFrameless, 3, true, false, true, {"options"}},
                      StartupRow{kFrame, 3, false, true, true, {}},
                      StartupRow{kFrame, 3, true, true, true, {}},
                      StartupRow{kFrame, -1, false, false, true, {}}));

// Follows the settings from the defaults group into the application at start-up, and back into the
// group when they are stored.
TEST_F(Application, SettingsComeFromTheGroupAndGoBackOnSave)
{
    FDefaultPool* pool = getDefaultPool();
    pool->removeDefaults(GApplication::kDefaultsGroup);
    start(kFrameless).recordOnly = true;
    ASSERT_TRUE(GApplication::installDefaults());
    // The installed defaults are the start-up action 5 and an auto save interval of 600000 ms,
    // which is ten minutes. The number of backup files is not among them, so a reader has to cope
    // with its absence.
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Startup Action"), 5);
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Auto Save Interval"), 600000);
    int32_t files = 0;
    EXPECT_FALSE(pool->findInt(GApplication::kDefaultsGroup, "Auto Save Files", files));
    // Each stored number differs from the installed one, or from having none, so the values
    // checked below must have been read from the group.
    pool->setInt(GApplication::kDefaultsGroup, "Auto Save State", 1);
    pool->setInt(GApplication::kDefaultsGroup, "Auto Save Interval", 30000);
    pool->setInt(GApplication::kDefaultsGroup, "Auto Save Files", 3);
    pool->setInt(GApplication::kDefaultsGroup, "Startup Action", 0);
    // The settings are read here and not by start(), which is why they could still be changed
    // after the application was made.
    application->waitForSkin();
    EXPECT_TRUE(application->isAutoSave());
    EXPECT_EQ(application->getAutoSaveInterval(), 30000);
    EXPECT_EQ(application->getAutoSaveFiles(), 3);
    EXPECT_EQ(application->getStartupAction(), 0);
    application->setAutoSave(false);
    application->setStartupAction(2);
    // The setters alone are not taken as stored; the group is checked after this call.
    GApplication::storeSettings();
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Auto Save State"), 0);
    EXPECT_EQ(pool->getDefaults(GApplication::kDefaultsGroup)->getInt("Startup Action"), 2);
    pool->removeDefaults(GApplication::kDefaultsGroup);
}

// ---- edit menus and processors ----------------------------------------------------------------

GAction* moveAction(std::string& log)
{
    GAction* action = undotest::editOf(new undotest::RecordingExecutor(log, "move", "move"), "Move");
    return action;
}

// Finds an item by its number in whichever menu holds it, and adds " (disabled)" so that one
// comparison covers both title and state. The answer "?" means that no menu of the bar has the
// number.
std::string titleOf(UMenuBar* bar, int32_t id)
{
    for (int32_t i = 0; i < bar->countMenus(); ++i)
        if (UMenuItem* item = bar->getMenu(i)->findItem(id))
            return std::string(item->getTitle()) + (item->isEnabled() ? "" : " (disabled)");
    return "?";
}

// Executes, undoes and redoes one action and reads the titles in between. Item 8 is undo and item
// 9 is redo.
TEST_F(Application, EditMenuTitlesNameTheActionsToUndoAndRedo)
{
    start(kFrame);
    auto* bar = static_cast<UMenuBar*>(application->createMenuBar());
    ASSERT_NE(bar, nullptr);
    UController::getInstance()->setMenuBar(bar);
    GActionProcessorBase* processor = application->getActionProcessor();
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor, GActionProcessor::defaultProcessor);
    std::string log;
    GAction* action = moveAction(log);
    processor->execute(action);
    // The processor holds its own reference, so the action can still be undone after this one is
    // given up.
    action->removeReference();
    // The menus follow the processor through messages, so the titles are not read until these have
    // been delivered.
    deliver();
    EXPECT_EQ(titleOf(bar, 8), "Undo Move");
    EXPECT_EQ(titleOf(bar, 9), "Redo (disabled)");
    EXPECT_EQ(send("Interpret", "Edit", "Undo"), 1);
    deliver();
    EXPECT_EQ(titleOf(bar, 8), "Undo (disabled)");
    EXPECT_EQ(titleOf(bar, 9), "Redo Move");
    // A busy processor offers nothing.
    processor->suspend(true);
    application->updateEditMenus();
    EXPECT_EQ(titleOf(bar, 9), "Redo (disabled)");
    processor->suspend(false);
    // A title of the program's own stays.
    static_cast<UMenu*>(application->getEditMenu())->findItem(8)->setTitle("Take Back");
    application->updateEditMenus();
    // The action has been undone, so there is nothing left to undo: the item is disabled, but its
    // own title is not replaced by "Undo".
    EXPECT_EQ(titleOf(bar, 8), "Take Back (disabled)");
    EXPECT_EQ(send("Interpret", "Edit", "Redo"), 1);
    EXPECT_EQ(log, "move:x move:u move:r ");
    // Stored actions still write to the log, which is a local of this test and is destroyed before
    // the fixture lets the application go.
    processor->clear(); // the log goes before the application
}

// Without a frame each document window has its own menu bar, so the titles must come from the
// processor of the window's edit controller and not from the default one.
TEST_F(Application, FramelessEditMenusFollowTheirWindowsEditControllers)
{
    start(kFrameless);
    auto* editor = new GEditController;
    auto* own = new GActionProcessor;
    editor->setActionProcessor(own);
    UWindow* window = editor->openWindow(URect(0, 0, 200, 100), UWindow::kTitle);
    ASSERT_NE(window, nullptr);
    // The controller has to know the window as a document window; this is how the update can reach
    // its menu and its edit controller.
    UController::getInstance()->addDocWindow(window);
    auto* bar = new UMenuBar;
    auto* edit = new UMenu("Edit");
    // The bar is built by hand here, with the same numbers 8 and 9 that the update looks for.
    edit->addItem("Undo", 8);
    edit->addItem("Redo", 9);
    bar->addMenu(edit);
    window->setMenu(bar);
    std::string log;
    GAction* action = moveAction(log);
    own->execute(action);
    action->removeReference();
    application->updateEditMenus();
    EXPECT_EQ(titleOf(bar, 8), "Undo Move");
    EXPECT_EQ(titleOf(bar, 9), "Redo (disabled)");
    // Taken apart from the outside in: the controller forgets the window, the window lets go of
    // the bar, and then the references are released, so nothing still points at a released object.
    UController::getInstance()->removeWindow(window);
    window->setMenu(nullptr);
    bar->release();
    window->release();
    editor->release();
}

// Fixes the order of choice: a processor that was set explicitly comes first, then the local one,
// then the standard one.
TEST_F(Application, LocalProcessorsStandInOnlyForTheDefault)
{
    start(kFrameless);
    GActionProcessorBase* standard = application->getActionProcessor();
    // Both live on the stack, so the test must have taken them out of the application before it
    // ends. The closing calls with nullptr do this.
    GActionProcessor local, other;
    application->setLocalActionProcessor(&local);
    EXPECT_EQ(application->getActionProcessor(), &local);
    EXPECT_EQ(application->getFallbackActionProcessor(), &local);
    application->setLocalActionProcessor(nullptr);
    EXPECT_EQ(application->getActionProcessor(), standard);

    application->setActionProcessor(&other);
    application->setLocalActionProcessor(&local);
    // The local processor is set but stays hidden while another one is set explicitly.
    EXPECT_EQ(application->getActionProcessor(), &other);
    application->setLocalActionProcessor(nullptr);
    EXPECT_EQ(application->getActionProcessor(), &other);
    application->setLocalActionProcessor(&local);
    application->setActionProcessor(nullptr);
    // Taking the explicit one away uncovers the local processor that was set in the meantime, so
    // the application remembers both and doesn't overwrite one with the other.
    EXPECT_EQ(application->getActionProcessor(), &local);
    application->setLocalActionProcessor(nullptr);
    EXPECT_EQ(application->getActionProcessor(), standard);
    application->setActionProcessor(nullptr);
    EXPECT_EQ(application->getActionProcessor(), standard);
}

TEST_F(Application, MakesThePreferenceManagerAndBindsTheMenus)
{
    // There must be no manager beforehand, or the check after the start would prove nothing.
    ASSERT_EQ(GPreferenceManager::getApplicationManager(), nullptr);
    start(kFrame);
    EXPECT_NE(GPreferenceManager::getApplicationManager(), nullptr);
    // The commands are registered before the menu bar is made, so that its items can find their
    // commands and keys.
    application->registerCommands();
    auto* bar = static_cast<UMenuBar*>(application->createMenuBar());
    auto* file = static_cast<UMenu*>(application->getFileMenu());
    Lines titles;
    for (int32_t i = 0; i < file->countEntries(); ++i)
        titles.push_back(file->getItem(i)->getTitle());
    // Fixes the order and the separators of the File menu. "Save New Version" is a registered
    // command but has no item here.
    EXPECT_EQ(titles, (Lines{"New", "Open...", "Close", UMenuItem::kSeparatorTitle, "Save", "Save As...", "Revert",
                             UMenuItem::kSeparatorTitle, "Preferences...", "Key Commands...",
                             UMenuItem::kSeparatorTitle, "Quit"}));
    // The item points at the very command object in the manager, so choosing it from the menu and
    // pressing its key run the same command.
    EXPECT_EQ(file->findItem(7)->getTarget(), manager.findCommand("File", "Quit"));
    EXPECT_STREQ(file->findItemByName("quit item")->getTitle(), "Quit");
    EXPECT_STREQ(file->findItemByName("preferences item")->getTitle(), "Preferences...");
    // The redo item shows the key from the command table: Z with Ctrl and Shift, 4 | 1 = 5.
    UKeyCode redoKey;
    ASSERT_TRUE(static_cast<UMenu*>(application->getEditMenu())->findItem(9)->getKey(redoKey));
    EXPECT_EQ(redoKey.character, 'Z');
    EXPECT_EQ(redoKey.modifiers, 4 | 1);
    bar->release();
    // The preference manager belongs to the application, so it has to be gone once the application
    // is destroyed.
    application.reset();
    EXPECT_EQ(GPreferenceManager::getApplicationManager(), nullptr);
}

// ---- the model base ---------------------------------------------------------------------------

TEST(ModelBase, KeepsItsNameThroughBothFormsAndRefusesWhatLacksIt)
{
    GModel model("Studio");
    FMemoryStream stream;
    {
        // The inner block ends the writing archive before the stream is rewound and read by
        // another archive.
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(model.save(out));
    }
    stream.seek(0, FStream::kSeekSet);
    GModel read;
    {
        FBinaryArchive in(&stream, false);
        ASSERT_TRUE(read.load(in));
    }
    EXPECT_STREQ(read.getName().text(), "Studio");
    // An archive already in an error state must make both directions fail, so a caller can rely on
    // the answer and needn't look at the archive first.
    FBinaryArchive broken(&stream, false);
    broken.setStatus(FArchive::kReadError);
    EXPECT_FALSE(read.save(broken));
    EXPECT_FALSE(read.load(broken));

    FAttributes attributes;
    ASSERT_TRUE(model.storeAttributes(attributes));
    // Starts with another name, so that "Studio" afterwards must come from the attributes.
    GModel restored("before");
    EXPECT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_STREQ(restored.getName().text(), "Studio");
    FAttributes empty;
    // The name is missing, so restoring fails and the model keeps the name it had.
    EXPECT_FALSE(restored.restoreAttributes(empty));
    EXPECT_STREQ(restored.getName().text(), "Studio");
    auto* copy = cmCast<GModel>(model.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName().text(), "Studio");
    copy->release();
    EXPECT_TRUE(model.isTypeOf("GModel"));
    // Archives need to create objects from a class name alone, which requires the class to be
    // registered. A model made this way has an empty name and not a null one.
    CmObject* made = CmClassRegistry::getInstance()->createObject("GModel");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(static_cast<GModel*>(made)->getName().text(), "");
    made->release();
}

} // namespace applicationtest_main
