#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform::detail {

// Watches a socket for data on a thread of its own, so that a reader who
// looks many times a second learns that nothing came without a system call
// of its own. A host idles an editor 20-60 times a second and the process
// sleeps between the calls: the kernel's poll path is then among the coldest
// and dearest things a pass would touch. One reader at a time.
class SocketWatch
{
public:
    enum class News { Quiet, Some, Unknown };

    ~SocketWatch();

    // The watcher starts unarmed: the reader reads first and then calls rearm().
    bool start(int fd);
    void stop();
    // Quiet only while the watcher waits on a socket that stayed empty since
    // the last rearm(); Unknown when nobody watches (the reader polls itself).
    News news() const;
    // After a read that left the socket empty: watch for the next data.
    void rearm();

    // In a child of fork(): no thread watches there.
    void forget();

private:
    static void* run(void* self);
    void watch();

    int fd = -1, stopFd = -1;
    pthread_t thread{};
    bool started = false, stopping = false;
    std::mutex lock;
    std::condition_variable armed;
    std::atomic<bool> active{false}, watching{false}, seen{false};
};

} // namespace platform::detail
