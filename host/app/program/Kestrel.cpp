// Kestrel: loads the plug-in beside it, shows its editor, plays it through
// the stored ASIO driver, and takes everything down again when asked to quit
// (its Quit command, the editor window closed, Ctrl+C, SIGTERM or SIGHUP).

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gui/window/CrashHandler.h"
#include "framework/gui/window/UController.h"
#include "host/app/AudioClient.h"
#include "host/app/KestrelApplication.h"
#include "host/app/PluginInstance.h"
#include "platform/Module.h"
#include "platform/gui/Window.h"

namespace {

// SIGTERM and SIGHUP (the terminal closed, the connection lost) end at once;
// SIGINT (Ctrl+C) asks first.
void onTerminate(int signal)
{
    requestKestrelQuit(signal != SIGINT);
}

// The test hook: a file naming a program or bank to load (before the audio
// starts, as a host restores its state), a pause for the plug-in to settle
// once it plays, and notes to play at blocks counted from the pause's end, so
// the whole host runs without MIDI ports. "sleep N until FILE" ends the pause
// as soon as the file exists (N bounds it), for a test that first drives the
// windows. "probe resets" tells in the log how many MIDI resets the plug-in
// was handed; "probe idles" tells every tenth editor idle pass the plug-in
// was given (a test waits for passes, not for a time); "decline about"
// answers for the plug-in that it has no about box of its own to show;
// "name" tells the current program's name.
struct TestHook
{
    std::vector<AudioClient::ScheduledEvent> events;
    int settleMs = 0;
    std::string untilFile;
    bool active = false;
    bool probeResets = false;
};

// The hook sits in front of the plug-in's dispatcher. Every reset carries one
// "Reset All Controllers" of the first channel, counted on the audio thread
// as the events go in.
vst::DispatcherProc pluginDispatcher = nullptr;
std::atomic<bool> countingResets{false};
bool countingIdles = false; // GUI thread
int32_t editorIdles = 0;
std::atomic<bool> decliningAbout{false};
std::atomic<int32_t> resetsHandedOver{0};

intptr_t hookDispatcher(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (opcode == vst::effProcessEvents && ptr && countingResets.load(std::memory_order_relaxed)) {
        const auto* list = static_cast<const vst::VstEvents*>(ptr);
        for (int32_t i = 0; i < list->numEvents; ++i) {
            const vst::VstEvent* event = list->at(i);
            if (!event || event->type != vst::kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
            if (uint8_t(midi->midiData[0]) == 0xB0 && midi->midiData[1] == 121)
                resetsHandedOver.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (opcode == vst::effEditIdle && countingIdles && ++editorIdles % 10 == 0)
        std::fprintf(stderr, "Kestrel: editor idle passes: %d\n", editorIdles);
    if (opcode == vst::effVendorSpecific && index == PluginInstance::kVendorIndex && int32_t(value) == fourCC("SAbo")
        && decliningAbout.load(std::memory_order_relaxed))
        return 0;
    return pluginDispatcher(effect, opcode, index, value, ptr, opt);
}

void putHookInFront(PluginInstance* plugin)
{
    if (pluginDispatcher || !plugin->effect)
        return;
    pluginDispatcher = plugin->effect->dispatcher;
    plugin->effect->dispatcher = &hookDispatcher;
}

// Writes the probe's count to the log whenever it changed.
struct ResetProbe : IIdleHandler
{
    void onIdle() override
    {
        const int32_t now = resetsHandedOver.load(std::memory_order_relaxed);
        if (now != told)
            std::fprintf(stderr, "Kestrel: MIDI resets handed to the plug-in: %d\n", told = now);
    }
    int32_t told = 0;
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
        } else if (command == "name") {
            std::string name;
            plugin->getProgramName(name);
            std::fprintf(stderr, "Kestrel: program name \"%s\"\n", name.c_str());
        } else if (command == "probe" || command == "decline") {
            std::string what;
            words >> what;
            putHookInFront(plugin);
            if (command == "probe" && what == "resets") {
                countingResets = true;
                hook.probeResets = true;
            } else if (command == "probe" && what == "idles") {
                countingIdles = true;
            } else if (command == "decline" && what == "about") {
                decliningAbout = true;
            }
        } else if (command == "sleep") {
            std::string until;
            if (words >> hook.settleMs >> until && until == "until")
                std::getline(words >> std::ws, hook.untilFile);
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
    const auto settled = [&] {
        std::error_code ignored;
        return !hook.untilFile.empty() && std::filesystem::exists(hook.untilFile, ignored);
    };
    const auto round = [&] {
        platform::pumpPending();
        plugin->onIdle();
        client->onIdle();
    };
    while (std::chrono::steady_clock::now() < until && !settled()) {
        round();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // What the file's writer did just before it (a driver's reset) is taken now.
    round();
    client->setScheduledEvents(std::move(hook.events));
    std::fprintf(stderr, "Kestrel: blocks of %d frames at %g Hz\n", client->getBlockSize(), client->getSampleRate());
    if (plugin->editorWindow)
        std::fprintf(stderr, "Kestrel: editor window %lu\n", (unsigned long)plugin->editorHandle);
}

// The program's own start-up steps around the application's: the test hook.
class KestrelProgram : public KestrelApplication
{
public:
    explicit KestrelProgram(const char* name) : KestrelApplication(name) {}
    ~KestrelProgram() override
    {
        if (UController* c = UController::getInstance(); c && hook.probeResets)
            c->removeIdleHandler(&probe);
    }

protected:
    void beforeAudioStart() override { hook = readTestHook(getPlugin()); }
    void afterStartup() override
    {
        startTestHook(hook, getPlugin(), getAudioClient());
        if (UController* c = UController::getInstance(); c && hook.probeResets)
            c->addIdleHandler(&probe);
    }

private:
    TestHook hook;
    ResetProbe probe;
};

int runApplication()
{
    const std::string program = std::filesystem::path(platform::programPath()).stem().string();
    const std::string name = program + " Standalone";
    auto* application = new KestrelProgram(name.c_str());
    if (!application->isStopped())
        application->startup();
    else if (UController::didHandOver())
        std::fprintf(stderr, "%s is already running: its window comes to the front.\n", program.c_str());
    // Handing over to the Kestrel that runs is a success too.
    const bool ran = application->isRunning() || UController::didHandOver();
    application->release(); // the shut-down
    platform::resetWindowSystem();
    return ran ? 0 : 1;
}

// Relative paths in the environment mean the folder Kestrel was started in:
// the start-up moves the working folder (to the program's, then to the
// user's home) before the driver and the MIDI input open what they name.
void anchorStartFolderPaths()
{
    std::error_code error;
    const std::filesystem::path start = std::filesystem::current_path(error);
    if (error)
        return;
    for (const char* name : {"QUILLMARK_AUDIO_OUT", "QUILLMARK_MIDI_IN", "QUILLMARK_MIDI_OUT"})
        if (const char* value = std::getenv(name); value && *value && value[0] != '/')
            setenv(name, (start / value).lexically_normal().c_str(), 1);
}

} // namespace

int main()
{
    anchorStartFolderPaths();
    // Named now, while no other thread reads the environment: a quit on a
    // signal later only replaces its value.
    setenv("QUILLMARK_NONINTERACTIVE", "0", 0); // a value the caller gave stays
    // The crash log for the whole run: "Kestrel.LOG" in the per-user folder.
    CrashHandlerScope crashHandler;
    struct sigaction action{};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    return runApplication();
}
