// The global page: its rows built from the skin's template, the names they
// ask for, and what a musician's edits of a row do to the sampler's channels,
// heard through the test host.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsGlobalEditorController.h"
#include "sampler/editor/VsKeyZonesController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "sampler/plugin/ZoneInfo.h"
#include "framework/gui/window/UKeyCode.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/XTestInput.h"

namespace {

constexpr int32_t kBlock = 512;
constexpr float kQuiet = 1e-6f;

class GlobalPage : public editortest::EditorFixture
{
protected:
    TesselFullEditor* makeFullEditor(float sampleRate = 44100.0f)
    {
        editor = EditorFixture::makeFullEditor(sampleRate, kBlock);
        return editor;
    }
    VsGlobalEditorController* global()
    {
        return static_cast<VsGlobalEditorController*>(editor->findController("global", "VsGlobalEditorController"));
    }
    UValue* row(const char* stem, int32_t n)
    {
        return global()->getParameter((std::string(stem) + std::to_string(n)).c_str());
    }
    UValue* value(const char* name) { return global()->getParameter(name); }

    // The first block of a note on the MIDI status's channel; the note is
    // ended and the voices left to go quiet.
    std::vector<float> play(uint8_t status, int32_t key)
    {
        host.sendMidi({{0, status, uint8_t(key), 100}});
        host.render(kBlock);
        std::vector<float> block = host.outputs()[0];
        host.sendMidi({{0, uint8_t(0x80 | (status & 15)), uint8_t(key), 0}});
        for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(kBlock);
        return block;
    }
    // A click on a control with these modifier keys held (the key state as
    // a button message reads it).
    void clickWith(UValue* v, int32_t newValue, int32_t modifiers)
    {
        platform::injectKeyState(platform::VK_CONTROL, (modifiers & kModifierCtrl) != 0);
        platform::injectKeyState(platform::VK_MENU, (modifiers & kModifierAlt) != 0);
        controller->updateModifiers();
        v->updateValue(newValue);
        platform::injectKeyState(platform::VK_CONTROL, false);
        platform::injectKeyState(platform::VK_MENU, false);
        controller->updateModifiers();
    }
    std::vector<int32_t> soloed()
    {
        std::vector<int32_t> list;
        for (int32_t i = 0; i < 16; ++i)
            if (sampler->isChannelSoloed(i)) {
                list.push_back(i);
                EXPECT_EQ(row("PatchSolo", i + 1)->getValue(), 1) << "channel " << i;
            }
        return list;
    }

