// The editor in a host: the bridge's key conversion and idle pacing, the
// layouts and pages it shows in the host's window and the size it asks the
// host for, the values the skin finds by name, the key event the audio
// thread leaves for it, the track ball's bend, and a host that closes the
// editor while one of its alerts waits.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/GCommandManager.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UAlert.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UPluginEditor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselChildWindow.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselKeyCommands.h"
#include "sampler/editor/VsTopEditor.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/controls/PointerSteps.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace tesseleditortest {

using editortest::EditorFixture;

TEST(TesselEditorKeys, VstKeyCodesBecomeFrameworkKeysWithCommandAndControlExchanged)
{
    struct Case
    {
        int32_t character;
        uint8_t virt, modifier;
        uint8_t wantCharacter, wantCode, wantModifiers;
        char32_t wantCodePoint;
    };
    const Case cases[] = {
        {'a', 0, 0, 'a', 0, 0, 0},
        {0, 45, 0, 0, 45, 0, 0},         // F6 as it stands
        {'s', 0, 4, 's', 0, 8, 0},       // the command bit
        {'s', 0, 8, 's', 0, 4, 0},       // the control bit
        {'s', 0, 12, 's', 0, 12, 0},     // both
        {'S', 0, 3, 'S', 0, 3, 0},       // shift and alternate stay
        {0, 11, 9, 0, 11, 5, 0},         // control + shift on a named key
        {0xE9, 0, 0, 0xE9, 0, 0, 0xE9},  // é: its code point travels with it
        {0x20AC, 0, 0, 0xAC, 0, 0, 0x20AC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        const UKeyCode key = VSTPluginEditor::convertKeyCode(VstKeyCode{c.character, c.virt, c.modifier});
        EXPECT_EQ(key.character, c.wantCharacter);
        EXPECT_EQ(key.code, c.wantCode);
        EXPECT_EQ(key.modifiers, c.wantModifiers);
        EXPECT_EQ(key.codePoint, c.wantCodePoint);
    }
}

// Counts the idle passes that reach it.
class IdleCounter : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Idle"))
            ++passes;
        return 0;
    }
    int32_t passes = 0;
};

TEST_F(EditorFixture, TwoIdleCallsWithinFiveMillisecondsRunOnePass)
{
    UPluginEditor editor;
    IdleCounter counter;
    controller->addIdleReceiver(&counter);
    editor.idle();
    EXPECT_EQ(counter.passes, 1);
    platform::advanceClock(4);
    editor.idle();
    EXPECT_EQ(counter.passes, 1) << "the next pass is due 10 ms after the last, from 5 ms before";
    platform::advanceClock(1);
    editor.idle();
    EXPECT_EQ(counter.passes, 2);
    controller->removeIdleReceiver(&counter);
}

