#include "framework/foundation/FTranslationHook.h"

#include <atomic>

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
