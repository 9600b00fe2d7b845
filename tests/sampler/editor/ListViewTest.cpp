// The program list over a sampler in this process: what X shows of it at each
// row height (exact: TESSEL_WRITE_REFERENCES=1 writes the pictures instead,
// look at them whole before committing), files dropped on its rows, and the
// feedback and drop of items dragged over it, also after the host replaced
// the program tree during the drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ListViewDragFeedback.h"
#include "sampler/browser/PathImportItem.h"
#include "sampler/browser/VstSamplesPack.h"
#include "sampler/editor/VsListView.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/RegionXml.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace listviewtest {

using namespace plugintest;

// Window, frame and view share this size and start at (0, 0), so a point means the same in all
// three. The height holds 24 rows of 10 px or 15 rows of 16 px.
constexpr int32_t kWidth = 180, kHeight = 240;

// SetUp() makes the sampler but no window, so a test can fill the program tree before or after
// open(). The helpers idle(), shot() and rowPoint() use the window, frame or view and need open()
// first; program(), addZone() and write() need only the sampler.
class ListViewWindow : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // A failure here ends SetUp() with the sampler still null. gtest calls TearDown() even
        // then, which is why TearDown() checks its pointers.
        ASSERT_TRUE(skin.begin(512));
        sampler = new VstSamplerEdit(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        // DropsOntoAReplacedTreeOrAFullPatchAreRefused packs its zones through
        // IListDragHandler::get(), so the handler has to be in place before a test body runs.
        ListViewDragFeedback::installListDragHandler();
    }
    void TearDown() override
    {
        // A fatal assertion between pressing and releasing a key leaves the test early, as the
        // Ctrl drop in FilesDroppedOnARowGoIntoItsProgram could. Releasing both keys here keeps
        // them from staying down for the next test.
        platform::injectKeyState(platform::VK_CONTROL, false);
        platform::injectKeyState(platform::VK_SHIFT, false);
        // The view was built on the sampler, so the window closes, and its messages are pumped,
        // before the sampler is deleted. It is null in tests that never call open().
        if (window)
            window->close();
        pump();
        if (sampler) {
            sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
            delete sampler;
        }
        skin.end();
        ControllerFixture::TearDown();
    }
    void open()
    {
        window = new UWindow(URect(0, 0, kWidth, kHeight), 0, FString("list"));
        frame = new CFrame(CRect(0, 0, kWidth, kHeight));
        view = new VsListView(CRect(0, 0, kWidth, kHeight), nullptr, 0, sampler);
        frame->addView(view);
        window->addView(frame);
        // ASSERT_TRUE needs a function that returns void, so open() leaves its results in the
        // fields instead of returning them.
        ASSERT_TRUE(window->show());
        pump();
    }
    // Slots count from 0 while the list numbers programs from 1: program(6) is shown as "07.
    // Strings" and program(99) as "100. Pad".
    VstSamplerPatch* program(int32_t slot) { return sampler->getProgramPatch(slot); }
    // Makes a zone on a single key that is also its root: key 40 gives the range 40 to 40. No
    // audio is read; `loaded` only sets the zone's flag. The pointer returned is good only until
    // the programs are cleared.
    VstSample* addZone(VstSamplerPatch* patch, const char* name, int32_t key, bool loaded = true)
    {
        VstSample* zone = patch->getPool()->newSample(patch);
        zone->setName(name);
        zone->setKeyRange(key, key);
        zone->rootKey = key;
        zone->loaded = loaded ? 1 : 0;
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }
    // Program 1 open: an open folder of two zones (one selected), a hidden
    // closed folder, three zones (one muted, one not loaded, one edited);
    // "07. Strings" closed with a zone; "100. Pad" selected.
    void buildTree()
    {
        // The rows this gives, from 0: Keys, Layer, Soft, Hard, Hidden, then the program's own
        // three zones. Tests rely on these 8 rows, so a zone or folder added here changes their
        // counts, scroll positions and pictures.
        VstSamplerPatch* first = program(0);
        first->setName("Keys");
        first->setExpanded(true);
        VstSamplerPatch* folder = first->addFolder();
        folder->setName("Layer");
        folder->setExpanded(true);
        addZone(folder, "Soft", 40)->setSelected(true);
        addZone(folder, "Hard", 41);
        VstSamplerPatch* hidden = first->addFolder();
        hidden->setName("Hidden");
        hidden->setMuted(true, false);
        // "Ghost" takes no row, because its folder is never expanded.
        addZone(hidden, "Ghost", 42);
        addZone(first, "Muted", 43)->mute = 1;
        addZone(first, "Unloaded", 44, false);
        VstSample* edited = addZone(first, "Edited", 45);
        edited->setSelected(true);
        program(6)->setName("Strings");
        addZone(program(6), "Violin", 50);
        program(99)->setName("Pad");
        program(99)->setSelected(true);
        sampler->setEditPatch(first);
        // Being edited and being selected are separate states: "Soft" and "Pad" are only selected,
        // "Edited" is both.
        sampler->setEditSample(edited);
    }
    void idle()
    {
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    platform::Bitmap shot()
    {
        view->invalidate();
        return xscreenshot::shown(window->getHandle(), {0, 0, kWidth, kHeight}, [this] { idle(); });
    }
    void matchExactly(const platform::Bitmap& image, const char* name)
    {
        editortest::matchReferenceExactly(image, testsupport::sourcePath("tests/fixtures/tessel-skin") + "/" + name);
    }
    // The centre of list row n as the view's parent sees it.
    UPoint rowPoint(int32_t n) { return UPoint(60, n * view->getRowHeight() + view->getRowHeight() / 2); }
    // Saves the slot as it is at the time of the call, so zones have to be added before it. Zones
    // added later are not in the file.
    std::string write(const char* name, int32_t slot)
    {
        const std::string path = (std::filesystem::path(home.path()) / name).string();
        EXPECT_TRUE(sampler->saveProgramFile(path.c_str(), slot));
        return path;
    }
    std::string wave(const char* name)
    {
        const auto path = std::filesystem::path(home.path()) / name;
        // The samples are a repeating ramp: frame 0 gives 0, frame 99 gives 9900 and frame 100
        // gives 0 again, so each value fits int16_t.
        writeBytes(path, waveBytes(44100, 4410, [](int32_t n) { return int16_t(n % 100 * 100); }));
        return path.string();
    }
    static std::vector<std::string> names(VstSamplerPatch* patch)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < patch->getSampleCount(); ++i) {
            // The buffer is cleared for each zone, so a name that is not written comes out empty
            // instead of repeating the one before.
            char name[128] = {};
            patch->getSample(i)->getName(name);
            out.emplace_back(name);
        }
        return out;
    }

    // Members are destroyed in reverse order, so the temporary home outlasts `skin`, declared
    // after it.
    testsupport::TempHome home;
    editortest::SkinnedViewSetup skin;
    VstSamplerEdit* sampler = nullptr;
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    VsListView* view = nullptr;
};

