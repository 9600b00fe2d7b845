#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FStream.h"
#include "framework/core/NStream.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHttpHandler.h"
#include "framework/foundation/FUrlStream.h"
#include "platform/Secret.h"
#include "tests/framework/foundation/HttpTestServer.h"

namespace {

using testsupport::HttpTestServer;

std::atomic<int> loginCalls{0};
std::atomic<int> loginAnswers{0}; // how many calls to confirm before cancelling
const char* loginUser = "user";
const char* loginPassword = "secret";

bool testLogin(const char* title, FString& user, FString& password)
{
    int call = ++loginCalls;
    EXPECT_STREQ(title, "Authentication needed");
    if (call > loginAnswers.load())
        return false;
    user.assign(loginUser);
    password.assign(loginPassword);
    return true;
}

std::string readAll(FStream* stream)
{
    std::string body;
    char buffer[256];
    for (;;) {
        int64_t n = stream->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        body.append(buffer, size_t(n));
        if (n < int64_t(sizeof buffer))
            break;
    }
    return body;
}

// Opens the URL on a worker while this thread delivers the messenger's
// messages, as the GUI thread would.
bool openDelivering(FUrl& url)
{
    std::atomic<bool> done{false};
    bool result = false;
    std::thread worker([&] {
        result = url.getHandler()->open();
        done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->deliverMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return result;
}

class FUrlHttpHandlerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        NStream::startNetwork();
        testsupport::registerTestUrlHandlers();
        setenv("QUILLMARK_CA_FILE", testsupport::httpFixture("test-ca.pem").c_str(), 1);
        server = new HttpTestServer();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(server->port(), 0);
        loginCalls = 0;
        loginAnswers = 0;
        loginUser = "user";
        FUrlHttpHandler::setLoginFunction(&testLogin);
        FUrlHttpHandler::setLoginTimeout(5000);
        setProxy(false, nullptr);
    }

    static void setProxy(bool use, const char* password, const char* host = "127.0.0.1")
    {
        FDefaults* group = getDefaults(FUrlHttpHandler::kDefaultsGroup, 0, true);
        ASSERT_NE(group, nullptr);
        group->setInt("Use Proxy", use ? 1 : 0);
        group->setString("Proxy Host", host);
        group->setInt("Proxy Port", server->port());
        group->setString("Proxy User", "puser");
        group->setString("Proxy Passwd", password ? password : "");
    }

    // Opens and reads the whole body; false when open fails.
    static bool fetch(FUrl& url, std::string& body)
    {
        body.clear();
        if (!url.findHandler() || !url.getHandler()->open())
            return false;
        body = readAll(url.getHandler()->getStream());
        EXPECT_TRUE(url.getHandler()->close());
        return true;
    }

    static int servedSoFar()
    {
        FUrl url(server->url("http", "/served").c_str());
        std::string body;
        return fetch(url, body) ? std::atoi(body.c_str()) - 1 : -1;
    }

    static HttpTestServer* server;
};

HttpTestServer* FUrlHttpHandlerTest::server = nullptr;

} // namespace

TEST_F(FUrlHttpHandlerTest, FetchesTheBodyWithItsAnnouncedLength)
{
    FUrl url(server->url("http", "/hello").c_str());
    ASSERT_TRUE(url.findHandler());
    FUrlHandler* handler = url.getHandler();
    EXPECT_EQ(handler->getLength(), 0);
    ASSERT_TRUE(handler->open());
    EXPECT_TRUE(handler->open()); // already open
    EXPECT_EQ(handler->getLength(), 12);
    EXPECT_EQ(readAll(handler->getStream()), "Hello, world");
    auto* http = static_cast<FUrlHttpHandler*>(handler);
    EXPECT_EQ(std::string(http->getHeadText().text()).rfind("HTTP/1.0 200 OK\nContent-Length: 12\n", 0), 0u);
    EXPECT_TRUE(handler->close());
    EXPECT_FALSE(handler->close());
}

