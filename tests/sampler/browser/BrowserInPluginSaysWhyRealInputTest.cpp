// The Browser page of the built Tessel.so's editor in the test host's
// window, used through X (XTest, with a window manager and without) over a
// small library the test makes: what the page cannot do, it says, in an
// alert X shows (looked at as X shows it, answered by Return), and what it
// does lands on disk or in the views.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/vst/Vst2.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/import/Sf2TestFile.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "tests/sampler/browser/FileModesHeld.h"
#include "tests/sampler/browser/MediaDbSupport.h"
#include "tests/sampler/browser/SmallMachine.h"
#include "tests/support/HandDrag.h"
#include "tests/support/RecordedAlerts.h"

namespace browserinpluginsayswhy {

namespace fs = std::filesystem;
using namespace pluginbrowserpage;

constexpr const char* kReferences = "tests/fixtures/tessel-skin";
// The tree's tools: "Expand" beside "Up" and "Refresh".
// The folder view's names, from their left to the scroll bar.
constexpr int32_t kNamesLeft = kFirstFileX + 12, kNamesRight = kBodyLeft + 268 + 270;
constexpr int32_t kExpandX = kBodyLeft + 128 + 28, kExpandY = kBodyTop + 36 + 10;
// The alert at the end of "Expand", naming the files it could not open;
// the alert of one compressed SoundFont opened by itself.
constexpr const char* kExpandFailuresPicture = "plugin-expand-failures-alert.png";
constexpr const char* kRefusedPicture = "plugin-sf3-refused-alert.png";
// The text of the alert of a media database that cannot be updated, and
// in it the line of the database's path (its folder named anew each run).
constexpr const char* kReadOnlyDatabasePicture = "plugin-read-only-database-alert-text.png";
// An alert's text from its left, where its lines start; the second line.
constexpr int32_t kAlertTextLeft = 66, kAlertTextTop = 20, kAlertTextWidth = 244;
constexpr int32_t kAlertLineTop = 26, kAlertLineHeight = 16;
// The sample facts in the right column, from the corner left of the file's
// name; what they show of a file its owner may not read.
constexpr int32_t kFactsLeft = kBodyLeft + 572, kFactsTop = kBodyTop + 60 + 48, kFactsWidth = 204, kFactsHeight = 220;
constexpr const char* kNoPermissionFactsPicture = "plugin-no-permission-info.png";
constexpr uint32_t kPageGround = 0x252930;
// The alert of a folder its owner may not read, opened in the folder view.
constexpr const char* kNoPermissionFolderPicture = "plugin-no-permission-folder-alert.png";
// The program-category menu along the page's top, and where it shows its choice; "Refresh".
constexpr int32_t kCategoryX = kBodyLeft + 516 + 60, kCategoryY = kBodyTop + 9 + 9;
constexpr int32_t kCategoryLeft = kBodyLeft + 516 + 2, kCategoryTop = kBodyTop + 9 + 2, kCategoryWidth = 100,
                  kCategoryHeight = 14;
// The favourites dialog's "New Folder" and "Close", in its window.
constexpr int32_t kNewFolderX = 228 + 42, kNewFolderY = 8 + 10, kCloseY = 232 + 10;
// Its tree's first two rows by their names, and the first row's expand box.
constexpr int32_t kFavouriteNameX = 80, kFavouriteRowY = 31, kFavouriteRowHeight = 16, kFavouriteBoxX = 34;
// The dialog after "Library" was dragged onto a new folder; opened again
// and that folder expanded.
constexpr const char* kMovedFavouritePicture = "plugin-favourite-moved-into-folder.png";
constexpr const char* kMovedFavouriteReopenedPicture = "plugin-favourite-moved-reopened.png";
// The page buttons "Auto" and "Sorted" along the top; the tree's names.
constexpr int32_t kAutoX = kBodyLeft + 320 + 28, kSortedX = kBodyLeft + 448 + 28, kPageButtonsY = kBodyTop + 8 + 10;
constexpr int32_t kTreeNamesLeft = kBodyLeft + 8 + 4, kTreeNamesWidth = 240;
// The name filter's field.
constexpr int32_t kFilterX = kBodyLeft + 288 + 64, kFilterY = kBodyTop + 37 + 9;
// The tree and the folder view beside it, their first six rows; in the
// tree, a name of the top level and the step of each level below.
constexpr int32_t kViewsLeft = kBodyLeft + 8, kViewsTop = kFirstFileY - kRowHeight / 2, kViewsWidth = 540,
                  kViewsHeight = 6 * kRowHeight;
constexpr int32_t kTreeNameX = kBodyLeft + 48, kTreeIndent = 25;
// The page's Import button; the folder chooser's OK; in the Import dialog
// "Use empty programs", "Create FXP files" and OK.
constexpr int32_t kImportX = kBodyLeft + 572 + 175, kImportY = kBodyTop + 60 + 343;
constexpr int32_t kChooserOkX = 188, kChooserOkY = 362, kChooserCreateX = 48, kChooserCancelX = 272;
// The folder chooser's list in its window; the list of forty folders at
// first and a page down.
constexpr int32_t kChooserListLeft = 10, kChooserListTop = 72, kChooserListRight = 310, kChooserListBottom = 338;
constexpr const char* kChooserListPicture = "plugin-folder-chooser-list.png";
constexpr const char* kChooserPagedPicture = "plugin-folder-chooser-list-paged.png";
// The create prompt's first line as the screen shows it, over the Browser's window.
constexpr int32_t kPromptLineHeight = 24;
constexpr const char* kPromptAbovePicture = "plugin-create-prompt-above-browser.png";
constexpr int32_t kUseEmptyX = 22, kUseEmptyY = 121, kProgramFilesX = 195, kProgramFilesY = 117, kOptionsOkX = 224,
                  kOptionsOkY = 166;
// The alert naming the presets that found no program.
constexpr const char* kLeftOutPicture = "plugin-presets-left-out-alert.png";
// The preview's "Play" in the right column.
constexpr int32_t kPlayX = kBodyLeft + 572 + 28, kPlayY = kBodyTop + 60 + 309;
// The damaged database's alert: narrower than this, and its first line.
constexpr int32_t kNarrowAlert = 640;
constexpr const char* kDamagedDatabasePicture = "plugin-damaged-database-alert-text.png";
// The header's program name and its "..." that opens the menu of the
// programs; the first row of that menu with a program named "Bass & Lead".
constexpr int32_t kProgramLeft = 490, kProgramTop = 4, kProgramWidth = 92, kProgramHeight = 16, kProgramListX = 595;
constexpr int32_t kMenuRowWidth = 160;
constexpr const char* kAmpersandRowPicture = "plugin-program-menu-ampersand.png";
// The folder view's row of a file named in Japanese.
constexpr const char* kCjkNamePicture = "plugin-cjk-name-row.png";
// In the tree of the test's small machine, the library's folders "Full"
// (with a sub-folder) and "Plain" (a file only), from their boxes.
constexpr int32_t kBoxRowsLeft = 66, kBoxRowsTop = 213, kBoxRowsWidth = 90, kBoxRowsHeight = 32;
constexpr const char* kBoxRowsPicture = "plugin-tree-expand-boxes.png";
// A menu's rows: the first one's middle below its top, and their height.
constexpr int32_t kMenuFirstRow = 11, kMenuRowHeight = 20;
constexpr int32_t kRefreshX = kBodyLeft + 68 + 28, kRefreshY = kBodyTop + 36 + 10;
// With the Browser page the editor's full layout shows the keyboard this far down.
// The alert of a bank that cannot be listed whole, opened in the folder
// view; the text of the alert of one dropped on the keyboard.
constexpr const char* kDamagedBankPicture = "plugin-damaged-bank-alert.png";
constexpr const char* kDroppedBankPicture = "plugin-damaged-bank-dropped-alert-text.png";
// The windows of the plug-in's own that are no alert.
const std::vector<std::string> kNotAlerts = {"Expanding ...", "Auto Browse", "Import", "Import...", "Select directory"};
// The page's "Scan..." button; in the scan dialog it opens, the start
// folder's field and Start.
constexpr int32_t kScanX = kBodyLeft + 380 + 28, kScanY = kBodyTop + 8 + 10;
constexpr int32_t kStartFieldX = 8 + 160, kStartFieldY = 30 + 9, kStartFieldLeft = 8, kStartFieldTop = 30,
                  kStartFieldWidth = 320, kStartFieldHeight = 18;
constexpr int32_t kStartX = 244 + 40, kStartY = 122 + 10;

// An alert's last button, from its window's right and bottom edges.
constexpr int32_t kLastButtonFromRight = 40, kLastButtonFromBottom = 20;
// The folder view's context menu of a file: "Delete from Disk" is its second row.
constexpr int32_t kDeleteFromDiskRow = 1;
// The alert of a file that could not be deleted for good: its first line.
constexpr const char* kNotDeletedPicture = "plugin-not-deleted-alert-text.png";
// The alerts of an empty bank, an empty program and a bank of random bytes, opened.
constexpr const char* kEmptyBankPicture = "plugin-empty-bank-alert.png";
constexpr const char* kEmptyProgramPicture = "plugin-empty-program-alert.png";
constexpr const char* kRandomBankPicture = "plugin-random-bank-alert.png";
// The alert of a sample cut short, dropped on the key A3.
constexpr const char* kCutShortPicture = "plugin-cut-short-sample-alert.png";
// The facts of a sample that names no root key.
constexpr const char* kNoRootFactsPicture = "plugin-no-root-key-info.png";
// The favourites menu with a favourite named "Bässe & Synths".
constexpr const char* kAmpersandFavouritePicture = "plugin-favourites-menu-ampersand.png";
// The alert of a favourite whose folder is gone.
constexpr const char* kGoneFavouritePicture = "plugin-favourite-folder-gone-alert.png";
// The alert at the end of a scan that could not read a folder: its first lines.
constexpr const char* kUnreadFolderPicture = "plugin-scan-unread-folder-alert-text.png";
constexpr int32_t kUnreadFolderLineBottom = 44;
// A point of the editor's background, right of the page buttons: a right
// click there opens the global menu. Its "Archive" is the third row, in it
// "Save Bank..." the fifth. The Key Zones page's button and a point of its
// map, whose program menu has "Save Program..." as its fourth row.
constexpr int32_t kBackgroundX = 760, kBackgroundY = 40;
constexpr int32_t kKeyZonesButtonX = 108, kMapX = 148 + 300, kMapY = 88 + 200;
// The folder view's rows of the library after the saves, as X shows them.
constexpr const char* kSavedRowsPicture = "plugin-saved-files-rows.png";

class BrowserInPluginSaysWhy : public PluginBrowserPageOnX
{
protected:
    void SetUp() override
    {
        // Questions show as windows of the plug-in's, answered by the keys.
        ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        PluginBrowserPageOnX::SetUp();
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (hand.joinable())
            hand.join();
        PluginEditorOnX::TearDown();
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }

