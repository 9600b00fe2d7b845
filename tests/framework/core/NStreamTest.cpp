#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/NServer.h"
#include "framework/core/NSocket.h"
#include "framework/core/NStream.h"
#include "tests/framework/core/NetTestSupport.h"

using namespace std::chrono_literals;

namespace {

class NStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(NStream::startNetwork()); }

    // A client stream connected to a loopback server and the server's stream
    // for the same connection.
    void connectPair()
    {
        server = new NServer();
        ASSERT_TRUE(server->listen(5));
        client = new NStream();
        ASSERT_TRUE(client->connect("127.0.0.1", server->getPort(), NSocket::kProtocolTcp));
        accepted = server->accept();
        ASSERT_NE(accepted, nullptr);
    }

    void TearDown() override
    {
        for (CmObject* object : {static_cast<CmObject*>(client), static_cast<CmObject*>(accepted),
                                 static_cast<CmObject*>(server)})
            if (object)
                object->removeReference();
    }

    NServer* server = nullptr;
    NStream* client = nullptr;
    NStream* accepted = nullptr;
};

// A free UDP port on the loopback address, released for the test to bind.
uint16_t freeUdpPort()
{
    NSocket probe;
    probe.create(NSocket::kFamilyIPv4, NSocket::kTypeDatagram, NSocket::kProtocolUdp);
    probe.bind(htonl(INADDR_LOOPBACK), 0);
    uint16_t port = 0;
    probe.getLocalAddress(nullptr, &port);
    return port;
}

} // namespace

TEST_F(NStreamTest, ConnectionCarriesTypedValuesInNetworkOrder)
{
    connectPair();
    EXPECT_TRUE(client->isConnected());
    EXPECT_FALSE(accepted->isConnected()) << "an accepted stream is live without the flag";
    EXPECT_EQ(client->getRemoteAddress().text(), std::string("127.0.0.1"));
    EXPECT_EQ(client->getRemotePort(), server->getPort());
    EXPECT_EQ(client->getLocalAddress().text(), std::string("127.0.0.1"));
    EXPECT_EQ(accepted->getRemoteAddress().text(), std::string("127.0.0.1"));
    EXPECT_EQ(accepted->getRemotePort(), client->getLocalPort());

    EXPECT_TRUE(client->writeInt32(0x01020304));
    uint8_t raw[4] = {};
    EXPECT_EQ(accepted->read(raw, 4), 4);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[3], 4);
    EXPECT_TRUE(accepted->writeDouble(2.5));
    double value = 0;
    EXPECT_TRUE(client->readDouble(&value));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(client->tell(), 8);
    client->rewind();
    EXPECT_EQ(client->tell(), 0);
    EXPECT_EQ(client->seek(10, FStreamer::kSeekSet), 0);
}

