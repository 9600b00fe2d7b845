/*
 * Implements the Socket class and a few IPv4 name and address helpers. Most socket calls first
 * take a Use, which counts them in or refuses when the socket is closed or was never made. The
 * transfer and accept calls then go through retry, which runs one non-blocking system call and,
 * when it would block, sleeps in waitLimited and waitLocked until the socket is ready, a limit
 * runs out or close signals the wake-up. The mutex guards the counting and closing but is not held
 * during a wait, so close can get in; the limits are atomics for the same reason.
 */
#include "platform/Net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

namespace {

// Only the port is swapped: the address already comes in network byte order.
sockaddr_in makeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = htons(port);
    return sa;
}

bool makeNonBlocking(int descriptor)
{
    int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return false;
    if (fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    // Close-on-exec belongs to a separate flag set from O_NONBLOCK, hence the second read and
    // write.
    int fdFlags = fcntl(descriptor, F_GETFD);
    return fdFlags >= 0 && fcntl(descriptor, F_SETFD, fdFlags | FD_CLOEXEC) >= 0;
}

// POSIX lets the two codes differ, so both are tested.
bool wouldBlockError(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

// The steady clock does not jump when the wall clock is set, so deadlines built on it hold.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Counts a call in progress, so that close leaves the descriptor alone until
// the call is done with it.
class Socket::Use
{
public:
    explicit Use(Socket& socket) : socket(socket), entered(socket.enter()) {}
    ~Use()
    {
        // Only a call that was counted in is counted out; otherwise a refused one would push users
        // below zero.
        if (entered)
            socket.leave();
    }
    // A copy would leave twice for a single enter.
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return entered; }

private:
    Socket& socket;
    bool entered;
};

bool startup()
{
    return true;
}

void cleanup() {}

Socket::Socket(int descriptor)
{
    if (descriptor < 0)
        return;
    // Stored before the checks so that close also releases the adopted descriptor when they fail.
    fd = descriptor;
    if (!makeNonBlocking(fd) || !makeWakeup()) {
        // Unusable: treat it as made and closed at once.
        close();
    }
}

Socket::~Socket()
{
    close();
}

bool Socket::makeWakeup()
{
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeFd >= 0;
}

bool Socket::create(int32_t family, int32_t type, int32_t protocol)
{
    std::lock_guard<std::mutex> guard(mutex);
    // A socket object is made once: fd keeps its number after close, so a second create is refused
    // even then.
    if (fd >= 0)
        return false;
    int descriptor = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (descriptor < 0)
        return false;
    fd = descriptor;
    if (!makeWakeup()) {
        ::close(fd);
        // Back to the unmade state, so create can be tried again.
        fd = -1;
        return false;
    }
    return true;
}

bool Socket::isClosed() const
{
    std::lock_guard<std::mutex> guard(mutex);
    return closed;
}

// Checking closed and raising users under one lock means that close either sees this call counted
// or makes it fail.
bool Socket::enter()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (fd < 0 || closed)
        return false;
    ++users;
    return true;
}

void Socket::leave()
{
    std::lock_guard<std::mutex> guard(mutex);
    --users;
    // The last call out releases the descriptor when close found calls still running and left it
    // to them.
    if (users == 0 && closed)
        releaseDescriptor();
}

// The caller holds the mutex. fd keeps its number, so exists still tells a closed socket from one
// never made, and released stops a second ::close of a number that may be in use again.
void Socket::releaseDescriptor()
{
    if (released)
        return;
    released = true;
    if (fd >= 0)
        ::close(fd);
    if (wakeFd >= 0)
        ::close(wakeFd);
    wakeFd = -1;
}

