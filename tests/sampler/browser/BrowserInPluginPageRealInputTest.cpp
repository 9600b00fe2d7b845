// The Browser page of the built Tessel.so's editor in the test host's
// window, used as a musician uses it through X (XTest, with a window manager
// and without) over a small library the test makes, and checked by what X
// shows and what is left on disk: a click on the focused file's name opens
// the field in place, and the name typed there renames the file, never over
// another one (an alert then says why); letters typed jump to a row; F5
// lists a file made meanwhile and Backspace goes up a folder, deleting
// nothing; a file that cannot be read says so in the sample facts instead of
// the last file's; a SoundFont preset sent by the page's Import asks for the
// target folder and the options, then plays at its pitch.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/browser/SoxWaves.h"
#include "tests/sampler/import/Sf2TestFile.h"
#include "tests/sampler/browser/SmallMachine.h"
#include "tests/support/RecordedAlerts.h"

namespace browserinpluginpage {

namespace fs = std::filesystem;
using namespace pluginbrowserpage;

constexpr const char* kReferences = "tests/fixtures/tessel-skin";
constexpr uint32_t kPageGround = 0x252930;
// The alert of a rename onto another file's name.
constexpr const char* kAlertPicture = "plugin-rename-exists-alert.png";
// The folder view's names, from their left to the scroll bar.
constexpr int32_t kNamesLeft = kFirstFileX + 12, kNamesRight = kBodyLeft + 268 + 270;
// The sample facts in the right column, from the corner left of the file's name.
constexpr int32_t kFactsLeft = kBodyLeft + 572, kFactsTop = kBodyTop + 60 + 48, kFactsWidth = 204, kFactsHeight = 220;
// Their first row holds the file's name; what the editor's own Browser page
// shows of a file that cannot be read.
constexpr const char* kUnreadablePicture = "import-unreadable-info.png";
constexpr int32_t kFactsNameHeight = 20;
// Below "The file cannot be read.", the line that says what is wrong with it.
constexpr int32_t kFactsReasonTop = 136, kFactsReasonHeight = 16;
// The page's Import button, below the preview's.
constexpr int32_t kImportX = kBodyLeft + 572 + 175, kImportY = kBodyTop + 60 + 343;
// The folder chooser, asking for the import's target folder, opened at an
// empty one; its OK button in its window.
constexpr const char* kChooserPicture = "plugin-import-target-folder.png";
constexpr int32_t kChooserOkX = 188, kChooserOkY = 362;
// The inside of its "Look in:" field.
constexpr int32_t kChooserFolderLeft = 68, kChooserFolderTop = 46, kChooserFolderRight = 308, kChooserFolderBottom = 62;
// The import's options for the program.
constexpr const char* kOptionsPicture = "plugin-import-options.png";
// The tree and the folder view, from the tree's left edge to the folder view's scroll bar.
constexpr int32_t kViewsLeft = kBodyLeft + 8, kViewsTop = kBodyTop + 88, kViewsWidth = 268 + 270 - 8,
                  kViewsHeight = 340;
// The page's "Scan..." button; in the scan dialog it opens, the start
// folder's field and Start.
constexpr int32_t kScanX = kBodyLeft + 380 + 28, kScanY = kBodyTop + 8 + 10;
constexpr int32_t kStartFieldX = 8 + 160, kStartFieldY = 30 + 9, kStartFieldLeft = 8, kStartFieldTop = 30,
                  kStartFieldWidth = 320, kStartFieldHeight = 18;
constexpr int32_t kStartX = 244 + 40, kStartY = 122 + 10;
// The alert of a SoundFont the importer refuses.
constexpr const char* kRefusedPicture = "plugin-sf3-refused-alert.png";

class BrowserInPluginPage : public PluginBrowserPageOnX
{
protected:
    void fillLibrary() override
    {
        fs::create_directories(library / "Drums");
        // Of lengths of their own: a file renamed over another would show in the sizes.
        const std::vector<std::pair<const char*, double>> waves = {
            {"alpha.wav", 0.2}, {"beta.wav", 0.3}, {"gamma.wav", 0.4}, {"Drums/kick.wav", 0.1}};
        for (const auto& [name, seconds] : waves)
            ASSERT_EQ(soxwaves::soxTone(library / name, seconds), 0) << name;
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        PluginEditorOnX::TearDown();
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }

