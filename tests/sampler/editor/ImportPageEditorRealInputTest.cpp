// The editor's Browser page from Tessel's skin in the test host's window, as
// a musician uses it through X (XTest, with a window manager and without):
// over a library the test makes (a program the sampler saved with three
// zones and a sub-program, a bank of 128 programs, a sox-written WAV with a
// loop from frame 100 to 199, an AIFF, a SoundFont and enough takes to
// scroll), the drive clicked lists the library, the WAV clicked shows its
// facts and "Play" sounds it at the page's volume; closing and reopening the
// editor brings back the page's place, scroll and selection, unless the
// settings drop the last locations.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/GFolderViewer.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/draw/UIconCache.h"
#include "framework/gui/value/UValue.h"
#include "platform/BlockDevice.h"
#include "platform/Volumes.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportController.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VstPanelController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/browser/BrowserRows.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/support/RunProgram.h"

namespace importpageeditor {

using namespace editortest;
namespace fs = std::filesystem;

constexpr const char* kSox = "/usr/bin/sox";
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kReferences = "tests/fixtures/tessel-skin";
constexpr uint32_t kBackground = 0x1C1F24;
// The page's body stands 8 pixels into "editorFrame" (52 down); its right
// column 572 into the body.
constexpr int32_t kBodyLeft = 8, kBodyTop = 60;
constexpr int32_t kSideLeft = kBodyLeft + 572, kSideTop = kBodyTop + 60, kSideWidth = 204, kSideHeight = 368;
// The page's Disc button; the header's Browser button, and the side column's Play button.
constexpr int32_t kDiscX = kBodyLeft + 72 + 28, kDiscY = kBodyTop + 18 - 8;
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;
constexpr int32_t kPlayX = kSideLeft + 28, kPlayY = kSideTop + 310;

// A "smpl" chunk with one forward loop from `first` to `last` appended to the
// WAV, the RIFF size mended.
void addLoopRecord(const fs::path& file, uint32_t first, uint32_t last)
{
    std::vector<uint32_t> words = {0, 0, 22676, 60, 0, 0, 0, 1, 0, 0, 0, first, last, 0, 0};
    std::string chunk = "smpl";
    auto word = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    word(chunk, uint32_t(words.size() * 4));
    for (uint32_t w : words)
        word(chunk, w);
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << chunk;
    }
    std::string riff;
    word(riff, uint32_t(fs::file_size(file) - 8));
    std::fstream patch(file, std::ios::in | std::ios::out | std::ios::binary);
    patch.seekp(4);
    patch.write(riff.data(), 4);
}

