#include "sampler/import/UsfList.h"

#include <cstdlib>
#include <cstring>
#include <new>

UsfList::~UsfList()
{
    clear();
}

int32_t UsfList::add(const char* text)
{
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    auto* entry = static_cast<Entry*>(std::malloc(sizeof(Entry) + length));
    if (!entry)
        throw std::bad_alloc();
    entry->next = nullptr;
    std::memcpy(entry->text, text, length + 1);
    if (last)
        last->next = entry;
    else
        first = entry;
    last = entry;
    return count++;
}

const char* UsfList::getAt(int32_t position)
{
    if (position < 0 || position >= count)
        return "";
    if (position != cursorPosition) {
        if (position < cursorPosition) {
            cursor = nullptr;
            cursorPosition = -1;
        }
        if (!cursor) {
            cursor = first;
            cursorPosition = 0;
        }
        while (cursorPosition < position) {
            cursor = cursor->next;
            ++cursorPosition;
        }
    }
    return cursor->text;
}

void UsfList::clear()
{
    while (first) {
        Entry* next = first->next;
        std::free(first);
        first = next;
    }
    last = cursor = nullptr;
    cursorPosition = -1;
    count = 0;
}