TEST_F(FUrlHttpHandlerTest, RequestCarriesTheEscapedPathAndThePlainHost)
{
    FUrl url(server->url("http", "/echo/dir/a b.wav").c_str());
    std::string body;
    ASSERT_TRUE(fetch(url, body));
    EXPECT_EQ(body, "GET /echo/dir/a%20b.wav HTTP/1.0\n"
                    "Host: 127.0.0.1\n"
                    "User-Agent: Quillmark HTTP URL Handler\n");
}

TEST_F(FUrlHttpHandlerTest, AnswersByStatus)
{
    struct Case
    {
        const char* path;
        bool opens;
        const char* body;
    } cases[] = {
        {"/missing", false, ""},
        {"/noloc", false, ""}, // a redirect page is not the content asked for
        {"/digest", false, ""},
        {"/lfonly", true, "ok"},
        {"/nolength", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FUrl url(server->url("http", c.path).c_str());
        std::string body;
        EXPECT_EQ(fetch(url, body), c.opens);
        EXPECT_EQ(body, c.body);
        EXPECT_FALSE(url.getHandler()->isOpen());
    }
}

TEST_F(FUrlHttpHandlerTest, FollowsRedirectsWithinBounds)
{
    std::string target = server->url("http", "/hello");
    FUrl url(server->url("http", ("/redirect?to=" + target).c_str()).c_str());
    std::string body;
    ASSERT_TRUE(fetch(url, body));
    EXPECT_EQ(body, "Hello, world");
    EXPECT_EQ(std::string(url.getUrlText().text()), target);

    FUrl loop(server->url("http", "/loop").c_str());
    EXPECT_FALSE(fetch(loop, body));

    // Never from http to https.
    std::string secure = server->url("https", "/hello");
    FUrl up(server->url("http", ("/redirect?to=" + secure).c_str()).c_str());
    EXPECT_FALSE(fetch(up, body));
    EXPECT_EQ(std::string(up.getUrlText().text()), secure);
}

TEST_F(FUrlHttpHandlerTest, RelativeRedirectsResolveAgainstTheRequest)
{
    // The redirect answers from /redirect, so "hello" and "./hello" lead to /hello too.
    const std::string authority = "//127.0.0.1:" + std::to_string(server->port());
    for (const std::string& location : {std::string("/hello"), std::string("hello"), std::string("./x/../hello"), authority + "/hello"}) {
        SCOPED_TRACE(location);
        FUrl url(server->url("http", ("/redirect?to=" + location).c_str()).c_str());
        std::string body;
        ASSERT_TRUE(fetch(url, body));
        EXPECT_EQ(body, "Hello, world");
        EXPECT_EQ(std::string(url.getUrlText().text()), server->url("http", "/hello"));
    }
}

TEST_F(FUrlHttpHandlerTest, BasicAuthenticationAsksTheUser)
{
    loginAnswers = 1;
    FUrl url(server->url("http", "/auth").c_str());
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(openDelivering(url));
    EXPECT_EQ(readAll(url.getHandler()->getStream()), "welcome");
    EXPECT_TRUE(url.getHandler()->close());
    EXPECT_EQ(loginCalls, 1);

    // Once asked, the same server gets the credentials at once.
    url.setUrl(server->url("http", "/echo").c_str());
    ASSERT_TRUE(url.getHandler()->open());
    std::string head = readAll(url.getHandler()->getStream());
    url.getHandler()->close();
    EXPECT_NE(head.find("Authorization: Basic dXNlcjpzZWNyZXQ=\n"), std::string::npos);
    EXPECT_EQ(loginCalls, 1);

    // Another host (here the same server by another name) never gets them.
    url.setUrl(server->url("http", "/echo", "localhost").c_str());
    ASSERT_TRUE(url.getHandler()->open());
    head = readAll(url.getHandler()->getStream());
    url.getHandler()->close();
    EXPECT_EQ(head.find("Authorization"), std::string::npos);
}

TEST_F(FUrlHttpHandlerTest, CancelledLoginMakesNoSecondConnection)
{
    int before = servedSoFar();
    FUrl url(server->url("http", "/auth").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(openDelivering(url));
    EXPECT_EQ(loginCalls, 1);
    EXPECT_EQ(servedSoFar(), before + 2); // the challenge and this count
}

TEST_F(FUrlHttpHandlerTest, LoginWaitEndsAfterItsTimeout)
{
    FUrlHttpHandler::setLoginTimeout(200);
    FUrl url(server->url("http", "/auth").c_str());
    ASSERT_TRUE(url.findHandler());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(url.getHandler()->open()); // nobody delivers the question
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(FMessenger::getInstance()->hasPostedMessages(url.getHandler()));
}

TEST_F(FUrlHttpHandlerTest, CredentialsThatBase64CannotCarryAreLeftOut)
{
    loginUser = "\xC3\xBCser";
    loginAnswers = 1;
    FUrl url(server->url("http", "/auth").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(openDelivering(url)); // asked twice: the second answer cancels
    url.setUrl(server->url("http", "/echo").c_str());
    ASSERT_TRUE(url.getHandler()->open());
    std::string head = readAll(url.getHandler()->getStream());
    url.getHandler()->close();
    EXPECT_EQ(head.find("Authorization"), std::string::npos);
}

TEST_F(FUrlHttpHandlerTest, ProxyGetsTheAbsoluteTargetAndItsCredentials)
{
    std::string stored;
    ASSERT_TRUE(platform::secret::protect("ppass", stored));
    setProxy(true, stored.c_str());
    FUrl url("http://example.invalid/a b");
    std::string body;
    ASSERT_TRUE(fetch(url, body));
    EXPECT_NE(body.find("GET http://example.invalid:80/a%20b HTTP/1.0\n"), std::string::npos);
    EXPECT_NE(body.find("Host: example.invalid\n"), std::string::npos);
    EXPECT_NE(body.find("Proxy-Authorization: Basic cHVzZXI6cHBhc3M=\n"), std::string::npos);

    // A password stored in clear by an earlier writer still works.
    setProxy(true, "ppass");
    FUrl again("http://example.invalid/x");
    EXPECT_TRUE(fetch(again, body));
}

TEST_F(FUrlHttpHandlerTest, RepeatedProxyChallengesEnd)
{
    setProxy(true, "ppass");
    FUrl url("http://example.invalid/proxyloop");
    std::string body;
    EXPECT_FALSE(fetch(url, body));
}

TEST_F(FUrlHttpHandlerTest, ProxyCredentialsGoToNoServer)
{
    // A server that is no proxy asks for proxy credentials: none are sent.
    setProxy(false, "ppass");
    FUrl url(server->url("http", "/proxy407").c_str());
    std::string body;
    EXPECT_FALSE(fetch(url, body));
    url.setUrl(server->url("http", "/echo").c_str());
    ASSERT_TRUE(fetch(url, body));
    EXPECT_EQ(body.find("Proxy-Authorization"), std::string::npos);
}

TEST_F(FUrlHttpHandlerTest, AbortEndsABlockedOpen)
{
    FUrl url(server->url("http", "/slow").c_str());
    ASSERT_TRUE(url.findHandler());
    std::atomic<bool> result{true};
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] { result = url.getHandler()->open(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    url.getHandler()->abort();
    worker.join();
    EXPECT_FALSE(result);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(FUrlHttpHandlerTest, OpenGivesUpOnAServerThatStallsOrTrickles)
{
    FDefaults* group = getDefaults(FUrlHttpHandler::kDefaultsGroup, 0, true);
    group->setInt(FUrlHttpHandler::kReadTimeout, 500);
    for (const char* path : {"/silent", "/trickle"}) {
        SCOPED_TRACE(path);
        FUrl url(server->url("http", path).c_str());
        ASSERT_TRUE(url.findHandler());
        std::atomic<bool> done{false};
        bool result = true;
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            result = url.getHandler()->open();
            done = true;
        });
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!done)
            url.getHandler()->abort(); // never passes on its own: end it for the next case
        worker.join();
        EXPECT_FALSE(result);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }
    group->removeValue(FUrlHttpHandler::kReadTimeout);
}

TEST_F(FUrlHttpHandlerTest, HttpsChecksChainAndHostName)
{
    HttpTestServer good("server");
    HttpTestServer wrongHost("wrong-host");
    HttpTestServer untrusted("untrusted");
    ASSERT_NE(good.port(), 0);
    std::string body;

    for (const char* host : {"127.0.0.1", "localhost"}) {
        FUrl url(good.url("https", "/hello", host).c_str());
        ASSERT_TRUE(fetch(url, body)) << host;
        EXPECT_EQ(body, "Hello, world");
        EXPECT_TRUE(url.getHandler()->isA("FUrlHttpsHandler"));
    }
    FUrl wrong(wrongHost.url("https", "/hello").c_str());
    EXPECT_FALSE(fetch(wrong, body));
    FUrl stranger(untrusted.url("https", "/hello").c_str());
    EXPECT_FALSE(fetch(stranger, body));

    // Without the test CA the system's store alone does not know the server.
    unsetenv("QUILLMARK_CA_FILE");
    FUrl unknown(good.url("https", "/hello").c_str());
    EXPECT_FALSE(fetch(unknown, body));
    setenv("QUILLMARK_CA_FILE", testsupport::httpFixture("test-ca.pem").c_str(), 1);

    // A plain request to a TLS server is no success either.
    FUrl plain(good.url("http", "/hello").c_str());
    EXPECT_FALSE(fetch(plain, body));
}

TEST_F(FUrlHttpHandlerTest, HttpsThroughAProxyTunnel)
{
    HttpTestServer good("server");
    ASSERT_NE(good.port(), 0);
    setProxy(true, "ppass");
    FUrl url(good.url("https", "/echo").c_str());
    std::string body;
    ASSERT_TRUE(fetch(url, body));
    // Inside the tunnel: the origin form, and no proxy credentials.
    EXPECT_EQ(body.rfind("GET /echo HTTP/1.0\n", 0), 0u);
    EXPECT_EQ(body.find("Proxy-Authorization"), std::string::npos);
}

TEST_F(FUrlHttpHandlerTest, HttpsRedirectsStayOnHttps)
{
    HttpTestServer good("server");
    ASSERT_NE(good.port(), 0);
    std::string body;
    std::string secure = good.url("https", "/hello", "localhost");
    FUrl url(good.url("https", ("/redirect?to=" + secure).c_str()).c_str());
    ASSERT_TRUE(fetch(url, body));
    EXPECT_EQ(body, "Hello, world");

    // No step down to plain text.
    std::string plain = server->url("http", "/hello");
    int before = servedSoFar();
    FUrl down(good.url("https", ("/redirect?to=" + plain).c_str()).c_str());
    EXPECT_FALSE(fetch(down, body));
    EXPECT_EQ(servedSoFar(), before + 1); // only the count itself reached the plain server
}

TEST_F(FUrlHttpHandlerTest, CopiesOfUrlStreams)
{
    HttpTestServer good("server");
    ASSERT_NE(good.port(), 0);
    auto* fresh = static_cast<FUrlStream*>(FUrlStream::classRecord.factory());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getUrl(), nullptr);
    EXPECT_TRUE(fresh->isTypeOf("NStream"));
    fresh->removeReference();

    FUrl url(good.url("https", "/hello").c_str());
    ASSERT_TRUE(url.findHandler());
    ASSERT_TRUE(url.getHandler()->open());
    auto* secure = static_cast<FUrlStream*>(url.getHandler()->getStream());
    EXPECT_EQ(secure->getUrl(), &url);
    EXPECT_TRUE(secure->isTls());
    CmObject* copy = secure->clone();
    ASSERT_NE(copy, nullptr);
    auto* copied = static_cast<FUrlStream*>(copy);
    EXPECT_EQ(copied->getUrl(), nullptr);
    EXPECT_EQ(copied->getSocket(), nullptr);
    EXPECT_LE(copied->write("x", 1), 0);
    copy->removeReference();
    EXPECT_EQ(readAll(secure), "Hello, world");
    EXPECT_TRUE(url.getHandler()->close());
}
