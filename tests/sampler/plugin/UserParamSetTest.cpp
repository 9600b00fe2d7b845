// A program's user parameters (quick controls): binding their folder paths
// to the program tree, their preset XML form, and what they drive; and the
// host answers that reach the editor controller.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/GuiLock.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "PluginTestSupport.h"

namespace userparamsettest {

namespace {

// Added to an entry number, this gives the index that setQuickControl takes: kQuickControl + 2
// addresses entry 2 of the set of the program the channel plays.
constexpr int32_t kQuickControl = 10000;

// The parameter index and value of each automation call, in call order. It is a global because the
// host callback is a plain function that cannot reach the fixture, so it keeps its content from
// test to test until SetUp clears it.
std::vector<std::pair<int32_t, float>> gAutomated;

intptr_t recordingHost(vst::AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    // Opcodes other than this one get 0 as their answer; an automation call is written down first
    // and then answered with 0 too.
    if (opcode == vst::audioMasterVersion)
        return 2400;
    if (opcode == vst::audioMasterAutomate)
        gAutomated.emplace_back(index, opt);
    return 0;
}

using plugintest::RecordingEditor;

// Takes down which set reported which entry. The order of the list is the order of the calls, so a
// test can check the sequence as well as the count.
struct RecordingDependent : VsUserParamSet::Dependent
{
    void bindingChanged(VsUserParamSet& set, int32_t index) override { told.emplace_back(&set, index); }
    std::vector<std::pair<VsUserParamSet*, int32_t>> told;
};

// One preset element as the preset parser hands it over.
struct Element final : IPresetRestoreCallback
{
    Element(const char* n, std::vector<std::pair<std::string, std::string>> a) : name(n), attributes(std::move(a)) {}
    // The position is 0 for each element, so a restore that fills the right entry here must have
    // found it through the "idx" attribute, not through the element's place in the preset.
    int32_t getIndex() override { return 0; }
    const char* getName() override { return name.c_str(); }
    int32_t getCount() override { return int32_t(attributes.size()); }
    const char* getAttributeName(int32_t i) override
    {
        // An index outside the list gives a null pointer. A valid one points into this element's
        // own string, so the text lasts only as long as the element stays alive and unchanged.
        return i >= 0 && i < getCount() ? attributes[size_t(i)].first.c_str() : nullptr;
    }
    const char* getAttributeValue(int32_t i) override
    {
        return i >= 0 && i < getCount() ? attributes[size_t(i)].second.c_str() : nullptr;
    }
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct Writer : IPresetStoreCallback
{
    int32_t writeElement(const char* name, int32_t count, const char* const* names, const char* const* values) override
    {
        // The names and values are copied into strings of the element's own, so what was written
        // can be compared or restored after the caller's arrays are gone.
        Element element(name, {});
        for (int32_t i = 0; i < count; ++i)
            element.attributes.emplace_back(names[i], values[i]);
        elements.push_back(std::move(element));
        return 1;
    }
    std::vector<Element> elements;
};

// Opens a whole sampler with a recording host and a recording editor for each test. Tests work on
// the program tree directly and then check the zones, gAutomated and the editor's lists.
class UserParamSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sampler = std::make_unique<VstSamplerEdit>(recordingHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        sampler->setEditorController(&editor);
        // Cleared last, so that a parameter reported to the host during the opening would not be
        // counted by a test.
        gAutomated.clear();
    }
    void TearDown() override
    {
        // The editor is declared after the sampler and so is destroyed before it. Taking it away
        // here, ahead of the close, leaves the sampler no pointer to an object that is about to
        // end.
        sampler->setEditorController(nullptr);
        sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
    }

    VstSample* addZone(VstSamplerPatch* patch, float cutoff = 0.5f)
    {
        // The zone comes from the sampler's pool and is then hung into the patch. Parameter 7 gets
        // a known start value, because it is the one that entry 0 of a new set drives.
        VstSample* zone = sampler->getSamplesPool()->newSample(patch);
        EXPECT_TRUE(patch->addSample(zone));
        zone->setParameter(7, cutoff);
        return zone;
    }

