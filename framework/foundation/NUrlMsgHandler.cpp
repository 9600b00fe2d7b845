#include "framework/foundation/NUrlMsgHandler.h"

#include <atomic>
#include <new>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FInitializer.h"
#include "framework/core/NSocket.h"
#include "framework/core/NStream.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/NMessage.h"

CM_REGISTER_CLASS(NUrlMsgHandler);

namespace {

bool registerHook() { return registerMessageUrlHandler(); }

std::atomic<int32_t> connectTimeout{5000};
std::atomic<int32_t> ioTimeout{5000};

[[maybe_unused]] FInitializer messageUrlInitializer(&registerHook, "NUrlMsgHandler");

} // namespace

bool registerMessageUrlHandler()
{
    return registerUrlHandler(kNetProtocol, int16_t(kNetMessagePort), &NUrlMsgHandler::create);
}

NUrlMsgHandler::NUrlMsgHandler(FUrl* url) : FUrlHandler(url)
{
    if (url) {
        connection = new (std::nothrow) NStream;
        if (connection)
            connection->setTimeouts(connectTimeout.load(), ioTimeout.load());
    }
}

NUrlMsgHandler::~NUrlMsgHandler()
{
    if (connection) {
        connection->disconnect();
        connection->removeReference();
    }
}

bool NUrlMsgHandler::open()
{
    if (!url || !connection)
        return false;
    if (url->getPort() == 0) {
        url->setPort(kNetMessagePort);
        url->updatePathView();
    }
    return connection->connect(url->getHost().text(), url->getPort(), NSocket::kProtocolTcp);
}

bool NUrlMsgHandler::close()
{
    return connection && connection->disconnect();
}

void NUrlMsgHandler::abort()
{
    if (connection)
        connection->cancel();
}

FStream* NUrlMsgHandler::getStream() const
{
    return connection;
}

void NUrlMsgHandler::setTimeouts(int32_t connectMs, int32_t ioMs)
{
    connectTimeout.store(connectMs);
    ioTimeout.store(ioMs);
}

FUrlHandler* NUrlMsgHandler::create(FUrl* url)
{
    return new (std::nothrow) NUrlMsgHandler(url);
}