    TesselFullEditor* editor = nullptr;
};

// What the skin's row builder asks the controller, and what it answers.
class RecordingGlobal : public VsGlobalEditorController
{
public:
    using VsGlobalEditorController::VsGlobalEditorController;
    UValue* getParameter(const char* name) override
    {
        UValue* answer = VsGlobalEditorController::getParameter(name);
        asked.push_back({name, answer});
        return answer;
    }
    std::vector<std::pair<std::string, UValue*>> asked;
};

TEST_F(GlobalPage, BuildingTheRowsAsksForEveryRowsNamesAndEditorNamesReachTheEditor)
{
    makeFullEditor();
    auto* recording = new RecordingGlobal(editor);
    UIViewElement element;
    element.setName("programsView");
    FTypes::Rect r{};
    r.right = 752;
    r.bottom = 320;
    element.setRect(r);
    UView* rows = recording->createView(&element, nullptr);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(recording->getRowNumber(), 0) << "the row number is set only while a row is built";
    int32_t n = 0;
    for (const auto& [name, answer] : recording->asked) {
        if (name == "PatchSelect%d") {
            ++n;
            ASSERT_NE(answer, nullptr);
            EXPECT_STREQ(recording->getNameOf(answer), ("PatchSelect" + std::to_string(n)).c_str());
        }
        if (name == "editor:midiActivity%d")
            EXPECT_EQ(answer, editor->getParameter(("midiActivity" + std::to_string(n)).c_str()));
    }
    EXPECT_EQ(n, 16);
    ASSERT_EQ(int32_t(rows->getSubViews().size()), 16);
    const int32_t height = rows->getSubViews()[0]->getHeight();
    EXPECT_GT(height, 0);
    EXPECT_EQ(rows->getSubViews()[15]->getSize().top, 15 * height) << "the rows stand one under the other";
    rows->release();

    // A name with other "%" in it keeps them as text: only the first "%d" is the row.
    recording->setRowNumber(3);
    EXPECT_EQ(recording->getParameter("ChannelVolume%d"), recording->getValue("ChannelVolume3"));
    EXPECT_EQ(recording->getParameter("Channel%sVolume%d%n%s"), nullptr);
    EXPECT_EQ(recording->getParameter("editor:midiSelected%d"), editor->getParameter("midiSelected3"));
    recording->setRowNumber(0);
    EXPECT_EQ(recording->getParameter(""), nullptr);
    EXPECT_EQ(recording->getParameter("editor:VoicesAllocated"), editor->getParameter("VoicesAllocated"));
    recording->release();
}

TEST_F(GlobalPage, ProgramListNamesTheSlotsAndTheTipTellsWhatTheProgramHolds)
{
    makeFullEditor();
    loadSineProgram();
    row("PatchName", 1)->setText("Sine"); // typed into the row: the program is renamed
    pump(); // the editor tells its pages in the idle pass
    EXPECT_EQ(sampler->getProgramPatch(0)->getName(), "Sine");
    UMenu* list = global()->getProgramList();
    ASSERT_EQ(list->countItems(), 128);
    EXPECT_STREQ(list->getItem(0)->getTitle(), "01. Sine");
    EXPECT_EQ(std::string(list->getItem(1)->getTitle()).rfind("02. ", 0), 0u);
    EXPECT_STREQ(VsGlobalEditorController::programListText(5, nullptr).text(), "?");
    EXPECT_STREQ(VsGlobalEditorController::programListText(99, sampler->getProgramPatch(0)).text(), "100. Sine");
    FString name;
    row("PatchName", 1)->toString(name);
    EXPECT_STREQ(name.text(), "Sine");

    // The facts are filled into the translated text; a translation's stray
    // "%" stays as text instead of reading arguments nobody passed.
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    const FString facts = VsGlobalEditorController::programFacts(program);
    // The size is the sample data as the file holds it: 20000 16-bit mono frames.
    EXPECT_STREQ(facts.text(), "Category: - - -\nContains 1 Samples\n39 KB");
    VstSamplerPatch* folder = program->addFolder();
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->addSample(plugintest::newPlainZone(
        *sampler, folder, std::filesystem::path(home.path()) / "sine.wav", 0, 127, 60)));
    const std::string withFolder = VsGlobalEditorController::programFacts(program).text();
    // The folder's zone has no file of its own yet: the program's size stays
    // its one sample's, and the program menu, the header's tip and the
    // sample's own info give the one figure.
    EXPECT_NE(withFolder.find("Contains 1 Folders (2 Samples)\n39 KB"), std::string::npos) << withFolder;
    std::string zoneInfo;
    getZoneInfoText(*program->getSample(0), zoneInfo, false, true);
    EXPECT_NE(zoneInfo.find(" - 39 KB"), std::string::npos) << zoneInfo;
    UMenu* menu = editor->makeProgramMenu(program);
    ASSERT_TRUE(menu);
    std::string infoLines;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        if (UMenuItem* item = menu->getItem(i); item && item->getTitle())
            infoLines += std::string(item->getTitle()) + "\n";
    menu->release();
    EXPECT_NE(infoLines.find("\nContains 1 folder (2 samples), 39 KB\n"), std::string::npos) << infoLines;
    setTranslateFunction([](const char* text) -> const char* {
        return std::string(text) == "Contains %d Folders (%d Samples)\n%s" ? "%s%n %d Ordner, %d Samples\n%s %s" : text;
    });
    const FString translated = VsGlobalEditorController::programFacts(program);
    setTranslateFunction(nullptr);
    EXPECT_NE(std::string(translated.text()).find("1 Ordner, 2 Samples"), std::string::npos) << translated.text();
    EXPECT_NE(std::string(translated.text()).find("%n"), std::string::npos) << translated.text();
}

// At the rates hosts run, each note in the first block it is sent in.
class GlobalPageAtRate : public GlobalPage, public ::testing::WithParamInterface<float>
{
};

