#pragma once
// Elements for the list tests: a registered link with a value that counts
// its live instances, so ownership faults show as leaks or early deaths.

#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"
#include "framework/foundation/CmILinkedList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class TestLink : public CmILink
{
    CM_DECLARE_REGISTERED_CLASS(TestLink, CmILink)

public:
    explicit TestLink(int32_t value = 0) : value(value) { ++live(); }
    TestLink(const TestLink& other) : CmILink(other), value(other.value) { ++live(); }
    ~TestLink() override { --live(); }

    bool isEqual(const CmObject* other) const override
    {
        const TestLink* link = cmCast<TestLink>(other);
        return link ? link->value == value : CmObject::isEqual(other);
    }

    bool save(FArchive& archive) override { return archive.stream && archive.stream->writeInt32(value); }
    bool load(FArchive& archive) override { return archive.stream && archive.stream->readInt32(&value); }

    static int& live()
    {
        static int count = 0;
        return count;
    }

    int32_t value;
};

// Resets the count and checks at the end that no link leaked.
class TestLinkTest : public testing::Test
{
protected:
    void SetUp() override { TestLink::live() = 0; }
    void TearDown() override { EXPECT_EQ(TestLink::live(), 0) << "links leaked"; }
};

inline int32_t linkValue(CmObject* object)
{
    const TestLink* link = cmCast<TestLink>(object);
    return link ? link->value : -1;
}

// Values in iteration order, forwards or backwards.
inline std::vector<int32_t> valuesForward(const CmContainer& container)
{
    std::vector<int32_t> values;
    CmIterator* iterator = container.newIterator();
    while (!iterator->done())
        values.push_back(linkValue(iterator->next()));
    delete iterator;
    return values;
}

inline std::vector<int32_t> valuesBackward(const CmContainer& container)
{
    std::vector<int32_t> values;
    CmIterator* iterator = container.newIterator();
    iterator->last();
    while (!iterator->done())
        values.push_back(linkValue(iterator->previous()));
    delete iterator;
    return values;
}
