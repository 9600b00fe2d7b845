// The sound page's values over a real program: what each writes to the
// edited zone (and so to what the sampler plays), what it refuses, the
// envelope presets of the shown kind, and the note-length list.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsSoundEditorController.h"
#include "sampler/editor/VsSyncValue.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/engine/StepEnvelope.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/NotePeaks.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"

namespace soundpagetest {

namespace fs = std::filesystem;
constexpr int32_t kBlock = 512;

TEST(VsSyncValue, EntriesAndDenominators)
{
    // A limit of 256 gives one entry per power of two from 1 to 256, hence nine, with entry i
    // standing for the denominator 2^i.
    VsSyncValue v(256);
    ASSERT_EQ(v.getCount(), 9);
    EXPECT_STREQ(v.getString(0), "1/1");
    EXPECT_STREQ(v.getString(8), "1/256");
    const struct
    {
        // A denominator between two entries goes up to the next one, so 3 becomes 4 (index 2) and
        // 17 becomes 32 (index 5). Anything below 1 lands on index 0 and anything above 256 on the
        // last entry.
        int32_t asked, index, denominator;
    } cases[] = {{-4, 0, 1}, {0, 0, 1}, {1, 0, 1}, {2, 1, 2}, {3, 2, 4}, {16, 4, 16}, {17, 5, 32}, {256, 8, 256},
                 {4096, 8, 256}};
    for (const auto& c : cases) {
        v.setDenominator(c.asked);
        EXPECT_EQ(v.getValue(), c.index) << c.asked;
        EXPECT_EQ(v.getDenominator(), c.denominator) << c.asked;
    }
    // The copy reports itself as the plain string list and is used only as that here. It keeps the
    // nine entries, and the caller has to release it.
    CmObject* copy = v.clone();
    EXPECT_STREQ(copy->getClassName(), "UStringListValue");
    EXPECT_EQ(static_cast<UStringListValue*>(copy)->getCount(), 9);
    copy->release();
}

// Builds the editor and finds the sound page's controller without opening a window. Until
// loadProgram has run there is no zone: `zone` stays null and the page shows its values for that
// state.
class SoundPage : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeFullEditor(44100.0f, kBlock);
        ASSERT_TRUE(editor->createController());
        page = static_cast<VsSoundEditorController*>(editor->findController("sound", "VsSoundEditorController"));
        ASSERT_TRUE(page);
    }
    // Program 0: one plain zone over every key on a sine of `frames`, the edited zone.
    void loadProgram(int32_t frames)
    {
        const fs::path wave = fs::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(frames));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        // Index 1 marks the chunk as a single program rather than a whole bank, so it replaces the
        // current program, read back just below as program 0.
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        ASSERT_TRUE(program && program->getSampleCount() > 0);
        zone = program->getSample(0);
        sampler->setEditSample(zone);
        // The wave is not assumed to be there once the chunk is set. The loop keeps rendering and
        // sleeps 10 ms per try, which gives the load at least two seconds before the assertion
        // after it fails.
        for (int tries = 0; tries < 200 && !(zone->audioFile && zone->loaded); ++tries) {
            host.render(kBlock);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(zone->audioFile && zone->loaded);
        // The page edits the selected zones.
        sampler->setSampleSelected(zone, true, false);
        // Has to come last: the page takes its values from the zone only now that it is loaded,
        // made the edited one and selected.
        page->updateFromZone();
    }
    // The result is used unchecked by the tests, so the name must be one the page has a parameter
    // for.
    UValue* v(const char* name) { return page->getParameter(name); }
    // Plays one note for `held` blocks out of `blocks` rendered in all and returns a peak per
    // block, so index `held` is the first block after the release.
    std::vector<float> note(int32_t held, int32_t blocks) { return editortest::notePeaks(host, held, blocks, kBlock); }

    TesselFullEditor* editor = nullptr;
    VsSoundEditorController* page = nullptr;
    VstSample* zone = nullptr;
};

