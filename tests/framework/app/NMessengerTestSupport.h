#pragma once
// Two messengers of one process that meet on loopback: broadcasts go to
// 127.255.255.255, every port is one the system just handed out, and this
// thread delivers posted messages as the GUI loop would.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/NMessenger.h"
#include "framework/core/CmString.h"
#include "framework/core/FMemoryStream.h"
#include "framework/core/NServer.h"
#include "framework/core/NStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/NMessage.h"
#include "framework/foundation/NUrlMsgHandler.h"

namespace messengertest {

// A port nobody listens on right now.
// Ports the system hands out, all held open together so that no two are the same.
inline std::vector<uint16_t> freePorts(size_t count)
{
    std::vector<std::unique_ptr<NServer>> probes;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < count; ++i) {
        probes.push_back(std::make_unique<NServer>());
        ports.push_back(probes.back()->listen(1) ? probes.back()->getPort() : 0);
    }
    return ports;
}

// A name service that knows no names: nothing goes to the host database.
inline NNameService noNames()
{
    return {[](std::string&) { return false; }, [](const char*, std::vector<std::string>&) { return false; },
            [](const char*, std::string&) { return false; }};
}

// A named local receiver that keeps what reaches it.
class Probe : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        std::lock_guard<std::mutex> held(lock);
        names.push_back(message.getNameString().text());
        values.push_back(message.getIntAttribute("x"));
        auto* address = cmCast<CmString>(message.getObjectAttribute("kMsgRemoteIPAddr"));
        addresses.push_back(address ? address->text() : "");
        ticks.push_back(message.getIntAttribute("oTcK"));
        const char* host = message.getStringAttribute("Host");
        hosts.push_back(host ? host : "");
        return 1;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> held(lock);
        return names.size();
    }

    std::mutex lock;
    std::vector<std::string> names;
    std::vector<int64_t> values;
    std::vector<std::string> addresses;
    std::vector<int64_t> ticks;
    std::vector<std::string> hosts;
};

class CountingTicks : public NTickSource
{
public:
    bool getTicks(int64_t* out) override
    {
        *out = ++value;
        return true;
    }
    std::atomic<int64_t> value{0};
};

// Delivers posted messages until the condition holds or the time is up.
template <class Condition>
bool pumpUntil(Condition condition, int32_t milliseconds = 30000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        FMessenger::getInstance()->deliverMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

inline std::string peerText(uint16_t port)
{
    return "stmp://127.0.0.1:" + std::to_string(port);
}

inline bool knows(NMessenger& messenger, uint16_t port)
{
    const std::vector<std::string> peers = messenger.getPeers();
    return std::find(peers.begin(), peers.end(), peerText(port)) != peers.end();
}

class MessengerPair : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        NStream::startNetwork();
        registerMessageUrlHandler();
        NBroadcastStream::setBroadcastAddress("127.255.255.255");
    }
    static void TearDownTestSuite()
    {
        NBroadcastStream::setBroadcastAddress(NBroadcastStream::kLimitedBroadcast);
    }

    void SetUp() override
    {
        NMessenger::setEnabled(true);
        const std::vector<uint16_t> ports = freePorts(3);
        udpPort = ports[0];
        portA = ports[1];
        portB = ports[2];
        ASSERT_TRUE(udpPort && portA && portB);
        ASSERT_NE(portA, portB);
        for (NMessenger* messenger : {&a, &b}) {
            messenger->setNameService(noNames());
        }
        a.setPorts(portA, udpPort);
        b.setPorts(portB, udpPort);
        ASSERT_TRUE(FMessenger::getInstance()->registerNamedReceiver("Probe", &probe));
    }
    void TearDown() override
    {
        a.stop();
        b.stop();
        FMessenger::getInstance()->unregisterNamedReceiver("Probe");
        FMessenger::getInstance()->deliverMessages();
        NMessenger::setEnabled(false);
    }

    // Both started and in each other's peer lists.
    void meet()
    {
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.start());
        ASSERT_TRUE(pumpUntil([&] { return knows(a, portB) && knows(b, portA); }));
    }

    uint16_t udpPort = 0;
    uint16_t portA = 0;
    uint16_t portB = 0;
    NMessenger a;
    NMessenger b;
    Probe probe;
};

} // namespace messengertest
