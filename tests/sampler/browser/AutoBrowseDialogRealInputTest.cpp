// The media scan's dialogs driven as a person does, through XTest, with a
// window manager and without: the scan dialog's bar runs while the worker
// walks, Cancel ends a scan of thousands of files at once, the user's dialog
// scans the folder typed into it, the window manager's close is refused while
// a scan runs, and a second scan waits for the first with its dialog saying so. The dialogs run modally; the test acts from the
// modal loop's waits, as the user's input arrives there.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UComboBox.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "platform/Volumes.h"
#include "platform/gui/Window.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/editor/TesselScheme.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/persistence/FResourceArchive.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SourcePath.h"
#include "tests/sampler/browser/RealInputPageSupport.h"

// Pango starts fontconfig on a thread of its own while the dialogs measure
// their texts; the libraries are not instrumented, so ThreadSanitizer sees
// their own locking as races. Nothing of ours is suppressed.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libfontconfig.so\nrace:libglib-2.0.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n";
}

namespace autobrowsedialogrealinput {

using namespace browserpage;
using Clock = std::chrono::steady_clock;

std::string textOf(UValue* value)
{
    FString out;
    if (value)
        value->toString(out);
    return out.text() ? out.text() : "";
}

// The control bound to the value, below the view.
UControl* controlOf(UView* view, UValue* value)
{
    if (!view)
        return nullptr;
    if (auto* control = cmCast<UControl>(view); control && control->getValue() == value)
        return control;
    for (UView* sub : view->getSubViews())
        if (UControl* found = controlOf(sub, value))
            return found;
    return nullptr;
}

// The field's text edit is open: the click reached it, and keys typed now go into it.
bool editing(UView* view, UValue* value)
{
    auto* combo = cmCast<UComboBox>(controlOf(view, value));
    auto* edit = combo ? cmCast<UTextEdit>(combo->getEditControl()) : nullptr;
    return edit && edit->getCell().isOpen();
}

UProgressBar* barOf(UView* view)
{
    if (!view)
        return nullptr;
    if (auto* bar = cmCast<UProgressBar>(view))
        return bar;
    for (UView* sub : view->getSubViews())
        if (UProgressBar* found = barOf(sub))
            return found;
    return nullptr;
}

class AutoBrowseDialogRealInput : public RealInputPageFixture
{
protected:
    void SetUp() override
    {
        RealInputPageFixture::SetUp();
        // As a person runs it: the dialogs show.
        ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        // Two drives of a fixed table, so the drive list looks the same everywhere.
        mountTable = dir.path() + "/mountinfo";
        std::ofstream(mountTable) << "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                     "25 21 11:0 / /mnt/cd ro shared:5 - iso9660 /dev/sr0 ro\n";
        platform::setMountTableFile(mountTable.c_str());
        if (FDefaultPool* pool = getDefaultPool())
            pool->removeDefaults("autobrowse");
        AutoBrowseController::setSpecialFolders(nullptr, nullptr);
    }
    void TearDown() override
    {
        platform::setWaitHook(nullptr);
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        AutoBrowseController::setSpecialFolders("/opt", "/usr");
        platform::setMountTableFile(nullptr);
        RealInputPageFixture::TearDown();
    }
    // folders × files wave files below `lib`.
    std::string makeLibrary(int32_t folders, int32_t files)
    {
        const std::string lib = top + "/lib";
        for (int32_t f = 0; f < folders; ++f) {
            const std::string folder = lib + "/set" + std::to_string(f);
            std::filesystem::create_directories(folder);
            for (int32_t i = 0; i < files; ++i)
                std::ofstream(folder + "/s" + std::to_string(i) + ".wav") << "RIFF";
        }
        return lib;
    }
    // Runs the step from every wait of the dialog's loop until it answers
    // true. A dialog still open after half a minute fails the test and is
    // closed, so a lost click never leaves the loop running.
    void whileWaiting(AutoBrowseController* scanner, const std::function<bool()>& step)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        platform::setWaitHook([this, scanner, step, deadline] {
            if (!done && step())
                done = true;
            if (Clock::now() > deadline && !timedOut) {
                timedOut = true;
                ADD_FAILURE() << "the dialog was still open after 30 s";
                scanner->cancel();
                if (UModalDialog* dialog = scanner->getDialog())
                    dialog->closeWindow();
            }
        });
    }
    // One click, at the first call: the callers then wait for what it does.
    // True when it clicked.
    bool clickOnce(const platform::IPoint& p, int32_t& clicks, Clock::time_point& last)
    {
        if (clicks > 0)
            return false;
        click(p);
        ++clicks;
        last = Clock::now();
        return true;
    }
    // The dialog's window as X shows it, once the window manager has placed it.
    bool dialogShown(AutoBrowseController& scanner)
    {
        UModalDialog* dialog = scanner.getDialog();
        if (!dialog || !dialog->getHandle() || !platform::isVisible(dialog->getHandle()))
            return false;
        x.sync();
        const Window native = Window(platform::nativeWindow(dialog->getHandle()));
        const platform::IPoint ours = platform::clientToScreen(dialog->getHandle(), {0, 0});
        return testsupport::shownOnX(x.display(), native) &&
               x.rootOrigin(native) == std::pair<int, int>{ours.x, ours.y};
    }
    platform::IPoint centreOf(UModalDialog* dialog, UView* view)
    {
        UPoint p(view->getSize().getWidth() / 2, view->getSize().getHeight() / 2);
        view->localToWindow(p);
        return platform::clientToScreen(dialog->getHandle(), {p.x, p.y});
    }
    void click(const platform::IPoint& p)
    {
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click();
    }
    // What X shows of the view, once it shows what the dialog holds; false
    // until then (the loop's next wait looks again).
    static bool shotOf(UModalDialog* dialog, UView* view, platform::Bitmap& out)
    {
        UPoint p(0, 0);
        view->localToWindow(p);
        return xscreenshot::shownNow(
            dialog->getHandle(), {p.x, p.y, p.x + view->getSize().getWidth(), p.y + view->getSize().getHeight()},
            out);
    }