TEST_F(EditorFixture, OpensInTheHostsWindowAndSwitchesLayoutsWithKeysAndPageButtons)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TesselEditor* editor = makeEditor();
    registerPageKeys();
    EXPECT_TRUE(host.effect()->flags & vst::effFlagsHasEditor);
    EXPECT_TRUE(editor->isSkinLoaded());
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7ffffff1))), 0)
        << "an id that names no window";
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(host.editorRect.bottom, 400);
    EXPECT_EQ(host.editorRect.right, 800);
    EXPECT_EQ(host.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(host.editorWindow())), 0)
        << "already open";
    pump();
    TesselChildWindow* window = editor->getChildWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kMacroPage);
    EXPECT_EQ(editor->getPageFrame(), nullptr) << "the compact layout has no page frame";
    EXPECT_EQ(window->getWidth(), 800);
    EXPECT_EQ(window->getHeight(), 400);

    // F6 through the host's key opcode: the global page in the full layout.
    host.sizeRequests.clear();
    key(UKeyCode::kF1 + 5);
    pump();
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kGlobalPage);
    ASSERT_FALSE(host.sizeRequests.empty());
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 580));
    EXPECT_TRUE(editor->hostSizedWindow());
    int32_t width = 0, height = 0;
    ASSERT_TRUE(host.editorWindowSize(width, height));
    EXPECT_EQ(height, 580);
    EXPECT_EQ(window->getStoredSize().y, 580);
    ASSERT_TRUE(editor->getPageFrame());
    ASSERT_EQ(editor->getPageFrame()->getSubViews().size(), 1u);
    UView* globalPage = editor->getPageFrame()->getSubViews()[0];
    EXPECT_EQ(editor->getParameter("globalEditor")->getValue(), 1);
    EXPECT_EQ(editor->getParameter("macroEditor")->getValue(), 0);

    // The page already shown changes nothing.
    EXPECT_TRUE(editor->showPage(TesselEditor::kGlobalPage));
    EXPECT_EQ(editor->getPageFrame()->getSubViews()[0], globalPage);

    // A page button posts its page: it changes after the current event, within the full layout.
    UValue* keyzones = editor->getParameter("keyzonesEditor");
    ASSERT_TRUE(keyzones);
    keyzones->setValue(1);
    keyzones->notifyTarget();
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kGlobalPage);
    host.sizeRequests.clear();
    pump();
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kKeyzonesPage);
    EXPECT_EQ(editor->getParameter("globalEditor")->getValue(), 0);
    ASSERT_EQ(editor->getPageFrame()->getSubViews().size(), 1u);
    EXPECT_TRUE(editor->checkCondition("isNoResize") == false && editor->checkCondition("RAMTrimOption"));
    EXPECT_FALSE(editor->checkCondition("isGlobalEditor"));

    // F12 goes back to the compact layout.
    key(UKeyCode::kF1 + 11);
    pump();
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kMacroPage);
    ASSERT_FALSE(host.sizeRequests.empty());
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 400));
    EXPECT_TRUE(editor->checkCondition("isMacroEditor"));
    EXPECT_EQ(editor->getPageFrame(), nullptr);

    host.closeEditor();
    EXPECT_EQ(editor->getChildWindow(), nullptr);
    // Closed, the editor keeps its page; opened again it builds the same one.
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kMacroPage);
    host.closeEditor();
}

// The host's window as the musician sees it: the compact layout, the global
// page after F6 (the skin's layouts with the keyboard, the track ball and the
// macro page's areas: the same pictures as the built plug-in's), and the
// compact one again after F12.
TEST_F(EditorFixture, TheHostsWindowShowsEachLayoutAtItsSize)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    makeFullEditor();
    registerPageKeys();
    ASSERT_EQ(host.openEditor(), 1);
    const platform::Bitmap macro = shownInHost();
    EXPECT_EQ(macro.width(), 800);
    EXPECT_EQ(macro.height(), 400);
    fieldtest::matchReferencePicture(macro, "macro-editor-plugin.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    key(UKeyCode::kF1 + 5);
    const platform::Bitmap global = shownInHost();
    EXPECT_EQ(global.height(), 580);
    fieldtest::matchReferencePicture(global, "editor-global-plugin.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    key(UKeyCode::kF1 + 11);
    const platform::Bitmap again = shownInHost();
    EXPECT_EQ(again.height(), 400);
    fieldtest::matchReferencePicture(again, "macro-editor-plugin.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
}

// A person's click on a page button (the real pointer through X, with a
// window manager placing the host's window and without) switches the page,
// and the keys typed after it reach the editor.
TEST_F(EditorFixture, RealInputClickOnAPageButtonShowsItsPageAndTakesTheKeyboard)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    platform::setTestMode(false);
    TesselEditor* editor = makeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    const auto settled = [this] {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    // "Key Zones", the second of the header's buttons.
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + 120, top + 12);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return editor->getCurrentPageIndex() == TesselEditor::kKeyzonesPage; },
                                       settled))
        << "the click at " << left + 120 << "," << top + 12 << " missed the button";
    int32_t width = 0, height = 0;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return host.editorWindowSize(width, height) && height == TesselEditor::kFullHeight; }, settled))
        << "the host's window stayed " << height << " high";
    // The click gave the editor the keyboard: F12 typed goes back to the macro page.
    registerPageKeys();
    x.tapKey(XK_F12);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return editor->getCurrentPageIndex() == TesselEditor::kMacroPage; },
                                       settled))
        << "typed F12 went elsewhere";
    host.closeEditor();
}

