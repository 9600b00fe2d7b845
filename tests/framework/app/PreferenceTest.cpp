// Preferences: the live value, its default and the edit copy through the
// change callback; stored settings in the defaults pool; configuration
// attributes; and what X shows of a page with a control of every kind.

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/app/GPreference.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UPathSelectorView.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"

namespace preferencetest {

// The application's setting behind the callback, and what the callback saw.
int setting = 0;
// Log of the callback's calls in order, for example "take 42;fill 3;". Tests clear it before the
// step they want to observe.
std::string trace;

// The value is logged before it is changed, so a fill records what the value held beforehand: with
// setting at 3, a fresh value logs "fill 0;" and then becomes 3. Any code but 0 is the
// preference's tag and means take.
void settingCallback(UValue* value, int32_t code)
{
    trace += (code == 0 ? "fill " : "take ") + std::to_string(value->getValue()) + ";";
    if (code == 0)
        value->setValue(setting);
    else
        setting = value->getValue();
}

void floatCallback(UValue* value, int32_t code)
{
    FString text;
    value->toString(text);
    trace += (code == 0 ? "fill " : "take ") + std::string(text.text()) + ";";
}

// Tests single preferences without a window, with setting playing the application and trace
// recording each exchange.
class Preferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Preferences built right after this take 3 as their default, which several expected
        // values below rest on.
        setting = 3;
        trace.clear();
    }
    // The defaults pool is shared, so a stored value left behind would be kept by setStorage in
    // the next test.
    void TearDown() override { getDefaultPool()->removeDefaults(kGroup); }
    // Also the first part of a default storage name, as in "PreferenceTestCount".
    static constexpr const char* kGroup = "PreferenceTest";
};

TEST_F(Preferences, ApplyCancelAndDefaultsReachTheLiveValueOnlyThroughApply)
{
    auto* pref = new GPreferenceValue(GPreferenceValue::kNumberBox, "Delay", &settingCallback, 7, nullptr);
    // The default is the application's setting at construction.
    EXPECT_EQ(trace, "fill 0;");
    EXPECT_EQ(pref->getDefaultValue()->getValue(), 3);
    EXPECT_EQ(pref->getValue()->getTag(), 7);

    trace.clear();
    setting = 5; // the application changed it meanwhile
    UView* control = pref->createControl(URect(0, 0, 300, 20));
    ASSERT_NE(control, nullptr);
    // The value still held 3 when the callback was asked, and came back with the current 5.
    // Opening a control thus refreshes from the application first.
    EXPECT_EQ(trace, "fill 3;");
    EXPECT_EQ(pref->getControlValue()->getValue(), 5);

    // Editing the copy leaves the application alone until Apply.
    trace.clear();
    pref->getControlValue()->updateValue(9);
    EXPECT_EQ(setting, 5);
    pref->apply();
    // A single call with the tag 7 as its code, which the callback treats as take.
    EXPECT_EQ(trace, "take 9;");
    EXPECT_EQ(setting, 9);

    // Defaults only changes the edit copy.
    trace.clear();
    pref->resetToDefault();
    // Back to the 3 captured at construction, not to the 5 the control opened with.
    EXPECT_EQ(pref->getControlValue()->getValue(), 3);
    EXPECT_EQ(setting, 9);
    EXPECT_EQ(trace, "");

    // Cancel: the copy is dropped, the live value stays.
    pref->getControlValue()->updateValue(11);
    pref->discardControl();
    // The 11 was never applied, so it vanishes with the copy and setting keeps the 9 from the last
    // apply.
    EXPECT_EQ(pref->getControlValue(), nullptr);
    EXPECT_EQ(setting, 9);

    // A new default moves the live value without telling the application.
    trace.clear();
    pref->getDefaultValue()->updateValue(4);
    // The live value follows the default to 4 but keeps its own tag. The tag must survive, since
    // it is the code passed to the callback.
    EXPECT_EQ(pref->getValue()->getValue(), 4);
    EXPECT_EQ(pref->getValue()->getTag(), 7);
    EXPECT_EQ(trace, "");
    // The control was never added to a window, so the test gives up its reference itself.
    control->release();
    pref->release();
}