class ImportPageEditorRealInput : public EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        ASSERT_EQ(access(kSox, X_OK), 0) << "sox is installed by scripts/install-deps";
        ASSERT_EQ(access(kSoundFont, R_OK), 0) << "timgm6mb-soundfont is installed by scripts/install-deps";
        platform::setTestMode(false);
        clearPageSettings();
        // The library is the one drive: its way down lists no system folders.
        library = fs::path(home.path()) / "library";
        fs::create_directories(library);
        const std::string table = home.path() + "/mountinfo";
        std::ofstream(table) << "70 1 8:70 / " << library.string() << " rw,relatime shared:70 - ext4 /dev/sdd1 rw\n";
        platform::setMountTableFile(table.c_str());
        platform::setLabelFolder((home.path() + "/no-labels").c_str());
        // The file kinds' icons, as the plug-in assigns them once its settings are loaded.
        if (!UIconCache::getInstance())
            icons = std::make_unique<UIconCache>();
        FileNode::registerFileKindIcons();
        editor = makeFullEditor();
        makeLibrary();
        loadSineProgram();
    }
    void TearDown() override
    {
        EditorOnX::TearDown();
        platform::setBlockDeviceRoots(nullptr, nullptr);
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
    void sox(const fs::path& file, const std::vector<std::string>& synth)
    {
        std::vector<std::string> args = {kSox, "-q", "-n", "-r", "44100", "-b", "16", "-c", "1", file.string(), "synth"};
        args.insert(args.end(), synth.begin(), synth.end());
        ASSERT_EQ(testsupport::runProgram(args), 0) << file;
    }
    VstSample* addZone(VstSamplerPatch* patch, const char* name, int32_t low, int32_t high)
    {
        VstSample* zone = patch->getPool()->newSample(patch);
        EXPECT_NE(zone, nullptr);
        zone->setName(name);
        const std::string file = (library / "loop.wav").string();
        VstPath path(file.c_str());
        zone->setPath(&path);
        zone->setKeyRange(low, high);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }
    // The files, saved by the sampler before the page's program comes.
    void makeLibrary()
    {
        sox(library / "loop.wav", {"1", "sine", "441", "vol", "0.5"});
        addLoopRecord(library / "loop.wav", 100, 199);
        sox(library / "tone.aif", {"0.5", "sine", "660", "vol", "0.5"});
        fs::create_symlink(kSoundFont, library / "TimGM6mb.sf2");
        for (int32_t i = 1; i <= 40; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "take %02d.wav", i);
            fs::copy_file(library / "loop.wav", library / name);
        }
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        program->setName("Strings");
        addZone(program, "violins", 36, 59);
        addZone(program, "violas", 60, 71);
        addZone(program, "cellos", 72, 96);
        VstSamplerPatch* sub = program->addChild("Pizzicato");
        ASSERT_NE(sub, nullptr);
        addZone(sub, "pizz", 36, 96);
        ASSERT_TRUE(sampler->saveProgramFile((library / "Strings.fxp").c_str(), 0));
        for (int32_t p = 1; p < 128; ++p)
            sampler->setPatchName(sampler->getProgramPatch(p), ("Kit " + std::to_string(p + 1)).c_str());
        addZone(sampler->getProgramPatch(127), "last", 36, 96);
        ASSERT_TRUE(sampler->saveBankFile((library / "Kits.fxb").c_str()));
    }
    void clickAt(const UPoint& p)
    {
        x.waitPointerFree();
        x.moveTo(p.x, p.y);
        x.click();
        x.sync();
    }
    // The Browser page shown by its button, File Browser 1 listing the drive.
    void showBrowserPage()
    {
        clickAt(onRoot(kBrowserButtonX, kHeaderButtonY));
        ASSERT_TRUE(waitFor([&] { return editor->getCurrentPageIndex() == TesselEditor::kImportPage; }));
        page = static_cast<ImportController*>(editor->getController("import"));
        ASSERT_TRUE(page && page->isTypeOf("ImportController"));
        ASSERT_TRUE(waitFor([&] { return page->getTreeViewer() && page->getFolderViewer() && drive(); }));
    }
    GTreeEntry* drive()
    {
        GTree* tree = page->getTree();
        return tree && tree->getRoot() ? tree->getRoot()->getFirstChild() : nullptr;
    }
    GTreeEntry* listed(const char* name) { return browserrows::childNamed(drive(), name); }
    // The middle of an entry's row in the editor's window, on the root.
    UPoint rowOnRoot(GTreeViewerBase* viewer, GTreeEntry* entry, int32_t across = 40)
    {
        const UPoint p = browserrows::rowInWindow(viewer, entry, across);
        return onRoot(p.x, p.y);
    }
    // The drive clicked in the tree: the folder view lists the library.
    void openLibrary()
    {
        // On its icon: a click on the title of the entry already focused would rename it.
        clickAt(rowOnRoot(page->getTreeViewer(), drive(), 26));
        ASSERT_TRUE(waitFor([&] { return page->getTreeViewer()->getCurrentEntry() == drive() && listed("loop.wav"); }));
        delivered();
    }
    // The page as X shows it once it looks like the reference picture.
    platform::Bitmap pageShownLike(const char* reference)
    {
        return takenLike([this] { return pageShown(); }, [this] { settle(); }, reference, kBackground, kReferences);
    }
    std::string folderFocus()
    {
        GTreeEntry* e = page->getFolderViewer()->getCurrentEntry();
        BrowserNode* node = e ? BrowserInformer::nodeOfEntry(e) : nullptr;
        return node ? node->getName().text() : "";
    }
    int32_t folderScroll() { return -page->getFolderViewer()->getSize().top; }
    // The picture with the rows naming the test's own folder blanked: the
    // drive's title and the folder view's title line (the body's left edge
    // at `left`, its top at `top`).
    static void blankOwnFolder(platform::Bitmap& shown, ImportController* on, int32_t left, int32_t top)
    {
        auto blank = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t y = std::max(0, y0); y < y1 && y < shown.height(); ++y)
                for (int32_t px = std::max(0, x0); px < x1 && px < shown.width(); ++px)
                    shown.at(px, y) = 0xFF252930;
        };
        GTree* tree = on->getTree();
        GTreeRow row(tree && tree->getRoot() ? tree->getRoot()->getFirstChild() : nullptr);
        URect r;
        if (on->getTreeViewer()->getRowRectOf(row, r)) {
            UPoint o(r.left + 20, r.top);
            on->getTreeViewer()->localToWindow(o);
            // To the tree's scroll bar: the viewer itself is wider than its view.
            blank(o.x, o.y, left + 252, o.y + r.getHeight());
        }
        blank(left + 268, top + 64, left + 560, top + 80);
    }
    // What X shows of the editor, the test's own folder blanked.
    platform::Bitmap pageShown()
    {
        platform::Bitmap shown = shownInHost();
        blankOwnFolder(shown, page, kBodyLeft, kBodyTop);
        return shown;
    }
    // The plug-in ended with its editor and made again, its editor not yet open.
    void newPlugin()
    {
        host.closeEditor();
        delete sampler;
        sampler = nullptr;
        page = nullptr;
        editor = makeFullEditor();
    }
    static platform::Bitmap part(const platform::Bitmap& whole, int32_t left, int32_t top, int32_t w, int32_t h)
    {
        platform::Bitmap out(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t px = 0; px < w; ++px)
                out.at(px, y) = whole.at(left + px, top + y);
        return out;
    }
    // Blocks rendered until the preview has sounded and the level settled: the peak.
    float previewPeak()
    {
        float level = 0.0f;
        for (int32_t b = 0; b < 60; ++b) {
            settle();
            host.render(512);
            level = std::max(level, std::max(peak(host.outputs()[0]), peak(host.outputs()[1])));
        }
        return level;
    }

    std::unique_ptr<UIconCache> icons;
    TesselFullEditor* editor = nullptr;
    ImportController* page = nullptr;
    fs::path library;
};