// The editor in the host's window on the real clock, driven by a person's
// pointer and keys through X; the edited program holds one zone.
using editortest::EditorRealInput;

TEST_F(EditorRealInput, RealInputRenamesTheProgramAndTheZoneInPlace)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    typeInto(onRoot(488 + 48, 12), "Strings");
    EXPECT_TRUE(waitFor([&] { return program->getName() == "Strings"; })) << program->getName();
    typeInto(onRoot(48, 24 + 14), "Violin");
    char name[64] = {};
    EXPECT_TRUE(waitFor([&] {
        zone->getName(name);
        return std::string(name) == "Violin";
    })) << name;

    // A chunk saved now carries both names.
    void* data = nullptr;
    const int32_t size = sampler->getChunk(&data, true);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    VstSamplerEdit reader(VstTestHost::hostCallback());
    reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    ASSERT_EQ(reader.setChunk(const_cast<uint8_t*>(chunk.data()), size, true), 1);
    VstSamplerPatch* saved = reader.getProgramPatch(reader.getChannelProgram(0));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getName(), "Strings");
    ASSERT_GT(saved->getSampleCount(), 0);
    saved->getSample(0)->getName(name);
    EXPECT_STREQ(name, "Violin");
    reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

// Runs while a popup menu's loop runs, until it answers true.
std::function<bool()> menuProbe;
void runMenuProbe(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (menuProbe && menuProbe()) {
        platform::killTimer(nullptr, id);
        menuProbe = nullptr;
    }
}

// The strip's "..." beside the zone's name opens the zone chooser; the
// second entry, taken by the keyboard, becomes the edited zone.
TEST_F(EditorRealInput, RealInputTheZoneChooserEditsTheChosenZone)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    VstSample* second = program->getPool()->newSample(program);
    second->setName("second");
    ASSERT_TRUE(program->addSample(second));
    bool opened = false;
    menuProbe = [&] {
        if (!platform::trackedMenuWindow())
            return false;
        opened = true;
        x.tapKey(XK_Down);
        x.tapKey(XK_Down);
        x.tapKey(XK_Return);
        return true;
    };
    platform::setTimer(nullptr, 0, 20, &runMenuProbe);
    const UPoint chooser = onRoot(100, 24 + 14);
    x.moveTo(chooser.x, chooser.y);
    x.click();
    x.sync();
    EXPECT_TRUE(waitFor([&] { return sampler->getEditSample() == second; })) << "opened: " << opened;
    EXPECT_TRUE(opened);
    menuProbe = nullptr;
    EXPECT_EQ(editor->getParameter("sampleList")->getValue(), 0) << "the button springs back";
    FString shown;
    editor->getParameter("currentSampleName")->toString(shown);
    EXPECT_STREQ(shown.text(), "second");
}