    // Program 0 "Orchestra" with the folders Strings (holding Violins) and Brass.
    VstSamplerPatch* buildOrchestra()
    {
        // Works on program 0 and overwrites the three folder pointers, so a test that calls it
        // again has to empty the program first or the tree holds each name twice.
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        program->setName("Orchestra");
        strings = program->addFolder();
        strings->setName("Strings");
        violins = strings->addFolder();
        violins->setName("Violins");
        brass = program->addFolder();
        brass->setName("Brass");
        return program;
    }

    std::unique_ptr<VstSamplerEdit> sampler;
    RecordingEditor editor;
    // These point into the tree of program 0 and own nothing. They are null until buildOrchestra
    // runs, and once a test has removed a folder its pointer may no longer be followed.
    VstSamplerPatch* strings = nullptr;
    VstSamplerPatch* violins = nullptr;
    VstSamplerPatch* brass = nullptr;
};

} // namespace

// ---- Binding ------------------------------------------------------------------

TEST_F(UserParamSetTest, PathsResolveToThePatchesOfTheProgram)
{
    VstSamplerPatch* program = buildOrchestra();
    VsUserParamSet& set = program->userParams;
    // The table copies the folder pointers when it is built, so buildOrchestra has to run before
    // it.
    const struct
    {
        const char* path;
        // Tells an empty path that never had a patch, which stays unbound, from one whose entry
        // did have a patch, which becomes bound to the program.
        bool hadPatch;
        VstSamplerPatch* bound;
        const char* pathAfter;
    } cases[] = {
        {"Orchestra/Strings/Violins", false, violins, "Orchestra/Strings/Violins"},
        {"Strings", false, strings, "Strings"}, // the program's own name may be left out
        {"Brass/", false, brass, "Brass/"},
        {"Orchestra/Woodwinds", false, nullptr, ""},
        {"Strings/Violas", false, nullptr, ""},
        {"", false, nullptr, ""}, // acts on the program
        {"", true, program, ""},  // had a patch: the program itself
    };
    for (const auto& c : cases) {
        set.setPatchPath(0, c.path);
        // Brass is not the expected result of the row that uses it, so finding the program there
        // afterwards proves that bindEntry replaced the pointer. In the other rows the null wipes
        // out what the row before had bound.
        set.getEntry(0).patch = c.hadPatch ? brass : nullptr;
        set.bindEntry(0, program);
        EXPECT_EQ(set.getEntry(0).patch, c.bound) << c.path;
        EXPECT_EQ(set.getEntry(0).patchPath, c.pathAfter) << c.path;
    }

    set.setPatchPath(1, "Brass");
    set.bind(program);
    EXPECT_EQ(set.getEntry(1).patch, brass);
    // Binding to no program empties the paths along with the pointers. That is why the later
    // bind(program) finds no folder again: Brass is still in the tree, but entry 1 no longer names
    // it.
    set.bind(nullptr);
    for (int32_t i = 0; i < VsUserParamSet::kCount; ++i) {
        EXPECT_EQ(set.getEntry(i).patch, nullptr) << i;
        EXPECT_EQ(set.getEntry(i).patchPath, "") << i;
    }
    set.bind(program);
    for (int32_t i = 0; i < VsUserParamSet::kCount; ++i)
        EXPECT_EQ(set.getEntry(i).patch, nullptr) << "every entry now acts on the program " << i;
}

TEST_F(UserParamSetTest, RenamingRewritesThePathsBoundBelowThePatch)
{
    VstSamplerPatch* program = buildOrchestra();
    VsUserParamSet& set = program->userParams;
    // Entry 0 gives the full path, while entries 1 and 2 leave out the program's name. The renames
    // below show when such a short path is written out in full.
    set.setPatchPath(0, "Orchestra/Strings/Violins");
    set.setPatchPath(1, "Strings");
    set.setPatchPath(2, "Brass");
    set.bind(program);

    // Entry 1 is bound to the renamed folder itself and entry 0 to a folder below it, so both
    // paths are rebuilt from the program down. "Strings" thereby turns into "Orchestra/Bowed".
    sampler->setPatchName(strings, "Bowed");
    EXPECT_EQ(set.getEntry(0).patchPath, "Orchestra/Bowed/Violins");
    EXPECT_EQ(set.getEntry(1).patchPath, "Orchestra/Bowed");
    EXPECT_EQ(set.getEntry(2).patchPath, "Brass") << "not below the renamed folder";

    // The program stands above each bound folder, so this rename also reaches entry 2 and its
    // short "Brass" becomes "Tutti/Brass".
    sampler->renameProgram(0, "Tutti");
    EXPECT_EQ(set.getEntry(0).patchPath, "Tutti/Bowed/Violins");
    EXPECT_EQ(set.getEntry(2).patchPath, "Tutti/Brass");

    // The rewritten paths find their folders again after a round trip through the record.
    std::unique_ptr<VstSamplerPatch> copy = program->duplicate();
    ASSERT_NE(copy, nullptr);
    VstSamplerPatch* bowed = copy->findChildByName("Bowed");
    ASSERT_NE(bowed, nullptr);
    // Compared with the folders found in the copy, since an entry that still pointed into the
    // source program would have the right path and the wrong patch.
    EXPECT_EQ(copy->userParams.getEntry(0).patch, bowed->findChildByName("Violins"));
    EXPECT_EQ(copy->userParams.getEntry(1).patch, bowed);
    EXPECT_EQ(copy->userParams.getEntry(2).patch, copy->findChildByName("Brass"));
}

TEST_F(UserParamSetTest, FoldersThatLeaveTheTreeLeaveNoBinding)
{
    const struct
    {
        const char* how;
        // A plain function pointer is enough because the lambdas capture nothing; each gets what
        // it needs as arguments and uses a different route to take Violins out of the tree.
        void (*remove)(VstSampler&, VstSamplerPatch* program, VstSamplerPatch* strings, VstSamplerPatch* violins);
    } cases[] = {
        {"removeChild of the program",
         [](VstSampler&, VstSamplerPatch* p, VstSamplerPatch* s, VstSamplerPatch*) { p->removeChild(s); }},
        {"removeChild deep in the tree",
         [](VstSampler&, VstSamplerPatch*, VstSamplerPatch* s, VstSamplerPatch* v) { s->removeChild(v); }},
        {"deleting the selected folders",
         [](VstSampler&, VstSamplerPatch* p, VstSamplerPatch*, VstSamplerPatch* v) {
             // Only Violins is selected and the deletion starts at the program, so it has to go
             // down through Strings, which is not selected, to reach it.
             v->setSelected(true);
             p->deleteSelectedChildren();
         }},
        {"the editor's delete",
         [](VstSampler& sampler, VstSamplerPatch* p, VstSamplerPatch*, VstSamplerPatch* v) {
             v->setSelected(true);
             sampler.deleteSelection(p, true);
         }},
        {"emptying the folder above",
         [](VstSampler&, VstSamplerPatch*, VstSamplerPatch* s, VstSamplerPatch*) { s->deleteAllChildren(); }},
        {"clearing the program",
         [](VstSampler&, VstSamplerPatch* p, VstSamplerPatch*, VstSamplerPatch*) { p->clear(false); }},
    };
    for (const auto& c : cases) {
        // Most cases leave folders behind. Without this, the next buildOrchestra would add a
        // second Strings beside the old one, and the path could lead to either.
        sampler->getProgramPatch(0)->clear(false);
        VstSamplerPatch* program = buildOrchestra();
        VsUserParamSet& set = program->userParams;
        set.setPatchPath(0, "Orchestra/Strings/Violins");
        set.setPatchPath(1, "Brass");
        set.bind(program);
        // Shows that the entry was bound before the removal; otherwise the null expected
        // afterwards would prove nothing.
        ASSERT_EQ(set.getEntry(0).patch, violins);

        c.remove(*sampler, program, strings, violins);
        EXPECT_EQ(set.getEntry(0).patch, nullptr) << c.how;
        EXPECT_EQ(set.getEntry(0).patchPath, "") << c.how;
        // Clearing the program takes Brass away as well, so there is no binding left to compare.
        // In the other cases Brass is still there, and entry 1 must have kept it.
        if (program->getChildCount() > 0) {
            EXPECT_EQ(set.getEntry(1).patch, brass) << c.how;
        }
        // The quick control now drives the program itself.
        VstSample* own = addZone(program, 0.5f);
        sampler->setQuickControl(0, kQuickControl + 0, 0.25f, true);
        // The zone lies directly in the program and started at 0.5, so reading 0.25 means that the
        // entry, now without a folder, acted on the program's own zones.
        EXPECT_FLOAT_EQ(own->getParameter(set.getEntry(0).target), 0.25f) << c.how;
    }
}

TEST_F(UserParamSetTest, MovedAndPastedProgramsBindToTheirOwnFolders)
{
    VstSamplerPatch* program = buildOrchestra();
    program->userParams.setPatchPath(0, "Orchestra/Strings/Violins");
    program->userParams.bind(program);

    // Reordering folders keeps bindings; the path names no position.
    program->moveChild(0, 1);
    EXPECT_EQ(program->userParams.getEntry(0).patch, violins);

    // A program moved to another slot by its chunk, and one pasted onto another.
    VstMemoryStream chunk;
    ASSERT_TRUE(sampler->saveProgramChunk(chunk, 0));
    // Saving leaves the stream positioned behind the data, so it must go back to the start before
    // the same stream is read.
    chunk.rewind();
    ASSERT_TRUE(sampler->loadProgramChunk(chunk, 5));
    VstSamplerPatch* loaded = sampler->getProgramPatch(5);
    VstSamplerPatch* pasted = sampler->getProgramPatch(6);
    pasted->assign(*program, -1, true);
    // Both targets must point to a Violins folder of their own. The path text still begins with
    // "Orchestra", as it was copied from program 0.
    for (VstSamplerPatch* target : {loaded, pasted}) {
        VstSamplerPatch* folder = target->findChildByName("Strings");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(target->userParams.getEntry(0).patch, folder->findChildByName("Violins")) << target->getName();
        EXPECT_EQ(target->userParams.getEntry(0).patchPath, "Orchestra/Strings/Violins") << target->getName();
    }
}

TEST_F(UserParamSetTest, DependentsAreToldOfEveryBindingInOrder)
{
    VsUserParamSet& set = buildOrchestra()->userParams;
    RecordingDependent first, second;
    EXPECT_FALSE(set.hasDependents());
    set.addDependent(&first);
    set.addDependent(&second);
    // Nothing was bound before, yet each of the eight entries is reported: a dependent hears of
    // every pass over an entry, not just of changes.
    set.bind(nullptr);
    ASSERT_EQ(first.told.size(), 8u);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(first.told[size_t(i)], std::make_pair(&set, i));
    EXPECT_EQ(second.told, first.told);

    set.removeDependent(&first);
    // The new folder is added below Strings, not to the program itself, and still leads to one
    // full pass: 8 calls from before and 8 new ones make the 16 of the second dependent.
    strings->addFolder(); // folders coming rebind the program's set
    EXPECT_EQ(first.told.size(), 8u);
    EXPECT_EQ(second.told.size(), 16u);
    // The set belongs to the sampler and outlives this function, so the local dependents have to
    // be taken out before they go out of scope.
    set.removeDependent(&second);
    EXPECT_FALSE(set.hasDependents());
}

// ---- Preset XML -----------------------------------------------------------------

TEST_F(UserParamSetTest, PresetElements)
{
    VsUserParamSet set;
    Writer fresh;
    EXPECT_TRUE(set.store(fresh));
    ASSERT_EQ(fresh.elements.size(), 8u) << "no curves yet: only Param elements";
    EXPECT_EQ(fresh.elements[3].attributes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"idx", "3"}, {"target", "154"}, {"name", "DCA Attack"}, {"type", "257"}, {"patch", ""}}));

    // With true a missing curve is created, with false it is only looked up. The checks after the
    // restore use false, so that they cannot create what they are looking for.
    set.getParamCurve(0, true)->curveIn = 0.25f;
    set.getParamCurve(1, true);
    set.getEntry(1).target = -1; // a curve without target is not stored
    set.getEntry(2).type = int16_t(0x0202);
    set.setPatchPath(2, "Orchestra/Strings");
    Writer written;
    set.store(written);
    // Eight Param elements plus one curve: entry 1 also has a curve, but its target is -1. The
    // curve of entry 0 comes directly after its Param element, at position 1.
    ASSERT_EQ(written.elements.size(), 9u);
    EXPECT_EQ(written.elements[1].name, "ParamCurve");
    EXPECT_EQ(written.elements[1].attributes[0], std::make_pair(std::string("idx"), std::string("0")));

    VsUserParamSet restored;
    for (Element& element : written.elements)
        EXPECT_TRUE(restored.restore(element));
    for (int32_t i = 0; i < VsUserParamSet::kCount; ++i) {
        EXPECT_EQ(restored.getEntry(i).target, set.getEntry(i).target) << i;
        EXPECT_EQ(restored.getEntry(i).type, set.getEntry(i).type) << i;
        EXPECT_EQ(restored.getEntry(i).name, set.getEntry(i).name) << i;
        EXPECT_EQ(restored.getEntry(i).patchPath, set.getEntry(i).patchPath) << i;
    }
    ASSERT_NE(restored.getParamCurve(0, false), nullptr);
    EXPECT_FLOAT_EQ(restored.getParamCurve(0, false)->curveIn, 0.25f);
    EXPECT_EQ(restored.getParamCurve(1, false), nullptr);

    // Out-of-range values are clipped; absent texts keep theirs.
    const struct
    {
        // The rows are restored one after the other into the same set, so a later row sees what an
        // earlier one left. The third has no "idx" and falls to entry 0, where "Air" from the
        // second row is still the name.
        std::vector<std::pair<std::string, std::string>> attributes;
        // The type is held in 16 bits. 99999 is first clipped to 65535, which reads back as -1;
        // cutting off the upper bits without clipping would give -31073.
        int32_t entry, target, type;
        const char* name;
    } cases[] = {
        {{{"idx", "12"}, {"target", "-5"}}, 7, -1, 0, "DCA Amount"},
        {{{"idx", "-3"}, {"target", "70000"}, {"type", "99999"}, {"name", "Air"}}, 0, 65535, -1, "Air"},
        {{{"target", "9"}, {"type", "2"}}, 0, 9, 2, "Air"},
    };
    VsUserParamSet clipped;
    for (const auto& c : cases) {
        Element element("Param", c.attributes);
        EXPECT_TRUE(clipped.restore(element));
        EXPECT_EQ(clipped.getEntry(c.entry).target, c.target) << c.entry;
        EXPECT_EQ(clipped.getEntry(c.entry).type, c.type) << c.entry;
        EXPECT_EQ(clipped.getEntry(c.entry).name, c.name) << c.entry;
    }
    // An element of another name is accepted with true but ignored: entry 1 keeps its default
    // target 8 instead of taking the 3.
    Element unknown("Other", {{"idx", "1"}, {"target", "3"}});
    EXPECT_TRUE(clipped.restore(unknown));
    EXPECT_EQ(clipped.getEntry(1).target, 8);
}

