// The plug-in's process-wide start-up and teardown: one application object,
// scheme and instance list for every instance of a process, the host's idle
// through the first instance, the names and skin path from the module file,
// and Tessel.so's teardown at unload and at exit, with a display and
// without. Start-up and teardown happen once per process, so each case runs
// in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/gui/window/UScheme.h"
#include "platform/Registry.h"
#include "sampler/editor/TesselScheme.h"
#include "sampler/editor/VSTPluginApplication.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/ProcessTraces.h"
#include "tests/support/TempHome.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

namespace pluginstartuptest {

namespace fs = std::filesystem;

int64_t idles(const VstTestHost& host)
{
    return std::count(host.opcodesSeen.begin(), host.opcodesSeen.end(), int32_t(vst::audioMasterIdle));
}

void closeEffect(vst::AEffect* effect)
{
    effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
}

using PluginStartup = childprocess::ChildProcessTest;

TEST_F(PluginStartup, InstancesShareOneApplicationAndSchemeAndTheFirstIdlesTheHost)
{
    for (const bool display : {true, false}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        EXPECT_EXIT(
            {
                if (!display)
                    unsetenv("DISPLAY");
                VstTestHost host;
                auto* first = new VstSamplerEdit(VstTestHost::hostCallback());
                host.adopt(first->getAeffect());
                VSTPluginApplication* application = VSTPluginApplication::getInstance();
                CHILD_CHECK(application && arePluginGlobalsInitialised());
                CHILD_CHECK(application->countEffects() == 1);
                UScheme* scheme = UScheme::getDefault();
                CHILD_CHECK(dynamic_cast<TesselScheme*>(scheme));
                CHILD_CHECK(scheme->isTypeOf("UScheme") && !scheme->isTypeOf("TesselScheme"));

                auto* second = new VstSamplerEdit(VstTestHost::hostCallback());
                host.adopt(second->getAeffect());
                CHILD_CHECK(VSTPluginApplication::getInstance() == application);
                CHILD_CHECK(UScheme::getDefault() == scheme);
                CHILD_CHECK(application->countEffects() == 2);

                application->idleHost();
                CHILD_CHECK(idles(host) == 1);
                closeEffect(first->getAeffect());
                CHILD_CHECK(application->countEffects() == 1);
                application->idleHost();
                CHILD_CHECK(idles(host) == 2);
                closeEffect(second->getAeffect());
                CHILD_CHECK(application->countEffects() == 0);
                // With no instance left nothing reaches a host.
                application->idleHost();
                CHILD_CHECK(idles(host) == 2);
                CHILD_CHECK(VSTPluginApplication::getInstance() == application);

                // The module's unload.
                Tessel::runGlobalTeardown();
                CHILD_CHECK(!VSTPluginApplication::getInstance() && !arePluginGlobalsInitialised());
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A host that unloads the module with an instance still open: the teardown
// asks that instance's host nothing, and the instance closes afterwards.
TEST_F(PluginStartup, TheTeardownWithAnInstanceOpenCallsNoHost)
{
    EXPECT_EXIT(
        {
            VstTestHost host;
            auto* open = new VstSamplerEdit(VstTestHost::hostCallback());
            host.adopt(open->getAeffect());
            CHILD_CHECK(VSTPluginApplication::getInstance()->countEffects() == 1);
            const size_t calls = host.opcodesSeen.size();
            Tessel::runGlobalTeardown();
            CHILD_CHECK(host.opcodesSeen.size() == calls);
            CHILD_CHECK(!VSTPluginApplication::getInstance());
            closeEffect(open->getAeffect());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PluginNames, ApplicationNameAndSkinPathComeFromTheModuleFile)
{
    EXPECT_EQ(std::string(pluginApplicationName("/usr/lib/vst/Tessel.so").text()), "Tessel 1");
    EXPECT_EQ(std::string(pluginApplicationName("/usr/lib/vst/TesselDev.so").text()), "TesselDev");

    // The whole path, however long: a cut one names no file.
    testsupport::TempDir dir;
    std::string folder = dir.path();
    while (folder.size() < 300)
        folder += "/a-rather-long-folder-name";
    FNPath* path = pluginResourcePathFor(folder + "/Tessel.so");
    ASSERT_TRUE(path);
    EXPECT_EQ(std::string(path->getFullPathText().text()), folder + "/Tessel.qrf");
    path->release();
}

// The settings file in the folder, and no half-written file beside it.
bool settingsWrittenWhole(const fs::path& folder)
{
    bool settings = false;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (name.find("tmp") != std::string::npos || name[0] == '.')
            return false;
        settings = settings || name.rfind("Defaults", 0) == 0;
    }
    return settings;
}

// The names of the X server's top-level windows.
std::vector<std::string> topLevelNames()
{
    std::vector<std::string> names;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return names;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return names;
}

TEST_F(PluginStartup, TesselLoadedThroughALinkKeepsItsOwnNameAndSettings)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            testsupport::TempDir dir;
            const std::string link = dir.path() + "/Kestrel.so";
            fs::create_symlink(fs::canonical(VstTestHost::defaultModulePath()), link);
            // A copy of the module an earlier test of this process left mapped keeps its window.
            const std::vector<std::string> before = topLevelNames();
            VstTestHost host;
            CHILD_CHECK(host.load(link));
            host.start();
            // A plug-in's GUI puts no window of its own on the screen (no
            // hidden frame, by Tessel's name or the link's).
            const std::vector<std::string> names = topLevelNames();
            CHILD_CHECK(std::count(names.begin(), names.end(), "Tessel 1") ==
                        std::count(before.begin(), before.end(), "Tessel 1"));
            CHILD_CHECK(std::count(names.begin(), names.end(), "Kestrel") == 0);
            host.unload();
            // So are its settings.
            CHILD_CHECK(settingsWrittenWhole(fs::path(home.path()) / "Tessel"));
            CHILD_CHECK(!fs::exists(fs::path(home.path()) / "Kestrel"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Tessel.so in a host process of the case's own: loaded, an instance made
// and closed, dlclose, with or without a display. (The module stays mapped
// once its thread-local caches were used on this thread, so its unload
// function then runs at exit.)
void loadUseAndUnload(bool display)
{
    if (!display)
        unsetenv("DISPLAY");
    const fs::path folder = fs::current_path();
    VstTestHost host;
    CHILD_CHECK(host.load());
    host.start();
    host.render(512);
    // The host's current folder stays its own.
    CHILD_CHECK(fs::current_path() == folder);
    const size_t calls = host.opcodesSeen.size();
    host.unload();
    // The teardown after the last instance asks nothing of the host.
    CHILD_CHECK(host.opcodesSeen.size() == calls);
}

TEST_F(PluginStartup, TesselUnloadsWithoutADisplay)
{
    EXPECT_EXIT(
        {
            loadUseAndUnload(false);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PluginStartup, TesselUnloadsWithADisplay)
{
    EXPECT_EXIT(
        {
            loadUseAndUnload(true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

using testsupport::added;
using testsupport::nothingLeftSince;
using testsupport::ProcessTraces;
using testsupport::tracesOf;

// A host that scans and plays: Tessel.so loaded (without keeping it, as a
// host's dlopen does), an instance made, played, its editor opened, idled
// and closed, the instance closed and the module unloaded, round after
// round. No thread or descriptor of it stays; the module itself stays
// resident (the GType libraries it pulled in cannot unload), one copy that
// each load after an unload finds again.
void useEditorAndUnload(int32_t rounds)
{
    const std::string path = VstTestHost::defaultModulePath();
    const ProcessTraces before = tracesOf(path);
    std::vector<std::string> resident;
    for (int32_t round = 0; round < rounds; ++round) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        CHILD_CHECK(module != nullptr);
        auto entry = reinterpret_cast<vst::PluginEntry>(dlsym(module, "VSTPluginMain"));
        CHILD_CHECK(entry != nullptr);
        {
            VstTestHost host;
            vst::AEffect* effect = entry(VstTestHost::hostCallback());
            CHILD_CHECK(effect != nullptr);
            host.attach(effect);
            host.start();
            host.sendMidi({{0, 0x90, 60, 100}});
            host.render(512);
            CHILD_CHECK(host.openEditor() == 1);
            for (int32_t i = 0; i < 5; ++i)
                host.idleEditor();
            host.closeEditor();
            host.sendMidi({{0, 0x80, 60, 0}});
            host.render(512);
            host.dispatch(vst::effMainsChanged, 0, 0);
            host.dispatch(vst::effClose);
        }
        dlclose(module);
        const std::vector<std::string> mapped = tracesOf(path).mappings;
        CHILD_CHECK(!mapped.empty());
        if (round == 0)
            resident = mapped;
        CHILD_CHECK(mapped == resident);
    }
    CHILD_CHECK(nothingLeftSince(before, path, "after the module's unload"));
}

TEST_F(PluginStartup, NothingStaysAfterTheLastInstanceWhoseEditorWasUsed)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            useEditorAndUnload(3);
            // Loaded without the test host's hold, the module's never-freed
            // process-wide objects read as leaks; the cases that hold it
            // check its leaks.
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The threads the module added since `before` whose names start so.
size_t addedThreadsNamed(const ProcessTraces& before, const std::string& module, const std::string& name)
{
    size_t count = 0;
    for (const std::string& thread : added(before.threads, tracesOf(module).threads))
        count += thread.find(" " + name) != std::string::npos;
    return count;
}

// What X shows of the host's window once the editor has painted into it
// (two captures alike, not the window's own grey), idling the editor between
// captures; empty when it never settles.
std::vector<uint32_t> editorPicture(VstTestHost& host)
{
    std::vector<uint32_t> last;
    for (int32_t pass = 0; pass < 2000; ++pass) {
        host.idleEditor();
        int32_t width = 0, height = 0;
        std::vector<uint32_t> shown = host.captureEditor(width, height);
        if (!shown.empty() && shown == last && shown[shown.size() / 2] != 0x808080)
            return shown;
        last = std::move(shown);
        usleep(10000);
    }
    return {};
}

// A host that keeps the module loaded, as real hosts do: each round makes an
// instance, plays a sample from disk, shows its editor and closes both. Once
// the last instance has closed, no thread of the plug-in runs and none of its
// descriptors (X connection, skin pack, registry, sample files) stays open;
// the next instance streams, plays and shows its editor again, and the
// host's unload leaves nothing of it running or open (the module stays
// resident).
TEST_F(PluginStartup, NothingRunsOrStaysOpenAfterTheLastInstanceWhileTheModuleStaysLoaded)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            const fs::path wave = fs::path(home.path()) / "sine.wav";
            plugintest::writeBytes(wave, plugintest::sineWave(20000));
            // Made by the test's own copy of the sampler, before the traces are
            // taken; its registry connection closed, so that SQLite closes the
            // module's descriptors of the file with its connection.
            const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
            platform::Registry::closeConnection();
            const std::string path = VstTestHost::defaultModulePath();
            const ProcessTraces before = tracesOf(path);
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            CHILD_CHECK(module != nullptr);
            auto entry = reinterpret_cast<vst::PluginEntry>(dlsym(module, "VSTPluginMain"));
            CHILD_CHECK(entry != nullptr);
            std::vector<uint32_t> firstPicture;
            for (int32_t round = 0; round < 3; ++round) {
                {
                    VstTestHost host;
                    vst::AEffect* effect = entry(VstTestHost::hostCallback());
                    CHILD_CHECK(effect != nullptr);
                    host.attach(effect);
                    host.start();
                    CHILD_CHECK(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()),
                                              const_cast<uint8_t*>(chunk.data())) == 1);
                    CHILD_CHECK(addedThreadsNamed(before, path, "TesselDS: Strea") == 1);
                    CHILD_CHECK(addedThreadsNamed(before, path, "TesselDS: JobEx") >= 1);
                    CHILD_CHECK(heardHertz(host, 60, 100, 512, 44100.0) > 0.0);
                    CHILD_CHECK(host.openEditor() == 1);
                    // The skin loaded anew shows as the first time.
                    const std::vector<uint32_t> picture = editorPicture(host);
                    CHILD_CHECK(!picture.empty());
                    if (round == 0)
                        firstPicture = picture;
                    CHILD_CHECK(picture == firstPicture);
                    host.closeEditor();
                    host.dispatch(vst::effMainsChanged, 0, 0);
                    host.dispatch(vst::effClose);
                }
                CHILD_CHECK(nothingLeftSince(before, path, "after the last instance"));
            }
            dlclose(module);
            CHILD_CHECK(nothingLeftSince(before, path, "after the module's unload"));
            CHILD_CHECK(!tracesOf(path).mappings.empty()); // resident
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A host that destroys its window before it closes the editor, as Kestrel's
// quit may (its request can reach the server before the editor's own): the
// editor's destroy of its root then fails on the plug-in's connection, and
// that error, read as the last instance closes the connection, stays the
// plug-in's. The host's X error handler (Xlib's default one ends the
// process) hears only of its own connection.
Display* hostDisplay = nullptr;
int foreignErrors = 0;

int countForeignErrors(Display* display, XErrorEvent*)
{
    if (display != hostDisplay)
        ++foreignErrors;
    return 0;
}

TEST_F(PluginStartup, AHostWindowDestroyedBeforeTheEditorClosesGivesTheHostNoErrorOfThePlugIn)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            hostDisplay = XOpenDisplay(nullptr);
            CHILD_CHECK(hostDisplay != nullptr);
            XSetErrorHandler(&countForeignErrors);
            const Window window = XCreateSimpleWindow(hostDisplay, DefaultRootWindow(hostDisplay), 0, 0, 800, 580, 0,
                                                      0, 0x808080);
            XMapWindow(hostDisplay, window);
            XSync(hostDisplay, False);
            VstTestHost host;
            CHILD_CHECK(host.load());
            host.start();
            CHILD_CHECK(host.dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(window)) == 1);
            for (int32_t i = 0; i < 5; ++i)
                host.dispatch(vst::effEditIdle);
            XDestroyWindow(hostDisplay, window);
            XSync(hostDisplay, False);
            host.dispatch(vst::effEditClose);
            host.dispatch(vst::effMainsChanged, 0, 0);
            host.dispatch(vst::effClose);
            host.unload();
            XSync(hostDisplay, False);
            CHILD_CHECK(foreignErrors == 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A host that ends its process with an instance open, without closing it or
// unloading the module: the module tears down before the framework's objects
// go and calls its host no more.
VstTestHost* exitingHost = nullptr;
size_t callsBeforeExit = 0;

void checkNoCallAtExit()
{
    if (exitingHost && exitingHost->opcodesSeen.size() != callsBeforeExit) {
        std::fprintf(stderr, "the host was called at exit: opcode %d\n", exitingHost->opcodesSeen.back());
        std::_Exit(3);
    }
}

TEST_F(PluginStartup, TesselLeftOpenAtExitEndsQuietly)
{
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "with a display" : "without a display");
        EXPECT_EXIT(
            {
                if (!display)
                    unsetenv("DISPLAY");
                // Registered first, so it runs after the module's own teardown.
                std::atexit(&checkNoCallAtExit);
                exitingHost = new VstTestHost;
                CHILD_CHECK(exitingHost->load());
                exitingHost->start();
                exitingHost->render(512);
                callsBeforeExit = exitingHost->opcodesSeen.size();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(PluginStartup, SettingsAreWrittenWholeWhenTheLastInstanceCloses)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            loadUseAndUnload(true);
            CHILD_CHECK(settingsWrittenWhole(fs::path(home.path()) / "Tessel"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace pluginstartuptest
