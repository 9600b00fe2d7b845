#include "framework/core/CmTokens.h"

#include "framework/core/CmClassRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step
{
    std::string token;
    char separator;
    int32_t position;
};

std::vector<Step> split(CmTokens& tokens, const char* separators, int32_t calls)
{
    std::vector<Step> steps;
    for (int32_t i = 0; i < calls; ++i) {
        std::string token = tokens.nextToken(separators);
        steps.push_back({token, tokens.getLastSeparator(), tokens.getPosition()});
    }
    return steps;
}

void expectSteps(const std::vector<Step>& expected, const std::vector<Step>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].token, actual[i].token) << "call " << i;
        EXPECT_EQ(expected[i].separator, actual[i].separator) << "call " << i;
        EXPECT_EQ(expected[i].position, actual[i].position) << "call " << i;
    }
}

} // namespace

TEST(CmTokens, SplitTable)
{
    {
        CmTokens tokens("a,,b");
        expectSteps({{"a", ',', 1}, {"b", 0, 4}, {"", 0, 4}}, split(tokens, ",", 3));
    }
    {
        // Only separators: no token, and the separator of the start stays.
        CmTokens tokens(",,,");
        expectSteps({{"", '\n', 3}, {"", 0, 3}}, split(tokens, ",", 2));
    }
    {
        CmTokens tokens("Programs\\Drums\\Kit 1.fxp");
        expectSteps({{"Programs", '\\', 8}, {"Drums", '\\', 14}, {"Kit 1.fxp", 0, 24}}, split(tokens, "\\", 3));
    }
    {
        // The set may change from call to call; a separator left behind that is
        // not in the new set starts the next token.
        CmTokens tokens("1=a;2-b");
        expectSteps({{"1", '=', 1}}, split(tokens, "=", 1));
        expectSteps({{"=a;2", '-', 5}, {"b", 0, 7}}, split(tokens, "-", 2));
    }
}

TEST(CmTokens, ResetAndCopies)
{
    CmTokens tokens("x+y*z");
    EXPECT_STREQ("x", tokens.nextToken("+-*/"));
    EXPECT_STREQ("y", tokens.nextToken("+-*/"));
    EXPECT_STREQ("x+y*z", tokens.reset());
    EXPECT_EQ('*', tokens.getLastSeparator());
    EXPECT_STREQ("y", tokens.getToken());
    EXPECT_STREQ("x", tokens.nextToken("+-*/"));
    EXPECT_STREQ("y", tokens.nextToken("+-*/"));

    CmTokens copy(tokens);
    EXPECT_EQ(0, copy.getPosition());
    EXPECT_STREQ("y", copy.getToken());
    EXPECT_EQ('*', copy.getLastSeparator());
    EXPECT_STREQ("x", copy.nextToken("+-*/"));
    EXPECT_TRUE(copy.isEqual(&tokens));
    EXPECT_EQ(0, copy.compare(&tokens));
    EXPECT_EQ(tokens.hash(101), copy.hash(101));

    CmTokens other("other");
    other = tokens;
    EXPECT_STREQ("x+y*z", other.getText().text());
    EXPECT_EQ(0, other.getPosition());
    CmTokens& same = other;
    other = same;
    EXPECT_STREQ("x+y*z", other.getText().text());

    CmObject* clone = tokens.clone();
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(0, cmCast<CmTokens>(clone)->getPosition());
    clone->removeReference();

    EXPECT_FALSE(CmTokens("a").isEqual(&tokens));
}

TEST(CmTokens, EmptyAndFactoryMade)
{
    CmTokens nothing(nullptr);
    EXPECT_STREQ("", nothing.nextToken(","));
    EXPECT_EQ(0, nothing.getLastSeparator());

    CmObject* made = CmTokens::classRecord.createInstance();
    ASSERT_NE(nullptr, made);
    CmTokens* tokens = cmCast<CmTokens>(made);
    ASSERT_NE(nullptr, tokens);
    EXPECT_EQ('\n', tokens->getLastSeparator());
    EXPECT_EQ(0, tokens->getPosition());
    EXPECT_STREQ("", tokens->nextToken(","));
    made->removeReference();
}