// Runs without loadProgram on purpose. Values that need a zone are disabled, while showEnvelope,
// which only picks what is shown, stays usable.
TEST_F(SoundPage, WithoutZoneItsValuesAreOffAndTheFilterReadsLowPass12)
{
    FString text;
    v("filterType")->toString(text);
    EXPECT_STREQ(text.text(), "LowPass 12dB");
    EXPECT_FALSE(v("filterType")->isEnabled());
    EXPECT_FALSE(v("mpeLoop")->isEnabled());
    EXPECT_FALSE(v("sendLevel4")->isEnabled());
    EXPECT_TRUE(v("showEnvelope")->isEnabled());
    UMenu* menu = page->getPlayModeMenu();
    for (int32_t position = 0; position < menu->countItems(); ++position)
        EXPECT_EQ(menu->getItemAtPosition(position)->isChecked(), position == 0) << position;
    EXPECT_EQ(v("selectSoundView")->getValue(), 0);
    EXPECT_EQ(v("selectFxView")->getValue(), 1);
    EXPECT_EQ(v("selectEnvView")->getValue(), 0);
}

TEST_F(SoundPage, FilterTypesWriteTypeSlopeAndVendor)
{
    loadProgram(20000);
    EXPECT_TRUE(v("filterType")->isEnabled());
    const struct
    {
        // One menu item sets three zone parameters. The type moves in thirds: 0 low pass, 1/3 high
        // pass, 2/3 band pass, 1 notch. The vendor value changes from each row to the next, so a
        // write that left the old one standing would be caught.
        int32_t item;
        float type, steep, vendor;
        const char* shown;
    } cases[] = {{8, 1.0f / 3.0f, 1.0f, 0.5f, "Vintage HP 24dB"}, {1, 0.0f, 1.0f, 0.0f, "LowPass 24dB"},
                 {10, 1.0f, 0.0f, 0.5f, "Vintage Notch"},     {3, 2.0f / 3.0f, 0.0f, 0.0f, "BandPass"},
                 {5, 0.0f, 0.0f, 0.5f, "Vintage LP 12dB"}};
    for (const auto& c : cases) {
        v("filterType")->updateValue(c.item);
        EXPECT_FLOAT_EQ(zone->getParameter(11), c.type) << c.shown;
        EXPECT_FLOAT_EQ(zone->getParameter(12), c.steep) << c.shown;
        EXPECT_FLOAT_EQ(zone->getParameter(211), c.vendor) << c.shown;
        // Moves the shown entry away without writing to the zone, so the text checked below can
        // only have been rebuilt from the three parameters.
        v("filterType")->setValue(0);
        page->updateFromZone();
        FString text;
        v("filterType")->toString(text);
        EXPECT_STREQ(text.text(), c.shown);
    }
}

TEST_F(SoundPage, DrumModePlaysAReleasedNoteToTheEndNormalStopsIt)
{
    // 1.5 s of sine: released after 4 blocks, heard 40 blocks (0.46 s) on.
    loadProgram(66150);
    // Mode 2 acts on two places, the loop mode and parameter 23. Going back to mode 0 further down
    // must undo both.
    v("playMode")->updateValue(2);
    EXPECT_EQ(zone->loops[0].mode, 3);
    EXPECT_NE(zone->getParameter(23), 0.0f);
    EXPECT_TRUE(page->getPlayModeMenu()->getItemAtPosition(2)->isChecked());
    EXPECT_FALSE(page->getPlayModeMenu()->getItemAtPosition(0)->isChecked());
    const std::vector<float> drum = note(4, 44);
    EXPECT_GT(drum[43], 0.1f) << "the drum note stopped at its release";
    // Lets the drum note run out first, or its sound would be counted in the normal note's peaks.
    // The sine lasts about 130 blocks and 44 are already played, so 200 is ample.
    for (int b = 0; b < 200 && sampler->getVoicer()->getActiveCount() > 0; ++b)
        host.render(kBlock);

    v("playMode")->updateValue(0);
    EXPECT_EQ(zone->getParameter(23), 0.0f);
    EXPECT_NE(zone->loops[0].mode, 3);
    EXPECT_TRUE(page->getPlayModeMenu()->getItemAtPosition(0)->isChecked());
    const std::vector<float> normal = note(4, 44);
    // Block 2 is still within the held part. It proves that the note sounded at all, without which
    // the silence at block 43 would mean nothing.
    EXPECT_GT(normal[2], 0.1f);
    EXPECT_LT(normal[43], 1e-4f) << "the normal note went on after its release";
}