// With the value boxes in drag mode, a person drags "Note Low" up: the low
// key rises, the host sees one edit of the edited channel's parameter from
// begin to end, and Undo goes back to before the drag.
TEST_F(EditorRealInput, RealInputDragOfNoteLowIsOneEditOfTheEditedChannel)
{
    const int32_t mode = UValueBox::getMouseMode();
    UValueBox::setMouseMode(UValueBox::kDragSteps);
    host.automated.clear();
    host.opcodesSeen.clear();
    const UPoint press = onRoot(432, 24 + 14);
    UValue* noteLow = editor->getParameter("param:Note Low");
    ASSERT_TRUE(noteLow);
    // The first point is the press itself, left once the box's drag runs (the
    // host's idle may take the press late); then 3 pixels up a step, each a
    // key higher once the box follows.
    std::vector<UPoint> path{press};
    for (int32_t i = 1; i <= 8; ++i)
        path.emplace_back(press.x, press.y - 3 * i);
    testsupport::PointerSteps steps(x, path, [&](size_t i) {
        return i == 0 ? noteLow->isEditing() : zone->keyLow >= 36 + int32_t(i);
    });
    controller->addIdleHandler(&steps);
    x.moveTo(press.x, press.y);
    settle();
    x.buttonDown();
    x.sync();
    waitFor([&] { return steps.stepsFollowed() == path.size() && controller->getMouseButtonsNow() == 0; });
    controller->removeIdleHandler(&steps);
    UValueBox::setMouseMode(mode);
    settle();
    EXPECT_EQ(steps.stepsFollowed(), path.size()) << "the drag's loop ran the steps";
    EXPECT_GE(zone->keyLow, 44) << "at least a key a step";
    EXPECT_EQ(countOpcode(vst::audioMasterBeginEdit), 1);
    EXPECT_EQ(countOpcode(vst::audioMasterEndEdit), 1);
    ASSERT_FALSE(host.automated.empty());
    for (const auto& [index, value] : host.automated)
        EXPECT_EQ(index, 128 + 3 * 237 + 76);

    ASSERT_TRUE(sampler->getClipboard()->undo());
    VstSample* restored = sampler->getEditPatch()->getProgramPatch()->getSample(0);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->keyLow, 36);
}

// Keys a user gave the focus commands put the keyboard on the top strip's
// boxes: typed after "Focus HiVel", a number sets the high velocity.
TEST_F(EditorRealInput, RealInputFocusKeysReachTheTopEditorsBoxes)
{
    GCommandManager* keys = GCommandManager::getGlobal();
    ASSERT_TRUE(keys);
    ASSERT_TRUE(keys->addKeyCommand("Navigate", "Focus HiVel", UKeyCode('V', 0, kModifierAlt)));
    ASSERT_TRUE(keys->addKeyCommand("Navigate", "Focus RootKey", UKeyCode('R', 0, kModifierAlt)));
    auto* top = static_cast<VsTopEditor*>(editor->findController("topEditor", "VsTopEditor"));
    ASSERT_TRUE(top);
    // A click into the window gives the editor the keyboard.
    ASSERT_NO_FATAL_FAILURE(clickForKeys(onRoot(400, 200)));
    x.tapKey(XK_v, Mod1Mask);
    x.sync();
    EXPECT_TRUE(waitFor([&] { return controller->getFocusView() == top->getView(VsTopEditor::kVelocityHigh); }));
    ASSERT_TRUE(x.typeText("100"));
    x.tapKey(XK_Return);
    x.sync();
    EXPECT_TRUE(waitFor([&] { return zone->velocityHigh == 100; })) << zone->velocityHigh;
    x.tapKey(XK_r, Mod1Mask);
    x.sync();
    EXPECT_TRUE(waitFor([&] { return controller->getFocusView() == top->getView(VsTopEditor::kRootKey); }));
    keys->removeKeyCommands("Navigate", "Focus HiVel");
    keys->removeKeyCommands("Navigate", "Focus RootKey");
}

