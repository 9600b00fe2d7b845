#pragma once
// The HTTP test server (tests/fixtures/http/test_server.py) as a child
// process on the loopback address: started with a fixed argument list,
// its port read from its first output line, ended and reaped at the end.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/SourcePath.h"

extern char** environ;

namespace testsupport {

inline std::string httpFixture(const char* name)
{
    return testsupport::sourcePath("tests/fixtures/http/") + name;
}

class HttpTestServer
{
public:
    // With a certificate name ("server", "wrong-host", "untrusted") it speaks TLS.
    explicit HttpTestServer(const char* certificate = nullptr)
    {
        std::vector<std::string> args = {"python3", httpFixture("test_server.py")};
        if (certificate) {
            args.push_back("--tls");
            args.push_back(httpFixture((std::string(certificate) + ".pem").c_str()));
            args.push_back(httpFixture((std::string(certificate) + ".key").c_str()));
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int fds[2];
        int input[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        if (::pipe2(input, O_CLOEXEC) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // The server ends when this end of its input closes, also when the
        // test process dies before it could stop the server.
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        if (posix_spawn(&pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ::close(input[0]);
        keepAlive = input[1];
        readPort(fds[0]);
        ::close(fds[0]);
    }

    ~HttpTestServer()
    {
        if (keepAlive >= 0)
            ::close(keepAlive);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }

    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return listening; }
    std::string url(const char* scheme, const char* path, const char* host = "127.0.0.1") const
    {
        return std::string(scheme) + "://" + host + ":" + std::to_string(listening) + path;
    }

private:
    void readPort(int fd)
    {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1)
                return;
            if (c == '\n')
                break;
            line.push_back(c);
        }
        if (line.rfind("PORT ", 0) == 0)
            listening = std::stoi(line.substr(5));
    }

    pid_t pid = -1;
    int listening = 0;
    int keepAlive = -1;
};

} // namespace testsupport

#include "framework/foundation/FUrlHandler.h"
#include "framework/foundation/FUrlHttpHandler.h"

namespace testsupport {

// The module's start-up functions register these; test binaries run no
// start-up list. "file" is served by the persistence library.
inline void registerTestUrlHandlers()
{
    uint16_t port = 0;
    if (!findDefaultPort("file", port))
        registerUrlHandler("file", 0, nullptr);
    if (!findDefaultPort("http", port))
        registerUrlHandler("http", 80, &FUrlHttpHandler::create);
    if (!findDefaultPort("https", port))
        registerUrlHandler("https", int16_t(443), &FUrlHttpsHandler::create);
}

} // namespace testsupport
