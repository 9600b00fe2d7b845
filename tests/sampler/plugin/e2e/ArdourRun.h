#pragma once
// Ardour (package ardour) as a user meets it, for the e2e tests: a home of
// its own holding a VST folder with a copy of Tessel.so, Ardour's scan
// cache and its configuration; its programs run with a fixed argument list
// and environment, no shell, each within a time limit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ardourrun {

inline const char* const kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
inline const char* const kLua = "/usr/bin/ardour7-lua";
inline const char* const kArdour = "/usr/bin/ardour";

// Empty when the programs the tests run are all there; else which one is not.
inline std::string missingProgram()
{
    for (const char* program : {kScanner, kLua, kArdour})
        if (access(program, X_OK) != 0)
            return program;
    return {};
}

struct Outcome
{
    int status = -1;
    bool timedOut = false;
    std::string output;
};

inline std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Runs the program to its end with its standard output and error collected;
// killed when it outlives `limit`.
inline Outcome runFor(std::vector<std::string> argv, std::vector<std::string> env, std::chrono::seconds limit)
{
    Outcome result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        result.output = "cannot start " + argv[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, 200) > 0) {
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            result.output.append(buffer, size_t(got));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = status;
    return result;
}

inline bool exitedWithZero(const Outcome& outcome)
{
    return !outcome.timedOut && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
}

// A program left running (the GUI), its output in `log`; 0 when it could not start.
inline pid_t spawnLogged(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers(argv).data(), pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Whether the program ended within `limit`, with its wait status.
inline bool awaitExit(pid_t pid, std::chrono::seconds limit, int& status)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A user's home for Ardour, removed at the end: the module copied into its
// VST folder (LXVST_PATH), the scan cache and configuration inside it.
class ArdourHome
{
public:
    explicit ArdourHome(const std::string& module)
        : root(std::filesystem::temp_directory_path()
               / ("tessel-ardour-" + std::to_string(getpid()) + "-" + std::to_string(made++)))
    {
        std::filesystem::remove_all(root);
        for (const char* folder : {"home/.cache", "home/.config/ardour7", "home/.local/share", "quillmark", "vst"})
            std::filesystem::create_directories(root / folder);
        if (!module.empty()) {
            std::filesystem::copy_file(module, plugin(), std::filesystem::copy_options::overwrite_existing);
            // Ardour takes its cache only when it is newer than the module,
            // to the second: a copy made in the second of the scan would be
            // left out of every session without a word.
            std::filesystem::last_write_time(plugin(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
    }
    ~ArdourHome() { std::filesystem::remove_all(root); }
    ArdourHome(const ArdourHome&) = delete;
    ArdourHome& operator=(const ArdourHome&) = delete;

    std::filesystem::path path() const { return root; }
    std::filesystem::path vstFolder() const { return root / "vst"; }
    std::filesystem::path plugin() const { return vstFolder() / "Tessel.so"; }
    std::filesystem::path config() const { return root / "home/.config/ardour7"; }

    std::vector<std::string> environment() const
    {
        const std::string home = (root / "home").string();
        std::vector<std::string> env = {"HOME=" + home,
                                        "XDG_CACHE_HOME=" + home + "/.cache",
                                        "XDG_CONFIG_HOME=" + home + "/.config",
                                        "XDG_DATA_HOME=" + home + "/.local/share",
                                        "QUILLMARK_HOME=" + (root / "quillmark").string(),
                                        "QUILLMARK_NONINTERACTIVE=1",
                                        "LXVST_PATH=" + vstFolder().string(),
                                        "PATH=/usr/bin:/bin"};
        if (const char* display = std::getenv("DISPLAY"))
            env.push_back(std::string("DISPLAY=") + display);
        return env;
    }

    // Ardour's scanner writes what the module reports into the cache that
    // the sessions read.
    Outcome scan(std::vector<std::string> extraEnvironment = {}) const
    {
        std::vector<std::string> env = environment();
        env.push_back("LD_LIBRARY_PATH=/usr/lib/ardour7");
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        return runFor({kScanner, "-f", "-v", plugin().string()}, env, std::chrono::seconds(300));
    }

    // Runs a Lua script in Ardour's session interpreter (its "None (Dummy)"
    // backend). Its prints are flushed at once: where Ardour aborts, they
    // would die in the buffer, and the output would not say how far it got.
    Outcome lua(const std::string& name, const std::string& script) const
    {
        const auto file = root / (name + ".lua");
        writeText(file, "do local say = print; print = function(...) say(...) io.stdout:flush() end end\n" + script);
        return runFor({kLua, file.string()}, environment(), std::chrono::seconds(300));
    }

private:
    static inline int made = 0;
    std::filesystem::path root;
};

// The end of a session's script: it prints "session saved" at the end, so a
// script that stopped early is seen. Its locals live in a block and are
// collected before the session closes: a track Lua still held would be
// destroyed after its engine, which crashes Ardour's interpreter at exit.
inline std::string sessionClosed()
{
    return R"(
end
collectgarbage()
collectgarbage()
s:save_state("", false, false, false, false, false)
close_session()
print("session saved")
)";
}

// Lua that makes the session `name` in `folder` with a MIDI track named
// "Tessel" holding Tessel; `then` runs with `s` (the session) and `track`
// before the session is saved and closed.
inline std::string tesselSessionScript(const std::filesystem::path& folder, const std::string& name,
                                       const std::string& then = {})
{
    return "local s = create_session([[" + folder.string() + "]], [[" + name + "]], 48000)\n"
           R"(assert(s, "no session")
do
  local info = ARDOUR.LuaAPI.new_plugin_info("Tessel 1", ARDOUR.PluginType.LXVST)
  assert(not info:isnil(), "Ardour knows no Tessel 1")
  local tracks = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Tessel",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  assert(tracks:size() == 1, "no track")
  local track = tracks:front()
  assert(not track:nth_plugin(0):isnil(), "the track has no plug-in")
  print("plug-in: " .. track:nth_plugin(0):display_name())
)" + then + sessionClosed();
}

// Lua that opens the session `name` in `folder` again; `then` runs with `s`
// and `track` (the "Tessel" track as the session restored it) before the
// session is saved and closed, as above.
inline std::string reopenedSessionScript(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& then)
{
    return "local s = load_session([[" + folder.string() + "]], [[" + name + "]])\n"
           R"(assert(s, "the session does not open")
do
  local track = s:route_by_name("Tessel")
  assert(not track:isnil(), "the session has no track \"Tessel\"")
  assert(not track:nth_plugin(0):isnil(), "the track lost its plug-in")
  print("plug-in: " .. track:nth_plugin(0):display_name())
)" + then + sessionClosed();
}

} // namespace ardourrun
