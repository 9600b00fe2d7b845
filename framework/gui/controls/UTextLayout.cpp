#include "framework/gui/controls/UTextLayout.h"

#include <string>
#include <vector>

#include "framework/core/FString.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/URect.h"

namespace {

// Byte offsets of every character start, plus the end.
std::vector<size_t> characterStarts(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((uint8_t(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

} // namespace

bool abbreviateText(UDrawDevice& port, FString& text, const URect& r, int32_t mode)
{
    const std::string s = text.text();
    const std::vector<size_t> at = characterStarts(s);
    const int32_t n = int32_t(at.size()) - 1;
    if (n < 8)
        return false;
    const int32_t width = r.getWidth();
    if (port.getStringWidth(s.c_str()) <= width)
        return true;
    auto tryCandidate = [&](int32_t head, int32_t tailFrom) {
        const std::string candidate = s.substr(0, at[size_t(head)]) + "..." + s.substr(at[size_t(tailFrom)]);
        if (port.getStringWidth(candidate.c_str()) >= width)
            return false;
        text.assign(candidate.c_str());
        return true;
    };
    if (mode == 0) {
        for (int32_t k = n - 5; k >= 3; --k)
            if (tryCandidate(k, n - 2))
                return true;
        return true;
    }
    for (int32_t step = 0; n / 2 - 2 - step >= 0; ++step) {
        const int32_t tailFrom = n / 2 + 2 + step;
        if (tailFrom > n)
            break;
        if (tryCandidate(n / 2 - 2 - step, tailFrom))
            return true;
    }
    return true;
}
