// The editor's Browser page in the test host's window, used as a musician
// does through X (XTest, with a window manager and without), over a small
// library the test makes: a right click on a row opens the node's own menu;
// a click on a focused row's name renames the file in place (never over
// another one, or says why not), while a double click there opens the row,
// in the folder view and in the tree; typed letters jump to a row of the
// folder view; F5 lists again, Backspace goes up; the selection follows its file
// across a Refresh and is emptied by a name filter; files that cannot be
// read say so in the sample facts instead of showing the last file's; a
// SoundFont preset sent by the page's Import asks where and how, then plays.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GSelection.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/value/UValue.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "sampler/files/VstPath.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "platform/Volumes.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/KeyboardImportFeedback.h"
#include "sampler/browser/SampleInfoController.h"
#include "sampler/editor/TesselFullEditor.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/browser/BrowserRows.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/editor/PictureWatch.h"
#include "tests/sampler/import/ImportPlaySupport.h"
#include "tests/sampler/import/Sf2TestFile.h"
#include "tests/support/FolderChooserAnswer.h"
#include "tests/support/HandDrag.h"
#include "tests/support/RecordedAlerts.h"
#include "tests/support/RunProgram.h"

namespace browserpageinhost {

using namespace editortest;
namespace fs = std::filesystem;

constexpr const char* kSox = "/usr/bin/sox";
constexpr const char* kReferences = "tests/fixtures/tessel-skin";
// The header's Browser button.
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;

class BrowserPageInHostRealInput : public EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        platform::setTestMode(false);
        clearPageSettings();
        // The library is the one drive: its way down lists no system folders.
        library = fs::path(home.path()) / "library";
        fs::create_directories(library / "Drums");
        const std::string table = home.path() + "/mountinfo";
        std::ofstream(table) << "70 1 8:70 / " << library.string() << " rw,relatime shared:70 - ext4 /dev/sdd1 rw\n";
        platform::setMountTableFile(table.c_str());
        platform::setLabelFolder((home.path() + "/no-labels").c_str());
        if (!UIconCache::getInstance())
            icons = std::make_unique<UIconCache>();
        FileNode::registerFileKindIcons();
        for (const char* name : {"alpha.wav", "beta.wav", "gamma.wav", "Drums/kick.wav"})
            sox(library / name);
        editor = makeFullEditor();
        testsupport::recordAlerts();
    }
    void TearDown() override
    {
        menuStep = nullptr;
        EditorOnX::TearDown();
        setQuestionAlertFunction(nullptr);
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
        clearPageSettings();
    }
    static void clearPageSettings()
    {
        if (FDefaultPool* pool = getDefaultPool()) {
            pool->removeDefaults("import");
            for (int32_t i = 0; i < ImportController::kPageCount; ++i)
                pool->removeDefaults(("import " + std::to_string(i)).c_str());
        }
    }
    static void sox(const fs::path& file)
    {
        ASSERT_EQ(testsupport::runProgram({kSox, "-q", "-n", "-r", "44100", "-b", "16", "-c", "1", file.string(),
                                           "synth", "0.2", "sine", "441"}),
                  0)
            << file;
    }
    void clickAt(const UPoint& p, unsigned button = 1)
    {
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click(button);
        x.sync();
    }
    void key(KeySym sym)
    {
        x.tapKey(sym);
        x.sync();
    }
    void settleFor(int32_t ms)
    {
        testsupport::pumpUntil([] { return false; }, [this] { settle(); }, std::chrono::milliseconds(ms));
    }
    // Past the double-click time: the next press is a first one.
    void pastDoubleClickTime() { settleFor(int32_t(platform::doubleClickTime()) + 100); }
    void doubleClickAt(const UPoint& p)
    {
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.doubleClick();
        x.sync();
    }
    // Into Drums by a double click on its icon in the folder view.
    void openDrums()
    {
        doubleClickAt(rowOnRoot(files, listed("Drums"), 8));
        ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == listed("Drums"); }));
    }

    // The page shown by its button, the drive clicked: the folder view lists the library.
    void openLibrary()
    {
        openOnX();
        clickAt(onRoot(kBrowserButtonX, kHeaderButtonY));
        ASSERT_TRUE(waitFor([&] { return editor->getCurrentPageIndex() == TesselEditor::kImportPage; }));
        page = static_cast<ImportController*>(editor->getController("import"));
        ASSERT_TRUE(page && page->isTypeOf("ImportController"));
        ASSERT_TRUE(waitFor([&] { return page->getTreeViewer() && page->getFolderViewer() && drive(); }));
        tree = page->getTreeViewer();
        files = page->getFolderViewer();
        // On its icon: a click on the title of the entry already focused would rename it.
        clickAt(rowOnRoot(tree, drive(), 26));
        ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive() && listed("gamma.wav"); }));
        delivered();
    }
    GTreeEntry* drive()
    {
        GTree* t = page->getTree();
        return t && t->getRoot() ? t->getRoot()->getFirstChild() : nullptr;
    }
    GTreeEntry* listed(const char* name, GTreeEntry* in = nullptr)
    {
        return browserrows::childNamed(in ? in : drive(), name);
    }
    // The middle of an entry's row in the editor's window, on the root.
    UPoint rowOnRoot(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across = 40)
    {
        const UPoint p = browserrows::rowInWindow(viewer, entry, across);
        return onRoot(p.x, p.y);
    }
    static std::string nameOf(GTreeEntry* e)
    {
        BrowserNode* node = e ? BrowserInformer::nodeOfEntry(e) : nullptr;
        return node ? node->getName().text() : "";
    }
    std::string folderFocus() { return nameOf(files->getCurrentEntry()); }
    std::vector<std::string> folderSelection()
    {
        std::vector<std::string> names;
        GSelection* selection = files->getSelection();
        CmIterator* it = selection ? selection->newIterator() : nullptr;
        while (CmObject* o = it ? it->next() : nullptr)
            if (auto* e = cmCast<GTreeEntry>(o))
                names.push_back(nameOf(e));
            else if (auto* node = cmCast<BrowserNode>(o))
                names.emplace_back(node->getName().text());
        delete it;
        return names;
    }
    std::string infoText(const char* value)
    {
        FString text;
        SampleInfoController& info = page->getSampleInfo();
        info.getValueTextOf(info.getValue(value)->getTag(), text);
        return text.text() ? text.text() : "";
    }
    // A file of the folder view clicked on its icon: it becomes the focus.
    void pick(const char* name)
    {
        GTreeEntry* e = listed(name);
        ASSERT_TRUE(e) << name;
        clickAt(rowOnRoot(files, e, 8));
        ASSERT_TRUE(waitFor([&] { return folderFocus() == name; })) << name << ", not " << folderFocus();
    }

    // A right click at the point; `whileShown` runs while the menu X shows
    // is up, then Escape closes it. The menu's entries, empty when none showed.
    std::vector<std::string> menuAt(const UPoint& p, const std::function<void(platform::WindowHandle)>& whileShown)
    {
        std::vector<std::string> items;
        bool looked = false;
        menuStep = [&] {
            platform::MenuHandle menu = platform::trackedMenu();
            platform::WindowHandle shown = platform::trackedMenuWindow();
            if (!menu || !shown || !platform::isVisible(shown))
                return false;
            for (int32_t i = 0; i < platform::getMenuItemCount(menu); ++i) {
                platform::MenuItemInfo info;
                if (!platform::getMenuItemInfo(menu, i, info))
                    continue;
                // Without the mnemonic's mark and the key text.
                std::string text = info.separator ? "~-~" : info.text.substr(0, info.text.find('\t'));
                text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
                items.push_back(text);
            }
            if (whileShown)
                whileShown(shown);
            looked = true;
            key(XK_Escape);
            return true;
        };
        const uintptr_t timer = platform::setTimer(nullptr, 0, 20, &runMenuStep);
        clickAt(p, 3);
        EXPECT_TRUE(waitFor([&] { return looked && !platform::isTrackingMenu(); })) << "no menu showed";
        platform::killTimer(nullptr, timer);
        menuStep = nullptr;
        return items;
    }
    // The step is taken out while it runs: a look at X inside it pumps, and
    // this timer comes again.
    static void runMenuStep(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
    {
        std::function<bool()> step = std::move(menuStep);
        menuStep = nullptr;
        if (step && !step())
            menuStep = std::move(step);
    }
    static inline std::function<bool()> menuStep;

    std::unique_ptr<UIconCache> icons;
    TesselFullEditor* editor = nullptr;
    ImportController* page = nullptr;
    GTreeViewer* tree = nullptr;
    GFolderViewer* files = nullptr;
    fs::path library;
};

