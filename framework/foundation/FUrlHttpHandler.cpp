#include "framework/foundation/FUrlHttpHandler.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FInitializer.h"
#include "framework/core/NStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlStream.h"
#include "platform/Secret.h"

CM_REGISTER_CLASS(FUrlHttpHandler);
CM_REGISTER_CLASS(FUrlHttpsHandler);

namespace {

std::atomic<FLoginFunction> loginFunction{nullptr};
std::atomic<int32_t> loginTimeout{5 * 60 * 1000};

bool startHttpHandler()
{
    return registerUrlHandler("http", 80, &FUrlHttpHandler::create);
}

bool startHttpsHandler()
{
    return registerUrlHandler("https", int16_t(443), &FUrlHttpsHandler::create);
}

[[maybe_unused]] FInitializer httpInitializer(&startHttpHandler, "FUrlHttpHandler");
[[maybe_unused]] FInitializer httpsInitializer(&startHttpsHandler, "FUrlHttpsHandler");

bool startsWith(const FString& line, const char* prefix)
{
    return std::strncmp(line.text(), prefix, std::strlen(prefix)) == 0;
}

// The text behind position `from` of the line (empty when it is shorter).
const char* textFrom(const FString& line, int32_t from)
{
    return line.length() > from ? line.text() + from : "";
}

// "Basic " and the Base64 of user ":" password; false when it cannot be made.
bool basicCredentials(const FString& name, const FString& secret, std::string& out)
{
    FString pair;
    pair.appendString(name);
    pair.append(":");
    pair.appendString(secret);
    if (!encodeBase64(pair))
        return false;
    out = "Basic ";
    out += pair.text();
    return true;
}

void appendPort(std::string& text, uint16_t port)
{
    if (port != 0) {
        text += ':';
        text += std::to_string(port);
    }
}

} // namespace

// ---------------------------------------------------------------------------

int32_t readHttpHeadLine(FStream& stream, FString& line, int32_t maxLength)
{
    auto* network = cmCast<NStream>(&stream);
    std::string text;
    bool ended = false;
    while (!(network && network->isCancelled())) {
        char byte = 0;
        if (stream.read(&byte, 1) != 1) {
            ended = true;
            break;
        }
        text.push_back(byte);
        if (byte == '\n' || byte == '\0')
            break;
        if (int32_t(text.size()) > maxLength)
            return -2;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    line.assign(text.data(), int32_t(text.size()));
    if ((network && network->isCancelled()) || (ended && text.empty()))
        return -1;
    return int32_t(text.size());
}

HttpResponseHead::Step HttpResponseHead::take(const FString& line)
{
    if (!started) {
        started = true;
        if (line.isEmpty())
            return Step::Failed;
        int32_t space = line.findChar(' ', kCompareExact);
        status = space < 0 ? 0 : int32_t(std::strtol(line.text() + space + 1, nullptr, 10));
        text.appendString(line);
        text.append("\n");
        return Step::More;
    }
    if (line.isEmpty())
        return text.isEmpty() ? Step::Failed : Step::End;
    if (text.length() + line.length() + 1 > kMaxHead)
        return Step::Failed;
    text.appendString(line);
    text.append("\n");

    if (startsWith(line, "Content-Length:")) {
        long value = std::strtol(textFrom(line, 16), nullptr, 10);
        contentLength = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value;
        lengthSeen = true;
    } else if (startsWith(line, "Location:") && isRedirectStatus(status)) {
        location.assign(textFrom(line, 9));
        location.trim();
        return Step::Redirect;
    } else if (startsWith(line, "Proxy-Authenticate:") && status == 407) {
        if (std::strncmp(textFrom(line, 20), "Basic", 5) == 0)
            return Step::ProxyChallenge;
    } else if (startsWith(line, "WWW-Authenticate:") && status == 401) {
        if (std::strncmp(textFrom(line, 18), "Basic", 5) == 0)
            return Step::ServerChallenge;
    }
    return Step::More;
}

bool HttpResponseHead::isFailure() const
{
    // A redirect answer without a "Location:" has no content of its own: its
    // body is not what was asked for.
    return (status >= 400 && status <= 599) || isRedirectStatus(status);
}

// ---------------------------------------------------------------------------

struct FUrlHttpHandler::Proxy
{
    bool use = false;
    FString host;
    uint16_t port = 0;
    FString user;
    FString password;
    // The group's limits of a connection (milliseconds; 0: none).
    int32_t connectTimeout = NStream::kDefaultConnectTimeout;
    int32_t readTimeout = NStream::kDefaultReadTimeout;

    // Read at the start of every exchange, from a copy of the group (the GUI
    // thread may change the settings meanwhile); the group is never made here.
    void read()
    {
        FDefaults* group = copyDefaults(kDefaultsGroup);
        if (!group)
            return;
        use = group->getInt("Use Proxy") != 0;
        host.assign(group->getString("Proxy Host"));
        port = uint16_t(group->getInt("Proxy Port"));
        user.assign(group->getString("Proxy User"));
        std::string clear;
        platform::secret::unprotect(group->getString("Proxy Passwd") ? group->getString("Proxy Passwd") : "", clear);
        password.assign(clear.data(), int32_t(clear.size()));
        group->findInt(kConnectTimeout, connectTimeout);
        group->findInt(kReadTimeout, readTimeout);
        group->removeReference();
    }
};

FUrlHttpHandler::FUrlHttpHandler(FUrl* url) : FUrlHandler(url) {}

FUrlHttpHandler::FUrlHttpHandler(FUrl* url, bool secure) : FUrlHandler(url), secure(secure) {}

FUrlHttpHandler::FUrlHttpHandler(const FUrlHttpHandler& other)
    : FUrlHandler(other),
      contentLength(other.contentLength),
      headText(other.headText),
      proxyAuthentication(other.proxyAuthentication),
      serverAuthentication(other.serverAuthentication),
      user(other.user),
      password(other.password),
      answered(other.answered),
      secure(other.secure),
      challengeHost(other.challengeHost),
      challengePort(other.challengePort)
{
}

FUrlHttpHandler::~FUrlHttpHandler()
{
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
}

FUrlHandler* FUrlHttpHandler::create(FUrl* url)
{
    return new (std::nothrow) FUrlHttpHandler(url);
}

FUrlHandler* FUrlHttpsHandler::create(FUrl* url)
{
    return new (std::nothrow) FUrlHttpsHandler(url);
}

void FUrlHttpHandler::setLoginFunction(FLoginFunction function)
{
    loginFunction.store(function);
}

void FUrlHttpHandler::setLoginTimeout(int32_t milliseconds)
{
    loginTimeout.store(milliseconds);
}

void FUrlHttpHandler::replaceStream(FStream* next)
{
    FStream* previous;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        previous = stream;
        stream = next;
    }
    if (previous) {
        if (auto* network = cmCast<NStream>(previous))
            network->disconnect();
        previous->removeReference();
    }
}

