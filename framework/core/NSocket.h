#pragma once
// NSocket: one IPv4 system socket as a counted object. Each socket is used by
// one thread at a time, except close/cancel, which another thread calls to end
// a blocked receive, send, wait or accept; such a call then answers as failed
// (waitFor as ready) and the socket is never used again.

#include <cstdint>
#include <memory>

#include "framework/core/CmObject.h"

namespace platform::net {
class Socket;
}

class NSocket : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(NSocket, CmObject)

public:
    static constexpr int32_t kErrorCreate = -3001;
    static constexpr int32_t kErrorAddress = -3004;

    // Family, type and protocol numbers for create.
    static constexpr int32_t kFamilyIPv4 = 2;
    static constexpr int32_t kTypeStream = 1;
    static constexpr int32_t kTypeDatagram = 2;
    static constexpr int32_t kProtocolTcp = 6;
    static constexpr int32_t kProtocolUdp = 17;

    // Waiting modes.
    static constexpr int32_t kWaitRead = 0;
    static constexpr int32_t kWaitWrite = 1;
    static constexpr int32_t kWaitException = 2;

    NSocket();
    // Wraps an existing descriptor (an accepted connection): blocking, not closed.
    explicit NSocket(int64_t handle);
    // A socket owns its descriptor: copies would close it twice.
    NSocket(const NSocket&) = delete;
    NSocket& operator=(const NSocket&) = delete;
    ~NSocket() override;

    // 0, or kErrorCreate. A socket already marked non-blocking is made so.
    int32_t create(int32_t family, int32_t type, int32_t protocol);
    // Records the mode (also before create); -1 when an existing socket
    // cannot be switched (it was closed), the mark then unchanged.
    int32_t setNonBlocking(bool on);
    // As setNonBlocking, but -1 without a socket, and nothing recorded then.
    int32_t setNonBlockingIfOpen(bool on);
    bool isNonBlocking() const { return nonBlocking; }

    // A descriptor was obtained; stays true after close.
    bool isOpen() const;
    bool isClosed() const;
    // -1 when none was made; the value is kept after close.
    int64_t getHandle() const;

    // what: kWaitRead, kWaitWrite or kWaitException. timeout 0 waits without
    // limit, -1 only polls, otherwise milliseconds. True when ready; a socket
    // closed meanwhile (or a failed wait) also answers true: check isClosed.
    bool waitFor(int32_t what, int32_t timeout);
    bool waitReady(int32_t mode, int32_t timeout) { return waitFor(mode, timeout); }

    // Clears the buffer, then one receive: the count, 0 when the peer closed,
    // -1 on error (also after close).
    int32_t receive(void* buffer, int32_t count);
    // One send: the count sent or -1.
    int32_t send(const void* bytes, int32_t count);
    // Datagrams: one datagram of at most count bytes and its sender; -1 on error.
    int32_t receiveFrom(void* buffer, int32_t count, uint32_t* address, uint16_t* port);
    int32_t sendTo(const void* bytes, int32_t count, uint32_t address, uint16_t port);

    bool connect(uint32_t address, uint16_t port);
    bool bind(uint32_t address, uint16_t port, bool reuseAddress = false);
    bool listen(int32_t backlog);
    bool setBroadcast(bool on);

    // Address in network order, port in host order. 0, or kErrorAddress with
    // the port (when asked for) set to 0 and the address untouched.
    int32_t getLocalAddress(uint32_t* address, uint16_t* port);
    int32_t getPeerAddress(uint32_t* address, uint16_t* port);

    // A new socket over the next connection (the caller holds its only
    // reference), or null. Non-blocking sockets with retry look again every
    // 20 ms until a client comes or the socket is closed.
    NSocket* accept(bool retry);

    // Once: marks the socket closed, shuts it down both ways and closes it,
    // waking every thread blocked on it. System errors are ignored.
    void close();
    void cancel() { close(); }

    // Limits of blocking calls in milliseconds (0: none; none at first): a
    // connect, and each wait for bytes to arrive or room to send. Blocking
    // calls also fail once `atMs` of the steady clock (clockMs) passed (0: no end).
    void setTimeouts(int32_t connectMs, int32_t idleMs);
    void setDeadline(int64_t atMs);
    // The last blocking call failed because a limit ran out.
    bool hasTimedOut() const;
    static int64_t clockMs();

private:
    std::unique_ptr<platform::net::Socket> socket;
    bool nonBlocking = false;
};