TEST_P(GlobalPageAtRate, RowEditsReachTheVoices)
{
    makeFullEditor(GetParam());
    loadSineProgram();
    const float unity = peak(play(0x90, 60));
    ASSERT_GT(unity, 0.1f);

    // Channel 1 set to MIDI channel 2: it plays what is sent on channel 2, nothing of channel 1.
    row("MidiChannel", 1)->updateValue(2);
    EXPECT_EQ(sampler->getChannelRecord(0)[6], 1) << "the bank keeps it";
    EXPECT_GT(peak(play(0x91, 60)), 0.1f);
    EXPECT_LT(peak(play(0x90, 60)), kQuiet);
    row("MidiChannel", 1)->updateValue(1);

    // Transpose +12 renders what the key 12 above renders.
    row("ChannelTranspose", 1)->updateValue(12);
    const std::vector<float> transposed = play(0x90, 60);
    row("ChannelTranspose", 1)->updateValue(0);
    EXPECT_EQ(transposed, play(0x90, 72));

    // "-6" typed into the volume.
    row("ChannelVolume", 1)->setText("-6");
    EXPECT_NEAR(sampler->getChannelLevel(0), 0.501, 0.0005);
    EXPECT_NEAR(peak(play(0x90, 60)) / unity, 0.501, 0.01);
    FString shown;
    row("ChannelVolume", 1)->toString(shown);
    EXPECT_STREQ(shown.text(), "-6.0");

    // The velocity curve "Constant 127" goes to the voices at their next block.
    row("VeloCurve", 1)->updateValue(3);
    host.render(kBlock);
    EXPECT_EQ(sampler->getVoicer()->getVelocityCurveType(0), 3);
    EXPECT_EQ(sampler->getChannelRecord(0)[7], 3);
}

