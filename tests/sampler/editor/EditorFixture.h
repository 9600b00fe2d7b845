#pragma once
// The editor's tests that need a plug-in GUI: a hosted controller in test
// mode, Tessel's scheme, the shared offscreen and Tessel's skin as the build
// packs it, and the sampler with its editor driven by the test host.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/TesselKeyCommands.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/engine/Voicer.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace editortest {

// A plug-in GUI in test mode: the controller of a hosted GUI, Tessel's
// scheme, the shared offscreen and Tessel's skin as the build packs it.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        // The window system's colours as a new process has them: a skinned
        // scheme that an earlier test kept alive would leave its own.
        platform::resetSysColors();
        controller = new UController(UController::kHostedMode);
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 1024));
        // What Tessel.so draws with: its progress and scroll bars come from the skin.
        auto* scheme = new TesselScheme;
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        // Its dialogs too, as in the plug-in, where one scheme fills every slot.
        previousDialogScheme = UScheme::getDialog();
        if (previousDialogScheme)
            previousDialogScheme->addRef();
        UScheme::setDialog(scheme);
        scheme->release();
        previousWizard = editortest::useTesselSkin(wizard);
        host.canDos.push_back("sizeWindow");
    }
    void TearDown() override
    {
        delete sampler;
        sampler = nullptr;
        host.unload();
        UIWizard::setCurrent(previousWizard);
        delete controller;
        UScheme::setDefault(nullptr);
        UScheme::setDialog(previousDialogScheme);
        if (previousDialogScheme)
            previousDialogScheme->release();
        previousDialogScheme = nullptr;
        UOffscreen::releaseSharedOffscreenBitmap();
        platform::resetWindowSystem();
        platform::resetSysColors();
        platform::setTestMode(false);
    }
    // The sampler with the base editor, driven by the test host.
    TesselEditor* makeEditor()
    {
        sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        auto* editor = new TesselEditor(sampler);
        sampler->setEditor(editor);
        sampler->setEditorController(editor);
        host.start();
        return editor;
    }
    // The editor the plug-in entry builds (with its page controllers, view settings and track ball).
    TesselFullEditor* makeFullEditor(float sampleRate = 44100.0f, int32_t blockSize = 512)
    {
        sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        auto* editor = new TesselFullEditor(sampler);
        sampler->setEditor(editor);
        sampler->setEditorController(editor);
        host.start(sampleRate, blockSize);
        return editor;
    }
    void pump()
    {
        for (int i = 0; i < 4; ++i) {
            UChildWindow::idle();
            controller->onIdle(false);
        }
    }
    // One pass of the host's loop as a person's input meets it.
    void settleHost()
    {
        pump();
        host.idleEditor();
        platform::sleepMilliseconds(2);
    }
    // Waits until X shows the editor in the host's window at the full
    // layout's height, placed; false when it never does.
    bool fullLayoutShownOnX(testsupport::XTestInput& x)
    {
        return testsupport::pumpUntil([&] { return fullLayoutShown(x, host); }, [this] { settleHost(); });
    }
    intptr_t key(int32_t virt, int32_t character = 0)
    {
        return host.dispatch(vst::effEditKeyDown, character, virt, nullptr, 0.0f);
    }
    platform::Bitmap shownInHost()
    {
        return editortest::shownInHost(host, [this] { pump(); });
    }
    // Program 0 holds one plain zone over every key on a sine, loaded as a
    // host restores a program chunk, which returns once its audio is in
    // memory: its first note sounds.
    void loadSineProgram(int32_t blockSize = 512)
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        host.sendMidi({{0, 0x90, 60, 100}});
        host.render(blockSize);
        const float level = peak(host.outputs()[0]);
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
            host.render(blockSize);
        ASSERT_GT(level, 0.1f) << "the zone did not play after the restore";
    }
    static float peak(const std::vector<float>& block)
    {
        float p = 0.0f;
        for (float v : block)
            p = std::max(p, std::fabs(v));
        return p;
    }
    // The editor's commands with their default keys (F6 to F12 the pages), as at start-up.
    static void registerPageKeys() { ASSERT_TRUE(initTesselKeyCommands()); }

    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    UController* controller = nullptr;
    UIWizard wizard;
    UIWizard* previousWizard = nullptr;
    UScheme* previousDialogScheme = nullptr;
    VstTestHost host;
    VstSamplerEdit* sampler = nullptr;
};

} // namespace editortest
