#pragma once
// Attribute lists written as "a=1;b=2" text, so the skin element tests can
// state what an element reads and writes in one line per case.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/skin/UIElement.h"
#include "framework/gui/skin/UITagTable.h"

namespace elementtest {

struct ListHolder
{
    ListHolder() : list(newAttributeList()) {}
    ~ListHolder() { list->removeReference(); }
    ListHolder(const ListHolder&) = delete;
    ListHolder& operator=(const ListHolder&) = delete;
    CmArray* list;
};

// "a=1;b=2" into an attribute list.
inline void fill(CmArray& list, const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t eq = pair.find('=');
        setAttributeValue(list, pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str());
        start = end + 1;
    }
}

// What the element writes, in the same "a=1;b=2" form.
inline std::string written(UIElement& e)
{
    ListHolder out;
    e.writeAttributes(*out.list);
    std::string text;
    for (int32_t i = 0; i < attributeCount(*out.list); ++i)
        text += (i ? ";" : "") + std::string(attributeNameAt(*out.list, i)) + "=" + attributeValueAt(*out.list, i);
    return text;
}

// The element's binary form.
inline std::vector<uint8_t> saved(UIElement& e)
{
    FMemoryStream stream;
    EXPECT_TRUE(e.save(stream));
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// A new element of the tag that has read the given attributes.
inline std::unique_ptr<UIElement> readElement(int32_t tag, const std::string& attributes)
{
    std::unique_ptr<UIElement> e(createElementForTag(tag));
    ListHolder in;
    fill(*in.list, attributes);
    e->readAttributes(*in.list);
    return e;
}

// Reads the attributes into a new element of the tag and checks what it
// writes back; then that its binary form gives an element that writes the
// same and saves the same bytes, and that every shortened form is refused.
// Answers the element read, null when there was none.
inline std::unique_ptr<UIElement> expectRoundTrip(int32_t tag, const std::string& read, bool valid,
                                                  const std::string& writes)
{
    std::unique_ptr<UIElement> e = readElement(tag, read);
    if (!e) {
        ADD_FAILURE() << "no element of tag " << tag;
        return e;
    }
    EXPECT_EQ(e->getTag(), tag);
    EXPECT_EQ(e->isValid(), valid);
    const std::string text = written(*e);
    EXPECT_EQ(text, writes);

    const std::vector<uint8_t> bytes = saved(*e);
    std::unique_ptr<UIElement> back(e->newInstance());
    std::vector<uint8_t> copy = bytes;
    FMemoryStream in(copy.data(), int32_t(copy.size()));
    if (!back->load(in)) {
        ADD_FAILURE() << "the binary form is refused";
        return e;
    }
    EXPECT_EQ(in.tell(), int64_t(bytes.size()));
    // The cached form carries what the XML says, so it builds the same.
    EXPECT_EQ(written(*back), text);
    EXPECT_EQ(back->isValid(), valid);
    EXPECT_EQ(saved(*back), bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::unique_ptr<UIElement> damaged(e->newInstance());
        FMemoryStream shortStream(copy.data(), int32_t(cut));
        EXPECT_FALSE(damaged->load(shortStream)) << "cut at " << cut;
    }
    return e;
}

} // namespace elementtest
