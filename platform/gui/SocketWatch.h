#pragma once

#include <linux/aio_abi.h>

#include <atomic>

namespace platform::detail {

// Watches a socket for data through the kernel's asynchronous I/O: a poll
// request stays submitted, and the kernel puts its completion into a ring in
// our memory when data arrives (within the writer's own call, as a rule). A
// reader who looks many times a second then learns that nothing came from
// two words in memory instead of a system call: a host idles an editor 20-60
// times a second and sleeps between the calls, and the kernel's poll path is
// then among the coldest and dearest things a pass would touch. One reader
// at a time.
class SocketWatch
{
public:
    enum class News { Quiet, Some, Unknown };

    ~SocketWatch();

    // The watch starts without a request: the reader reads first and then calls rearm().
    bool start(int fd);
    void stop();
    // Quiet only while a request waits on a socket that stayed empty since
    // the last rearm(); Unknown when nothing watches (the reader polls itself).
    News news() const;
    // After a read that left the socket empty: watch for the next data.
    void rearm();
    // In a child of fork(): the kernel's context stayed with the parent.
    void forget();

private:
    bool completed() const;

    SocketWatch* nextWatch = nullptr; // the process's watches, for fork()
    int fd = -1;
    aio_context_t context = 0;
    iocb request{};
    bool submitted = false;
    std::atomic<bool> active{false};
};

} // namespace platform::detail
