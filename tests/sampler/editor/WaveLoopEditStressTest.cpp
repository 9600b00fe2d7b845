// The wave page's offsets, range, loops and loop sets, and envelope points,
// bends and steps edited on the GUI thread while the audio thread starts
// notes on the zone: a note start reads them as one whole record and never
// while they are written in place. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsWaveLoopEditorController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

TEST(WaveLoopEditStress, ZoneEditsWhileNotesStart)
{
    editortest::TonePrograms tones(1);
    VstSamplerEdit& sampler = tones.sampler;
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    ASSERT_NE(program, nullptr);
    VstSample* zone = program->getSample(0);
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->loadSample(false));
    ASSERT_NE(zone->ampEnvelope, nullptr);
    ASSERT_NE(zone->stepEnvelope, nullptr);
    // The step envelope drives the volume, so every note copies it too.
    zone->setModSource(0, 34);
    zone->setModTarget(0, 3);
    ASSERT_TRUE(sampler.setEditSample(zone));
    TesselEditor editor(&sampler);
    auto* page = new VsWaveLoopEditorController(&editor);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 2 ? 0x80 : 0x90);
        bytes[1] = char(48 + (n / 2) % 24);
        bytes[2] = char(100);
    });

    const int32_t frames = int32_t(zone->audioFile->getFrameCount());
    MultiPointEnvelope& amp = *zone->ampEnvelope;
    for (int32_t round = 0; round < 300; ++round) {
        page->getValue("startOffset")->updateValue((round * 397) % (frames / 2));
        page->getValue("endOffset")->updateValue(frames / 2 + (round * 211) % (frames / 2 - 1));
        page->getValue("rangeStart")->updateValue(round % 700);
        page->getValue("modeLoop1")->updateValue(round % 3);
        page->getValue("startLoop1")->updateValue(frames / 2 + round % 100);
        page->getValue("endLoop1")->updateValue(frames - 200 - round % 100);
        page->getValue(round % 2 ? "selectedLoopB" : "selectedLoopA")->updateValue(1);
        if (round % 5 == 0)
            zone->copyLoopToReleaseLoop();
        zone->setReverse(round % 7 == 3);

        MpPoint point = amp.pointAt(1);
        point.duration = 0.001 * (1 + round % 50);
        point.level = 0.5 + 0.01 * (round % 50);
        amp.setPoint(1, point);
        amp.setBend(0, -0.5 + 0.01 * (round % 100));
        if (round % 4 == 0)
            amp.insertPoint(2);
        else if (round % 4 == 2)
            amp.removePoint(2);
        amp.setSustainIndex(1 + round % 2);
        zone->stepEnvelope->setStep(round % 16, double(round % 10) / 10.0);
        zone->stepEnvelope->setStepCount(8 + round % 9);
        sampler.processIdle();
    }
    done = true;
    audio.join();
    page->release();

    // What the page left is what a note reads.
    const ZonePlayRange r = zone->playRangeNow();
    EXPECT_EQ(r.start, zone->sampleStart);
    EXPECT_EQ(r.end, zone->sampleEnd);
    EXPECT_LE(r.start, r.end);
    EXPECT_LT(r.end, double(frames));
}
