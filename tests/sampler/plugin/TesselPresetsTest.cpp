// The process-wide preset table: read at the first open from the user's
// presets file, handed to the effects, written back when the last instance ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"

namespace {

// Builds a preset for the Delay effect with only value 0 set, the one the test reads back. The raw
// pointer goes straight into addEntry at each call; nothing here deletes it.
VsEffectPreset* delayPreset(float mix)
{
    auto* preset = new VsEffectPreset("Delay", 2);
    preset->setValue(0, mix);
    return preset;
}

} // namespace

TEST(TesselPresets, TheUsersPresetsAreReadAtTheFirstOpenAndWrittenBackByTheLastInstance)
{
    testsupport::TempHome home;
    const std::string folder = home.path() + "/Tessel 1/Tessel Presets";
    std::filesystem::create_directories(folder);
    const VstPath file((folder + "/Tessel Presets.xml").c_str());
    {
        // A separate table writes the file, so it is on disk before the first effOpen and the
        // process-wide table can get Long Echo only by reading it.
        PresetTable stored;
        stored.setRootName("Tessel_Presets");
        stored.registerSection(4, "Effects", &VsEffectPreset::create);
        stored.addEntry(4, "Long Echo", delayPreset(0.75f));
        ASSERT_TRUE(stored.save(file));
    }

    PresetTable& table = PresetTable::instance();
    {
        // Two instances share the one table. Both are closed and destroyed by the end of this
        // block, so the checks after it see the state the last one leaves.
        Tessel first(VstTestHost::hostCallback());
        Tessel second(VstTestHost::hostCallback());
        first.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        second.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        struct Row
        {
            int32_t section;
            const char* name;
        };
        for (const Row row : {Row{0, "Envelopes"}, Row{1, "Modulation"}, Row{2, "StepEnvelopes"}, Row{3, "CondTrig"},
                              Row{4, "Effects"}, Row{5, "MidiController"}, Row{6, "QuickControls"},
                              Row{7, "QuickControlCurves"}})
            EXPECT_EQ(table.findSection(row.name), row.section) << row.name;
        EXPECT_EQ(VsEffectRegistry::getPresetTable(), &table) << "the effects list their presets from it";
        const int32_t found = table.findEntry(4, "Long Echo");
        // A missing entry gives a negative index, so the test stops here rather than pass it to
        // getEntry.
        ASSERT_GE(found, 0);
        auto* echo = dynamic_cast<VsEffectPreset*>(table.getEntry(4, found)->getObject());
        ASSERT_TRUE(echo);
        EXPECT_STREQ(echo->getEffectName(), "Delay");
        EXPECT_FLOAT_EQ(echo->getValue(0), 0.75f);

        // This entry goes into the table directly, not through an effect, so the test marks the
        // table modified itself before the instances close.
        table.addEntry(4, "Short Slap", delayPreset(0.25f));
        table.setModified(true);
        first.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        second.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    EXPECT_EQ(table.findSection("Effects"), -1) << "the table goes with the last instance";
    EXPECT_EQ(VsEffectRegistry::getPresetTable(), nullptr);

    // A fresh table sees only what is on disk. Finding Long Echo as well shows that the write kept
    // the entries loaded earlier.
    PresetTable reread;
    reread.setRootName("Tessel_Presets");
    reread.registerSection(4, "Effects", &VsEffectPreset::create);
    ASSERT_TRUE(reread.load(file));
    EXPECT_GE(reread.findEntry(4, "Long Echo"), 0);
    EXPECT_GE(reread.findEntry(4, "Short Slap"), 0) << "the new preset reached the user's file";
}

namespace {
std::vector<std::string> gAsked;
// Takes the place of the alert: keeps the message, an empty string for null, and answers 1 at
// once, so the test never waits for a user.
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    gAsked.push_back(message ? message : "");
    return 1;
}
} // namespace

// A preset file that cannot be written back is reported with its path.
TEST(TesselPresets, AFailedWriteBackIsReportedWithTheFilesPath)
{
    testsupport::TempHome home;
    const std::string folder = home.path() + "/Tessel 1/Tessel Presets";
    // A folder where the file should be: no rename can replace it.
    std::filesystem::create_directories(folder + "/Tessel Presets.xml");
    const FQuestionAlertFunction previous = getQuestionAlertFunction();
    setQuestionAlertFunction(&recordAlert);
    // The list is global and outlives a test, so it is emptied for the count of one below to hold.
    gAsked.clear();
    {
        Tessel tessel(VstTestHost::hostCallback());
        tessel.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        // Added after effOpen, which sets up section 4.
        PresetTable::instance().addEntry(4, "Lost?", delayPreset(0.5f));
        PresetTable::instance().setModified(true);
        tessel.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }
    // Put back before the assertions, since a failing ASSERT_EQ returns at once and would leave
    // recordAlert installed for later tests.
    setQuestionAlertFunction(previous);
    ASSERT_EQ(gAsked.size(), 1u);
    EXPECT_NE(gAsked[0].find("The file could not be saved."), std::string::npos) << gAsked[0];
    EXPECT_NE(gAsked[0].find(folder + "/Tessel Presets.xml"), std::string::npos) << gAsked[0];
}
