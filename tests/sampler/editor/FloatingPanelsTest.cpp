// The editor's floating panels as a person meets them through the X server
// (XTest, with a window manager and without): the macro page's toggles open
// and close one window each, the window's close box switches its toggle off,
// keys pressed in a panel run the editor's key commands, the panels stay
// above the host's window and all go with the editor.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <string>

#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VstPanelController.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/support/XTestInput.h"

namespace floatingpanels {

using namespace editortest;

// The macro page's panel toggles: 56 wide from 484 every 60, 64 down.
constexpr int32_t kToggleLeft = 484, kToggleStep = 60, kToggleTop = 64;
enum Toggle : int32_t { kModulation, kCondTrig, kAlternate, kQuickControls, kBrowser };
const char* const kPanelNames[] = {"modulationPanel", "condtrigPanel", "alternatePanel", "quickControlsPanel",
                                   "importBrowserWindow"};

class FloatingPanelsRealInput : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        editor = makeFullEditor();
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        panels = cmCast<VstPanelController>(editor->findController("panels"));
        ASSERT_TRUE(panels);
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
        EditorFixture::TearDown();
    }
    PanelItem* item(Toggle t) { return panels->findPanel(kPanelNames[t]); }
    void clickToggle(Toggle t)
    {
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(left + kToggleLeft + kToggleStep * t + 28, top + kToggleTop + 10);
        x.click();
        x.sync();
    }
    static Window xOf(PanelItem* panel)
    {
        UWindow* w = panel ? panel->getWindow() : nullptr;
        return w && w->getHandle() ? Window(platform::nativeWindow(w->getHandle())) : None;
    }
    // Opens the panel by its toggle and waits until X shows it (and openbox framed it).
    Window openByClick(Toggle t)
    {
        clickToggle(t);
        const bool shown = testsupport::pumpUntil(
            [&] {
                XWindowAttributes a{};
                const Window w = xOf(item(t));
                return w && XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
            },
            settled);
        EXPECT_TRUE(shown) << kPanelNames[t] << " never showed";
        if (!shown)
            return None;
        wmtest::waitManaged(x, xOf(item(t)), settled);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return testsupport::shownOnX(x.display(), xOf(item(t))); }, settled));
        return xOf(item(t));
    }
    int32_t countTopLevels() { return int32_t(platform::getTopLevelWindows().size()); }

    testsupport::XTestInput x;
    TesselFullEditor* editor = nullptr;
    VstPanelController* panels = nullptr;
    std::function<void()> settled = [this] { settleHost(); };
};

TEST_F(FloatingPanelsRealInput, ATogglesClickOpensOneWindowAndTheNextClosesIt)
{
    const int32_t before = countTopLevels();
    ASSERT_NE(openByClick(kCondTrig), None);
    PanelItem* panel = item(kCondTrig);
    EXPECT_EQ(panel->getValue()->getValue(), 1);
    EXPECT_EQ(countTopLevels(), before + 1);
    platform::WindowHandle handle = panel->getWindow()->getHandle();
    // On again, as the commands ask for it, and through the value's outside face: still the one window.
    EXPECT_TRUE(panels->showPanel("condtrigPanel"));
    panel->getValue()->getIValue2()->setValue(1);
    EXPECT_EQ(countTopLevels(), before + 1);
    EXPECT_EQ(panel->getWindow()->getHandle(), handle);
    EXPECT_EQ(panel->getValue()->getValue(), 1);

    clickToggle(kCondTrig);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !panel->isOpen(); }, settled)) << "the second click left it open";
    EXPECT_EQ(panel->getValue()->getValue(), 0);
    EXPECT_FALSE(platform::isWindow(handle));
    EXPECT_EQ(countTopLevels(), before);
}

TEST_F(FloatingPanelsRealInput, ItsCloseBoxSwitchesItsToggleOff)
{
    const Window shown = openByClick(kAlternate);
    ASSERT_NE(shown, None);
    PanelItem* panel = item(kAlternate);
    Display* d = x.display();
    if (testsupport::windowManagerName().empty()) {
        // No window manager draws a close box: what its click sends, from the server.
        wmtest::askToClose(d, shown);
        x.sync();
    } else {
        // openbox's close button ends its title bar on the right.
        const std::string extents = wmtest::property(d, shown, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4 * sizeof(long));
        const long* e = reinterpret_cast<const long*>(extents.data());
        const Window frame = wmtest::frameOf(d, shown);
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
        const auto [fx, fy] = x.rootOrigin(frame);
        x.moveTo(fx + a.width - int(e[1]) - 10, fy + int(e[2]) / 2);
        x.click();
        x.sync();
    }
    EXPECT_TRUE(testsupport::pumpUntil([&] { return panel->getValue()->getValue() == 0; }, settled))
        << "the close box left the toggle on";
    EXPECT_FALSE(panel->isOpen());
    // Then the toggle opens it again.
    EXPECT_NE(openByClick(kAlternate), None);
}