    std::string mountTable;
    bool done = false;
    bool timedOut = false;
};

TEST_F(AutoBrowseDialogRealInput, TheBarRunsWhileTheScanWalksAndCancelEndsItWithinASecond)
{
    const std::string lib = makeLibrary(200, 100);
    auto* scanner = new AutoBrowseController();
    scanner->addScanFolder(lib.c_str());
    int32_t step = 0;
    platform::Bitmap first, second;
    Clock::time_point firstAt, closeAsked, clicked;
    int32_t clicks = 0;
    std::string folderShown;
    whileWaiting(scanner, [&] {
        UModalDialog* dialog = scanner->getDialog();
        if (step == 0 && scanner->getFilesFound() >= 500 && dialogShown(*scanner) &&
            shotOf(dialog, barOf(dialog), first)) {
            firstAt = Clock::now();
            step = 1;
        } else if (step == 1 && Clock::now() - firstAt > std::chrono::milliseconds(200) &&
                   shotOf(dialog, barOf(dialog), second)) {
            folderShown = textOf(scanner->getFolderInfo());
            step = 2;
        } else if (step == 2) {
            // The window manager's close: refused while the scan runs.
            platform::postMessage(dialog->getHandle(), platform::WM_CLOSE, 0, 0);
            closeAsked = Clock::now();
            step = 3;
        } else if (step == 3 && Clock::now() - closeAsked > std::chrono::milliseconds(100)) {
            EXPECT_TRUE(scanner->isRunning());
            EXPECT_EQ(scanner->getDialog(), dialog);
            step = 4;
        } else if (step == 4 && scanner->getFilesFound() >= 5000 && scanner->isRunning()) {
            clickOnce(centreOf(dialog, controlOf(dialog, scanner->getValues().getValue("cancel"))), clicks, clicked);
        }
        return false;
    });
    const bool completed = scanner->runScanDialog();
    const Clock::time_point ended = Clock::now();
    ASSERT_GT(clicks, 0) << "the scan ended before the test could cancel it (step " << step << ")";
    EXPECT_FALSE(completed);
    EXPECT_LT(ended - clicked, std::chrono::seconds(1));
    EXPECT_LT(scanner->getFilesFound(), 20000);
    EXPECT_FALSE(scanner->isRunning());
    // The bar ran between the two looks; the folder line showed the walk.
    ASSERT_EQ(first.width(), second.width());
    ASSERT_GT(first.width(), 0);
    int32_t moved = 0;
    for (int32_t y = 0; y < first.height(); ++y)
        for (int32_t x = 0; x < first.width(); ++x)
            moved += first.at(x, y) != second.at(x, y);
    EXPECT_GT(moved, 20);
    EXPECT_EQ(folderShown.rfind("Current folder: " + lib, 0), 0u) << folderShown;
    EXPECT_EQ(std::string(scanner->getDialogName()), AutoBrowseController::kScanDialog);
    scanner->release();
}

