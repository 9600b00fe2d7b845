// The recent documents: how many an add keeps, the menus that list them
// with shortened long paths, what survives storing and restoring, and the
// open-options dialog as X shows it and as its buttons report.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "framework/app/GOpenDocumentOptions.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"
#include "tests/framework/app/ApplicationTestSupport.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TimerSteps.h"

namespace recentdocumentstest {

using namespace applicationtest;
using Lines = std::vector<std::string>;

// DialogSteps is only declared. It serves as a template argument that gives these tests their own
// TimerSteps instance, with its own static steps and next.
struct DialogSteps;
using Steps = testsupport::TimerSteps<DialogSteps>;

// Takes a bare CmObject because an entry need not be a path: a CmString is passed here as well.
std::string textOf(const CmObject* entry)
{
    FString text;
    GRecentDocumentPaths::getEntryText(entry, text);
    return text.text();
}

// The names come out in list order, so index 0 is the most recently added document. Each entry is
// dereferenced as an FNPath, so this helper suits only lists that hold nothing but paths.
Lines names(const GRecentDocumentPaths& recent)
{
    Lines out;
    for (int32_t i = 0; i < recent.getPaths().count(); ++i)
        out.push_back(cmCast<FNPath>(recent.getAt(i))->getName().text());
    return out;
}

// Black rows on white, the chosen one in a colour of its own.
class ListScheme : public fieldtest::BoxScheme
{
public:
    // The four list colours are fixed here, so the dialog picture compared with open-options.png
    // does not take them from elsewhere. White serves both as the background and as the text of
    // the selected row.
    ListScheme()
    {
        loadSystemMetrics();
        setEntryColor(findColorIndex("listback"), fieldtest::rgb(0xFFFFFF));
        setEntryColor(findColorIndex("listfore"), fieldtest::rgb(0x000000));
        setEntryColor(findColorIndex("listselect"), fieldtest::rgb(0x3050A0));
        setEntryColor(findColorIndex("listselecttext"), fieldtest::rgb(0xFFFFFF));
    }
};

class RecentDocuments : public ApplicationFixture
{
protected:
    // Files "f0.tdoc" ... that exist, added oldest first.
    void fill(GRecentDocumentPaths& recent, int32_t count)
    {
        // Adding in rising order puts the highest number in front: a count of 9 gives f8 first and
        // f0 last.
        for (int32_t i = 0; i < count; ++i)
            recent.addPath(&made(("f" + std::to_string(i) + ".tdoc").c_str()));
    }
    // Writes the file as well as naming it, because restoring a list drops paths whose files do
    // not exist. The name may contain a folder, as in "a/song.tdoc", but that folder must already
    // be there.
    FNPath& made(const char* name)
    {
        applicationtest::writeFile(file(name), "x");
        paths.emplace_back(file(name).c_str(), kPathFile);
        return paths.back();
    }
    // A std::list keeps its elements in place as it grows, so the references handed out by made()
    // stay valid until the fixture goes.
    std::list<FNPath> paths;
};

TEST_F(RecentDocuments, AnAddLeavesFewerThanTheMaximum)
{
    // With a maximum of 10 the list settles at 9 entries, so these nine all fit and the next new
    // one pushes f0 out.
    GRecentDocumentPaths recent(10);
    fill(recent, 9);
    ASSERT_EQ(names(recent), (Lines{"f8.tdoc", "f7.tdoc", "f6.tdoc", "f5.tdoc", "f4.tdoc", "f3.tdoc", "f2.tdoc",
                                    "f1.tdoc", "f0.tdoc"}));
    // A new one drops the oldest: still 9.
    EXPECT_TRUE(recent.addPath(&made("new.tdoc")));
    EXPECT_EQ(recent.getPaths().count(), 9);
    EXPECT_EQ(names(recent).front(), "new.tdoc");
    EXPECT_EQ(names(recent).back(), "f1.tdoc");
    // A listed one moves to the front after the oldest went: 8.
    FNPath listed(file("f5.tdoc").c_str(), kPathFile);
    // The trim does not look at whether the path is already listed. Of the 9 entries f1 goes
    // first, then f5 moves to the front without adding one, which leaves 8.
    EXPECT_TRUE(recent.addPath(&listed));
    EXPECT_EQ(names(recent), (Lines{"f5.tdoc", "new.tdoc", "f8.tdoc", "f7.tdoc", "f6.tdoc", "f4.tdoc", "f3.tdoc",
                                    "f2.tdoc"}));
    // The first again changes nothing; case does not matter.
    FNPath first(file("F5.TDOC").c_str(), kPathFile);
    // False means that the list did not change: the path is already in front, or there is no path
    // at all.
    EXPECT_FALSE(recent.addPath(&first));
    EXPECT_EQ(recent.getPaths().count(), 8);
    EXPECT_FALSE(recent.addPath(nullptr));

    // A restored list of 10 loses its two oldest on the next new document.
    FAttributes stored;
    // A maximum of 12 lets ten entries stay. Restoring them into a list with a maximum of 10 does
    // not trim, so that list briefly holds more than adding could ever leave in it.
    GRecentDocumentPaths ten(12);
    fill(ten, 10);
    ASSERT_EQ(ten.getPaths().count(), 10);
    ten.storeAttributes(stored);
    GRecentDocumentPaths restored(10);
    restored.restoreAttributes(stored);
    ASSERT_EQ(restored.getPaths().count(), 10);
    EXPECT_TRUE(restored.addPath(&made("latest.tdoc")));
    // The add trims the ten entries to 8 by dropping f0 and f1, then puts the new one in front: 9,
    // with f2 now the oldest.
    EXPECT_EQ(restored.getPaths().count(), 9);
    EXPECT_EQ(names(restored).back(), "f2.tdoc");

    // A lower maximum cuts at once, to fewer than it.
    restored.setMaximum(4);
    EXPECT_EQ(names(restored), (Lines{"latest.tdoc", "f9.tdoc", "f8.tdoc"}));
}

TEST_F(RecentDocuments, RestoringDropsFilesThatAreGone)
{
    GRecentDocumentPaths recent(10);
    fill(recent, 3);
    FAttributes stored;
    recent.storeAttributes(stored);
    FMemoryStream stream;
    {
        // The block ends the writing archive before the stream is rewound and read through a
        // second one.
        FBinaryArchive out(&stream, true);
        ASSERT_TRUE(out.writeObject(&recent));
    }
    // The file goes only after both forms were stored, so each still names f1. It is the reading
    // side that has to notice that the file is gone.
    std::remove(file("f1.tdoc").c_str());

    GRecentDocumentPaths fromAttributes(10);
    // This file exists on disk, yet it is missing from the result below: restoring replaces the
    // current entries instead of adding to them.
    fromAttributes.addPath(&made("before.tdoc"));
    EXPECT_TRUE(fromAttributes.restoreAttributes(stored));
    EXPECT_EQ(names(fromAttributes), (Lines{"f2.tdoc", "f0.tdoc"}));

    stream.seek(0, FStream::kSeekSet);
    FBinaryArchive in(&stream, false);
    CmObject* read = in.readObject("GRecentDocumentPaths");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(names(*static_cast<GRecentDocumentPaths*>(read)), (Lines{"f2.tdoc", "f0.tdoc"}));
    read->release();
}

TEST_F(RecentDocuments, LongPathsAreShortenedInTheMiddleFromNinetySixCharacters)
{
    // The slash and ".tdoc" take 6 characters, so length - 6 letters make up the rest: for 95 that
    // is 1 + 89 + 5. The length must be at least 6, or the unsigned subtraction wraps around.
    auto pathOfLength = [](size_t length) {
        std::string text = "/" + std::string(length - 6, 'a') + ".tdoc";
        return FNPath(text.c_str(), kPathFile);
    };
    FNPath exact = pathOfLength(95);
    FString whole;
    exact.getFullPath(whole);
    ASSERT_EQ(whole.length(), 95);
    EXPECT_EQ(textOf(&exact), whole.text());
    FNPath longer = pathOfLength(96);
    FString full;
    longer.getFullPath(full);
    const std::string text = full.text();
    // 46 characters from each end and three dots make 95, the longest length that is still shown
    // whole.
    EXPECT_EQ(textOf(&longer), text.substr(0, 46) + "..." + text.substr(text.size() - 46));
    // Characters, not bytes: a name of two-byte letters is cut between letters.
    std::string letters = "/";
    // Each letter is two bytes in UTF-8, so the path has 101 characters in 201 bytes. The first 46
    // characters are the slash and 45 letters, 91 bytes; the last 46 are all letters, 92 bytes.
    for (int i = 0; i < 100; ++i)
        letters += "\xC3\xA9";
    FNPath wide(letters.c_str(), kPathFile);
    const std::string shown = textOf(&wide);
    EXPECT_EQ(shown, letters.substr(0, 1 + 45 * 2) + "..." + letters.substr(letters.size() - 46 * 2));
    CmString other("not a path");
    EXPECT_EQ(textOf(&other), "not a path");
}

TEST_F(RecentDocuments, MenusListTheEntriesAndOpenTheChosenOne)
{
    start(UController::kFrameMode);
    auto* bar = static_cast<UMenuBar*>(application->createMenuBar());
    UMenu* recentMenu = application->addRecentMenu("Recent");
    auto* fileMenu = static_cast<UMenu*>(application->getFileMenu());
    // The end of the File menu: separator, recent documents, separator, "Quit".
    const int32_t n = fileMenu->countEntries();
    // An ASSERT, since the lines below index back from the end and n - 4 must not be negative.
    ASSERT_GE(n, 4);
    EXPECT_TRUE(fileMenu->getItem(n - 4)->isSeparator());
    EXPECT_EQ(fileMenu->getItem(n - 3), recentMenu);
    EXPECT_TRUE(fileMenu->getItem(n - 2)->isSeparator());
    EXPECT_STREQ(fileMenu->getItem(n - 1)->getTitle(), "Quit");

    GRecentDocumentPaths* recent = GApplication::getRecentDocuments();
    TestDocument* d = document("listed", "listed.tdoc");
    for (int32_t i = 0; i < 8; ++i)
        recent->addPath(&made(("f" + std::to_string(i) + ".tdoc").c_str()));
    // Saving adds the document and refreshes the menus.
    ASSERT_TRUE(application->saveDocument(d, nullptr));
    // Eight direct adds and the saved document make 9. The saved one came last and is therefore
    // item 0, while f0 is item 8.
    ASSERT_EQ(recentMenu->countEntries(), 9);
    EXPECT_EQ(recentMenu->getItem(0)->getTitle(), "1 " + file("listed.tdoc"));
    EXPECT_EQ(recentMenu->getItem(8)->getTitle(), "9 " + file("f0.tdoc"));
    EXPECT_EQ(recentMenu->getItem(0)->getMnemonic(), '1');
    EXPECT_EQ(recentMenu->getItem(8)->getMnemonic(), '9');
    EXPECT_TRUE(recentMenu->isEnabled());
    EXPECT_EQ(recentMenu->getItem(2)->getTarget(), recent);

    // Choosing an item opens that entry.
    FMessage select("MenuSelect");
    // The tag is the entry's index counted from 0, although the titles count from 1. The list
    // starts listed, f7, f6, so tag 2 opens f6.
    select.setIntAttribute("Tag", 2);
    EXPECT_EQ(recent->notify(select), 1);
    EXPECT_EQ(application->requests.back(), "open " + file("f6.tdoc"));
    FMessage ask("MenuCanSelect");
    EXPECT_EQ(recent->notify(ask), 1);
    FMessage other("Other");
    EXPECT_EQ(recent->notify(other), 0);
    // Without an application nothing opens.
    recent->setApplication(nullptr);
    const size_t before = application->requests.size();
    // The message still counts as handled with no application set; only the request to open is
    // missing.
    EXPECT_EQ(recent->notify(select), 1);
    EXPECT_EQ(application->requests.size(), before);
    recent->setApplication(application.get());

    // An empty list leaves the menu empty and disabled; the tenth item's key follows "9".
    clearRecent();
    application->updateRecentMenus(nullptr);
    EXPECT_EQ(recentMenu->countEntries(), 0);
    EXPECT_FALSE(recentMenu->isEnabled());
    // Ten entries need a maximum of at least 11, because an add leaves fewer than the maximum.
    recent->setMaximum(12);
    for (int32_t i = 0; i < 10; ++i)
        application->addRecentDocument(&made(("g" + std::to_string(i) + ".tdoc").c_str()));
    // The keys run on from '1' by character code, and the character after '9' is ':'.
    EXPECT_EQ(recentMenu->getItem(9)->getMnemonic(), ':');
    // The list is reached through a static function and does not belong to this test, so its
    // maximum is put back.
    recent->setMaximum(GRecentDocumentPaths::kDefaultMaximum);
    EXPECT_TRUE(application->detachObject(recentMenu));
    EXPECT_EQ(application->getRecentMenus().count(), 0);
    bar->release();
}

TEST_F(RecentDocuments, FramelessRecentMenusGoToTheCaller)
{
    start(UController::kWindowMode);
    GApplication::getRecentDocuments()->addPath(&made("r.tdoc"));
    UMenu* menu = application->addRecentMenu("Recent");
    ASSERT_EQ(menu->countEntries(), 1);
    EXPECT_EQ(menu->getItem(0)->getTitle(), "1 " + file("r.tdoc"));
    // Without a frame the application does not keep the menu, so the caller has to release it.
    menu->release();
}

// ---- the open-options dialog ------------------------------------------------------------------

class OpenOptions : public RecentDocuments
{
protected:
    void SetUp() override
    {
        RecentDocuments::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
    }
    // The application's end takes the schemes with it: each application gets its own.
    TestApplication& start(int32_t mode)
    {
        // The base start comes first, since the scheme has to be installed for the application
        // that is now running. The local reference is dropped once the scheme is the default.
        TestApplication& started = RecentDocuments::start(mode);
        auto* scheme = new ListScheme;
        UScheme::setDefault(scheme);
        scheme->release();
        return started;
    }
    void TearDown() override
    {
        // The steps go first because they capture the fixture and locals of the test. The default
        // scheme and the shared bitmap are given up only after the base class has torn down.
        Steps::steps.clear();
        RecentDocuments::TearDown();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
    }
    void pump()
    {
        // The peek leaves the message in the queue for processMessage() to take, so the loop ends
        // when the queue is empty.
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            UController::getInstance()->processMessage();
    }
    // Gives null when the modal window is not this dialog, which the steps use to tell whether it
    // is still open.
    static GOpenDocumentOptions* shownDialog()
    {
        UDesktop* desktop = UController::getInstance()->getDesktop();
        return cmCast<GOpenDocumentOptions>(desktop->getModalWindow());
    }
    // Only presses the mouse, at the middle of the button in screen coordinates. The point is kept
    // in at, so that release() can let go at the same place in a later step, even if the dialog
    // has closed by then.
    void clickAt(UControl* button)
    {
        UPoint p(button->getWidth() / 2, button->getHeight() / 2);
        button->getScreenPosition(p);
        at = {p.x, p.y};
        platform::injectMouseMove(at);
        platform::injectButton(1, true, at);
    }
    // Runs the dialog from the application; the steps act on it while it is open.
    // True when the dialog closed before the last step.
    bool runWithSteps(std::vector<std::function<void()>> steps)
    {
        bool stuck = false;
        Steps::steps = std::move(steps);
        // Thirty empty steps give the dialog time to close by itself. After them comes a last step
        // that sets stuck and closes it, so a dialog that stays open fails the test instead of
        // hanging it.
        Steps::steps.resize(Steps::steps.size() + 30, [] {});
        Steps::steps.push_back([&] {
            stuck = true;
            if (GOpenDocumentOptions* dialog = shownDialog())
                dialog->closeWindow();
        });
        // Must be back at the start before the timer runs, since an earlier run leaves it further
        // on.
        Steps::next = 0;
        const uintptr_t timer = platform::setTimer(nullptr, 0, 10, &Steps::run);
        // The qualified call runs GApplication's own version, whatever TestApplication overrides.
        // It returns only once the dialog has closed; until then the timer drives the steps.
        application->GApplication::showOpenOptions();
        platform::killTimer(nullptr, timer);
        pump();
        return !stuck;
    }
    std::function<void()> press(int32_t tag)
    {
        // The dialog does not exist yet when the steps are put together, so it and its button are
        // looked up when the step runs. A failed ASSERT leaves just this step.
        return [this, tag] {
            GOpenDocumentOptions* dialog = shownDialog();
            ASSERT_NE(dialog, nullptr);
            UControl* button = UModalDialog::findControlByTag(dialog, tag);
            ASSERT_NE(button, nullptr) << tag;
            clickAt(button);
        };
    }
    std::function<void()> release()
    {
        return [this] { platform::injectButton(1, false, at); };
    }
    // "StartupAction" messages the application received, as "type[:path]".
    Lines delivered()
    {
        for (int i = 0; i < 4; ++i)
            deliver();
        return application->startupMessages;
    }
    // Equal file names in different folders make the dialog show full paths. The one in b is added
    // last and so stands in the first row.
    void twoEntriesOfOneName()
    {
        ::mkdir((folder.path() + "/a").c_str(), 0755);
        ::mkdir((folder.path() + "/b").c_str(), 0755);
        GApplication::getRecentDocuments()->addPath(&made("a/song.tdoc"));
        GApplication::getRecentDocuments()->addPath(&made("b/song.tdoc"));
    }
    platform::IPoint at{};
};

TEST_F(OpenOptions, ButtonsPostTheStartupActionAndTheClosing)
{
    struct Row
    {
        int32_t mode;
        int32_t tag;
        Lines messages;
        bool quits;
    };
    // Opening the selection sends type 1 with the newest entry, since the first row starts out
    // selected; opening another file sends type 1 without a path, and a new project type 0. The
    // closing adds "2", which arrives twice in the two rows of type 1. Closing quits the program
    // only in the frameless mode.
    const Row rows[] = {
        {UController::kFrameMode, GOpenDocumentOptions::kOpenSelectionTag, {"1:second.tdoc", "2", "2"}, false},
        {UController::kFrameMode, GOpenDocumentOptions::kOpenOtherTag, {"1", "2", "2"}, false},
        {UController::kFrameMode, GOpenDocumentOptions::kNewProjectTag, {"0", "2"}, false},
        {UController::kFrameMode, GOpenDocumentOptions::kCloseTag, {"2"}, false},
        {UController::kWindowMode, GOpenDocumentOptions::kCloseTag, {"2"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + " tag " + std::to_string(row.tag));
        // The recent list outlasts each row's application, so it is emptied before the next row
        // adds its two files.
        clearRecent();
        start(row.mode).recordOnly = true;
        GApplication::getRecentDocuments()->addPath(&made("first.tdoc"));
        GApplication::getRecentDocuments()->addPath(&made("second.tdoc"));
        EXPECT_TRUE(runWithSteps({press(row.tag), release()}));
        EXPECT_FALSE(GOpenDocumentOptions::isOpen());
        EXPECT_EQ(delivered(), row.messages);
        EXPECT_EQ(UController::getInstance()->isQuitting(), row.quits);
        // In the frameless mode the closed dialog comes back while no document is open.
        EXPECT_EQ(std::count(application->requests.begin(), application->requests.end(), "options"),
                  row.mode == UController::kWindowMode ? 1 : 0);
        // The application ends before the window system is reset, which gives the next row a fresh
        // start.
        application.reset();
        platform::resetWindowSystem();
    }
}

TEST_F(OpenOptions, OpenSelectionNeedsASelectedRowAndTheDialogOpensOnce)
{
    start(UController::kFrameMode).recordOnly = true;
    GApplication::getRecentDocuments()->addPath(&made("only.tdoc"));
    // Set at the end of the first step, so it proves that the second call returned while the
    // dialog was open and that no ASSERT cut the step short.
    bool nested = false;
    EXPECT_TRUE(runWithSteps({[&] {
                                  ASSERT_TRUE(GOpenDocumentOptions::isOpen());
                                  // With no row selected the button must do nothing: the fourth
                                  // step still finds the dialog, and only the "2" from the Close
                                  // button is delivered.
                                  shownDialog()->getList()->deselectAll();
                                  application->requests.clear();
                                  application->GApplication::showOpenOptions(); // ignored while open
                                  nested = true;
                              },
                              press(GOpenDocumentOptions::kOpenSelectionTag), release(),
                              [&] { ASSERT_NE(shownDialog(), nullptr); }, // still open
                              press(GOpenDocumentOptions::kCloseTag), release()}));
    EXPECT_TRUE(nested);
    EXPECT_EQ(delivered(), (Lines{"2"}));
}

TEST_F(OpenOptions, CtrlQQuitsTheFramelessProgram)
{
    start(UController::kWindowMode).recordOnly = true;
    EXPECT_TRUE(runWithSteps({[] {
                                  // The key state and the key event are injected separately, and
                                  // the state stays set until it is cleared. It must be down
                                  // before 'Q' arrives for the key to count as Ctrl+Q.
                                  platform::injectKeyState(platform::VK_CONTROL, true);
                                  platform::injectKey(platform::VK_CONTROL, true);
                                  platform::injectKey('Q', true);
                                  platform::injectKey('Q', false);
                              },
                              [] {
                                  platform::injectKey(platform::VK_CONTROL, false);
                                  platform::injectKeyState(platform::VK_CONTROL, false);
                              }}));
    platform::injectKeyState(platform::VK_CONTROL, false); // the dialog may have closed before the second step
    EXPECT_TRUE(UController::getInstance()->isQuitting());
}

TEST_F(OpenOptions, LaysOutTheListAndButtons)
{
    start(UController::kFrameMode).recordOnly = true;
    {
        // Without entries: "Open Selection" off, Return presses "New Project".
        auto* dialog = new GOpenDocumentOptions;
        EXPECT_STREQ(dialog->getName().text(), "ApplicationTest Open Document Options");
        UControl* open = UModalDialog::findControlByTag(dialog, GOpenDocumentOptions::kOpenSelectionTag);
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->getFlags() & UView::kDisabled);
        EXPECT_EQ(dialog->getFocusControl(), UModalDialog::findControlByTag(dialog, GOpenDocumentOptions::kNewProjectTag));
        URect limits;
        dialog->getSizeLimits(limits);
        // Plain names need less room than full paths: the limit is 500 here and 800 for the two
        // songs below.
        EXPECT_EQ(limits.right, 500);
        dialog->release();
    }
    twoEntriesOfOneName();
    auto* dialog = new GOpenDocumentOptions;
    ASSERT_TRUE(dialog->showsFullPaths());
    UStringList* list = dialog->getList();
    ASSERT_EQ(list->getStringCount(), 2);
    EXPECT_EQ(std::string(list->getStringAt(0)), file("b/song.tdoc"));
    EXPECT_EQ(list->getFirstSelectedRow(), 0);
    EXPECT_EQ(dialog->getFocusControl(), UModalDialog::findControlByTag(dialog, GOpenDocumentOptions::kOpenSelectionTag));
    URect limits;
    dialog->getSizeLimits(limits);
    EXPECT_EQ(limits.right, 800);
    EXPECT_EQ(limits.top, 150);
    const int32_t m = UScheme::getDialogMetric("margin"), h = UScheme::getDialogMetric("buttonheight");
    // The height is worked out from the scheme's metrics, with room for 11 list rows whatever the
    // number of entries, here 2.
    EXPECT_EQ(limits.bottom, h + UScheme::getDialogMetric("listrowheight") * 11 + 3 * m);
    dialog->release();
}

TEST_F(OpenOptions, ShowsTheRecentEntriesAndTheButtons)
{
    start(UController::kWindowMode).recordOnly = true;
    GApplication::getRecentDocuments()->addPath(&made("Morning.tdoc"));
    // Added last, so it is the first row and the one drawn in the selection colour.
    GApplication::getRecentDocuments()->addPath(&made("Evening.tdoc"));
    auto* dialog = new GOpenDocumentOptions;
    ASSERT_TRUE(dialog->show());
    pump();
    // The callback keeps messages moving while the picture is taken, so that the window can still
    // paint itself.
    const platform::Bitmap px = xscreenshot::shown(dialog->getHandle(), [this] { pump(); });
    fieldtest::matchReferencePicture(px, "open-options.png", 0xFFFFFF, "tests/fixtures/app");
    dialog->closeWindow();
    dialog->release();
    // Handles what the closing left in the queue before the fixture is torn down.
    pump();
}

} // namespace recentdocumentstest
