#include "framework/core/NStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/core/NSocket.h"
#include "platform/Net.h"

CM_REGISTER_CLASS(NStream);
CM_REGISTER_CLASS(NUDPStream);
CM_REGISTER_CLASS(NBroadcastStream);

namespace {

std::atomic<bool> networkAvailable{false};

// A host without a network still starts; the streams then stay inert.
bool startNetworkHook()
{
    NStream::startNetwork();
    return true;
}

bool stopNetworkHook()
{
    NStream::stopNetwork();
    return true;
}

[[maybe_unused]] FInitializer networkInitializer(&startNetworkHook, "NStream");
[[maybe_unused]] FTerminator networkTerminator(&stopNetworkHook, "NStream");

void registerNetworkStreamClass()
{
    registerHostClass(NStream::kClassId, &NStream::createHostInstance);
}

[[maybe_unused]] const char* const networkStreamInit = registerInitFunction("NStream", &registerNetworkStreamClass);

// Network byte order, as the sockets take it.
std::atomic<uint32_t> broadcastAddress{0xFFFFFFFFu};

int32_t chunkOf(int64_t count)
{
    return int32_t(std::min<int64_t>(count, INT32_MAX));
}

} // namespace

// ---------------------------------------------------------------------------
// Network layer

bool NStream::startNetwork()
{
    bool started = platform::net::startup();
    if (started)
        networkAvailable.store(true, std::memory_order_release);
    return started;
}

void NStream::stopNetwork()
{
    if (networkAvailable.exchange(false, std::memory_order_acq_rel))
        platform::net::cleanup();
}

bool NStream::isNetworkAvailable()
{
    return networkAvailable.load(std::memory_order_acquire);
}

FUnknown* NStream::createHostInstance()
{
    auto* stream = new (std::nothrow) NStream();
    return stream ? static_cast<FUnknown*>(stream->getIBStream()) : nullptr;
}

// ---------------------------------------------------------------------------
// NStream

NStream::NStream()
{
    if (isNetworkAvailable())
        setByteOrder(1);
}

NStream::NStream(NSocket* accepted) : socket(accepted)
{
    setByteOrder(1);
    if (isNetworkAvailable())
        updateRemoteAddress();
}

NStream::NStream(const NStream& other)
    : FStream(other),
      connected(other.connected),
      remoteAddress(other.remoteAddress),
      remotePort(other.remotePort),
      localAddress(other.localAddress),
      localPort(other.localPort),
      bytesReceived(other.bytesReceived),
      connectTimeout(other.connectTimeout),
      readTimeout(other.readTimeout)
{
    cancelled.store(other.isCancelled());
    socket = other.holdSocket();
    echoStream = other.echoStream;
    if (echoStream)
        echoStream->addReference();
}

NStream::~NStream()
{
    // Released whether or not the network is still up: the socket closes on
    // its last release and nothing else would give the references back.
    clearEchoStream();
    replaceSocket(nullptr);
}

NSocket* NStream::holdSocket() const
{
    std::lock_guard<std::mutex> guard(socketLock);
    if (socket)
        socket->addReference();
    return socket;
}

bool NStream::replaceSocket(NSocket* next)
{
    NSocket* previous;
    {
        std::lock_guard<std::mutex> guard(socketLock);
        previous = socket;
        socket = next;
        // A cancel that came first also ends the new socket.
        if (next && isCancelled())
            next->close();
    }
    if (previous)
        previous->removeReference();
    return !(next && isCancelled());
}

void NStream::echo(const void* bytes, int64_t count)
{
    if (echoStream && count > 0)
        echoStream->write(bytes, count);
}

void NStream::setEchoStream(FStream* stream)
{
    if (stream == echoStream)
        return;
    if (stream)
        stream->addReference();
    clearEchoStream();
    echoStream = stream;
}

void NStream::clearEchoStream()
{
    if (echoStream) {
        echoStream->removeReference();
        echoStream = nullptr;
    }
}

bool NStream::connectSocket(const char* host, int32_t port, int32_t type, int32_t protocol)
{
    if (!isNetworkAvailable())
        return false;
    connected = false;
    auto* next = new (std::nothrow) NSocket();
    if (!next)
        return false;
    if (next->create(NSocket::kFamilyIPv4, type, protocol) != 0) {
        next->removeReference();
        replaceSocket(nullptr);
        return false;
    }
    if (!replaceSocket(next))
        return false;
    if (port < 0 || port > 0xFFFF)
        return false;
    // Datagram sockets wait for datagrams as long as their owner wants.
    next->setTimeouts(connectTimeout, type == NSocket::kTypeStream ? readTimeout : 0);

    uint32_t address = 0;
    if (!platform::net::parseDotted(host, &address)) {
        std::vector<uint32_t> addresses;
        if (!platform::net::resolveHost(host, addresses))
            return false;
        address = addresses.front();
    }
    if (!next->connect(address, uint16_t(port)) || next->isClosed())
        return false;
    updateLocalAddress();
    updateRemoteAddress();
    connected = true;
    return true;
}

