// A program's look at start-up: the application installs the skin manager
// and the colour themes, its skins load through the compiled-skin cache
// (written at the first start, used at the next without reading the XML,
// rebuilt when an include changed), and the skin menu switches skins.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ApplicationTestSupport.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/skin/FSkinManager.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "framework/gui/skin/UICompiledSkin.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UScheme.h"
#include "tests/support/TempHome.h"

namespace applicationskintest {

namespace fs = std::filesystem;
using namespace applicationtest;

class ApplicationSkin : public ApplicationFixture
{
protected:
    void SetUp() override
    {
        ApplicationFixture::SetUp();
        // As a program does at its start: the per-user folder that holds the cache.
        ASSERT_TRUE(registerStandardFolders(("ApplicationSkinTest" + std::to_string(getpid())).c_str()));
        skins = fs::path(skinFolder.path()) / "Skins";
        for (const char* name : {"Plain", "Night"}) {
            fs::create_directories(skins / name);
            writeFile((skins / name / "skin.xml").string(),
                      std::string("<skin>\n  <header>\n    <info name=\"Skin-Name\" value=\"") + name +
                          "\"/>\n    <include file=\"parts.xml\"/>\n  </header>\n</skin>\n");
            writeFile((skins / name / "parts.xml").string(),
                      std::string("<skin>\n  <template name=\"") + name + "Main\" size=\"0,0,100,50\"/>\n</skin>\n");
        }
    }
    void TearDown() override
    {
        UIWizard::instance()->setDescription(nullptr);
        ApplicationFixture::TearDown();
        unregisterStandardFolders();
    }
    FNPath skinPath(const char* name) const { return FNPath((skins / name / "skin.xml").c_str(), kPathFile); }
    static bool hasTemplate(const char* name)
    {
        return UIWizard::instance()->getDescription()->findTemplate(name) != nullptr;
    }
    // The cache of the skin, as the loader names it.
    std::string cacheOf(const char* name) const
    {
        FNPath* path = getCompiledSkinPath(skinPath(name));
        const std::string text = path ? path->getFullPathText().text() : "";
        if (path)
            path->release();
        return text;
    }
    // Overwrites a file with text of the same length and gives it back its old time, as a restore might.
    static void replaceKeepingTimeAndSize(const fs::path& file, char with)
    {
        struct stat before = {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        writeFile(file.string(), std::string(size_t(before.st_size), with));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }

    testsupport::TempDir skinFolder;
    fs::path skins;
};

TEST_F(ApplicationSkin, TheFirstStartWritesTheCacheAndTheNextUsesItUntilAnIncludeChanges)
{
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_NE(FSkinManager::getInstance(), nullptr);
        ASSERT_NE(UColorThemeManager::getInstance(), nullptr);
        EXPECT_EQ(FSkinManager::getInstance()->scanSkinFolder(FNPath(skins.c_str(), kPathFolder), "Plain"), 2);
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        EXPECT_FALSE(UIWizard::instance()->wasLoadedFromCache());
        EXPECT_TRUE(hasTemplate("PlainMain"));
        EXPECT_TRUE(fs::exists(cacheOf("Plain")));
        application.reset();
    }
    EXPECT_EQ(FSkinManager::getInstance(), nullptr) << "the application's managers go with it";
    UIWizard::instance()->setDescription(nullptr);

    // The next start reads no XML: the skin's files could not be parsed now,
    // yet their path, time and size are those the cache was made from.
    const std::string original = readFile((skins / "Plain" / "skin.xml").string());
    replaceKeepingTimeAndSize(skins / "Plain" / "skin.xml", '#');
    {
        TestApplication& app = start(UController::kWindowMode);
        FSkinManager::getInstance()->scanSkinFolder(FNPath(skins.c_str(), kPathFolder), "Plain");
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        EXPECT_TRUE(UIWizard::instance()->wasLoadedFromCache());
        EXPECT_TRUE(hasTemplate("PlainMain"));
        ASSERT_NE(FSkinManager::getInstance()->getCurrentSkin(), nullptr);
        EXPECT_STREQ(FSkinManager::getInstance()->getCurrentSkin()->getSkinName().text(), "Plain");
        application.reset();
    }