INSTANTIATE_TEST_SUITE_P(Rates, GlobalPageAtRate, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST_F(GlobalPage, RangesKeepLowAtOrBelowHighInTheKindShown)
{
    makeFullEditor();
    UValue* low = row("ChannelLoRange", 3);
    UValue* high = row("ChannelHiRange", 3);
    high->updateValue(60);
    low->updateValue(100);
    EXPECT_EQ(low->getValue(), 60);
    EXPECT_EQ(sampler->getChannelRecord(2)[2], 60);
    EXPECT_EQ(sampler->getChannelRecord(2)[3], 60);
    FString text;
    low->toString(text);
    EXPECT_STREQ(text.text(), "C  3");

    // Velocity mode: numbers, and the velocity range of the channel.
    value("rangeMode")->updateValue(1);
    EXPECT_EQ(low->getValue(), 0);
    EXPECT_EQ(high->getValue(), 127);
    high->updateValue(90);
    low->updateValue(20);
    EXPECT_EQ(sampler->getChannelRecord(2)[4], 20);
    EXPECT_EQ(sampler->getChannelRecord(2)[5], 90);
    EXPECT_EQ(sampler->getChannelRecord(2)[2], 60) << "the key range stays";
    high->toString(text);
    EXPECT_STREQ(text.text(), "90");
    // Ctrl-click: the velocity ranges back to 0 to 127, the mode stays on.
    clickWith(value("rangeMode"), 0, kModifierCtrl);
    EXPECT_EQ(value("rangeMode")->getValue(), 1);
    EXPECT_EQ(sampler->getChannelRecord(2)[4], 0);
    EXPECT_EQ(sampler->getChannelRecord(2)[5], 127);
    EXPECT_EQ(sampler->getChannelRecord(2)[3], 60);
}

TEST_F(GlobalPage, ColumnResetsActOnlyWithCtrl)
{
    makeFullEditor();
    struct Column
    {
        const char* button;
        std::function<void(int32_t)> change;
        std::function<bool(int32_t)> isReset;
    };
    const Column columns[] = {
        {"resetPan", [this](int32_t i) { row("ChannelPan", i + 1)->setText("L20"); },
         [this](int32_t i) { return sampler->getChannelPan(i) == 0.5f; }},
        {"resetTranspose", [this](int32_t i) { row("ChannelTranspose", i + 1)->updateValue(-7); },
         [this](int32_t i) { return sampler->getChannelTranspose(i) == 0; }},
        {"resetCurve", [this](int32_t i) { row("VeloCurve", i + 1)->updateValue(2); },
         [this](int32_t i) { return sampler->getChannelRecord(i)[7] == 0; }},
        {"resetMidiChannel", [this](int32_t i) { row("MidiChannel", i + 1)->updateValue(16 - i); },
         [this](int32_t i) { return sampler->getChannelRecord(i)[6] == i; }},
        {"resetProgram", [this](int32_t i) { row("PatchMenu", i + 1)->updateValue(127 - i); },
         [this](int32_t i) { return sampler->getChannelProgram(i) == i; }},
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(column.button);
        for (int32_t i = 0; i < 16; ++i)
            column.change(i);
        clickWith(value(column.button), 1, 0);
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_FALSE(column.isReset(i)) << "a plain click reset channel " << i;
        clickWith(value(column.button), 1, kModifierAlt | kModifierShift);
        EXPECT_FALSE(column.isReset(4));
        clickWith(value(column.button), 1, kModifierCtrl);
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_TRUE(column.isReset(i)) << "channel " << i;
    }
}

TEST_F(GlobalPage, SoloFollowsAltCtrlAndPlainClicks)
{
    makeFullEditor();
    clickWith(row("PatchSolo", 3), 1, 0);
    EXPECT_EQ(soloed(), std::vector<int32_t>({2}));
    clickWith(row("PatchSolo", 6), 1, 0);
    EXPECT_EQ(soloed(), std::vector<int32_t>({2, 5})) << "a plain click leaves the others soloed";
    clickWith(row("PatchSolo", 9), 1, kModifierAlt);
    EXPECT_EQ(soloed(), std::vector<int32_t>({8})) << "Alt solos the channel alone";
    clickWith(row("PatchSolo", 9), 0, 0);
    EXPECT_EQ(soloed(), std::vector<int32_t>());
    // Ctrl on a soloed channel: it stands back and every other channel solos.
    clickWith(row("PatchSolo", 3), 1, 0);
    clickWith(row("PatchSolo", 6), 1, 0);
    clickWith(row("PatchSolo", 3), 0, kModifierCtrl);
    std::vector<int32_t> others;
    for (int32_t i = 0; i < 16; ++i)
        if (i != 2)
            others.push_back(i);
    EXPECT_EQ(soloed(), others);
    EXPECT_EQ(sampler->getChannelRecord(2)[1], 0);
    EXPECT_EQ(sampler->getChannelRecord(3)[1], 1) << "the bank keeps the solos";
}

TEST_F(GlobalPage, SelectingARowEditsItsChannelAndTheCurrentOneStaysLit)
{
    makeFullEditor();
    row("PatchSelect", 4)->updateValue(1);
    EXPECT_EQ(sampler->getEditChannel(), 3);
    EXPECT_EQ(row("PatchSelect", 1)->getValue(), 0);
    EXPECT_EQ(row("PatchSelect", 4)->getValue(), 1);
    row("PatchSelect", 4)->updateValue(0);
    EXPECT_EQ(row("PatchSelect", 4)->getValue(), 1) << "the edited channel's button stays lit";
    EXPECT_EQ(sampler->getEditChannel(), 3);
}

TEST_F(GlobalPage, ProgramVolumeModeShowsAndStoresTheProgramsGain)
{
    makeFullEditor();
    loadSineProgram();
    row("ChannelVolume", 1)->setText("-6");
    value("volumeMode")->updateValue(1);
    EXPECT_NEAR(row("ChannelVolume", 1)->getNormalized(), 0.5f, 1e-6f) << "the program's own unity gain";
    row("ChannelVolume", 1)->setText("+6.0");
    EXPECT_NEAR(sampler->getProgramPatch(0)->getGainNow(), 1.995f, 0.001f);
    EXPECT_NEAR(sampler->getChannelLevel(0), 0.501f, 0.001f) << "the channel keeps its volume";
    // Ctrl on the mode: every volume of the column shown back to unity.
    clickWith(value("volumeMode"), 0, kModifierCtrl);
    EXPECT_EQ(value("volumeMode")->getValue(), 1);
    EXPECT_NEAR(sampler->getProgramPatch(0)->getGainNow(), 1.0f, 1e-6f);
    EXPECT_NEAR(sampler->getChannelLevel(0), 0.501f, 0.001f);
}

// Clones share the program list and the navigation; any of them may go first.
TEST_F(GlobalPage, ClonesShareWhatTheyShowAndGoInAnyOrder)
{
    makeFullEditor();
    for (bool originalFirst : {true, false}) {
        auto* page = new VsGlobalEditorController(editor);
        auto* copy = static_cast<VsGlobalEditorController*>(page->clone());
        EXPECT_EQ(copy->getProgramList(), page->getProgramList());
        EXPECT_EQ(copy->getValue("ChannelPan4"), page->getValue("ChannelPan4"));
        auto* keyzones = new VsKeyZonesController(editor);
        auto* keyzonesCopy = static_cast<VsKeyZonesController*>(keyzones->clone());
        EXPECT_EQ(keyzonesCopy->getNavigation(), keyzones->getNavigation());
        (originalFirst ? page : copy)->release();
        (originalFirst ? keyzones : keyzonesCopy)->release();
        // What stays still works.
        VsGlobalEditorController* left = originalFirst ? copy : page;
        VsKeyZonesController* leftKeyzones = originalFirst ? keyzonesCopy : keyzones;
        left->refreshAll();
        EXPECT_EQ(left->getProgramList()->countItems(), 128);
        leftKeyzones->getNavigation()->setViewArea({0.2, 0.5, 0.5, 0.5}, true);
        editor->onProgramChanged(kVsProgramChanged);
        pump();
        left->release();
        leftKeyzones->release();
    }
}

// A person's clicks and typing on the page, through the X server (with a
// window manager placing the host's window and without): a click on a solo
// switch solos that channel, Ctrl on it again turns the solos around, and
// "-6" typed into a volume box sets the channel's gain.
TEST_F(GlobalPage, RealInputSoloClicksAndATypedVolume)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    platform::setTestMode(false);
    makeFullEditor();
    ASSERT_EQ(host.openEditor(), 1);
    editor->showPage(TesselEditor::kGlobalPage);
    const auto settled = [this] { settleHost(); };
    ASSERT_TRUE(fullLayoutShownOnX(x)) << "the host's window never showed the full layout";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // Row n's controls, in the host's window: the page at 52, the rows at
    // (36, 56) in it, 20 pixels each.
    const auto at = [&, left = left, top = top](int32_t column, int32_t n) {
        x.moveTo(left + 36 + column, top + 52 + 56 + (n - 1) * 20 + 10);
    };
    at(735, 3);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sampler->isChannelSoloed(2); }, settled))
        << "the click on channel 3's solo switch missed";
    EXPECT_FALSE(sampler->isChannelSoloed(0));
    at(735, 6);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sampler->isChannelSoloed(5); }, settled));
    EXPECT_TRUE(sampler->isChannelSoloed(2)) << "a plain click leaves the other solos";
    x.keyDown(XK_Control_L);
    at(735, 3);
    x.click();
    x.keyUp(XK_Control_L);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !sampler->isChannelSoloed(2) && sampler->isChannelSoloed(0); },
                                       settled))
        << "Ctrl on a soloed channel: it stands back and every other one solos";

    // Value boxes step on a drag by default (the options page): a double click types.
    at(430, 1);
    x.doubleClick();
    editortest::delivered(x, settled);
    ASSERT_TRUE(x.typeText("-6"));
    x.tapKey(XK_Return);
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return std::fabs(sampler->getChannelLevel(0) - 0.501f) < 0.001f; },
                                       settled))
        << "the typed volume gave " << sampler->getChannelLevel(0);
    host.closeEditor();
}

} // namespace

