// The file selector's dialogs driven by injected input in test mode: filter
// lists, results, the messages its added view gets, the replace question, the
// remembered folders and position, and the folder browser's "Create" button.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UFileSelector.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "platform/gui/Button.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/gui/SystemMetrics.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/MenuTestSupport.h"
#include "tests/support/DialogDriver.h"

namespace fileselector {

using namespace dialogtest;

namespace fs = std::filesystem;

// Builds a type by value. The extension gives the first pattern, and a second name, when given,
// another one: ("AIFF File", "aif", "aiff") ends up as "*.aif;*.aiff" in the filter entries. A
// null second leaves the Unix type unset.
FFileType fileType(const char* description, const char* extension, const char* second = nullptr)
{
    FFileType t(description);
    t.setExtension(extension);
    if (second)
        t.setUnixType(second);
    return t;
}

// Puts heap copies into the list, because the types in the braces are temporaries that end with
// the calling statement. The caller gets the list with one reference and releases it when its
// selector has run.
CmLinkedList* typeList(std::initializer_list<FFileType> types)
{
    auto* list = new CmLinkedList;
    list->setOwnership(CmContainer::kOwned);
    for (const FFileType& t : types)
        list->add(new FFileType(t));
    return list;
}

// Records the "FileSelector" messages and fills itself with one colour.
class RecordingView : public UView
{
public:
    explicit RecordingView(const URect& r) : UView(r, FString("Preview")) {}
    // Turns each "FileSelector" message into one log line: the type, then the path and the
    // extension if the message carries them. A NewFileType message with the AIFF type becomes
    // "NewFileType aif". Messages with another name are answered with 0 and leave no trace in the
    // log.
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("FileSelector"))
            return 0;
        // The casts here are unchecked, so they rely on the sender's attribute classes: a CmString
        // for "Type", an FNPath for "SelectedPath" and an FFileType for "FileType". A missing type
        // is logged as "?" rather than dereferenced.
        auto* t = static_cast<CmString*>(message.getObjectAttribute("Type"));
        std::string entry = t ? t->text() : "?";
        if (CmObject* p = message.getObjectAttribute("SelectedPath")) {
            FString text;
            static_cast<FNPath*>(p)->getFullPath(text);
            entry += std::string(" ") + text.text();
        }
        if (CmObject* ft = message.getObjectAttribute("FileType"))
            entry += std::string(" ") + static_cast<FFileType*>(ft)->getExtension().text();
        log.push_back(entry);
        return 1;
    }
    // Paints the whole client area in 0xC00000, a colour the screenshot test can tell from the
    // dialog's face, and then lets the base class draw.
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        UColor red;
        red.setRGB(0xC00000);
        port.setBrush(UBrush(red));
        port.fillRect(getClientRect());
        return UView::draw(update);
    }
    // In order of arrival. The tests read it after run() has returned, so they keep their own
    // reference to the view until then.
    std::vector<std::string> log;
};

class FileSelector : public ::testing::Test
{
protected:
    // Test mode comes first, before a test makes a window. The folder is rebuilt from nothing, so
    // files left by an earlier test cannot change the rows or raise a replace question.
    void SetUp() override
    {
        platform::setTestMode(true);
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("selector-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Sub");
        // Written out of alphabetical order on purpose of no test but the sorting one; d.aif is
        // hidden by a "*.wav" filter, and take.wav is the file the replace question is about.
        for (const char* name : {"c.wav", "a.wav", "b.wav", "d.aif", "take.wav"})
            std::ofstream(folder / name) << "x";
        // A folder remembered by an earlier test would become the start of a selector made without
        // a start path. The group may be null, and then there is nothing to clear.
        if (FDefaults* g = getDefaults("Default Paths"))
            g->getValues().removeAll();
    }
    // The window system is reset while test mode is still on, and the folder goes last, when no
    // dialog can be showing it any more.
    void TearDown() override
    {
        platform::resetWindowSystem();
        platform::setTestMode(false);
        fs::remove_all(folder);
    }
    // The caller owns the new path and releases it after the selector has run.
    FNPath* folderPath(const fs::path& p) { return new FNPath(p.string().c_str(), kPathFolder); }
    std::string text(const FPath* p)
    {
        FString s;
        p->getFullPath(s);
        return s.text();
    }
    fs::path folder;
};

