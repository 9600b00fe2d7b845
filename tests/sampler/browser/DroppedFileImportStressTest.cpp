// Programs and zones of a bank dropped on the GUI thread into the program
// whose notes the audio thread plays: copies swapped in for the program,
// programs merged into it and zones added to it. Run under AddressSanitizer
// and ThreadSanitizer: a program or zone freed or written while a block
// reads it shows up.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/VstPatchNode.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/browser/DroppedFilesSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/TempHome.h"

namespace droppedfileimportstress {

class DroppedFileImportStress : public ::testing::Test, protected droptest::BrowsedFiles
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<VstSamplerEdit>(plugintest::quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        ASSERT_NO_FATAL_FAILURE(openFiles(sampler.get(), std::filesystem::path(home.path()) / "library"));
    }
    void TearDown() override
    {
        closeFiles();
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    // The import of the first node's class over the nodes.
    bool drop(const std::vector<BrowserNode*>& dropped, ImportOptions& options)
    {
        CmLinkedList remaining, next;
        for (BrowserNode* n : dropped)
            remaining.add(n);
        void* face = nullptr;
        if (dropped[0]->queryInterface(kIImportItemIID, &face) != kResultOk || !face)
            return false;
        auto* item = static_cast<IImportItem*>(face);
        const bool result = item->importTo(remaining, next, options);
        item->release();
        return result;
    }

    testsupport::TempHome home;
    std::unique_ptr<VstSamplerEdit> sampler;
};

TEST_F(DroppedFileImportStress, ProgramsAndZonesDroppedIntoTheProgramWhoseNotesPlay)
{
    BrowserNode* bank = node(programFile("kits.fxb", {{"One", 2}, {"Two", 3}}, true));
    ASSERT_TRUE(bank && bank->isA("VstBankNode"));
    const std::vector<BrowserNode*> programs = childrenOf(bank);
    ASSERT_GE(programs.size(), 2u);
    const std::vector<BrowserNode*> zones = childrenOf(programs[1]);
    ASSERT_FALSE(zones.empty());
    ASSERT_TRUE(zones[0]->isA("VstSampleNode"));

    sampler->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(*sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 3 == 2 ? 0x80 : 0x90);
        bytes[1] = char(36 + (n * 7) % 48);
        bytes[2] = 100;
    });
    for (int32_t round = 0; round < 90; ++round) {
        ImportOptions options(sampler.get()); // merging unless told otherwise
        options.setTarget(sampler->getProgramPatch(0));
        switch (round % 3) {
        case 0: // the program replaced by a copy of the bank's first
            options.setMerge(false);
            EXPECT_TRUE(drop({programs[0]}, options));
            break;
        case 1: // the bank's second merged into it
            EXPECT_TRUE(drop({programs[1]}, options));
            break;
        default: // one zone of the second added to it
            EXPECT_TRUE(drop({zones[0]}, options));
            break;
        }
        sampler->processIdle();
    }
    done = true;
    audio.join();
    sampler->dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
    // The last round added a zone to the merged program: the first's two, the second's three and one more.
    EXPECT_EQ(sampler->getProgramPatch(0)->getSampleCount(), 6);
}

} // namespace droppedfileimportstress