    // What X shows of the editor now.
    platform::Bitmap shown()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> pixels = host.captureEditor(w, h);
        return editortest::toBitmap(pixels, w, h);
    }
    // The folder view's row `row` (0 the first) as X shows it: its name's band.
    // `bodyLeft`, `bodyTop`: where the browser's body stands in the picture
    // (the floating browser's window holds it at its origin).
    platform::Bitmap rowBand(const platform::Bitmap& whole, int32_t row, int32_t bodyLeft = kBodyLeft,
                             int32_t bodyTop = kBodyTop)
    {
        const int32_t top = kFirstFileY - kBodyTop + bodyTop + row * kRowHeight - kRowHeight / 2;
        const int32_t left = kNamesLeft - kBodyLeft + bodyLeft;
        platform::Bitmap band(kNamesRight - kNamesLeft, kRowHeight);
        for (int32_t y = 0; y < kRowHeight; ++y)
            for (int32_t x0 = 0; x0 < band.width(); ++x0)
                band.at(x0, y) = whole.width() > left + band.width() && whole.height() > top + y
                                     ? whole.at(left + x0, top + y) | 0xFF000000u
                                     : 0u;
        return band;
    }
    // The tree and the folder view side by side, as X shows them in the editor.
    platform::Bitmap views()
    {
        const platform::Bitmap whole = shown();
        platform::Bitmap out(kViewsWidth, kViewsHeight);
        for (int32_t y = 0; y < kViewsHeight; ++y)
            for (int32_t x0 = 0; x0 < kViewsWidth; ++x0)
                out.at(x0, y) = whole.width() > kViewsLeft + x0 && whole.height() > kViewsTop + y
                                    ? whole.at(kViewsLeft + x0, kViewsTop + y) | 0xFF000000u
                                    : 0u;
        return out;
    }
    struct Rect
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool overlaps(const Rect& o) const
        {
            return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
        }
    };
    Rect onRoot(Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x.display(), w, &a))
            return {};
        const auto [left, top] = x.rootOrigin(w);
        return {left, top, left + a.width, top + a.height};
    }
    // A name is drawn in the row: more than a few pixels differ from the band's commonest colour.
    static bool hasText(const platform::Bitmap& band)
    {
        std::map<uint32_t, int32_t> counts;
        for (int32_t y = 0; y < band.height(); ++y)
            for (int32_t x0 = 0; x0 < band.width(); ++x0)
                ++counts[band.at(x0, y)];
        int32_t most = 0;
        for (const auto& [colour, n] : counts)
            most = std::max(most, n);
        return band.width() * band.height() - most > 30;
    }
    // The rows of the folder view that show a name.
    int32_t rowsShown()
    {
        const platform::Bitmap whole = shown();
        int32_t rows = 0;
        while (rows < 16 && hasText(rowBand(whole, rows)))
            ++rows;
        return rows;
    }
    // The row X shows marked as the focus, in the colour a click gave the
    // row it picked; -1 when none is.
    int32_t markedRow(uint32_t colour)
    {
        const platform::Bitmap whole = shown();
        for (int32_t row = 0; row < 16; ++row) {
            const platform::Bitmap band = rowBand(whole, row);
            int32_t same = 0;
            for (int32_t x0 = 0; x0 < band.width(); ++x0)
                same += (band.at(x0, 2) & 0xFFFFFF) == colour;
            if (same > band.width() / 2)
                return row;
        }
        return -1;
    }
    // The folder view's row of the name: the library's folders first, then its files, each by name.
    int32_t rowOf(const std::string& name)
    {
        std::vector<std::string> folders, files;
        for (const auto& entry : fs::directory_iterator(library))
            (entry.is_directory() ? folders : files).push_back(entry.path().filename().string());
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        folders.insert(folders.end(), files.begin(), files.end());
        const auto found = std::find(folders.begin(), folders.end(), name);
        EXPECT_NE(found, folders.end()) << name;
        return int32_t(found - folders.begin());
    }
    int32_t rowY(int32_t row) const { return kFirstFileY + row * kRowHeight; }
    // A file clicked on its icon: its row becomes the focus, as X shows it.
    void pick(const std::string& name) { pickRow(rowOf(name)); }
    void pickRow(int32_t row)
    {
        const platform::Bitmap before = rowBand(shown(), row);
        clickOnRoot(kFirstFileX, rowY(row));
        // The row marked, unless it was already.
        testsupport::pumpUntil([&] { return !fieldtest::comparePictures(rowBand(shown(), row), before, 0).withinTolerance(); },
                               settled, std::chrono::seconds(3));
        delivered();
    }
    void key(KeySym sym)
    {
        x.tapKey(sym);
        x.sync();
    }
    // The window of the plug-in's own that X shows beside the host's (an
    // alert), below any frame of the window manager's; 0 while none shows.
    Window ownWindow()
    {
        Display* d = x.display();
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        Window found = 0;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        const Window hostWindow = Window(host.editorWindow());
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
                    continue;
                // The named window at or below this one: the client in a frame.
                Window named = 0;
                for (Window at = children[i]; at && !named;) {
                    char* title = nullptr;
                    if (XFetchName(d, at, &title) && title) {
                        named = at;
                        XFree(title);
                        break;
                    }
                    Window r = 0, p = 0, *below = nullptr;
                    unsigned n = 0;
                    at = XQueryTree(d, at, &r, &p, &below, &n) && n > 0 ? below[n - 1] : 0;
                    if (below)
                        XFree(below);
                }
                if (named && named != hostWindow)
                    found = named;
            }
            if (children)
                XFree(children);
        }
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
};