    // A changed include makes the XML the source again, and the cache is written anew.
    {
        struct stat kept = {};
        ASSERT_EQ(::stat((skins / "Plain" / "skin.xml").c_str(), &kept), 0);
        writeFile((skins / "Plain" / "skin.xml").string(), original);
        const timespec times[2] = {kept.st_atim, kept.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (skins / "Plain" / "skin.xml").c_str(), times, 0), 0);
    }
    // The cache is from a while ago; the include is edited now.
    fs::last_write_time(cacheOf("Plain"), fs::last_write_time(cacheOf("Plain")) - std::chrono::seconds(10));
    writeFile((skins / "Plain" / "parts.xml").string(),
              "<skin>\n  <template name=\"PlainOther\" size=\"0,0,10,10\"/>\n</skin>\n");
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        EXPECT_FALSE(UIWizard::instance()->wasLoadedFromCache());
        EXPECT_TRUE(hasTemplate("PlainOther"));
        EXPECT_FALSE(hasTemplate("PlainMain"));
        EXPECT_GE(fs::last_write_time(cacheOf("Plain")), fs::last_write_time(skins / "Plain" / "parts.xml"));
        application.reset();
    }
    UIWizard::instance()->setDescription(nullptr);
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        EXPECT_TRUE(UIWizard::instance()->wasLoadedFromCache());
        EXPECT_TRUE(hasTemplate("PlainOther"));
    }
}

TEST_F(ApplicationSkin, TheSkinMenuSwitchesToTheChosenSkin)
{
    TestApplication& app = start(UController::kWindowMode);
    FSkinManager* manager = FSkinManager::getInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->scanSkinFolder(FNPath(skins.c_str(), kPathFolder), "Plain"), 2);
    ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
    ASSERT_NE(manager->getCurrentSkin(), nullptr);
    const int32_t night = std::string(manager->getPack(0)->getSkinName().text()) == "Night" ? 0 : 1;

    FMessage choice("MenuSelect");
    choice.setIntAttribute("Tag", night);
    EXPECT_EQ(manager->notify(choice), 1);
    FMessenger::getInstance()->deliverMessages();
    EXPECT_EQ(manager->getCurrentSkin(), manager->getPack(night));
    EXPECT_STREQ(manager->getCurrentSkin()->getSkinName().text(), "Night");
    EXPECT_TRUE(hasTemplate("NightMain"));
}

} // namespace applicationskintest

namespace applicationskintest {

TEST_F(ApplicationSkin, AButtonFaceThemeItemRecoloursTheSchemeAndComesBackAfterARestart)
{
    auto freshScheme = [] {
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
    };
    const int32_t buttonFace = UScheme::findColorIndex("buttonface");
    ASSERT_GE(buttonFace, 0);
    auto isRed = [&] {
        const UColor& c = UScheme::getDefault()->getColor(buttonFace);
        return (c.getRed() >> 8) == 0xFF && (c.getGreen() >> 8) == 0 && (c.getBlue() >> 8) == 0;
    };
    freshScheme();
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        UColorThemeManager* themes = UColorThemeManager::getInstance();
        ASSERT_NE(themes, nullptr);
        UColorTheme* theme = themes->getCurrentTheme();
        ASSERT_NE(theme, nullptr);
        EXPECT_STREQ(theme->getName().text(), "Plain");
        EXPECT_FALSE(isRed());
        UColorThemeItem* item = theme->findItem("scheme.buttonface", true);
        item->setColor(1.0f, 0.0f, 0.0f);
        themes->applyTheme(theme, item);
        EXPECT_TRUE(isRed());
        // What the defaults pool's save runs before it writes.
        UColorThemeManager::saveCurrentThemeState();
        application.reset();
    }
    // The next run's scheme starts from the system's colours; the skin's theme brings the user's back.
    freshScheme();
    EXPECT_FALSE(isRed());
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_TRUE(app.loadSkin(skinPath("Plain"), false));
        EXPECT_TRUE(isRed());
        application.reset();
    }
    // Another skin has its own theme, without the item.
    freshScheme();
    {
        TestApplication& app = start(UController::kWindowMode);
        ASSERT_TRUE(app.loadSkin(skinPath("Night"), false));
        EXPECT_FALSE(isRed());
    }
    UScheme::setDefault(nullptr);
}

} // namespace applicationskintest
