#pragma once
// Protocol handlers of URLs. Each protocol is registered once at start-up
// with its default port and a create function; a URL finds its handler
// lazily (FUrl::findHandler) and keeps it. A handler opens the transfer and
// holds its stream.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FStream;
class FUrl;
class FUrlHandler;

using FUrlHandlerCreate = FUrlHandler* (*)(FUrl* url);

class FUrlHandler : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FUrlHandler, CmObject)

public:
    explicit FUrlHandler(FUrl* url = nullptr) : url(url) {}
    // A copy starts idle: it never shares the stream of the handler it copies.
    FUrlHandler(const FUrlHandler& other) : CmObject(other), url(other.url) {}
    ~FUrlHandler() override;

    // True when a readable stream is ready through getStream.
    virtual bool open() = 0;
    // Ends the transfer and gives up the stream.
    virtual bool close() = 0;
    // Interrupts a transfer that blocks; from any thread.
    virtual void abort() {}
    // No reference added: the stream stays the handler's until close.
    virtual FStream* getStream() const { return stream; }
    virtual int64_t getLength() const { return 0; }

    FUrl* getUrl() const { return url; }
    void setUrl(FUrl* value) { url = value; }
    bool isOpen() const { return stream != nullptr; }

protected:
    // Takes over the caller's reference; releases the previous stream.
    void setStream(FStream* next);

    FUrl* url = nullptr; // not counted: the URL owns the handler
    FStream* stream = nullptr;
};

// The registration record of one protocol.
class UrlMetaHandler : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(UrlMetaHandler, CmObject)

public:
    UrlMetaHandler() = default;
    UrlMetaHandler(const char* protocol, int16_t defaultPort, FUrlHandlerCreate create);
    UrlMetaHandler(const UrlMetaHandler& other) = default;

    const FString& getProtocol() const { return protocol; }
    int16_t getDefaultPort() const { return defaultPort; }
    FUrlHandlerCreate getCreateFunction() const { return create; }

private:
    FString protocol;
    int16_t defaultPort = 0;
    FUrlHandlerCreate create = nullptr;
};

// Appends a record; duplicates are allowed (a later one serves only when every
// earlier create function answers null). True.
bool registerUrlHandler(const char* protocol, int16_t defaultPort, FUrlHandlerCreate create);
// The records in registration order; filled at start-up, read afterwards.
int32_t countUrlHandlers();
const UrlMetaHandler* getUrlHandlerRecord(int32_t index);
// The default port of the first record of the protocol; false when none.
bool findDefaultPort(const char* protocol, uint16_t& port);