// A click on the name of the focused file opens the field; the typed name
// renames the file on disk and the view lists it. Onto another file's name
// an alert says why not, and both files stay as they were.
TEST_F(BrowserInPluginPage, RealInputRenameInPlaceRenamesTheFileAndNeverOverAnother)
{
    // Questions show as windows of the plug-in's, answered by the keys.
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 4; }, settled)) << rowsShown() << " rows";
    const auto alphaSize = fs::file_size(library / "alpha.wav");
    struct Case
    {
        const char* from;
        const char* to;
        bool renamed;
    };
    const Case cases[] = {{"beta.wav", "delta.wav", true}, {"gamma.wav", "alpha.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const auto size = fs::file_size(library / c.from);
        const int32_t row = rowOf(c.from);
        ASSERT_NO_FATAL_FAILURE(pick(c.from));
        // Past the double-click time: the next click is one of its own.
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(600));
        const platform::Bitmap before = rowBand(shown(), row);
        clickOnRoot(kFirstFileX + 40, rowY(row));
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return !fieldtest::comparePictures(rowBand(shown(), row), before, 0).withinTolerance(); }, settled))
            << "no field opened";
        delivered();
        // The field's whole text replaced by the new name.
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(c.to));
        // An alert runs its own loop, which calls the host's idle: there it
        // is looked at once X shows it as its picture, then answered.
        platform::Bitmap alert;
        bool answered = false;
        const auto asked = std::chrono::steady_clock::now();
        host.onMasterIdle = [&] {
            const Window w = answered ? 0 : ownWindow();
            if (!w || !editortest::ownTopLevelReadyOnX(x, host))
                return;
            XSync(x.display(), False);
            const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
            alert = pictureOf(x.display(), w);
            XSync(x.display(), False);
            XSetErrorHandler(previous);
            if (!fieldtest::looksLikeReference(alert, kAlertPicture, alert.at(1, 1) & 0xFFFFFF, kReferences) &&
                std::chrono::steady_clock::now() - asked < std::chrono::seconds(20))
                return;
            answered = true;
            key(XK_Return);
        };
        key(XK_Return);
        if (c.renamed) {
            EXPECT_TRUE(testsupport::pumpUntil([&] { return fs::exists(library / c.to); }, settled)) << "not renamed";
            EXPECT_FALSE(fs::exists(library / c.from));
            EXPECT_EQ(fs::file_size(library / c.to), size);
            delivered();
            EXPECT_EQ(rowsShown(), 4);
        } else {
            EXPECT_TRUE(testsupport::pumpUntil([&] { return answered && !ownWindow(); }, settled)) << "no alert";
            ASSERT_TRUE(answered);
            fieldtest::matchReferencePicture(alert, kAlertPicture, alert.at(1, 1) & 0xFFFFFF, kReferences);
            EXPECT_TRUE(fs::exists(library / c.from));
            EXPECT_EQ(fs::file_size(library / c.from), size);
            EXPECT_EQ(fs::file_size(library / c.to), alphaSize) << "the other file stays";
        }
        host.onMasterIdle = nullptr;
    }
}

