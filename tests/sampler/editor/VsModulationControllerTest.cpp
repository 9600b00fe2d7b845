// The modulation page over a real program: presets merged into the free
// amount slots (and the question when they run out), a preset file someone
// tampered with, the MIDI controller list, the curve views that must follow
// the edited zone, and the page as Tessel's skin shows it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VSTParameterProxy.h"
#include "sampler/editor/VsModAdjustController.h"
#include "sampler/editor/VsModulationController.h"
#include "sampler/editor/XFadeEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/plugin/VsCondTrigPreset.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/support/XTestInput.h"

namespace modulationpagetest {

namespace fs = std::filesystem;

std::vector<std::string> askedQuestions;
int32_t answerCancel(const char* message, const char*, const char*, const char*, bool*)
{
    askedQuestions.emplace_back(message ? message : "");
    return 2;
}

class ModulationPage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor();
        ASSERT_TRUE(editor->createController());
        page = static_cast<VsModulationController*>(editor->findController("modulation", "VsModulationController"));
        ASSERT_TRUE(page);
        loadSineProgram();
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        ASSERT_TRUE(program && program->getSampleCount() > 0);
        zone = program->getSample(0);
        sampler->setEditSample(zone);
        sampler->setSampleSelected(zone, true, false);
        for (int32_t r = 0; r < VsModulationController::kRows; ++r)
            zone->setRouting(r, 0, 0.0f, 0, 0.0f, 0);
        page->refresh();
        // The editor's own question hook is in place by now.
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&answerCancel);
        askedQuestions.clear();
    }
    void TearDown() override
    {
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_MENU, false);
        if (sampler && host.editorWindow())
            host.closeEditor();
        if (previousAlert)
            setQuestionAlertFunction(previousAlert);
        EditorFixture::TearDown();
    }
    UValue* v(const char* name) { return page->getParameter(name); }
    struct Row
    {
        int32_t source, amount, destination;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows() const
    {
        std::vector<Row> out;
        for (int32_t r = 0; r < VsModulationController::kRows; ++r)
            out.push_back({zone->routeSource[r], zone->routeAmount[r], zone->routeTarget[r]});
        return out;
    }
    // Applies the preset as a click in the list does, merged with Shift held.
    bool apply(VsModulationPreset* preset, bool merge)
    {
        PresetEntry entry("test", preset, 0);
        platform::injectKeyState(platform::VK_SHIFT, merge);
        const bool applied = page->onPresetAction(IPresetCallback::kApply, &entry, 0);
        platform::injectKeyState(platform::VK_SHIFT, false);
        return applied;
    }

    FQuestionAlertFunction previousAlert = nullptr;
    TesselFullEditor* editor = nullptr;
    VsModulationController* page = nullptr;
    VstSample* zone = nullptr;
};