TEST_F(ImportPageEditorRealInput, TheDriveListsTheLibraryAndAClickedWaveShowsItsFactsAndPlays)
{
    openOnX();
    showBrowserPage();
    EXPECT_EQ(page->getValue("browseFiles1")->getValue(), 1) << "File Browser 1's button lit";
    openLibrary();
    // The programs by name, their kinds' icons, the samples, the SoundFont.
    fieldtest::matchReferencePicture(pageShownLike("import-files-page.png"), "import-files-page.png", kBackground,
                                     kReferences);

    clickAt(rowOnRoot(page->getFolderViewer(), listed("loop.wav")));
    ASSERT_TRUE(waitFor([&] { return folderFocus() == "loop.wav"; }));
    // Mono, 16 bits, 44100 Hz, a second long, the loop from 100 to 200.
    const platform::Bitmap facts = shownInHostLike(host, [this] { settle(); }, "import-sample-info.png", 0x252930,
                                                   kReferences, kSideLeft, kSideTop, kSideWidth, kSideHeight);
    fieldtest::matchReferencePicture(facts, "import-sample-info.png", 0x252930, kReferences);

    // "Play" at the page's volume (800 of 1000, cubed): 0.512 of the file's half scale.
    clickAt(onRoot(kPlayX, kPlayY));
    ASSERT_TRUE(waitFor([&] { return page->getValue("play")->getValue() == 1; }));
    const float level = previewPeak();
    EXPECT_NEAR(level, 0.512f * 0.5f, 0.512f * 0.5f * 0.02f);
    clickAt(onRoot(kPlayX, kPlayY));
    previewPeak();
    EXPECT_LT(previewPeak(), 1e-4f) << "Play off stops the preview";
}