void Socket::close()
{
    std::lock_guard<std::mutex> guard(mutex);
    if (closed)
        return;
    // From here enter refuses, so users can only fall.
    closed = true;
    if (fd < 0)
        return;
    // The wake-up goes first: a poll woken by the shutdown must already see
    // it, or it would take the close for readiness.
    if (wakeFd >= 0) {
        // Never read: every present and future poll sees it readable.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
    ::shutdown(fd, SHUT_RDWR);
    // With calls still inside, the release is left to leave.
    if (users == 0)
        releaseDescriptor();
}

// The caller holds a Use, not the mutex. Here a timeoutMs of 0 means no limit and a negative one
// means no waiting, the reverse of poll's own convention.
WaitResult Socket::waitLocked(int32_t mode, int32_t timeoutMs)
{
    short events = mode == kWaitWrite ? POLLOUT : mode == kWaitException ? POLLPRI : POLLIN;
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    int64_t deadline = timeoutMs > 0 ? nowMs() + timeoutMs : 0;
    for (;;) {
        // Recomputed on each round so that signals do not stretch the wait: of 500 ms, interrupted
        // after 200, about 300 remain.
        int wait = timeoutMs == 0 ? -1 : timeoutMs < 0 ? 0 : int(std::max<int64_t>(0, deadline - nowMs()));
        int n = ::poll(fds, 2, wait);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        // Tested before the socket's own result, because the shutdown in close makes the socket
        // look ready as well.
        if (fds[1].revents != 0)
            return WaitResult::Closed;
        if (n == 0)
            return WaitResult::Timeout;
        if (fds[0].revents & POLLNVAL)
            return WaitResult::Failed;
        // Errors and hang-ups count as ready: the next call reports them.
        return WaitResult::Ready;
    }
}

int64_t Socket::clockMs()
{
    return nowMs();
}

void Socket::setTimeouts(int32_t connectMs, int32_t idleMs)
{
    // Negative values become 0, no limit; waitLocked would take them as a request not to wait.
    connectTimeout.store(std::max(connectMs, 0));
    idleTimeout.store(std::max(idleMs, 0));
}

void Socket::setDeadline(int64_t atMs)
{
    deadline.store(std::max<int64_t>(atMs, 0));
}

// Waits for the shorter of the idle limit and the time left to the deadline. With idleMs 5000 and
// a deadline 1200 ms away it waits 1200; with idleMs 0 the deadline alone counts.
WaitResult Socket::waitLimited(int32_t mode, int32_t idleMs)
{
    int64_t limit = idleMs;
    if (const int64_t end = deadline.load(); end > 0) {
        const int64_t left = end - nowMs();
        // Returning here also keeps a remainder of 0 from reaching waitLocked, where it would mean
        // no limit.
        if (left <= 0) {
            expired.store(true);
            return WaitResult::Timeout;
        }
        limit = limit > 0 ? std::min(limit, left) : left;
    }
    // Capped because a larger value could turn negative when narrowed to 32 bits.
    const WaitResult result = waitLocked(mode, int32_t(std::min<int64_t>(limit, INT32_MAX)));
    if (result == WaitResult::Timeout)
        expired.store(true);
    return result;
}

// Uses waitLocked directly, so the idle limit and the deadline do not apply and timedOut is left
// unchanged.
WaitResult Socket::wait(int32_t mode, int32_t timeoutMs)
{
    Use use(*this);
    if (!use)
        return exists() ? WaitResult::Closed : WaitResult::Failed;
    return waitLocked(mode, timeoutMs);
}

// Repeats a non-blocking call after an interruption; when it would block it
// waits for the socket (a close from another thread ends the wait) or, not
// blocking, says so. The caller holds a Use.
template <class Call>
long Socket::retry(int32_t waitMode, bool block, bool* wouldBlock, Call call)
{
    expired.store(false);
    for (;;) {
        const long n = call();
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (!wouldBlockError(errno))
            return -1;
        if (!block) {
            if (wouldBlock)
                *wouldBlock = true;
            return -1;
        }
        // Ready is only a hint, as another thread may take the data first, so the call is
        // repeated. Each round gets the full idle limit again, while the deadline stays fixed.
        if (waitLimited(waitMode, idleTimeout.load()) != WaitResult::Ready)
            return -1;
    }
}

int32_t Socket::receive(void* buffer, int32_t count, bool block, bool* wouldBlock)
{
    if (wouldBlock)
        *wouldBlock = false;
    Use use(*this);
    // A negative count would become a huge size_t.
    if (!use || count < 0)
        return -1;
    return int32_t(retry(kWaitRead, block, wouldBlock, [&] { return long(::recv(fd, buffer, size_t(count), 0)); }));
}

// May send fewer bytes than count; the caller sends the rest. MSG_NOSIGNAL turns a vanished peer
// into an error instead of a SIGPIPE that could end the process.
int32_t Socket::send(const void* bytes, int32_t count, bool block, bool* wouldBlock)
{
    if (wouldBlock)
        *wouldBlock = false;
    Use use(*this);
    if (!use || count < 0)
        return -1;
    return int32_t(retry(kWaitWrite, block, wouldBlock,
                         [&] { return long(::send(fd, bytes, size_t(count), MSG_NOSIGNAL)); }));
}

int32_t Socket::receiveFrom(void* buffer, int32_t count, uint32_t* address, uint16_t* port, bool block)
{
    Use use(*this);
    if (!use || count < 0)
        return -1;
    sockaddr_in from{};
    const long n = retry(kWaitRead, block, nullptr, [&] {
        // Set anew for each attempt, since recvfrom overwrites it.
        socklen_t length = sizeof from;
        return long(::recvfrom(fd, buffer, size_t(count), 0, reinterpret_cast<sockaddr*>(&from), &length));
    });
    if (n >= 0) {
        if (address)
            *address = from.sin_addr.s_addr;
        if (port)
            *port = ntohs(from.sin_port);
    }
    return int32_t(n);
}

int32_t Socket::sendTo(const void* bytes, int32_t count, uint32_t address, uint16_t port)
{
    Use use(*this);
    if (!use || count < 0)
        return -1;
    sockaddr_in to = makeAddress(address, port);
    return int32_t(retry(kWaitWrite, true, nullptr, [&] {
        return long(::sendto(fd, bytes, size_t(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof to));
    }));
}

int Socket::acceptConnection(bool block, bool* wouldBlock)
{
    if (wouldBlock)
        *wouldBlock = false;
    Use use(*this);
    if (!use)
        return -1;
    return int(retry(kWaitRead, block, wouldBlock, [&] {
        // accept4 sets both flags itself because Linux does not pass them on from the listening
        // socket.
        int accepted;
        // A connection that went away before it was taken: look for the next one.
        do
            accepted = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        while (accepted < 0 && errno == ECONNABORTED);
        return long(accepted);
    }));
}

bool Socket::connect(uint32_t address, uint16_t port, bool block)
{
    Use use(*this);
    if (!use)
        return false;
    sockaddr_in to = makeAddress(address, port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
        return true;
    // After EINTR the connection attempt carries on in the kernel, just as with EINPROGRESS, so
    // both lead to the wait.
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    if (!block)
        return false;
    expired.store(false);
    if (waitLimited(kWaitWrite, connectTimeout.load()) != WaitResult::Ready)
        return false;
    // Ready only means that the attempt has ended. A refused connection also wakes the poll, and
    // SO_ERROR tells the outcome.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool Socket::bind(uint32_t address, uint16_t port, bool reuseAddress)
{
    Use use(*this);
    if (!use)
        return false;
    if (reuseAddress) {
        // Has to precede bind to have an effect on it.
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in at = makeAddress(address, port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
}

bool Socket::listen(int32_t backlog)
{
    Use use(*this);
    return use && ::listen(fd, backlog) == 0;
}

bool Socket::setBroadcast(bool on)
{
    Use use(*this);
    int value = on ? 1 : 0;
    return use && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool Socket::localAddress(uint32_t* address, uint16_t* port)
{
    Use use(*this);
    if (!use)
        return false;
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    // An unbound socket reports port 0 here, where the Winsock call fails.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0 || sa.sin_family != AF_INET ||
        sa.sin_port == 0)
        return false;
    if (address)
        *address = sa.sin_addr.s_addr;
    if (port)
        *port = ntohs(sa.sin_port);
    return true;
}

bool Socket::peerAddress(uint32_t* address, uint16_t* port)
{
    Use use(*this);
    if (!use)
        return false;
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0 || sa.sin_family != AF_INET)
        return false;
    if (address)
        *address = sa.sin_addr.s_addr;
    if (port)
        *port = ntohs(sa.sin_port);
    return true;
}

// Needs all four decimal parts: "10.1" is refused. On failure the output is left alone, and a null
// address just tests the text.
bool parseDotted(const char* text, uint32_t* address)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    if (address)
        *address = parsed.s_addr;
    return true;
}

std::string formatDotted(uint32_t address)
{
    // In network order the first octet is the first byte in memory, whatever the byte order of the
    // machine.
    const auto* octets = reinterpret_cast<const uint8_t*>(&address);
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

bool resolveHost(const char* name, std::vector<uint32_t>& addresses)
{
    addresses.clear();
    if (!name || !*name)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type avoids an entry per type for the same address.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0 || !result)
        return false;
    for (addrinfo* entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        uint32_t address = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
        bool known = false;
        // Drops repeats but keeps the order of first appearance.
        for (uint32_t seen : addresses)
            known = known || seen == address;
        if (!known)
            addresses.push_back(address);
    }
    freeaddrinfo(result);
    return !addresses.empty();
}

bool localHostName(std::string& name)
{
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is held back and stays zero, so the text is terminated.
    if (gethostname(buffer, sizeof buffer - 1) != 0 || !buffer[0])
        return false;
    name = buffer;
    return true;
}

bool lookupAddress(uint32_t address, std::string& name, uint32_t* firstAddress)
{
    if (address == htonl(INADDR_ANY)) {
        // Bound to every local address: the entry is the local host's own.
        std::vector<uint32_t> addresses;
        if (!localHostName(name) || !resolveHost(name.c_str(), addresses))
            return false;
        // front is valid because resolveHost succeeds only with at least one address.
        if (firstAddress)
            *firstAddress = addresses.front();
        return true;
    }
    sockaddr_in sa = makeAddress(address, 0);
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of returning its digits as the
    // name.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return false;
    name = host;
    if (firstAddress)
        *firstAddress = address;
    return true;
}

} // namespace platform::net
