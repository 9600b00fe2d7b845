#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

#include "framework/core/FString.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEditorController.h"
#include "tests/framework/gui/value/ValueTestSupport.h"

namespace {

// Records what reaches a target's single entry.
class Recorder : public CmObject
{
public:
    void update(CmObject* sender, int32_t code) override
    {
        ++calls;
        lastSender = sender;
        lastCode = code;
    }
    int calls = 0;
    CmObject* lastSender = nullptr;
    int32_t lastCode = 0;
};

std::string text(const UValue& value)
{
    FString out;
    value.toString(out);
    return out.text();
}

class SharedValueKinds : public ::testing::Test
{
protected:
    valuetest::GermanLocale german;
    Recorder target;
};

TEST_F(SharedValueKinds, DbValueShowsAndReadsDecibelsWhateverTheLocale)
{
    ASSERT_TRUE(german.isActive()) << "scripts/install-deps makes de_DE.UTF-8";
    auto* db = new VsDbValue(2.0f);
    db->setTarget(&target, 7, false);
    EXPECT_EQ(text(*db), "0");
    db->setFloat(0.0f);
    EXPECT_EQ(text(*db), "-oo");
    db->setFloat(100.0f);
    EXPECT_EQ(text(*db), "+6.0");

    struct Case
    {
        const char* typed;
        float expected;
    } cases[] = {{"-6", 25.059f}, {"+12", 100.0f}, {"0", 50.0f}, {"-6 dB", 25.059f}};
    for (const Case& c : cases) {
        db->setFloat(77.0f);
        const int before = target.calls;
        db->getIValue2()->setText(c.typed);
        EXPECT_NEAR(db->getFloat(), c.expected, 0.01f) << c.typed;
        EXPECT_EQ(target.calls, before + 1) << c.typed;
    }
    for (const char* none : {"nan", "inf", "-inf", "abc", ""}) {
        db->setFloat(77.0f);
        const int before = target.calls;
        db->getIValue2()->setText(none);
        EXPECT_FLOAT_EQ(db->getFloat(), 77.0f) << none;
        EXPECT_EQ(target.calls, before) << none;
    }
    db->release();
}

TEST_F(SharedValueKinds, DbValueStepsByTheGainItStandsAt)
{
    auto* db = new VsDbValue(2.0f);
    db->setFloat(0.0f);
    db->increment(); // from -oo to -90 dB
    EXPECT_NEAR(db->getNormalized() * 2.0, std::pow(10.0, -4.5), 1e-7);
    db->setNormalized(0.05f); // gain 0.1: down 1 dB, up 0.1 dB
    db->decrement();
    EXPECT_NEAR(20.0 * std::log10(db->getNormalized() * 2.0), -21.0, 1e-3);
    db->setNormalized(0.05f);
    db->increment();
    EXPECT_NEAR(20.0 * std::log10(db->getNormalized() * 2.0), -19.9, 1e-3);
    db->setNormalized(0.00001f); // below 1e-4: to silence
    db->decrement();
    EXPECT_EQ(db->getFloat(), 0.0f);
    db->release();
}

TEST_F(SharedValueKinds, PanValueReadsSidesCentreAndBareNumbers)
{
    auto* pan = new VsPanValue;
    pan->setTarget(&target, 3, false);
    struct Shown
    {
        float value;
        const char* text;
    } shown[] = {{50.0f, "<C>"}, {49.0f, "<C>"}, {0.0f, "L64"}, {100.0f, "R64"}, {40.0f, "L13"}};
    for (const Shown& s : shown) {
        pan->setFloat(s.value);
        EXPECT_EQ(text(*pan), s.text) << s.value;
    }
    struct Typed
    {
        const char* typed;
        float from, expected; // normalised
    } typed[] = {{"l20", 0.5f, 0.34375f}, {"R 32", 0.5f, 0.75f}, {"r", 0.2f, 0.2f}, {"c", 0.9f, 0.5f},
                 {"-64", 0.5f, 0.0f},     {"200", 0.5f, 1.0f},   {"Lnan", 0.2f, 0.2f}, {"", 0.3f, 0.3f}};
    for (const Typed& t : typed) {
        pan->setNormalized(t.from);
        pan->getIValue2()->setText(t.typed);
        EXPECT_NEAR(pan->getNormalized(), t.expected, 1e-6f) << t.typed;
    }
    pan->release();
}

TEST_F(SharedValueKinds, KeyValueShowsNoteNamesOrNumbersAndSendsEditMessages)
{
    auto* key = new VsKeyValue(60);
    key->setTarget(&target, 1, false);
    key->setValue(60);
    EXPECT_EQ(text(*key), "C  3");
    key->setValue(0);
    EXPECT_EQ(text(*key), "C -2");
    key->setMode(VsKeyValue::kNumbers);
    key->setValue(61);
    EXPECT_EQ(text(*key), "61");
    key->getIValue2()->setText("72");
    EXPECT_EQ(key->getValue(), 72);
    key->setMode(VsKeyValue::kNoteNames);
    key->getIValue2()->setText("A4");
    EXPECT_EQ(key->getValue(), 81);
    const int before = target.calls;
    key->getIValue2()->setText("");
    EXPECT_EQ(key->getValue(), 0) << "no key is limited to 0";
    EXPECT_EQ(target.calls, before + 1);
    EXPECT_NE(key->getFlags() & UValue::kEditMessages, 0u);

    EXPECT_STREQ(key->getClassName(), "VsKeyValue");
    for (const char* name : {"VsKeyValue", "UIntValue", "UValue", "CmObject"})
        EXPECT_TRUE(key->isTypeOf(name)) << name;
    EXPECT_FALSE(key->isTypeOf("UIntDefValue"));
    CmObject* copy = key->clone();
    EXPECT_STREQ(copy->getClassName(), "VsKeyValue");
    copy->release();
    key->release();
}

TEST_F(SharedValueKinds, OtherKindsAnswerTheFrameworkNames)
{
    auto* db = new VsDbValue(2.0f);
    auto* pan = new VsPanValue;
    auto* menu = new VsMenuValue(nullptr, false);
    EXPECT_STREQ(db->getClassName(), "UFloatDefValue");
    EXPECT_STREQ(pan->getClassName(), "UFloatDefValue");
    EXPECT_STREQ(menu->getClassName(), "UMenuValue");
    EXPECT_TRUE(menu->isTypeOf("UIntValue"));
    CmObject* copy = pan->clone();
    FString shown;
    static_cast<UValue*>(copy)->toString(shown);
    EXPECT_STREQ(shown.text(), "<C>") << "a clone keeps its kind";
    copy->release();
    menu->release();
    pan->release();
    db->release();
}

TEST(VsMenuValueTest, TagModeFollowsItsMenuAndLeavesItOnDestruction)
{
    auto* menu = new UMenu;
    menu->addItem("a", 3);
    auto* value = new VsMenuValue(menu, true);
    EXPECT_EQ(value->getMax(), 3);
    auto* sub = new UMenu;
    sub->addItem("deep", 9);
    menu->addItemObject(sub);
    menu->changed(kChanged);
    EXPECT_EQ(value->getMax(), 9);
    value->release();
    menu->changed(kChanged); // no dependent left behind
    menu->release();
}

TEST(VsEditorControllerHelpers, TextMenuTagsSkipSeparatorsAndNumbersReplaceThePattern)
{
    const char* const texts[] = {"Linear", "~-~", "Logarithmic", "Exponential"};
    UMenu* menu = VsEditorController::makeTextMenu(texts, 4);
    ASSERT_EQ(menu->countEntries(), 4);
    EXPECT_EQ(menu->getItem(0)->getTag(), 0);
    EXPECT_TRUE(menu->getItem(1)->isSeparator());
    EXPECT_EQ(menu->getItem(2)->getTag(), 1);
    EXPECT_EQ(menu->getItem(3)->getTag(), 2);
    menu->release();

    struct Case
    {
        const char* text;
        const char* pattern;
        int32_t number;
        const char* expected;
    } cases[] = {{"PatchSelect%d", "%d", 12, "PatchSelect12"},
                 {"fxSlot%dParam%d", "%d", 3, "fxSlot3Param%d"},
                 {"plain", "%d", 1, "plain"},
                 {"n%d", "%d", -7, "n-7"}};
    for (const Case& c : cases) {
        FString s(c.text);
        VsEditorController::replaceWithNumber(s, c.pattern, c.number);
        EXPECT_STREQ(s.text(), c.expected);
    }
}

// A page with one watched object, as a page that listens to a zone does.
class WatchingPage : public VsEditorController
{
public:
    WatchingPage(TesselEditor* editor, CmObject* watchedObject) : VsEditorController(editor)
    {
        addIntValue(this, 5, "level", 0, 10);
        watch(watchedObject);
    }
    void update(CmObject* sender, int32_t code) override
    {
        ++updates;
        VsEditorController::update(sender, code);
    }
    void onWatchedGone(CmObject*) override { ++gone; }
    using VsEditorController::isWatched;
    int updates = 0;
    int gone = 0;
};

TEST(VsEditorControllerTest, AnswersItsValuesAndLeavesNoDependentBehind)
{
    auto* editor = new TesselEditor(nullptr);
    auto* watched = new Recorder;
    auto* page = new WatchingPage(editor, watched);
    EXPECT_TRUE(page->isTypeOf("VsEditorController"));
    EXPECT_NE(page->getParameter("level"), nullptr);
    EXPECT_EQ(page->getParameter("Level"), nullptr);
    EXPECT_EQ(page->getValueByTag(5), page->getParameter("level"));
    EXPECT_EQ(page->getValueByTag(6), nullptr);
    EXPECT_FALSE(page->checkCondition("anything"));
    EXPECT_EQ(page->getController("navigation"), nullptr);
    EXPECT_FALSE(page->onNavigate("Navigation", "Left"));

    editor->changed(kVsSelectionChanged);
    EXPECT_EQ(page->updates, 1) << "the editor's announcements reach the page";

    auto* copy = static_cast<VsEditorController*>(page->clone());
    EXPECT_EQ(copy->getParameter("level"), page->getParameter("level"));
    copy->release();

    page->release(); // destroyed while it is registered everywhere
    editor->changed(kVsEditZoneChanged);
    watched->changed(kChanged);
    watched->release();
    delete editor;
}

TEST(VsEditorControllerTest, AWatchedObjectThatGoesIsForgotten)
{
    auto* editor = new TesselEditor(nullptr);
    auto* watched = new Recorder;
    auto* page = new WatchingPage(editor, watched);
    watched->changed(kDestroyed);
    EXPECT_EQ(page->gone, 1);
    EXPECT_FALSE(page->isWatched(watched));
    watched->release();
    page->release();
    delete editor;
}

} // namespace
