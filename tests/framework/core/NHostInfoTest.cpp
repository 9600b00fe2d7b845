#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/NHostInfo.h"
#include "platform/Net.h"

namespace {

std::vector<std::string> listed(const char* const* list)
{
    std::vector<std::string> texts;
    for (int i = 0; list[i]; ++i)
        texts.emplace_back(list[i]);
    return texts;
}

} // namespace

TEST(NHostInfoTest, CreatedByIdAndListsTheSameAddressesEachTime)
{
    runInitFunctions();
    FUnknown* face = createHostClassInstance(NHostInfo::kClassId);
    ASSERT_NE(face, nullptr);
    IHostInfo* info = nullptr;
    ASSERT_EQ(face->queryInterface(IHostInfo::kIID, reinterpret_cast<void**>(&info)), kResultOk);
    face->release();

    std::string localName;
    std::vector<uint32_t> expected;
    if (!platform::net::localHostName(localName) || !platform::net::resolveHost(localName.c_str(), expected)) {
        info->release();
        GTEST_SKIP() << "the local host name has no address here";
    }
    const char* list[IHostInfo::kMaxAddresses + 1];
    const char* name = nullptr;
    ASSERT_EQ(info->getAddresses(list, &name), 0);
    std::vector<std::string> first = listed(list);
    EXPECT_EQ(std::string(name), localName);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), platform::net::formatDotted(expected.front()));

    ASSERT_EQ(info->getAddresses(list, &name), 0);
    EXPECT_EQ(listed(list), first);
    info->release();
}
