#include "framework/foundation/FUrlHandler.h"

#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FUrl.h"

CM_REGISTER_ABSTRACT_CLASS(FUrlHandler);
CM_REGISTER_CLASS(UrlMetaHandler);

namespace {

// Filled by the start-up functions, read afterwards; the records live until
// the module ends.
struct HandlerRegistry
{
    std::vector<UrlMetaHandler*> records;
    ~HandlerRegistry()
    {
        for (UrlMetaHandler* record : records)
            record->removeReference();
    }
};

HandlerRegistry& registry()
{
    static HandlerRegistry instance;
    return instance;
}

} // namespace

// ---------------------------------------------------------------------------

FUrlHandler::~FUrlHandler()
{
    // The user closes a transfer before giving the URL up; a stream still
    // held is only let go of here.
    setStream(nullptr);
}

void FUrlHandler::setStream(FStream* next)
{
    if (stream)
        stream->removeReference();
    stream = next;
}

UrlMetaHandler::UrlMetaHandler(const char* protocolText, int16_t port, FUrlHandlerCreate function)
    : defaultPort(port), create(function)
{
    protocol.assign(protocolText);
}

bool registerUrlHandler(const char* protocol, int16_t defaultPort, FUrlHandlerCreate create)
{
    auto* record = new (std::nothrow) UrlMetaHandler(protocol, defaultPort, create);
    if (!record)
        return false;
    registry().records.push_back(record);
    return true;
}

int32_t countUrlHandlers()
{
    return int32_t(registry().records.size());
}

const UrlMetaHandler* getUrlHandlerRecord(int32_t index)
{
    auto& records = registry().records;
    return index >= 0 && size_t(index) < records.size() ? records[size_t(index)] : nullptr;
}

bool findDefaultPort(const char* protocol, uint16_t& port)
{
    for (const UrlMetaHandler* record : registry().records) {
        if (record->getProtocol().compare(protocol ? protocol : "", kCompareDefault) == 0) {
            port = uint16_t(record->getDefaultPort());
            return true;
        }
    }
    return false;
}