// The preset's slots 1 and 2 meet a zone that uses slot 1: the preset's
// slot 1 goes to the lowest free slot (0), slot 2 stays, and the zone's own
// row and slot settings are kept. A merge that needs more than twelve slots
// asks first; cancelled, it changes nothing.
TEST_F(ModulationPage, MergeRenumbersIntoFreeSlotsAndACancelledAskChangesNothing)
{
    zone->setRouting(0, 23, 0.5f, 0, 0.0f, 3); // "Amount 2" to "Volume"
    zone->setParameter(44 + 1, 0.9f);           // slot 1's offset, the zone's own
    page->refresh();
    auto* preset = new VsModulationPreset();
    preset->entries[0] = {23, 0.25f, 0, 0.0f, 3, 0.0f, 1.0f};  // "Amount 2" to "Volume"
    preset->entries[1] = {24, 0.75f, 0, 0.0f, 4, 0.0f, 1.0f};  // "Amount 3" to "Pan"
    preset->entries[1].rangeLo = 0.3f;                          // slot 1's offset
    preset->entries[2].rangeLo = 0.4f;                          // slot 2's offset
    ASSERT_TRUE(apply(preset, true));
    std::vector<Row> expected(VsModulationController::kRows, Row{0, 0, 0});
    expected[0] = {23, 0, 3};
    expected[1] = {22, 0, 3};
    expected[2] = {24, 0, 4};
    EXPECT_EQ(rows(), expected);
    EXPECT_FLOAT_EQ(zone->getParameter(44 + 0), 0.3f) << "the preset's slot 1 did not move to slot 0";
    EXPECT_FLOAT_EQ(zone->getParameter(44 + 1), 0.9f) << "the zone's own slot was overwritten";
    EXPECT_FLOAT_EQ(zone->getParameter(44 + 2), 0.4f);
    EXPECT_FLOAT_EQ(zone->modValue[0], 0.25f) << "the moved row's value went elsewhere";
    EXPECT_TRUE(askedQuestions.empty());

    // Twelve slots in the preset, three in the zone now.
    auto* full = new VsModulationPreset();
    for (int32_t k = 0; k < 12; ++k)
        full->entries[k] = {22 + k, 0.5f, 0, 0.0f, 3, 0.1f, 0.2f};
    const std::vector<Row> before = rows();
    const float offset = zone->getParameter(44 + 5);
    EXPECT_FALSE(apply(full, true));
    ASSERT_EQ(askedQuestions.size(), 1u);
    EXPECT_NE(askedQuestions[0].find("Not enough free amount slots!"), std::string::npos);
    EXPECT_EQ(rows(), before);
    EXPECT_FLOAT_EQ(zone->getParameter(44 + 5), offset);
}

// A preset file read from the user's folder holds codes out of every range
// and a curve of twenty points (as many as an element's attributes allow):
// what reaches the zone is inside the zone's ranges, and the curve keeps its
// four points.
TEST_F(ModulationPage, AHostilePresetFileIsClampedToTheZonesCodes)
{
    auto* made = new VsModulationPreset();
    made->entries[0] = {5, 0.5f, 22, 1.0f, 5, 0.0f, 1.0f};
    auto* curve = new XFadeEnvelope(4);
    curve->setPreset(3);
    made->takeEnvelope(0, curve);
    PresetTable table;
    table.registerSection(1, "Modulation", &VsModulationPreset::createPreset);
    table.addEntry(1, "Hostile", made);
    const std::string file = (fs::path(home.path()) / "hostile.xml").string();
    ASSERT_TRUE(table.save(VstPath(file.c_str())));
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    std::string xml = text.str();
    auto replace = [&xml](const std::string& from, const std::string& to) {
        const size_t at = xml.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
    };
    replace("src=\"5\"", "src=\"-7\"");
    replace("mod=\"22\"", "mod=\"99\"");
    replace("dst=\"5\"", "dst=\"200\"");
    replace("c0=\"0\"", "c0=\"500\"");
    replace("func=\"0\"", "func=\"77\"");
    std::string points;
    for (int32_t i = 4; i < 20; ++i)
        points += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\" y" + std::to_string(i) + "=\"9\"";
    replace(" curveIn=", points + " curveIn=");
    std::ofstream(file, std::ios::trunc) << xml;

    PresetTable read;
    read.registerSection(1, "Modulation", &VsModulationPreset::createPreset);
    ASSERT_TRUE(read.load(VstPath(file.c_str())));
    ASSERT_EQ(read.getCount(1), 1);
    PresetEntry* entry = read.getEntry(1, 0);
    ASSERT_TRUE(entry && entry->getObject());
    auto* hostile = dynamic_cast<VsModulationPreset*>(entry->getObject());
    ASSERT_TRUE(hostile);
    ASSERT_EQ(hostile->entries[0].dst, 200) << "the file was not read as written";
    // Applied through the list (the entry stays the table's).
    platform::injectKeyState(platform::VK_SHIFT, false);
    ASSERT_TRUE(page->onPresetAction(IPresetCallback::kApply, entry, 0));
    EXPECT_EQ(zone->routeSource[0], 0);
    EXPECT_EQ(zone->routeAmount[0], 34);
    EXPECT_EQ(zone->routeTarget[0], 21);
    EXPECT_EQ(zone->controllerNumber[0], 127);
    EXPECT_FLOAT_EQ(zone->getParameter(245), 1.0f) << "a function past 9";
    XFadeEnvelope* kept = zone->getModulationCurve(0, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getCount(), 4);
    EXPECT_TRUE(zone->isModulationTableSet(0));
}

