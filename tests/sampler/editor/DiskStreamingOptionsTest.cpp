// The disk-streaming panel over a running streaming manager and a samples
// pool of the test's own: what apply and cancel hand the pool, the preload
// tooltip, the preload time stored with Ctrl, the gauges, and the memory
// warnings on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Window.h"
#include "sampler/editor/DiskStreamingOptionsController.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/sampler/engine/EngineTestSupport.h"
#include "tests/support/TempHome.h"

namespace diskstreamingoptionstest {

using Manager = SampleAudioFileNewDs::Manager;

// Records what the panel asks of it; its limits are set by the test.
class TestPool : public SilentPool
{
public:
    uint32_t getCacheSizeMb() override { return cacheMb; }
    uint32_t getTotalMemoryMb() override { return totalMb; }
    // Records the call and then takes over the figures, so the panel's next refresh reads back
    // what it applied. The base class is not called.
    void setMemoryLimits(uint32_t total, uint32_t cache) override
    {
        calls.push_back("limits " + std::to_string(total) + " " + std::to_string(cache));
        totalMb = total;
        cacheMb = cache;
    }
    double setPreloadTime(double seconds, bool force) override
    {
        // Adding 0.5 before the cut to an integer rounds to the nearest millisecond: 0.7 held as a
        // float is slightly under 0.7, gives 699.99999 + 0.5 and is still logged as 700.
        calls.push_back("preload " + std::to_string(int32_t(seconds * 1000 + 0.5)) + (force ? " forced" : ""));
        return SilentPool::setPreloadTime(seconds, force);
    }

    // The same figures that SetUp gives the manager, so pool and manager agree until a test
    // changes one of them.
    uint32_t cacheMb = 100, totalMb = 2000;
    std::vector<std::string> calls;
};

// At namespace scope because the alert hook is a plain function pointer and cannot reach the
// fixture. SetUp resets both variables.
std::vector<std::string> alerts;
bool tickTheFlag = false;

// Stands in for the question box: keeps the text, with null stored as an empty string, and answers
// 1 at once. The flag pointer may be null, so it is checked before writing.
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool* dontAskAgain)
{
    alerts.emplace_back(message ? message : "");
    if (dontAskAgain)
        *dontAskAgain = tickTheFlag;
    return 1;
}

class DiskStreamingOptions : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        alerts.clear();
        tickTheFlag = false;
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&recordAlert);
        Manager::instance().configure(2000, 100, 0);
        // Has to be set before the panel is built, because the panel already shows 0.7 before its
        // first idle message.
        pool.preloadSeconds = 0.7;
        panel = new DiskStreamingOptionsController(&pool);
    }
    // The panel goes first, while the pool and the manager it works with still exist. Overload
    // counts and bits are cleared so that no report reaches the next test, and the earlier alert
    // hook is put back.
    void TearDown() override
    {
        panel->release();
        Manager::instance().clearOverloadCount();
        clearResourceOverloadBits(-1);
        Manager::instance().shutdown();
        setQuestionAlertFunction(previousAlert);
        ControllerFixture::TearDown();
    }
    // What a control does when the user changes a value.
    void edit(const char* name, int32_t value) { panel->getValue(name)->updateValue(value); }
    // Down and up again, as a button does; the value is back at 0 and can be pressed a second
    // time.
    void press(const char* name)
    {
        panel->getValue(name)->updateValue(1);
        panel->getValue(name)->updateValue(0);
    }
    void idle()
    {
        FMessage idle("Idle");
        panel->notify(idle);
    }
    // The next idle message is past the refresh time.
    void later(uint32_t ms = DiskStreamingOptionsController::kRefreshMs)
    {
        // The clock moves first, so the idle message that follows already sees the new time.
        platform::advanceClock(ms);
        idle();
    }
    std::string tooltip(const char* text)
    {
        auto* control = new UControl(URect(0, 0, 40, 20), FString("preload"), panel->getValue("ramPreload"));
        control->setTooltip(FString(text));
        FMessage ask("GetToolTip");
        // The control is passed with false and released below; the result is passed with true and
        // not released here. Its text is therefore copied into a string before the message goes
        // out of scope.
        auto* result = new CmString();
        ask.setObjectAttribute("control", control, false);
        ask.setObjectAttribute("result", result, true);
        EXPECT_EQ(panel->notify(ask), 1);
        std::string shown = result->text() ? result->text() : "";
        control->release();
        return shown;
    }

    testsupport::TempHome home;
    TestPool pool;
    DiskStreamingOptionsController* panel = nullptr;
    FQuestionAlertFunction previousAlert = nullptr;
};