TEST_F(FloatingPanelsRealInput, ClosingTheEditorClosesEveryPanel)
{
    ASSERT_NE(openByClick(kModulation), None);
    ASSERT_NE(openByClick(kBrowser), None);
    const platform::WindowHandle first = item(kModulation)->getWindow()->getHandle();
    const platform::WindowHandle second = item(kBrowser)->getWindow()->getHandle();
    host.closeEditor();
    for (Toggle t : {kModulation, kBrowser}) {
        EXPECT_FALSE(item(t)->isOpen()) << kPanelNames[t];
        EXPECT_EQ(item(t)->getValue()->getValue(), 0) << kPanelNames[t];
    }
    EXPECT_FALSE(platform::isWindow(first));
    EXPECT_FALSE(platform::isWindow(second));
}

TEST_F(FloatingPanelsRealInput, F7PressedInAPanelShowsTheKeyZonePage)
{
    const Window shown = openByClick(kCondTrig);
    ASSERT_NE(shown, None);
    const platform::WindowHandle handle = item(kCondTrig)->getWindow()->getHandle();
    // A click into the panel gives it the keys.
    const auto [left, top] = x.rootOrigin(shown);
    x.moveTo(left + 300, top + 100);
    x.click();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return platform::getFocus() && platform::getTopLevel(platform::getFocus()) == handle; }, settled))
        << "the panel never took the focus";
    ASSERT_NE(editor->getCurrentPageIndex(), TesselEditor::kKeyzonesPage);
    x.tapKey(XK_F7);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return editor->getCurrentPageIndex() == TesselEditor::kKeyzonesPage; }, settled))
        << "F7 in the panel never reached the editor's key commands";
    EXPECT_TRUE(item(kCondTrig)->isOpen());
}

TEST_F(FloatingPanelsRealInput, APanelStaysAboveTheHostsWindow)
{
    const Window shown = openByClick(kModulation);
    ASSERT_NE(shown, None);
    Display* d = x.display();
    Window transientFor = None;
    ASSERT_TRUE(XGetTransientForHint(d, shown, &transientFor));
    // The test host's window is its own top-level window.
    EXPECT_EQ(transientFor, Window(host.editorWindow()));
    // Under openbox the state is what it keeps; without one what it will read.
    bool above = false;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] {
            const std::string state = wmtest::property(d, shown, "_NET_WM_STATE");
            const Atom wanted = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
            for (size_t i = 0; i + sizeof(long) <= state.size(); i += sizeof(long))
                above = above || Atom(*reinterpret_cast<const long*>(state.data() + i)) == wanted;
            return above;
        },
        settled))
        << "the panel is not kept above";
}

// What X shows of a panel and of the macro page's row with its toggle lit,
// against the references looked at once.
TEST_F(FloatingPanelsRealInput, AnOpenPanelShowsItsTemplateAndItsToggleLit)
{
    ASSERT_NE(openByClick(kCondTrig), None);
    const platform::Bitmap shown = platform::readPixels(item(kCondTrig)->getWindow()->getHandle());
    ASSERT_EQ(shown.width(), 784);
    ASSERT_EQ(shown.height(), 300);
    fieldtest::matchReferencePicture(shown, "condtrig-panel.png", 0x252930, "tests/fixtures/tessel-skin");

    const platform::Bitmap editorShown = shownInHost();
    ASSERT_EQ(editorShown.width(), TesselEditor::kWidth);
    // The area buttons and the panel toggles, 60 to 88 down.
    platform::Bitmap row(784, 28);
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x0 = 0; x0 < 784; ++x0)
            row.at(x0, y) = editorShown.at(8 + x0, 60 + y);
    fieldtest::matchReferencePicture(row, "macro-panel-toggles.png", 0x252930, "tests/fixtures/tessel-skin");
}

