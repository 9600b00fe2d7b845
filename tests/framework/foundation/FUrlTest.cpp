#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHandler.h"
#include "framework/foundation/FUrlHttpHandler.h"
#include "platform/Secret.h"
#include "tests/framework/foundation/HttpTestServer.h"

namespace {

class FUrlTest : public testing::Test
{
protected:
    void SetUp() override { testsupport::registerTestUrlHandlers(); }
};

std::string text(const FUrl& url)
{
    return url.getUrlText().text();
}

// Archive whose object version is set by the test, as a stored class version would.
class VersionedArchive : public FObjectArchive
{
public:
    VersionedArchive(FStream* stream, bool writeMode, int32_t storedVersion)
        : FObjectArchive(stream, writeMode), storedVersion(storedVersion)
    {
    }
    int32_t getVersion() override { return storedVersion; }

private:
    int32_t storedVersion;
};

} // namespace

TEST_F(FUrlTest, ParsesTextsIntoParts)
{
    struct Case
    {
        const char* text;
        const char* protocol;
        const char* host;
        uint16_t port;
        const char* path;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://h/x", "http", "h", 80, "x", "", ""},
        {"file:///C:/dir/a.wav", "file", "", 0, "C:/dir/a.wav", "", ""},
        {"  ftp://me:pw@srv:21/pub/  ", "ftp", "srv", 21, "pub/", "me", "pw"},
        {"http://u@h/x", "http", "h", 80, "x", "", ""},
        {"http://h:99999/", "http", "h", 34463, "", "", ""},
        {"http://h:x/", "http", "h", 0, "", "", ""},
        {"HTTP://h/", "HTTP", "h", 0, "", "", ""},
        {"https://secure.example/a", "https", "secure.example", 443, "a", "", ""},
    };
    for (const Case& c : cases) {
        FUrl url(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(url.getProtocol().text(), c.protocol);
        EXPECT_STREQ(url.getHost().text(), c.host);
        EXPECT_EQ(url.getPort(), c.port);
        EXPECT_STREQ(url.getPath().text(), c.path);
        EXPECT_STREQ(url.getUser().text(), c.user);
        EXPECT_STREQ(url.getPassword().text(), c.password);
    }
}

TEST_F(FUrlTest, PartsMissingFromTheTextKeepTheirValues)
{
    FUrl url("http://old/keep/me");
    url.setUrl("h:8080");
    EXPECT_STREQ(url.getProtocol().text(), "http");
    EXPECT_STREQ(url.getHost().text(), "h");
    EXPECT_EQ(url.getPort(), 8080);
    EXPECT_STREQ(url.getPath().text(), "keep/me");
}

TEST_F(FUrlTest, ReferencesResolveAgainstTheUrl)
{
    // The reference resolution examples of RFC 3986, and what a redirect adds.
    struct Case
    {
        const char* reference;
        const char* expected;
    } cases[] = {
        {"g", "http://a:80/b/c/g"},
        {"./g", "http://a:80/b/c/g"},
        {"g/", "http://a:80/b/c/g/"},
        {"/g", "http://a:80/g"},
        {"//g", "http://g:80/"},
        {"//g:81/x/../y?z", "http://g:81/y?z"},
        {"?y", "http://a:80/b/c/d;p?y"},
        {"g?y", "http://a:80/b/c/g?y"},
        {"#s", "http://a:80/b/c/d;p?q"},
        {"g#s", "http://a:80/b/c/g"},
        {"", "http://a:80/b/c/d;p?q"},
        {".", "http://a:80/b/c/"},
        {"..", "http://a:80/b/"},
        {"../g", "http://a:80/b/g"},
        {"../..", "http://a:80/"},
        {"../../../g", "http://a:80/g"},
        {"/./g", "http://a:80/g"},
        {"/../g", "http://a:80/g"},
        {"g.", "http://a:80/b/c/g."},
        {"..g", "http://a:80/b/c/..g"},
        {"g/../h", "http://a:80/b/c/h"},
        {"http:g", "http://a:80/b/c/g"},
        {"https://s/x y", "https://s:443/x y"},
        {"/a%20b", "http://a:80/a b"},
        {"  /spaced  ", "http://a:80/spaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        FUrl url("http://me:pw@a/b/c/d;p?q");
        url.resolveReference(c.reference);
        EXPECT_EQ(text(url), c.expected);
    }
    // Another authority leaves the credentials behind; the same one keeps them.
    FUrl url("http://me:pw@a/b");
    url.resolveReference("/c");
    EXPECT_STREQ(url.getUser().text(), "me");
    url.resolveReference("//other/c");
    EXPECT_STREQ(url.getUser().text(), "");
    EXPECT_STREQ(url.getPassword().text(), "");
}

TEST_F(FUrlTest, ComposesWithoutCredentials)
{
    EXPECT_EQ(text(FUrl("http://h/x")), "http://h:80/x");
    EXPECT_EQ(text(FUrl("file:///C:/dir/a.wav")), "file:///C:/dir/a.wav");
    EXPECT_EQ(text(FUrl("ftp://me:pw@srv:21/pub/")), "ftp://srv:21/pub/");
    EXPECT_EQ(text(FUrl("http", "h", 0, "", nullptr, nullptr)), "http://h/");
    EXPECT_EQ(text(FUrl("file", "", 0, "", nullptr, nullptr)), "file://");
}

TEST_F(FUrlTest, PathViewFollowsTheParts)
{
    FUrl file("http://h/a/b/c.wav");
    EXPECT_STREQ(file.getFolderString().text(), "http://h:80/a/b");
    EXPECT_STREQ(file.getName().text(), "c.wav");
    EXPECT_EQ(file.getKind(), kPathFile);

    FUrl folder("http://h/a/b/");
    EXPECT_STREQ(folder.getFolderString().text(), "http://h:80/a");
    EXPECT_STREQ(folder.getName().text(), "b");
    EXPECT_EQ(folder.getKind(), kPathFolder);

    FUrl local("file:///C:/dir/a.wav");
    EXPECT_STREQ(local.getFolderString().text(), "file:///C:/dir");
    EXPECT_STREQ(local.getName().text(), "a.wav");

    FUrl pub("ftp://me:pw@srv:21/pub/");
    EXPECT_STREQ(pub.getName().text(), "pub");
    EXPECT_EQ(pub.getKind(), kPathFolder);
}

TEST_F(FUrlTest, AscendsAndDescends)
{
    FUrl url("http://h/a/b/c.wav");
    ASSERT_TRUE(url.ascend());
    EXPECT_STREQ(url.getPath().text(), "a/b/");
    EXPECT_STREQ(url.getName().text(), "b");
    EXPECT_EQ(url.getKind(), kPathFolder);
    ASSERT_TRUE(url.ascend());
    EXPECT_STREQ(url.getPath().text(), "a/");
    ASSERT_TRUE(url.ascend());
    EXPECT_STREQ(url.getPath().text(), "");
    EXPECT_TRUE(url.isRoot());
    EXPECT_FALSE(url.ascend());
    EXPECT_EQ(url.getKind(), kPathFolder);

    FUrl down("http://h/a");
    down.descend("sub", kPathFolder);
    EXPECT_STREQ(down.getPath().text(), "a/sub/");
    FUrl empty("http://h/");
    empty.descend("x.wav", kPathFile);
    EXPECT_STREQ(empty.getPath().text(), "x.wav");
    EXPECT_EQ(empty.getKind(), kPathFile);
}

TEST_F(FUrlTest, EscapesAndUnescapes)
{
    struct Case
    {
        const char* in;
        const char* out;
    } escapes[] = {
        {"a b/c?d=1&e", "a%20b/c?d=1&e"}, {"\t", "%09"}, {"a:b", "a%3ab"}, {"100%", "100%25"}, {"\xE9", "%e9"},
    };
    for (const Case& c : escapes) {
        FString s;
        s.assign(c.in);
        urlEscape(s);
        EXPECT_STREQ(s.text(), c.out) << c.in;
    }
    Case unescapes[] = {
        {"%41%62c", "Abc"}, {"%e9", "\xE9"}, {"%zz1", "1"}, {"ab%", "ab"}, {"ab%4", "ab@"}, {"%2541", "%41"},
    };
    for (const Case& c : unescapes) {
        FString s;
        s.assign(c.in);
        urlUnescape(s);
        EXPECT_STREQ(s.text(), c.out) << c.in;
    }
}

TEST_F(FUrlTest, ShapeTestsOfLinks)
{
    for (const char* good : {"http://h.z", "http://h", "x:y//z"})
        EXPECT_TRUE(isValidUrl(good)) << good;
    for (const char* bad : {"http://", "http://h.", "", "nocolon/x", "a:b"})
        EXPECT_FALSE(isValidUrl(bad)) << bad;
    EXPECT_FALSE(isValidUrl(nullptr));
    for (const char* good : {"me@host", "me@host.org"})
        EXPECT_TRUE(isValidEmailAddress(good)) << good;
    for (const char* bad : {"@host", "me@", "me@host.", "nobody"})
        EXPECT_FALSE(isValidEmailAddress(bad)) << bad;
}

TEST_F(FUrlTest, EqualityTakesEveryPart)
{
    FUrl a("http", "h", 80, "x", "u", "one");
    FUrl b("http", "h", 80, "x", "u", "two");
    EXPECT_FALSE(a.isEqual(&b));
    b.setPassword("one");
    EXPECT_TRUE(a.isEqual(&b));
    FPath plain;
    plain.setFullPath(a.getUrlText().text(), kPathFile);
    EXPECT_FALSE(a.isEqual(&plain));
}

TEST_F(FUrlTest, AttributeFormKeepsPasswordsOutOfTheClear)
{
    FUrl url("http", "h", 8080, "a/b", "me", "hunter2");
    FAttributes attributes;
    ASSERT_TRUE(url.storeAttributes(attributes));
    EXPECT_STREQ(attributes.getCString("Protocol"), "http");
    EXPECT_EQ(attributes.getInt64Value("Port"), 8080);
    EXPECT_STREQ(attributes.getCString("File"), "a/b");
    const char* stored = attributes.getCString("Password");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::strstr(stored, "hunter2"), nullptr);
    EXPECT_TRUE(platform::secret::isProtected(stored));

    FUrl back("");
    back.setPort(21);
    ASSERT_TRUE(back.restoreAttributes(attributes));
    EXPECT_TRUE(back.isSameUrl(url));

    // Written by earlier versions: in clear, without "User" and "Port".
    FAttributes old;
    old.setString("Protocol", "http");
    old.setString("Host", "h");
    old.setString("Password", "plain");
    FUrl restored("http://x:21/");
    restored.setUser("someone");
    restored.restoreAttributes(old);
    EXPECT_STREQ(restored.getPassword().text(), "plain");
    EXPECT_STREQ(restored.getUser().text(), "");
    EXPECT_EQ(restored.getPort(), 21);
}

TEST_F(FUrlTest, BinaryFormRoundTripsAndHonoursTheStoredVersion)
{
    FUrl url("http", "h", 8080, "a b/c", "me", "hunter2");
    FMemoryStream stream;
    {
        VersionedArchive archive(&stream, true, 1);
        ASSERT_TRUE(url.save(archive));
    }
    int64_t size = stream.tell();
    std::string bytes(size_t(size), '\0');
    stream.seek(0, FStreamer::kSeekSet);
    stream.read(bytes.data(), size);
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos);

    stream.seek(0, FStreamer::kSeekSet);
    FUrl back("");
    {
        VersionedArchive archive(&stream, false, 1);
        ASSERT_TRUE(back.load(archive));
    }
    EXPECT_TRUE(back.isSameUrl(url));
    EXPECT_STREQ(back.getName().text(), "c");

    // Version 0 holds four fields: user and password stay as they were.
    stream.seek(0, FStreamer::kSeekSet);
    FUrl old("");
    old.setUser("kept");
    {
        VersionedArchive archive(&stream, false, 0);
        ASSERT_TRUE(old.load(archive));
    }
    EXPECT_STREQ(old.getPath().text(), "a b/c");
    EXPECT_STREQ(old.getUser().text(), "kept");

    // Cut short inside a string: false.
    FMemoryStream cut;
    cut.write(bytes.data(), 6);
    cut.seek(0, FStreamer::kSeekSet);
    VersionedArchive archive(&cut, false, 1);
    EXPECT_FALSE(FUrl("").load(archive));
}