TEST_F(SoundPage, LoopIsRefusedWithTheSustainBeforeThePointTwo)
{
    loadProgram(20000);
    MultiPointEnvelope* envelope = zone->filterEnvelope;
    ASSERT_TRUE(envelope);
    // Starts from no flags, so the exact comparisons below show that a refused loop sets no flag
    // and an accepted one sets the loop flag alone.
    envelope->setFlags(0);
    for (int32_t sustain : {0, 1}) {
        envelope->sustainIndex = sustain;
        v("mpeLoop")->updateValue(1);
        EXPECT_EQ(v("mpeLoop")->getValue(), 0) << sustain;
        EXPECT_EQ(envelope->getFlags(), 0) << sustain;
    }
    // Makes sure that index 2, the first sustain position where a loop is accepted, is a real
    // point of this envelope.
    ASSERT_GE(envelope->getCount(), 3);
    envelope->sustainIndex = 2;
    v("mpeLoop")->updateValue(1);
    EXPECT_EQ(v("mpeLoop")->getValue(), 1);
    EXPECT_EQ(envelope->getFlags(), MultiPointEnvelope::kFlagLoop);
}

// Turning triplet on brings sync with it, for the point envelope as for the step envelope. Turning
// it off removes only the triplet flag, so the way back does not end at the zero both started
// from.
TEST_F(SoundPage, TripletSwitchesSyncOnAndLeavesItWhenOff)
{
    loadProgram(20000);
    MultiPointEnvelope* envelope = zone->filterEnvelope;
    StepEnvelope* steps = zone->stepEnvelope;
    ASSERT_TRUE(envelope && steps);
    envelope->setFlags(0);
    steps->mode = 0;
    v("mpeTriplet")->updateValue(1);
    v("stepTriplet")->updateValue(1);
    EXPECT_EQ(envelope->getFlags(), MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagTriplet);
    EXPECT_EQ(steps->mode, StepEnvelope::kModeSync | StepEnvelope::kModeTriplet);
    v("mpeTriplet")->updateValue(0);
    v("stepTriplet")->updateValue(0);
    EXPECT_EQ(envelope->getFlags(), MultiPointEnvelope::kFlagSync);
    EXPECT_EQ(steps->mode, StepEnvelope::kModeSync);
}

TEST_F(SoundPage, ZoneSettingsReachEveryZoneOfTheProgram)
{
    loadProgram(20000);
    v("legato")->updateValue(1);
    EXPECT_EQ(zone->legato, 1);
    v("playMode")->updateValue(6);
    EXPECT_EQ(zone->legato, 2);
    // The play mode's value is not its menu position: value 6 ticks position 9, and value 4 below
    // ticks position 6. Values 0 and 2 happen to match their positions.
    EXPECT_TRUE(page->getPlayModeMenu()->getItemAtPosition(9)->isChecked());
    v("overlapCounter")->updateValue(5);
    EXPECT_EQ(zone->keyVoiceLimit, 5);
    // The control counts in percent and the zone in 0 to 1, so 50 is stored as 0.5. The name
    // counts sends from 1 and getSendLevel from 0, which makes sendLevel3 index 2. The voice group
    // below is shifted by one too: 4 is stored as 3.
    v("sendLevel3")->updateValue(50);
    EXPECT_FLOAT_EQ(zone->getSendLevel(2), 0.5f);
    EXPECT_TRUE(sampler->areEffectsActive());
    v("voiceGroup")->updateValue(4);
    EXPECT_EQ(zone->voiceGroup, 3);
    v("playMode")->updateValue(4);
    EXPECT_TRUE(page->getPlayModeMenu()->getItemAtPosition(6)->isChecked());
    EXPECT_FALSE(page->getPlayModeMenu()->getItemAtPosition(7)->isChecked());
}

