/*
 * Checks that an exception message is cut to at most 255 bytes without splitting a UTF-8
 * character, and that a null text reads back as an empty one.
 */
#include "framework/core/FException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace FExceptionTest {

TEST(FExceptionTest, MessageIsCutAt255BytesWhereACharacterEnds)
{
    struct Case
    {
        std::string text;
        size_t kept;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const Case cases[] = {
        {"short", 5},
        {std::string(255, 'a'), 255},
        {std::string(300, 'a'), 255},
        // 254 bytes, then a character that would end at byte 257: left out whole.
        {std::string(254, 'a') + euro, 254},
        {std::string(252, 'a') + euro + "b", 255},
        {std::string(253, 'a') + euro, 253},
    };
    for (const Case& test : cases) {
        FException error(7, test.text.c_str());
        // The rows carry no names, so a failing check prints the length of its input text to tell
        // them apart.
        EXPECT_EQ(std::strlen(error.getMessage()), test.kept) << test.text.size();
        EXPECT_EQ(std::string(error.getMessage()), test.text.substr(0, test.kept));
        EXPECT_EQ(error.getCode(), 7);
    }
    FException none(1, nullptr);
    EXPECT_STREQ(none.getMessage(), "");
}

} // namespace FExceptionTest