// Calls buildOpenFilters directly, so no dialog opens. The expected entries follow from the
// distinct patterns: one pattern gives no "All Types" entry, since it would repeat the type's own,
// while two patterns give one even if they belong to a single type.
TEST_F(FileSelector, OpenFilterEntries)
{
    struct Case
    {
        std::vector<FFileType> types;
        // The index handed to the constructor; -1 asks for the entry that follows the types.
        int16_t index;
        std::vector<std::pair<std::string, std::string>> entries;
        // Where the index stands once the entries are built. With two types, -1 becomes 2, the
        // "All Types" entry after entries 0 and 1; with AIFF alone it becomes 1. An index of 0
        // stays as it is, even with no types.
        int32_t indexAfter;
    };
    const FFileType wave = fileType("WAVE File", "wav"), aiff = fileType("AIFF File", "aif", "aiff");
    const Case cases[] = {
        {{wave, aiff},
         -1,
         {{"WAVE File (.wav)", "*.wav"},
          {"AIFF File (.aif,.aiff)", "*.aif;*.aiff"},
          {"All Types: (*.wav;*.aif;*.aiff)", "*.wav;*.aif;*.aiff"},
          {"Any Type (*.*)", "*.*"}},
         2},
        {{wave}, 0, {{"WAVE File (.wav)", "*.wav"}, {"Any Type (*.*)", "*.*"}}, 0},
        {{aiff},
         -1,
         {{"AIFF File (.aif,.aiff)", "*.aif;*.aiff"}, {"All Types: (*.aif;*.aiff)", "*.aif;*.aiff"},
          {"Any Type (*.*)", "*.*"}},
         1},
        {{fileType("Same", "wav", "wav")}, 0, {{"Same (.wav)", "*.wav"}, {"Any Type (*.*)", "*.*"}}, 0},
        {{}, 0, {{"Any Type (*.*)", "*.*"}}, 0},
    };
    for (const Case& c : cases) {
        CmLinkedList* list = new CmLinkedList;
        list->setOwnership(CmContainer::kOwned);
        for (const FFileType& t : c.types)
            list->add(new FFileType(t));
        UFileSelector selector(UFileSelector::kOpenFile, "t", list, c.index, nullptr);
        // Released before the entries are built, so the selector must hold its own reference to
        // the list; without one, buildOpenFilters would read freed types.
        list->release();
        std::vector<std::pair<std::string, std::string>> entries;
        selector.buildOpenFilters(entries);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(selector.getTypeIndex(), c.indexAfter);
    }
}

// With one type the choice holds two entries, WAVE at 0 and "Any Type" at 1. The second has no
// FFileType behind it, so choosing it yields index -1 and a null type. The test also covers the
// title "Select" that stands in for a null one.
TEST_F(FileSelector, AnyTypeChosenGivesMinusOne)
{
    CmLinkedList* list = typeList({fileType("WAVE File", "wav")});
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kOpenFile, nullptr, list, 0, start);
    // The steps must be handed over before run(), which does not return until the dialog has
    // closed. Each step finds the dialog anew with currentCommonDialog() instead of keeping a
    // handle.
    drive({[] {
               setFocus(fileDialogControl(currentCommonDialog(), kFileTypeChoice));
               // One step down, from entry 0 to "Any Type". Without it the "*.wav" filter would
               // leave no row for d.aif to click.
               key(VK_DOWN);
           },
           [] { clickRow(rowOf("d.aif")); }, [] { clickControl(IDOK); }});
    ASSERT_EQ(selector.run(), 1);
    EXPECT_EQ(selector.getTypeIndex(), -1);
    EXPECT_EQ(selector.getChosenFileType(), nullptr);
    EXPECT_EQ(text(selector.getPath(0)), (folder / "d.aif").string());
    EXPECT_STREQ(selector.getTitle().text(), "Select");
    list->release();
    start->release();
}