bool FUrlHttpHandler::close()
{
    FStream* held;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        held = stream;
        stream = nullptr;
    }
    if (!held)
        return false;
    auto* network = cmCast<NStream>(held);
    bool done = network ? network->disconnect() : true;
    held->removeReference();
    return done;
}

void FUrlHttpHandler::abort()
{
    aborted.store(true);
    answerEvent.signal();
    std::lock_guard<std::mutex> guard(streamLock);
    if (auto* network = cmCast<NStream>(stream))
        network->cancel();
}

int32_t FUrlHttpHandler::notify(FMessage& message)
{
    if (!message.isNamed(kAuthenticateMessage))
        return 0;
    answered = false;
    FString name;
    FString secret;
    FLoginFunction ask = loginFunction.load();
    if (ask && ask(translateText("Authentication needed"), name, secret)) {
        user = name;
        password = secret;
        answered = true;
    }
    answerEvent.signal();
    return 1;
}

bool FUrlHttpHandler::askForLogin()
{
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger)
        return false;
    answered = false;
    answerEvent.reset();
    messenger->postMessage(this, new FMessage(kAuthenticateMessage));
    // A user who never answers must not hold the transfer for ever.
    if (!answerEvent.waitFor(loginTimeout.load())) {
        messenger->cancelMessages(this);
        return false;
    }
    return answered && !aborted.load();
}

bool FUrlHttpHandler::sendsServerCredentials() const
{
    return serverAuthentication == 1 && url && url->getHost().compareString(challengeHost, kCompareExact) == 0 &&
           url->getPort() == challengePort;
}

FString FUrlHttpHandler::composeRequest(const Proxy& proxy) const
{
    FString escaped = url->getPath();
    urlEscape(escaped);
    std::string request = "GET ";
    if (proxy.use && !secure) {
        request += url->getProtocol().text();
        request += "://";
        request += url->getHost().text();
        appendPort(request, url->getPort());
    }
    request += "/";
    request += escaped.text();
    request += " HTTP/1.0\r\nHost: ";
    request += url->getHost().text();
    request += "\r\n";
    std::string credentials;
    // Proxy credentials go only to the proxy (inside a tunnel they would
    // reach the server).
    if (proxy.use && !secure && proxyAuthentication == 1 && basicCredentials(proxy.user, proxy.password, credentials))
        request += "Proxy-Authorization: " + credentials + "\r\n";
    if (sendsServerCredentials() && basicCredentials(user, password, credentials))
        request += "Authorization: " + credentials + "\r\n";
    request += "User-Agent: Quillmark HTTP URL Handler\r\n\r\n";
    FString out;
    out.assign(request.data(), int32_t(request.size()));
    return out;
}

