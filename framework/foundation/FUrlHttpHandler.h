#pragma once
// Handlers of "http" and "https" URLs: one HTTP/1.0 GET per open, directly or
// through the proxy of the defaults group "HttpHandlerDefaults", with Basic
// authentication and redirects. After open the handler's stream stands at the
// first byte of the body, which lasts until the server closes the connection.
//
// "https" runs the same exchange inside TLS: the certificate chain and the
// host name are checked, and a failed check fails open. Through a proxy an
// https URL is reached through a CONNECT tunnel, so the proxy sees no content.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/FStream.h"
#include "framework/core/FString.h"
#include "framework/core/FThread.h"
#include "framework/foundation/FUrlHandler.h"

// Asks the user for a server's user name and password (both start empty);
// true when the user confirmed. Installed by the GUI; without one every
// challenge counts as cancelled.
using FLoginFunction = bool (*)(const char* title, FString& user, FString& password);

// One line of a response head as the handler reads it: without its LF or
// CR LF. The length; -1 when the connection ended before any byte of the line
// (or the stream was cancelled); -2 when the line is longer than maxLength.
int32_t readHttpHeadLine(FStream& stream, FString& line, int32_t maxLength);

// The response head, line by line.
class HttpResponseHead
{
public:
    static constexpr int32_t kMaxLine = 8192;
    static constexpr int32_t kMaxHead = 65536;

    enum class Step
    {
        More,            // read the next line
        End,             // empty line: the body follows
        Redirect,        // a "Location:" of a redirect (getLocation)
        ProxyChallenge,  // 407 asking for Basic credentials
        ServerChallenge, // 401 asking for Basic credentials
        Failed           // nothing received, or a head beyond the bounds
    };

    // A line without its line end.
    Step take(const FString& line);

    int32_t getStatus() const { return status; }
    // The non-empty lines, each followed by "\n".
    const FString& getText() const { return text; }
    const FString& getLocation() const { return location; }
    // Set by the last "Content-Length:" line taken.
    bool hasContentLength() const { return lengthSeen; }
    int64_t getContentLength() const { return contentLength; }
    // The head ended but the exchange failed: status 400 to 599, or a
    // redirect status without a place to go.
    bool isFailure() const;
    static bool isRedirectStatus(int32_t status) { return status == 301 || status == 302 || status == 307; }

private:
    FString text;
    FString location;
    int32_t status = 0;
    int64_t contentLength = 0;
    bool started = false;
    bool lengthSeen = false;
};

class FUrlHttpHandler : public FUrlHandler
{
    CM_DECLARE_REGISTERED_CLASS(FUrlHttpHandler, FUrlHandler)

public:
    static constexpr const char* kDefaultsGroup = "HttpHandlerDefaults";
    // Limits of a connection in the group, in milliseconds (0: none); 30 s
    // to connect and 60 s for the answer's head and each wait in its body
    // when not set.
    static constexpr const char* kConnectTimeout = "Connect Timeout";
    static constexpr const char* kReadTimeout = "Read Timeout";
    static constexpr const char* kAuthenticateMessage = "authenticate WWW";
    // Redirects and repeated challenges of one open.
    static constexpr int32_t kMaxRestarts = 10;

    explicit FUrlHttpHandler(FUrl* url = nullptr);
    // Starts idle with its own event; keeps the authentication state.
    FUrlHttpHandler(const FUrlHttpHandler& other);
    ~FUrlHttpHandler() override;

    int32_t notify(FMessage& message) override;
    bool open() override;
    bool close() override;
    void abort() override;
    int64_t getLength() const override { return contentLength; }

    const FString& getHeadText() const { return headText; }
    bool isSecure() const { return secure; }

    static FUrlHandler* create(FUrl* url);
    static void setLoginFunction(FLoginFunction function);
    // How long open waits for the login answer (milliseconds).
    static void setLoginTimeout(int32_t milliseconds);

protected:
    FUrlHttpHandler(FUrl* url, bool secure);

private:
    enum class Outcome { Done, Failed, Restart };
    struct Proxy;

    Outcome exchange();
    Outcome readHead(HttpResponseHead& head, bool tunnel);
    bool openTunnel(const Proxy& proxy, bool& restart);
    bool askForLogin();
    void replaceStream(FStream* next);
    FString composeRequest(const Proxy& proxy) const;
    bool sendsServerCredentials() const;

    int64_t contentLength = 0;
    FString headText;
    int32_t proxyAuthentication = 0;
    int32_t serverAuthentication = 0;
    FString user;
    FString password;
    bool answered = false;
    FEvent answerEvent;

    bool secure = false;
    // Where the server credentials belong: they go to no other host.
    FString challengeHost;
    uint16_t challengePort = 0;
    bool usingProxy = false;
    bool proxyCredentialsSent = false;
    std::atomic<bool> aborted{false};
    std::mutex streamLock;
};

class FUrlHttpsHandler : public FUrlHttpHandler
{
    CM_DECLARE_REGISTERED_CLASS(FUrlHttpsHandler, FUrlHttpHandler)

public:
    explicit FUrlHttpsHandler(FUrl* url = nullptr) : FUrlHttpHandler(url, true) {}
    FUrlHttpsHandler(const FUrlHttpsHandler& other) = default;

    static FUrlHandler* create(FUrl* url);
};
