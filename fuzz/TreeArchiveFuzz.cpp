// Stored trees from arbitrary bytes through the object archive: a tree that
// reads must walk, answer its queries and store itself again.
#include <cstddef>
#include <cstdint>

#include "framework/app/GTree.h"
#include "framework/app/GTreeIterator.h"
#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"

namespace treearchivefuzz {

namespace {

// Counts the entries forwards and then by stepping back from the last; both walks use the same
// flags, so the totals must agree. Sorting comes after that, so the archive stores the sorted
// tree.
void exercise(GTree& tree)
{
    int32_t count = tree.countEntries(kIterAll | kIterRecursive);
    int32_t back = 0;
    GTreeIterator it(&tree, kIterAll | kIterRecursive);
    for (it.last(); !it.isDone(); it.previous())
        ++back;
    if (back != count)
        __builtin_trap();
    FString path;
    // An empty tree asks for index -1 here, and a null answer skips the path.
    if (GTreeEntry* last = tree.getEntryAt(count - 1, kIterAll | kIterRecursive))
        tree.getPath(last, path, '/');
    tree.sortAll();
    FMemoryStream out;
    FObjectArchive archive(&out, true);
    archive.writeObject(&tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input may come with a null pointer, so the stream gets this byte's address with
    // length 0.
    static uint8_t empty = 0;
    if (size > (1u << 20))
        return 0;
    FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &empty, int32_t(size));
    CmObject* read = nullptr;
    {
        FObjectArchive archive(&stream, false);
        read = archive.readObject("GTree");
    }
    if (GTree* tree = cmCast<GTree>(read))
        exercise(*tree);
    // Released through the base pointer, so an object that is not a GTree is dropped as well.
    cmDrop(read);
    return 0;
}

} // namespace treearchivefuzz
