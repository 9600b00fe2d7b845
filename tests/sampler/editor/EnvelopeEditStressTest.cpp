// Envelope points dragged, filled, deleted and bent in the editor on the GUI
// thread while the audio thread starts notes of the same zone: starting
// voices copy the envelope through the hand-over, never while the editor
// writes it. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sampler/editor/MPEEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

TEST(EnvelopeEditStress, PointEditsWhileNotesStart)
{
    editortest::TonePrograms tones(1);
    VstSamplerEdit& sampler = tones.sampler;
    VstSample* zone = sampler.getProgramPatch(0)->getSample(0);
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(sampler.setEditSample(zone));

    MultiMPEEditor editor(CRect(0, 0, 400, 200), nullptr, 0, 2, nullptr, MPEEditor::kMultiSelect);
    editor.envelopes[0] = zone->filterEnvelope;
    editor.envelopes[1] = zone->ampEnvelope;
    editor.selectEnvelope(1);
    VsEnvelopeHandOver handOver(&sampler);
    editor.setHandOver(&handOver);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 2 ? 0x80 : 0x90);
        bytes[1] = char(48 + (n / 2) % 24);
        bytes[2] = 100;
    });
    for (int32_t round = 0; round < 300; ++round) {
        // What a drag writes: a segment's time and a level, told after each step.
        handOver.beginEnvelopeWrite();
        MultiPointEnvelope& amp = *zone->ampEnvelope;
        amp.points[1].duration = 0.01 + 0.001 * (round % 20);
        amp.points[1].level = 0.5 + 0.02 * (round % 10);
        handOver.envelopeWritten();
        amp.setBend(0, 0.1 * (round % 10));
        handOver.envelopeWritten();
        handOver.endEnvelopeWrite();
        // Points filled in and taken out again by the editor itself.
        editor.selectPoint(1, true);
        editor.fillPoints(2);
        editor.selectAll();
        VstKeyCode key{0, 22, 0};
        editor.onKeyCode(key);
    }
    done = true;
    audio.join();
    EXPECT_EQ(zone->playedEnvelopes[0].load(), nullptr);
    EXPECT_EQ(zone->playedEnvelopes[1].load(), nullptr);
    EXPECT_GE(zone->ampEnvelope->getCount(), 3);
}