    // The alerts X showed while the watch ran: each looked at once painted
    // (alike twice) and answered by Return.
    struct Alerts
    {
        std::vector<platform::Bitmap> pictures;
        std::set<Window> answered;
        platform::Bitmap last;
        Window looking = 0;
    };
    // An alert shown now: a named window of the plug-in's that is neither the
    // host's nor one of `kNotAlerts`; 0 while none shows.
    Window alertWindow()
    {
        Display* d = x.display();
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        std::vector<std::string> known = kNotAlerts;
        char* title = nullptr;
        if (XFetchName(d, Window(host.editorWindow()), &title) && title) {
            known.emplace_back(title);
            XFree(title);
        }
        const Window found = shownWindowNamedOtherThan(d, DefaultRootWindow(d), known);
        XSync(d, False);
        XSetErrorHandler(previous);
        return found;
    }
    static platform::Bitmap pictureOf(Display* d, Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        platform::Bitmap out(std::max(1, a.width), std::max(1, a.height));
        if (XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap)) {
            for (int32_t y = 0; y < a.height; ++y)
                for (int32_t x0 = 0; x0 < a.width; ++x0)
                    out.at(x0, y) = uint32_t(XGetPixel(image, x0, y)) | 0xFF000000u;
            XDestroyImage(image);
        }
        return out;
    }
    // A SoundFont in the library of one short tick sample, played by each
    // preset named (the 129th and on in bank 1).
    // A click at the point of the window, from its client's corner.
    void clickInWindow(Window w, int32_t dx, int32_t dy)
    {
        const auto at = x.rootOrigin(w);
        x.moveTo(at.first + dx, at.second + dy);
        x.click();
        x.sync();
    }
    // The library holding one SoundFont of the presets, listed; `target`
    // the folder made in the home for the import to go to.
    void listOneFont(const std::string& file, const std::vector<std::string>& presets, fs::path& target)
    {
        writeTickFont(file, presets);
        target = fs::path(home.path()) / "imported";
        fs::create_directories(target);
        ASSERT_NO_FATAL_FAILURE(openLibrary());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    }
    void writeTickFont(const std::string& file, const std::vector<std::string>& presets)
    {
        sf2test::File font;
        font.points.assign(246, 0);
        for (uint32_t i = 0; i < 200; ++i)
            font.points[i] = int16_t(i % 50 < 25 ? 8000 : -8000);
        font.samples.push_back({"tick", 0, 200, 20, 180});
        font.instruments.push_back({"Tick", {{sf2test::keys(0, 127), {54, 1}, sf2test::sampleId(0)}}});
        for (size_t i = 0; i < presets.size(); ++i)
            font.presets.push_back({presets[i], uint16_t(i % 128), uint16_t(i / 128),
                                    {{sf2test::keys(0, 127), sf2test::instrumentId(0)}}});
        sf2test::writeFile(library.string(), file, font.build());
    }
    // The file picked in the folder view sent by the page's Import into
    // empty programs, without program files (the folder chooser answered
    // with `target`, the Import dialog's choices clicked); the alerts
    // meanwhile kept and answered. False when `done` never came true.
    bool importIntoEmptyPrograms(const fs::path& target, Alerts& alerts, const std::function<bool()>& done)
    {
        Display* d = x.display();
        // 0: the folder chooser, 1: the Import dialog, 2: its choices made, 3: confirmed.
        int32_t step = 0, choices = 0;
        platform::Bitmap offered;
        auto clicked = std::chrono::steady_clock::now();
        host.onMasterIdle = [&] {
            XSync(d, False);
            XSetErrorHandler(ignoreVanishedWindows);
            if (step == 0) {
                const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
                if (!w || !editortest::ownTopLevelReadyOnX(x, host))
                    return;
                clickInWindow(w, kChooserOkX, kChooserOkY);
                step = 1;
                return;
            }
            const Window options = shownWindowNamed(d, DefaultRootWindow(d), "Import");
            if (step < 3) {
                if (!options || !editortest::ownTopLevelReadyOnX(x, host))
                    return;
                const auto at = x.rootOrigin(options);
                const platform::Bitmap now = pictureOf(d, options);
                // Each choice shown before the next click, which comes past
                // the double-click time: a click of its own.
                const bool shownAndApart = choices > 0 && now.width() == offered.width() &&
                                           now.height() == offered.height() &&
                                           fieldtest::comparePictures(now, offered, 0).differing > 0 &&
                                           std::chrono::steady_clock::now() - clicked > std::chrono::milliseconds(600);
                if (choices == 0) {
                    offered = now;
                    x.moveTo(at.first + kUseEmptyX, at.second + kUseEmptyY);
                    x.click();
                    x.sync();
                    clicked = std::chrono::steady_clock::now();
                    choices = 1;
                } else if (choices == 1 && shownAndApart) {
                    offered = now;
                    x.moveTo(at.first + kProgramFilesX, at.second + kProgramFilesY);
                    x.click();
                    x.sync();
                    clicked = std::chrono::steady_clock::now();
                    choices = 2;
                    step = 2;
                } else if (choices == 2 && shownAndApart) {
                    x.moveTo(at.first + kOptionsOkX, at.second + kOptionsOkY);
                    x.click();
                    x.sync();
                    step = 3;
                }
                return;
            }
            lookAtAlert(alerts);
        };
        // The chooser opens at the process's folder.
        const fs::path folder = fs::current_path();
        fs::current_path(target);
        clickOnRoot(kImportX, kImportY);
        const bool ended = testsupport::pumpUntil([&] { return step == 3 && done(); }, settled, std::chrono::seconds(120));
        fs::current_path(folder);
        watchAlerts(alerts);
        EXPECT_EQ(step, 3) << "the Import dialog was not confirmed";
        return ended;
    }
    // An alert shown now is kept once painted (alike twice) and answered.
    // `answer` answers it otherwise than by Return.
    void lookAtAlert(Alerts& alerts, const std::function<void(Window, const platform::Bitmap&)>& answer = {})
    {
        const Window w = alertWindow();
        if (!w || alerts.answered.count(w) || !editortest::ownTopLevelReadyOnX(x, host))
            return;
        XSync(x.display(), False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        const platform::Bitmap now = pictureOf(x.display(), w);
        XSync(x.display(), False);
        XSetErrorHandler(previous);
        const bool still = alerts.looking == w && now.width() == alerts.last.width() &&
                           now.height() == alerts.last.height() &&
                           fieldtest::comparePictures(now, alerts.last, 0).differing == 0;
        alerts.looking = w;
        alerts.last = now;
        if (!still)
            return;
        alerts.pictures.push_back(now);
        alerts.answered.insert(w);
        if (answer) {
            answer(w, now);
            return;
        }
        x.tapKey(XK_Return);
        x.sync();
    }
    // From now on, each alert the plug-in's loops show is kept and answered.
    void watchAlerts(Alerts& alerts)
    {
        host.onMasterIdle = [this, &alerts] { lookAtAlert(alerts); };
    }
    // A scan of `folder` from the page's "Scan...": the folder typed into
    // the dialog's start field, then Start; the alerts meanwhile kept and
    // answered. False when the dialog never showed or never ended.
    bool scanFrom(const fs::path& folder, Alerts& alerts)
    {
        Display* d = x.display();
        // 0: the dialog to show, 1: the field clicked, 2: the folder typed, 3: Start clicked.
        int32_t step = 0;
        platform::Bitmap field;
        host.onMasterIdle = [&] {
            lookAtAlert(alerts);
            XSetErrorHandler(ignoreVanishedWindows);
            const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Auto Browse");
            if (step == 3 || !w || !testsupport::shownOnX(d, w))
                return;
            const auto [left, top] = x.rootOrigin(w);
            const auto fieldNow = [&] {
                const platform::Bitmap whole = pictureOf(d, w);
                platform::Bitmap out(kStartFieldWidth, kStartFieldHeight);
                for (int32_t y = 0; y < kStartFieldHeight; ++y)
                    for (int32_t x0 = 0; x0 < kStartFieldWidth; ++x0)
                        out.at(x0, y) = whole.width() > kStartFieldLeft + x0 && whole.height() > kStartFieldTop + y
                                            ? whole.at(kStartFieldLeft + x0, kStartFieldTop + y)
                                            : 0u;
                return out;
            };
            if (step == 0) {
                field = fieldNow();
                x.moveTo(left + kStartFieldX, top + kStartFieldY);
                x.click();
                x.sync();
                step = 1;
            } else if (step == 1) {
                if (!testsupport::windowManagerName().empty() && !testsupport::hasFocusOnX(d, w))
                    return;
                x.tapKey(XK_End);
                for (int i = 0; i < 100; ++i)
                    x.tapKey(XK_BackSpace);
                EXPECT_TRUE(x.typeText(folder.string()));
                x.sync();
                step = 2;
            } else if (step == 2 && fieldtest::comparePictures(fieldNow(), field, 0).differing > 0) {
                x.moveTo(left + kStartX, top + kStartY);
                x.click();
                x.sync();
                step = 3;
            }
        };
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(origin.first + kScanX, origin.second + kScanY);
        settled();
        x.click();
        x.sync();
        const bool ended = testsupport::pumpUntil(
            [&] {
                XSetErrorHandler(ignoreVanishedWindows);
                return step == 3 && !shownWindowNamed(d, DefaultRootWindow(d), "Auto Browse") && !alertWindow();
            },
            settled);
        watchAlerts(alerts);
        EXPECT_TRUE(ended) << "the scan dialog never ended (step " << step << ")";
        return ended;
    }
    void click(int32_t px, int32_t py) { clickOnRoot(px, py); }
    // An alert's text from its left part (where a longer line would widen
    // it), the lines of a path named anew each run blanked.
    static platform::Bitmap alertText(const platform::Bitmap& alert, int32_t height, int32_t blankTop,
                                      int32_t blankHeight)
    {
        platform::Bitmap text(kAlertTextWidth, height);
        for (int32_t y = 0; y < text.height(); ++y)
            for (int32_t x0 = 0; x0 < text.width(); ++x0) {
                const int32_t ax = kAlertTextLeft + x0, ay = kAlertTextTop + y;
                const bool blank = ay >= blankTop && ay < blankTop + blankHeight;
                text.at(x0, y) = ax < alert.width() && ay < alert.height() && !blank ? alert.at(ax, ay) : alert.at(1, 1);
            }
        return text;
    }
    // The bank the plug-in holds now (or its first program), as a bank
    // (program) file holds it.
    std::string fxFile(bool bank)
    {
        void* chunk = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, bank ? 0 : 1, 0, &chunk);
        std::string bytes;
        const auto put = [&](uint32_t value) {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(char(value >> shift));
        };
        const auto tag = [&](const char* four) { bytes.append(four, 4); };
        tag("CcnK");
        put(uint32_t((bank ? 160 : 60) - 8 + size));
        tag(bank ? "FBCh" : "FPCh");
        put(bank ? 2 : 1);
        tag("Qz7k");
        put(1);
        // A bank's program count and reserved bytes; a program's parameter count and name.
        put(bank ? 128 : 0);
        bytes.append(bank ? 128 : 28, '\0');
        put(uint32_t(size));
        if (chunk && size > 0)
            bytes.append(static_cast<const char*>(chunk), size_t(size));
        return bytes;
    }
    // A folder `name` made in the library, picked in its list and added by
    // "Add to Favorites": the favourites file then holds `stored`.
    void addFolderToFavorites(const std::string& name, const std::string& stored)
    {
        fs::create_directories(library / name);
        ASSERT_NO_FATAL_FAILURE(openLibrary());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
        ASSERT_NO_FATAL_FAILURE(pickRow(0));
        chooseFavoritesEntry(1);
        delivered();
        const std::string file = home.path() + "/Tessel/favorites.xml";
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return testsupport::readFile(file).find(stored) != std::string::npos; }, settled))
            << testsupport::readFile(file);
    }
    std::string bankFile() { return fxFile(true); }
    std::string programFile() { return fxFile(false); }
    // An idle step that keeps each alert once painted and answers it: the
    // one `pressLast` (0 the first) by a click on its last button, the
    // others by Return.
    std::function<void()> alertsPressingLast(Alerts& alerts, size_t pressLast)
    {
        return [this, &alerts, pressLast] {
            if (alerts.pictures.size() != pressLast) {
                lookAtAlert(alerts);
                return;
            }
            lookAtAlert(alerts, [this](Window w, const platform::Bitmap& shown) {
                const auto [left0, top0] = x.rootOrigin(w);
                x.moveTo(left0 + shown.width() - kLastButtonFromRight, top0 + shown.height() - kLastButtonFromBottom);
                x.click();
                x.sync();
            });
        };
    }
    // The focused row's name replaced in place: a click on it opens the
    // field, Ctrl+A and the typed text replace its text, Return renames.
    void renameRowInPlace(int32_t row, const std::string& typed)
    {
        pickRow(row);
        // Past the double-click time: the next click is one of its own.
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(600));
        const platform::Bitmap before = rowBand(shown(), row);
        clickOnRoot(kFirstFileX + 40, kFirstFileY + row * kRowHeight);
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return !fieldtest::comparePictures(rowBand(shown(), row), before, 0).withinTolerance(); }, settled))
            << "no field opened";
        delivered();
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(typed));
        x.tapKey(XK_Return);
        x.sync();
    }
    // "Organize Favorites ..." chosen from the page's favourites menu: `step`
    // runs from the dialog's loop each time X shows the dialog ready (with
    // its place on the root and its picture) until it answers true, having
    // clicked Close; then until the dialog is gone. While a hand drives X
    // from its thread (`handOver`), the loop leaves X alone.
    void organizeFavorites(const std::function<bool(std::pair<int, int>, const platform::Bitmap&)>& step)
    {
        Display* d = x.display();
        bool closing = false;
        const auto drive = [&] {
            if (closing || handOnX)
                return;
            XSetErrorHandler(ignoreVanishedWindows);
            const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites");
            if (!w || !testsupport::shownOnX(d, w) || !editortest::ownTopLevelReadyOnX(x, host))
                return;
            closing = step(x.rootOrigin(w), pictureOf(d, w));
        };
        chooseFavoritesEntry(2, drive);
        host.onMasterIdle = drive;
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                XSetErrorHandler(ignoreVanishedWindows);
                return closing && !shownWindowNamed(d, DefaultRootWindow(d), "Organize Favorites");
            },
            settled))
            << "the favourites dialog never closed";
        host.onMasterIdle = nullptr;
        if (hand.joinable())
            hand.join();
    }
    // A click at the point of the window at `at`.
    void clickAt(std::pair<int, int> at, int32_t px, int32_t py)
    {
        x.moveTo(at.first + px, at.second + py);
        x.click();
        x.sync();
    }
    // The first steps in the favourites dialog: "New Folder" clicked (0),
    // its name kept by Return once it shows open for typing (1); true once
    // the folder shows named (2). `before` holds the picture each step waits to change.
    bool newFolderKept(int32_t& step, std::pair<int, int> at, const platform::Bitmap& now, platform::Bitmap& before)
    {
        const bool changed = step > 0 && fieldtest::comparePictures(now, before, 0).differing > 0;
        if (step == 0) {
            before = now;
            clickAt(at, kNewFolderX, kNewFolderY);
            step = 1;
        } else if (step == 1 && changed) {
            x.tapKey(XK_Return);
            x.sync();
            before = now;
            step = 2;
        } else if (step == 2 && changed) {
            return true;
        }
        return false;
    }
    // A hand drags from `from` to `to` (root coordinates) on a thread of its
    // own, while a loop of the plug-in's that the test does not pump runs.
    void handOver(platform::IPoint from, UPoint to)
    {
        handOnX = true;
        hand = std::thread([this, from, to] {
            std::atomic<bool> resting{false};
            handdrag::handStrokes(x, from, to, {}, resting, {}, [] { return true; });
            handOnX = false;
        });
    }
    std::atomic<bool> handOnX{false};
    std::thread hand;
    void delivered() { editortest::delivered(x, settled); }
    // The name filter's field clicked, its text replaced by `text` (cleared
    // for an empty one), Return.
    void typeFilter(const char* text)
    {
        clickOnRoot(kFilterX, kFilterY);
        delivered();
        x.tapKey(XK_a, ControlMask);
        x.tapKey(XK_BackSpace);
        if (text[0])
            EXPECT_TRUE(x.typeText(text));
        x.tapKey(XK_Return);
        x.sync();
        delivered();
    }
    // The Browser page shown by its button, which says at once what it has
    // to tell of the media database (the alert kept and answered), then the
    // library chosen from its favourites.
    void openLibraryTold(Alerts& alerts)
    {
        watchAlerts(alerts);
        clickOnRoot(kBrowserButtonX, kHeaderButtonY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !alerts.pictures.empty() && !alertWindow(); }, settled))
            << "the page says nothing of the media database";
        EXPECT_EQ(alerts.pictures.size(), 1u);
        host.onMasterIdle = nullptr;
        delivered();
        chooseFavoritesEntry(3);
        delivered();
    }
    // The folder view's row `row` (0 the first) opened by a double click on its icon.
    void openRow(int32_t row)
    {
        x.waitPointerFree();
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.moveTo(origin.first + kFirstFileX, origin.second + kFirstFileY + row * kRowHeight);
        x.doubleClick();
        x.sync();
    }
    // The menu X shows now (a pop-up window taller than a tip); 0 while none is.
    Window menuWindow()
    {
        Display* d = x.display();
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                    a.height > 40)
                    found = children[i];
            }
            if (children)
                XFree(children);
        }
        XSync(d, False);
        XSetErrorHandler(previous);
        return found;
    }
    // A menu opened by a click at the point (in the editor, by `button`):
    // once X shows it still, `act` answers it (with the menu's window and
    // picture); `then` runs from the idle calls of the loops that follow.
    void actOnMenu(int32_t px, int32_t py, unsigned button,
                   const std::function<void(Window, const platform::Bitmap&)>& act,
                   const std::function<void()>& then = {})
    {
        bool acted = false;
        platform::Bitmap last;
        host.onMasterIdle = [&] {
            if (acted && then)
                then();
            const Window menu = acted ? 0 : menuWindow();
            if (!menu)
                return;
            const platform::Bitmap now = pictureOf(x.display(), menu);
            const bool still = now.width() == last.width() && now.height() == last.height() &&
                               fieldtest::comparePictures(now, last, 0).differing == 0;
            last = now;
            if (!still)
                return;
            acted = true;
            act(menu, now);
        };
        clickOnRoot(px, py, button);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return acted && !menuWindow(); }, settled)) << "no menu";
        host.onMasterIdle = nullptr;
    }
    // The menu opened by a click at the point, as X shows it once still;
    // then closed by Escape. A 1-pixel picture when none showed.
    platform::Bitmap menuOnceStill(int32_t px, int32_t py)
    {
        platform::Bitmap menu(1, 1);
        actOnMenu(px, py, 1, [&](Window, const platform::Bitmap& shown) {
            menu = shown;
            x.tapKey(XK_Escape);
            x.sync();
        });
        return menu;
    }
    // The menu at the point (in the editor) opened by a click, then its
    // entry `row` (0 the first, its rows kMenuRowHeight high) clicked once X
    // shows the menu still.
    // `then` runs from the idle calls of the loops that the entry starts.
    void chooseMenuRow(int32_t px, int32_t py, int32_t row, unsigned button = 1,
                       const std::function<void()>& then = {})
    {
        actOnMenu(
            px, py, button,
            [&](Window menu, const platform::Bitmap&) {
                const auto [left0, top0] = x.rootOrigin(menu);
                x.moveTo(left0 + 30, top0 + kMenuFirstRow + row * kMenuRowHeight);
                x.click();
                x.sync();
            },
            then);
        delivered();
    }
    // The part of the editor X shows at the rectangle.
    platform::Bitmap shownPart(int32_t left0, int32_t top0, int32_t width, int32_t height)
    {
        const platform::Bitmap whole = shown();
        platform::Bitmap part(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x0 = 0; x0 < width; ++x0)
                part.at(x0, y) = left0 + x0 < whole.width() && top0 + y < whole.height()
                                     ? whole.at(left0 + x0, top0 + y) | 0xFF000000u
                                     : 0u;
        return part;
    }
    // A file clicked on its icon: its row becomes the focus, as X shows it.
    void pickRow(int32_t row)
    {
        const platform::Bitmap before = rowBand(shown(), row);
        clickOnRoot(kFirstFileX, kFirstFileY + row * kRowHeight);
        testsupport::pumpUntil([&] { return !fieldtest::comparePictures(rowBand(shown(), row), before, 0).withinTolerance(); },
                               settled, std::chrono::seconds(3));
        delivered();
    }
    // The folder view's row `row` as X shows it: its name's band.
    platform::Bitmap rowBand(const platform::Bitmap& whole, int32_t row)
    {
        const int32_t top = kFirstFileY + row * kRowHeight - kRowHeight / 2;
        platform::Bitmap band(kNamesRight - kNamesLeft, kRowHeight);
        for (int32_t y = 0; y < kRowHeight; ++y)
            for (int32_t x0 = 0; x0 < band.width(); ++x0)
                band.at(x0, y) = whole.width() > kNamesLeft + x0 && whole.height() > top + y
                                     ? whole.at(kNamesLeft + x0, top + y) | 0xFF000000u
                                     : 0u;
        return band;
    }
    platform::Bitmap shown()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = host.captureEditor(w, h);
        return editortest::toBitmap(pixels, w, h);
    }
    // A name is drawn in the row: more than a few pixels differ from the band's commonest colour.
    static bool hasText(const platform::Bitmap& band)
    {
        std::map<uint32_t, int32_t> counts;
        int32_t most = 0;
        for (int32_t y = 0; y < band.height(); ++y)
            for (int32_t x0 = 0; x0 < band.width(); ++x0)
                most = std::max(most, ++counts[band.at(x0, y)]);
        return band.width() * band.height() - most > 30;
    }
    // The rows of the folder view that show a name.
    int32_t rowsShown()
    {
        const platform::Bitmap whole = shown();
        int32_t rows = 0;
        while (rows < 20 && hasText(rowBand(whole, rows)))
            ++rows;
        return rows;
    }
    // The folders of the small machine a walk over the whole tree covers:
    // the test's home, and the fonts that the alerts draw with.

    // A save from a menu of the editor's: the menu opened by a right click
    // at the point, the keys typed once X shows it, then in the save
    // dialog (its title starting with `title`) the file's path typed over
    // the proposed name and Return; a question that follows (the file is
    // there already) kept and answered by Return. True once the dialog and
    // the question are gone and the file on disk is newer than before.
    bool saveFromMenu(int32_t px, int32_t py, const std::vector<KeySym>& keys, const char* title,
                      const fs::path& file, Alerts& alerts)
    {
        Display* d = x.display();
        std::error_code error;
        const auto before = fs::last_write_time(file, error);
        const bool existed = !error;
        // 0: the menu to show, 1: the dialog to show, 2: the path typed.
        int32_t step = 0;
        host.onMasterIdle = [&] {
            XSync(d, False);
            const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
            if (step == 0 && menuShown(d)) {
                for (KeySym key : keys)
                    x.tapKey(key);
                x.sync();
                step = 1;
            } else if (step == 1) {
                const Window w = testsupport::shownWindowStarting(d, DefaultRootWindow(d), title);
                if (w && testsupport::shownOnX(d, w) && editortest::ownTopLevelReadyOnX(x, host) &&
                    (testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, w))) {
                    // Without a window manager the keys go where the pointer is.
                    if (testsupport::windowManagerName().empty()) {
                        const auto [left0, top0] = x.rootOrigin(w);
                        x.moveTo(left0 + 250, top0 + 150);
                    }
                    x.tapKey(XK_a, ControlMask);
                    EXPECT_TRUE(x.typeText(file.string()));
                    x.tapKey(XK_Return);
                    x.sync();
                    step = 2;
                }
            } else if (step == 2 && !testsupport::shownWindowStarting(d, DefaultRootWindow(d), title)) {
                lookAtAlert(alerts);
            }
            XSync(d, False);
            XSetErrorHandler(previous);
        };
        clickOnRoot(px, py, 3);
        const bool saved = testsupport::pumpUntil(
            [&] {
                XSetErrorHandler(ignoreVanishedWindows);
                std::error_code e;
                const auto now = fs::last_write_time(file, e);
                return step == 2 && !testsupport::shownWindowStarting(d, DefaultRootWindow(d), title) &&
                       !alertWindow() && !e && (!existed || now != before);
            },
            settled);
        host.onMasterIdle = nullptr;
        delivered();
        EXPECT_EQ(step, 2) << (step == 0 ? "no menu" : "no save dialog");
        return saved;
    }
    // Where X shows the window with its window manager's frame, if any, and
    // whether all of that lies on the screen.
    bool wholeOnScreen(Window w, std::string& where)
    {
        Display* d = x.display();
        const Window frame = testsupport::frameOf(d, w);
        XWindowAttributes a{}, root{};
        if (!XGetWindowAttributes(d, frame, &a) || !XGetWindowAttributes(d, DefaultRootWindow(d), &root)) {
            where = "gone";
            return false;
        }
        const auto [left0, top0] = x.rootOrigin(frame);
        const int32_t right = left0 + a.width + 2 * a.border_width, bottom = top0 + a.height + 2 * a.border_width;
        where = std::to_string(left0) + ", " + std::to_string(top0) + " to " + std::to_string(right) + ", " +
                std::to_string(bottom) + " on a screen of " + std::to_string(root.width) + " x " +
                std::to_string(root.height);
        return left0 >= 0 && top0 >= 0 && right <= root.width && bottom <= root.height;
    }
    // The page's Import with the folder chooser opened at `start`: its
    // Create, `name` typed into the prompt and Return; once `done` holds (the
    // alerts meanwhile kept and answered), the chooser cancelled. False when
    // the chooser was not answered so.
    bool createFromImportsChooser(const fs::path& start, const std::string& name, Alerts& alerts,
                                  const std::function<bool()>& done)
    {
        // 0: the chooser's Create, 1: the name typed into the prompt, 2: the
        // chooser cancelled once `done` holds and it shows again.
        Display* d = x.display();
        int32_t step = 0;
        host.onMasterIdle = [&] {
            XSync(d, False);
            const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
            const Window chooser = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
            const Window prompt = shownWindowNamed(d, DefaultRootWindow(d), "Select/Create new directory");
            if (step == 0 && chooser && !prompt && editortest::ownTopLevelReadyOnX(x, host)) {
                clickInWindow(chooser, kChooserCreateX, kChooserOkY);
                step = 1;
            } else if (step == 1 && prompt && editortest::ownTopLevelReadyOnX(x, host)) {
                // Without a window manager the keys go where the pointer is.
                if (testsupport::windowManagerName().empty()) {
                    const auto [left0, top0] = x.rootOrigin(prompt);
                    x.moveTo(left0 + 20, top0 + 10);
                }
                x.typeText(name);
                x.tapKey(XK_Return);
                x.sync();
                step = 2;
            } else if (step == 2 && !prompt) {
                if (done() && chooser && !alertWindow() && editortest::ownTopLevelReadyOnX(x, host)) {
                    clickInWindow(chooser, kChooserCancelX, kChooserOkY);
                    step = 3;
                } else {
                    lookAtAlert(alerts);
                }
            }
            XSync(d, False);
            XSetErrorHandler(previous);
        };
        const fs::path folder = fs::current_path();
        fs::current_path(start);
        clickOnRoot(kImportX, kImportY);
        const bool ended = testsupport::pumpUntil(
            [&] { return step == 3 && !shownWindowNamed(d, DefaultRootWindow(d), "Select directory"); }, settled,
            std::chrono::seconds(60));
        fs::current_path(folder);
        host.onMasterIdle = nullptr;
        EXPECT_TRUE(ended) << "the chooser was not answered (step " << step << ")";
        return ended;
    }
    // The files written under the library at their names, copied to
    // "/Samples" of a small machine, scanned from the page's "Scan..."; then
    // the Auto view shown.
    void showScannedInAutoView(const std::vector<const char*>& names,
                               std::unique_ptr<testsupport::SmallMachine>& machine, Alerts& alerts)
    {
        for (const char* name : names) {
            fs::create_directories((library / name).parent_path());
            ASSERT_EQ(soxwaves::soxTone(library / name, 0.05), 0);
        }
        machine = std::make_unique<testsupport::SmallMachine>(machineFolders());
        ASSERT_TRUE(machine->ok());
        const fs::path samples = "/Samples";
        fs::copy(library, samples, fs::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(openLibrary());
        ASSERT_TRUE(scanFrom(samples, alerts));
        clickOnRoot(kAutoX, kPageButtonsY);
        delivered();
    }
    // The tree's rows and the folder view's first ones, `height` high, as X
    // shows them once still.
    platform::Bitmap viewsOnceStill(int32_t height)
    {
        platform::Bitmap last;
        testsupport::pumpUntil(
            [&] {
                const platform::Bitmap now = shownPart(kViewsLeft, kViewsTop, kViewsWidth, height);
                const bool still = now.width() == last.width() && fieldtest::comparePictures(now, last, 0).differing == 0;
                last = now;
                return still;
            },
            settled);
        return last;
    }
    // An idle step that, once X shows the dialog `title` ready for keys,
    // replaces its field's text by `text` and confirms by Return; then it
    // keeps and answers the alerts that follow.
    std::function<void()> typeIntoDialog(const char* title, std::string text, bool& typed, Alerts& alerts)
    {
        return [this, title, text, &typed, &alerts] {
            Display* d = x.display();
            if (typed) {
                lookAtAlert(alerts);
                return;
            }
            XSync(d, False);
            const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
            const Window w = shownWindowNamed(d, DefaultRootWindow(d), title);
            const bool ready = w && testsupport::shownOnX(d, w) && editortest::ownTopLevelReadyOnX(x, host) &&
                               (testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, w));
            if (ready) {
                // Without a window manager the keys go where the pointer is.
                if (testsupport::windowManagerName().empty()) {
                    const auto [left0, top0] = x.rootOrigin(w);
                    x.moveTo(left0 + 20, top0 + 10);
                }
                x.tapKey(XK_a, ControlMask);
                x.tapKey(XK_BackSpace);
                if (!text.empty())
                    EXPECT_TRUE(x.typeText(text));
                x.tapKey(XK_Return);
                x.sync();
                typed = true;
            }
            XSync(d, False);
            XSetErrorHandler(previous);
        };
    }
    // The folder view's first `rows` rows as X shows them.
    platform::Bitmap rowsPicture(int32_t rows)
    {
        return shownPart(kNamesLeft, kFirstFileY - kRowHeight / 2, kNamesRight - kNamesLeft, rows * kRowHeight);
    }
};