TEST_F(DiskStreamingOptions, StartsFromThePoolWithTheButtonsDisabled)
{
    EXPECT_STREQ(panel->getClassName(), "DiskStreamingOptionsController");
    EXPECT_EQ(panel->getValueNumber("totalMemory"), 2000);
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 100);
    EXPECT_FLOAT_EQ(panel->getValueFloat("ramPreload"), 0.7f);
    EXPECT_FALSE(panel->getValue("apply")->isEnabled());
    EXPECT_FALSE(panel->getValue("cancel")->isEnabled());
    auto* pages = static_cast<UStringListValue*>(panel->getValue("pageSize"));
    ASSERT_EQ(pages->getCount(), 1) << "entries without a size are not offered";
    EXPECT_STREQ(pages->getString(0), "16kB");
}

TEST_F(DiskStreamingOptions, ApplyingAMemoryLimitHandsBothLimitsOnceThenThePreloadTime)
{
    // Only the total is edited, yet the expected call carries the untouched cache size of 100 as
    // well, and the preload time follows although nobody changed it.
    edit("totalMemory", 3000);
    EXPECT_TRUE(panel->getValue("apply")->isEnabled());
    EXPECT_TRUE(panel->getValue("cancel")->isEnabled());
    press("apply");
    EXPECT_FALSE(panel->getValue("apply")->isEnabled());
    EXPECT_TRUE(pool.calls.empty()) << "carried out by the next refresh";
    idle();
    EXPECT_EQ(pool.calls, (std::vector<std::string>{"limits 3000 100", "preload 700"}));
}

TEST_F(DiskStreamingOptions, AnApplyThatChangesNoLimitOnlyPassesThePreloadTime)
{
    // The pool already has 100, so this edit leaves nothing to hand over and no "limits" entry may
    // appear.
    edit("cacheSize", 100);
    press("apply");
    idle();
    EXPECT_EQ(pool.calls, (std::vector<std::string>{"preload 700"}));
}

TEST_F(DiskStreamingOptions, CancelShowsThePoolsSettingsAgainAtOnce)
{
    edit("cacheSize", 400);
    idle();
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 400) << "an edited value is left alone by the refresh";
    press("cancel");
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 100);
    EXPECT_FALSE(panel->getValue("apply")->isEnabled());
    // Passes a whole refresh period, so an apply left pending by the cancelled edit would show up
    // in the calls.
    later();
    EXPECT_TRUE(pool.calls.empty());
}

TEST_F(DiskStreamingOptions, ApplyWithCtrlStoresThePreloadTimeInMilliseconds)
{
    // As the controller saw it at the click on the button.
    controller->setModifier(kModifierCtrl, true);
    // No idle message follows: the setting is written during the press itself, while the modifier
    // is still held.
    press("apply");
    controller->setModifier(kModifierCtrl, false);
    int32_t stored = 0;
    ASSERT_TRUE(VstSettingsGroup("DiskStreaming").findInt("PreloadIntoRamMs", stored));
    EXPECT_EQ(stored, 700);
}

TEST_F(DiskStreamingOptions, PreloadTooltipShowsTheKilobytesOfWholePages)
{
    // 123480 / 16384 is 7.5, rounded up to 8 pages, and 8 * 16 is 128. Dividing the bytes by 1024
    // would show 120 instead.
    EXPECT_EQ(tooltip("%d"), "128") << "123480 bytes take 8 pages of 16 kB";
    EXPECT_EQ(tooltip("Preload: %d KB"), "Preload: 128 KB");
    EXPECT_EQ(tooltip("%s%n%d"), "%s%n128") << "a skin's text is no printf format";
    EXPECT_EQ(tooltip("%d of %d"), "128 of %d");
}

