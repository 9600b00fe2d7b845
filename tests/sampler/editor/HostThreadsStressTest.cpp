// The plug-in object with the editor the entry builds, driven by a host's
// audio and GUI threads at once: what the audio thread's calls reach touches
// only atomics and lock-free queues, never the editor's lists that the GUI
// thread rebuilds with every chunk, program and editor it opens (run under
// ThreadSanitizer and AddressSanitizer).

#include <gtest/gtest.h>

#include "platform/gui/Window.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/editor/HostThreads.h"

namespace hostthreadsstresstest {

using editortest::EditorFixture;

// On the real clock, as in a host.
class HostThreadsStress : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        platform::setTestMode(false);
    }
    void TearDown() override
    {
        if (sampler) {
            host.dispatch(vst::effClose);
            sampler = nullptr;
        }
        EditorFixture::TearDown();
    }
};

TEST_F(HostThreadsStress, AudioThreadAutomatesWhileTheGuiThreadLoadsChunksAndOpensTheEditor)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    makeFullEditor(44100.0f, 256);
    loadSineProgram(256);
    const hostthreads::Counts counts =
        hostthreads::runHostThreads(host, hostthreads::runLength(std::chrono::seconds(3)), [this] { host.idleEditor(); });
    hostthreads::expectAllMet(counts);
}

} // namespace hostthreadsstresstest
