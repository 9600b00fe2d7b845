/*
 * Breaks a text into lines that fit a rectangle's width, then measures or draws them. setText
 * chooses between breaking at words and at characters; both gather a candidate line in a buffer,
 * measure it and pass the finished stretch to addLine, which also fixes the line height. The
 * static helpers build a temporary layout for a single call. abbreviateText works without a layout
 * and shortens one string around three dots.
 */
#include "framework/gui/draw/UTextLayout.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/FLanguage.h"
#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/UOffscreen.h"

namespace textlayout {

constexpr int32_t kTabSpaces = 5;

// In UTF-8 the bytes after a character's first have the form 10xxxxxx: in C3 A9, A9 & C0 is 80, so
// A9 continues the character that C3 starts.
bool isContinuation(char c) { return (uint8_t(c) & 0xC0) == 0x80; }

// Bytes of the character at p (at least 1, never past the end).
size_t characterLength(const char* p)
{
    // The closing zero is no continuation byte, so the loop stops there. p must not already stand
    // on that zero; breakCharacters tests for it first.
    size_t n = 1;
    while (p[n] && isContinuation(p[n]))
        ++n;
    return n;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The escapes backslash-n and backslash-r count as line ends in the double-byte languages.
size_t lineEndAt(const char* p, bool escapes)
{
    if (isLineEnd(*p))
        return 1;
    if (escapes && p[0] == '\\' && (p[1] == 'n' || p[1] == 'r'))
        return 2;
    return 0;
}

bool isCarriageReturn(const char* p) { return *p == '\r' || (p[0] == '\\' && p[1] == 'r'); }

// Reads the run of line ends after a line: CR, LF, CR LF and LF CR each end one
// line; answers the number of line ends and moves p past the run.
int32_t readLineEnds(const char*& p, bool escapes)
{
    int32_t ends = 0;
    // Two line ends join into one only when they differ in kind: CR LF LF counts as 2, and so does
    // LF LF.
    while (size_t first = lineEndAt(p, escapes)) {
        const bool firstIsCr = isCarriageReturn(p);
        p += first;
        if (size_t second = lineEndAt(p, escapes); second && isCarriageReturn(p) != firstIsCr)
            p += second;
        ++ends;
    }
    return ends;
}

} // namespace textlayout

UTextLayout::UTextLayout(const char* text, const URect& r, const UFont& f) : font(f), rect(r)
{
    lines.setOwnership(1);
    setText(text);
}

UTextLayout::~UTextLayout() { lines.removeAll(); }

int32_t UTextLayout::measureWidth(const char* text) { return UOffscreen::measureStringWidth(font, text); }

void UTextLayout::measureBounds(const char* text, URect& bounds) { UOffscreen::measureStringBounds(font, text, bounds); }

void UTextLayout::drawLine(UDrawDevice& port, const char* text, const URect& r, int32_t alignment, int32_t margin)
{
    port.drawStringAligned(text, r, alignment, margin);
}

void UTextLayout::setText(const char* text)
{
    lines.removeAll();
    // Back to 0 so that addLine measures the height again for the new text.
    lineHeight = 0;
    if (!text)
        return;
    // The user interface language decides, not the text itself.
    if (isDoubleByteLanguage(getUILanguageIndex()))
        breakCharacters(text);
    else
        breakWords(text);
}

const char* UTextLayout::getLine(int32_t index) const
{
    auto* line = static_cast<CmString*>(lines.at(index));
    return line ? (line->text() ? line->text() : "") : nullptr;
}

// Adds the stretch from start up to, but not including, end. Tabs at its start become five spaces
// each, later ones stay tabs. Equal pointers add an empty entry, which keeps a blank line's place.
void UTextLayout::addLine(const char* start, const char* end, bool doubleByte)
{
    std::string line;
    const char* p = start;
    for (; p < end && *p == '\t'; ++p)
        line.append(textlayout::kTabSpaces, ' ');
    line.append(p, size_t(end - p));
    auto* entry = new CmString(line.c_str());
    lines.add(entry); // the list owns it
    // The first line with any text sets the height for all lines; if every line is empty it stays
    // 0.
    if (lineHeight == 0 && !line.empty()) {
        URect bounds;
        measureBounds(line.c_str(), bounds);
        lineHeight = bounds.getHeight() + (doubleByte ? 2 : 1);
    }
}

// Measures at each separator, when a whole word has been gathered, and remembers the last space up
// to which the text fitted. With room for 7 equally wide characters, "one two three" fits at both
// spaces but not at the end; the line is cut at the second space, giving "one two", and the scan
// restarts at "three".
void UTextLayout::breakWords(const char* text)
{
    using namespace textlayout;
    const int32_t width = rect.getWidth();
    const char* lineStart = text;
    const char* lastBreak = nullptr;
    std::string buffer;
    const char* p = text;
    for (;;) {
        const char c = *p;
        if (c != '\r' && c != '\n' && c != '\t' && c != ' ' && c != '\0') {
            buffer += c;
            ++p;
            continue;
        }
        if (measureWidth(buffer.c_str()) <= width) {
            if (c == '\0') {
                addLine(lineStart, p, false);
                return;
            }
            if (c == ' ') {
                // The space joins the buffer, so it counts when the next word is measured.
                buffer += ' ';
                lastBreak = p++;
                continue;
            }
            // A tab adds to the width but is no place to break, so lastBreak stays as it is.
            if (c == '\t') {
                buffer.append(kTabSpaces, ' ');
                ++p;
                continue;
            }
            addLine(lineStart, p, false);
            // The first line end closes the line just added; each further one adds a blank line.
            // "a\n\nb" gives "a", an empty line and "b".
            for (int32_t ends = readLineEnds(p, false); ends > 1; --ends)
                addLine(p, p, false);
        } else {
            // The line ends at its last space, or here for a single word wider
            // than the line. A tab alone at the start is taken, so that a width
            // of 0 or less still moves on.
            const char* end = lastBreak ? lastBreak : p;
            if (end == lineStart && *end == '\t')
                ++end;
            addLine(lineStart, end, false);
            if (*end == '\0')
                return;
            // Goes back to the break, so the word that did not fit is scanned again for the next
            // line. Spaces and line ends there are skipped, but a tab is kept as indentation.
            p = end;
            while (*p == ' ' || isLineEnd(*p))
                ++p;
            if (*p == '\0')
                return;
        }
        lineStart = p;
        lastBreak = nullptr;
        buffer.clear();
    }
}

// Measures after every character, so a line can end between any two characters, but never inside a
// UTF-8 sequence.
void UTextLayout::breakCharacters(const char* text)
{
    using namespace textlayout;
    const int32_t width = rect.getWidth();
    const char* lineStart = text;
    std::string buffer;
    const char* p = text;
    for (;;) {
        if (*p == '\0') {
            // Text that is empty or finishes with a line end still gets an empty last line here.
            addLine(lineStart, p, true);
            return;
        }
        if (lineEndAt(p, true)) {
            addLine(lineStart, p, true);
            for (int32_t ends = readLineEnds(p, true); ends > 1; --ends)
                addLine(p, p, true);
            lineStart = p;
            buffer.clear();
            continue;
        }
        const size_t n = characterLength(p);
        buffer.append(p, n);
        if (measureWidth(buffer.c_str()) > width) {
            // The character starts the next line, unless it is the line's first.
            const char* end = p == lineStart ? p + n : p;
            addLine(lineStart, end, true);
            // Reached when a too wide character was both the line's first and the text's last;
            // going on would add an empty line.
            if (*end == '\0')
                return;
            lineStart = p = end;
            buffer.clear();
            continue;
        }
        p += n;
    }
}

int32_t UTextLayout::getMaxLineWidth()
{
    int32_t widest = 0;
    for (int32_t i = 0; i < lines.count(); ++i) {
        const char* line = getLine(i);
        if (line && *line)
            widest = std::max(widest, measureWidth(line));
    }
    return widest;
}

void UTextLayout::draw(UDrawDevice& port, int32_t alignment)
{
    port.setFont(font);
    const int32_t count = lines.count();
    const int32_t total = count * lineHeight;
    // The two lowest bits give the horizontal alignment, where 3 counts as 0.
    const int32_t horizontal = (alignment & 3) == 3 ? 0 : alignment & 3;
    int32_t top = rect.top;
    // Bit 0x20 puts the block at the bottom. Values below 4 centre it if it fits: 40 high in a
    // rectangle of 100 starts 30 below the top. Otherwise it starts at the top.
    if (alignment & 0x20)
        top = rect.bottom - total;
    else if (alignment < 4 && total < rect.getHeight())
        top += (rect.getHeight() - total) / 2;
    for (int32_t i = 0; i < count; ++i) {
        const char* line = getLine(i);
        // Blank lines are not drawn, but they still take up their height because i goes on
        // counting.
        if (!line || !*line)
            continue;
        const URect r(rect.left, top + i * lineHeight, rect.right, top + (i + 1) * lineHeight);
        drawLine(port, line, r, horizontal, 1);
    }
}

int32_t UTextLayout::drawTextInRect(UDrawDevice& port, const char* text, const URect& r, const UFont& font,
                                    int32_t alignment)
{
    UTextLayout layout(text, r, font);
    layout.draw(port, alignment);
    return layout.getTextHeight();
}

int32_t UTextLayout::measureTextHeight(const char* text, int32_t width, const UFont& font)
{
    // Only the width affects the breaking, so the height of 10 has no effect on the result.
    UTextLayout layout(text, URect(0, 0, width, 10), font);
    return layout.getTextHeight();
}

bool UTextLayout::measureTextSize(const char* text, const UFont& font, UPoint& size)
{
    // The large width leaves practically only the text's own line ends to break it.
    UTextLayout layout(text, URect(0, 0, 100000, 10), font);
    size.x = layout.getMaxLineWidth();
    size.y = layout.getTextHeight();
    return size.x != 0 && size.y != 0;
}

// ---- Shortening ----

namespace textlayout {

// Byte offsets of every character start, plus the end.
std::vector<size_t> characterStarts(const std::string& s)
{
    // For the bytes 61 C3 A9 the result is 0, 1, 3. The end is included, so there is one entry
    // more than there are characters.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if (!isContinuation(s[i]))
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

} // namespace textlayout

// Answers false only for texts of fewer than 8 characters, which stay unchanged. Cuts are made at
// character starts, so no UTF-8 sequence is split. If no candidate fits, the text stays as it was
// and the answer is still true.
bool abbreviateText(UDrawDevice& port, FString& text, const URect& r, int32_t mode)
{
    const std::string s = text.text() ? text.text() : "";
    const std::vector<size_t> at = textlayout::characterStarts(s);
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
        // Keeps the last two characters and shortens the head down to three: "abcdefghij" is tried
        // as "abcde...ij", "abcd...ij" and "abc...ij".
        for (int32_t k = n - 5; k >= 3; --k)
            if (tryCandidate(k, n - 2))
                return true;
        return true;
    }
    // Widens a gap around the middle by one character on each side per step: "abcdefghij" is tried
    // as "abc...hij", "ab...ij", "a...j" and at last "...".
    for (int32_t step = 0; n / 2 - 2 - step >= 0; ++step) {
        const int32_t tailFrom = n / 2 + 2 + step;
        if (tailFrom > n)
            break;
        if (tryCandidate(n / 2 - 2 - step, tailFrom))
            return true;
    }
    return true;
}