// The tree at the five row heights, then with the focus (the edit frame's
// other colour) and scrolled to "100. Pad", selected.
TEST_F(ListViewWindow, ShowsTheTreeAtEachRowHeight)
{
    buildTree();
    open();
    struct Case
    {
        double zoom;
        int32_t rowHeight;
        const char* reference;
    };
    // Row height does not grow evenly with zoom: each quarter up to 0.75 adds one pixel, the last
    // adds three.
    for (const Case& c : {Case{0.0, 10, "list-zoom-0.png"}, Case{0.25, 11, "list-zoom-25.png"},
                          Case{0.5, 12, "list-zoom-50.png"}, Case{0.75, 13, "list-zoom-75.png"},
                          Case{1.0, 16, "list-zoom-100.png"}}) {
        SCOPED_TRACE(c.reference);
        // The second argument is the scroll position and the fourth the zoom, as the scrolled
        // picture further down uses them.
        view->setViewArea(0.0, 0.0, 0.0, c.zoom);
        EXPECT_EQ(view->getRowHeight(), c.rowHeight);
        matchExactly(shot(), c.reference);
    }
    view->setViewArea(0.0, 0.0, 0.0, 1.0);
    // Nothing takes the focus away again, so list-pad.png is also taken with it.
    view->focusIn();
    matchExactly(shot(), "list-focus.png");
    // 8 rows of program 1, then one per program: "100. Pad" is row 106.
    const int32_t total = view->countRows(nullptr);
    // There are 128 programs: the open one takes 8 rows and the other 127 one each, 135 in all.
    EXPECT_EQ(total, 8 + 127);
    // A scroll position is the first row divided by the rows beyond one page. Aiming at 105.5
    // keeps rounding in the division from landing on row 104. Row 105 is then at the top and "100.
    // Pad" second.
    view->setViewArea(0.0, 105.5 / (total - VsListView::kPageRows), 0.0, 1.0);
    EXPECT_EQ(view->getFirstVisibleRow(), 105);
    matchExactly(shot(), "list-pad.png");
}

