#pragma once
// IPv4 sockets over BSD sockets, with the Winsock manners the framework was
// written against: a socket closed from one thread ends every wait, receive,
// send, connect or accept blocked on it in another thread.
//
// The descriptor itself is always non-blocking; blocking calls wait in poll()
// on the socket and on a wake-up eventfd that close() signals. close() marks
// the socket closed at once, but the descriptor is given back to the system
// only when no call is using it any more, so a blocked call never touches a
// descriptor number that the system may already have handed to someone else.
//
// Addresses are 32-bit IPv4 addresses in network byte order; ports are in
// host byte order.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform::net {

// Family, type and protocol numbers as the framework passes them.
constexpr int32_t kFamilyIPv4 = 2;
constexpr int32_t kTypeStream = 1;
constexpr int32_t kTypeDatagram = 2;
constexpr int32_t kProtocolTcp = 6;
constexpr int32_t kProtocolUdp = 17;

// Waiting modes.
constexpr int32_t kWaitRead = 0;
constexpr int32_t kWaitWrite = 1;
constexpr int32_t kWaitException = 2;

enum class WaitResult { Ready, Timeout, Closed, Failed };

// Starts and ends the use of the socket layer (kept for symmetry with the
// framework's start-up hooks; nothing to do on this platform but to answer).
bool startup();
void cleanup();

class Socket
{
public:
    Socket() = default;
    // Adopts a descriptor (made non-blocking and close-on-exec here).
    explicit Socket(int descriptor);
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool create(int32_t family, int32_t type, int32_t protocol);
    // The descriptor number (kept after close, as the system's handle value); -1 when none was made.
    int handle() const { return fd; }
    bool exists() const { return fd >= 0; }
    bool isClosed() const;

    // timeoutMs: 0 without limit, -1 polls, otherwise milliseconds.
    WaitResult wait(int32_t mode, int32_t timeoutMs);

    // With block false the calls answer at once (-1 with wouldBlock set when
    // they would have to wait). -1 on any error or once closed.
    int32_t receive(void* buffer, int32_t count, bool block, bool* wouldBlock = nullptr);
    int32_t send(const void* bytes, int32_t count, bool block, bool* wouldBlock = nullptr);
    int32_t receiveFrom(void* buffer, int32_t count, uint32_t* address, uint16_t* port, bool block);
    int32_t sendTo(const void* bytes, int32_t count, uint32_t address, uint16_t port);
    // The accepted descriptor or -1.
    int acceptConnection(bool block, bool* wouldBlock = nullptr);

    bool connect(uint32_t address, uint16_t port, bool block);
    bool bind(uint32_t address, uint16_t port, bool reuseAddress);
    bool listen(int32_t backlog);
    bool setBroadcast(bool on);

    // False for an unbound (port 0) or unconnected socket.
    bool localAddress(uint32_t* address, uint16_t* port);
    bool peerAddress(uint32_t* address, uint16_t* port);

    // Once: marks the socket closed, shuts it down both ways and wakes every
    // waiter; the descriptor is released when the last call using it leaves.
    void close();

    // Limits of blocking calls in milliseconds, 0 for none: connectMs for a
    // connect, idleMs for each wait for bytes to arrive or room to send. A
    // peer that accepts and never answers cannot hold a caller for ever.
    void setTimeouts(int32_t connectMs, int32_t idleMs);
    // Blocking calls also fail once the steady clock (clockMs) passes this
    // time, however slowly bytes keep coming; 0 for none.
    void setDeadline(int64_t atMs);
    // A blocking call failed because a limit ran out (cleared by the next call).
    bool timedOut() const { return expired.load(); }
    static int64_t clockMs();

private:
    class Use;
    bool enter();
    void leave();
    void releaseDescriptor();
    bool makeWakeup();
    WaitResult waitLocked(int32_t mode, int32_t timeoutMs);
    // A wait of a blocking call: the idle limit and the deadline apply.
    WaitResult waitLimited(int32_t mode, int32_t idleMs);
    template <class Call>
    long retry(int32_t waitMode, bool block, bool* wouldBlock, Call call);

    int fd = -1;
    int wakeFd = -1;
    mutable std::mutex mutex;
    int users = 0;
    bool closed = false;
    bool released = false;
    std::atomic<int32_t> connectTimeout{0};
    std::atomic<int32_t> idleTimeout{0};
    std::atomic<int64_t> deadline{0};
    std::atomic<bool> expired{false};
};

// Dotted IPv4 text (a.b.c.d) into an address; false for anything else.
bool parseDotted(const char* text, uint32_t* address);
std::string formatDotted(uint32_t address);
// Every IPv4 address of a host name, in the order the host database answers.
bool resolveHost(const char* name, std::vector<uint32_t>& addresses);
// The local host name; false when the system has none.
bool localHostName(std::string& name);
// The host database entry of an address: its name and its first address.
// The wildcard address stands for the local host.
bool lookupAddress(uint32_t address, std::string& name, uint32_t* firstAddress);

} // namespace platform::net
