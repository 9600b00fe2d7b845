// Kestrel: loads the plug-in beside it, shows its editor, plays it through
// the stored ASIO driver, and takes everything down again when asked to quit
// (the editor window closed, or SIGTERM).

#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/AudioClient.h"
#include "host/app/HostSettings.h"
#include "host/app/PluginEditorWindow.h"
#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "platform/Crash.h"
#include "platform/Module.h"
#include "platform/gui/Window.h"

namespace {

std::atomic<bool> quitRequested{false};
volatile sig_atomic_t terminateSignal = 0;

void onTerminate(int)
{
    terminateSignal = 1;
}

void requestQuit()
{
    quitRequested.store(true);
}

bool interactive()
{
    const char* flag = std::getenv("QUILLMARK_NONINTERACTIVE");
    return platform::hasDisplay() && !(flag && *flag && std::string(flag) != "0");
}

// Until the dialogs are built the messages go to the error output.
void showAlert(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool askQuit(const std::string& title)
{
    // The question's default button is "Quit".
    if (!interactive())
        std::fprintf(stderr, "Do you want to quit %s? Quit\n", title.c_str());
    return true;
}

void pumpOwnEvents()
{
    platform::pumpPending();
}

// The test hook: a file naming a program or bank to load (before the audio
// starts, as a host restores its state), a pause for the plug-in to settle
// once it plays, and notes to play at blocks counted from the pause's end, so
// the whole host runs without MIDI ports.
struct TestHook
{
    std::vector<AudioClient::ScheduledEvent> events;
    int settleMs = 0;
    bool active = false;
};

TestHook readTestHook(PluginInstance* plugin)
{
    TestHook hook;
    const char* path = std::getenv("KESTREL_TEST_HOOK");
    if (!path || !*path || !plugin)
        return hook;
    hook.active = true;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "bank" || command == "program") {
            std::string file;
            std::getline(words >> std::ws, file);
            const int32_t answer = command == "bank" ? plugin->loadBankFile(file) : plugin->loadProgramFile(file);
            std::fprintf(stderr, "Kestrel: %s %s: %d\n", command.c_str(), file.c_str(), answer);
        } else if (command == "sleep") {
            words >> hook.settleMs;
        } else if (command == "note") {
            long long block = 0;
            int status = 0, data1 = 0, data2 = 0;
            if (words >> block >> status >> data1 >> data2)
                hook.events.push_back({block, {uint8_t(status), uint8_t(data1), uint8_t(data2)}});
        }
    }
    return hook;
}

void startTestHook(TestHook& hook, PluginInstance* plugin, AudioClient* client)
{
    if (!hook.active || !client)
        return;
    // The windows, the plug-in's idle and the audio keep running meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hook.settleMs);
    while (std::chrono::steady_clock::now() < until) {
        platform::pumpPending();
        plugin->onIdle();
        client->onIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    client->setScheduledEvents(std::move(hook.events));
    std::fprintf(stderr, "Kestrel: blocks of %d frames at %g Hz\n", client->getBlockSize(), client->getSampleRate());
    if (plugin->editorWindow)
        std::fprintf(stderr, "Kestrel: editor window %lu\n", (unsigned long)plugin->editorHandle);
}

int runApplication()
{
    const std::string applicationName
        = std::filesystem::path(platform::programPath()).stem().string() + " Standalone";
    editorQuitHook = &requestQuit;
    editorCloseQuestion = &askQuit;

    const bool hybrid = HostSettings::getInt("Kestrel", "HybridRewireMode", 0) != 0;
    auto* manager = new PluginManager(true);
    manager->setHybridRewireMode(hybrid);
    manager->idleHook = &pumpOwnEvents;
    PluginInstance* plugin = manager->loadPlugin(0);
    if (!plugin) {
        showAlert("Plugin \"" + manager->getDefaultModuleName() + "\" not found!");
        delete manager;
        return 1;
    }
    if (!openPluginEditor(manager, plugin)) {
        showAlert("Failed to open Plugin Editor!");
        delete manager;
        return 1;
    }
    TestHook testHook = readTestHook(plugin);
    // The audio engine stops a block before the plug-in is stopped and freed.
    if (!startAudio(plugin)) {
        showAlert("Audio Engine could not be started !");
        stopAudio();
        delete manager;
        return 1;
    }
    if (!HostSettings::getInt("Kestrel", "First Start")) {
        // The settings dialog opens here once it is built.
        HostSettings::setInt("Kestrel", "First Start", 1);
        if (plugin->editorWindow)
            platform::bringToTop(plugin->editorWindow->getHandle());
    }
    if (AudioClient* client = getAudioClient())
        manager->setTimeInfoDefaults(client->getSampleRate(), HostSettings::getInt("Kestrel", "Tempo", 120),
                                     HostSettings::getInt("Kestrel", "SigNumerator", 4),
                                     HostSettings::getInt("Kestrel", "SigDenominator", 4));
    startTestHook(testHook, plugin, getAudioClient());
    (void)applicationName;

    uint32_t lastIdle = platform::tickCount();
    while (!quitRequested.load() && !terminateSignal) {
        platform::Message message;
        if (platform::waitMessage(20)) {
            while (platform::peekMessage(message, nullptr, 0, 0, platform::PM_REMOVE)) {
                if (message.message == platform::WM_QUIT) {
                    quitRequested.store(true);
                    break;
                }
                platform::translateMessage(message);
                platform::dispatchMessage(message);
            }
        }
        const uint32_t now = platform::tickCount();
        if (now - lastIdle >= 20) {
            lastIdle = now;
            plugin->onIdle();
            if (AudioClient* client = getAudioClient())
                client->onIdle();
        }
    }

    // Shut-down: audio first, then the plug-in and its window.
    stopAudio();
    manager->unloadAll();
    delete manager;
    platform::resetWindowSystem();
    return 0;
}

} // namespace

int main()
{
    platform::installCrashHandler();
    struct sigaction action{};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return runApplication();
}