// The modulation panel shows the sound page's modulation rows of the edited
// zone; an edit made in the panel is the zone's, and the sound page shows it.
TEST_F(FloatingPanelsRealInput, TheModulationPanelEditsWhatTheSoundPageShows)
{
    loadSineProgram();
    delivered(x, settled);
    const Window shown = openByClick(kModulation);
    ASSERT_NE(shown, None);
    const platform::Bitmap panel = platform::readPixels(item(kModulation)->getWindow()->getHandle());
    ASSERT_EQ(panel.width(), 784);
    ASSERT_EQ(panel.height(), 300);
    fieldtest::matchReferencePicture(panel, "modulation-panel.png", 0x252930, "tests/fixtures/tessel-skin");

    // Row 1's source range, 100 as loaded, typed as 50 in the panel's adjust box (a double click edits).
    const auto [left, top] = x.rootOrigin(shown);
    x.moveTo(left + 548 + 64 + 28, top + 28 + 16 + 9);
    x.doubleClick();
    delivered(x, settled);
    ASSERT_TRUE(x.typeText("50"));
    x.tapKey(XK_Return);
    delivered(x, settled);
    platform::Bitmap edited;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] {
            edited = platform::readPixels(item(kModulation)->getWindow()->getHandle());
            return fieldtest::comparePictures(edited, panel, 0x252930).differing > 0;
        },
        settled))
        << "the typed range changed nothing";

    // The sound page (F9), its modulation frame by its switch: the same rows and range as the panel.
    host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
    host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
    ASSERT_TRUE(fullLayoutShownOnX(x));
    const auto [editorLeft, editorTop] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(editorLeft + 212 + 44, editorTop + 52 + 20);
    x.click();
    delivered(x, settled);
    EXPECT_TRUE(item(kModulation)->isOpen());
    // On a small screen the panel may cover the frame; it goes, the page keeps its own views.
    item(kModulation)->close(false);
    delivered(x, settled);
    // Inside the frame's one-pixel border, pixel for pixel, once X shows the frame.
    platform::Bitmap frame(782, 298), inPanel(782, 298);
    for (int32_t y = 0; y < 298; ++y)
        for (int32_t x0 = 0; x0 < 782; ++x0)
            inPanel.at(x0, y) = edited.at(1 + x0, 1 + y);
    testsupport::pumpUntil(
        [&] {
            const platform::Bitmap page = shownInHost();
            for (int32_t y = 0; y < 298; ++y)
                for (int32_t x0 = 0; x0 < 782; ++x0)
                    frame.at(x0, y) = page.at(8 + 1 + x0, 52 + 36 + 28 + 1 + y);
            return fieldtest::comparePictures(frame, inPanel, 0x252930).differing == 0;
        },
        settled);
    EXPECT_EQ(fieldtest::comparePictures(frame, inPanel, 0x252930).differing, 0)
        << "the sound page shows another modulation than the panel";
}

// The editor goes while its panels are open and input for them waits: the
// panels go with it, nothing queued reaches what is gone.
TEST_F(FloatingPanelsRealInput, TheEditorDestroyedWithPanelsOpen)
{
    const Window shown = openByClick(kModulation);
    ASSERT_NE(shown, None);
    ASSERT_NE(openByClick(kAlternate), None);
    const auto [left, top] = x.rootOrigin(shown);
    x.moveTo(left + 100, top + 100);
    x.click();
    x.tapKey(XK_F7);
    x.sync();
    // A host ending the plug-in with its editor open: effClose alone, which deletes the sampler.
    host.dispatch(vst::effClose);
    sampler = nullptr;
    for (int i = 0; i < 20; ++i) {
        platform::pumpPending();
        controller->onIdle(false);
        platform::sleepMilliseconds(5);
    }
    for (platform::WindowHandle w : platform::getTopLevelWindows())
        EXPECT_NE(platform::nativeWindow(w), uintptr_t(shown)) << "a panel outlived its editor";
}

// ---- without real input --------------------------------------------------------------------

class FloatingPanels : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor();
        ASSERT_EQ(host.openEditor(), 1);
        pump();
        panels = cmCast<VstPanelController>(editor->findController("panels"));
        ASSERT_TRUE(panels);
    }
    void TearDown() override
    {
        host.closeEditor();
        EditorFixture::TearDown();
    }
    TesselFullEditor* editor = nullptr;
    VstPanelController* panels = nullptr;
};

TEST_F(FloatingPanels, TheFullEditorsPanelsInOrderWithTheirStyles)
{
    ASSERT_EQ(panels->countPanels(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(panels->getPanelAt(i)->getName().equals(kPanelNames[i])) << i;
        EXPECT_EQ(panels->getPanelAt(i)->getStyle(), i == 4 ? 12499 : 8402) << i;
    }
    UValue* v = panels->getParameter("alternatePanel");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->getTarget(), static_cast<CmObject*>(panels));
    EXPECT_EQ(panels->getParameter("alternate"), nullptr);
    EXPECT_FALSE(panels->showPanel("noSuchPanel"));
}

// The page controllers close the editor's list in this order, so that a
// name two pages might answer goes to the earlier one.
TEST_F(FloatingPanels, ThePageControllersCloseTheListInTheirOrder)
{
    const char* const pages[] = {"options",    "global",   "import",    "sound", "list",   "waveLoop",
                                 "modulation", "condtrig", "alternate", "macro", "panels", "viewSettings"};
    // The list is the editor's own; a member pointer named through a subclass reaches it.
    struct Pages : TesselFullEditor
    {
        using TesselFullEditor::TesselFullEditor;
        static FControllerList& of(TesselFullEditor* e) { return (e->*(&Pages::controllerList))(); }
    };
    const FControllerList& list = Pages::of(editor);
    const int32_t count = list.countControllers();
    const int32_t first = count - int32_t(std::size(pages));
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < int32_t(std::size(pages)); ++i) {
        IController* page = editor->getController(pages[i]);
        ASSERT_TRUE(page) << pages[i];
        EXPECT_EQ(list.getControllerAt(first + i), page) << pages[i] << " out of its place";
    }
}

