// "Import Sample" with audio files, answered as a person answers it: the
// mapping dialog clicked through XTest (with a window manager and without),
// the files laid out as chosen and played through the test host; Escape in
// the dialog imports nothing.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UControl.h"
#include "framework/persistence/FFileDialogHook.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "tests/sampler/editor/DialogSteps.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/editor/ImportTestSupport.h"

namespace importsamplerealinput {

namespace fs = std::filesystem;

std::vector<std::string> chosenFiles;

int32_t chooseFiles(const FFileDialogRequest&, CmLinkedList& results)
{
    results.setOwnership(CmContainer::kShared);
    for (const std::string& file : chosenFiles) {
        auto* path = new FNPath(file.c_str(), kPathFile);
        results.add(path);
        path->release();
    }
    return results.count();
}

using Steps = editortest::DialogSteps;

class ImportSampleRealInput : public editortest::EditorRealInput
{
protected:
    void SetUp() override
    {
        EditorRealInput::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        getDefaultPool()->removeDefaults("import");
        previousDialog = getFileDialogFunction();
        setFileDialogFunction(&chooseFiles);
    }
    void TearDown() override
    {
        setFileDialogFunction(previousDialog);
        chosenFiles.clear();
        getDefaultPool()->removeDefaults("import");
        EditorRealInput::TearDown();
    }
    std::string wave(const std::string& name, int32_t period)
    {
        return editortest::writePeriodWave(fs::path(home.path()) / name, period);
    }
    // The mapping dialog the import runs, once X shows it where we put it.
    VstMappingDialog* shownMappingDialog()
    {
        auto* window = cmCast<UModalDialog>(Steps::frontModalWindow());
        IController* controller = window ? window->getController() : nullptr;
        auto* dialog = controller ? cmCast<VstMappingDialog>(controller->getObject()) : nullptr;
        return dialog && editortest::dialogShownOnX(x, *dialog) ? dialog : nullptr;
    }
    void clickValue(VstMappingDialog& dialog, const char* name) { editortest::clickDialogValue(x, dialog, name); }
    double playedPeriod(int32_t velocity) { return editortest::playedPeriod(host, *sampler, velocity); }

    FFileDialogFunction previousDialog = nullptr;
};

// "Import Sample (Clear)" on the edited program: "Velocity" clicked in the
// mapping dialog, then OK. The old zone goes, the two files become the soft
// and the hard layer on the dialog's key, and the choice is remembered.
TEST_F(ImportSampleRealInput, RealInputVelocityLayersChosenInTheMappingDialogPlay)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    chosenFiles = {wave("soft.wav", 50), wave("hard.wav", 125)};
    TesselEditor::ImportRange range{60, 60, 0, 127};
    Steps::start({
        {[&] { return shownMappingDialog() != nullptr; }, [&] { clickValue(*shownMappingDialog(), "velocity"); }},
        {[&] { return shownMappingDialog() && shownMappingDialog()->getMappingType() == VstMappingDialog::kVelocity; },
         [&] { clickValue(*shownMappingDialog(), "ok"); }},
    });
    EXPECT_TRUE(editor->importSamples(program, range, false, true));

    EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;

    program = sampler->getEditPatch()->getProgramPatch();
    ASSERT_EQ(program->getSampleCount(), 2) << "the program was cleared first";
    for (int32_t i = 0; i < 2; ++i) {
        const VstSample* zone = program->getSample(i);
        char name[VstPath::kTextSize] = {};
        ASSERT_TRUE(zone->getPath()->getFileName(name));
        const bool soft = std::string(name) == "soft.wav";
        EXPECT_EQ(zone->velocityLow, soft ? 0 : 64) << name;
        EXPECT_EQ(zone->velocityHigh, soft ? 63 : 127) << name;
        EXPECT_EQ(zone->keyLow, 60) << name;
    }
    EXPECT_EQ(range.keyLow, 60);
    int32_t stored = -1;
    EXPECT_TRUE(getDefaultPool()->findInt("import", "LastMappingMode", stored));
    EXPECT_EQ(stored, VstMappingDialog::kVelocity);

    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        if (sampler->getProgramPatch(p) == program)
            sampler->setChannelProgram(0, p, true, false);
    // The layers' samples reach memory on the disk jobs' thread.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            bool loaded = true;
            for (int32_t i = 0; i < program->getSampleCount(); ++i)
                loaded = loaded && program->getSample(i)->audioFile && program->getSample(i)->loaded;
            return loaded;
        },
        [&] { host.render(256); }))
        << "the layers' samples never reached memory";
    EXPECT_NEAR(playedPeriod(30), 50.0, 1.0);
    EXPECT_NEAR(playedPeriod(110), 125.0, 1.0);
}

// The mapping dialog opens centred on the editor where X shows the host's
// window (not at the screen's corner); Escape in it imports nothing.
TEST_F(ImportSampleRealInput, RealInputEscapeInTheMappingDialogImportsNothing)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    chosenFiles = {wave("one.wav", 50)};
    TesselEditor::ImportRange range{60, 60, 0, 127};
    int32_t dialogMiddleX = -1, dialogMiddleY = -1;
    Steps::start({
        {[&] { return shownMappingDialog() != nullptr; },
         [&] {
             UModalDialog* shown = shownMappingDialog()->getDialog();
             const auto [left, top] = x.rootOrigin(Window(platform::nativeWindow(shown->getHandle())));
             dialogMiddleX = left + shown->getWidth() / 2;
             dialogMiddleY = top + shown->getHeight() / 2;
             clickValue(*shownMappingDialog(), "stack");
         }},
        {[&] { return shownMappingDialog() && shownMappingDialog()->getMappingType() == VstMappingDialog::kStack; },
         [&] {
             x.tapKey(XK_Escape);
             x.sync();
         }},
    });
    EXPECT_FALSE(editor->importSamples(program, range, false, true));
    EXPECT_FALSE(Steps::timedOut) << "step " << Steps::next;
    ASSERT_EQ(program->getSampleCount(), 1) << "nothing cleared, nothing imported";
    EXPECT_EQ(program->getSample(0), zone);
    int32_t stored = -1;
    EXPECT_FALSE(getDefaultPool()->findInt("import", "LastMappingMode", stored));

    // Centred on the editor (a window manager's frame moves it by its title's height at most).
    XWindowAttributes editor{};
    ASSERT_TRUE(XGetWindowAttributes(x.display(), Window(host.editorWindow()), &editor));
    const auto [editorLeft, editorTop] = x.rootOrigin(Window(host.editorWindow()));
    EXPECT_NEAR(dialogMiddleX, editorLeft + editor.width / 2, 8);
    EXPECT_NEAR(dialogMiddleY, editorTop + editor.height / 2, 30);
}

} // namespace importsamplerealinput