// Two instances in one process: one skin for both, each editor in its own
// host's window, each going its own way.
TEST_F(EditorFixture, TwoInstancesShareTheSkinAndKeepTheirOwnPages)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    registerPageKeys();
    TesselEditor* first = makeEditor();
    UIDescription* skin = wizard.getDescription();
    VstTestHost secondHost;
    secondHost.canDos.push_back("sizeWindow");
    auto* secondSampler = new VstSamplerEdit(VstTestHost::hostCallback());
    secondHost.attach(secondSampler->getAeffect());
    auto* second = new TesselEditor(secondSampler);
    secondSampler->setEditor(second);
    secondSampler->setEditorController(second);
    secondHost.start();
    EXPECT_TRUE(second->isSkinLoaded());
    EXPECT_EQ(wizard.getDescription(), skin) << "the skin is loaded once per process";
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_EQ(secondHost.openEditor(), 1);
    pump();
    // A key goes to the editor it was forwarded to, whichever window was in front.
    secondHost.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 6, nullptr, 0.0f);
    pump();
    EXPECT_EQ(second->getCurrentPageIndex(), TesselEditor::kKeyzonesPage);
    EXPECT_EQ(first->getCurrentPageIndex(), TesselEditor::kMacroPage);
    key(UKeyCode::kF1 + 7);
    pump();
    EXPECT_EQ(first->getCurrentPageIndex(), TesselEditor::kLoopPage);
    EXPECT_EQ(second->getCurrentPageIndex(), TesselEditor::kKeyzonesPage);
    secondHost.closeEditor();
    delete secondSampler;
    secondHost.unload();
    // The first goes on alone.
    key(UKeyCode::kF1 + 5);
    pump();
    EXPECT_EQ(first->getCurrentPageIndex(), TesselEditor::kGlobalPage);
    host.closeEditor();
}

TEST_F(EditorFixture, ParamNamesMatchTheWholeNamesOfGlobalAndZoneParameters)
{
    TesselEditor* editor = makeEditor();
    UValue* noteLow = editor->getParameter("param:Note Low");
    ASSERT_TRUE(noteLow);
    std::string name;
    ASSERT_TRUE(sampler->getEditorParameterName(noteLow->getTag(), name));
    EXPECT_EQ(name, "Note Low");
    EXPECT_GE(noteLow->getTag(), VstSampler::kFirstZoneParameter);
    EXPECT_EQ(editor->getParameter("param:Note Low"), noteLow) << "found again without asking the sampler";

    // A zone parameter past those of the host's blocks, by its whole name.
    ASSERT_TRUE(sampler->getEditorParameterName(VstSampler::kFirstZoneParameter + 250, name));
    ASSERT_FALSE(name.empty());
    UValue* late = editor->getParameter(("param:" + name).c_str());
    ASSERT_TRUE(late);
    EXPECT_EQ(late->getTag(), VstSampler::kFirstZoneParameter + 250);

    UValue* sensitivity = editor->getParameter("param:Volume Sensitivity");
    ASSERT_TRUE(sensitivity);
    EXPECT_EQ(sensitivity->getTag(), 2);
    EXPECT_EQ(editor->getParameter("param:Volume S"), nullptr) << "the host's 8-byte cut is no name";
    // A host parameter's value whose index is a tag of the editor's own values does not act as that value.
    ASSERT_TRUE(sampler->getEditorParameterName(TesselEditor::kSelectEditTag, name));
    UValue* numbered = editor->getParameter(("param:" + name).c_str());
    ASSERT_TRUE(numbered);
    ASSERT_EQ(numbered->getTag(), TesselEditor::kSelectEditTag);
    const bool selectEdit = sampler->isSelectEditMode();
    numbered->setValue(selectEdit ? 0 : 1);
    numbered->notifyTarget();
    EXPECT_EQ(sampler->isSelectEditMode(), selectEdit);
    EXPECT_EQ(editor->getParameter("param:"), nullptr);
    EXPECT_EQ(editor->getParameter(""), nullptr);
}