class BrowserInPluginSaysWhyReadOnlyDatabase : public BrowserInPluginSaysWhy
{
protected:
    std::string database() const { return home.path() + "/Tessel/autobrowse2.db"; }
    void fillLibrary() override
    {
        ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
        // A database made as Tessel makes it, then its files made read-only.
        fs::create_directories(fs::path(home.path()) / "Tessel");
        {
            AutoBrowseDB made(FNPath(database().c_str(), kPathFile));
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            if (fs::exists(database() + suffix))
                fs::permissions(database() + suffix, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        modes.emplace();
    }
    void TearDown() override
    {
        BrowserInPluginSaysWhy::TearDown();
        modes.reset();
    }
    std::optional<testsupport::FileModesHeld> modes;
};

// A library of files and a folder its owner may not read, as another user's
// are: the test's thread obeys the modes while it runs.
class BrowserInPluginSaysWhyUnreadable : public BrowserInPluginSaysWhy
{
protected:
    void fillLibrary() override
    {
        fs::create_directories(library / "Locked");
        for (const fs::path& wave : {library / "Locked" / "inside.wav", library / "locked.wav", library / "open.wav"})
            ASSERT_EQ(soxwaves::soxTone(wave, 0.1), 0);
        fs::permissions(library / "Locked", fs::perms::none);
        fs::permissions(library / "locked.wav", fs::perms::none);
        modes.emplace();
    }
    void TearDown() override
    {
        BrowserInPluginSaysWhy::TearDown();
        modes.reset();
        fs::permissions(library / "Locked", fs::perms::owner_all);
    }
    // The sample facts in the right column, from the corner left of the file's name.
    platform::Bitmap facts()
    {
        const platform::Bitmap whole = shown();
        platform::Bitmap part(kFactsWidth, kFactsHeight);
        for (int32_t y = 0; y < kFactsHeight; ++y)
            for (int32_t x0 = 0; x0 < kFactsWidth; ++x0)
                part.at(x0, y) = kFactsLeft + x0 < whole.width() && kFactsTop + y < whole.height()
                                     ? whole.at(kFactsLeft + x0, kFactsTop + y) | 0xFF000000u
                                     : 0u;
        return part;
    }
    std::optional<testsupport::FileModesHeld> modes;
};

// A file and the folder holding it both read-only, as on a shared library.
class BrowserInPluginSaysWhyReadOnlyFolder : public BrowserInPluginSaysWhy
{
protected:
    void fillLibrary() override
    {
        fs::create_directories(library / "ReadOnly");
        ASSERT_EQ(soxwaves::soxTone(kick(), 0.1), 0);
        fs::permissions(kick(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(library / "ReadOnly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
        modes.emplace();
    }
    void TearDown() override
    {
        BrowserInPluginSaysWhy::TearDown();
        modes.reset();
        fs::permissions(library / "ReadOnly", fs::perms::owner_all);
    }
    fs::path kick() const { return library / "ReadOnly" / "RO Kick.wav"; }
    std::optional<testsupport::FileModesHeld> modes;
};

// A media database whose bytes are no database, as a crash or a full disk
// can leave it.
class BrowserInPluginSaysWhyDamagedDatabase : public BrowserInPluginSaysWhy
{
protected:
    void fillLibrary() override
    {
        ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
        fs::create_directories(fs::path(home.path()) / "Tessel");
        std::string garbage;
        for (int32_t i = 0; i < 8192; ++i)
            garbage.push_back(char((i * 7919) >> 3));
        testsupport::writeFile(home.path() + "/Tessel/autobrowse2.db", garbage);
    }
};

// "Expand" over a library that holds compressed SoundFonts in two folders:
// the walk goes on to its end, then one alert names the files and why; a
// file then opened by itself still says why at once.
TEST_F(BrowserInPluginSaysWhy, RealInputExpandTellsTheFilesItCannotOpenInOneListAtItsEnd)
{
    sf2test::File packed;
    packed.major = 3;
    fs::create_directories(library / "Fonts" / "More");
    for (const char* name : {"Fonts/packed.sf3", "Fonts/other.sf3", "Fonts/More/third.sf3"})
        sf2test::writeFile(library.string(), name, packed.build());
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    // The walk covers the whole tree: here a machine of the test's home.
    auto machine = std::make_unique<testsupport::SmallMachine>(machineFolders());
    ASSERT_TRUE(machine->ok());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    watchAlerts(alerts);
    click(kExpandX, kExpandY);
    // The walk's end: its dialog gone, the list answered.
    const auto walked = [&] {
        XSetErrorHandler(ignoreVanishedWindows);
        return !alerts.pictures.empty() && !alertWindow() &&
               !shownWindowNamed(x.display(), DefaultRootWindow(x.display()), "Expanding ...");
    };
    ASSERT_TRUE(testsupport::pumpUntil(walked, settled)) << "no alert";
    machine.reset();
    EXPECT_EQ(alerts.pictures.size(), 1u) << "an alert for each file";
    fieldtest::matchReferencePicture(alerts.pictures.front(), kExpandFailuresPicture,
                                     alerts.pictures.front().at(1, 1) & 0xFFFFFF, kReferences);

    // Fonts opened in the folder view, then the SoundFont: its own alert at once.
    delivered();
    openRow(0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << "Fonts did not open";
    delivered();
    openRow(2); // More, other.sf3, packed.sf3
    EXPECT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 2 && !alertWindow(); }, settled))
        << "the file opened by itself says nothing";
    ASSERT_EQ(alerts.pictures.size(), 2u);
    fieldtest::matchReferencePicture(alerts.pictures.back(), kRefusedPicture, alerts.pictures.back().at(1, 1) & 0xFFFFFF,
                                     kReferences);
}


// The media database's files read-only, as a person's earlier session or
// another user left them: a scan says that the database cannot be updated
// (once), and the file stays as it was.
TEST_F(BrowserInPluginSaysWhyReadOnlyDatabase, RealInputAScanIntoAReadOnlyDatabaseSaysItCannotBeUpdated)
{
    ASSERT_TRUE(modes && modes->ok());
    // The page says so as it first shows, and the scan that records nothing again.
    Alerts shown;
    ASSERT_NO_FATAL_FAILURE(openLibraryTold(shown));
    Alerts alerts;
    ASSERT_TRUE(scanFrom(library, alerts));
    testsupport::pumpUntil([&] { return !alerts.pictures.empty() && !alertWindow(); }, settled);
    ASSERT_EQ(alerts.pictures.size(), 1u) << "the scan says nothing, or says it twice";
    ASSERT_EQ(shown.pictures.size(), 1u);
    EXPECT_EQ(fieldtest::comparePictures(shown.pictures[0], alerts.pictures[0], 0).differing, 0);
    // Its text, the database's path blanked.
    const platform::Bitmap& alert = alerts.pictures[0];
    fieldtest::matchReferencePicture(alertText(alert, 80, kAlertLineTop + kAlertLineHeight, kAlertLineHeight),
                                     kReadOnlyDatabasePicture, alert.at(1, 1) & 0xFFFFFF, kReferences);
    EXPECT_EQ(mediadbtest::runTool(database(), "select count(*) from files where filename like '%.wav';"), "0\n");
}

// A bank cut short: opened in the folder view, an alert names it and says
// why (its head read, it lists no program); dropped on the keyboard, an
// alert says that it cannot be loaded, and the plug-in's bank stays.
TEST_F(BrowserInPluginSaysWhy, RealInputABankCutShortSaysWhyOpenedAndDropped)
{
    const std::string whole = bankFile();
    ASSERT_GT(whole.size(), 400u);
    testsupport::writeFile((library / "cut.fxb").string(), whole.substr(0, whole.size() / 2));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    Alerts alerts;
    watchAlerts(alerts);
    openRow(0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
        << "opened, the bank says nothing";
    fieldtest::matchReferencePicture(alerts.pictures[0], kDamagedBankPicture, alerts.pictures[0].at(1, 1) & 0xFFFFFF,
                                     kReferences);
    // The view lists the bank once the alert is answered.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 0; }, settled)) << rowsShown() << " rows";

    char before[64] = {};
    host.dispatch(vst::effGetProgramName, 0, 0, before);
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    ASSERT_TRUE(dropFiles({(library / "cut.fxb").string()}, left + 290,
                           origin.second + kFullKeyboardTop + plugindrop::kBelowBlackKeys));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 2 && !alertWindow(); }, settled))
        << "dropped, the bank says nothing";
    const platform::Bitmap& dropped = alerts.pictures[1];
    fieldtest::matchReferencePicture(alertText(dropped, 64, kAlertLineTop + kAlertLineHeight, kAlertLineHeight),
                                     kDroppedBankPicture, dropped.at(1, 1) & 0xFFFFFF, kReferences);
    char after[64] = {};
    host.dispatch(vst::effGetProgramName, 0, 0, after);
    EXPECT_STREQ(after, before) << "the bank was replaced";
}

// A file its owner may not read, picked: the facts say that it cannot be
// read and why. A folder alike, opened: an alert names it and says why,
// where it listed as empty; listing the folder that holds them says nothing.
TEST_F(BrowserInPluginSaysWhyUnreadable, RealInputAFileOrFolderWithoutPermissionSaysWhy)
{
    ASSERT_TRUE(modes && modes->ok());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    watchAlerts(alerts);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
    // Locked, locked.wav, open.wav
    ASSERT_NO_FATAL_FAILURE(pickRow(2));
    ASSERT_NO_FATAL_FAILURE(pickRow(1));
    const platform::Bitmap told =
        editortest::takenLike([&] { return facts(); }, settled, kNoPermissionFactsPicture, kPageGround, kReferences);
    fieldtest::matchReferencePicture(told, kNoPermissionFactsPicture, kPageGround, kReferences);
    EXPECT_TRUE(alerts.pictures.empty()) << "an alert for a listing";

    openRow(0);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
        << "the folder opened says nothing";
    fieldtest::matchReferencePicture(alerts.pictures[0], kNoPermissionFolderPicture,
                                     alerts.pictures[0].at(1, 1) & 0xFFFFFF, kReferences);
    // The view shows the folder once the alert is answered.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 0; }, settled)) << rowsShown() << " rows";
}

// The program-category menu: "All" lists the folder's samples, and "-",
// chosen again, lists them as it did before any choice (also after Refresh),
// where it hid every one.
TEST_F(BrowserInPluginSaysWhy, RealInputChoosingTheCategoryDashAgainListsWhatItListedAtFirst)
{
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_EQ(soxwaves::soxTone(library / ("tone" + std::to_string(i) + ".wav"), 0.05), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << rowsShown() << " rows";
    const auto menuShows = [&] { return shownPart(kCategoryLeft, kCategoryTop, kCategoryWidth, kCategoryHeight); };
    const platform::Bitmap dash = menuShows();
    // "All" (the menu's first row) shows another choice; "-" (the second) the first one.
    chooseMenuRow(kCategoryX, kCategoryY, 0);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return fieldtest::comparePictures(menuShows(), dash, 0).differing > 0; },
                                       settled))
        << "the menu does not show All";
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << rowsShown() << " rows with All";
    chooseMenuRow(kCategoryX, kCategoryY, 1);
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return fieldtest::comparePictures(menuShows(), dash, 0).differing == 0; }, settled))
        << "the menu does not show -";
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << rowsShown() << " rows with -";
    clickOnRoot(kRefreshX, kRefreshY);
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << rowsShown() << " rows after Refresh";
}