TEST_F(SoundPage, PresetsFollowTheShownEnvelopeAndAreCutToTheZone)
{
    loadProgram(20000);
    CPresetController* presets = page->getPresets();
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->getList()->getSection(), VsSoundEditorController::kEnvelopePresets);

    // A step preset from a file that says 40 steps: 32 of them are taken.
    v("showStepEnvelope")->updateValue(1);
    EXPECT_EQ(presets->getList()->getSection(), VsSoundEditorController::kStepPresets);
    EXPECT_EQ(v("showDCXEnvelope")->getValue(), 0);
    auto* stepPreset = new StepEnvelope(16, StepEnvelope::kModeAbsolute);
    for (int32_t i = 0; i < StepEnvelope::kMaxSteps; ++i)
        stepPreset->steps[i] = 0.25;
    stepPreset->stepCount = 40;
    // The new entry goes to the end, so the count before adding is its index, used both to select
    // it and to remove it again.
    const int32_t before = presets->getCount();
    ASSERT_TRUE(presets->getList()->addEntry("forty", stepPreset));
    ASSERT_TRUE(presets->selectPreset(before));
    EXPECT_EQ(zone->stepEnvelope->stepCount, 32);
    EXPECT_DOUBLE_EQ(zone->stepEnvelope->steps[31], 0.25);
    EXPECT_EQ(v("stepPoints")->getValue(), 32);
    presets->getList()->removeEntry(before);

    // An envelope preset shown as points goes to the amplifier envelope, cut to its capacity.
    v("showDCXEnvelope")->updateValue(1);
    EXPECT_EQ(presets->getList()->getSection(), VsSoundEditorController::kEnvelopePresets);
    auto* points = new MultiPointEnvelope(32);
    // Gives the envelope its points first, so that points[1] exists when its level is changed.
    points->setDefaultShape();
    points->points[1].level = 0.75;
    const int32_t first = presets->getCount();
    ASSERT_TRUE(presets->getList()->addEntry("bright", points));
    ASSERT_TRUE(presets->selectPreset(first));
    EXPECT_NEAR(zone->ampEnvelope->points[1].level, 0.75, 1e-6);
    EXPECT_LE(zone->ampEnvelope->getCount(), zone->ampEnvelope->getCapacity());
    presets->getList()->removeEntry(first);
}

// zoomForScale returns whether it could compute a zoom and writes it through its last argument. It
// refuses a scale that is zero, negative or NaN, and fewer than two points. A tiny positive scale
// such as 1e-300 is accepted and must still give a zoom from 0 to 1.
TEST(SoundPageZoom, TheZoomBarIsGivenNoNaN)
{
    const struct
    {
        double scale;
        int32_t points;
        bool given;
    } cases[] = {{0.0, 8, false}, {-1.0, 8, false}, {1.0, 1, false}, {1.0, 0, false}, {1e-300, 8, true},
                 {std::nan(""), 8, false}, {0.5, 8, true}, {100.0, 32, true}};
    for (const auto& c : cases) {
        // Set anew for each case, so an unchanged 0.25 shows that a refusal left the caller's
        // value alone.
        double zoom = 0.25;
        EXPECT_EQ(VsSoundEditorController::zoomForScale(c.scale, c.points, zoom), c.given) << c.scale << " " << c.points;
        // Also catches NaN, since both comparisons are false for it.
        EXPECT_TRUE(zoom >= 0.0 && zoom <= 1.0) << zoom;
        if (!c.given)
            EXPECT_EQ(zoom, 0.25);
    }
}

