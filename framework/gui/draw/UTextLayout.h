#pragma once
// Multi-line text: a text broken into lines that fit a rectangle's width in a
// font, drawn aligned in the rectangle; and the shortening of a one-line text
// with "..." in place of characters. Characters are UTF-8 sequences and are
// never cut apart. Under a double-byte user-interface language the lines break
// character by character instead of word by word.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"

class FString;
class UDrawDevice;

class UTextLayout
{
public:
    UTextLayout(const char* text, const URect& rect, const UFont& font);
    virtual ~UTextLayout();
    UTextLayout(const UTextLayout&) = delete;
    UTextLayout& operator=(const UTextLayout&) = delete;

    // The lines one below the other (margin 1). Low two bits: 1 left, 2 right,
    // else centred; 0x20 stacks them upwards from the bottom edge; without any
    // bit above 0x3 a block shorter than the rectangle is centred vertically.
    virtual void draw(UDrawDevice& port, int32_t alignment);
    virtual int32_t measureWidth(const char* text);
    virtual void measureBounds(const char* text, URect& bounds);
    virtual void drawLine(UDrawDevice& port, const char* text, const URect& r, int32_t alignment, int32_t margin);

    // Breaks the text anew; a null text leaves no lines. A line takes at least
    // one character, so even a width of 0 or less ends.
    void setText(const char* text);
    int32_t getTextHeight() const { return lines.count() * lineHeight; }
    int32_t getMaxLineWidth();
    int32_t getLineHeight() const { return lineHeight; }
    int32_t countLines() const { return lines.count(); }
    // The line's text; null outside the lines.
    const char* getLine(int32_t index) const;
    const UFont& getFont() const { return font; }
    const URect& getRect() const { return rect; }

    // Lays the text out in the rectangle, draws it in the font and answers its height.
    static int32_t drawTextInRect(UDrawDevice& port, const char* text, const URect& r, const UFont& font,
                                  int32_t alignment);
    // The height the text takes broken at the width.
    static int32_t measureTextHeight(const char* text, int32_t width, const UFont& font);
    // The widest line and the height of the text, unbroken by width; true when both are non-zero.
    static bool measureTextSize(const char* text, const UFont& font, UPoint& size);

private:
    void breakWords(const char* text);
    void breakCharacters(const char* text);
    void addLine(const char* start, const char* end, bool doubleByte);

    CmLinkedList lines; // owned CmString lines
    int32_t lineHeight = 0;
    UFont font;
    URect rect;
};

// Fewer than 8 characters: false and the text is left alone. Otherwise true;
// a text wider than the rectangle (measured on the port) becomes the first
// candidate narrower than it. Mode 0 keeps the last 2 characters, mode 1 cuts
// the middle.
bool abbreviateText(UDrawDevice& port, FString& text, const URect& r, int32_t mode);