// While no field is open, letters typed jump to the row whose name begins
// with them; F5 lists a file made after the page showed the folder; a
// folder opened, Backspace goes back up and deletes nothing.
TEST_F(BrowserInPluginPage, RealInputTypingJumpsToARowF5ListsAgainAndBackspaceGoesUp)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 4; }, settled)) << rowsShown() << " rows";
    ASSERT_NO_FATAL_FAILURE(pick("alpha.wav"));
    const platform::Bitmap whole = shown();
    const uint32_t marked = rowBand(whole, rowOf("alpha.wav")).at(rowBand(whole, 0).width() - 4, 2) & 0xFFFFFF;
    ASSERT_EQ(markedRow(marked), rowOf("alpha.wav"));
    ASSERT_TRUE(x.typeText("ga"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return markedRow(marked) == rowOf("gamma.wav"); }, settled))
        << "row " << markedRow(marked);

    ASSERT_EQ(soxwaves::soxTone(library / "later.wav", 0.1), 0);
    key(XK_F5);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << "F5 did not list the new file";

    // Drums opened by a double click, then Backspace.
    x.waitPointerFree();
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(origin.first + kFirstFileX, origin.second + rowY(rowOf("Drums")));
    x.doubleClick();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << "Drums did not open";
    delivered();
    key(XK_BackSpace);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << "Backspace did not go up";
    delivered();
    EXPECT_TRUE(fs::exists(library / "Drums" / "kick.wav")) << "Backspace deletes nothing";
    for (const char* name : {"alpha.wav", "beta.wav", "gamma.wav", "later.wav"})
        EXPECT_TRUE(fs::exists(library / name)) << name;
}

