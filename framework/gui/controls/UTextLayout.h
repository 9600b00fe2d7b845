#pragma once
// Shortening of one-line texts that do not fit a rectangle ("..." takes the
// place of characters; characters are UTF-8 sequences, never cut apart), and
// the drawing of a text as a block of wrapped lines.

#include <cstdint>
#include <vector>

#include "framework/core/FString.h"

class UDrawDevice;
class UFont;
class URect;

// Fewer than 8 characters: false and the text is left alone. Otherwise true;
// a text wider than the rectangle (measured on the port) becomes the first
// candidate narrower than it. Mode 0 keeps the last 2 characters, mode 1 cuts
// the middle.
bool abbreviateText(UDrawDevice& port, FString& text, const URect& r, int32_t mode);

// Draws a text as a block of lines: broken at line breaks and, where a line is
// wider than the rectangle, at spaces (a word wider than the rectangle stands
// alone). The low two flag bits align each line (1 left, 2 right, else
// centred); 0x20 stacks the lines upwards from the bottom edge, else they run
// down from the top; flags below 4 centre a block shorter than the rectangle
// vertically. Answers the number of lines times the line height.
int32_t drawTextBlock(UDrawDevice& port, const char* text, const URect& r, const UFont& font, int32_t flags);
// The lines the same breaking gives for the port's current font and the width.
void breakTextLines(UDrawDevice& port, const char* text, int32_t width, std::vector<FString>& lines);
