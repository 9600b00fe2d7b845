#include "tests/framework/app/NMessengerTestSupport.h"

#include "framework/core/NSocket.h"

#include <strings.h>

namespace NMessengerTest {

using namespace messengertest;

using Messenger = MessengerPair;

// Writes raw bytes to the messenger's port as a peer would, and hangs up.
void sendRaw(uint16_t port, const std::string& bytes)
{
    NStream stream;
    ASSERT_TRUE(stream.connect("127.0.0.1", port, NSocket::kProtocolTcp));
    if (!bytes.empty())
        stream.write(bytes.data(), int64_t(bytes.size()));
    stream.disconnect();
}

std::string frameBytes(const char* receiver, FMessage& message)
{
    FMemoryStream stream;
    stream.setByteOrder(1);
    EXPECT_TRUE(writeNetFrame(stream, receiver, message));
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

std::string probeFrame(int64_t x)
{
    FMessage message("Ping");
    message.setIntAttribute("x", x);
    return frameBytes("Probe", message);
}

// Two computers on loopback as the name service tells them: "alpha" at
// 127.0.0.1, "beta" at 127.0.0.1 and 127.0.0.2 (all of 127/8 is this host).
bool addressesOf(const char* name, std::vector<std::string>& addresses)
{
    if (strcasecmp(name, "alpha") == 0 || strcasecmp(name, "twin") == 0)
        addresses = {"127.0.0.1"};
    else if (strcasecmp(name, "beta") == 0)
        addresses = {"127.0.0.1", "127.0.0.2"};
    else
        return false;
    return true;
}

bool nameOf(const char* address, std::string& name)
{
    if (std::string(address) != "127.0.0.2")
        return false;
    name = "beta";
    return true;
}

NNameService computer(bool (*localName)(std::string&))
{
    return {localName, &addressesOf, &nameOf};
}

NNameService alpha()
{
    return computer([](std::string& name) { return (name = "alpha"), true; });
}

NNameService beta()
{
    return computer([](std::string& name) { return (name = "beta"), true; });
}

NNameService twin()
{
    return computer([](std::string& name) { return (name = "twin"), true; });
}

TEST_F(Messenger, RunsOnlyWhenTheSettingAsks)
{
    NMessenger::setEnabled(false);
    EXPECT_FALSE(a.start());
    EXPECT_EQ(a.getPort(), 0);
    NMessenger::setEnabled(true);
    EXPECT_TRUE(a.start());
    EXPECT_EQ(a.getPortWord(), portA);
    // A second start starts nothing more.
    EXPECT_TRUE(a.start());
}

TEST_F(Messenger, TwoInstancesFindEachOtherWhicheverStartsFirst)
{
    meet();
    // A heard B's announcement, B learnt of A from the greeting: one entry each.
    EXPECT_EQ(a.getPeers(), std::vector<std::string>{peerText(portB)});
    EXPECT_EQ(b.getPeers(), std::vector<std::string>{peerText(portA)});

    // The other way round: B first, then A.
    a.stop();
    ASSERT_TRUE(pumpUntil([&] { return b.getPeers().empty(); }));
    b.stop();
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(pumpUntil([&] { return knows(a, portB) && knows(b, portA); }));
    EXPECT_EQ(a.getPeers(), std::vector<std::string>{peerText(portB)});
    EXPECT_EQ(b.getPeers(), std::vector<std::string>{peerText(portA)});
}

TEST_F(Messenger, SendToAllReachesTheNamedReceiverOfEachPeer)
{
    b.addNetworkReceiver("Probe");
    meet();
    FMessage message("Ping");
    message.setIntAttribute("x", 42);
    a.sendToAll("Probe", &message);
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == 1; }));
    EXPECT_EQ(probe.names[0], "Ping");
    EXPECT_EQ(probe.values[0], 42);
    EXPECT_EQ(probe.addresses[0], "127.0.0.1");
    // The sender's message was not touched by the send.
    EXPECT_FALSE(message.hasAttribute("oTcK"));
}

TEST_F(Messenger, AGoodbyeRemovesThePeer)
{
    meet();
    b.stop();
    EXPECT_TRUE(pumpUntil([&] { return a.getPeers().empty(); }));
}

TEST_F(Messenger, AnInstanceThatCannotListenDoesNotAnnounce)
{
    ASSERT_TRUE(a.start());
    NMessenger third;
    third.setNameService(noNames());
    third.setPorts(portA, udpPort); // taken by a
    EXPECT_FALSE(third.start());
    EXPECT_EQ(third.getPort(), -1);
    // It would be announced as port 65535.
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(a.getPeers().empty());
}

// What goes out on the broadcast port: host name and addresses only when asked.
TEST_F(Messenger, AnnouncementTellsTheHostOnlyWhenAsked)
{
    NBroadcastStream listener(NBroadcastStream::kReceiver);
    ASSERT_TRUE(listener.bind(udpPort));
    auto heard = [&] {
        char buffer[kNetMaxDatagram + 1] = {};
        const int64_t got = listener.read(buffer, kNetMaxDatagram);
        return std::string(buffer, size_t(got > 0 ? got : 0));
    };
    ASSERT_TRUE(a.start());
    const std::string quiet = heard();
    EXPECT_EQ(quiet, std::string("pock...pock...QUILLMARK   ") + std::to_string(portA) + " unknown" + '\0');
    a.stop();
    EXPECT_EQ(heard(), std::string("bye bye  ") + std::to_string(portA) + " unknown" + '\0');

    a.setNameService(alpha());
    a.setAnnounceHost(true);
    ASSERT_TRUE(a.start());
    EXPECT_EQ(heard(), std::string("pock...pock...QUILLMARK   ") + std::to_string(portA) + " alpha 127.0.0.1" + '\0');
    EXPECT_STREQ(a.getHostName().text(), "ALPHA");
}

