// The watch of the X connection's socket.
#include "platform/gui/SocketWatch.h"

#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace platform::detail {

namespace {

// The head of the completion ring, as the kernel maps it at the context's
// address (the layout the C library of asynchronous I/O reads too).
struct CompletionRing
{
    unsigned id, size, head, tail, magic, compatFeatures, incompatFeatures, headerLength;
};
constexpr unsigned kRingMagic = 0xa10a10a1;

const CompletionRing* ringOf(aio_context_t context) { return reinterpret_cast<const CompletionRing*>(context); }

// A child of fork() has no context of the kernel: its watches answer Unknown.
// Both trivially destroyed: a watch of another unit may stop after this
// one's statics at exit.
std::mutex watchesLock;
SocketWatch* firstWatch = nullptr;

} // namespace

SocketWatch::~SocketWatch() { stop(); }

bool SocketWatch::start(int socket)
{
    stop();
    if (socket < 0)
        return false;
    aio_context_t made = 0;
    if (syscall(SYS_io_setup, 1, &made) != 0)
        return false; // not allowed here, or the system's limit reached: the reader polls
    const CompletionRing* ring = ringOf(made);
    if (ring->magic != kRingMagic || ring->incompatFeatures != 0 || ring->headerLength != sizeof(CompletionRing)) {
        syscall(SYS_io_destroy, made);
        return false;
    }
    context = made;
    fd = socket;
    submitted = false;
    {
        std::lock_guard<std::mutex> hold(watchesLock);
        static const bool handlers = pthread_atfork([] { watchesLock.lock(); }, [] { watchesLock.unlock(); },
                                                    [] {
                                                        for (SocketWatch* w = firstWatch; w; w = w->nextWatch)
                                                            w->forget();
                                                        watchesLock.unlock();
                                                    }) == 0;
        (void)handlers;
        nextWatch = firstWatch;
        firstWatch = this;
    }
    active.store(true, std::memory_order_release);
    return true;
}

void SocketWatch::stop()
{
    active.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> hold(watchesLock);
        for (SocketWatch** link = &firstWatch; *link; link = &(*link)->nextWatch)
            if (*link == this) {
                *link = nextWatch;
                break;
            }
        nextWatch = nullptr;
    }
    // Cancels the request that waits and takes the ring away.
    if (context)
        syscall(SYS_io_destroy, context);
    context = 0;
    submitted = false;
    fd = -1;
}

void SocketWatch::forget()
{
    active.store(false);
    context = 0;
    submitted = false;
}

bool SocketWatch::completed() const
{
    const CompletionRing* ring = ringOf(context);
    return __atomic_load_n(&ring->tail, __ATOMIC_ACQUIRE) != __atomic_load_n(&ring->head, __ATOMIC_RELAXED);
}

SocketWatch::News SocketWatch::news() const
{
    if (!active.load(std::memory_order_acquire) || !submitted)
        return News::Unknown;
    return completed() ? News::Some : News::Quiet;
}

void SocketWatch::rearm()
{
    if (!active.load(std::memory_order_acquire))
        return;
    if (submitted) {
        // Still waiting on the socket: the kernel tells when data comes.
        if (!completed())
            return;
        io_event done{};
        timespec noWait{};
        if (syscall(SYS_io_getevents, context, 1, 1, &done, &noWait) != 1) {
            stop();
            return;
        }
        submitted = false;
    }
    // Level-triggered: data the reader has not taken yet completes the new
    // request at once, so none is ever left unreported.
    request = iocb{};
    request.aio_lio_opcode = IOCB_CMD_POLL;
    request.aio_fildes = uint32_t(fd);
    request.aio_buf = POLLIN;
    iocb* requests[1] = {&request};
    if (syscall(SYS_io_submit, context, 1, requests) != 1) {
        stop();
        return;
    }
    submitted = true;
}

} // namespace platform::detail