// A right click on a file of the folder view and on a folder of the tree:
// each node's own menu, as X shows it, not the editor's general menu.
TEST_F(BrowserPageInHostRealInput, ARightClickOnARowOpensTheNodesMenu)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    const std::vector<std::string> fileMenu =
        menuAt(rowOnRoot(files, listed("beta.wav")), [&](platform::WindowHandle shown) {
            const platform::Bitmap image = shownLike(shown, [this] { pump(); }, "browser-file-menu.png", 0, kReferences);
            fieldtest::matchReferencePicture(image, "browser-file-menu.png", image.at(1, 1) & 0xFFFFFF, kReferences);
        });
    EXPECT_EQ(fileMenu, (std::vector<std::string>{"New Folder", "Delete from Disk", "Rename", "~-~", "Properties"}));
    EXPECT_EQ(folderFocus(), "beta.wav") << "the right click selects the row under it";

    // The drive in the tree: a volume's root is neither deleted nor renamed,
    // the tree's folders refresh; then the import page's own entries.
    const std::vector<std::string> driveMenu = menuAt(rowOnRoot(tree, drive()), {});
    EXPECT_EQ(driveMenu, (std::vector<std::string>{"New Folder", "~-~", "Properties", "Refresh", "~-~",
                                                   "Add to Favorites", "Convert Tessel XML Files to FXP Files",
                                                   "Assign to Category"}));
}