TEST_F(NStreamTest, ReadWaitsForAllBytesOrTheEnd)
{
    connectPair();
    auto writer = std::async(std::launch::async, [&] {
        accepted->write("abc", 3);
        std::this_thread::sleep_for(30ms);
        accepted->write("defg", 4);
        accepted->disconnect();
    });
    char buffer[16] = {};
    EXPECT_EQ(client->read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    EXPECT_EQ(client->read(buffer, 16), 2) << "the rest, then the end of the connection";
    writer.get();
    EXPECT_EQ(client->tell(), 7);
}

TEST_F(NStreamTest, ReadStringLines)
{
    struct Case
    {
        std::string sent;
        std::vector<std::pair<int32_t, std::string>> lines;
    };
    const Case cases[] = {
        {"HT\r\n", {{2, "HT"}, {-1, ""}}},
        {"\r\n", {{0, ""}, {-1, ""}}},
        {"\n", {{0, ""}, {-1, ""}}},
        {"ab", {{2, "ab"}, {-1, ""}}},
        {"one\ntwo\r\n\r", {{3, "one"}, {3, "two"}, {1, "\r"}, {-1, ""}}},
        {"a\rb\n", {{3, "a\rb"}}},
    };
    for (const Case& test : cases) {
        connectPair();
        accepted->write(test.sent.data(), int64_t(test.sent.size()));
        accepted->disconnect();
        for (const auto& [length, text] : test.lines) {
            FString line("stale");
            EXPECT_EQ(client->readString(line), length) << test.sent;
            EXPECT_EQ(std::string(line.text()), text) << test.sent;
        }
        TearDown();
        client = accepted = nullptr;
        server = nullptr;
    }
}

TEST_F(NStreamTest, EndlessLineIsRefused)
{
    connectPair();
    auto writer = std::async(std::launch::async, [&] {
        std::vector<char> bytes(size_t(NStream::kMaxLineLength) + 16, 'x');
        return accepted->write(bytes.data(), int64_t(bytes.size()));
    });
    FString line;
    EXPECT_EQ(client->readString(line), -1);
    EXPECT_TRUE(line.isEmpty());
    client->disconnect();
    writer.get();
}

TEST_F(NStreamTest, CancelFromAnotherThreadEndsABlockedRead)
{
    connectPair();
    auto reading = std::async(std::launch::async, [&] {
        FString line;
        return client->readString(line);
    });
    std::this_thread::sleep_for(50ms);
    client->cancel();
    netsupport::expectReturns(reading);
    EXPECT_EQ(reading.get(), -1);
    EXPECT_TRUE(client->isCancelled());
    EXPECT_TRUE(client->getSocket()->isClosed());
    FString line;
    EXPECT_EQ(client->readString(line), -1) << "cancel is final";
    EXPECT_FALSE(client->connect("127.0.0.1", server->getPort(), NSocket::kProtocolTcp));
}

TEST_F(NStreamTest, ConnectFailures)
{
    NStream stream;
    // A name no resolver would take (a label longer than 63 bytes) fails without a query.
    std::string unknown(70, 'q');
    unknown += ".invalid";
    EXPECT_FALSE(stream.connect(unknown.c_str(), 80, NSocket::kProtocolTcp));
    EXPECT_FALSE(stream.isConnected());
    {
        // A port the test holds without listening: refused, and no other
        // process (another run's server) can listen there meanwhile.
        NSocket held;
        ASSERT_EQ(held.create(NSocket::kFamilyIPv4, NSocket::kTypeStream, NSocket::kProtocolTcp), 0);
        ASSERT_TRUE(held.bind(htonl(INADDR_LOOPBACK), 0));
        uint16_t port = 0;
        held.getLocalAddress(nullptr, &port);
        ASSERT_NE(port, 0);
        EXPECT_FALSE(stream.connect("127.0.0.1", port, NSocket::kProtocolTcp)) << "refused";
    }
    EXPECT_FALSE(stream.isConnected());
    EXPECT_FALSE(stream.connect("127.0.0.1", 70000, NSocket::kProtocolTcp));
}

TEST_F(NStreamTest, ReadsGiveUpWhenThePeerFallsSilentOrTrickles)
{
    connectPair();
    client->setTimeouts(1000, 200);
    char buffer[64] = {};
    auto silent = std::async(std::launch::async, [&] { return client->read(buffer, 4); });
    netsupport::expectReturns(silent);
    EXPECT_EQ(silent.get(), 0);
    EXPECT_TRUE(client->hasTimedOut());

    // A byte every 50 ms never lets the idle limit run out; the deadline does.
    std::atomic<bool> stop{false};
    auto trickle = std::async(std::launch::async, [&] {
        while (!stop && accepted->write("x", 1) == 1)
            std::this_thread::sleep_for(50ms);
    });
    client->setReadDeadline(400);
    const auto start = std::chrono::steady_clock::now();
    auto slow = std::async(std::launch::async, [&] { return client->read(buffer, sizeof buffer); });
    netsupport::expectReturns(slow);
    const int64_t got = slow.get();
    EXPECT_GT(got, 0);
    EXPECT_LT(got, int64_t(sizeof buffer));
    EXPECT_TRUE(client->hasTimedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    stop = true;
    trickle.get();

    // Without a deadline the connection serves again.
    client->setReadDeadline(0);
    ASSERT_EQ(accepted->write("yz", 2), 2);
    EXPECT_EQ(client->read(buffer, 2), 2);
    EXPECT_FALSE(client->hasTimedOut());
}

TEST_F(NStreamTest, ConnectGivesUpOnAServerThatNeverTakesIt)
{
    // A listener that never accepts: once its queue is full, connects hang.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<NStream*> fillers;
    for (int i = 0; i < 8; ++i) {
        auto* filler = new NStream();
        filler->setTimeouts(300, 0);
        fillers.push_back(filler);
        if (!filler->connect("127.0.0.1", ntohs(address.sin_port), NSocket::kProtocolTcp))
            break; // the queue is full
    }
    ASSERT_TRUE(fillers.back()->hasTimedOut()) << "the listener's queue never filled";

    NStream stream;
    stream.setTimeouts(300, 0);
    const auto start = std::chrono::steady_clock::now();
    auto connecting = std::async(std::launch::async, [&] {
        return stream.connect("127.0.0.1", ntohs(address.sin_port), NSocket::kProtocolTcp);
    });
    netsupport::expectReturns(connecting);
    EXPECT_FALSE(connecting.get());
    EXPECT_TRUE(stream.hasTimedOut());
    EXPECT_FALSE(stream.isConnected());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    for (NStream* filler : fillers)
        filler->removeReference();
    ::close(listener);
}

TEST_F(NStreamTest, WriteToAClosedConnectionFails)
{
    connectPair();
    client->disconnect();
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->write("x", 1), -1);
    char byte;
    EXPECT_EQ(client->read(&byte, 1), 0);
}

TEST_F(NStreamTest, WriteThatStopsPartWayAnswersTheCountSent)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    auto* socket = new NSocket(int64_t(ends[0]));
    socket->setNonBlocking(true);
    NStream stream(socket);
    EXPECT_EQ(std::string(stream.getRemoteAddress().text()), " ") << "a peer without an IPv4 address";
    // Nobody reads the other end: the system takes what fits, then refuses.
    std::vector<char> bytes(8 << 20, 'x');
    int64_t sent = stream.write(bytes.data(), int64_t(bytes.size()));
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, int64_t(bytes.size()));
    EXPECT_EQ(stream.write(bytes.data(), 10), -1) << "the very first send failed";
    ::close(ends[1]);
}

