#pragma once
// The chain of folders from the top down to the folder that holds a file,
// each with its row id in the media database (-1 while unknown). Entry 0 has
// no path and the id 0: the missing parent of a top-level row.

#include <cstdint>
#include <vector>

class FPath;

class FolderStack
{
public:
    struct Entry
    {
        FPath* path = nullptr; // one reference held; null for entry 0
        int32_t id = -1;
    };

    // Entry 0 only.
    FolderStack();
    // The chain from the root down to the folder: entry 0, the root, each
    // folder below it, the folder itself.
    explicit FolderStack(const FPath& folder);
    FolderStack(const FolderStack&) = delete;
    FolderStack& operator=(const FolderStack&) = delete;
    ~FolderStack();

    // A found folder one level below the last entry, id -1.
    void push(const char* name);
    void pop();
    int32_t count() const { return int32_t(entries.size()); }
    Entry& at(int32_t index) { return entries[size_t(index)]; }
    const Entry& at(int32_t index) const { return entries[size_t(index)]; }

private:
    std::vector<Entry> entries;
};
