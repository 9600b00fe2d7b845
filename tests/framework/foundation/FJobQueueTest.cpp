#include "framework/foundation/FJobQueue.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/foundation/FWorkerThread.h"

namespace {

std::string drain(FJobQueue& queue, FWorkerJobRecord* (FJobQueue::*take)())
{
    std::string order;
    while (FWorkerJobRecord* record = (queue.*take)())
        order += char(record->value);
    return order;
}

} // namespace

TEST(FJobQueueTest, AppendAndPrependKeepTheirOrder)
{
    FWorkerJobRecord a{nullptr, 'A'}, b{nullptr, 'B'}, c{nullptr, 'C'};
    FJobQueue queue;
    EXPECT_EQ(queue.popFront(), nullptr);
    EXPECT_EQ(queue.popBack(), nullptr);

    ASSERT_TRUE(queue.appendJob(&a));
    ASSERT_TRUE(queue.prependJob(&b));
    EXPECT_EQ(queue.count(), 2);
    EXPECT_EQ(drain(queue, &FJobQueue::popFront), "BA");

    for (FWorkerJobRecord* record : {&a, &b, &c})
        queue.appendJob(record);
    EXPECT_EQ(drain(queue, &FJobQueue::popFront), "ABC");
    for (FWorkerJobRecord* record : {&a, &b, &c})
        queue.prependJob(record);
    EXPECT_EQ(drain(queue, &FJobQueue::popFront), "CBA");
    for (FWorkerJobRecord* record : {&a, &b, &c})
        queue.appendJob(record);
    EXPECT_EQ(drain(queue, &FJobQueue::popBack), "CBA");
    EXPECT_EQ(queue.count(), 0);
}

TEST(FJobQueueTest, DestroyingAQueueLeavesTheRecordsAlone)
{
    // The records live on the stack: a queue that freed them would fault
    // under the sanitizer.
    FWorkerJobRecord a{nullptr, 'A'}, b{nullptr, 'B'};
    {
        FJobQueue queue;
        queue.appendJob(&a);
        queue.appendJob(&b);
    }
    EXPECT_EQ(a.value, 'A');
    EXPECT_EQ(b.value, 'B');
}