// A folder reached both as itself and by a link in another folder (a
// folder lists its entries in an order of its own: three pairs of names, so
// that links come first in some): the scan records the folder's files under
// its own path, none under the link's.
TEST_F(BrowserInPluginSaysWhy, RealInputAScanRecordsALinkedFolderUnderItsOwnPath)
{
    const std::vector<std::pair<std::string, std::string>> sets = {
        {"Links", "Rates"}, {"Alias", "Sounds"}, {"Zlinks", "Arates"}};
    for (const auto& [links, real] : sets) {
        fs::create_directories(library / links);
        fs::create_directories(library / real);
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_EQ(soxwaves::soxTone(library / real / ("r" + std::to_string(i) + ".wav"), 0.05), 0);
        fs::create_directory_symlink("../" + real, library / links / (real + "Link"));
    }
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    ASSERT_TRUE(scanFrom(library, alerts));
    EXPECT_TRUE(alerts.pictures.empty()) << "the scan said something";
    const std::string database = home.path() + "/Tessel/autobrowse2.db";
    for (const auto& [links, real] : sets) {
        SCOPED_TRACE(real);
        const auto count = [&](const std::string& folder) {
            return mediadbtest::runTool(database, "select count(*) from files where path like '" +
                                                      (library / folder).string() + "/%';");
        };
        EXPECT_EQ(count(real), "3\n");
        EXPECT_EQ(count(links), "0\n");
    }
}

// A folder named with letters beyond ASCII added to the favourites: the
// file holds each character once, as UTF-8 (the document's encoding), so
// another XML reader (xmllint) reads the name as it is.
TEST_F(BrowserInPluginSaysWhy, RealInputAFavouritesNameIsStoredOnceInTheDocumentsEncoding)
{
    const std::string name = "M\xC3\xBCsik \xE6\x97\xA5";
    ASSERT_NO_FATAL_FAILURE(addFolderToFavorites(name, "\"" + name + "\""));
    const std::string file = home.path() + "/Tessel/favorites.xml";
    EXPECT_EQ(testsupport::readFile(file).find("&Atilde;"), std::string::npos);
    EXPECT_EQ(mediadbtest::commandOutput("xmllint --xpath 'string((//obj[@class=\"Favorite\"])[2]/string[@name=\"name\"]/@value)' '" +
                                         file + "' 2>&1"),
              name + "\n");
}

// "Organize Favorites...", then one click on its "New Folder": one new
// folder, named on Return and kept by Close, is in the file, not two nested.
TEST_F(BrowserInPluginSaysWhy, RealInputOneClickOnNewFolderMakesOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    int32_t step = 0;
    platform::Bitmap before;
    organizeFavorites([&](std::pair<int, int> at, const platform::Bitmap& now) {
        if (!newFolderKept(step, at, now, before))
            return false;
        clickAt(at, kNewFolderX, kCloseY);
        return true;
    });
    const std::string file = home.path() + "/Tessel/favorites.xml";
    const auto folders = [&] {
        const std::string text = testsupport::readFile(file);
        int32_t count = 0;
        for (size_t at = text.find("\"New Folder\""); at != std::string::npos; at = text.find("\"New Folder\"", at + 1))
            ++count;
        return count;
    };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return folders() > 0; }, settled)) << testsupport::readFile(file);
    EXPECT_EQ(folders(), 1) << testsupport::readFile(file);
}

