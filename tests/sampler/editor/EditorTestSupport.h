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
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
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

// Until the editor has read what the test sent X: a round trip to the
// server, the window manager's hold on the pointer let go, then the
// editor's passes over its queue. What was to happen at once has then
// happened; the proof that nothing more does.
inline void delivered(testsupport::XTestInput& x, const std::function<void()>& pump)
{
    x.sync();
    x.waitPointerFree();
    pump();
    pump();
}

// A drag while a view's mouse loop holds the host's thread: pressed at
// `from` (root coordinates), each third idle call of the loop moves the
// pointer a step towards `to` (`during` runs at step n first); a few idles
// more, then the release. False when the loop never got to the release.
inline bool dragInLoop(testsupport::XTestInput& x, VstTestHost& host, const std::function<void()>& pump,
                       platform::IPoint from, platform::IPoint to, int32_t steps = 8,
                       const std::function<void(int32_t)>& during = {})
{
    bool done = false;
    int32_t idles = 0;
    host.onMasterIdle = [&] {
        if (done)
            return;
        const int32_t step = ++idles / 3;
        if (step <= steps) {
            if (idles % 3 == 0) {
                if (during)
                    during(step);
                x.moveTo(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps);
                x.sync();
            }
        } else if (idles > 3 * steps + 9) {
            done = true;
            x.buttonUp();
            x.sync();
        }
    };
    x.moveTo(from.x, from.y);
    delivered(x, pump);
    x.buttonDown();
    x.sync();
    const bool ran = testsupport::pumpUntil([&] { return done; }, pump, std::chrono::seconds(20));
    if (!done) {
        x.buttonUp();
        x.sync();
    }
    pump();
    host.onMasterIdle = nullptr;
    delivered(x, pump);
    return ran;
}

// Every zone of the program the module plays has its file open and its
// first pages in the cache: what a note needs to sound from its first frame.
// False while the program has no zone.
inline bool programAudioInMemory(VstTestHost& host)
{
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    VstSamplerPatch* program = sampler ? sampler->getProgramPatch(sampler->getProgram()) : nullptr;
    if (!program || program->getSampleCount() == 0)
        return false;
    for (int32_t z = 0; z < program->getSampleCount(); ++z) {
        VstSample* zone = program->getSample(z);
        SampleAudioFileNewDs* file = zone && zone->loaded ? zone->getAudioFile() : nullptr;
        if (!file || !file->arePinnedPagesCached())
            return false;
    }
    return true;
}

// The built Tessel.so in the test host on the test's X display, with the
// pump that idles the editor and the host between looks.
struct TesselInHost
{
    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;

    // The plug-in at 44.1 kHz with one zone of a sine over its keys, its
    // editor open in the host's window once X shows that window.
    void openWithSineZone();
    // A click at a point of the editor's window, delivered before and after.
    void clickAt(int32_t ex, int32_t ey);
};

// A test of the editor as a person uses it: the sine zone's program with its
// editor open, skipped without an X display that takes XTest input.
class SineZoneEditorTest : public ::testing::Test, protected TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        ASSERT_NO_FATAL_FAILURE(openWithSineZone());
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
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

// The editor's root inside the host's window as X has it (its viewable
// child); None before the editor mapped it.
inline Window hostedRootOnX(testsupport::XTestInput& x, VstTestHost& host)
{
    Window root = None, parent = None, *children = nullptr, found = None;
    unsigned count = 0;
    if (!host.editorWindow() || !XQueryTree(x.display(), Window(host.editorWindow()), &root, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(x.display(), children[i], &a) && a.map_state == IsViewable)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// The editor's root inside the host's window is on X and has painted: the
// host's window shown (framed and placed, when a window manager runs), the
// root viewable in it, and what X shows there no longer the host's grey.
inline bool hostedEditorShown(testsupport::XTestInput& x, VstTestHost& host)
{
    if (!testsupport::shownOnX(x.display(), Window(host.editorWindow())) || !hostedRootOnX(x, host))
        return false;
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> shown = host.captureEditor(width, height);
    return !shown.empty() && shown[shown.size() / 2] != 0x808080;
}

// A window of the editor's own beside the host's (a question, a dialog) is
// on X and ready for keys: viewable, and under a window manager framed and
// given the keyboard (without one the keys follow the pointer).
inline bool ownTopLevelReadyOnX(testsupport::XTestInput& x, VstTestHost& host)
{
    Display* d = x.display();
    // Other top-levels (a dialog closing) may go while the list is read.
    testsupport::VanishedWindowsIgnored ignored;
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    bool ready = false;
    for (unsigned i = 0; i < count && !ready; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        // Not the host's window nor the frame holding it.
        Window at = Window(host.editorWindow());
        bool host_ = false;
        while (at != None && !host_) {
            host_ = at == children[i];
            Window r = None, p = None, *c = nullptr;
            unsigned n = 0;
            if (!XQueryTree(d, at, &r, &p, &c, &n))
                break;
            if (c)
                XFree(c);
            at = p == r ? None : p;
        }
        if (host_)
            continue;
        ready = testsupport::windowManagerName().empty() || testsupport::hasFocusOnX(d, children[i]);
    }
    if (children)
        XFree(children);
    return ready;
}

// The editor shown in the host's window at the full layout's height.
inline bool fullLayoutShown(testsupport::XTestInput& x, VstTestHost& host)
{
    int32_t w = 0, h = 0;
    return host.editorWindowSize(w, h) && h == TesselEditor::kFullHeight && hostedEditorShown(x, host);
}

// Pumps until X shows the editor in the host's window where the window
// manager (if any) placed it; false when it never does.
inline bool waitUntilHostWindowShows(testsupport::XTestInput& x, VstTestHost& host,
                                     const std::function<void()>& pump)
{
    return testsupport::pumpUntil([&] { return hostedEditorShown(x, host); }, pump);
}

inline void TesselInHost::openWithSineZone()
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    host.canDos.push_back("sizeWindow");
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, 512);
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
}

