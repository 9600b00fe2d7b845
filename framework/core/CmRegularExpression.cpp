#include "framework/core/CmRegularExpression.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FStream.h"

#include "platform/Text.h"

#include <string_view>
#include <vector>

CM_REGISTER_CLASS(CmRegularExpression);

namespace {

enum class ItemKind : uint8_t { Literal, Star, Question };

struct Item
{
    ItemKind kind;
    char32_t character;
};

std::vector<char32_t> decode(std::string_view text, bool fold)
{
    std::vector<char32_t> characters;
    characters.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = platform::decodeUtf8(text, pos);
        characters.push_back(fold ? platform::toLowerChar(c) : c);
    }
    return characters;
}

// A backslash at the very end escapes nothing and stands for itself.
std::vector<Item> compile(const std::vector<char32_t>& pattern)
{
    std::vector<Item> items;
    items.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'\\') {
            items.push_back({ItemKind::Literal, i + 1 < pattern.size() ? pattern[++i] : U'\\'});
        } else if (c == U'*') {
            items.push_back({ItemKind::Star, 0});
        } else if (c == U'?') {
            items.push_back({ItemKind::Question, 0});
        } else {
            items.push_back({ItemKind::Literal, c});
        }
    }
    return items;
}

bool hasDoubleStar(std::string_view pattern)
{
    for (size_t i = 0; i + 1 < pattern.size(); ++i)
        if (pattern[i] == '*' && pattern[i + 1] == '*' && (i == 0 || pattern[i - 1] != '\\'))
            return true;
    return false;
}

} // namespace

bool CmRegularExpression::matches(const char* text) const
{
    const std::string_view subject = text ? text : "";
    const std::string_view source(pattern.text(), size_t(pattern.length()));

    if (hasDoubleStar(source))
        return pattern.compare(subject.data(), caseSensitive ? kCompareDefault : kCompareNoCase) == 0;

    const std::vector<Item> items = compile(decode(source, !caseSensitive));
    const std::vector<char32_t> chars = decode(subject, !caseSensitive);
    const size_t n = chars.size();

    // next[j]: the items after the current one match the text from character j.
    // Filled from the last item back to the first, one row at a time.
    std::vector<uint8_t> next(n + 1, 0), row(n + 1, 0);
    next[n] = 1; // the used-up pattern matches only the used-up text

    for (size_t i = items.size(); i-- > 0;) {
        const Item& item = items[i];
        switch (item.kind) {
        case ItemKind::Literal:
            for (size_t j = 0; j <= n; ++j)
                row[j] = j < n && chars[j] == item.character && next[j + 1];
            break;
        case ItemKind::Question:
            for (size_t j = 0; j <= n; ++j)
                row[j] = next[j] || (j < n && next[j + 1]);
            break;
        case ItemKind::Star: {
            // At the end of the text a star matches only as the last pattern
            // character; with text left it takes any run of it, also all.
            row[n] = i + 1 == items.size();
            uint8_t anyLater = next[n];
            for (size_t j = n; j-- > 0;) {
                anyLater = anyLater || next[j];
                row[j] = anyLater;
            }
            break;
        }
        }
        next.swap(row);
    }
    return next[0] != 0;
}

bool CmRegularExpression::load(FArchive& archive)
{
    if (!archive.stream || !pattern.readFromArchive(archive))
        return false;
    // A record cut before its flag is damaged, not a pattern without one.
    bool flag = false;
    if (!archive.stream->readBool(&flag))
        return false;
    caseSensitive = flag;
    return true;
}

bool CmRegularExpression::save(FArchive& archive)
{
    if (!archive.stream)
        return false;
    return pattern.writeToArchive(archive) && archive.stream->writeBool(caseSensitive);
}
