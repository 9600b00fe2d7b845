#pragma once
// A list of fixed-size records under names, in which importers keep what
// they read: appended, or sorted by name; names can be made unique.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

template <class T>
class UsfList1
{
public:
    static constexpr int32_t kNameBufferSize = 134;

    UsfList1() = default;
    ~UsfList1() { clear(); }
    UsfList1(const UsfList1&) = delete;
    UsfList1& operator=(const UsfList1&) = delete;

    // The index at which the record now stands.
    int32_t add(const char* name, const T& payload)
    {
        if (!name)
            name = "";
        if (unique) {
            // Names too long for the buffer are cut; the suffix must fit.
            std::snprintf(uniqueName, sizeof uniqueName - 5, "%s", *name ? name : "untitled");
            const size_t baseLength = std::strlen(uniqueName);
            for (int n = 2; find(uniqueName, -1) >= 0 && n <= 99; ++n)
                std::snprintf(uniqueName + baseLength, sizeof uniqueName - baseLength, "(%d)", n);
            name = uniqueName;
        }
        const size_t length = std::strlen(name) + 1;
        if (length > 0x7FFF)
            return -1;
        void* memory = std::malloc(sizeof(Record) + length);
        if (!memory)
            throw std::bad_alloc();
        auto* record = new (memory) Record{nullptr, int16_t(length), payload};
        std::memcpy(record->name(), name, length);

        int32_t index = count;
        if (sorted) {
            Record* before = nullptr;
            Record* at = head;
            index = 0;
            while (at && compareNames(at->name(), name) <= 0) {
                before = at;
                at = at->next;
                ++index;
            }
            record->next = at;
            if (before)
                before->next = record;
            else
                head = record;
            if (!at)
                tail = record;
        } else {
            if (tail)
                tail->next = record;
            else
                head = record;
            tail = record;
        }
        ++count;
        cursor = nullptr;
        cursorIndex = -1;
        return index;
    }

    // The first record after afterIndex with exactly this name; -1 when none.
    int32_t find(const char* name, int32_t afterIndex) const
    {
        if (!name)
            return -1;
        const size_t length = std::strlen(name) + 1;
        int32_t i = 0;
        for (Record* r = head; r; r = r->next, ++i)
            if (i > afterIndex && size_t(r->nameLength) == length && std::memcmp(r->name(), name, length) == 0)
                return i;
        return -1;
    }

    const char* getName(int32_t i)
    {
        Record* r = seekRecord(i);
        return r ? r->name() : nullptr;
    }
    // Null past the end.
    T* getRecord(int32_t i)
    {
        Record* r = seekRecord(i);
        return r ? &r->payload : nullptr;
    }
    int32_t getCount() const { return count; }
    // The record appended last to an unsorted list, without a walk.
    T* getLastRecord() { return tail ? &tail->payload : nullptr; }
    void clear()
    {
        while (head) {
            Record* next = head->next;
            head->~Record();
            std::free(head);
            head = next;
        }
        tail = cursor = nullptr;
        cursorIndex = -1;
        count = 0;
    }

    // Folds a-z to upper case; the longer of two names equal so far orders after.
    static int compareNames(const char* a, const char* b)
    {
        const size_t la = std::strlen(a), lb = std::strlen(b);
        const size_t n = la < lb ? la : lb;
        for (size_t i = 0; i < n; ++i) {
            const int ca = (a[i] >= 'a' && a[i] <= 'z') ? a[i] - 32 : (unsigned char)a[i];
            const int cb = (b[i] >= 'a' && b[i] <= 'z') ? b[i] - 32 : (unsigned char)b[i];
            if (ca != cb)
                return ca - cb;
        }
        return la == lb ? 0 : (la < lb ? -1 : 1);
    }

    bool sorted = false;
    bool unique = false;

private:
    struct Record
    {
        Record* next;
        int16_t nameLength;
        T payload;
        char* name() { return reinterpret_cast<char*>(this + 1); }
    };

    Record* seekRecord(int32_t i)
    {
        if (i < 0 || i >= count)
            return nullptr;
        if (i == cursorIndex)
            return cursor;
        if (!cursor || i < cursorIndex) {
            cursor = head;
            cursorIndex = 0;
        }
        while (cursorIndex < i) {
            cursor = cursor->next;
            ++cursorIndex;
        }
        return cursor;
    }

    Record* head = nullptr;
    Record* tail = nullptr;
    Record* cursor = nullptr;
    int32_t cursorIndex = -1;
    int32_t count = 0;
    char uniqueName[kNameBufferSize] = {};
};