// A click on the name of the focused file or folder opens the field once no
// second click came; the typed name renames it on disk. Onto another file's
// name it says why not and both files stay.
TEST_F(BrowserPageInHostRealInput, RenameInPlaceRenamesTheFileAndNeverOverAnother)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    struct Case
    {
        const char* from;
        const char* to;
        bool renamed;
    };
    const Case cases[] = {{"beta.wav", "delta.wav", true}, {"Drums", "Kit", true}, {"gamma.wav", "alpha.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        testsupport::recordedAlerts().clear();
        ASSERT_NO_FATAL_FAILURE(pick(c.from));
        settleFor(600); // past the double-click time: the next click is a click of its own
        clickAt(rowOnRoot(files, listed(c.from), 40));
        ASSERT_TRUE(waitFor([&] { return files->getEditControl() != nullptr; })) << "no field opened";
        // The field's whole text replaced by the new name.
        x.tapKey(XK_a, ControlMask);
        ASSERT_TRUE(x.typeText(c.to));
        key(XK_Return);
        ASSERT_TRUE(waitFor([&] { return files->getEditControl() == nullptr; }));
        delivered();
        if (c.renamed) {
            EXPECT_TRUE(fs::exists(library / c.to));
            EXPECT_FALSE(fs::exists(library / c.from));
            EXPECT_TRUE(waitFor([&] { return listed(c.to) && !listed(c.from); })) << "the view shows the new name";
            EXPECT_TRUE(testsupport::recordedAlerts().empty());
        } else {
            EXPECT_TRUE(fs::exists(library / c.from));
            EXPECT_EQ(fs::file_size(library / c.to), fs::file_size(library / c.from)) << "the other file stays";
            ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
            EXPECT_EQ(testsupport::recordedAlerts()[0],
                      "Could not rename file.\nA file or folder of that name exists already.");
            EXPECT_TRUE(listed(c.from));
        }
    }
}

// A double click on the name of a row already selected does what a double
// click does, never a rename: a folder opens (the view lists its file), a
// file stays chosen with no field. The first press alone would rename.
TEST_F(BrowserPageInHostRealInput, ADoubleClickOnASelectedRowsNameOpensItWithoutARename)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    struct Case
    {
        const char* row;
        bool opens;
    };
    const Case cases[] = {{"Drums", true}, {"beta.wav", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_NO_FATAL_FAILURE(pick(c.row));
        pastDoubleClickTime();
        doubleClickAt(rowOnRoot(files, listed(c.row), 40));
        if (c.opens) {
            ASSERT_TRUE(waitFor([&] {
                return tree->getCurrentEntry() == listed(c.row) && files->getFolder() == listed(c.row);
            })) << "the folder did not open";
            pastDoubleClickTime();
            EXPECT_EQ(files->getEditControl(), nullptr) << "a field opened";
            UPoint corner(0, 0);
            files->localToWindow(corner);
            const platform::Bitmap shown = shownInHostLike(host, [this] { settle(); }, "browser-folder-opened.png",
                                                           0x252930, kReferences, corner.x, corner.y, 160, 36);
            fieldtest::matchReferencePicture(shown, "browser-folder-opened.png", 0x252930, kReferences);
            EXPECT_TRUE(fs::exists(library / c.row)) << "the folder kept its name";
            key(XK_BackSpace);
            ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive() && listed("gamma.wav"); }));
            delivered();
        } else {
            pastDoubleClickTime();
            EXPECT_EQ(files->getEditControl(), nullptr) << "a field opened";
            EXPECT_EQ(folderFocus(), c.row);
            EXPECT_EQ(tree->getCurrentEntry(), drive());
        }
    }
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
}

