/*
 * Follows file URLs from their text to readable bytes. The fixture writes a ten-byte file into a
 * temporary folder and makes sure the "file" scheme has a handler. The tests then build a URL,
 * look up its handler and open the file through the handler itself, the URL's interface or the
 * native file system. The handler holds the opened stream in between, so closing it is checked in
 * the success cases.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "framework/core/FStream.h"
#include "framework/foundation/FUrl.h"
#include "framework/foundation/FUrlHandler.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FUrlFileHandler.h"
#include "tests/support/TempHome.h"

namespace {

class FUrlFileHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        uint16_t port = 0;
        // SetUp runs before every test of the fixture in the same process, so the scheme is
        // registered just when the lookup finds none.
        if (!findDefaultPort("file", port))
            registerUrlHandler("file", 0, &FUrlFileHandler::create);
        std::ofstream(dir.path() + "/my sample.wav") << "0123456789";
    }

    // The folder as the path part of a file URL (without the leading '/').
    std::string urlOf(const char* name) const { return "file://" + dir.path() + "/" + name; }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(FUrlFileHandlerTest, OpensTheFileOfAnEscapedPath)
{
    FUrl url(urlOf("my%20sample.wav").c_str());
    ASSERT_TRUE(url.findHandler());
    FUrlHandler* handler = url.getHandler();
    EXPECT_TRUE(handler->isA("FUrlFileHandler"));
    EXPECT_EQ(url.getPort(), 0);
    ASSERT_TRUE(handler->open());
    EXPECT_EQ(handler->getLength(), 10);
    char buffer[16] = {};
    // Asking for 16 bytes of a 10-byte file gives a short read; the zeroed buffer supplies the
    // terminator that the string comparison needs.
    EXPECT_EQ(handler->getStream()->read(buffer, 16), 10);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_TRUE(handler->close());
    EXPECT_FALSE(handler->close());
    EXPECT_EQ(handler->getStream(), nullptr);
}

TEST_F(FUrlFileHandlerTest, MissingFileLeavesTheHandlerIdle)
{
    FUrl url(urlOf("absent.wav").c_str());
    ASSERT_TRUE(url.findHandler());
    EXPECT_FALSE(url.getHandler()->open());
    EXPECT_FALSE(url.getHandler()->isOpen());
    EXPECT_FALSE(url.getHandler()->close());
    EXPECT_EQ(url.getHandler()->getLength(), 0);

    // substr(4) cuts off "file" and keeps "://" and the rest, so the case of the scheme is the one
    // difference that makes the lookup fail.
    FUrl upper(("FILE" + urlOf("my%20sample.wav").substr(4)).c_str());
    EXPECT_FALSE(upper.findHandler());
}

TEST_F(FUrlFileHandlerTest, UrlFaceHandsOutTheHandlersStream)
{
    FUrl url(urlOf("my%20sample.wav").c_str());
    IBStream* stream = nullptr;
    ASSERT_EQ(url.getIUrl()->openStream(&stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    int32_t got = 0;
    char buffer[4];
    EXPECT_EQ(stream->read(buffer, 4, &got), kResultOk);
    EXPECT_EQ(got, 4);
    // The close succeeds because openStream went through this handler and left it open.
    EXPECT_TRUE(url.getHandler()->close());
}

TEST_F(FUrlFileHandlerTest, OpensThroughTheNativeFileSystem)
{
    FNFileSystem* fileSystem = nativeFileSystem();
    ASSERT_NE(fileSystem, nullptr);
    FUrl url(urlOf("my%20sample.wav").c_str());
    EXPECT_EQ(fileSystem->openStream(&url, kOpenWrite, nullptr), nullptr);
    FStream* stream = fileSystem->openStream(&url, kOpenReadShared, nullptr);
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(stream->read(buffer, 16), 10);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_TRUE(fileSystem->closeStream(stream));
    // The handler still holds what it opened and lets go of it once.
    EXPECT_TRUE(url.getHandler()->close());

    FUrl absent(urlOf("absent.wav").c_str());
    EXPECT_EQ(fileSystem->openStream(&absent, kOpenReadShared, nullptr), nullptr);
}
