#pragma once
// The editor's tests build samplers in their own process, with a GUI of the
// test's making: the plug-in's process-wide start-up (its application,
// scheme and command tables) stays out of it while one of these lives.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace editortest {

class NoPluginGlobals
{
public:
    NoPluginGlobals() : saved(Tessel::getGlobalsHooks()) { Tessel::setGlobalsHooks(nullptr); }
    ~NoPluginGlobals() { Tessel::setGlobalsHooks(saved); }
    NoPluginGlobals(const NoPluginGlobals&) = delete;
    NoPluginGlobals& operator=(const NoPluginGlobals&) = delete;

private:
    const Tessel::GlobalsHooks* saved;
};

// Tessel's skin as the build packs it, into the wizard.
// The registry's index of an effect by its name, -1 without one.
inline int32_t registryIndex(const char* name)
{
    VsEffectRegistry::registerAll();
    for (int32_t i = 0; i < VsEffectRegistry::getCount(); ++i)
        if (std::strcmp(VsEffectRegistry::getName(i), name) == 0)
            return i;
    return -1;
}

inline void loadTesselSkin(UIWizard& wizard)
{
    FResourceArchive::registerFileType();
    const std::string pack = testsupport::buildPath("dist/Tessel.qrf");
    EXPECT_TRUE(wizard.loadSkinFromPath(FNPath(pack.c_str(), kPathFile))) << wizard.getErrorText().text();
}

// Tessel.so's scheme as the default: pictures show what the plug-in shows.
inline void useTesselScheme()
{
    auto* scheme = new TesselScheme;
    scheme->loadSystemColors();
    scheme->loadSystemMetrics();
    UScheme::setDefault(scheme);
    scheme->release();
}

// Makes the wizard current (answering the one it replaced) with Tessel's skin as the build packs it.
inline UIWizard* useTesselSkin(UIWizard& wizard)
{
    UIWizard* previous = UIWizard::getCurrent();
    UIWizard::setCurrent(&wizard);
    loadTesselSkin(wizard);
    return previous;
}

// What a view of the editor needs to draw in a test window of its own: a
// shared offscreen of the given height, the system scheme and Tessel's skin;
// `end` puts all back and lets go of the modifier keys a test held.
struct SkinnedViewSetup
{
    bool begin(int32_t offscreenHeight)
    {
        if (!UOffscreen::createSharedOffscreenBitmap(1024, offscreenHeight))
            return false;
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        previous = useTesselSkin(wizard);
        return true;
    }
    void end()
    {
        for (int32_t vk : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU, platform::VK_LBUTTON})
            platform::injectKeyState(vk, false);
        UIWizard::setCurrent(previous);
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
    }

    UIWizard wizard;
    UIWizard* previous = nullptr;
};

// Pumps until X shows the host's window, then a little more for the
// window manager's placing; false when it never shows.
inline bool waitUntilHostWindowShows(testsupport::XTestInput& x, VstTestHost& host,
                                     const std::function<void()>& pump)
{
    const bool shown = testsupport::pumpUntil(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x.display(), Window(host.editorWindow()), &a) && a.map_state == IsViewable;
        },
        pump);
    testsupport::pumpUntil([] { return false; }, pump, std::chrono::milliseconds(300));
    return shown;
}