// The page built from the real skin, its envelope editor over the zone's envelopes.
class SoundPageInSkin : public SoundPage
{
protected:
    void TearDown() override
    {
        // The window is closed while the fixture's objects still exist, before the base class
        // takes them down. The sampler is tested first because a failed SetUp also ends here.
        if (sampler && host.editorWindow())
            host.closeEditor();
        SoundPage::TearDown();
    }
    void showPage()
    {
        ASSERT_EQ(host.openEditor(), 1);
        editor->showPage(TesselEditor::kSoundPage);
        pump();
        // The controller found in SetUp is not relied on once the window is open. It is looked up
        // again, and only this one is required to have the envelope editor and the zoom control.
        page = static_cast<VsSoundEditorController*>(editor->findController("sound", "VsSoundEditorController"));
        ASSERT_TRUE(page && page->getEnvelopeEditor() && page->getZoomControl()) << "the skin made no envelope views";
    }
    // Blocks after the note-off until the output stays under -60 dB.
    int32_t tailBlocks()
    {
        const std::vector<float> peaks = note(8, 400);
        int32_t last = 8;
        for (int32_t b = 8; b < int32_t(peaks.size()); ++b)
            if (peaks[size_t(b)] > 0.001f)
                last = b;
        for (int b = 0; b < 400 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(kBlock);
        return last - 8;
    }
};

TEST_F(SoundPageInSkin, ALongerReleaseIsHeardAndTheHostHearsItsOneParameter)
{
    // Three seconds are about 258 blocks, so the sine itself leaves room for a longer release
    // after the 8 held blocks.
    loadProgram(3 * 44100);
    showPage();
    WaveMultiMPEEditor* view = page->getEnvelopeEditor();
    EXPECT_EQ(view->envelopes[0], zone->filterEnvelope);
    EXPECT_EQ(view->envelopes[1], zone->ampEnvelope);
    EXPECT_EQ(view->getCurrentEnvelope(), 1);
    EXPECT_TRUE(page->getSampleDisplay() == nullptr || view->getSampleDisplay() == page->getSampleDisplay());
    zone->ampEnvelopeOn = 1;
    const int32_t before = tailBlocks();

    // Zone parameter 240 is reached from the host through one of the eight point parameters 154 to
    // 161. The zone says which, and the edit below must be reported under that one.
    const int32_t pointParameter = zone->pointParameterOf(240);
    ASSERT_GE(pointParameter, 154);
    ASSERT_LE(pointParameter, 161);
    // Four times the old value plus 0.05, held to 1: 0.1 becomes 0.45, and even 0 becomes 0.05, so
    // the release grows unless it was already at its maximum.
    zone->setParameter(240, std::min(1.0f, zone->getParameter(240) * 4.0f + 0.05f));
    // Drops whatever was logged up to here, so the comparison sees only what valueChanged reports.
    host.editLog.clear();
    // Stands in for a drag of the last segment: the view is told what kind of edit took place,
    // then the page is notified directly.
    view->setEditKind(MPEEditor::kEditLastSegment);
    page->valueChanged(view);
    const int32_t index = VstSampler::kFirstZoneParameter + pointParameter;
    // The host must get exactly one begin, one automation and one end, in that order and all for
    // the same index.
    const std::vector<std::pair<char, int32_t>> bracket = {{'b', index}, {'a', index}, {'e', index}};
    EXPECT_EQ(host.editLog, bracket);
    const int32_t after = tailBlocks();
    // The margin of 4 blocks, about 46 ms, keeps a small difference between the two measurements
    // from passing as a longer release.
    EXPECT_GT(after, before + 4) << "the release did not lengthen";
}

TEST_F(SoundPageInSkin, ThePageShowsTheEnvelopeAndValuesOfTheEditor)
{
    loadProgram(20000);
    showPage();
    WaveMultiMPEEditor* view = page->getEnvelopeEditor();
    // 1/256 on an editor that cannot draw it comes back as what it kept.
    v("mpeGridDenom")->updateValue(8);
    EXPECT_EQ(v("mpeGridDenom")->getValue(), VsSyncValue::indexOfDenominator(view->getGrid().denominator));
    // The two selectors exclude each other: choosing the filter envelope shows envelope 0 and
    // clears vcaSelect.
    v("vcfSelect")->updateValue(1);
    EXPECT_EQ(view->getCurrentEnvelope(), 0);
    EXPECT_EQ(v("vcaSelect")->getValue(), 0);
    EXPECT_EQ(v("vcfSelect")->getValue(), 1);
    // Written straight to the envelope, past the page, so mpeSync can follow only after
    // updateFromZone.
    zone->filterEnvelope->setFlags(MultiPointEnvelope::kFlagSync);
    page->updateFromZone();
    EXPECT_EQ(v("mpeSync")->getValue(), 1);
    // Switching off the selector that is already on is refused, so one envelope stays shown.
    v("vcfSelect")->updateValue(0);
    EXPECT_EQ(v("vcfSelect")->getValue(), 1) << "the shown envelope was deselected";
}

} // namespace soundpagetest
