#include "framework/foundation/FUrlStream.h"

#include <algorithm>
#include <climits>

#include "framework/core/CmClassRecord.h"
#include "framework/core/NSocket.h"
#include "platform/Tls.h"

CM_REGISTER_CLASS(FUrlStream);

// The socket as the transport of a TLS session; it holds its own reference,
// so a cancel that closes the socket ends a blocked handshake or read.
struct FUrlStream::TlsChannel final : platform::tls::Transport
{
    explicit TlsChannel(NSocket* held) : socket(held) {}
    ~TlsChannel()
    {
        if (socket)
            socket->removeReference();
    }
    int32_t receive(void* buffer, int32_t count) override { return socket->receive(buffer, count); }
    int32_t send(const void* bytes, int32_t count) override { return socket->send(bytes, count); }

    NSocket* socket;
    // Declared last: ends before the transport it uses.
    platform::tls::Session session;
};

FUrlStream::FUrlStream(FUrl* owner) : url(owner) {}

FUrlStream::FUrlStream(const FUrlStream& other) : NStream(other)
{
    // The TLS session cannot be shared: a copy of a secure stream must not
    // put plain bytes on its connection, so it gets none.
    if (other.tls) {
        replaceSocket(nullptr);
        connected = false;
    }
}

FUrlStream::~FUrlStream() = default;

bool FUrlStream::startTls(const char* hostName)
{
    tls.reset();
    tlsError.assign(nullptr);
    NSocket* held = holdSocket();
    if (!held || !isConnected()) {
        if (held)
            held->removeReference();
        tlsError.assign("not connected");
        return false;
    }
    auto channel = std::make_unique<TlsChannel>(held);
    if (!channel->session.connect(*channel, hostName)) {
        tlsError.assign(channel->session.error().c_str());
        channel.reset();
        NStream::disconnect();
        return false;
    }
    tls = std::move(channel);
    return true;
}

int64_t FUrlStream::read(void* buffer, int64_t count)
{
    if (!tls)
        return NStream::read(buffer, count);
    if (!isNetworkAvailable() || !buffer || count <= 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count && !isCancelled()) {
        int32_t received = tls->session.read(bytes + total, int32_t(std::min<int64_t>(count - total, INT_MAX)));
        if (received <= 0)
            break;
        total += received;
    }
    bytesReceived += total;
    echo(bytes, total);
    return total;
}

int64_t FUrlStream::write(const void* buffer, int64_t count)
{
    if (!tls)
        return NStream::write(buffer, count);
    if (!isNetworkAvailable() || !buffer || count <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        int32_t sent = tls->session.write(bytes + total, int32_t(std::min<int64_t>(count - total, INT_MAX)));
        if (sent <= 0)
            break;
        total += sent;
    }
    echo(bytes, total);
    return total == 0 ? -1 : total;
}

bool FUrlStream::disconnect()
{
    if (tls && !isCancelled())
        tls->session.shutdown();
    bool done = NStream::disconnect();
    tls.reset();
    return done;
}