// In "Organize Favorites...", the favourite "Library" dragged by the hand
// onto a new folder (pressed on its name, let go on the folder's): it moves
// into that folder (it stayed where it was, the folder only highlighted),
// the file holds it there at once and after Close, and the dialog opened
// again shows it inside the folder.
TEST_F(BrowserInPluginSaysWhy, RealInputAFavouriteDraggedOntoAFolderMovesIntoIt)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    const std::string file = home.path() + "/Tessel/favorites.xml";
    // The file names the favourite after the folder: the move is on disk.
    const auto movedOnDisk = [&] {
        const std::string text = testsupport::readFile(file);
        const size_t folder = text.find("\"New Folder\""), favourite = text.find("\"Library\"");
        return folder != std::string::npos && favourite != std::string::npos && folder < favourite;
    };
    const auto nested = [&] {
        return mediadbtest::commandOutput("xmllint --xpath 'count(//obj[string[@name=\"Name\" and @value=\"New "
                                          "Folder\"]]/list/obj/obj[@class=\"Favorite\"])' '" +
                                          file + "' 2>&1") +
               " " + mediadbtest::commandOutput("xmllint --xpath 'count(//obj[@class=\"Favorite\"])' '" + file +
                                                "' 2>&1");
    };
    int32_t step = 0;
    platform::Bitmap before, last, moved;
    std::chrono::steady_clock::time_point shownAt;
    organizeFavorites([&](std::pair<int, int> at, const platform::Bitmap& now) {
        const bool still = now.width() == last.width() && now.height() == last.height() &&
                           fieldtest::comparePictures(now, last, 0).differing == 0;
        last = now;
        if (step < 3) {
            if (newFolderKept(step, at, now, before)) {
                // "Library" in the first row, the new folder below it.
                before = now;
                handOver({at.first + kFavouriteNameX, at.second + kFavouriteRowY},
                         UPoint(at.first + kFavouriteNameX + 10, at.second + kFavouriteRowY + kFavouriteRowHeight));
                step = 3;
            }
            return false;
        }
        if (step == 3) {
            if (!still || fieldtest::comparePictures(now, before, 0).differing == 0)
                return false;
            moved = now;
            shownAt = std::chrono::steady_clock::now();
            step = 4;
        }
        // On disk before the dialog closes; a bound for a failure only.
        if (!movedOnDisk() && std::chrono::steady_clock::now() - shownAt < std::chrono::seconds(20))
            return false;
        EXPECT_TRUE(movedOnDisk()) << "not on disk while the dialog shows the move: " << testsupport::readFile(file);
        clickAt(at, kNewFolderX, kCloseY);
        return true;
    });
    ASSERT_EQ(step, 4) << "the drop never showed";
    fieldtest::matchReferencePicture(moved, kMovedFavouritePicture, moved.at(1, 1) & 0xFFFFFF, kReferences);
    EXPECT_EQ(nested(), "1\n 1\n") << testsupport::readFile(file);

    // Opened again: the folder's expand box shows the favourite inside it.
    step = 0;
    last = platform::Bitmap();
    platform::Bitmap reopened;
    organizeFavorites([&](std::pair<int, int> at, const platform::Bitmap& now) {
        const bool still = now.width() == last.width() && now.height() == last.height() &&
                           fieldtest::comparePictures(now, last, 0).differing == 0;
        last = now;
        if (step == 0) {
            before = now;
            clickAt(at, kFavouriteBoxX, kFavouriteRowY);
            step = 1;
            return false;
        }
        if (!still || fieldtest::comparePictures(now, before, 0).differing == 0)
            return false;
        reopened = now;
        clickAt(at, kNewFolderX, kCloseY);
        return true;
    });
    ASSERT_GT(reopened.height(), 1) << "the folder never expanded";
    fieldtest::matchReferencePicture(reopened, kMovedFavouriteReopenedPicture, reopened.at(1, 1) & 0xFFFFFF,
                                     kReferences);
    EXPECT_EQ(nested(), "1\n 1\n") << testsupport::readFile(file);
}

// The Auto view of a scanned library: its top folder stays listed after
// "Sorted" is switched off and on, and after Refresh, while the database
// holds its rows.
TEST_F(BrowserInPluginSaysWhy, RealInputTheAutoViewKeepsItsTopFolderThroughSortedAndRefresh)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    ASSERT_TRUE(scanFrom(library, alerts));
    const auto treeRow = [&](int32_t row) {
        return shownPart(kTreeNamesLeft, kFirstFileY + row * kRowHeight - kRowHeight / 2, kTreeNamesWidth, kRowHeight);
    };
    // The tree lists a top folder: the row below the page's own holds a name.
    const auto listed = [&] { return hasText(treeRow(1)); };
    clickOnRoot(kAutoX, kPageButtonsY);
    delivered();
    ASSERT_TRUE(testsupport::pumpUntil(listed, settled)) << "the Auto view lists nothing after the scan";
    const platform::Bitmap top = treeRow(1);
    // Listed once: the row below is another one's.
    const auto once = [&] { return !fieldtest::comparePictures(treeRow(2), top, 0).withinTolerance(); };
    EXPECT_TRUE(once());
    const struct
    {
        const char* what;
        int32_t x;
    } steps[] = {{"Sorted off", kSortedX}, {"Sorted on", kSortedX}, {"Refresh", kRefreshX}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        clickOnRoot(step.x, step.x == kRefreshX ? kRefreshY : kPageButtonsY);
        delivered();
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return fieldtest::comparePictures(treeRow(1), top, 0).withinTolerance(); }, settled))
            << "the top folder is gone";
        EXPECT_TRUE(once());
    }
    EXPECT_TRUE(alerts.pictures.empty());
}

// A name filter typed in the Files view and cleared in the Auto view: back
// in the Files view, its folder lists every file again, where it stayed
// empty until Refresh.
TEST_F(BrowserInPluginSaysWhy, RealInputAFilterClearedInTheAutoViewShowsTheFilesViewWhole)
{
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        ASSERT_EQ(soxwaves::soxTone(library / name, 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
    typeFilter("nothing");
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 0; }, settled)) << rowsShown() << " rows";
    clickOnRoot(kAutoX, kPageButtonsY);
    delivered();
    typeFilter("");
    clickOnRoot(kAutoX, kPageButtonsY);
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
}

// A library scanned into the media database, then the Auto view filtered
// by name (each filter typed, then "Sorted" switched and "Expand"): the tree
// shows each folder on the way to a file whose name holds the text, none
// other, and the deepest one lists that file. '%', '_' and a quote match
// only themselves; letter case does not matter. The library is copied to a
// short path of a small machine, so the tree shows the same each run.
TEST_F(BrowserInPluginSaysWhy, RealInputANameFilterInTheAutoViewShowsTheFoldersThatLeadToAMatch)
{
    std::unique_ptr<testsupport::SmallMachine> machine;
    Alerts alerts;
    ASSERT_NO_FATAL_FAILURE(showScannedInAutoView({"Keys/Piano/A440 -6dB.wav", "Keys/Organ/B220.wav", "Drums/Kick.wav",
                                                   "Loops/50% Wet.wav", "Pads/500 Wet.wav", "Snares/Snare_1.wav",
                                                   "Toms/Tomx1.wav", "Vox/O'Hara.wav"},
                                                  machine, alerts));
    const auto stillShown = [&] { return viewsOnceStill(kViewsHeight); };
    const struct
    {
        const char* filter;
        // The tree's row of the deepest folder shown (IMPORT is row 0).
        int32_t deepest;
        const char* picture;
    } cases[] = {{"A440", 4, "plugin-auto-filter-a440.png"},
                 {"50%", 3, "plugin-auto-filter-percent.png"},
                 {"e_1", 3, "plugin-auto-filter-underscore.png"},
                 {"o'hara", 3, "plugin-auto-filter-quote.png"}};
    std::vector<std::pair<const char*, platform::Bitmap>> pictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        typeFilter(c.filter);
        // "Sorted" switched (off, on, off, on): the page lists its tree anew
        // through the filter, in either order.
        clickOnRoot(kSortedX, kPageButtonsY);
        delivered();
        clickOnRoot(kExpandX, kExpandY);
        delivered();
        stillShown();
        clickOnRoot(kTreeNameX + c.deepest * kTreeIndent, kFirstFileY + c.deepest * kRowHeight);
        delivered();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
        pictures.emplace_back(c.picture, stillShown());
    }
    machine.reset();
    for (const auto& [name, picture] : pictures)
        fieldtest::matchReferencePicture(picture, name, kPageGround, kReferences);
    EXPECT_TRUE(alerts.pictures.empty());
}

// A whole SoundFont of 130 presets imported from the page into empty
// programs (the Import dialog's "Use empty programs", no program files):
// 128 fill the programs in order, and an alert names the two that found no
// program, where they went over the last one without a word.
TEST_F(BrowserInPluginSaysWhy, RealInputAWholeSoundFontIntoEmptyProgramsNamesThePresetsLeftOut)
{
    std::vector<std::string> presets;
    for (int32_t i = 0; i < 130; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "P%03d", int(i));
        presets.emplace_back(name);
    }
    fs::path target;
    ASSERT_NO_FATAL_FAILURE(listOneFont("many.sf2", presets, target));
    ASSERT_NO_FATAL_FAILURE(pickRow(0));

    Alerts alerts;
    const bool told = importIntoEmptyPrograms(target, alerts, [&] { return !alerts.pictures.empty() && !alertWindow(); });
    ASSERT_TRUE(told) << "nothing says which presets were left out";
    fieldtest::matchReferencePicture(alerts.pictures.back(), kLeftOutPicture, alerts.pictures.back().at(1, 1) & 0xFFFFFF,
                                     kReferences);
}

// "Create" in the folder chooser the page's Import opens (at the process's
// folder, nothing selected in it yet) makes the typed folder in the folder
// it shows, never at the root, which it did not show.
TEST_F(BrowserInPluginSaysWhy, RealInputCreateInTheFolderChooserMakesTheFolderWhereItShows)
{
    writeTickFont("tick.sf2", {"Tick"});
    const fs::path target = fs::path(home.path()) / "imported";
    fs::create_directories(target);
    // The test runs as root, who may make a folder at "/": a name of this run's own.
    const std::string name = "Tessel Import " + std::to_string(::getpid());
    const fs::path atRoot = fs::path("/") / name;
    ASSERT_FALSE(fs::exists(atRoot));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pickRow(0));
    Alerts alerts;
    createFromImportsChooser(target, name, alerts, [&] { return fs::exists(target / name) || fs::exists(atRoot); });
    const bool madeAtRoot = fs::exists(atRoot);
    if (madeAtRoot)
        fs::remove(atRoot);
    EXPECT_FALSE(madeAtRoot) << "a folder was made at the root";
    EXPECT_TRUE(fs::is_directory(target / name)) << "no folder where the chooser showed";
    EXPECT_TRUE(alerts.pictures.empty()) << alerts.pictures.size() << " alerts";
}

// With the Browser in a window of its own (kept on top) lying over them,
// the folder chooser that Import opens, the prompt of its Create and the
// Import dialog stand above it, where the user can answer them, and the
// folder is made.
TEST_F(BrowserInPluginSaysWhy, RealInputTheChooserAndItsPromptStandAboveTheBrowserWindow)
{
    fs::path target;
    ASSERT_NO_FATAL_FAILURE(listOneFont("tick.sf2", {"Tick"}, target));
    const Window panel = openBrowserWindow();
    ASSERT_NE(panel, 0u);
    delivered();
    ASSERT_NO_FATAL_FAILURE(pickRow(0));

    // 0: the window moved over the chooser, 1: once there, the chooser's
    // Create, 2: the name typed into the prompt, 3: the new folder chosen
    // once it is on disk, 4: the Import dialog that follows left by Escape.
    Display* d = x.display();
    int32_t step = 0;
    std::pair<int, int> before{};
    bool chooserAbove = false, promptAbove = false, optionsAbove = false;
    platform::Bitmap prompted;
    host.onMasterIdle = [&] {
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        const Window chooser = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
        const Window prompt = shownWindowNamed(d, DefaultRootWindow(d), "Select/Create new directory");
        if (step == 0 && chooser && !prompt && editortest::ownTopLevelReadyOnX(x, host)) {
            const auto at = x.rootOrigin(chooser);
            before = x.topLevelOrigin(panel);
            XMoveWindow(d, panel, at.first - 40, at.second - 40);
            step = 1;
        } else if (step == 1 && chooser && x.topLevelOrigin(panel) != before) {
            chooserAbove = testsupport::stackedAbove(d, chooser, panel);
            clickInWindow(chooser, kChooserCreateX, kChooserOkY);
            step = 2;
        } else if (step == 2 && prompt && editortest::ownTopLevelReadyOnX(x, host)) {
            promptAbove = testsupport::stackedAbove(d, prompt, panel) && testsupport::stackedAbove(d, prompt, chooser);
            // What the screen shows where the prompt's line "In directory:" stands.
            XWindowAttributes a{};
            XGetWindowAttributes(d, prompt, &a);
            const auto at = x.rootOrigin(prompt);
            const platform::Bitmap screen = pictureOf(d, DefaultRootWindow(d));
            prompted = platform::Bitmap(a.width, kPromptLineHeight);
            for (int32_t y = 0; y < prompted.height(); ++y)
                for (int32_t x0 = 0; x0 < prompted.width(); ++x0)
                    prompted.at(x0, y) = screen.at(at.first + x0, at.second + y);
            x.typeText("Made Above");
            x.tapKey(XK_Return);
            x.sync();
            step = 3;
        } else if (step == 3 && chooser && !prompt && editortest::ownTopLevelReadyOnX(x, host) &&
                   fs::exists(target / "Made Above")) {
            clickInWindow(chooser, kChooserOkX, kChooserOkY);
            step = 4;
        } else if (const Window options = step == 4 ? shownWindowNamed(d, DefaultRootWindow(d), "Import") : 0;
                   options && editortest::ownTopLevelReadyOnX(x, host)) {
            // Panels hide while a dialog of the skin's runs; one that shows stands below it.
            XWindowAttributes a{};
            optionsAbove = !XGetWindowAttributes(d, panel, &a) || a.map_state != IsViewable ||
                           testsupport::stackedAbove(d, options, panel);
            x.tapKey(XK_Escape);
            x.sync();
            step = 5;
        }
        XSync(d, False);
        XSetErrorHandler(previous);
    };
    const fs::path folder = fs::current_path();
    fs::current_path(target);
    clickOnRoot(kImportX, kImportY);
    const bool ended = testsupport::pumpUntil(
        [&] {
            return step == 5 && !shownWindowNamed(d, DefaultRootWindow(d), "Select directory") &&
                   !shownWindowNamed(d, DefaultRootWindow(d), "Import");
        },
        settled, std::chrono::seconds(60));
    fs::current_path(folder);
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(ended) << "the chooser was not answered (step " << step << ")";
    EXPECT_TRUE(chooserAbove) << "the chooser opened behind the Browser's window";
    EXPECT_TRUE(promptAbove) << "the prompt opened behind the Browser's window";
    EXPECT_TRUE(optionsAbove) << "the Import dialog opened behind the Browser's window";
    EXPECT_TRUE(fs::is_directory(target / "Made Above"));
    if (prompted.width() > 1)
        fieldtest::matchReferencePicture(prompted, kPromptAbovePicture, kPageGround, kReferences);
}

