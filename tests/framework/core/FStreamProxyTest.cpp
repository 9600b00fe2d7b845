#include "framework/core/FStreamProxy.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/StreamTestSupport.h"

namespace fstreamproxytest {

using streamtest::contentOf;
using streamtest::StreamHolder;
using streamtest::streamOf;

namespace {

std::string numbered(size_t n)
{
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i)
        s[i] = char(i % 251);
    return s;
}

} // namespace

TEST(FStreamProxy, WindowWithSize)
{
    std::string content = numbered(1000);
    StreamHolder inner(streamOf(content));
    FStreamProxy proxy(inner.stream, 100, 50);
    EXPECT_EQ(proxy.tell(), 0);
    char buffer[80];
    EXPECT_EQ(proxy.read(buffer, 80), 50);
    EXPECT_EQ(std::string(buffer, 50), content.substr(100, 50));
    EXPECT_EQ(proxy.tell(), 50);
    EXPECT_EQ(proxy.read(buffer, 80), 0);

    struct Case
    {
        int64_t offset;
        int32_t origin;
        int64_t expected;
    };
    const Case cases[] = {
        {-10, FStreamer::kSeekSet, 0}, {10, FStreamer::kSeekEnd, 50}, {-10, FStreamer::kSeekEnd, 40},
        {70, FStreamer::kSeekSet, 50}, {-5, FStreamer::kSeekCurrent, 45}, {7, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proxy.seek(c.offset, c.origin), c.expected) << c.offset << " " << c.origin;

    proxy.seek(45, FStreamer::kSeekSet);
    EXPECT_EQ(proxy.write("0123456789", 10), 5); // never past the window
    EXPECT_EQ(contentOf(*inner).substr(145, 6), std::string("01234") + content[150]);
    proxy.rewind();
    EXPECT_EQ(proxy.tell(), 0);
}

TEST(FStreamProxy, WindowWithoutSize)
{
    StreamHolder inner(streamOf(numbered(1000)));
    FStreamProxy proxy(inner.stream, 100, 0);
    EXPECT_EQ(proxy.seek(0, FStreamer::kSeekEnd), 900);
    EXPECT_EQ(proxy.seek(-1000, FStreamer::kSeekEnd), 0); // raised to the start
    char buffer[1000];
    EXPECT_EQ(proxy.read(buffer, 1000), 900);
    EXPECT_EQ(proxy.tell(), 900);
}

TEST(FStreamProxy, TakesTheInnerByteOrderAndFileType)
{
    StreamHolder inner(streamOf(std::string("\x01\x02\x03\x04", 4)));
    inner->setByteOrder(1);
    inner->setFileType(FFileType("Data", "DATA", "dat"));
    FStreamProxy proxy(inner.stream, 0, 4);
    EXPECT_EQ(proxy.getByteOrder(), 1);
    EXPECT_EQ(proxy.getFileType().getExtension().compare("dat"), 0);
    int32_t value = 0;
    ASSERT_TRUE(proxy.readInt32(&value));
    EXPECT_EQ(value, 0x01020304);
}

TEST(FStreamProxy, WithoutInnerStream)
{
    CmObject* object = CmClassRegistry::getInstance()->createObject("FStreamProxy");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("FStream"));
    auto* proxy = static_cast<FStreamProxy*>(object);
    char c;
    EXPECT_EQ(proxy->read(&c, 1), -1);
    EXPECT_EQ(proxy->write(&c, 1), -1);
    EXPECT_EQ(proxy->seek(0, 0), -1);
    EXPECT_EQ(proxy->tell(), -1);
    proxy->flush();
    object->release();
}

TEST(FStreamProxy, ProxiesShareTheirInnerStream)
{
    StreamHolder inner(streamOf("aaaaabbbbb"));
    FStreamProxy first(inner.stream, 0, 5);
    FStreamProxy second(inner.stream, 5, 5);
    std::string got;
    char c;
    for (int i = 0; i < 3; ++i) {
        first.read(&c, 1);
        got += c;
        second.read(&c, 1);
        got += c;
    }
    EXPECT_EQ(got, "ababab");
    EXPECT_EQ(first.tell(), 3);
    EXPECT_EQ(second.tell(), 3);

    auto* copy = static_cast<FStreamProxy*>(second.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->tell(), 3);
    EXPECT_EQ(copy->getInnerStream(), inner.stream);
    copy->read(&c, 1);
    EXPECT_EQ(c, 'b');
    copy->release();
}

TEST(FStreamProxy, HugeWindowsSaturate)
{
    StreamHolder inner(streamOf("abc"));
    FStreamProxy proxy(inner.stream, 1, INT64_MAX);
    EXPECT_EQ(proxy.seek(INT64_MAX, FStreamer::kSeekCurrent), INT64_MAX - 1);
    EXPECT_EQ(proxy.seek(0, FStreamer::kSeekSet), 0);
    char buffer[4];
    EXPECT_EQ(proxy.read(buffer, 4), 2);
}

} // namespace fstreamproxytest