// ---- What the entries drive -------------------------------------------------------

TEST_F(UserParamSetTest, CurveShapesTheValueOfABoundFolder)
{
    VstSamplerPatch* program = buildOrchestra();
    VstSample* own = addZone(program, 0.5f);
    VstSample* violin = addZone(violins, 0.5f);
    VsUserParamSet& set = program->userParams;
    // The entry is tied to Violins alone, and the zone placed directly in the program serves as
    // the control that must stay at 0.5.
    set.setPatchPath(0, "Strings/Violins");
    set.bind(program);
    VsParamCurve* curve = set.getParamCurve(0, true);
    curve->curveIn = 0.5f; // x^3

    // The curve is applied before the value is passed on: 0.5 cubed is 0.125, and the zone, the
    // host and the editor get this shaped value, under index 128 + 7 for the latter two.
    sampler->setQuickControl(0, kQuickControl + 0, 0.5f, false);
    EXPECT_NEAR(violin->getParameter(7), 0.125f, 1e-4);
    EXPECT_FLOAT_EQ(own->getParameter(7), 0.5f) << "only the bound folder's zones";
    ASSERT_EQ(gAutomated.size(), 1u);
    EXPECT_EQ(gAutomated[0].first, 128 + 7);
    EXPECT_NEAR(gAutomated[0].second, 0.125f, 1e-4);
    ASSERT_EQ(editor.parameters.size(), 1u) << "channel 0 is the edit channel";
    EXPECT_EQ(editor.parameters[0].first, 128 + 7);

    // The inverse gives back the position for a value.
    for (float x : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        EXPECT_NEAR(curve->getInverse(curve->getValue(x)), x, 1e-3) << x;
    // A negative curveIn bends the curve the other way, and the inverse must hold for it too.
    curve->curveIn = -0.25f;
    for (float x : {0.1f, 0.7f})
        EXPECT_NEAR(curve->getInverse(curve->getValue(x)), x, 1e-3) << x;
}

TEST_F(UserParamSetTest, SwitchAndRelativeEntries)
{
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    // The first zone is the reference of a relative change.
    VstSample* zones[3] = {addZone(program, 0.5f), addZone(program, 0.2f), addZone(program, 0.8f)};
    const struct
    {
        // The low byte chooses a continuous value (1) or a switch (2), and the high byte a direct
        // (1) or relative (2) change; 257 is 0x0101, the direct continuous kind. A switch goes on
        // above 0.5, so 0.5 itself still gives 0.
        int16_t type;
        bool gesture;
        float value;
        // Relative rows scale the distance to the end the first zone moves towards. From 0.5 to
        // 0.75 its distance to 1 halves, so 0.2 becomes 1 - 0.8 * 0.5 = 0.6 and 0.8 becomes 0.9.
        // Down to 0.25 the values themselves halve, to 0.1 and 0.4.
        float expected[3];
    } cases[] = {
        {257, false, 0.75f, {0.75f, 0.75f, 0.75f}},
        {0x0102, false, 0.6f, {1.0f, 1.0f, 1.0f}},    // switch
        {0x0102, false, 0.5f, {0.0f, 0.0f, 0.0f}},
        {0x0202, true, 0.3f, {0.0f, 0.0f, 0.0f}},     // relative switch: 0 and 1 are taken as they are
        {0x0201, true, 0.75f, {0.75f, 0.6f, 0.9f}},   // relative: each zone keeps its place
        {0x0201, true, 0.25f, {0.25f, 0.1f, 0.4f}},
        {0x0201, false, 0.75f, {0.75f, 0.75f, 0.75f}}, // no gesture: nothing to be relative to
    };
    for (const auto& c : cases) {
        // A relative result depends on where the zones stood, so each case has to start from the
        // same three values.
        zones[0]->setParameter(7, 0.5f);
        zones[1]->setParameter(7, 0.2f);
        zones[2]->setParameter(7, 0.8f);
        program->userParams.getEntry(0).type = c.type;
        // The gesture has to be open before the value arrives, as the relative change is measured
        // within it, and it is closed again so that the next case starts without one.
        if (c.gesture)
            sampler->setEditGesture(true);
        sampler->setQuickControl(0, kQuickControl + 0, c.value, true);
        if (c.gesture)
            sampler->setEditGesture(false);
        for (int32_t z = 0; z < 3; ++z)
            EXPECT_NEAR(zones[z]->getParameter(7), c.expected[z], 1e-4) << std::hex << c.type << " " << c.value << " " << z;
    }
}

TEST_F(UserParamSetTest, EffectParameterTargets)
{
    // The effects must be registered before one can be created by its name.
    VsEffectRegistry::registerAll();
    VstSamplerPatch* program = sampler->getProgramPatch(3); // played by channel 3
    addZone(program);
    VsEffect* delay = VsEffectRegistry::createEffectByName("Delay");
    ASSERT_NE(delay, nullptr);
    VsEffectSlots* inserts = program->getInsertEffects(true);
    inserts->setEffect(1, delay);
    VsUserParamSet::Entry& entry = program->userParams.getEntry(2);
    const struct
    {
        // Insert parameters lie 12 to a slot: 355 + 12 + 2 is parameter 2 of slot 1. 404 + 1 is
        // send level 1, and 408 + 1 switches slot 1, where 0.2 counts as off and 0.8 as on.
        int32_t target;
        float value;
        float (*read)(VsEffectSlots&);
        float expected;
    } cases[] = {
        {355 + 12 + 2, 0.3f, [](VsEffectSlots& s) { return s.getEffect(1)->getParameter(2); }, 0.3f},
        {404 + 1, 0.7f, [](VsEffectSlots& s) { return s.getSendLevel(1); }, 0.7f},
        {408 + 1, 0.2f, [](VsEffectSlots& s) { return s.hasActiveEffect() ? 1.0f : 0.0f; }, 0.0f},
        {408 + 1, 0.8f, [](VsEffectSlots& s) { return s.hasActiveEffect() ? 1.0f : 0.0f; }, 1.0f},
    };
    for (const auto& c : cases) {
        entry.target = c.target;
        // Both records are emptied for each case, so the single editor call and the silence
        // towards the host belong to this value alone.
        editor.controls.clear();
        gAutomated.clear();
        sampler->setQuickControl(3, kQuickControl + 2, c.value, false);
        EXPECT_NEAR(c.read(*inserts), c.expected, 1e-4) << c.target << " " << c.value;
        ASSERT_EQ(editor.controls.size(), 1u) << c.target;
        // The editor gets the target number and the position as it was set, so the switch reports
        // 0.2 or 0.8 rather than 0 or 1.
        EXPECT_EQ(editor.controls[0], std::make_pair(c.target, c.value));
        EXPECT_TRUE(gAutomated.empty()) << "effect targets have no host index";
    }
}

// ---- Host answers that reach the editor controller -------------------------------

using TesselEditorAnswerTest = UserParamSetTest;

TEST_F(TesselEditorAnswerTest, AboutAndHelpNeedAPositiveOption)
{
    const int32_t qmCA = vst::fourCC("qmCA");
    const struct
    {
        // The codes starting with S open something and answer 1 only when the option is above 0.
        // Those starting with a question mark merely ask whether it can be done: they answer 1 at
        // option 0 and open nothing.
        int32_t value;
        float opt;
        intptr_t answer;
        int32_t about, help;
    } cases[] = {
        {vst::fourCC("SAbo"), 1.0f, 1, 1, 0},  {vst::fourCC("SAbo"), 0.0f, 0, 0, 0},
        {vst::fourCC("SHel"), 1.0f, 1, 0, 1},  {vst::fourCC("SHel"), -1.0f, 0, 0, 0},
        {vst::fourCC("?Abo"), 0.0f, 1, 0, 0},  {vst::fourCC("?Hel"), 0.0f, 1, 0, 0},
    };
    for (const auto& c : cases) {
        editor.about = editor.help = 0;
        EXPECT_EQ(sampler->dispatcher(vst::effVendorSpecific, qmCA, c.value, nullptr, c.opt), c.answer)
            << c.value << " " << c.opt;
        EXPECT_EQ(editor.about, c.about) << c.value;
        EXPECT_EQ(editor.help, c.help) << c.value;
    }
}

// On the GUI thread (a host call there holds the GUI lock) the editor hears
// of a parameter at once, by the index it shows it under: a zone parameter of
// a channel playing the edited program as 128 + its number in the block.
TEST_F(TesselEditorAnswerTest, EditorHearsOfTheParametersItShowsOnTheGuiThread)
{
    // The zone parameters of channel c start at 128 + c * kBlock, so 128 + kBlock + 11 is
    // parameter 11 of channel 1.
    constexpr int32_t kBlock = VstSampler::kZoneParametersPerChannel;
    const struct
    {
        int32_t editChannel;
        std::vector<int32_t> set;
        // In the first row channel 1 plays another program and is left out, as are 3919 and -1,
        // while 3920 and 100000 come through under their own numbers. In the second row channel 1
        // is the edited one, and its parameter 11 is heard as 128 + 11.
        std::vector<int32_t> heard;
    } cases[] = {
        {0, {0, 3, 128, 128 + 236, 128 + kBlock + 11, 3919, 3920, 100000, -1}, {0, 3, 128, 128 + 236, 3920, 100000}},
        {1, {128 + 11, 128 + kBlock + 11, 128 + 2 * kBlock + 11}, {128 + 11}},
    };
    for (const auto& c : cases) {
        sampler->setEditChannel(c.editChannel);
        // Emptied after the switch of the edit channel, so that anything the switch itself tells
        // the editor is not counted.
        editor.parameters.clear();
        {
            platform::GuiHold call;
            for (int32_t index : c.set)
                sampler->setParameter(index, 0.5f);
        }
        std::vector<int32_t> heard;
        for (const auto& [index, value] : editor.parameters)
            heard.push_back(index);
        EXPECT_EQ(heard, c.heard) << "edit channel " << c.editChannel;
    }
    // Channel 2 playing the edited program: its block shows in the editor too.
    sampler->setEditChannel(0);
    // Until now channel 2 played a program of its own. Once it shares program 0 with the edit
    // channel, its parameter 11 is shown as 128 + 11 as well.
    sampler->setChannelProgram(2, 0, false, false);
    editor.parameters.clear();
    {
        platform::GuiHold call;
        sampler->setParameter(128 + 2 * kBlock + 11, 0.25f);
    }
    const std::vector<std::pair<int32_t, float>> expected = {{128 + 11, 0.25f}};
    EXPECT_EQ(editor.parameters, expected);
}

// A host's audio thread (or any thread but the GUI thread) setting parameters
// never reaches the editor, whose lists the GUI thread may be rebuilding: the
// editor hears of each at the next idle pass, after its change is applied.
TEST_F(TesselEditorAnswerTest, ParametersSetOnTheAudioThreadReachTheEditorAtTheNextIdle)
{
    constexpr int32_t kBlock = VstSampler::kZoneParametersPerChannel;
    sampler->setEditChannel(1);
    VstSample* zone = addZone(sampler->getProgramPatch(1), 0.5f);
    editor.parameters.clear();
    std::thread audio([&] {
        sampler->processReplacing(nullptr, nullptr, 0); // the host's audio thread from here on
        sampler->setParameter(0, 0.75f);
        sampler->setParameter(128 + kBlock + 7, 0.25f);
        sampler->setParameter(128 + kBlock + 7, 0.125f);
        sampler->setParameter(128 + 2 * kBlock + 7, 0.5f); // another program's: nothing shown
    });
    // Waiting for the thread to end makes its work visible here and lets the checks read the
    // editor and the zone without a race.
    audio.join();
    EXPECT_TRUE(editor.parameters.empty()) << "the audio thread's calls reached the editor";
    EXPECT_FLOAT_EQ(zone->getParameter(7), 0.5f) << "the audio thread wrote the program tree";
    // Lies outside the range of parameter values, so it would show if the callback had not run at
    // all.
    float seenInTree = -1.0f;
    editor.onParameter = [&](int32_t index, float) {
        if (index == 128 + 7)
            seenInTree = zone->getParameter(7);
    };
    sampler->processIdle();
    // The callback holds references to locals of this test, while the editor lives on in the
    // fixture until after TearDown.
    editor.onParameter = nullptr;
    // Parameter 7 was set twice before the idle pass, but the editor gets one call with the last
    // value, 0.125; the 0.25 in between is not reported.
    const std::vector<std::pair<int32_t, float>> expected = {{0, 0.75f}, {128 + 7, 0.125f}};
    EXPECT_EQ(editor.parameters, expected);
    EXPECT_FLOAT_EQ(seenInTree, 0.125f) << "the editor heard before the zone had the value";
    editor.parameters.clear();
    sampler->processIdle();
    EXPECT_TRUE(editor.parameters.empty()) << "told twice";
}

} // namespace userparamsettest