TEST_F(Preferences, ButtonActsAtOnceAndIsLeftAloneByApplyDefaultsAndStep)
{
    auto* pref = new GPreferenceValue(GPreferenceValue::kButton, "Rescan", &settingCallback, 1, nullptr);
    // Set to 0 after construction so that the click's 1 is visible as a change.
    setting = 0;
    UView* control = pref->createControl(URect(0, 0, 300, 20));
    ASSERT_NE(control, nullptr);
    // Building the control may already have logged a call, and only the click is of interest.
    trace.clear();
    // The copy's assignment while building did not act; a click does.
    pref->getControlValue()->updateValue(1);
    EXPECT_EQ(trace, "take 1;");
    EXPECT_EQ(setting, 1);
    trace.clear();
    // The default now differs from the copy's 1, so a reset that wrongly touched the button would
    // show up as 0.
    pref->getDefaultValue()->setValue(0);
    pref->resetToDefault();
    pref->apply();
    EXPECT_EQ(pref->getControlValue()->getValue(), 1);
    // A step of -1 means refused: a button has no next state to move to.
    EXPECT_EQ(pref->step(), -1);
    EXPECT_EQ(trace, "");
    control->release();
    pref->release();
}

// Steps each kind without a control and compares both the answer and the application's setting,
// then repeats one step with the control built.
TEST_F(Preferences, StepTogglesWrapsAndRefusesWhileShown)
{
    struct Case
    {
        int32_t type;
        int32_t min, max, start;
        // The expected answers of successive steps, where -1 stands for a refusal.
        std::vector<int> steps;
    };
    // The check box alternates 1, 0, 1 from 0. The menu with range 0 to 2 starts at 1, goes to 2,
    // wraps to 0 and reaches 1 again. The number box does not step at all.
    const Case cases[] = {
        {GPreferenceValue::kCheckBox, 0, 1, 0, {1, 0, 1}},
        {GPreferenceValue::kOptionMenu, 0, 2, 1, {2, 0, 1}},
        {GPreferenceValue::kNumberBox, 0, 10, 1, {-1}},
    };
    for (const Case& c : cases) {
        // A check box takes a plain value, while the other kinds need one with the case's range,
        // as wrapping depends on its limits.
        UValue* value = c.type == GPreferenceValue::kCheckBox ? new UValue() : new UIntValue(c.min, c.max);
        // Must come before the constructor, which fills the value from setting; otherwise the
        // steps would start from the wrong place.
        setting = c.start;
        auto* pref = new GPreferenceValue(c.type, "Choice", &settingCallback, 1, value);
        for (int expected : c.steps) {
            EXPECT_EQ(pref->step(), expected) << c.type;
            if (expected >= 0) { // the application heard of it
                EXPECT_EQ(setting, expected) << c.type;
            }
        }
        // While a control exists the edit copy is what the user sees, so a step is refused and the
        // live value must stay as it was.
        if (UView* control = pref->createControl(URect(0, 0, 300, 20))) {
            const int32_t before = pref->getValue()->getValue();
            EXPECT_EQ(pref->step(), -1);
            EXPECT_EQ(pref->getValue()->getValue(), before);
            control->release();
        }
        pref->release();
    }
}