// In the tree, a double click on a folder's name toggles it whether the row
// was chosen before or not, never a rename; a single press on the chosen
// folder's name renames it once no second click came.
TEST_F(BrowserPageInHostRealInput, ADoubleClickOnATreeRowsNameTogglesItAndAPressOnItRenames)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    // Into Drums by the folder view: the drive's row is no longer the chosen one.
    ASSERT_NO_FATAL_FAILURE(openDrums());
    delivered();
    ASSERT_TRUE(drive()->isExpanded());
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "the chosen row" : "another row");
        const bool expanded = drive()->isExpanded();
        pastDoubleClickTime();
        doubleClickAt(rowOnRoot(tree, drive(), 40));
        EXPECT_TRUE(waitFor([&] { return drive()->isExpanded() != expanded; })) << "the folder was not toggled";
        EXPECT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive(); }));
        pastDoubleClickTime();
        EXPECT_EQ(tree->getEditControl(), nullptr) << "a field opened";
    }
    ASSERT_TRUE(drive()->isExpanded());

    // Drums chosen again, then one press on its name.
    clickAt(rowOnRoot(tree, listed("Drums"), 26));
    ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == listed("Drums"); }));
    pastDoubleClickTime();
    clickAt(rowOnRoot(tree, listed("Drums"), 40));
    ASSERT_TRUE(waitFor([&] { return tree->getEditControl() != nullptr; })) << "no field opened";
    x.tapKey(XK_a, ControlMask);
    ASSERT_TRUE(x.typeText("Kit"));
    key(XK_Return);
    ASSERT_TRUE(waitFor([&] { return tree->getEditControl() == nullptr; }));
    delivered();
    EXPECT_TRUE(waitFor([&] { return fs::exists(library / "Kit" / "kick.wav"); })) << "the folder is not renamed";
    EXPECT_FALSE(fs::exists(library / "Drums"));
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
}

// While no field is open, letters typed in the folder view jump to the row
// whose name begins with them; F5 lists a new file, Backspace goes up.
TEST_F(BrowserPageInHostRealInput, TypingJumpsToARowF5ListsAgainAndBackspaceGoesUp)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_NO_FATAL_FAILURE(pick("alpha.wav"));
    ASSERT_TRUE(x.typeText("ga"));
    EXPECT_TRUE(waitFor([&] { return folderFocus() == "gamma.wav"; })) << folderFocus();
    EXPECT_EQ(files->getEditControl(), nullptr) << "typing opens no field";

    sox(library / "later.wav");
    key(XK_F5);
    EXPECT_TRUE(waitFor([&] { return listed("later.wav") != nullptr; })) << "F5 did not list the new file";

    // Drums opened by a double click in the folder view, then Backspace.
    ASSERT_NO_FATAL_FAILURE(openDrums());
    key(XK_BackSpace);
    EXPECT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive(); })) << "Backspace did not go up";
    EXPECT_TRUE(fs::exists(library / "Drums" / "kick.wav")) << "Backspace deletes nothing";
    EXPECT_TRUE(testsupport::recordedAlerts().empty());
}

// A click on a folder's row of the tree shows it chosen at once: no host
// call waits for a second click (timed: the frame after the press, the
// longest idle call), and the folder view then lists that folder.
TEST_F(BrowserPageInHostRealInput, RealInputAClickOnATreeRowShowsAtOnceAndHoldsNoHostCall)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    // Into Drums by a double click in the folder view: the drive's row in the tree is no longer the chosen one.
    ASSERT_NO_FATAL_FAILURE(openDrums());
    delivered();
    GTreeRow row(drive());
    URect rect;
    ASSERT_TRUE(tree->getRowRectOf(row, rect));
    // The row's label, in the editor's window as X shows it.
    UPoint from(rect.left + 30, (rect.top + rect.bottom) / 2);
    tree->localToWindow(from);
    constexpr int32_t kWide = 40;
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> shown = host.captureEditor(w, h);
    ASSERT_TRUE(from.x + kWide <= w && from.y < h);
    std::vector<uint32_t> before(shown.begin() + int64_t(from.y) * w + from.x,
                                 shown.begin() + int64_t(from.y) * w + from.x + kWide);
    for (uint32_t& p : before)
        p &= 0xFFFFFF;
    const UPoint icon = rowOnRoot(tree, drive(), 26);
    // Well past the double-click time since the double click.
    settleFor(int32_t(platform::doubleClickTime()) + 50);
    x.moveTo(icon.x, icon.y);
    x.sync();
    delivered();
    const auto start = PictureWatch::Clock::now();
    PictureWatch watch(
        Window(host.editorWindow()), from.x, from.y, kWide, 1,
        [&before](const std::vector<uint32_t>& px, int32_t, int32_t) { return px != before; }, start);
    const double longestCall = longestIdleCallAfter(
        watch,
        [&] {
            x.click();
            x.sync();
        },
        [&] {
            pump();
            host.idleEditor();
        });
    EXPECT_GE(watch.elapsedMs(), 0.0) << "the row never showed the click";
    std::printf("a tree row: the frame %.1f ms after the press, the longest idle call %.1f ms\n", watch.elapsedMs(),
                longestCall);
    EXPECT_LT(watch.elapsedMs(), kPromptMs) << "the frame after the press";
    EXPECT_LT(longestCall, kPromptMs) << "the host's idle call";
    EXPECT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive() && listed("gamma.wav"); }))
        << "the folder view does not list the drive again";
}

