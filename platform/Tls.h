#pragma once
// TLS client sessions over any blocking byte transport (OpenSSL). A session
// verifies the server's certificate chain against the system's trust store,
// plus the certificates of the file named by $QUILLMARK_CA_FILE when that is
// set, and checks that the certificate names the host (or IP address) that was
// asked for. A failed check fails the handshake; there is no fall-back.

#include <cstdint>
#include <memory>
#include <string>

namespace platform::tls {

// Blocking transport of a session: receive answers the count, 0 at the end of
// the connection, -1 on error; send answers the count sent or -1.
class Transport
{
public:
    virtual int32_t receive(void* buffer, int32_t count) = 0;
    virtual int32_t send(const void* bytes, int32_t count) = 0;

protected:
    ~Transport() = default;
};

class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Client handshake; the transport must outlive the session.
    bool connect(Transport& transport, const char* hostName);
    // Decrypted bytes: the count, 0 at the end of the connection, -1 on error.
    int32_t read(void* buffer, int32_t count);
    // The count sent, or -1.
    int32_t write(const void* bytes, int32_t count);
    // Sends the closing alert (best effort).
    void shutdown();
    // Why the last connect failed.
    const std::string& error() const { return lastError; }

private:
    struct State;
    std::unique_ptr<State> state;
    std::string lastError;
};

} // namespace platform::tls
