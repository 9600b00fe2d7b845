// The watcher thread of the X connection's socket.
#include "platform/gui/SocketWatch.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace platform::detail {

namespace {

// A child of fork() has no watcher thread: its watches answer Unknown, and
// its exit never waits for a thread that is not there. Never destroyed: a
// watch of another unit may stop after this one's statics went at exit.
std::mutex& watchesLock = *new std::mutex;
std::vector<SocketWatch*>& watches = *new std::vector<SocketWatch*>;

} // namespace

SocketWatch::~SocketWatch() { stop(); }

bool SocketWatch::start(int socket)
{
    stop();
    if (socket < 0)
        return false;
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0)
        return false;
    fd = socket;
    watching = false;
    seen = false;
    stopping = false;
    if (pthread_create(&thread, nullptr, &SocketWatch::run, this) != 0) {
        close(stopFd);
        stopFd = -1;
        return false;
    }
    started = true;
    pthread_setname_np(thread, "Tessel X watch");
    {
        std::lock_guard<std::mutex> hold(watchesLock);
        static const bool handlers = pthread_atfork([] { watchesLock.lock(); }, [] { watchesLock.unlock(); },
                                                    [] {
                                                        for (SocketWatch* w : watches)
                                                            w->forget();
                                                        watchesLock.unlock();
                                                    }) == 0;
        (void)handlers;
        watches.push_back(this);
    }
    active.store(true, std::memory_order_release);
    return true;
}

void SocketWatch::stop()
{
    active.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(watchesLock);
        std::erase(watches, this);
    }
    if (started) {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        armed.notify_one();
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
        if (!pthread_equal(thread, pthread_self()))
            pthread_join(thread, nullptr);
        else
            pthread_detach(thread);
        started = false;
    }
    if (stopFd >= 0)
        close(stopFd);
    stopFd = -1;
    fd = -1;
    watching = false;
    seen = false;
}

void SocketWatch::forget()
{
    active.store(false);
    started = false;
    stopFd = -1; // the parent's; its watcher closes it
}

SocketWatch::News SocketWatch::news() const
{
    if (!active.load(std::memory_order_acquire) || !watching.load(std::memory_order_acquire))
        return News::Unknown;
    return seen.load(std::memory_order_acquire) ? News::Some : News::Quiet;
}

void SocketWatch::rearm()
{
    if (!active.load(std::memory_order_acquire))
        return;
    // Still waiting on the socket: it tells when data comes.
    if (watching.load(std::memory_order_acquire) && !seen.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard<std::mutex> hold(lock);
        seen.store(false, std::memory_order_release);
        watching.store(true, std::memory_order_release);
    }
    armed.notify_one();
}

void* SocketWatch::run(void* self)
{
    static_cast<SocketWatch*>(self)->watch();
    return nullptr;
}

void SocketWatch::watch()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            armed.wait(hold, [this] { return stopping || (watching.load() && !seen.load()); });
            if (stopping)
                return;
        }
        // Level-triggered: data the reader has not taken yet when it rearms
        // ends this wait at once, so none is ever left unreported.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int n = poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (fds[1].revents)
            return;
        {
            std::lock_guard<std::mutex> hold(lock);
            seen.store(true, std::memory_order_release);
        }
        // A socket that hung up or failed would end every wait at once: the
        // reader looks for itself from now on and meets the error in its read.
        if (n < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            active.store(false, std::memory_order_release);
            return;
        }
    }
}

} // namespace platform::detail