// The same -1 lands on different entries: with one type, index 1 is "Any Type", because no "All
// Types" entry is made; with two types, index 2 is "All Types".
TEST_F(FileSelector, MinusOnePreselectsTheEntryAfterTheTypes)
{
    struct Case
    {
        std::initializer_list<FFileType> types;
        const char* preselected;
    };
    const Case cases[] = {{{fileType("WAVE File", "wav")}, "Any Type (*.*)"},
                          {{fileType("WAVE File", "wav"), fileType("AIFF File", "aif")}, "All Types: (*.wav;*.aif)"}};
    for (const Case& c : cases) {
        CmLinkedList* list = typeList(c.types);
        FNPath* start = folderPath(folder);
        UFileSelector selector(UFileSelector::kOpenFile, nullptr, list, -1, start);
        std::string shown;
        drive({[&] {
            // Read while the dialog is open, since the control is gone once run() returns. The
            // cancel that follows ends the run, whose result does not matter here.
            shown = getWindowText(fileDialogControl(currentCommonDialog(), kFileTypeChoice));
            clickControl(IDCANCEL);
        }});
        selector.run();
        EXPECT_EQ(shown, c.preselected);
        list->release();
        start->release();
    }
}

// The files are clicked in the order c, a, b, but the results must come back by name: a, b, c. The
// added view must also hear a single OkClicked for the three files together, as its last message.
TEST_F(FileSelector, ThreeFilesSortedWithOneOkClicked)
{
    CmLinkedList* list = typeList({fileType("WAVE File", "wav"), fileType("AIFF File", "aif", "aiff")});
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kOpenFiles, "Pick", list, 0, start);
    auto* view = new RecordingView(URect(0, 0, 200, 150));
    selector.setHandler(view);
    URect viewRect;
    int32_t hookHeight = 0;
    std::string caption;
    // The geometry and the caption are taken in the first step, before a click, and compared after
    // the run, when the windows no longer exist.
    drive({[&] {
               WindowHandle d = currentCommonDialog();
               caption = getWindowText(d);
               viewRect = view->getSize();
               const IRect h = getWindowRect(fileDialogHookWindow(d));
               hookHeight = h.bottom - h.top;
               clickRow(rowOf("c.wav"));
           },
           [] { clickRow(rowOf("a.wav"), true); }, [] { clickRow(rowOf("b.wav"), true); },
           [] { clickControl(IDOK); }});
    // An assertion rather than an expectation, because the lines below read the paths at 0, 1 and
    // 2.
    ASSERT_EQ(selector.run(), 3);
    EXPECT_EQ(text(selector.getPath(0)), (folder / "a.wav").string());
    EXPECT_EQ(text(selector.getPath(1)), (folder / "b.wav").string());
    EXPECT_EQ(text(selector.getPath(2)), (folder / "c.wav").string());
    EXPECT_EQ(selector.getResults().getOwnership(), CmContainer::kShared);
    EXPECT_EQ(std::count(view->log.begin(), view->log.end(), "OkClicked"), 1);
    EXPECT_EQ(view->log.back(), "OkClicked");
    // The first selection names its file; the two added ones still name the first.
    ASSERT_GE(view->log.size(), 3u);
    // The first message comes before any click and names the start folder, so the file clicked
    // first is found at index 1.
    EXPECT_EQ(view->log[0], "NewSelectedPath " + folder.string());
    EXPECT_EQ(view->log[1], "NewSelectedPath " + (folder / "c.wav").string());
    // The view asked for a width of 200 but is stretched to run from x 105 to 492, which is 387
    // wide. The hook window is 154 high, 4 more than the view's own 150.
    EXPECT_EQ(viewRect.left, 105);
    EXPECT_EQ(viewRect.right, 492);
    EXPECT_EQ(hookHeight, 154);
    EXPECT_EQ(caption, "Pick - [" + folder.string() + "]");
    // The added window lives no longer than the dialog: both the selector's pointer and the shared
    // current one must be null again, or a later dialog would find a stale window.
    EXPECT_EQ(selector.getAddedWindow(), nullptr);
    EXPECT_EQ(UAddedWindow::getCurrent(), nullptr);
    view->release();
    list->release();
    start->release();
}