// Files that cannot be read, each picked after a good one: the facts show
// their name, that they cannot be read and why, never the good file's facts.
TEST_F(BrowserInPluginPage, RealInputAFileThatCannotBeReadSaysSoInsteadOfTheLastFilesFacts)
{
    std::string header = testsupport::readFile((library / "alpha.wav").string()).substr(0, 44);
    header.replace(40, 4, std::string(4, '\0')); // no frames
    std::string rateZero = testsupport::readFile((library / "alpha.wav").string());
    rateZero.replace(24, 4, std::string(4, '\0'));
    std::string garbage;
    for (int32_t i = 0; i < 4096; ++i)
        garbage.push_back(char((i * 7919) >> 3));
    const struct
    {
        const char* name;
        std::string bytes;
    } unreadable[] = {{"garbage.wav", garbage}, {"header.wav", header}, {"zero.wav", ""}, {"rate0.wav", rateZero}};
    for (const auto& f : unreadable)
        testsupport::writeFile((library / f.name).string(), f.bytes);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    const auto facts = [&] {
        const platform::Bitmap whole = shown();
        platform::Bitmap part(kFactsWidth, kFactsHeight);
        for (int32_t y = 0; y < kFactsHeight; ++y)
            for (int32_t x0 = 0; x0 < kFactsWidth; ++x0)
                part.at(x0, y) = kFactsLeft + x0 < whole.width() && kFactsTop + y < whole.height()
                                     ? whole.at(kFactsLeft + x0, kFactsTop + y) | 0xFF000000u
                                     : 0u;
        return part;
    };
    // The reference's facts below the name's row, but for the reason's
    // line, are every unreadable file's.
    platform::Bitmap reference;
    ASSERT_TRUE(
        platform::readImageFile(fieldtest::referencePicturePath(kReferences, kUnreadablePicture), reference));
    const auto belowName = [](const platform::Bitmap& picture) {
        platform::Bitmap part(picture.width(), picture.height() - kFactsNameHeight);
        for (int32_t y = 0; y < part.height(); ++y)
            for (int32_t x0 = 0; x0 < part.width(); ++x0) {
                const bool reason = y + kFactsNameHeight >= kFactsReasonTop &&
                                    y + kFactsNameHeight < kFactsReasonTop + kFactsReasonHeight;
                part.at(x0, y) = reason ? kPageGround | 0xFF000000u : picture.at(x0, y + kFactsNameHeight);
            }
        return part;
    };
    // Some text stands on the reason's line.
    const auto saysWhy = [](const platform::Bitmap& picture) {
        int32_t ink = 0;
        for (int32_t y = kFactsReasonTop; y < kFactsReasonTop + kFactsReasonHeight; ++y)
            for (int32_t x0 = 0; x0 < picture.width(); ++x0)
                ink += (picture.at(x0, y) & 0xFFFFFF) != kPageGround;
        return ink > 30;
    };
    const platform::Bitmap cannotBeRead = belowName(reference);
    const auto showsCannotBeRead = [&] {
        const platform::Bitmap now = facts();
        return fieldtest::comparePictures(belowName(now), cannotBeRead, kPageGround).withinTolerance() && saysWhy(now);
    };
    for (const auto& f : unreadable) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(pick("alpha.wav"));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !showsCannotBeRead(); }, settled)) << "no facts of alpha.wav";
        ASSERT_NO_FATAL_FAILURE(pick(f.name));
        EXPECT_TRUE(testsupport::pumpUntil(showsCannotBeRead, settled))
            << "the facts do not say it cannot be read, and why";
    }
    // The last one's whole, with its name.
    const platform::Bitmap last = editortest::takenLike(facts, settled, kUnreadablePicture, kPageGround, kReferences);
    fieldtest::matchReferencePicture(last, kUnreadablePicture, kPageGround, kReferences);
}