// With "key activates sample" a played key of the edited channel selects the
// zones it sounds, the first the edited one; muted zones and other velocities
// stay as they are.
TEST_F(EditorFixture, APlayedKeySelectsTheZonesItSounds)
{
    TesselEditor* editor = makeEditor();
    ASSERT_TRUE(sampler->getEditPatch());
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    ASSERT_TRUE(program);
    auto zone = [&](const char* name, int32_t low, int32_t high, int32_t vlow, bool muted) {
        VstSample* made = program->getPool()->newSample(program);
        made->setName(name);
        VstPath path((home.path() + "/" + name + ".wav").c_str());
        made->setPath(&path);
        made->setKeyRange(low, high);
        made->velocityLow = vlow;
        made->velocityHigh = 127;
        made->mute = muted ? 1 : 0;
        EXPECT_TRUE(program->addSample(made));
        return made;
    };
    VstSample* wide = zone("wide", 60, 64, 0, false);
    VstSample* loud = zone("loud", 60, 60, 100, false);
    VstSample* other = zone("other", 70, 72, 0, false);
    VstSample* muted = zone("muted", 60, 64, 0, true);
    sampler->setKeyActivatesSample(true);
    FMessage idle("Idle");
    struct Case
    {
        int32_t key, velocity;
        bool wide, loud;
    };
    for (const Case& c : {Case{60, 90, true, false}, Case{60, 110, true, true}, Case{62, 110, true, false}}) {
        SCOPED_TRACE(c.velocity);
        editor->onKeyEvent(sampler->getEditChannel(), c.key, c.velocity, 1);
        editor->notify(idle);
        EXPECT_EQ(wide->isSelected(), c.wide);
        EXPECT_EQ(loud->isSelected(), c.loud);
        EXPECT_FALSE(other->isSelected());
        EXPECT_FALSE(muted->isSelected());
        EXPECT_EQ(sampler->getEditSample(), wide);
    }
    // A note of another channel selects nothing, even where that channel plays the same program.
    const int32_t otherChannel = (sampler->getEditChannel() + 1) % 16;
    sampler->setChannelProgram(otherChannel, sampler->getChannelProgram(sampler->getEditChannel()), true, false);
    ASSERT_EQ(sampler->getProgramPatch(sampler->getChannelProgram(otherChannel)), program);
    editor->onKeyEvent(otherChannel, 71, 100, 1);
    editor->notify(idle);
    EXPECT_FALSE(other->isSelected());
    EXPECT_EQ(sampler->getEditSample(), wide);
}

TEST_F(EditorFixture, TrackBallBendsTheEditedChannelOverItsWholeRange)
{
    makeEditor();
    auto* editor = static_cast<TesselEditor*>(sampler->getEditor());
    const int32_t channel = sampler->getEditChannel();
    struct Case
    {
        double x;
        int32_t bend; // the 14-bit value the voices receive
    };
    for (const Case& c : {Case{0.0, 0}, Case{0.5, 8192}, Case{1.0, 16383}}) {
        SCOPED_TRACE(c.x);
        editor->sendTrackBall(c.x, 0.5);
        host.render(64);
        ASSERT_TRUE(sampler->getVoicer());
        EXPECT_DOUBLE_EQ(sampler->getVoicer()->getChannelPitchBend(channel), c.bend / 8192.0 - 1.0);
    }
}

TEST_F(EditorFixture, ACharacterAboveAsciiIsTypedIntoTheFocusedFieldAsUtf8)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    TesselEditor* editor = makeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    pump();
    platform::WindowHandle root = editor->getChildWindow()->getHandle();
    platform::WindowHandle field = platform::createWindow(platform::kEditClass, "", platform::WS_CHILD | platform::WS_VISIBLE,
                                                          0, {10, 40, 200, 60}, root, nullptr);
    ASSERT_TRUE(field);
    platform::setFocus(field);
    key(0, 'a');
    key(0, 0xE9);
    key(0, 0x20AC);
    EXPECT_EQ(platform::getWindowText(field), "a\xC3\xA9\xE2\x82\xAC");
    platform::destroyWindow(field);
    host.closeEditor();
}

