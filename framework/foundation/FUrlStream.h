#pragma once
// FUrlStream: the network stream of a URL transfer.

#include <memory>

#include "framework/core/FString.h"
#include "framework/core/NStream.h"

class FUrl;

// A network stream that knows the URL whose handler made it. It can carry a
// TLS session over its connection: once startTls succeeded, every byte read
// or written passes through it.
class FUrlStream : public NStream
{
    CM_DECLARE_REGISTERED_CLASS(FUrlStream, NStream)

public:
    explicit FUrlStream(FUrl* url = nullptr);
    // Shares the connection and refers to no URL; the copy of a stream that
    // runs TLS has no connection.
    FUrlStream(const FUrlStream& other);
    ~FUrlStream() override;

    FUrl* getUrl() const { return url; }
    void setUrl(FUrl* value) { url = value; }

    // Client handshake over the connected socket, checking the certificate
    // chain and that it names hostName. False (connection closed) otherwise.
    bool startTls(const char* hostName);
    bool isTls() const { return tls != nullptr; }
    // The reason of the last failed startTls.
    const FString& getTlsError() const { return tlsError; }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* bytes, int64_t count) override;
    bool disconnect() override;
    using NStream::read;
    using NStream::write;

private:
    struct TlsChannel;

    FUrl* url = nullptr;
    std::unique_ptr<TlsChannel> tls;
    FString tlsError;
};