// A SoundFont's preset picked in the folder view and sent by the page's
// Import: the folder chooser shows (opened at the process's folder, which the
// person takes with OK), then the Import dialog, which Return confirms (with
// a window manager too: the dialog it gives the keyboard is the active one); the
// samples are written into the chosen folder and the program then plays the
// preset at its pitch.
TEST_F(BrowserInPluginPage, RealInputAPresetSentByThePagesImportAsksWhereAndHowThenPlaysAtItsPitch)
{
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    sf2test::writeFile(library.string(), "sine.sf2", sf2test::sineLeadFont());
    const fs::path target = fs::path(home.path()) / "imported";
    fs::create_directories(target);
    const auto wavesIn = [&] {
        int32_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(target))
            count += entry.path().extension() == ".wav";
        return count;
    };
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 5; }, settled)) << rowsShown() << " rows";
    // The SoundFont opened by a double click: the folder view lists its one preset.
    x.waitPointerFree();
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(origin.first + kFirstFileX, origin.second + rowY(rowOf("sine.sf2")));
    x.doubleClick();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << "the SoundFont did not open";
    delivered();
    ASSERT_NO_FATAL_FAILURE(pickRow(0));

    // The chooser and the dialog run their own loops, which call the host's
    // idle: there each is answered once X shows it ready for the person.
    platform::Bitmap chooser, options;
    int32_t step = 0;
    Display* d = x.display();
    const auto asked = std::chrono::steady_clock::now();
    host.onMasterIdle = [&] {
        XSync(d, False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        if (step == 0) {
            const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Select directory");
            if (w && editortest::ownTopLevelReadyOnX(x, host)) {
                chooser = pictureOf(d, w);
                // The folder it lists is the test's own temporary one, named anew each run.
                for (int32_t y = kChooserFolderTop; y < kChooserFolderBottom && y < chooser.height(); ++y)
                    for (int32_t x0 = kChooserFolderLeft; x0 < kChooserFolderRight && x0 < chooser.width(); ++x0)
                        chooser.at(x0, y) = chooser.at(kChooserFolderLeft - 1, kChooserFolderTop);
                // Painted all, else looked at again at the next idle.
                if (!fieldtest::looksLikeReference(chooser, kChooserPicture, chooser.at(1, 1) & 0xFFFFFF, kReferences) &&
                    std::chrono::steady_clock::now() - asked < std::chrono::seconds(20)) {
                    XSync(d, False);
                    XSetErrorHandler(previous);
                    return;
                }
                const auto at = x.rootOrigin(w);
                x.moveTo(at.first + kChooserOkX, at.second + kChooserOkY);
                x.click();
                x.sync();
                step = 1;
            }
        } else if (const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Import");
                   w && editortest::ownTopLevelReadyOnX(x, host)) {
            // Confirmed by Return, once, when it is painted all.
            const platform::Bitmap picture = pictureOf(d, w);
            const bool painted = fieldtest::looksLikeReference(picture, kOptionsPicture, picture.at(1, 1) & 0xFFFFFF,
                                                               kReferences) ||
                                 std::chrono::steady_clock::now() - asked > std::chrono::seconds(20);
            if (painted && step == 1) {
                options = picture;
                key(XK_Return);
                step = 2;
            }
        }
        XSync(d, False);
        XSetErrorHandler(previous);
    };
    // The chooser opens at the process's folder.
    const fs::path folder = fs::current_path();
    fs::current_path(target);
    clickOnRoot(kImportX, kImportY);
    const bool imported = testsupport::pumpUntil([&] { return step == 2 && wavesIn() > 0; }, settled);
    fs::current_path(folder);
    host.onMasterIdle = nullptr;
    EXPECT_GE(step, 1) << "no folder chooser showed";
    EXPECT_EQ(step, 2) << "no Import dialog showed";
    ASSERT_TRUE(imported) << "the Import imported nothing";
    fieldtest::matchReferencePicture(chooser, kChooserPicture, chooser.at(1, 1) & 0xFFFFFF, kReferences);
    fieldtest::matchReferencePicture(options, kOptionsPicture, options.at(1, 1) & 0xFFFFFF, kReferences);

    // A4 and an octave up: 441 and 882 Hz, within 5 cents.
    for (const int32_t note : {69, 81}) {
        SCOPED_TRACE(note);
        const double wanted = 441.0 * std::pow(2.0, (note - 69) / 12.0);
        const double hertz = playedHertz(note, 100);
        ASSERT_GT(hertz, 0.0) << "silent";
        EXPECT_NEAR(1200.0 * std::log2(hertz / wanted), 0.0, 5.0) << hertz << " Hz";
    }
}

// A compressed SoundFont and a DLS file are listed beside the others. The
// SoundFont, opened by a double click, shows an alert naming the file and
// why it cannot be imported (answered by Return), and no presets; the DLS
// file opens like a Giga file and lists its instrument.
TEST_F(BrowserInPluginPage, RealInputACompressedSoundFontSaysWhyAndADlsFileOpens)
{
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    sf2test::File packed;
    packed.major = 3;
    sf2test::writeFile(library.string(), "packed.sf3", packed.build());
    sf2test::writeFile(library.string(), "choir.dls", sf2test::plainDls("Choir"));
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 6; }, settled)) << rowsShown() << " rows";

    platform::Bitmap alert;
    bool answered = false;
    const auto asked = std::chrono::steady_clock::now();
    host.onMasterIdle = [&] {
        const Window w = answered ? 0 : ownWindow();
        if (!w || !editortest::ownTopLevelReadyOnX(x, host))
            return;
        XSync(x.display(), False);
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        alert = pictureOf(x.display(), w);
        XSync(x.display(), False);
        XSetErrorHandler(previous);
        if (!fieldtest::looksLikeReference(alert, kRefusedPicture, alert.at(1, 1) & 0xFFFFFF, kReferences) &&
            std::chrono::steady_clock::now() - asked < std::chrono::seconds(20))
            return;
        answered = true;
        key(XK_Return);
    };
    const auto openRow = [&](const char* name) {
        x.waitPointerFree();
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.moveTo(origin.first + kFirstFileX, origin.second + rowY(rowOf(name)));
        x.doubleClick();
        x.sync();
    };
    openRow("packed.sf3");
    EXPECT_TRUE(testsupport::pumpUntil([&] { return answered && !ownWindow(); }, settled)) << "no alert";
    host.onMasterIdle = nullptr;
    ASSERT_TRUE(answered);
    fieldtest::matchReferencePicture(alert, kRefusedPicture, alert.at(1, 1) & 0xFFFFFF, kReferences);
    // The view shows the file once the alert is answered.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 0; }, settled)) << "a refused file lists nothing";

    // Back up to the library; the DLS file lists its instrument.
    delivered();
    key(XK_BackSpace);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 6; }, settled)) << rowsShown() << " rows";
    openRow("choir.dls");
    EXPECT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 1; }, settled)) << "the DLS file did not open";
}

