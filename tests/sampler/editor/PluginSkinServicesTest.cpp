// Tessel.so's editor has a program's skin services: its skin loads through
// the plug-in's application, which builds a later start's editor from the
// compiled cache the first start wrote, and the colour theme the user keeps
// for the skin is read and kept. Each start is a
// host process of its own (the skin loads once per process), on a copy of
// the module beside a skin packed for the case.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/gui/skin/UColorThemeManager.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace pluginskinservicestest {

namespace fs = std::filesystem;

constexpr const char* kModuleFolderVariable = "TESSEL_SKIN_START_FOLDER";
// The case's per-user folder (each test program makes its own at start).
constexpr const char* kHomeVariable = "TESSEL_SKIN_START_HOME";
constexpr uint32_t kBackground = 0x1C1F24;
// The option menus' arrows of the case's skin, a colour Tessel's own skin never shows.
constexpr const char* kCaseArrowColor = "#FF00FF";
constexpr uint32_t kCaseArrow = 0xFF00FF;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Pixels of that colour in the status strip's category menus.
int32_t arrowPixels(const platform::Bitmap& shown, uint32_t color)
{
    int32_t count = 0;
    for (int32_t y = 26; y < 50 && y < shown.height(); ++y)
        for (int32_t x = 170; x < 280 && x < shown.width(); ++x)
            count += (shown.at(x, y) & 0xFFFFFF) == color;
    return count;
}

class PluginSkinServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        // Tessel's skin with its menus' arrows in the case's colour, packed beside a copy of the module.
        const fs::path skin = fs::path(work.path()) / "skin";
        fs::copy(testsupport::sourcePath("resources/skins/Tessel"), skin);
        std::string description = readAll(skin / "skin.xml");
        const std::string grey = "\"datafieldledgadget\" value=\"#8C96A3\"";
        const size_t at = description.find(grey);
        ASSERT_NE(at, std::string::npos);
        description.replace(at, grey.size(), std::string("\"datafieldledgadget\" value=\"") + kCaseArrowColor + "\"");
        writeAll(skin / "skin.xml", description);
        fs::create_directories(modules());
        ASSERT_EQ(testsupport::runProgram({TESSEL_PACK_SKIN_TOOL, skin.string(), pack().string()}), 0);
        fs::copy_file(VstTestHost::defaultModulePath(), modules() / "Tessel.so");
    }
    fs::path modules() const { return fs::path(work.path()) / "modules"; }
    fs::path pack() const { return modules() / "Tessel.qrf"; }
    fs::path shownFile() const { return modules() / "shown.png"; }
    fs::path cacheFolder() const { return fs::path(home.path()) / "Tessel" / "Compiled Skins"; }
    // The compiled skins in the cache folder.
    std::vector<fs::path> caches() const
    {
        std::vector<fs::path> found;
        if (fs::is_directory(cacheFolder()))
            for (const auto& entry : fs::directory_iterator(cacheFolder()))
                found.push_back(entry.path());
        return found;
    }
    // One start of the module copy in a host process of its own: what its editor shows.
    int32_t runStart(const char* name)
    {
        return testsupport::runOwnTests(std::string("PluginSkinServicesStart.") + name,
                                        {std::string(kModuleFolderVariable) + "=" + modules().string(),
                                         std::string(kHomeVariable) + "=" + home.path()});
    }
    platform::Bitmap start()
    {
        fs::remove(shownFile());
        EXPECT_EQ(runStart("DISABLED_OpensTheEditor"), 0);
        platform::Bitmap shown;
        EXPECT_TRUE(platform::readImageFile(shownFile().string(), shown)) << "the start showed nothing";
        return shown;
    }
    // Gives the pack other bytes of the same size and its old time, as a restore of another file might.
    void garblePackKeepingTimeAndSize()
    {
        struct stat before = {};
        ASSERT_EQ(::stat(pack().c_str(), &before), 0);
        writeAll(pack(), std::string(size_t(before.st_size), 'x'));
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, pack().c_str(), times, 0), 0);
    }

    testsupport::TempHome home;
    testsupport::TempDir work;
};