// The list of a MIDI controller source names the parameter a controller is
// assigned to, from controllers.ini, only when the number is one of the
// sampler's; it is made once.
TEST_F(ModulationPage, ControllerListNamesOnlyTheSamplersParametersAndQuickControls)
{
    MidiControllerMap& map = MidiControllerMap::instance();
    const int32_t saved[4] = {map.getTarget(1), map.getTarget(2), map.getTarget(3), map.getTarget(4)};
    map.set(1, 0);       // a zone parameter
    map.set(2, 10003);   // quick control 4
    map.set(3, 10008);   // past the quick controls
    map.set(4, 400);     // past the zone parameters
    zone->setRouting(0, 8, 0.0f, 22, 1.0f, 3); // "Midi Contr. 2"
    page->refresh();
    ASSERT_EQ(page->getAdjustedSource(), 8);
    auto* list = dynamic_cast<VSTParameterProxy*>(editor->getParameterValue(128 + 69));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->countValueNames(), 128);
    std::string volume;
    ASSERT_TRUE(sampler->getZoneParameterName(0, volume));
    const struct
    {
        int32_t controller;
        std::string text;
    } cases[] = {{0, "0. BankSel.MSB"},
                 {1, "1. Modulation (" + volume + ")"},
                 {2, "2. BreathCtrl (Quick Control 4)"},
                 {3, "3. Contr. 3"},
                 {4, "4. Foot Ctrl"},
                 {127, "127. PolyModeOn"}};
    for (const auto& c : cases) {
        list->setValue(c.controller);
        FString shown;
        list->toString(shown);
        EXPECT_STREQ(shown.text(), c.text.c_str()) << c.controller;
    }
    page->selectAdjustSource(8, true);
    EXPECT_EQ(list->countValueNames(), 128) << "a second look at the source added entries";
    EXPECT_TRUE(page->getAdjust()->checkCondition("midiCC"));
    page->selectAdjustSource(3, true); // "NoteOn Velocity": no controller
    EXPECT_FALSE(page->getAdjust()->checkCondition("midiCC"));
    for (int32_t c = 0; c < 4; ++c)
        map.set(c + 1, saved[c]);
}