// After a Refresh that lists a file before it, the selection is still on
// its file, whose facts the page shows; a name filter empties it.
TEST_F(BrowserPageInHostRealInput, TheSelectionFollowsItsFileAcrossARefreshAndAFilterEmptiesIt)
{
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    ASSERT_NO_FATAL_FAILURE(pick("beta.wav"));
    sox(library / "aardvark.wav");
    key(XK_F5);
    ASSERT_TRUE(waitFor([&] { return listed("aardvark.wav") != nullptr; }));
    delivered();
    EXPECT_EQ(folderFocus(), "beta.wav");
    EXPECT_EQ(folderSelection(), std::vector<std::string>{"beta.wav"});
    EXPECT_EQ(infoText("name"), "beta.wav") << "the facts are its file's";

    // "gam" typed into the filter field.
    UView* field = findBoundControl(files->getWindow(), page->getValue("filter"));
    ASSERT_TRUE(field);
    UPoint middle(field->getWidth() / 2, field->getHeight() / 2);
    field->localToWindow(middle);
    ASSERT_NO_FATAL_FAILURE(clickForKeys(onRoot(middle.x, middle.y)));
    delivered();
    ASSERT_TRUE(x.typeText("gam"));
    key(XK_Return);
    ASSERT_TRUE(waitFor([&] { return !listed("beta.wav") || files->getSelection()->count() == 0; }));
    delivered();
    EXPECT_TRUE(folderSelection().empty()) << folderSelection().front();
    EXPECT_EQ(infoText("name"), "No Selection");
    // Nothing of beta.wav stays under it, greyed or not.
    SampleInfoController& info = page->getSampleInfo();
    EXPECT_EQ(infoText("channels"), "");
    EXPECT_EQ(infoText("pitch"), "");
    EXPECT_EQ(infoText("tune"), "");
    EXPECT_EQ(info.getIntValueOf(SampleInfoController::kSampleRate), 0);
    EXPECT_EQ(info.getIntValueOf(SampleInfoController::kSize), 0);
    UView* name = findBoundControl(files->getWindow(), info.getValue("name"));
    ASSERT_TRUE(name);
    UPoint corner(-12, 0); // the panel's corner, left of the name
    name->localToWindow(corner);
    const platform::Bitmap facts = shownInHostLike(host, [this] { settle(); }, "import-no-selection-info.png",
                                                   0x252930, kReferences, corner.x, corner.y, 204, 220);
    fieldtest::matchReferencePicture(facts, "import-no-selection-info.png", 0x252930, kReferences);
}

// Files that cannot be read, each picked after a good one: their name, and
// that they cannot be read, never the good file's facts.
TEST_F(BrowserPageInHostRealInput, AFileThatCannotBeReadSaysSoInsteadOfTheLastFilesFacts)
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
        // What the facts say is wrong with it.
        const char* why;
    } unreadable[] = {{"garbage.wav", garbage, "The file is not a WAVE or AIFF file."},
                      {"header.wav", header, "The file holds a header but no sound."},
                      {"zero.wav", "", "The file is empty."},
                      {"rate0.wav", rateZero, "The WAVE file has no sample rate."}};
    for (const auto& f : unreadable)
        testsupport::writeFile((library / f.name).string(), f.bytes);
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    SampleInfoController& info = page->getSampleInfo();
    for (const auto& f : unreadable) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(pick("alpha.wav"));
        ASSERT_EQ(info.getIntValueOf(SampleInfoController::kState), SampleInfoController::kSampleInfoShown);
        ASSERT_NO_FATAL_FAILURE(pick(f.name));
        ASSERT_TRUE(waitFor([&] { return infoText("name") == f.name; }));
        EXPECT_EQ(info.getIntValueOf(SampleInfoController::kState), SampleInfoController::kNoSampleInfo);
        EXPECT_EQ(infoText("pitch"), "The file cannot be read.");
        EXPECT_EQ(infoText("channels"), "");
        EXPECT_EQ(info.getIntValueOf(SampleInfoController::kSampleRate), 0);
        EXPECT_EQ(infoText("tune"), f.why);
    }
    // As X shows the facts of the last one.
    UView* name = findBoundControl(files->getWindow(), info.getValue("name"));
    ASSERT_TRUE(name);
    UPoint corner(-12, 0); // the panel's corner, left of the name
    name->localToWindow(corner);
    const platform::Bitmap facts = shownInHostLike(host, [this] { settle(); }, "import-unreadable-info.png", 0x252930,
                                                   kReferences, corner.x, corner.y, 204, 220);
    fieldtest::matchReferencePicture(facts, "import-unreadable-info.png", 0x252930, kReferences);
}

