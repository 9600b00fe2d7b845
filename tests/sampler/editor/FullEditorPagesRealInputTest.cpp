// The whole editor as a musician meets it, by real clicks through the X
// server (with a window manager and without): each page button of the top
// strip shows its page with a program loaded, and the host's window takes
// the compact size for the macro page and the full size for every other.
// The Browser page, over a machine with the one drive "/", is what X shows
// of it compared with its picture.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <fstream>
#include <string>

#include "framework/foundation/FDefaults.h"
#include "platform/Volumes.h"
#include "sampler/editor/TesselFullEditor.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/sampler/editor/EditorRealInput.h"

namespace fulleditorpages {

using namespace editortest;

class FullEditorPagesRealInput : public EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        // The browser's drives: "/" alone, without a label; its pages from no earlier session.
        const std::string table = home.path() + "/mountinfo";
        std::ofstream(table) << "28 1 8:28 / / rw,relatime shared:28 - ext4 /dev/sda2 rw\n";
        platform::setMountTableFile(table.c_str());
        platform::setLabelFolder((home.path() + "/no-labels").c_str());
        clearBrowserSettings();
        editor = makeFullEditor();
        loadSineProgram();
        openOnX();
    }
    void TearDown() override
    {
        EditorOnX::TearDown();
        platform::setMountTableFile(nullptr);
        platform::setLabelFolder(nullptr);
        clearBrowserSettings();
    }
    static void clearBrowserSettings()
    {
        if (FDefaultPool* pool = getDefaultPool()) {
            pool->removeDefaults("import");
            for (int32_t i = 0; i < 7; ++i)
                pool->removeDefaults(("import " + std::to_string(i)).c_str());
        }
    }
    // What X says of the host's window, which the editor sizes.
    std::pair<int, int> windowSize()
    {
        XWindowAttributes a{};
        XGetWindowAttributes(x.display(), Window(host.editorWindow()), &a);
        return {a.width, a.height};
    }

    TesselFullEditor* editor = nullptr;
};

TEST_F(FullEditorPagesRealInput, EachPageButtonShowsItsPageAtItsLayoutsSize)
{
    // The top strip's buttons, 11 down; their centres from the left.
    struct Button
    {
        const char* title;
        int32_t centre;
        int32_t page;
    };
    const Button buttons[] = {
        {"Sound", 243, TesselEditor::kSoundPage},       {"Macro", 447, TesselEditor::kMacroPage},
        {"Global", 40, TesselEditor::kGlobalPage},      {"Key Zones", 106, TesselEditor::kKeyzonesPage},
        {"Macro", 447, TesselEditor::kMacroPage},       {"Wave Loop", 175, TesselEditor::kLoopPage},
        {"Options", 379, TesselEditor::kOptionsPage},   {"Browser", 311, TesselEditor::kImportPage},
    };
    for (const Button& b : buttons) {
        const UPoint at = onRoot(b.centre, 11);
        x.moveTo(at.x, at.y);
        x.click();
        x.sync();
        const int wanted = b.page == TesselEditor::kMacroPage ? TesselEditor::kMacroHeight : TesselEditor::kFullHeight;
        EXPECT_TRUE(waitFor([&] { return editor->getCurrentPageIndex() == b.page; })) << b.title << " never showed";
        EXPECT_TRUE(waitFor([&] { return windowSize() == std::make_pair(int(TesselEditor::kWidth), wanted); }))
            << b.title << ": the window is " << windowSize().first << " x " << windowSize().second;
    }
    // The Browser page, shown last: File Browser 1 over the drive, nothing selected.
    ASSERT_EQ(editor->getCurrentPageIndex(), TesselEditor::kImportPage);
    fieldtest::matchReferencePicture(shownInHost(), "editor-import.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

} // namespace fulleditorpages