TEST_F(ImportPageEditorRealInput, ReopeningRestoresThePlaceScrollAndSelectionUnlessLastLocationsAreDropped)
{
    openOnX();
    showBrowserPage();
    openLibrary();
    // Three notches down the folder view, then a take picked there.
    const UPoint over = rowOnRoot(page->getFolderViewer(), listed("loop.wav"));
    x.moveTo(over.x, over.y);
    for (int i = 0; i < 3; ++i)
        x.click(5);
    x.sync();
    ASSERT_TRUE(waitFor([&] { return folderScroll() > 0; }));
    delivered();
    clickAt(rowOnRoot(page->getFolderViewer(), listed("take 20.wav")));
    ASSERT_TRUE(waitFor([&] { return folderFocus() == "take 20.wav"; }));
    const int32_t scrolled = folderScroll();
    delivered();
    const platform::Bitmap before = pageShown();
    auto expectAsLeft = [&](const char* when) {
        ASSERT_TRUE(waitFor([&] { return folderFocus() == "take 20.wav"; })) << when << ": the selection";
        EXPECT_EQ(page->getTreeViewer()->getCurrentEntry(), drive()) << when;
        EXPECT_EQ(folderScroll(), scrolled) << when;
        EXPECT_TRUE(waitFor([&] { return fieldtest::comparePictures(pageShown(), before, kBackground).withinTolerance(); }))
            << when << ": the page looks as it was left";
    };

    // The editor closed and opened again: its pages' views are built anew.
    host.closeEditor();
    openOnX();
    showBrowserPage();
    expectAsLeft("the editor reopened");

    // The plug-in made anew (as a host reloads a project): the pages come
    // from the settings the last one left.
    newPlugin();
    openOnX();
    showBrowserPage();
    expectAsLeft("a new plug-in");

    // With the last locations dropped, a new plug-in starts at its drives.
    ASSERT_TRUE(getDefaultPool()->setInt("import", "dropLastLocations", 1));
    newPlugin();
    openOnX();
    showBrowserPage();
    delivered();
    EXPECT_EQ(folderFocus(), "");
    EXPECT_EQ(folderScroll(), 0);
    EXPECT_NE(page->getTreeViewer()->getCurrentEntry(), drive());
}

// A removable drive holding an E-mu disc: "Disc" shows the disc page, a
// second press searches the drives, and the page shows the disc found,
// titled by it.
TEST_F(ImportPageEditorRealInput, DiscSearchesTheDrivesAndThePageShowsTheSamplerDiscFound)
{
    const fs::path sys = fs::path(home.path()) / "sys", dev = fs::path(home.path()) / "dev";
    fs::create_directories(sys / "block" / "sdb");
    fs::create_directories(dev);
    std::ofstream(sys / "block" / "sdb" / "removable") << "1\n";
    {
        std::string image(8192, '\0');
        image.replace(0, 4, "EMU3");
        std::ofstream(dev / "sdb", std::ios::binary) << image;
    }
    platform::setBlockDeviceRoots(sys.c_str(), dev.c_str());
    openOnX();
    showBrowserPage();
    // The first press shows the disc page, the second searches the drives.
    clickAt(onRoot(kDiscX, kDiscY));
    ASSERT_TRUE(waitFor([&] { return page->getCurrentPage() == 0; }));
    EXPECT_EQ(page->getValue("browseDisc")->getValue(), 1) << "the Disc button lit";
    clickAt(onRoot(kDiscX, kDiscY));
    ASSERT_TRUE(waitFor([&] { return drive() != nullptr; })) << "no disc found";
    BrowserNode* disc = BrowserInformer::nodeOfEntry(drive());
    ASSERT_TRUE(disc);
    EXPECT_STREQ(disc->getName().text(), "EMU 3/4");
    fieldtest::matchReferencePicture(shownInHostLike(host, [this] { settle(); }, "import-disc-page.png", kBackground,
                                                     kReferences),
                                     "import-disc-page.png", kBackground, kReferences);
}