// Compares the whole log, so a missing, extra or reordered message fails. The start folder comes
// first, then the type change, the two messages for Sub and the cancel, for which run() gives 0.
TEST_F(FileSelector, AddedViewHearsTypeFolderAndCancel)
{
    CmLinkedList* list = typeList({fileType("WAVE File", "wav"), fileType("AIFF File", "aif")});
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kOpenFile, "Pick", list, 0, start);
    auto* view = new RecordingView(URect(0, 0, 200, 150));
    selector.setHandler(view);
    drive({[] {
               setFocus(fileDialogControl(currentCommonDialog(), kFileTypeChoice));
               // One step down, from the preselected WAVE entry to AIFF, which the view hears as
               // "NewFileType aif".
               key(VK_DOWN);
           },
           [] { clickRow(rowOf("Sub"), false, true); }, [] { clickControl(IDCANCEL); }});
    EXPECT_EQ(selector.run(), 0);
    // Sub is selected by the first click, then entered.
    const std::string sub = "NewSelectedPath " + (folder / "Sub").string();
    EXPECT_EQ(view->log, (std::vector<std::string>{"NewSelectedPath " + folder.string(), "NewFileType aif", sub, sub,
                                                   "CancelClicked"}));
    view->release();
    list->release();
    start->release();
}

TEST_F(FileSelector, DialogAsXShowsItWithTheAddedView)
{
    CmLinkedList* list = typeList({fileType("WAVE File", "wav")});
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kOpenFile, "Pick", list, 0, start);
    auto* view = new RecordingView(URect(0, 0, 200, 60));
    selector.setHandler(view);
    platform::Bitmap shot;
    std::string okText;
    drive({[&] {
               WindowHandle d = currentCommonDialog();
               okText = getWindowText(fileDialogControl(d, IDOK));
               // The picture has to be taken while the dialog is up; its pixels are checked after
               // the run.
               shot = xscreenshot::shown(d, menutest::pump);
           },
           [] { clickControl(IDCANCEL); }});
    selector.run();
    EXPECT_EQ(okText, "Open");
    ASSERT_GT(shot.height(), 300);
    // The preview fills its place below the controls, from x 105 to the OK button's right edge.
    EXPECT_EQ(shot.at(300, 284 + 30) & 0xFFFFFF, 0xC00000u);
    // This column and the one at x 493 lie just outside the band from 105 to 492. They must show
    // the dialog's face colour, which proves that the view does not spill over its sides.
    EXPECT_EQ(shot.at(104, 284 + 30) & 0xFFFFFF, (platform::pixelFromRgb(platform::getSysColor(platform::COLOR_BTNFACE)) & 0xFFFFFF));
    EXPECT_EQ(shot.at(493, 284 + 30) & 0xFFFFFF, (platform::pixelFromRgb(platform::getSysColor(platform::COLOR_BTNFACE)) & 0xFFFFFF));
    view->release();
    list->release();
    start->release();
}

