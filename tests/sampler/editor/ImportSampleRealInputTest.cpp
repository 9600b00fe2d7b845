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
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UControl.h"
#include "framework/persistence/FFileDialogHook.h"
#include "sampler/editor/VstMappingDialog.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/VstPath.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/editor/EditorRealInput.h"

namespace importsamplerealinput {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

// Steps run from a timer while the dialog's loop runs; a step that never
// comes true closes the dialog, so no run waits for ever.
struct Steps
{
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    static inline std::vector<Step> steps;
    static inline size_t next = 0;
    static inline Clock::time_point deadline;
    static inline bool timedOut = false;

    static void run(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
    {
        if (next >= steps.size()) {
            platform::killTimer(nullptr, id);
            return;
        }
        if (steps[next].ready()) {
            steps[next++].act();
            deadline = Clock::now() + std::chrono::seconds(5);
        } else if (Clock::now() > deadline) {
            timedOut = true;
            next = steps.size();
            if (auto* dialog = cmCast<UModalDialog>(UController::getInstance()->getDesktop()->getModalWindow()))
                dialog->closeWindow();
        }
    }
    static void start(std::vector<Step> s)
    {
        steps = std::move(s);
        next = 0;
        timedOut = false;
        deadline = Clock::now() + std::chrono::seconds(5);
        platform::setTimer(nullptr, 0, 20, &run);
    }
};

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
        const fs::path path = fs::path(home.path()) / name;
        plugintest::writeBytes(path, plugintest::waveBytes(20000, 44100, [period](int32_t f) {
                                   return int16_t(std::lround(std::sin(2.0 * M_PI * f / period) * 16000.0));
                               }));
        return path.string();
    }
    // The mapping dialog the import runs, once X shows it where we put it.
    VstMappingDialog* shownMappingDialog()
    {
        auto* window = cmCast<UModalDialog>(UController::getInstance()->getDesktop()->getModalWindow());
        IController* controller = window ? window->getController() : nullptr;
        auto* dialog = controller ? cmCast<VstMappingDialog>(controller->getObject()) : nullptr;
        if (!dialog || !window->getHandle())
            return nullptr;
        const Window w = Window(platform::nativeWindow(window->getHandle()));
        XWindowAttributes a{};
        if (!w || !XGetWindowAttributes(x.display(), w, &a) || a.map_state != IsViewable)
            return nullptr;
        if (!testsupport::windowManagerName().empty() &&
            (wmtest::frameOf(x.display(), w) == w || wmtest::property(x.display(), w, "_NET_FRAME_EXTENTS").empty()))
            return nullptr;
        const platform::IPoint ours = platform::clientToScreen(window->getHandle(), {0, 0});
        return x.rootOrigin(w) == std::pair<int, int>{ours.x, ours.y} ? dialog : nullptr;
    }
    static UView* findBound(UView* view, UValue* value)
    {
        for (UView* sub : view->getSubViews()) {
            if (auto* control = cmCast<UControl>(sub); control && control->getValue() == value)
                return sub;
            if (UView* found = findBound(sub, value))
                return found;
        }
        return nullptr;
    }
    void clickValue(VstMappingDialog& dialog, const char* name)
    {
        UModalDialog* window = dialog.getDialog();
        UView* control = findBound(window, dialog.getParameter(name));
        ASSERT_TRUE(control) << name;
        UPoint p(control->getWidth() / 2, control->getHeight() / 2);
        control->localToWindow(p);
        const auto [left, top] = x.rootOrigin(Window(platform::nativeWindow(window->getHandle())));
        x.waitPointerFree();
        x.moveTo(left + p.x, top + p.y);
        x.click();
        x.sync();
    }
    // The period in frames of what key 60 plays at the velocity, 0 when silent.
    double playedPeriod(int32_t velocity)
    {
        for (int tries = 0; tries < 200; ++tries) {
            host.sendMidi({{0, 0x90, 60, uint8_t(velocity)}});
            std::vector<float> played;
            for (int b = 0; b < 8; ++b) {
                host.render(512);
                played.insert(played.end(), host.outputs()[0].begin(), host.outputs()[0].end());
            }
            host.sendMidi({{0, 0x80, 60, 0}});
            for (int b = 0; b < 100 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            std::vector<size_t> rising;
            for (size_t f = 1024; f < played.size(); ++f)
                if (played[f - 1] < 0.0f && played[f] >= 0.0f)
                    rising.push_back(f);
            if (peak(played) > 0.05f && rising.size() > 4)
                return double(rising.back() - rising.front()) / double(rising.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0.0;
    }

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
    EXPECT_NEAR(playedPeriod(30), 50.0, 1.0);
    EXPECT_NEAR(playedPeriod(110), 125.0, 1.0);
}

TEST_F(ImportSampleRealInput, RealInputEscapeInTheMappingDialogImportsNothing)
{
    VstSamplerPatch* program = sampler->getEditPatch()->getProgramPatch();
    chosenFiles = {wave("one.wav", 50)};
    TesselEditor::ImportRange range{60, 60, 0, 127};
    Steps::start({
        {[&] { return shownMappingDialog() != nullptr; }, [&] { clickValue(*shownMappingDialog(), "stack"); }},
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
}

} // namespace importsamplerealinput