TEST_F(FUrlTest, UrlFace)
{
    auto* url = new FUrl("");
    IUrl* face = url->getIUrl();
    EXPECT_EQ(face->setUrl("http://h:81/p"), kResultOk);
    char buffer[1024];
    EXPECT_EQ(face->getUrl(buffer), kResultOk);
    EXPECT_STREQ(buffer, "http://h:81/p");

    url->setUser("u");
    EXPECT_EQ(face->setParts("http", "k", 90, "q"), kResultOk);
    EXPECT_STREQ(url->getUser().text(), "");
    EXPECT_EQ(url->getPort(), 90);

    std::string longPath(2000, 'a');
    url->setPath(longPath.c_str(), false);
    face->getUrl(buffer);
    EXPECT_EQ(std::strlen(buffer), 1023u);

    // The path face of a URL keeps to the same limit.
    void* asPath = nullptr;
    ASSERT_EQ(url->queryInterface(IPath::kIID, &asPath), kResultOk);
    char pathBuffer[1024];
    static_cast<IPath*>(asPath)->getPath(pathBuffer);
    EXPECT_EQ(std::strlen(pathBuffer), 1023u);
    IPath* copy = nullptr;
    ASSERT_EQ(static_cast<IPath*>(asPath)->clone(&copy), kResultOk);
    copy->getPath(pathBuffer);
    EXPECT_EQ(std::strlen(pathBuffer), 1023u);
    EXPECT_EQ(FPath::fromIPath(copy)->getClassName(), std::string("FUrl"));
    copy->release();
    static_cast<IPath*>(asPath)->release();

    EXPECT_EQ(face->openStream(nullptr), kInvalidArgument);
    IBStream* stream = nullptr;
    url->setProtocol("none");
    EXPECT_EQ(face->openStream(&stream), kResultFalse);
    EXPECT_EQ(FUrl::fromIUrl(face), url);
    url->removeReference();
}