// A panel the skin has no template for stays closed, its value as it was.
TEST_F(FloatingPanels, APanelWithoutItsTemplateStaysClosed)
{
    panels->addPanel("notInTheSkin", nullptr, 0);
    PanelItem* panel = panels->findPanel("notInTheSkin");
    const int32_t before = int32_t(platform::getTopLevelWindows().size());
    EXPECT_TRUE(panels->showPanel("notInTheSkin"));
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(panel->getValue()->getValue(), 0);
    EXPECT_EQ(int32_t(platform::getTopLevelWindows().size()), before);
}

// The commands that open panels: Ctrl with the browser's page button opens
// the browser panel and leaves the page as it is.
TEST_F(FloatingPanels, CtrlWithTheBrowserButtonOpensTheBrowserPanel)
{
    const int32_t page = editor->getCurrentPageIndex();
    controller->setModifiers(kModifierCtrl);
    FMessage select("setEditor");
    select.setIntAttribute("select", TesselEditor::kImportPage);
    EXPECT_EQ(editor->notify(select), 1);
    controller->setModifiers(0);
    EXPECT_EQ(editor->getCurrentPageIndex(), page);
    PanelItem* browser = panels->findPanel("importBrowserWindow");
    EXPECT_TRUE(browser->isOpen());
    EXPECT_EQ(browser->getValue()->getValue(), 1);
}

// "Page" / "QuickControls" opens the quick-controls panel and the page stays.
TEST_F(FloatingPanels, ThePageQuickControlsCommandOpensItsPanel)
{
    UIDescription* description = wizard.getDescription();
    if (!description || !description->findTemplate("quickControlsPanel"))
        GTEST_SKIP() << "the skin has no quick-controls panel yet";
    const int32_t page = editor->getCurrentPageIndex();
    editor->interpretCommand("Page", "QuickControls");
    PanelItem* quick = panels->findPanel("quickControlsPanel");
    EXPECT_TRUE(quick->isOpen());
    EXPECT_NE(quick->getController(), nullptr);
    EXPECT_EQ(quick->getValue()->getValue(), 1);
    EXPECT_EQ(editor->getCurrentPageIndex(), page);
    // Again: still the one window.
    UWindow* first = quick->getWindow();
    editor->interpretCommand("Page", "QuickControls");
    EXPECT_EQ(quick->getWindow(), first);
}

// The controller going with a panel open (its editor on its way out) pumps
// nothing: a message waiting for the editor's window is still waiting.
TEST_F(FloatingPanels, TheControllerGoingWithAPanelOpenDispatchesNothing)
{
    auto* own = new VstPanelController(editor);
    own->addPanel("condtrigPanel", nullptr, 0);
    ASSERT_TRUE(own->showPanel("condtrigPanel"));
    PanelItem* panel = own->findPanel("condtrigPanel");
    ASSERT_TRUE(panel->isOpen());
    const platform::WindowHandle handle = panel->getWindow()->getHandle();
    platform::WindowHandle editorWindow = editor->getWindow()->getHandle();
    ASSERT_TRUE(platform::postMessage(editorWindow, platform::WM_USER + 77, 0, 0));
    own->release();
    EXPECT_FALSE(platform::isWindow(handle));
    platform::Message m;
    EXPECT_TRUE(platform::peekMessage(m, editorWindow, platform::WM_USER + 77, platform::WM_USER + 77,
                                      platform::PM_REMOVE));
    pump(); // the window object goes in a later idle step
}

// A copy holds panels of its own: closed, with values of their own.
TEST_F(FloatingPanels, ACopyHasItsOwnClosedPanels)
{
    ASSERT_TRUE(panels->showPanel("modulationPanel"));
    auto* copy = static_cast<VstPanelController*>(panels->clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->countPanels(), panels->countPanels());
    for (int32_t i = 0; i < copy->countPanels(); ++i) {
        EXPECT_FALSE(copy->getPanelAt(i)->isOpen());
        EXPECT_NE(copy->getPanelAt(i)->getValue(), panels->getPanelAt(i)->getValue());
        EXPECT_EQ(copy->getPanelAt(i)->getController(), panels->getPanelAt(i)->getController());
    }
    copy->release();
    EXPECT_TRUE(panels->findPanel("modulationPanel")->isOpen());
}

} // namespace floatingpanels