// Saves under a name that exists already. The typed "take" gets the chosen type's extension and so
// meets take.wav from SetUp. "No" ends the run with 0 results and CancelClicked, "Yes" with one
// result and OkClicked.
TEST_F(FileSelector, ReplaceQuestionDecidesTheResult)
{
    struct Case
    {
        const char* answer;
        int32_t count;
        const char* last;
    };
    for (const Case c : {Case{"No", 0, "CancelClicked"}, Case{"Yes", 1, "OkClicked"}}) {
        CmLinkedList* list = typeList({fileType("WAVE File", "wav")});
        // A file path instead of a folder: its name fills the field, without the extension, so
        // song.wav appears as "song". The file itself does not exist.
        auto* start = new FNPath((folder / "song.wav").string().c_str(), kPathFile);
        UFileSelector selector(UFileSelector::kSaveFile, nullptr, list, 0, start);
        auto* view = new RecordingView(URect(0, 0, 200, 40));
        selector.setHandler(view);
        std::string field, question;
        drive({[&] {
                   field = getWindowText(fileDialogControl(currentCommonDialog(), kFileNameField));
                   setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
                   // One Backspace for each character shown, four for "song", so that the typed
                   // name does not join the old one.
                   for (size_t i = 0; i < field.size(); ++i)
                       key(VK_BACK);
                   dialogtest::type("take");
                   // Return raises the question, which is then the current common dialog for the
                   // next step.
                   key(VK_RETURN);
               },
               [&] {
                   for (WindowHandle w : getChildren(currentCommonDialog())) {
                       // The question is found by how it begins and compared in full later, so a
                       // wrong file name shows up as a failed comparison and not as an empty text.
                       if (getWindowText(w).rfind("Do you", 0) == 0)
                           question = getWindowText(w);
                       if (getWindowText(w) == c.answer)
                           clickWindow(w);
                   }
               }});
        EXPECT_EQ(selector.run(), c.count);
        EXPECT_EQ(field, "song");
        EXPECT_EQ(question, "Do you want to replace take.wav?");
        // Compares just the beginning, as the entry may go on with a path or an extension after
        // the message type.
        EXPECT_EQ(view->log.back().substr(0, std::string(c.last).size()), c.last);
        // After "No" there is no result, so there is no path at index 0 to read.
        if (c.count)
            EXPECT_EQ(text(selector.getPath(0)), (folder / "take.wav").string());
        view->release();
        list->release();
        start->release();
    }
}

// List positions and dialog entries differ here. "Raw" has no extension and gets no entry, so
// WAVE, 1 in the list, is entry 0, and AIFF, 2 in the list, is entry 1. The index must be
// translated on the way in, for the preselection, and on the way back, for the chosen type.
TEST_F(FileSelector, SaveEntriesSkipTypesWithoutExtensionAndMapBack)
{
    CmLinkedList* list = typeList({fileType("Raw", ""), fileType("WAVE File", "wav"), fileType("AIFF File", "aif")});
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kSaveFile, "Keep", list, 1, start);
    std::string preselected;
    drive({[&] {
               WindowHandle d = currentCommonDialog();
               // Read before the Down key, which moves the choice on to AIFF.
               preselected = getWindowText(fileDialogControl(d, kFileTypeChoice));
               setFocus(fileDialogControl(d, kFileTypeChoice));
               key(VK_DOWN);
           },
           [] {
               setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
               dialogtest::type("new");
               key(VK_RETURN);
           }});
    ASSERT_EQ(selector.run(), 1);
    EXPECT_EQ(preselected, "WAVE File (.wav)");
    ASSERT_NE(selector.getChosenFileType(), nullptr);
    EXPECT_STREQ(selector.getChosenFileType()->getExtension().text(), "aif");
    // The name was typed as "new"; the extension comes from the type chosen in the dialog, not
    // from the one preselected.
    EXPECT_EQ(text(selector.getPath(0)), (folder / "new.aif").string());
    list->release();
    start->release();
}

