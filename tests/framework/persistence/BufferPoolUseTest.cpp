/*
 * Follows one memory block through the shared buffer pool by counting its entries and comparing
 * data addresses, then looks at the pool after an XML write. The steps depend on their order, as
 * each count starts from what the step before left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/FAttributes.h"
#include "framework/core/FBufferPool.h"
#include "framework/core/FMemoryStream.h"
#include "framework/persistence/FBufferedStream.h"
#include "framework/persistence/FXmlArchive.h"
#include "tests/framework/persistence/CountingStream.h"

namespace bufferpoolusetest {

// A buffered stream's block returns to the process-wide pool and the next
// stream takes it again; a finished XML document leaves the pool empty.
TEST(BufferPoolUse, BlocksComeBackAndDocumentsEmptyThePool)
{
    FBufferPool& pool = FBufferPool::getInstance();
    // Blocks left by earlier code in this process would upset the exact counts below.
    pool.trim(0);
    releaseObjectPointer inner(new testsupport::CountingStream("0123456789"));
    releaseObjectPointer other(new testsupport::CountingStream("abc"));
    uint8_t* block = nullptr;
    {
        FBufferedStream first(static_cast<FStream*>(inner.get()), 512, false);
        char c = 0;
        ASSERT_EQ(first.read(&c, 1), 1);
        EXPECT_EQ(pool.count(), 0);
    }
    // The scope's end has destroyed the first stream; stopping here on a mismatch also protects
    // the at(0) below.
    ASSERT_EQ(pool.count(), 1);
    block = static_cast<CmBuffer*>(pool.at(0))->getData();
    {
        FBufferedStream second(static_cast<FStream*>(other.get()), 256, false);
        EXPECT_EQ(pool.count(), 0) << "the pooled block is large enough";
        char c = 0;
        ASSERT_EQ(second.read(&c, 1), 1);
        EXPECT_EQ(c, 'a');
    }
    // An equal address shows reuse; the count alone could not tell a new block from the old one.
    EXPECT_EQ(static_cast<CmBuffer*>(pool.at(0))->getData(), block);

    FAttributes set;
    set.setString("Text", "words");
    FMemoryStream out;
    FObjectArchiveContext context(&out, true);
    ASSERT_TRUE(writeXmlArchive(context, "Settings", set));
    EXPECT_EQ(pool.count(), 0);
    const std::string text(reinterpret_cast<const char*>(out.getData()), size_t(out.getSize()));
    EXPECT_NE(text.find("words"), std::string::npos);
}

} // namespace bufferpoolusetest
