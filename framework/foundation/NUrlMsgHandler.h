#pragma once
// The handler of "stmp" URLs, by which program instances address each other:
// open makes a TCP connection to the peer's message port (6991 when the URL
// names none), through which one message frame is written.

#include <cstdint>

#include "framework/foundation/FUrlHandler.h"

class NStream;

class NUrlMsgHandler : public FUrlHandler
{
    CM_DECLARE_REGISTERED_CLASS(NUrlMsgHandler, FUrlHandler)

public:
    // Made by name it has neither URL nor stream, and open fails.
    explicit NUrlMsgHandler(FUrl* url = nullptr);
    NUrlMsgHandler(const NUrlMsgHandler&) = delete;
    NUrlMsgHandler& operator=(const NUrlMsgHandler&) = delete;
    ~NUrlMsgHandler() override;

    bool open() override;
    bool close() override;
    void abort() override;
    FStream* getStream() const override;

    // Limits of the connect and of each wait on the connection, in
    // milliseconds, for handlers made from now on: a peer that went away
    // costs the sender no more than this.
    static void setTimeouts(int32_t connectMs, int32_t ioMs);

    static FUrlHandler* create(FUrl* url);

private:
    NStream* connection = nullptr;
};

// Enters "stmp" with its default port 6991 into the URL handlers; the
// "NUrlMsgHandler" start-up hook.
bool registerMessageUrlHandler();
