#include <gtest/gtest.h>

#include <string>

#include "framework/core/NServer.h"
#include "framework/core/NStream.h"
#include "platform/Net.h"

TEST(NServerTest, PortInUseFailsAndClosesTheSocket)
{
    ASSERT_TRUE(NStream::startNetwork());
    NServer first;
    ASSERT_TRUE(first.listen(5));
    uint16_t port = first.getPort();
    EXPECT_NE(port, 0);

    NServer second(port);
    EXPECT_FALSE(second.listen(5));
    EXPECT_TRUE(second.getSocket().isClosed());
    EXPECT_EQ(second.getPort(), 0);
    EXPECT_FALSE(second.listen(5));
}

TEST(NServerTest, PortCanBeListenedOnAgainAfterItsConnectionsClosed)
{
    ASSERT_TRUE(NStream::startNetwork());
    uint16_t port = 0;
    {
        NServer server;
        ASSERT_TRUE(server.listen(5));
        port = server.getPort();
        NStream client;
        ASSERT_TRUE(client.connect("127.0.0.1", port, NSocket::kProtocolTcp));
        NStream* accepted = server.accept();
        ASSERT_NE(accepted, nullptr);
        // The server's side closes first, leaving its end winding down.
        accepted->disconnect();
        accepted->removeReference();
    }
    NServer again(port);
    EXPECT_TRUE(again.listen(5));
}

TEST(NServerTest, NamesOfAServerOnEveryLocalAddress)
{
    NServer server;
    ASSERT_TRUE(server.listen(5));
    std::string localName;
    std::vector<uint32_t> addresses;
    // Only where the host's own name is known locally: no lookup leaves the machine.
    if (!platform::net::localHostName(localName) || !platform::net::resolveHost(localName.c_str(), addresses))
        GTEST_SKIP() << "the local host name has no address here";
    EXPECT_EQ(std::string(server.getHostAddress().text()), platform::net::formatDotted(addresses.front()));
    EXPECT_EQ(std::string(server.getHostName().text()), localName);

    NServer closed;
    closed.close();
    EXPECT_TRUE(closed.getHostAddress().isEmpty());
}
