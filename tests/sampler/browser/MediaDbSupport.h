#pragma once
// Helpers of the media database tests: the sqlite3 tool as the outside
// reader and writer of the file.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace mediadbtest {

// What a shell command of the test's own prints.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// What the sqlite3 tool prints for the SQL (rows as "a|b" lines).
inline std::string runTool(const std::string& file, const std::string& sql)
{
    const std::string script = file + ".sql";
    {
        std::ofstream out(script);
        out << sql << "\n";
    }
    std::string output = commandOutput("sqlite3 -batch '" + file + "' < '" + script + "' 2>&1");
    std::remove(script.c_str());
    return output;
}

// A sqlite3 process fed through a pipe, for holding locks while the test runs.
class ToolSession
{
public:
    explicit ToolSession(const std::string& file)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"),
                                   const_cast<char*>(file.c_str()), nullptr};
        if (posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toTool = in[1];
        fromTool = out[0];
    }
    ~ToolSession()
    {
        if (toTool >= 0)
            close(toTool);
        if (pid > 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (fromTool >= 0)
            close(fromTool);
    }
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    bool started() const { return pid > 0; }
    // Sends the SQL and waits until the tool has run it (it prints a marker).
    std::string run(const std::string& sql)
    {
        std::string text = sql + "\nselect 'done-marker';\n";
        if (write(toTool, text.data(), text.size()) != ssize_t(text.size()))
            return {};
        std::string output;
        char c = 0;
        while (output.find("done-marker\n") == std::string::npos && read(fromTool, &c, 1) == 1)
            output += c;
        return output;
    }

private:
    pid_t pid = -1;
    int toTool = -1;
    int fromTool = -1;
};

} // namespace mediadbtest
