#include "framework/foundation/FTranslationHook.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {
std::atomic<FTranslateFunction> translateFunction{nullptr};
std::atomic<FKeyTextFunction> keyTextFunction{nullptr};
}

void setKeyTextFunction(FKeyTextFunction function) { keyTextFunction.store(function, std::memory_order_release); }

const char* findKeyText(const char* translated)
{
    FKeyTextFunction function = keyTextFunction.load(std::memory_order_acquire);
    return function && translated ? function(translated) : nullptr;
}

void setTranslateFunction(FTranslateFunction function)
{
    translateFunction.store(function, std::memory_order_release);
}

const char* translateText(const char* text)
{
    FTranslateFunction function = translateFunction.load(std::memory_order_acquire);
    const char* translated = function ? function(text) : nullptr;
    return translated ? translated : text;
}

namespace {

// Replaces the first `marker` at or after `from`; answers the position after
// the inserted value, or -1 when there is no marker.
int32_t fillMarker(FString& text, const char* marker, const char* value, int32_t from)
{
    const char* all = text.text();
    const char* found = std::strstr(all + from, marker);
    if (!found)
        return -1;
    const int32_t at = int32_t(found - all);
    const int32_t count = int32_t(std::strlen(value));
    text.replaceRange(at, 2, value, count);
    return at + count;
}

} // namespace

FString fillPlaceholder(const char* text, const char* value)
{
    FString filled(text ? text : "");
    fillMarker(filled, "%s", value ? value : "", 0);
    return filled;
}

FString fillPlaceholder(const char* text, int64_t value)
{
    FString filled(text ? text : "");
    fillMarker(filled, "%d", std::to_string(value).c_str(), 0);
    return filled;
}

FString fillPlaceholders(const char* text, const char* first, const char* second)
{
    FString filled(text ? text : "");
    const int32_t after = fillMarker(filled, "%s", first ? first : "", 0);
    if (after >= 0)
        fillMarker(filled, "%s", second ? second : "", after);
    return filled;
}

FString fillPlaceholders(const char* text, const FPlaceholderValue* values, int32_t count)
{
    FString filled(text ? text : "");
    int32_t from = 0;
    for (int32_t i = 0; values && i < count; ++i) {
        const int32_t after = fillMarker(filled, values[i].marker, values[i].value ? values[i].value : "", from);
        if (after >= 0)
            from = after;
    }
    return filled;
}