// Three selectors without a start path run one after the other. The first opens a file in Sub, the
// second must begin there, and a save dialog must begin there too but leave the entry unchanged.
TEST_F(FileSelector, RemembersTheFolderOfTheTypeForTheNextOpen)
{
    CmLinkedList* list = typeList({fileType("WAVE File", "wav")});
    std::string startedIn;
    {
        UFileSelector first(UFileSelector::kOpenFile, nullptr, list, 0, nullptr);
        drive({[&] {
                   WindowHandle d = currentCommonDialog();
                   setFocus(fileDialogControl(d, kFileNameField));
                   // Entering a folder's path moves the dialog into that folder and leaves it
                   // open, so the next step can type a bare file name.
                   dialogtest::type((folder / "Sub").string());
                   key(VK_RETURN);
               },
               [] {
                   // Made here, after the dialog has moved to Sub. The lambda captures nothing, so
                   // it puts the folder's path together again in the same way as SetUp.
                   std::ofstream(fs::temp_directory_path() / ("selector-" + std::to_string(::getpid())) / "Sub" /
                                 "x.wav")
                       << "x";
                   setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
                   dialogtest::type("x.wav");
                   key(VK_RETURN);
               }});
        ASSERT_EQ(first.run(), 1);
    }
    FDefaults* group = getDefaults("Default Paths");
    ASSERT_NE(group, nullptr);
    // The folder is stored under the type's extension. SetUp emptied the group, so the value can
    // come from nothing but this test's first run.
    ASSERT_NE(group->getString("wav"), nullptr);
    EXPECT_EQ(std::string(group->getString("wav")), (folder / "Sub").string());
    UFileSelector second(UFileSelector::kOpenFile, nullptr, list, 0, nullptr);
    drive({[&] {
               fileDialogGetFolderPath(currentCommonDialog(), startedIn);
               clickControl(IDCANCEL);
           }});
    EXPECT_EQ(second.run(), 0);
    EXPECT_EQ(startedIn, (folder / "Sub").string());

    // A save dialog starts there too but remembers nothing.
    UFileSelector save(UFileSelector::kSaveFile, nullptr, list, 0, nullptr);
    // Otherwise the value from the second dialog would still be there, and the check below would
    // pass even if the step did not run.
    startedIn.clear();
    drive({[&] { fileDialogGetFolderPath(currentCommonDialog(), startedIn); },
           [] {
               setFocus(fileDialogControl(currentCommonDialog(), kFileNameField));
               // The path leads out of Sub, so if a save did remember its folder, the "wav" entry
               // checked below would change.
               dialogtest::type(fs::temp_directory_path().string() + "/elsewhere-" + std::to_string(::getpid()));
               key(VK_RETURN);
           }});
    EXPECT_EQ(save.run(), 1);
    EXPECT_EQ(startedIn, (folder / "Sub").string());
    EXPECT_EQ(std::string(group->getString("wav")), (folder / "Sub").string());
    list->release();
}

