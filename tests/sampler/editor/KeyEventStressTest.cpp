// The key event the voices leave for the editor on the audio thread, read by
// the editor's idle pass on the GUI thread: never half of one event and half
// of another, and the idle pass takes key and velocity, leaving the channel.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/foundation/FMessage.h"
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
            editor.onKeyEvent(i % 16, i % 128, i % 128, 1);
    });
    int32_t torn = 0;
    FMessage idle("Idle");
    for (int32_t i = 0; i < 100000; ++i) {
        const TesselEditor::KeyEvent e = editor.peekKeyEvent();
        torn += e.key >= 0 && (e.key != e.velocity || e.key % 16 != e.channel);
        if (i % 1000 == 0)
            editor.notify(idle); // takes the event in flight
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn, 0);

    editor.onKeyEvent(3, 60, 100, 1);
    editor.notify(idle);
    const TesselEditor::KeyEvent left = editor.peekKeyEvent();
    EXPECT_EQ(left.channel, 3);
    EXPECT_EQ(left.key, -1);
    EXPECT_EQ(left.velocity, -1);
}

} // namespace keyeventstresstest