class ModulationPageInSkin : public ModulationPage
{
protected:
    void showModulation()
    {
        ASSERT_EQ(host.openEditor(), 1);
        editor->showPage(TesselEditor::kSoundPage);
        pump();
        IController* sound = editor->getController("sound");
        ASSERT_TRUE(sound);
        sound->getParameter("showModulationFrame")->updateValue(1);
        pump();
        ASSERT_TRUE(page->getRowsView() && page->getAdjustView()) << "the skin made no modulation views";
    }
    // The window's pixels inside the rectangle.
    platform::Bitmap cut(const platform::Bitmap& shown, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        platform::Bitmap part(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                part.at(x, y) = shown.at(left + x, top + y);
        return part;
    }
};

// Row 1 "Midi Contr. 2" with its panel (its controller list and curve),
// row 2 "LFO 1" without an edit button (hidden, not greyed), twelve rows in all.
TEST_F(ModulationPageInSkin, ShowsTwelveRowsAndTheMidiControllerPanel)
{
    zone->setRouting(0, 8, 0.0f, 22, 1.0f, 5);
    zone->setRouting(1, 1, 0.0f, 0, 0.0f, 1);
    XFadeEnvelope* curve = zone->getModulationCurve(kCurveController1 + 1, true);
    curve->setPreset(4);
    zone->setModulationCurveTable(kCurveController1 + 1, true);
    showModulation();
    page->refresh();
    pump();
    EXPECT_EQ(page->getAdjustedSource(), 8);
    EXPECT_FALSE(v("editSource2")->isEnabled());
    EXPECT_TRUE(v("editSource1")->isEnabled());
    FString title;
    v("adjustTitle")->toString(title);
    EXPECT_STREQ(title.text(), "Midi Contr. 2");
    // "Amount 1" at its full value, to "Pitch": in semitones.
    FString amount;
    v("Amount Value1")->toString(amount);
    EXPECT_STREQ(amount.text(), "12.0");
    const platform::Bitmap shown = shownInHost();
    // The modulation frame's panel at (8, 116) in the window.
    editortest::matchReferenceExactly(cut(shown, 8, 116, 784, 300),
                                      fieldtest::referencePicturePath("tests/fixtures/tessel-skin", "modulation-rows.png"));
}

// "NoteOn Velocity": the standard panel, without a controller list.
TEST_F(ModulationPageInSkin, ShowsTheStandardPanelOfNoteOnVelocity)
{
    zone->setRouting(0, 3, 0.0f, 22, 1.0f, 3);
    showModulation();
    page->refresh();
    pump();
    EXPECT_EQ(page->getAdjustedSource(), 3);
    const platform::Bitmap shown = shownInHost();
    fieldtest::matchReferencePicture(cut(shown, 8 + 540, 116, 244, 300), "modulation-velocity-panel.png", 0x1C1F24,
                                     "tests/fixtures/tessel-skin");
}

// The curve views show the edited zone's curve: another zone, the idle pass
// or a deleted zone moves them on, also while the crossfade dialog runs.
TEST_F(ModulationPageInSkin, CurveViewsFollowTheEditedZoneAlsoInTheCrossfadeDialog)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VstSample* second = zone->duplicate();
    ASSERT_TRUE(second && program->addSample(second));
    zone->setRouting(0, 7, 0.0f, 22, 1.0f, 3);
    second->setRouting(0, 7, 0.0f, 22, 1.0f, 3);
    showModulation();
    page->refresh();
    pump();
    VsModAdjustController* adjust = page->getAdjust();
    ASSERT_TRUE(adjust->getPreview());
    EXPECT_EQ(adjust->getPreview()->getEnvelope(), zone->getModulationCurve(kCurveController1, false));
    sampler->setEditSample(second);
    pump();
    ASSERT_TRUE(adjust->getPreview());
    EXPECT_EQ(adjust->getPreview()->getEnvelope(), second->getModulationCurve(kCurveController1, false));
    sampler->setEditSample(nullptr);
    pump();
    if (adjust->getPreview())
        EXPECT_EQ(adjust->getPreview()->getEnvelope(), nullptr);
    sampler->setEditSample(zone);
    pump();

    // The dialog's editor, while it runs: the zone changes twice under it.
    XFadeEnvelope* seenFirst = nullptr;
    XFadeEnvelope* seenSecond = reinterpret_cast<XFadeEnvelope*>(1);
    XFadeEnvelope* seenNone = reinterpret_cast<XFadeEnvelope*>(1);
    editortest::DialogSteps::start({
        {[] { return editortest::DialogSteps::frontModalWindow() != nullptr; },
         [&] {
             seenFirst = adjust->getCurveEditor() ? adjust->getCurveEditor()->getEnvelope() : nullptr;
             sampler->setEditSample(second);
             seenSecond = adjust->getCurveEditor() ? adjust->getCurveEditor()->getEnvelope() : nullptr;
             sampler->setEditSample(nullptr);
             seenNone = adjust->getCurveEditor() ? adjust->getCurveEditor()->getEnvelope() : nullptr;
         }},
        {[] { return true; },
         [] {
             if (auto* dialog = cmCast<UModalDialog>(editortest::DialogSteps::frontModalWindow()))
                 dialog->closeWindow();
         }},
    });
    adjust->getParameter("function")->updateValue(VsModAdjustController::kUserDefined);
    adjust->getParameter("xfadeEdit")->updateValue(1);
    EXPECT_FALSE(editortest::DialogSteps::timedOut);
    EXPECT_EQ(seenFirst, zone->getModulationCurve(kCurveController1, false));
    EXPECT_EQ(seenSecond, second->getModulationCurve(kCurveController1, false));
    EXPECT_EQ(seenNone, nullptr);
    EXPECT_EQ(adjust->getCurveEditor(), nullptr) << "the dialog's editor outlived it";
}