// A folder picked and "Add to Favorites" chosen from the page's favourites
// menu: the favourite is on disk at once, while the plug-in stays open, so a
// host that then ends without closing it (a crash, a kill) keeps it.
TEST_F(BrowserInPluginPage, RealInputAFavouriteAddedIsOnDiskAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return rowsShown() == 4; }, settled)) << rowsShown() << " rows";
    const std::string file = home.path() + "/Tessel/favorites.xml";
    const auto favourites = [&] {
        const std::string text = testsupport::readFile(file);
        int32_t count = 0;
        for (size_t at = text.find("class=\"Favorite\""); at != std::string::npos;
             at = text.find("class=\"Favorite\"", at + 1))
            ++count;
        return count;
    };
    ASSERT_EQ(favourites(), 1);
    ASSERT_NO_FATAL_FAILURE(pick("Drums"));
    chooseFavoritesEntry(1); // "Add to Favorites": the folder picked
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return favourites() == 2; }, settled)) << testsupport::readFile(file);
    EXPECT_NE(testsupport::readFile(file).find("\"Drums\""), std::string::npos) << testsupport::readFile(file);
}

// The floating browser, opened by Ctrl with the header's Browser button
// while the page shows the library with a file picked: its window shows the
// same folder (the rows the page shows, by their names) rather than the
// tree's root, and stands beside the editor, not over it, where the screen
// has room.
TEST_F(BrowserInPluginPage, RealInputTheFloatingBrowserOpensAtThePagesFolderBesideTheEditor)
{
    // The host's window in the screen's corner: room below it for the browser's 436 pixels.
    XMoveWindow(x.display(), Window(host.editorWindow()), 0, 0);
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return x.topLevelOrigin(Window(host.editorWindow())) == std::pair<int, int>(0, 0); }, settled));
    delivered();
    openLibrary();
    pick("beta.wav");
    const platform::Bitmap page = shown();
    const int32_t rows = rowsShown();
    ASSERT_EQ(rows, 4) << "the page does not list the library";

    ctrlClickBrowserButton();
    Display* d = x.display();
    Window browser = 0;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            XSetErrorHandler(ignoreVanishedWindows);
            browser = shownWindowNamed(d, DefaultRootWindow(d), "Browser");
            return browser && testsupport::shownOnX(d, browser);
        },
        settled))
        << "no floating browser showed";
    // The rows as the page shows them, once the window shows them alike twice.
    platform::Bitmap last, now;
    // The names, inside their rows: the picked row's marks reach into its neighbours.
    const auto names = [](const platform::Bitmap& band) {
        platform::Bitmap out(band.width(), band.height() - 6);
        for (int32_t y = 0; y < out.height(); ++y)
            for (int32_t x0 = 0; x0 < out.width(); ++x0)
                out.at(x0, y) = band.at(x0, y + 3);
        return out;
    };
    const auto rowsAlike = [&](const platform::Bitmap& window) {
        for (int32_t row = 0; row < rows; ++row)
            if (row != rowOf("beta.wav") &&
                !fieldtest::comparePictures(names(rowBand(window, row, 0, 0)), names(rowBand(page, row)), 0)
                     .withinTolerance())
                return false;
        return !hasText(rowBand(window, rows, 0, 0));
    };
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] {
            now = pictureOf(d, browser);
            const bool settledTwice = now.width() == last.width() && now.height() == last.height() &&
                                      fieldtest::comparePictures(now, last, 0).differing == 0;
            last = now;
            return settledTwice && rowsAlike(now);
        },
        settled))
        << "the floating browser does not show the page's folder";

    const Rect e = onRoot(Window(host.editorWindow())), b = onRoot(browser);
    Screen* screen = DefaultScreenOfDisplay(d);
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    const bool room = e.top >= h || HeightOfScreen(screen) - e.bottom >= h || e.left >= w ||
                      WidthOfScreen(screen) - e.right >= w;
    if (room)
        EXPECT_FALSE(b.overlaps(e)) << "the floating browser covers the editor";
}

