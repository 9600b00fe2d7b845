#pragma once
// The names an importer collects while it walks a source (folders, items,
// root entries), in insertion order. Read by position, mostly ascending, so
// a cursor makes the next position one step away.

#include <cstdint>

class UsfList
{
public:
    UsfList() = default;
    virtual ~UsfList();
    UsfList(const UsfList&) = delete;
    UsfList& operator=(const UsfList&) = delete;

    // The position of the new entry.
    int32_t add(const char* text);
    int32_t getCount() const { return count; }
    // The empty text past the end.
    const char* getAt(int32_t position);
    void clear();

private:
    struct Entry
    {
        Entry* next;
        char text[1];
    };

    Entry* first = nullptr;
    Entry* last = nullptr;
    Entry* cursor = nullptr;
    int32_t cursorPosition = -1;
    int32_t count = 0;
};