TEST_F(PluginSkinServices, TheFirstStartWritesTheCompiledSkinAndTheNextBuildsTheEditorFromIt)
{
    const platform::Bitmap first = start();
    // The pack beside the module is the skin, and its cache is written.
    EXPECT_GT(arrowPixels(first, kCaseArrow), 0);
    fieldtest::matchReferencePicture(first, "macro-editor-plugin.png", kBackground, "tests/fixtures/tessel-skin");
    ASSERT_EQ(caches().size(), 1u);
    const fs::path cache = caches().front();
    EXPECT_TRUE(cache.filename().string().ends_with("_Tessel.qrf.compiled")) << cache;
    const std::string written = readAll(cache);

    // The pack no longer reads as a skin, but its cache is current: the next
    // start shows the case's skin, not the one the module carries.
    ASSERT_NO_FATAL_FAILURE(garblePackKeepingTimeAndSize());
    const platform::Bitmap second = start();
    EXPECT_GT(arrowPixels(second, kCaseArrow), 0) << "the editor was not built from the cache";
    fieldtest::matchReferencePicture(second, "macro-editor-plugin.png", kBackground, "tests/fixtures/tessel-skin");
    EXPECT_EQ(readAll(cache), written);

    // A pack of a newer time makes the cache stale: the garbled pack fails,
    // and the editor takes the skin the module carries.
    fs::last_write_time(pack(), fs::last_write_time(pack()) + std::chrono::hours(1));
    const platform::Bitmap third = start();
    EXPECT_EQ(arrowPixels(third, kCaseArrow), 0);
    fieldtest::matchReferencePicture(third, "macro-editor-plugin.png", kBackground, "tests/fixtures/tessel-skin");
}

// The skin chooses its colour theme in the plug-in as in a program: the
// theme named after the skin is kept in Tessel's settings at the end, and a
// theme the user left there (as a program's theme panel does) is read at the
// next start and kept again, not replaced by an empty one.
TEST_F(PluginSkinServices, TheSkinsColourThemeIsReadAndKeptInTheSettings)
{
    const fs::path settings = fs::path(home.path()) / "Tessel" / "Defaults.xml";
    start();
    EXPECT_NE(readAll(settings).find("\"UColorTheme\\Tessel\""), std::string::npos);
    ASSERT_EQ(runStart("DISABLED_KeepsAThemeForTessel"), 0);
    ASSERT_NE(readAll(settings).find("scheme.labelcolorinactive"), std::string::npos);
    start();
    EXPECT_NE(readAll(settings).find("scheme.labelcolorinactive"), std::string::npos);
}

// The starts the cases above run, each in a process of its own; false when not run by them.
bool takeCasesHome()
{
    const char* home = std::getenv(kHomeVariable);
    return home && std::getenv(kModuleFolderVariable) && setenv("QUILLMARK_HOME", home, 1) == 0;
}

TEST(PluginSkinServicesStart, DISABLED_OpensTheEditor)
{
    if (!takeCasesHome())
        GTEST_SKIP() << "run by PluginSkinServices";
    const char* folder = std::getenv(kModuleFolderVariable);
    VstTestHost host;
    ASSERT_TRUE(host.load((fs::path(folder) / "Tessel.so").string())) << host.error();
    host.start();
    ASSERT_EQ(host.openEditor(), 1);
    const platform::Bitmap shown = editortest::shownInHost(host, [&host] { host.idleEditor(); });
    ASSERT_TRUE(platform::writePngFile((fs::path(folder) / "shown.png").string(), shown, false));
    host.closeEditor();
    host.unload();
}

// Tessel's settings file takes a theme for the skin named "Tessel" with one item.
TEST(PluginSkinServicesStart, DISABLED_KeepsAThemeForTessel)
{
    if (!takeCasesHome())
        GTEST_SKIP() << "run by PluginSkinServices";
    ASSERT_TRUE(registerStandardFolders("Tessel"));
    FDefaultPool* pool = getDefaultPool();
    ASSERT_NE(pool, nullptr);
    ASSERT_TRUE(pool->loadFromFile());
    auto* themes = new UColorThemeManager;
    UColorThemeManager::setInstance(themes);
    UColorTheme* theme = themes->findTheme("Tessel", true);
    theme->findItem("scheme.labelcolorinactive", true)->setColor(0.0f, 1.0f, 0.0f);
    themes->saveThemeState(theme);
    UColorThemeManager::setInstance(nullptr);
    themes->release();
    EXPECT_TRUE(pool->saveToFile(FDefaultPool::kFileName, FDefaultPool::kRootName));
    pool->clear();
    unregisterStandardFolders();
}

} // namespace pluginskinservicestest