// The place is read from the defaults when the dialog opens and written back when it closes, even
// after a cancel. So 40, 30 must be where it appears, and 70, 60, where the step moves it, must be
// what is stored.
TEST_F(FileSelector, DialogStandsWhereTheLastOneWas)
{
    FDefaults* group = getDefaults("UFileSelector");
    group->setObject("Location", new UPoint(40, 30));
    UFileSelector selector(UFileSelector::kOpenFile, "Here", nullptr);
    IRect shown{};
    drive({[&] {
               shown = getWindowRect(currentCommonDialog());
               // The rectangle is given by its corners, so the old width and height are added to
               // the new origin; this moves the dialog without resizing it.
               moveWindow(currentCommonDialog(), {70, 60, 70 + shown.right - shown.left, 60 + shown.bottom - shown.top});
               clickControl(IDCANCEL);
           }});
    selector.run();
    EXPECT_EQ(shown.left, 40);
    EXPECT_EQ(shown.top, 30);
    // Fetched again after the run instead of keeping the point set above, which the run may have
    // replaced.
    auto* stored = static_cast<UPoint*>(group->getObject("Location", "UPoint"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->x, 70);
    EXPECT_EQ(stored->y, 60);

    // A place off the screen is not taken: the dialog stays where the system put it.
    group->setObject("Location", new UPoint(30000, 200));
    // The same selector runs a second time, so the place has to be looked up for each run and not
    // once in the constructor.
    drive({[&] {
        shown = getWindowRect(currentCommonDialog());
        clickControl(IDCANCEL);
    }});
    selector.run();
    EXPECT_LT(shown.left, 30000);
    EXPECT_NE(shown.left, 40);
}

// Six nested names of 60 characters make 360 before the separators, the temporary folder and the
// file name are counted. A result cut to a fixed buffer of the usual 260 characters would fail
// both checks.
TEST_F(FileSelector, LongPathsComeBackWhole)
{
    fs::path deep = folder;
    for (int i = 0; i < 6; ++i)
        deep /= std::string(60, char('k' + i));
    fs::create_directories(deep);
    std::ofstream(deep / "long.wav") << "x";
    FNPath* start = folderPath(deep);
    UFileSelector selector(UFileSelector::kOpenFile, nullptr, fileType("WAVE File", "wav"), start);
    drive({[] { clickRow(rowOf("long.wav")); }, [] { clickControl(IDOK); }});
    ASSERT_EQ(selector.run(), 1);
    EXPECT_GT(text(selector.getPath(0)).size(), 360u);
    EXPECT_EQ(text(selector.getPath(0)), (deep / "long.wav").string());
    start->release();
}

// The prompt limit is 50 characters: 60 are cut to 48 plus two dots, which is 50 again, while
// exactly 50 stay whole. Among the names, "." and ".." are refused as whole names and a slash
// anywhere, so "..hidden" and "a.b" pass.
TEST_F(FileSelector, CreatePromptAndFolderNames)
{
    EXPECT_EQ(UFileSelector::createPrompt(std::string(60, 'x')), std::string(48, 'x') + "..");
    EXPECT_EQ(UFileSelector::createPrompt(std::string(50, 'x')), std::string(50, 'x'));
    for (const char* bad : {"", ".", "..", "a/b", "/abs"})
        EXPECT_FALSE(UFileSelector::isValidFolderName(bad)) << bad;
    for (const char* good : {"New", "..hidden", "a.b", "With space"})
        EXPECT_TRUE(UFileSelector::isValidFolderName(good)) << good;
}

// Gives the first child whose text matches exactly, or null if there is none. A button's text
// serves as its identity here, so a changed label breaks the tests that click it.
WindowHandle childWithText(WindowHandle parent, const std::string& text)
{
    for (WindowHandle w : getChildren(parent))
        if (getWindowText(w) == text)
            return w;
    return nullptr;
}

// Follows the "Create" button through three dialogs: the browser, the name prompt, and the browser
// again, which must stand in the same place with the new folder selected. OK then returns that
// folder.
TEST_F(FileSelector, CreatedFolderReopensInPlace)
{
    FNPath* start = folderPath(folder);
    UFileSelector selector(UFileSelector::kCreateFolder, nullptr, start);
    IRect first{}, second{};
    std::string selectedAfter, prompt;
    bool createShown = false;
    drive({[&] {
               WindowHandle d = currentCommonDialog();
               first = getWindowRect(d);
               // Moved by 20 and 10 first, because a reopened dialog that merely took its default
               // place would otherwise pass. The rectangle is read again afterwards, so the
               // comparison uses where the dialog really stands.
               moveWindow(d, {first.left + 20, first.top + 10, first.right + 20, first.bottom + 10});
               first = getWindowRect(d);
               createShown = childWithText(d, "Create") != nullptr;
               clickWindow(childWithText(d, "Create"));
           },
           [&] {
               // The prompt is now the current common dialog; its text is picked out by its
               // beginning, and the folder after it is checked after the run.
               for (WindowHandle w : getChildren(currentCommonDialog()))
                   if (getWindowText(w).rfind("In directory:", 0) == 0)
                       prompt = getWindowText(w);
               dialogtest::type("New");
               key(VK_RETURN);
           },
           [&] {
               second = getWindowRect(currentCommonDialog());
               selectedAfter = browseSelection(currentCommonDialog());
               clickWindow(childWithText(currentCommonDialog(), "OK"));
           }});
    ASSERT_EQ(selector.run(), 1);
    EXPECT_TRUE(createShown);
    EXPECT_EQ(prompt, "In directory:\n\n" + folder.string());
    EXPECT_TRUE(fs::is_directory(folder / "New"));
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.top);
    EXPECT_EQ(selectedAfter, (folder / "New").string());
    EXPECT_EQ(text(selector.getPath(0)), (folder / "New").string());
    EXPECT_TRUE(selector.getPath(0)->isFolder());
    start->release();
}

