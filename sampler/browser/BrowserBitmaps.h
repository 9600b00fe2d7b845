#pragma once
// The browser's named skin bitmaps. They are made when the module loads,
// before any skin, so each follows every skin load from the first one on and
// shows the current skin's bitmap of its name.

#include <cstdint>

class UBitmap;
class USkinBitmap;
class USkinBitmapCollection;

class BrowserBitmaps
{
public:
    static int32_t getNameCount();
    static const char* getName(int32_t index);
    // The bitmap of one of the browser's names (borrowed; it lives as long as
    // the module), or null for any other name.
    static USkinBitmap* find(const char* name);
    // The same while the current skin has a picture of that name, else null.
    static UBitmap* icon(const char* name);
    // The skin collection "scrollbar".
    static USkinBitmapCollection& getScrollbar();
};