FUrlHttpHandler::Outcome FUrlHttpHandler::readHead(HttpResponseHead& head, bool tunnel)
{
    FString line;
    for (;;) {
        int32_t length = readHttpHeadLine(*stream, line, HttpResponseHead::kMaxLine);
        if (length == -2)
            return Outcome::Failed;
        // A limit that ran out ends the head unfinished, whatever was read of it.
        if (auto* network = cmCast<NStream>(stream); network && network->hasTimedOut())
            return Outcome::Failed;
        if (length < 0)
            line.assign(nullptr);
        HttpResponseHead::Step step = head.take(line);
        if (!tunnel) {
            headText = head.getText();
            if (head.hasContentLength())
                contentLength = head.getContentLength();
        }
        switch (step) {
        case HttpResponseHead::Step::More:
            if (length < 0)
                return Outcome::Failed; // the connection ended inside the head
            continue;
        case HttpResponseHead::Step::End:
            return head.isFailure() ? Outcome::Failed : Outcome::Done;
        case HttpResponseHead::Step::Failed:
            return Outcome::Failed;
        case HttpResponseHead::Step::ProxyChallenge:
            // Credentials come from the settings: a second challenge after
            // they were sent would only repeat itself.
            if (proxyCredentialsSent || !usingProxy)
                return Outcome::Failed;
            proxyAuthentication = 1;
            replaceStream(nullptr);
            return Outcome::Restart;
        case HttpResponseHead::Step::ServerChallenge:
            if (tunnel)
                continue;
            serverAuthentication = 1;
            challengeHost = url->getHost();
            challengePort = url->getPort();
            replaceStream(nullptr);
            return askForLogin() ? Outcome::Restart : Outcome::Failed;
        case HttpResponseHead::Step::Redirect: {
            if (tunnel)
                continue;
            // A relative "Location:" counts from the URL asked for.
            url->resolveReference(head.getLocation().text());
            replaceStream(nullptr);
            // Only to the same protocol: no https page hands the transfer
            // over to plain text, and an http handler cannot speak TLS.
            const char* own = secure ? "https" : "http";
            if (url->getProtocol().compare(own, kCompareNoCase) != 0)
                return Outcome::Failed;
            return Outcome::Restart;
        }
        }
    }
}

bool FUrlHttpHandler::openTunnel(const Proxy& proxy, bool& restart)
{
    std::string authority = url->getHost().text();
    appendPort(authority, url->getPort() ? url->getPort() : 443);
    std::string request = "CONNECT " + authority + " HTTP/1.0\r\nHost: " + authority + "\r\n";
    std::string credentials;
    proxyCredentialsSent = false;
    if (proxyAuthentication == 1 && basicCredentials(proxy.user, proxy.password, credentials)) {
        request += "Proxy-Authorization: " + credentials + "\r\n";
        proxyCredentialsSent = true;
    }
    request += "User-Agent: Quillmark HTTP URL Handler\r\n\r\n";
    if (stream->write(request.data(), int64_t(request.size())) != int64_t(request.size()))
        return false;
    HttpResponseHead head;
    Outcome outcome = readHead(head, true);
    if (outcome == Outcome::Restart) {
        restart = true;
        return false;
    }
    return outcome == Outcome::Done && head.getStatus() >= 200 && head.getStatus() <= 299;
}

FUrlHttpHandler::Outcome FUrlHttpHandler::exchange()
{
    headText.assign(nullptr);
    Proxy proxy;
    proxy.read();
    usingProxy = proxy.use;

    auto* next = new (std::nothrow) FUrlStream(url);
    if (!next)
        return Outcome::Failed;
    replaceStream(next);
    if (aborted.load())
        return Outcome::Failed;

    const FString& host = proxy.use ? proxy.host : url->getHost();
    uint16_t port = proxy.use ? proxy.port : url->getPort();
    next->setTimeouts(proxy.connectTimeout, proxy.readTimeout);
    if (!next->connect(host.text(), port, 6))
        return Outcome::Failed;
    // The whole answer up to the body must come within the read limit: a
    // server trickling a byte now and then must not hold open for ever.
    next->setReadDeadline(proxy.readTimeout);

    if (secure) {
        if (proxy.use) {
            bool restart = false;
            if (!openTunnel(proxy, restart))
                return restart ? Outcome::Restart : Outcome::Failed;
        }
        if (!next->startTls(url->getHost().text()))
            return Outcome::Failed;
    } else {
        proxyCredentialsSent = proxy.use && proxyAuthentication == 1;
    }

    FString request = composeRequest(proxy);
    if (next->write(request.text(), request.length()) != request.length())
        return Outcome::Failed;
    HttpResponseHead head;
    const Outcome outcome = readHead(head, false);
    // The body may take long; only each wait for it is limited. (Any other
    // outcome has let the stream go.)
    if (outcome == Outcome::Done)
        next->setReadDeadline(0);
    return outcome;
}

bool FUrlHttpHandler::open()
{
    if (stream)
        return true;
    if (!url)
        return false;
    aborted.store(false);
    for (int32_t restarts = 0; restarts <= kMaxRestarts; ++restarts) {
        switch (exchange()) {
        case Outcome::Done:
            return true;
        case Outcome::Failed:
            replaceStream(nullptr);
            return false;
        case Outcome::Restart:
            if (aborted.load()) {
                replaceStream(nullptr);
                return false;
            }
            continue;
        }
    }
    replaceStream(nullptr);
    return false;
}