// The folder chooser the page's Import opens scrolls a folder longer than
// its list by the wheel over the list, both ways.
TEST_F(BrowserInPluginSaysWhy, RealInputTheFolderChooserScrollsByTheWheel)
{
    writeTickFont("tick.sf2", {"Tick"});
    const fs::path target = fs::path(home.path()) / "imported";
    for (int32_t i = 0; i < 40; ++i)
        fs::create_directories(target / ("Folder " + std::to_string(100 + i)));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pickRow(0));

    // The list as X shows it: at first, after the wheel down, after it up,
    // after a click on the scroll bar's track below its thumb.
    Display* d = x.display();
    std::vector<platform::Bitmap> lists;
    platform::Bitmap last;
    bool cancelled = false;
    host.onMasterIdle = [&] {
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        const Window chooser = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
        if (chooser && !cancelled && editortest::ownTopLevelReadyOnX(x, host)) {
            const platform::Bitmap whole = pictureOf(d, chooser);
            platform::Bitmap list(kChooserListRight - kChooserListLeft, kChooserListBottom - kChooserListTop);
            for (int32_t y = 0; y < list.height() && kChooserListTop + y < whole.height(); ++y)
                for (int32_t x0 = 0; x0 < list.width() && kChooserListLeft + x0 < whole.width(); ++x0)
                    list.at(x0, y) = whole.at(kChooserListLeft + x0, kChooserListTop + y);
            // Each step's picture once it shows alike twice and differs from the last one kept.
            const bool still = list.width() == last.width() && list.height() == last.height() &&
                               fieldtest::comparePictures(list, last, 0).differing == 0;
            last = list;
            if (still && (lists.empty() || fieldtest::comparePictures(list, lists.back(), 0).differing > 0)) {
                lists.push_back(list);
                const auto at = x.rootOrigin(chooser);
                x.moveTo(at.first + (kChooserListLeft + kChooserListRight) / 2,
                         at.second + (kChooserListTop + kChooserListBottom) / 2);
                if (lists.size() <= 2) {
                    for (int32_t i = 0; i < 2; ++i)
                        x.click(lists.size() == 1 ? 5 : 4);
                } else if (lists.size() == 3) {
                    x.moveTo(at.first + kChooserListRight - 9, at.second + kChooserListBottom - 40);
                    x.click();
                } else {
                    x.moveTo(at.first + kChooserCancelX, at.second + kChooserOkY);
                    x.click();
                    cancelled = true;
                }
                x.sync();
                last = platform::Bitmap();
            }
        }
        XSync(d, False);
        XSetErrorHandler(previous);
    };
    const fs::path folder = fs::current_path();
    fs::current_path(target);
    clickOnRoot(kImportX, kImportY);
    testsupport::pumpUntil([&] { return cancelled && !shownWindowNamed(d, DefaultRootWindow(d), "Select directory"); },
                           settled, std::chrono::seconds(30));
    fs::current_path(folder);
    host.onMasterIdle = nullptr;
    ASSERT_EQ(lists.size(), 4u) << "the list did not scroll at each step";
    EXPECT_EQ(fieldtest::comparePictures(lists[2], lists[0], 0).differing, 0) << "the wheel up did not scroll back";
    fieldtest::matchReferencePicture(lists[0], kChooserListPicture, lists[0].at(1, 1) & 0xFFFFFF, kReferences);
    fieldtest::matchReferencePicture(lists[3], kChooserPagedPicture, lists[3].at(1, 1) & 0xFFFFFF, kReferences);
}

// A file's preview started by "Play" stops when another file is picked:
// the output falls silent, where the first file played on.
TEST_F(BrowserInPluginSaysWhy, RealInputAPreviewStopsWhenAnotherFileIsPicked)
{
    ASSERT_EQ(soxwaves::soxTone(library / "long.wav", 3.0), 0);
    ASSERT_EQ(soxwaves::soxTone(library / "other.wav", 3.0), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pickRow(0));
    // The peak of output 1 over the next blocks.
    const auto peak = [&](int32_t blocks) {
        float most = 0.0f;
        for (int32_t b = 0; b < blocks; ++b) {
            host.render(plugindrop::kBlock);
            for (const float sample : host.outputs()[0])
                most = std::max(most, std::fabs(sample));
        }
        return most;
    };
    clickOnRoot(kPlayX, kPlayY);
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return peak(4) > 0.01f; }, settled)) << "Play plays nothing";
    ASSERT_NO_FATAL_FAILURE(pickRow(1));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return peak(4) < 1e-4f; }, settled))
        << "the first file's preview plays on";
    // And stays silent: the second file was not started instead.
    EXPECT_LT(peak(40), 1e-4f);
}

// A damaged media database: as the Browser page first shows, an alert says
// it was moved aside and made anew (it came only with the next scan), its
// paths on lines of their own, as wide as the screen allows (it was one
// line 1,157 pixels wide); the scan after it records into the new file.
TEST_F(BrowserInPluginSaysWhyDamagedDatabase, RealInputTheDamagedDatabasesMessageFitsAnAlert)
{
    // Said as the Browser page first shows, before any scan.
    Alerts alerts;
    ASSERT_NO_FATAL_FAILURE(openLibraryTold(alerts));
    const platform::Bitmap& alert = alerts.pictures[0];
    EXPECT_LT(alert.width(), kNarrowAlert) << "one long line";
    // Its first line, before the path.
    fieldtest::matchReferencePicture(alertText(alert, kAlertLineHeight + 6, kAlertLineTop + kAlertLineHeight, 100),
                                     kDamagedDatabasePicture, alert.at(1, 1) & 0xFFFFFF, kReferences);
    EXPECT_TRUE(fs::exists(home.path() + "/Tessel/autobrowse2.db.damaged"));
    // Said once: a scan then records into the new file without a word.
    ASSERT_TRUE(scanFrom(library, alerts));
    EXPECT_EQ(alerts.pictures.size(), 1u) << "said again";
    EXPECT_EQ(mediadbtest::runTool(home.path() + "/Tessel/autobrowse2.db",
                                   "select count(*) from files where filename = 'tone.wav';"),
              "1\n");
}

// A program named "Bass & Lead" (a SoundFont's preset imported into it)
// shows its ampersand in the header's program menu, where the menu took it
// for the mark of a key letter.
TEST_F(BrowserInPluginSaysWhy, RealInputAnAmpersandOfAProgramNameShowsInTheProgramMenu)
{
    fs::path target;
    ASSERT_NO_FATAL_FAILURE(listOneFont("bass.sf2", {"Bass & Lead"}, target));
    ASSERT_NO_FATAL_FAILURE(pickRow(0));
    const auto header = [&] { return shownPart(kProgramLeft, kProgramTop, kProgramWidth, kProgramHeight); };
    const platform::Bitmap before = header();
    Alerts alerts;
    ASSERT_TRUE(importIntoEmptyPrograms(
        target, alerts, [&] { return fieldtest::comparePictures(header(), before, 0).differing > 0; }))
        << "the program's name did not change";
    EXPECT_TRUE(alerts.pictures.empty());

    // The menu opened by the "..." beside the name: its first row as X shows it.
    const platform::Bitmap menu = menuOnceStill(kProgramListX, kProgramTop + kProgramHeight / 2);
    ASSERT_GT(menu.height(), kMenuFirstRow + kMenuRowHeight / 2) << "no program menu";
    platform::Bitmap row(std::min(menu.width(), kMenuRowWidth), kMenuRowHeight);
    for (int32_t y = 0; y < row.height(); ++y)
        for (int32_t x0 = 0; x0 < row.width(); ++x0)
            row.at(x0, y) = menu.at(x0, kMenuFirstRow - kMenuRowHeight / 2 + y);
    fieldtest::matchReferencePicture(row, kAmpersandRowPicture, row.at(1, 1) & 0xFFFFFF, kReferences);
}

// A file named in Japanese shows its name's characters in the folder view,
// where a font without them drew boxes.
TEST_F(BrowserInPluginSaysWhy, RealInputANameInCjkShowsItsCharacters)
{
    ASSERT_EQ(soxwaves::soxTone(library / "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", 0.05), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    const platform::Bitmap name =
        editortest::takenLike([&] { return rowBand(shown(), 0); }, settled, kCjkNamePicture, kPageGround, kReferences);
    fieldtest::matchReferencePicture(name, kCjkNamePicture, kPageGround, kReferences);
}

// In the tree, a folder without sub-folders shows no expand box, one with a
// sub-folder shows it.
TEST_F(BrowserInPluginSaysWhy, RealInputOnlyFoldersWithSubFoldersShowAnExpandBox)
{
    fs::create_directories(library / "Full" / "Inside");
    fs::create_directories(library / "Plain");
    ASSERT_EQ(soxwaves::soxTone(library / "Plain" / "tone.wav", 0.05), 0);
    // A machine of the test's home: the tree is short enough to show the library's folders.
    auto machine = std::make_unique<testsupport::SmallMachine>(machineFolders());
    ASSERT_TRUE(machine->ok());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled)) << rowsShown() << " rows";
    // The library's two rows in the tree, with their boxes: the source's
    // pictures are read outside the small machine.
    const auto rows = [&] { return shownPart(kBoxRowsLeft, kBoxRowsTop, kBoxRowsWidth, kBoxRowsHeight); };
    platform::Bitmap shownRows;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            const platform::Bitmap now = rows();
            const bool still = now.width() == shownRows.width() &&
                               fieldtest::comparePictures(now, shownRows, 0).differing == 0;
            shownRows = now;
            return still;
        },
        settled));
    machine.reset();
    fieldtest::matchReferencePicture(shownRows, kBoxRowsPicture, kPageGround, kReferences);
}

// A program and a bank, listed without their extensions, renamed in place:
// each file keeps its extension, so the list still shows it after a
// Refresh; a sample file, listed with its extension, takes the typed name.
TEST_F(BrowserInPluginSaysWhy, RealInputARenameInPlaceKeepsTheExtensionTheListHides)
{
    testsupport::writeFile((library / "A440 Zürich.fxp").string(), programFile());
    testsupport::writeFile((library / "Bank Zürich.fxb").string(), bankFile());
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
    const struct
    {
        int32_t row;
        const char* from;
        const char* typed;
        const char* to;
    } cases[] = {{0, "A440 Zürich.fxp", "A440 Zürich Fix", "A440 Zürich Fix.fxp"},
                 {1, "Bank Zürich.fxb", "Bank Zürich 2", "Bank Zürich 2.fxb"},
                 {2, "tone.wav", "tone 2.wav", "tone 2.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        const auto size = fs::file_size(library / c.from);
        ASSERT_NO_FATAL_FAILURE(renameRowInPlace(c.row, c.typed));
        EXPECT_TRUE(testsupport::pumpUntil([&] { return fs::exists(library / c.to); }, settled))
            << "not renamed to " << c.to;
        EXPECT_FALSE(fs::exists(library / c.from));
        EXPECT_FALSE(fs::exists(library / c.typed) && std::string(c.typed) != c.to) << "the extension was lost";
        if (fs::exists(library / c.to))
            EXPECT_EQ(fs::file_size(library / c.to), size);
        delivered();
    }
    // Listed again from the disk, all three show.
    clickOnRoot(kRefreshX, kRefreshY);
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
}

// "Delete from Disk" of a read-only file in a read-only folder: the trash
// refuses it, and the question whether to delete it for good says why (it
// named the file alone); deleted for good it cannot be either: an alert
// says so, the file stays, listed, and keeps its mode.
TEST_F(BrowserInPluginSaysWhyReadOnlyFolder, RealInputADeleteThatCannotBeDoneSaysWhyAndChangesNothing)
{
    ASSERT_TRUE(modes && modes->ok());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    openRow(0);
    delivered();
    ASSERT_NO_FATAL_FAILURE(pickRow(0));
    Alerts alerts;
    // "Remove" (Return), then "Delete" for good (the last button), then the failure (Return).
    const auto answer = alertsPressingLast(alerts, 1);
    chooseMenuRow(kFirstFileX, kFirstFileY, kDeleteFromDiskRow, 3, answer);
    host.onMasterIdle = answer;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 3 && !alertWindow(); }, settled))
        << alerts.pictures.size() << " alerts";
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(fs::exists(kick()));
    EXPECT_EQ(fs::status(kick()).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(rowsShown(), 1) << "the file is no longer listed";
    ASSERT_EQ(alerts.pictures.size(), 3u);
    // The question's first lines, the file's path blanked.
    const platform::Bitmap& question = alerts.pictures[1];
    fieldtest::matchReferencePicture(
        alertText(question, kAlertLineHeight * 4 + 6, kAlertLineTop + 2 * kAlertLineHeight, kAlertLineHeight),
        "plugin-not-trashed-question-text.png", question.at(1, 1) & 0xFFFFFF, kReferences);
    const platform::Bitmap& alert = alerts.pictures[2];
    fieldtest::matchReferencePicture(alertText(alert, kAlertLineHeight + 4, alert.height(), 0), kNotDeletedPicture,
                                     alert.at(1, 1) & 0xFFFFFF, kReferences);
}