TEST_F(DiskStreamingOptions, TheRefreshFollowsThePoolEveryHalfSecond)
{
    // Uses up the first refresh, which is not held back by the period. The second idle message
    // comes at the same clock time and must change nothing.
    idle();
    pool.cacheMb = 300;
    pool.preloadSeconds = 2.0;
    idle();
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 100) << "not before 500 ms";
    later();
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 300);
    EXPECT_FLOAT_EQ(panel->getValueFloat("ramPreload"), 2.0f);
    EXPECT_EQ(panel->getValueNumber("preloadMeter"), 0);
}

// Hidden, the panel still warns and applies what was asked; shown again, it
// shows the pool's figures at the next idle, not half a second later.
TEST_F(DiskStreamingOptions, HiddenItOnlyWarnsAndAppliesAndShownItFollowsAtOnce)
{
    idle();
    panel->setShown(false);
    edit("totalMemory", 1500);
    press("apply");
    later();
    EXPECT_EQ(pool.calls, (std::vector<std::string>{"limits 1500 100", "preload 700"}));
    // Set after the apply, whose setMemoryLimits call wrote 100 into this field.
    pool.cacheMb = 300;
    later();
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 100) << "a hidden gauge followed the pool";
    Manager::instance().handleOverload(synthcommon::kOverloadPinLimit);
    later();
    EXPECT_EQ(alerts.size(), 1u) << "the hidden panel kept its warning";
    panel->setShown(true);
    // The clock has not moved since the last refresh, so the new figure can only come from the
    // panel being shown again.
    idle();
    EXPECT_EQ(panel->getValueNumber("cacheSize"), 300);
}

TEST_F(DiskStreamingOptions, NoPreloadBudgetShowsAnEmptyMeter)
{
    // With the cache as large as the total of 2000, 2000 - 2000 leaves 0 MB for preloading, and
    // the meter has to cope with that zero.
    pool.cacheMb = uint32_t(Manager::instance().getTotalMemoryMb());
    idle();
    EXPECT_EQ(panel->getValueNumber("preloadMeter"), 0);
}

TEST_F(DiskStreamingOptions, ARaisedLimitWarnsOnceIn19SecondsAndTheFlagStopsIt)
{
    Manager& manager = Manager::instance();
    manager.handleOverload(synthcommon::kOverloadPinLimit);
    idle();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Tessel 1 has raised this limit"), std::string::npos);
    EXPECT_NE(alerts[0].find("when Tessel 1 quits."), std::string::npos);
    EXPECT_EQ(manager.getOverloadCount(), 0);

    manager.handleOverload(synthcommon::kOverloadPinLimit);
    // The first warning came at time 0, so 18000 is inside the 19 s. The 1500 added further down
    // makes 19500, which is past it.
    later(18000);
    EXPECT_EQ(alerts.size(), 1u) << "the gate is closed for 19 s";
    EXPECT_EQ(manager.getOverloadCount(), 0) << "reports behind a closed gate are dropped";

    // Has to be set before the idle message, since recordAlert reads it while the alert is being
    // answered.
    tickTheFlag = true;
    manager.handleOverload(synthcommon::kOverloadPinLimit);
    later(1500);
    EXPECT_EQ(alerts.size(), 2u);
    int32_t dontWarn = 0;
    ASSERT_TRUE(VstSettingsGroup("DiskStreaming").findInt("DontWarnForMemoryOverload", dontWarn));
    EXPECT_EQ(dontWarn, 1);
    manager.handleOverload(synthcommon::kOverloadPinLimit);
    // Well past the 19 s, so the stored setting is what keeps the panel quiet here, not the gate.
    later(20000);
    EXPECT_EQ(alerts.size(), 2u) << "the user asked not to be told again";
}

TEST_F(DiskStreamingOptions, MemoryThatCouldNotBeHadIsAlwaysTold)
{
    VstSettingsGroup("DiskStreaming").setInt("DontWarnForMemoryOverload", 1);
    raiseResourceOverload(synthcommon::kOverloadMemory);
    // Both kinds are reported at once: the stored setting silences this one, and the single alert
    // expected is the one for memory.
    Manager::instance().handleOverload(synthcommon::kOverloadPinLimit);
    idle();
    ASSERT_EQ(alerts.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(alerts[0].rfind("Memory limit reached.\n\nIn order to avoid", 0), 0u);
}

} // namespace diskstreamingoptionstest