namespace {

// The global page of the built Tessel.so in the test host, with a bank
// whose channels are set up as a musician would have left them.
TEST(GlobalPageInTessel, ShowsTheChannelsOfALoadedBank)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    std::vector<uint8_t> bank;
    {
        editortest::NoPluginGlobals noGlobals;
        VstSamplerEdit maker(plugintest::quietHost);
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        const char* const names[] = {"Grand Piano", "Warm Strings", "Choir Aahs", "Fretless Bass", "Drum Kit"};
        for (int32_t p = 0; p < 5; ++p) {
            VstSamplerPatch* patch = maker.getProgramPatch(p);
            ASSERT_TRUE(patch->addSample(plugintest::newPlainZone(maker, patch, wave, 0, 127, 60)));
            maker.renameProgram(p, names[p]);
        }
        maker.setChannelMidiChannel(4, 9);
        maker.setChannelProgram(4, 4, true, false);
        maker.setChannelKeyRange(3, 28, 55);
        maker.setChannelKeyRange(1, 48, 96);
        maker.setChannelLevel(1, 0.5f);
        maker.setChannelPan(2, 0.25f);
        maker.setChannelVelocityCurve(0, 1);
        maker.setChannelSolo(1, false);
        maker.setChannelSolo(3, false);
        bank = plugintest::takeChunk(maker, true);
    }
    VstTestHost host;
    host.canDos.push_back("sizeWindow");
    ASSERT_TRUE(host.load()) << host.error();
    host.start();
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data()), 1);
    ASSERT_EQ(host.openEditor(), 1);
    host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 5, nullptr, 0.0f); // F6: the global page
    host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 5, nullptr, 0.0f);
    const platform::Bitmap shown = editortest::shownInHost(host, [&host] { host.idleEditor(); });
    EXPECT_EQ(shown.height(), 580);
    fieldtest::matchReferencePicture(shown, "global-page-bank.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.closeEditor();
    host.unload();
}

} // namespace
