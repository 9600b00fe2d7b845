// The key event the voices leave for the editor on the audio thread, read by
// the editor's idle pass on the GUI thread: never half of one event and half
// of another, and the idle pass takes key and velocity, leaving the channel.
// Only the edited channel's notes leave one.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/TempHome.h"

namespace keyeventstresstest {

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

TEST(KeyEventStress, TheAudioThreadsKeyEventCrossesWhole)
{
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstSamplerEdit sampler(&quietHost);
    TesselEditor editor(&sampler);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int32_t i = 0; !stop.load(std::memory_order_relaxed); ++i)
            editor.onKeyEvent(0, i % 128, i % 128, 1);
    });
    int32_t torn = 0;
    FMessage idle("Idle");
    for (int32_t i = 0; i < 100000; ++i) {
        const TesselEditor::KeyEvent e = editor.peekKeyEvent();
        torn += e.key >= 0 && (e.key != e.velocity || e.channel != 0);
        if (i % 1000 == 0)
            editor.notify(idle); // takes the event in flight
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn, 0);

    editor.onKeyEvent(0, 60, 100, 1);
    editor.notify(idle);
    const TesselEditor::KeyEvent left = editor.peekKeyEvent();
    EXPECT_EQ(left.channel, 0);
    EXPECT_EQ(left.key, -1);
    EXPECT_EQ(left.velocity, -1);

    // A note of another channel leaves the edited channel's event alone.
    editor.onKeyEvent(0, 62, 80, 1);
    for (int32_t other : {1, 3, 15, 16, -1})
        editor.onKeyEvent(other, 64, 90, 1);
    const TesselEditor::KeyEvent kept = editor.peekKeyEvent();
    EXPECT_EQ(kept.channel, 0);
    EXPECT_EQ(kept.key, 62);
    EXPECT_EQ(kept.velocity, 80);
}

// MIDI at full rate on the audio thread while the GUI idles: the pedals, keys
// and track ball reach the values through the record alone, and once the
// audio thread stops, one idle pass shows its last state.
TEST(KeyEventStress, MidiAtFullRateWhileTheGuiIdles)
{
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstSamplerEdit sampler(&quietHost);
    TesselEditor editor(&sampler);
    editor.createEditorValues();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        int32_t i = 0;
        for (; !stop.load(std::memory_order_relaxed); ++i) {
            editor.onKeyEvent(0, i % 128, 1 + i % 127, 1);
            editor.onNoteOff(0, (i + 64) % 128, 0, 0);
            editor.onPedal(0, i % 3, (i / 3) % 2 == 0);
            editor.setTrackBallX(0, float(i % 100) / 100.0f);
            editor.onControllerLearned(0, i % 128, 0.5f);
        }
        // The last word of each kind.
        editor.onPedal(0, 0, true);
        editor.onPedal(0, 1, false);
        editor.onPedal(0, 2, true);
        editor.setTrackBallX(0, 0.25f);
        editor.onAllNotesOff();
        editor.onKeyEvent(0, 61, 90, 1);
    });
    FMessage idle("Idle");
    for (int32_t i = 0; i < 20000; ++i)
        editor.notify(idle);
    stop = true;
    audio.join();
    editor.notify(idle);
    EXPECT_EQ(editor.getEditorValue(TesselEditor::kSustainPedalTag)->getValue(), 1);
    EXPECT_EQ(editor.getEditorValue(TesselEditor::kSostenutoPedalTag)->getValue(), 0);
    EXPECT_EQ(editor.getEditorValue(TesselEditor::kSoftPedalTag)->getValue(), 1);
    EXPECT_NEAR(editor.getTrackBallX(), 0.75, 1e-6);
    EXPECT_EQ(editor.getKeyState(61), 90);
    EXPECT_EQ(editor.getKeyState(60), 0);
}

} // namespace keyeventstresstest
