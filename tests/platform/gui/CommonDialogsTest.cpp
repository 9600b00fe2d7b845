/*
 * Runs the file, message, text and folder dialogs and checks what they list, show and return. The
 * usual pattern is to queue input steps with drive and then call the dialog function, which runs
 * them while it is open; the steps save what they see in locals, and the checks come after the
 * call. recordingHook and browseCallback run inside the dialogs and write logs that the tests read
 * afterwards. The fixture clears the shared hook log and builds a small folder before each test,
 * so the expected rows are known exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gui/Button.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/MenuTestSupport.h"
#include "tests/support/DialogDriver.h"

using namespace platform;
using dialogtest::clickControl;
using dialogtest::clickRow;
using dialogtest::drive;
using dialogtest::rowOf;

namespace {

namespace fs = std::filesystem;

// One global log serves all the tests, so SetUp must empty it. Codes are kept in order of arrival,
// since the tests check which came first and last.
struct HookLog
{
    std::vector<int32_t> codes;
    std::vector<std::string> paths;
    bool initialised = false;
};
HookLog hookLog;

// Receives messages for the hook's child window, not for the dialog itself, which it reaches
// through n->dialog.
LResult recordingHook(WindowHandle hook, uint32_t message, WParam, LParam lParam)
{
    if (message == WM_INITDIALOG) {
        hookLog.initialised = reinterpret_cast<FileDialogSpec*>(lParam)->data == &hookLog;
        // A child area 40 pixels high for the caller's view.
        moveWindow(hook, {0, 283, 500, 323});
        return 1;
    }
    if (message == WM_NOTIFY) {
        const auto* n = reinterpret_cast<const FileDialogNotify*>(lParam);
        hookLog.codes.push_back(n->code);
        std::string path;
        // A path is asked for only when the selection changes, and it is kept only if the call
        // reports success.
        if (n->code == CDN_SELCHANGE && fileDialogGetFilePath(n->dialog, path))
            hookLog.paths.push_back(path);
        // The label is changed before the first drive step runs, so that step can already read
        // "Kinds:".
        if (n->code == CDN_INITDONE)
            fileDialogSetControlText(n->dialog, kFileTypeLabel, "Kinds:");
        return 1;
    }
    return 0;
}

class CommonDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        hookLog = HookLog{};
        // The process id keeps test runs at the same time from sharing, and deleting, one folder.
        folder = fs::temp_directory_path() / ("dialogs-" + std::to_string(::getpid()));
        fs::create_directories(folder / "Sub");
        // The files are made out of name order, so a sorted list is the dialog's work. The hidden
        // file also matches *.wav, so only its leading dot can keep it out.
        for (const char* name : {"b.wav", "a.wav", "c.aif", "notes.txt", ".hidden.wav"})
            std::ofstream(folder / name) << "x";
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
        fs::remove_all(folder);
    }
    // Gives a spec that a test may alter before use. filterIndex counts from 1: 1 lists .wav
    // files, 2 lists .aif and .aiff, 3 lists everything.
    FileDialogSpec openSpec()
    {
        FileDialogSpec spec;
        spec.initialFolder = folder.string();
        spec.filters = {{"WAVE File (.wav)", "*.wav"}, {"AIFF File (.aif)", "*.aif;*.aiff"}, {"Any Type (*.*)", "*.*"}};
        spec.filterIndex = 1;
        spec.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
        spec.hook = recordingHook;
        spec.data = &hookLog;
        return spec;
    }
    fs::path folder;
};

TEST_F(CommonDialogs, ListsFoldersThenFilesOfTheFilterWithoutHiddenOnes)
{
    FileDialogSpec spec = openSpec();
    std::vector<std::string> rows, afterType;
    // Rows are read once under filter 1, then the down key in the type field moves to filter 2 and
    // they are read again in a later step.
    drive({[&] { rows = commonDialogListRows(currentCommonDialog()); },
           [&] { setFocus(fileDialogControl(currentCommonDialog(), kFileTypeChoice)); dialogtest::key(VK_DOWN); },
           [&] { afterType = commonDialogListRows(currentCommonDialog()); },
           [&] { clickControl(IDCANCEL); }});
    EXPECT_FALSE(getOpenFileName(spec));
    EXPECT_EQ(rows, (std::vector<std::string>{"..", "Sub", "a.wav", "b.wav"}));
    EXPECT_EQ(afterType, (std::vector<std::string>{"..", "Sub", "c.aif"}));
    EXPECT_TRUE(hookLog.initialised);
    // Stops the test here if codes are missing, because the indexing below would otherwise read
    // past the end of the vector.
    ASSERT_GE(hookLog.codes.size(), 3u);
    EXPECT_EQ(hookLog.codes[0], CDN_INITDONE);
    EXPECT_EQ(hookLog.codes[1], CDN_FOLDERCHANGE);
    // Still the last code, although the dialog was cancelled afterwards.
    EXPECT_EQ(hookLog.codes.back(), CDN_TYPECHANGE);
}

TEST_F(CommonDialogs, OneFileChosenByClickAndOpen)
{
    FileDialogSpec spec = openSpec();
    std::string label;
    int32_t hookHeight = 0;
    drive({[&] {
               WindowHandle d = currentCommonDialog();
               label = getWindowText(fileDialogControl(d, kFileTypeLabel));
               const IRect h = getWindowRect(fileDialogHookWindow(d));
               hookHeight = h.bottom - h.top;
               clickRow(rowOf("b.wav"));
           },
           [&] { clickControl(IDOK); }});
    ASSERT_TRUE(getOpenFileName(spec));
    // A single choice comes back as a full path in fileName, with names left empty.
    EXPECT_EQ(spec.fileName, (folder / "b.wav").string());
    EXPECT_EQ(spec.filterIndex, 1);
    EXPECT_TRUE(spec.names.empty());
    EXPECT_EQ(label, "Kinds:");
    // The height set in recordingHook, 323 - 283, survives the dialog's own layout.
    EXPECT_EQ(hookHeight, 40);
    ASSERT_FALSE(hookLog.paths.empty());
    EXPECT_EQ(hookLog.paths.back(), (folder / "b.wav").string());
}

TEST_F(CommonDialogs, SeveralFilesByControlClick)
{
    FileDialogSpec spec = openSpec();
    // The three files have different extensions, so only the third filter lists them together.
    spec.filterIndex = 3;
    spec.flags |= OFN_ALLOWMULTISELECT;
    drive({[&] { clickRow(rowOf("c.aif")); },
           [&] { clickRow(rowOf("a.wav"), true); },
           [&] { clickRow(rowOf("notes.txt"), true); },
           [&] { clickControl(IDOK); }});
    ASSERT_TRUE(getOpenFileName(spec));
    EXPECT_EQ(spec.folder, folder.string());
    // Several choices come back as bare names beside their folder, in the order of the list and
    // not of the clicks: c.aif was clicked first but stands second.
    EXPECT_EQ(spec.names, (std::vector<std::string>{"a.wav", "c.aif", "notes.txt"}));
    EXPECT_EQ(spec.filterIndex, 3);
}

TEST_F(CommonDialogs, FolderEnteredByDoubleClickAndTypedNameSaved)
{
    FileDialogSpec spec = openSpec();
    // Drops OFN_FILEMUSTEXIST, since the name typed below belongs to a file that does not exist
    // yet.
    spec.flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    std::vector<std::string> inside;
    drive({[&] { clickRow(rowOf("Sub"), false, true); },
           [&] {
               // Read in the step after the double click, when the list already shows Sub. Sub is
               // empty, so only the way up is left.
               inside = commonDialogListRows(currentCommonDialog());
               setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
               dialogtest::type("New_Take.wav");
               dialogtest::key(VK_RETURN);
           }});
    ASSERT_TRUE(getSaveFileName(spec));
    EXPECT_EQ(inside, (std::vector<std::string>{".."}));
    EXPECT_EQ(spec.fileName, (folder / "Sub" / "New_Take.wav").string());
    // One change for the folder first shown and one for entering Sub.
    EXPECT_EQ(std::count(hookLog.codes.begin(), hookLog.codes.end(), CDN_FOLDERCHANGE), 2);
}

TEST_F(CommonDialogs, MissingFileIsRefusedWithAMessage)
{
    FileDialogSpec spec = openSpec();
    std::string message;
    // Clicking OK on a missing file opens a message box on top of the file dialog, so the next
    // step finds the box as the current dialog.
    drive({[&] {
               setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
               dialogtest::type("gone.wav");
               clickControl(IDOK);
           },
           [&] {
               // The message box is the innermost dialog now.
               for (WindowHandle c : getChildren(currentCommonDialog()))
                   if (getClassName(c) == "CommonDialogText" && getWindowText(c).size() > 2)
                       message = getWindowText(c);
               // Return closes only the message box. The file dialog stays open behind it, which
               // is why a third step has to cancel.
               dialogtest::key(VK_RETURN);
           },
           [&] { clickControl(IDCANCEL); }});
    EXPECT_FALSE(getOpenFileName(spec));
    EXPECT_EQ(message, (folder / "gone.wav").string() + "\nFile not found.\nCheck the file name and try again.");
}

TEST_F(CommonDialogs, MessageBoxAnswers)
{
    struct Case
    {
        std::function<void()> act;
        int32_t expected;
    };
    // Looks the button up by its text when the step runs, because the box does not exist yet when
    // the cases are built. With no match nothing is clicked.
    auto button = [](const char* text) {
        for (WindowHandle c : getChildren(currentCommonDialog()))
            if (getWindowText(c) == text)
                dialogtest::clickWindow(c);
    };
    // The box has no Cancel button, so Escape answers No, while Return presses the default button,
    // Yes.
    const Case cases[] = {{[&] { button("Yes"); }, IDYES},
                          {[&] { button("No"); }, IDNO},
                          {[] { dialogtest::key(VK_ESCAPE); }, IDNO},
                          {[] { dialogtest::key(VK_RETURN); }, IDYES}};
    for (const Case& c : cases) {
        drive({c.act});
        EXPECT_EQ(messageBox(nullptr, "Do you want to replace x.wav?", "Tessel", MB_YESNO | MB_ICONWARNING),
                  c.expected);
    }
}

TEST_F(CommonDialogs, MessageBoxButtonsAsXShowsThem)
{
    platform::Bitmap shot;
    // Left empty until the step finds the buttons, so the width check below fails if "Yes" was not
    // there.
    IRect yes{}, no{};
    drive({[&] {
        WindowHandle box = currentCommonDialog();
        shot = xscreenshot::shown(box, menutest::pump);
        for (WindowHandle c : getChildren(box)) {
            const IRect r = getWindowRect(c);
            const IPoint o = screenToClient(box, {r.left, r.top});
            // The screenshot starts at the box's own corner, so each button's screen rectangle is
            // moved into the box's coordinates, keeping its size.
            const IRect local{o.x, o.y, o.x + r.right - r.left, o.y + r.bottom - r.top};
            if (getWindowText(c) == "Yes")
                yes = local;
            if (getWindowText(c) == "No")
                no = local;
        }
        dialogtest::key(VK_ESCAPE);
    }});
    messageBox(nullptr, "Do you want to replace x.wav?", "Tessel", MB_YESNO | MB_ICONWARNING);
    ASSERT_GT(yes.right, yes.left);
    // The default button's dark frame and the other button's light edge, both painted over the dialog's face.
    EXPECT_EQ(shot.at(yes.left, yes.top + 5) & 0xFFFFFF, pixelFromRgb(getSysColor(COLOR_WINDOWFRAME)) & 0xFFFFFF);
    EXPECT_EQ(shot.at(no.left, no.top + 5) & 0xFFFFFF, pixelFromRgb(getSysColor(COLOR_BTNHIGHLIGHT)) & 0xFFFFFF);
}

TEST_F(CommonDialogs, TextPromptTakesTypedText)
{
    std::string answer;
    // Backspace removes the final s of "Takes", so the answer is "Take".
    drive({[] { dialogtest::type("Takes"); }, [] { dialogtest::key(VK_BACK); }, [] { dialogtest::key(VK_RETURN); }});
    ASSERT_TRUE(textPrompt(nullptr, "Select/Create new directory", "In directory:\n\n/tmp", answer));
    EXPECT_EQ(answer, "Take");
    WindowHandle owner = createWindow("Button", "owner", WS_POPUP | WS_VISIBLE, 0, {100, 120, 300, 200}, nullptr);
    IRect placed{};
    drive({[&] {
        placed = getWindowRect(currentCommonDialog());
        dialogtest::key(VK_ESCAPE);
    }});
    std::string untouched = "keep";
    EXPECT_FALSE(textPrompt(owner, "Caption", "Name", untouched));
    // A cancelled prompt leaves the caller's string as it was.
    EXPECT_EQ(untouched, "keep");
    // The prompt stands 20 to the right of its owner's corner and 40 below it: 100 + 20 and 120 +
    // 40.
    EXPECT_EQ(placed.left, 120);
    EXPECT_EQ(placed.top, 160);
}

// Passed through BrowseSpec::data, so each browser has its own log. start is set by the test
// before the call; the other fields are filled by browseCallback.
struct BrowseLog
{
    std::vector<std::string> selections;
    bool initialised = false;
    std::string start;
};

int32_t browseCallback(WindowHandle browser, uint32_t message, LParam lParam, void* data)
{
    auto* log = static_cast<BrowseLog*>(data);
    if (message == BFFM_INITIALIZED) {
        log->initialised = true;
        // Moves the browser before it is shown. start must therefore be set before browseForFolder
        // is called.
        browseSetSelection(browser, log->start);
    } else if (message == BFFM_SELCHANGED) {
        // lParam is a C string here, and the vector keeps its own copy of it.
        log->selections.push_back(reinterpret_cast<const char*>(lParam));
    }
    return 0;
}

TEST_F(CommonDialogs, FolderBrowserSelectsAndReturnsAFolder)
{
    BrowseLog log;
    log.start = folder.string();
    BrowseSpec spec;
    spec.title = "Select directory";
    spec.callback = browseCallback;
    spec.data = &log;
    std::string listed;
    // The folder the list shows stands above it, as it changes.
    std::vector<std::string> shown;
    const auto lookIn = [&] { shown.push_back(getWindowText(fileDialogControl(currentCommonDialog(), kFolderText))); };
    // Selecting a folder lists its parent, so the first view is the temporary directory with the
    // fixture's folder picked. The double click then enters that folder, and the single click on
    // Sub selects it without entering, so lookIn records two folders.
    drive({[&] { listed = browseCurrentFolder(currentCommonDialog()); lookIn(); },
           [&] { clickRow(rowOf(folder.filename().string()), false, true); },
           [&] { lookIn(); clickRow(rowOf("Sub")); },
           [&] { clickControl(IDOK); }});
    ASSERT_TRUE(browseForFolder(spec));
    EXPECT_TRUE(log.initialised);
    EXPECT_EQ(listed, folder.parent_path().string());
    EXPECT_EQ(shown, (std::vector<std::string>{folder.parent_path().string(), folder.string()}));
    // The result is the selected row, not the folder being listed.
    EXPECT_EQ(spec.path, (folder / "Sub").string());
    ASSERT_FALSE(log.selections.empty());
    // The selection made by the callback is reported back to it as well, before any click.
    EXPECT_EQ(log.selections.front(), folder.string());
    EXPECT_EQ(log.selections.back(), (folder / "Sub").string());
}

// The folder browser lists the folder it starts in before its caller moves
// it elsewhere, all before it shows: the list's scroll bar shows as that
// last folder needs it, as X shows the list.
TEST_F(CommonDialogs, TheFolderBrowsersScrollBarFollowsTheFolderItShowsFirst)
{
    const fs::path many = folder / "Many";
    for (int32_t i = 0; i < 40; ++i)
        fs::create_directories(many / ("Folder " + std::to_string(100 + i)));
    // A folder picked is listed among its parent's: Sub among the few of
    // the fixture's folder, Folder 100 among Many's forty.
    const struct Case
    {
        // The browser opens in listed, the current directory, and the callback then moves it to
        // start. One case goes from a long list to a short one and the other from short to long,
        // so a bar kept from the first listing would show up in either.
        fs::path listed, start;
        bool bar;
    } cases[] = {{many, folder / "Sub", false}, {folder / "Sub", many / "Folder 100", true}};
    // The current directory belongs to the whole process, so it is put back after every browser,
    // before the checks.
    const fs::path was = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.string());
        fs::current_path(c.listed);
        BrowseLog log;
        log.start = c.start.string();
        BrowseSpec spec;
        spec.title = "Select directory";
        spec.callback = browseCallback;
        spec.data = &log;
        uint32_t inBar = 0, ground = 0;
        drive({[&] {
            WindowHandle box = currentCommonDialog();
            WindowHandle list = fileDialogControl(box, kFileList);
            const platform::Bitmap shot = xscreenshot::shown(box, menutest::pump);
            const IRect r = getWindowRect(list);
            const IPoint o = screenToClient(box, {r.left, r.top});
            const int32_t y = o.y + (r.bottom - r.top) / 2;
            // Where the bar would stand, and left of it, past every row's name.
            inBar = shot.at(o.x + r.right - r.left - 2 - getSystemMetrics(SM_CXVSCROLL) / 2, y) & 0xFFFFFF;
            // Both points count from the list's right edge. With a bar 17 wide, inBar is 2 + 8 =
            // 10 to the left of it, in the middle of the bar, and ground is 2 + 34 = 36 to the
            // left, clear of it.
            ground = shot.at(o.x + r.right - r.left - 2 - 2 * getSystemMetrics(SM_CXVSCROLL), y) & 0xFFFFFF;
            dialogtest::key(VK_ESCAPE);
        }});
        EXPECT_FALSE(browseForFolder(spec));
        fs::current_path(was);
        // Must hold first: the comparison with inBar means something only if ground is the plain
        // list background.
        EXPECT_EQ(ground, pixelFromRgb(getSysColor(COLOR_WINDOW)) & 0xFFFFFF);
        if (c.bar)
            EXPECT_NE(inBar, ground) << "no scroll bar over a folder longer than the list";
        else
            EXPECT_EQ(inBar, ground) << "a scroll bar over a folder that fits the list";
    }
}

TEST_F(CommonDialogs, NothingShownWhenNonInteractive)
{
    // Test mode is turned off so that the environment variable alone decides the outcome.
    setTestMode(false);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    FileDialogSpec spec = openSpec();
    BrowseSpec browse;
    std::string answer;
    EXPECT_FALSE(getOpenFileName(spec));
    EXPECT_FALSE(getSaveFileName(spec));
    EXPECT_FALSE(browseForFolder(browse));
    EXPECT_FALSE(textPrompt(nullptr, "c", "p", answer));
    // The dialogs that ask for a value report a cancel, but the message box answers Yes.
    EXPECT_EQ(messageBox(nullptr, "q", "c", MB_YESNO), IDYES);
    EXPECT_EQ(currentCommonDialog(), nullptr);
}

// Test mode with no steps queued: nothing could ever close the dialog, so it has to end by itself
// instead of waiting forever.
TEST_F(CommonDialogs, EndsAsCancelledWhenNoInputCanCome)
{
    FileDialogSpec spec = openSpec();
    EXPECT_FALSE(getOpenFileName(spec));
    EXPECT_EQ(currentCommonDialog(), nullptr);
}

} // namespace
