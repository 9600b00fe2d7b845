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
#include "sampler/editor/TesselScheme.h"
#include "sampler/editor/VSTPluginApplication.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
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

// What of a process the plug-in may leave behind: its threads, its
// descriptors and the lines of its mappings that name the module.
struct ProcessTraces
{
    std::set<std::string> threads;
    std::set<std::string> descriptors;
    std::vector<std::string> mappings;
};

ProcessTraces tracesOf(const std::string& module)
{
    ProcessTraces traces;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        traces.threads.insert(task.path().filename().string() + " " + name);
    }
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fd.path(), unreadable).string();
        // The listing's own descriptor; and sockets: the plug-in's X
        // connection stays open after its unload (a host may still destroy
        // the plug-in's windows through it afterwards).
        if (target.rfind("/proc/", 0) != 0 && target.rfind("socket:", 0) != 0)
            traces.descriptors.insert(fd.path().filename().string() + " " + target);
    }
    std::ifstream maps("/proc/self/maps");
    const std::string name = fs::path(module).filename().string();
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            traces.mappings.push_back(line);
    return traces;
}

std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += "\n  " + item;
    return text;
}

std::vector<std::string> added(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::vector<std::string> more;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(more));
    return more;
}

// A host that scans and plays: Tessel.so loaded (without keeping it, as a
// host's dlopen does), an instance made, played, its editor opened, idled
// and closed, the instance closed and the module unloaded, round after
// round. Nothing of it stays: no thread, descriptor or mapping.
void useEditorAndUnload(int32_t rounds)
{
    const std::string path = VstTestHost::defaultModulePath();
    const ProcessTraces before = tracesOf(path);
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
    }
    // Threads end and descriptors close as the teardown runs; a leftover stays for good.
    ProcessTraces after;
    for (int32_t look = 0; look < 200; ++look) {
        after = tracesOf(path);
        if (added(before.threads, after.threads).empty() && added(before.descriptors, after.descriptors).empty() &&
            after.mappings.empty())
            break;
        usleep(10000);
    }
    const std::vector<std::string> threads = added(before.threads, after.threads);
    const std::vector<std::string> descriptors = added(before.descriptors, after.descriptors);
    if (!threads.empty() || !descriptors.empty() || !after.mappings.empty()) {
        std::fprintf(stderr, "left after the last instance: threads%s\ndescriptors%s\nmappings%s\n",
                     listed(threads).c_str(), listed(descriptors).c_str(), listed(after.mappings).c_str());
        std::_Exit(1);
    }
}

TEST_F(PluginStartup, NothingStaysAfterTheLastInstanceWhoseEditorWasUsed)
{
    EXPECT_EXIT(
        {
            testsupport::TempHome home;
            useEditorAndUnload(3);
            // Unmapped, the module's never-freed process-wide objects read
            // as leaks; the cases that keep it mapped check its leaks.
            std::_Exit(0);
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