// The row counts and the scroll model: closed patches are one row, and
// scrolling to a program below the window shows it.
TEST_F(ListViewWindow, ScrollsToAProgramOutOfSight)
{
    buildTree();
    open();
    EXPECT_EQ(view->countRows(program(0)), 8);
    EXPECT_EQ(view->countRows(program(6)), 1);
    VstSamplerPatch* patch = nullptr;
    // Starts at a value that is no zone index, so the check below shows that findRow() wrote it.
    int32_t zone = -2;
    // Rows 0 to 3 are Keys, Layer, Soft and Hard, so row 3 is zone 1 of the folder, not of the
    // program.
    ASSERT_TRUE(view->findRow(3, patch, zone));
    EXPECT_EQ(patch->getName(), "Layer");
    EXPECT_EQ(zone, 1);
    view->scrollToProgram(program(99));
    // Above program(99) stand the 8 rows of program(0) and one for each of the 98 programs between
    // them: 106.
    EXPECT_DOUBLE_EQ(view->getScrollPosition(), (8.0 + 98) / (view->countRows(nullptr) - VsListView::kPageRows));
    VsListView::Row row;
    ASSERT_TRUE(view->rowAtPoint(UPoint(60, 1), row));
    EXPECT_EQ(row.patch, program(99)) << "the program starts the window";
    view->scrollToProgram(program(99));
    EXPECT_DOUBLE_EQ(view->getScrollPosition(), (8.0 + 98) / (view->countRows(nullptr) - VsListView::kPageRows))
        << "a program in sight stays where it is";
    view->scrollToProgram(program(0));
    EXPECT_DOUBLE_EQ(view->getScrollPosition(), 0.0);
}

// A single ".fxp" replaces the row's program, and one Undo brings back what
// it held; with Ctrl it adds; "loop.fxp.wav" is audio and adds a zone.
TEST_F(ListViewWindow, FilesDroppedOnARowGoIntoItsProgram)
{
    addZone(program(0), "FromFile", 60);
    // The upper-case extension makes the drop below also check that a program file is recognised
    // whatever its case.
    const std::string fxp = write("Saved.FXP", 0);
    addZone(program(1), "Old", 30);
    open();
    // With every program closed, row n is program(n), which the rowPoint() calls below depend on.
    ASSERT_EQ(view->countRows(program(0)), 1);
    // onDropFiles() takes writable char pointers, so the path is copied into a string that
    // outlives the calls using it.
    std::string text = fxp;
    char* paths[] = {text.data()};
    ASSERT_TRUE(view->onDropFiles(paths, 1, 0, rowPoint(1)));
    EXPECT_EQ(names(program(1)), std::vector<std::string>{"FromFile"}) << "the program file replaced the content";
    ASSERT_TRUE(sampler->getClipboard()->undo());
    EXPECT_EQ(names(program(1)), std::vector<std::string>{"Old"});

    // The drop calls pass the same arguments with and without Ctrl, so the key reaches them only
    // through this injected state.
    platform::injectKeyState(platform::VK_CONTROL, true);
    ASSERT_TRUE(view->onDropFiles(paths, 1, 0, rowPoint(1)));
    platform::injectKeyState(platform::VK_CONTROL, false);
    auto both = names(program(1));
    // Sorted because the test does not fix where the added zones go among the old ones.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"FromFile", "Old"})) << "Ctrl adds the program's zones";

    std::string audio = wave("loop.fxp.wav");
    char* audioPaths[] = {audio.data()};
    ASSERT_TRUE(view->onDropFiles(audioPaths, 1, 0, rowPoint(2)));
    // Only the last extension is cut from the name, so "loop.fxp.wav" becomes "loop.fxp".
    EXPECT_EQ(names(program(2)), std::vector<std::string>{"loop.fxp"}) << "added as a zone";
    // Even at 16 px a row, 128 closed programs end at y = 2048.
    EXPECT_FALSE(view->onDropFiles(audioPaths, 1, 0, UPoint(60, 100000))) << "below the last row";
}

