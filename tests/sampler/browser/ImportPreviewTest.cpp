// The import page's preview through the test host: a WAV selected with
// auto-play on plays at the cube of "volume" / 1000 of its own level, and
// "play" switched off stops it unless auto-play is on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/value/UValue.h"
#include "platform/Volumes.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportController.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

namespace importpreview {

constexpr const char* kPageName = "import preview";

class ImportPreview : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        forget();
        makeFullEditor();
        folder = std::filesystem::path(home.path()) / "samples";
        std::filesystem::create_directories(folder);
        plugintest::writeBytes(folder / "sine.wav", plugintest::sineWave(44100));
        // The home is a volume of its own: the page reaches the file from its drive.
        table = (std::filesystem::path(home.path()) / "mountinfo").string();
        std::ofstream(table) << "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                             << "70 28 8:3 / " << home.path() << " rw,relatime shared:2 - ext4 /dev/sda3 rw\n";
        platform::setMountTableFile(table.c_str());
        // As the plug-in's start-up leaves it: sample nodes play with their page's sampler.
        ImportController::installStartupHooks();
        page = new ImportController(sampler, kPageName);
    }
    void TearDown() override
    {
        if (page)
            page->removeReference();
        platform::setMountTableFile(nullptr);
        EditorFixture::TearDown();
        forget();
    }
    static void forget()
    {
        FDefaultPool* pool = getDefaultPool();
        pool->removeDefaults(kPageName);
        for (int i = 0; i < ImportController::kPageCount; ++i)
            pool->removeDefaults((std::string(kPageName) + " " + std::to_string(i)).c_str());
    }
    // The WAV's node as the page lists it in its tree.
    BrowserNode* waveNode()
    {
        GTreeEntry* entry = page->findTreeItem(FNPath((folder / "sine.wav").string().c_str(), kPathFile), true);
        return entry ? BrowserInformer::nodeOfEntry(entry) : nullptr;
    }
    // The loudest of the first output over a second of blocks.
    float loudest()
    {
        float level = 0.0f;
        for (int b = 0; b < 86; ++b) {
            host.render(512);
            level = std::max(level, peak(host.outputs()[0]));
        }
        return level;
    }
    void press(const char* name, int32_t value) { page->getValue(name)->setValueNotify(value, true); }

    std::filesystem::path folder;
    std::string table;
    ImportController* page = nullptr;
};

TEST_F(ImportPreview, AutoPlayPlaysTheSelectedSampleAtTheVolumesCube)
{
    BrowserNode* node = waveNode();
    ASSERT_TRUE(node);
    ISampleNode* face = nullptr;
    ASSERT_EQ(node->queryInterface(kISampleNodeIID, reinterpret_cast<void**>(&face)), kResultOk)
        << "the WAV's node answers no sample interface";
    face->release();
    EXPECT_EQ(page->getValueNumber("volume"), 800);
    press("autoPlay", 1);
    // The selection of the browser's views, as a click in the folder view gives it.
    page->selectionChanged(node, nullptr, true);
    const double full = 16000.0 / 32768.0;
    EXPECT_NEAR(loudest(), 0.512 * full, 0.01 * 0.512 * full);
    FString shown;
    page->getSampleInfo().getValueText("name", shown);
    EXPECT_STREQ(shown.text(), "sine.wav");

    // Auto-play on: "play" off leaves it playing; auto-play off stops it.
    press("play", 1);
    press("play", 0);
    EXPECT_GT(loudest(), 0.4f * full);
    press("autoPlay", 0);
    EXPECT_LT(loudest(), 1e-4f);
    // At the lowest volume the cube is 1e-9 of full scale: silence, not a blast.
    press("volume", 1);
    press("play", 1);
    EXPECT_LT(loudest(), 1e-6f);
}

} // namespace importpreview