// "New Folder" from the folder view's menu, opened on its first row (a
// folder, focused as the list opened): the folder is made in the folder
// the list shows (it went into the focused row's folder) and the list, which
// shows that folder's entries of the tree, shows it at once. A name that cannot be a folder's makes nothing
// and an alert says why (it said nothing).
TEST_F(BrowserInPluginSaysWhy, RealInputNewFolderInTheListMakesItWhereTheListShowsOrSaysWhy)
{
    for (const char* folder : {"Kicks", "Snares"})
        fs::create_directories(library / folder);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled)) << rowsShown() << " rows";
    const auto entries = [&] {
        int32_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(library)) {
            (void)entry;
            ++count;
        }
        return count;
    };
    // The menu's first row is "New Folder".
    const auto newFolder = [&](const std::string& name, Alerts& alerts) {
        bool typed = false;
        chooseMenuRow(kFirstFileX, kFirstFileY, 0, 3, typeIntoDialog("New Folder", name, typed, alerts));
        host.onMasterIdle = typeIntoDialog("New Folder", name, typed, alerts);
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                XSetErrorHandler(ignoreVanishedWindows);
                return typed && !shownWindowNamed(x.display(), DefaultRootWindow(x.display()), "New Folder");
            },
            settled))
            << "the name was not asked for";
        watchAlerts(alerts);
    };
    Alerts made;
    newFolder("Toms", made);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled, std::chrono::seconds(5)))
        << rowsShown() << " rows: the new folder is not listed";
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(fs::is_directory(library / "Toms"));
    EXPECT_FALSE(fs::exists(library / "Kicks" / "Toms")) << "made inside the focused row's folder";
    EXPECT_TRUE(made.pictures.empty()) << made.pictures.size() << " alerts";
    const platform::Bitmap rows = editortest::takenLike([&] { return rowsPicture(3); }, settled,
                                                        "plugin-new-folder-rows.png", kPageGround, kReferences);
    fieldtest::matchReferencePicture(rows, "plugin-new-folder-rows.png", kPageGround, kReferences);

    const int32_t before = entries();
    for (const char* name : {"Hats/Open", "..", ""}) {
        SCOPED_TRACE(testing::Message() << "the name \"" << name << "\"");
        Alerts alerts;
        newFolder(name, alerts);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
            << "the refused name says nothing";
        host.onMasterIdle = nullptr;
        EXPECT_EQ(entries(), before) << "something was made";
        if (alerts.pictures.size() == 1)
            fieldtest::matchReferencePicture(alerts.pictures[0], "plugin-new-folder-refused-alert.png",
                                             alerts.pictures[0].at(1, 1) & 0xFFFFFF, kReferences);
    }
    EXPECT_EQ(rowsShown(), 3);
}

// On a screen of 900 x 450 pixels, lower than the editor: the dialogs of
// the page open whole on the screen, the name of "New Folder" and its
// alert, the folder chooser of Import and the prompt of its Create (it
// opened below the screen's bottom, its buttons out of reach).
TEST_F(BrowserInPluginSaysWhy, RealInputEveryDialogOpensWholeOnASmallScreen)
{
    writeTickFont("tick.sf2", {"Tick"});
    const fs::path target = fs::path(home.path()) / "imported";
    fs::create_directories(target);
    // X gives no picture of a window that reaches past the screen: the page
    // is reached by its places alone.
    clickOnRoot(kBrowserButtonX, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            int32_t w = 0, h = 0;
            return host.editorWindowSize(w, h) && h == TesselEditor::kFullHeight;
        },
        settled))
        << "the Browser page never showed";
    delivered();
    chooseFavoritesEntry(3);
    delivered();
    Display* d = x.display();
    std::map<std::string, std::string> shownAt;
    // Each dialog looked at once X shows it ready.
    const auto look = [&](const char* title) {
        const Window w = shownWindowNamed(d, DefaultRootWindow(d), title);
        if (!w || shownAt.count(title) || !testsupport::shownOnX(d, w) || !editortest::ownTopLevelReadyOnX(x, host))
            return false;
        std::string where;
        if (!wholeOnScreen(w, where))
            where = "not whole on the screen: " + where;
        shownAt[title] = where;
        return true;
    };
    const auto expectWhole = [&](const char* title) {
        ASSERT_TRUE(shownAt.count(title)) << "\"" << title << "\" never showed";
        EXPECT_EQ(shownAt[title].find("not whole"), std::string::npos) << "\"" << title << "\" " << shownAt[title];
    };

    // "New Folder" from the list's menu, a name with "/" and its alert.
    bool typed = false;
    Alerts alerts;
    const auto named = typeIntoDialog("New Folder", "A/B", typed, alerts);
    const auto step = [&] {
        XSetErrorHandler(ignoreVanishedWindows);
        look("New Folder");
        if (const Window alert = typed ? alertWindow() : 0; alert && !shownAt.count("alert") &&
                                                            editortest::ownTopLevelReadyOnX(x, host)) {
            std::string where;
            shownAt["alert"] = wholeOnScreen(alert, where) ? where : "not whole on the screen: " + where;
        }
        if (shownAt.count("New Folder") && (!typed || shownAt.count("alert")))
            named();
    };
    chooseMenuRow(kFirstFileX, kFirstFileY, 0, 3, step);
    host.onMasterIdle = step;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
        << "the refused name says nothing";
    host.onMasterIdle = nullptr;
    expectWhole("New Folder");
    expectWhole("alert");

    // Import, lower than the screen, in reach with the host's window moved up.
    const int32_t up = kImportY + 40 - 450;
    XMoveWindow(d, Window(host.editorWindow()), 0, -up);
    XSync(d, False);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return x.topLevelOrigin(Window(host.editorWindow())) == std::pair<int, int>{0, -up}; }, settled))
        << "the host's window did not move up";
    delivered();
    clickOnRoot(kFirstFileX, kFirstFileY);
    delivered();
    // 0: the chooser's Create, 1: the prompt's buttons kept, then Escape;
    // 2: the chooser cancelled.
    int32_t stage = 0;
    platform::Bitmap buttons;
    host.onMasterIdle = [&] {
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        const Window chooser = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
        const Window prompt = shownWindowNamed(d, DefaultRootWindow(d), "Select/Create new directory");
        if (stage == 0 && chooser && !prompt && look("Select directory")) {
            clickInWindow(chooser, kChooserCreateX, kChooserOkY);
            stage = 1;
        } else if (stage == 1 && prompt && look("Select/Create new directory")) {
            // Its buttons' row as the screen shows it.
            XWindowAttributes a{};
            XGetWindowAttributes(d, prompt, &a);
            const auto at = x.rootOrigin(prompt);
            const platform::Bitmap screen = pictureOf(d, DefaultRootWindow(d));
            buttons = platform::Bitmap(a.width, 40);
            for (int32_t y = 0; y < buttons.height(); ++y)
                for (int32_t x0 = 0; x0 < buttons.width(); ++x0) {
                    const int32_t sx = at.first + x0, sy = at.second + a.height - 40 + y;
                    buttons.at(x0, y) = sx >= 0 && sy >= 0 && sx < screen.width() && sy < screen.height()
                                            ? screen.at(sx, sy)
                                            : 0u;
                }
            x.moveTo(at.first + 20, at.second + 10);
            x.tapKey(XK_Escape);
            x.sync();
            stage = 2;
        } else if (stage == 2 && chooser && !prompt && editortest::ownTopLevelReadyOnX(x, host)) {
            clickInWindow(chooser, kChooserCancelX, kChooserOkY);
            stage = 3;
        }
        XSync(d, False);
        XSetErrorHandler(previous);
    };
    const fs::path folder = fs::current_path();
    fs::current_path(target);
    clickOnRoot(kImportX, kImportY);
    const bool ended = testsupport::pumpUntil(
        [&] { return stage == 3 && !shownWindowNamed(d, DefaultRootWindow(d), "Select directory"); }, settled,
        std::chrono::seconds(60));
    fs::current_path(folder);
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(ended) << "the chooser was not answered (stage " << stage << ")";
    expectWhole("Select directory");
    expectWhole("Select/Create new directory");
    if (buttons.width() > 1)
        fieldtest::matchReferencePicture(buttons, "plugin-create-prompt-buttons.png", kPageGround, kReferences);
}

// WAV files that open but give no sound, each picked in the list: its facts
// say what is wrong with it beside "The file cannot be read." (they said
// only that); the one of random bytes dropped on a key says why it cannot
// be imported (the alert named only its path).
TEST_F(BrowserInPluginSaysWhy, RealInputAWaveWithoutSoundSaysWhatIsWrongPickedAndDropped)
{
    ASSERT_EQ(soxwaves::soxTone(library / "whole.wav", 0.1), 0);
    const std::string whole = testsupport::readFile((library / "whole.wav").string());
    fs::remove(library / "whole.wav");
    ASSERT_GT(whole.size(), 44u);
    std::string random;
    for (int32_t i = 0; i < 4096; ++i)
        random.push_back(char((i * 7919 + 13) >> 3));
    // Sorted by name: the random bytes first, for the drop.
    testsupport::writeFile((library / "a random.wav").string(), random);
    testsupport::writeFile((library / "empty.wav").string(), "");
    testsupport::writeFile((library / "header only.wav").string(), whole.substr(0, 44));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
    const auto facts = [&] { return shownPart(kFactsLeft, kFactsTop, kFactsWidth, kFactsHeight); };
    const struct
    {
        int32_t row;
        const char* picture;
    } cases[] = {{2, "plugin-header-only-wave-info.png"},
                 {1, "plugin-empty-wave-info.png"},
                 {0, "plugin-random-wave-info.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        ASSERT_NO_FATAL_FAILURE(pickRow(c.row));
        const platform::Bitmap told = editortest::takenLike(facts, settled, c.picture, kPageGround, kReferences);
        fieldtest::matchReferencePicture(told, c.picture, kPageGround, kReferences);
    }
    Alerts alerts;
    watchAlerts(alerts);
    dragFirstRowOntoA3();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
        << "the drop says nothing";
    host.onMasterIdle = nullptr;
    const platform::Bitmap& alert = alerts.pictures[0];
    fieldtest::matchReferencePicture(alertText(alert, 64, kAlertLineTop + kAlertLineHeight, kAlertLineHeight),
                                     "plugin-random-wave-dropped-alert-text.png", alert.at(1, 1) & 0xFFFFFF,
                                     kReferences);
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    EXPECT_EQ(sampler->getProgramPatch(sampler->getProgram())->getSampleCount(), 0);
}

// The folder chooser of Import opened in a read-only folder: Create with a
// name there is refused, and the alert says the folder is not writable (it
// said only that the path is not valid); nothing is made.
TEST_F(BrowserInPluginSaysWhyReadOnlyFolder, RealInputCreateInAReadOnlyFolderSaysItIsNotWritable)
{
    ASSERT_TRUE(modes && modes->ok());
    writeTickFont("tick.sf2", {"Tick"});
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    // The folder first, then the font.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pickRow(1));
    Alerts alerts;
    createFromImportsChooser(library / "ReadOnly", "cannot", alerts, [&] { return !alerts.pictures.empty(); });
    EXPECT_FALSE(fs::exists(library / "ReadOnly" / "cannot"));
    ASSERT_EQ(alerts.pictures.size(), 1u) << "the refusal says nothing";
    // The message box's text right of its icon, the line of the path blanked.
    const platform::Bitmap& alert = alerts.pictures[0];
    constexpr int32_t kTextLeft = 50, kTextTop = 10, kPathTop = 28, kPathBottom = 44;
    platform::Bitmap text(kAlertTextWidth, 66);
    for (int32_t y = 0; y < text.height(); ++y)
        for (int32_t x0 = 0; x0 < text.width(); ++x0) {
            const int32_t ax = kTextLeft + x0, ay = kTextTop + y;
            const bool blank = ay >= kPathTop && ay < kPathBottom;
            text.at(x0, y) = ax < alert.width() && ay < alert.height() && !blank ? alert.at(ax, ay) : alert.at(1, 1);
        }
    fieldtest::matchReferencePicture(text, "plugin-create-read-only-alert-text.png", alert.at(1, 1) & 0xFFFFFF,
                                     kReferences);
}

// The favourite's folder deleted while the page lists it, then the
// favourite chosen: the alert says at once that the folder is gone (the
// list kept showing its files without a word), and the folder's entry goes
// from the tree, so that the page no longer shows the folder (the entry
// stayed, empty, and Refresh only then told).
TEST_F(BrowserInPluginSaysWhy, RealInputAFavouriteWhoseFolderWasDeletedSaysSoAtOnceAndLeavesNoEntry)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    // "Folder: library" above the list; the list's row of the file.
    const auto title = [&] { return shownPart(kNamesLeft - 16, kFirstFileY - kRowHeight - 18, 200, 16); };
    const platform::Bitmap listed = title(), file = rowBand(shown(), 0);
    fs::remove_all(library);
    Alerts alerts;
    for (int32_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(testing::Message() << "chosen " << round << " times");
        chooseFavoritesEntry(3, [&] { lookAtAlert(alerts); });
        watchAlerts(alerts);
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return alerts.pictures.size() == size_t(round) && !alertWindow(); }, settled,
            std::chrono::seconds(10)))
            << "the favourite says nothing";
        fieldtest::matchReferencePicture(alerts.pictures.back(), kGoneFavouritePicture,
                                         alerts.pictures.back().at(1, 1) & 0xFFFFFF, kReferences);
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return !fieldtest::comparePictures(title(), listed, 0).withinTolerance(); }, settled))
            << "the page still shows the gone folder";
        EXPECT_FALSE(fieldtest::comparePictures(rowBand(shown(), 0), file, 0).withinTolerance())
            << "the list still shows the gone folder's file";
    }
    // No entry is left whose listing would tell again.
    clickOnRoot(kRefreshX, kRefreshY);
    delivered();
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::seconds(1));
    host.onMasterIdle = nullptr;
    EXPECT_EQ(alerts.pictures.size(), 2u);
}