TEST_F(NStreamTest, EchoStreamGetsBytesReceivedAndSent)
{
    connectPair();
    auto* echo = new FMemoryStream();
    client->setEchoStream(echo);
    client->write("out", 3);
    accepted->write("in", 2);
    char buffer[2];
    EXPECT_EQ(client->read(buffer, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(echo->getData()), size_t(echo->getSize())), "outin");
    EXPECT_EQ(echo->getRefCount(), 2);
    NStream* copy = static_cast<NStream*>(client->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getSocket(), client->getSocket());
    EXPECT_EQ(echo->getRefCount(), 3);
    copy->removeReference();
    client->clearEchoStream();
    EXPECT_EQ(echo->getRefCount(), 1);
    echo->removeReference();
}

TEST_F(NStreamTest, WithoutTheNetworkEverythingIsInert)
{
    NStream::stopNetwork();
    NStream stream;
    EXPECT_EQ(stream.getByteOrder(), 0);
    EXPECT_FALSE(stream.connect("127.0.0.1", 80, NSocket::kProtocolTcp));
    EXPECT_FALSE(stream.disconnect());
    FString line("kept");
    EXPECT_EQ(stream.readString(line), -1);
    EXPECT_EQ(std::string(line.text()), "kept");
    char byte;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(stream.write(&byte, 1), 0);
    NBroadcastStream broadcast(NBroadcastStream::kReceiver);
    EXPECT_FALSE(broadcast.bind(freeUdpPort()));
    ASSERT_TRUE(NStream::startNetwork());
    NStream later;
    EXPECT_EQ(later.getByteOrder(), 1);
}