// Alt on a shape button keeps the zone's curve and stores it into the shape;
// without Alt the shape replaces the curve and turns its table on.
TEST_F(ModulationPage, ShapeButtonsApplyAndAltStores)
{
    zone->setRouting(0, 3, 0.0f, 22, 1.0f, 3);
    page->refresh();
    VsModAdjustController* adjust = page->getAdjust();
    XFadeEnvelope* curve = zone->getModulationCurve(kCurveVelocity, true);
    ASSERT_TRUE(curve);
    curve->setPoint(1, 40, 1000, true);
    const XFadeEnvelope own = *curve;
    platform::injectKeyState(platform::VK_MENU, true);
    adjust->getParameter("xfadePreset3")->updateValue(1);
    platform::injectKeyState(platform::VK_MENU, false);
    EXPECT_EQ(std::memcmp(curve->x, own.x, sizeof own.x), 0);
    EXPECT_EQ(std::memcmp(adjust->getShape(2).x, own.x, sizeof own.x), 0) << "Alt did not store the curve";
    EXPECT_EQ(std::memcmp(adjust->getShape(2).y, own.y, sizeof own.y), 0);
    EXPECT_FALSE(zone->isModulationTableSet(kCurveVelocity));

    adjust->getParameter("xfadePreset1")->updateValue(1);
    XFadeEnvelope first(4);
    first.setPreset(0);
    EXPECT_EQ(std::memcmp(curve->x, first.x, sizeof first.x), 0);
    EXPECT_TRUE(zone->isModulationTableSet(kCurveVelocity));
    // "Sine" after "User Defined": the four-point default, 3 / 9 stored.
    adjust->getParameter("function")->updateValue(3);
    EXPECT_FALSE(zone->isModulationTableSet(kCurveVelocity));
    EXPECT_FLOAT_EQ(zone->getParameter(178), 3.0f / 9.0f);
}

// A skin that asks for the full rows view beside the frame's rows: the view
// gets a column of its own, made once while it exists, and freeing it (then
// the frame) frees each column once.
TEST_F(ModulationPageInSkin, FullViewHasItsOwnRowsOnceWhileItExists)
{
    showModulation();
    UIWizard* wizard = UIWizard::getCurrent();
    ASSERT_TRUE(wizard);
    UIElement* added = wizard->addTemplatesText("<skin><templates><template name='test:fullRows' size='0,0,524,240'>"
                                                "<view name='modulationFullView' size='0,0,524,240'/>"
                                                "</template></templates></skin>");
    ASSERT_TRUE(added);
    auto rowsOf = [](UView* holder) -> size_t {
        if (!holder || holder->getSubViews().size() != 1)
            return 0;
        return holder->getSubViews()[0]->getSubViews().size();
    };
    UView* first = wizard->createViewFromTemplate("test:fullRows", page, nullptr);
    ASSERT_TRUE(first && first->getSubViews().size() == 1);
    EXPECT_EQ(page->getFullView(), first->getSubViews()[0]);
    EXPECT_EQ(rowsOf(page->getFullView()), size_t(VsModulationController::kRows));
    UView* column = page->getFullView()->getSubViews()[0];
    for (UView* inFrame : page->getRowsView()->getSubViews())
        EXPECT_NE(inFrame, column) << "the frame's scroll view holds the full view's column";

    UView* second = wizard->createViewFromTemplate("test:fullRows", page, nullptr);
    ASSERT_TRUE(second && second->getSubViews().size() == 1);
    EXPECT_EQ(rowsOf(second->getSubViews()[0]), 0u) << "a second full view while the first exists";
    EXPECT_EQ(page->getFullView(), first->getSubViews()[0]);
    second->release();

    first->release();
    EXPECT_EQ(page->getFullView(), nullptr);
    UView* again = wizard->createViewFromTemplate("test:fullRows", page, nullptr);
    ASSERT_TRUE(again);
    EXPECT_EQ(rowsOf(page->getFullView()), size_t(VsModulationController::kRows));
    again->release();
    wizard->removeTemplateElement(added);
    host.closeEditor();
    EXPECT_EQ(page->getRowsView(), nullptr);
}

