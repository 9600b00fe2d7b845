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

void breakTextLines(UDrawDevice& port, const char* text, int32_t width, std::vector<FString>& lines)
{
    lines.clear();
    const std::string s = text ? text : "";
    size_t start = 0;
    for (;;) {
        size_t end = s.find_first_of("\r\n", start);
        const std::string paragraph = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Greedy: as many words as fit; the spaces at a break are dropped.
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i <= paragraph.size()) {
            size_t space = paragraph.find(' ', i);
            const std::string word = paragraph.substr(i, space == std::string::npos ? std::string::npos : space - i);
            std::string candidate = any ? line + " " + word : word;
            if (any && port.getStringWidth(candidate.c_str()) > width) {
                lines.emplace_back(line.c_str());
                candidate = word;
            }
            line = candidate;
            any = true;
            if (space == std::string::npos)
                break;
            i = space + 1;
        }
        lines.emplace_back(line.c_str());
        if (end == std::string::npos)
            break;
        start = end + (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1);
    }
}

int32_t drawTextBlock(UDrawDevice& port, const char* text, const URect& r, const UFont& font, int32_t flags)
{
    port.setFont(font);
    std::vector<FString> lines;
    breakTextLines(port, text, r.right - r.left, lines);
    UFontMetrics metrics;
    port.getFontMetrics(metrics);
    const int32_t lineHeight = metrics.height > 0 ? metrics.height : metrics.ascent + metrics.descent;
    const int32_t count = int32_t(lines.size());
    const int32_t total = count * lineHeight;
    int32_t top = r.top;
    if (flags & 0x20)
        top = r.bottom - total;
    else if (flags < 4 && total < r.bottom - r.top)
        top = r.top + (r.bottom - r.top - total) / 2;
    int32_t horizontal = flags & 3;
    if (horizontal == 3)
        horizontal = 0;
    for (int32_t i = 0; i < count; ++i) {
        URect line(r.left, top + i * lineHeight, r.right, top + (i + 1) * lineHeight);
        port.drawStringAligned(lines[size_t(i)].text(), line, horizontal, 0);
    }
    return total;
}