inline platform::Bitmap toBitmap(const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    platform::Bitmap image(std::max(1, width), std::max(1, height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.at(x, y) = pixels.empty() ? 0 : pixels[size_t(y) * size_t(width) + size_t(x)];
    return image;
}

// What X shows of the test host's window once the editor has painted into it
// (two captures alike, not the host's own grey), pumping between captures.
inline platform::Bitmap shownInHost(VstTestHost& host, const std::function<void()>& pump)
{
    std::vector<uint32_t> last;
    int32_t width = 0, height = 0;
    for (int i = 0; i < 200; ++i) {
        pump();
        std::vector<uint32_t> now = host.captureEditor(width, height);
        if (!now.empty() && now == last && now[now.size() / 2] != 0x808080)
            break;
        last = std::move(now);
        usleep(5000);
    }
    return toBitmap(last, width, height);
}

// What X shows of the test host's window once `done` holds for it, the test
// pumping nothing (the editor runs on its own); the last capture after 20 seconds.
inline platform::Bitmap shownWhen(VstTestHost& host, const std::function<bool(const platform::Bitmap&)>& done)
{
    platform::Bitmap shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> now = host.captureEditor(width, height);
        shown = toBitmap(now, width, height);
        if (!now.empty() && done(shown))
            break;
        usleep(10000);
    }
    return shown;
}

// An opened and resumed sampler whose programs 0 to count - 1 each hold one
// zone over every key on a tone, for the stress tests that play while the
// editor edits.
struct TonePrograms
{
    explicit TonePrograms(int32_t count)
    {
        const std::filesystem::path file = std::filesystem::path(home.path()) / "tone.wav";
        plugintest::writeWave(file, 22050);
        sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        const VstPath path(file.string().c_str());
        for (int32_t p = 0; p < count; ++p) {
            VstSamplerPatch* program = sampler.getProgramPatch(p);
            VstSample* zone = program->getPool()->newSample(program);
            EXPECT_NE(zone, nullptr);
            if (!zone)
                break;
            zone->setPath(&path);
            EXPECT_TRUE(program->addSample(zone));
            sampler.programChanged(program, true);
        }
        sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    }
    ~TonePrograms() { sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstSamplerEdit sampler{plugintest::quietHost};
};

// Runs the test's step at each idle pass while a mouse loop holds the GUI.
class Steps : public CmObject
{
public:
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("Idle") && step)
            step();
        return 0;
    }
    std::function<void()> step;
};

// A press at a client point of the window by injected input, with `step`
// running at each idle pass of the view's mouse loop, then the release.
inline void injectedPress(platform::WindowHandle window, Steps& steps, int32_t x, int32_t y,
                          std::function<void()> step, const std::function<void()>& pump)
{
    steps.step = std::move(step);
    const platform::IPoint at = platform::clientToScreen(window, {x, y});
    platform::injectMouseMove(at);
    platform::injectButton(1, true, at);
    pump();
    steps.step = nullptr;
    platform::injectButton(1, false, platform::getCursorPos());
    pump();
}

// The image against the reference PNG, pixel for pixel (alpha aside); with
// TESSEL_WRITE_REFERENCES set it writes the reference instead.
inline void matchReferenceExactly(const platform::Bitmap& image, const std::string& path)
{
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(platform::writePngFile(path, image, false));
        return;
    }
    platform::Bitmap expected;
    ASSERT_TRUE(platform::readImageFile(path, expected)) << path;
    ASSERT_EQ(expected.width(), image.width());
    ASSERT_EQ(expected.height(), image.height());
    int32_t differing = 0;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            if ((image.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF) && differing++ == 0)
                ADD_FAILURE() << path << " first differs at " << x << "," << y;
    EXPECT_EQ(differing, 0) << path;
}

// The pixels X shows of a top-level window, once they are what the window holds.
inline bool shownOnX(Display* d, platform::WindowHandle window, platform::Bitmap& out)
{
    const Window xwin = Window(platform::nativeWindow(window));
    if (!d || !xwin)
        return false;
    XSync(d, False);
    const platform::Bitmap held = platform::readPixels(window);
    XImage* image = XGetImage(d, xwin, 0, 0, unsigned(held.width()), unsigned(held.height()), AllPlanes, ZPixmap);
    if (!image)
        return false;
    platform::Bitmap seen(held.width(), held.height());
    bool same = true;
    for (int32_t y = 0; y < held.height(); ++y)
        for (int32_t x = 0; x < held.width(); ++x) {
            seen.at(x, y) = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
            same = same && seen.at(x, y) == (held.at(x, y) & 0xFFFFFF);
        }
    XDestroyImage(image);
    if (same)
        out = seen;
    return same;
}

} // namespace editortest