// The texts a drag shows over the list: zones moved or copied, into a new
// folder with Ctrl; program files replace unless Shift, audio merges unless Shift.
TEST_F(ListViewWindow, TheFeedbackSaysWhatADropDoes)
{
    // This test never calls open(): the feedback texts need the sampler and the pack but no
    // window.
    auto* pack = new VstSamplesPack;
    for (const char* n : {"A", "B", "C"})
        pack->add(addZone(program(0), n, 40));
    auto* drag = new UDragPack(pack, nullptr, 0);
    {
        // The inner block ends this feedback before the drag and the pack are released.
        ListViewSamplesFeedback zones(sampler, pack);
        EXPECT_EQ(std::string(zones.getText().text()), "Move 3 Samples");
        zones.chooseOptions(drag, kModifierAlt);
        // Whether Alt copies is left to the drag, so the test compares with its answer and builds
        // the expected text from it.
        EXPECT_EQ(zones.isCopy(), drag->isCopy(kModifierAlt));
        zones.chooseOptions(drag, kModifierCtrl | kModifierAlt);
        EXPECT_EQ(std::string(zones.getText().text()),
                  std::string(zones.isCopy() ? "Copy" : "Move") + " 3 Samples\ninto new folder");
        EXPECT_TRUE(zones.getOptions().getMerge()) << "zones from a list always merge";
    }
    struct Case
    {
        const char* file;
        int32_t modifiers;
        const char* text;
    };
    // None of these files is created, so the text follows from the name alone. The last extension
    // sets the default and Shift turns it round: "one.fxp" replaces, "one.FXP" with Shift merges.
    for (const Case& c : {Case{"one.fxp", 0, "Import 1 item\n(Replace)"}, Case{"one.FXP", kModifierShift, "Import 1 item\n(Merge)"},
                          Case{"one.wav", 0, "Import 1 item\n(Merge)"}, Case{"one.wav", kModifierShift, "Import 1 item\n(Replace)"},
                          Case{"one.fxp.wav", 0, "Import 1 item\n(Merge)"}}) {
        SCOPED_TRACE(c.file);
        auto* items = new ImportItems;
        auto* item = new PathImportItem(new FNPath((std::string(home.path()) + "/" + c.file).c_str(), kPathFile));
        items->add(item);
        item->removeReference();
        ListViewImportFeedback feedback(sampler, items);
        EXPECT_EQ(std::string(feedback.getText().text()), "Import 1 item\n(Merge)") << "before the first move";
        feedback.chooseOptions(drag, c.modifiers);
        EXPECT_EQ(std::string(feedback.getText().text()), c.text);
    }
    drag->release();
    pack->removeReference();
}

