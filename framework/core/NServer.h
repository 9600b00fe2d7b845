#pragma once
// NServer: a TCP server on one port that hands out each accepted connection as
// an NStream. A thread blocked in accept is ended by close from another thread.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/core/NSocket.h"

class NStream;

class NServer : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(NServer, CmObject)

public:
    // Port 0 asks the system for a free port (see getPort).
    NServer(uint16_t port = 0, int32_t protocol = NSocket::kProtocolTcp);
    // The socket cannot be shared between two servers.
    NServer(const NServer&) = delete;
    NServer& operator=(const NServer&) = delete;
    ~NServer() override;

    // Binds to any local address on the port and listens; a failure closes the socket.
    bool listen(int32_t backlog);
    // Blocks until a client connects: a new stream (the caller holds its only
    // reference), or null when the server was closed or accepting failed.
    NStream* accept();
    void close();

    // The bound port (also stored); 0 when it cannot be read.
    uint16_t getPort();
    // Looks the bound address up in the host database.
    void updateNames();
    // The stored texts; updateNames first when the address is empty.
    FString getHostAddress();
    FString getHostName();

    int32_t getProtocol() const { return protocol; }
    NSocket& getSocket() { return socket; }

private:
    FString hostName;
    FString hostAddress;
    uint16_t port = 0;
    int32_t protocol = NSocket::kProtocolTcp;
    NSocket socket;
};
