#pragma once
// Network connections as streams: NStream (a TCP connection, also the stream a
// server hands out for an accepted connection), NUDPStream (a UDP socket with
// a default peer) and NBroadcastStream (UDP broadcasts on one port). Typed
// values travel in network byte order. The network layer is started by the
// "NStream" start-up hook; until then every operation is inert.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/FStream.h"
#include "framework/core/FString.h"

class NSocket;

class NStream : public FStream
{
    CM_DECLARE_REGISTERED_CLASS(NStream, FStream)

public:
    // Host class id; creation by it gives a new unconnected stream.
    static constexpr FUID kClassId{0xC43DB558, 0x6A6A11D6, 0x8E300003, 0x930B0DAE};

    // The process-wide availability of the network layer. The start-up hook
    // calls startNetwork, the shut-down hook stopNetwork.
    static bool startNetwork();
    static void stopNetwork();
    static bool isNetworkAvailable();

    NStream();
    // Over an accepted connection: takes over the caller's reference.
    explicit NStream(NSocket* accepted);
    // Shares the socket and the echo stream (a reference each).
    NStream(const NStream& other);
    NStream& operator=(const NStream&) = delete;
    ~NStream() override;

    // Opens a connection to a dotted address or a host name (first address).
    virtual bool connect(const char* host, int32_t port, int32_t protocol);
    // Shuts the connection down and closes it.
    virtual bool disconnect();
    // Longest line readString takes.
    static constexpr int32_t kMaxLineLength = 64 * 1024;

    // Limits of the TCP connections a stream makes, in milliseconds (0: none):
    // the connect, and each wait for the peer's next bytes (or for room to
    // send). A connection accepted by a server has none.
    static constexpr int32_t kDefaultConnectTimeout = 30 * 1000;
    static constexpr int32_t kDefaultReadTimeout = 60 * 1000;
    // For the next connect (and the present connection).
    void setTimeouts(int32_t connectMs, int32_t readMs);
    // Reads fail once this many milliseconds from now have passed, however
    // slowly bytes keep coming (a whole answer must arrive in time); 0 ends the limit.
    void setReadDeadline(int32_t ms);
    // The last connect, read or write failed because a limit ran out.
    bool hasTimedOut() const;

    // One text line without its LF (or CR LF): its length, or -1 when
    // cancelled, when the connection ended before any byte of the line, or
    // when the line grows beyond kMaxLineLength (the line then empty).
    virtual int32_t readString(FString& line);
    // From another thread: ends a blocked read; final.
    virtual void cancel();

    // Blocks until count bytes arrived or the connection ended; the total.
    int64_t read(void* buffer, int64_t count) override;
    // The count sent; -1 when the very first send failed.
    int64_t write(const void* bytes, int64_t count) override;
    int64_t seek(int64_t, int32_t) override { return 0; }
    // Bytes received so far.
    int64_t tell() override { return bytesReceived; }
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    void rewind() override { bytesReceived = 0; }
    void flush() override {}
    void setMonitor(UProgressHook*) override {}

    // Receives a copy of every byte received and sent (a reference kept).
    void setEchoStream(FStream* stream);
    void clearEchoStream();
    FStream* getEchoStream() const { return echoStream; }

    void updateLocalAddress();
    void updateRemoteAddress();

    bool isConnected() const { return connected; }
    bool isCancelled() const { return cancelled.load(std::memory_order_acquire); }
    const FString& getRemoteAddress() const { return remoteAddress; }
    uint16_t getRemotePort() const { return remotePort; }
    const FString& getLocalAddress() const { return localAddress; }
    uint16_t getLocalPort() const { return localPort; }
    // The socket (no reference added); null before connect.
    NSocket* getSocket() const { return socket; }

    static FUnknown* createHostInstance();

protected:
    // Makes a socket of the type, resolves and connects; shared with NUDPStream.
    bool connectSocket(const char* host, int32_t port, int32_t type, int32_t protocol);
    // Installs a new socket (a reference taken over), releasing the previous
    // one; false (the socket closed) when the stream was cancelled.
    bool replaceSocket(NSocket* next);
    // The socket with a reference added, or null.
    NSocket* holdSocket() const;
    void echo(const void* bytes, int64_t count);

    NSocket* socket = nullptr;
    std::atomic<bool> cancelled{false};
    bool connected = false;
    FString remoteAddress;
    uint16_t remotePort = 0;
    FString localAddress;
    uint16_t localPort = 0;
    int64_t bytesReceived = 0;
    FStream* echoStream = nullptr;
    int32_t connectTimeout = kDefaultConnectTimeout;
    int32_t readTimeout = kDefaultReadTimeout;

private:
    // Guards the socket pointer against a cancel from another thread.
    mutable std::mutex socketLock;
};

class NUDPStream : public NStream
{
    CM_DECLARE_REGISTERED_CLASS(NUDPStream, NStream)

public:
    NUDPStream() = default;
    NUDPStream(const NUDPStream& other) = default;

    // A datagram socket: later sends go to that peer, only its datagrams arrive.
    bool connect(const char* host, int32_t port, int32_t protocol) override;
};

class NBroadcastStream : public NStream
{
    CM_DECLARE_REGISTERED_CLASS(NBroadcastStream, NStream)

public:
    static constexpr int16_t kSender = 0;
    static constexpr int16_t kReceiver = 1;

    static constexpr const char* kLimitedBroadcast = "255.255.255.255";

    explicit NBroadcastStream(int16_t role = kSender);
    NBroadcastStream(const NBroadcastStream& other) = default;

    // A new datagram socket for the port: a sender switches broadcasting on,
    // a receiver binds to any local address on the port.
    bool bind(int32_t port);

    // Nothing to end: true.
    bool disconnect() override { return true; }
    int32_t readString(FString&) override { return 0; }
    // Kept for the slot; does nothing.
    virtual bool setName(FString name);

    // Receiver only: waits for one datagram (0 when cancelled meanwhile) and
    // notes its sender as the remote address and port.
    int64_t read(void* buffer, int64_t count) override;
    // Where senders send, for the process: 255.255.255.255 unless a test
    // keeps its datagrams on loopback (127.255.255.255). False for a text
    // that is no dotted address.
    static bool setBroadcastAddress(const char* dotted);
    static FString getBroadcastAddress();

    // Sender only: one datagram to the broadcast address on the port; what the system answered.
    int64_t write(const void* bytes, int64_t count) override;
    using NStream::read;
    using NStream::write;

    int16_t getPort() const { return port; }
    int16_t getRole() const { return role; }

private:
    int16_t port = 0;
    int16_t role = kSender;
};

// Base64 (RFC 4648 section 4) of a string in place; the string is unchanged
// on failure. Encoding refuses an empty text and bytes of 128 or more;
// decoding refuses a length that is not a multiple of 4, misplaced padding,
// characters outside the alphabet and decoded bytes of 128 or more.
bool encodeBase64(FString& string);
bool decodeBase64(FString& string);
// One character to its 6-bit value in place; false outside the alphabet.
bool decodeBase64Char(char& character);
// A zeroed buffer (free() it) for the coded form of the text: (length + 2) /
// 3 * 4 + 1 bytes to encode, length / 4 * 3 + 1 to decode; null for an empty text.
char* base64BufferSize(const char* text, bool encode);