void NStream::setTimeouts(int32_t connectMs, int32_t readMs)
{
    connectTimeout = std::max(connectMs, 0);
    readTimeout = std::max(readMs, 0);
    if (NSocket* held = holdSocket()) {
        held->setTimeouts(connectTimeout, readTimeout);
        held->removeReference();
    }
}

void NStream::setReadDeadline(int32_t ms)
{
    if (NSocket* held = holdSocket()) {
        held->setDeadline(ms > 0 ? NSocket::clockMs() + ms : 0);
        held->removeReference();
    }
}

bool NStream::hasTimedOut() const
{
    NSocket* held = holdSocket();
    if (!held)
        return false;
    const bool timedOut = held->hasTimedOut();
    held->removeReference();
    return timedOut;
}

bool NStream::connect(const char* host, int32_t port, int32_t protocol)
{
    return connectSocket(host, port, NSocket::kTypeStream, protocol);
}

bool NStream::disconnect()
{
    if (!isNetworkAvailable())
        return false;
    if (NSocket* held = holdSocket()) {
        held->close();
        held->removeReference();
    }
    connected = false;
    return true;
}

void NStream::cancel()
{
    if (!isNetworkAvailable() || cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    if (NSocket* held = holdSocket()) {
        held->close();
        held->removeReference();
    }
}

int64_t NStream::read(void* buffer, int64_t count)
{
    if (!isNetworkAvailable() || !buffer || count <= 0)
        return 0;
    NSocket* held = holdSocket();
    if (!held)
        return 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        int32_t received = held->receive(bytes + total, chunkOf(count - total));
        if (received <= 0)
            break;
        total += received;
    }
    held->removeReference();
    bytesReceived += total;
    echo(bytes, total);
    return total;
}

int64_t NStream::write(const void* buffer, int64_t count)
{
    if (!isNetworkAvailable() || !buffer || count <= 0)
        return 0;
    NSocket* held = holdSocket();
    if (!held)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int64_t total = 0;
    bool failedAtOnce = false;
    while (total < count) {
        int32_t sent = held->send(bytes + total, chunkOf(count - total));
        if (sent <= 0) {
            failedAtOnce = total == 0 && sent < 0;
            break;
        }
        total += sent;
    }
    held->removeReference();
    echo(bytes, total);
    return failedAtOnce ? -1 : total;
}