// A peer that announces two addresses is listed under each, hears every
// message once per address, and its good-bye removes it under both.
TEST_F(Messenger, APeerOfTwoAddressesIsKnownUnderEachUntilItsGoodbye)
{
    a.setNameService(alpha());
    b.setNameService(beta());
    a.setAnnounceHost(true);
    b.setAnnounceHost(true);
    b.addNetworkReceiver("Probe");
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    const std::vector<std::string> both{peerText(portB), "stmp://127.0.0.2:" + std::to_string(portB)};
    ASSERT_TRUE(pumpUntil([&] {
        std::vector<std::string> peers = a.getPeers();
        std::sort(peers.begin(), peers.end());
        return peers == both;
    }));
    ASSERT_TRUE(pumpUntil([&] { return !b.getPeers().empty(); }));
    FMessage message("Ping");
    message.setIntAttribute("x", 7);
    a.sendToAll("Probe", &message);
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == 2; }));
    EXPECT_EQ(probe.values, (std::vector<int64_t>{7, 7}));
    b.stop();
    EXPECT_TRUE(pumpUntil([&] { return a.getPeers().empty(); }));
}

// Two instances that tell the same host name take each other for themselves.
TEST_F(Messenger, InstancesOfOneHostNameIgnoreEachOther)
{
    a.setNameService(twin());
    b.setNameService(twin());
    a.setAnnounceHost(true);
    b.setAnnounceHost(true);
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(a.start());
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(a.getPeers().empty());
    EXPECT_TRUE(b.getPeers().empty());
}

TEST_F(Messenger, RefusedFramesLeaveItServing)
{
    b.addNetworkReceiver("Probe");
    b.setSilentPeerTimeout(300);
    ASSERT_TRUE(b.start());

    FMessage toNobody("Ping");
    toNobody.setIntAttribute("x", 1);
    FMessage withClass("Ping");
    withClass.setObjectAttribute("o", new FMessage("inner"), true);
    FMessage longText("Ping");
    longText.setStringAttribute("t", std::string(60000, 'a').c_str());
    std::string hugeCount = probeFrame(1);
    const size_t countAt = 4 + 6 + 4 + 4 + 5;
    hugeCount.replace(countAt, 4, std::string("\x80\x00\x00\x00", 4));

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"receiver not registered for the network", frameBytes("Hidden", toNobody)},
        {"class not allowed", frameBytes("Probe", withClass)},
        {"count 2^31", hugeCount},
        {"60000-byte text", frameBytes("Probe", longText)},
        {"nothing at all", ""},
    };
    ASSERT_TRUE(FMessenger::getInstance()->registerNamedReceiver("Hidden", &probe));
    int64_t next = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        sendRaw(portB, test.bytes);
        sendRaw(portB, probeFrame(++next));
        ASSERT_TRUE(pumpUntil([&] { return probe.count() == size_t(next - 100); }));
        EXPECT_EQ(probe.values.back(), next);
    }
    FMessenger::getInstance()->unregisterNamedReceiver("Hidden");

    // A peer that sends half a frame and then nothing is dropped after the
    // silence limit; the frame behind it still arrives.
    NStream silent;
    ASSERT_TRUE(silent.connect("127.0.0.1", portB, NSocket::kProtocolTcp));
    const std::string half = probeFrame(1).substr(0, 9);
    silent.write(half.data(), int64_t(half.size()));
    const auto before = std::chrono::steady_clock::now();
    sendRaw(portB, probeFrame(++next));
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == size_t(next - 100); }));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(250));
    EXPECT_EQ(probe.values.back(), next);
    silent.disconnect();
}

TEST_F(Messenger, NameLookupsAnswerTheirReceiverLater)
{
    EXPECT_FALSE(a.lookupHostName("no address", &probe));
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == 1; }));
    EXPECT_EQ(probe.names[0], "IpToNameResult");
    EXPECT_EQ(probe.hosts[0], "no address");
    FString name;
    EXPECT_FALSE(a.resolveHostName("300.1.2.3", name));
    EXPECT_STREQ(name.text(), "300.1.2.3");

    // The reverse lookup is the name service's.
    a.setNameService(beta());
    EXPECT_FALSE(a.lookupHostName("127.0.0.2", &probe));
    ASSERT_TRUE(pumpUntil([&] { return probe.count() == 2; }));
    EXPECT_EQ(probe.hosts[1], "beta");
    EXPECT_TRUE(a.resolveAddress("beta", name));
    EXPECT_STREQ(name.text(), "127.0.0.1");
    EXPECT_FALSE(a.resolveAddress("gamma", name));
    EXPECT_STREQ(name.text(), "127.0.0.1");
}

TEST_F(Messenger, StopEndsAQuietMessengerAtOnce)
{
    ASSERT_TRUE(a.start());
    const auto before = std::chrono::steady_clock::now();
    a.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_TRUE(a.start());
}

} // namespace NMessengerTest