// The start folder typed, then Tab or (in Tessel's own skin) Start at once:
// the folder typed is what is scanned, never the "All Drives" the field
// held before.
TEST_F(AutoBrowseDialogRealInput, TheUsersDialogScansTheFolderTypedIntoItAndClosesItself)
{
    const std::string lib = makeLibrary(3, 5);
    for (const bool leaveByTab : {true, false}) {
        SCOPED_TRACE(leaveByTab ? "Tab, then Start" : "Start straight from the field, in Tessel's skin");
        if (!leaveByTab)
            useTesselSkin();
        getDefaults("autobrowse")->setString("pathString", "All Drives");
        done = false;
        auto* scanner = new AutoBrowseController();
        int32_t step = 0, typings = 0, clicks = 0;
        bool typedIn = false;
        Clock::time_point typed, clicked;
        whileWaiting(scanner, [&] {
            UModalDialog* dialog = scanner->getDialog();
            platform::Bitmap image;
            UValue* path = scanner->getValues().getValue("pathString");
            if (step == 0 && dialogShown(*scanner) &&
                xscreenshot::shownNow(dialog->getHandle(), platform::getClientRect(dialog->getHandle()), image)) {
                if (leaveByTab)
                    fieldtest::matchReferencePicture(image, "autobrowse-user.png",
                                                     image.at(image.width() - 1, image.height() - 1) & 0xFFFFFF,
                                                     kPageReferences);
                step = 1;
            } else if (step == 1 && textOf(path) != lib &&
                       clickOnce(centreOf(dialog, controlOf(dialog, path)), typings, typed)) {
                // Typing waits for the click to open the field: a window
                // manager holds a press a moment, and keys sent meanwhile
                // would come before it.
            } else if (step == 1 && typings > 0 && !typedIn && editing(dialog, path)) {
                typedIn = true;
                // The start folder typed over the text the field holds.
                x.tapKey(XK_End);
                for (int i = 0; i < 100; ++i)
                    x.tapKey(XK_BackSpace);
                EXPECT_TRUE(x.typeText(lib));
                if (leaveByTab)
                    x.tapKey(XK_Tab);
                else
                    step = 2;
            } else if (step == 1 && textOf(path) == lib) {
                step = 2;
            } else if (step == 2 && !scanner->isRunning() && scanner->getFilesFound() == 0) {
                x.sync();
                clickOnce(centreOf(dialog, controlOf(dialog, scanner->getValues().getValue("start"))), clicks, clicked);
            }
            return false;
        });
        const Clock::time_point started = Clock::now();
        bool completed = scanner->runScanDialog();
        ASSERT_EQ(step, 2);
        EXPECT_TRUE(completed);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(scanner->getFilesFound(), 15);
        EXPECT_TRUE(hasRow(lib + "/set2/s4.wav"));
        EXPECT_STREQ(getDefaults("autobrowse")->getString("pathString"), lib.c_str());
        scanner->release();
    }
}

// The same dialog from Tessel's own skin, as the plug-in shows it: what X
// shows of it, and Cancel by a click closes it.
TEST_F(AutoBrowseDialogRealInput, InTesselsSkinTheUsersDialogShowsAndCancelClosesIt)
{
    useTesselSkin();
    auto* scanner = new AutoBrowseController();
    int32_t clicks = 0;
    bool looked = false;
    Clock::time_point clicked;
    whileWaiting(scanner, [&] {
        UModalDialog* dialog = scanner->getDialog();
        platform::Bitmap image;
        if (!looked && dialogShown(*scanner) &&
            xscreenshot::shownNow(dialog->getHandle(), platform::getClientRect(dialog->getHandle()), image)) {
            EXPECT_EQ(image.width(), 436) << "the template and the dialog's margin";
            EXPECT_EQ(image.height(), 166);
            fieldtest::matchReferencePicture(image, "autobrowse-user-tessel.png", 0x252930, kPageReferences);
            looked = true;
        } else if (looked) {
            clickOnce(centreOf(dialog, controlOf(dialog, scanner->getValues().getValue("cancel"))), clicks, clicked);
        }
        return false;
    });
    EXPECT_TRUE(scanner->runScanDialog());
    EXPECT_TRUE(looked);
    EXPECT_GT(clicks, 0);
    EXPECT_EQ(scanner->getFilesFound(), 0);
    scanner->release();
}