// Each name is refused with a message that shows the path as typed: ".." appears as the folder
// plus "/..", not resolved to the parent. After the message is dismissed, the user can still
// cancel, and the run gives 0.
TEST_F(FileSelector, FolderNamesRefusedWithTheirReason)
{
    struct Case
    {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"Sub", "The directory:\n" + (folder / "Sub").string() + "\nalready exists!"},
        {"..", "The selected path:\n" + folder.string() + "/..\nis not valid."},
        {"a/b", "The selected path:\n" + folder.string() + "/a/b\nis not valid."},
    };
    for (const Case& c : cases) {
        FNPath* start = folderPath(folder);
        UFileSelector selector(UFileSelector::kCreateFolder, nullptr, start);
        std::string message;
        drive({[] { clickWindow(childWithText(currentCommonDialog(), "Create")); },
               [&] {
                   dialogtest::type(c.name);
                   key(VK_RETURN);
               },
               [&] {
                   for (WindowHandle w : getChildren(currentCommonDialog()))
                       if (getWindowText(w).find('\n') != std::string::npos)
                           message = getWindowText(w);
                   key(VK_RETURN);
               },
               [] { clickWindow(childWithText(currentCommonDialog(), "Cancel")); }});
        EXPECT_EQ(selector.run(), 0) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        // Creating the parents of "a/b" one by one would leave "a" behind, so the name has to be
        // refused before anything is made on disk.
        EXPECT_FALSE(fs::exists(folder / "a")) << c.name;
        start->release();
    }
}

// Uses the added window without a file dialog, inside a plain host window, to check who holds the
// view, what a copy takes over and what destruction undoes.
TEST_F(FileSelector, AddedWindowCopyAndDestruction)
{
    auto* view = new RecordingView(URect(0, 0, 50, 40));
    auto* window = new UAddedWindow(view);
    // The window has taken its own reference by now, so the test gives up its one; the view
    // pointer stays usable as long as the window lives.
    view->release();
    WindowHandle host = createWindow("Button", "host", WS_POPUP | WS_VISIBLE, 0, {10, 10, 300, 200}, nullptr);
    ASSERT_TRUE(window->createNativeWindow(host, 200));
    EXPECT_EQ(UAddedWindow::getCurrent(), window);
    EXPECT_TRUE(platform::isClassRegistered("AddedWindow"));
    // The copy shares the view but has no native window, so its handle is null and releasing it
    // must leave the original's window and view alone.
    auto* copy = static_cast<UAddedWindow*>(window->clone());
    EXPECT_STREQ(copy->getClassName(), "UAddedWindow");
    EXPECT_EQ(copy->getView(), view);
    EXPECT_EQ(copy->getHandle(), nullptr);
    copy->release();
    // The view outlives the copy: the window still holds it.
    FMessage message("FileSelector");
    message.setObjectAttribute("Type", new CmString("NewSelectedFolder"), true);
    // The window passes the message on and gives back the view's answer, 1. Without a path or file
    // type in the message, the log entry is the bare type.
    EXPECT_EQ(window->notify(message), 1);
    EXPECT_EQ(view->log, std::vector<std::string>{"NewSelectedFolder"});
    // Takes back what createNativeWindow set up: the current pointer and the registered window
    // class. The host was made separately and is destroyed on its own.
    window->destroy();
    EXPECT_EQ(UAddedWindow::getCurrent(), nullptr);
    EXPECT_FALSE(platform::isClassRegistered("AddedWindow"));
    destroyWindow(host);
}

// While the dialog is open the owner is disabled, which makes the dialog modal to it. Afterwards
// it must be enabled and active again, or the user would be left with a dead window.
TEST_F(FileSelector, OwnerIsActiveAgainAfterTheDialog)
{
    auto* owner = new UWindow(URect(50, 50, 400, 300), 0x40, FString("Owner"));
    ASSERT_TRUE(owner->show());
    platform::setActiveWindow(owner->getHandle());
    UFileSelector selector(UFileSelector::kOpenFile, "Pick", nullptr);
    selector.setParentWindow(owner);
    // Both start with the opposite of what is expected, so a step that never ran fails the checks
    // instead of passing them.
    WindowHandle ownerDuring = nullptr;
    bool ownerEnabled = true;
    drive({[&] {
        ownerDuring = getOwner(currentCommonDialog());
        ownerEnabled = isEnabled(owner->getHandle());
        clickControl(IDCANCEL);
    }});
    EXPECT_EQ(selector.run(), 0);
    EXPECT_EQ(ownerDuring, owner->getHandle());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(isEnabled(owner->getHandle()));
    EXPECT_EQ(platform::getActiveWindow(), owner->getHandle());
    owner->destroy();
}

} // namespace fileselector
