#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/Net.h"
#include "platform/Thread.h"
#include "tests/platform/BlockedThreads.h"

using platform::net::Socket;
using platform::net::WaitResult;

namespace {

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Runs a blocking call on a thread, closes the socket from this one and
// expects the call to come back; a call that stays blocked ends the run.
template <class Result>
Result closeWhileBlocked(Socket& socket, std::function<Result()> call)
{
    std::atomic<platform::ThreadId> caller{0};
    auto result = std::async(std::launch::async, [&] {
        caller = platform::currentThreadId();
        return call();
    });
    // Once the call blocks in the system (or has already come back).
    blockedthreads::await([&] {
        return (caller != 0 && blockedthreads::systemCall(caller) >= 0)
               || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    socket.close();
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        std::fprintf(stderr, "watchdog: a call blocked on a closed socket did not return\n");
        std::_Exit(1);
    }
    return result.get();
}

struct Listener
{
    Socket socket;
    uint16_t port = 0;

    Listener()
    {
        EXPECT_TRUE(socket.create(platform::net::kFamilyIPv4, platform::net::kTypeStream, platform::net::kProtocolTcp));
        EXPECT_TRUE(socket.bind(kLoopback, 0, false));
        EXPECT_TRUE(socket.listen(4));
        EXPECT_TRUE(socket.localAddress(nullptr, &port));
    }
};

} // namespace

TEST(NetTest, CloseFromAnotherThreadEndsEveryBlockedCall)
{
    // Accept on a listener.
    {
        Listener listener;
        int accepted = closeWhileBlocked<int>(listener.socket, [&] { return listener.socket.acceptConnection(true); });
        EXPECT_EQ(accepted, -1);
    }
    // Receive on a connected socket whose peer sends nothing.
    {
        Listener listener;
        Socket client;
        ASSERT_TRUE(client.create(platform::net::kFamilyIPv4, platform::net::kTypeStream, platform::net::kProtocolTcp));
        ASSERT_TRUE(client.connect(kLoopback, listener.port, true));
        Socket server(listener.socket.acceptConnection(true));
        char buffer[8];
        EXPECT_EQ(closeWhileBlocked<int32_t>(client, [&] { return client.receive(buffer, 8, true); }), -1);
    }
    // A send that waits for room the peer never makes.
    {
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        Socket full(ends[0]);
        std::vector<char> bytes(1 << 20, 'x');
        EXPECT_GT(full.send(bytes.data(), int32_t(bytes.size()), true), 0);
        EXPECT_EQ(closeWhileBlocked<int32_t>(full, [&] { return full.send(bytes.data(), int32_t(bytes.size()), true); }),
                  -1);
        ::close(ends[1]);
    }
    // A datagram receive and an unlimited wait on an unconnected UDP socket.
    {
        Socket udp;
        ASSERT_TRUE(udp.create(platform::net::kFamilyIPv4, platform::net::kTypeDatagram, platform::net::kProtocolUdp));
        ASSERT_TRUE(udp.bind(kLoopback, 0, false));
        char buffer[8];
        EXPECT_EQ(closeWhileBlocked<int32_t>(udp, [&] { return udp.receiveFrom(buffer, 8, nullptr, nullptr, true); }), -1);
    }
    {
        Socket udp;
        ASSERT_TRUE(udp.create(platform::net::kFamilyIPv4, platform::net::kTypeDatagram, platform::net::kProtocolUdp));
        ASSERT_TRUE(udp.bind(kLoopback, 0, false));
        EXPECT_EQ(closeWhileBlocked<WaitResult>(udp, [&] { return udp.wait(platform::net::kWaitRead, 0); }),
                  WaitResult::Closed);
    }
}

TEST(NetTest, ClosedSocketIsNeverUsedAgainAndItsDescriptorIsClosedOnce)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    Socket socket;
    ASSERT_TRUE(socket.create(platform::net::kFamilyIPv4, platform::net::kTypeDatagram, platform::net::kProtocolUdp));
    int handle = socket.handle();
    socket.close();
    EXPECT_TRUE(socket.isClosed());
    EXPECT_EQ(socket.handle(), handle);
    EXPECT_EQ(fcntl(handle, F_GETFD), -1);