// TimGM6mb's "Flute TB" dragged from the folder view onto the editor's
// keyboard imports as the preset, with its own key and velocity ranges and
// root keys: A4, A5 and A6 play at their pitch as FluidSynth plays them
// (441.2, 881.2 and 1762.8 Hz), not one zone per sample laid from the key.
TEST_F(BrowserPageInHostRealInput, RealInputAPresetDroppedOnTheKeyboardPlaysAsThePreset)
{
    constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    ASSERT_EQ(access(kTimGm, R_OK), 0) << "timgm6mb-soundfont is installed by scripts/install-deps";
    fs::create_symlink(kTimGm, library / "TimGM6mb.sf2");
    const fs::path target = fs::path(home.path()) / "imported";
    fs::create_directories(target);
    testsupport::FolderChooserAnswer chooser(target.string());
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
    struct Restore
    {
        ~Restore()
        {
            ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
            getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
            getImportTargetFolder().setPathWithKind("", kPathFolder);
        }
    } restore;

    // What the plug-in's start-up installs: the keyboard takes drops of browser items.
    KeyboardImportFeedback::installDragHandler();
    ImportItems::registerObjectFilters();
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    x.waitPointerFree();
    const UPoint file = rowOnRoot(files, listed("TimGM6mb.sf2"), 8);
    x.moveTo(file.x, file.y);
    x.doubleClick();
    ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == listed("TimGM6mb.sf2"); }));
    GTreeEntry* preset = nullptr;
    ASSERT_TRUE(waitFor([&] { return (preset = listed("Flute TB", listed("TimGM6mb.sf2"))) != nullptr; }));
    // The first preset clicked, then the Down key brings the flute's row into view.
    clickAt(rowOnRoot(files, listed("TimGM6mb.sf2")->getFirstChild(), 8));
    ASSERT_TRUE(waitFor([&] { return !folderFocus().empty(); }));
    for (int32_t n = 0; n < 300 && folderFocus() != "Flute TB"; ++n) {
        const std::string was = folderFocus();
        key(XK_Down);
        waitFor([&] { return folderFocus() != was; });
    }
    ASSERT_EQ(folderFocus(), "Flute TB");
    settleFor(300);

    DialogSteps::start({{[&] {
                             UWindow* open = DialogSteps::frontModalWindow();
                             IController* owner = open ? open->getController() : nullptr;
                             auto* dialog = owner ? cmCast<VstImportDialog>(owner->getObject()) : nullptr;
                             if (!dialog || !dialogShownOnX(x, dialog->getDialog()))
                                 return false;
                             clickDialogValue(x, *dialog, "ok");
                             return true;
                         },
                         [] {}}});
    // Onto the keyboard strip under the page, at about C 3.
    // From its icon: a press on the name of a renamable row selects rather than drags.
    const UPoint from = rowOnRoot(files, preset, 8), to = onRoot(300, 545);
    // The folder view starts the drag from the moves after the press, as they come.
    std::atomic<bool> resting{false};
    handdrag::handDrag(x, platform::IPoint{from.x, from.y}, to, {}, resting, {}, {}, [this] { settle(); },
                       [] { return true; });
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    ASSERT_TRUE(waitFor([&] { return program->getTotalSampleCount() > 0; }))
        << "the drop imported nothing; asked for a folder " << chooser.titles().size() << " times";

    // The flute's vibrato and breath: the period is read near the pitch wanted, 0.1 s in.
    for (const auto& [key, wanted] : {std::pair{69, 441.2}, std::pair{81, 881.2}, std::pair{93, 1762.8}}) {
        SCOPED_TRACE(key);
        ASSERT_GT(playedHertz(key), 0.0) << "silent";
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        std::vector<float> played;
        for (int32_t b = 0; b < 24; ++b) {
            host.render(512);
            played.insert(played.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 40; ++b)
            host.render(512);
        const double period = importplay::periodNear(played, 4410, 4096, 44100.0 / wanted);
        ASSERT_GT(period, 0.0) << "no period near " << wanted << " Hz";
        EXPECT_NEAR(1200.0 * std::log2(44100.0 / period / wanted), 0.0, 10.0) << 44100.0 / period << " Hz";
    }
}


// Play on a SoundFont's preset would play silence: it says the preset is no
// sample and turns off again. "Add to Favorites" (the favorites menu's item)
// with nothing selected says what to select.
TEST_F(BrowserPageInHostRealInput, RealInputPlayOnAPresetAndFavoritesOfNothingSayWhy)
{
    sf2test::writeFile(library.string(), "sine.sf2", sf2test::sineLeadFont());
    ASSERT_NO_FATAL_FAILURE(openLibrary());
    x.waitPointerFree();
    const UPoint file = rowOnRoot(files, listed("sine.sf2"), 8);
    x.moveTo(file.x, file.y);
    x.doubleClick();
    GTreeEntry* preset = nullptr;
    ASSERT_TRUE(waitFor([&] { return (preset = listed("Sine Lead", listed("sine.sf2"))) != nullptr; }));
    clickAt(rowOnRoot(files, preset, 8));
    ASSERT_TRUE(waitFor([&] { return folderFocus() == "Sine Lead"; }));

    testsupport::recordedAlerts().clear();
    UView* play = findBoundControl(files->getWindow(), page->getValue("play"));
    ASSERT_TRUE(play);
    UPoint middle(play->getWidth() / 2, play->getHeight() / 2);
    play->localToWindow(middle);
    clickAt(onRoot(middle.x, middle.y));
    ASSERT_TRUE(waitFor([&] { return !testsupport::recordedAlerts().empty(); })) << "Play said nothing";
    EXPECT_EQ(testsupport::recordedAlerts().front(),
              "\"Sine Lead\" is not a sample: Play previews samples.\nOpen it and play one of its samples, or import it.");
    EXPECT_EQ(page->getValue("play")->getValue(), 0) << "Play stays on while nothing plays";

    // A click below the rows empties the selection.
    const UPoint below = browserrows::rowInWindow(files, preset, 8);
    clickAt(onRoot(below.x, below.y + 60));
    testsupport::recordedAlerts().clear();
    FMessage add("addToFavorites");
    page->notify(add);
    ASSERT_EQ(testsupport::recordedAlerts().size(), 1u);
    EXPECT_NE(testsupport::recordedAlerts().front().find("select a folder"), std::string::npos)
        << testsupport::recordedAlerts().front();
}

