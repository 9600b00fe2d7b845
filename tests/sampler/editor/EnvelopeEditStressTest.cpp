// Envelope points moved, filled, deleted and bent in the editor on the GUI
// thread while the audio thread starts notes of the same zone: the editor
// writes through the envelope's edit scope, so a starting voice copies one
// whole shape. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sampler/editor/MPEEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/XFadeEnvelope.h"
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

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 2 ? 0x80 : 0x90);
        bytes[1] = char(48 + (n / 2) % 24);
        bytes[2] = 100;
    });
    for (int32_t round = 0; round < 300; ++round) {
        // What a drag writes: segment times moved by the editor's own rules, a bend.
        editor.shiftSegmentEnd(0, round % 2 ? 0.002 : -0.002);
        editor.shiftSegmentEnd(1, round % 2 ? -0.001 : 0.001);
        zone->ampEnvelope->setBend(0, 0.1 * (round % 10));
        // Points filled in and taken out again by the editor itself.
        editor.selectPoint(1, true);
        editor.fillPoints(2);
        editor.selectAll();
        VstKeyCode key{0, 22, 0};
        editor.onKeyCode(key);
    }
    done = true;
    audio.join();
    EXPECT_GE(zone->ampEnvelope->getCount(), 3);
}

// The modulation page's curve work on the GUI thread (a shape applied, the
// table turned on and off) while notes start and read the velocity curve.
TEST(EnvelopeEditStress, CurveTablesWhileNotesStart)
{
    editortest::TonePrograms tones(1);
    VstSamplerEdit& sampler = tones.sampler;
    VstSample* zone = sampler.getProgramPatch(0)->getSample(0);
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(sampler.setEditSample(zone));
    constexpr int32_t kVelocityCurve = kCurveVelocity;
    XFadeEnvelope* curve = zone->getModulationCurve(kVelocityCurve, true);
    ASSERT_NE(curve, nullptr);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 2 ? 0x80 : 0x90);
        bytes[1] = char(48 + (n / 2) % 24);
        bytes[2] = char(1 + (n * 37) % 127);
    });
    for (int32_t round = 0; round < 2000; ++round) {
        curve->setPreset(round % XFadeEnvelope::kPresetCount);
        EXPECT_TRUE(zone->setModulationCurveTable(kVelocityCurve, round % 3 != 0));
    }
    done = true;
    audio.join();
    EXPECT_TRUE(zone->setModulationCurveTable(kVelocityCurve, true));
    EXPECT_TRUE(zone->isModulationTableSet(kVelocityCurve));
}