TEST_F(FUrlTest, CopiesLookUpTheirOwnHandler)
{
    FUrl url("http://h/x");
    ASSERT_TRUE(url.findHandler());
    FUrlHandler* first = url.getHandler();
    ASSERT_TRUE(url.findHandler());
    EXPECT_EQ(url.getHandler(), first);
    EXPECT_TRUE(first->isA("FUrlHttpHandler"));

    FUrl copy(url);
    ASSERT_NE(copy.getHandler(), nullptr);
    EXPECT_NE(copy.getHandler(), first);
    EXPECT_EQ(copy.getHandler()->getUrl(), &copy);

    FUrl secure("https://h/x");
    ASSERT_TRUE(secure.findHandler());
    EXPECT_TRUE(secure.getHandler()->isA("FUrlHttpsHandler"));
    EXPECT_TRUE(secure.getHandler()->isTypeOf("FUrlHttpHandler"));

    FUrl upper("HTTP://h/x");
    EXPECT_FALSE(upper.findHandler());
}

TEST_F(FUrlTest, NativePathsAndFileUrlsConvert)
{
    FNPath native("/Samples/my kick.wav", kPathFile);
    ASSERT_TRUE(isNativeFilePath(&native));
    CmObject* made = fileUrlFromNativePath(&native);
    ASSERT_NE(made, nullptr);
    auto* url = static_cast<FUrl*>(made);
    EXPECT_STREQ(url->getProtocol().text(), "file");
    EXPECT_STREQ(url->getPath().text(), "Samples/my kick.wav");

    FUrl escaped("file:///Samples/my%20kick.wav");
    ASSERT_TRUE(isFileUrl(&escaped));
    EXPECT_FALSE(isFileUrl(&native));
    FUrl web("http://h/x");
    EXPECT_FALSE(isFileUrl(&web));
    CmObject* back = nativePathFromFileUrl(&escaped);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(static_cast<FPath*>(back)->getFullPathText().text(), "/Samples/my kick.wav");
    back->removeReference();
    made->removeReference();
}

