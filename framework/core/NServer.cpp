#include "framework/core/NServer.h"

#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/NStream.h"
#include "platform/Net.h"

CM_REGISTER_CLASS(NServer);

NServer::NServer(uint16_t port, int32_t protocol) : port(port), protocol(protocol)
{
    // A socket that cannot be made leaves a server that never listens.
    socket.create(NSocket::kFamilyIPv4, NSocket::kTypeStream, protocol);
}

NServer::~NServer()
{
    if (socket.isOpen())
        socket.close();
}

bool NServer::listen(int32_t backlog)
{
    if (!socket.isOpen() || socket.isClosed())
        return false;
    // Like the system the server was written for, a port whose last
    // connections are still winding down can be listened on again at once.
    if (!socket.bind(0, port, true)) {
        socket.close();
        return false;
    }
    if (!socket.listen(backlog)) {
        socket.close();
        return false;
    }
    return true;
}

NStream* NServer::accept()
{
    NSocket* connection = socket.accept(false);
    if (!connection)
        return nullptr;
    auto* stream = new (std::nothrow) NStream(connection);
    if (!stream)
        connection->removeReference();
    return stream;
}

void NServer::close()
{
    socket.close();
}

uint16_t NServer::getPort()
{
    uint16_t bound = 0;
    socket.getLocalAddress(nullptr, &bound);
    port = bound;
    return port;
}

void NServer::updateNames()
{
    hostAddress.assign(nullptr);
    uint32_t address = 0;
    uint16_t bound = 0;
    if (socket.getLocalAddress(&address, &bound) != 0)
        return;
    port = bound;
    std::string name;
    uint32_t first = 0;
    if (!platform::net::lookupAddress(address, name, &first))
        return;
    hostName.assign(name.c_str());
    hostAddress.assign(platform::net::formatDotted(first).c_str());
}

FString NServer::getHostAddress()
{
    if (hostAddress.isEmpty())
        updateNames();
    return hostAddress;
}

FString NServer::getHostName()
{
    if (hostName.isEmpty())
        updateNames();
    return hostName;
}