TEST_F(Preferences, StorageKeepsStoredValuesAndLoadsThroughATemporary)
{
    FDefaults* group = getDefaults(kGroup);
    ASSERT_NE(group, nullptr);
    // Stored before the preference knows its key, so that setStorage meets an existing entry and
    // must not overwrite it with 3.
    group->setInt("Count", 42);

    auto* pref = new GPreferenceValue(GPreferenceValue::kNumberBox, "Count", &settingCallback, 1, nullptr);
    pref->setStorage(kGroup, "Count");
    EXPECT_EQ(group->getInt("Count"), 42); // kept
    EXPECT_EQ(setting, 3);                 // and the application untouched

    trace.clear();
    pref->loadDefaults();
    // The stored 42 is first handed to the application in a separate value. Then the live value,
    // which still holds 3, is filled from the application and becomes 42.
    EXPECT_EQ(trace, "take 42;fill 3;");
    EXPECT_EQ(setting, 42);
    EXPECT_EQ(pref->getValue()->getValue(), 42);

    // Changed without telling the preference; saving must ask the callback again to store 17 and
    // not the 42 it last held.
    setting = 17;
    pref->saveDefaults();
    EXPECT_EQ(group->getInt("Count"), 17);

    FString name;
    EXPECT_TRUE(pref->getStorageName(name));
    // Without a name of its own, a preference is called by its group and key joined together.
    EXPECT_STREQ(name.text(), "PreferenceTestCount");
    // An explicit name takes precedence over the joined one.
    pref->setStorageName("Own");
    EXPECT_TRUE(pref->getStorageName(name));
    EXPECT_STREQ(name.text(), "Own");
    pref->release();

    // Texts are stored as texts, floats as floats; an absent text loads empty.
    auto* text = new GPreferenceValue(GPreferenceValue::kTextField, "Server", nullptr);
    // A text field built without a value starts with its title as its text.
    EXPECT_STREQ(static_cast<UStringValue*>(text->getValue())->getString().text(), "Server");
    text->setStorage(kGroup, "Server");
    // Nothing was stored under this key, so setStorage wrote the current text there.
    EXPECT_STREQ(group->getString("Server"), "Server");
    // Removing the entry again makes the load below meet an absent text, which replaces "Server"
    // by an empty one.
    group->removeValue("Server");
    text->loadDefaults();
    EXPECT_STREQ(static_cast<UStringValue*>(text->getValue())->getString().text(), "");
    text->release();

    auto* number = new UFloatValue(0, 10);
    number->setFloat(2.5f);
    auto* real = new GPreferenceValue(GPreferenceValue::kNumberBox, "Gain", number);
    real->setStorage(kGroup, "Gain");
    EXPECT_DOUBLE_EQ(group->getFloat("Gain"), 2.5);
    // Both 2.5 and 7.25 are exact in binary and lie within the range 0 to 10, so neither rounding
    // nor clamping blurs the comparison.
    group->setFloat("Gain", 7.25);
    real->loadDefaults();
    EXPECT_FLOAT_EQ(number->getFloat(), 7.25f);
    real->release();

    // Without a key nothing is stored and there is no storage name.
    auto* loose = new GPreferenceValue(GPreferenceValue::kCheckBox, "Loose", nullptr);
    EXPECT_FALSE(loose->getStorageName(name));
    // A failed query leaves the caller's string alone, so it still holds the name from the earlier
    // call.
    EXPECT_STREQ(name.text(), "Own");
    loose->saveDefaults();
    loose->release();
}

TEST_F(Preferences, ConfigurationsGoToTheEditCopyWhenShownElseToTheApplication)
{
    auto* pref = new GPreferenceValue(GPreferenceValue::kNumberBox, "Count", &settingCallback, 1, nullptr);
    FAttributes stored;
    // Changed after construction, so storing 8 proves that the setting is fetched from the
    // application and not taken from the 3 held since then.
    setting = 8;
    pref->storeAttributes(stored);
    int32_t v = 0;
    ASSERT_TRUE(stored.getInt32("Value", v));
    EXPECT_EQ(v, 8);

    setting = 1;
    pref->restoreAttributes(stored); // no control: straight to the application
    EXPECT_EQ(setting, 8);

    // Reset to 1 so that a restore reaching past the copy into the application would be noticed.
    setting = 1;
    UView* control = pref->createControl(URect(0, 0, 300, 20));
    pref->restoreAttributes(stored);
    // The 8 waits in the edit copy, and setting stays at 1 because nothing was applied.
    EXPECT_EQ(pref->getControlValue()->getValue(), 8);
    EXPECT_EQ(setting, 1);
    control->release();
    pref->release();

    bool flag = true;
    auto* onOff = new GPrefBoolValue("Follow", &flag);
    FAttributes state;
    onOff->storeAttributes(state);
    // An on/off preference is stored under "State", unlike the number above, which uses "Value".
    ASSERT_TRUE(state.getInt32("State", v));
    EXPECT_EQ(v, 1);
    FAttributes empty;
    // A set without the key leaves the flag as it is and does not turn it off.
    onOff->restoreAttributes(empty);
    EXPECT_TRUE(flag);
    state.setInt("State", 0);
    onOff->restoreAttributes(state);
    EXPECT_FALSE(flag);
    // Restoring must bring the live value along with the flag, or the two would disagree.
    EXPECT_EQ(onOff->getValue()->getValue(), 0);
    // The live value drives the flag.
    onOff->getValue()->updateValue(1);
    EXPECT_TRUE(flag);
    onOff->release();
}

