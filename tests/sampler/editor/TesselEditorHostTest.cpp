// Tessel.so's editor as a host meets it: the test host loads the built
// module, opens the editor into a window of its own, sends it keys through
// the editor key opcode and resizes its window when asked; what X shows of
// that window is each layout's reference picture.

#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/gui/window/UKeyCode.h"
#include "platform/vst/Vst2.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
#include "tests/sampler/editor/EditorTestSupport.h"

namespace tesseleditorhosttest {

constexpr uint32_t kBackground = 0x1C1F24;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";

class TesselEditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start();
    }
    platform::Bitmap shown()
    {
        return editortest::shownInHost(host, [this] { host.idleEditor(); });
    }
    void key(int32_t virt)
    {
        host.dispatch(vst::effEditKeyDown, 0, virt, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, virt, nullptr, 0.0f);
    }
    VstTestHost host;
};

TEST_F(TesselEditorHost, OpensInTheHostsWindowAndFollowsThePageKeys)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    EXPECT_TRUE(host.effect()->flags & vst::effFlagsHasEditor);
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(host.editorRect.right, 800);
    EXPECT_EQ(host.editorRect.bottom, 400);
    fieldtest::matchReferencePicture(shown(), "macro-editor-plugin.png", kBackground, kReferences);

    key(UKeyCode::kF1 + 5); // F6: the global page, in the full layout
    const platform::Bitmap global = shown();
    ASSERT_FALSE(host.sizeRequests.empty());
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 580));
    EXPECT_EQ(global.height(), 580);
    fieldtest::matchReferencePicture(global, "editor-global-plugin.png", kBackground, kReferences);

    key(UKeyCode::kF1 + 11); // F12: the macro page again
    const platform::Bitmap macro = shown();
    EXPECT_EQ(host.sizeRequests.back(), std::make_pair(800, 400));
    EXPECT_EQ(macro.height(), 400);
    fieldtest::matchReferencePicture(macro, "macro-editor-plugin.png", kBackground, kReferences);
    host.closeEditor();
    // Opened again, it builds the page it was left on; the host then ends
    // the plug-in with the editor open (effClose alone).
    ASSERT_EQ(host.openEditor(), 1);
    EXPECT_EQ(host.editorRect.bottom, 400);
    host.idleEditor();
    host.unload();
}

using TesselEditorHeadless = childprocess::ChildProcessTest;

TEST_F(TesselEditorHeadless, WithoutADisplayTheEditorIsThereButOpensNothing)
{
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            VstTestHost headless;
            CHILD_CHECK(headless.load());
            headless.start();
            CHILD_CHECK(headless.effect()->flags & vst::effFlagsHasEditor);
            CHILD_CHECK(headless.openEditor() == 0);
            CHILD_CHECK(headless.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x400001))) == 0);
            headless.idleEditor();
            headless.unload();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace tesseleditorhosttest
