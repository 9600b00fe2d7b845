// The patch's operations on many zones: selection by area, mute and solo,
// the layout tools, sorting, names and paths, and zones taken out of a
// program that is being played.

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "framework/persistence/UProgressHook.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "EditTestSupport.h"

namespace {

using edittest::SamplerFixture;

// The four inclusive bounds of a zone: a split at key 60 turns 48..72 into 48..59 and 60..72. The
// defaulted comparison lets a test compare whole vectors, so the number of zones and their order
// must match as well as the bounds.
struct Range
{
    int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    bool operator==(const Range&) const = default;
};

// GoogleTest picks this up when a comparison fails, so a zone is printed as 48..72/0..63 and not
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const Range& r)
{
    return out << r.keyLow << ".." << r.keyHigh << "/" << r.velocityLow << ".." << r.velocityHigh;
}

class ZoneEditTest : public SamplerFixture
{
protected:
    // Adds zones z0, z1 and so on to program 0 in the order given, so made[i] belongs to
    // ranges[i]. The zones come out selected: the layout cases act on the selection without making
    // one, and a test that wants a zone left out deselects it.
    std::vector<VstSample*> make(const std::vector<Range>& ranges)
    {
        std::vector<VstSample*> made;
        for (size_t i = 0; i < ranges.size(); ++i) {
            const std::string name = "z" + std::to_string(i);
            made.push_back(addZone(program(0), name.c_str(), ranges[i].keyLow, ranges[i].keyHigh,
                                   ranges[i].velocityLow, ranges[i].velocityHigh));
        }
        return made;
    }
    // Reads the program's own list and not the pointers from make, so it shows the zones a split
    // adds and the order a sort leaves. Zones in child folders are not in that list.
    std::vector<Range> ranges() const
    {
        std::vector<Range> out;
        for (int32_t i = 0; i < program(0)->getSampleCount(); ++i) {
            const VstSample* z = program(0)->getSample(i);
            out.push_back({z->keyLow, z->keyHigh, z->velocityLow, z->velocityHigh});
        }
        return out;
    }
};

struct LayoutCase
{
    const char* what;
    std::vector<Range> zones;
    // A plain function pointer, so the lambdas in the table can capture nothing; the patch and the
    // sampler reach them as arguments.
    void (*apply)(VstSamplerPatch&, VstSampler*);
    std::vector<Range> expected;
};

