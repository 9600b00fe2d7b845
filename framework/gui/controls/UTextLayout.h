#pragma once
// Shortening of one-line texts that do not fit a rectangle: "..." takes the
// place of characters. Characters are UTF-8 sequences, never cut apart.

#include <cstdint>

class FString;
class UDrawDevice;
class URect;

// Fewer than 8 characters: false and the text is left alone. Otherwise true;
// a text wider than the rectangle (measured on the port) becomes the first
// candidate narrower than it. Mode 0 keeps the last 2 characters, mode 1 cuts
// the middle.
bool abbreviateText(UDrawDevice& port, FString& text, const URect& r, int32_t mode);