// Drops that must refuse: a target that a chunk load freed during the drag,
// zones that went with it, and a new folder in a patch that holds 128.
TEST_F(ListViewWindow, DropsOntoAReplacedTreeOrAFullPatchAreRefused)
{
    open();
    VstSample* zone = addZone(program(0), "Moved", 40);
    // packSelectedZones() takes only selected zones, so this comes before the packing.
    zone->setSelected(true);
    auto* pack = cmCast<VstSamplesPack>(IListDragHandler::get()->packSelectedZones(program(0)));
    ASSERT_TRUE(pack);
    auto* drag = new UDragPack(pack, view, 8);
    auto* feedback = new ListViewSamplesFeedback(sampler, pack);
    drag->setFeedback(feedback);
    // Set before the clear, so the feedback is left holding a program that no longer exists when
    // the first drop comes.
    feedback->getOptions().setTarget(program(1));
    // The host loads a chunk: every program, zone and folder is new.
    sampler->clearProgramsFrom(0);
    feedback->updateText();
    EXPECT_EQ(std::string(feedback->getText().text()), "") << "no name read from a freed zone";
    EXPECT_EQ(view->onDrop(UPoint(10, 10), drag), 0);
    // program(1) is looked up again and is now a live target, so only the missing zones can make
    // this second drop refuse.
    feedback->getOptions().setTarget(program(1));
    EXPECT_EQ(view->onDrop(UPoint(10, 10), drag), 0) << "the zones are gone";
    EXPECT_EQ(program(1)->getSampleCount(), 0);
    drag->release();
    pack->removeReference();

    VstSamplerPatch* full = program(2);
    // addFolder() returns null once the patch is full, which ends the loop; the assertion after it
    // pins the limit at 128.
    while (full->addFolder())
        ;
    ASSERT_EQ(full->getChildCount(), 128);
    // The first zone went with the clear, so this half needs a new zone, pack and drag.
    VstSample* again = addZone(program(0), "Again", 40);
    again->setSelected(true);
    pack = cmCast<VstSamplesPack>(IListDragHandler::get()->packSelectedZones(program(0)));
    drag = new UDragPack(pack, view, 8);
    feedback = new ListViewSamplesFeedback(sampler, pack);
    drag->setFeedback(feedback);
    // Ctrl asks for a new folder, the one thing the full patch cannot take.
    feedback->chooseOptions(drag, kModifierCtrl);
    feedback->getOptions().setTarget(full);
    EXPECT_EQ(view->onDrop(UPoint(10, 10), drag), 0) << "no room for a new folder";
    EXPECT_EQ(full->getTotalSampleCount(), 0);
    drag->release();
    pack->removeReference();
}

// A region-XML text dropped on a row makes its zones there.
TEST_F(ListViewWindow, ARegionTextDroppedOnARowMakesItsZones)
{
    open();
    VstSample* source = addZone(program(0), "Region", 70);
    const VstPath file(wave("region.wav").c_str());
    source->setPath(&file);
    std::string xml = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
    // writeRegionXml() appends to the string, so the opening tag is written before it and the
    // closing tag after.
    ASSERT_TRUE(writeRegionXml(*source, xml, 1));
    xml += "</vst-xml>";
    auto* text = new CmString(xml.c_str());
    auto* drag = new UDragPack(text, nullptr, 0);
    text->removeReference();
    // Entering the view is what gives the drag its feedback, so it has to come before
    // getFeedback().
    ASSERT_TRUE(view->onDragEnter(UPoint(0, 0), drag));
    auto* feedback = dynamic_cast<ListViewDragFeedback*>(drag->getFeedback());
    ASSERT_TRUE(feedback);
    // The target is set by hand because no drag move over a row is sent. The point given to
    // onDrop() lies on the first row, yet the zone arrives in program(3).
    feedback->getOptions().setTarget(program(3));
    EXPECT_EQ(view->onDrop(UPoint(10, 10), drag), 2);
    EXPECT_EQ(names(program(3)), std::vector<std::string>{"Region"});
    EXPECT_EQ(program(3)->getSample(0)->keyLow, 70) << "a region keeps its own keys";
    drag->release();
}

} // namespace listviewtest