std::function<void()> menuStep;
void runMenuStep(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (menuStep)
        menuStep();
}

// A shape clicked onto "NoteOn Velocity" on the page shapes what the
// velocity does to the note: the falling shape plays a soft note louder than
// a hard one, where the straight row plays it softer.
TEST_F(ModulationPageInSkin, RealInputAVelocityShapeClickedShapesTheNotesLevel)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    zone->setRouting(0, 3, 0.0f, 22, 1.0f, 3);
    showModulation();
    page->refresh();
    pump();
    ASSERT_EQ(page->getAdjustedSource(), 3);
    auto noteLevel = [this](uint8_t velocity) {
        host.sendMidi({{0, 0x90, 60, velocity}});
        float level = 0.0f;
        for (int32_t b = 0; b < 8; ++b) {
            host.render(512);
            if (b >= 2)
                level = std::max(level, peak(host.outputs()[0]));
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int32_t b = 0; b < 200 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(512);
        return level;
    };
    const float softPlain = noteLevel(30), hardPlain = noteLevel(120);
    ASSERT_GT(hardPlain, softPlain);

    platform::setTestMode(false);
    const auto settle = [this] {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::delivered(x, settle);
    UView* shape = editortest::findBoundControl(page->getAdjustView(), page->getAdjust()->getValue("xfadePreset2"));
    ASSERT_TRUE(shape) << "the panel shows no second shape button";
    UPoint middle(shape->getWidth() / 2, shape->getHeight() / 2);
    shape->localToWindow(middle);
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + middle.x, top + middle.y);
    x.click();
    x.sync();
    testsupport::pumpUntil([&] { return zone->isModulationTableSet(kCurveVelocity); }, settle);
    platform::setTestMode(true);
    ASSERT_TRUE(zone->isModulationTableSet(kCurveVelocity)) << "the click drew no velocity curve";
    const float soft = noteLevel(30), hard = noteLevel(120);
    EXPECT_GT(soft, 1.5f * hard) << "the velocity curve did not shape the note";
}

// Row 1's source menu opened by a click: its three separators between the
// groups of sources, as X shows them.
TEST_F(ModulationPageInSkin, RealInputTheSourceMenuShowsItsSeparators)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    zone->setRouting(0, 5, 0.0f, 22, 1.0f, 5);
    showModulation();
    page->refresh();
    platform::setTestMode(false);
    const auto settle = [this] {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::delivered(x, settle);
    platform::Bitmap shot(1, 1);
    bool taken = false;
    menuStep = [&] {
        platform::WindowHandle w = platform::trackedMenuWindow();
        if (!w || taken || !editortest::shownOnX(x.display(), w, shot))
            return;
        taken = true;
        x.tapKey(XK_Escape);
        x.sync();
    };
    const uintptr_t timer = platform::setTimer(nullptr, 0, 40, &runMenuStep);
    // Row 1's source menu: the panel at (8, 116), the row at (16, 140).
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + 16 + 24 + 60, top + 140 + 10);
    x.click();
    x.sync();
    testsupport::pumpUntil([&] { return taken && !platform::trackedMenu(); }, settle);
    platform::killTimer(nullptr, timer);
    menuStep = nullptr;
    platform::setTestMode(true);
    ASSERT_TRUE(taken) << "the menu never showed";
    EXPECT_EQ(zone->routeSource[0], 5) << "Escape chose a source";
    editortest::matchReferenceExactly(
        shot, fieldtest::referencePicturePath("tests/fixtures/tessel-skin", "modulation-source-menu.png"));
}

} // namespace modulationpagetest
