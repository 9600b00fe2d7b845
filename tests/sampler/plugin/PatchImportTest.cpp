// Files taken into a patch on consecutive keys, the program's effect
// parameter names, and the checks and category rewrite of program files.

#include <fstream>
#include <string>
#include <vector>

#include "sampler/plugin/VstSamplerPatch.h"
#include "EditTestSupport.h"

namespace {

using edittest::SamplerFixture;
using Placement = VstSamplerPatch::KeyPlacement;

using PatchImportTest = SamplerFixture;

// The placement steps on by one key for each file taken, so the zones land on 60, 61 and 62 and
// the caller gets 63 back for whatever comes next. The null entry neither ends the import nor uses
// up a key.
TEST_F(PatchImportTest, FilesGoToConsecutiveKeys)
{
    std::vector<VstPath> paths;
    // Only the last extension counts: "b.rx2.wav" becomes a zone like the other two, while
    // "loop.RX2" in the next test does not.
    for (const char* name : {"a.wav", "b.rx2.wav", "c.wav"}) {
        plugintest::writeWave(folder / name, 100);
        paths.emplace_back((folder / name).string().c_str());
    }
    // The addresses are taken once the vector is full, because a growing vector moves its elements
    // and would leave earlier pointers dangling.
    const VstPath* list[] = {&paths[0], nullptr, &paths[1], &paths[2]};
    Placement placement{60, 60};
    VstSample* last = program(0)->importFiles(list, 4, placement, true, false, sampler.get());
    ASSERT_EQ(program(0)->getSampleCount(), 3);
    EXPECT_EQ(last, program(0)->getSample(2));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(program(0)->getSample(i)->keyLow, 60 + i);
        EXPECT_TRUE(program(0)->getSample(i)->isSelected());
    }
    EXPECT_EQ(placement.keyLow, 63);
    EXPECT_EQ(placement.keyHigh, 63);
    // The first zone of the batch becomes the edited one, although the call returned the last.
    EXPECT_EQ(sampler->getEditSample(), program(0)->getSample(0));

    // A placement on the top key stays at 127, as there is no key 128 to step to.
    Placement top{127, 127};
    program(1)->importFiles(list, 1, top, true, false, sampler.get());
    EXPECT_EQ(top.keyLow, 127);
}

TEST_F(PatchImportTest, LoopFilesAndUnknownFilesMakeNoZone)
{
    struct Case
    {
        const char* name;
        bool write;
    };
    for (const Case c : {Case{"loop.RX2", true}, Case{"groove.zgr", true}, Case{"missing.wav", false},
                         Case{"text.txt", true}}) {
        SCOPED_TRACE(c.name);
        if (c.write)
            std::ofstream(folder / c.name) << "not audio";
        const VstPath path((folder / c.name).string().c_str());
        Placement placement{60, 60};
        // Starts at an impossible count, so the 0 expected below can only have been written by
        // importFile.
        int32_t count = -5;
        // Compared afterwards because a null result alone would not reveal a zone taken from the
        // pool and never given back.
        const int32_t zonesBefore = sampler->getSamplesPool()->zoneCount;
        EXPECT_EQ(program(0)->importFile(path, placement, true, count, false, sampler.get()), nullptr);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(sampler->getSamplesPool()->zoneCount, zonesBefore);
    }
}

TEST_F(PatchImportTest, ProgramFilesAreLoadedIntoThePatchAndTheirCategoryRewritten)
{
    addZone(program(0), "z", 10, 20);
    program(0)->category = 2;
    const std::string fxp = (folder / "p.fxp").string();
    ASSERT_TRUE(sampler->saveProgramFile(fxp.c_str(), 0));
    EXPECT_TRUE(sampler->isProgramFile(fxp.c_str()));
    EXPECT_FALSE(sampler->isBankFile(fxp.c_str()));
    EXPECT_FALSE(sampler->isProgramFile((folder / "none.fxp").string().c_str()));

    int16_t category = 0, sub = 0;
    ASSERT_TRUE(sampler->readWriteProgramCategory(fxp.c_str(), category, sub, false));
    EXPECT_EQ(category, 2);
    category = 7;
    sub = 3;
    ASSERT_TRUE(sampler->readWriteProgramCategory(fxp.c_str(), category, sub, true));
    // Cleared so that the 7 and 3 expected next can only come from the file.
    category = sub = 0;
    ASSERT_TRUE(sampler->readWriteProgramCategory(fxp.c_str(), category, sub, false));
    EXPECT_EQ(category, 7);
    EXPECT_EQ(sub, 3);

    // The rewritten file still loads, through the patch's import.
    const VstPath path(fxp.c_str());
    Placement placement{60, 60};
    int32_t count = 0;
    // Null is the result for a program file even when it loads, since no single zone was made; the
    // count of 1 is what tells this from a refused file.
    EXPECT_EQ(program(4)->importFile(path, placement, true, count, false, sampler.get()), nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(program(4)->getSampleCount(), 1);
    EXPECT_EQ(program(4)->category, 7);
    EXPECT_EQ(program(4)->subCategory, 3);

    // Damaged files answer false and are left alone.
    std::ofstream(folder / "short.fxp", std::ios::binary) << "CcnK";
    EXPECT_FALSE(sampler->readWriteProgramCategory((folder / "short.fxp").string().c_str(), category, sub, true));
}

TEST_F(PatchImportTest, EffectParameterNamesWithoutEffects)
{
    struct Case
    {
        int32_t number;
        const char* name;
    };
    // Slot parameters fill 355 to 402, twelve for each of four slots, so 402 is the twelfth of the
    // fourth.
    for (const Case c : {Case{355, "1:FX Param1"}, Case{402, "4:FX Param12"}, Case{403, "unused"},
                         Case{404, "FX SendLevel1"}, Case{411, "4:FX Active"}}) {
        char text[64] = {};
        program(0)->getEffectParameterName(c.number, text, true);
        EXPECT_STREQ(text, c.name) << c.number;
    }
    int32_t slot = 0, parameter = 0;
    // 380 - 355 = 25 = 2 * 12 + 1, giving slot 2 and parameter 1, both counted from 0, while the
    // names above count from 1.
    EXPECT_TRUE(VstSamplerPatch::splitEffectParameterIndex(380, slot, parameter));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(parameter, 1);
    EXPECT_FALSE(VstSamplerPatch::splitEffectParameterIndex(403, slot, parameter));
    EXPECT_EQ(slot, -1);
    program(0)->setEffectParameter(410, 1.0f); // no slots: nothing is made
    EXPECT_EQ(program(0)->getInsertEffects(false), nullptr);
}

} // namespace
