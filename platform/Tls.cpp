/*
 * Runs a TLS client over a caller's Transport by wrapping it in a custom OpenSSL BIO, so OpenSSL
 * reads and writes through receive and send. connect builds the context and session in a local
 * State, sets the expected host name, does the handshake and keeps the State only when the
 * certificate was verified. read, write and shutdown work on that kept State, so they need a
 * successful connect first. OpenSSL's error queue is per thread, so failing calls empty it to keep
 * old errors out of later results.
 */
#include "platform/Tls.h"

#include <arpa/inet.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace platform::tls {
namespace {

Transport* transportOf(BIO* bio)
{
    return static_cast<Transport*>(BIO_get_data(bio));
}

// The retry flags stay cleared because the transport blocks: OpenSSL then takes a 0 as final, not
// as a request to try again.
int transportRead(BIO* bio, char* buffer, size_t count, size_t* done)
{
    BIO_clear_retry_flags(bio);
    Transport* transport = transportOf(bio);
    int32_t n = transport ? transport->receive(buffer, int32_t(std::min<size_t>(count, INT_MAX))) : -1;
    if (n <= 0) {
        *done = 0;
        return 0;
    }
    *done = size_t(n);
    return 1;
}

int transportWrite(BIO* bio, const char* bytes, size_t count, size_t* done)
{
    BIO_clear_retry_flags(bio);
    Transport* transport = transportOf(bio);
    int32_t n = transport ? transport->send(bytes, int32_t(std::min<size_t>(count, INT_MAX))) : -1;
    if (n <= 0) {
        *done = 0;
        return 0;
    }
    *done = size_t(n);
    return 1;
}

// OpenSSL flushes the BIO during the handshake and gives up when that fails, so a flush must
// answer 1 although nothing is buffered here.
long transportControl(BIO*, int command, long, void*)
{
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int transportCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

int transportDestroy(BIO* bio)
{
    BIO_set_data(bio, nullptr);
    return 1;
}

BIO_METHOD* transportMethod()
{
    // Built once, even when several threads connect at the same time, then shared by the sessions
    // and not freed. A failed creation is remembered as null, which connect checks.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "framework transport");
        if (m) {
            BIO_meth_set_read_ex(m, transportRead);
            BIO_meth_set_write_ex(m, transportWrite);
            BIO_meth_set_ctrl(m, transportControl);
            BIO_meth_set_create(m, transportCreate);
            BIO_meth_set_destroy(m, transportDestroy);
        }
        return m;
    }();
    return method;
}

std::string lastOpenSslError(const char* what)
{
    std::string text = what;
    // Takes the oldest queued error, usually the nearest to the cause; the rest are dropped below.
    unsigned long code = ERR_get_error();
    if (code) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += ": ";
        text += buffer;
    }
    ERR_clear_error();
    return text;
}

} // namespace

struct Session::State
{
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    ~State()
    {
        SSL_free(ssl);
        SSL_CTX_free(context);
    }
};

Session::Session() = default;
Session::~Session() = default;

bool Session::connect(Transport& transport, const char* hostName)
{
    state.reset();
    lastError.clear();
    ERR_clear_error();
    if (!hostName || !*hostName) {
        lastError = "no host name to check the certificate against";
        return false;
    }
    auto next = std::make_unique<State>();
    next->context = SSL_CTX_new(TLS_client_method());
    BIO_METHOD* method = transportMethod();
    if (!next->context || !method) {
        lastError = lastOpenSslError("TLS context");
        return false;
    }
    SSL_CTX_set_min_proto_version(next->context, TLS1_2_VERSION);
    SSL_CTX_set_verify(next->context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(next->context) != 1)
        ERR_clear_error();
    if (const char* caFile = std::getenv("QUILLMARK_CA_FILE"); caFile && *caFile) {
        if (SSL_CTX_load_verify_locations(next->context, caFile, nullptr) != 1) {
            lastError = lastOpenSslError("CA file");
            return false;
        }
    }
    next->ssl = SSL_new(next->context);
    BIO* bio = next->ssl ? BIO_new(method) : nullptr;
    if (!bio) {
        lastError = lastOpenSslError("TLS session");
        return false;
    }
    BIO_set_data(bio, &transport);
    // The session takes over the single BIO reference for both directions, so SSL_free in ~State
    // releases it too.
    SSL_set_bio(next->ssl, bio, bio);

    in6_addr ignored{};
    bool isAddress = inet_pton(AF_INET, hostName, &ignored) == 1 || inet_pton(AF_INET6, hostName, &ignored) == 1;
    X509_VERIFY_PARAM* param = SSL_get0_param(next->ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    bool named = isAddress ? X509_VERIFY_PARAM_set1_ip_asc(param, hostName) == 1
                           : X509_VERIFY_PARAM_set1_host(param, hostName, 0) == 1 &&
                                 SSL_set_tlsext_host_name(next->ssl, hostName) == 1;
    if (!named) {
        lastError = lastOpenSslError("host name");
        return false;
    }
    if (SSL_connect(next->ssl) != 1) {
        // The verify result stays X509_V_OK when the handshake broke for another reason, such as a
        // lost connection; the error queue then gives the text.
        long verify = SSL_get_verify_result(next->ssl);
        lastError = verify != X509_V_OK ? std::string("certificate: ") + X509_verify_cert_error_string(verify)
                                        : lastOpenSslError("TLS handshake");
        ERR_clear_error();
        return false;
    }
    if (SSL_get_verify_result(next->ssl) != X509_V_OK || !SSL_get0_peer_certificate(next->ssl)) {
        lastError = "certificate not verified";
        return false;
    }
    state = std::move(next);
    return true;
}

int32_t Session::read(void* buffer, int32_t count)
{
    if (!state || count <= 0)
        return state ? 0 : -1;
    size_t done = 0;
    if (SSL_read_ex(state->ssl, buffer, size_t(count), &done) == 1)
        return int32_t(done);
    int reason = SSL_get_error(state->ssl, 0);
    ERR_clear_error();
    // Only the peer's closing alert counts as a clean end. A connection cut without it gives -1,
    // so a caller can tell truncated data from complete data.
    return reason == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

int32_t Session::write(const void* bytes, int32_t count)
{
    if (!state || count <= 0)
        return state ? 0 : -1;
    size_t done = 0;
    if (SSL_write_ex(state->ssl, bytes, size_t(count), &done) == 1)
        return int32_t(done);
    ERR_clear_error();
    return -1;
}

void Session::shutdown()
{
    if (state) {
        SSL_shutdown(state->ssl);
        ERR_clear_error();
    }
}

} // namespace platform::tls
