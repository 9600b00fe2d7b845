#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Resources.h"

using namespace platform;

TEST(Resources, EmbeddedFilesAreFoundByKindAndNameOrId)
{
    const EmbeddedResource* text = findResource(nullptr, kResourceData, "GREETING.TXT"); // names ignore case
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->data), text->size), "Hello resources\n");
    const EmbeddedResource* numbered = findResource(ownResourceModule(), kResourceData, 101);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->size, text->size);
    const EmbeddedResource* picture = findResource(nullptr, kResourceBitmap, "picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::memcmp(picture->data, "\x89PNG", 4), 0);
    EXPECT_NE(findResource(nullptr, kResourceCursor, 7), nullptr);
    const EmbeddedResource* empty = findResource(nullptr, kResourceData, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    // Wrong kind, unknown name or id, another module: nothing.
    EXPECT_EQ(findResource(nullptr, kResourceCursor, "greeting.txt"), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, "missing"), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, 102), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, static_cast<const char*>(nullptr)), nullptr);
    int other = 0;
    EXPECT_EQ(findResource(&other, kResourceData, "greeting.txt"), nullptr);
    EXPECT_NE(ownResourceModule(), nullptr);
}
