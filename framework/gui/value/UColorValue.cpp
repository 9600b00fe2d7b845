#include "framework/gui/value/UColorValue.h"

#include "framework/core/CmClassRecord.h"
#include "platform/Text.h"

#include <string_view>

CM_REGISTER_CLASS(UColorValue);

UColorValue::UColorValue() : UIntValue(0, INT32_MAX) {}

void UColorValue::toString(FString& out) const
{
    out.assign(platform::formatText("#%06X", unsigned(value)).c_str());
}

void UColorValue::setText(const char* text)
{
    if (!text || !*text)
        return;
    std::string_view view(text);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t'))
        view.remove_suffix(1);
    int32_t number = 0;
    platform::ParseResult result;
    if (view.front() == '#') {
        view.remove_prefix(1);
        // Hex digits only: no sign, no blanks, no 0x.
        if (view.empty() || view.size() > 8)
            return;
        for (char c : view)
            if (platform::hexDigitValue(c) < 0)
                return;
        uint32_t hex = 0;
        result = platform::parseUInt32(view, hex, 16);
        number = int32_t(hex);
    } else {
        result = platform::parseInt32(view, number, 10);
    }
    if (result.consumed == 0 || result.consumed != view.size() || result.outOfRange || number == -1)
        return;
    updateValue(number);
}