TEST_F(ZoneEditTest, LayoutTools)
{
    // White keys from 60 skip 61 and 63, giving 60, 62, 64, 65. Filling shares out the gap 11..19,
    // with 11..14 going to the lower zone and 15..19 to the upper, while extending gives all of it
    // to the lower zone; both carry the last zone up to 127. A split puts the upper half right
    // behind the lower one and leaves a zone that starts at the split key whole. Its third
    // argument picks the key (0) or the velocity (2).
    const LayoutCase cases[] = {
        {"white keys from 60", {{0, 0, 0, 127}, {0, 0, 0, 127}, {0, 0, 0, 127}, {0, 0, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.mapSelectedToWhiteKeys(60, s); },
         {{60, 60, 0, 127}, {62, 62, 0, 127}, {64, 64, 0, 127}, {65, 65, 0, 127}}},
        {"black keys from 61", {{0, 0, 0, 127}, {0, 0, 0, 127}, {0, 0, 0, 127}, {0, 0, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.mapSelectedToBlackKeys(61, s); },
         {{61, 61, 0, 127}, {63, 63, 0, 127}, {66, 66, 0, 127}, {68, 68, 0, 127}}},
        {"chromatic width 2 from 36", {{0, 10, 0, 127}, {0, 10, 0, 127}, {0, 10, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.mapSelectedChromatic(36, 2, s); },
         {{36, 37, 0, 127}, {38, 39, 0, 127}, {40, 41, 0, 127}}},
        {"chromatic width 0 acts as 1", {{0, 10, 0, 127}, {0, 10, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.mapSelectedChromatic(36, 0, s); },
         {{36, 36, 0, 127}, {37, 37, 0, 127}}},
        {"velocity layers of three", {{0, 10, 0, 127}, {0, 10, 0, 127}, {0, 10, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) {
             // Both ends of the key range that every layer gets. The 128 velocities do not divide
             // by three, so the layers hold 43, 42 and 43 values: 0..42, 43..84 and 85..127, with
             // no gap or overlap.
             const int32_t keys[2] = {48, 72};
             p.mapSelectedToVelocityLayers(keys, s);
         },
         {{48, 72, 0, 42}, {48, 72, 43, 84}, {48, 72, 85, 127}}},
        {"fill key gaps", {{0, 10, 0, 127}, {20, 30, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.fillKeyGapsOfSelected(s); }, {{0, 14, 0, 127}, {15, 127, 0, 127}}},
        {"split at key 60", {{48, 72, 0, 127}, {60, 72, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.splitSamples(60, 0, 0, s); },
         {{48, 59, 0, 127}, {60, 72, 0, 127}, {60, 72, 0, 127}}},
        {"split at velocity 64", {{48, 72, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.splitSamples(0, 64, 2, s); },
         {{48, 72, 0, 63}, {48, 72, 64, 127}}},
        {"split in another mode does nothing", {{48, 72, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.splitSamples(60, 64, 1, s); }, {{48, 72, 0, 127}}},
        {"extend keys to the neighbours", {{0, 10, 0, 127}, {20, 30, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) { p.extendSelectedToNeighbours(0, s); },
         {{0, 19, 0, 127}, {20, 127, 0, 127}}},
        {"extend velocities to the neighbours", {{10, 20, 20, 40}, {10, 20, 80, 100}},
         [](VstSamplerPatch& p, VstSampler* s) { p.extendSelectedToNeighbours(1, s); },
         {{10, 20, 0, 79}, {10, 20, 80, 127}}},
        {"ranges of the selection, high below low", {{0, 10, 0, 127}},
         [](VstSamplerPatch& p, VstSampler* s) {
             // The order is key low, key high, velocity low, velocity high. Each high lies below
             // its low here and is raised to it, with no swap: 40 and 30 give 40..40, not 30..40.
             const int32_t r[4] = {40, 30, 20, 10};
             p.setRangesOfSelected(r, s);
         },
         {{40, 40, 20, 20}}},
        {"sort by key low then velocity low", {{60, 60, 0, 127}, {48, 50, 64, 127}, {48, 50, 0, 127}},
         [](VstSamplerPatch& p, VstSampler*) { p.sortSamples(); },
         {{48, 50, 0, 127}, {48, 50, 64, 127}, {60, 60, 0, 127}}},
        {"sort equal lows by velocity high", {{60, 60, 0, 127}, {60, 60, 0, 63}},
         [](VstSamplerPatch& p, VstSampler*) { p.sortSamples(); }, {{60, 60, 0, 63}, {60, 60, 0, 127}}},
        {"sort equal lows, other order", {{60, 60, 0, 63}, {60, 60, 0, 127}},
         [](VstSamplerPatch& p, VstSampler*) { p.sortSamples(); }, {{60, 60, 0, 63}, {60, 60, 0, 127}}},
        {"sort three equal lows 127 63 99", {{60, 60, 0, 127}, {60, 60, 0, 63}, {60, 60, 0, 99}},
         [](VstSamplerPatch& p, VstSampler*) { p.sortSamples(); },
         {{60, 60, 0, 63}, {60, 60, 0, 99}, {60, 60, 0, 127}}},
        {"sort three equal lows 127 99 63 never reaches 99", {{60, 60, 0, 127}, {60, 60, 0, 99}, {60, 60, 0, 63}},
         [](VstSamplerPatch& p, VstSampler*) { p.sortSamples(); },
         {{60, 60, 0, 63}, {60, 60, 0, 127}, {60, 60, 0, 99}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so the zones of the case before must go first or ranges()
        // would list them too.
        program(0)->clear(false);
        make(c.zones);
        c.apply(*program(0), sampler.get());
        // An EXPECT and not an ASSERT, so one failing case does not hide those after it; the trace
        // names the case.
        EXPECT_EQ(ranges(), c.expected);
    }
}

// Setting the ranges of the selection moves them, not their tuning.
TEST_F(ZoneEditTest, RangesOfTheSelectionKeepTheRootKeys)
{
    const std::vector<VstSample*> zones = make({{48, 50, 0, 127}, {60, 62, 0, 127}});
    // Both roots lie outside the new range 30..40, so a tool that shifted or clamped them along
    // with the zones would change these values.
    zones[0]->rootKey = 49;
    zones[1]->rootKey = 61;
    const int32_t r[4] = {30, 40, 0, 127};
    program(0)->setRangesOfSelected(r, sampler.get());
    EXPECT_EQ(ranges(), (std::vector<Range>{{30, 40, 0, 127}, {30, 40, 0, 127}}));
    EXPECT_EQ(zones[0]->rootKey, 49);
    EXPECT_EQ(zones[1]->rootKey, 61);
}

TEST_F(ZoneEditTest, LayoutToolsTakeAnUndoSnapshot)
{
    make({{0, 0, 0, 127}, {0, 0, 0, 127}});
    program(0)->mapSelectedChromatic(40, 1, sampler.get());
    // Must hold before the undo, or the last check would also pass with a tool that had changed
    // nothing.
    ASSERT_EQ(ranges(), (std::vector<Range>{{40, 40, 0, 127}, {41, 41, 0, 127}}));
    // Undo goes back one step, the layout, and not the adding of the zones, which are both still
    // there afterwards. Since ranges() reads the program afresh, the check does not depend on undo
    // keeping the same zone objects.
    ASSERT_TRUE(sampler->getClipboard()->undo());
    EXPECT_EQ(ranges(), (std::vector<Range>{{0, 0, 0, 127}, {0, 0, 0, 127}}));
}

TEST_F(ZoneEditTest, SelectionByArea)
{
    VstSample* zone = make({{60, 72, 0, 63}})[0];
    VstSamplerPatch& p = *program(0);
    // The new zone is already selected; without this the area call below could not be shown to
    // select anything.
    p.deselectAllSamples(sampler.get());
    // The velocity test of selectSamplesInArea is not strict; that of selectOnly is.
    EXPECT_TRUE(p.selectSamplesInArea(0, 128, 64, 64, true, sampler.get()));
    EXPECT_TRUE(zone->isSelected());
    // Starts from the selection made above and has to drop it: the zone ends at velocity 63 and
    // the area holds only 64.
    p.selectOnlySamplesInArea(0, 128, 64, 64, true, sampler.get());
    EXPECT_FALSE(zone->isSelected());
    // The key test is strict in both: a zone ending at 72 is outside keys 73..
    EXPECT_FALSE(p.selectSamplesInArea(73, 128, 0, 127, true, sampler.get()));
    EXPECT_FALSE(zone->isSelected());

    // Muted folders are skipped when selecting, not when deselecting.
    VstSamplerPatch* layer = p.addChild("Layer");
    // Selected when added, like the others, so the deselecting below has to reach into the muted
    // folder for the next check to hold.
    VstSample* hidden = addZone(layer, "hidden", 0, 127);
    layer->setMuted(true, false);
    p.deselectAllSamples();
    p.selectAllSamples();
    EXPECT_FALSE(hidden->isSelected());
    EXPECT_EQ(p.countSelectedSamples(), 1);
    // Inverting does not skip the muted folder: the visible zone goes off and the hidden one on.
    // The count stays 1 but now stands for the other zone, which also shows that counting walks
    // the child folders.
    p.invertSampleSelection();
    EXPECT_TRUE(hidden->isSelected());
    EXPECT_EQ(p.countSelectedSamples(), 1);
}

TEST_F(ZoneEditTest, SoloAndMute)
{
    std::vector<VstSample*> z = make({{0, 10, 0, 127}, {11, 20, 0, 127}, {21, 30, 0, 127}});
    VstSamplerPatch& p = *program(0);
    p.soloSample(z[1]);
    // Only bit 0 of mute is compared, so the check holds whatever the other bits carry.
    EXPECT_EQ(std::vector<int32_t>({z[0]->mute & 1, z[1]->mute & 1, z[2]->mute & 1}), std::vector<int32_t>({1, 0, 1}));
    EXPECT_TRUE(p.hasMutedSamples());
    // Soloing the same zone a second time takes the solo back and unmutes the others.
    p.soloSample(z[1]);
    EXPECT_FALSE(p.hasMutedSamples());
    p.setAllSamplesMuted(true);
    EXPECT_EQ(z[2]->mute & 1, 1);
}

TEST_F(ZoneEditTest, NamesPathsAndFolders)
{
    VstSamplerPatch& p = *program(0);
    p.setName("  Piano  ");
    // Spaces around each part of the path go, not just those at its two ends.
    addZone(&p, "b", 0, 0, 0, 127, "/s/ x/  b.wav  ");
    addZone(&p, "a", 0, 0, 0, 127, "/s/a.wav");
    // Has the name of the first zone but another key, so the sort below shows whether equal names
    // change places.
    addZone(&p, "b", 1, 1, 0, 127, "/s/b2.wav");
    p.normalizeNamesAndPaths();
    EXPECT_EQ(p.getName(), "Piano");
    EXPECT_STREQ(p.getSample(0)->getPath()->getTextPointer(), "/s/x/b.wav");

    p.sortSamplesByName();
    ASSERT_EQ(p.getSampleCount(), 3);
    EXPECT_STREQ(p.getSample(0)->name, "a");
    // Zones of one name keep their order.
    EXPECT_EQ(p.getSample(1)->keyLow, 0);
    EXPECT_EQ(p.getSample(2)->keyLow, 1);

    // Two zones sharing one file both follow a rename, even when only one is selected.
    p.clear(false);
    VstSample* first = addZone(&p, "kick soft", 0, 0, 0, 127, "/s/kick.wav");
    VstSample* second = addZone(&p, "kick hard", 1, 1, 0, 127, "/s/kick.wav");
    first->setSelected(false);
    std::vector<VstPath*> renamed;
    std::vector<VstSample*> pending;
    // The text is replaced in the zone names as well as in the paths, so "kick soft" becomes
    // "snare soft" although that zone is not selected.
    p.replaceInSamplePaths("kick", "snare", true, true, renamed, pending);
    EXPECT_STREQ(first->getPath()->getTextPointer(), "/s/snare.wav");
    EXPECT_STREQ(second->getPath()->getTextPointer(), "/s/snare.wav");
    EXPECT_STREQ(first->name, "snare soft");
    EXPECT_STREQ(second->name, "snare hard");
    EXPECT_TRUE(pending.empty());

    // Only the second zone is selected, so one folder is made, named after the zone and not after
    // its file. The first zone stays behind, and getSampleCount on the program leaves out the one
    // now in the folder.
    p.moveSelectedSamplesIntoFolders();
    ASSERT_EQ(p.getChildCount(), 1);
    EXPECT_EQ(p.getChild(0)->getName(), "snare hard");
    EXPECT_EQ(p.getChild(0)->getSampleCount(), 1);
    EXPECT_EQ(p.getSampleCount(), 1);
}

TEST_F(ZoneEditTest, ValuesOnManyZonesAndZonesAtAKey)
{
    std::vector<VstSample*> z = make({{0, 10, 0, 127}, {5, 20, 0, 127}, {30, 40, 0, 127}});
    z[2]->setSelected(false);
    VstSamplerPatch& p = *program(0);
    // The last argument limits these setters to the selection: with true z[2] keeps legato 0, with
    // false it gets the voice limit 4 although it is deselected.
    p.setLegatoOfZones(2, true);
    p.setOverlapCounterOfZones(4, false);
    p.setSendLevelOfZones(1, 0.5f, true);
    // Parameter 17 takes a normalized value and ends up in tuneFine, so reading it back as 30
    // needs the same bounds, -100 and 100.
    p.setParameterOfZones(17, intToNormalized(30, -100, 100), true);
    EXPECT_EQ(std::vector<int32_t>({z[0]->legato, z[1]->legato, z[2]->legato}), std::vector<int32_t>({2, 2, 0}));
    EXPECT_EQ(z[2]->keyVoiceLimit, 4);
    EXPECT_FLOAT_EQ(z[1]->getSendLevel(1), 0.5f);
    EXPECT_FLOAT_EQ(z[2]->getSendLevel(1), 0.0f);
    EXPECT_EQ(normalizedToInt(z[0]->tuneFine, -100, 100), 30);
    // Mode 1 takes the middle of the key range, rounded down: 5..20 gives 25 / 2 = 12.
    p.setRootKeyOfSelectedToRange(1);
    EXPECT_EQ(z[1]->rootKey, 12);

    VstSample* list[3] = {};
    int32_t count = 0;
    // Key 7 lies in 0..10 and in 5..20. With room for two both zones are stored and the result is
    // null, so null here means that everything fitted, not that nothing was found.
    EXPECT_EQ(p.getSamplesAtKey(7, count, list, 2, false), nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[1], z[1]);
    count = 0;
    EXPECT_EQ(p.getSamplesAtKey(7, count, list, 1, false), z[1]); // the one that did not fit
    count = 0;
    // With room for none the first match comes straight back and count still rises to 1, so a zone
    // on a key can be looked up without a list.
    EXPECT_EQ(p.getSamplesAtKey(35, count, nullptr, 0, false), z[2]);
    EXPECT_EQ(count, 1);
}

TEST_F(ZoneEditTest, DeletingFromAPlayedProgramWaitsForTheVoices)
{
    // Program 0 plays on channel 0; a zone goes while its note sounds.
    const std::string file = (folder / "long.wav").string();
    // Far longer than the 1088 frames (17 blocks of 64) rendered below, so the voice does not run
    // out of sound before its zone is deleted.
    plugintest::writeWave(file, 88200);
    VstSample* played = addZone(program(0), "played", 0, 63, 0, 127, file);
    VstSample* kept = addZone(program(0), "kept", 64, 127, 0, 127, file);
    kept->setSelected(false);
    sampler->programChanged(program(0), true);
    sampler->setEditSample(played);
    sampler->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    // The output pointers lead into these vectors, so they must not be resized while rendering; 64
    // matches the frame count given to each call.
    std::vector<std::vector<float>> buffers(18, std::vector<float>(64));
    std::vector<float*> outputs;
    for (auto& b : buffers)
        outputs.push_back(b.data());
    // The note waits for the next block, so the active voices are counted after one has been
    // rendered.
    sampler->queueNote(0, 30, 100, true);
    sampler->processReplacing(nullptr, outputs.data(), 64);
    ASSERT_GT(sampler->getVoicer()->getActiveCount(), 0);
    // Taken right before the deletion, so the check holds whatever else the pool contains.
    const int32_t before = sampler->getSamplesPool()->zoneCount;

    sampler->deleteSelection(program(0), true);
    EXPECT_EQ(program(0)->getSampleCount(), 1);
    // The count drops at once although a voice still uses the zone, so it does not tell when the
    // zone's memory may go.
    EXPECT_EQ(sampler->getSamplesPool()->zoneCount, before - 1);
    EXPECT_EQ(sampler->getEditSample(), nullptr); // the deleted edit zone is not replaced
    // The sounding voice still holds its zone; rendering on reads no freed memory.
    for (int i = 0; i < 8; ++i)
        sampler->processReplacing(nullptr, outputs.data(), 64);
    sampler->queueNote(0, 30, 0, false);
    sampler->queueNote(0, 31, 100, true); // no zone left on this key
    for (int i = 0; i < 8; ++i)
        sampler->processReplacing(nullptr, outputs.data(), 64);
    sampler->dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
}

} // namespace

namespace {

TEST_F(ZoneEditTest, SamplesCollectedIntoAFolderTree)
{
    const std::filesystem::path source = folder / "src";
    std::filesystem::create_directories(source);
    plugintest::writeWave(source / "kick.wav", 100);
    plugintest::writeWave(source / "pad.wav", 100);
    VstSamplerPatch& p = *program(0);
    VstSample* kick = addZone(&p, "kick", 0, 0, 0, 127, (source / "kick.wav").string());
    // The colon and both quotes become underscores in the directory name, while the space stays.
    VstSamplerPatch* pads = p.addChild("Pads: \"soft\"");
    VstSample* pad = addZone(pads, "pad", 1, 1, 0, 127, (source / "pad.wav").string());
    VstSample* again = addZone(pads, "kick again", 2, 2, 0, 127, (source / "kick.wav").string());
    VstSample* missing = addZone(&p, "missing", 3, 3, 0, 127, (source / "gone.wav").string());

    const std::filesystem::path target = folder / "collected";
    std::filesystem::create_directories(target);
    VstPathMap copied;
    bool cancel = false;
    UProgressHook progress;
    // The hook keeps the address of the flag, so setting cancel later reaches it without another
    // call.
    progress.setCancelFlag(&cancel);
    // Succeeds although one source file does not exist; that zone just keeps its old path.
    ASSERT_TRUE(p.collectSamplesToFolder(VstPath((target.string() + "/").c_str()), &copied, &progress));
    const std::filesystem::path sub = target / "Pads_ _soft_";
    EXPECT_TRUE(std::filesystem::exists(sub / "pad.wav"));
    EXPECT_TRUE(std::filesystem::exists(sub / "kick.wav"));
    EXPECT_STREQ(pad->getPath()->getTextPointer(), (sub / "pad.wav").string().c_str());
    // The file met first keeps its first copy: the later zone points there too.
    EXPECT_STREQ(again->getPath()->getTextPointer(), (sub / "kick.wav").string().c_str());
    // This zone was added first, but the child folder is handled before the program's own zones,
    // so the single copy lands in the subfolder and none in the target itself.
    EXPECT_STREQ(kick->getPath()->getTextPointer(), (sub / "kick.wav").string().c_str());
    EXPECT_FALSE(std::filesystem::exists(target / "kick.wav"));
    EXPECT_STREQ(missing->getPath()->getTextPointer(), (source / "gone.wav").string().c_str());

    cancel = true;
    EXPECT_FALSE(p.collectSamplesToFolder(VstPath((target.string() + "/").c_str()), nullptr, &progress));
}

} // namespace

namespace {

TEST_F(ZoneEditTest, LoadingUnloadingAndReloadingTheSelection)
{
    plugintest::writeWave(folder / "tone.wav", 1000);
    VstSamplerPatch& p = *program(0);
    VstSample* chosen = addZone(&p, "chosen", 0, 10, 0, 127, (folder / "tone.wav").string());
    VstSample* other = addZone(&p, "other", 11, 20, 0, 127, (folder / "tone.wav").string());
    VstSample* missing = addZone(&p, "missing", 21, 30, 0, 127, (folder / "gone.wav").string());
    other->setSelected(false);
    // Loads the deselected zone too, and succeeds although the file of the third zone is missing.
    EXPECT_TRUE(p.loadSamples(false, true));
    EXPECT_TRUE(chosen->loaded && other->loaded);
    EXPECT_FALSE(missing->loaded);

    // The result counts the missing zone as well, which was never loaded.
    EXPECT_EQ(p.unloadSamples(nullptr, true), 3);
    EXPECT_EQ(p.countUnloadedSamples(true, false), 3);
    // Purged zones are not loaded again unless forced.
    p.loadSamples(false, false);
    EXPECT_FALSE(chosen->loaded);
    p.loadSamples(true, false);
    EXPECT_TRUE(chosen->loaded);

    // A loop that is not in the file, so the reload can be seen to drop it.
    chosen->loops[0].mode = 1;
    chosen->loops[0].start = 10;
    chosen->loops[0].end = 500;
    p.reloadSelectedSamples(false, false, sampler.get());
    EXPECT_TRUE(chosen->loaded);
    EXPECT_EQ(chosen->loops[0].mode, 0);
    EXPECT_EQ(chosen->keyLow, 0);

    std::vector<VstSample*> keep{other};
    // The zones in the list are spared, so the count is 2. The list is used up on the way and has
    // to be filled again before another call.
    EXPECT_EQ(p.unloadSamples(&keep, false), 2);
    EXPECT_TRUE(other->loaded);
    EXPECT_TRUE(keep.empty());
}

} // namespace