// A scan from the page's "Scan..." (its start folder typed into the dialog,
// then Start) leaves the tree and the folder view as they stood: the
// library's folder open, selected and listed, not the tree collapsed to its
// root.
TEST_F(BrowserInPluginPage, RealInputAScanLeavesTheTreeOpenAtTheFolderItShowed)
{
    // As a person runs it: the scan dialog shows.
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    // The tree shows the library's parents and what they hold: on the whole
    // machine other tests change those folders meanwhile.
    testsupport::SmallMachine machine(machineFolders());
    ASSERT_TRUE(machine.ok());
    openLibrary();
    platform::Bitmap before, last;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            before = views();
            const bool still = before.width() == last.width() && before.height() == last.height() &&
                               fieldtest::comparePictures(before, last, 0).differing == 0;
            last = before;
            return still;
        },
        settled));

    Display* d = x.display();
    // 0: the dialog to show, 1: the field clicked, 2: the folder typed, 3: Start clicked.
    int32_t step = 0;
    bool seen = false;
    platform::Bitmap field;
    host.onMasterIdle = [&] {
        XSetErrorHandler(ignoreVanishedWindows);
        const Window w = shownWindowNamed(d, DefaultRootWindow(d), "Auto Browse");
        if (step == 3 || !w || !testsupport::shownOnX(d, w))
            return;
        seen = true;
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
            // A click into the start folder's field gives it the keyboard.
            field = fieldNow();
            x.moveTo(left + kStartFieldX, top + kStartFieldY);
            x.click();
            x.sync();
            step = 1;
        } else if (step == 1) {
            if (!testsupport::windowManagerName().empty() && !testsupport::hasFocusOnX(d, w))
                return;
            // The start folder typed over what the field holds.
            x.tapKey(XK_End);
            for (int i = 0; i < 100; ++i)
                x.tapKey(XK_BackSpace);
            EXPECT_TRUE(x.typeText(library.string()));
            x.sync();
            step = 2;
        } else if (step == 2 && fieldtest::comparePictures(fieldNow(), field, 0).differing > 0) {
            x.moveTo(left + kStartX, top + kStartY);
            x.click();
            x.sync();
            step = 3;
        }
    };
    const auto ended = [&] {
        XSetErrorHandler(ignoreVanishedWindows);
        return step == 3 && !shownWindowNamed(d, DefaultRootWindow(d), "Auto Browse");
    };
    const auto origin = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(origin.first + kScanX, origin.second + kScanY);
    settled();
    x.click();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen; }, settled)) << "no scan dialog showed";
    const bool scanned = testsupport::pumpUntil(ended, settled);
    host.onMasterIdle = nullptr;
    ASSERT_TRUE(scanned) << "the scan dialog never ended (step " << step << ")";
    delivered();
    platform::Bitmap after;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return fieldtest::comparePictures(after = views(), before, 0).differing == 0; }, settled,
        std::chrono::seconds(5)))
        << "the tree and the folder view do not stand as before the scan";
}

} // namespace browserinpluginpage