// Ctrl with the Browser button opens the browser window beside the editor
// instead: the same body with a page of its own, which takes the room when
// the window is made larger.
TEST_F(ImportPageEditorRealInput, CtrlWithTheBrowserButtonOpensTheBrowserWindowWithAPageOfItsOwn)
{
    openOnX();
    // The editor's top 440 down the screen: the browser has no room for its
    // whole height below the editor's full layout, and is made lower to the
    // 440 above it, title and borders included, the same with a window manager and without.
    const Window hostWindow = Window(host.editorWindow());
    const auto editorTop = [&] { return x.rootOrigin(hostedRootOnX(x, host)).second; };
    // A window manager puts the frame where asked: the editor lands lower by its title, asked again.
    for (int32_t asked = 440, move = 0; move < 3 && editorTop() != 440; ++move) {
        const int32_t before = editorTop();
        XMoveWindow(x.display(), hostWindow, 100, asked);
        x.sync();
        waitFor([&] { return editorTop() != before; });
        asked += 440 - editorTop();
    }
    ASSERT_EQ(editorTop(), 440) << "the host's window did not go where it was moved";
    delivered();
    const int32_t shownPage = editor->getCurrentPageIndex();
    // A click into the editor first: it takes the keyboard, so it hears Ctrl go down.
    ASSERT_NO_FATAL_FAILURE(clickForKeys(onRoot(kBrowserButtonX + 230, kHeaderButtonY)));
    delivered();
    const UPoint button = onRoot(kBrowserButtonX, kHeaderButtonY);
    x.waitPointerFree();
    x.moveTo(button.x, button.y);
    // Ctrl held through the click, let go once the editor has taken it, as a hand does.
    x.keyDown(XK_Control_L);
    x.click();
    delivered();
    x.keyUp(XK_Control_L);
    x.sync();
    auto* panels = static_cast<VstPanelController*>(editor->getController("panels"));
    ASSERT_TRUE(panels);
    PanelItem* item = panels->findPanel("importBrowserWindow");
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitFor([&] { return item->isOpen() && item->getWindow(); }));
    EXPECT_EQ(editor->getCurrentPageIndex(), shownPage);
    auto* own = static_cast<ImportController*>(item->getController());
    ASSERT_TRUE(own && own->isTypeOf("ImportController"));
    EXPECT_NE(own, editor->getController("import"));
    ASSERT_TRUE(waitFor([&] { return own->getFolderViewer() && own->getTree()->getRoot()->getFirstChild(); }));
    const platform::WindowHandle window = item->getWindow()->getHandle();
    const platform::Bitmap shown =
        shownLike(window, [this] { settle(); }, "import-browser-window.png", 0x252930, kReferences,
                  [own](platform::Bitmap& picture) { blankOwnFolder(picture, own, 0, 0); });
    fieldtest::matchReferencePicture(shown, "import-browser-window.png", 0x252930, kReferences);

    // 160 pixels wider and 80 taller: the folder view takes them, the right column moves along.
    const int32_t folderWidth = own->getFolderViewer()->getParent()->getWidth();
    XWindowAttributes a{};
    const Window native = Window(platform::nativeWindow(window));
    XGetWindowAttributes(x.display(), native, &a);
    XResizeWindow(x.display(), native, unsigned(a.width + 160), unsigned(a.height + 80));
    x.sync();
    EXPECT_TRUE(waitFor([&] { return own->getFolderViewer()->getParent()->getWidth() == folderWidth + 160; }))
        << "the folder view is " << own->getFolderViewer()->getParent()->getWidth() << " wide";
}

} // namespace importpageeditor