TEST_F(AutoBrowseDialogRealInput, CancelWithoutAScanClosesTheUsersDialog)
{
    auto* scanner = new AutoBrowseController();
    int32_t clicks = 0;
    Clock::time_point clicked;
    whileWaiting(scanner, [&] {
        if (dialogShown(*scanner)) {
            UModalDialog* dialog = scanner->getDialog();
            clickOnce(centreOf(dialog, controlOf(dialog, scanner->getValues().getValue("cancel"))), clicks, clicked);
        }
        return false;
    });
    const Clock::time_point started = Clock::now();
    EXPECT_TRUE(scanner->runScanDialog());
    EXPECT_GT(clicks, 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(scanner->getScanFolderCount(), 0);
    EXPECT_EQ(scanner->getFilesFound(), 0);
    scanner->release();
}

TEST_F(AutoBrowseDialogRealInput, ASecondScanWaitsForTheFirstWithItsDialogSayingSo)
{
    const std::string lib = makeLibrary(200, 50);
    AutoBrowseController first;
    first.addScanFolder(lib.c_str());
    ASSERT_TRUE(first.startScan());
    while (first.getFilesFound() == 0 && first.isRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto* second = new AutoBrowseController();
    second->addScanFolder((lib + "/set7").c_str());
    std::string shown;
    whileWaiting(second, [&] {
        if (!dialogShown(*second) || textOf(second->getFolderInfo()) != AutoBrowseController::kWaitingText)
            return false;
        // What the dialog's folder line holds, not only the value.
        UModalDialog* dialog = second->getDialog();
        if (UControl* line = controlOf(dialog, second->getFolderInfo()))
            shown = textOf(line->getValue());
        EXPECT_EQ(second->getFilesFound(), 0);
        EXPECT_TRUE(first.isRunning());
        first.cancel();
        return true;
    });
    EXPECT_TRUE(second->runScanDialog());
    ASSERT_TRUE(done);
    EXPECT_EQ(shown, AutoBrowseController::kWaitingText);
    EXPECT_EQ(second->getFilesFound(), 50);
    first.waitForScan();
    second->release();
}

// What became of the media database is said when the person scans, not only
// when a page is next shown: random bytes over the file are moved aside and
// a new database records the scan; a database that cannot be updated (its
// folder read-only) says so and the scan records nothing.
TEST_F(AutoBrowseDialogRealInput, TheDatabasesTroublesAreSaidAtTheScan)
{
    const std::string lib = makeLibrary(1, 3);
    const std::string file = home.path() + "/Tessel/autobrowse2.db";
    AutoBrowseDB::destroyInstance();
    std::filesystem::create_directories(home.path() + "/Tessel");
    {
        std::ofstream out(file, std::ios::binary);
        for (int32_t i = 0; i < 8192; ++i)
            out.put(char((i * 7919) >> 3));
    }
    const auto scanned = [&] {
        done = false;
        questions().clear();
        auto* scanner = new AutoBrowseController();
        scanner->addScanFolder(lib.c_str());
        whileWaiting(scanner, [] { return false; });
        const bool completed = scanner->runScanDialog();
        platform::setWaitHook(nullptr);
        scanner->release();
        return completed;
    };
    EXPECT_TRUE(scanned());
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_NE(questions()[0].text.find("the media database\n" + file + "\nwas damaged; it was moved to\n" + file +
                                          ".damaged,\na new one is made."),
              std::string::npos)
        << questions()[0].text;
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
    EXPECT_TRUE(hasRow(lib + "/set0/s2.wav"));

    // The folder read-only: opened again, the database lists what it holds and the scan says it cannot record.
    AutoBrowseDB::destroyInstance();
    const std::string more = lib + "/set0/s9.wav";
    std::ofstream(more) << "RIFF";
    std::vector<std::string> told;
    EXPECT_NE(testsupport::readOnlyFolder(home.path() + "/Tessel",
                                          [&] {
                                              scanned();
                                              for (const Question& q : questions())
                                                  told.push_back(q.text);
                                              AutoBrowseDB::destroyInstance();
                                          }),
              0)
        << "the folder could not be made read-only";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("cannot be updated"), std::string::npos) << told[0];
    EXPECT_FALSE(hasRow(more));
}

} // namespace autobrowsedialogrealinput
