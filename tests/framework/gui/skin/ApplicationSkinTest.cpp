// The application's skin loading through the skin layer: a missing or
// unparsable skin answers false with its alert, a loaded one chooses its
// colour theme, becomes the skin manager's current skin and is remembered,
// and the last skin (or the manager's default) loads again, also on the
// background loader.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/skin/FSkinManager.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Window.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace applicationskintest {

// Loads skins through a real UApplication whose surroundings are swapped for the test: its own
// skin and theme managers, a temporary home, and an alert function that records messages instead
// of showing them. A test puts a path in the "LastSkinfile" entry of the default pool or passes
// one directly, then checks the return value, the recorded alerts and what the managers and the
// wizard hold afterwards. These are process-wide, so SetUp installs them before a test and
// TearDown takes them back.
std::vector<std::string> alerts;

// Keeps the message and answers 1 at once, so no test waits for a user. A null message is recorded
// as an empty string, which still raises the count.
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts.emplace_back(message ? message : "");
    return 1;
}

class ApplicationSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        alerts.clear();
        // The function in place has to be read before it is replaced; TearDown puts it back.
        previousAlert = getQuestionAlertFunction();
        setQuestionAlertFunction(&recordAlert);
        // The process id keeps the names apart when several test processes run at once.
        application = new UApplication(UController::kWindowMode, ("SkinTest" + std::to_string(getpid())).c_str());
        FSkinManager::setInstance(&skins);
        UColorThemeManager::setInstance(&themes);
    }
    void TearDown() override
    {
        // The managers are members and die after TearDown, so the global pointers to them are
        // cleared first.
        UColorThemeManager::setInstance(nullptr);
        FSkinManager::setInstance(nullptr);
        // Later tests start without a skin in the global wizard.
        UIWizard::instance()->setDescription(nullptr);
        delete application;
        setQuestionAlertFunction(previousAlert);
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    static FNPath testSkin() { return FNPath(testsupport::buildPath("tests/fixtures/test-skin/skin.xml").c_str(), kPathFile); }
    // Null if nothing is stored, and also if the stored object is not an FNPath, so a null result
    // means that no usable path is remembered.
    FNPath* lastSkin()
    {
        return dynamic_cast<FNPath*>(getDefaultPool()->getObject("UApplication", "LastSkinfile", "FNPath"));
    }

    testsupport::TempHome home;
    FSkinManager skins;
    UColorThemeManager themes;
    UApplication* application = nullptr;
    FQuestionAlertFunction previousAlert = nullptr;
};

TEST_F(ApplicationSkin, AMissingSkinIsReportedAndNothingIsRemembered)
{
    const std::string missing = home.path() + "/none/skin.xml";
    EXPECT_FALSE(application->loadSkin(FNPath(missing.c_str(), kPathFile), true));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Skin file '" + missing + "' not found!");
    EXPECT_EQ(lastSkin(), nullptr);
    EXPECT_FALSE(application->loadSkin(FNPath(missing.c_str(), kPathFile), false));
    // Still the one alert from the first call: the second failure added none.
    EXPECT_EQ(alerts.size(), 1u) << "no alert without show-errors";
}

TEST_F(ApplicationSkin, ASkinThatDoesNotParseIsReported)
{
    const std::string broken = home.path() + "/broken.xml";
    // The open template and templates elements make the end tag a mismatch, so the XML is not well
    // formed. The unnamed stream closes at the end of this statement, so the whole text is on disk
    // before loadSkin reads it.
    std::ofstream(broken) << "<skin><templates><template name=\"A\"></skin>";
    EXPECT_FALSE(application->loadSkin(FNPath(broken.c_str(), kPathFile), true));
    // Only the presence of an alert is required; its wording and the number of alerts are left
    // open.
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(lastSkin(), nullptr);
}

TEST_F(ApplicationSkin, ALoadedSkinChoosesItsThemeAndIsRememberedAsTheLast)
{
    ASSERT_TRUE(application->loadSkin(testSkin(), true)) << (alerts.empty() ? "" : alerts[0]);
    EXPECT_TRUE(alerts.empty());
    ASSERT_NE(themes.getCurrentTheme(), nullptr);
    EXPECT_STREQ(themes.getCurrentTheme()->getName().text(), "Test Skin");
    ASSERT_NE(skins.getCurrentSkin(), nullptr);
    EXPECT_STREQ(skins.getCurrentSkin()->getSkinName().text(), "Test Skin");
    ASSERT_NE(lastSkin(), nullptr);
    EXPECT_STREQ(lastSkin()->getFullPathText().text(), testSkin().getFullPathText().text());
    FString name;
    EXPECT_TRUE(UIWizard::instance()->getDescription()->getHeaderInfo("Skin-Name", name));
}

TEST_F(ApplicationSkin, TheLastSkinLoadsAgainElseTheManagersFirstSkin)
{
    const std::string gone = home.path() + "/gone/skin.xml";
    // Both sources fail here: the remembered path leads nowhere, and the skin manager lists
    // nothing yet.
    getDefaultPool()->setObject("UApplication", "LastSkinfile", new FNPath(gone.c_str(), kPathFile));
    EXPECT_FALSE(application->loadLastSkin(false)) << "no default and no skins listed";

    getDefaultPool()->setObject("UApplication", "LastSkinfile", new FNPath(testSkin()));
    EXPECT_TRUE(application->loadLastSkin(false));
    EXPECT_STREQ(skins.getCurrentSkin()->getSkinName().text(), "Test Skin");

    // The remembered skin went again: the skin the manager lists now loads.
    UIWizard::instance()->setDescription(nullptr);
    // The load above left its skin with the manager, which is what the next call falls back on.
    getDefaultPool()->setObject("UApplication", "LastSkinfile", new FNPath(gone.c_str(), kPathFile));
    EXPECT_TRUE(application->loadLastSkin(false));
    // The fallback also replaces the remembered path, so the dead one is not tried again next
    // time.
    EXPECT_STREQ(lastSkin()->getFullPathText().text(), testSkin().getFullPathText().text());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ApplicationSkin, TheBackgroundLoaderLoadsTheLastSkin)
{
    getDefaultPool()->setObject("UApplication", "LastSkinfile", new FNPath(testSkin()));
    application->startSkinLoader();
    // Looks every 10 ms until the loader leaves the running state or the deadline passes. A loader
    // that hangs then fails the state check below instead of blocking the test run.
    for (const statedeadline::Deadline limit; !limit.passed() && application->getSkinLoaderState() == UApplication::kSkinLoadRunning;)
        usleep(10000);
    EXPECT_EQ(application->getSkinLoaderState(), UApplication::kSkinLoadSucceeded);
    EXPECT_TRUE(UIWizard::instance()->hasDescription());
}

} // namespace applicationskintest