namespace {

int made = 0;

FUrlHandler* refuse(FUrl*)
{
    ++made;
    return nullptr;
}

class DummyHandler : public FUrlHandler
{
public:
    using FUrlHandler::FUrlHandler;
    bool open() override { return false; }
    bool close() override { return false; }
};

FUrlHandler* accept(FUrl* url)
{
    ++made;
    return new DummyHandler(url);
}

} // namespace

TEST_F(FUrlTest, LaterRecordsServeOnlyWhenEarlierOnesRefuse)
{
    registerUrlHandler("dup", 7, &refuse);
    registerUrlHandler("dup", 8, &accept);
    FUrl url("dup://h/x");
    EXPECT_EQ(url.getPort(), 7); // the first record's default port
    made = 0;
    ASSERT_TRUE(url.findHandler());
    EXPECT_EQ(made, 2);
    ASSERT_TRUE(url.findHandler());
    EXPECT_EQ(made, 2);
    EXPECT_EQ(url.getHandler()->getUrl(), &url);
    // The handler stays when the protocol changes.
    FUrlHandler* kept = url.getHandler();
    url.setProtocol("http");
    EXPECT_EQ(url.getHandler(), kept);
}

TEST_F(FUrlTest, HostClassGivesTheUrlFace)
{
    FUnknown* made = FUrl::createHostInstance();
    ASSERT_NE(made, nullptr);
    void* face = nullptr;
    ASSERT_EQ(made->queryInterface(IUrl::kIID, &face), kResultOk);
    auto* url = static_cast<IUrl*>(face);
    url->setUrl("http://h/p");
    EXPECT_TRUE(FUrl::fromIUrl(url)->isA("FUrl"));
    url->release();
    made->release();
}
