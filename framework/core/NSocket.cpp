#include "framework/core/NSocket.h"

#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FInitializer.h"
#include "platform/Net.h"

CM_REGISTER_CLASS(NSocket);

namespace {

// The socket layer starts with the module; a failure shows later as sockets
// that cannot be made, so the module start goes on.
bool startSockets()
{
    platform::net::startup();
    return true;
}

bool stopSockets()
{
    platform::net::cleanup();
    return true;
}

[[maybe_unused]] FInitializer socketInitializer(&startSockets, "NSocket");
[[maybe_unused]] FTerminator socketTerminator(&stopSockets, "NSocket");
// Step of a non-blocking accept that waits for a client.
constexpr int32_t kAcceptRetryMs = 20;
} // namespace

NSocket::NSocket() : socket(std::make_unique<platform::net::Socket>()) {}

NSocket::NSocket(int64_t handle) : socket(std::make_unique<platform::net::Socket>(int(handle))) {}

NSocket::~NSocket()
{
    close();
}

int32_t NSocket::create(int32_t family, int32_t type, int32_t protocol)
{
    if (!socket->create(family, type, protocol))
        return kErrorCreate;
    // Descriptors are non-blocking underneath; the mark decides whether calls wait.
    return 0;
}

int32_t NSocket::setNonBlocking(bool on)
{
    if (socket->exists() && socket->isClosed())
        return -1;
    nonBlocking = on;
    return 0;
}

int32_t NSocket::setNonBlockingIfOpen(bool on)
{
    if (!socket->exists())
        return -1;
    return setNonBlocking(on);
}

bool NSocket::isOpen() const
{
    return socket->exists();
}

bool NSocket::isClosed() const
{
    return socket->isClosed();
}

int64_t NSocket::getHandle() const
{
    return socket->handle();
}

bool NSocket::waitFor(int32_t what, int32_t timeout)
{
    // Only a timeout answers "not ready"; a closed socket or a failed wait
    // wakes the caller, who then looks at the closed flag.
    return socket->wait(what, timeout) != platform::net::WaitResult::Timeout;
}

int32_t NSocket::receive(void* buffer, int32_t count)
{
    if (!buffer || count < 0)
        return -1;
    std::memset(buffer, 0, size_t(count));
    return socket->receive(buffer, count, !nonBlocking);
}

int32_t NSocket::send(const void* bytes, int32_t count)
{
    if (!bytes || count < 0)
        return -1;
    return socket->send(bytes, count, !nonBlocking);
}

int32_t NSocket::receiveFrom(void* buffer, int32_t count, uint32_t* address, uint16_t* port)
{
    if (!buffer || count < 0)
        return -1;
    return socket->receiveFrom(buffer, count, address, port, !nonBlocking);
}

int32_t NSocket::sendTo(const void* bytes, int32_t count, uint32_t address, uint16_t port)
{
    if (!bytes || count < 0)
        return -1;
    return socket->sendTo(bytes, count, address, port);
}

bool NSocket::connect(uint32_t address, uint16_t port)
{
    return socket->connect(address, port, !nonBlocking);
}

bool NSocket::bind(uint32_t address, uint16_t port, bool reuseAddress)
{
    return socket->bind(address, port, reuseAddress);
}

bool NSocket::listen(int32_t backlog)
{
    return socket->listen(backlog);
}

bool NSocket::setBroadcast(bool on)
{
    return socket->setBroadcast(on);
}

int32_t NSocket::getLocalAddress(uint32_t* address, uint16_t* port)
{
    if (socket->localAddress(address, port))
        return 0;
    if (port)
        *port = 0;
    return kErrorAddress;
}

int32_t NSocket::getPeerAddress(uint32_t* address, uint16_t* port)
{
    if (socket->peerAddress(address, port))
        return 0;
    if (port)
        *port = 0;
    return kErrorAddress;
}

NSocket* NSocket::accept(bool retry)
{
    int accepted = -1;
    if (nonBlocking) {
        while (!socket->isClosed()) {
            bool wouldBlock = false;
            accepted = socket->acceptConnection(false, &wouldBlock);
            if (accepted >= 0 || !wouldBlock || !retry)
                break;
            // Waits in steps rather than sleeping, so a close ends it at once.
            socket->wait(kWaitRead, kAcceptRetryMs);
        }
        if (accepted < 0 || socket->isClosed()) {
            if (accepted >= 0) {
                platform::net::Socket discard(accepted);
            }
            return nullptr;
        }
    } else {
        accepted = socket->acceptConnection(true);
        if (accepted < 0)
            return nullptr;
    }
    auto* connection = new (std::nothrow) NSocket(int64_t(accepted));
    if (!connection) {
        platform::net::Socket discard(accepted);
        return nullptr;
    }
    if (connection->isClosed()) {
        connection->removeReference();
        return nullptr;
    }
    connection->nonBlocking = nonBlocking;
    return connection;
}

void NSocket::close()
{
    socket->close();
}

void NSocket::setTimeouts(int32_t connectMs, int32_t idleMs)
{
    socket->setTimeouts(connectMs, idleMs);
}

void NSocket::setDeadline(int64_t atMs)
{
    socket->setDeadline(atMs);
}

bool NSocket::hasTimedOut() const
{
    return socket->timedOut();
}

int64_t NSocket::clockMs()
{
    return platform::net::Socket::clockMs();
}
