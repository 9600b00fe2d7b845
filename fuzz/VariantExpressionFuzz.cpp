// The variant expression parser over arbitrary text: parsing never reads past
// the text, and a tree that parses evaluates, prints and clones; a clone
// evaluates to the same kind and text as the original.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/FString.h"
#include "framework/foundation/CmVariantExprParser.h"

namespace variantexpressionfuzz {

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string printed(const CmVariant& value)
{
    FString text;
    if (!value.toString(text))
        return "<none>";
    return text.text();
}

void run(FExpressionParser<CmVariant>& parser, const std::string& text)
{
    const char* start = text.c_str();
    const char* cursor = start;
    std::unique_ptr<FExpressionNode<CmVariant>> root(parser.parse(&cursor));
    check(cursor >= start && cursor <= start + text.size());
    if (!root)
        return;
    const CmVariant value = root->evaluate(nullptr);
    value.getInt();
    value.getFloat();
    root->getText();
    std::unique_ptr<FExpressionNode<CmVariant>> copy(root->clone());
    const CmVariant again = copy->evaluate(nullptr);
    check(value.getType() == again.getType());
    check(printed(value) == printed(again));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The parser reads C texts: the input up to its first zero byte.
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text = size ? std::string(bytes, strnlen(bytes, size)) : std::string();
    CmVariantExprParser variantParser;
    run(variantParser, text);
    FExpressionParser<CmVariant> baseParser;
    run(baseParser, text);
    return 0;
}

} // namespace variantexpressionfuzz
