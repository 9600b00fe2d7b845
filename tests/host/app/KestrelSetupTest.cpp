// Kestrel's Preferences in process: the settings controller over a driver
// and a plug-in made in the test, the dialog its description builds, and the
// routing matrix's rows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "host/app/AudioClient.h"
#include "host/app/HostSettings.h"
#include "host/app/KestrelSetup.h"
#include "host/app/KestrelSetupDialog.h"
#include "host/app/PluginManager.h"
#include "platform/gui/Window.h"
#include "tests/host/app/FakeAsio.h"
#include "tests/support/TempHome.h"

namespace kestrelsetuptest {

using namespace hosttest;

// Runs the Preferences controller, its dialog and its routing matrix against a fake driver with
// four outputs and a fake plug-in, so no audio hardware is needed. The fixture chains plug-in,
// client and engine, then opens the driver; the tests change a value or edit a cell and read the
// result back from the settings store, the manager's time information or the client's routing.
// Neither the controller nor the dialog is handed these objects, so they must be in place before
// either is created. The speaker colour test needs none of this and runs without the fixture.
class KestrelSetupTest : public ::testing::Test
{
protected:
    // The order matters: the client needs the plug-in, the engine needs the client, and the driver
    // must be current before openDriver() can succeed.
    void SetUp() override
    {
        platform::setTestMode(true);
        plugin.reset(makeInstance(fake));
        driver.outputs = 4;
        client = std::make_unique<AudioClient>(plugin.get());
        engine = std::make_unique<AsioEngine>(client.get(), false);
        asioCurrentDriver() = &driver;
        ASSERT_TRUE(engine->openDriver());
    }
    void TearDown() override
    {
        // The engine holds a raw pointer to the client, so it is detached and stopped before the
        // client is destroyed.
        engine->setClient(nullptr);
        engine->stop();
        client.reset();
        engine.reset();
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    // The push button pressed: its value goes up and down again.
    static void press(UValue* button)
    {
        button->getIValue2()->setValue(1);
        button->getIValue2()->setValue(0);
    }
    double timeInfoTempo() { return manager.getTimeInfo()->tempo; }

    testsupport::TempHome home;
    PluginManager manager{false};
    // Members are destroyed in reverse order, so the fake driver and effect outlive the plug-in
    // instance, client and engine that point to them.
    FakeDriver driver;
    FakeEffect fake{2, true};
    std::unique_ptr<PluginInstance> plugin;
    std::unique_ptr<AudioClient> client;
    std::unique_ptr<AsioEngine> engine;
};

TEST_F(KestrelSetupTest, TheStoredTempoStaysWhenAnotherValueChangesAndTypedTempiReachThePlugIn)
{
    ASSERT_TRUE(HostSettings::setInt("Kestrel", "Tempo", 90));
    applyStoredTempo(44100.0);
    auto* setup = new KestrelSetup;
    EXPECT_EQ(setup->getParameter("tempo")->getValue(), 90);
    // A dialog change that is no tempo hands the stored tempo on, not 120.
    press(setup->getParameter("asioControlPanel"));
    EXPECT_EQ(timeInfoTempo(), 90.0);
    setup->getParameter("tempo")->getIValue2()->setValue(100);
    EXPECT_EQ(timeInfoTempo(), 100.0);
    // Out of range: the value stays within 20..240 and 2..16.
    for (int32_t refused : {19, 241}) {
        // The loop accepts any value within the range, so it holds whether 19 is clamped to 20 or
        // the earlier 100 is kept.
        setup->getParameter("tempo")->getIValue2()->setValue(refused);
        const int32_t kept = setup->getParameter("tempo")->getValue();
        EXPECT_TRUE(kept >= 20 && kept <= 240) << refused;
    }
    setup->getParameter("sigNumerator")->getIValue2()->setValue(1);
    EXPECT_EQ(setup->getParameter("sigNumerator")->getValue(), 2);
    // The loop may have left another tempo, so 100 is set again to give the check of the store a
    // known value.
    setup->getParameter("tempo")->getIValue2()->setValue(100);
    // The store sees tempo and signature when the controller goes.
    setup->release();
    EXPECT_EQ(HostSettings::getInt("Kestrel", "Tempo", 0), 100);
    EXPECT_EQ(HostSettings::getInt("Kestrel", "SigNumerator", 0), 2);
}

TEST_F(KestrelSetupTest, HybridModeIsStoredAtOnce)
{
    auto* setup = new KestrelSetup;
    setup->getParameter("hybridMode")->getIValue2()->setValue(1);
    // Read before release(), which shows that this setting does not wait for the controller to go,
    // unlike tempo and signature.
    EXPECT_EQ(HostSettings::getInt("Kestrel", "HybridRewireMode", 0), 1);
    setup->release();
}

TEST_F(KestrelSetupTest, TheRoutingMatrixIsBuiltOnceWithARowPerOutputAndFollowsTheRouting)
{
    auto* setup = new KestrelSetup;
    EXPECT_TRUE(setup->checkCondition("asioMode"));
    EXPECT_FALSE(setup->checkCondition("other"));
    UView* view = setup->createRoutingMatrix(URect(0, 0, 300, 100));
    ASSERT_NE(view, nullptr);
    // The first call made the matrix, so a second request on the same controller yields null
    // instead of another view.
    EXPECT_EQ(setup->createRoutingMatrix(URect(0, 0, 300, 100)), nullptr);
    UMatrixView* matrix = setup->getRoutingMatrix();
    EXPECT_EQ(matrix->getRowCount(), 2);
    auto* def = static_cast<RoutingMatrixDef*>(matrix->getDefinition());
    EXPECT_STREQ(def->getClassName(), "UMatrixDef");
    // One name per driver output, four from SetUp. The labels count from 1, so channel 0 begins
    // with "01: ".
    EXPECT_EQ(def->getChannelNames().size(), 4u);
    EXPECT_EQ(def->getChannelNames().front().substr(0, 4), "01: ");
    // A driver with two channels more: the matrix follows the routing's change.
    driver.outputs = 6;
    engine->closeDriver();
    asioCurrentDriver() = &driver;
    ASSERT_TRUE(engine->openDriver());
    // Loading the routing again is what refreshes the names; def is still the definition fetched
    // before the driver was reopened.
    client->loadRouting();
    EXPECT_EQ(def->getChannelNames().size(), 6u);
    view->release();
    setup->release();
}

TEST(RoutingMatrixColours, SpeakerNamesPickTheRowColour)
{
    // The whole name counts, not its first letter: "L" and "Ls" share 4, but "Lfe" gets 13 and
    // "LM" falls to 1, the colour "M" has.
    const struct
    {
        const char* speaker;
        int32_t colour;
    } cases[] = {
        {"M", 1},
        {"Lfe", 13},
        {"L", 4},
        {"Ls", 4},
        {"Rs", 2},
        {"R", 2},
        {"C", 19},
        {"S", 1},
        {"", 1},
        {"LM", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoutingMatrixDef::speakerColor(c.speaker), c.colour) << c.speaker;
}

TEST_F(KestrelSetupTest, TheDialogBuildsTheTemplateAroundTheControls)
{
    // The description has to be registered first, because the dialog builds its subviews from it
    // on construction.
    ASSERT_TRUE(KestrelSetupDialog::registerDescription());
    auto* dialog = new KestrelSetupDialog;
    EXPECT_FALSE(dialog->getSubViews().empty());
    URect limits;
    dialog->getSizeLimits(limits);
    // Compares the spans between the limits, 50 across and 150 down, and leaves the absolute
    // values open.
    EXPECT_EQ(limits.right - limits.left, 50);
    EXPECT_EQ(limits.bottom - limits.top, 150);
    dialog->close();
}

// The routing matrix of a shown dialog, clicked as the matrix view does.
TEST_F(KestrelSetupTest, AClickOnAChannelCellPublishesANewRouting)
{
    auto* scheme = new UScheme;
    scheme->loadSystemMetrics();
    UScheme::setDefault(scheme);
    UScheme::setCurrent(scheme);
    auto* controller = new UController(1);
    ASSERT_TRUE(KestrelSetupDialog::registerDescription());
    auto* dialog = new KestrelSetupDialog;
    dialog->show();
    auto* matrix = static_cast<UMatrixView*>(
        dialog->findSubView(&UView::isOfClass, const_cast<char*>(UMatrixView::kClassName), true));
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->getRowCount(), 2);
    UMatrixDef* def = matrix->getDefinition();
    // The keys are injected before editCell() opens the menu, so they are already waiting when it
    // starts to read input. Return takes the entry that the Down presses reached.
    auto choose = [](int32_t downs) {
        for (int32_t i = 0; i < downs; ++i) {
            platform::injectKey(platform::VK_DOWN, true);
            platform::injectKey(platform::VK_DOWN, false);
        }
        platform::injectKey(platform::VK_RETURN, true);
        platform::injectKey(platform::VK_RETURN, false);
    };
    const URect cell(115, 0, 415, 16);
    // Output 0 starts on channel 0, so a later move to 2 can come from nothing but the edit.
    ASSERT_EQ(client->getRouting().getChannel(0), 0);
    // The output column does nothing; Escape in the channel menu changes nothing.
    EXPECT_TRUE(def->editCell(URect(0, 0, 100, 16), RoutingMatrixDef::kOutputColumn, 0, false));
    platform::injectKey(platform::VK_ESCAPE, true);
    platform::injectKey(platform::VK_ESCAPE, false);
    EXPECT_TRUE(def->editCell(cell, RoutingMatrixDef::kChannelColumn, 0, false));
    // editCell() returned true although Escape cancelled the menu, so its result does not tell
    // whether the routing changed; the routing itself has to be read.
    EXPECT_EQ(client->getRouting().getChannel(0), 0);
    // Three presses end on channel 2, so the first Down lands on channel 0 and the third on the
    // entry labelled "03: ".
    choose(3);
    EXPECT_TRUE(def->editCell(cell, RoutingMatrixDef::kChannelColumn, 0, false));
    const int32_t moved = client->getRouting().getChannel(0);
    EXPECT_EQ(moved, 2); // "03: ..."
    // The other row keeps its channel; an edit touches one output.
    EXPECT_EQ(client->getRouting().getChannel(1), 1);
    // A channel that was off plays now: its pair was activated.
    EXPECT_TRUE(engine->isOutputActive(moved));
    dialog->close();
    delete controller;
    // The current and default scheme are cleared before the release, so that neither is left
    // pointing to a scheme that may be gone.
    UScheme::setCurrent(nullptr);
    UScheme::setDefault(nullptr);
    scheme->release();
}

} // namespace kestrelsetuptest