// The Auto view's name filter cleared, then changed, after a folder deeper
// than the focused one's parent was expanded through it: the tree shows
// every folder the filter lets through, whatever was expanded (cleared,
// "Samples" listed only "Drums" of its folders until Refresh; changed, the
// folders of the old match stayed beside the new one).
TEST_F(BrowserInPluginSaysWhy, RealInputTheAutoViewsNameFilterChangedAfterAnExpandShowsWhatItLetsThrough)
{
    std::unique_ptr<testsupport::SmallMachine> machine;
    Alerts alerts;
    ASSERT_NO_FATAL_FAILURE(showScannedInAutoView(
        {"Drums/Kicks/Kick 1.wav", "Drums/Toms/Tom 1.wav", "Keys/Piano/C4.wav", "Pads/Warm.wav", "Vox/Ooh.wav"}, machine,
        alerts));
    const auto stillShown = [&] { return viewsOnceStill(10 * kRowHeight); };
    typeFilter("kick");
    clickOnRoot(kExpandX, kExpandY);
    delivered();
    stillShown();
    // "Kicks", the deepest folder shown, picked.
    clickOnRoot(kTreeNameX + 4 * kTreeIndent, kFirstFileY + 4 * kRowHeight);
    delivered();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    std::vector<std::pair<const char*, platform::Bitmap>> pictures;
    pictures.emplace_back("plugin-auto-filter-expanded-kick.png", stillShown());
    typeFilter("");
    pictures.emplace_back("plugin-auto-filter-cleared.png", stillShown());
    typeFilter("tom");
    pictures.emplace_back("plugin-auto-filter-changed-tom.png", stillShown());
    machine.reset();
    for (const auto& [name, picture] : pictures)
        fieldtest::matchReferencePicture(picture, name, kPageGround, kReferences);
    EXPECT_TRUE(alerts.pictures.empty());
}

// A scan over a library with a folder its owner may not read: at its end
// an alert names the folder and says why; the rest is recorded.
TEST_F(BrowserInPluginSaysWhyUnreadable, RealInputAScanSaysWhichFoldersItCouldNotRead)
{
    ASSERT_TRUE(modes && modes->ok());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    ASSERT_TRUE(scanFrom(library, alerts));
    testsupport::pumpUntil([&] { return !alerts.pictures.empty() && !alertWindow(); }, settled);
    ASSERT_EQ(alerts.pictures.size(), 1u) << "the scan says nothing, or says it twice";
    // Its first line, above the folder's path (named anew each run).
    const platform::Bitmap& alert = alerts.pictures[0];
    fieldtest::matchReferencePicture(alertText(alert, kUnreadFolderLineBottom - kAlertTextTop, alert.height(), 0),
                                     kUnreadFolderPicture, alert.at(1, 1) & 0xFFFFFF, kReferences);
    const std::string database = home.path() + "/Tessel/autobrowse2.db";
    EXPECT_EQ(mediadbtest::runTool(database, "select count(*) from files where filename = 'open.wav';"), "1\n");
}

// The media database's files removed while the plug-in holds them open
// (a user clearing its settings): the next scan makes the file again and
// records there what it finds.
TEST_F(BrowserInPluginSaysWhy, RealInputAScanAfterTheDatabaseWasRemovedRecordsIntoANewOne)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    Alerts alerts;
    ASSERT_TRUE(scanFrom(library, alerts));
    const std::string database = home.path() + "/Tessel/autobrowse2.db";
    ASSERT_EQ(mediadbtest::runTool(database, "select count(*) from files where filename = 'tone.wav';"), "1\n");
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(database + suffix);
    ASSERT_EQ(soxwaves::soxTone(library / "later.wav", 0.1), 0);
    ASSERT_TRUE(scanFrom(library, alerts));
    EXPECT_TRUE(alerts.pictures.empty()) << "the scan into the new file said something";
    ASSERT_TRUE(fs::exists(database)) << "no database file was made";
    EXPECT_EQ(mediadbtest::runTool(database, "select group_concat(filename, ' ') from (select filename from files "
                                             "where filename like '%.wav' order by filename);"),
              "later.wav tone.wav\n");
}

// Program and bank files too short or damaged to say whose they are (empty,
// random bytes) are listed and recorded by a scan like the other files;
// opened, each says why it cannot be read. Another plug-in's bank is left out.
TEST_F(BrowserInPluginSaysWhy, RealInputEmptyOrDamagedProgramFilesAreListedAndSayWhyOpened)
{
    std::string random;
    for (int32_t i = 0; i < 600; ++i)
        random.push_back(char((i * 7919 + 13) >> 2));
    testsupport::writeFile((library / "empty.fxb").string(), "");
    testsupport::writeFile((library / "empty.fxp").string(), "");
    testsupport::writeFile((library / "random.fxb").string(), random);
    std::string foreign = bankFile();
    foreign.replace(16, 4, "Othr");
    testsupport::writeFile((library / "foreign.fxb").string(), foreign);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
    Alerts alerts;
    watchAlerts(alerts);
    const char* pictures[] = {kEmptyBankPicture, kEmptyProgramPicture, kRandomBankPicture};
    for (int32_t row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        openRow(row);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == size_t(row + 1) && !alertWindow(); },
                                           settled))
            << "opened, the file says nothing";
        fieldtest::matchReferencePicture(alerts.pictures[row], pictures[row], alerts.pictures[row].at(1, 1) & 0xFFFFFF,
                                         kReferences);
        // The view shows the file opened (empty): Backspace goes back up.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 0; }, settled)) << rowsShown() << " rows";
        delivered();
        x.tapKey(XK_BackSpace);
        x.sync();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 3; }, settled)) << rowsShown() << " rows";
        delivered();
    }
    ASSERT_TRUE(scanFrom(library, alerts));
    EXPECT_EQ(mediadbtest::runTool(home.path() + "/Tessel/autobrowse2.db",
                                   "select group_concat(filename, ' ') from (select filename from files where folder = 0 "
                                   "order by filename);"),
              "empty.fxb empty.fxp random.fxb\n");
}

// A WAV whose header claims 2 s but which holds 956 bytes, dragged from the
// folder list onto a key: the zone plays what is there, and an alert says
// the sample is cut short.
TEST_F(BrowserInPluginSaysWhy, RealInputASampleCutShortDroppedOnAKeySaysSo)
{
    ASSERT_EQ(soxwaves::soxTone(library / "whole.wav", 2.0), 0);
    const std::string whole = testsupport::readFile((library / "whole.wav").string());
    fs::remove(library / "whole.wav");
    ASSERT_GT(whole.size(), 956u);
    testsupport::writeFile((library / "cut.wav").string(), whole.substr(0, 956));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    Alerts alerts;
    watchAlerts(alerts);
    dragFirstRowOntoA3();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.pictures.size() == 1 && !alertWindow(); }, settled))
        << "the drop says nothing of the missing sound";
    fieldtest::matchReferencePicture(alerts.pictures[0], kCutShortPicture, alerts.pictures[0].at(1, 1) & 0xFFFFFF,
                                     kReferences);
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getProgram());
    ASSERT_EQ(program->getSampleCount(), 1) << "what the file holds was not placed";
    EXPECT_EQ(program->getSample(0)->getLowKey(), 69);
}

// A WAV that names no root key: its facts say it is rooted on the key it
// is dropped on (they said "C 1 (36)"), and dropped on A3 it plays its own
// pitch there.
TEST_F(BrowserInPluginSaysWhy, RealInputTheFactsOfASampleWithoutARootSayWhereADropRootsIt)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 1.0, 441), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pickRow(0));
    const auto facts = [&] { return shownPart(kFactsLeft, kFactsTop, kFactsWidth, kFactsHeight); };
    const platform::Bitmap told = editortest::takenLike(facts, settled, kNoRootFactsPicture, kPageGround, kReferences);
    fieldtest::matchReferencePicture(told, kNoRootFactsPicture, kPageGround, kReferences);

    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    dragFirstRowOntoA3();
    ASSERT_TRUE(programInMemory()) << "the drop imported nothing";
    VstSamplerPatch* program = sampler->getProgramPatch(sampler->getProgram());
    ASSERT_EQ(program->getSampleCount(), 1);
    EXPECT_EQ(program->getSample(0)->getRootKey(), 69);
    EXPECT_NEAR(playedHertz(69, 100), 441.0, 4.0);
}

// A folder named "Bässe & Synths" added to the favourites (picked in the
// list, "Add to Favorites"): the favourites menu shows its ampersand (it
// showed "Bässe  Synths").
TEST_F(BrowserInPluginSaysWhy, RealInputAFavouriteWithAnAmpersandShowsItInTheFavouritesMenu)
{
    ASSERT_NO_FATAL_FAILURE(addFolderToFavorites("Bässe & Synths", "Bässe &amp; Synths"));
    const platform::Bitmap menu = menuOnceStill(kFavoritesX, kFavoritesY);
    ASSERT_GT(menu.height(), 1) << "no menu";
    fieldtest::matchReferencePicture(menu, kAmpersandFavouritePicture, menu.at(1, 1) & 0xFFFFFF, kReferences);
}

// A favourite whose folder was renamed elsewhere, chosen from the
// favourites menu: the alert says the folder no longer exists (it said
// that the folder cannot be read).
TEST_F(BrowserInPluginSaysWhy, RealInputAFavouriteWhoseFolderIsGoneSaysSo)
{
    clickOnRoot(kBrowserButtonX, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the Browser page never showed";
    delivered();
    fs::rename(library, library.string() + " renamed");
    Alerts alerts;
    chooseFavoritesEntry(3, [&] { lookAtAlert(alerts); });
    watchAlerts(alerts);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !alerts.pictures.empty() && !alertWindow(); }, settled))
        << "the favourite says nothing";
    fieldtest::matchReferencePicture(alerts.pictures[0], kGoneFavouritePicture, alerts.pictures[0].at(1, 1) & 0xFFFFFF,
                                     kReferences);
}

// "Add to Favorites" with a folder opened (picked in the tree) and the
// focus in its list, nothing picked there: the folder becomes a favourite
// (it said "Nothing is selected").
TEST_F(BrowserInPluginSaysWhy, RealInputAddToFavoritesFromAnEmptyPickInTheListAddsTheTreesFolder)
{
    fs::create_directories(library / "Drums");
    ASSERT_EQ(soxwaves::soxTone(library / "Drums" / "kick.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    openRow(0);
    delivered();
    // A click below the list's rows: the focus there, no row picked.
    clickOnRoot(kFirstFileX + 40, kFirstFileY + 8 * kRowHeight);
    delivered();
    Alerts alerts;
    chooseFavoritesEntry(1, [&] { lookAtAlert(alerts); }); // "Add to Favorites"
    watchAlerts(alerts);
    const std::string file = home.path() + "/Tessel/favorites.xml";
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return testsupport::readFile(file).find("\"Drums\"") != std::string::npos || !alerts.pictures.empty(); },
        settled));
    delivered();
    EXPECT_TRUE(alerts.pictures.empty()) << "an alert instead of the favourite";
    EXPECT_NE(testsupport::readFile(file).find("\"Drums\""), std::string::npos) << testsupport::readFile(file);
}

// Every program in use, one program file dragged onto the keyboard: it
// merges into the program the editor shows, without an alert that no
// program is free (it said "You are trying to load 1 programs, but only 0
// folders are available!").
TEST_F(BrowserInPluginSaysWhy, RealInputOneProgramDroppedWithEveryProgramInUseNeedsNoFreeOne)
{
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    // A folder in every program: what a user's whole bank of programs is to the drop.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        ASSERT_NE(sampler->getProgramPatch(p)->addFolder(), nullptr) << p;
    // The file holds the program with its one folder.
    testsupport::writeFile((library / "one.fxp").string(), programFile());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    Alerts alerts;
    watchAlerts(alerts);
    dragFirstRowOntoA3();
    // The load puts a new program object in place: looked up each time.
    const auto folders = [&] { return sampler->getProgramPatch(sampler->getProgram())->getChildCount(); };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return folders() == 2 && !alertWindow(); }, settled))
        << "the shown program holds " << folders() << " folders";
    host.onMasterIdle = nullptr;
    EXPECT_TRUE(alerts.pictures.empty()) << "an alert that no program is free";
}

// A bank saved by the global menu's Archive, "Save Bank..." (its path typed
// into the save dialog) into the folder the Browser lists shows there at
// once, without Refresh; saved over (the question answered), it keeps its
// one row.
TEST_F(BrowserInPluginSaysWhy, RealInputABankTheEditorSavesIntoTheListedFolderShowsThereAtOnce)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    const fs::path bank = library / "Saved Bank.fxb";
    const std::vector<KeySym> toSaveBank = {XK_Down, XK_Down, XK_Down, XK_Right,
                                            XK_Down, XK_Down, XK_Down, XK_Down, XK_Return};
    for (size_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "saved" : "saved over");
        Alerts alerts;
        ASSERT_TRUE(saveFromMenu(kBackgroundX, kBackgroundY, toSaveBank, "Save Bank", bank, alerts));
        EXPECT_GT(fs::file_size(bank), 160u);
        // The second save asked whether to replace the file.
        EXPECT_EQ(alerts.pictures.size(), round);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled, std::chrono::seconds(5)))
            << rowsShown() << " rows";
    }
    EXPECT_EQ(rowsShown(), 2);
    fieldtest::matchReferencePicture(rowsPicture(3), kSavedRowsPicture, kPageGround, kReferences);
}

// A program saved by the Key Zones page's program menu, "Save Program...",
// into the folder the Browser listed shows there when the Browser page
// shows again, without Refresh.
TEST_F(BrowserInPluginSaysWhy, RealInputAProgramSavedWhileTheBrowserIsAwayShowsWhenItComesBack)
{
    ASSERT_EQ(soxwaves::soxTone(library / "tone.wav", 0.1), 0);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << rowsShown() << " rows";
    clickOnRoot(kKeyZonesButtonX, kHeaderButtonY);
    delivered();
    const fs::path program = library / "Saved Program.fxp";
    Alerts alerts;
    ASSERT_TRUE(saveFromMenu(kMapX, kMapY, {XK_Down, XK_Down, XK_Down, XK_Down, XK_Return}, "Save program",
                             program, alerts));
    EXPECT_TRUE(alerts.pictures.empty());
    EXPECT_GT(fs::file_size(program), 60u);
    clickOnRoot(kBrowserButtonX, kHeaderButtonY);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled));
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 2; }, settled, std::chrono::seconds(5)))
        << rowsShown() << " rows";
}

} // namespace browserinpluginsayswhy