// A bank file dragged from the folder view onto the keyboard is loaded as the
// sampler's bank: its programs come back with their names and zones.
TEST_F(BrowserPageInHostRealInput, RealInputABankDroppedOnTheKeyboardLoadsTheBank)
{
    KeyboardImportFeedback::installDragHandler();
    ImportItems::registerObjectFilters();
    VstSamplerPatch* kept = sampler->getProgramPatch(7);
    sampler->setPatchName(kept, "From the bank");
    VstSample* zone = kept->getPool()->newSample(kept);
    const std::string wave = (library / "alpha.wav").string();
    VstPath path(wave.c_str());
    zone->setPath(&path);
    zone->setKeyRange(36, 96);
    ASSERT_TRUE(kept->addSample(zone));
    ASSERT_TRUE(sampler->saveBankFile((library / "Kits.fxb").c_str()));
    kept->deselectAllSamples();
    kept->selectAllSamples();
    sampler->deleteSelection(kept, true);
    sampler->setPatchName(sampler->getProgramPatch(7), "Program 8");
    ASSERT_EQ(sampler->getProgramPatch(7)->getTotalSampleCount(), 0);

    ASSERT_NO_FATAL_FAILURE(openLibrary());
    GTreeEntry* bank = nullptr;
    ASSERT_TRUE(waitFor([&] { return (bank = listed("Kits")) != nullptr; }));
    const UPoint from = rowOnRoot(files, bank, 8), to = onRoot(300, 545);
    std::atomic<bool> resting{false};
    handdrag::handDrag(x, platform::IPoint{from.x, from.y}, to, {}, resting, {}, {}, [this] { settle(); },
                       [] { return true; });
    ASSERT_TRUE(waitFor([&] { return sampler->getProgramPatch(7)->getName() == "From the bank"; }))
        << "the drop loaded no bank: " << sampler->getProgramPatch(7)->getName();
    EXPECT_EQ(sampler->getProgramPatch(7)->getTotalSampleCount(), 1);
    EXPECT_EQ(sampler->getProgramPatch(7)->getSample(0)->keyLow, 36) << "the bank's zone was mapped again";
}

// A SoundFont's preset picked in the folder view and sent by the page's
// Import: the folder chooser ("Choose a target folder", answered by the file
// dialogs of test mode), then the Import dialog, whose OK the person clicks;
// the edited program then plays the preset at its pitch.
TEST_F(BrowserPageInHostRealInput, APresetSentByThePagesImportPlaysAtItsPitch)
{
    sf2test::writeFile(library.string(), "sine.sf2", sf2test::sineLeadFont());
    const fs::path target = fs::path(home.path()) / "imported";
    fs::create_directories(target);
    testsupport::FolderChooserAnswer chooser(target.string());
    ::setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
    struct Restore
    {
        ~Restore()
        {
            ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
            getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
            getImportTargetFolder().setPathWithKind("", kPathFolder);
        }
    } restore;

    ASSERT_NO_FATAL_FAILURE(openLibrary());
    // The SoundFont opened by a double click: the folder view lists its preset.
    x.waitPointerFree();
    const UPoint file = rowOnRoot(files, listed("sine.sf2"), 8);
    x.moveTo(file.x, file.y);
    x.doubleClick();
    ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == listed("sine.sf2"); }));
    GTreeEntry* preset = nullptr;
    ASSERT_TRUE(waitFor([&] { return (preset = listed("Sine Lead", listed("sine.sf2"))) != nullptr; }));
    clickAt(rowOnRoot(files, preset, 8));
    ASSERT_TRUE(waitFor([&] { return folderFocus() == "Sine Lead"; }));

    UModalDialog* shown = nullptr;
    VstImportDialog* dialog = nullptr;
    DialogSteps::start({{[&] {
                             UWindow* open = DialogSteps::frontModalWindow();
                             IController* owner = open ? open->getController() : nullptr;
                             dialog = owner ? cmCast<VstImportDialog>(owner->getObject()) : nullptr;
                             shown = dialog ? dialog->getDialog() : nullptr;
                             return dialog && dialogShownOnX(x, shown);
                         },
                         [&] { clickDialogValue(x, *dialog, "ok"); }}});
    UView* button = findBoundControl(files->getWindow(), page->getValue("import"));
    ASSERT_TRUE(button);
    UPoint middle(button->getWidth() / 2, button->getHeight() / 2);
    button->localToWindow(middle);
    clickAt(onRoot(middle.x, middle.y));
    // The program is filled beside its slot and then put there.
    ASSERT_TRUE(waitFor([&] { return sampler->getProgramPatch(0)->getTotalSampleCount() > 0; }))
        << "the Import imported nothing";
    EXPECT_FALSE(DialogSteps::timedOut) << "the Import dialog never showed";
    EXPECT_EQ(chooser.titles(), std::vector<std::string>{"Choose a target folder"});

    // A4 and an octave up: 441 and 882 Hz, within 5 cents.
    for (const int32_t key : {69, 81}) {
        SCOPED_TRACE(key);
        const double wanted = 441.0 * std::pow(2.0, (key - 69) / 12.0);
        const double hertz = playedHertz(key);
        ASSERT_GT(hertz, 0.0) << "silent";
        EXPECT_NEAR(1200.0 * std::log2(hertz / wanted), 0.0, 5.0) << hertz << " Hz";
    }
}

} // namespace browserpageinhost