// A host that ends the editor from its idle while one of our alerts waits:
// the alert's loop ends first, and nothing of the editor is touched after.
TEST_F(EditorFixture, HostClosesTheEditorFromItsIdleWhileAnAlertWaits)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // On the real clock: a loop in test mode runs its clock on to the next
    // timer instead of waiting, and only a waiting loop lets the host idle.
    platform::setTestMode(false);
    for (const bool wholePlugin : {false, true}) {
        SCOPED_TRACE(wholePlugin ? "effClose with the editor open" : "effEditClose");
        TesselEditor* editor = makeEditor();
        ASSERT_EQ(host.openEditor(), 1);
        pump();
        bool closed = false;
        host.onMasterIdle = [&] {
            if (closed)
                return;
            closed = true;
            if (wholePlugin) {
                host.dispatch(vst::effClose); // deletes the plug-in and its editor
                sampler = nullptr;
            } else {
                host.dispatch(vst::effEditClose);
            }
        };
        int32_t answer = 0;
        auto* alert = new UAlert(&answer, "Continue?", "Continue", "Cancel", nullptr, nullptr, 0);
        alert->runAlert();
        alert->release();
        host.onMasterIdle = nullptr;
        EXPECT_TRUE(closed) << "the alert's loop let the host idle";
        EXPECT_GT(host.masterIdles, 0);
        if (!wholePlugin)
            EXPECT_EQ(editor->getChildWindow(), nullptr);
        pump(); // the window goes in this idle step
        delete sampler;
        sampler = nullptr;
        host.unload();
    }
}

// A skin folder packed as the build packs it (what a skin author installs beside the module).
bool packSkin(const std::filesystem::path& folder, const std::string& target)
{
    const std::string partial = target + ".part";
    FNPath from(folder.string().c_str(), kPathFolder);
    FNPath to(partial.c_str(), kPathFile);
    auto* archive = new FResourceArchive(&to);
    const bool made = archive->createFromFolder(&from, kResourceRecurse, nullptr, nullptr);
    archive->close();
    archive->release();
    return made && std::rename(partial.c_str(), target.c_str()) == 0;
}

// A changed skin pack in place of the one the editor was built from: the
// reload closes the editor, reads the pack again and shows the change on the
// page the editor was at.
TEST_F(EditorFixture, ReloadingTheSkinShowsTheChangedPackOnTheSamePage)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    const fs::path skin = fs::path(dir.path()) / "skin";
    fs::copy(testsupport::sourcePath("resources/skins/Tessel"), skin);
    const std::string pack = (fs::path(dir.path()) / "Tessel.qrf").string();
    ASSERT_TRUE(packSkin(skin, pack));
    ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(pack.c_str(), kPathFile))) << wizard.getErrorText().text();
    registerPageKeys();
    TesselEditor* editor = makeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    key(UKeyCode::kF1 + 5); // F6: the global page
    // Between the page buttons and the lamps: the header's own colour.
    EXPECT_EQ(shownInHost().at(484, 10) & 0xFFFFFF, 0x252930u);

    std::stringstream text;
    text << std::ifstream(skin / "editor.xml").rdbuf();
    std::string description = text.str();
    const size_t header = description.find("#252930");
    ASSERT_NE(header, std::string::npos);
    description.replace(header, 7, "#A03020");
    std::ofstream(skin / "editor.xml", std::ios::trunc) << description;
    ASSERT_TRUE(packSkin(skin, pack));

    EXPECT_TRUE(editor->reloadSkin());
    ASSERT_NE(editor->getChildWindow(), nullptr);
    const platform::Bitmap after = shownInHost();
    EXPECT_EQ(after.at(484, 10) & 0xFFFFFF, 0xA03020u);
    EXPECT_EQ(after.height(), 580);
    EXPECT_EQ(editor->getCurrentPageIndex(), TesselEditor::kGlobalPage);
    // A second reload of the same pack builds the same editor again.
    EXPECT_TRUE(editor->reloadSkin());
    EXPECT_EQ(shownInHost().at(484, 10) & 0xFFFFFF, 0xA03020u);
    host.closeEditor();
    // Without a window there is nothing to reload into.
    EXPECT_FALSE(editor->reloadSkin());
}

} // namespace tesseleditortest
