// Dragged foreign nodes import through the import run: program nodes fill
// program slots, sample nodes become zones of the target program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>
#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ImportOptions.h"
#include "sampler/browser/ImportSettings.h"
#include "sampler/editor/VstImportDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/import/UsfBaseNode.h"
#include "UsfImportTestSupport.h"
#include "tests/support/FolderChooserAnswer.h"

namespace {

// Opens a SoundFont as a browser node and lists its programs, so that each test can drop nodes on
// the sampler the base fixture owns. Imports run without a GUI, hence the options and the folder
// answer are settled beforehand.
class UsfNodeImportTest : public usfimporttest::ImportFixture
{
protected:
    // The base set-up goes first because it creates the sampler and the `samples` folder used
    // here. A failed ASSERT stops the set-up and gtest skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        ImportFixture::SetUp();
        chooser = std::make_unique<testsupport::FolderChooserAnswer>(samples.string());
        getImportTargetFolder().setPathWithKind("", kPathFolder);
        // The options last confirmed, which an import without a GUI takes:
        // replace, no program files, samples beside each program.
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        {
            VstImportDialog confirmed(nullptr, "simpleImportDialog");
            confirmed.getValues().setIntValueOf(VstImportDialog::kMerge, 0);
            confirmed.getValues().setIntValueOf(VstImportDialog::kShareSamples, 0);
            confirmed.getValues().setIntValueOf(VstImportDialog::kCreateFxp, 0);
        }
        // File kinds must be registered before the path is turned into a node, or the cast below
        // has no UsfFileNode to find. The font is read from the system's sound folder, so these
        // tests fail where it is not installed.
        registerUsfFileKinds();
        file = cmCast<UsfFileNode>(
            createNodeForPath(nullptr, FNPath("/usr/share/sounds/sf2/TimGM6mb.sf2", kPathFile)));
        ASSERT_NE(file, nullptr);
        // The list owns the nodes that getSubNodes() puts in it. Tests index up to position 5,
        // which the count check covers.
        programs.setOwnership(CmContainer::kOwned);
        file->getSubNodes(programs);
        ASSERT_GT(programs.count(), 10);
    }
    void TearDown() override
    {
        // Program nodes go before the file node they came from, and both before the base closes
        // the sampler. `file` can still be null when the set-up stopped early.
        programs.removeAll();
        if (file)
            file->removeReference();
        ImportFixture::TearDown();
        chooser.reset();
        // These settings are shared beyond the fixture, so they are cleared to keep one test's
        // folder and options out of the next.
        getDefaultPool()->removeDefaults(VstImportDialog::kSettingsGroup);
        getImportTargetFolder().setPathWithKind("", kPathFolder);
        usfRememberedTargetFolder().setPath(nullptr);
    }

    int32_t wavFiles() const
    {
        int32_t count = 0;
        // The search is recursive because samples may lie in subfolders; each match adds 1 through
        // the bool.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(samples))
            count += entry.path().extension() == ".wav";
        return count;
    }

    // Holds one reference, given back in TearDown.
    UsfFileNode* file = nullptr;
    CmLinkedList programs;
    std::unique_ptr<testsupport::FolderChooserAnswer> chooser;
};

} // namespace

TEST_F(UsfNodeImportTest, DraggedProgramNodesFillSlotsFromTheTarget)
{
    // Importing goes through this hook; without it the drop below would have nothing to run.
    ASSERT_NE(getUsfImportRuns().importPrograms, nullptr);
    auto* first = static_cast<BrowserNode*>(programs.at(2));
    auto* second = static_cast<BrowserNode*>(programs.at(5));
    ImportItems items;
    items.add(first);
    items.add(second);
    ImportOptions options(sampler.get());
    // Positions 2 and 5 in the font land in slots 3 and 4: slots count up from the target in the
    // order the items were added.
    options.setTarget(sampler->getProgramPatch(3));
    EXPECT_TRUE(items.importAll(options));

    VstSamplerPatch* third = sampler->getProgramPatch(3);
    VstSamplerPatch* fourth = sampler->getProgramPatch(4);
    ASSERT_NE(third, nullptr);
    ASSERT_NE(fourth, nullptr);
    EXPECT_GT(third->getTotalSampleCount(), 0);
    EXPECT_GT(fourth->getTotalSampleCount(), 0);
    EXPECT_EQ(third->getName(), cleanUsfProgramName(first->getName().text()));
    EXPECT_EQ(fourth->getName(), cleanUsfProgramName(second->getName().text()));
    EXPECT_GT(wavFiles(), 0);
}

TEST_F(UsfNodeImportTest, DraggedSampleNodesBecomeZonesOfTheTarget)
{
    CmLinkedList layers;
    layers.setOwnership(CmContainer::kOwned);
    // Voices sit two levels below a program, so the layers are listed first and have to outlive
    // the voices taken from them.
    static_cast<BrowserNode*>(programs.at(0))->getSubNodes(layers);
    ASSERT_GT(layers.count(), 0);
    CmLinkedList voices;
    voices.setOwnership(CmContainer::kOwned);
    static_cast<BrowserNode*>(layers.at(0))->getSubNodes(voices);
    ASSERT_GE(voices.count(), 2);

    ImportItems items;
    items.add(voices.at(0));
    items.add(voices.at(1));
    ImportOptions options(sampler.get());
    VstSamplerPatch* target = sampler->getProgramPatch(7);
    options.setTarget(target);
    options.setMappingMode(ImportOptions::kMapChromatic);
    options.setRange({60, 60, 0, 127});
    // Taken before the import, since afterwards `target` may no longer be the patch in the slot.
    const int32_t before = target->getTotalSampleCount();
    EXPECT_TRUE(items.importAll(options));
    // The program may have been filled beside its slot and put in place.
    VstSamplerPatch* filled = sampler->getProgramPatch(7);
    EXPECT_EQ(filled->getTotalSampleCount(), before + 2);
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < filled->getSampleCount(); ++i)
        keys.push_back(filled->getSample(i)->keyLow);
    // Sorted so that the check doesn't depend on the order in which zones were added.
    std::sort(keys.begin(), keys.end());
    // Converted voices are not selected zones: the mapping leaves the font's
    // own key split, and it reaches the program now in the slot, not the one
    // that was there at the drop.
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 61}));
    EXPECT_EQ(wavFiles(), 2);
    // Released from the bottom up, voices before their layers.
    voices.removeAll();
    layers.removeAll();
}
