#include "framework/foundation/FTranslationHook.h"

#include <atomic>

namespace {
std::atomic<FTranslateFunction> translateFunction{nullptr};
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
