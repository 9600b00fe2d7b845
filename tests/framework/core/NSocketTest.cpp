#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "framework/core/NServer.h"
#include "framework/core/NSocket.h"
#include "framework/core/NStream.h"
#include "tests/framework/core/NetTestSupport.h"

namespace nsockettest {

using namespace std::chrono_literals;

namespace {

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

NSocket* makeListener(uint16_t& port)
{
    auto* socket = new NSocket();
    EXPECT_EQ(socket->create(NSocket::kFamilyIPv4, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
    EXPECT_TRUE(socket->bind(kLoopback, 0));
    EXPECT_TRUE(socket->listen(4));
    EXPECT_EQ(socket->getLocalAddress(nullptr, &port), 0);
    return socket;
}

// A connected pair over the loopback address.
struct Pair
{
    NSocket* client = nullptr;
    NSocket* server = nullptr;

    Pair()
    {
        uint16_t port = 0;
        NSocket* listener = makeListener(port);
        client = new NSocket();
        EXPECT_EQ(client->create(NSocket::kFamilyIPv4, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
        EXPECT_TRUE(client->connect(kLoopback, port));
        server = listener->accept(false);
        EXPECT_NE(server, nullptr);
        listener->removeReference();
    }
    ~Pair()
    {
        client->removeReference();
        if (server)
            server->removeReference();
    }
};

} // namespace

TEST(NSocketTest, CloseTwiceClosesTheSystemSocketOnceAndKeepsTheHandle)
{
    NSocket socket;
    ASSERT_EQ(socket.create(NSocket::kFamilyIPv4, NSocket::kTypeDatagram, NSocket::kProtocolUdp), 0);
    int handle = int(socket.getHandle());
    socket.close();
    EXPECT_TRUE(socket.isOpen());
    EXPECT_TRUE(socket.isClosed());
    EXPECT_EQ(socket.getHandle(), handle);

    // Whatever gets the number next must survive a second close.
    int other = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(dup2(other, handle), handle);
    socket.close();
    socket.cancel();
    EXPECT_NE(fcntl(handle, F_GETFD), -1);
    ::close(handle);
    ::close(other);
}

TEST(NSocketTest, WaitForPollsWaitsAndTimesOut)
{
    Pair pair;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pair.client->waitFor(NSocket::kWaitRead, -1));
    EXPECT_FALSE(pair.client->waitFor(NSocket::kWaitRead, 30));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_TRUE(pair.client->waitFor(NSocket::kWaitWrite, -1));

    // Timeout 0 waits until data is there.
    auto sender = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);
        return pair.server->send("z", 1);
    });
    EXPECT_TRUE(pair.client->waitFor(NSocket::kWaitRead, 0));
    EXPECT_EQ(sender.get(), 1);
    char buffer[4] = {'q', 'q', 'q', 'q'};
    EXPECT_EQ(pair.client->receive(buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'z');
    EXPECT_EQ(buffer[1], 0) << "the buffer is cleared before receiving";
}

TEST(NSocketTest, ReceiveAfterPeerClosedAnswersZero)
{
    Pair pair;
    pair.server->close();
    char buffer[4];
    EXPECT_EQ(pair.client->receive(buffer, 4), 0);
    EXPECT_EQ(pair.server->receive(buffer, 4), -1) << "a closed socket is not used";
    EXPECT_EQ(pair.server->send("a", 1), -1);
}

TEST(NSocketTest, AddressesOfUnboundAndConnectedSockets)
{
    NSocket unbound;
    uint16_t port = 99;
    uint32_t address = 0x12345678;
    EXPECT_EQ(unbound.getLocalAddress(&address, &port), NSocket::kErrorAddress);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(address, 0x12345678u);
    ASSERT_EQ(unbound.create(NSocket::kFamilyIPv4, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
    port = 99;
    EXPECT_EQ(unbound.getLocalAddress(&address, &port), NSocket::kErrorAddress);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(unbound.getPeerAddress(nullptr, nullptr), NSocket::kErrorAddress);

    Pair pair;
    uint16_t clientPort = 0, peerPort = 0;
    ASSERT_EQ(pair.client->getLocalAddress(&address, &clientPort), 0);
    EXPECT_EQ(address, kLoopback);
    ASSERT_EQ(pair.server->getPeerAddress(&address, &peerPort), 0);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(peerPort, clientPort);
}

TEST(NSocketTest, NonBlockingMarks)
{
    NSocket none;
    EXPECT_EQ(none.setNonBlockingIfOpen(true), -1);
    EXPECT_FALSE(none.isNonBlocking());
    EXPECT_EQ(none.setNonBlocking(true), 0) << "recorded before the socket exists";
    EXPECT_TRUE(none.isNonBlocking());

    Pair pair;
    EXPECT_EQ(pair.client->setNonBlockingIfOpen(true), 0);
    char byte;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pair.client->receive(&byte, 1), -1) << "nothing there: a non-blocking receive answers at once";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    pair.client->close();
    EXPECT_EQ(pair.client->setNonBlockingIfOpen(false), -1);
    EXPECT_TRUE(pair.client->isNonBlocking());
}

TEST(NSocketTest, NonBlockingAcceptWithRetryWaitsForAClient)
{
    uint16_t port = 0;
    NSocket* listener = makeListener(port);
    listener->setNonBlocking(true);
    EXPECT_EQ(listener->accept(false), nullptr) << "no client and no retry";

    auto client = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(60ms);
        auto* socket = new NSocket();
        socket->create(NSocket::kFamilyIPv4, NSocket::kTypeStream, NSocket::kProtocolTcp);
        socket->connect(kLoopback, port);
        return socket;
    });
    NSocket* accepted = listener->accept(true);
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(accepted->isNonBlocking());
    accepted->removeReference();
    client.get()->removeReference();

    // A close from another thread ends the retry loop.
    auto ended = std::async(std::launch::async, [&] { return listener->accept(true); });
    std::this_thread::sleep_for(50ms);
    listener->close();
    netsupport::expectReturns(ended);
    EXPECT_EQ(ended.get(), nullptr);
    listener->removeReference();
}

TEST(NSocketTest, BlockingAcceptEndedByCloseFromAnotherThread)
{
    NServer server;
    ASSERT_TRUE(server.listen(5));
    auto accepting = std::async(std::launch::async, [&] { return server.accept(); });
    std::this_thread::sleep_for(50ms);
    server.close();
    netsupport::expectReturns(accepting);
    EXPECT_EQ(accepting.get(), nullptr);
    EXPECT_EQ(server.accept(), nullptr);
}

} // namespace nsockettest