TEST_F(NStreamTest, DatagramsReachAReceivingBroadcastStream)
{
    uint16_t port = freeUdpPort();
    NBroadcastStream receiver(NBroadcastStream::kReceiver);
    ASSERT_TRUE(receiver.bind(port));
    EXPECT_EQ(receiver.getLocalPort(), port);
    EXPECT_EQ(receiver.write("x", 1), 0) << "a receiver does not send";

    NUDPStream sender;
    ASSERT_TRUE(sender.connect("127.0.0.1", port, NSocket::kProtocolUdp));
    EXPECT_EQ(sender.write("hello", 5), 5);
    char buffer[16] = {};
    EXPECT_EQ(receiver.read(buffer, 16), 5);
    EXPECT_EQ(std::string(buffer), "hello");
    EXPECT_EQ(std::string(receiver.getRemoteAddress().text()), "127.0.0.1");
    EXPECT_EQ(receiver.getRemotePort(), sender.getLocalPort());
    EXPECT_EQ(receiver.tell(), 0) << "broadcast reads are not counted";

    NBroadcastStream broadcaster(NBroadcastStream::kSender);
    EXPECT_EQ(broadcaster.read(buffer, 16), 0) << "a sender does not receive";
    EXPECT_TRUE(broadcaster.disconnect());
    FString line;
    EXPECT_EQ(broadcaster.readString(line), 0);
}

TEST_F(NStreamTest, CancelEndsABroadcastReceiverWaitingForADatagram)
{
    NBroadcastStream receiver(NBroadcastStream::kReceiver);
    ASSERT_TRUE(receiver.bind(freeUdpPort()));
    auto reading = std::async(std::launch::async, [&] {
        char buffer[8];
        return receiver.read(buffer, 8);
    });
    std::this_thread::sleep_for(50ms);
    receiver.cancel();
    netsupport::expectReturns(reading);
    EXPECT_EQ(reading.get(), 0);
}

TEST_F(NStreamTest, CreatedByHostClassId)
{
    runInitFunctions();
    FUnknown* face = createHostClassInstance(NStream::kClassId);
    ASSERT_NE(face, nullptr);
    auto* stream = cmCast<NStream>(cmObjectOf(face));
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isConnected());
    EXPECT_EQ(stream->getSocket(), nullptr);
    face->release();
}

TEST(Base64Test, EncodeAndDecode)
{
    struct Case
    {
        const char* plain;
        const char* coded;
    };
    const Case cases[] = {
        {"A", "QQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcdefg", "YWJjZGVmZw=="},
        {"user:pass word", "dXNlcjpwYXNzIHdvcmQ="}, {"~~~?", "fn5+Pw=="},
    };
    for (const Case& test : cases) {
        FString text(test.plain);
        EXPECT_TRUE(encodeBase64(text)) << test.plain;
        EXPECT_STREQ(text.text(), test.coded);
        EXPECT_TRUE(decodeBase64(text)) << test.coded;
        EXPECT_STREQ(text.text(), test.plain);
    }
}

TEST(Base64Test, RefusalsLeaveTheStringUnchanged)
{
    for (const char* plain : {"", "caf\xC3\xA9", "\xE9"}) {
        FString text(plain);
        EXPECT_FALSE(encodeBase64(text)) << plain;
        EXPECT_STREQ(text.text(), plain);
    }
    // Wrong length, padding inside or followed by data, foreign characters,
    // and data that decodes to bytes of 128 or more.
    for (const char* coded : {"", "QQ==QQ", "Q===", "QQ=A", "Q=Q=", "QQ-A", "YW J", "6Q==", "/w=="}) {
        FString text(coded);
        EXPECT_FALSE(decodeBase64(text)) << coded;
        EXPECT_STREQ(text.text(), coded);
    }
}

TEST(Base64Test, Helpers)
{
    char c = 'z';
    EXPECT_TRUE(decodeBase64Char(c));
    EXPECT_EQ(c, 51);
    c = '=';
    EXPECT_FALSE(decodeBase64Char(c));
    EXPECT_EQ(c, '=');
    EXPECT_EQ(base64BufferSize("", true), nullptr);
    char* buffer = base64BufferSize("abcd", true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[0], 0);
    std::free(buffer);
}