TEST_F(Preferences, OnOffPreferenceStoresTheFlag)
{
    FDefaults* group = getDefaults(kGroup);
    bool flag = true;
    auto* pref = new GPrefBoolValue("Follow", &flag);
    pref->setStorage(kGroup, "Follow");
    // With nothing stored before, attaching the storage writes the flag's current state.
    EXPECT_EQ(group->getInt("Follow"), 1);
    group->setInt("Follow", 0);
    pref->loadDefaults();
    EXPECT_FALSE(flag);
    // Set directly, so saving has to look at the flag itself to replace the stored 0 by 1.
    flag = true;
    pref->saveDefaults();
    EXPECT_EQ(group->getInt("Follow"), 1);
    pref->release();
}

// Puts controls in a real window. Tests add their preferences to prefs, and TearDown closes the
// window before it drops the controls and releases the preferences.
class PreferencePage : public controllertest::PlainSchemeFixture
{
protected:
    // Size of the window and also of the area captured for the picture, so the two stay in step.
    static constexpr int32_t W = 360, H = 300;
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        auto* scheme = new fieldtest::BoxScheme;
        // The box scheme replaces the one set by the base fixture, and does so before the window
        // and its controls are created.
        UScheme::setDefault(scheme);
        scheme->release();
        window = new UWindow(URect(30, 30, 30 + W, 30 + H), 0, FString("preferences"));
        window->setBackgroundColor(UBrush(fieldtest::rgb(fieldtest::kBack)));
    }
    void TearDown() override
    {
        // Closing comes first so that the window is gone before the preferences let go of the
        // controls it showed.
        window->close();
        pump();
        for (GPreference* p : prefs) {
            p->discardControl();
            p->release();
        }
        PlainSchemeFixture::TearDown();
    }
    UWindow* window = nullptr;
    // Preferences listed here are released in TearDown, so a test must not release them too.
    std::vector<GPreference*> prefs;
};

TEST_F(PreferencePage, EveryKindOfControlShows)
{
    int32_t y = 8;
    // Walks the kinds by number, which relies on those from kCheckBox to kPassword being
    // consecutive.
    for (int32_t type = GPreferenceValue::kCheckBox; type <= GPreferenceValue::kPassword; ++type) {
        auto* pref = new GPreferenceValue(type, ("Kind " + std::to_string(type)).c_str(), nullptr);
        if (type == GPreferenceValue::kTextField || type == GPreferenceValue::kNumberBox)
            pref->setUnit("ms");
        prefs.push_back(pref);
        UView* control = pref->createControl(URect(8, y, W - 16, y + 20));
        ASSERT_NE(control, nullptr) << type;
        window->addView(control);
        // Uses the height the control ended up with, which may differ from the 20 asked for. One
        // that stays 20 high moves y from 8 to 32, leaving a gap of 4.
        y += control->getSize().getHeight() + 4;
    }
    // A taller page would be cut off at the window's edge and the picture would miss the last
    // controls.
    EXPECT_LE(y, H);
    // A kind outside the table has no control.
    auto* odd = new GPreferenceValue(8, "Odd", nullptr);
    EXPECT_EQ(odd->createControl(URect(0, 0, 100, 20)), nullptr);
    odd->release();

    ASSERT_TRUE(window->show());
    pump();
    // The capture is given pump so that window events can be handled while it waits for the
    // picture.
    const platform::Bitmap px = xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    fieldtest::matchReferencePicture(px, "preference-page.png", fieldtest::kBack, "tests/fixtures/app");
}

TEST_F(PreferencePage, PathResetChangesTheLivePathAtOnce)
{
    auto* live = new FNPath("/tmp/first", kPathFolder);
    auto* pref = new GPathPreference("Folder", live);
    prefs.push_back(pref);
    auto* control = static_cast<UPathSelectorView*>(pref->createControl(URect(8, 8, W - 16, 28)));
    ASSERT_NE(control, nullptr);
    window->addView(control);
    control->getPathValue()->assign(FNPath("/tmp/second", kPathFolder));
    // Assigning to the control's path changes only the edit copy, as with the other kinds.
    EXPECT_STREQ(live->getFullPathText().text(), "/tmp/first");
    pref->apply();
    EXPECT_STREQ(live->getFullPathText().text(), "/tmp/second");
    // Here reset differs from the value preferences: it writes the path from construction into
    // both the live path and the copy, with no apply in between.
    pref->resetToDefault();
    EXPECT_STREQ(live->getFullPathText().text(), "/tmp/first");
    EXPECT_STREQ(control->getPathValue()->getFullPathText().text(), "/tmp/first");
    // Gives up the test's own reference to the path; the preference itself goes later, in
    // TearDown.
    live->release();
}

} // namespace preferencetest
