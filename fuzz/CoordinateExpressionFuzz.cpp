// Coordinate expressions and the number and word readers of skin attribute
// values over arbitrary text. The input's lines are the pending texts of the
// views "a", "b", "c" and "d" of one template, which may name each other;
// resolving "a" never loops, never overflows (UBSan traps), and a view whose
// evaluation succeeded has its text cleared.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "framework/core/CmArray.h"
#include "framework/core/FString.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIElement.h"

namespace coordinateexpressionfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct View;
using Views = std::map<std::string, View>;

struct View : UICoordinateScope
{
    Views* views = nullptr;
    std::string text;
    UISkinFrame frame{1, 2, 3, 4};
    int32_t evaluations = 0;

    UISkinFrame getOwnFrame() override { return frame; }
    bool getDefine(const char* name, int32_t& value) override
    {
        value = int32_t(std::strlen(name)) - 3;
        return std::strcmp(name, "none") != 0;
    }
    ViewAnswer resolveView(const char* name, int32_t depth, UISkinFrame& out) override
    {
        auto it = views->find(name);
        if (it == views->end())
            return kViewMissing;
        if (&it->second != this && !it->second.resolvePosition(depth))
            return kViewFailed;
        out = it->second.frame;
        return kViewFound;
    }
    bool resolvePosition(int32_t depth)
    {
        if (text.empty())
            return true;
        if (depth > kMaxCoordinateDepth)
            return false;
        // Every level below the limit evaluates each view at most once per
        // reference chain: bound the total work as a loop check.
        check(++evaluations < 1 << 16);
        FTypes::Rect r;
        if (evaluateCoordinateText(text.c_str(), *this, r, depth)) {
            frame = {r.left, r.top, int32_t(int64_t(r.right) - r.left), int32_t(int64_t(r.bottom) - r.top)};
            text.clear();
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string input = size ? std::string(bytes, strnlen(bytes, size)) : std::string();

    Views views;
    const char* names[] = {"a", "b", "c", "d"};
    size_t start = 0;
    for (const char* name : names) {
        View& v = views[name];
        v.views = &views;
        const size_t end = input.find('\n', start);
        v.text = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? input.size() : end + 1;
    }
    check(views["a"].resolvePosition(0));

    int32_t numbers[5];
    check(scanSkinInts(input.c_str(), numbers, 5, true) <= 5);
    CmArray list(0, 10);
    list.setOwnership(CmContainer::kOwned);
    setAttributeValue(list, "v", input.c_str());
    FTypes::Rect rect;
    FTypes::Point point;
    int32_t w = 0, h = 0, n = 0;
    getRectAttributeValue(list, "v", rect);
    getSizeAttributeValue(list, "v", point, w, h);
    getPointAttributeValue(list, "v", point);
    getIntAttributeValue(list, "v", n);
    getIntOrHexAttributeValue(list, "v", 0);
    for (int32_t table = 0; table < kSkinWordTableCount; ++table) {
        const int32_t flags = parseFlagWords(input.c_str(), getSkinWordTable(table));
        FString words;
        writeFlagWords(words, flags, getSkinWordTable(table));
        parseFlagWords(words.text(), getSkinWordTable(table));
        parseFirstFlagWord(input.c_str(), getSkinWordTable(table));
    }
    parseAlignment(input.c_str(), 1);
    return 0;
}

} // namespace coordinateexpressionfuzz