inline void TesselInHost::clickAt(int32_t ex, int32_t ey)
{
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + ex, top + ey);
    delivered(x, settled);
    x.click();
    x.sync();
    delivered(x, settled);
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        std::vector<uint32_t> now = host.captureEditor(width, height);
        if (!now.empty() && now == last && now[now.size() / 2] != 0x808080)
            break;
        last = std::move(now);
        usleep(5000);
    }
    return toBitmap(last, width, height);
}

// The picture is the reference at that path pixel for pixel (alpha aside).
inline bool equalsReference(const platform::Bitmap& image, const std::string& path)
{
    platform::Bitmap expected;
    if (!platform::readImageFile(path, expected) || expected.width() != image.width() ||
        expected.height() != image.height())
        return false;
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t x = 0; x < image.width(); ++x)
            if ((image.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF))
                return false;
    return true;
}

// The picture `take` answers once it looks like the reference picture (is
// it, pixel for pixel, with `exact`: a test that then compares exactly would
// otherwise take a picture a step short of the one it waits for), pumping
// between looks; the last one after twenty seconds, for the
// comparison to show what differs. A picture taken when two captures agree
// may be one the editor has not yet repainted on a loaded machine.
inline platform::Bitmap takenLike(const std::function<platform::Bitmap()>& take, const std::function<void()>& pump,
                                  const char* reference, uint32_t background, const char* folder, bool exact = false)
{
    platform::Bitmap shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        if (pump)
            pump();
        shown = take();
        if (exact ? equalsReference(shown, fieldtest::referencePicturePath(folder, reference))
                  : fieldtest::looksLikeReference(shown, reference, background, folder))
            break;
        usleep(5000);
    } while (std::chrono::steady_clock::now() < end);
    return shown;
}

// What X shows of the area of the test host's window (the whole window
// when width is 0) once it looks like the reference picture.
inline platform::Bitmap shownInHostLike(VstTestHost& host, const std::function<void()>& pump, const char* reference,
                                        uint32_t background, const char* folder, int32_t left = 0, int32_t top = 0,
                                        int32_t width = 0, int32_t height = 0, bool exact = false)
{
    return takenLike(
        [&] {
            int32_t w = 0, h = 0;
            const platform::Bitmap whole = toBitmap(host.captureEditor(w, h), w, h);
            const int32_t pw = width ? width : whole.width(), ph = height ? height : whole.height();
            platform::Bitmap part(pw, ph);
            for (int32_t y = 0; y < ph; ++y)
                for (int32_t x = 0; x < pw; ++x)
                    part.at(x, y) = left + x < whole.width() && top + y < whole.height()
                                        ? whole.at(left + x, top + y) | 0xFF000000u
                                        : 0u;
            return part;
        },
        pump, reference, background, folder, exact);
}

// What X shows of one of our windows once it looks like the reference
// picture (its pending paints done first). A background of 0 takes the
// picture's own corner colour; `prepare` blanks what differs from run to
// run before the comparison.
inline platform::Bitmap shownLike(platform::WindowHandle window, const std::function<void()>& pump,
                                  const char* reference, uint32_t background, const char* folder,
                                  const std::function<void(platform::Bitmap&)>& prepare = {})
{
    platform::Bitmap shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        platform::updateWindow(window);
        shown = xscreenshot::shown(window, platform::getClientRect(window), pump);
        if (prepare)
            prepare(shown);
        if (fieldtest::looksLikeReference(shown, reference, background ? background : shown.at(1, 1) & 0xFFFFFF,
                                          folder))
            break;
    } while (std::chrono::steady_clock::now() < end);
    return shown;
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