namespace browserpageinhost {

// Files the importers read or refuse are all listed: a DLS file opens like a
// Giga file and lists its instrument; a compressed SoundFont (.sf3, or one
// renamed .sf2) and a SoundFont cut off in its sample headers tell, when the
// person opens them, which file cannot be opened and why.
TEST_F(BrowserPageInHostRealInput, RefusedSoundFontsSayWhyAndDlsFilesAreListed)
{
    sf2test::File packed;
    packed.major = 3;
    const sf2test::Bytes whole = sf2test::sineLeadFont();
    sf2test::Bytes cut = whole;
    for (size_t at = 12; at + 4 <= whole.size(); ++at)
        if (std::memcmp(&whole[at], "shdr", 4) == 0) {
            cut.resize(at + 8 + 30);
            break;
        }
    ASSERT_LT(cut.size(), whole.size());
    sf2test::writeFile(library.string(), "packed.sf3", packed.build());
    sf2test::writeFile(library.string(), "packed-renamed.sf2", packed.build());
    sf2test::writeFile(library.string(), "broken.sf2", cut);
    sf2test::writeFile(library.string(), "choir.dls", sf2test::plainDls("Choir"));

    ASSERT_NO_FATAL_FAILURE(openLibrary());
    const struct
    {
        const char* name;
        const char* reason;
    } refused[] = {
        {"packed.sf3", "Error: file format is not supported\nIt is a compressed SoundFont (version 3.1)"},
        {"packed-renamed.sf2", "Error: file format is not supported\nIt is a compressed SoundFont (version 3.1)"},
        {"broken.sf2", "Error: file is not valid\nThe chunk \"shdr\" claims"},
    };
    for (const auto& f : refused) {
        SCOPED_TRACE(f.name);
        testsupport::recordedAlerts().clear();
        ASSERT_TRUE(waitFor([&] { return listed(f.name) != nullptr; })) << "not listed";
        x.waitPointerFree();
        const UPoint row = rowOnRoot(files, listed(f.name), 8);
        x.moveTo(row.x, row.y);
        x.doubleClick();
        ASSERT_TRUE(waitFor([&] { return !testsupport::recordedAlerts().empty(); })) << "nothing said";
        const std::string& said = testsupport::recordedAlerts().front();
        EXPECT_EQ(said.rfind(std::string("\"") + f.name + "\" cannot be opened.\n", 0), 0u) << said;
        EXPECT_NE(said.find(f.reason), std::string::npos) << said;
        settleFor(100);
        EXPECT_EQ(testsupport::recordedAlerts().size(), 1u) << "told more than once";
        // Back to the library for the next file.
        clickAt(rowOnRoot(tree, drive(), 26));
        ASSERT_TRUE(waitFor([&] { return tree->getCurrentEntry() == drive(); }));
    }

    // The DLS file opens as the Giga importer reads it: its instrument is listed.
    x.waitPointerFree();
    const UPoint dls = rowOnRoot(files, listed("choir.dls"), 8);
    x.moveTo(dls.x, dls.y);
    x.doubleClick();
    ASSERT_TRUE(waitFor([&] { return listed("Choir", listed("choir.dls")) != nullptr; }));
    EXPECT_EQ(testsupport::recordedAlerts().size(), 1u);
}

} // namespace browserpageinhost