    // The number goes to another file; nothing done on the closed socket may touch it.
    ASSERT_EQ(dup2(pipeFds[1], handle), handle);
    char byte = 'x';
    EXPECT_EQ(socket.sendTo(&byte, 1, kLoopback, 9), -1);
    EXPECT_EQ(socket.send(&byte, 1, true), -1);
    EXPECT_EQ(socket.receive(&byte, 1, true), -1);
    EXPECT_EQ(socket.wait(platform::net::kWaitRead, -1), WaitResult::Closed);
    socket.close();
    EXPECT_NE(fcntl(handle, F_GETFD), -1);
    EXPECT_EQ(write(handle, "y", 1), 1);
    close(handle);
    close(pipeFds[0]);
    close(pipeFds[1]);
}

TEST(NetTest, UnboundSocketHasNoLocalAddress)
{
    Socket socket;
    ASSERT_TRUE(socket.create(platform::net::kFamilyIPv4, platform::net::kTypeStream, platform::net::kProtocolTcp));
    uint16_t port = 77;
    EXPECT_FALSE(socket.localAddress(nullptr, &port));
    EXPECT_FALSE(socket.peerAddress(nullptr, &port));
}

TEST(NetTest, DottedAddresses)
{
    uint32_t address = 0;
    EXPECT_TRUE(platform::net::parseDotted("127.0.0.1", &address));
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(platform::net::formatDotted(htonl(0xC0A80A01)), "192.168.10.1");
    EXPECT_EQ(platform::net::formatDotted(0xFFFFFFFFu), "255.255.255.255");
    for (const char* text : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 "})
        EXPECT_FALSE(platform::net::parseDotted(text, &address)) << text;
}

// A peer that connects and never speaks, or no peer at all, holds a blocking
// accept or receive no longer than the idle limit; a byte that arrives in time serves.
TEST(NetTest, AcceptAndReceiveGiveUpAfterTheIdleLimit)
{
    using namespace std::chrono;
    Listener listener;
    listener.socket.setTimeouts(0, 150);
    auto start = steady_clock::now();
    EXPECT_LT(listener.socket.acceptConnection(true), 0);
    EXPECT_TRUE(listener.socket.timedOut());
    EXPECT_GE(steady_clock::now() - start, milliseconds(100));
    EXPECT_LT(steady_clock::now() - start, seconds(2));

    Socket client;
    ASSERT_TRUE(client.create(platform::net::kFamilyIPv4, platform::net::kTypeStream, platform::net::kProtocolTcp));
    ASSERT_TRUE(client.connect(kLoopback, listener.port, true));
    Socket accepted(listener.socket.acceptConnection(true));
    ASSERT_TRUE(accepted.exists());
    EXPECT_FALSE(listener.socket.timedOut());
    accepted.setTimeouts(0, 150);
    char byte = 0;
    start = steady_clock::now();
    EXPECT_EQ(accepted.receive(&byte, 1, true), -1);
    EXPECT_TRUE(accepted.timedOut());
    EXPECT_LT(steady_clock::now() - start, seconds(2));
    ASSERT_EQ(client.send("x", 1, true), 1);
    EXPECT_EQ(accepted.receive(&byte, 1, true), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_FALSE(accepted.timedOut());
}

// Every program on a host listens on the one announcement port: each bound
// socket hears a broadcast to the loopback network.
TEST(NetTest, ListenersShareOneDatagramPortAndEachHearsABroadcast)
{
    Socket first, second, sender;
    for (Socket* s : {&first, &second, &sender})
        ASSERT_TRUE(s->create(platform::net::kFamilyIPv4, platform::net::kTypeDatagram, platform::net::kProtocolUdp));
    ASSERT_TRUE(first.bind(0, 0, true));
    uint16_t port = 0;
    ASSERT_TRUE(first.localAddress(nullptr, &port));
    ASSERT_TRUE(second.bind(0, port, true)) << "a second listener on the same port";
    ASSERT_TRUE(sender.setBroadcast(true));
    uint32_t broadcast = 0;
    ASSERT_TRUE(platform::net::parseDotted("127.255.255.255", &broadcast));
    ASSERT_EQ(sender.sendTo("hello", 5, broadcast, port), 5);
    for (Socket* s : {&first, &second}) {
        s->setTimeouts(0, 2000);
        char buffer[16] = {};
        uint32_t from = 0;
        uint16_t fromPort = 0;
        EXPECT_EQ(s->receiveFrom(buffer, sizeof buffer, &from, &fromPort, true), 5);
        EXPECT_EQ(std::string(buffer), "hello");
    }
}