int32_t NStream::readString(FString& line)
{
    if (!isNetworkAvailable())
        return -1;
    line.assign(nullptr);
    std::string text;
    bool ended = false;
    while (!isCancelled()) {
        char byte = 0;
        if (read(&byte, 1) != 1) {
            ended = true;
            break;
        }
        text.push_back(byte);
        if (byte == '\n' || byte == '\0')
            break;
        // A peer that never ends its line cannot make us hold all it sends.
        if (text.size() > size_t(kMaxLineLength))
            return -1;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    line.assign(text.data(), int32_t(text.size()));
    if (isCancelled())
        return -1;
    if (ended && text.empty())
        return -1;
    return int32_t(text.size());
}

void NStream::updateLocalAddress()
{
    if (!isNetworkAvailable())
        return;
    localAddress.assign(nullptr);
    NSocket* held = holdSocket();
    if (!held)
        return;
    uint32_t address = 0;
    uint16_t port = 0;
    if (held->getLocalAddress(&address, &port) == 0) {
        localPort = port;
        std::string name;
        uint32_t first = 0;
        if (platform::net::lookupAddress(address, name, &first))
            localAddress.assign(platform::net::formatDotted(first).c_str());
    }
    held->removeReference();
}

void NStream::updateRemoteAddress()
{
    if (!isNetworkAvailable())
        return;
    remoteAddress.assign(" ");
    NSocket* held = holdSocket();
    if (!held)
        return;
    uint32_t address = 0;
    uint16_t port = 0;
    bool known = held->getPeerAddress(&address, &port) == 0;
    remotePort = port;
    if (known)
        remoteAddress.assign(platform::net::formatDotted(address).c_str());
    held->removeReference();
}

// ---------------------------------------------------------------------------
// NUDPStream

bool NUDPStream::connect(const char* host, int32_t port, int32_t protocol)
{
    return connectSocket(host, port, NSocket::kTypeDatagram, protocol);
}

// ---------------------------------------------------------------------------
// NBroadcastStream

NBroadcastStream::NBroadcastStream(int16_t role) : role(role)
{
    setByteOrder(1);
}

bool NBroadcastStream::bind(int32_t newPort)
{
    if (!isNetworkAvailable())
        return false;
    port = int16_t(newPort);
    auto* next = new (std::nothrow) NSocket();
    if (!next)
        return false;
    if (next->create(NSocket::kFamilyIPv4, NSocket::kTypeDatagram, NSocket::kProtocolUdp) != 0) {
        next->removeReference();
        replaceSocket(nullptr);
        return false;
    }
    if (!replaceSocket(next))
        return false;
    if (role == kSender)
        return next->setBroadcast(true);
    // Every instance on the host hears the same port's datagrams.
    if (!next->bind(0, uint16_t(port), true))
        return false;
    updateLocalAddress();
    return true;
}

bool NBroadcastStream::setBroadcastAddress(const char* dotted)
{
    uint32_t address = 0;
    if (!platform::net::parseDotted(dotted, &address))
        return false;
    broadcastAddress.store(address, std::memory_order_relaxed);
    return true;
}

FString NBroadcastStream::getBroadcastAddress()
{
    return FString(platform::net::formatDotted(broadcastAddress.load(std::memory_order_relaxed)).c_str());
}

bool NBroadcastStream::setName(FString)
{
    return false;
}

int64_t NBroadcastStream::read(void* buffer, int64_t count)
{
    if (!isNetworkAvailable() || role != kReceiver || !buffer || count <= 0)
        return 0;
    NSocket* held = holdSocket();
    if (!held)
        return 0;
    int64_t result = 0;
    held->waitFor(NSocket::kWaitRead, 0);
    if (!held->isClosed()) {
        uint32_t address = 0;
        uint16_t from = 0;
        int32_t received = held->receiveFrom(buffer, chunkOf(count), &address, &from);
        if (received >= 0) {
            remotePort = from;
            remoteAddress.assign(platform::net::formatDotted(address).c_str());
            result = received;
        }
    }
    held->removeReference();
    return result;
}

int64_t NBroadcastStream::write(const void* bytes, int64_t count)
{
    if (!isNetworkAvailable() || role != kSender)
        return 0;
    NSocket* held = holdSocket();
    if (!held)
        return -1;
    int64_t result = held->sendTo(bytes, chunkOf(count), broadcastAddress.load(std::memory_order_relaxed), uint16_t(port));
    held->removeReference();
    return result;
}

// ---------------------------------------------------------------------------
// Base64

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

bool decodeBase64Char(char& character)
{
    const char c = character;
    if (c >= 'A' && c <= 'Z')
        character = char(c - 'A');
    else if (c >= 'a' && c <= 'z')
        character = char(c - 'a' + 26);
    else if (c >= '0' && c <= '9')
        character = char(c - '0' + 52);
    else if (c == '+')
        character = 62;
    else if (c == '/')
        character = 63;
    else
        return false;
    return true;
}

char* base64BufferSize(const char* text, bool encode)
{
    size_t length = text ? std::strlen(text) : 0;
    if (length == 0)
        return nullptr;
    size_t size = encode ? (length + 2) / 3 * 4 + 1 : length / 4 * 3 + 1;
    return static_cast<char*>(std::calloc(size, 1));
}

bool encodeBase64(FString& string)
{
    const char* text = string.text();
    size_t length = std::strlen(text);
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<uint8_t>(text[i]) >= 128)
            return false;
    char* out = base64BufferSize(text, true);
    if (!out)
        return false;
    size_t o = 0;
    for (size_t i = 0; i < length; i += 3) {
        uint32_t group = uint32_t(uint8_t(text[i])) << 16;
        size_t have = std::min<size_t>(3, length - i);
        if (have > 1)
            group |= uint32_t(uint8_t(text[i + 1])) << 8;
        if (have > 2)
            group |= uint8_t(text[i + 2]);
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = have > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = have > 2 ? kAlphabet[group & 63] : '=';
    }
    string.adopt(out);
    return true;
}

bool decodeBase64(FString& string)
{
    const char* text = string.text();
    size_t length = std::strlen(text);
    if (length == 0 || length % 4 != 0)
        return false;
    // Padding only in the last two places, and nothing but padding after it.
    size_t data = length;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '=')
            continue;
        if (i + 2 < length)
            return false;
        for (size_t j = i + 1; j < length; ++j)
            if (text[j] != '=')
                return false;
        data = i;
        break;
    }
    char* out = base64BufferSize(text, false);
    if (!out)
        return false;
    size_t o = 0;
    uint32_t bits = 0;
    int32_t held = 0;
    for (size_t i = 0; i < data; ++i) {
        char value = text[i];
        if (!decodeBase64Char(value)) {
            std::free(out);
            return false;
        }
        bits = (bits << 6) | uint32_t(uint8_t(value));
        held += 6;
        if (held >= 8) {
            held -= 8;
            uint8_t byte = uint8_t(bits >> held);
            if (byte >= 128) {
                std::free(out);
                return false;
            }
            out[o++] = char(byte);
        }
    }
    out[o] = 0;
    string.adopt(out);
    return true;
}
